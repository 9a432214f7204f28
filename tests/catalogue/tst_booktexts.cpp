// How the online lists write a book's lines, read ids and judge PDF URLs.
#include "catalogue/booktexts.h"
#include "catalogue/booklistmodel.h"
#include "platform/outsidetext.h"

#include <QtTest>

// Covers how BookTexts formats a book's title and subtitle lines, checks URLs and reads integers,
// and how OutsideText wraps text in direction isolates.
class BookTextsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a death date, whether it is set at all, and the expected line in the Attached
    // and Spaced styles. For example, "1420" gives "T:A(1420ھ)" attached and "T:A(1420 ھ)" spaced.
    void titleLine_data()
    {
        QTest::addColumn<QString>("deathDate");
        QTest::addColumn<bool>("hasDeathDate");
        QTest::addColumn<QString>("bookList");
        QTest::addColumn<QString>("searchTab");
        QTest::newRow("year") << "1420" << true << "T:A(1420ھ)" << "T:A(1420 ھ)";
        // A death date of "0" is dropped like a missing one, so no parentheses are added.
        QTest::newRow("zero") << "0" << true << "T:A" << "T:A";
        // A date that is not a number is kept in the parentheses, and no year mark follows it.
        QTest::newRow("contemporary") << "معاصر" << true << "T:A(معاصر)" << "T:A(معاصر)";
        QTest::newRow("absent") << "" << false << "T:A" << "T:A";
    }

    void titleLine()
    {
        QFETCH(QString, deathDate);
        QFETCH(bool, hasDeathDate);
        QFETCH(QString, bookList);
        QFETCH(QString, searchTab);
        ViewBooksModel book;
        book.title = "T";
        book.author = "A";
        // For the "absent" row the field is never assigned, so it keeps its default value; an
        // empty string is never stored.
        if (hasDeathDate)
            book.death_date = deathDate;
        QCOMPARE(BookTexts::titleLine(book, YearMarkStyle::Attached), bookList);
        QCOMPARE(BookTexts::titleLine(book, YearMarkStyle::Spaced), searchTab);
        // The year mark is U+06BE, not the look-alike U+0647.
        if (bookList.contains(QChar(0x06BE)))
            QVERIFY(!bookList.contains(QChar(0x0647)));
    }

    // With no title and no author the line is only the parenthesised year; with no author the
    // colon is left out as well.
    void titleLineWithoutTitleOrAuthor()
    {
        ViewBooksModel book;
        book.death_date = "1300";
        QCOMPARE(BookTexts::titleLine(book, YearMarkStyle::Attached), QString("(1300ھ)"));
        book.title = "Only";
        QCOMPARE(BookTexts::titleLine(book, YearMarkStyle::Attached), QString("Only(1300ھ)"));
    }

    // Outside text keeps its direction marks to itself (F = U+2068 first-strong isolate,
    // I = U+2069 pop isolate, R = U+202E right-to-left override, P = U+202C pop formatting).
    void isolatedOutsideText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Kitab" << "FKitabI";
        QTest::newRow("empty") << "" << "";
        // An override the text leaves open gets a pop-formatting mark before the closing isolate,
        // so it cannot reach past the wrapper.
        QTest::newRow("override left open") << "Rabc" << "FRabcPI";
        QTest::newRow("override closed") << "RabcPd" << "FRabcPdI";
        // Pops with nothing open to close are removed.
        QTest::newRow("stray pops") << "aIPb" << "FabI";
        // A balanced isolate inside the text is kept as it is, inside the outer wrapper.
        QTest::newRow("own isolate") << "aFbIc" << "FaFbIcI";
        // Marks left open are closed innermost first: the override, then the text's own isolate,
        // then the wrapper.
        QTest::newRow("isolate left open with override inside") << "FaRb" << "FFaRbPII";
        // The text's pop isolate also ends the override opened inside that isolate, so no
        // pop-formatting mark is added.
        QTest::newRow("pop isolate closes the override inside it") << "FRaIb" << "FFRaIbI";
    }

    void isolatedOutsideText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // Rows write marks as the letters F, I, R and P so they stay readable. Row text must
        // therefore avoid these capitals as plain letters. The parameter is a copy, so replace()
        // leaves the caller's string untouched.
        const auto marks = [](QString s) {
            return s.replace('F', QChar(0x2068)).replace('I', QChar(0x2069)).replace('R', QChar(0x202E))
                .replace('P', QChar(0x202C));
        };
        QCOMPARE(OutsideText::isolated(marks(text)), marks(shown));
    }

    // With Isolated::Pieces the title, author and year are each wrapped in FSI…PDI. The separators
    // ":", "(", the year mark and ")" stay outside the wrappers, where neighbouring text cannot
    // reorder them.
    void cardLinesIsolateEachPiece()
    {
        // A title that overrides to right-to-left cannot turn the author and year around.
        const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), rlo(QChar(0x202E)), pdf(QChar(0x202C));
        ViewBooksModel book;
        book.id = 4;
        book.title = "evil" + rlo;
        book.author = "Author";
        book.death_date = "1420";
        const QString expected = fsi + "evil" + rlo + pdf + pdi + ":" + fsi + "Author" + pdi + "(" + fsi + "1420" + pdi
            + QChar(0x06BE) + ")";
        QCOMPARE(BookTexts::titleLine(book, YearMarkStyle::Attached, BookTexts::Isolated::Pieces), expected);
        // The list's role is what the cards show.
        QCOMPARE(BookListModel::roleNameList().at(BookListModel::ShownTitleLineRole - BookListModel::KeyRole),
                 QByteArray("shownTitleLine"));
        QCOMPARE(BookListModel::roleValue(book, BookListModel::ShownTitleLineRole, YearMarkStyle::Attached).toString(),
                 expected);
    }

    // The creation date is cut at its "T" and wrapped as U+2066, U+200E, date, U+2069, so digits
    // and dashes read left to right. An empty date adds nothing after the bullet. A date that was
    // never set gives a fixed placeholder text.
    void subtitleLine_data()
    {
        QTest::addColumn<bool>("hasDate");
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("expected");
        QTest::newRow("timestamp") << true << "2024-01-02T10:11:12Z" << u"PDF • \u2066\u200E2024-01-02\u2069"_qs;
        QTest::newRow("no T") << true << "2024-01-02" << u"PDF • \u2066\u200E2024-01-02\u2069"_qs;
        QTest::newRow("empty") << true << "" << "PDF • ";
        QTest::newRow("absent") << false << "" << "PDF • غير محدد";
    }

    void subtitleLine()
    {
        QFETCH(bool, hasDate);
        QFETCH(QString, createdAt);
        QFETCH(QString, expected);
        ViewBooksModel book;
        if (hasDate)
            book.created_at = createdAt;
        QCOMPARE(BookTexts::subtitleLine(book), expected);
    }

    void openableUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openable");
        QTest::newRow("http") << "http://example.org/a.pdf" << true;
        QTest::newRow("https upper") << "HTTPS://example.org/a.pdf" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://example.org/a.pdf" << false;
        QTest::newRow("relative") << "/books/a.pdf" << false;
        // The scheme is accepted, but the host is empty, so the URL is rejected.
        QTest::newRow("no host") << "http:///a.pdf" << false;
        QTest::newRow("empty") << "" << false;
    }

    void openableUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        QCOMPARE(BookTexts::isOpenableUrl(url), openable);
    }

    // toInteger returns an empty optional when the value cannot be read as a whole number. The
    // expected column is only checked when "present" is true.
    void integersFromRoutes_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("int") << QVariant(12) << true << qint64(12);
        // 2^40 does not fit in a 32-bit int, so this row shows the value is read at full 64-bit
        // width.
        QTest::newRow("long") << QVariant(qint64(1) << 40) << true << (qint64(1) << 40);
        QTest::newRow("whole double") << QVariant(12.0) << true << qint64(12);
        // A double is accepted only when it has no fractional part.
        QTest::newRow("fraction") << QVariant(12.5) << false << qint64(0);
        QTest::newRow("text") << QVariant("12") << true << qint64(12);
        QTest::newRow("not a number") << QVariant("abc") << false << qint64(0);
        QTest::newRow("absent") << QVariant() << false << qint64(0);
        QTest::newRow("list") << QVariant(QVariantList{12}) << false << qint64(0);
    }

    void integersFromRoutes()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, present);
        QFETCH(qint64, expected);
        const auto n = BookTexts::toInteger(value);
        QCOMPARE(n.has_value(), present);
        // The optional is dereferenced only when it holds a value.
        if (present)
            QCOMPARE(*n, expected);
    }
};

QTEST_GUILESS_MAIN(BookTextsTest)
#include "tst_booktexts.moc"
