// SPDX-License-Identifier: MIT
// What the layer's sources share; not for the program.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "AfxTypes.h"

struct AfxIcon {
    QPixmap large;  // 32 x 32
    QPixmap small;  // 16 x 16
};

// The icon resource id as a shared icon; null when there is none.
HICON AfxLoadIconResource(UINT id);

struct AfxDrop {
    std::vector<std::string> files;  // full paths, byte for byte
};

class CWnd;
class QUrl;
class QWidget;
// The window that owns a modal window of self: its parent when it has one,
// otherwise the application's main window (unless that is self).
QWidget* AfxOwnerWidget(CWnd* parent, const CWnd* self);

// The caption of a window, or the text of a control.
void AfxSetWindowText(QWidget* widget, const QString& text);

// Text of the program (UTF-8) for the toolkit.
QString AfxToQt(const char* text);

// What AfxShellOpen hands a file's address to instead of the desktop, when set
// (the test driver's stand-in for the desktop).
std::function<void(const QUrl&)>& AfxShellOpenStandIn();

// The files of the command line, as the entry point found them.
std::vector<std::string>& AfxCommandLineFiles();
