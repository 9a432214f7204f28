/*
 * Serves the catalogue's JSON endpoints. handle parses the form body, reads its fields through
 * FieldReader, then makes one CatalogueStore query per path and writes the rows with JsonWriter.
 * FieldReader keeps only the first validation error, and handle checks it once after reading all
 * of a request's fields, so the reply names the earliest failing field in read order. Store
 * failures are logged to stderr and answered with 500, bad input with 400 and unknown paths with
 * 404. List replies carry nextLastID, and ordered book lists also nextCursorValue, so the client
 * can ask for the next page.
 */
#include "catalogueapi.h"

#include "cataloguestore.h"
#include "formdata.h"
#include "jsonwriter.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstdio>

namespace {

// The paths handle answers. isApiPath only tests membership; handle compares the path again to
// dispatch.
const QStringList kPaths = {
    QStringLiteral("/api/categories"),        QStringLiteral("/api/searchCategory"),
    QStringLiteral("/api/categories2"),       QStringLiteral("/api/searchCategory2"),
    QStringLiteral("/api/viewbooks"),         QStringLiteral("/api/searchBooksInCategory"),
    QStringLiteral("/api/searchbooks"),
};

// Reads the fields of one request; the first problem found is kept and answered with 400.
class FieldReader {
public:
    explicit FieldReader(const FormData &form) : m_form(form) {}

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // A non-negative decimal id; `fallback` when the field is absent.
    qint64 id(const QString &name, std::optional<qint64> fallback)
    {
        // An absent field with no fallback records an error but still returns 0, so callers can go
        // on reading fields before checking ok().
        if (!m_form.contains(name)) {
            if (!fallback)
                fail(QStringLiteral("%1 is required").arg(name));
            return fallback.value_or(0);
        }
        const QString text = m_form.value(name);
        bool parsed = false;
        // isDecimal accepts ASCII digits only, so signs, spaces and negatives are refused before
        // parsing. A digit string too large for qint64 leaves parsed false and gets the same
        // error. "-3" and "99999999999999999999" both fail; "007" gives 7.
        const qint64 value = isDecimal(text) ? text.toLongLong(&parsed) : 0;
        if (!parsed) {
            fail(QStringLiteral("%1 must be a whole number").arg(name));
            return 0;
        }
        return value;
    }

    // A page size from 1 up; values above the cap (however many digits) are cut to it.
    int limit(int fallback)
    {
        // An absent limit takes the caller's default: 12 for category lists, 20 for book lists.
        if (!m_form.contains(QStringLiteral("limit")))
            return fallback;
        const QString text = m_form.value(QStringLiteral("limit"));
        if (!isDecimal(text)) {
            fail(QStringLiteral("limit must be a whole number"));
            return fallback;
        }
        bool parsed = false;
        const qint64 value = text.toLongLong(&parsed);
        // After the digit check, the only out-of-range values left are 0 and numbers beyond
        // qint64. The latter fail toLongLong and, like any value over kMaxLimit, become kMaxLimit.
        // So "0" fails, "250" gives 100 and "40" gives 40.
        if (parsed && value == 0) {
            fail(QStringLiteral("limit must be at least 1"));
            return fallback;
        }
        return (!parsed || value > CatalogueApi::kMaxLimit) ? CatalogueApi::kMaxLimit : int(value);
    }

    QString query(const QString &name)
    {
        // An absent field reads as an empty string. An over-long one records an error but is still
        // returned.
        const QString text = m_form.value(name);
        if (text.size() > CatalogueApi::kMaxQueryLength)
            fail(QStringLiteral("%1 is longer than %2 characters").arg(name).arg(CatalogueApi::kMaxQueryLength));
        return text;
    }

    QString text(const QString &name) const { return m_form.value(name); }
    bool contains(const QString &name) const { return m_form.contains(name); }

    // Only the first message is kept, so later checks cannot overwrite the error the client sees.
    void fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = message;
    }

private:
    static bool isDecimal(const QString &text)
    {
        if (text.isEmpty())
            return false;
        for (QChar c : text) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        return true;
    }

    const FormData &m_form;
    QString m_error;
};

// Builds the failure body with the given HTTP status.
ApiReply failure(int httpStatus, const QString &message)
{
    JsonWriter json;
    json.beginObject().value("status", "failure").value("message", message).endObject();
    return {httpStatus, json.take()};
}

// The store's error text goes only to stderr; the client gets a fixed message.
ApiReply databaseFailure(const CatalogueStore &store)
{
    std::fprintf(stderr, "qalmor-server: database error: %s\n", qPrintable(store.lastError()));
    return failure(500, QStringLiteral("the catalogue is not available"));
}

// Writes one category row under fixed JSON names: cate_count carries the subcategory count and
// pdf_count the book count.
void writeCategory(JsonWriter &json, const CategoryRow &row)
{
    json.beginObject()
        .value("id", row.id)
        .value("category", row.name)
        .value("cate_count", row.subcategoryCount)
        .value("pdf_count", row.bookCount)
        .value("created_at", row.createdAt)
        .value("updated_at", row.updatedAt)
        .endObject();
}

void writeSubcategory(JsonWriter &json, const SubcategoryRow &row)
{
    json.beginObject()
        .value("cate2_id", row.id)
        .value("cate2_name", row.name)
        .value("files_count", row.bookCount)
        .value("cate2_cate1", row.categoryId)
        .value("created_at", row.createdAt)
        .endObject();
}

} // namespace

// The files base is stored as a fully encoded string without a trailing slash, so pdfUrl can
// append "/" and an encoded path.
CatalogueApi::CatalogueApi(CatalogueStore &store, QUrl filesBaseUrl)
    : m_store(store)
    , m_filesBase(filesBaseUrl.toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash))
{
}

bool CatalogueApi::isApiPath(const QString &path)
{
    return kPaths.contains(path);
}

QString CatalogueApi::pdfUrl(const QString &filePath) const
{
    // A path without empty segments (every stored one) is encoded in one go, its slashes kept.
    if (!filePath.isEmpty() && !filePath.startsWith(QLatin1Char('/')) && !filePath.endsWith(QLatin1Char('/'))
        && !filePath.contains(QLatin1String("//")))
        return m_filesBase + QLatin1Char('/') + QString::fromLatin1(filePath.toUtf8().toPercentEncoding("/"));
    // Any other path drops its empty segments and encodes each segment on its own. "/x//y z/"
    // gives the base plus "/x/y%20z", and an empty path gives the base plus "/".
    QStringList segments = filePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (QString &segment : segments)
        segment = QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return m_filesBase + QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

// category_id carries the subcategory id and category1_id the top category; pdf_url is built from
// the stored file path by pdfUrl.
void CatalogueApi::writeBook(JsonWriter &json, const BookRow &book) const
{
    json.beginObject()
        .value("id", book.id)
        .value("category_id", book.subcategoryId)
        .value("category1_id", book.categoryId)
        .value("title", book.title)
        .value("author", book.author)
        .value("death_date", book.deathDate)
        .value("drive_file_id", book.driveFileId)
        .value("created_at", book.createdAt)
        .value("pdf_url", pdfUrl(book.filePath))
        .endObject();
}

ApiReply CatalogueApi::handle(const QString &path, const QByteArray &formBody) const
{
    // The body is parsed afresh on every call, and each request gets its own FieldReader.
    const FormData form = FormData::parse(formBody);
    FieldReader fields(form);

    if (path == QLatin1String("/api/categories") || path == QLatin1String("/api/searchCategory")) {
        // One branch serves both list and search. Only the search path reads and length-checks q;
        // the plain list passes an empty query.
        const bool search = path.endsWith(QLatin1String("searchCategory"));
        const QString q = search ? fields.query(QStringLiteral("q")) : QString();
        const int limit = fields.limit(12);
        // lastID defaults to 0, the start of the list.
        const qint64 lastId = fields.id(QStringLiteral("lastID"), 0);
        if (!fields.ok())
            return failure(400, fields.error());
        const auto rows = m_store.categories(lastId, limit, q);
        if (!rows)
            return databaseFailure(m_store);
        JsonWriter json;
        json.beginObject().value("status", "success").beginArray("data");
        for (const CategoryRow &row : *rows)
            writeCategory(json, row);
        json.endArray().endObject();
        return {200, json.take()};
    }

    if (path == QLatin1String("/api/categories2") || path == QLatin1String("/api/searchCategory2")) {
        const bool search = path.endsWith(QLatin1String("searchCategory2"));
        // The top-category id is required. It comes from the id field on the search path and from
        // cate on the list path.
        const qint64 categoryId = fields.id(search ? QStringLiteral("id") : QStringLiteral("cate"), std::nullopt);
        const QString q = search ? fields.query(QStringLiteral("q")) : QString();
        const int limit = fields.limit(12);
        const qint64 lastId = fields.id(QStringLiteral("lastID"), 0);
        if (!fields.ok())
            return failure(400, fields.error());
        const auto rows = m_store.subcategories(categoryId, lastId, limit, q);
        if (!rows)
            return databaseFailure(m_store);
        JsonWriter json;
        json.beginObject().value("status", "success").beginArray("data");
        for (const SubcategoryRow &row : *rows)
            writeSubcategory(json, row);
        json.endArray().endObject();
        return {200, json.take()};
    }

    if (path == QLatin1String("/api/viewbooks")) {
        BookListQuery request;
        request.subcategoryId = fields.id(QStringLiteral("category_id"), std::nullopt);
        request.limit = fields.limit(20);
        request.lastId = fields.id(QStringLiteral("lastID"), 0);
        const QString filter = fields.text(QStringLiteral("filter"));
        // An empty or "id" filter orders by id. An unknown value records an error, and
        // request.order keeps its default.
        if (filter.isEmpty() || filter == QLatin1String("id"))
            request.order = BookOrder::Id;
        else if (filter == QLatin1String("death_date"))
            request.order = BookOrder::DeathDate;
        else if (filter == QLatin1String("created_at"))
            request.order = BookOrder::NewestFirst;
        else
            fields.fail(QStringLiteral("filter must be id, death_date or created_at"));
        const QString modern = fields.text(QStringLiteral("modern"));
        if (modern == QLatin1String("1"))
            request.contemporaryOnly = true;
        else if (!modern.isEmpty() && modern != QLatin1String("0"))
            fields.fail(QStringLiteral("modern must be 1 or 0"));
        // cursor_value is length-checked on every call, but it reaches the store only for the
        // death_date and created_at orders.
        const QString cursor = fields.query(QStringLiteral("cursor_value"));
        if (request.order != BookOrder::Id && !cursor.isEmpty())
            request.cursorValue = cursor;
        if (!fields.ok())
            return failure(400, fields.error());
        const auto rows = m_store.books(request);
        if (!rows)
            return databaseFailure(m_store);
        JsonWriter json;
        json.beginObject().value("status", "success").beginArray("data");
        for (const BookRow &row : *rows)
            writeBook(json, row);
        json.endArray();
        // An empty page hands back the cursors it was given, so that asking again stays put.
        json.value("nextLastID", rows->isEmpty() ? request.lastId : rows->last().id);
        if (request.order != BookOrder::Id) {
            // nextCursorValue is sent only for non-id orders and is derived from the last row
            // under the same order.
            json.value("nextCursorValue", rows->isEmpty() ? request.cursorValue.value_or(QString())
                                                          : CatalogueStore::cursorValueFor(rows->last(), request.order));
        }
        json.endObject();
        return {200, json.take()};
    }

    if (path == QLatin1String("/api/searchBooksInCategory") || path == QLatin1String("/api/searchbooks")) {
        const bool global = path == QLatin1String("/api/searchbooks");
        // The global search has no category and sends 0, which the store reads as everywhere; the
        // in-category path requires category_id.
        const qint64 subcategoryId = global ? 0 : fields.id(QStringLiteral("category_id"), std::nullopt);
        const QString q = fields.query(global ? QStringLiteral("search") : QStringLiteral("q"));
        const int limit = fields.limit(20);
        const qint64 lastId = fields.id(QStringLiteral("lastID"), 0);
        if (!fields.ok())
            return failure(400, fields.error());
        // One record more than asked for tells whether a further page exists. Subcategory 0
        // does not exist (and would mean "everywhere" to the store).
        auto rows = !global && subcategoryId == 0 ? std::optional<QList<BookRow>>(QList<BookRow>())
                                                  : m_store.searchBooks(subcategoryId, q, lastId, global ? limit + 1 : limit);
        if (!rows)
            return databaseFailure(m_store);
        // Only the global search asks for limit + 1 rows. With limit 20 and 21 rows back, hasMore
        // is true and the 21st row is dropped, so nextLastID is the 20th row's id.
        const bool hasMore = global && rows->size() > limit;
        if (hasMore)
            rows->removeLast();
        JsonWriter json;
        json.beginObject().value("status", "success").beginArray("data");
        for (const BookRow &row : *rows)
            writeBook(json, row);
        json.endArray().value("nextLastID", rows->isEmpty() ? lastId : rows->last().id);
        if (global)
            json.value("hasMore", hasMore);
        json.endObject();
        return {200, json.take()};
    }

    // Paths outside the seven get 404, after the body has been parsed.
    return failure(404, QStringLiteral("unknown path"));
}
