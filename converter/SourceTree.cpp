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
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "ConvertFile.h"
#include "PageText.h"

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

// One folder's entries: its sources, then its folders to walk, each with the
// file it was when it was listed.
struct FolderEntries {
    std::vector<std::string> sources;
    std::vector<std::pair<std::string, FileId>> folders;
};

FileId IdOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool Same(const FileId& a, const FileId& b) {
    return a.device == b.device && a.inode == b.inode;
}

// Reads the entries of folder into out, and which folder it is into id; the
// error that cut the reading short, or 0 when it read them all. When expected
// is given, the folder is read only when it is still that one, never through a
// link put at its path or above it since (kFolderChangedInWalk then, and
// nothing is read). Every entry is looked at in the folder read, not through
// its path.
int ReadFolder(const std::string& folder, const FileId* expected, FileId* id, FolderEntries& out) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(),
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC | (expected ? O_NOFOLLOW : 0));
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        // A folder that is a link or a file now was replaced since it was listed.
        return expected && (errno == ELOOP || errno == ENOTDIR) ? kFolderChangedInWalk : errno;
    }
    *id = IdOf(st);
    if (expected && !Same(*id, *expected)) {
        ::close(fd);
        return kFolderChangedInWalk;
    }
    DIR* d = ::fdopendir(fd);
    if (!d) {
        int error = errno;
        ::close(fd);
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
        const bool source = IsSourceName(name) && !IsPageName(name);
        // Only folders, and what may be a source, are looked at more closely.
        if (e->d_type == DT_REG) {
            if (source) out.sources.push_back(name);
            continue;
        }
        if (e->d_type != DT_DIR && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
        struct stat entry;
        if (::fstatat(fd, e->d_name, &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone
        if (S_ISLNK(entry.st_mode)) {
            // A link is taken when it leads to a file; a link to a folder is not
            // followed, so a tree never loops.
            struct stat target;
            if (source && ::fstatat(fd, e->d_name, &target, 0) == 0 && S_ISREG(target.st_mode))
                out.sources.push_back(name);
        } else if (S_ISDIR(entry.st_mode)) {
            // Opened, a folder mounted on first use is the file system mounted
            // there, as it is when it is walked.
            int sub = ::openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat opened;
            if (sub >= 0 && ::fstat(sub, &opened) == 0) entry = opened;
            if (sub >= 0) ::close(sub);
            out.folders.emplace_back(name, IdOf(entry));
        } else if (source && S_ISREG(entry.st_mode)) {
            out.sources.push_back(name);
        }
    }
    ::closedir(d);
    std::sort(out.sources.begin(), out.sources.end());
    std::sort(out.folders.begin(), out.folders.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return error;
}

bool Walk(const std::string& folder, const FileId* expected, const SourceFound& source,
          const FolderUnreadable& unreadable, const std::atomic<bool>* stop) {
    // Asked at each folder, so a walk through folders without sources stops too.
    if (stop && stop->load()) return false;
    // A folder that could not be read to its end is reported, and what was read
    // of it is walked all the same; one replaced since it was listed is
    // reported, and not read.
    FolderEntries entries;
    FileId id;
    if (int error = ReadFolder(folder, expected, &id, entries)) unreadable(folder, error);
    std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : entries.sources) {
        if (!source(prefix + name, id)) return false;
    }
    for (const auto& [name, folderId] : entries.folders) {
        if (!Walk(prefix + name, &folderId, source, unreadable, stop)) return false;
    }
    return true;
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

bool IsPageName(const std::string& name) {
    return EndsWithCaseFree(name, ".htm");
}

bool IsWrittenByTheProgram(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    if (IsPageName(name) || name == kStylesheetName) return true;
    // A temporary file: the name of what it was to become, ".tmp-" and six
    // letters or digits; that name is cut short where the whole would not fit
    // in a folder entry, so a temporary name of the longest length may stand
    // for any.
    size_t mark = name.rfind(".tmp-");
    if (mark == std::string::npos || name.size() != mark + 11) return false;
    for (size_t i = mark + 5; i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    return name.size() == NAME_MAX || IsWrittenByTheProgram(name.substr(0, mark));
}

bool ForEachSource(const std::string& folder, const SourceFound& source,
                   const FolderUnreadable& unreadable, const std::atomic<bool>* stop) {
    return Walk(folder, nullptr, source, unreadable, stop);
}
