#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <map>

#include "UiPrivate.h"
#include "String.h"
#include "WinApp.h"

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

const AfxIconResource* AfxFindIcon(int id) {
    const AfxResourceTable& table = AfxGetResourceTable();
    for (int i = 0; i < table.iconCount; ++i) {
        if (table.icons[i].id == id) return &table.icons[i];
    }
    return nullptr;
}

BOOL CString::LoadString(UINT id) {
    const char* text = AfxFindString(static_cast<int>(id));
    text_ = text ? text : "";
    return text != nullptr;
}

HICON AfxLoadIconResource(UINT id) {
    // Like the platform's resource icons: made once, shared, kept for the run.
    static std::map<UINT, AfxIcon> icons;
    auto it = icons.find(id);
    if (it != icons.end()) return &it->second;
    const AfxIconResource* resource = AfxFindIcon(static_cast<int>(id));
    if (!resource) return nullptr;
    AfxIcon& icon = icons[id];
    icon.resource = resource;
    icon.large = QPixmap::fromImage(QImage(resource->image32));
    icon.small = QPixmap::fromImage(QImage(resource->image16));
    return &icon;
}

HICON CWinApp::LoadIcon(UINT id) const { return AfxLoadIconResource(id); }

QFont AfxDialogFont(const AfxDialogTemplate& t) {
    QFont font(QString::fromLatin1(t.face), t.pointSize);
    if (QFontInfo(font).family().compare(QString::fromLatin1(t.face), Qt::CaseInsensitive) != 0) {
        font = QFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), t.pointSize);
    }
    return font;
}

AfxBaseUnits AfxBaseUnitsOf(const QFont& font) {
    // The average width is taken over the 52 letters and rounded, as the
    // platform the templates were drawn for does.
    QFontMetrics metrics(font);
    int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QString AfxToQt(const char* text) { return QString::fromUtf8(text ? text : ""); }
