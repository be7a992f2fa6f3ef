// SPDX-License-Identifier: MIT
// The C and C++ sources of a folder tree, as both front ends find them.
#pragma once

#include <atomic>
#include <functional>
#include <string>

// The extensions of C and C++ sources, in lower case, with their dot:
// .c .cc .cp .cpp .cxx .c++ .h .hh .hp .hpp .hxx .h++ .inl .ipp .tcc .tpp
constexpr int kSourceEndingCount = 16;
extern const char* const kSourceEndings[kSourceEndingCount];

// True when the name ends, in any case, in one of kSourceEndings, after at
// least one byte of its own.
bool IsSourceName(const std::string& name);
// True when the name ends in kPageSuffix, in any case: a page, never a source.
bool IsPageName(const std::string& name);
// The folder that holds path: "a" for "a/b", "/" for "/b", "" for a bare name.
std::string FolderOf(const std::string& path);
// True when the file the path names is one the program writes: a page, the
// stylesheet, or a temporary file of either that a crash left behind.
bool IsWrittenByTheProgram(const std::string& path);
// True when path names a regular file of such a name (a link to one too): one
// that neither front end takes as a source unless told to.
bool IsFileWrittenByTheProgram(const std::string& path);

extern const char kErrorReadingFolder[];  // "error reading folder"

// A source found, by its path. False stops the walk.
using SourceFound = std::function<bool(const std::string& path)>;
// A folder that could not be read, and the system's reason. The front ends tell
// it as kErrorReadingFolder.
using FolderUnreadable = std::function<void(const std::string& path, int error)>;

// How many files a walk holds open at once, at most: however deep the tree, as
// it goes no deeper than a path can reach. Given fewer, it holds fewer
// folders open and opens the others from one it holds, a name at a time; it
// needs kWalkFilesLeast.
constexpr size_t kWalkFilesMost = 51;
constexpr size_t kWalkFilesLeast = 3;

// Walks the tree below folder, in name order, folder by folder, and calls
// source with the path of every C or C++ source in it (folder + "/" + the path
// below it). Only regular files are taken, through a link too; links to folders
// are not followed, so no tree loops, nor is a folder replaced by a link after
// its parent was read, so the walk never leaves the tree (see
// ConvertOptions::walkedFrom for the pages). A folder that cannot be read goes
// to unreadable with the system's reason (kFolderChangedInWalk for one
// replaced by a link or a file), and the walk goes on. When source returns
// false, or stop is set when the walk comes to a folder, the walk stops; the
// result is false then. The walk holds at most files open at once
// (kWalkFilesLeast if given fewer), besides those source opens.
bool ForEachSource(const std::string& folder, const SourceFound& source,
                   const FolderUnreadable& unreadable, const std::atomic<bool>* stop = nullptr,
                   size_t files = kWalkFilesMost);
