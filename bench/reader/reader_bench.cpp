// The reader's page rendering against mutool draw (MuPDF, RGB) and pdftoppm (poppler), all at
// the same pixel width:
//   1. time to the first page of each book: open + render page 1 (median of several runs),
//      as a table with one row per book and the median and largest ratio; by default a
//      generated 1,500-page text book with an outline and links;
//   2. time per page while paging through the first book (or every book, --page-all): each
//      page rendered once, in order, as the reader does (the service renders the next page ahead);
//   3. a page turn to a page rendered ahead: time from asking to having the image;
//   4. peak memory of this process and of the PDF engine process while paging through all
//      pages, with the resident size after 50, 250, 500 and all pages to show it stays flat.
// The tools are timed as whole processes writing PPM (no compression), which includes their
// start-up. Ours includes the engine process's start unless a spare engine waits, as it does
// in the program (started after its first frame, and again each time a reader takes it): the
// first-page runs are made both ways. Usage:
//   qalmor-reader-bench [--pages N] [--dpi D] [--runs R] [--pdf FILE]... [--skip-tools]
//                       [--first-page-only] [--page-all]
#include "reader/pagerenderservice.h"
#include "reader/pdfengineprocess.h"
#include "reader/pagetiles.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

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

// A long text book written object by object (QPdfWriter writes no outline): A4 pages of
// running text in Times (flate-compressed content streams), a contents page whose lines link to
// the chapters, an outline of 75 chapters with two sections each, and on every page a link to
// the next chapter and one to a web page, as typeset manuals have.
QByteArray deflated(const QByteArray &data)
{
    return qCompress(data, 6).mid(4); // qCompress puts the length before the zlib stream
}

bool writeTextBook(const QString &path, int pages)
{
    const int perChapter = 20;
    const int chapters = (pages - 1 + perChapter - 1) / perChapter;
    // Objects: 1 catalogue, 2 page tree, 3 outline root, 4 and 5 fonts, then a page and its
    // contents for every page, then three outline entries per chapter.
    const int firstPage = 6;
    auto pageObject = [&](int page) { return firstPage + 2 * page; };
    const int firstEntry = firstPage + 2 * pages;
    auto entryObject = [&](int chapter, int part) { return firstEntry + 3 * chapter + part; };
    auto chapterStart = [&](int chapter) { return std::min(pages - 1, 1 + chapter * perChapter); };
    auto ref = [](int object) { return QByteArray::number(object) + " 0 R"; };
    auto dest = [&](int page, int top) {
        return "[" + ref(pageObject(page)) + " /XYZ 0 " + QByteArray::number(top) + " null]";
    };

    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R /PageMode /UseOutlines >>";
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += ref(pageObject(i)) + " ";
    objects << "<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "] >>";
    objects << "<< /Type /Outlines /First " + ref(entryObject(0, 0)) + " /Last " + ref(entryObject(chapters - 1, 0))
            + " /Count " + QByteArray::number(chapters) + " >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold /Encoding /WinAnsiEncoding >>";

    const QByteArray words = "the reader opens the book at the page kept for it and turns the pages one after "
                             "another while every page holds plain running text set in a serif face with "
                             "numbers such as 1024 and 3.14 and words in italics and bold ";
    for (int i = 0; i < pages; ++i) {
        QByteArray content = "BT /F2 16 Tf 72 780 Td (";
        QByteArray annots;
        auto link = [&](int y, const QByteArray &action) {
            annots += "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [72 " + QByteArray::number(y - 3) + " 523 "
                + QByteArray::number(y + 11) + "] " + action + " >> ";
        };
        if (i == 0) {
            content += "Contents) Tj /F1 11 Tf 0 -24 Td 13.5 TL";
            for (int c = 0; c < chapters; ++c) {
                const int y = 756 - 13 * c / 1;
                if (y < 60)
                    break;
                content += " (Chapter " + QByteArray::number(c + 1) + " .......... " + QByteArray::number(chapterStart(c) + 1)
                    + ") Tj 0 -13 Td";
                link(y, "/Dest " + dest(chapterStart(c), 842));
            }
            content += " ET";
        } else {
            const int chapter = (i - 1) / perChapter;
            content += "Chapter " + QByteArray::number(chapter + 1) + ", page " + QByteArray::number(i + 1)
                + ") Tj /F1 10 Tf 0 -28 Td 12.2 TL";
            for (int line = 0; line < 54; ++line) {
                const int from = (i * 7 + line * 13) % 90;
                content += " (" + words.mid(from, 92) + ") '";
            }
            content += " ET";
            if (chapter + 1 < chapters)
                link(780, "/Dest " + dest(chapterStart(chapter + 1), 842));
            link(60, "/A << /S /URI /URI (https://example.org/book/page" + QByteArray::number(i + 1) + ") >>");
            content += " BT /F1 9 Tf 290 48 Td (" + QByteArray::number(i + 1) + ") Tj ET";
        }
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R /F2 5 0 R >> >>"
                       " /Contents " + ref(pageObject(i) + 1) + " /Annots [" + annots + "] >>";
        const QByteArray packed = deflated(content);
        objects << "<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed
                + "\nendstream";
    }
    for (int c = 0; c < chapters; ++c) {
        const int self = entryObject(c, 0);
        QByteArray chapter = "<< /Title (Chapter " + QByteArray::number(c + 1) + ") /Parent 3 0 R /Dest "
            + dest(chapterStart(c), 842) + " /First " + ref(self + 1) + " /Last " + ref(self + 2) + " /Count -2";
        if (c > 0)
            chapter += " /Prev " + ref(entryObject(c - 1, 0));
        if (c + 1 < chapters)
            chapter += " /Next " + ref(entryObject(c + 1, 0));
        objects << chapter + " >>";
        for (int part = 1; part <= 2; ++part) {
            const int page = std::min(pages - 1, chapterStart(c) + (part - 1) * perChapter / 2);
            objects << "<< /Title (Section " + QByteArray::number(c + 1) + "." + QByteArray::number(part) + ") /Parent "
                    + ref(self) + " /Dest " + dest(page, 600) + (part == 1 ? " /Next " + ref(self + 2) : " /Prev " + ref(self + 1))
                    + " >>";
        }
    }

    QByteArray out = "%PDF-1.6\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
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

// Opens a fresh service and renders page 1; milliseconds from the start. With `spare`, a spare
// engine is started first and given the time a user takes to pick a book, as in the program.
double firstPageMs(const QString &pdf, int pixelWidth, bool spare)
{
    PdfEngineProcess::keepSpareReady(spare);
    if (spare)
        QThread::msleep(400);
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
    std::printf("  run%s: open %.1f ms, page 1 ready at %.1f ms\n", spare ? " (spare engine)" : "", openMs, ms);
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

// A reference renderer, scaled to the same pixel width as ours, writing PPM in RGB (mutool
// draws greyscale unless told -c rgb; pdftoppm renders at the page's own size unless scaled).
struct Tool {
    QString name;
    QString program;
    QStringList pages(const QString &pdf, int width, int first, int last) const
    {
        if (program == QLatin1String("mutool"))
            return {"draw", "-q", "-c", "rgb", "-w", QString::number(width), "-F", "pnm", "-o", "/dev/null", pdf,
                    first == last ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(last)};
        return {"-scale-to-x", QString::number(width), "-scale-to-y", "-1", "-f", QString::number(first), "-l",
                QString::number(last), pdf};
    }
};

std::vector<Tool> findTools()
{
    std::vector<Tool> tools;
    if (!QStandardPaths::findExecutable("mutool").isEmpty())
        tools.push_back({"mutool draw -c rgb", "mutool"});
    if (!QStandardPaths::findExecutable("pdftoppm").isEmpty())
        tools.push_back({"pdftoppm -scale-to-x", "pdftoppm"});
    return tools;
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

// The peak resident size of a running process (VmHWM), in KiB.
qint64 processPeakKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Pages through a whole book as the reader does and prints the figures; the largest resident
// size seen while paging, in KiB.
qint64 pageThrough(const QString &pdf, int pixelWidth, const std::vector<Tool> &tools)
{
    auto service = PageRenderService::create();
    {
        QEventLoop loop;
        QObject::connect(service.get(), &PageRenderService::opened, &loop, &QEventLoop::quit);
        QObject::connect(service.get(), &PageRenderService::openFailed, &loop, &QEventLoop::quit);
        service->open(pdf);
        loop.exec();
    }
    const int count = service->pageCount();
    Waiter waiter;
    std::vector<double> turnMs;
    QElapsedTimer total;
    total.start();
    double renderMs = 0;
    qint64 largest = 0;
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
        const qint64 now = residentKiB();
        largest = std::max(largest, now);
        if (i + 1 == 50 || i + 1 == 250 || i + 1 == 500 || i + 1 == count)
            resident.push_back({i + 1, now});
    }
    std::printf("\n%s: paging through %d pages: qalmor %.1f ms per page (%.1f s in all)\n",
                qPrintable(QFileInfo(pdf).fileName()), count, renderMs / count, total.nsecsElapsed() / 1e9);
    std::printf("page turn to a page rendered ahead (%zu turns): median %.3f ms, max %.3f ms (goal: one frame, 16 ms)\n",
                turnMs.size(), median(turnMs), turnMs.empty() ? 0 : *std::max_element(turnMs.begin(), turnMs.end()));
    std::printf("memory: resident after pages");
    for (const auto &[page, kib] : resident)
        std::printf(" %d: %.0f MB;", page, kib / 1024.0);
    std::printf(" largest %.0f MB (goal: under 300 MB)\n", largest / 1024.0);
    std::printf("render cache held at the end: %.0f MB; PDF engine process peak %.0f MB\n",
                service->cachedBytes() / 1048576.0, processPeakKiB(service->enginePid()) / 1024.0);
    service.reset();
    for (const Tool &tool : tools) {
        const double theirs = runToolMs(tool.program, tool.pages(pdf, pixelWidth, 1, count));
        std::printf("paging through %d pages: %s %.1f ms per page\n", count, qPrintable(tool.name), theirs / count);
    }
    return largest;
}

// Zooms a page of a view 1600 × 1000 px in steps from 1× to 5×, asking for what the reader's
// view asks for: the whole page up to PageTiles::wholePageMaxPixels and the tiles of the part in
// view above it, or (`whole`, as the view did before tiles) the whole page at every zoom, up to
// the render service's widest page. Prints the time to the pictures and the resident size.
void zoomThrough(const QString &pdf, bool whole)
{
    auto service = PageRenderService::create();
    {
        QEventLoop loop;
        QObject::connect(service.get(), &PageRenderService::opened, &loop, &QEventLoop::quit);
        service->open(pdf);
        loop.exec();
    }
    const QSizeF view(1600, 1000);
    const int index = std::min(10, service->pageCount() - 1);
    std::printf("\nzoom of page %d in a view 1600 x 1000 px, %s:\n", index + 1,
                whole ? "whole pages (before tiles)" : "whole page up to 2048 px, then tiles of the part in view");
    std::printf("| zoom | page width (px) | images | pictures ready (ms) | resident after (MB) |\n|---|---|---|---|---|\n");
    for (double zoom : {1.0, 1.25, 1.5625, 2.0, 2.5, 3.0, 4.0, 5.0}) {
        const int width = qRound(view.width() * zoom);
        const QSizeF points = service->pagePointSizes().value(index);
        const int height = points.width() > 0 ? qRound(width * points.height() / points.width()) : width;
        std::vector<PageRenderService::Page> wanted;
        if (whole) {
            wanted.push_back({index, std::min(width, int(PageRenderService::maxPixelWidth)), false});
        } else {
            wanted.push_back({index, PageTiles::wholePageWidth(width), false});
            // The view stands at the middle of the page's width, a third down.
            const QRectF seen(std::max(0.0, (width - view.width()) / 2), height / 3.0, view.width(), view.height());
            for (int slot = 0; slot < PageTiles::slotCount(width, view); ++slot) {
                const QRect tile = PageTiles::tile(slot, width, height, view, seen);
                if (!tile.isEmpty())
                    wanted.push_back({index, width, false, tile});
            }
        }
        QElapsedTimer timer;
        timer.start();
        std::vector<std::unique_ptr<Waiter>> waiters;
        for (const PageRenderService::Page &page : wanted) {
            waiters.push_back(std::make_unique<Waiter>());
            service->request(page, waiters.back()->callback());
        }
        for (auto &waiter : waiters)
            waiter->wait();
        const double ms = timer.nsecsElapsed() / 1e6;
        service->waitUntilIdle(); // the neighbours rendered ahead
        std::printf("| %.2f | %d | %zu | %.1f | %.0f |\n", zoom, width, wanted.size(), ms, residentKiB() / 1024.0);
        std::fflush(stdout);
    }
    std::printf("peak resident while zooming: %.0f MB (goal: at most 300 MB at any zoom); PDF engine peak %.0f MB\n",
                peakKiB() / 1024.0, processPeakKiB(service->enginePid()) / 1024.0);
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
    const QCommandLineOption pageAllOption("page-all", "Page through every book, not only the first.");
    const QCommandLineOption zoomOption("zoom-only", "Only zoom a page of the first book from 1x to 5x in a 1600 px view.");
    const QCommandLineOption zoomWholeOption("zoom-whole", "With --zoom-only: whole pages at every zoom, as before tiles.");
    parser.addOptions({pagesOption, dpiOption, runsOption, pdfOption, skipToolsOption, firstPageOnlyOption, pageAllOption,
                       zoomOption, zoomWholeOption});
    parser.process(app);
    const int pages = parser.value(pagesOption).toInt();
    const int dpi = parser.value(dpiOption).toInt();
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QStringList pdfs = parser.values(pdfOption);
    if (pdfs.isEmpty()) {
        const QString pdf = QStandardPaths::writableLocation(QStandardPaths::TempLocation)
            + QStringLiteral("/qalmor-bench-outlined-book-%1.pdf").arg(pages);
        if (!QFileInfo::exists(pdf)) {
            std::printf("writing a %d-page text PDF with an outline and links to %s ...\n", pages, qPrintable(pdf));
            if (!writeTextBook(pdf, pages))
                return 1;
        }
        pdfs << pdf;
    }
    // A4 at the given resolution: the width in pixels every renderer produces.
    const int pixelWidth = qRound(210.0 / 25.4 * dpi);
    const std::vector<Tool> tools = parser.isSet(skipToolsOption) ? std::vector<Tool>{} : findTools();
    std::printf("%d px wide (%d dpi on A4); references:", pixelWidth, dpi);
    for (const Tool &tool : tools)
        std::printf(" %s;", qPrintable(tool.name));
    std::printf("\n");

    if (parser.isSet(zoomOption)) {
        zoomThrough(pdfs.constFirst(), parser.isSet(zoomWholeOption));
        return 0;
    }

    // 1. First page of each book: ours with a spare engine waiting (as in the program), ours
    // starting the engine, and each tool.
    std::printf("\n| Book | Pages | MB | qalmor (ms) | qalmor, no spare engine (ms) |");
    for (const Tool &tool : tools)
        std::printf(" %s (ms) | ratio |", qPrintable(tool.name));
    std::printf("\n|---|---|---|---|---|%s\n", QByteArray("---|---|").repeated(qsizetype(tools.size())).constData());
    std::vector<std::vector<double>> ratios(tools.size());
    for (const QString &pdf : pdfs) {
        std::vector<double> ours, cold;
        for (int i = 0; i < runs; ++i) {
            cold.push_back(firstPageMs(pdf, pixelWidth, false));
            ours.push_back(firstPageMs(pdf, pixelWidth, true));
        }
        PdfEngineProcess::keepSpareReady(false);
        std::printf("| %s | %d | %.1f | %.1f | %.1f |", qPrintable(QFileInfo(pdf).fileName()), pageCountOf(pdf),
                    QFileInfo(pdf).size() / 1e6, median(ours), median(cold));
        for (size_t t = 0; t < tools.size(); ++t) {
            std::vector<double> theirs;
            for (int i = 0; i < runs; ++i)
                theirs.push_back(runToolMs(tools[t].program, tools[t].pages(pdf, pixelWidth, 1, 1)));
            ratios[t].push_back(median(ours) / median(theirs));
            std::printf(" %.1f | %.2f |", median(theirs), ratios[t].back());
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    for (size_t t = 0; t < tools.size(); ++t)
        std::printf("first page, qalmor / %s: median %.2f, max %.2f over %zu books (goal against mutool: median at "
                    "most 1.2, every book at most 1.5)\n",
                    qPrintable(tools[t].name), median(ratios[t]), *std::max_element(ratios[t].begin(), ratios[t].end()),
                    ratios[t].size());
    if (parser.isSet(firstPageOnlyOption))
        return 0;

    // 2.-4. Paging through whole books as the reader does: the shown page is asked for, the
    // service renders the next one ahead while the page is "read".
    const qint64 baseline = residentKiB();
    std::printf("\nresident before paging: %.0f MB\n", baseline / 1024.0);
    const QStringList paged = parser.isSet(pageAllOption) ? pdfs : QStringList{pdfs.constFirst()};
    for (const QString &pdf : paged)
        pageThrough(pdf, pixelWidth, parser.isSet(pageAllOption) ? std::vector<Tool>{} : tools);
    std::printf("peak resident of the bench process: %.0f MB\n", peakKiB() / 1024.0);
    return 0;
}
