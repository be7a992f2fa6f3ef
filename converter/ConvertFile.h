// SPDX-License-Identifier: MIT
// The one road of a conversion, shared by the desktop program and the command.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "FileStream.h"
#include "Stylesheet.h"

// The texts the front ends show for the two failures, before the path and reason.
extern const char kErrorLoadingFile[];  // "error loading file"
extern const char kErrorWritingFile[];  // "error writing file"

// The road's own reasons for a failure, beside the system's and the streams'.
enum : int {
    kPageWouldReplaceSource = 0x4E10,  // a page path that is its source's own entry
    kNotAnIndexOfOurs,                 // an index.htm this program did not write
    kPageIntoItsSource,                // standard output that is the source's own file
    kFolderChangedInWalk,  // a folder of a tree made a link or a file while it was walked
};

enum class ConvertOutcome {
    PageWritten,        // the page stands at its path, whole
    SourceNotLoadable,  // missing, unreadable, not a regular file, or 2 GiB or more
    PageNotWritable,    // the page could not be written in full; what stood there stays
    Cancelled,          // stopped on request; what stood at the page's path stays
};

// The folder at path as it stands now, for a walk about to begin from it.
WalkedFolder FolderToWalk(const std::string& path);

struct ConvertOptions {
    // Where the page goes; empty for PagePathFor(source).
    std::string pagePath;
    // The page goes to standard output, as it is written, instead of a file;
    // no stylesheet is written then.
    bool toStandardOutput = false;
    // Write the default stylesheet beside the page when none is there.
    bool stylesheet = true;
    // For a source a walk of a tree found: the folder the walk began from. The
    // page and the stylesheet beside the source are then written only in a
    // folder reached from it without following a link, not through a link put
    // on the way since (a walk does not follow one), and only while the folder
    // at its path is the one the walk began from, not another moved there
    // since. With an empty path, in the folder the page's path leads to when it
    // is written.
    WalkedFolder walkedFrom;
    // Checked as the page is written; once it is true the road stops.
    const std::atomic<bool>* cancel = nullptr;
    // Called now and then, on the thread that converts, with the bytes of the
    // source converted so far and its size.
    std::function<void(uint64_t done, uint64_t total)> progress;
    // Called once the source is loaded, right before a page file is begun (as
    // the command makes the page's folders then, so that a source that cannot
    // be read leaves none): 0, or an errno value for why no page can be
    // written, which ends the road with that failure.
    std::function<int()> beforePage;
};

struct ConvertResult {
    ConvertOutcome outcome = ConvertOutcome::PageWritten;
    // Why the outcome is a failure: see ReasonText; 0 for none.
    int error = 0;
    std::string pagePath;
    uint64_t sourceBytes = 0;  // the size of the source converted
    StylesheetOutcome stylesheet = StylesheetOutcome::NotAsked;
    int stylesheetError = 0;
    std::string stylesheetPath;
};

// The words for an error of a result: the system's reason ("No such file or
// directory"), the streams' own ("not a regular file", "too large (2 GiB or
// more)") or the road's own ("the page would replace its source").
std::string ReasonText(int error);

// What a page's name is its source's name with.
constexpr char kPageSuffix[] = ".htm";
constexpr size_t kPageSuffixLength = sizeof kPageSuffix - 1;

// Where the page of a source goes: the source path with kPageSuffix appended.
std::string PagePathFor(const std::string& sourcePath);

// Loads the source whole and writes its page, an empty source giving a page of
// no lines. The page is written beside its path under a temporary name and
// renamed into place only when all of it was written, so an older page stays
// as it was on any failure, a link at the path is replaced (never followed), and
// the source is only ever read. A new page takes the source's permission bits
// less the umask. When the source cannot be loaded no page is touched.
ConvertResult ConvertFile(const std::string& sourcePath, const ConvertOptions& options = {});

// Writes the default stylesheet beside page, as ConvertFile does beside a page
// it wrote (see WriteStylesheetBeside), in the walk's tree when options say so:
// for a page kept as it is, up to date under -u.
StylesheetOutcome WriteStylesheetBesidePage(const std::string& page, const ConvertOptions& options,
                                            std::string* stylesheetPath, int* error);

// Reads a source whole from standard input and writes its page at the options'
// pagePath as ConvertFile does, or, when that is empty, to standard output.
ConvertResult ConvertStandardInput(const ConvertOptions& options);
