#include "Stylesheet.h"

#include <filesystem>
#include <system_error>

#include "DefaultStylesheet.h"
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
