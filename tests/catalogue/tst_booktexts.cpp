// How the online lists write a book's lines, read ids and judge PDF URLs.
#include "catalogue/booktexts.h"

#include <QtTest>

class BookTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void titleLine_data()
    {
        QTest::addColumn<QString>("deathDate");
        QTest::addColumn<bool>("hasDeathDate");
        QTest::addColumn<QString>("bookList");
        QTest::addColumn<QString>("searchTab");
        QTest::newRow("year") << "1420" << true << "T:A(1420ھ)" << "T:A(1420 ھ)";
        QTest::newRow("zero") << "0" << true << "T:A" << "T:A";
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
        if (hasDeathDate)
            book.death_date = deathDate;
        QCOMPARE(BookTexts::titleLine(book, YearMarkStyle::Attached), bookList);
        QCOMPARE(BookTexts::titleLine(book, YearMarkStyle::Spaced), searchTab);
        // The year mark is U+06BE, not the look-alike U+0647.
        if (bookList.contains(QChar(0x06BE)))
            QVERIFY(!bookList.contains(QChar(0x0647)));
    }

    void titleLineWithoutTitleOrAuthor()
    {
        ViewBooksModel book;
        book.death_date = "1300";
        QCOMPARE(BookTexts::titleLine(book, YearMarkStyle::Attached), QString("(1300ھ)"));
        book.title = "Only";
        QCOMPARE(BookTexts::titleLine(book, YearMarkStyle::Attached), QString("Only(1300ھ)"));
    }

    void subtitleLine_data()
    {
        QTest::addColumn<bool>("hasDate");
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("expected");
        QTest::newRow("timestamp") << true << "2024-01-02T10:11:12Z" << "PDF • 2024-01-02";
        QTest::newRow("no T") << true << "2024-01-02" << "PDF • 2024-01-02";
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
        QTest::newRow("no host") << "http:///a.pdf" << false;
        QTest::newRow("empty") << "" << false;
    }

    void openableUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        QCOMPARE(BookTexts::isOpenableUrl(url), openable);
    }

    void integersFromRoutes_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("int") << QVariant(12) << true << qint64(12);
        QTest::newRow("long") << QVariant(qint64(1) << 40) << true << (qint64(1) << 40);
        QTest::newRow("whole double") << QVariant(12.0) << true << qint64(12);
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
        if (present)
            QCOMPARE(*n, expected);
    }
};

QTEST_GUILESS_MAIN(BookTextsTest)
#include "tst_booktexts.moc"
