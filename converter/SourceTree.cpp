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
        const bool source = IsSourceName(name) && !IsPageName(name);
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

// A walk holds a folder open every kHeldLevels levels, and opens a folder from
// the nearest one held, a name at a time: few descriptors however deep the
// tree, and few steps to each folder.
constexpr size_t kHeldLevels = 64;

// The folder reached from the folder open as at through names, a name at a
// time, never through a link: -1 with errno on failure (ENOTDIR or ELOOP where
// a link or a file stands on the way).
int OpenBelow(int at, const std::vector<std::string>& names) {
    int fd = ::fcntl(at, F_DUPFD_CLOEXEC, 0);
    for (const std::string& name : names) {
        if (fd < 0) break;
        int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        ::close(fd);
        fd = next;
        errno = error;
    }
    return fd;
}

// Walks the folder at path, reached from the folder open as held through the
// names below it, which are never a link: the walk stays in the tree however
// its folders are moved or replaced meanwhile.
bool Walk(int held, std::vector<std::string>& below, const std::string& path,
          const SourceFound& source, const FolderUnreadable& unreadable,
          const std::atomic<bool>* stop) {
    // Asked at each folder, so a walk through folders without sources stops too.
    if (stop && stop->load()) return false;
    // A source below a path this long could not be opened by its path.
    if (path.size() >= PATH_MAX) {
        unreadable(path, ENAMETOOLONG);
        return true;
    }
    int fd = OpenBelow(held, below);
    if (fd < 0) {
        // A folder that is a link or a file now was replaced since it was listed.
        unreadable(path, errno == ELOOP || errno == ENOTDIR ? kFolderChangedInWalk : errno);
        return true;
    }
    // A folder that could not be read to its end is reported, and what was read
    // of it is walked all the same.
    FolderEntries entries;
    if (int error = ReadFolder(fd, entries)) unreadable(path, error);
    std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    bool going = true;
    for (const std::string& sourceName : entries.sources) {
        if (!(going = source(prefix + sourceName))) break;
    }
    // The folders below are reached from this one when it is held, otherwise
    // from the one held above it.
    const bool holds = below.size() >= kHeldLevels;
    std::vector<std::string> fromHere;
    std::vector<std::string>& route = holds ? fromHere : below;
    if (!holds) ::close(fd);
    for (size_t i = 0; going && i < entries.folders.size(); ++i) {
        route.push_back(entries.folders[i]);
        going =
            Walk(holds ? fd : held, route, prefix + entries.folders[i], source, unreadable, stop);
        route.pop_back();
    }
    if (holds) ::close(fd);
    return going;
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
    if (stop && stop->load()) return false;
    // The folder given is taken as it is, through a link too.
    int top = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        unreadable(folder, errno);
        return !(stop && stop->load());
    }
    std::vector<std::string> below;
    bool going = Walk(top, below, folder, source, unreadable, stop);
    ::close(top);
    return going;
}
