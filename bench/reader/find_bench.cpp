// Find in the book on a 1,000-page text PDF whose last page alone holds the word looked for,
// against `pdftotext FILE - | grep -c WORD` (poppler-utils) as the anchor:
//   1. time to the first hit shown, from page 1 (the hit is 999 pages away) and from 20 pages
//      before it (goal: 300 ms);
//   2. time to the whole count (goal: at most 1.5 x the anchor);
//   3. page turns while a search reads the book: a page rendered ahead and a page not yet
//      rendered (goal for the first: one frame, 16 ms);
//   4. the thumbnail grid: every page drawn 240 px wide, in order, with the resident memory
//      (goal: under 300 MB).
// Usage: qalmor-find-bench [--pages N] [--pdf FILE --word WORD]
#include "reader/bookfinder.h"
#include "reader/pagerenderservice.h"
#include "reader/pagetextsource.h"
#include "reader/pdfengineprocess.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

qint64 residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4 : -1;
}

// Processor time in milliseconds (user and system) of this process, or of its children that
// have been waited for.
double cpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Processor time in milliseconds of a running process (the PDF engine).
double processCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) * 1e3 / double(sysconf(_SC_CLK_TCK));
}

qint64 peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool writeBook(const QString &path, int pages, const QString &word)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QString sentence = QStringLiteral(
        "The reader opens the book at the page kept for it and turns the pages one after another; "
        "every page holds two columns worth of plain running text set in a serif face. ");
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Serif"), 10));
    doc.setTextWidth(painter.viewport().width());
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        QString html = QStringLiteral("<h3>Chapter %1</h3>").arg(i / 20 + 1);
        for (int p = 0; p < 9; ++p)
            html += QStringLiteral("<p>") + sentence.repeated(5) + QStringLiteral("</p>");
        if (i == pages - 1)
            html += QStringLiteral("<p>At last the %1 appears, and once more: %1.</p>").arg(word);
        html += QStringLiteral("<p align='center'>%1</p>").arg(i + 1);
        doc.setHtml(html);
        doc.drawContents(&painter);
    }
    return painter.end();
}

// Runs the event loop until `done` holds or the time runs out; milliseconds taken. The loop
// sleeps between events, as the program's own does: a loop that spins would take a core from
// the engine and count its own turns as the reader's processor time.
template <typename F>
double waitFor(F done, int timeoutMs = 600000)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick; // answers delivered from other threads by a callback, not an event, are seen here
    tick.start(1);
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return timer.nsecsElapsed() / 1e6;
}

struct Search {
    double foundMs = -1;    // the first hit known (its page read)
    double firstHitMs = -1; // and shown: its place on the page known
    double wholeMs = -1;
    int hits = 0;
};

Search search(const std::shared_ptr<PageTextSource> &text, int fromPage, const QString &word)
{
    BookFinder finder;
    bool shown = false;
    QObject::connect(&finder, &BookFinder::hitShown, [&] { shown = true; });
    QElapsedTimer timer;
    timer.start();
    Search result;
    QObject::connect(&finder, &BookFinder::resultsChanged, [&] {
        if (result.foundMs < 0 && finder.hitCount() > 0)
            result.foundMs = timer.nsecsElapsed() / 1e6;
    });
    finder.setSource(text);
    finder.setShownPage(fromPage);
    finder.openBar();
    finder.setQuery(word);
    waitFor([&] { return shown; });
    result.firstHitMs = timer.nsecsElapsed() / 1e6;
    waitFor([&] { return !finder.searching(); });
    result.wholeMs = timer.nsecsElapsed() / 1e6;
    result.hits = finder.hitCount();
    return result;
}

std::shared_ptr<PageRenderService> openService(const QString &pdf)
{
    auto service = PageRenderService::create();
    QEventLoop loop;
    QObject::connect(service.get(), &PageRenderService::opened, &loop, &QEventLoop::quit);
    QObject::connect(service.get(), &PageRenderService::openFailed, &loop, &QEventLoop::quit);
    service->open(pdf);
    loop.exec();
    service->waitUntilIdle();
    return service;
}

// Milliseconds from asking for a page to having it, the event loop running meanwhile.
double turnMs(PageRenderService &service, PageRenderService::Page page)
{
    std::mutex mutex;
    std::condition_variable cv;
    bool ready = false;
    QElapsedTimer timer;
    timer.start();
    service.request(page, [&](const QImage &) {
        std::lock_guard lock(mutex);
        ready = true;
        cv.notify_all();
    });
    waitFor([&] {
        std::lock_guard lock(mutex);
        return ready;
    });
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is known, also into a file
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption pagesOption("pages", "Pages in the generated book.", "N", "1000");
    const QCommandLineOption pdfOption("pdf", "Use this PDF instead of generating one.", "FILE");
    const QCommandLineOption wordOption("word", "The word looked for.", "WORD", "zanzibar");
    parser.addOptions({pagesOption, pdfOption, wordOption});
    parser.process(app);
    // As the program does: an engine started ahead for the next book opened.
    PdfEngineProcess::keepSpareReady(true);
    const int pages = parser.value(pagesOption).toInt();
    const QString word = parser.value(wordOption);
    QString pdf = parser.value(pdfOption);
    if (pdf.isEmpty()) {
        pdf = QStandardPaths::writableLocation(QStandardPaths::TempLocation)
            + QStringLiteral("/qalmor-find-book-%1.pdf").arg(pages);
        if (!QFileInfo::exists(pdf)) {
            std::printf("writing a %d-page text PDF to %s ...\n", pages, qPrintable(pdf));
            if (!writeBook(pdf, pages, word))
                return 1;
        }
    }
    std::printf("book: %s (%.1f MB), word \"%s\"\n", qPrintable(pdf), QFileInfo(pdf).size() / 1e6, qPrintable(word));

    // The anchor: poppler's text extraction and a count of the lines holding the word.
    QElapsedTimer anchorTimer;
    anchorTimer.start();
    const double anchorCpuBefore = cpuMs(RUSAGE_CHILDREN);
    QProcess anchor;
    anchor.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("pdftotext \"$0\" - | grep -c \"$1\""), pdf, word});
    anchor.waitForFinished(-1);
    const double anchorMs = anchorTimer.nsecsElapsed() / 1e6;
    const double anchorCpu = cpuMs(RUSAGE_CHILDREN) - anchorCpuBefore;
    std::printf("anchor pdftotext | grep -c: %.0f ms, %s lines\n", anchorMs, anchor.readAllStandardOutput().trimmed().constData());

    {
        auto service = openService(pdf);
        const int count = service->pageCount();
        const double readerCpuBefore = cpuMs(RUSAGE_SELF);
        const double engineCpuBefore = processCpuMs(service->enginePid());
        const Search far = search(PageTextSource::of(service), 0, word);
        const double readerCpu = cpuMs(RUSAGE_SELF) - readerCpuBefore;
        // The second engine for text starts during the search and still runs (it stops when idle).
        const double engineCpu = processCpuMs(service->enginePid()) - engineCpuBefore + processCpuMs(service->textEnginePid());
        const double cpu = readerCpu + engineCpu;
        std::printf("from page 1: first hit %.0f ms (%d pages away), whole count %.0f ms, %d hits; whole / anchor = %.2f (goal: at most 1.5)\n",
                    far.firstHitMs, count - 1, far.wholeMs, far.hits, far.wholeMs / anchorMs);
        // On a busy machine the wall times above depend on what else runs; processor time less so.
        std::printf("  processor time: whole count %.0f ms (engine %.0f, reader %.0f), anchor %.0f ms; ratio %.2f\n", cpu,
                    engineCpu, readerCpu, anchorCpu, anchorCpu > 0 ? cpu / anchorCpu : 0.0);
    }
    {
        // A fresh document: nothing read yet, the hit 20 pages after the page shown.
        auto service = openService(pdf);
        const int count = service->pageCount();
        const int from = std::max(0, count - 21);
        const Search near = search(PageTextSource::of(service), from, word);
        // For scale on a busy machine: poppler's extraction of the same pages.
        QElapsedTimer pagesTimer;
        pagesTimer.start();
        QProcess pages;
        pages.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(from + 1), QStringLiteral("-l"),
                                                  QString::number(count), pdf, QStringLiteral("/dev/null")});
        pages.waitForFinished(-1);
        std::printf("from page %d: first hit %.0f ms (goal: 300 ms within 20 pages; found at %.0f ms); pdftotext of pages %d-%d: %.0f ms\n",
                    from + 1, near.firstHitMs, near.foundMs, from + 1, count, pagesTimer.nsecsElapsed() / 1e6);
    }
    {
        // Page turns while a search reads the book.
        auto service = openService(pdf);
        const int width = 1240; // A4 at 150 dpi
        service->prefetch({10, width, false});
        service->waitUntilIdle();
        BookFinder finder;
        finder.setSource(PageTextSource::of(service));
        finder.openBar();
        finder.setQuery(word);
        waitFor([&] { return finder.pagesSearched() > 50; });
        const double ahead = turnMs(*service, {10, width, false});
        const double fresh = turnMs(*service, {500, width, false});
        const int searched = finder.pagesSearched();
        std::printf("page turn during a search (at page %d of the search): rendered ahead %.2f ms (goal: 16 ms), "
                    "not yet rendered %.1f ms\n", searched, ahead, fresh);
        QElapsedTimer alone;
        alone.start();
        turnMs(*service, {501, width, false});
        std::printf("  for scale, a page not yet rendered while the search still runs: %.1f ms\n", alone.nsecsElapsed() / 1e6);
    }
    {
        // The thumbnail grid scrolled through the whole book.
        auto service = openService(pdf);
        const qint64 before = residentKiB();
        QElapsedTimer timer;
        timer.start();
        std::vector<std::pair<int, qint64>> resident;
        for (int i = 0; i < service->pageCount(); ++i) {
            turnMs(*service, {i, 240, false});
            if (i + 1 == 100 || i + 1 == 500 || i + 1 == service->pageCount())
                resident.push_back({i + 1, residentKiB()});
        }
        std::printf("thumbnails of %d pages, 240 px wide: %.1f ms each; resident before %.0f MB;", service->pageCount(),
                    timer.nsecsElapsed() / 1e6 / service->pageCount(), before / 1024.0);
        for (const auto &[page, kib] : resident)
            std::printf(" after %d: %.0f MB;", page, kib / 1024.0);
        std::printf(" peak %.0f MB (goal: under 300 MB)\n", peakKiB() / 1024.0);
    }
    return 0;
}
