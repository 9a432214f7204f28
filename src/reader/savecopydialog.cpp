/*
 * Gives the save-copy dialog its starting folder and its translated file filters.
 */
#include "reader/savecopydialog.h"

#include "texts/applocalizations.h"

#include <QDir>
#include <QStandardPaths>

QUrl SaveCopyDialog::startFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents location that is unknown or absent falls back to the home folder.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(folder);
}

QStringList SaveCopyDialog::nameFilters()
{
    return {AppLocalizations::text(QStringLiteral("pdfFilesFilter")) + QStringLiteral(" (*.pdf)"),
            AppLocalizations::text(QStringLiteral("allFilesFilter")) + QStringLiteral(" (*)")};
}
