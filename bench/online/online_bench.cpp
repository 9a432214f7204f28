// The online reader's first page of a book over loopback: the time from opening the reader
// to page 1 drawn 1240 px wide, either from the preview of a linearised book still arriving or
// from the whole book once it is in. As in the program, a spare PDF engine waits before each
// round (`--no-spare`: every engine starts when it is needed). Prints one line per round and
// the medians.
//   qalmor-online-bench [--no-spare] URL [ROUNDS]
#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "platform/boxstore.h"
#include "reader/firstpagepreview.h"
#include "reader/pagerenderservice.h"
#include "reader/pdfengineprocess.h"
#include "reader/pdfviewerfromurlstate.h"
#include "texts/applocalizations.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr int pageWidth = 1240;

// Runs the event loop until `done` holds (checked every millisecond); false after `ms`.
template <typename Done>
bool waitUntil(Done done, int ms)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll, limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(1);
    limit.start(ms);
    loop.exec();
    return done();
}

// The id in an image source such as image://provider/<id>/...
QString sourceId(const QString &source)
{
    const QStringList parts = QUrl(source).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.first();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool spare = !args.removeAll(QStringLiteral("--no-spare"));
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: qalmor-online-bench [--no-spare] URL [ROUNDS]\n");
        return 2;
    }
    const QString url = args.at(0);
    const int rounds = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 5;
    QTemporaryDir dir;
    AppLocalizations::load(QStringLiteral("en"));
    QString error;
    BoxStore store;
    if (!store.initialise(dir.filePath(QStringLiteral("documents")), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (const char *name : {"settings", "mybooks", "favorites", "mycategory", "mycategory2", "bookmarks"})
        store.openBox(QString::fromLatin1(name));
    LibraryRecords records(store);
    DownloadManager downloads(records, store);
    downloads.setDocumentsFolder(dir.filePath(QStringLiteral("documents")));
    PdfViewerFromUrlState::setTemporaryFolder(dir.filePath(QStringLiteral("tmp")));
    QDir().mkpath(dir.filePath(QStringLiteral("tmp")));

    // The program starts a spare engine once its first frame is on screen; a reader takes it.
    PdfEngineProcess::keepSpareReady(spare);
    std::printf("%s\n", spare ? "a spare PDF engine waits before each round" : "no spare PDF engine");
    QList<double> firstPages, wholeBooks;
    for (int round = 0; round < rounds; ++round) {
        // The time a user takes to pick a book: the spare taken in the last round is replaced.
        waitUntil([] { return false; }, 400);
        PdfViewerFromUrlState reader;
        reader.useLibrary(&store, &downloads);
        reader.setRouteArgs({{QStringLiteral("url"), url}, {QStringLiteral("title"), QStringLiteral("Bench")},
                             {QStringLiteral("id"), QStringLiteral("bench%1").arg(round)}});
        QElapsedTimer clock;
        clock.start();
        reader.start();
        std::optional<QImage> drawn;
        QString how;
        // Page 1 from whichever comes first: the preview, or the book opened whole.
        if (!waitUntil([&] { return reader.hasPreview() || reader.documentOpen() || !reader.error().isEmpty(); }, 60000)
            || !reader.error().isEmpty()) {
            std::fprintf(stderr, "round %d: %s\n", round + 1, qPrintable(reader.error()));
            return 1;
        }
        auto keep = [&drawn](const QImage &image) {
            QMetaObject::invokeMethod(qApp, [&drawn, image] { drawn = image; }, Qt::QueuedConnection);
        };
        if (reader.hasPreview()) {
            how = QStringLiteral("preview");
            if (auto preview = FirstPagePreview::find(sourceId(reader.previewSource(pageWidth, 1, false))))
                preview->request(pageWidth, false, keep);
        } else {
            how = QStringLiteral("whole book");
            if (auto pages = PageRenderService::find(sourceId(reader.pageSource(0, pageWidth, 1, false))))
                pages->request({0, pageWidth, false, {}}, keep);
        }
        // The book may open whole before the preview has drawn page 1: the preview is then gone
        // and the page comes from the book.
        if (waitUntil([&drawn] { return drawn.has_value(); }, 60000) && drawn->isNull() && reader.documentOpen()) {
            drawn.reset();
            how = QStringLiteral("whole book, the preview too late");
            if (auto pages = PageRenderService::find(sourceId(reader.pageSource(0, pageWidth, 1, false))))
                pages->request({0, pageWidth, false, {}}, keep);
        }
        if (!waitUntil([&drawn] { return drawn.has_value(); }, 60000) || drawn->isNull()) {
            std::fprintf(stderr, "round %d: page 1 was not drawn (%s)\n", round + 1,
                         drawn ? "no image" : "no answer");
            return 1;
        }
        const double firstPage = clock.nsecsElapsed() / 1e6;
        if (!waitUntil([&] { return reader.documentOpen() || !reader.error().isEmpty(); }, 120000))
            return 1;
        const double whole = clock.nsecsElapsed() / 1e6;
        std::printf("round %d: page 1 after %8.1f ms (%s), book open after %8.1f ms\n", round + 1, firstPage,
                    qPrintable(how), whole);
        firstPages << firstPage;
        wholeBooks << whole;
    }
    std::printf("median: page 1 after %.1f ms, book open after %.1f ms\n", median(firstPages), median(wholeBooks));
    return 0;
}
