// The reader core and both readers without their screens: go-to-page input,
// keys, preferences shared by both readers and kept across a restart, reading
// positions, the page bar's bounds, the actions sheet's entries, save copy,
// share, open in browser, add to library, and the online fetch against a
// scripted server on 127.0.0.1. Pages are rendered from real PDFs.
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "platform/filecopy.h"
#include "reader/pagenumberinput.h"
#include "reader/pagerenderservice.h"
#include "reader/pdfviewerfromurlstate.h"
#include "reader/pdfviewerlocalstate.h"
#include "reader/pagescroll.h"
#include "reader/pagetiles.h"
#include "reader/readerfileactions.h"
#include "reader/readerlinks.h"
#include "reader/readerkeys.h"
#include "reader/readernavigation.h"
#include "reader/readerpreferences.h"
#include "reader/temporarycopy.h"
#include "handmadepdf.h"
#include "testhttpserver.h"
#include "testpdf.h"
#include "library/downloadmanager.h"
#include "texts/applocalizations.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using TestPdf::pageColour;

namespace {

// A path in a message runs left to right in an isolate of its own (U+2066, U+200E … U+2069), with
// a left-to-right mark after each separator, so that Arabic folder names keep their order.
QString isolated(const QString &path)
{
    // Every '/' gains a following U+200E, then the whole is wrapped: "/a/b" becomes U+2066,
    // U+200E, "/", U+200E, "a/", U+200E, "b", U+2069. Tests compare snack texts against this form
    // of a native path.
    QString marked = path;
    marked.replace(QLatin1Char('/'), QStringLiteral("/\u200E"));
    return QStringLiteral("\u2066\u200E") + marked + QChar(0x2069);
}

// Collects the first argument of each recorded signal, in emission order. Any further arguments,
// such as the flag that the add-to-library snack carries, are dropped here.
QStringList snackTexts(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &args : spy)
        texts << args.at(0).toString();
    return texts;
}

// Looks a key up in the localization loaded in initTestCase; the key is read as Latin-1.
QString tr(const char *key)
{
    return AppLocalizations::text(QString::fromLatin1(key));
}

} // namespace

// One fixture for every test. The temporary folder, the two generated PDFs and the store objects
// live across tests, while init empties the store before each test. Tests that swap the share or
// browser program put the default back at their end.
class ReaderCoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Folder of the store; initTestCase also makes it the downloads' documents folder, so books
    // added from a reader land beside the boxes.
    QString boxes;
    // Ten-page and one-page PDFs are written once in initTestCase and shared by all tests,
    // read-only.
    QString tenPages;
    QString onePage;
    // The library the readers keep their preferences and positions in and add books to.
    BoxStore m_store;
    // Members are built in declaration order, so m_store exists before m_records takes it and
    // m_records before m_downloads takes both.
    LibraryRecords m_records{m_store};
    DownloadManager m_downloads{m_records, m_store};

    // Goes through openBox on every call, so the box named is the one the readers use after
    // restartStore.
    Box *box(const char *name) { return m_store.openBox(QString::fromLatin1(name)); }

    // The library is wired before the route arguments and start, so the reader finds its
    // preferences and bookmark at start. The URL defaults to empty and the title to "Book". Pages
    // load after start returns, which is why callers wait with QTRY on pagesCount.
    std::unique_ptr<PdfViewerLocalState> openLocal(const QString &path, const QString &url = {},
                                                   const QVariant &title = QStringLiteral("Book"))
    {
        auto reader = std::make_unique<PdfViewerLocalState>();
        reader->useLibrary(&m_store, &m_downloads);
        reader->setRouteArgs({{"path", path}, {"url", url}, {"title", title}});
        reader->start();
        return reader;
    }

    // Closes every box and initialises the store again from the same folder, so anything written
    // before survives; preferencesSharedAndKept relies on this to check values kept across a
    // restart.
    void restartStore()
    {
        m_store.closeAll();
        QString error;
        QVERIFY2(m_store.initialise(boxes, &error), qPrintable(error));
        for (const char *name : {"settings", "mybooks", "favorites", "mycategory", "mycategory2"})
            QVERIFY2(m_store.openBox(QString::fromLatin1(name), &error), qPrintable(error));
    }

private slots:
    // Tiles of a zoomed page: none up to the width rendered whole; above it the slots' tiles
    // lie on the page's grid, touch the part in view, cover it, never repeat, and a scroll by
    // one tile changes the tiles of one column of slots only.
    void pageTilesCoverThePartInView()
    {
        // A 1600×1000 view. Up to 2048 px wide the page is drawn whole, so there are no slots and
        // slot 0 yields an empty tile.
        const QSizeF view(1600, 1000);
        QCOMPARE(PageTiles::slotCount(2048, view), 0);
        QVERIFY(PageTiles::tile(0, 2048, 2896, view, QRectF(0, 0, 1600, 1000)).isEmpty());
        const int width = 8000, height = 11314;
        // At 8000×11314 the page needs tiles; six slots are expected, three columns by two rows
        // per the final check.
        const int slotTotal = PageTiles::slotCount(width, view);
        QCOMPARE(slotTotal, 3 * 2);
        // The tile of each slot for one visible rectangle, indexed by slot.
        auto tiles = [&](const QRectF &seen) {
            QList<QRect> found(slotTotal);
            for (int slot = 0; slot < slotTotal; ++slot)
                found[slot] = PageTiles::tile(slot, width, height, view, seen);
            return found;
        };
        // Four views: one inside the page, one shifted off the tile grid by 100 px each way, one
        // running past the right and bottom edges (7000+1600 > 8000, 10800+1000 > 11314), and one
        // above and left of the origin.
        for (const QRectF &seen : {QRectF(3200, 4000, 1600, 1000), QRectF(3300, 4100, 1600, 1000),
                                   QRectF(7000, 10800, 1600, 1000), QRectF(-300, -200, 1600, 1000)}) {
            const QList<QRect> shown = tiles(seen);
            // Only the part on the page has to be covered. For (-300, -200, 1600, 1000) that is
            // (0, 0, 1300, 800).
            const QRectF visible = seen.intersected(QRectF(0, 0, width, height));
            QSet<QPair<int, int>> seenTiles;
            for (const QRect &tile : shown) {
                // Slots with nothing to show hold an empty rectangle; they are left out of the
                // checks.
                if (tile.isEmpty())
                    continue;
                // Tiles start on multiples of tilePixels, so the same tile is found from any view
                // that reaches it.
                QCOMPARE(tile.x() % PageTiles::tilePixels, 0);
                QCOMPARE(tile.y() % PageTiles::tilePixels, 0);
                QVERIFY(QRectF(tile).intersects(visible));
                // Two slots with the same origin would draw one tile twice.
                QVERIFY(!seenTiles.contains({tile.x(), tile.y()}));
                seenTiles.insert({tile.x(), tile.y()});
            }
            // Samples the visible part every 97 px, starting half a pixel in, and requires each
            // sample to fall inside some slot's tile.
            for (double x = visible.left() + 0.5; x < visible.right(); x += 97) {
                for (double y = visible.top() + 0.5; y < visible.bottom(); y += 97)
                    QVERIFY(std::any_of(shown.begin(), shown.end(), [&](const QRect &t) { return QRectF(t).contains(x, y); }));
            }
        }
        // One tile to the right: the slotTotal of one column get new tiles, the others keep theirs.
        const QList<QRect> before = tiles(QRectF(3000, 4000, 1600, 1000));
        // Moving by exactly one tile width leaves the grid aligned, so only the column that leaves
        // the view and the one entering it are affected.
        const QList<QRect> after = tiles(QRectF(3000 + PageTiles::tilePixels, 4000, 1600, 1000));
        int changed = 0;
        for (int slot = 0; slot < slotTotal; ++slot)
            changed += before[slot] != after[slot] ? 1 : 0;
        QCOMPARE(changed, 2); // one column of two rows
    }

    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // English is loaded so snack texts and sheet entries compare against the English strings
        // below.
        AppLocalizations::load("en");
        boxes = dir.filePath("documents");
        // Books added from a reader are saved into the store's own folder.
        m_downloads.setDocumentsFolder(boxes);
        tenPages = dir.filePath("ten.pdf");
        onePage = dir.filePath("one.pdf");
        // Marked pages: TestPdf::pageColour gives the colour of each page, which
        // renderFlattensAndInverts checks.
        QVERIFY(TestPdf::writeMarkedPdf(tenPages, 10));
        QVERIFY(TestPdf::writeMarkedPdf(onePage, 1));
        // The online reader's copies go to this folder; it is created here and several tests
        // require it to be empty after a reader closes.
        PdfViewerFromUrlState::setTemporaryFolder(dir.filePath("tmp"));
        QVERIFY(QDir().mkpath(dir.filePath("tmp")));
    }

    void init()
    {
        // A fresh store per test: no preferences, no bookmarks, no books.
        m_store.closeAll();
        // Removing the folder drops every box file, so no preference, bookmark or book leaks from
        // one test to the next.
        QDir(boxes).removeRecursively();
        restartStore();
    }

    void goToPageInput_data()
    {
        QTest::addColumn<QString>("text");
        // The value is the 0-based page index for a ten-page book.
        QTest::addColumn<int>("index"); // -1: nothing happens
        QTest::newRow("first page") << "1" << 0;
        QTest::newRow("last page") << "10" << 9;
        QTest::newRow("spaces and a plus sign") << " +10 " << 9;
        QTest::newRow("zero") << "0" << -1;
        QTest::newRow("past the end") << "11" << -1;
        QTest::newRow("negative") << "-3" << -1;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("digits then letters") << "3a" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("sign alone") << "+" << -1;
        QTest::newRow("inner space") << "1 0" << -1;
        // Only ASCII digits count; Arabic-Indic digits are refused even where their value would be
        // a valid page.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("١٠") << -1;
        QTest::newRow("Arabic-Indic five") << QString::fromUtf8("٥") << -1;
        // Too large for an int: refused rather than wrapped into range.
        QTest::newRow("huge") << "99999999999999999999999" << -1;
    }
    void goToPageInput()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        // Returns the 0-based index, e.g. "10" of 10 pages gives 9, or nothing when the text is
        // not a page of the book.
        const std::optional<int> page = PageNumberInput::pageIndexFor(text, 10);
        QCOMPARE(page.value_or(-1), index);
    }

    void goToPageMovesOnlyForAPage()
    {
        auto reader = openLocal(tenPages);
        // The page count arrives after start, and goToPage is checked against it.
        QTRY_COMPARE(reader->navigation()->pagesCount(), 10);
        QSignalSpy requested(reader->navigation(), &ReaderNavigation::pageRequested);
        // Each refused text returns false without emitting pageRequested or moving the current
        // page.
        for (const QString &bad : {QStringLiteral("0"), QStringLiteral("11"), QStringLiteral("x"), QString()})
            QVERIFY(!reader->navigation()->goToPage(bad));
        QCOMPARE(requested.count(), 0);
        QCOMPARE(reader->navigation()->currentPage(), 0);
        QVERIFY(reader->navigation()->goToPage(" +10 "));
        QCOMPARE(requested.count(), 1);
        // The request holds index 9 and a second value of 500, while nextPage in pageBarBounds
        // sends 300.
        QCOMPARE(requested.at(0), (QList<QVariant>{9, 500}));
        QCOMPARE(reader->navigation()->currentPage(), 9);
    }

    void keys_data()
    {
        // Modifiers are held as int so they fit a data column; keys() casts them back.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("pagesRightToLeft");
        QTest::addColumn<int>("action");
        using A = ReaderKeys::Action;
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
        // Page Down and its kin move the view; the page view turns the page at the page's edge.
        QTest::newRow("page down") << int(Qt::Key_PageDown) << none << false << false << int(A::ViewForward);
        // Horizontal and right-to-left pages do not change what Page Up means.
        QTest::newRow("page up") << int(Qt::Key_PageUp) << none << true << true << int(A::ViewBack);
        QTest::newRow("space") << int(Qt::Key_Space) << none << false << false << int(A::ViewForward);
        QTest::newRow("shift space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << false << false << int(A::ViewBack);
        QTest::newRow("home") << int(Qt::Key_Home) << none << false << false << int(A::First);
        QTest::newRow("end") << int(Qt::Key_End) << none << false << false << int(A::Last);
        // Ctrl changes nothing for End.
        QTest::newRow("ctrl end") << int(Qt::Key_End) << ctrl << false << false << int(A::Last);
        QTest::newRow("down, vertical") << int(Qt::Key_Down) << none << false << false << int(A::LineForward);
        // Down keeps its meaning in the horizontal layout.
        QTest::newRow("down, horizontal") << int(Qt::Key_Down) << none << true << false << int(A::LineForward);
        QTest::newRow("up") << int(Qt::Key_Up) << none << false << false << int(A::LineBack);
        QTest::newRow("right, vertical") << int(Qt::Key_Right) << none << false << false << int(A::PanRight);
        // The arrows pan the view whatever the page order; neither of them turns a page.
        QTest::newRow("right, pages to the left") << int(Qt::Key_Right) << none << true << true << int(A::PanRight);
        QTest::newRow("left, pages to the left") << int(Qt::Key_Left) << none << true << true << int(A::PanLeft);
        // Shift changes Down to no action, while Shift+Space still moves back.
        QTest::newRow("shift down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << false << false << int(A::None);
        QTest::newRow("ctrl g") << int(Qt::Key_G) << ctrl << false << false << int(A::GoToPage);
        QTest::newRow("ctrl plus") << int(Qt::Key_Plus) << ctrl << false << false << int(A::ZoomIn);
        QTest::newRow("ctrl equal") << int(Qt::Key_Equal) << ctrl << false << false << int(A::ZoomIn);
        // The keypad flag does not stop Ctrl+Minus from zooming out.
        QTest::newRow("ctrl keypad minus") << int(Qt::Key_Minus) << int(Qt::ControlModifier | Qt::KeypadModifier)
                                           << false << false << int(A::ZoomOut);
        QTest::newRow("ctrl 0") << int(Qt::Key_0) << ctrl << false << false << int(A::ZoomReset);
        QTest::newRow("f11") << int(Qt::Key_F11) << none << false << false << int(A::FullScreen);
        QTest::newRow("g alone") << int(Qt::Key_G) << none << false << false << int(A::None);
        // Alt+Page Down is no reader action.
        QTest::newRow("alt page down") << int(Qt::Key_PageDown) << int(Qt::AltModifier) << false << false << int(A::None);
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, horizontal);
        QFETCH(bool, pagesRightToLeft);
        QFETCH(int, action);
        QCOMPARE(int(ReaderKeys::actionFor(key, Qt::KeyboardModifiers(modifiers), horizontal, pagesRightToLeft)), action);
    }

    void zoomStepsAndFit()
    {
        auto reader = openLocal(tenPages);
        // A freshly opened reader fits the page: zoom 1.0.
        QCOMPARE(reader->navigation()->zoom(), 1.0);
        QVERIFY(reader->handleKey(Qt::Key_Plus, Qt::ControlModifier));
        // One zoom step goes from 1.0 to 1.25.
        QCOMPARE(reader->navigation()->zoom(), 1.25);
        reader->navigation()->zoomOut();
        // One step back returns exactly to 1.0, so the fit is reachable again by steps.
        QCOMPARE(reader->navigation()->zoom(), 1.0); // back to fit exactly
        // Thirty wheel notches of 120 would pass the top; the zoom stops at maxZoom.
        for (int i = 0; i < 30; ++i)
            reader->navigation()->zoomByWheel(120);
        QCOMPARE(reader->navigation()->zoom(), ReaderNavigation::maxZoom);
        // Ctrl+0 goes straight back to fit, from any zoom.
        QVERIFY(reader->handleKey(Qt::Key_0, Qt::ControlModifier));
        QCOMPARE(reader->navigation()->zoom(), 1.0);
        // F11: full screen and the chrome go together.
        QVERIFY(reader->handleKey(Qt::Key_F11, Qt::NoModifier));
        QVERIFY(reader->fullScreen());
        QVERIFY(!reader->showChrome());
        // Leaving full screen by the method brings the chrome back as well.
        reader->toggleFullScreen();
        QVERIFY(reader->showChrome());
        // Escape leaves full screen first; outside full screen it is not the reader's.
        QVERIFY(reader->handleKey(Qt::Key_F11, Qt::NoModifier));
        QVERIFY(reader->handleKey(Qt::Key_Escape, Qt::NoModifier));
        QVERIFY(!reader->fullScreen());
        QVERIFY(reader->showChrome());
        // A false return leaves Escape to whatever handles keys outside the reader.
        QVERIFY(!reader->handleKey(Qt::Key_Escape, Qt::NoModifier));
    }

    // Reading keys move the view, which the reader asks for by name.
    void scrollKeysReachTheView()
    {
        auto reader = openLocal(tenPages);
        QTRY_COMPARE(reader->navigation()->pagesCount(), 10);
        // The reader names the wanted movement in scrollRequested, e.g. "viewForward", and the
        // view carries it out.
        QSignalSpy scrolls(reader.get(), &ReaderCore::scrollRequested);
        QSignalSpy pages(reader->navigation(), &ReaderNavigation::pageRequested);
        QVERIFY(reader->handleKey(Qt::Key_PageDown, Qt::NoModifier));
        QVERIFY(reader->handleKey(Qt::Key_Space, Qt::ShiftModifier));
        QVERIFY(reader->handleKey(Qt::Key_Down, Qt::NoModifier));
        // In the vertical, left-to-right layout Left pans.
        QVERIFY(reader->handleKey(Qt::Key_Left, Qt::NoModifier));
        QCOMPARE(scrolls.count(), 4);
        QCOMPARE(scrolls.at(0).at(0).toString(), QStringLiteral("viewForward"));
        QCOMPARE(scrolls.at(1).at(0).toString(), QStringLiteral("viewBack"));
        QCOMPARE(scrolls.at(2).at(0).toString(), QStringLiteral("lineForward"));
        QCOMPARE(scrolls.at(3).at(0).toString(), QStringLiteral("panLeft"));
        QCOMPARE(pages.count(), 0); // the view decides when a page turns
        QCOMPARE(reader->navigation()->currentPage(), 0);
    }

    // Page Down through a page taller than the view: one view at a time, each keeping a strip of
    // the one before, the last ending at the page's foot; one more turns the page. Back the same.
    void pageDownThroughATallPage()
    {
        using PageScroll::Turn;
        // A 1600 px page in a 500 px view: positions run from 0 to 1100.
        const double view = 500, first = 0, last = 1600 - view; // a page 1600 tall
        const double step = PageScroll::viewStep(view);
        // The step stays below the view so a strip of the last view remains visible; at least 90%
        // of it.
        QVERIFY(step < view && step >= view * 0.9);
        QList<double> positions{0};
        // within returns the next position and whether to stay or turn the page.
        PageScroll::Step next = PageScroll::within(0, step, first, last);
        // The loop cap stops a step that would never reach the end.
        while (next.turn == Turn::Stay && positions.size() < 10) {
            positions << next.position;
            next = PageScroll::within(next.position, step, first, last);
        }
        QCOMPARE(next.turn, Turn::NextPage);
        // With step in [450, 500): 0, step, 2·step (below 1100), then 3·step would pass 1100 and
        // is cut to 1100.
        QCOMPARE(positions, (QList<double>{0, step, 2 * step, last}));
        QList<double> back{last};
        // Backwards mirrors this: 1100, 1100 − step, 1100 − 2·step, then 0, and one more step
        // turns to the previous page.
        PageScroll::Step previous = PageScroll::within(last, -step, first, last);
        while (previous.turn == Turn::Stay && back.size() < 10) {
            back << previous.position;
            previous = PageScroll::within(previous.position, -step, first, last);
        }
        QCOMPARE(previous.turn, Turn::PreviousPage);
        QCOMPARE(back, (QList<double>{last, last - step, last - 2 * step, 0}));

        // A page that fits the view turns at once either way; a tiny view still moves.
        QCOMPARE(PageScroll::within(0, step, 0, -100).turn, Turn::NextPage);
        QCOMPARE(PageScroll::within(0, -step, 0, -100).turn, Turn::PreviousPage);
        // A 5 px view still has a step of at least one pixel, so Page Down cannot stall.
        QVERIFY(PageScroll::viewStep(5) >= 1);
        // Half a pixel short of the end counts as the end (layouts give fractions).
        QCOMPARE(PageScroll::within(last - 0.3, step, first, last).turn, Turn::NextPage);
        // Lines scroll freely and stop at the ends.
        QCOMPARE(PageScroll::clamped(10, -PageScroll::lineStep, 0, 900), 0.0);
        QCOMPARE(PageScroll::clamped(890, PageScroll::lineStep, 0, 900), 900.0);
    }

    void firstRunAndPageOrder()
    {
        auto reader = openLocal(tenPages);
        // First run: vertical, normal colours, never reversed.
        QVERIFY(!reader->preferences()->swipeHorizontal());
        QVERIFY(reader->preferences()->arabicLTR());
        QVERIFY(!reader->preferences()->forceDark());
        QVERIFY(!reader->reversed());
        QVERIFY(!reader->pagesRightToLeft());

        // rtl is the interface direction, arabicLTR the stored flag, and nextToTheLeft the
        // expected pagesRightToLeft.
        struct Case { bool rtl; bool arabicLTR; bool nextToTheLeft; };
        // Arabic interface, pdfArabicLTR true: reversed, the next page comes from the right.
        // English interface, true: from the left. false: the interface's own direction.
        for (const Case &c : {Case{true, true, false}, Case{false, true, true}, Case{true, false, true},
                              Case{false, false, false}}) {
            // Changes only the interface direction; the stored flag is set by the toggle below.
            reader->setRightToLeft(c.rtl);
            // Page order only matters in the horizontal layout, so each case makes sure of it.
            if (!reader->preferences()->swipeHorizontal())
                reader->preferences()->toggleSwipeHorizontal();
            if (reader->preferences()->arabicLTR() != c.arabicLTR)
                reader->preferences()->toggleArabicLTR();
            // reversed follows the flag alone, whatever the interface direction.
            QCOMPARE(reader->reversed(), c.arabicLTR);
            // The cases give pagesRightToLeft = rtl XOR arabicLTR: (true, true) → false, (false,
            // true) → true, (true, false) → true, (false, false) → false.
            QCOMPARE(reader->pagesRightToLeft(), c.nextToTheLeft);
        }
        // Vertical: the flag changes nothing.
        reader->preferences()->toggleSwipeHorizontal();
        QVERIFY(!reader->reversed());
        QVERIFY(!reader->pagesRightToLeft());
    }

    void preferencesSharedAndKept()
    {
        {
            // Each toggle writes the settings box; the box is read after this reader is destroyed.
            auto local = openLocal(tenPages);
            local->preferences()->toggleSwipeHorizontal();
            local->preferences()->toggleForceDark();
            local->preferences()->toggleArabicLTR();
        }
        // Three keys in "settings", stored as booleans: swipe now true, arabicLTR false, dark
        // true.
        QCOMPARE(box("settings")->get("pdfSwipeHorizontal"), QVariant(true));
        QCOMPARE(box("settings")->get("pdfArabicLTR"), QVariant(false));
        QCOMPARE(box("settings")->get("pdfForceDark"), QVariant(true));
        {
            // The online reader reads what the local one wrote.
            PdfViewerFromUrlState online;
            // The online reader opens the same settings box, so it starts from what the local
            // reader wrote.
            online.useLibrary(&m_store, &m_downloads);
            online.setRouteArgs({{"url", ""}});
            online.start();
            QVERIFY(online.preferences()->swipeHorizontal());
            QVERIFY(!online.preferences()->arabicLTR());
            QVERIFY(online.preferences()->forceDark());
            // Turned off here, and the check after the restart shows that this write persisted
            // too.
            online.preferences()->toggleForceDark();
        }
        // A restart reloads the boxes from disk.
        restartStore();
        auto again = openLocal(tenPages);
        QVERIFY(again->preferences()->swipeHorizontal());
        QVERIFY(!again->preferences()->arabicLTR());
        QVERIFY(!again->preferences()->forceDark());
        // Values that are no booleans keep the defaults.
        box("settings")->put("pdfSwipeHorizontal", QStringLiteral("yes"));
        box("settings")->put("pdfArabicLTR", qint64(0));
        auto odd = openLocal(tenPages);
        QVERIFY(!odd->preferences()->swipeHorizontal());
        QVERIFY(odd->preferences()->arabicLTR());
    }

    void bookmarks()
    {
        const QString url = QStringLiteral("http://h/ten.pdf");
        {
            auto reader = openLocal(tenPages, url);
            // The key is "bookmark::local::" followed by the book's URL when there is one.
            QCOMPARE(reader->bookmarkKey(), "bookmark::local::" + url);
            QTRY_COMPARE(reader->navigation()->pagesCount(), 10);
            QSignalSpy snacks(reader.get(), &ReaderCore::snack);
            // Saves the current 0-based page as qint64: 0 now, 9 after pageShown(10), which takes
            // a 1-based number.
            reader->activate("savePage");
            QCOMPARE(box("bookmarks")->get("bookmark::local::" + url), QVariant(qint64(0)));
            QCOMPARE(snackTexts(snacks), QStringList{"Page saved"});
            reader->navigation()->pageShown(10);
            reader->activate("savePage");
            QCOMPARE(box("bookmarks")->get("bookmark::local::" + url), QVariant(qint64(9)));
        }
        {
            // Reopening lands on page 10.
            auto reader = std::make_unique<PdfViewerLocalState>();
            reader->useLibrary(&m_store, &m_downloads);
            QSignalSpy requested(reader->navigation(), &ReaderNavigation::pageRequested);
            reader->setRouteArgs({{"path", tenPages}, {"url", url}, {"title", "Book"}});
            reader->start();
            QTRY_COMPARE(requested.count(), 1);
            // The saved 9 is restored as a request for index 9 with the same second value as
            // goToPage.
            QCOMPARE(requested.at(0), (QList<QVariant>{9, 500}));
            QCOMPARE(reader->navigation()->currentPage(), 9);
        }
        // 50 saved for a longer edition lands on the last page; a record without a URL uses its path.
        box("bookmarks")->put("bookmark::local::" + tenPages, qint64(50));
        {
            auto reader = openLocal(tenPages, QString());
            QTRY_COMPARE(reader->navigation()->currentPage(), 9);
        }
        // A value that is no integer is no bookmark.
        box("bookmarks")->put("bookmark::local::" + tenPages, QStringLiteral("7"));
        {
            auto reader = std::make_unique<PdfViewerLocalState>();
            reader->useLibrary(&m_store, &m_downloads);
            QSignalSpy requested(reader->navigation(), &ReaderNavigation::pageRequested);
            reader->setRouteArgs({{"path", tenPages}, {"url", QString()}});
            reader->start();
            QTRY_COMPARE(reader->navigation()->pagesCount(), 10);
            // Waits 50 ms past the page count so a late restore request would have been counted.
            QTest::qWait(50);
            QCOMPARE(requested.count(), 0);
            QCOMPARE(reader->navigation()->currentPage(), 0);
        }
        // The online reader keeps its own position under the book id.
        PdfViewerFromUrlState online;
        online.useLibrary(&m_store, &m_downloads);
        // The online key is "bookmark::" plus the route's id, built from the route arguments
        // without start.
        online.setRouteArgs({{"url", url}, {"id", "7"}});
        QCOMPARE(online.bookmarkKey(), QStringLiteral("bookmark::7"));
        online.setRouteArgs({{"url", url}});
        // Without an id nothing follows the prefix.
        QCOMPARE(online.bookmarkKey(), QStringLiteral("bookmark::"));
    }

    void pageBarBounds()
    {
        auto reader = openLocal(tenPages);
        QTRY_COMPARE(reader->navigation()->pagesCount(), 10);
        QVERIFY(!reader->navigation()->canGoPrevious());
        QVERIFY(reader->navigation()->canGoNext());
        QSignalSpy requested(reader->navigation(), &ReaderNavigation::pageRequested);
        reader->navigation()->nextPage();
        // nextPage asks for index 1 with 300 as second value.
        QCOMPARE(requested.last(), (QList<QVariant>{1, 300})); // the local reader's 300 ms
        QVERIFY(reader->navigation()->canGoPrevious());
        // pageShown(10) is the last page of ten: no next, and nextPage emits nothing, so the count
        // stays 1.
        reader->navigation()->pageShown(10);
        QVERIFY(!reader->navigation()->canGoNext());
        reader->navigation()->nextPage();
        QCOMPARE(requested.count(), 1);
        // Page numbers past the end are clamped to the last index.
        reader->navigation()->pageShown(99); // clamped
        QCOMPARE(reader->navigation()->currentPage(), 9);

        // A one-page book allows neither direction.
        auto single = openLocal(onePage);
        QTRY_COMPARE(single->navigation()->pagesCount(), 1);
        QVERIFY(!single->navigation()->canGoPrevious());
        QVERIFY(!single->navigation()->canGoNext());
    }

    void sheetEntries()
    {
        // Names each entry by its action, or by its kind when it has none, as the "divider" and
        // "gap" entries.
        auto actions = [](const ReaderCore &reader) {
            QStringList list;
            for (const QVariant &v : reader.sheetEntries()) {
                const QVariantMap e = v.toMap();
                list << (e.value("action").toString().isEmpty() ? e.value("kind").toString() : e.value("action").toString());
            }
            return list;
        };
        // Text of the first entry with that action; empty when none exists.
        auto textOf = [](const ReaderCore &reader, const QString &action) {
            for (const QVariant &v : reader.sheetEntries())
                if (v.toMap().value("action") == action)
                    return v.toMap().value("text").toString();
            return QString();
        };
        PdfViewerFromUrlState online;
        online.useLibrary(&m_store, &m_downloads);
        online.setRouteArgs({{"url", ""}});
        online.start();
        auto local = openLocal(tenPages);
        // The online reader adds openInBrowser and addToMyLibrary; the local reader has neither.
        QCOMPARE(actions(online), (QStringList{"savePage", "openInBrowser", "share", "addToMyLibrary", "downloadPdf",
                                              "goToPage", "divider", "toggleSwipe", "toggleOrder", "toggleDark", "gap"}));
        QCOMPARE(actions(*local), (QStringList{"savePage", "share", "downloadPdf", "goToPage", "divider",
                                              "toggleSwipe", "toggleOrder", "toggleDark", "gap"}));
        // pdfArabicLTR true: the two readers name the order toggle the opposite way.
        QCOMPARE(textOf(online, "toggleOrder"), QStringLiteral("Tap to enable RTL"));
        QCOMPARE(textOf(*local, "toggleOrder"), QStringLiteral("Tap to disable RTL"));
        QCOMPARE(textOf(*local, "toggleSwipe"), QStringLiteral("Tap for horizontal scroll"));
        QCOMPARE(textOf(*local, "toggleDark"), QStringLiteral("Tap for dark mode"));
        // Each toggle flips the shared preference, and the entry texts follow at once.
        local->activate("toggleOrder");
        local->activate("toggleSwipe");
        local->activate("toggleDark");
        QCOMPARE(textOf(*local, "toggleOrder"), QStringLiteral("Tap to enable RTL"));
        QCOMPARE(textOf(*local, "toggleSwipe"), QStringLiteral("Tap for vertical scroll"));
        QCOMPARE(textOf(*local, "toggleDark"), QStringLiteral("Tap for light mode"));
        // A new online reader reads the now-false arabicLTR and names the toggle the opposite way
        // to the local reader.
        PdfViewerFromUrlState online2;
        online2.useLibrary(&m_store, &m_downloads);
        online2.setRouteArgs({{"url", ""}});
        online2.start();
        QCOMPARE(textOf(online2, "toggleOrder"), QStringLiteral("Tap to disable RTL"));
        // The go-to-page entry carries the page as its subtitle.
        QTRY_COMPARE(local->navigation()->pagesCount(), 10);
        // pageShown(3) gives the subtitle "Page 3 / 10" wrapped in the same isolate marks as
        // paths.
        local->navigation()->pageShown(3);
        for (const QVariant &v : local->sheetEntries())
            if (v.toMap().value("action") == "goToPage")
                QCOMPARE(v.toMap().value("subtitle").toString(), QStringLiteral("Page \u2066\u200E3 / 10\u2069"));
    }

    void saveCopy()
    {
        const QString source = dir.filePath("copy-source.pdf");
        // The temporary folder is shared by all tests, and QFile::copy does not replace an
        // existing file.
        QFile::remove(source);
        QVERIFY(QFile::copy(tenPages, source));
        // The title "a/b:c" becomes the suggested name "a_b_c.pdf": both '/' and ':' are replaced
        // by '_'.
        auto reader = openLocal(source, QString(), QStringLiteral("a/b:c"));
        QSignalSpy snacks(reader.get(), &ReaderCore::snack);

        // Cancelled: nothing written.
        QCOMPARE(reader->files()->beginSaveCopy(), QStringLiteral("a_b_c.pdf"));
        reader->files()->saveCopyCancelled();
        QCOMPARE(snackTexts(snacks).last(), QStringLiteral("Cancelled"));

        // To a path, replacing a file there.
        const QString target = dir.filePath("saved/chosen.pdf");
        QVERIFY(QDir().mkpath(dir.filePath("saved")));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QVERIFY(!reader->files()->beginSaveCopy().isEmpty());
        // saveCopyTo returns true when it took the path; the old three bytes are replaced by the
        // whole source.
        QVERIFY(reader->files()->saveCopyTo(QUrl::fromLocalFile(target)));
        QCOMPARE(snackTexts(snacks).last(), "Saved in " + isolated(QDir::toNativeSeparators(target)));
        QFile a(source), b(target);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());

        // An empty path: the folder chooser; a folder gives folder + suggested name.
        QVERIFY(!reader->files()->beginSaveCopy().isEmpty());
        // An empty URL is not taken (false); the folder route follows.
        QVERIFY(!reader->files()->saveCopyTo(QUrl()));
        // The folder gets the suggested name, here saved/a_b_c.pdf.
        reader->files()->saveCopyToFolder(QUrl::fromLocalFile(dir.filePath("saved")));
        QVERIFY(QFile::exists(dir.filePath("saved/a_b_c.pdf")));
        QCOMPARE(snackTexts(snacks).last(), "Saved in " + isolated(QDir::toNativeSeparators(dir.filePath("saved/a_b_c.pdf"))));
        // No folder chosen: cancelled.
        QVERIFY(!reader->files()->beginSaveCopy().isEmpty());
        reader->files()->saveCopyToFolder(QUrl());
        QCOMPARE(snackTexts(snacks).last(), QStringLiteral("Cancelled"));

        // Failing: a folder that cannot be written leaves nothing under the name.
        QVERIFY(!reader->files()->beginSaveCopy().isEmpty());
        // The path is taken (true), yet writing fails because the folders do not exist; the
        // outcome is told by snack.
        QVERIFY(reader->files()->saveCopyTo(QUrl::fromLocalFile(dir.filePath("missing/folder/x.pdf"))));
        QCOMPARE(snackTexts(snacks).last(), QStringLiteral("Failed to save:"));
        QVERIFY(!QFile::exists(dir.filePath("missing/folder/x.pdf")));

        // The file has gone: fails before any dialog.
        QVERIFY(QFile::remove(source));
        QCOMPARE(reader->files()->beginSaveCopy(), QString());
        QCOMPARE(snackTexts(snacks).last(), QStringLiteral("Failed to save:"));
    }

    void copyNeverLeavesAHalfFile()
    {
        // The target keeps its old bytes when the copy cannot complete (here: the source is a
        // folder, which opens but cannot be read).
        const QString target = dir.filePath("keep.pdf");
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("complete old file");
        f.close();
        QString error;
        // The source does not exist, so copyReplacing fails and fills the error text.
        QVERIFY(!FileCopy::copyReplacing(dir.filePath("no-such-file.pdf"), target, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("complete old file"));
        f.close();
        // Nothing else left in the folder from the attempt.
        const QStringList leftovers = QDir(dir.path()).entryList({"keep.pdf*"}, QDir::Files | QDir::Hidden);
        QCOMPARE(leftovers, QStringList{"keep.pdf"});
    }

    void shareUsesAnArgumentList()
    {
        // A recorder in place of the mail composer: it writes its arguments one per line.
        const QString log = dir.filePath("share.log");
        const QString program = dir.filePath("fake-xdg-email");
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes each argument on its own line to a ".part" file and then renames it,
        // so the log appears complete when QTRY first sees it.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$SHARE_LOG.part\"\n"
                     "mv \"$SHARE_LOG.part\" \"$SHARE_LOG\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The script reads SHARE_LOG from its environment, which the launched program inherits.
        qputenv("SHARE_LOG", log.toLocal8Bit());
        ReaderFileActions::setShareProgram(program);
        // A title full of shell syntax: it must reach the program unchanged as one argument.
        const QString odd = QStringLiteral("Title; rm -rf ~ $(x) \"q\"");
        auto reader = openLocal(tenPages, QString(), odd);
        reader->activate("share");
        QTRY_VERIFY(QFile::exists(log));
        QFile out(log);
        QVERIFY(out.open(QIODevice::ReadOnly));
        // Four separate arguments, in order: --subject, the title, --attach and the file path.
        QCOMPARE(QString::fromLocal8Bit(out.readAll()).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"--subject", odd, "--attach", tenPages}));
        // Put back the default so later tests do not run the recorder.
        ReaderFileActions::setShareProgram("xdg-email");
    }

    void localFailures()
    {
        auto missing = openLocal(dir.filePath("gone.pdf"));
        // A missing file is reported straight after start, with no wait.
        QCOMPARE(missing->error(), QStringLiteral("File download failed: File not found"));
        QVERIFY(!missing->documentOpen());
        const QString notPdf = dir.filePath("not.pdf");
        QFile f(notPdf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is no PDF at all");
        f.close();
        auto bad = openLocal(notPdf);
        // A file that is not a PDF is found out later, so the check waits.
        QTRY_COMPARE(bad->error(), QStringLiteral("Failed to open file"));
        // A missing title reads "PDF".
        auto untitled = std::make_unique<PdfViewerLocalState>();
        untitled->useLibrary(&m_store, &m_downloads);
        untitled->setRouteArgs({{"path", tenPages}, {"url", ""}});
        // Without a title in the route, the title reads "PDF", even before start.
        QCOMPARE(untitled->title(), QStringLiteral("PDF"));
    }

    void argsForAFileOnTheCommandLine()
    {
        // Builds route arguments for a file given by path: absolute path, empty URL, and the base
        // name as title ("ten").
        const QVariantMap args = PdfViewerLocalState::argsForFile(tenPages);
        QCOMPARE(args.value("path").toString(), QFileInfo(tenPages).absoluteFilePath());
        QCOMPARE(args.value("url").toString(), QString());
        QCOMPARE(args.value("title").toString(), QStringLiteral("ten"));
        PdfViewerLocalState reader;
        reader.useLibrary(&m_store, &m_downloads);
        reader.setRouteArgs(args);
        // With the URL empty the bookmark key uses the absolute path.
        QCOMPARE(reader.bookmarkKey(), "bookmark::local::" + QFileInfo(tenPages).absoluteFilePath());
    }

    void renderFlattensAndInverts()
    {
        // The service uses its default cache limit here; renderCacheIsBounded passes its own.
        auto service = PageRenderService::create();
        QSignalSpy opened(service.get(), &PageRenderService::opened);
        service->open(tenPages);
        QTRY_VERIFY(!opened.isEmpty());  // sent from the render thread: it may come before a wait() starts
        QCOMPARE(opened.at(0).at(0).toInt(), 10);
        QImage light, dark;
        // A request names page index, width in pixels and whether to invert; the image comes back
        // through the callback.
        service->request({2, 300, false}, [&](const QImage &i) { light = i; });
        service->request({2, 300, true}, [&](const QImage &i) { dark = i; });
        // Both callbacks have run once the service is idle, so light and dark are set.
        service->waitUntilIdle();
        QCOMPARE(light.width(), 300);
        const QPoint middle(light.width() / 2, light.height() / 2);
        // The middle of page index 2 shows that page's own colour; on failure the message is the
        // colour read.
        QVERIFY2(TestPdf::near(light.pixelColor(middle), pageColour(2)), qPrintable(light.pixelColor(middle).name()));
        // The inverted render carries the inverted colour.
        QVERIFY(TestPdf::near(dark.pixelColor(middle), TestPdf::inverted(pageColour(2))));
        // The page's own (transparent) margins are white, and black in dark pages.
        QCOMPARE(light.pixelColor(2, 2), QColor(Qt::white));
        QCOMPARE(dark.pixelColor(2, 2), QColor(Qt::black));
        // The neighbours were rendered ahead.
        QVERIFY(!service->cached({1, 300, false}).isNull());
        QVERIFY(!service->cached({3, 300, false}).isNull());
        // A different page is a different colour.
        QVERIFY(!TestPdf::near(service->cached({3, 300, false}).pixelColor(middle), pageColour(2)));
    }

    void pageSizesOfMixedPages()
    {
        // Page 2 lies in landscape: it gets its own shape once the sizes are read.
        const QString mixed = dir.filePath("mixed.pdf");
        {
            // An A5 portrait page, then a landscape page.
            QPdfWriter writer(mixed);
            writer.setPageSize(QPageSize(QPageSize::A5));
            QPainter painter(&writer);
            painter.drawText(100, 100, "portrait");
            writer.setPageOrientation(QPageLayout::Landscape);
            writer.newPage();
            painter.drawText(100, 100, "landscape");
        }
        auto reader = openLocal(mixed);
        QTRY_COMPARE(reader->navigation()->pagesCount(), 2);
        // The aspect is height over width: A5 portrait is about 1.41, landscape about 0.71.
        QVERIFY(reader->pageAspect(0) > 1.3);
        // The landscape shape arrives after the count, hence the wait.
        QTRY_VERIFY(reader->pageAspect(1) < 0.8);
        // The revision grows when page sizes change the layout.
        QVERIFY(reader->layoutRevision() > 0);
    }

    void pageSizesOfALongBookArriveWhole()
    {
        // Read in several steps: a landscape page far past the first step still gets its shape.
        const QString longBook = dir.filePath("long-mixed.pdf");
        {
            QPdfWriter writer(longBook);
            writer.setPageSize(QPageSize(QPageSize::A5));
            QPainter painter(&writer);
            // 150 pages, all portrait but index 139.
            for (int page = 0; page < 150; ++page) {
                if (page > 0) {
                    writer.setPageOrientation(page == 139 ? QPageLayout::Landscape : QPageLayout::Portrait);
                    writer.newPage();
                }
                painter.drawText(100, 100, QString::number(page + 1));
            }
        }
        auto reader = openLocal(longBook);
        QTRY_COMPARE(reader->navigation()->pagesCount(), 150);
        // Reading all sizes can take a while; up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(reader->pageAspect(139) < 0.8, 20000);
        // The pages around 139 keep the portrait shape.
        QVERIFY(reader->pageAspect(138) > 1.3);
        QVERIFY(reader->pageAspect(140) > 1.3);
        QVERIFY(reader->pageAspect(149) > 1.3);
    }

    void renderCacheIsBounded()
    {
        // 2 MiB limit.
        const qint64 limit = 2 * 1024 * 1024;
        auto service = PageRenderService::create(limit);
        QSignalSpy opened(service.get(), &PageRenderService::opened);
        service->open(tenPages);
        QTRY_VERIFY(!opened.isEmpty());  // sent from the render thread: it may come before a wait() starts
        for (int i = 0; i < 10; ++i)
            service->prefetch({i, 500, false}); // about 1 MiB each
        service->waitUntilIdle();
        QVERIFY(service->cachedBytes() <= limit);
        // The last page prefetched remains; the first has been dropped to stay within the limit.
        QVERIFY(!service->cached({9, 500, false}).isNull());
        QVERIFY(service->cached({0, 500, false}).isNull());
        // A render service for a file that is no PDF reports it.
        auto broken = PageRenderService::create();
        QSignalSpy failed(broken.get(), &PageRenderService::openFailed);
        // A missing file is reported through openFailed.
        broken->open(dir.filePath("nothing-here.pdf"));
        QTRY_VERIFY(!failed.isEmpty());  // sent from the render thread: it may come before a wait() starts
    }

    void onlineFetchOpensAndCleansUp()
    {
        TestHttpServer server;
        QFile pdf(tenPages);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        ScriptedReply reply;
        reply.body = pdf.readAll();
        // Served with a PDF content type; addToLibrary serves the same body without one.
        reply.headers = {{"Content-Type", "application/pdf"}};
        server.setReply("GET", "/books/ten.pdf", reply);

        QString copyPath;
        {
            PdfViewerFromUrlState reader;
            reader.useLibrary(&m_store, &m_downloads);
            // The id 3 gives the bookmark key "bookmark::3".
            reader.setRouteArgs({{"url", server.url("/books/ten.pdf").toString()}, {"title", "Ten"}, {"id", "3"}});
            reader.start();
            QTRY_COMPARE(reader.navigation()->pagesCount(), 10);
            // The local path is the downloaded copy the pages are rendered from.
            copyPath = reader.localPath();
            // Copies go under the temporary folder set in initTestCase.
            QVERIFY(copyPath.startsWith(dir.filePath("tmp") + "/"));
            QVERIFY(QFile::exists(copyPath));
            QCOMPARE(QFileInfo(copyPath).size(), pdf.size());
            // The copy of a book being read is its owner's alone.
            QCOMPARE(QFileInfo(copyPath).permissions()
                         & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                     QFileDevice::Permissions());
            QCOMPARE(reader.error(), QString());
        }
        // The temporary copy goes with its screen.
        QVERIFY(!QFile::exists(copyPath));
        QCOMPARE(QDir(dir.filePath("tmp")).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void onlineFailures()
    {
        // Any path that has no reply set gets 404.
        TestHttpServer server; // every path answers 404
        {
            PdfViewerFromUrlState reader;
            reader.useLibrary(&m_store, &m_downloads);
            reader.setRouteArgs({{"url", server.url("/missing.pdf").toString()}});
            reader.start();
            QTRY_VERIFY(!reader.error().isEmpty());
            // The HTTP status is part of the message.
            QCOMPARE(reader.error(), QStringLiteral("File download failed: HTTP status 404"));
            // No copy remains after a failed fetch.
            QCOMPARE(reader.localPath(), QString());
        }
        {
            PdfViewerFromUrlState reader;
            reader.useLibrary(&m_store, &m_downloads);
            // An empty URL fails without any request.
            reader.setRouteArgs({{"url", ""}});
            reader.start();
            QTRY_COMPARE(reader.error(), QStringLiteral("File download failed: no address"));
            // Without a copy, save copy, share and add do nothing.
            QSignalSpy snacks(&reader, &ReaderCore::snack);
            // Without a copy, beginSaveCopy returns empty and none of the three actions sends a
            // snack.
            QCOMPARE(reader.files()->beginSaveCopy(), QString());
            reader.activate("share");
            reader.activate("addToMyLibrary");
            QCOMPARE(snacks.count(), 0);
        }
        // A fetched file that is no PDF.
        server.setReply("GET", "/junk.pdf", ScriptedReply::withStatus(200, "not a pdf"));
        PdfViewerFromUrlState junk;
        junk.useLibrary(&m_store, &m_downloads);
        junk.setRouteArgs({{"url", server.url("/junk.pdf").toString()}});
        junk.start();
        QTRY_COMPARE(junk.error(), QStringLiteral("Failed to open file"));
        // The junk reader is still open, so its copy is the one file left; the readers before it
        // removed theirs.
        QCOMPARE(QDir(dir.filePath("tmp")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void closingDuringTheFetchStopsIt()
    {
        TestHttpServer server;
        // 4,000,000 bytes in 20,000-byte chunks every 50 ms: 200 chunks, about ten seconds in all.
        ScriptedReply slow = ScriptedReply::generated(4'000'000);
        slow.chunkSize = 20'000;
        slow.chunkIntervalMs = 50;
        server.setReply("GET", "/slow.pdf", slow);
        {
            PdfViewerFromUrlState reader;
            reader.useLibrary(&m_store, &m_downloads);
            reader.setRouteArgs({{"url", server.url("/slow.pdf").toString()}});
            reader.start();
            // Once some bytes have arrived, the reader is destroyed mid-fetch.
            QTRY_VERIFY(reader.fetchProgress() > 0);
        }
        // The partial copy must go; QTRY allows the removal to finish after the destructor.
        QTRY_COMPARE(QDir(dir.filePath("tmp")).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void temporaryNamesNeverClash()
    {
        const QString folder = dir.filePath("tmp");
        // Two reservations with the same number must still get distinct files.
        auto a = TemporaryCopy::reserve(folder, 1700000000000);
        auto b = TemporaryCopy::reserve(folder, 1700000000000);
        QVERIFY(a && b);
        // The first takes "<number>.pdf"; the second gets another name.
        QCOMPARE(QFileInfo(a->path()).fileName(), QStringLiteral("1700000000000.pdf"));
        QVERIFY(a->path() != b->path());
        const QString first = a->path();
        // Destroying the reservation deletes its file.
        a.reset();
        QVERIFY(!QFile::exists(first));
        QString error;
        // A missing folder yields no reservation and an error text.
        QVERIFY(!TemporaryCopy::reserve(dir.filePath("no/such/folder"), 1, &error));
        QVERIFY(!error.isEmpty());
    }

    // A recorder in place of a desktop helper: it appends its arguments to `log`, one a line,
    // and ends with `exitCode`.
    QString fakeHelper(const QString &name, const QString &log, int exitCode)
    {
        // Returns an empty string when the script cannot be written.
        const QString program = dir.filePath(name);
        QFile script(program);
        if (!script.open(QIODevice::WriteOnly))
            return {};
        // The log path is single-quoted for the shell and appended to, so several runs add up; the
        // script then ends with exitCode.
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '%1'\nexit %2\n")
                         .arg(log).arg(exitCode).toLocal8Bit());
        script.close();
        // Executable by the owner only.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return program;
    }

    // Counts newlines, one per argument logged; 0 when the log does not exist yet.
    static int linesIn(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }

    void openInBrowserOnlyWebLinks()
    {
        const QString log = dir.filePath("browser.log");
        // Start from no log so the counts below begin at zero.
        QFile::remove(log);
        ReaderFileActions::setBrowserProgram(fakeHelper("fake-xdg-open", log, 0));
        struct Case { QString url; bool opens; };
        // Only http and https URLs open; file, javascript, empty and smb are refused.
        for (const Case &c : {Case{"https://h.example/a.pdf", true}, Case{"http://h.example/a.pdf", true},
                              Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                              Case{"", false}, Case{"smb://h/share", false}}) {
            // Never started: openInBrowser uses the route URL alone.
            PdfViewerFromUrlState reader;
            reader.useLibrary(&m_store, &m_downloads);
            reader.setRouteArgs({{"url", c.url}});
            QSignalSpy snacks(&reader, &ReaderCore::snack);
            const int before = linesIn(log);
            reader.activate("openInBrowser");
            // For web links wait for the one line to arrive.
            if (c.opens)
                QTRY_COMPARE(linesIn(log) - before, 1);
            // Wait a little longer, 200 ms for refused links, so a late launch or snack would be
            // counted.
            QTest::qWait(c.opens ? 50 : 200);
            QCOMPARE(linesIn(log) - before, c.opens ? 1 : 0);
            // A refused link gets one snack; an opened one gets none.
            QCOMPARE(snackTexts(snacks), c.opens ? QStringList() : QStringList{"Failed to open the link in the browser"});
        }
        ReaderFileActions::setBrowserProgram("xdg-open");
    }

    // A link of a page: an internal one jumps to its target and Alt+Left comes back; a web link
    // goes to the browser; a link to anything but the web opens nothing and says so.
    void linksOfABook()
    {
        const QString log = dir.filePath("links-browser.log");
        QFile::remove(log);
        ReaderFileActions::setBrowserProgram(fakeHelper("links-xdg-open", log, 0));
        const QString path = dir.filePath("links.pdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Writes the two-page PDF with links from HandmadePdf.
        file.write(HandmadePdf::withLinks());
        file.close();
        auto reader = openLocal(path);
        ReaderLinks *links = reader->links();
        QTRY_COMPARE(reader->navigation()->pagesCount(), 2);
        // The second page has no links.
        QVERIFY(links->linksOf(1).isEmpty());
        // Links of the first page arrive later; up to 20 seconds for all three.
        QTRY_COMPARE_WITH_TIMEOUT(links->linksOf(0).size(), 3, 20000);
        const QVariantList areas = links->linksOf(0);
        int internal = -1, web = -1, file_ = -1;
        // Non-web areas are internal; web ones are split by the "https:" prefix.
        for (int i = 0; i < areas.size(); ++i) {
            const QVariantMap area = areas.at(i).toMap();
            if (!area.value("web").toBool())
                internal = i;
            else if (area.value("url").toString().startsWith("https:"))
                web = i;
            else
                file_ = i;
        }
        QVERIFY(internal >= 0 && web >= 0 && file_ >= 0);
        const QVariantMap goTo = areas.at(internal).toMap();
        // Areas come as fractions of the page: 20 and 100 over 300 across, 20 and 30 over 400
        // down.
        QCOMPARE(goTo.value("x").toDouble(), 20.0 / 300);
        QCOMPARE(goTo.value("y").toDouble(), 20.0 / 400);
        QCOMPARE(goTo.value("width").toDouble(), 100.0 / 300);
        QCOMPARE(goTo.value("height").toDouble(), 30.0 / 400);

        QSignalSpy points(reader->navigation(), &ReaderNavigation::pointRequested);
        // The internal link moves to index 1 and asks for a point on it.
        links->activate(0, internal);
        QCOMPARE(reader->navigation()->currentPage(), 1);
        QCOMPARE(points.size(), 1);
        // The point request is (page 1, 30/300, 300/400), that is (1, 0.1, 0.75).
        QCOMPARE(points.at(0).at(0).toInt(), 1);
        QCOMPARE(points.at(0).at(1).toDouble(), 30.0 / 300);
        QCOMPARE(points.at(0).at(2).toDouble(), 300.0 / 400);
        // The jump left one step of history; goBack requests page 0 and empties it.
        QVERIFY(reader->navigation()->canGoBack());
        QSignalSpy pages(reader->navigation(), &ReaderNavigation::pageRequested);
        QVERIFY(reader->navigation()->goBack());
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.at(0).at(0).toInt(), 0);
        QVERIFY(!reader->navigation()->canGoBack());

        QSignalSpy snacks(reader.get(), &ReaderCore::snack);
        links->activate(0, web);
        // The web link runs the browser helper once.
        QTRY_COMPARE(linesIn(log), 1);
        // The non-https web link is refused with a snack.
        links->activate(0, file_);
        QTRY_COMPARE(snackTexts(snacks), QStringList{"Failed to open the link in the browser"});
        QFile opened(log);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        // The log holds only the https URL: the refused link launched nothing.
        QCOMPARE(opened.readAll(), QByteArray("https://example.org/a?b=1\n"));
        ReaderFileActions::setBrowserProgram("xdg-open");
    }

    // No mail program or browser set up: the desktop helper fails (it ends with an error, or
    // is not there at all) and the reader says so instead of doing nothing.
    void failingDesktopHelpersAreTold()
    {
        const QString log = dir.filePath("failing.log");
        // Two ways to fail: a script that exits with 3, and a program that does not exist.
        for (const QString &program : {fakeHelper("failing-helper", log, 3), dir.filePath("no-such-helper")}) {
            // Both helpers use the failing program in each round.
            ReaderFileActions::setShareProgram(program);
            ReaderFileActions::setBrowserProgram(program);
            auto local = openLocal(tenPages, QString(), "Book");
            QSignalSpy localSnacks(local.get(), &ReaderCore::snack);
            local->activate("share");
            // The failure of the share helper reaches the reader as a snack.
            QTRY_COMPARE(snackTexts(localSnacks), QStringList{"Could not share: no mail program is set up"});

            PdfViewerFromUrlState online;

            online.useLibrary(&m_store, &m_downloads);
            // Never started: openInBrowser needs only the route URL.
            online.setRouteArgs({{"url", "https://h.example/a.pdf"}});
            QSignalSpy onlineSnacks(&online, &ReaderCore::snack);
            online.activate("openInBrowser");
            QTRY_COMPARE(snackTexts(onlineSnacks), QStringList{"Failed to open the link in the browser"});
        }
        // A helper that works says nothing.
        ReaderFileActions::setShareProgram(fakeHelper("working-helper", log, 0));
        auto local = openLocal(tenPages, QString(), "Book");
        QSignalSpy snacks(local.get(), &ReaderCore::snack);
        const int before = linesIn(log);
        local->activate("share");
        QTRY_VERIFY(linesIn(log) > before);
        // After the helper has logged, wait a while so a late snack would be counted.
        QTest::qWait(100);
        QCOMPARE(snacks.count(), 0);
        // Put both defaults back.
        ReaderFileActions::setShareProgram("xdg-email");
        ReaderFileActions::setBrowserProgram("xdg-open");
    }

    void addToLibrary()
    {
        TestHttpServer server;
        QFile pdf(tenPages);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        ScriptedReply reply;
        reply.body = pdf.readAll();
        // Served without a content type.
        server.setReply("GET", "/b.pdf", reply);
        const QString url = server.url("/b.pdf").toString();

        // Book 5 was downloaded before, filed under Fiqh / Hanafi with another book of that pair.
        Box *books = box("mybooks");
        // The documents folder is the store folder from initTestCase; it may not exist yet.
        const QString documents = m_downloads.documentsFolder();
        QVERIFY(QDir().mkpath(documents));
        // Writes a placeholder file for the book and saves a downloaded-book record under Fiqh /
        // Hanafi.
        auto downloaded = [&](const QString &id, const QString &title) {
            BookDownload book{"", "Fiqh", "Hanafi", "", id, title, url};
            QFile f(documents + "/" + title + ".pdf");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("%PDF-old");
            f.close();
            QVERIFY(m_records.saveDownloadedBook(book, documents + "/" + title + ".pdf"));
        };
        downloaded("5", "Book");
        downloaded("6", "Other");
        // Two books under "Fiqh|||Hanafi" in mycategory2.
        QCOMPARE(BoxMap::fromVariant(box("mycategory2")->get("Fiqh|||Hanafi")).value("count").toLongLong(), 2);
        // A third book owns the file name the reader's title would give.
        books->put("9", QVariant::fromValue(BoxMap{{"title", "Taken"}, {"path", documents + "/Same.pdf"}}));

        PdfViewerFromUrlState reader;

        reader.useLibrary(&m_store, &m_downloads);
        QSignalSpy snacks(&reader, &ReaderCore::snack);
        reader.setRouteArgs({{"url", url}, {"title", "Book"}, {"id", "5"}});
        reader.start();
        // Before the fetch has finished: nothing, no message.
        reader.activate("addToMyLibrary");
        QCOMPARE(snacks.count(), 0);
        QTRY_COMPARE(reader.navigation()->pagesCount(), 10);
        reader.activate("addToMyLibrary");
        QCOMPARE(snacks.count(), 1);
        // Book 5 is saved already: its record stays whole and the counts stay.
        QCOMPARE(snacks.at(0), (QList<QVariant>{"Already in your library", false}));
        const BoxMap record = BoxMap::fromVariant(books->get("5"));
        QCOMPARE(record.value("category").toString(), QStringLiteral("Fiqh"));
        QCOMPARE(record.value("category2").toString(), QStringLiteral("Hanafi"));
        QCOMPARE(record.value("path").toString(), documents + "/Book.pdf");
        QFile saved(documents + "/Book.pdf");
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The earlier placeholder is kept, not overwritten by the fetched copy.
        QCOMPARE(saved.readAll(), QByteArray("%PDF-old"));
        QCOMPARE(BoxMap::fromVariant(box("mycategory2")->get("Fiqh|||Hanafi")).value("count").toLongLong(), 2);
        // mycategory's Fiqh entry reads 1.
        QCOMPARE(BoxMap::fromVariant(box("mycategory")->get("Fiqh")).value("count").toLongLong(), 1);

        // A book not saved yet gets the four-field record.
        PdfViewerFromUrlState fresh;
        fresh.useLibrary(&m_store, &m_downloads);
        QSignalSpy freshSnacks(&fresh, &ReaderCore::snack);
        fresh.setRouteArgs({{"url", url}, {"title", "Fresh"}, {"id", "8"}});
        fresh.start();
        QTRY_COMPARE(fresh.navigation()->pagesCount(), 10);
        fresh.activate("addToMyLibrary");
        QCOMPARE(freshSnacks.count(), 1);
        // Success carries true.
        QCOMPARE(freshSnacks.at(0), (QList<QVariant>{"The book has been added to my library", true}));
        const BoxMap added = BoxMap::fromVariant(books->get("8"));
        // Exactly four fields: title, url, path and savedAt.
        QCOMPARE(added.size(), 4);
        QCOMPARE(added.value("title").toString(), QStringLiteral("Fresh"));
        QCOMPARE(added.value("url").toString(), url);
        QCOMPARE(added.value("path").toString(), documents + "/Fresh.pdf");
        QVERIFY(added.contains("savedAt"));
        // The saved file is the fetched book, the same size as the served one.
        QCOMPARE(QFileInfo(documents + "/Fresh.pdf").size(), pdf.size());

        // Another book whose title gives a name that belongs to book 9: a name of its own.
        PdfViewerFromUrlState second;
        second.useLibrary(&m_store, &m_downloads);
        second.setRouteArgs({{"url", url}, {"title", "Same"}, {"id", "12"}});
        second.start();
        QTRY_COMPARE(second.navigation()->pagesCount(), 10);
        second.activate("addToMyLibrary");
        const QString path12 = BoxMap::fromVariant(books->get("12")).value("path").toString();
        // "Same" would give Same.pdf, which book 9 claims; the new book gets another path and its
        // file exists.
        QVERIFY(path12 != documents + "/Same.pdf");
        QVERIFY(QFile::exists(path12));
        QVERIFY(!QFile::exists(documents + "/Same.pdf")); // book 9's name untouched

        // A documents folder that cannot be written: "Failed to add", no record.
        const LibraryRecords::ReaderBookResult failed = m_records.addBookFromReader(
            "7", "Other", url, reader.localPath(), dir.filePath("no/such/folder"));
        QVERIFY(!failed.ok);
        QVERIFY(!failed.error.isEmpty());
        QVERIFY(!books->containsKey("7"));
    }
};

// Provides main, which runs the test object's slots: initTestCase once, init before each test.
QTEST_MAIN(ReaderCoreTest)
#include "tst_readercore.moc"
