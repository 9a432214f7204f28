#pragma once

#include "reader/readercore.h"

#include <QCoroTask>

#include <memory>

class CancelToken;
class FileDownloader;
class TemporaryCopy;

// The reader of a catalogue book: streams the PDF at `url` into a temporary
// file of its own and reads that. Its reading position is kept under
// "bookmark::" + the book id; it adds "Open in browser" and "Add to my library".
// The temporary file goes when the screen closes (a fetch still running is
// stopped then).
class PdfViewerFromUrlState : public ReaderCore {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url NOTIFY routeArgsChanged)
    Q_PROPERTY(QString bookId READ bookId NOTIFY routeArgsChanged)
    Q_PROPERTY(QString localPath READ localPath NOTIFY documentChanged)
public:
    explicit PdfViewerFromUrlState(QObject *parent = nullptr);
    ~PdfViewerFromUrlState() override;

    QString url() const { return m_url; }
    QString bookId() const { return m_id; }
    QString localPath() const;
    QString waitingView() const override { return QStringLiteral("animation"); }
    int pageAnimationMs() const override { return 600; }
    QString bookmarkKey() const override { return QStringLiteral("bookmark::") + m_id; }

    void openInBrowser() override;
    void addToLibrary() override;

    // Where the temporary copies go; empty means TemporaryCopy::privateFolder of the library.
    static void setTemporaryFolder(const QString &folder);
    // The downloader all online readers share; it outlives every screen.
    static FileDownloader &downloader();

protected:
    void readRouteArgs(const QVariantMap &args) override;
    void openDocument() override;
    QString readerFile() const override { return localPath(); }
    bool isOnline() const override { return true; }
    QString orderToggleKey() const override;

private:
    QCoro::Task<> prepareFile();
    // Page 1 from the partial file while a large linearised book arrives (see FirstPagePreview).
    void startPreview(const QString &partialPath, qint64 received, qint64 total);

    QString m_url;
    QString m_id;
    QString m_source;  // the catalogue the book was found in, whose credentials may fetch it
    std::shared_ptr<TemporaryCopy> m_copy;  // set once the whole book is on disk
    std::shared_ptr<CancelToken> m_fetch;
    bool m_previewTried = false;
};
