// Catalogue records from reply items: optional fields, values of the wrong JSON type, toJson keys,
// bounded text fields.
#include "catalogue/category2model.h"
#include "catalogue/categorymodel.h"
#include "catalogue/pagedlistengine.h"
#include "catalogue/jsonfield.h"
#include "catalogue/viewbooksmodel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {
// Parses a JSON text literal into an object. A malformed literal gives a null document and so an
// empty object, which leaves every record field unset instead of failing the test outright.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A reply recorded from the reference server on its small demo catalogue.
QJsonObject recordedReply(const QString &name)
{
    // The fixture directory comes from the QALMOR_RECORD_FIXTURES macro and is joined to the file
    // name with a slash.
    QFile file(QStringLiteral(QALMOR_RECORD_FIXTURES "/") + name);
    // A missing fixture stops the whole run with qFatal, so a path mistake cannot pass as a long
    // run of failed field comparisons on an empty object.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Turns every item of a page into one Record. std::get throws std::bad_variant_access when the
// read did not yield a PageReply, so a failed page read stops the test at this point.
template <typename Record>
QList<Record> recordsOf(const PageReadResult &page)
{
    QList<Record> records;
    // An item that is not an object becomes an empty object through toObject, which gives a record
    // with no field set.
    for (const QJsonValue &item : std::get<PageReply>(page).items)
        records.append(Record::fromJson(item.toObject()));
    return records;
}
} // namespace

class RecordsTest : public QObject {
    Q_OBJECT
private slots:
    // A field is set only when its JSON value has the expected type. A string id, a numeric
    // category, a fractional count, null, an array and an object each leave their optional empty.
    void fieldsOfTheWrongTypeStayEmpty()
    {
        // Integral numbers are read into qint64 and strings into QString, so every field of this
        // record is set.
        const CategoryModel full = CategoryModel::fromJson(object(
            R"({"id":5,"category":"Fiqh","cate_count":2,"pdf_count":30,"created_at":"2024-01-02T03:04:05Z","updated_at":"u"})"));
        QCOMPARE(full.id, std::optional<qint64>(5));
        QCOMPARE(full.category, std::optional<QString>("Fiqh"));
        QCOMPARE(full.cate_count, std::optional<qint64>(2));
        QCOMPARE(full.pdf_count, std::optional<qint64>(30));
        QCOMPARE(full.updated_at, std::optional<QString>("u"));

        const CategoryModel odd = CategoryModel::fromJson(object(
            R"({"id":"5","category":7,"cate_count":2.5,"pdf_count":null,"created_at":["x"],"updated_at":{"a":1}})"));
        // Equality with a default CategoryModel shows that all six fields stayed unset. That
        // includes cate_count, because 2.5 is not integral.
        QCOMPARE(odd, CategoryModel{});

        const Category2Model sub = Category2Model::fromJson(object(
            R"({"cate2_id":9007199254740993,"cate2_name":"Usul","files_count":"3","cate2_cate1":false})"));
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. A match here shows
        // that the id keeps its full integer value.
        QCOMPARE(sub.cate2_id, std::optional<qint64>(9007199254740993LL));  // beyond double precision
        QCOMPARE(sub.cate2_name, std::optional<QString>("Usul"));
        // The string "3" and the boolean false are the wrong JSON types, so those fields stay
        // empty. created_at is absent from the input.
        QVERIFY(!sub.files_count && !sub.cate2_cate1 && !sub.created_at);
        // Qt's JSON reader cannot tell 5.0 from 5: an integral number is read as the integer.
        QCOMPARE(CategoryModel::fromJson(object(R"({"id":5.0,"pdf_count":1e2})")).pdf_count, std::optional<qint64>(100));

        // A negative id is still a valid integer. A boolean in a number field is rejected.
        const ViewBooksModel book = ViewBooksModel::fromJson(object(
            "{\"id\":-3,\"category_id\":4,\"category1_id\":true,\"title\":\"T\",\"author\":\"A\","
            "\"death_date\":\"\u0645\u0639\u0627\u0635\u0631\",\"drive_file_id\":\"d\","
            "\"created_at\":\"2020-05-01T00:00:00Z\",\"pdf_url\":\"http://127.0.0.1/b.pdf\"}"));
        QCOMPARE(book.id, std::optional<qint64>(-3));
        QVERIFY(!book.category1_id);
        // Non-Latin text under the label limit passes through whole and unchanged.
        QCOMPARE(book.death_date, std::optional<QString>(QStringLiteral("\u0645\u0639\u0627\u0635\u0631")));
        QCOMPARE(book.pdf_url, std::optional<QString>("http://127.0.0.1/b.pdf"));
    }

    // The records are read through the same page readers the app uses, from replies recorded as
    // files.
    void recordedServerRepliesReadWhole()
    {
        // The second argument to readCategoryPage is false for both category fixtures.
        const PageReadResult categoryPage = readCategoryPage(recordedReply("categories.json"), false);
        const auto categories = recordsOf<CategoryModel>(categoryPage);
        QCOMPARE(categories.size(), 3);
        QCOMPARE(categories[1].id, std::optional<qint64>(2));
        QCOMPARE(categories[1].category, std::optional<QString>(QStringLiteral("التفسير وعلوم القرآن")));
        QCOMPARE(categories[0].cate_count, std::optional<qint64>(13));
        QCOMPARE(categories[0].pdf_count, std::optional<qint64>(76));
        QCOMPARE(categories[2].updated_at, std::optional<QString>("2020-02-29T08:00:00.000000Z"));

        const auto subcategories = recordsOf<Category2Model>(readCategoryPage(recordedReply("categories2.json"), false));
        QCOMPARE(subcategories.size(), 3);
        QCOMPARE(subcategories[0].cate2_id, std::optional<qint64>(1));
        QCOMPARE(subcategories[0].cate2_name, std::optional<QString>(QStringLiteral("متون - العقيدة")));
        QCOMPARE(subcategories[1].files_count, std::optional<qint64>(22));
        // cate2_cate1 arrives as the integer 1 and is kept as a number.
        QCOMPARE(subcategories[2].cate2_cate1, std::optional<qint64>(1));

        // A book page: the cursor is the server's nextLastID; `hasMore` comes only with a search.
        const QJsonObject viewReply = recordedReply("viewbooks.json");
        // Only the paging data is read from the head. The records are then taken from the "data"
        // array one by one.
        const PageReadResult viewHead = readBookPageHead(viewReply);
        QCOMPARE(std::get<PageReply>(viewHead).nextLastId, std::optional<qint64>(2));
        QVERIFY(!viewReply.contains("hasMore"));
        // at(1) is the second record of the page, the one whose id is 2.
        const ViewBooksModel book = ViewBooksModel::fromJson(viewReply.value("data").toArray().at(1).toObject());
        QCOMPARE(book.id, std::optional<qint64>(2));
        QCOMPARE(book.title, std::optional<QString>(QStringLiteral("المدخل في النحو")));
        QCOMPARE(book.death_date, std::optional<QString>("1315"));
        QCOMPARE(book.category1_id, std::optional<qint64>(1));
        QCOMPARE(book.pdf_url, std::optional<QString>("http://127.0.0.1:18765/files/demo/book-0002.pdf"));

        const QJsonObject searchReply = recordedReply("searchbooks.json");
        // A search reply carries both a cursor, 18 here, and an explicit hasMore flag.
        QCOMPARE(std::get<PageReply>(readBookPageHead(searchReply)).nextLastId, std::optional<qint64>(18));
        QCOMPARE(searchReply.value("hasMore").toBool(), true);
        const ViewBooksModel found = ViewBooksModel::fromJson(searchReply.value("data").toArray().at(0).toObject());
        QCOMPARE(found.id, std::optional<qint64>(9));
        QCOMPARE(found.drive_file_id, std::optional<QString>("demo/book-0009.pdf"));
    }

    // CategoryModel writes its count under "files_count" rather than "cate_count", and writes
    // unset fields as JSON null. This gives six keys whatever is set.
    void toJsonWritesTheCatalogueKeys()
    {
        const CategoryModel category = CategoryModel::fromJson(object(R"({"id":1,"cate_count":2})"));
        const QJsonObject json = category.toJson();
        // The value 2 that was read from "cate_count" comes out under "files_count".
        QCOMPARE(json.value("files_count").toInteger(), 2);
        QVERIFY(!json.contains("cate_count"));
        // An unset field is written as null, not left out.
        QVERIFY(json.value("category").isNull());
        QCOMPARE(json.keys().size(), 6);
        // fromJson reads "cate_count" but toJson writes "files_count", so a round trip loses the
        // count.
        QVERIFY(!CategoryModel::fromJson(json).cate_count);  // the count does not survive the round trip

        const Category2Model sub = Category2Model::fromJson(object(R"({"cate2_id":3,"files_count":4,"created_at":"c"})"));
        // For these two models the keys match in both directions, and the nulls are read back as
        // unset, so a round trip gives an equal record.
        QCOMPARE(Category2Model::fromJson(sub.toJson()), sub);
        const ViewBooksModel book = ViewBooksModel::fromJson(object(R"({"id":8,"title":"T","pdf_url":"u"})"));
        QCOMPARE(ViewBooksModel::fromJson(book.toJson()), book);
        // ViewBooksModel::toJson always writes nine keys, even when only three fields are set.
        QCOMPARE(book.toJson().keys().size(), 9);
        // QML sees only the fields that are set.
        QCOMPARE(book.toVariantMap(), (QVariantMap{{"id", 8LL}, {"title", "T"}, {"pdf_url", "u"}}));
    }

    // Text fields are bounded before they reach a list: names and titles are cut (whole
    // characters, ending in "…"), other texts too long to be real are left empty.
    void hugeTextFieldsAreBounded()
    {
        // 3,000,000 UTF-16 units at two bytes each come to about 6 MB.
        const QString huge(3'000'000, QChar(u'ك'));  // a 6 MB name
        // A value of exactly maxLabelChars units is at the boundary and must be kept unchanged.
        const QString exact(JsonField::maxLabelChars, QChar(u'a'));
        // A letter outside the BMP (two UTF-16 units) right where the cut falls.
        const QString straddling = QString(JsonField::maxLabelChars - 2, QChar(u'a')) + QStringLiteral("\U0001D400tail");
        // The expected cut keeps maxLabelChars - 1 letters and adds U+2026, so the result is
        // exactly maxLabelChars units long.
        const QString cutHuge = QString(JsonField::maxLabelChars - 1, QChar(u'ك')) + QChar(0x2026);

        // Builds a book from an object that holds this one field only.
        const auto book = [](const QString &field, const QString &value) {
            return ViewBooksModel::fromJson(QJsonObject{{field, value}});
        };
        QCOMPARE(*book("title", huge).title, cutHuge);
        QCOMPARE(*book("author", huge).author, cutHuge);
        QCOMPARE(*book("death_date", huge).death_date, cutHuge);
        QCOMPARE(*book("title", exact).title, exact);
        // Here the 'a's fill units 0 to max-3 and the surrogate pair takes max-2 and max-1.
        // Keeping max-1 units would split the pair, so the whole letter is dropped. The result is
        // max-2 'a's plus the ellipsis, one unit shorter than a plain cut.
        const QString cutStraddling = *book("title", straddling).title;
        QCOMPARE(cutStraddling, QString(JsonField::maxLabelChars - 2, QChar(u'a')) + QChar(0x2026));
        // Category names and subcategory names are bounded as labels, just like book titles.
        QCOMPARE(*CategoryModel::fromJson(QJsonObject{{"category", huge}}).category, cutHuge);
        QCOMPARE(*Category2Model::fromJson(QJsonObject{{"cate2_name", huge}}).cate2_name, cutHuge);

        // A URL is never cut into another URL: one too long to be real is no URL.
        const QString longUrl = "http://h/" + QString(JsonField::maxTextChars, QChar(u'x'));
        QVERIFY(!book("pdf_url", longUrl).pdf_url);
        // created_at is not a label, so a huge value is emptied rather than cut.
        QVERIFY(!book("created_at", huge).created_at);
        const QString usualUrl = "http://h/" + QString(2000, QChar(u'x'));
        // A URL of 2009 units is under the text limit and comes back unchanged.
        QCOMPARE(*book("pdf_url", usualUrl).pdf_url, usualUrl);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
