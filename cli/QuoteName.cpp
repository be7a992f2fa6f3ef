// SPDX-License-Identifier: MIT

#include "QuoteName.h"

#include <cstdint>
#include <cwchar>
#include <cwctype>

#include "Utf8.h"

namespace {

// The length of the printable character at the start of bytes, or 0 when it is
// not one (a control byte, an invalid or cut sequence, an unprintable character,
// one that turns text around).
size_t PrintableLength(const char* bytes, size_t left) {
    unsigned char first = static_cast<unsigned char>(bytes[0]);
    if (first < 0x80) return (first >= 0x20 && first != 0x7F) ? 1 : 0;
    std::mbstate_t state{};
    wchar_t wide;
    size_t length = std::mbrtowc(&wide, bytes, left, &state);
    if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2) || length == 0)
        return 0;
    // The locale may call those that turn text printable (the desktop program
    // shows the same ones as "?").
    return std::iswprint(static_cast<wint_t>(wide)) && !TurnsText(static_cast<uint32_t>(wide))
               ? length
               : 0;
}

void AppendEscape(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\n':
            out += "\\n";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\r':
            out += "\\r";
            return;
        default:
            out += '\\';
            out += static_cast<char>('0' + (byte >> 6));
            out += static_cast<char>('0' + ((byte >> 3) & 7));
            out += static_cast<char>('0' + (byte & 7));
    }
}

}  // namespace

std::string QuoteName(const std::string& name) {
    if (name.empty()) return "''";  // shown as nothing, an empty name would go unseen
    // A space at either end would go unseen too, beside the text around it.
    bool plain = name.front() != ' ' && name.back() != ' ';
    for (size_t i = 0; i < name.size() && plain;) {
        size_t length = PrintableLength(name.data() + i, name.size() - i);
        plain = length > 0;
        i += length;
    }
    if (plain) return name;

    std::string out;
    enum { kNone, kQuoted, kEscaped } open = kNone;
    for (size_t i = 0; i < name.size();) {
        size_t length = PrintableLength(name.data() + i, name.size() - i);
        if (length == 0) {
            if (open == kQuoted) out += '\'';
            if (open != kEscaped) out += "$'";
            open = kEscaped;
            AppendEscape(out, static_cast<unsigned char>(name[i]));
            ++i;
            continue;
        }
        if (open == kEscaped) out += '\'';
        if (name[i] == '\'') {  // a quote cannot stand inside single quotes
            if (open == kQuoted) out += '\'';
            out += "\\'";
            open = kNone;
        } else {
            if (open != kQuoted) out += '\'';
            open = kQuoted;
            out.append(name, i, length);
        }
        i += length;
    }
    if (open != kNone) out += '\'';
    return out;
}
