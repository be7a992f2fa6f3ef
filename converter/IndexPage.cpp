// SPDX-License-Identifier: MIT

#include "IndexPage.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "FileStream.h"
#include "HtmlEscape.h"
#include "PageText.h"
#include "Utf8.h"

namespace {

constexpr char kIndexMark[] = "<meta name=\"generator\" content=\"buildhtml --index\">\n";

void AppendEscaped(std::string& out, const std::string& text) {
    size_t at = out.size();
    out.resize(at + text.size() * kHtmlEscapeGrowth);
    out.resize(static_cast<size_t>(HtmlEscapeTo(&out[at], text.data(), text.size()) - out.data()));
}

// A path as a relative URL: every byte but letters, digits, "/" and "-._~" as
// %XX, so a name can neither end the attribute nor read as a query or fragment.
void AppendLink(std::string& out, const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::strchr("/-._~", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

// A name as the index shows it, in UTF-8: every byte that is not part of a
// UTF-8 character, every control (C0, DEL, C1) and every character that turns
// the text around it (see TurnsText) as U+FFFD, so that one name of another
// encoding, with a line break, or with an override that shows its end first
// spoils nothing but itself.
std::string Shown(const std::string& name) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    for (size_t i = 0; i < name.size();) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(name.data() + i);
        unsigned char c = bytes[0];
        size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        Utf8Check check;
        if (i + length <= name.size()) check.Feed(bytes, length);
        bool valid = length == 1 || check.IsUtf8();
        // Controls and the characters that turn text are of one to three bytes.
        uint32_t character = !valid || length == 1 ? c
                             : length == 2         ? (c & 0x1Fu) << 6 | (bytes[1] & 0x3Fu)
                             : length == 3
                                 ? (c & 0x0Fu) << 12 | (bytes[1] & 0x3Fu) << 6 | (bytes[2] & 0x3Fu)
                                 : 0x10000;
        bool control = character < 0x20 || (character >= 0x7F && character <= 0x9F);
        if (valid && !control && !TurnsText(character)) {
            out.append(name, i, length);
            i += length;
        } else {
            out += kReplacement;
            i += valid ? length : 1;
        }
    }
    return out;
}

// The head of an index: a page's, UTF-8, with a line that tells an index this
// program wrote from any other file of its name. Earlier indexes were written
// without that line.
std::string IndexHead(bool marked) {
    std::string head;
    for (int i = 0; i < kPageHeadLines; ++i) {
        head += i == kPageCharsetLine ? kPageCharsetUtf8 : kPageHead[i];
        if (i == kPageCharsetLine && marked) head += kIndexMark;
    }
    return head;
}

// How much of an index's first folder line is read to tell an earlier index:
// a longer one is taken for another file, and kept.
constexpr size_t kFolderLineRead = 4096;

// 0 when what stands at path may be replaced by an index: nothing, a link
// (replaced, its target left alone), or an index this program wrote, now or
// before its head was marked (its first line a folder's followed by a link, or
// none: a page whose source starts with a comment is not one). Otherwise
// kNotAnIndexOfOurs, or why the file could not be read to tell. Anything else
// than a regular file is left to the writing, which refuses it.
int WhyNotReplaced(const std::string& path) {
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (ec || status.type() != std::filesystem::file_type::regular) return 0;
    CFileStream file;
    if (!file.OpenRegular(path.c_str(), OPEN_READ)) return file.LastError();
    const std::string marked = IndexHead(true), earlier = IndexHead(false);
    // A folder's line ("./" or a folder that ends in "/"), then the link of its
    // first source (read in text mode, as it was written).
    const std::string folderLine = "<span class=comment>", folderEnd = "/</span>";
    const std::string firstLink = "\n    <a href=\"", noLines = "</pre>";
    std::string start(std::max(marked.size(), earlier.size() + kFolderLineRead), '\0');
    start.resize(file.Read(&start[0], static_cast<unsigned>(start.size())));
    if (file.IsError()) return file.LastError();
    auto startsWith = [&start](const std::string& text) {
        return start.compare(0, text.size(), text) == 0;
    };
    auto folderLineFirst = [&] {
        if (!startsWith(earlier + folderLine)) return false;
        size_t lineEnd = start.find('\n', earlier.size());
        return lineEnd != std::string::npos &&
               start.compare(lineEnd - folderEnd.size(), folderEnd.size(), folderEnd) == 0 &&
               start.compare(lineEnd, firstLink.size(), firstLink) == 0;
    };
    bool ours = startsWith(marked) || folderLineFirst() || startsWith(earlier + noLines);
    return ours ? 0 : kNotAnIndexOfOurs;
}

// The folder part of path with its slash ("a/" for "a/b"), or "" for a bare name.
std::string FolderWithSlash(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

ConvertResult WriteIndexPage(const std::string& path, std::vector<IndexEntry> entries,
                             bool stylesheet) {
    // Folder by folder: a folder's own files before those of the folders in it.
    std::sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
        std::string fa = FolderWithSlash(a.source), fb = FolderWithSlash(b.source);
        return fa != fb ? fa < fb : a.source < b.source;
    });
    ConvertResult result;
    result.pagePath = path;
    if (int why = WhyNotReplaced(path)) {
        result.outcome = ConvertOutcome::PageNotWritable;
        result.error = why;
        return result;
    }
    std::string page = IndexHead(true);
    std::string folder = "\n";  // no folder yet
    for (const IndexEntry& e : entries) {
        std::string here = FolderWithSlash(e.source);
        if (here != folder) {
            folder = here;
            page += "<span class=comment>";
            AppendEscaped(page, folder.empty() ? "./" : Shown(folder));
            page += "</span>\n";
        }
        page += "    <a href=\"";
        AppendLink(page, e.page);
        page += "\">";
        AppendEscaped(page, Shown(e.source.substr(folder.size())));
        page += "</a>\n";
    }
    for (const char* line : kPageTail) page += line;

    CFileStream file;
    if (!file.OpenBeside(path.c_str(), OPEN_WRITE, 0666) ||
        file.Write(page.data(), static_cast<unsigned>(page.size())) != page.size() ||
        !file.CloseIntoPlace(true)) {
        result.outcome = ConvertOutcome::PageNotWritable;
        result.error = file.LastError();
        return result;
    }
    if (stylesheet) {
        result.stylesheet =
            WriteStylesheetBeside(path, &result.stylesheetPath, &result.stylesheetError);
    }
    return result;
}
