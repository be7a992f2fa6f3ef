// SPDX-License-Identifier: MIT
// The program's resources as data: dialog templates, strings, icons and the
// version block, the way a resource script describes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AfxTypes.h"

enum class AfxControlKind { PushButton, StaticText, Icon, ProgressBar };

struct AfxControlTemplate {
    AfxControlKind kind;
    int id;
    const char* text;  // the text; empty for an icon or a progress bar
    int iconId;        // for AfxControlKind::Icon: the icon resource shown
    uint32_t style;    // BS_*, SS_*, WS_* bits
    int x, y, cx, cy;  // in dialog units
};

struct AfxDialogTemplate {
    int id;
    const char* caption;
    int x, y, cx, cy;  // in dialog units
    int pointSize;
    const char* face;
    uint32_t style;
    uint32_t exStyle;  // WS_EX_APPWINDOW: a window of its own in the task bar;
                       // WS_EX_ACCEPTFILES: takes files dropped on it
    const AfxControlTemplate* controls;
    int controlCount;
};

struct AfxStringResource {
    int id;
    const char* text;
};

// An icon resource: its images as PNG files, 32 x 32 and 16 x 16.
struct AfxIconResource {
    int id;
    const unsigned char* png32;
    size_t png32Size;
    const unsigned char* png16;
    size_t png16Size;
};

struct AfxVersionInfo {
    const char* fileDescription;  // the program's name for people: "Build HTML"
    const char* internalName;     // its name for the desktop: its desktop file's, its window class
    const char* productVersion;
    const char* legalCopyright;  // shown by --version
    const char* comments;        // what the program does, for --help: lines of 80 or fewer
};

struct AfxResourceTable {
    const AfxDialogTemplate* dialogs;
    int dialogCount;
    const AfxStringResource* strings;
    int stringCount;
    const AfxIconResource* icons;
    int iconCount;
    AfxVersionInfo version;
    // What help (F1) shows: how to use the program's windows, in paragraphs
    // apart by empty lines; null for none.
    const char* help;
};

// The program's own resources; each program using this layer defines it.
const AfxResourceTable& AfxGetResourceTable();

// Lookups; null when the program has no resource of that id.
const AfxDialogTemplate* AfxFindDialog(int id);
const char* AfxFindString(int id);
