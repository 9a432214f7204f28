// The server's pure helpers: search normalisation, form decoding, Range headers, year-of-death order.
#include "catalogueapi.h"
#include "cataloguestore.h"
#include "filestore.h"
#include "formdata.h"
#include "jsonwriter.h"
#include "pgstatements.h"
#include "searchtext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Each `*_data` slot fills a table of named rows. Qt Test then runs the slot with the same name,
// minus the suffix, once per row, and QFETCH reads that row's columns.
class ServerHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void normalisedFormsMatch_data()
    {
        // Each row pairs a stored title with a search text. It says whether, once both are
        // normalised, the search text must appear inside the title.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        QTest::newRow("hamza below") << u"تاريخ الإسلام"_qs << u"الاسلام"_qs << true;
        QTest::newRow("hamza above") << u"أصول الفقه"_qs << u"اصول"_qs << true;
        QTest::newRow("madda") << u"آداب المعلم"_qs << u"اداب"_qs << true;
        // The query is normalised too, so a hamza typed in the search folds the same way as one in
        // the stored text.
        QTest::newRow("query has hamza") << u"الاسلام والمجتمع"_qs << u"الإسلام"_qs << true;
        QTest::newRow("alef maqsura") << u"على المنظومة"_qs << u"علي"_qs << true;
        QTest::newRow("taa marbuta") << u"المكتبة"_qs << u"المكتبه"_qs << true;
        QTest::newRow("diacritics") << u"كِتَابُ الأَدَبِ"_qs << u"كتاب الادب"_qs << true;
        QTest::newRow("tatweel") << u"الـمـختـصـر"_qs << u"المختصر"_qs << true;
        QTest::newRow("presentation form") << u"\uFEDF\uFEE0\uFEEA"_qs << u"لله"_qs << true;
        QTest::newRow("latin case") << u"Introduction to Arabic"_qs << u"ARABIC"_qs << true;
        QTest::newRow("blanks collapse") << u"الفقه   العام"_qs << u"  الفقه العام "_qs << true;
        // The match is a plain substring test on the whole normalised query, so sharing letters or
        // a word with the title is not enough.
        QTest::newRow("different word") << u"تاريخ الإسلام"_qs << u"السلام عليكم"_qs << false;
        // Alef forms fold together, but waw stays distinct, so the first letters differ and there
        // is no match.
        QTest::newRow("waw is not alef") << u"وصول"_qs << u"اصول"_qs << false;
    }
    void normalisedFormsMatch()
    {
        QFETCH(QString, stored);
        QFETCH(QString, query);
        QFETCH(bool, found);
        // Both sides go through the same normalise call and are compared with contains, so a query
        // matches anywhere inside the stored text, even mid-word.
        QCOMPARE(SearchText::normalise(stored).contains(SearchText::normalise(query)), found);
    }

    void likePatternEscapesWildcards()
    {
        // Worked example: the input 100%_a\b becomes %100\%\_a\\b%. Percent, underscore and
        // backslash each get a backslash in front, and the whole is wrapped in percent signs for a
        // contains match. The backslash is the escape character named by the ESCAPE '\' clause in
        // the placeholder rows below.
        QCOMPARE(SearchText::containsPattern(u"100%_a\\b"_qs), u"%100\\%\\_a\\\\b%"_qs);
    }

    void formDecoding()
    {
        // The query string covers several awkward cases at once: a percent-encoded UTF-8 word, '+'
        // against %2B, an empty value, a key with no '=', a repeated key and a malformed escape.
        const FormData form = FormData::parse(
            "q=%D8%A7%D9%84%D8%A5%D8%B3%D9%84%D8%A7%D9%85+a%2Bb&limit=12&lastID=&flag&q=second&bad=%zz");
        QCOMPARE(form.value(u"q"_qs), u"الإسلام a+b"_qs);   // '+' is a blank, %2B a plus; first wins
        QCOMPARE(form.value(u"limit"_qs), u"12"_qs);
        // A key followed by '=' and nothing is present with an empty value, which contains lets a
        // caller tell apart from a missing key.
        QVERIFY(form.contains(u"lastID"_qs));
        QCOMPARE(form.value(u"lastID"_qs), QString());
        // A bare key with no '=' still counts as present.
        QVERIFY(form.contains(u"flag"_qs));
        // An invalid percent escape is kept as literal text rather than being dropped or failing
        // the whole form.
        QCOMPARE(form.value(u"bad"_qs), u"%zz"_qs);
        QVERIFY(!form.contains(u"missing"_qs));
    }

    void jsonTextReadsBackUnchanged()
    {
        // The text mixes characters JSON must escape (a quote, a backslash, a newline, a tab and a
        // low control character) with non-ASCII text that must pass through unescaped.
        const QString awkward = u"\"quoted\" back\\slash\n\t\u0001 تاريخ الإسلام \u200C…•"_qs;
        JsonWriter json;
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. Exactness is therefore
        // checked on the raw output text, not on the parsed object.
        json.beginObject().value("text", awkward).value("big", qint64(9007199254740993)).value("flag", false);
        // beginArray takes the array's key inside the open object. Each beginObject in it is
        // closed by endObject before the array is ended.
        json.beginArray("list").beginObject().value("id", qint64(1)).endObject().beginObject().value("id", qint64(2)).endObject();
        json.endArray().endObject();
        const QByteArray text = json.take();
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(text, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, text.constData());
        QCOMPARE(object.value(u"text"_qs).toString(), awkward);
        QVERIFY(text.contains("\"big\":9007199254740993"));   // integers written exactly
        QCOMPARE(object.value(u"flag"_qs), QJsonValue(false));
        QCOMPARE(object.value(u"list"_qs).toArray().size(), 2);
        QCOMPARE(object.value(u"list"_qs).toArray().at(1).toObject().value(u"id"_qs).toInteger(), 2);
        // The exact text clients have always received: only quotes, back slashes and control
        // characters escaped, everything else as UTF-8.
        QCOMPARE(text.left(text.indexOf(",\"big\"")),
                 u"{\"text\":\"\\\"quoted\\\" back\\\\slash\\u000a\\u0009\\u0001 تاريخ الإسلام \u200C…•\""_qs.toUtf8());
    }

    void pdfUrlsEncodeEachSegment_data()
    {
        QTest::addColumn<QString>("filePath");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << u"demo/book-0001.pdf"_qs << u"http://h:8/lib/files/demo/book-0001.pdf"_qs;
        // Each path segment is percent-encoded on its own. Blank, ?, #, %, & and + are all
        // escaped, while the / between segments stays.
        QTest::newRow("blank and reserved") << u"a b/q?#%&+.pdf"_qs << u"http://h:8/lib/files/a%20b/q%3F%23%25%26%2B.pdf"_qs;
        QTest::newRow("arabic") << u"كتب/x.pdf"_qs << u"http://h:8/lib/files/%D9%83%D8%AA%D8%A8/x.pdf"_qs;
        // Leading, trailing and doubled slashes make empty segments, which are dropped instead of
        // becoming // in the URL.
        QTest::newRow("empty segments dropped") << u"/a//b c/"_qs << u"http://h:8/lib/files/a/b%20c"_qs;
    }
    void pdfUrlsEncodeEachSegment()
    {
        QFETCH(QString, filePath);
        QFETCH(QString, url);
        // The store gets an SQLite URL whose file lies under /nonexistent. The test builds it only
        // so a CatalogueApi can be made for pdfUrl.
        CatalogueStore store(DatabaseUrl::parse(u"sqlite:/nonexistent/never-opened.db"_qs));
        const CatalogueApi api(store, QUrl(u"http://h:8/lib/files/"_qs));
        QCOMPARE(api.pdfUrl(filePath), url);
    }

    void placeholdersAreNumberedOutsideQuotes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QByteArray>("numbered");
        // Each ? outside quotes becomes $n, numbered from 1 in order of appearance, and the result
        // is returned as UTF-8 bytes.
        QTest::newRow("plain") << u"SELECT a FROM t WHERE id > ? AND id <= ? LIMIT ?"_qs
                               << QByteArray("SELECT a FROM t WHERE id > $1 AND id <= $2 LIMIT $3");
        // Inside single quotes a backslash does not escape the closing quote. The literal '\' ends
        // there, so the following ? is still numbered.
        QTest::newRow("escape literal") << u"WHERE s LIKE ? ESCAPE '\\' AND x = ?"_qs
                                        << QByteArray("WHERE s LIKE $1 ESCAPE '\\' AND x = $2");
        // Question marks inside a single-quoted literal, a double-quoted identifier and a literal
        // with a doubled '' are left alone. Only the last one, outside all quotes, becomes $1.
        QTest::newRow("question marks quoted") << u"SELECT '?', \"a?b\", 'it''s ?' FROM t WHERE c = ?"_qs
                                               << QByteArray("SELECT '?', \"a?b\", 'it''s ?' FROM t WHERE c = $1");
        // Numbering carries on past one digit, so the tenth and eleventh placeholders become $10
        // and $11.
        QTest::newRow("ten and more") << u"? ? ? ? ? ? ? ? ? ? ?"_qs << QByteArray("$1 $2 $3 $4 $5 $6 $7 $8 $9 $10 $11");
        QTest::newRow("non-ASCII kept") << u"SELECT 'معاصر' WHERE d = ?"_qs << u"SELECT 'معاصر' WHERE d = $1"_qs.toUtf8();
    }
    void placeholdersAreNumberedOutsideQuotes()
    {
        QFETCH(QString, sql);
        QFETCH(QByteArray, numbered);
        QCOMPARE(PgStatements::numberedPlaceholders(sql), numbered);
    }

    void rangeHeaders_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("result");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        // The enum is carried as int so each row can hold it in a plain int column.
        const int none = int(RangeResult::None), ok = int(RangeResult::Satisfiable),
                  bad = int(RangeResult::Unsatisfiable);
        // File of 1000 bytes.
        QTest::newRow("first bytes") << QByteArray("bytes=0-99") << ok << qint64(0) << qint64(100);
        // An open end runs to the last byte, so 900 to 999 gives length 100.
        QTest::newRow("open end") << QByteArray("bytes=900-") << ok << qint64(900) << qint64(100);
        // Worked example: with 1000 bytes the last index is 999. The end of 5000 is clamped to it,
        // and 990 to 999 gives length 10.
        QTest::newRow("end past size") << QByteArray("bytes=990-5000") << ok << qint64(990) << qint64(10);
        // A suffix range counts back from the end, so -10 of 1000 bytes starts at 990.
        QTest::newRow("suffix") << QByteArray("bytes=-10") << ok << qint64(990) << qint64(10);
        // A suffix longer than the file is cut to the whole file: start 0 and length 1000.
        QTest::newRow("suffix larger than file") << QByteArray("bytes=-5000") << ok << qint64(0) << qint64(1000);
        // A start equal to the size lies past the last byte, 999, so nothing can be served. This
        // gives Unsatisfiable, as does a zero-length suffix.
        QTest::newRow("start past end") << QByteArray("bytes=1000-") << bad << qint64(0) << qint64(0);
        QTest::newRow("empty suffix") << QByteArray("bytes=-0") << bad << qint64(0) << qint64(0);
        // Reversed, multi-range, non-byte and non-numeric headers all give None rather than
        // Unsatisfiable.
        QTest::newRow("reversed") << QByteArray("bytes=50-10") << none << qint64(0) << qint64(0);
        QTest::newRow("several") << QByteArray("bytes=0-1,5-6") << none << qint64(0) << qint64(0);
        QTest::newRow("other unit") << QByteArray("items=0-1") << none << qint64(0) << qint64(0);
        QTest::newRow("garbage") << QByteArray("bytes=a-b") << none << qint64(0) << qint64(0);
        QTest::newRow("negative start") << QByteArray("bytes=--5") << none << qint64(0) << qint64(0);
    }
    void rangeHeaders()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, result);
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        ByteRange range;
        QCOMPARE(int(parseRange(header, 1000, &range)), result);
        // start and length are compared only for Satisfiable rows, which is why the other rows
        // carry zeros.
        if (result == int(RangeResult::Satisfiable)) {
            QCOMPARE(range.start, start);
            QCOMPARE(range.length, length);
        }
    }

    void deathOrderPutsYearsThenContemporaryThenUnknown()
    {
        // Years compare as numbers, so 204 sorts before 1420 even though the text "204" would sort
        // after "1420".
        QVERIFY(CatalogueStore::deathOrder(u"204"_qs) < CatalogueStore::deathOrder(u"1420"_qs));
        // Eastern Arabic digits give the same key as the same year written in ASCII digits.
        QCOMPARE(CatalogueStore::deathOrder(u"٧٢٨"_qs), CatalogueStore::deathOrder(u"728"_qs));
        QVERIFY(CatalogueStore::deathOrder(u"1440"_qs) < CatalogueStore::deathOrder(u"معاصر"_qs));
        // The full order is numeric years, then the word checked just above, then the unknown
        // group. 0, other non-numeric text and an empty string all share that last key.
        QVERIFY(CatalogueStore::deathOrder(u"معاصر"_qs) < CatalogueStore::deathOrder(u"0"_qs));
        QCOMPARE(CatalogueStore::deathOrder(u"0"_qs), CatalogueStore::deathOrder(u"unknown"_qs));
        QCOMPARE(CatalogueStore::deathOrder(QString()), CatalogueStore::deathOrder(u"0"_qs));
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating a Qt application object.
QTEST_APPLESS_MAIN(ServerHelpersTest)
#include "tst_serverhelpers.moc"
