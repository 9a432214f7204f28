// The page render service against its PDF engine process: hostile files end in a failure or a
// page, never a hang or a grown program; a stuck engine never holds up closing the reader; a
// dead or stalled engine is replaced; the engines are bounded; the document's text, selection
// and outline come back from the engine.
#include "handmadepdf.h"
#include "testpdf.h"

#include "reader/pagerenderservice.h"
#include "reader/pdfengineprocess.h"
#include "pdfengine/pagememory.h"
#include "pdfengine/pdfengineprotocol.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>

namespace {

// Holds what a callback on the render thread delivers, for the test's thread to look at.
template<typename T>
struct Answer {
    std::mutex mutex;
    std::optional<T> value;
    bool arrived()
    {
        std::lock_guard lock(mutex);
        return value.has_value();
    }
    T get()
    {
        std::lock_guard lock(mutex);
        return *value;
    }
    std::function<void(T)> callback()
    {
        return [this](T v) {
            std::lock_guard lock(mutex);
            value = std::move(v);
        };
    }
};

bool processExists(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// A process that has ended and waits for its parent to reap it.
bool isZombie(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName > 0 && line.mid(afterName + 2, 1) == "Z";
}

// Bytes the system holds for a file a process has open, as descriptor `fd`.
qint64 allocatedBytes(qint64 pid, int fd)
{
    struct stat info {};
    const QByteArray path = QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd).toLocal8Bit();
    return ::stat(path.constData(), &info) == 0 ? qint64(info.st_blocks) * 512 : -1;
}

qint64 peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Rows for questions asked of an engine that keeps the book open and of one that opens it afresh
// after every request (as it does past its cache bound).
void booksOpenedAfresh()
{
    QTest::addColumn<bool>("afresh");
    QTest::newRow("the book kept open") << false;
    QTest::newRow("the book opened afresh after every request") << true;
}

void useEnginesThatOpenAfresh(const PdfEngineProcess::Limits &defaults)
{
    QFETCH(bool, afresh);
    PdfEngineProcess::Limits limits = defaults;
    limits.cacheGrowthBytes = afresh ? 0 : defaults.cacheGrowthBytes;
    PdfEngineProcess::setDefaultLimits(limits);
}

} // namespace

class TestPdfEngine : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString tenPages;
    PdfEngineProcess::Limits defaults;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    std::shared_ptr<PageRenderService> openedService(const QString &path)
    {
        auto service = PageRenderService::create();
        QSignalSpy spy(service.get(), &PageRenderService::opened);
        service->open(path);
        if (!spy.wait(60000) && spy.isEmpty())
            return {};
        return service;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY2(!PdfEngineProcess::executablePath().isEmpty(), "qalmor-pdf-engine not found");
        tenPages = dir.filePath("ten.pdf");
        QVERIFY(TestPdf::writeMarkedPdf(tenPages, 10));
        defaults = PdfEngineProcess::defaultLimits();
    }

    void cleanup() { PdfEngineProcess::setDefaultLimits(defaults); }

    // A rendered page leaves the paper transparent: it is shown as painted over white (and
    // inverted for dark pages), whatever form the engine hands its pixels over in.
    void pagesAreFlattenedOnWhite_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<bool>("dark");
        for (bool dark : {false, true}) {
            const char *shade = dark ? "dark" : "light";
            QTest::addRow("ARGB32, %s", shade) << QImage::Format_ARGB32 << dark;
            QTest::addRow("ARGB32 premultiplied, %s", shade) << QImage::Format_ARGB32_Premultiplied << dark;
            QTest::addRow("RGB32, %s", shade) << QImage::Format_RGB32 << dark;
            QTest::addRow("RGBA8888, %s", shade) << QImage::Format_RGBA8888 << dark;
        }
    }

    void pagesAreFlattenedOnWhite()
    {
        QFETCH(QImage::Format, format);
        QFETCH(bool, dark);
        // Paper, ink, and the soft edges between them.
        const QList<QColor> colours{QColor(0, 0, 0, 0),       QColor(20, 40, 200, 255), QColor(200, 30, 40, 128),
                                    QColor(0, 0, 0, 1),       QColor(255, 255, 255, 77), QColor(10, 250, 90, 254)};
        QImage rendered(int(colours.size()), 3, format);
        for (int x = 0; x < colours.size(); ++x)
            for (int y = 0; y < rendered.height(); ++y)
                rendered.setPixelColor(x, y, colours.at(x));
        QImage expected(rendered.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            painter.drawImage(0, 0, rendered);
        }
        if (dark)
            expected.invertPixels(QImage::InvertRgb);

        const QImage handedIn = rendered.copy();
        const QImage page = PageRenderService::flattenOnWhite(rendered, dark);
        QCOMPARE(page.format(), QImage::Format_RGB32);
        QCOMPARE(page.size(), rendered.size());
        for (int x = 0; x < page.width(); ++x) {
            for (int y = 0; y < page.height(); ++y) {
                QVERIFY2(TestPdf::near(page.pixelColor(x, y), expected.pixelColor(x, y), 1),
                         qPrintable(QStringLiteral("pixel %1: %2, painted %3")
                                        .arg(x)
                                        .arg(page.pixelColor(x, y).name(), expected.pixelColor(x, y).name())));
                QCOMPARE(qAlpha(page.pixel(x, y)), 255);
            }
        }
        // Flattened in place only when nobody else holds the pixels.
        QCOMPARE(rendered, handedIn);
    }

    void hostileFilesEndInAFailureOrAPage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("page tree listing itself, a million pages") << HandmadePdf::selfListingPageTree();
        QTest::newRow("content stream inflating to 1 GiB") << HandmadePdf::hugeContentStream(qint64(1) << 30);
    }

    void hostileFilesEndInAFailureOrAPage()
    {
        QFETCH(QByteArray, bytes);
        PdfEngineProcess::setDefaultLimits({qint64(512) * 1024 * 1024, 60, 5000});
        const QString path = write("hostile.pdf", bytes);
        QVERIFY(!path.isEmpty());
        auto service = PageRenderService::create();
        QSignalSpy opened(service.get(), &PageRenderService::opened);
        QSignalSpy failed(service.get(), &PageRenderService::openFailed);
        service->open(path);
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty() || !failed.isEmpty(), 60000);
        if (!opened.isEmpty()) {
            // Whatever the file claims, every page asked for is answered: an image or nothing.
            Answer<QImage> first, last;
            service->request({0, 400, false}, first.callback());
            service->request({service->pageCount() - 1, 400, false}, last.callback());
            QTRY_VERIFY_WITH_TIMEOUT(first.arrived() && last.arrived(), 120000);
            Answer<std::optional<QString>> text;
            service->requestText(0, text.callback());
            QTRY_VERIFY_WITH_TIMEOUT(text.arrived(), 60000);
        }
        // The inflated stream and the endless tree stayed in the engine.
        QVERIFY2(peakResidentMiB() < 400, qPrintable(QString::number(peakResidentMiB())));
        // The program goes on: closing is at once and the next file opens and renders.
        service.reset();
        PdfEngineProcess::setDefaultLimits(defaults);
        auto next = openedService(tenPages);
        QVERIFY(next);
        Answer<QImage> page;
        next->request({2, 300, false}, page.callback());
        QTRY_VERIFY_WITH_TIMEOUT(page.arrived(), 60000);
        QVERIFY(TestPdf::near(page.get().pixelColor(150, 212), TestPdf::pageColour(2)));
    }

    void closingWhileTheEngineIsStuckDoesNotWait()
    {
        // The time-out is far away: only killing the engine can end the wait.
        PdfEngineProcess::setDefaultLimits({defaults.memoryBytes, defaults.cpuSeconds, 600000});
        auto service = openedService(tenPages);
        QVERIFY(service);
        const qint64 pid = service->enginePid();
        QVERIFY(processExists(pid));
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        Answer<QImage> page;
        service->request({4, 300, false}, page.callback());
        QTest::qWait(200); // the render thread is now waiting for the stopped engine
        QElapsedTimer closing;
        closing.start();
        service.reset();
        // Far below the time-out: the engine was killed, not waited for.
        QVERIFY2(closing.elapsed() < 60000, qPrintable(QString::number(closing.elapsed())));
        QVERIFY(page.arrived());
        QVERIFY(page.get().isNull());
        QVERIFY(!processExists(pid)); // killed and reaped
    }

    void aStalledOrDeadEngineIsReplaced()
    {
        PdfEngineProcess::setDefaultLimits({defaults.memoryBytes, defaults.cpuSeconds, 2000});
        auto service = openedService(tenPages);
        QVERIFY(service);
        // Stalled: the request ends at the time-out with nothing.
        const qint64 stalled = service->enginePid();
        QCOMPARE(::kill(pid_t(stalled), SIGSTOP), 0);
        Answer<QImage> lost;
        service->request({1, 300, false}, lost.callback());
        QTRY_VERIFY_WITH_TIMEOUT(lost.arrived(), 60000);
        QVERIFY(lost.get().isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(stalled), 10000);
        // Killed: the next request starts a new engine, which opens the file again.
        Answer<QImage> again;
        service->request({1, 300, false}, again.callback());
        QTRY_VERIFY_WITH_TIMEOUT(again.arrived(), 60000);
        QVERIFY(TestPdf::near(again.get().pixelColor(150, 212), TestPdf::pageColour(1)));
        const qint64 second = service->enginePid();
        QVERIFY(second != stalled && processExists(second));
        QCOMPARE(::kill(pid_t(second), SIGKILL), 0);
        Answer<QImage> afterKill;
        service->request({5, 300, false}, afterKill.callback());
        QTRY_VERIFY_WITH_TIMEOUT(afterKill.arrived(), 60000);
        QVERIFY(TestPdf::near(afterKill.get().pixelColor(150, 212), TestPdf::pageColour(5)));
        // And the next file opens in the same service.
        QSignalSpy reopened(service.get(), &PageRenderService::opened);
        QCOMPARE(::kill(pid_t(service->enginePid()), SIGKILL), 0);
        service->open(tenPages);
        QTRY_VERIFY_WITH_TIMEOUT(!reopened.isEmpty(), 60000);
        QCOMPARE(reopened.at(0).at(0).toInt(), 10);
    }

    void aFileThatKeepsKillingTheEngineIsGivenUp()
    {
        PdfEngineProcess::setDefaultLimits({defaults.memoryBytes, defaults.cpuSeconds, 2000});
        auto service = openedService(tenPages);
        QVERIFY(service);
        // Three engines lost in a row: from then on, requests fail at once and start no engine.
        for (int i = 0; i < 3; ++i) {
            service->waitUntilIdle(); // no page rendered ahead takes the stall instead
            QTRY_VERIFY_WITH_TIMEOUT(processExists(service->enginePid()), 60000);
            QCOMPARE(::kill(pid_t(service->enginePid()), SIGSTOP), 0);
            Answer<QImage> page;
            service->request({i, 301 + i, false}, page.callback());
            QTRY_VERIFY_WITH_TIMEOUT(page.arrived(), 60000);
            QVERIFY(page.get().isNull());
            if (i < 2) {
                Answer<QImage> next; // starts the next engine
                service->request({i + 5, 311 + i, false}, next.callback());
                QTRY_VERIFY_WITH_TIMEOUT(next.arrived(), 60000);
            }
        }
        Answer<QImage> refused;
        service->request({9, 300, false}, refused.callback());
        QTRY_VERIFY_WITH_TIMEOUT(refused.arrived(), 60000);
        QVERIFY(refused.get().isNull());
        QCOMPARE(service->enginePid(), 0);
    }

    // The spare engine started ahead is the one the next reader opens its book in, and another
    // is started for the reader after, once the book's first page is drawn (its start would share
    // the processor with that page); a spare that died is replaced by a fresh engine.
    void aSpareEngineIsTakenAndReplaced()
    {
        PdfEngineProcess::keepSpareReady(true);
        const auto off = qScopeGuard([] { PdfEngineProcess::keepSpareReady(false); });
        const qint64 spare = PdfEngineProcess::sparePid();
        QVERIFY(processExists(spare));
        auto first = PageRenderService::create();
        QSignalSpy opened(first.get(), &PageRenderService::opened);
        first->open(tenPages);
        // Asked for with the open, page 1 is the engine's first work after it.
        std::atomic<qint64> spareWhenDrawn{-1};
        Answer<QImage> firstPage;
        first->request({0, 300, false}, [&spareWhenDrawn, done = firstPage.callback()](const QImage &image) {
            spareWhenDrawn = PdfEngineProcess::sparePid();
            done(image);
        });
        QTRY_VERIFY_WITH_TIMEOUT(firstPage.arrived(), 60000);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(first->enginePid(), spare);
        QVERIFY(TestPdf::near(firstPage.get().pixelColor(150, 212), TestPdf::pageColour(0)));
        QCOMPARE(spareWhenDrawn.load(), qint64(0));
        QTRY_VERIFY(PdfEngineProcess::sparePid() > 0 && PdfEngineProcess::sparePid() != spare);

        const qint64 next = PdfEngineProcess::sparePid();
        QCOMPARE(::kill(pid_t(next), SIGKILL), 0);
        QTRY_VERIFY(isZombie(next)); // dead before the next reader looks for it
        auto second = openedService(tenPages);
        QVERIFY(second);
        QVERIFY(second->enginePid() != next);
        Answer<QImage> page;
        second->request({2, 300, false}, page.callback());
        QTRY_VERIFY_WITH_TIMEOUT(page.arrived(), 60000);
        QVERIFY(TestPdf::near(page.get().pixelColor(150, 212), TestPdf::pageColour(2)));

        // Turned off, the waiting spare is ended.
        QTRY_VERIFY(PdfEngineProcess::sparePid() > 0);
        const qint64 last = PdfEngineProcess::sparePid();
        PdfEngineProcess::keepSpareReady(false);
        QCOMPARE(PdfEngineProcess::sparePid(), 0);
        QVERIFY(!processExists(last));
    }

    // While a spare engine waits for its book it readies the memory its pages are drawn in and
    // handed over in; pages of any size drawn there afterwards are whole and right.
    void aWaitingSpareReadiesPageMemory()
    {
        PdfEngineProcess::keepSpareReady(true);
        const auto off = qScopeGuard([] { PdfEngineProcess::keepSpareReady(false); });
        const qint64 spare = PdfEngineProcess::sparePid();
        QVERIFY(processExists(spare));
        QTRY_VERIFY_WITH_TIMEOUT(allocatedBytes(spare, PdfEngineProtocol::imageFd) >= PageMemory::warmBytes, 30000);
        auto service = openedService(tenPages);
        QVERIFY(service);
        QCOMPARE(service->enginePid(), spare);
        // Larger than the warm part, within it, and larger again: A5 pages 1240 px wide are 8.7 MB.
        const QList<int> widths{2000, 300, 1240};
        for (int i = 0; i < widths.size(); ++i) {
            const int width = widths[i];
            Answer<QImage> page;
            service->request({i, width, false}, page.callback());
            QTRY_VERIFY_WITH_TIMEOUT(page.arrived(), 60000);
            const QImage image = page.get();
            QCOMPARE(image.width(), width);
            QVERIFY(TestPdf::near(image.pixelColor(width / 2, image.height() / 2), TestPdf::pageColour(i)));
            QVERIFY(TestPdf::near(image.pixelColor(1, image.height() - 2), Qt::white));
            QVERIFY(TestPdf::near(image.pixelColor(width - 2, image.height() / 2), Qt::white));
        }
    }

    void enginesAreBounded()
    {
        std::vector<std::shared_ptr<PageRenderService>> services;
        for (int i = 0; i <= PageRenderService::maxLiveEngines; ++i) {
            services.push_back(openedService(tenPages));
            QVERIFY(services.back());
            Answer<QImage> page;
            services.back()->request({0, 200, false}, page.callback());
            QTRY_VERIFY_WITH_TIMEOUT(page.arrived(), 60000);
        }
        // The reader used least recently gave its engine and its pages back ...
        QTRY_COMPARE_WITH_TIMEOUT(services.front()->enginePid(), 0, 30000);
        QVERIFY(services.front()->cached({0, 200, false}).isNull());
        int running = 0;
        for (const auto &service : services)
            running += service->enginePid() > 0 ? 1 : 0;
        QCOMPARE(running, PageRenderService::maxLiveEngines);
        // ... and takes them again when it is read.
        Answer<QImage> back;
        services.front()->request({3, 300, false}, back.callback());
        QTRY_VERIFY_WITH_TIMEOUT(back.arrived(), 60000);
        QVERIFY(TestPdf::near(back.get().pixelColor(150, 212), TestPdf::pageColour(3)));
        QTRY_VERIFY_WITH_TIMEOUT(services.at(1)->enginePid() == 0, 30000);
    }

    void thumbnailsKeepTheirOwnCache()
    {
        auto service = PageRenderService::create(2 * 1024 * 1024);
        QSignalSpy spy(service.get(), &PageRenderService::opened);
        service->open(tenPages);
        QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 60000);
        service->prefetch({4, 500, false});
        for (int i = 0; i < 10; ++i)
            service->prefetch({i, 120, false});
        service->waitUntilIdle();
        QVERIFY(!service->cached({4, 500, false}).isNull());
        for (int i = 0; i < 10; ++i)
            QCOMPARE(service->cached({i, 120, false}).width(), 120);
    }

    // A zoomed page of which little is seen: only that part is rendered, the same pixels as
    // the whole page has there, at a width whose whole page would never fit in memory.
    void aClipRendersOnlyThePartSeen()
    {
        auto service = openedService(tenPages);
        QVERIFY(service);
        Answer<QImage> whole, part, zoomed;
        const QRect clip(60, 100, 200, 120);
        service->request({2, 600, false}, whole.callback());
        service->request({2, 600, false, clip}, part.callback());
        service->request({2, 50000, true, QRect(25000, 35000, 400, 300)}, zoomed.callback());
        QTRY_VERIFY_WITH_TIMEOUT(whole.arrived() && part.arrived() && zoomed.arrived(), 60000);
        QCOMPARE(part.get().size(), clip.size());
        int differing = 0;
        for (int y = 0; y < clip.height(); y += 7)
            for (int x = 0; x < clip.width(); x += 7)
                differing += TestPdf::near(part.get().pixelColor(x, y), whole.get().pixelColor(clip.topLeft() + QPoint(x, y)), 24) ? 0 : 1;
        QCOMPARE(differing, 0);
        // The middle of page 3, 50,000 px wide, dark: its own colour inverted.
        QCOMPARE(zoomed.get().size(), QSize(400, 300));
        QVERIFY(TestPdf::near(zoomed.get().pixelColor(200, 150), TestPdf::inverted(TestPdf::pageColour(2))));
        // Not cached as the whole page, and no neighbours rendered ahead for a part.
        service->waitUntilIdle();
        QVERIFY(service->cached({2, 50000, true}).isNull());
        QVERIFY(service->cached({3, 50000, true}).isNull());
    }

    // A page's text, the boxes of a run of it and the characters at a drag's ends.
    // Every question about a page is answered the same when the engine opens the book afresh
    // between requests, as it does to give back its caches on long books.
    void textAndSelectionOfAPage_data() { booksOpenedAfresh(); }
    void textAndSelectionOfAPage()
    {
        useEnginesThatOpenAfresh(defaults);
        auto service = openedService(tenPages);
        QVERIFY(service);
        Answer<std::optional<QString>> text, missing;
        service->requestText(6, text.callback());
        service->requestText(40, missing.callback());
        QTRY_VERIFY_WITH_TIMEOUT(text.arrived() && missing.arrived(), 60000);
        QVERIFY(text.get().has_value());
        QVERIFY2(text.get()->contains(QStringLiteral("Page 7")), qPrintable(*text.get()));
        QVERIFY(!missing.get().has_value());
        // Asked again, the text comes from the cache at once, on this thread.
        std::optional<QString> again;
        service->requestText(6, [&](std::optional<QString> t) { again = t; });
        QCOMPARE(again, text.get());

        // "Page" of "Page 7": in the band at the top of the A5 page (420 × 595 points).
        Answer<QList<QRectF>> rects;
        const int start = int(text.get()->indexOf(QStringLiteral("Page 7")));
        service->requestSelection(6, start, 4, rects.callback());
        QTRY_VERIFY_WITH_TIMEOUT(rects.arrived(), 60000);
        QVERIFY(!rects.get().isEmpty());
        QRectF word;
        for (const QRectF &rect : rects.get())
            word |= rect;
        QVERIFY2(word.width() > 5 && word.height() > 5 && word.top() >= 0 && word.bottom() < 70
                     && word.left() > 100 && word.right() < 320,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(word.x()).arg(word.y()).arg(word.width()).arg(word.height())));
        // The characters at a drag's ends: from the left margin to the right one, level with
        // "Page 7", the whole of it; both ends on one character, none.
        using Range = std::optional<std::pair<int, int>>;
        Answer<Range> across, oneCharacter;
        const double middle = word.center().y();
        service->requestCharacterRange(6, {5, middle}, {415, middle}, across.callback());
        service->requestCharacterRange(6, word.topLeft() + QPointF(1, 1), word.topLeft() + QPointF(1.5, 2),
                                       oneCharacter.callback());
        QTRY_VERIFY_WITH_TIMEOUT(across.arrived() && oneCharacter.arrived(), 60000);
        QVERIFY(across.get().has_value());
        QCOMPARE(text.get()->mid(across.get()->first, across.get()->second - across.get()->first + 1),
                 QStringLiteral("Page 7"));
        QVERIFY(!oneCharacter.get().has_value());

        Answer<QList<PageRenderService::PageLink>> links;
        service->requestLinks(6, links.callback());
        QTRY_VERIFY_WITH_TIMEOUT(links.arrived(), 60000);
        QVERIFY(links.get().isEmpty());
    }

    // Several pages' text in one question: the first pages asked for, in order; a page that is
    // not there ends the answer, and alone it is answered with nothing; past the time given
    // no further page is begun; pages read before come from the cache at once.
    void textsOfSeveralPages()
    {
        auto service = openedService(tenPages);
        QVERIFY(service);
        using Texts = QList<std::pair<int, std::optional<QString>>>;
        auto pagesOf = [](const Texts &texts) {
            QList<int> pages;
            for (const auto &[page, text] : texts) {
                if (!text || !text->contains(QStringLiteral("Page %1").arg(page + 1)))
                    return QList<int>{-2};
                pages << page;
            }
            return pages;
        };
        Answer<Texts> three, tail, outside, first;
        service->requestTexts({4, 2, 3}, 60000, three.callback());
        service->requestTexts({9, 10, 11}, 60000, tail.callback());
        service->requestTexts({42, 1}, 60000, outside.callback());
        service->requestTexts({5, 6, 7}, 0, first.callback());
        QTRY_VERIFY_WITH_TIMEOUT(first.arrived(), 60000);
        QCOMPARE(pagesOf(three.get()), (QList<int>{4, 2, 3}));
        QCOMPARE(pagesOf(tail.get()), QList<int>{9});
        QCOMPARE(outside.get().size(), 1);
        QCOMPARE(outside.get().at(0).first, 42);
        QVERIFY(!outside.get().at(0).second.has_value());
        QCOMPARE(pagesOf(first.get()), QList<int>{5});

        std::optional<Texts> cached;
        service->requestTexts({2, 3, 8}, 60000, [&](Texts texts) { cached = texts; });
        QVERIFY(cached);
        QCOMPARE(pagesOf(*cached), (QList<int>{2, 3}));
    }

    // Link annotations come back with their area (top-left origin, in points) and their target:
    // a page and place, or a URL, whatever its scheme (the reader decides what to open).
    void linksOfAPage_data() { booksOpenedAfresh(); }
    void linksOfAPage()
    {
        useEnginesThatOpenAfresh(defaults);
        const QString path = write("links.pdf", HandmadePdf::withLinks());
        auto service = openedService(path);
        QVERIFY(service);
        Answer<QList<PageRenderService::PageLink>> first;
        service->requestLinks(0, first.callback());
        QTRY_VERIFY_WITH_TIMEOUT(first.arrived(), 60000);
        QList<PageRenderService::PageLink> links = first.get();
        QCOMPARE(links.size(), 3);
        std::sort(links.begin(), links.end(), [](const auto &a, const auto &b) { return a.rect.top() < b.rect.top(); });
        QCOMPARE(links.at(0).rect, QRectF(20, 20, 100, 30));
        QCOMPARE(links.at(0).targetPage, 1);
        QCOMPARE(links.at(0).targetLocation, QPointF(30, 300));
        QVERIFY(links.at(0).url.isEmpty());
        QCOMPARE(links.at(1).rect, QRectF(20, 270, 200, 30));
        QCOMPARE(links.at(1).url, QUrl("file:///etc/passwd"));
        QCOMPARE(links.at(2).rect, QRectF(20, 350, 200, 30));
        QCOMPARE(links.at(2).url, QUrl("https://example.org/a?b=1"));
        QVERIFY(links.at(2).targetPage < 0);

        Answer<QList<PageRenderService::PageLink>> second, outside;
        service->requestLinks(1, second.callback());
        service->requestLinks(7, outside.callback());
        QTRY_VERIFY_WITH_TIMEOUT(outside.arrived(), 60000);
        QTRY_VERIFY(second.arrived());
        QVERIFY(second.get().isEmpty());
        QVERIFY(outside.get().isEmpty());
    }

    void outlineInDocumentOrder_data() { booksOpenedAfresh(); }
    void outlineInDocumentOrder()
    {
        useEnginesThatOpenAfresh(defaults);
        const QString path = write("outline.pdf", HandmadePdf::withOutline());
        auto service = openedService(path);
        QVERIFY(service);
        Answer<QList<PageRenderService::OutlineEntry>> outline;
        service->requestOutline(outline.callback());
        QTRY_VERIFY_WITH_TIMEOUT(outline.arrived(), 60000);
        const QList<PageRenderService::OutlineEntry> entries = outline.get();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).title, QStringLiteral("Opening"));
        QCOMPARE(entries.at(1).title, QStringLiteral("Second part"));
        QCOMPARE(entries.at(2).title, QStringLiteral("A section"));
        QCOMPARE(entries.at(0).level, 0);
        QCOMPARE(entries.at(1).level, 0);
        QCOMPARE(entries.at(2).level, 1);
        QCOMPARE(entries.at(0).page, 0);
        QCOMPARE(entries.at(1).page, 1);
        QCOMPARE(entries.at(2).page, 1);
        // A file without an outline has an empty one.
        auto plain = openedService(tenPages);
        QVERIFY(plain);
        Answer<QList<PageRenderService::OutlineEntry>> none;
        plain->requestOutline(none.callback());
        QTRY_VERIFY_WITH_TIMEOUT(none.arrived(), 60000);
        QVERIFY(none.get().isEmpty());
    }
};

QTEST_MAIN(TestPdfEngine)
#include "tst_pdfengine.moc"
