// SPDX-License-Identifier: MIT

#include "Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <cstring>

#include "UiPrivate.h"

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
    if (!drop) return 0;
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(drop->files.size());
    if (index >= drop->files.size()) return 0;
    const std::string& file = drop->files[index];
    if (!buffer) return static_cast<UINT>(file.size());
    if (size == 0) return 0;
    size_t copied = std::min<size_t>(file.size(), size - 1);
    std::memcpy(buffer, file.data(), copied);
    buffer[copied] = '\0';
    return static_cast<UINT>(copied);
}

void DragFinish(HDROP drop) {
    delete drop;
}

BOOL AfxShellOpen(const char* path) {
    if (!path || !*path) return FALSE;
    QByteArray file(path);
    if (file[0] != '/') file = QFile::encodeName(QDir::currentPath()) + '/' + file;
    // Escaped byte for byte, so a name that is not valid in the locale reaches
    // the desktop as it is.
    QUrl url = QUrl::fromEncoded("file://" + file.toPercentEncoding("/"), QUrl::StrictMode);
    return QDesktopServices::openUrl(url);
}
