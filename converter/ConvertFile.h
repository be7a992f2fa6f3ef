// The one road of a conversion, shared by the desktop program and the command.
#pragma once

#include <string>

enum class ConvertOutcome {
    PageWritten,        // the page stands beside the source
    SourceNotLoadable,  // missing, unreadable, empty, not a file, or 2 GiB or more
    PageNotWritable,    // the page could not be created or written in full, or is the source itself
};

// Where the page of a source goes: the source path with ".htm" appended.
std::string PagePathFor(const std::string& sourcePath);

// Loads the source whole and writes its page at PagePathFor(sourcePath),
// overwriting an older page. The source is only read. When it cannot be loaded
// no page is touched.
ConvertOutcome ConvertFile(const std::string& sourcePath);
