// SPDX-License-Identifier: MIT

#include "Stylesheet.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "DefaultStylesheet.h"
#include "FileStream.h"
#include "MemC.h"
#include "PageText.h"

namespace {

// The installed copy, found from where the program itself is; empty when there
// is none to read.
std::string InstalledStylesheet() {
    std::error_code ec;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::string();
    std::filesystem::path installed =
        program.parent_path() / BUILDHTML_DATA_FROM_PROGRAM / kStylesheetName;
    CMemoryStream file;
    if (!file.Open(installed.c_str(), OPEN_READ, nullptr)) return std::string();
    std::string text(file.GetSize(), '\0');
    text.resize(file.Read(text.data(), static_cast<unsigned>(text.size())));
    return text;
}

}  // namespace

const std::string& DefaultStylesheet() {
    static const std::string stylesheet = [] {
        std::string installed = InstalledStylesheet();
        return installed.empty() ? std::string(kDefaultStylesheet) : installed;
    }();
    return stylesheet;
}

StylesheetOutcome WriteStylesheetBeside(const std::string& pagePath, std::string* stylesheetPath,
                                        int* error, const WalkedFolder* beneath) {
    size_t slash = pagePath.rfind('/');
    std::string path =
        (slash == std::string::npos ? std::string() : pagePath.substr(0, slash + 1)) +
        kStylesheetName;
    if (stylesheetPath) *stylesheetPath = path;
    // Only what is seen to stand there counts as present: a path the system will
    // not look up whole (too long, say) is written in its folder, and refused
    // there if it must be.
    std::error_code ec;
    std::filesystem::file_type type = std::filesystem::symlink_status(path, ec).type();
    if (!ec && type != std::filesystem::file_type::not_found) return StylesheetOutcome::Present;
    const std::string& text = DefaultStylesheet();
    CFileStream file;
    if (file.OpenBeside(path.c_str(), OPEN_WRITE | OPEN_BINARY, 0666, beneath) &&
        file.Write(text.data(), static_cast<unsigned>(text.size())) == text.size() &&
        file.CloseIntoPlace(false)) {
        return StylesheetOutcome::Written;
    }
    if (file.LastError() == EEXIST) return StylesheetOutcome::Present;
    if (error) *error = file.LastError();
    return StylesheetOutcome::NotWritable;
}
