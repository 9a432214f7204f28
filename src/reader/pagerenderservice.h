#pragma once

#include <QCache>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QUrl>
#include <QSizeF>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Renders the pages of one PDF file on a thread of its own, so that the window
// never waits for the PDF engine. Pages are drawn at the pixel width asked for
// (the shown width times the device pixel ratio), flattened on white, and for
// dark pages their red, green and blue inverted (alpha kept). Finished pages
// stay in a cache bounded in bytes; a page asked for to be shown also has its
// two neighbours rendered ahead, so that a page turn finds them ready.
class PageRenderService : public QObject, public std::enable_shared_from_this<PageRenderService> {
    Q_OBJECT
public:
    struct Page {
        int index = 0;       // 0-based
        int pixelWidth = 0;
        bool dark = false;
        bool operator==(const Page &) const = default;
    };
    using Ticket = quint64;
    // Called on the render thread, or at once on the caller's thread for a cached page.
    // A null image means the page could not be rendered.
    using Done = std::function<void(const QImage &)>;

    static constexpr qint64 defaultCacheBytes = qint64(160) * 1024 * 1024;
    static constexpr int maxPixelWidth = 6000;

    explicit PageRenderService(qint64 cacheBytes = defaultCacheBytes);
    ~PageRenderService() override;

    // Creates a service and enters it in the registry that the page image provider reads.
    static std::shared_ptr<PageRenderService> create(qint64 cacheBytes = defaultCacheBytes);
    static std::shared_ptr<PageRenderService> find(const QString &id);
    QString id() const { return m_id; }

    // Opens the file on the render thread; then `opened` or `openFailed` (queued to the
    // service's thread).
    void open(const QString &path);
    int pageCount() const;
    QList<QSizeF> pagePointSizes() const;

    // Thread-safe. A page to be shown: answered at once from the cache, else rendered before
    // any page rendered ahead. Its neighbours are rendered ahead afterwards.
    Ticket request(const Page &page, Done done);
    void cancel(Ticket ticket);
    // Renders a page into the cache unless it is there already.
    void prefetch(const Page &page);
    QImage cached(const Page &page) const;
    qint64 cachedBytes() const;
    // Blocks until every queued render is done (benchmarks and tests).
    void waitUntilIdle();

    // All callbacks are called on the service's render thread (like Done), or at once on the caller's thread when answered from a cache.
    struct OutlineEntry { QString title; int level = 0; int page = -1; QPointF location; };
    struct PageLink { QRectF rect; int targetPage = -1; QPointF targetLocation; QUrl url; }; // rect in page points
    using TextDone = std::function<void(std::optional<QString>)>;      // nullopt: the page's text could not be read
    using RectsDone = std::function<void(QList<QRectF>)>;                // in page points
    using OutlineDone = std::function<void(QList<OutlineEntry>)>;
    using LinksDone = std::function<void(QList<PageLink>)>;
    void requestText(int pageIndex, TextDone done);
    void requestSelection(int pageIndex, int start, int length, RectsDone done);
    void requestOutline(OutlineDone done);
    void requestLinks(int pageIndex, LinksDone done);   // Qt 6.4 has no public link API: may return empty

    // A rendered page on white, for dark pages inverted. Exposed for tests.
    static QImage flattenOnWhite(const QImage &rendered, bool dark);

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
    void run();
    void renderJob(Job &job, class QPdfDocument &document);
    void enqueueLocked(const Page &page, bool shown, Ticket ticket, Done done);
    // Work on the open document (nullptr when none), after the pages asked to be shown.
    using Task = std::function<void(class QPdfDocument *)>;
    void enqueueTask(Task task);
    static QString keyOf(const Page &page);

    const QString m_id;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    std::deque<Task> m_tasks;
    bool m_stop = false;
    bool m_busy = false;
    bool m_sizesPending = false;
    QString m_pathToOpen;
    int m_pageCount = 0;
    QList<QSizeF> m_pointSizes;
    QCache<QString, QImage> m_cache; // cost in KiB
    Ticket m_nextTicket = 1;
};
