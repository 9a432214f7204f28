/*
 * Runs PgStatements on raw libpq calls. SQL with ? marks is rewritten to the $n form, then either
 * prepared once under a generated name or sent unnamed, and executed with parameters that
 * ParamTexts turns into text. Each run first drains any results a Qt query left on the shared
 * connection. collect wraps the outcome in a Result that owns the PGresult through a shared
 * pointer and exposes its rows as PgRow.
 */
#include "pgstatements.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <cstdlib>
#include <libpq-fe.h>
#include <vector>

namespace {

// Parameters as libpq takes them: text, or a null pointer for SQL NULL.
class ParamTexts {
public:
    // Integers go as decimal text, for example 42 as "42". Other values use their string form in
    // UTF-8, and a null QVariant becomes a null pointer, which PostgreSQL reads as SQL NULL.
    explicit ParamTexts(const QVariantList &params)
    {
        m_texts.reserve(params.size());
        for (const QVariant &value : params) {
            switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
                m_texts.append(QByteArray::number(value.toLongLong()));
                break;
            default:
                m_texts.append(value.isNull() ? QByteArray() : value.toString().toUtf8());
                break;
            }
            m_isNull.push_back(value.isNull());
        }
        // The pointers refer into m_texts, so they stay valid only while this object lives, which
        // covers the execute call it is built for.
        for (qsizetype i = 0; i < m_texts.size(); ++i)
            m_values.push_back(m_isNull[size_t(i)] ? nullptr : m_texts[i].constData());
    }

    int count() const { return int(m_values.size()); }
    const char *const *values() const { return m_values.data(); }

private:
    QList<QByteArray> m_texts;
    std::vector<bool> m_isNull;
    std::vector<const char *> m_values;
};

} // namespace

qint64 PgRow::number(int column) const
{
    // libpq returns an empty string for NULL, so a NULL column reads as 0.
    return std::strtoll(PQgetvalue(m_result, m_row, column), nullptr, 10);
}

QString PgRow::text(int column) const
{
    // NULL gives a null QString, which isNull() tells apart from an empty text.
    if (PQgetisnull(m_result, m_row, column))
        return {};
    return QString::fromUtf8(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
}

int PgStatements::Result::rows() const
{
    return m_result ? PQntuples(m_result.get()) : 0;
}

PgStatements::PgStatements(pg_conn *connection)
    : m_connection(connection)
{
}

PgStatements::~PgStatements() = default;   // prepared statements end with their connection

pg_conn *PgStatements::connectionOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The type's name as Qt's metatype system spells it (the struct's name, or the typedef's).
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    // The QVariant holds the PGconn pointer itself, so its data is read as a pointer to that
    // pointer.
    return *static_cast<PGconn *const *>(handle.constData());
}

QByteArray PgStatements::numberedPlaceholders(const QString &sql)
{
    const QByteArray in = sql.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 16);
    int next = 1;
    char quote = 0;   // inside '…' or "…"
    // Scans UTF-8 bytes; multi-byte characters never contain quote or question-mark bytes, so they
    // pass through unchanged. Example: SELECT ? WHERE a = '?' AND b = ? becomes SELECT $1 WHERE a
    // = '?' AND b = $2.
    for (const char c : in) {
        if (quote) {
            if (c == quote)
                quote = 0;   // a doubled quote closes and reopens: the same
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$';
            out += QByteArray::number(next++);
        } else {
            out += c;
        }
    }
    return out;
}

void PgStatements::discardPendingResults()
{
    // A Qt query on the same connection may have left a result unread.
    while (PGresult *pending = PQgetResult(m_connection))
        PQclear(pending);
}

PgStatements::Result PgStatements::collect(pg_result *result)
{
    Result out;
    out.m_result = std::shared_ptr<pg_result>(result, PQclear);
    // Only a row-returning status counts as success. A null result takes its message from the
    // connection instead.
    out.m_ok = result && PQresultStatus(result) == PGRES_TUPLES_OK;
    if (!out.m_ok)
        out.m_error = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_connection)).trimmed();
    return out;
}

PgStatements::Result PgStatements::runPrepared(const QString &sql, const QVariantList &params)
{
    discardPendingResults();
    QByteArray name = m_prepared.value(sql);
    // A failed prepare is not cached, so the next call with the same SQL tries again.
    if (name.isEmpty()) {
        name = "qalmor_read_" + QByteArray::number(m_nextId++);
        PGresult *prepared = PQprepare(m_connection, name.constData(), numberedPlaceholders(sql).constData(), 0, nullptr);
        const bool ok = prepared && PQresultStatus(prepared) == PGRES_COMMAND_OK;
        Result failure;
        if (!ok) {
            failure.m_error = QString::fromUtf8(prepared ? PQresultErrorMessage(prepared) : PQerrorMessage(m_connection)).trimmed()
                + QStringLiteral(" in: ") + sql;
        }
        PQclear(prepared);
        if (!ok)
            return failure;
        m_prepared.insert(sql, name);
    }
    const ParamTexts texts(params);
    // Null length and format arrays send every parameter as text, and result format 0 asks for
    // text columns, which PgRow then parses.
    return collect(PQexecPrepared(m_connection, name.constData(), texts.count(), texts.values(), nullptr, nullptr, 0));
}

PgStatements::Result PgStatements::runPlannedPerCall(const QString &sql, const QVariantList &params)
{
    discardPendingResults();
    const ParamTexts texts(params);
    // An unnamed statement is planned for the values it is bound to.
    return collect(PQexecParams(m_connection, numberedPlaceholders(sql).constData(), texts.count(), nullptr,
                                texts.values(), nullptr, nullptr, 0));
}

void PgStatements::forgetPrepared()
{
    discardPendingResults();
    // m_nextId is not reset, so statements prepared later get fresh names.
    for (const QByteArray &name : std::as_const(m_prepared))
        PQclear(PQexec(m_connection, ("DEALLOCATE " + name).constData()));
    m_prepared.clear();
}
