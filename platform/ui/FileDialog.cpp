// SPDX-License-Identifier: MIT

#include "FileDialog.h"

#include <dirent.h>
#include <errno.h>
#include <strings.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <QTreeView>
#include <algorithm>
#include <cstring>
#include <memory>

#include "UiPrivate.h"
#include "Wnd.h"

namespace {

// The folder of the file last chosen in this run; nothing is kept between runs.
std::string lastFolder;

// The width the file dialog opens at, in pixels, at the least.
constexpr int kFileDialogWidth = 800;

// "*.cpp" as "*.[cC][pP][pP]": the desktop's file dialogs match patterns with
// case, while the program's filters were written to match without it.
QString CaseFreePattern(const QString& pattern) {
    QString out;
    for (QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper()) {
            out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        } else {
            out += c;
        }
    }
    return out;
}

// "Text|*.A; *.B|Other|*.C||" as the toolkit's filters. The patterns go in a
// second pair of brackets that the dialog is told to hide, so it shows each
// text exactly as the program wrote it.
QStringList ToolkitFilters(const std::string& filter) {
    QStringList parts = AfxToQt(filter.c_str()).split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (!p.trimmed().isEmpty()) patterns << CaseFreePattern(p.trimmed());
        }
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The one name in folder for which matches is true; "" when no name or more
// than one is.
template <class Matches>
std::string OnlyNameMatching(const std::string& folder, Matches matches) {
    std::string found;
    int count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (!matches(entry->d_name)) continue;
            if (++count == 1) found = entry->d_name;
        }
        closedir(dir);
    }
    return count == 1 ? found : std::string();
}

// The toolkit shows each byte of a name that is not valid in the locale as a
// stand-in character, and gives the name back so. Where path does not exist,
// each part of it that holds a stand-in is matched against the names in its
// folder as the toolkit shows them; a part that matches exactly one name
// becomes that name, byte for byte.
std::string WithNamesOnDisk(const std::string& path) {
    static const std::string kStandIn = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
    if (Exists(path) || path.find(kStandIn) == std::string::npos) return path;
    std::string done;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        std::string folder = done.empty() && path[0] == '/' ? "/" : done;
        if (part.find(kStandIn) != std::string::npos && !Exists(done + part)) {
            QString shown = QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size()));
            std::string match = OnlyNameMatching(
                folder.empty() ? "." : folder,
                [&](const char* name) { return QString::fromUtf8(name) == shown; });
            if (match.empty()) return path;
            part = match;
        }
        done += part;
        if (end < path.size()) done += '/';
        start = end + 1;
    }
    return done;
}

// path with the default extension. Where the name so made is missing but the
// folder holds one file of that name with the extension in other letter cases
// ("main.cpp" for "main.CPP"), that file: the extension was chosen for names
// that ignore case.
std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
    std::string wanted = path + "." + extension;
    if (Exists(wanted)) return wanted;
    size_t slash = wanted.rfind('/');
    std::string folder = slash == std::string::npos ? "./" : wanted.substr(0, slash + 1);
    std::string name = wanted.substr(slash + 1);
    size_t stem = name.size() - extension.size();
    std::string found = OnlyNameMatching(folder, [&](const char* entry) {
        // The typed name as it stands, then the extension in any letter case,
        // of a regular file.
        std::string candidate = entry;
        struct stat st;
        return candidate.size() == name.size() && candidate.compare(0, stem, name, 0, stem) == 0 &&
               strcasecmp(candidate.c_str() + stem, name.c_str() + stem) == 0 &&
               stat((folder + candidate).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    });
    return found.empty() ? wanted : folder + found;
}

// The widget dialog of the toolkit, taking a typed name the program's way.
class FileDialogWindow : public QFileDialog {
public:
    explicit FileDialogWindow(QWidget* parent) : QFileDialog(parent) {}

    // Open, and Return in the name box, which the toolkit ties to it: a typed
    // name is taken the program's way, whatever the toolkit made of it (for a
    // full path typed there it may leave Open grey and take nothing).
    void accept() override {
        QLineEdit* name = NameBox();
        if (chosen_ || !name || name->text().isEmpty()) {
            // The desktop's own dialog, or a pick in the list without a name.
            if (!chosen_) QFileDialog::accept();
            return;
        }
        QString text = name->text();
        std::string path = WithNamesOnDisk(Typed(text));
        // A name with "*" or "?" is a pattern, unless a file has that very name.
        if ((text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'))) && !Exists(path)) {
            ShowMatching(text);
            return;
        }
        if (IsFolder(path)) {
            setDirectory(QFile::decodeName(QByteArray::fromStdString(path)));
            name->clear();
            return;
        }
        if (path.back() == '/') {
            // A folder was asked for and there is none: there is no file to take.
            struct stat st;
            int error = stat(path.c_str(), &st) == 0 ? ENOTDIR : errno;
            QMessageBox::warning(this, windowTitle(),
                                 QFile::decodeName(QByteArray::fromStdString(path)) +
                                     QStringLiteral(": ") +
                                     QString::fromLocal8Bit(strerror(error)));
            return;
        }
        chosen_ = true;
        path_ = path;
        QDialog::accept();
    }

    // The full path chosen, byte for byte; empty when none was.
    std::string Chosen() const {
        if (chosen_) return path_;
        QStringList files = selectedFiles();
        if (files.isEmpty()) return std::string();
        return WithNamesOnDisk(QFile::encodeName(files.first()).toStdString());
    }

private:
    QLineEdit* NameBox() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    // The typed name as a full path: "~" is the home folder, and a name that is
    // not a full path lies in the folder on show.
    std::string Typed(const QString& text) const {
        std::string typed = QFile::encodeName(text).toStdString();
        if (typed == "~" || typed.rfind("~/", 0) == 0) {
            return QFile::encodeName(QDir::homePath()).toStdString() + typed.substr(1);
        }
        if (typed[0] == '/') return typed;
        return QFile::encodeName(directory().absolutePath()).toStdString() + "/" + typed;
    }

    // A typed pattern lists the files that match it, in its folder when it
    // names one, until another filter is chosen.
    void ShowMatching(const QString& text) {
        qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0) {
            setDirectory(QFile::decodeName(QByteArray::fromStdString(Typed(text.left(slash + 1)))));
        }
        if (auto* model = findChild<QFileSystemModel*>()) {
            model->setNameFilters({CaseFreePattern(text.mid(slash + 1))});
        }
    }

    bool chosen_ = false;
    std::string path_;
};

}  // namespace

CFileDialog::CFileDialog(const char* defaultExt, const char* filter, CWnd* parent)
    : defaultExt_(defaultExt ? std::string(defaultExt).substr(0, 3) : ""),
      filter_(filter ? filter : ""),
      parent_(parent) {}

int CFileDialog::DoModal() {
    FileDialogWindow dialog(AfxOwnerWidget(parent_, nullptr));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList filters = ToolkitFilters(filter_);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    // The list of files in detail shows each size, kind and date whole, and
    // the names take the rest of a window wide enough for both.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* columns = details->header();
        columns->setStretchLastSection(false);
        columns->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int i = 1; i < columns->count(); ++i)
            columns->setSectionResizeMode(i, QHeaderView::ResizeToContents);
        dialog.resize(std::max(dialog.sizeHint().width(), kFileDialogWidth),
                      dialog.sizeHint().height());
    }
    if (!lastFolder.empty() && IsFolder(lastFolder)) {
        dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(lastFolder)));
    }
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    std::string path = dialog.Chosen();
    if (path.empty()) return IDCANCEL;
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!defaultExt_.empty() && name.find('.') == std::string::npos && !Exists(path)) {
        path = WithDefaultExtension(path, defaultExt_);
    }
    path_ = path;
    lastFolder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return IDOK;
}
