#include "FileDialog.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include "UiPrivate.h"

namespace {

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
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName,
                         uint32_t flags, const char* filter, CWnd* parent)
    : open_(openFileDialog != FALSE),
      defaultExt_(defaultExt ? defaultExt : ""),
      fileName_(fileName ? fileName : ""),
      flags_(flags),
      filter_(filter ? filter : ""),
      parent_(parent) {}

int CFileDialog::DoModal() {
    QFileDialog dialog(AfxOwnerWidget(parent_, nullptr));
    dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode((flags_ & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList filters = ToolkitFilters(filter_);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!defaultExt_.empty()) dialog.setDefaultSuffix(AfxToQt(defaultExt_.substr(0, 3).c_str()));
    if (!fileName_.empty()) dialog.selectFile(AfxToQt(fileName_.c_str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return IDCANCEL;
    }
    path_ = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    return IDOK;
}
