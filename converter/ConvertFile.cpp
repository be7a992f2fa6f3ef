// SPDX-License-Identifier: MIT

#include "ConvertFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "FileStream.h"
#include "HtmlConverter.h"
#include "MemC.h"
#include "Stylesheet.h"

const char kErrorLoadingFile[] = "error loading file";
const char kErrorWritingFile[] = "error writing file";

namespace {

// True when the file of st is a regular file that standard output writes into
// ("buildhtml -o - a.c >> a.c"): its page would go into the source.
bool StandardOutputWritesInto(const struct stat& st) {
    struct stat output;
    int mode = fcntl(STDOUT_FILENO, F_GETFL);
    return S_ISREG(st.st_mode) && mode != -1 && (mode & O_ACCMODE) != O_RDONLY &&
           fstat(STDOUT_FILENO, &output) == 0 && output.st_dev == st.st_dev &&
           output.st_ino == st.st_ino;
}

// True when the entry at page is the only name of the file of st: a page there
// would take the file's place. A link at page is not, nor one hard link of
// several: the page replaces that name, and the file stays under the others.
bool EntryIsOnlyNameOf(const std::string& page, const struct stat& st) {
    struct stat entry;
    return lstat(page.c_str(), &entry) == 0 && entry.st_dev == st.st_dev &&
           entry.st_ino == st.st_ino && entry.st_nlink == 1;
}

// True when page is the only name of the regular file standard input reads
// ("buildhtml -o a.c - < a.c").
bool PageIsStandardInput(const std::string& page) {
    struct stat input;
    return fstat(STDIN_FILENO, &input) == 0 && S_ISREG(input.st_mode) &&
           EntryIsOnlyNameOf(page, input);
}

// True when the two paths name one entry of one folder: the same name in
// folders that are one, however they are reached (through links, or a folder
// mounted in two places).
bool SameName(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    fs::path pa(a), pb(b);
    if (pa.filename() != pb.filename()) return false;
    auto folderOf = [](const fs::path& p) {
        return p.has_parent_path() ? p.parent_path().string() : std::string(".");
    };
    struct stat fa, fb;
    return stat(folderOf(pa).c_str(), &fa) == 0 && stat(folderOf(pb).c_str(), &fb) == 0 &&
           fa.st_dev == fb.st_dev && fa.st_ino == fb.st_ino;
}

// True when writing the page at page would put it in the source's place: page
// names the source's own entry, as given or where its links lead (a page that
// replaces a link, or another hard link of the file, leaves the source whole).
bool WouldReplaceSource(const std::string& source, const std::string& page) {
    if (SameName(source, page)) return true;
    // Another name may still be the source's own entry: on a file system that
    // ignores case, "A.C" is that of "a.c". The page beside the source under
    // its own name and the suffix is never, so a tree's pages cost no look.
    struct stat st;
    if (page != PagePathFor(source) && stat(source.c_str(), &st) == 0 &&
        EntryIsOnlyNameOf(page, st)) {
        return true;
    }
    // Only a source that is itself a link has a name of its own elsewhere.
    std::error_code ec;
    if (!std::filesystem::is_symlink(source, ec)) return false;
    std::filesystem::path real = std::filesystem::canonical(source, ec);
    return !ec && SameName(real.string(), page);
}

// The permission bits the page takes from its source.
unsigned PermissionsOf(const std::string& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec) return 0666;
    return static_cast<unsigned>(status.permissions()) & 0777;
}

bool Cancelled(const ConvertOptions& options) {
    return options.cancel && options.cancel->load(std::memory_order_relaxed);
}

// options.walkedFrom as the streams take it: null for none.
const WalkedFolder* Beneath(const ConvertOptions& options) {
    return options.walkedFrom.path.empty() ? nullptr : &options.walkedFrom;
}

// While it lives, a stop ends a wait of this thread's for a source that another
// process holds a lease on.
class StopEndsWaits {
public:
    explicit StopEndsWaits(const std::atomic<bool>* stop) : had_(CFileStream::SetWaitStop(stop)) {}
    ~StopEndsWaits() { CFileStream::SetWaitStop(had_); }
    StopEndsWaits(const StopEndsWaits&) = delete;
    StopEndsWaits& operator=(const StopEndsWaits&) = delete;

private:
    const std::atomic<bool>* had_;
};

// The road's reasons follow the streams' own, which CRT_ENOTREG shares the
// first of, and neither may take the other's numbers.
static_assert(static_cast<int>(STREAM_FOLDER_REPLACED) < static_cast<int>(kPageWouldReplaceSource),
              "the road's reasons start after the streams' own");

}  // namespace

std::string ReasonText(int error) {
    if (error == kPageWouldReplaceSource) return "the page would replace its source";
    if (error == kNotAnIndexOfOurs) return "not an index buildhtml wrote, so it is kept";
    if (error == kPageIntoItsSource) return "the page would go into its source";
    if (error == kFolderChangedInWalk)
        return "replaced by a link or a file while the tree was read, so it is passed over";
    return StreamErrorText(error);
}

std::string PagePathFor(const std::string& sourcePath) {
    return sourcePath + kPageSuffix;
}

WalkedFolder FolderToWalk(const std::string& path) {
    WalkedFolder folder;
    folder.path = path;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        folder.device = st.st_dev;
        folder.inode = st.st_ino;
    }
    return folder;
}

StylesheetOutcome WriteStylesheetBesidePage(const std::string& page, const ConvertOptions& options,
                                            std::string* stylesheetPath, int* error) {
    return WriteStylesheetBeside(page, stylesheetPath, error, Beneath(options));
}

namespace {

// Writes the page of the loaded source where options and result say: to
// standard output, or at result.pagePath with the permission bits given and,
// when asked, the stylesheet beside it.
void ConvertLoaded(CMemoryStream& source, unsigned permissions, const ConvertOptions& options,
                   ConvertResult& result) {
    if (!options.toStandardOutput && options.beforePage) {
        if (int error = options.beforePage()) {
            result.outcome = ConvertOutcome::PageNotWritable;
            result.error = error;
            return;
        }
    }
    {
        CHtmlConverter converter(&source);
        const uint64_t total = source.GetSize();
        result.sourceBytes = total;
        converter.SetStopFlag(options.cancel);
        converter.SetProgressHook([&options, total](uint64_t consumed) {
            if (Cancelled(options)) return false;
            if (options.progress) options.progress(consumed, total);
            return true;
        });
        if (options.toStandardOutput) {
            converter.BeginPageOnStandardOutput();
        } else {
            converter.BeginPage(result.pagePath.c_str(), permissions, Beneath(options));
        }
        if (!converter.PageFailed()) converter.ConvertAll();
        if (converter.Stopped() || Cancelled(options)) {
            result.outcome = ConvertOutcome::Cancelled;
            return;  // the converter removes an unfinished page file (on
                     // standard output, what was written stays)
        }
        converter.EndPage();
        // A stop as its last part was written, which may have cut that short.
        if (converter.Stopped() || (converter.PageFailed() && Cancelled(options))) {
            result.outcome = ConvertOutcome::Cancelled;
            return;
        }
        if (converter.PageFailed()) {
            result.outcome = ConvertOutcome::PageNotWritable;
            result.error = converter.PageError();
            return;
        }
        if (options.progress) options.progress(total, total);
    }
    if (options.stylesheet && !options.toStandardOutput) {
        result.stylesheet = WriteStylesheetBesidePage(
            result.pagePath, options, &result.stylesheetPath, &result.stylesheetError);
    }
}

// A source of this size or more is read a piece at a time, looking for a stop
// between pieces, rather than whole in one read that no stop would cut short.
constexpr uint64_t kLoadedInPieces = 64u << 20;

// Reads input to its end into source, which is open for writing, in pieces up
// to the streams' 2 GiB, as a file would be loaded whole, and leaves source at
// its start. False, with result saying why, when it cannot or is stopped.
bool ReadToEnd(CFileStream& input, const ConvertOptions& options, CMemoryStream& source,
               ConvertResult& result) {
    std::vector<char> piece(1 << 20);
    uint64_t total = 0;
    for (;;) {
        if (Cancelled(options)) {
            result.outcome = ConvertOutcome::Cancelled;
            return false;
        }
        unsigned got = input.Read(piece.data(), static_cast<unsigned>(piece.size()));
        if (got == 0) break;
        total += got;
        if (total > INT32_MAX || source.Write(piece.data(), got) != got) {
            result.outcome = ConvertOutcome::SourceNotLoadable;
            result.error = total > INT32_MAX ? STREAM_TOO_LARGE : ENOMEM;
            return false;
        }
    }
    // A stop signal cuts a read short: that is a stop, not a failure to read.
    if (Cancelled(options)) {
        result.outcome = ConvertOutcome::Cancelled;
        return false;
    }
    if (input.IsError()) {
        result.outcome = ConvertOutcome::SourceNotLoadable;
        result.error = input.LastError() != 0 ? input.LastError() : EIO;
        return false;
    }
    if (total > 0) source.Seek(0, 0);
    return true;
}

// Reads the regular file at path to its end into source, as ReadToEnd does,
// with room made at once for the size it is said to have.
bool ReadFileToEnd(const std::string& path, unsigned size, const ConvertOptions& options,
                   CMemoryStream& source, ConvertResult& result) {
    CFileStream input;
    source.Open(nullptr, OPEN_WRITE, nullptr);  // with no file to load, it cannot fail
    if (!input.OpenRegular(path.c_str(), OPEN_READ | OPEN_BINARY)) {
        result.outcome = ConvertOutcome::SourceNotLoadable;
        result.error = input.LastError();
        return false;
    }
    if (size > 0 && !source.Reserve(size)) {
        result.outcome = ConvertOutcome::SourceNotLoadable;
        result.error = ENOMEM;
        return false;
    }
    return ReadToEnd(input, options, source, result);
}

// Loads the source at sourcePath whole into source: false when it cannot, with
// the outcome and reason in result, and false at once after a stop (the
// caller tells it).
bool Load(const std::string& sourcePath, const ConvertOptions& options, CMemoryStream& source,
          ConvertResult& result) {
    if (Cancelled(options)) return false;
    struct stat found;
    if (stat(sourcePath.c_str(), &found) == 0 && S_ISREG(found.st_mode) &&
        static_cast<uint64_t>(found.st_size) >= kLoadedInPieces &&
        static_cast<uint64_t>(found.st_size) <= INT32_MAX) {
        return ReadFileToEnd(sourcePath, static_cast<unsigned>(found.st_size), options, source,
                             result);
    }
    if (!source.Open(sourcePath.c_str(), OPEN_READ, nullptr)) {
        int why = source.LoadError();
        if (why != STREAM_EMPTY_FILE && why != STREAM_SHORT_FILE) {
            result.outcome = ConvertOutcome::SourceNotLoadable;
            result.error = why;
            return false;
        }
        // An empty file gives no block to load, yet it is a source all the same.
        // A file's size may also not be its length (the kernel's files under
        // /proc say they are empty, those under /sys say they hold more than
        // they do, a file may shrink while it is loaded): such a file is read
        // to its end, as cat reads it, without waiting on one that never ends.
        return ReadFileToEnd(sourcePath, 0, options, source, result);
    }
    return true;
}

}  // namespace

ConvertResult ConvertFile(const std::string& sourcePath, const ConvertOptions& options) {
    // A stop ends a wait for a source under another process's lease, and for a
    // reader of standard output that takes no more.
    StopEndsWaits waits(options.cancel);
    ConvertResult result;
    if (!options.toStandardOutput) {
        result.pagePath = options.pagePath.empty() ? PagePathFor(sourcePath) : options.pagePath;
    }
    CMemoryStream source;
    if (!Load(sourcePath, options, source, result) || Cancelled(options)) {
        // A stop while the source was loaded, which may have ended the load,
        // is the stop.
        if (Cancelled(options)) result.outcome = ConvertOutcome::Cancelled;
        return result;
    }
    if (!options.toStandardOutput && WouldReplaceSource(sourcePath, result.pagePath)) {
        result.outcome = ConvertOutcome::PageNotWritable;
        result.error = kPageWouldReplaceSource;
        return result;
    }
    struct stat st;
    if (options.toStandardOutput && stat(sourcePath.c_str(), &st) == 0 &&
        StandardOutputWritesInto(st)) {
        result.outcome = ConvertOutcome::PageNotWritable;
        result.error = kPageIntoItsSource;
        return result;
    }
    ConvertLoaded(source, PermissionsOf(sourcePath), options, result);
    return result;
}

ConvertResult ConvertStandardInput(const ConvertOptions& options) {
    StopEndsWaits waits(options.cancel);  // as for a file
    ConvertResult result;
    ConvertOptions where = options;
    where.toStandardOutput = options.toStandardOutput || options.pagePath.empty();
    if (!where.toStandardOutput) result.pagePath = options.pagePath;
    if (!where.toStandardOutput && PageIsStandardInput(result.pagePath)) {
        result.outcome = ConvertOutcome::PageNotWritable;
        result.error = kPageWouldReplaceSource;
        return result;
    }
    CMemoryStream source;
    CFileStream input;
    source.Open(nullptr, OPEN_WRITE, nullptr);  // with no file to load, it cannot fail
    if (!input.OpenStandardInput(OPEN_READ | OPEN_BINARY)) {
        result.outcome = ConvertOutcome::SourceNotLoadable;
        result.error = input.LastError();
        return result;
    }
    if (!ReadToEnd(input, options, source, result)) return result;
    struct stat st;
    if (where.toStandardOutput && fstat(STDIN_FILENO, &st) == 0 && StandardOutputWritesInto(st)) {
        result.outcome = ConvertOutcome::PageNotWritable;
        result.error = kPageIntoItsSource;
        return result;
    }
    ConvertLoaded(source, 0666, where, result);
    return result;
}
