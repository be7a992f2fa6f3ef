// The program's resources as data: dialog templates, strings, icons and the
// version block, the way a resource script describes them.
#pragma once

#include <cstdint>

#include "AfxTypes.h"

enum class AfxControlKind { PushButton, StaticText, Icon };

struct AfxControlTemplate {
    AfxControlKind kind;
    int id;
    const char* text;      // the text, or for an icon the name of nothing
    int iconId;            // for AfxControlKind::Icon: the icon resource shown
    uint32_t style;        // BS_*, SS_*, WS_* bits
    int x, y, cx, cy;      // in dialog units
};

struct AfxDialogTemplate {
    int id;
    const char* caption;
    int x, y, cx, cy;  // in dialog units
    int pointSize;
    const char* face;
    uint32_t style;
    uint32_t exStyle;
    const AfxControlTemplate* controls;
    int controlCount;
};

struct AfxStringResource {
    int id;
    const char* text;
};

// An icon resource: its images as XPM text, 32 x 32 and 16 x 16.
struct AfxIconResource {
    int id;
    const char* const* image32;
    const char* const* image16;
};

struct AfxVersionInfo {
    const char* fileDescription;
    const char* productVersion;
    const char* legalCopyright;
};

struct AfxResourceTable {
    const AfxDialogTemplate* dialogs;
    int dialogCount;
    const AfxStringResource* strings;
    int stringCount;
    const AfxIconResource* icons;
    int iconCount;
    AfxVersionInfo version;
};

// The program's own resources; each program using this layer defines it.
const AfxResourceTable& AfxGetResourceTable();

// Lookups; null when the program has no resource of that id.
const AfxDialogTemplate* AfxFindDialog(int id);
const char* AfxFindString(int id);
const AfxIconResource* AfxFindIcon(int id);
