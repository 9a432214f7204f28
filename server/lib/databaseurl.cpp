/*
 * Turns a catalogue URL into a connection: parse() checks the text and splits it into an SQLite
 * file path or the parts of a PostgreSQL address, and open() registers and opens a Qt SQL
 * connection from those parts. redacted() gives the text to put in messages, so a password never
 * reaches an error or a log line. An object stays Invalid unless parse() succeeded, and open()
 * refuses an Invalid one.
 */
#include "databaseurl.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

DatabaseUrl DatabaseUrl::parse(const QString &text, QString *error)
{
    // The original text is kept for redacted(). A failure returns a fresh, Invalid object instead
    // of this one, so the text is dropped with it.
    DatabaseUrl result;
    result.m_text = text;
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return DatabaseUrl();
    };
    if (text.startsWith(QLatin1String("sqlite:"))) {
        result.m_path = text.mid(7);
        if (result.m_path.startsWith(QLatin1String("//")))
            result.m_path = result.m_path.mid(2);   // sqlite:///abs/path also accepted
        if (result.m_path.isEmpty())
            return fail(QStringLiteral("sqlite: URL without a file path"));
        result.m_kind = Kind::Sqlite;
        return result;
    }
    if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return fail(QStringLiteral("malformed PostgreSQL URL"));
        result.m_kind = Kind::Postgres;
        result.m_host = url.host();
        // When the URL gives no port, PostgreSQL's usual port 5432 is used.
        result.m_port = url.port(5432);
        result.m_user = url.userName(QUrl::FullyDecoded);
        result.m_password = url.password(QUrl::FullyDecoded);
        // The path "/catalogue" becomes the database name "catalogue". A URL with no path gives an
        // empty name and is refused further down.
        result.m_database = url.path(QUrl::FullyDecoded).mid(1);
        QStringList options;
        const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        for (const auto &item : items) {
            // Only plain option names; the value cannot carry a separator into the option string.
            if (item.first.contains(QLatin1Char(';')) || item.second.contains(QLatin1Char(';')))
                return fail(QStringLiteral("malformed PostgreSQL URL option"));
            options << item.first + QLatin1Char('=') + item.second;
        }
        // Each option becomes "name=value", and the options are joined with ';'. This is why a ';'
        // inside a name or a value had to be refused above.
        result.m_options = options.join(QLatin1Char(';'));
        if (result.m_database.isEmpty())
            return fail(QStringLiteral("PostgreSQL URL without a database name"));
        return result;
    }
    return fail(QStringLiteral("database URL must start with sqlite: or postgresql://"));
}

QSqlDatabase DatabaseUrl::open(const QString &connectionName, QString *error) const
{
    QSqlDatabase db;
    if (m_kind == Kind::Sqlite) {
        QDir().mkpath(QFileInfo(m_path).absolutePath());   // a first run may name a new folder
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(m_path);
        // The SQLite driver waits up to 10 seconds on a locked database file before it reports the
        // database as busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else if (m_kind == Kind::Postgres) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(m_host);
        db.setPort(m_port);
        db.setDatabaseName(m_database);
        if (!m_user.isEmpty())
            db.setUserName(m_user);
        if (!m_password.isEmpty())
            db.setPassword(m_password);
        if (!m_options.isEmpty())
            db.setConnectOptions(m_options);
    } else {
        if (error)
            *error = QStringLiteral("invalid database URL");
        return {};
    }
    // The failed connection is still returned, registered under connectionName. The message is
    // built from redacted(), so the password stays out of it.
    if (!db.open()) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(redacted(), db.lastError().text());
        return db;
    }
    if (m_kind == Kind::Sqlite) {
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        // SQLite leaves foreign keys off unless each connection turns them on.
        pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        // Read the file through a memory map shared by every connection instead of copying each
        // page into a private 2 MB cache: whole-catalogue searches touch many pages.
        pragma.exec(QStringLiteral("PRAGMA mmap_size = 1073741824"));
    }
    return db;
}

QString DatabaseUrl::redacted() const
{
    if (m_kind != Kind::Postgres || m_password.isEmpty())
        return m_text;
    QUrl url(m_text);
    url.setPassword(QStringLiteral("***"));
    return url.toString();
}
