#pragma once

#include "reader/pdfengineprocess.h"

#include <QCache>
#include <QDeadlineTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Renders the pages of one PDF file and answers questions about it (text, selection, outline,
// links) without the window ever waiting for the PDF engine. The engine is a child process
// (PdfEngineProcess) driven from a thread of this service: a file that makes it hang, grow or
// crash costs failed requests, never the program; a dead engine is started again for the next
// request, and after three deaths or stalls on one file its requests fail at once.
//
// Pages are drawn at the pixel width asked for (the shown width times the device pixel ratio),
// flattened on white, and for dark pages their red, green and blue inverted (alpha kept).
// Finished pages stay in a cache bounded in bytes (thumbnails, at most 256 pixels wide, in a
// small one of their own); a page asked for to be shown also has its two neighbours rendered
// ahead, so that a page turn finds them ready (not for a clip). At most maxLiveEngines engines run at once: the
// service used least recently gives its engine (and its cached pages) back, and starts it again
// when asked for something.
//
// Reading the text of a long book (find in the book) is the one long task: on a machine with
// more than one core a second engine, on a thread of its own, takes text questions beside the
// first while they come, and stops after a few idle seconds.
class PageRenderService : public QObject, public std::enable_shared_from_this<PageRenderService> {
    Q_OBJECT
public:
    struct Page {
        int index = 0;       // 0-based
        int pixelWidth = 0;  // of the whole page
        bool dark = false;
        // Only this part of the page at pixelWidth, for a zoomed page of which little is seen
        // (at most maxPixelWidth × 4 maxPixelWidth); empty: the whole page.
        QRect clip;
        bool operator==(const Page &) const = default;
    };
    using Ticket = quint64;
    // Called on the render thread, or at once on the caller's thread for a cached page.
    // A null image means the page could not be rendered.
    using Done = std::function<void(const QImage &)>;

    // All callbacks below are called on the service's render thread (like Done), or at once on
    // the caller's thread when answered from a cache.
    struct OutlineEntry {
        QString title;
        int level = 0;
        int page = -1;
        QPointF location;
    };
    struct PageLink {
        QRectF rect;
        int targetPage = -1;
        QPointF targetLocation;
        QUrl url;
    }; // rect in page points
    using TextDone = std::function<void(std::optional<QString>)>; // nullopt: the page's text could not be read
    // Pages and their text, the first pages of those asked for, in order; nullopt as above.
    using TextsDone = std::function<void(QList<std::pair<int, std::optional<QString>>>)>;
    using RectsDone = std::function<void(QList<QRectF>)>;        // in page points
    using RangeDone = std::function<void(std::optional<std::pair<int, int>>)>;
    using OutlineDone = std::function<void(QList<OutlineEntry>)>;
    using LinksDone = std::function<void(QList<PageLink>)>;

    static constexpr qint64 defaultCacheBytes = qint64(160) * 1024 * 1024;
    static constexpr qint64 thumbnailCacheBytes = qint64(16) * 1024 * 1024;
    static constexpr int thumbnailMaxWidth = 256;
    static constexpr int maxPixelWidth = 6000;
    // The width of a page of which only a part is rendered (a clip) may go up to this.
    static constexpr int maxZoomedPixelWidth = 60000;
    static constexpr int maxLiveEngines = 8;
    // Books shorter than this are read by one engine: a second would cost more to start than it saves.
    static constexpr int minPagesForTextEngine = 64;

    explicit PageRenderService(qint64 cacheBytes = defaultCacheBytes);
    // Never waits for the engine: it is killed.
    ~PageRenderService() override;

    // Creates a service and enters it in the registry that the page image provider reads.
    static std::shared_ptr<PageRenderService> create(qint64 cacheBytes = defaultCacheBytes);
    static std::shared_ptr<PageRenderService> find(const QString &id);
    QString id() const { return m_id; }

    // Opens the file in the engine; then `opened` or `openFailed` (queued to the service's thread).
    void open(const QString &path);
    int pageCount() const;
    // Until every page's size has been read (after the first page is shown), pages not yet read
    // have page 1's size.
    QList<QSizeF> pagePointSizes() const;

    // Thread-safe. A page to be shown: answered at once from the cache, else rendered before
    // anything else. Its neighbours are rendered ahead afterwards.
    Ticket request(const Page &page, Done done);
    void cancel(Ticket ticket);
    // Renders a page into the cache unless it is there already.
    void prefetch(const Page &page);
    QImage cached(const Page &page) const;
    qint64 cachedBytes() const;
    // Blocks until every queued render and question is answered (benchmarks and tests).
    void waitUntilIdle();

    // Questions about the document, answered after the pages to be shown and before pages
    // rendered ahead.
    void requestText(int pageIndex, TextDone done); // the page's whole text
    // The text of several pages in one question to the engine, for reading a whole book: the
    // answer holds the first of them, at least one, read within about `milliseconds` (so that a
    // page to be shown waits no longer behind it); the caller asks again for the rest.
    void requestTexts(const QList<int> &pageIndexes, int milliseconds, TextsDone done);
    // How many requestTexts() questions may be out at once and answered side by side: 2 for a
    // long book on a machine with more than one core (a second engine reads text), else 1.
    int textReaders() const;
    // The document's boxes of a run of characters: one per character or per piece of a line, as
    // the file has them.
    void requestSelection(int pageIndex, int start, int length, RectsDone done);
    // The characters nearest two points of a page (page points; a drag), the first and the last
    // in text order; none when the page has no text or both points fall on one character.
    void requestCharacterRange(int pageIndex, QPointF from, QPointF to, RangeDone done);
    void requestOutline(OutlineDone done); // the outline in document order, flattened, with levels
    void requestLinks(int pageIndex, LinksDone done); // the page's links: area, and target page and place or URL

    // The engine's process id, 0 while none runs (tests and diagnostics).
    qint64 enginePid() const;
    // The second engine's process id, 0 while none reads text (tests and benchmarks).
    qint64 textEnginePid() const;

    // A rendered page on white, for dark pages inverted. Exposed for tests.
    static QImage flattenOnWhite(QImage rendered, bool dark);

signals:
    void opened(int pageCount);
    void openFailed(const QString &error);
    // The real page sizes are known and some differ from page 1's.
    void pageSizesChanged();

private:
    struct Job {
        Page page;
        bool shown = false;
        QList<std::pair<Ticket, Done>> waiters;
    };
    // A question for the engine: the request, and what to do with its answer (nullopt: none came).
    struct Query {
        QByteArray request;
        std::function<void(std::optional<QByteArray>)> answer;
        bool readsText = false; // the second engine may answer it
    };
    class EnginePool;

    void run();
    void runTextReader();
    void startTextReaderIfWorth();
    // A long book, more than one core, and no second engine failed on this file (m_mutex held).
    bool textEngineWorthLocked() const;
    void openDocument(const QString &path);
    void renderJob(Job &job);
    void readSomeSizes();
    // Applies `change` to the page sizes on the service's thread; pageSizesChanged when it did.
    void publishSizes(std::function<bool(QList<QSizeF> &)> change);
    void releaseEngine();
    bool ensureDocument();
    std::optional<QByteArray> ask(const QByteArray &request);
    void countEngineFailure();
    void enqueueLocked(const Page &page, bool shown, Ticket ticket, Done done);
    void enqueueQuery(Query query);
    void touch();
    QCache<QString, QImage> &cacheFor(const Page &page);
    const QCache<QString, QImage> &cacheFor(const Page &page) const;
    static QString keyOf(const Page &page);

    const QString m_id;
    PdfEngineProcess m_engine;
    std::thread m_thread;
    // The second engine for text questions, and its thread; both used by that thread only
    // (except abandon() and pid()).
    PdfEngineProcess m_textEngine;
    std::thread m_textThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    std::deque<Query> m_queries;
    bool m_stop = false;
    bool m_busy = false;
    bool m_releaseEngine = false;
    bool m_sizesPending = false;
    bool m_textReaderRunning = false;
    bool m_textBusy = false;         // the second engine answers a question
    bool m_textEngineFailed = false; // for the file open: no second engine again
    QString m_openedPath;            // the file open, for the second engine
    bool m_firstPageShown = false;
    QDeadlineTimer m_sizesNotBefore;
    QString m_pathToOpen;
    int m_pageCount = 0;
    QList<QSizeF> m_pointSizes;
    quint64 m_generation = 0; // one per opened file: sizes of an earlier file are not applied
    QCache<QString, QImage> m_cache;      // cost in KiB
    QCache<QString, QImage> m_thumbnails; // cost in KiB
    QCache<int, QString> m_texts;          // cost in KiB
    std::optional<QList<OutlineEntry>> m_outline;
    Ticket m_nextTicket = 1;

    // Render thread only.
    QString m_path;
    bool m_documentOpen = false;
    bool m_broken = false;
    int m_engineFailures = 0;
    QList<QSizeF> m_sizesRead;
};
