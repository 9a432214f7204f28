#include "reader/pagerenderservice.h"

#include "pdfengine/pdfengineprotocol.h"
#include "reader/readerlog.h"

#include <QDataStream>
#include <QHash>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <list>

using PdfEngineProtocol::Command;
using PdfEngineProtocol::Status;
using PdfEngineProtocol::Writer;

namespace {

std::mutex registryMutex;
QHash<QString, std::weak_ptr<PageRenderService>> &registry()
{
    static QHash<QString, std::weak_ptr<PageRenderService>> services;
    return services;
}

int costOf(const QImage &image)
{
    return int(std::max<qint64>(1, image.sizeInBytes() / 1024));
}

int kibOf(qint64 bytes)
{
    return int(std::clamp<qint64>(bytes / 1024, 1, INT_MAX));
}

// Engine failures on one file after which its requests fail at once.
constexpr int engineFailuresAllowed = 3;
// Page sizes are read in steps of this many pages, so that a page asked for meanwhile waits for
// one step at most.
constexpr int sizesPerStep = 64;
// After the document opens, the page-size pass waits this long for the first page to be asked
// for and rendered.
constexpr int sizesDelayMs = 300;
// The second engine for text stops after this long without a text question.
constexpr int textEngineIdleMs = 3000;
// The next book's spare engine starts this long after the first page is drawn: the view's frame
// with that page comes first (nobody picks the next book that fast).
constexpr int nextSpareDelayMs = 100;

// An answer's payload, past its status; nullopt when there is none or it says Failed.
std::optional<QByteArray> okPayload(const std::optional<QByteArray> &answer)
{
    if (!answer || answer->isEmpty() || quint8(answer->at(0)) != quint8(Status::Ok))
        return std::nullopt;
    return answer->mid(1);
}

QString failureText(const std::optional<QByteArray> &answer)
{
    if (!answer || answer->size() < 2)
        return {};
    QDataStream in(answer->mid(1));
    PdfEngineProtocol::prepareReader(in);
    QString text;
    in >> text;
    return text;
}

QDataStream &prepared(QDataStream &in)
{
    PdfEngineProtocol::prepareReader(in);
    return in;
}

} // namespace

// The services whose engine runs, the one used last first. Above maxLiveEngines, the service
// used least recently gives its engine back.
class PageRenderService::EnginePool {
public:
    static EnginePool &instance()
    {
        static EnginePool pool;
        return pool;
    }
    void touch(PageRenderService *service)
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find(m_order.begin(), m_order.end(), service);
        if (it != m_order.end())
            m_order.splice(m_order.begin(), m_order, it);
        else
            m_order.push_front(service);
    }
    void remove(PageRenderService *service)
    {
        std::lock_guard lock(m_mutex);
        m_order.remove(service);
        m_live.removeAll(service);
    }
    void engineStarted(PageRenderService *service)
    {
        std::lock_guard lock(m_mutex);
        if (!m_live.contains(service))
            m_live.append(service);
        if (m_live.size() <= maxLiveEngines)
            return;
        for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
            PageRenderService *oldest = *it;
            if (oldest != service && m_live.contains(oldest)) {
                m_live.removeAll(oldest);
                {
                    std::lock_guard serviceLock(oldest->m_mutex);
                    oldest->m_releaseEngine = true;
                }
                oldest->m_wake.notify_all();
                return;
            }
        }
    }
    void engineStopped(PageRenderService *service)
    {
        std::lock_guard lock(m_mutex);
        m_live.removeAll(service);
    }

private:
    std::mutex m_mutex;
    std::list<PageRenderService *> m_order;
    QList<PageRenderService *> m_live;
};

PageRenderService::PageRenderService(qint64 cacheBytes)
    : m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_cache.setMaxCost(kibOf(cacheBytes));
    m_thumbnails.setMaxCost(kibOf(thumbnailCacheBytes));
    m_texts.setMaxCost(kibOf(qint64(8) * 1024 * 1024));
    touch();
    m_thread = std::thread([this] { run(); });
}

PageRenderService::~PageRenderService()
{
    EnginePool::instance().remove(this);
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // The engine may be stuck inside a file: killed, it ends whatever the thread waits for.
    m_engine.abandon();
    m_textEngine.abandon();
    m_wake.notify_all();
    m_thread.join();
    if (m_textThread.joinable())
        m_textThread.join();
    // Whatever is still queued is answered with nothing, so no image response hangs.
    for (Job &job : m_jobs) {
        for (auto &waiter : job.waiters)
            waiter.second(QImage());
    }
    for (Query &query : m_queries)
        query.answer(std::nullopt);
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

void PageRenderService::touch()
{
    EnginePool::instance().touch(this);
}

void PageRenderService::open(const QString &path)
{
    touch();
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

qint64 PageRenderService::enginePid() const
{
    return m_engine.pid();
}

qint64 PageRenderService::textEnginePid() const
{
    return m_textEngine.pid();
}

QString PageRenderService::keyOf(const Page &page)
{
    QString key = QStringLiteral("%1/%2/%3").arg(page.index).arg(page.pixelWidth).arg(page.dark ? 1 : 0);
    if (!page.clip.isEmpty())
        key += QStringLiteral("/%1,%2,%3,%4").arg(page.clip.x()).arg(page.clip.y()).arg(page.clip.width()).arg(page.clip.height());
    return key;
}

QCache<QString, QImage> &PageRenderService::cacheFor(const Page &page)
{
    return page.pixelWidth <= thumbnailMaxWidth ? m_thumbnails : m_cache;
}

const QCache<QString, QImage> &PageRenderService::cacheFor(const Page &page) const
{
    return page.pixelWidth <= thumbnailMaxWidth ? m_thumbnails : m_cache;
}

PageRenderService::Ticket PageRenderService::request(const Page &page, Done done)
{
    touch();
    std::unique_lock lock(m_mutex);
    // The neighbours are rendered ahead whether or not this page is ready already, so that
    // paging on always finds the next page waiting.
    auto queueNeighbours = [&] {
        // A zoomed part of a page is for this page only: whole neighbours at its width would
        // cost what the clip saves.
        if (!page.clip.isEmpty())
            return;
        for (int neighbour : {page.index + 1, page.index - 1}) {
            if (neighbour >= 0 && neighbour < m_pageCount) {
                const Page ahead{neighbour, page.pixelWidth, page.dark};
                if (!cacheFor(ahead).contains(keyOf(ahead)))
                    enqueueLocked(ahead, false, 0, {});
            }
        }
    };
    if (const QImage *image = cacheFor(page).object(keyOf(page))) {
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
        if (cacheFor(page).contains(keyOf(page)))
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
    const QImage *image = cacheFor(page).object(keyOf(page));
    return image ? *image : QImage();
}

qint64 PageRenderService::cachedBytes() const
{
    std::lock_guard lock(m_mutex);
    return (qint64(m_cache.totalCost()) + m_thumbnails.totalCost()) * 1024;
}

void PageRenderService::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] {
        return m_stop
            || (m_jobs.empty() && m_queries.empty() && m_pathToOpen.isEmpty() && !m_sizesPending && !m_busy
                && !m_textBusy);
    });
}

void PageRenderService::enqueueQuery(Query query)
{
    touch();
    {
        std::lock_guard lock(m_mutex);
        if (!m_stop) {
            m_queries.push_back(std::move(query));
            query.answer = nullptr;
        }
    }
    if (query.answer) // the service is closing
        query.answer(std::nullopt);
    m_wake.notify_all();
}

void PageRenderService::requestText(int pageIndex, TextDone done)
{
    {
        std::unique_lock lock(m_mutex);
        if (const QString *text = m_texts.object(pageIndex)) {
            const QString copy = *text;
            lock.unlock();
            done(copy);
            return;
        }
    }
    enqueueQuery({(Writer(Command::Text) << qint32(pageIndex)).bytes(),
                  [this, pageIndex, done = std::move(done)](std::optional<QByteArray> answer) {
                      const std::optional<QByteArray> payload = okPayload(answer);
                      if (!payload)
                          return done(std::nullopt);
                      QDataStream in(*payload);
                      QString text;
                      prepared(in) >> text;
                      if (in.status() != QDataStream::Ok)
                          return done(std::nullopt);
                      {
                          std::lock_guard lock(m_mutex);
                          m_texts.insert(pageIndex, new QString(text), kibOf(text.size() * 2));
                      }
                      done(text);
                  }});
}

void PageRenderService::requestTexts(const QList<int> &pageIndexes, int milliseconds, TextsDone done)
{
    if (pageIndexes.isEmpty())
        return done({});
    {
        // Pages read before (by the selection, say) come from the cache, the leading ones at once.
        std::unique_lock lock(m_mutex);
        QList<std::pair<int, std::optional<QString>>> cached;
        for (int page : pageIndexes) {
            const QString *text = m_texts.object(page);
            if (!text)
                break;
            cached.append({page, *text});
        }
        if (!cached.isEmpty()) {
            lock.unlock();
            return done(cached);
        }
    }
    QList<qint32> pages(pageIndexes.begin(), pageIndexes.end());
    startTextReaderIfWorth();
    enqueueQuery({(Writer(Command::Texts) << pages << qint32(milliseconds)).bytes(),
                  [this, pages, done = std::move(done)](std::optional<QByteArray> answer) {
                      QList<QString> texts;
                      if (const std::optional<QByteArray> payload = okPayload(answer)) {
                          QDataStream in(*payload);
                          prepared(in) >> texts;
                          if (in.status() != QDataStream::Ok || texts.size() > pages.size())
                              texts.clear();
                      }
                      // Nothing read: the first page is the one the engine failed on.
                      if (texts.isEmpty())
                          return done({{pages.first(), std::nullopt}});
                      QList<std::pair<int, std::optional<QString>>> read;
                      {
                          std::lock_guard lock(m_mutex);
                          for (qsizetype i = 0; i < texts.size(); ++i) {
                              m_texts.insert(pages.at(i), new QString(texts.at(i)), kibOf(texts.at(i).size() * 2));
                              read.append({pages.at(i), texts.at(i)});
                          }
                      }
                      done(read);
                  },
                  true});
}

bool PageRenderService::textEngineWorthLocked() const
{
    return QThread::idealThreadCount() > 1 && m_pageCount >= minPagesForTextEngine && !m_textEngineFailed;
}

int PageRenderService::textReaders() const
{
    std::lock_guard lock(m_mutex);
    return textEngineWorthLocked() ? 2 : 1;
}

void PageRenderService::startTextReaderIfWorth()
{
    std::lock_guard lock(m_mutex);
    if (m_stop || m_textReaderRunning || m_openedPath.isEmpty() || !textEngineWorthLocked())
        return;
    // A reader that stopped on its own has nothing left to do but end.
    if (m_textThread.joinable())
        m_textThread.join();
    m_textReaderRunning = true;
    m_textThread = std::thread([this] { runTextReader(); });
}

// The second engine: takes the text questions that wait, opens the file the first engine has
// open (again after another file is opened), and hands a question back to the first engine
// when it cannot answer it, so that no question is lost to a failing second engine.
void PageRenderService::runTextReader()
{
    quint64 openGeneration = 0;
    for (;;) {
        std::unique_lock lock(m_mutex);
        auto waiting = [this] {
            return std::find_if(m_queries.begin(), m_queries.end(), [](const Query &q) { return q.readsText; });
        };
        const bool hasWork = m_wake.wait_for(lock, std::chrono::milliseconds(textEngineIdleMs), [&] {
            return m_stop || m_textEngineFailed
                || (m_pathToOpen.isEmpty() && !m_openedPath.isEmpty() && waiting() != m_queries.end());
        });
        if (m_stop || m_textEngineFailed || !hasWork)
            break;
        const auto it = waiting();
        Query query = std::move(*it);
        m_queries.erase(it);
        m_textBusy = true;
        const QString path = m_openedPath;
        const quint64 generation = m_generation;
        lock.unlock();

        std::optional<QByteArray> answer;
        if (m_textEngine.isRunning() || m_textEngine.start(nullptr)) {
            if (openGeneration != generation) {
                openGeneration = 0;
                if (okPayload(m_textEngine.call((Writer(Command::Open) << path).bytes())))
                    openGeneration = generation;
            }
            if (openGeneration == generation)
                answer = m_textEngine.call(query.request);
        }

        lock.lock();
        m_textBusy = false;
        // Not answered, or answered about a file no longer open: the first engine answers it.
        if (!answer || generation != m_generation) {
            if (!answer)
                m_textEngineFailed = generation == m_generation;
            m_queries.push_front(std::move(query));
            lock.unlock();
            m_wake.notify_all();
            if (!answer)
                break;
            openGeneration = 0;
            continue;
        }
        lock.unlock();
        query.answer(answer);
        m_textEngine.startNextSpare(nextSpareDelayMs); // this engine may have taken the spare
        m_idle.notify_all();
    }
    m_textEngine.stop();
    std::lock_guard lock(m_mutex);
    m_textReaderRunning = false;
    m_idle.notify_all();
}

void PageRenderService::requestSelection(int pageIndex, int start, int length, RectsDone done)
{
    enqueueQuery({(Writer(Command::Selection) << qint32(pageIndex) << qint32(start) << qint32(length)).bytes(),
                  [done = std::move(done)](std::optional<QByteArray> answer) {
                      QList<QRectF> rects;
                      if (const std::optional<QByteArray> payload = okPayload(answer)) {
                          QDataStream in(*payload);
                          prepared(in) >> rects;
                          if (in.status() != QDataStream::Ok)
                              rects.clear();
                      }
                      done(rects);
                  }});
}

void PageRenderService::requestCharacterRange(int pageIndex, QPointF from, QPointF to, RangeDone done)
{
    enqueueQuery({(Writer(Command::CharacterRange) << qint32(pageIndex) << from << to).bytes(),
                  [done = std::move(done)](std::optional<QByteArray> answer) {
                      qint32 first = -1, last = -1;
                      if (const std::optional<QByteArray> payload = okPayload(answer)) {
                          QDataStream in(*payload);
                          prepared(in) >> first >> last;
                          if (in.status() != QDataStream::Ok)
                              first = last = -1;
                      }
                      if (first < 0 || last < first)
                          return done(std::nullopt);
                      done(std::pair{int(first), int(last)});
                  }});
}

void PageRenderService::requestOutline(OutlineDone done)
{
    {
        std::unique_lock lock(m_mutex);
        if (m_outline) {
            const QList<OutlineEntry> copy = *m_outline;
            lock.unlock();
            done(copy);
            return;
        }
    }
    enqueueQuery({Writer(Command::Outline).bytes(), [this, done = std::move(done)](std::optional<QByteArray> answer) {
                      const std::optional<QByteArray> payload = okPayload(answer);
                      if (!payload)
                          return done({});
                      QDataStream in(*payload);
                      qint32 count = 0;
                      prepared(in) >> count;
                      QList<OutlineEntry> entries;
                      for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
                          OutlineEntry entry;
                          qint32 level = 0, page = -1;
                          in >> entry.title >> level >> page >> entry.location;
                          entry.level = level;
                          entry.page = page;
                          entries.append(entry);
                      }
                      if (in.status() != QDataStream::Ok)
                          return done({});
                      {
                          std::lock_guard lock(m_mutex);
                          m_outline = entries;
                      }
                      done(entries);
                  }});
}

void PageRenderService::requestLinks(int pageIndex, LinksDone done)
{
    enqueueQuery({(Writer(Command::Links) << qint32(pageIndex)).bytes(),
                  [done = std::move(done)](std::optional<QByteArray> answer) {
                      QList<PageLink> links;
                      if (const std::optional<QByteArray> payload = okPayload(answer)) {
                          QDataStream in(*payload);
                          qint32 count = 0;
                          prepared(in) >> count;
                          for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
                              PageLink link;
                              qint32 page = -1;
                              in >> link.rect >> page >> link.targetLocation >> link.url;
                              link.targetPage = page;
                              links.append(link);
                          }
                          if (in.status() != QDataStream::Ok)
                              links.clear();
                      }
                      done(links);
                  }});
}

QImage PageRenderService::flattenOnWhite(QImage rendered, bool dark)
{
    // In place: a page drawn 1240 px wide is 8.7 MB, and painting it onto a new white image took
    // twice as long as this pass over its pixels.
    const QImage::Format format = rendered.format();
    if (format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied
        && format != QImage::Format_RGB32)
        rendered.convertTo(QImage::Format_ARGB32);
    if (rendered.format() != QImage::Format_RGB32) {
        const bool premultiplied = rendered.format() == QImage::Format_ARGB32_Premultiplied;
        const int width = rendered.width();
        for (int y = 0; y < rendered.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(rendered.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = line[x];
                const uint alpha = qAlpha(pixel);
                if (alpha == 255)
                    continue;
                // Most of a page is paper the document leaves unpainted: plain white.
                if (alpha == 0) {
                    line[x] = 0xffffffffu;
                    continue;
                }
                // The colour over white: c·a + 255·(1 − a), where a premultiplied c holds c·a.
                auto overWhite = [alpha, premultiplied](uint c) {
                    return premultiplied ? c + 255 - alpha : 255 - ((255 - c) * alpha + 127) / 255;
                };
                line[x] = qRgb(overWhite(qRed(pixel)), overWhite(qGreen(pixel)), overWhite(qBlue(pixel)));
            }
        }
        // Every pixel is opaque now, and an opaque pixel is stored as in RGB32.
        rendered.reinterpretAsFormat(QImage::Format_RGB32);
    }
    // The dark-page colour matrix on an opaque page: R' = 255 - R, G' = 255 - G, B' = 255 - B.
    if (dark)
        rendered.invertPixels(QImage::InvertRgb);
    return rendered;
}

void PageRenderService::run()
{
    // Started before the file is known, so that the engine's start overlaps the caller's work.
    if (m_engine.start(nullptr))
        EnginePool::instance().engineStarted(this);
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_busy = false;
        m_idle.notify_all();
        auto sizesDue = [this] { return m_sizesPending && (m_firstPageShown || m_sizesNotBefore.hasExpired()); };
        auto hasWork = [&] {
            return m_stop || m_releaseEngine || !m_pathToOpen.isEmpty() || !m_jobs.empty() || !m_queries.empty()
                || sizesDue();
        };
        if (m_sizesPending && !m_firstPageShown)
            m_wake.wait_until(lock, m_sizesNotBefore.deadline<std::chrono::steady_clock>(), hasWork);
        else
            m_wake.wait(lock, hasWork);
        if (m_stop)
            break;
        if (!hasWork())
            continue;
        m_busy = true;
        if (m_releaseEngine) {
            m_releaseEngine = false;
            // Pages of a reader nobody looks at are not worth their memory either.
            m_cache.clear();
            m_thumbnails.clear();
            lock.unlock();
            releaseEngine();
            continue;
        }
        if (!m_pathToOpen.isEmpty()) {
            const QString path = std::exchange(m_pathToOpen, QString());
            lock.unlock();
            openDocument(path);
            continue;
        }
        // A page to be shown, then questions, then pages rendered ahead, then page sizes.
        if (!m_jobs.empty() && (m_jobs.front().shown || m_queries.empty())) {
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            renderJob(job);
            m_engine.startNextSpare(nextSpareDelayMs);
            continue;
        }
        if (!m_queries.empty()) {
            // A question someone waits on (a hit's place, a drag, a link) before reading for a search.
            auto it = std::find_if(m_queries.begin(), m_queries.end(), [](const Query &q) { return !q.readsText; });
            if (it == m_queries.end())
                it = m_queries.begin();
            Query query = std::move(*it);
            m_queries.erase(it);
            lock.unlock();
            query.answer(ask(query.request));
            m_engine.startNextSpare(nextSpareDelayMs);
            continue;
        }
        lock.unlock();
        readSomeSizes();
        m_engine.startNextSpare(nextSpareDelayMs);
    }
    m_engine.stop();
    EnginePool::instance().engineStopped(this);
}

void PageRenderService::releaseEngine()
{
    m_engine.stop();
    m_documentOpen = false;
    EnginePool::instance().engineStopped(this);
}

void PageRenderService::openDocument(const QString &path)
{
    m_path.clear();
    m_documentOpen = false;
    m_broken = false;
    m_engineFailures = 0;
    {
        std::lock_guard lock(m_mutex);
        m_pageCount = 0;
        m_pointSizes.clear();
        ++m_generation;
        m_openedPath.clear();
        m_textEngineFailed = false;
        m_sizesPending = false;
        m_firstPageShown = false;
        m_cache.clear();
        m_thumbnails.clear();
        m_texts.clear();
        m_outline.reset();
    }
    auto fail = [&](const QString &why) {
        m_engine.startNextSpare(nextSpareDelayMs);
        qCWarning(lcReader) << "cannot open" << path << ":" << why;
        emit openFailed(why);
    };
    // An engine that died since the last file (killed, or out of CPU time) is replaced once;
    // one that dies or stalls on this file is not.
    std::optional<QByteArray> answer;
    for (int attempt = 0; attempt < 2 && !answer; ++attempt) {
        const bool fresh = !m_engine.isRunning();
        if (fresh) {
            QString error;
            if (!m_engine.start(&error))
                return fail(error);
            EnginePool::instance().engineStarted(this);
        }
        answer = m_engine.call((Writer(Command::Open) << path).bytes());
        if (answer)
            break;
        EnginePool::instance().engineStopped(this);
        if (fresh || m_engine.failure() == PdfEngineProcess::Failure::Stalled)
            return fail(m_engine.failure() == PdfEngineProcess::Failure::Stalled
                            ? QStringLiteral("the PDF engine took too long to open the file")
                            : QStringLiteral("the PDF engine stopped while opening the file"));
    }
    const std::optional<QByteArray> payload = okPayload(answer);
    if (!payload)
        return fail(failureText(answer));
    QDataStream in(*payload);
    qint32 count = 0;
    QSizeF firstSize;
    prepared(in) >> count >> firstSize;
    if (in.status() != QDataStream::Ok || count <= 0)
        return fail(QStringLiteral("the document has no pages"));
    m_path = path;
    m_documentOpen = true;
    m_sizesRead.clear();
    // Page 1's size stands for every page until all sizes are read: reading 1,000 of them
    // would delay the first page. They are read once page 1 is shown, a step at a time.
    const QList<QSizeF> assumed(count, firstSize);
    {
        std::lock_guard lock(m_mutex);
        m_pageCount = count;
        m_openedPath = path;
        m_pointSizes = assumed;
        m_sizesPending = true;
        m_sizesNotBefore.setRemainingTime(sizesDelayMs);
    }
    emit opened(count);
}

void PageRenderService::countEngineFailure()
{
    m_documentOpen = false;
    EnginePool::instance().engineStopped(this);
    if (++m_engineFailures >= engineFailuresAllowed && !m_broken) {
        m_broken = true;
        qCWarning(lcReader) << "the PDF engine failed" << m_engineFailures << "times on" << m_path
                            << ": no more requests go to it";
    }
}

bool PageRenderService::ensureDocument()
{
    if (m_broken || m_path.isEmpty())
        return false;
    if (m_documentOpen && m_engine.isRunning())
        return true;
    {
        std::lock_guard lock(m_mutex);
        if (m_stop)
            return false;
    }
    if (!m_engine.isRunning()) {
        if (!m_engine.start(nullptr))
            return false;
        EnginePool::instance().engineStarted(this);
    }
    if (!okPayload(m_engine.call((Writer(Command::Open) << m_path).bytes()))) {
        countEngineFailure();
        return false;
    }
    m_documentOpen = true;
    return true;
}

std::optional<QByteArray> PageRenderService::ask(const QByteArray &request)
{
    // A request that the engine dies on is tried once more with a new engine; a stall is not.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ensureDocument())
            return std::nullopt;
        std::optional<QByteArray> answer = m_engine.call(request);
        if (answer)
            return answer;
        countEngineFailure();
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return std::nullopt;
        }
        if (m_engine.failure() == PdfEngineProcess::Failure::Stalled)
            return std::nullopt;
    }
    return std::nullopt;
}

void PageRenderService::readSomeSizes()
{
    int count = 0;
    {
        std::lock_guard lock(m_mutex);
        count = m_pageCount;
        if (!m_sizesPending)
            return;
    }
    const int from = int(m_sizesRead.size());
    QList<QSizeF> step;
    if (const std::optional<QByteArray> payload =
            okPayload(ask((Writer(Command::PageSizes) << qint32(from) << qint32(sizesPerStep)).bytes()))) {
        QDataStream in(*payload);
        prepared(in) >> step;
        if (in.status() != QDataStream::Ok)
            step.clear();
    }
    if (step.isEmpty()) {
        // The engine cannot tell: page 1's size stays for the rest.
        std::lock_guard lock(m_mutex);
        m_sizesPending = false;
        return;
    }
    m_sizesRead.append(step.mid(0, count - from));
    if (m_sizesRead.size() < count)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_sizesPending = false;
    }
    publishSizes([sizes = m_sizesRead](QList<QSizeF> &shown) {
        if (sizes.size() != shown.size() || sizes == shown)
            return false;
        shown = sizes;
        return true;
    });
}

void PageRenderService::publishSizes(std::function<bool(QList<QSizeF> &)> change)
{
    // Changed on the service's own thread together with the signal, so that whoever reads the
    // sizes there never sees new sizes before being told of them.
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation, change = std::move(change)] {
            bool changed = false;
            {
                std::lock_guard lock(m_mutex);
                changed = generation == m_generation && change(m_pointSizes);
            }
            if (changed)
                emit pageSizesChanged();
        },
        Qt::QueuedConnection);
}

void PageRenderService::renderJob(Job &job)
{
    const Page page = job.page;
    QImage image;
    {
        std::lock_guard lock(m_mutex);
        if (const QImage *hit = cacheFor(page).object(keyOf(page)))
            image = *hit;
        // The same page in the other colours only needs inverting.
        else if (const QImage *other = cacheFor(page).object(keyOf(Page{page.index, page.pixelWidth, !page.dark, page.clip}))) {
            image = *other;
            image.invertPixels(QImage::InvertRgb);
        }
    }
    if (image.isNull() && page.index >= 0 && page.pixelWidth > 0) {
        const bool clipped = !page.clip.isEmpty();
        const int width = std::min(page.pixelWidth, clipped ? maxZoomedPixelWidth : maxPixelWidth);
        const int maxHeight = clipped ? 4 * maxZoomedPixelWidth : 4 * maxPixelWidth;
        const QRect clip = clipped ? QRect(page.clip.topLeft(), page.clip.size().boundedTo(QSize(maxPixelWidth, 4 * maxPixelWidth)))
                                   : QRect();
        const std::optional<QByteArray> payload = okPayload(
            ask((Writer(Command::Render) << qint32(page.index) << qint32(width) << qint32(maxHeight) << clip).bytes()));
        if (payload) {
            QDataStream in(*payload);
            qint32 w = 0, h = 0, bytesPerLine = 0, format = 0;
            QSizeF points;
            prepared(in) >> w >> h >> bytesPerLine >> format >> points;
            const bool plausible = in.status() == QDataStream::Ok && h > 0 && h <= 4 * maxPixelWidth
                && (clipped ? w > 0 && w <= clip.width() && h <= clip.height() : w == width);
            QImage rendered = plausible ? m_engine.takeImage(w, h, bytesPerLine, format) : QImage();
            if (rendered.isNull()) {
                qCWarning(lcReader) << "the PDF engine handed over a broken page" << page.index + 1;
                m_engine.stop();
                countEngineFailure();
            } else {
                image = flattenOnWhite(std::move(rendered), page.dark);
                // A page drawn shows its real size before the page-size pass gets to it.
                if (points.isValid()) {
                    publishSizes([index = page.index, points](QList<QSizeF> &shown) {
                        if (index >= shown.size() || shown.at(index) == points)
                            return false;
                        shown[index] = points;
                        return true;
                    });
                }
            }
        }
        std::lock_guard lock(m_mutex);
        if (image.isNull() && !m_stop)
            qCWarning(lcReader) << "page" << page.index + 1 << "could not be rendered";
    }
    {
        std::lock_guard lock(m_mutex);
        if (!image.isNull())
            cacheFor(page).insert(keyOf(page), new QImage(image), costOf(image));
        if (job.shown)
            m_firstPageShown = true;
    }
    for (auto &waiter : job.waiters)
        waiter.second(image);
}
