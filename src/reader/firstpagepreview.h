#pragma once

#include "reader/pdfengineprocess.h"

#include <QImage>
#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QQmlEngine;

// Page 1 of a book that is still being downloaded, for the online reader to show meanwhile. A
// PDF engine of its own reads the partial file as it grows (the engine's OpenGrowing): a
// linearised book keeps page 1 at its start, so page 1 can be drawn long before the book is
// whole. Anything else (a book that is not linearised, a download that stops, an engine that
// fails) only means no preview: the reader opens the whole file once it is in, as it would
// without one. The engine runs on a thread of the preview and is killed with it.
class FirstPagePreview : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QImage &)>;

    // Starts reading `path`, which is being written up to `totalBytes`, and enters the preview in
    // the registry that the image provider reads. Null when the file's first kilobyte (which must
    // be written already) shows a book that is not linearised for that length.
    static std::shared_ptr<FirstPagePreview> create(const QString &path, qint64 totalBytes);
    static std::shared_ptr<FirstPagePreview> find(const QString &id);
    // Never waits for the engine: it is killed.
    ~FirstPagePreview() override;

    QString id() const { return m_id; }
    bool isReady() const;
    // Draws page 1 `pixelWidth` wide on white (inverted for dark pages); `done` is called on the
    // preview's thread, or at once with a null image when there is no page 1 to draw.
    void request(int pixelWidth, bool dark, Done done);

signals:
    // Page 1 can be drawn (emitted on the preview's own thread).
    void ready();

private:
    struct Request {
        int pixelWidth = 0;
        bool dark = false;
        Done done;
    };

    FirstPagePreview(QString path, qint64 totalBytes);
    void run();
    QImage render(const Request &request);

    const QString m_id;
    const QString m_path;
    const qint64 m_totalBytes;
    PdfEngineProcess m_engine;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Request> m_requests;
    bool m_stop = false;
    enum class State { Opening, Ready, Failed } m_state = State::Opening;
};

// Hands a preview's page 1 to QML: image://readerpreview/<preview id>/<pixel width>/<0|1 dark>
class FirstPagePreviewProvider : public QQuickAsyncImageProvider {
public:
    static inline const QString providerId = QStringLiteral("readerpreview");

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
    static void installOn(QQmlEngine *engine);
    static QString sourceFor(const QString &previewId, int pixelWidth, bool dark);
};
