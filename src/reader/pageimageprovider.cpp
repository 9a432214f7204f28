/*
 * Serves rendered pages to QML from image URLs that name a PageRenderService by id, a page index,
 * a pixel width, a dark flag and an optional clip. requestImageResponse parses the URL into a
 * Page. A PageResponse sends it to the service and keeps the returned ticket for cancel(). The
 * service's callback reaches the response only through a shared PendingPage whose pointer the
 * destructor clears under its mutex, so a render finishing after the response is deleted is
 * dropped.
 */
#include "reader/pageimageprovider.h"

#include "reader/pagerenderservice.h"

#include <QQmlEngine>

#include <memory>
#include <mutex>

namespace {

// Shared between the response and the render thread's callback, which may
// arrive after the response has been cancelled and deleted.
struct PendingPage {
    std::mutex mutex;
    class PageResponse *response = nullptr;
};

class PageResponse : public QQuickImageResponse {
public:
    PageResponse(std::shared_ptr<PageRenderService> service, const PageRenderService::Page &page)
        : m_service(std::move(service))
        , m_pending(std::make_shared<PendingPage>())
    {
        m_pending->response = this;
        // With no service, the response finishes with an error and no image; a malformed URL also
        // lands here.
        if (!m_service) {
            m_error = QStringLiteral("the document is closed");
            finishLater();
            return;
        }
        std::weak_ptr<PendingPage> pending = m_pending;
        // The callback locks the PendingPage mutex while it delivers, so the destructor cannot run
        // in the middle of a delivery.
        m_ticket = m_service->request(page, [pending](const QImage &image) {
            if (auto p = pending.lock()) {
                std::lock_guard lock(p->mutex);
                if (p->response)
                    p->response->deliver(image);
            }
        });
    }

    ~PageResponse() override
    {
        std::lock_guard lock(m_pending->mutex);
        m_pending->response = nullptr;
    }

    QQuickTextureFactory *textureFactory() const override
    {
        std::lock_guard lock(m_imageMutex);
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

    void cancel() override
    {
        if (m_service)
            m_service->cancel(m_ticket);
    }

    void deliver(const QImage &image)
    {
        {
            std::lock_guard lock(m_imageMutex);
            m_image = image;
            // A null image sets an error string, so QML sees the load fail rather than an empty
            // page.
            if (image.isNull())
                m_error = QStringLiteral("the page could not be rendered");
        }
        finishLater();
    }

private:
    // finished() may be emitted from any thread; a queued emission keeps a
    // response answered from the cache from finishing inside its constructor.
    void finishLater() { QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection); }

    std::shared_ptr<PageRenderService> m_service;
    std::shared_ptr<PendingPage> m_pending;
    PageRenderService::Ticket m_ticket = 0;
    mutable std::mutex m_imageMutex;
    QImage m_image;
    QString m_error;
};

} // namespace

QQuickImageResponse *PageImageProvider::requestImageResponse(const QString &id, const QSize &)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    PageRenderService::Page page;
    std::shared_ptr<PageRenderService> service;
    // An id has four parts, or five with a clip, for example "doc1/3/800/0/10,20,300,400". Any
    // other count leaves `service` null, and the response reports a closed document.
    if (parts.size() == 4 || parts.size() == 5) {
        service = PageRenderService::find(parts.at(0));
        page.index = parts.at(1).toInt();
        page.dark = parts.at(3) == QLatin1String("1");
        if (parts.size() == 5) {
            const QStringList clip = parts.at(4).split(QLatin1Char(','));
            // A clip without exactly four numbers stays empty, so the page is drawn unclipped.
            if (clip.size() == 4)
                page.clip = QRect(clip.at(0).toInt(), clip.at(1).toInt(), clip.at(2).toInt(), clip.at(3).toInt());
        }
        // Only a clipped, zoomed render may reach maxZoomedPixelWidth; a whole page is capped at
        // maxPixelWidth, and a width below 1 becomes 1.
        const int widest = page.clip.isEmpty() ? PageRenderService::maxPixelWidth : PageRenderService::maxZoomedPixelWidth;
        page.pixelWidth = std::clamp(parts.at(2).toInt(), 1, widest);
    }
    return new PageResponse(std::move(service), page);
}

void PageImageProvider::installOn(QQmlEngine *engine)
{
    if (engine && !engine->imageProvider(providerId))
        engine->addImageProvider(providerId, new PageImageProvider);
}

QString PageImageProvider::sourceFor(const QString &serviceId, int index, int pixelWidth, bool dark, const QRect &clip)
{
    QString source = QStringLiteral("image://%1/%2/%3/%4/%5")
                         .arg(providerId, serviceId)
                         .arg(index)
                         .arg(pixelWidth)
                         .arg(dark ? 1 : 0);
    // The clip is appended only when it is non-empty, so unclipped URLs keep the four parts the
    // parser expects.
    if (!clip.isEmpty())
        source += QStringLiteral("/%1,%2,%3,%4").arg(clip.x()).arg(clip.y()).arg(clip.width()).arg(clip.height());
    return source;
}
