// SPDX-License-Identifier: MIT

#include "Shell.h"

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QWidget>
#include <cstring>

#include "UiPrivate.h"
#include "Wnd.h"

namespace {

// A failure the opener reports later than this is the program's that showed
// the file, ending long after: not one to report as the file not shown.
constexpr qint64 kFailureReportedWithinMs = 5000;

}  // namespace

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

std::function<void(const QUrl&)>& AfxShellOpenStandIn() {
    static std::function<void(const QUrl&)> standIn;
    return standIn;
}

BOOL AfxShellOpen(const char* path, CWnd* window, UINT failedMessage, WPARAM tag) {
    if (!path || !*path) return FALSE;
    QByteArray file(path);
    if (file[0] != '/') file = QFile::encodeName(QDir::currentPath()) + '/' + file;
    // Escaped byte for byte, so a name that is not valid in the locale reaches
    // the desktop as it is.
    QUrl url = QUrl::fromEncoded("file://" + file.toPercentEncoding("/"), QUrl::StrictMode);
    if (AfxShellOpenStandIn()) {
        AfxShellOpenStandIn()(url);
        return TRUE;
    }
    // The desktop's opener, which tells by its exit status whether a program
    // showed the file; it may run as long as that program. It has no parent, so
    // that the program it started outlives this one.
    auto* opener = new QProcess;
    // In a session of its own, as the desktop starts programs: a stop signal
    // sent to this program's group (Ctrl+C) does not end the browser.
    opener->setChildProcessModifier([] { setsid(); });
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->start(QStringLiteral("xdg-open"), {QString::fromLatin1(url.toEncoded())});
    if (!opener->waitForStarted(kFailureReportedWithinMs)) {
        delete opener;
        return FALSE;
    }
    QPointer<QWidget> standing = window ? window->GetSafeHwnd() : nullptr;
    QElapsedTimer since;
    since.start();
    QObject::connect(
        opener, &QProcess::finished, opener,
        [opener, window, failedMessage, tag, standing, since](int code, QProcess::ExitStatus how) {
            bool failed = how != QProcess::NormalExit || code != 0;
            if (failed && standing && failedMessage && since.elapsed() < kFailureReportedWithinMs) {
                window->PostMessage(failedMessage, tag, how == QProcess::NormalExit ? code : -1);
            }
            opener->deleteLater();
        });
    return TRUE;
}
