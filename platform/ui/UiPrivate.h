// What the layer's sources share; not for the program.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "AfxTypes.h"
#include "Resources.h"

struct AfxIcon {
    const AfxIconResource* resource;
    QPixmap large;  // 32 x 32
    QPixmap small;  // 16 x 16
};

// The icon resource id as a shared icon; null when there is none.
HICON AfxLoadIconResource(UINT id);

// The font a dialog template asks for; a face the machine lacks falls back to the
// desktop's sans-serif face at the same size.
QFont AfxDialogFont(const AfxDialogTemplate& t);

// The dialog base units of a font, in pixels: the average character width and
// the character height.
struct AfxBaseUnits {
    int x, y;
};
AfxBaseUnits AfxBaseUnitsOf(const QFont& font);

class CWnd;
class QWidget;
// The window that owns a modal window of self: its parent when it has one,
// otherwise the application's main window (unless that is self).
QWidget* AfxOwnerWidget(CWnd* parent, const CWnd* self);

// Text of the program (bytes, UTF-8 or not) for the toolkit, and back.
QString AfxToQt(const char* text);
