#include "reader/pagerenderservice.h"

#include "reader/readerlog.h"

#include <QHash>
#include <QPainter>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QUuid>

#include <algorithm>

namespace {

std::mutex registryMutex;
QHash<QString, std::weak_ptr<PageRenderService>> &registry()
{
    static QHash<QString, std::weak_ptr<PageRenderService>> services;
    return services;
}

QString describe(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::None: return {};
    case QPdfDocument::Error::FileNotFound: return QStringLiteral("file not found");
    case QPdfDocument::Error::InvalidFileFormat: return QStringLiteral("not a valid PDF file");
    case QPdfDocument::Error::IncorrectPassword: return QStringLiteral("the file is protected by a password");
    case QPdfDocument::Error::UnsupportedSecurityScheme: return QStringLiteral("unsupported security scheme");
    case QPdfDocument::Error::DataNotYetAvailable: return QStringLiteral("data not yet available");
    case QPdfDocument::Error::Unknown: break;
    }
    return QStringLiteral("unknown error");
}

int costOf(const QImage &image)
{
    return int(std::max<qint64>(1, image.sizeInBytes() / 1024));
}

} // namespace

PageRenderService::PageRenderService(qint64 cacheBytes)
    : m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_cache.setMaxCost(int(std::clamp<qint64>(cacheBytes / 1024, 1, INT_MAX)));
    m_thread = std::thread([this] { run(); });
}

PageRenderService::~PageRenderService()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    for (Task &task : m_tasks)
        task(nullptr);
    // Waiters still queued are answered with nothing, so no image response hangs.
    for (Job &job : m_jobs) {
        for (auto &waiter : job.waiters)
            waiter.second(QImage());
    }
    std::lock_guard lock(registryMutex);
    registry().remove(m_id);
}

std::shared_ptr<PageRenderService> PageRenderService::create(qint64 cacheBytes)
{
    auto service = std::make_shared<PageRenderService>(cacheBytes);
    std::lock_guard lock(registryMutex);
    registry().insert(service->id(), service);
    return service;
}

std::shared_ptr<PageRenderService> PageRenderService::find(const QString &id)
{
    std::lock_guard lock(registryMutex);
    return registry().value(id).lock();
}

void PageRenderService::open(const QString &path)
{
    {
        std::lock_guard lock(m_mutex);
        m_pathToOpen = path;
    }
    m_wake.notify_all();
}

int PageRenderService::pageCount() const
{
    std::lock_guard lock(m_mutex);
    return m_pageCount;
}

QList<QSizeF> PageRenderService::pagePointSizes() const
{
    std::lock_guard lock(m_mutex);
    return m_pointSizes;
}

QString PageRenderService::keyOf(const Page &page)
{
    return QStringLiteral("%1/%2/%3").arg(page.index).arg(page.pixelWidth).arg(page.dark ? 1 : 0);
}

PageRenderService::Ticket PageRenderService::request(const Page &page, Done done)
{
    std::unique_lock lock(m_mutex);
    // The neighbours are rendered ahead whether or not this page is ready already, so that
    // paging on always finds the next page waiting.
    auto queueNeighbours = [&] {
        for (int neighbour : {page.index + 1, page.index - 1}) {
            if (neighbour >= 0 && neighbour < m_pageCount) {
                const Page ahead{neighbour, page.pixelWidth, page.dark};
                if (!m_cache.contains(keyOf(ahead)))
                    enqueueLocked(ahead, false, 0, {});
            }
        }
    };
    if (const QImage *image = m_cache.object(keyOf(page))) {
        const QImage copy = *image;
        queueNeighbours();
        lock.unlock();
        m_wake.notify_all();
        done(copy);
        return 0;
    }
    const Ticket ticket = m_nextTicket++;
    enqueueLocked(page, true, ticket, std::move(done));
    queueNeighbours();
    lock.unlock();
    m_wake.notify_all();
    return ticket;
}

void PageRenderService::prefetch(const Page &page)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_cache.contains(keyOf(page)))
            return;
        enqueueLocked(page, false, 0, {});
    }
    m_wake.notify_all();
}

void PageRenderService::enqueueLocked(const Page &page, bool shown, Ticket ticket, Done done)
{
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const Job &job) { return job.page == page; });
    if (it != m_jobs.end()) {
        if (done)
            it->waiters.append({ticket, std::move(done)});
        if (shown && !it->shown) {
            Job job = std::move(*it);
            job.shown = true;
            m_jobs.erase(it);
            m_jobs.push_front(std::move(job));
        }
        return;
    }
    Job job{page, shown, {}};
    if (done)
        job.waiters.append({ticket, std::move(done)});
    // The page asked for last is the one on screen now: it goes first.
    if (shown)
        m_jobs.push_front(std::move(job));
    else
        m_jobs.push_back(std::move(job));
}

void PageRenderService::cancel(Ticket ticket)
{
    if (ticket == 0)
        return;
    std::lock_guard lock(m_mutex);
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        const auto removed = it->waiters.removeIf([ticket](const auto &w) { return w.first == ticket; });
        if (removed > 0) {
            // A page scrolled past before it was drawn is not drawn at all.
            if (it->waiters.isEmpty() && it->shown)
                m_jobs.erase(it);
            return;
        }
    }
}

QImage PageRenderService::cached(const Page &page) const
{
    std::lock_guard lock(m_mutex);
    const QImage *image = m_cache.object(keyOf(page));
    return image ? *image : QImage();
}

qint64 PageRenderService::cachedBytes() const
{
    std::lock_guard lock(m_mutex);
    return qint64(m_cache.totalCost()) * 1024;
}

void PageRenderService::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] {
        return m_stop || (m_jobs.empty() && m_tasks.empty() && m_pathToOpen.isEmpty() && !m_sizesPending && !m_busy);
    });
}

QImage PageRenderService::flattenOnWhite(const QImage &rendered, bool dark)
{
    QImage page(rendered.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.drawImage(0, 0, rendered);
    }
    // The dark-page colour matrix on an opaque page: R' = 255 - R, G' = 255 - G, B' = 255 - B.
    if (dark)
        page.invertPixels(QImage::InvertRgb);
    return page;
}

void PageRenderService::run()
{
    std::unique_ptr<QPdfDocument> document;
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_busy = false;
        m_idle.notify_all();
        m_wake.wait(lock, [this] {
            return m_stop || !m_pathToOpen.isEmpty() || !m_jobs.empty() || !m_tasks.empty() || m_sizesPending;
        });
        if (m_stop)
            break;
        m_busy = true;
        if (!m_pathToOpen.isEmpty()) {
            const QString path = std::exchange(m_pathToOpen, QString());
            lock.unlock();
            document = std::make_unique<QPdfDocument>();
            const QPdfDocument::Error error = document->load(path);
            if (error != QPdfDocument::Error::None || document->pageCount() <= 0) {
                const QString text = error == QPdfDocument::Error::None ? QStringLiteral("the document has no pages")
                                                                        : describe(error);
                qCWarning(lcReader) << "cannot open" << path << ":" << text;
                document.reset();
                emit openFailed(text);
                continue;
            }
            // Page 1's size stands for every page until all sizes are read: reading 1,000 of
            // them would delay the first page. They are read once the first renders are done.
            const QList<QSizeF> assumed(document->pageCount(), document->pagePointSize(0));
            lock.lock();
            m_pageCount = document->pageCount();
            m_pointSizes = assumed;
            m_sizesPending = true;
            m_cache.clear();
            lock.unlock();
            emit opened(int(assumed.size()));
            continue;
        }
        // Text, outline and selection work waits behind the pages asked for to be shown only.
        if (!m_tasks.empty() && (m_jobs.empty() || !m_jobs.front().shown)) {
            Task task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task(document.get());
            continue;
        }
        if (m_jobs.empty()) {
            // Only the page sizes are left to read.
            m_sizesPending = false;
            lock.unlock();
            QList<QSizeF> sizes;
            if (document) {
                sizes.reserve(document->pageCount());
                for (int i = 0; i < document->pageCount(); ++i)
                    sizes.append(document->pagePointSize(i));
            }
            lock.lock();
            const bool differ = !sizes.isEmpty() && sizes != m_pointSizes;
            if (differ)
                m_pointSizes = sizes;
            lock.unlock();
            if (differ)
                emit pageSizesChanged();
            continue;
        }
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        if (document) {
            renderJob(job, *document);
        } else {
            for (auto &waiter : job.waiters)
                waiter.second(QImage());
        }
    }
}

void PageRenderService::renderJob(Job &job, QPdfDocument &document)
{
    const Page page = job.page;
    QImage image;
    {
        std::lock_guard lock(m_mutex);
        if (const QImage *hit = m_cache.object(keyOf(page)))
            image = *hit;
        // The same page in the other colours only needs inverting.
        else if (const QImage *other = m_cache.object(keyOf(Page{page.index, page.pixelWidth, !page.dark}))) {
            image = *other;
            image.invertPixels(QImage::InvertRgb);
        }
    }
    if (image.isNull() && page.index >= 0 && page.index < document.pageCount() && page.pixelWidth > 0) {
        const QSizeF points = document.pagePointSize(page.index);
        const int width = std::min(page.pixelWidth, maxPixelWidth);
        const int height = points.width() > 0
            ? std::clamp(qRound(width * points.height() / points.width()), 1, 4 * maxPixelWidth)
            : width;
        const QImage rendered = document.render(page.index, QSize(width, height));
        if (rendered.isNull())
            qCWarning(lcReader) << "page" << page.index + 1 << "could not be rendered";
        else
            image = flattenOnWhite(rendered, page.dark);
    }
    if (!image.isNull()) {
        std::lock_guard lock(m_mutex);
        m_cache.insert(keyOf(page), new QImage(image), costOf(image));
    }
    for (auto &waiter : job.waiters)
        waiter.second(image);
}

void PageRenderService::enqueueTask(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_all();
}

void PageRenderService::requestText(int pageIndex, TextDone done)
{
    enqueueTask([pageIndex, done = std::move(done)](QPdfDocument *document) {
        if (!document || pageIndex < 0 || pageIndex >= document->pageCount()) {
            done(std::nullopt);
            return;
        }
        done(document->getAllText(pageIndex).text());
    });
}

void PageRenderService::requestSelection(int pageIndex, int start, int length, RectsDone done)
{
    enqueueTask([=, done = std::move(done)](QPdfDocument *document) {
        QList<QRectF> rects;
        if (document && pageIndex >= 0 && pageIndex < document->pageCount() && length > 0) {
            for (const QPolygonF &polygon : document->getSelectionAtIndex(pageIndex, start, length).bounds())
                rects.append(polygon.boundingRect());
        }
        done(rects);
    });
}

void PageRenderService::requestOutline(OutlineDone done)
{
    enqueueTask([done = std::move(done)](QPdfDocument *document) {
        QList<OutlineEntry> entries;
        if (document) {
            QPdfBookmarkModel model;
            model.setDocument(document);
            std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
                for (int row = 0; row < model.rowCount(parent); ++row) {
                    const QModelIndex index = model.index(row, 0, parent);
                    entries.append({index.data(int(QPdfBookmarkModel::Role::Title)).toString(),
                                    index.data(int(QPdfBookmarkModel::Role::Level)).toInt(),
                                    index.data(int(QPdfBookmarkModel::Role::Page)).toInt(),
                                    index.data(int(QPdfBookmarkModel::Role::Location)).toPointF()});
                    walk(index);
                }
            };
            walk(QModelIndex());
        }
        done(entries);
    });
}

void PageRenderService::requestLinks(int pageIndex, LinksDone done)
{
    Q_UNUSED(pageIndex);
    // The PDF module of this Qt version gives no access to a page's links.
    enqueueTask([done = std::move(done)](QPdfDocument *) { done({}); });
}
