// The reader's page rendering against mutool draw (MuPDF, RGB) or, when it is not installed,
// pdftoppm (poppler), at the same pixel width:
//   1. time to the first page of each book: open + render page 1 (median of several runs),
//      as a table with one row per book; by default a generated 1,500-page text book;
//   2. time per page while paging through the first book: each page rendered once, in order,
//      as the reader does (the service renders the next page ahead);
//   3. a page turn to a page rendered ahead: time from asking to having the image;
//   4. peak memory of this process and of the PDF engine process while paging through all
//      pages, with the resident size after 50, 250, 500 and all pages to show it stays flat.
// The tools are timed as whole processes writing PPM (no compression), which includes their
// start-up; so are our figures, which include starting the engine process. Usage:
//   qalmor-reader-bench [--pages N] [--dpi D] [--runs R] [--pdf FILE]... [--skip-tools] [--first-page-only]
#include "reader/pagerenderservice.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>

#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

qint64 residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4 : -1;
}

qint64 peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A text book: A4 pages of running text, as a scanned-free e-book has.
bool writeTextBook(const QString &path, int pages)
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
        html += QStringLiteral("<p align='center'>%1</p>").arg(i + 1);
        doc.setHtml(html);
        doc.drawContents(&painter);
    }
    return painter.end();
}

struct Waiter {
    std::mutex mutex;
    std::condition_variable done;
    QImage image;
    bool ready = false;
    PageRenderService::Done callback()
    {
        return [this](const QImage &i) {
            std::lock_guard lock(mutex);
            image = i;
            ready = true;
            done.notify_all();
        };
    }
    QImage wait()
    {
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return ready; });
        ready = false;
        return image;
    }
};

// Opens a fresh service and renders page 1; milliseconds from the start.
double firstPageMs(const QString &pdf, int pixelWidth)
{
    QElapsedTimer timer;
    timer.start();
    auto service = PageRenderService::create();
    Waiter waiter;
    QEventLoop loop;
    QObject::connect(service.get(), &PageRenderService::opened, &loop, &QEventLoop::quit);
    QObject::connect(service.get(), &PageRenderService::openFailed, &loop, &QEventLoop::quit);
    service->open(pdf);
    // The reader asks for page 1 as soon as the document reports its pages.
    loop.exec();
    const double openMs = timer.nsecsElapsed() / 1e6;
    service->request({0, pixelWidth, false}, waiter.callback());
    const QImage image = waiter.wait();
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("  run: open %.1f ms, page 1 ready at %.1f ms\n", openMs, ms);
    if (image.isNull())
        std::fprintf(stderr, "page 1 did not render\n");
    return ms;
}

double runToolMs(const QString &program, const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    // Pages go to the null device: the figures are rendering and format conversion, not disk.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

// The reference renderer: mutool draw in RGB when installed, else pdftoppm; both scaled to
// the same pixel width as ours.
struct Tool {
    QString name;
    QString program;
    QStringList firstPage(const QString &pdf, int width) const
    {
        if (program == QLatin1String("mutool"))
            return {"draw", "-q", "-c", "rgb", "-w", QString::number(width), "-F", "pnm", "-o", "/dev/null", pdf, "1"};
        return {"-scale-to-x", QString::number(width), "-scale-to-y", "-1", "-f", "1", "-l", "1", pdf};
    }
    QStringList allPages(const QString &pdf, int width, int count) const
    {
        if (program == QLatin1String("mutool"))
            return {"draw", "-q", "-c", "rgb", "-w", QString::number(width), "-F", "pnm", "-o", "/dev/null", pdf,
                    QStringLiteral("1-%1").arg(count)};
        return {"-scale-to-x", QString::number(width), "-scale-to-y", "-1", "-f", "1", "-l", QString::number(count), pdf};
    }
};

std::optional<Tool> findTool()
{
    if (!QStandardPaths::findExecutable("mutool").isEmpty())
        return Tool{"mutool draw -c rgb", "mutool"};
    if (!QStandardPaths::findExecutable("pdftoppm").isEmpty())
        return Tool{"pdftoppm", "pdftoppm"};
    return std::nullopt;
}

int pageCountOf(const QString &pdf)
{
    auto service = PageRenderService::create();
    QEventLoop loop;
    QObject::connect(service.get(), &PageRenderService::opened, &loop, &QEventLoop::quit);
    QObject::connect(service.get(), &PageRenderService::openFailed, &loop, &QEventLoop::quit);
    service->open(pdf);
    loop.exec();
    return service->pageCount();
}

qint64 childPeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption pagesOption("pages", "Pages in the generated book.", "N", "1500");
    const QCommandLineOption dpiOption("dpi", "Resolution of every render (on an A4 width).", "D", "150");
    const QCommandLineOption runsOption("runs", "Runs of the first-page measurements.", "R", "5");
    const QCommandLineOption pdfOption("pdf", "Use this PDF instead of generating one (may be repeated).", "FILE");
    const QCommandLineOption skipToolsOption("skip-tools", "Measure only this program.");
    const QCommandLineOption firstPageOnlyOption("first-page-only", "Only the first-page table.");
    parser.addOptions({pagesOption, dpiOption, runsOption, pdfOption, skipToolsOption, firstPageOnlyOption});
    parser.process(app);
    const int pages = parser.value(pagesOption).toInt();
    const int dpi = parser.value(dpiOption).toInt();
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QStringList pdfs = parser.values(pdfOption);
    if (pdfs.isEmpty()) {
        const QString pdf = QStandardPaths::writableLocation(QStandardPaths::TempLocation)
            + QStringLiteral("/qalmor-bench-book-%1.pdf").arg(pages);
        if (!QFileInfo::exists(pdf)) {
            std::printf("writing a %d-page text PDF to %s ...\n", pages, qPrintable(pdf));
            if (!writeTextBook(pdf, pages))
                return 1;
        }
        pdfs << pdf;
    }
    // A4 at the given resolution: the width in pixels every renderer produces.
    const int pixelWidth = qRound(210.0 / 25.4 * dpi);
    const std::optional<Tool> tool = parser.isSet(skipToolsOption) ? std::nullopt : findTool();
    std::printf("%d px wide (%d dpi on A4); reference: %s\n", pixelWidth, dpi,
                tool ? qPrintable(tool->name) : "none");

    const qint64 baseline = residentKiB();

    // 1. First page of each book.
    std::printf("\n| Book | Pages | MB | qalmor first page (ms) | %s (ms) | ratio |\n|---|---|---|---|---|---|\n",
                tool ? qPrintable(tool->name) : "tool");
    std::vector<double> ratios;
    for (const QString &pdf : pdfs) {
        std::vector<double> ours, theirs;
        for (int i = 0; i < runs; ++i)
            ours.push_back(firstPageMs(pdf, pixelWidth));
        for (int i = 0; tool && i < runs; ++i)
            theirs.push_back(runToolMs(tool->program, tool->firstPage(pdf, pixelWidth)));
        const double ratio = tool ? median(ours) / median(theirs) : 0;
        if (tool)
            ratios.push_back(ratio);
        std::printf("| %s | %d | %.1f | %.1f | %.1f | %.2f |\n", qPrintable(QFileInfo(pdf).fileName()), pageCountOf(pdf),
                    QFileInfo(pdf).size() / 1e6, median(ours), tool ? median(theirs) : 0.0, ratio);
    }
    if (!ratios.empty())
        std::printf("first page, qalmor / %s: median %.2f, max %.2f (goal: median at most 1.2, every book at most 1.5)\n",
                    qPrintable(tool->name), median(ratios), *std::max_element(ratios.begin(), ratios.end()));
    if (parser.isSet(firstPageOnlyOption))
        return 0;

    // 2.-4. Paging through the whole first book as the reader does: the shown page is asked
    // for, the service renders the next one ahead while the page is "read".
    const QString pdf = pdfs.constFirst();
    auto service = PageRenderService::create();
    {
        QEventLoop loop;
        QObject::connect(service.get(), &PageRenderService::opened, &loop, &QEventLoop::quit);
        service->open(pdf);
        loop.exec();
    }
    const int count = service->pageCount();
    Waiter waiter;
    std::vector<double> turnMs;
    QElapsedTimer total;
    total.start();
    double renderMs = 0;
    std::vector<std::pair<int, qint64>> resident;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer turn;
        turn.start();
        const bool ahead = !service->cached({i, pixelWidth, false}).isNull();
        service->request({i, pixelWidth, false}, waiter.callback());
        waiter.wait();
        const double ms = turn.nsecsElapsed() / 1e6;
        if (ahead)
            turnMs.push_back(ms);
        // "Reading" the page: the next one is rendered meanwhile.
        QElapsedTimer render;
        render.start();
        service->waitUntilIdle();
        renderMs += render.nsecsElapsed() / 1e6 + (ahead ? 0 : ms);
        if (i + 1 == 50 || i + 1 == 250 || i + 1 == 500 || i + 1 == count)
            resident.push_back({i + 1, residentKiB()});
    }
    std::printf("\npaging through %d pages: qalmor %.1f ms per page (%.1f s in all)\n", count, renderMs / count,
                total.nsecsElapsed() / 1e9);
    std::printf("page turn to a page rendered ahead (%zu turns): median %.3f ms, max %.3f ms (goal: one frame, 16 ms)\n",
                turnMs.size(), median(turnMs), turnMs.empty() ? 0 : *std::max_element(turnMs.begin(), turnMs.end()));
    std::printf("memory: resident at start %.0f MB; after pages", baseline / 1024.0);
    for (const auto &[page, kib] : resident)
        std::printf(" %d: %.0f MB;", page, kib / 1024.0);
    std::printf(" peak %.0f MB (goal: under 300 MB)\n", peakKiB() / 1024.0);
    std::printf("render cache held at the end: %.0f MB\n", service->cachedBytes() / 1048576.0);
    service.reset(); // the engine is reaped: its peak is now counted
    std::printf("PDF engine process: peak %.0f MB\n", childPeakKiB() / 1024.0);

    if (tool) {
        const double theirs = runToolMs(tool->program, tool->allPages(pdf, pixelWidth, count));
        std::printf("paging through %d pages: %s %.1f ms per page\n", count, qPrintable(tool->name), theirs / count);
    }
    return 0;
}
