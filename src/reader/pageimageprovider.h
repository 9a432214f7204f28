#pragma once

#include <QQuickAsyncImageProvider>
#include <QRect>
#include <QString>

class QQmlEngine;

// Hands rendered pages to QML Image items:
//   image://readerpages/<service id>/<page index>/<pixel width>/<0|1 dark>[/<x>,<y>,<w>,<h>]
// where the optional last part asks for only that rectangle of the page at that width (a
// zoomed page of which little is seen: memory for the part seen, not for the whole page).
// An asynchronous provider because pages are drawn on the render service's own
// thread: a response is finished from there when its page is ready (at once for
// a cached page), and a page scrolled past before it was drawn is cancelled, so
// fast scrolling through a long book never builds a backlog of renders.
class PageImageProvider : public QQuickAsyncImageProvider {
public:
    static inline const QString providerId = QStringLiteral("readerpages");

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // Adds the provider to the engine unless it is there.
    static void installOn(QQmlEngine *engine);
    static QString sourceFor(const QString &serviceId, int index, int pixelWidth, bool dark, const QRect &clip = {});
};
