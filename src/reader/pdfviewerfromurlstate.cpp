#include "reader/pdfviewerfromurlstate.h"

#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "platform/filedownloader.h"
#include "pdfengine/linearisation.h"
#include "reader/firstpagepreview.h"
#include "reader/readerfileactions.h"
#include "reader/readerlog.h"
#include "reader/readerpreferences.h"
#include "reader/temporarycopy.h"
#include "texts/applocalizations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

QString &temporaryFolderSetting()
{
    static QString folder;
    return folder;
}

QString describe(const FileDownloader::Result &result, const QString &url)
{
    using Outcome = FileDownloader::Outcome;
    switch (result.outcome) {
    case Outcome::Completed: return {};
    case Outcome::Cancelled: return QStringLiteral("cancelled");
    case Outcome::UnsupportedScheme:
        return url.isEmpty() ? QStringLiteral("no address") : QStringLiteral("unsupported address: ") + url;
    case Outcome::HttpStatus: return QStringLiteral("HTTP status %1").arg(result.httpStatus);
    case Outcome::NetworkError: return QStringLiteral("network error");
    case Outcome::SendTimeout:
    case Outcome::ReceiveTimeout: return QStringLiteral("the server did not answer in time");
    case Outcome::FileError: return QStringLiteral("cannot write the temporary file");
    }
    return QStringLiteral("unknown error");
}

} // namespace

PdfViewerFromUrlState::PdfViewerFromUrlState(QObject *parent)
    : ReaderCore(parent)
{
}

PdfViewerFromUrlState::~PdfViewerFromUrlState()
{
    // A fetch still running is of no use to anyone now; its part file goes with it.
    if (m_fetch)
        m_fetch->cancel();
}

QString PdfViewerFromUrlState::localPath() const
{
    return m_copy ? m_copy->path() : QString();
}

void PdfViewerFromUrlState::setTemporaryFolder(const QString &folder)
{
    temporaryFolderSetting() = folder;
}

FileDownloader &PdfViewerFromUrlState::downloader()
{
    static FileDownloader *shared = new FileDownloader;
    return *shared;
}

void PdfViewerFromUrlState::readRouteArgs(const QVariantMap &args)
{
    auto asText = [&args](const QString &key, const QString &fallback) {
        const QVariant value = args.value(key);
        return value.isNull() ? fallback : value.toString();
    };
    m_url = asText(QStringLiteral("url"), QString());
    m_id = asText(QStringLiteral("id"), QString());
    m_source = asText(QStringLiteral("source"), QString());
    setTitle(asText(QStringLiteral("title"), QStringLiteral("PDF")));
}

void PdfViewerFromUrlState::openDocument()
{
    prepareFile();
}

QCoro::Task<> PdfViewerFromUrlState::prepareFile()
{
    QPointer<PdfViewerFromUrlState> self(this);
    QString error;
    const QString folder = !temporaryFolderSetting().isEmpty() ? temporaryFolderSetting()
        : downloads() ? TemporaryCopy::privateFolder(downloads()->documentsFolder(), &error)
                      : QString();
    if (folder.isEmpty()) {
        qCWarning(lcReader) << "no private folder for temporary copies:" << error;
        setError(AppLocalizations::fileDownloadFailed(error));
        co_return;
    }
    std::shared_ptr<TemporaryCopy> copy =
        TemporaryCopy::reserve(folder, QDateTime::currentMSecsSinceEpoch(), &error);
    if (!copy) {
        qCWarning(lcReader) << error;
        setError(AppLocalizations::fileDownloadFailed(error));
        co_return;
    }
    auto token = std::make_shared<CancelToken>();
    m_fetch = token;
    // Names the partial file as soon as the transfer makes it, so that page 1 can be read from it.
    auto transfer = std::make_shared<FileDownloader::Resume>();
    auto onProgress = [self, transfer](qint64 received, qint64 total) {
        if (!self || total <= 0)
            return;
        self->setFetchProgress(double(received) / double(total));
        self->startPreview(transfer->partPath, received, total);
    };
    // A book of a catalogue that asks for a password is fetched with it (from its own server only).
    const BasicCredentials credentials =
        m_source.isEmpty() ? BasicCredentials{} : SiteCredentials::shared().forSite(QUrl(m_source));
    // Streamed to disk: the book is never held in memory whole.
    const FileDownloader::Result result =
        co_await downloader().download(QUrl(m_url), copy->path(), token, onProgress, transfer.get(), credentials);
    // A broken transfer is not continued later: its partial file goes now.
    if (!result.ok() && !transfer->partPath.isEmpty())
        QFile::remove(transfer->partPath);
    if (!self)
        co_return; // the screen has closed; `copy` deletes the file here
    m_fetch.reset();
    if (!result.ok()) {
        const QString why = describe(result, m_url);
        qCWarning(lcReader) << "fetch of" << m_url << "failed:" << why;
        setError(AppLocalizations::fileDownloadFailed(why));
        co_return;
    }
    // The finished file is moved into place with the mode of an ordinary document; a copy
    // stays readable by its owner only.
    QFile::setPermissions(copy->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_copy = copy;
    fileChanged();
    openPdf(copy->path());
}

void PdfViewerFromUrlState::startPreview(const QString &partialPath, qint64 received, qint64 total)
{
    // Small books are whole before an engine could start; a book that opens past page 1 would
    // show the wrong page.
    constexpr qint64 smallestPreviewed = qint64(1) << 20;
    if (m_previewTried || partialPath.isEmpty() || total < smallestPreviewed || received >= total)
        return;
    // The first kilobyte on disk tells whether the book is linearised at all (the download's
    // file may still hold back the first small pieces).
    if (QFileInfo(partialPath).size() < Linearisation::headBytes)
        return;
    m_previewTried = true;
    if (opensOnFirstPage())
        showPreview(FirstPagePreview::create(partialPath, total));
}

QString PdfViewerFromUrlState::orderToggleKey() const
{
    return preferences()->arabicLTR() ? QStringLiteral("tapToEnableRtl") : QStringLiteral("tapToDisableRtl");
}

void PdfViewerFromUrlState::openInBrowser()
{
    files()->openWebLink(QUrl(m_url));
}

void PdfViewerFromUrlState::addToLibrary()
{
    if (!m_copy)
        return;
    // Held for the copy, so the file outlives a screen closed meanwhile.
    const std::shared_ptr<TemporaryCopy> copy = m_copy;
    if (!downloads()) {
        qCWarning(lcReader) << "add to library failed: no library";
        emitSnack(QStringLiteral("failedToAdd"));
        return;
    }
    const LibraryRecords::ReaderBookResult result = downloads()->records().addBookFromReader(
        m_id, title(), m_url, copy->path(), downloads()->documentsFolder());
    if (!result.ok) {
        qCWarning(lcReader) << "add to library failed:" << result.error;
        emitSnack(QStringLiteral("failedToAdd"));
        return;
    }
    if (result.alreadySaved)
        emitSnack(QStringLiteral("alreadyInLibrary"));
    else
        emitSnack(QStringLiteral("bookAddedToLibrary"), true);
}
