/*
 * Opens a saved PDF from the local path given in the route arguments and hands it to ReaderCore's
 * openPdf. A missing file or a path that is not a regular file becomes a localized error instead.
 * The bookmark key falls back to the path only when no URL came with the book.
 */
#include "reader/pdfviewerlocalstate.h"

#include "reader/readerlog.h"
#include "reader/readerpreferences.h"
#include "texts/applocalizations.h"

#include <QDir>
#include <QFileInfo>

PdfViewerLocalState::PdfViewerLocalState(QObject *parent)
    : ReaderCore(parent)
{
}

QString PdfViewerLocalState::bookmarkKey() const
{
    return QStringLiteral("bookmark::local::") + (m_url.isEmpty() ? m_path : m_url);
}

QVariantMap PdfViewerLocalState::argsForFile(const QString &file)
{
    const QFileInfo info(file);
    QString title = info.fileName();
    // A file named "Notes.PDF" gets the title "Notes"; chop(4) removes exactly the matched suffix,
    // whatever its case.
    if (title.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        title.chop(4);
    return {{QStringLiteral("path"), QDir::fromNativeSeparators(info.absoluteFilePath())},
            {QStringLiteral("url"), QString()},
            {QStringLiteral("title"), title}};
}

void PdfViewerLocalState::readRouteArgs(const QVariantMap &args)
{
    m_path = args.value(QStringLiteral("path")).toString();
    m_url = args.value(QStringLiteral("url")).toString();
    const QVariant title = args.value(QStringLiteral("title"));
    // Only a string value is used as the title; a missing or non-string value shows "PDF".
    setTitle(title.typeId() == QMetaType::QString ? title.toString() : QStringLiteral("PDF"));
}

void PdfViewerLocalState::openDocument()
{
    if (m_path.isEmpty() || !QFileInfo(m_path).isFile()) {
        qCWarning(lcReader) << "no file at" << m_path;
        setError(AppLocalizations::fileDownloadFailed(AppLocalizations::text(QStringLiteral("fileNotFound"))));
        return;
    }
    openPdf(m_path);
}

QString PdfViewerLocalState::orderToggleKey() const
{
    return preferences()->arabicLTR() ? QStringLiteral("tapToDisableRtl") : QStringLiteral("tapToEnableRtl");
}
