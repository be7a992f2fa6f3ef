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

// Walks the folder at path, which is name in the folder open as at (the top
// folder, named by its whole path, as given); a folder below the top is
// opened in its parent, held open meanwhile, and never through a link, so the
// walk stays in the tree however its folders are moved or replaced meanwhile.
bool Walk(int at, const std::string& name, const std::string& path, bool top,
          const SourceFound& source, const FolderUnreadable& unreadable,
          const std::atomic<bool>* stop) {
    // Asked at each folder, so a walk through folders without sources stops too.
    if (stop && stop->load()) return false;
    int fd = ::openat(at, name.empty() ? "." : name.c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        // A folder that is a link or a file now was replaced since it was listed.
        unreadable(path,
                   !top && (errno == ELOOP || errno == ENOTDIR) ? kFolderChangedInWalk : errno);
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
    for (size_t i = 0; going && i < entries.folders.size(); ++i) {
        const std::string& folder = entries.folders[i];
        going = Walk(fd, folder, prefix + folder, false, source, unreadable, stop);
    }
    ::close(fd);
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
    return Walk(AT_FDCWD, folder, folder, true, source, unreadable, stop);
}
