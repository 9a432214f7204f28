/*
 * Draws page 1 of a linearised PDF that is still being downloaded, using a PDF engine process of
 * its own on a worker thread. create() checks the linearisation header, enters the preview under
 * its id in a process-wide registry of weak pointers, and starts run(). run() opens the growing
 * file, then renders queued requests one at a time, waking on `m_wake` until the destructor sets
 * `m_stop`. The image provider parses an image URL, finds the preview by id and passes it a
 * callback. That callback reaches a PreviewResponse only through a shared PendingPreview, so an
 * answer that arrives late is dropped.
 */
#include "reader/firstpagepreview.h"

#include "pdfengine/linearisation.h"
#include "pdfengine/pdfengineprotocol.h"
#include "reader/pagerenderservice.h"
#include "reader/readerlog.h"

#include <QAtomicInteger>
#include <QDataStream>
#include <QHash>
#include <QQmlEngine>

#include <algorithm>

namespace {

using PdfEngineProtocol::Command;
using PdfEngineProtocol::Status;
using PdfEngineProtocol::Writer;

// Guards the registry, which create(), find() and the destructor may use from different threads.
// The registry holds weak pointers, so it never keeps a preview alive.
std::mutex registryMutex;
QHash<QString, std::weak_ptr<FirstPagePreview>> &registry()
{
    static QHash<QString, std::weak_ptr<FirstPagePreview>> previews;
    return previews;
}

QString nextId()
{
    static QAtomicInteger<quint64> counter;
    // fetchAndAddRelaxed returns the value before the increment, so the first id is "preview1",
    // then "preview2", and so on; the atomic keeps ids distinct across threads.
    return QStringLiteral("preview%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// The payload of an answer with status Ok, read with the protocol's stream version.
std::optional<QByteArray> okPayload(const std::optional<QByteArray> &answer)
{
    // The first byte is the status. An absent or empty answer, or any status other than Ok, gives
    // none; otherwise mid(1) strips the status byte.
    if (!answer || answer->isEmpty() || quint8(answer->at(0)) != quint8(Status::Ok))
        return std::nullopt;
    return answer->mid(1);
}

} // namespace

FirstPagePreview::FirstPagePreview(QString path, qint64 totalBytes)
    : m_id(nextId())
    , m_path(std::move(path))
    , m_totalBytes(totalBytes)
{
}

std::shared_ptr<FirstPagePreview> FirstPagePreview::create(const QString &path, qint64 totalBytes)
{
    // Only a linearised book has page 1 at its start. Anything else is known from the first
    // kilobyte already: no engine is started for it (an engine's start would take a core from
    // the download, and the engine would only refuse it).
    const std::optional<Linearisation::Header> linearisation = Linearisation::read(path);
    // The header must state the full length being downloaded: a header saying 1000 bytes for a
    // 2000-byte download gives no preview.
    if (!linearisation || linearisation->length != totalBytes) {
        qCDebug(lcReader) << "no first-page preview: the book is not linearised";
        return nullptr;
    }
    std::shared_ptr<FirstPagePreview> preview(new FirstPagePreview(path, totalBytes));
    {
        std::lock_guard lock(registryMutex);
        registry().insert(preview->m_id, preview);
    }
    // The thread holds a raw pointer. The destructor joins it before any member is destroyed.
    preview->m_thread = std::thread([raw = preview.get()] { raw->run(); });
    return preview;
}

std::shared_ptr<FirstPagePreview> FirstPagePreview::find(const QString &id)
{
    std::lock_guard lock(registryMutex);
    return registry().value(id).lock();
}

FirstPagePreview::~FirstPagePreview()
{
    {
        std::lock_guard lock(registryMutex);
        registry().remove(m_id);
    }
    {
        // `m_stop` is set under the lock, and notify_all follows, so the wait in run() cannot miss
        // it.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_engine.abandon(); // a call in progress returns at once
    if (m_thread.joinable())
        m_thread.join();
    // The worker has been joined, so any requests still queued are answered here with a null
    // image; each callback is still called exactly once.
    for (Request &request : m_requests)
        request.done(QImage());
}

bool FirstPagePreview::isReady() const
{
    std::lock_guard lock(m_mutex);
    return m_state == State::Ready;
}

void FirstPagePreview::request(int pixelWidth, bool dark, Done done)
{
    {
        std::lock_guard lock(m_mutex);
        // Widths are clamped to 1..maxPixelWidth, so 0 becomes 1. A failed or stopping preview
        // does not queue the request.
        if (m_state != State::Failed && !m_stop) {
            m_requests.push_back({std::clamp(pixelWidth, 1, PageRenderService::maxPixelWidth), dark, std::move(done)});
            m_wake.notify_all();
            return;
        }
    }
    // Called outside the lock, so a callback that calls request() again does not deadlock on the
    // non-recursive mutex.
    done(QImage());
}

void FirstPagePreview::run()
{
    QString error;
    bool open = m_engine.start(&error);
    // The preview's open waits for page 1's bytes to arrive: time enough for the next spare.
    m_engine.startNextSpare();
    if (open) {
        const std::optional<QByteArray> answer =
            m_engine.call((Writer(Command::OpenGrowing) << m_path << m_totalBytes).bytes());
        open = okPayload(answer).has_value();
        // On failure, the bytes after the status byte hold the engine's error text, which is read
        // into `error` for the log line below.
        if (!open && answer && answer->size() > 1) {
            QDataStream in(answer->mid(1));
            PdfEngineProtocol::prepareReader(in);
            in >> error;
        }
    }
    std::unique_lock lock(m_mutex);
    m_state = open ? State::Ready : State::Failed;
    if (!open) {
        // Expected for books that are not linearised: they open once they are whole.
        qCDebug(lcReader) << "no first-page preview:" << error;
        // State is already Failed under the lock, so later request() calls answer at once. The
        // requests queued before that are taken here and answered after unlocking.
        std::deque<Request> waiting;
        waiting.swap(m_requests);
        lock.unlock();
        m_engine.stop();
        for (Request &request : waiting)
            request.done(QImage());
        return;
    }
    lock.unlock();
    // Emitted with the lock released, so a directly connected slot may call isReady() or
    // request().
    emit ready();
    lock.lock();
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_requests.empty(); });
        if (m_stop)
            break;
        Request request = std::move(m_requests.front());
        m_requests.pop_front();
        // The lock is released while drawing, so request() can queue more work meanwhile. The
        // callback then runs on this thread.
        lock.unlock();
        request.done(render(request));
        lock.lock();
    }
    lock.unlock();
    m_engine.stop();
}

QImage FirstPagePreview::render(const Request &request)
{
    // Asks for page 0 at the requested width, allowing heights up to four times the widest page
    // width.
    const std::optional<QByteArray> payload = okPayload(m_engine.call(
        (Writer(Command::Render) << qint32(0) << qint32(request.pixelWidth)
                                 << qint32(4 * PageRenderService::maxPixelWidth) << QRect())
            .bytes()));
    if (!payload)
        return {};
    QDataStream in(*payload);
    PdfEngineProtocol::prepareReader(in);
    qint32 width = 0, height = 0, bytesPerLine = 0, format = 0;
    in >> width >> height >> bytesPerLine >> format;
    // The answer is rejected if the stream failed, if the width differs from the one asked, or if
    // the height falls outside 1..4×maxPixelWidth.
    if (in.status() != QDataStream::Ok || width != request.pixelWidth || height <= 0
        || height > 4 * PageRenderService::maxPixelWidth)
        return {};
    QImage rendered = m_engine.takeImage(width, height, bytesPerLine, format);
    return rendered.isNull() ? QImage() : PageRenderService::flattenOnWhite(std::move(rendered), request.dark);
}

namespace {

// Shared between a response and the preview's callback, which may come after the response has
// been deleted.
struct PendingPreview {
    std::mutex mutex;
    class PreviewResponse *response = nullptr;
};

class PreviewResponse : public QQuickImageResponse {
public:
    PreviewResponse()
        : m_pending(std::make_shared<PendingPreview>())
    {
        m_pending->response = this;
    }
    ~PreviewResponse() override
    {
        std::lock_guard lock(m_pending->mutex);
        m_pending->response = nullptr;
    }

    // The callback holds only a weak pointer. It keeps the mutex while delivering, so the
    // response's destructor waits for a delivery in progress, and after it `response` is null and
    // the image is dropped.
    FirstPagePreview::Done callback()
    {
        return [pending = std::weak_ptr<PendingPreview>(m_pending)](const QImage &image) {
            if (auto p = pending.lock()) {
                std::lock_guard lock(p->mutex);
                if (p->response)
                    p->response->deliver(image);
            }
        };
    }

    QQuickTextureFactory *textureFactory() const override
    {
        std::lock_guard lock(m_imageMutex);
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override
    {
        std::lock_guard lock(m_imageMutex);
        return m_image.isNull() ? QStringLiteral("no preview of page 1") : QString();
    }

    void deliver(const QImage &image)
    {
        {
            std::lock_guard lock(m_imageMutex);
            m_image = image;
        }
        // Queued: an answer given at once must not finish the response inside its constructor.
        QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<PendingPreview> m_pending;
    mutable std::mutex m_imageMutex;
    QImage m_image;
};

} // namespace

QQuickImageResponse *FirstPagePreviewProvider::requestImageResponse(const QString &id, const QSize &)
{
    auto *response = new PreviewResponse;
    const QStringList parts = id.split(QLatin1Char('/'));
    // The id must be "<preview id>/<width>/<0|1>". Any other shape, or an unknown id, gets a null
    // image. A non-numeric width becomes 0, which request() clamps to 1.
    const std::shared_ptr<FirstPagePreview> preview = parts.size() == 3 ? FirstPagePreview::find(parts.at(0)) : nullptr;
    if (preview)
        preview->request(parts.at(1).toInt(), parts.at(2) == QLatin1String("1"), response->callback());
    else
        response->deliver(QImage());
    return response;
}

void FirstPagePreviewProvider::installOn(QQmlEngine *engine)
{
    // An engine gets the provider only once, and the engine owns it afterwards.
    if (engine && !engine->imageProvider(providerId))
        engine->addImageProvider(providerId, new FirstPagePreviewProvider);
}

QString FirstPagePreviewProvider::sourceFor(const QString &previewId, int pixelWidth, bool dark)
{
    return QStringLiteral("image://%1/%2/%3/%4").arg(providerId, previewId).arg(pixelWidth).arg(dark ? 1 : 0);
}
