// SPDX-License-Identifier: MIT

#include "SourceTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "ConvertFile.h"
#include "PageText.h"

const char kErrorReadingFolder[] = "error reading folder";

namespace {

bool EndsWithCaseFree(const std::string& name, const char* ending) {
    size_t n = std::strlen(ending);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[name.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

// One folder's entries: its sources, then its folders to walk.
struct FolderEntries {
    std::vector<std::string> sources;
    std::vector<std::string> folders;
};

// Reads the entries of the folder open as fd into out, looking at each in that
// folder, not through its path; the error that cut the reading short, or 0 when
// it read them all. fd stays open.
int ReadFolder(int fd, FolderEntries& out) {
    int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);  // the listing closes it
    DIR* d = own < 0 ? nullptr : ::fdopendir(own);
    if (!d) {
        int error = errno;
        if (own >= 0) ::close(own);
        return error;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            error = errno;
            break;
        }
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const bool source = IsSourceName(name);
        if (e->d_type == DT_DIR) {
            out.folders.push_back(name);
            continue;
        }
        if (e->d_type == DT_REG) {
            if (source) out.sources.push_back(name);
            continue;
        }
        if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
        struct stat entry;
        if (::fstatat(fd, e->d_name, &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone
        if (S_ISLNK(entry.st_mode)) {
            // A link is taken when it leads to a file; a link to a folder is not
            // followed, so a tree never loops.
            struct stat target;
            if (source && ::fstatat(fd, e->d_name, &target, 0) == 0 && S_ISREG(target.st_mode))
                out.sources.push_back(name);
        } else if (S_ISDIR(entry.st_mode)) {
            out.folders.push_back(name);
        } else if (source && S_ISREG(entry.st_mode)) {
            out.sources.push_back(name);
        }
    }
    ::closedir(d);
    std::sort(out.sources.begin(), out.sources.end());
    std::sort(out.folders.begin(), out.folders.end());
    return error;
}

// A walk holds each folder of the first kChainLevels levels open while it walks
// the folders in it, which it opens from there in one step; below those, it
// holds one every kHeldLevels levels, and opens a folder from the nearest one
// held, a name at a time: few descriptors however deep the tree.
constexpr size_t kChainLevels = 16;
constexpr size_t kHeldLevels = 64;

// Besides the folders it holds, the top among them, a walk has up to two
// files open for a moment: a folder and its listing, or a folder and the next
// on the way to one below it.
constexpr size_t kPassingFiles = 2;
// A path of PATH_MAX bytes reaches at most PATH_MAX / 2 levels deep.
static_assert(1 + kChainLevels + PATH_MAX / 2 / kHeldLevels + kPassingFiles <= kWalkFilesMost,
              "a walk through the deepest tree keeps within kWalkFilesMost");
static_assert(kWalkFilesLeast == 1 + kPassingFiles, "the least a walk needs: the top held");

// The folder reached from the folder open as at through names, a name at a
// time, never through a link: -1 with errno on failure (ENOTDIR or ELOOP where
// a link or a file stands on the way), failed then telling how many of the
// names were opened before the one that could not be.
int OpenBelow(int at, const std::vector<std::string>& names, size_t* failed) {
    *failed = names.size();  // the folder itself, when even at cannot be taken again
    if (names.empty()) return ::fcntl(at, F_DUPFD_CLOEXEC, 0);
    int fd = at;
    for (size_t i = 0; i < names.size(); ++i) {
        int next = ::openat(fd, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        if (fd != at) ::close(fd);
        if (next < 0) {
            *failed = i;
            errno = error;
            return -1;
        }
        fd = next;
    }
    return fd;
}

// What a walk of a folder comes to.
struct WalkEnd {
    enum Kind {
        kGoing,       // the walk goes on
        kStopped,     // it was asked to stop
        kFolderGone,  // a folder above could not be opened again: the walk goes on after it
    } kind = kGoing;
    // With kFolderGone, that folder's depth (at least 1). It was replaced or
    // removed meanwhile, and is reported.
    size_t goneDepth = 0;
};

// What a walk is given and keeps to, however deep it goes.
struct WalkOf {
    const SourceFound& source;
    const FolderUnreadable& unreadable;
    const std::atomic<bool>* stop;
    size_t files;  // the most it may have open at once
};

// Walks the folder at path, depth levels below the top, reached from the
// folder open as held through the names below it, which are never a link: the
// walk stays in the tree however its folders are moved or replaced meanwhile.
// The walk holds holding folders open above this one, the top among them.
WalkEnd Walk(const WalkOf& walk, int held, std::vector<std::string>& below, size_t depth,
             size_t holding, const std::string& path) {
    // Asked at each folder, so a walk through folders without sources stops too.
    if (walk.stop && walk.stop->load()) return {WalkEnd::kStopped};
    // A source below a path this long could not be opened by its path.
    if (path.size() >= PATH_MAX) {
        walk.unreadable(path, ENAMETOOLONG);
        return {};
    }
    size_t opened = 0;
    int fd = OpenBelow(held, below, &opened);
    if (fd < 0) {
        // The folder that could not be opened: this one, or one above it on the
        // way, each reported once. One that is a link or a file now was
        // replaced since it was listed.
        const int error = errno == ELOOP || errno == ENOTDIR ? kFolderChangedInWalk : errno;
        const size_t above = opened < below.size() ? below.size() - 1 - opened : 0;
        std::string failed = path;
        for (size_t i = 0; i < above; ++i) failed.erase(failed.rfind('/'));
        walk.unreadable(failed, error);
        if (above == 0) return {};
        return {WalkEnd::kFolderGone, depth - above};
    }
    // A folder that could not be read to its end is reported, and what was read
    // of it is walked all the same.
    FolderEntries entries;
    if (int error = ReadFolder(fd, entries)) walk.unreadable(path, error);
    std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    WalkEnd result;
    for (const std::string& sourceName : entries.sources) {
        if (!walk.source(prefix + sourceName)) {
            result.kind = WalkEnd::kStopped;
            break;
        }
    }
    // The folders below are reached from this one when it is held, otherwise
    // from the one held above it.
    const bool holds = (depth < kChainLevels || below.size() >= kHeldLevels) &&
                       holding + 1 + kPassingFiles <= walk.files;
    std::vector<std::string> fromHere;
    std::vector<std::string>& route = holds ? fromHere : below;
    if (!holds) ::close(fd);
    for (size_t i = 0; result.kind == WalkEnd::kGoing && i < entries.folders.size(); ++i) {
        route.push_back(entries.folders[i]);
        WalkEnd after = Walk(walk, holds ? fd : held, route, depth + 1, holding + (holds ? 1 : 0),
                             prefix + entries.folders[i]);
        route.pop_back();
        // A folder gone at this depth or above ends this walk too; one gone
        // below it was that folder, and the next is walked.
        if (after.kind == WalkEnd::kStopped ||
            (after.kind == WalkEnd::kFolderGone && after.goneDepth <= depth))
            result = after;
    }
    if (holds) ::close(fd);
    return result;
}

}  // namespace

const char* const kSourceEndings[kSourceEndingCount] = {
    ".c",  ".cc",  ".cp",  ".cpp", ".cxx", ".c++", ".h",   ".hh",
    ".hp", ".hpp", ".hxx", ".h++", ".inl", ".ipp", ".tcc", ".tpp"};

bool IsSourceName(const std::string& name) {
    for (const char* ending : kSourceEndings) {
        if (EndsWithCaseFree(name, ending) && name.size() > std::strlen(ending)) return true;
    }
    return false;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash ? slash : 1);
}

bool IsPageName(const std::string& name) {
    return EndsWithCaseFree(name, kPageSuffix);
}

bool IsWrittenByTheProgram(const std::string& path) {
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string name = path.substr(folder.size());
    if (IsPageName(name) || name == kStylesheetName) return true;
    // A temporary file: the name of what it was to become, ".tmp-" and six
    // letters or digits; that name is cut short where the whole would not fit
    // in an entry of its folder, so a temporary name of the longest length
    // there may stand for any.
    size_t mark = name.rfind(".tmp-");
    if (mark == std::string::npos || name.size() != mark + 11) return false;
    for (size_t i = mark + 5; i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    return name.size() == static_cast<size_t>(longest) ||
           IsWrittenByTheProgram(folder + name.substr(0, mark));
}

bool IsFileWrittenByTheProgram(const std::string& path) {
    struct stat st;
    return IsWrittenByTheProgram(path) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ForEachSource(const std::string& folder, const SourceFound& source,
                   const FolderUnreadable& unreadable, const std::atomic<bool>* stop,
                   size_t files) {
    if (stop && stop->load()) return false;
    // The folder given is taken as it is, through a link too.
    int top = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        unreadable(folder, errno);
        return !(stop && stop->load());
    }
    std::vector<std::string> below;
    const WalkOf walk = {source, unreadable, stop, std::max(files, kWalkFilesLeast)};
    const WalkEnd end = Walk(walk, top, below, 0, 1, folder);
    ::close(top);
    return end.kind != WalkEnd::kStopped;
}
