// qalmor-pdf-engine: opens one PDF at a time for the reader and answers its requests
// (render a page, page sizes, text, selection, outline, links). It runs as a child process of the
// reader under memory and CPU limits, so that a hostile or broken file can at worst take this
// process down, never the program. Started with the socket on descriptor 3 and the memory file
// for pages on descriptor 4 (see pdfengineprotocol.h):
//   qalmor-pdf-engine --memory-bytes N --cpu-seconds S --cache-growth-bytes G
#include "pdfengine/pagelinkreader.h"
#include "pdfengine/growingfile.h"
#include "pdfengine/localpdffile.h"
#include "pdfengine/pagememory.h"
#include "pdfengine/pdfengineprotocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfSelection>
#include <QPointF>
#include <QRect>
#include <QUrl>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <cstring>

namespace {

using namespace PdfEngineProtocol;

void limit(int resource, rlim_t value)
{
    if (value == 0)
        return;
    rlimit current{};
    getrlimit(resource, &current);
    // Soft limit first; the hard one above it only for CPU time, so SIGXCPU comes before SIGKILL.
    rlimit wanted{value, resource == RLIMIT_CPU ? value + 5 : value};
    if (current.rlim_max != RLIM_INFINITY) {
        wanted.rlim_cur = std::min(wanted.rlim_cur, current.rlim_max);
        wanted.rlim_max = std::min(wanted.rlim_max, current.rlim_max);
    }
    setrlimit(resource, &wanted);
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

// This process's resident memory in bytes, or 0 when it cannot be read.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.read(128).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

class Engine {
public:
    explicit Engine(qint64 cacheGrowthBytes)
        : m_cacheGrowthBytes(cacheGrowthBytes)
    {
    }

    QByteArray answer(const QByteArray &request)
    {
        QDataStream in(request);
        prepareReader(in);
        quint8 command = 0;
        in >> command;
        switch (Command(command)) {
        case Command::Open: return open(in);
        case Command::PageSizes: return pageSizes(in);
        case Command::Render: return render(in);
        case Command::Text: return text(in);
        case Command::Selection: return selection(in);
        case Command::Outline: return outline();
        case Command::Links: return links(in);
        case Command::Texts: return texts(in);
        case Command::CharacterRange: return characterRange(in);
        case Command::OpenGrowing: return openGrowing(in);
        }
        return failed(QStringLiteral("unknown request"));
    }

    // Called between requests. Each page read leaves its fonts, pictures and objects in PDFium's
    // caches until the document closes: paging through a long book grew the engine by 150 MB. Past
    // a bound, the book on disk is opened afresh and the freed memory given back to the system;
    // the next request waits for that open (a few milliseconds to a few tens on long books).
    void keepMemoryBounded()
    {
        if (!m_open || m_path.isEmpty()
            || (m_cacheGrowthBytes > 0 && residentBytes() - m_residentAfterOpen < m_cacheGrowthBytes))
            return;
        const QString path = m_path;
        closeDocument();
        PageMemory::trimKeepingWarm();
        openLocal(path);
    }

private:
    static QByteArray failed(const QString &why) { return (Writer(Status::Failed) << why).bytes(); }
    bool hasPage(qint32 page) const { return m_open && page >= 0 && page < m_document.pageCount(); }

    // Forgets the book open before, and everything kept about it.
    void closeDocument()
    {
        m_outline.reset();
        m_textBoxesPage = -1;
        m_open = false;
        m_path.clear();
        m_linkReader.reset();
        m_document.close();
        m_growing.reset();
        m_file.reset();
    }

    // Opens a book on disk once the one before is closed; why it cannot, or nothing.
    QString openLocal(const QString &path)
    {
        const QPdfDocument::Error error = LocalPdfFile::load(m_document, path, m_file);
        if (error != QPdfDocument::Error::None)
            return describe(error);
        if (m_document.pageCount() <= 0)
            return QStringLiteral("the document has no pages");
        m_open = true;
        m_path = path;
        m_residentAfterOpen = residentBytes();
        return {};
    }

    QByteArray open(QDataStream &in)
    {
        QString path;
        in >> path;
        closeDocument();
        if (const QString error = openLocal(path); !error.isEmpty())
            return failed(error);
        return (Writer(Status::Ok) << qint32(m_document.pageCount()) << m_document.pagePointSize(0)).bytes();
    }

    // A download in progress: page 1 as soon as its bytes are in (see GrowingFile).
    QByteArray openGrowing(QDataStream &in)
    {
        QString path;
        qint64 total = 0;
        in >> path >> total;
        closeDocument();
        if (in.status() != QDataStream::Ok)
            return failed(QStringLiteral("unknown request"));
        QString error;
        std::unique_ptr<GrowingFile> file = GrowingFile::open(path, total, growingPatience, &error);
        if (!file)
            return failed(error);
        // The status ends as an error while page 2 is not in yet (QPdfDocument checks pages 1
        // and 2), but the document is open and page 1 can be read.
        m_document.load(file.get());
        file->waitForEverything();
        m_growing = std::move(file);
        const QSizeF firstPage = m_document.pageCount() > 0 ? m_document.pagePointSize(0) : QSizeF();
        if (firstPage.isEmpty()) {
            m_document.close();
            m_growing.reset();
            return failed(QStringLiteral("data not yet available"));
        }
        m_open = true;
        return (Writer(Status::Ok) << qint32(m_document.pageCount()) << firstPage).bytes();
    }

    // Up to `count` sizes from page `from`, but no new page begun after a time limit (at least one
    // page): QtPdf checks every object a page refers to the first time it is asked about the page,
    // which in a long, cross-linked book takes longer than the size itself (2 million
    // instructions a page in a 2,400-page reference), and a page to be shown waits behind this.
    QByteArray pageSizes(QDataStream &in)
    {
        qint32 from = 0, count = 0;
        in >> from >> count;
        const QDeadlineTimer deadline(pageSizesMilliseconds);
        QList<QSizeF> sizes;
        for (qint32 i = from; count > 0 && i < from + count && hasPage(i); ++i) {
            if (!sizes.isEmpty() && deadline.hasExpired())
                break;
            sizes.append(m_document.pagePointSize(i));
        }
        return (Writer(Status::Ok) << sizes).bytes();
    }

    QByteArray render(QDataStream &in)
    {
        qint32 page = 0, width = 0, maxHeight = 0;
        QRect clip;
        in >> page >> width >> maxHeight >> clip;
        if (!hasPage(page) || width <= 0 || maxHeight <= 0)
            return failed(QStringLiteral("no such page"));
        const QSizeF points = m_document.pagePointSize(page);
        const int height = points.width() > 0
            ? std::clamp(qRound(width * points.height() / points.width()), 1, maxHeight)
            : width;
        QImage image;
        if (clip.isValid()) {
            // Only the part of the page that is seen, out of the page at its full scaled size.
            clip = clip.intersected(QRect(0, 0, width, height));
            if (clip.isEmpty())
                return failed(QStringLiteral("the part asked for lies outside the page"));
            QPdfDocumentRenderOptions options;
            options.setScaledSize(QSize(width, height));
            options.setScaledClipRect(clip);
            image = m_document.render(page, clip.size(), options);
        } else {
            image = m_document.render(page, QSize(width, height));
        }
        if (image.isNull())
            return failed(QStringLiteral("the page could not be rendered"));
        // Written, not mapped: the pixels never count twice against the memory limit.
        const qint64 bytes = image.sizeInBytes();
        const char *data = reinterpret_cast<const char *>(image.constBits());
        qint64 done = 0;
        while (done < bytes) {
            const ssize_t n = ::pwrite(imageFd, data + done, size_t(bytes - done), off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return failed(QStringLiteral("the page could not be handed over"));
            done += n;
        }
        return (Writer(Status::Ok) << qint32(image.width()) << qint32(image.height()) << qint32(image.bytesPerLine())
                << qint32(image.format()) << points)
            .bytes();
    }

    QByteArray text(QDataStream &in)
    {
        qint32 page = 0;
        in >> page;
        if (!hasPage(page))
            return failed(QStringLiteral("no such page"));
        const QString text = m_document.getAllText(page).text();
        if (qint64(text.size()) * 2 + 64 > qint64(maxMessageBytes))
            return failed(QStringLiteral("the page's text is too long"));
        return (Writer(Status::Ok) << text).bytes();
    }

    // Several pages' text in one answer, so that reading a whole book for a search is not one
    // round trip per page; the time limit keeps a page to be shown from waiting long behind it.
    QByteArray texts(QDataStream &in)
    {
        QList<qint32> pages;
        qint32 milliseconds = 0;
        in >> pages >> milliseconds;
        const QDeadlineTimer deadline(std::max(milliseconds, 0));
        QList<QString> texts;
        qint64 bytes = 64;
        for (qint32 page : pages) {
            if (!hasPage(page) || (!texts.isEmpty() && deadline.hasExpired()))
                break;
            QString text = m_document.getAllText(page).text();
            bytes += qint64(text.size()) * 2 + 4;
            if (bytes > qint64(maxMessageBytes))
                break;
            texts.append(std::move(text));
        }
        if (texts.isEmpty())
            return failed(pages.isEmpty() || hasPage(pages.first()) ? QStringLiteral("the page's text is too long")
                                                                   : QStringLiteral("no such page"));
        return (Writer(Status::Ok) << texts).bytes();
    }

    QByteArray selection(QDataStream &in)
    {
        qint32 page = 0, start = 0, length = 0;
        in >> page >> start >> length;
        if (!hasPage(page))
            return failed(QStringLiteral("no such page"));
        QList<QRectF> rects;
        for (const QPolygonF &polygon : m_document.getSelectionAtIndex(page, start, length).bounds())
            rects.append(polygon.boundingRect());
        return (Writer(Status::Ok) << rects).bytes();
    }

    // A drag over a page: the characters under its two ends. A point off the text (in a margin,
    // past the end of a short line) counts as the nearest point of the nearest text, as a reader
    // means it; lines count more than columns, so a point between two lines goes to the nearer.
    QByteArray characterRange(QDataStream &in)
    {
        qint32 page = 0;
        QPointF from, to;
        in >> page >> from >> to;
        if (!hasPage(page))
            return failed(QStringLiteral("no such page"));
        const QList<QRectF> &boxes = textBoxes(page);
        const auto none = [] { return (Writer(Status::Ok) << qint32(-1) << qint32(-1)).bytes(); };
        if (boxes.isEmpty())
            return none();
        const QPdfSelection between = m_document.getSelection(page, ontoText(boxes, from), ontoText(boxes, to));
        if (!between.isValid() || between.startIndex() < 0 || between.endIndex() < between.startIndex())
            return none();
        return (Writer(Status::Ok) << qint32(between.startIndex()) << qint32(between.endIndex())).bytes();
    }

    // The boxes of all the text of a page, kept for the page last asked about (a drag asks often).
    const QList<QRectF> &textBoxes(qint32 page)
    {
        if (m_textBoxesPage != page) {
            m_textBoxes.clear();
            const qsizetype characters = m_document.getAllText(page).text().size();
            if (characters > 0) {
                for (const QPolygonF &polygon : m_document.getSelectionAtIndex(page, 0, int(characters)).bounds()) {
                    const QRectF box = polygon.boundingRect();
                    if (box.width() > 0 && box.height() > 0)
                        m_textBoxes.append(box);
                }
            }
            m_textBoxesPage = page;
        }
        return m_textBoxes;
    }

    static QPointF ontoText(const QList<QRectF> &boxes, QPointF point)
    {
        const QRectF *nearest = nullptr;
        double best = 0;
        for (const QRectF &box : boxes) {
            const double dx = std::max({box.left() - point.x(), 0.0, point.x() - box.right()});
            const double dy = std::max({box.top() - point.y(), 0.0, point.y() - box.bottom()});
            const double distance = dx + 4 * dy;
            if (!nearest || distance < best) {
                nearest = &box;
                best = distance;
            }
        }
        // Well inside the box, at the height of its middle, where the document finds its character.
        const double inset = std::min(nearest->width() / 4, 1.0);
        return {std::clamp(point.x(), nearest->left() + inset, nearest->right() - inset), nearest->center().y()};
    }

    QByteArray outline()
    {
        if (!m_open)
            return failed(QStringLiteral("no document"));
        if (!m_outline) {
            Writer out(Status::Ok);
            QPdfBookmarkModel model;
            model.setDocument(&m_document);
            QList<QModelIndex> entries;
            // Depth first, in the order of the document.
            std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
                for (int row = 0; row < model.rowCount(parent); ++row) {
                    const QModelIndex index = model.index(row, 0, parent);
                    entries.append(index);
                    walk(index);
                }
            };
            walk({});
            out << qint32(entries.size());
            for (const QModelIndex &index : entries) {
                out << index.data(int(QPdfBookmarkModel::Role::Title)).toString()
                    << qint32(index.data(int(QPdfBookmarkModel::Role::Level)).toInt())
                    << qint32(index.data(int(QPdfBookmarkModel::Role::Page)).toInt())
                    << index.data(int(QPdfBookmarkModel::Role::Location)).toPointF();
            }
            if (out.bytes().size() + 64 > qsizetype(maxMessageBytes))
                return failed(QStringLiteral("the outline is too long"));
            m_outline = out.bytes();
        }
        return *m_outline;
    }

    QByteArray links(QDataStream &in)
    {
        qint32 page = 0;
        in >> page;
        if (!hasPage(page))
            return failed(QStringLiteral("no such page"));
        if (!m_linkReader)
            m_linkReader = std::make_unique<PageLinkReader>(&m_document);
        const QList<PageLinkReader::Link> links = m_linkReader->linksOf(page, maxLinksPerPage);
        Writer out(Status::Ok);
        out << qint32(links.size());
        for (const PageLinkReader::Link &link : links)
            out << link.rect << qint32(link.targetPage) << link.targetLocation << link.url;
        if (out.bytes().size() + 64 > qsizetype(maxMessageBytes))
            return failed(QStringLiteral("the page's links are too long"));
        return out.bytes();
    }

    // How long one page-size request may go on beginning pages.
    static constexpr int pageSizesMilliseconds = 25;

    // More links than this on one page are a broken or hostile file; the first ones still work.
    static constexpr int maxLinksPerPage = 10000;

    // How long a download may stand still before a read of page 1 gives up.
    static constexpr std::chrono::seconds growingPatience{15};

    std::unique_ptr<GrowingFile> m_growing; // the file being downloaded; outlives m_document's use of it
    std::unique_ptr<LocalPdfFile> m_file;   // the book on disk, when read through it; outlives m_document's use too
    QPdfDocument m_document;
    bool m_open = false;
    // How much the engine may grow over what it held just after opening the book before the book
    // is opened afresh (the reader's default keeps the two processes under about 300 MB).
    const qint64 m_cacheGrowthBytes;
    QString m_path;                // the book on disk (not one being downloaded), to open afresh
    qint64 m_residentAfterOpen = 0;
    std::optional<QByteArray> m_outline;
    qint32 m_textBoxesPage = -1;
    QList<QRectF> m_textBoxes;
    std::unique_ptr<PageLinkReader> m_linkReader; // after the document: gone before it
};

} // namespace

int main(int argc, char *argv[])
{
    // Gone with the reader: the engine never outlives the thread that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return 1;
    qint64 memoryBytes = 0, cpuSeconds = 0, cacheGrowthBytes = qint64(64) * 1024 * 1024;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--memory-bytes") == 0)
            memoryBytes = QByteArray(argv[i + 1]).toLongLong();
        else if (std::strcmp(argv[i], "--cpu-seconds") == 0)
            cpuSeconds = QByteArray(argv[i + 1]).toLongLong();
        else if (std::strcmp(argv[i], "--cache-growth-bytes") == 0)
            cacheGrowthBytes = QByteArray(argv[i + 1]).toLongLong();
    }
    limit(RLIMIT_AS, rlim_t(std::max<qint64>(memoryBytes, 0)));
    limit(RLIMIT_CPU, rlim_t(std::max<qint64>(cpuSeconds, 0)));
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore); // a crash on a hostile file leaves no core file behind
    PageMemory::keepFreedImages();
    QCoreApplication app(argc, argv);
    Engine engine(cacheGrowthBytes);
    // A spare engine waits for its book: meanwhile it readies the memory of page images, and
    // stops as soon as the reader asks for something (or goes).
    PageMemory::warmUp(imageFd, [] {
        pollfd socket{socketFd, POLLIN, 0};
        return ::poll(&socket, 1, 0) != 0;
    });
    for (;;) {
        const std::optional<QByteArray> request = receiveMessage(socketFd);
        if (!request)
            return 0; // the reader closed the connection
        if (!sendMessage(socketFd, engine.answer(*request)))
            return 0;
        engine.keepMemoryBounded();
    }
}
