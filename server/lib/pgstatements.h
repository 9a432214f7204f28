#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

struct pg_conn;
struct pg_result;

// One row of a PostgreSQL result, columns read as text straight from the wire format.
class PgRow {
public:
    PgRow(const pg_result *result, int row) : m_result(result), m_row(row) {}
    qint64 number(int column) const;
    QString text(int column) const;

private:
    const pg_result *m_result;
    int m_row;
};

// The catalogue's read statements on one PostgreSQL connection (the one Qt's driver opened),
// run through libpq's extended protocol: each SQL text is prepared once per connection and then
// executed with its parameters sent apart from the statement, so PostgreSQL neither parses an
// EXECUTE text nor plans the statement again, and the rows come back in one result instead of
// one QVariant per value. `?` placeholders are numbered as PostgreSQL wants them. One thread at
// a time; the connection must stay open as long as this object is used.
class PgStatements {
public:
    explicit PgStatements(pg_conn *connection);
    ~PgStatements();
    PgStatements(const PgStatements &) = delete;
    PgStatements &operator=(const PgStatements &) = delete;

    // The libpq connection of a QSqlDatabase opened with the QPSQL driver, or nullptr.
    static pg_conn *connectionOf(const class QSqlDatabase &db);
    // `sql` with each `?` outside quoted literals and identifiers replaced by $1, $2, ….
    static QByteArray numberedPlaceholders(const QString &sql);

    class Result {
    public:
        Result() = default;
        int rows() const;
        PgRow row(int index) const { return PgRow(m_result.get(), index); }
        bool ok() const { return m_ok; }
        QString error() const { return m_error; }

    private:
        friend class PgStatements;
        std::shared_ptr<pg_result> m_result;
        bool m_ok = false;
        QString m_error;
    };

    // Runs `sql` as a statement prepared on first use and kept; PostgreSQL may then keep one
    // plan for it (fine when the plan does not depend on the values).
    Result runPrepared(const QString &sql, const QVariantList &params);
    // Runs `sql` once, planned with these very values: for statements whose best plan depends
    // on them (how common a searched pattern is).
    Result runPlannedPerCall(const QString &sql, const QVariantList &params);
    // Drops the prepared statements (before the tables they read are replaced).
    void forgetPrepared();

private:
    Result collect(pg_result *result);
    void discardPendingResults();

    pg_conn *m_connection;
    QHash<QString, QByteArray> m_prepared;   // SQL → statement name
    int m_nextId = 1;
};
