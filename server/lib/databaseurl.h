#pragma once

#include <QSqlDatabase>
#include <QString>

// Where the catalogue lives: `sqlite:PATH` or `postgresql://[user[:password]@]host[:port]/name[?options]`.
// Credentials come only from the URL or from libpq's own environment (PGPASSWORD, PGUSER, …).
class DatabaseUrl {
public:
    enum class Kind { Invalid, Sqlite, Postgres };

    static DatabaseUrl parse(const QString &text, QString *error = nullptr);

    Kind kind() const { return m_kind; }
    bool isValid() const { return m_kind != Kind::Invalid; }
    bool isPostgres() const { return m_kind == Kind::Postgres; }

    // Adds a connection under `connectionName` and opens it.
    QSqlDatabase open(const QString &connectionName, QString *error = nullptr) const;

    // The URL with any password replaced by "***", for messages.
    QString redacted() const;

private:
    Kind m_kind = Kind::Invalid;
    QString m_path;       // SQLite file
    QString m_host;
    int m_port = -1;
    QString m_database;
    QString m_user;
    QString m_password;
    QString m_options;    // libpq connect options, ';'-separated
    QString m_text;
};
