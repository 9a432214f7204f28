// Catalogue records from reply items: optional fields, values of the wrong JSON type, toJson keys.
#include "catalogue/category2model.h"
#include "catalogue/categorymodel.h"
#include "catalogue/viewbooksmodel.h"

#include <QJsonDocument>
#include <QTest>

namespace {
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

class RecordsTest : public QObject {
    Q_OBJECT
private slots:
    void fieldsOfTheWrongTypeStayEmpty()
    {
        const CategoryModel full = CategoryModel::fromJson(object(
            R"({"id":5,"category":"Fiqh","cate_count":2,"pdf_count":30,"created_at":"2024-01-02T03:04:05Z","updated_at":"u"})"));
        QCOMPARE(full.id, std::optional<qint64>(5));
        QCOMPARE(full.category, std::optional<QString>("Fiqh"));
        QCOMPARE(full.cate_count, std::optional<qint64>(2));
        QCOMPARE(full.pdf_count, std::optional<qint64>(30));
        QCOMPARE(full.updated_at, std::optional<QString>("u"));

        const CategoryModel odd = CategoryModel::fromJson(object(
            R"({"id":"5","category":7,"cate_count":2.5,"pdf_count":null,"created_at":["x"],"updated_at":{"a":1}})"));
        QCOMPARE(odd, CategoryModel{});

        const Category2Model sub = Category2Model::fromJson(object(
            R"({"cate2_id":9007199254740993,"cate2_name":"Usul","files_count":"3","cate2_cate1":false})"));
        QCOMPARE(sub.cate2_id, std::optional<qint64>(9007199254740993LL));  // beyond double precision
        QCOMPARE(sub.cate2_name, std::optional<QString>("Usul"));
        QVERIFY(!sub.files_count && !sub.cate2_cate1 && !sub.created_at);
        // Qt's JSON reader cannot tell 5.0 from 5: an integral number is read as the integer.
        QCOMPARE(CategoryModel::fromJson(object(R"({"id":5.0,"pdf_count":1e2})")).pdf_count, std::optional<qint64>(100));

        const ViewBooksModel book = ViewBooksModel::fromJson(object(
            "{\"id\":-3,\"category_id\":4,\"category1_id\":true,\"title\":\"T\",\"author\":\"A\","
            "\"death_date\":\"\u0645\u0639\u0627\u0635\u0631\",\"drive_file_id\":\"d\","
            "\"created_at\":\"2020-05-01T00:00:00Z\",\"pdf_url\":\"http://127.0.0.1/b.pdf\"}"));
        QCOMPARE(book.id, std::optional<qint64>(-3));
        QVERIFY(!book.category1_id);
        QCOMPARE(book.death_date, std::optional<QString>(QStringLiteral("\u0645\u0639\u0627\u0635\u0631")));
        QCOMPARE(book.pdf_url, std::optional<QString>("http://127.0.0.1/b.pdf"));
    }

    void toJsonWritesTheCatalogueKeys()
    {
        const CategoryModel category = CategoryModel::fromJson(object(R"({"id":1,"cate_count":2})"));
        const QJsonObject json = category.toJson();
        QCOMPARE(json.value("files_count").toInteger(), 2);
        QVERIFY(!json.contains("cate_count"));
        QVERIFY(json.value("category").isNull());
        QCOMPARE(json.keys().size(), 6);
        QVERIFY(!CategoryModel::fromJson(json).cate_count);  // the count does not survive the round trip

        const Category2Model sub = Category2Model::fromJson(object(R"({"cate2_id":3,"files_count":4,"created_at":"c"})"));
        QCOMPARE(Category2Model::fromJson(sub.toJson()), sub);
        const ViewBooksModel book = ViewBooksModel::fromJson(object(R"({"id":8,"title":"T","pdf_url":"u"})"));
        QCOMPARE(ViewBooksModel::fromJson(book.toJson()), book);
        QCOMPARE(book.toJson().keys().size(), 9);
        // QML sees only the fields that are set.
        QCOMPARE(book.toVariantMap(), (QVariantMap{{"id", 8LL}, {"title", "T"}, {"pdf_url", "u"}}));
    }
};

QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
