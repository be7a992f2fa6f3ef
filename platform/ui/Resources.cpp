// SPDX-License-Identifier: MIT

#include "Resources.h"

#include <QImage>
#include <map>

#include "UiPrivate.h"

// Finds the program's dialog templates, strings and icons by id, scanning the table in order, so
// the first of duplicate ids wins and an unknown id gives null. Templates and strings come back as
// pointers into that table, while an icon is decoded from its PNG data on first request and then
// served from a cache.
const AfxDialogTemplate* AfxFindDialog(int id) {
    const AfxResourceTable& table = AfxGetResourceTable();
    for (int i = 0; i < table.dialogCount; ++i) {
        if (table.dialogs[i].id == id) return &table.dialogs[i];
    }
    return nullptr;
}

const char* AfxFindString(int id) {
    const AfxResourceTable& table = AfxGetResourceTable();
    for (int i = 0; i < table.stringCount; ++i) {
        if (table.strings[i].id == id) return table.strings[i].text;
    }
    return nullptr;
}

HICON AfxLoadIconResource(UINT id) {
    // Like the platform's resource icons: made once, shared, kept for the run.
    static std::map<UINT, AfxIcon> icons;
    auto it = icons.find(id);
    if (it != icons.end()) return &it->second;
    const AfxResourceTable& table = AfxGetResourceTable();
    for (int i = 0; i < table.iconCount; ++i) {
        const AfxIconResource& resource = table.icons[i];
        if (resource.id != static_cast<int>(id)) continue;
        // Entries of a std::map stay where they are as others are added, so pointers returned
        // earlier remain valid.
        AfxIcon& icon = icons[id];
        icon.large = QPixmap::fromImage(
            QImage::fromData(resource.png32, static_cast<int>(resource.png32Size), "PNG"));
        icon.small = QPixmap::fromImage(
            QImage::fromData(resource.png16, static_cast<int>(resource.png16Size), "PNG"));
        return &icon;
    }
    return nullptr;
}
