// Find in the book, selection and contents against real PDFs written by the test: text on known
// pages, Arabic and Kurdish in plain letters and in presentation forms, and a page without text.
#include "reader/bookfinder.h"
#include "reader/pagerenderservice.h"
#include "reader/pagetextsource.h"
#include "reader/readercontents.h"
#include "reader/readernavigation.h"
#include "reader/textruns.h"
#include "reader/textselection.h"
#include "testpdf.h"
#include "texts/applocalizations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

// The book of the tests: what each page says.
const QStringList bookPages{
    u"The Quick brown fox\nfoxes and boxes"_qs,
    u"هذا النص باللغة كالانجليزية\nوفي الكتاب"_qs,
    u"ﺍﻟﻜﺘﺎﺏ ﺍﻟﺴﻼﻡ"_qs,           // presentation forms, as many Arabic PDFs store the text
    u"ﻭێﻨﻪﯼ"_qs,                    // Kurdish in presentation forms
    QString(),                       // a scanned page: no text
    u"a quick fox at the end"_qs,
};

struct OpenBook {
    std::shared_ptr<PageRenderService> pages;
    std::shared_ptr<PageTextSource> text;
};

OpenBook open(const QString &path)
{
    OpenBook book;
    book.pages = PageRenderService::create();
    book.pages->open(path);
    book.pages->waitUntilIdle();
    if (book.pages->pageCount() <= 0)
        return {};
    book.text = PageTextSource::of(book.pages);
    return book;
}

// A document's text that counts the questions for boxes asked of it.
class CountingSource : public PageTextSource {
public:
    explicit CountingSource(std::shared_ptr<PageTextSource> inner)
        : m_inner(std::move(inner))
    {
    }
    std::atomic<int> selections = 0;
    std::atomic<int> characterQuestions = 0;

    int pageCount() const override { return m_inner->pageCount(); }
    QSizeF pagePointSize(int page) const override { return m_inner->pagePointSize(page); }
    void requestText(int page, TextDone done) override { m_inner->requestText(page, std::move(done)); }
    void requestTexts(const QList<int> &pages, int milliseconds, TextsDone done) override
    {
        m_inner->requestTexts(pages, milliseconds, std::move(done));
    }
    void requestSelection(int page, int start, int length, RectsDone done) override
    {
        ++selections;
        m_inner->requestSelection(page, start, length, std::move(done));
    }
    void requestCharacterRange(int page, QPointF from, QPointF to, RangeDone done) override
    {
        ++characterQuestions;
        m_inner->requestCharacterRange(page, from, to, std::move(done));
    }

private:
    std::shared_ptr<PageTextSource> m_inner;
};

QList<int> hitPages(const BookFinder &finder)
{
    QList<int> pages;
    for (const BookFinder::Hit &hit : finder.hits())
        pages.append(hit.page);
    return pages;
}

} // namespace

class BookFinderTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString bookPath;
    OpenBook book;

    void searchAll(BookFinder &finder, const QString &query)
    {
        finder.setSource(book.text);
        finder.openBar();
        finder.setQuery(query);
        QTRY_VERIFY_WITH_TIMEOUT(!finder.searching(), 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        bookPath = dir.filePath("book.pdf");
        QVERIFY(TestPdf::writeTextPdf(bookPath, bookPages));
        book = open(bookPath);
        QVERIFY(book.pages);
        QCOMPARE(book.text->pageCount(), bookPages.size());
    }

    // Each query as a reader types it finds the pages that hold it, whatever form the file
    // stores the letters in.
    void findsOnTheRightPages_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("Latin, any case") << u"quick"_qs << false << QList<int>{0, 5};
        QTest::newRow("part of words") << u"ox"_qs << false << QList<int>{0, 0, 0, 5};
        QTest::newRow("whole word") << u"fox"_qs << true << QList<int>{0, 5};
        QTest::newRow("hamza alef finds plain alef after a prefix") << u"الإنجليزية"_qs << false << QList<int>{1};
        QTest::newRow("plain letters and presentation forms") << u"الكتاب"_qs << false << QList<int>{1, 2};
        QTest::newRow("lam-alef ligature") << u"السلام"_qs << false << QList<int>{2};
        QTest::newRow("tashkeel in the query") << u"الكِتَاب"_qs << false << QList<int>{1, 2};
        QTest::newRow("Kurdish in presentation forms") << u"وێنەی"_qs << false << QList<int>{3};
        QTest::newRow("nowhere") << u"zebra"_qs << false << QList<int>{};
    }
    void findsOnTheRightPages()
    {
        QFETCH(QString, query);
        QFETCH(bool, wholeWord);
        QFETCH(QList<int>, pages);
        BookFinder finder;
        finder.setWholeWord(wholeWord);
        searchAll(finder, query);
        QCOMPARE(hitPages(finder), pages);
        QCOMPARE(finder.hitCount(), pages.size());
        QCOMPARE(finder.pagesSearched(), bookPages.size());
        if (pages.isEmpty())
            QCOMPARE(finder.status(), AppLocalizations::text("findNoMatches"));
    }

    // Next goes on from the page shown and wraps at the end; previous goes back. The hit shown
    // is brought to its page, with its place on the page.
    void nextAndPreviousFromTheShownPage()
    {
        BookFinder finder;
        QSignalSpy shown(&finder, &BookFinder::hitShown);
        finder.setShownPage(3);
        searchAll(finder, u"quick"_qs);
        // Typing found the first hit from page 4 on: the one on page 6.
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.last().at(0).toInt(), 5);
        const double x = shown.last().at(1).toDouble();
        const double y = shown.last().at(2).toDouble();
        QVERIFY2(x > 0 && x < 1 && y > 0 && y < 0.5, qPrintable(QStringLiteral("%1 %2").arg(x).arg(y)));
        QCOMPARE(finder.currentHitNumber(), 2);
        QCOMPARE(finder.hitCount(), 2);

        finder.setShownPage(5);
        finder.next();  // wraps to the first page
        QTRY_COMPARE(shown.size(), 2);
        QCOMPARE(shown.last().at(0).toInt(), 0);
        QCOMPARE(finder.currentHitNumber(), 1);
        finder.setShownPage(0);
        finder.previous();  // wraps back to the last page
        QTRY_COMPARE(shown.size(), 3);
        QCOMPARE(shown.last().at(0).toInt(), 5);

        // The shown page's marks: the current hit strongly, inside the page.
        const QVariantList marks = finder.highlights(5);
        QVERIFY(!marks.isEmpty());
        const QVariantMap mark = marks.first().toMap();
        QVERIFY(mark.value("current").toBool());
        QVERIFY(mark.value("x").toDouble() >= 0 && mark.value("x").toDouble() + mark.value("width").toDouble() <= 1);
        QVERIFY(mark.value("height").toDouble() > 0);
        // Closing drops every mark.
        finder.closeBar();
        QVERIFY(finder.highlights(5).isEmpty());
    }

    // Next before the pages ahead have been read waits for them instead of skipping ahead.
    void nextWaitsForPagesNotYetRead()
    {
        BookFinder finder;
        QSignalSpy shown(&finder, &BookFinder::hitShown);
        finder.setSource(book.text);
        finder.setShownPage(1);
        finder.setQuery(u"quick"_qs);  // the bar is not open: nothing is read yet
        QCOMPARE(finder.pagesSearched(), 0);
        finder.next();                  // opens the bar and waits for page 6
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.last().at(0).toInt(), 5);
    }

    // A long book is read by two engines side by side where the machine has the cores: every
    // page once, every hit found, whichever engine read it; and when the second engine cannot
    // read the file, the first reads it all. The second engine stops once reading is over.
    void aLongBookReadByTwoEngines_data()
    {
        QTest::addColumn<bool>("secondEngineCannotOpen");
        QTest::newRow("both engines read") << false;
        QTest::newRow("the second engine cannot open the file") << true;
    }
    void aLongBookReadByTwoEngines()
    {
        QFETCH(bool, secondEngineCannotOpen);
        if (QThread::idealThreadCount() < 2)
            QSKIP("one core: a single engine reads the text");
        const int pageCount = 2 * PageRenderService::minPagesForTextEngine;
        const QList<int> needlePages{0, 37, 64, pageCount - 1};
        QStringList pages;
        for (int i = 0; i < pageCount; ++i)
            pages.append(u"page %1 of the long book%2"_qs.arg(i).arg(needlePages.contains(i) ? u" needle"_qs : QString()));
        const QString path = dir.filePath(u"long-%1.pdf"_qs.arg(secondEngineCannotOpen));
        QVERIFY(TestPdf::writeTextPdf(path, pages));
        const OpenBook longBook = open(path);
        QVERIFY(longBook.pages);
        QCOMPARE(longBook.pages->textReaders(), 2);
        // The first engine keeps the file it opened; a second one finds none there.
        if (secondEngineCannotOpen)
            QVERIFY(QFile::remove(path));

        BookFinder finder;
        finder.setSource(longBook.text);
        finder.setShownPage(50);
        finder.openBar();
        finder.setQuery(u"needle"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!finder.searching(), 20000);
        QCOMPARE(hitPages(finder), needlePages);
        QCOMPARE(finder.pagesSearched(), pageCount);
        for (int i = 0; i < pageCount; ++i)
            QVERIFY2(finder.pageText(i).value_or(QString()).contains(u"page %1 "_qs.arg(i)), qPrintable(QString::number(i)));
        if (secondEngineCannotOpen)
            QCOMPARE(longBook.pages->textReaders(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(longBook.pages->textEnginePid(), 0, 10000);
    }

    void aBookWithoutText()
    {
        const QString scanned = dir.filePath("scanned.pdf");
        QVERIFY(TestPdf::writeTextPdf(scanned, {QString(), QString(), QString()}));
        const OpenBook pictures = open(scanned);
        QVERIFY(pictures.pages);
        BookFinder finder;
        finder.setSource(pictures.text);
        finder.openBar();
        QVERIFY(!finder.noSearchableText());  // not known before every page is read
        QTRY_VERIFY(finder.noSearchableText());
        finder.setQuery(u"anything"_qs);
        QCOMPARE(finder.status(), AppLocalizations::text("findNoText"));
    }

    // A drag selects whole words in the text's order; copying gives ordinary letters for
    // presentation forms; Ctrl+A takes the page.
    void selectAndCopy()
    {
        TextSelection selection;
        selection.setSource(book.text);
        // Page 1: "The Quick brown fox" on the first line, from its left to its middle.
        const QSizeF size = book.text->pagePointSize(0);
        const double lineY = 75.0 / size.height();
        selection.press(0, 35.0 / size.width(), lineY);
        selection.drag(0, 120.0 / size.width(), lineY);
        QTRY_VERIFY(selection.hasSelection());
        QVERIFY2(selection.selectedText().startsWith(u"The Quick"_qs), qPrintable(selection.selectedText()));
        QTRY_VERIFY(!selection.marks(0).isEmpty());

        selection.selectPage(2);
        QTRY_COMPARE(selection.selectedText().trimmed(), u"الكتاب السلام"_qs);
        QTRY_VERIFY(!selection.marks(2).isEmpty()); // the Arabic page shows what is selected
        QVERIFY(selection.copy());
        QCOMPARE(QGuiApplication::clipboard()->text().trimmed(), u"الكتاب السلام"_qs);

        // Two lines: a box over each, and the copy ends the first with a line feed.
        selection.selectPage(1);
        QTRY_COMPARE(selection.marks(1).size(), 2);
        QVERIFY(selection.marks(1).at(0).toMap().value("y").toDouble()
                < selection.marks(1).at(1).toMap().value("y").toDouble());
        QVERIFY(selection.copy());
        QCOMPARE(QGuiApplication::clipboard()->text(), bookPages.at(1));

        selection.clear();
        QVERIFY(!selection.hasSelection());
        QVERIFY(!selection.copy());
    }

    // Selecting a whole page needs its text and the boxes of that one run. A drag asks the
    // document for the characters at its ends one question at a time, the latest pointer next,
    // so that a fast drag over a full page never queues a question per move.
    void selectionAsksTheDocumentLittle()
    {
        const auto counting = std::make_shared<CountingSource>(book.text);
        TextSelection selection;
        selection.setSource(counting);
        selection.selectPage(1);
        QTRY_VERIFY(!selection.marks(1).isEmpty());
        QCOMPARE(counting->selections.load(), 1);
        QCOMPARE(counting->characterQuestions.load(), 0);

        // Page 1: "The Quick brown fox" on the first line, "foxes and boxes" on the second.
        const QSizeF size = book.text->pagePointSize(0);
        const auto at = [&](double x, double y) { return QPointF(x / size.width(), y / size.height()); };
        selection.press(0, at(35, 75).x(), at(35, 75).y());
        for (const QPointF p : {at(60, 75), at(100, 75), at(100, 115)})
            selection.drag(0, p.x(), p.y());
        QTRY_COMPARE(selection.selectedText(), u"The Quick brown fox\nfoxes and"_qs);
        QCOMPARE(counting->characterQuestions.load(), 2);
        QTRY_COMPARE(selection.marks(0).size(), 2); // a box on each line
    }

    // The boxes of single characters become one box per stretch of a line, a little taller than
    // the letters: whatever the direction, with marks above the letters, white space without
    // boxes and pieces of a line given out of order; a new line or a jump across a column starts
    // another, and boxes of close lines do not overlap.
    void joinsCharacterBoxesIntoLineRuns_data()
    {
        QTest::addColumn<QList<QRectF>>("boxes");
        QTest::addColumn<QList<QList<int>>>("runs"); // the boxes each run covers
        QTest::newRow("a Latin word, letters of different heights")
            << QList<QRectF>{{328.9, 59.86, 2.35, 4.16}, {331.6, 59.86, 3.44, 4.22}, {335.8, 59.87, 3.26, 4.22},
                             {340.1, 58.23, 3.56, 5.85}, {344.7, 59.86, 3.44, 4.22}, {349.1, 59.86, 2.35, 4.16}}
            << QList<QList<int>>{{0, 1, 2, 3, 4, 5}};
        QTest::newRow("Arabic right to left, a shadda above its letter")
            << QList<QRectF>{{404.7, 42.43, 2.87, 4.10}, {401.5, 42.42, 2.66, 4.13}, {399.9, 39.19, 1.23, 1.08},
                             {397.3, 43.28, 2.38, 3.28}, {394.6, 41.62, 2.88, 3.40}}
            << QList<QList<int>>{{0, 1, 2, 3, 4}};
        QTest::newRow("words of one line, white space without a box")
            << QList<QRectF>{{30, 53, 5, 7}, {36, 53, 5, 7}, {0, 595, 0, 0}, {44, 54, 5, 6}, {50, 53, 5, 7}}
            << QList<QList<int>>{{0, 1, 3, 4}};
        QTest::newRow("two lines")
            << QList<QRectF>{{30, 53, 5, 7}, {36, 53, 5, 7}, {0, 595, 0, 0}, {0, 595, 0, 0}, {30, 66, 5, 7}, {36, 66, 5, 7}}
            << QList<QList<int>>{{0, 1}, {4, 5}};
        QTest::newRow("a one-letter line above the next")
            << QList<QRectF>{{30, 53, 5, 7}, {30, 66, 5, 7}} << QList<QList<int>>{{0}, {1}};
        QTest::newRow("a jump to the next column")
            << QList<QRectF>{{30, 53, 5, 7}, {36, 53, 5, 7}, {230, 53, 5, 7}} << QList<QList<int>>{{0, 1}, {2}};
        QTest::newRow("a line given in pieces, its vowel sign between them")
            << QList<QRectF>{{350, 40, 5, 6}, {344, 40, 5, 6}, {338, 40, 5, 6}, {362, 38.4, 1.2, 1.1},
                             {331, 40, 5, 6}, {325, 40, 5, 6}}
            << QList<QList<int>>{{0, 1, 2, 3, 4, 5}};
        QTest::newRow("lines set close together")
            << QList<QRectF>{{30, 40, 5, 10}, {36, 40, 5, 10}, {30, 52, 5, 10}, {36, 52, 5, 10}}
            << QList<QList<int>>{{0, 1}, {2, 3}};
        QTest::newRow("nothing") << QList<QRectF>{} << QList<QList<int>>{};
    }
    void joinsCharacterBoxesIntoLineRuns()
    {
        QFETCH(QList<QRectF>, boxes);
        QFETCH(QList<QList<int>>, runs);
        const QList<QRectF> joined = TextRuns::lineRuns(boxes);
        QCOMPARE(joined.size(), runs.size());
        for (qsizetype r = 0; r < runs.size(); ++r) {
            QRectF ink;
            for (int b : runs.at(r)) {
                QVERIFY2(joined.at(r).contains(boxes.at(b)), qPrintable(QStringLiteral("run %1, box %2").arg(r).arg(b)));
                ink |= boxes.at(b);
            }
            QVERIFY(joined.at(r).height() < 1.5 * ink.height());
            for (qsizetype other = r + 1; other < runs.size(); ++other)
                QVERIFY2(!joined.at(r).intersects(joined.at(other)), qPrintable(QStringLiteral("runs %1 and %2").arg(r).arg(other)));
            for (qsizetype b = 0; b < boxes.size(); ++b) {
                if (!runs.at(r).contains(int(b)) && !boxes.at(b).isEmpty())
                    QVERIFY2(!joined.at(r).intersects(boxes.at(b)), qPrintable(QStringLiteral("run %1, box %2").arg(r).arg(b)));
            }
        }
    }

    void contentsMarkTheShownEntry()
    {
        ReaderNavigation navigation;
        navigation.setPagesCount(10);
        ReaderContents contents(&navigation);
        QSignalSpy requested(&navigation, &ReaderNavigation::pointRequested);
        contents.setEntries({{u"Part one"_qs, 0, 0, {}}, {u"Chapter"_qs, 1, 3, {0, 100}}, {u"Part two"_qs, 0, 7, {}}});
        QCOMPARE(contents.currentEntry(), 0);
        navigation.pageShown(5);
        QCOMPARE(contents.currentEntry(), 1);
        contents.open(2);
        QCOMPARE(navigation.currentPage(), 7);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(contents.currentEntry(), 2);
        // The way back leads to where the reader was.
        QVERIFY(navigation.canGoBack());
        QVERIFY(navigation.goBack());
        QCOMPARE(navigation.currentPage(), 4);
        QVERIFY(!navigation.canGoBack());

        // A real outline: nested entries, document order, the place of an entry on its page.
        const QString outlined = dir.filePath("outlined.pdf");
        QVERIFY(TestPdf::writeOutlinedPdf(outlined, 6, {{"Introduction", 0, 0, 842}, {"Part one", 0, 1, 842},
                                                        {"A section", 1, 2, 421}, {"Part two", 0, 4, 842}}));
        const OpenBook withOutline = open(outlined);
        QVERIFY(withOutline.pages);
        ReaderNavigation six;
        six.setPagesCount(6);
        ReaderContents read(&six);
        read.setDocument(withOutline.pages);
        read.load();
        QTRY_VERIFY(read.loaded());
        QStringList titles, levels, pages;
        for (const QVariant &entry : read.entries()) {
            titles << entry.toMap().value("title").toString();
            levels << entry.toMap().value("level").toString();
            pages << entry.toMap().value("page").toString();
        }
        QCOMPARE(titles, (QStringList{"Introduction", "Part one", "A section", "Part two"}));
        QCOMPARE(levels, (QStringList{"0", "0", "1", "0"}));
        QCOMPARE(pages, (QStringList{"0", "1", "2", "4"}));
        QSignalSpy moved(&six, &ReaderNavigation::pointRequested);
        read.open(2);
        QCOMPARE(six.currentPage(), 2);
        QCOMPARE(read.currentEntry(), 2);
        QVERIFY2(moved.last().at(2).toDouble() > 0.3 && moved.last().at(2).toDouble() < 0.7,
                 qPrintable(moved.last().at(2).toString())); // half-way down its page

        // The test book has no outline: the panel says so rather than waiting.
        ReaderContents none(&navigation);
        none.setDocument(book.pages);
        none.load();
        QTRY_VERIFY(none.loaded());
        QVERIFY(none.entries().isEmpty());
    }
};

QTEST_MAIN(BookFinderTest)
#include "tst_bookfinder.moc"
