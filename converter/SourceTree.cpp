// SPDX-License-Identifier: MIT

#include "SourceTree.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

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

// Reads the entries of folder into out; the error that cut the reading short,
// or 0 when it read them all.
int ReadFolder(const std::string& folder, FolderEntries& out) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? "." : folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code kind;
        if (it->is_symlink(kind)) {
            // A link is taken when it leads to a file; a link to a folder is not
            // followed, so a tree never loops.
            if (IsSourceName(name) && !IsPageName(name) && it->is_regular_file(kind))
                out.sources.push_back(name);
        } else if (it->is_directory(kind)) {
            out.folders.push_back(name);
        } else if (IsSourceName(name) && !IsPageName(name) && it->is_regular_file(kind)) {
            out.sources.push_back(name);
        }
    }
    std::sort(out.sources.begin(), out.sources.end());
    std::sort(out.folders.begin(), out.folders.end());
    return ec.value();
}

bool Walk(const std::string& folder, const std::function<bool(const std::string&)>& source,
          const std::function<void(const std::string&, int)>& unreadable,
          const std::atomic<bool>* stop) {
    // Asked at each folder, so a walk through folders without sources stops too.
    if (stop && stop->load()) return false;
    // A folder that could not be read to its end is reported, and what was read
    // of it is walked all the same.
    FolderEntries entries;
    if (int error = ReadFolder(folder, entries)) unreadable(folder, error);
    std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : entries.sources) {
        if (!source(prefix + name)) return false;
    }
    for (const std::string& name : entries.folders) {
        if (!Walk(prefix + name, source, unreadable, stop)) return false;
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

bool ForEachSource(const std::string& folder,
                   const std::function<bool(const std::string& path)>& source,
                   const std::function<void(const std::string& path, int error)>& unreadable,
                   const std::atomic<bool>* stop) {
    return Walk(folder, source, unreadable, stop);
}
