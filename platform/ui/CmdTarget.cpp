// SPDX-License-Identifier: MIT

#include "CmdTarget.h"

bool CCmdTarget::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The first matching row wins, so a derived class's row hides its base's; without one *result
    // stays untouched.
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->entries; e->handler; ++e) {
            if (e->message != message) continue;
            // A command row matches only its own id with BN_CLICKED; other messages ignore the
            // row's id.
            if (message == WM_COMMAND &&
                (e->id != LOWORD(wParam) || HIWORD(wParam) != BN_CLICKED)) {
                continue;
            }
            *result = e->handler(this, wParam, lParam);
            return true;
        }
    }
    return false;
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // Only the ending row, and a null base that stops Dispatch's walk.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}
