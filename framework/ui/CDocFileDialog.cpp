#include "CDocFileDialog.h"

#include "AfxRes.h"
#include "AfxResources.h"
#include "AfxWin.h"
#include "CDocTemplate.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>

#include <vector>

namespace {

// A wildcard pattern that matches ext in any letter case ("*.[qQ][uU][oO]"
// for ".QUO"): names here are case-sensitive, and files made elsewhere
// carry the extension in either case.
QString AnyCasePattern(const QString& ext)
{
    QString pattern = QStringLiteral("*");
    for (const QChar ch : ext) {
        if (ch.toLower() != ch.toUpper())
            pattern += u'[' + QString(ch.toLower()) + QString(ch.toUpper()) + u']';
        else if (ch == u'[' || ch == u']' || ch == u'*' || ch == u'?')
            pattern += u'[' + QString(ch) + u']';
        else
            pattern += ch;
    }
    return pattern;
}

} // namespace

BOOL CDocFileDialog::Prompt(QWidget* pParent, CString& fileName, UINT nIDSTitle, BOOL bOpenFileDialog,
                            CDocTemplate* pTemplate)
{
    // Each filter's text as the user reads it, and the patterns it really
    // applies: the texts keep the familiar wording ("Tarvex Files (*.quo)",
    // "All Files (*.*)"), while the patterns match the extension in any
    // letter case, and every file for "*.*", as that wording promises.
    QStringList filters;
    std::vector<QStringList> patterns;
    QString defaultSuffix;
    if (pTemplate != nullptr) {
        CString filterName;
        CString filterExt;
        if (pTemplate->GetDocString(filterName, CDocTemplate::filterName)
            && pTemplate->GetDocString(filterExt, CDocTemplate::filterExt)) {
            const QString ext = AfxToQString(filterExt);
            filters << AfxToQString(filterName);
            patterns.push_back({ AnyCasePattern(ext.startsWith(u'.') ? ext : u'.' + ext) });
            defaultSuffix = ext.mid(ext.startsWith(u'.') ? 1 : 0);
        }
    }
    filters << AfxToQString(AfxLoadString(AFX_IDS_ALLFILTER));
    patterns.push_back({ QStringLiteral("*") });

    QFileDialog dialog(pParent, AfxToQString(AfxLoadString(nIDSTitle)));
    // The desktop's own dialog would read the patterns from the texts and
    // match them case-sensitively; this one lets the patterns be set.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix);
    if (!fileName.IsEmpty()) {
        const QFileInfo proposed(AfxToQString(fileName));
        if (proposed.isAbsolute())
            dialog.setDirectory(proposed.absolutePath());
        dialog.selectFile(proposed.fileName());
    }

    // The dialog sets its model's patterns from a filter's text whenever
    // the user picks one (and then announces the choice); ours replace them.
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto applyPatterns = [model, filters, patterns](const QString& filter) {
        const auto index = filters.indexOf(filter);
        if (model != nullptr && index >= 0 && static_cast<size_t>(index) < patterns.size())
            model->setNameFilters(patterns[static_cast<size_t>(index)]);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, applyPatterns);
    applyPatterns(dialog.selectedNameFilter());
    if (!bOpenFileDialog) {
        // Saving, the dialog gives the typed name the extension of the
        // filter picked, which for "*.*" is "*"; the name keeps its own.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, defaultSuffix] {
            const QString typed = QFileInfo(dialog.selectedFiles().value(0)).fileName();
            if (typed.endsWith(QStringLiteral(".*")))
                dialog.selectFile(typed.left(typed.size() - 2)
                                  + (defaultSuffix.isEmpty() ? QString() : u'.' + defaultSuffix));
        });
    }

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return FALSE;
    fileName = AfxFromQString(dialog.selectedFiles().front());
    return TRUE;
}
