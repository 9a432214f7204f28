// Find in the book, selection and contents against real PDFs written by the test: text on known
// pages, Arabic and Kurdish in plain letters and in presentation forms, and a page without text.
#include "reader/bookfinder.h"
#include "reader/pagerenderservice.h"
#include "reader/pagetextsource.h"
#include "reader/readercontents.h"
#include "reader/readernavigation.h"
#include "reader/textselection.h"
#include "testpdf.h"
#include "texts/applocalizations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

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

        selection.clear();
        QVERIFY(!selection.hasSelection());
        QVERIFY(!selection.copy());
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
