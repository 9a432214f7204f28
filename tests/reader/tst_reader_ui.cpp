// The two reader screens headless, on real PDFs whose pages each have their own
// colour: what the window shows (pixels) for the first run, the horizontal
// page order under both interface directions and both pdfArabicLTR values,
// dark pages; the page bar, the tap that hides the chrome, keys, the go-to-page
// dialog, the actions sheet, and the error texts.
#include "ui/localeprovider.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "reader/bookfinder.h"
#include "reader/pdfviewerfromurlstate.h"
#include "reader/readercore.h"
#include "reader/readernavigation.h"
#include "reader/readerpreferences.h"
#include "reader/textselection.h"
#include "testhttpserver.h"
#include "testpdf.h"
#include "screenharness.h"
#include "library/downloadmanager.h"
#include "ui/router.h"
#include "ui/themeprovidervell.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickStyle>
#include <QStyleHints>
#include <QQuickWindow>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(QalmorPlugin)

using TestPdf::pageColour;

using ScreenHarness::centreOf;
using ScreenHarness::findVisible;

namespace {

struct Screen : ScreenHarness::Screen {
    ReaderCore *reader() const { return root ? root->property("reader").value<ReaderCore *>() : nullptr; }
};

} // namespace

class ReaderUiTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString tenPages;
    // A fresh library per test and the program's objects over it, handed to that test's engine.
    BoxStore store;
    std::unique_ptr<AppServices> services;
    QQmlEngine *engine = nullptr;

    Box *settings() { return store.openBox("settings"); }

    Screen open(const QString &file, const QVariantMap &routeArgs, QSize size = {800, 700})
    {
        return {ScreenHarness::open(engine, QStringLiteral("reader/") + file, routeArgs, size)};
    }

    Screen openLocal(QSize size = {800, 700})
    {
        return open("PdfViewerLocal.qml", {{"path", tenPages}, {"url", ""}, {"title", "Ten pages"}}, size);
    }

    // Waits until the page's image is drawn.
    static bool pageReady(const Screen &screen, int index)
    {
        QQuickItem *image = screen.find(QStringLiteral("pageImage_%1").arg(index));
        return image && image->property("status").toInt() == 1;
    }

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle("Material");
        QVERIFY(dir.isValid());
        tenPages = dir.filePath("ten.pdf");
        QVERIFY(TestPdf::writeMarkedPdf(tenPages, 10));
        PdfViewerFromUrlState::setTemporaryFolder(dir.path());
    }

    void init()
    {
        QDir(dir.filePath("boxes")).removeRecursively();
        QString error;
        QVERIFY2(store.initialise(dir.filePath("boxes"), &error), qPrintable(error));
        QVERIFY(store.openBox("settings"));
        QVERIFY(store.openBox("mybooks"));
        services = std::make_unique<AppServices>(store, CatalogueEndpoint{});
        services->downloads.setDocumentsFolder(dir.filePath("documents"));
        engine = new QQmlEngine(this);
        services->attachTo(engine);
        ScreenHarness::importApplicationModule(engine);
        services->locale.setLocale("en");
    }

    void cleanup()
    {
        // The engine goes before the objects it was handed, and those before the library.
        delete engine;
        engine = nullptr;
        services.reset();
        store.closeAll();
    }

    void firstRunVerticalWithThePageBar()
    {
        Screen screen = openLocal();
        QVERIFY(screen.reader());
        QTRY_VERIFY(screen.find("pageView"));
        QQuickItem *view = screen.find("pageView");
        QCOMPARE(view->property("orientation").toInt(), 2); // ListView.Vertical
        QTRY_VERIFY(pageReady(screen, 0));
        QVERIFY(TestPdf::near(screen.pixel(centreOf(view)), pageColour(0)));
        QCOMPARE(ScreenHarness::withoutDirectionMarks(screen.find("pageOfLabel")->property("text").toString()),
                 QStringLiteral("Page 1 / 10"));
        QVERIFY(!screen.find("previousPageButton")->isEnabled());
        QVERIFY(screen.find("nextPageButton")->isEnabled());

        QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(screen.find("nextPageButton")));
        QTRY_COMPARE(screen.reader()->navigation()->currentPage(), 1);
        QTRY_VERIFY(pageReady(screen, 1));
        QTRY_VERIFY(TestPdf::near(screen.pixel(centreOf(view)), pageColour(1)));
        QTRY_COMPARE(ScreenHarness::withoutDirectionMarks(screen.find("pageOfLabel")->property("text").toString()),
                     QStringLiteral("Page 2 / 10"));
        QVERIFY(screen.find("previousPageButton")->isEnabled());
    }

    void horizontalOrder_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("arabicLTR");
        QTest::addColumn<bool>("nextOnTheRight");
        QTest::newRow("Arabic, pdfArabicLTR true") << "ar" << true << true;
        QTest::newRow("Arabic, pdfArabicLTR false") << "ar" << false << false;
        QTest::newRow("English, pdfArabicLTR true") << "en" << true << false;
        QTest::newRow("English, pdfArabicLTR false") << "en" << false << true;
    }
    void horizontalOrder()
    {
        QFETCH(QString, language);
        QFETCH(bool, arabicLTR);
        QFETCH(bool, nextOnTheRight);
        services->locale.setLocale(language);
        settings()->put("pdfSwipeHorizontal", true);
        settings()->put("pdfArabicLTR", arabicLTR);
        Screen screen = openLocal();
        QTRY_VERIFY(screen.find("pageView"));
        QQuickItem *view = screen.find("pageView");
        QCOMPARE(view->property("orientation").toInt(), 1); // ListView.Horizontal
        QTRY_VERIFY(pageReady(screen, 0));
        QTRY_VERIFY(pageReady(screen, 1));
        // Halfway between page 1 and page 2: each half of the view shows one of them.
        QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 1));
        const qreal x0 = view->property("contentX").toReal();
        QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, 1), Q_ARG(int, 1));
        const qreal x1 = view->property("contentX").toReal();
        QCOMPARE(x1 > x0, nextOnTheRight);
        view->setProperty("contentX", (x0 + x1) / 2);
        QTRY_VERIFY(pageReady(screen, 0) && pageReady(screen, 1));
        const QPoint centre = centreOf(view);
        const QPoint left(centre.x() - int(view->width() / 4), centre.y());
        const QPoint right(centre.x() + int(view->width() / 4), centre.y());
        const int onTheLeft = nextOnTheRight ? 0 : 1;
        QTRY_VERIFY2(TestPdf::near(screen.pixel(left), pageColour(onTheLeft)),
                     qPrintable(screen.pixel(left).name()));
        QVERIFY(TestPdf::near(screen.pixel(right), pageColour(1 - onTheLeft)));
        services->locale.setLocale("en");
    }

    void darkPagesOnScreen()
    {
        Screen screen = openLocal();
        QTRY_VERIFY(pageReady(screen, 0));
        QQuickItem *view = screen.find("pageView");
        QVERIFY(TestPdf::near(screen.pixel(centreOf(view)), pageColour(0)));
        screen.reader()->activate("toggleDark");
        QTRY_VERIFY(pageReady(screen, 0));
        QTRY_VERIFY(TestPdf::near(screen.pixel(centreOf(view)), TestPdf::inverted(pageColour(0))));
        QCOMPARE(settings()->get("pdfForceDark"), QVariant(true));
    }

    void tapHidesAndShowsTheChrome()
    {
        Screen screen = openLocal();
        QTRY_VERIFY(screen.find("pageView"));
        QVERIFY(screen.find("readerAppBar"));
        QQuickItem *body = screen.find("readerBody");
        QVERIFY(body->y() > 0);
        QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(body));
        QTRY_VERIFY(!screen.find("readerAppBar"));
        QVERIFY(!screen.find("pageBar"));
        QCOMPARE(body->y(), 0.0); // the pages use the whole window
        QCOMPARE(body->height(), 700.0);
        QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(body));
        QTRY_VERIFY(screen.find("readerAppBar"));
        QVERIFY(screen.find("pageBar"));
    }

    void keysAndTheGoToPageDialog()
    {
        Screen screen = openLocal();
        QTRY_VERIFY(screen.find("pageView"));
        QTRY_VERIFY(screen.root->hasActiveFocus());
        QTRY_VERIFY(pageReady(screen, 0));
        // Page Down reads the tall first page before it turns it.
        QTest::keyClick(screen.window.get(), Qt::Key_PageDown);
        QCOMPARE(screen.reader()->navigation()->currentPage(), 0);
        for (int press = 0; press < 4 && screen.reader()->navigation()->currentPage() == 0; ++press) {
            QTest::keyClick(screen.window.get(), Qt::Key_PageDown);
            QTest::qWait(50);
        }
        QTRY_COMPARE(screen.reader()->navigation()->currentPage(), 1);
        QTest::keyClick(screen.window.get(), Qt::Key_End);
        QTRY_COMPARE(screen.reader()->navigation()->currentPage(), 9);
        QTest::keyClick(screen.window.get(), Qt::Key_Home);
        QTRY_COMPARE(screen.reader()->navigation()->currentPage(), 0);

        QTest::keyClick(screen.window.get(), Qt::Key_G, Qt::ControlModifier);
        QTRY_VERIFY(screen.find("goToPageField"));
        QQuickItem *field = screen.find("goToPageField");
        QCOMPARE(field->property("text").toString(), QStringLiteral("1"));
        QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("1 - 10"));
        field->setProperty("text", " +7 ");
        QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(screen.find("goToPageGo")));
        QTRY_VERIFY(!screen.find("goToPageField"));
        QTRY_COMPARE(screen.reader()->navigation()->currentPage(), 6);
        QTRY_VERIFY(TestPdf::near(screen.pixel(centreOf(screen.find("pageView"))), pageColour(6)));

        // Letters: the dialog closes and nothing moves.
        QTest::keyClick(screen.window.get(), Qt::Key_G, Qt::ControlModifier);
        QTRY_VERIFY(screen.find("goToPageField"));
        screen.find("goToPageField")->setProperty("text", "abc");
        QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(screen.find("goToPageGo")));
        QTRY_VERIFY(!screen.find("goToPageField"));
        QCOMPARE(screen.reader()->navigation()->currentPage(), 6);
        // Keys reach the reader again after the dialog.
        QTRY_VERIFY(screen.root->hasActiveFocus());
        QTest::keyClick(screen.window.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(screen.reader()->navigation()->zoom(), 1.25);
    }

    // Find in the book, contents, thumbnails and the zoom mode, from the keyboard and the app bar.
    void readingTools()
    {
        const QString words = dir.filePath("words.pdf");
        QVERIFY(TestPdf::writeTextPdf(words, {u"alpha beta"_qs, u"gamma"_qs, u"beta at the end"_qs}));
        Screen screen = open("PdfViewerLocal.qml", {{"path", words}, {"url", ""}, {"title", "Words"}});
        QTRY_VERIFY(screen.find("pageView"));
        QTRY_VERIFY(screen.root->hasActiveFocus());
        QTRY_VERIFY(pageReady(screen, 0));

        // A mouse drag over the first line selects its words; Ctrl+C copies them.
        QQuickItem *image = screen.find("pageImage_0");
        const double scale = image->width() / 420.0; // A5 is 420 points wide
        const QPointF from = image->mapToScene({35 * scale, 75 * scale});
        const QPointF to = image->mapToScene({140 * scale, 75 * scale});
        QTest::mousePress(screen.window.get(), Qt::LeftButton, {}, from.toPoint());
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(screen.window.get(), (from + (to - from) * step / 10.0).toPoint(), 20);
        QTest::mouseRelease(screen.window.get(), Qt::LeftButton, {}, to.toPoint());
        QTRY_COMPARE(screen.reader()->selection()->selectedText(), u"alpha beta"_qs);
        QTRY_VERIFY(screen.find("selectionMark"));
        QTest::keyClick(screen.window.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"alpha beta"_qs);
        QTest::keyClick(screen.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!screen.reader()->selection()->hasSelection());
        QVERIFY(screen.find("readerAppBar"));

        QTest::keyClick(screen.window.get(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(screen.find("findBar"));
        QTRY_VERIFY(screen.find("findField")->hasActiveFocus());
        for (char c : QByteArray("BETA"))
            QTest::keyClick(screen.window.get(), c);
        QTRY_COMPARE(screen.find("findStatus")->property("text").toString(), QStringLiteral("1 of 2"));
        QTRY_VERIFY(screen.find("currentFindMark"));
        QTest::keyClick(screen.window.get(), Qt::Key_Return);
        QTRY_COMPARE(screen.reader()->navigation()->currentPage(), 2);
        QTRY_COMPARE(screen.find("findStatus")->property("text").toString(), QStringLiteral("2 of 2"));
        QTest::keyClick(screen.window.get(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_COMPARE(screen.reader()->navigation()->currentPage(), 0);
        QTest::keyClick(screen.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!screen.find("findBar"));
        QVERIFY(!screen.find("currentFindMark"));
        QVERIFY(screen.find("readerAppBar")); // Escape closed the bar, not the reader

        QTest::keyClick(screen.window.get(), Qt::Key_F9);
        QTRY_VERIFY(screen.find("contentsPanel"));
        QTRY_VERIFY(screen.find("noOutline"));
        QCOMPARE(screen.find("noOutline")->property("text").toString(), QStringLiteral("This book has no table of contents"));
        QTest::keyClick(screen.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!screen.find("contentsPanel"));

        QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(screen.find("readerThumbnailsButton")));
        QTRY_VERIFY(screen.find("thumbnail_1"));
        QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(screen.find("thumbnail_1")));
        QTRY_VERIFY(!screen.find("thumbnailGrid"));
        QTRY_COMPARE(screen.reader()->navigation()->currentPage(), 1);

        // Fit page: the whole page fits the view's height, and the choice is kept.
        QQuickItem *view = screen.find("pageView");
        QCOMPARE(view->property("pageWidth").toReal(), view->width());
        screen.reader()->preferences()->setZoomMode(ReaderPreferences::ZoomMode::FitPage);
        QTRY_VERIFY(view->property("pageWidth").toReal() < view->width());
        QVERIFY(view->property("pageWidth").toReal() * screen.reader()->pageAspect(1) <= view->height() + 1);
        QCOMPARE(settings()->get("pdfZoomMode").toString(), QStringLiteral("fitPage"));
        QTRY_VERIFY(screen.find("zoomIndicator"));
    }

    // The find marks and the selection show on the page, over the words they mark, one box per
    // hit and one per line: in Arabic and English, pages down or sideways (in both orders), light
    // and dark pages, at zoom 1 and zoomed in.
    void marksLieOverTheirWords_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("arabicLTR");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("zoomSteps");
        QTest::newRow("Arabic, vertical") << "ar" << false << true << false << 0;
        QTest::newRow("Arabic, sideways right to left, dark") << "ar" << true << false << true << 0;
        QTest::newRow("Arabic, zoomed") << "ar" << false << true << false << 2;
        QTest::newRow("English, vertical, dark") << "en" << false << true << true << 0;
        QTest::newRow("English, sideways, zoomed") << "en" << true << true << false << 2;
    }
    void marksLieOverTheirWords()
    {
        QFETCH(QString, language);
        QFETCH(bool, horizontal);
        QFETCH(bool, arabicLTR);
        QFETCH(bool, dark);
        QFETCH(int, zoomSteps);
        using TestPdf::PlacedText;
        const bool arabic = language == QLatin1String("ar");
        // The word is found twice on the first page: at the visual start of line 1 (Arabic: its
        // last word, at the left) or as its second word (English), and alone on line 3.
        const QString word = arabic ? u"إليها"_qs : u"reader"_qs;
        const QString query = arabic ? u"اليها"_qs : u"READER"_qs; // typed without hamza, in capitals
        const QStringList firstPage = arabic
            ? QStringList{u"الباب الثاني"_qs, u"يسهل الرجوع إليها"_qs, u"وذكرت في كل باب"_qs, word}
            : QStringList{u"Chapter two"_qs, u"The reader turns"_qs, u"A good book"_qs, word};
        const QString path = dir.filePath(language + "-placed.pdf");
        QVERIFY(TestPdf::writePlacedTextPdf(path, {firstPage, {word}}));
        const QFontMetricsF metrics(PlacedText::textFont());
        const double before = arabic ? 0 : metrics.horizontalAdvance(u"The "_qs);
        const QRectF firstHit(PlacedText::leftMargin + before, PlacedText::baseline(1),
                              metrics.horizontalAdvance(word), 0);
        const QRectF secondHit(PlacedText::leftMargin, PlacedText::baseline(3), metrics.horizontalAdvance(word), 0);

        services->locale.setLocale(language);
        settings()->put("pdfSwipeHorizontal", horizontal);
        settings()->put("pdfArabicLTR", arabicLTR);
        settings()->put("pdfForceDark", dark);
        Screen screen = open("PdfViewerLocal.qml", {{"path", path}, {"url", ""}, {"title", "Placed"}});
        QTRY_VERIFY(screen.find("pageView"));
        QTRY_VERIFY(screen.root->hasActiveFocus());
        QTRY_VERIFY(pageReady(screen, 0));
        for (int i = 0; i < zoomSteps; ++i)
            QTest::keyClick(screen.window.get(), Qt::Key_Plus, Qt::ControlModifier);
        QQuickItem *image = screen.find("pageImage_0");
        const double points = 420.0 / image->width(); // A5 is 420 points wide
        // The boxes of that name over page 1, in page points, from the top of the page down.
        const auto boxes = [&](const QString &name) {
            QList<QRectF> found;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (!item->isVisible())
                    return;
                if (item->objectName() == name) {
                    const QRectF r = item->mapRectToItem(image, QRectF(0, 0, item->width(), item->height()));
                    found.append({r.x() * points, r.y() * points, r.width() * points, r.height() * points});
                }
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(image);
            std::sort(found.begin(), found.end(), [](const QRectF &a, const QRectF &b) { return a.y() < b.y(); });
            return found;
        };
        // A box over a run of text whose advance spans `run` on the line with `run.y()` as its
        // baseline: its ends within 3 points of the run's, from above the small letters to the
        // baseline or just below it.
        const auto over = [](const QRectF &box, const QRectF &run) {
            const double baseline = run.y();
            return std::abs(box.left() - run.left()) < 3 && std::abs(box.right() - run.right()) < 3
                && box.top() > baseline - 22 && box.top() < baseline - 10 && box.bottom() > baseline - 1
                && box.bottom() < baseline + 9;
        };
        const auto describe = [](const QList<QRectF> &list) {
            QString text;
            for (const QRectF &r : list)
                text += QStringLiteral("(%1,%2 %3x%4) ").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            return text;
        };

        QTest::keyClick(screen.window.get(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(screen.find("findField") && screen.find("findField")->hasActiveFocus());
        for (const QChar c : query)
            QTest::sendKeyEvent(QTest::Click, screen.window.get(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        BookFinder *finder = screen.reader()->finder();
        QTRY_COMPARE(finder->hitCount(), 3);
        QTRY_COMPARE(finder->currentHitNumber(), 1);
        // One box per hit: the hit shown strongly, the other lightly, each over its word.
        QTRY_COMPARE(boxes("currentFindMark").size(), 1);
        QTRY_COMPARE(boxes("findMark").size(), 1);
        QVERIFY2(over(boxes("currentFindMark").first(), firstHit), qPrintable(describe(boxes("currentFindMark"))));
        QVERIFY2(over(boxes("findMark").first(), secondHit), qPrintable(describe(boxes("findMark"))));

        // Ctrl+A: one box over each line of the page; Ctrl+C gives the lines in the text's order.
        QTest::keyClick(screen.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!screen.find("findBar"));
        QTest::keyClick(screen.window.get(), Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(boxes("selectionMark").size(), firstPage.size());
        const QList<QRectF> lines = boxes("selectionMark");
        for (int line = 0; line < firstPage.size(); ++line) {
            const QRectF run(PlacedText::leftMargin, PlacedText::baseline(line),
                             metrics.horizontalAdvance(firstPage.at(line)), 0);
            QVERIFY2(over(lines.at(line), run), qPrintable(QStringLiteral("line %1: ").arg(line) + describe(lines)));
        }
        QTest::keyClick(screen.window.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), firstPage.join(QLatin1Char('\n')));
        services->locale.setLocale("en");
    }

    void actionsSheet()
    {
        Screen screen = openLocal();
        QTRY_VERIFY(screen.find("pageView"));
        QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(screen.find("readerMoreButton")));
        QTRY_VERIFY(screen.find("sheetEntry_savePage"));
        QQuickItem *sheetTitle = screen.find("sheetTitle");
        QCOMPARE(sheetTitle->property("text").toString(), QStringLiteral("Ten pages"));
        QVERIFY(!screen.find("sheetEntry_openInBrowser"));
        QVERIFY(!screen.find("sheetEntry_addToMyLibrary"));
        QQuickItem *order = screen.find("sheetEntry_toggleOrder");
        QCOMPARE(QQmlProperty(order, "Accessible.name", qmlContext(order)).read().toString(),
                 QStringLiteral("Tap to disable RTL"));
        // The sheet opens at least at 0.4 of the window's height (its handle 10 below its top),
        // taller when that shows every entry.
        QQuickItem *handle = screen.find("sheetHandle");
        QTRY_VERIFY(screen.root->findChild<QObject *>("actionsSheet")->property("opened").toBool());
        QVERIFY(qRound(handle->mapToScene(QPointF(0, 0)).y()) <= 700 - 280 + 10);
        // Its handle drags it up to 0.92 of the window's height, and no further.
        QPoint at = centreOf(handle);
        QTest::mousePress(screen.window.get(), Qt::LeftButton, {}, at);
        for (int step = 0; step < 20; ++step) {
            at.ry() -= 30;
            QTest::mouseMove(screen.window.get(), at);
        }
        QTest::mouseRelease(screen.window.get(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(qRound(handle->mapToScene(QPointF(0, 0)).y()), 700 - 644 + 10);
        QQuickItem *dark = screen.find("sheetEntry_toggleDark");
        QVERIFY(dark);
        QVERIFY(centreOf(dark).y() < 700);
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50); // not a double click
        QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(dark));
        QTRY_VERIFY(!screen.find("sheetEntry_savePage"));
        QVERIFY(screen.reader()->preferences()->forceDark());
    }


    // Page Down at 800 x 600 reads the tall first page in views that overlap and turns the page
    // only at its foot; Shift+Space goes back into the page above; Down scrolls a line.
    void pageDownReadsATallPageInViews()
    {
        Screen screen = openLocal({800, 600});
        QTRY_VERIFY(screen.find("pageView"));
        QTRY_VERIFY(screen.root->hasActiveFocus());
        QQuickItem *view = screen.find("pageView");
        QTRY_VERIFY(pageReady(screen, 0));
        // What the page bar leaves in sight of the view.
        const qreal viewHeight = view->property("readingLength").toReal();
        QVERIFY(viewHeight < view->height());
        const qreal pageHeight = screen.find("pageImage_0")->height();
        QVERIFY2(pageHeight > viewHeight * 1.5, "the page is taller than the view at fit width");
        auto contentY = [&] { return view->property("contentY").toReal(); };
        QCOMPARE(contentY(), 0.0);

        QList<qreal> tops{contentY()};
        for (int press = 0; press < 10 && screen.reader()->navigation()->currentPage() == 0; ++press) {
            QTest::keyClick(screen.window.get(), Qt::Key_PageDown);
            QTRY_VERIFY(!view->property("moving").toBool());
            if (screen.reader()->navigation()->currentPage() == 0)
                tops << contentY();
        }
        QCOMPARE(screen.reader()->navigation()->currentPage(), 1);
        QVERIFY2(tops.size() >= 3, "the first page took more than one view");
        for (int i = 1; i < tops.size(); ++i) {
            QVERIFY(tops[i] > tops[i - 1]);
            QVERIFY2(tops[i] - tops[i - 1] < viewHeight, "each view keeps a strip of the one before");
        }
        QCOMPARE(qRound(tops.last() + viewHeight), qRound(pageHeight)); // the foot was shown
        QTRY_VERIFY(qAbs(contentY() - screen.find("pageImage_1")->mapToItem(view->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y()) < 1);

        // Back: into the lower part of the first page, not to its top.
        QTest::keyClick(screen.window.get(), Qt::Key_Space, Qt::ShiftModifier);
        QTRY_COMPARE(screen.reader()->navigation()->currentPage(), 0);
        QVERIFY(contentY() > 0);
        const qreal before = contentY();
        QTest::keyClick(screen.window.get(), Qt::Key_Down);
        QVERIFY(contentY() > before && contentY() - before < viewHeight / 4);
        QTest::keyClick(screen.window.get(), Qt::Key_Up);
        QCOMPARE(contentY(), before);
    }

    // Zoomed wider than the view: Left and Right pan; under the Arabic interface a page starts
    // at its right edge.
    void zoomedPagesPanAndStartAtTheirReadingSide()
    {
        for (const QString language : {QStringLiteral("en"), QStringLiteral("ar")}) {
            services->locale.setLocale(language);
            Screen screen = openLocal({800, 600});
            QTRY_VERIFY(screen.find("pageView"));
            QTRY_VERIFY(screen.root->hasActiveFocus());
            QQuickItem *view = screen.find("pageView");
            QTest::keyClick(screen.window.get(), Qt::Key_Plus, Qt::ControlModifier);
            QTest::keyClick(screen.window.get(), Qt::Key_Plus, Qt::ControlModifier);
            auto contentX = [&] { return view->property("contentX").toReal(); };
            const auto rightEdge = [&] { return view->property("contentWidth").toReal() - view->width(); };
            QTRY_VERIFY(rightEdge() > 100);
            if (language == QLatin1String("ar")) {
                QTRY_COMPARE(qRound(contentX()), qRound(rightEdge()));
                QTest::keyClick(screen.window.get(), Qt::Key_Left);
                QVERIFY(contentX() < rightEdge());
            } else {
                QCOMPARE(contentX(), 0.0);
                QTest::keyClick(screen.window.get(), Qt::Key_Right);
                QVERIFY(contentX() > 0);
                QTest::keyClick(screen.window.get(), Qt::Key_Left);
                QCOMPARE(contentX(), 0.0);
                QTest::keyClick(screen.window.get(), Qt::Key_Left); // at the edge of a vertical column: nothing
                QCOMPARE(contentX(), 0.0);
            }
            QCOMPARE(screen.reader()->navigation()->currentPage(), 0);
        }
        services->locale.setLocale("en");
    }

    // A zoom keeps the page's picture, scaled, in every frame until the new one is ready, and
    // holds one picture once it is. Zoomed past the width rendered whole, the page stays at
    // that width and the part in view comes in tiles at full sharpness, also after a scroll.
    void zoomKeepsThePictureAndTilesThePartInView()
    {
        Screen screen = openLocal({800, 600});
        QTRY_VERIFY(pageReady(screen, 0));
        QQuickItem *view = screen.find("pageView");
        QQuickItem *page = screen.find("pageImage_0");
        auto images = [&](bool tiles) {
            QList<QQuickItem *> found;
            for (QQuickItem *child : page->childItems()) {
                if (child->inherits("QQuickImage") && (child->objectName() == QLatin1String("pageTile")) == tiles)
                    found << child;
            }
            return found;
        };
        auto picturesShown = [&] {
            int shown = 0;
            for (QQuickItem *image : images(false))
                shown += image->isVisible() && image->property("status").toInt() == 1 ? 1 : 0;
            return shown;
        };
        auto withSource = [&] {
            int loaded = 0;
            for (QQuickItem *image : images(false))
                loaded += image->property("source").toString().isEmpty() ? 0 : 1;
            return loaded;
        };

        int frames = 0, framesWithoutPicture = 0;
        const auto counting = connect(screen.window.get(), &QQuickWindow::afterAnimating, this, [&] {
            ++frames;
            if (picturesShown() == 0)
                ++framesWithoutPicture;
        });
        const QString before = page->property("source").toString();
        screen.reader()->navigation()->zoomIn();
        QVERIFY(page->property("source").toString() != before);
        QCOMPARE(page->property("status").toInt(), 2); // loading the new width
        QCOMPARE(picturesShown(), 1);                  // the old one, scaled
        QTRY_COMPARE(page->property("status").toInt(), 1);
        QTRY_COMPARE(withSource(), 1);
        disconnect(counting);
        QVERIFY(frames > 0);
        QCOMPARE(framesWithoutPicture, 0);
        QVERIFY(TestPdf::near(screen.pixel(centreOf(view)), pageColour(0)));
        QVERIFY(images(true).isEmpty() || !images(true).constFirst()->isVisible());

        // 800 px × 1.25^5 = 2441 px: past the 2048 rendered whole.
        for (int i = 0; i < 4; ++i)
            screen.reader()->navigation()->zoomIn();
        const int pixels = qCeil(page->width() * screen.window->effectiveDevicePixelRatio());
        QVERIFY(pixels > 2048);
        QTRY_VERIFY(page->property("source").toString().contains("/2048/"));
        auto tilesCoverTheView = [&] {
            QList<QRectF> tiles;
            for (QQuickItem *tile : images(true)) {
                if (!tile->isVisible())
                    continue;
                const QString source = tile->property("source").toString();
                if (!source.contains(QStringLiteral("/%1/0/").arg(pixels)) || tile->property("status").toInt() != 1)
                    return false;
                const QRectF rect(tile->x(), tile->y(), tile->width(), tile->height());
                const QRectF seen = page->mapRectFromItem(view, QRectF(0, 0, view->width(), view->height()));
                if (!rect.intersects(seen))
                    return false; // a tile out of view costs memory for nothing
                tiles << rect;
            }
            const QRectF shown = page->mapRectFromItem(view, QRectF(0, 0, view->width(), view->height()))
                                     .intersected(QRectF(0, 0, page->width(), page->height()));
            for (double x = shown.left() + 1; x < shown.right(); x += 37) {
                for (double y = shown.top() + 1; y < shown.bottom(); y += 37) {
                    if (std::none_of(tiles.begin(), tiles.end(), [&](const QRectF &t) { return t.contains(x, y); }))
                        return false;
                }
            }
            return !tiles.isEmpty();
        };
        QTRY_VERIFY(tilesCoverTheView());
        view->setProperty("contentY", view->property("contentY").toReal() + 900);
        view->setProperty("contentX", view->property("contentX").toReal() + 700);
        QTRY_VERIFY(tilesCoverTheView());
        QVERIFY(TestPdf::near(screen.pixel(centreOf(view)), pageColour(0)));
        QCOMPARE(picturesShown(), 1);
    }

    // Sideways pages: Page Down reads down the page first, then turns it; with the page wider
    // than the view the arrow pans across it before it turns the page it points to.
    void horizontalPagesScrollThenTurn()
    {
        settings()->put("pdfSwipeHorizontal", true);
        settings()->put("pdfArabicLTR", false); // English: the next page lies to the right
        Screen screen = openLocal({800, 600});
        QTRY_VERIFY(screen.find("pageView"));
        QTRY_VERIFY(screen.root->hasActiveFocus());
        QTRY_VERIFY(pageReady(screen, 0));
        QTest::keyClick(screen.window.get(), Qt::Key_PageDown);
        QCOMPARE(screen.reader()->navigation()->currentPage(), 0);
        for (int press = 0; press < 6 && screen.reader()->navigation()->currentPage() == 0; ++press)
            QTest::keyClick(screen.window.get(), Qt::Key_PageDown);
        QTRY_COMPARE(screen.reader()->navigation()->currentPage(), 1);

        QTest::keyClick(screen.window.get(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::qWait(100);
        QTest::keyClick(screen.window.get(), Qt::Key_Right);
        QCOMPARE(screen.reader()->navigation()->currentPage(), 1); // panned, not turned
        for (int press = 0; press < 20 && screen.reader()->navigation()->currentPage() == 1; ++press)
            QTest::keyClick(screen.window.get(), Qt::Key_Right);
        QTRY_COMPARE(screen.reader()->navigation()->currentPage(), 2);
    }

    // The zoom indicator answers the reader's own zoom changes: a book opening in its stored
    // zoom mode shows none, and the window stays still once the pages are drawn.
    void aBookOpensWithoutTheZoomIndicator_data()
    {
        QTest::addColumn<QString>("zoomMode");
        QTest::newRow("fit width") << "fitWidth";
        QTest::newRow("fit page") << "fitPage";
    }
    void aBookOpensWithoutTheZoomIndicator()
    {
        QFETCH(QString, zoomMode);
        settings()->put("pdfZoomMode", zoomMode);
        Screen screen = openLocal();
        QTRY_VERIFY(pageReady(screen, 0));
        QVERIFY(!screen.find("zoomIndicator"));
        QTest::qWait(500);
        QVERIFY(!screen.find("zoomIndicator"));

        screen.reader()->navigation()->zoomIn();
        QTRY_VERIFY(screen.find("zoomIndicator"));
    }

    // Keys pressed while a page turn still runs are not lost: three Page Downs 100 ms apart
    // (inside the turn's animation) end where three unhurried ones do, and so do three Page Ups.
    void keysDuringAPageTurnAllCount_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<QString>("zoomMode");
        QTest::newRow("vertical, fit page") << false << "fitPage";
        QTest::newRow("vertical, fit width") << false << "fitWidth";
        QTest::newRow("horizontal, fit page") << true << "fitPage";
    }
    void keysDuringAPageTurnAllCount()
    {
        QFETCH(bool, horizontal);
        QFETCH(QString, zoomMode);
        // From a fresh reader each time: three Page Downs, then two Page Ups, where the view
        // stands after them.
        using Place = QPair<int, int>;
        auto run = [&](int apartMs) -> QPair<Place, Place> {
            init(); // a fresh library: no reading position kept from the run before
            settings()->put("pdfZoomMode", zoomMode);
            settings()->put("pdfSwipeHorizontal", horizontal);
            settings()->put("pdfArabicLTR", false);
            Screen screen = openLocal({800, 600});
            [&] {
                QTRY_VERIFY(screen.find("pageView"));
                QTRY_VERIFY(screen.root->hasActiveFocus());
                QTRY_VERIFY(pageReady(screen, 0));
            }();
            QQuickItem *view = screen.find("pageView");
            if (!view)
                return {};
            const char *axis = horizontal ? "contentX" : "contentY";
            auto where = [&] {
                return Place(screen.reader()->navigation()->currentPage(), qRound(view->property(axis).toReal()));
            };
            auto press = [&](Qt::Key key, int times) {
                for (int i = 0; i < times; ++i) {
                    QTest::keyClick(screen.window.get(), key);
                    if (apartMs > 0)
                        QTest::qWait(apartMs);
                    else
                        QTRY_VERIFY(!view->property("moving").toBool());
                }
                QTRY_VERIFY(!view->property("moving").toBool());
            };
            press(Qt::Key_PageDown, 3);
            const Place down = where();
            press(Qt::Key_PageUp, 2);
            return {down, where()};
        };
        const auto unhurried = run(0);
        QVERIFY(unhurried.first.first >= 1);
        QVERIFY(unhurried.second != unhurried.first);
        QCOMPARE(run(100), unhurried); // 100 ms apart: inside the page turn's animation
    }

    // Every button of the app bar shows keyboard focus with a ring in the bar's text colour
    // (black on the light gradient, white on the dark one), light and dark.
    void appBarButtonsShowKeyboardFocus()
    {
        for (const bool dark : {false, true}) {
            QVERIFY(services->theme.setMode(dark ? "dark" : "light"));
            Screen screen = openLocal();
            QTRY_VERIFY(screen.find("pageView"));
            QTRY_VERIFY(pageReady(screen, 0));
            for (const char *name : {"readerBackButton", "readerFindButton", "readerContentsButton",
                                     "readerThumbnailsButton", "readerViewButton", "readerMoreButton"}) {
                QQuickItem *button = screen.find(name);
                QVERIFY2(button, name);
                QVERIFY2(!findVisible(button, "focusRing"), name);
                button->forceActiveFocus(Qt::TabFocusReason);
                QQuickItem *ring = findVisible(button, "focusRing");
                QVERIFY2(ring, name);
                const QColor colour = ring->property("border").value<QObject *>()->property("color").value<QColor>();
                const QColor text = screen.find("readerTitle")->property("color").value<QColor>();
                QVERIFY2(colour == text, name);
                QVERIFY2(colour != QColor(0x0A, 0x85, 0x10), name); // not the accent
            }
        }
        QVERIFY(services->theme.setMode("system"));
    }

    // F11 hides the bars with the window full screen; Escape leaves full screen before it
    // means Back; a reader closed in full screen gives the window back as it was.
    void fullScreenAndEscape()
    {
        Screen screen = openLocal({800, 600});
        QTRY_VERIFY(screen.find("pageView"));
        QTRY_VERIFY(screen.root->hasActiveFocus());
        QTest::keyClick(screen.window.get(), Qt::Key_F11);
        QTRY_COMPARE(screen.window->visibility(), QWindow::FullScreen);
        QVERIFY(!screen.find("readerAppBar"));
        QTest::keyClick(screen.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(screen.window->visibility() != QWindow::FullScreen);
        QVERIFY(screen.find("readerAppBar"));

        QTest::keyClick(screen.window.get(), Qt::Key_F11);
        QTRY_COMPARE(screen.window->visibility(), QWindow::FullScreen);
        delete screen.root; // the reader closes while full screen
        screen.root = nullptr;
        QTRY_VERIFY(screen.window->visibility() != QWindow::FullScreen);
    }

    // The actions sheet by keyboard alone at 800 x 600: it opens with its first entry in
    // visible focus, shows every entry (the toggles too) without scrolling, Down and Up walk
    // the entries and Space runs the focused one.
    void actionsSheetByKeyboard()
    {
        Screen screen = openLocal({800, 600});
        QTRY_VERIFY(screen.find("pageView"));
        screen.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(screen.window.get()));
        QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(screen.find("readerMoreButton")));
        QTRY_VERIFY(screen.root->findChild<QObject *>("actionsSheet")->property("opened").toBool());
        QQuickItem *focused = screen.window->activeFocusItem();
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), QStringLiteral("sheetEntry_savePage"));
        QVERIFY(findVisible(focused, "focusRing"));

        QQuickItem *sheetContent = screen.find("sheetEntries");
        QCOMPARE(sheetContent->property("contentY").toReal(), 0.0);
        for (const char *name : {"sheetEntry_toggleSwipe", "sheetEntry_toggleOrder", "sheetEntry_toggleDark"}) {
            QQuickItem *entry = screen.find(name);
            QVERIFY(entry);
            const qreal bottom = entry->mapToItem(sheetContent, QPointF(0, entry->height())).y();
            QVERIFY2(bottom <= sheetContent->height() + 0.5, name);
            QVERIFY(entry->mapToScene(QPointF(0, entry->height())).y() <= 600);
        }

        for (int press = 0; press < 12 && screen.window->activeFocusItem()->objectName() != "sheetEntry_toggleDark"; ++press)
            QTest::keyClick(screen.window.get(), Qt::Key_Down);
        QCOMPARE(screen.window->activeFocusItem()->objectName(), QStringLiteral("sheetEntry_toggleDark"));
        QVERIFY(findVisible(screen.window->activeFocusItem(), "focusRing"));
        QTest::keyClick(screen.window.get(), Qt::Key_Down); // the last entry stays
        QCOMPARE(screen.window->activeFocusItem()->objectName(), QStringLiteral("sheetEntry_toggleDark"));
        QTest::keyClick(screen.window.get(), Qt::Key_Up);
        QCOMPARE(screen.window->activeFocusItem()->objectName(), QStringLiteral("sheetEntry_toggleOrder"));
        QTest::keyClick(screen.window.get(), Qt::Key_Down);
        QTest::keyClick(screen.window.get(), Qt::Key_Space);
        QTRY_VERIFY(screen.reader()->preferences()->forceDark());
        QTRY_VERIFY(!screen.root->findChild<QObject *>("actionsSheet")->property("opened").toBool());
    }

    // The sheet opened by key from the ⋮ button and closed with Escape gives the focus back to
    // that button, shown, so that the keys go on from where they were.
    void actionsSheetClosedByEscapeReturnsTheFocus()
    {
        Screen screen = openLocal({800, 600});
        QTRY_VERIFY(screen.find("pageView"));
        screen.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(screen.window.get()));
        QQuickItem *more = screen.find("readerMoreButton");
        more->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(screen.window.get(), Qt::Key_Space);
        QObject *sheet = screen.root->findChild<QObject *>("actionsSheet");
        QTRY_VERIFY(sheet->property("opened").toBool());
        QTest::keyClick(screen.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QTRY_COMPARE(screen.window->activeFocusItem(), more);
        QVERIFY(more->property("visualFocus").toBool());
        QVERIFY(findVisible(more, "focusRing"));
    }

    // Go to page names the book's range; a number outside it keeps the dialog open and says so.
    void goToPageOutsideTheBook_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("en") << "en" << QStringLiteral("This book has pages 1 to 10.");
        QTest::newRow("ar") << "ar" << QStringLiteral("صفحات هذا الكتاب من 1 إلى 10.");
        QTest::newRow("ur") << "ur" << QStringLiteral("پەڕەکانی ئەم پەرتووکە لە 1 تا 10ن.");
    }
    void goToPageOutsideTheBook()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        services->locale.setLocale(language);
        const auto english = qScopeGuard([this] { services->locale.setLocale("en"); });
        Screen screen = openLocal({800, 600});
        QTRY_VERIFY(screen.find("pageView"));
        QTRY_VERIFY(screen.root->hasActiveFocus());
        QTest::keyClick(screen.window.get(), Qt::Key_G, Qt::ControlModifier);
        QTRY_VERIFY(screen.find("goToPageField"));
        QCOMPARE(screen.find("goToPageRange")->property("text").toString(),
                 language == QLatin1String("ur") ? QStringLiteral("١ - 10") : QStringLiteral("1 - 10"));
        for (const char *outside : {"99", "0", "-3", "123456789012345678901234567890"}) {
            screen.find("goToPageField")->setProperty("text", outside);
            QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(screen.find("goToPageGo")));
            QTRY_VERIFY(screen.find("goToPageProblem"));
            QCOMPARE(screen.find("goToPageProblem")->property("text").toString(), message);
            QVERIFY(screen.find("goToPageField"));
            QCOMPARE(screen.reader()->navigation()->currentPage(), 0);
        }
        screen.find("goToPageField")->setProperty("text", "4");
        QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(screen.find("goToPageGo")));
        QTRY_VERIFY(!screen.find("goToPageField"));
        QTRY_COMPARE(screen.reader()->navigation()->currentPage(), 3);
    }

    // The page bar's arrows point the way the bar runs; the reader's buttons are named in the
    // interface's language.
    void pageBarArrowsAndNames()
    {
        // In the application's own window, whose language sets the layout's direction.
        services->locale.setLocale("ar");
        const auto english = qScopeGuard([this] {
            services->router.resetToHome();
            services->locale.setLocale("en");
        });
        QQmlApplicationEngine app;
        QQuickWindow *window = ScreenHarness::loadApplicationRoot(app, *services);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        services->router.push("/pdf_local", {{"path", tenPages}, {"url", QString()}, {"title", "Ten pages"}});
        auto find = [window](const char *name) { return findVisible(window->contentItem(), name); };
        QTRY_VERIFY(find("pageBar"));
        QQuickItem *previous = find("previousPageButton");
        QQuickItem *next = find("nextPageButton");
        QVERIFY(centreOf(previous).x() > centreOf(next).x()); // previous on the right in Arabic
        QCOMPARE(previous->property("contentItem").value<QQuickItem *>()->property("name").toString(), QStringLiteral("chevronRight"));
        QCOMPARE(next->property("contentItem").value<QQuickItem *>()->property("name").toString(), QStringLiteral("chevronLeft"));
        auto name = [](QQuickItem *item) { return QQmlProperty(item, "Accessible.name", qmlContext(item)).read().toString(); };
        QCOMPARE(name(previous), QStringLiteral("الصفحة السابقة"));
        QCOMPARE(name(next), QStringLiteral("الصفحة التالية"));
        QCOMPARE(name(find("readerBackButton")), QStringLiteral("رجوع"));
        QCOMPARE(name(find("readerMoreButton")), QStringLiteral("إجراءات أخرى"));
    }

    void errorTexts()
    {
        {
            Screen missing = open("PdfViewerLocal.qml", {{"path", dir.filePath("gone.pdf")}, {"url", ""}});
            QTRY_VERIFY(missing.find("readerError"));
            QCOMPARE(missing.find("readerError")->property("text").toString(),
                     QStringLiteral("File download failed: File not found"));
            QVERIFY(missing.find("readerAppBar")); // the app bar stays usable
        }
        TestHttpServer server;
        Screen notFound = open("PdfViewerFromUrl.qml", {{"url", server.url("/none.pdf").toString()}, {"title", "X"}, {"id", "1"}});
        QTRY_VERIFY(notFound.find("readerError"));
        QCOMPARE(notFound.find("readerError")->property("text").toString(),
                 QStringLiteral("File download failed: HTTP status 404"));
    }

    void onlineReaderShowsTheFetchedBook()
    {
        TestHttpServer server;
        QFile pdf(tenPages);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        ScriptedReply reply;
        reply.body = pdf.readAll();
        reply.delayMs = 300;
        server.setReply("GET", "/ten.pdf", reply);
        Screen screen = open("PdfViewerFromUrl.qml", {{"url", server.url("/ten.pdf").toString()}, {"title", "Ten"}, {"id", "4"}});
        QTRY_VERIFY(screen.find("readerWaiting"));
        QTRY_VERIFY(pageReady(screen, 0));
        QVERIFY(!screen.find("readerWaiting"));
        QVERIFY(TestPdf::near(screen.pixel(centreOf(screen.find("pageView"))), pageColour(0)));
        QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(screen.find("readerMoreButton")));
        QTRY_VERIFY(screen.find("sheetEntry_addToMyLibrary"));
        QVERIFY(screen.find("sheetEntry_openInBrowser"));
    }
};

QTEST_MAIN(ReaderUiTest)
#include "tst_reader_ui.moc"
