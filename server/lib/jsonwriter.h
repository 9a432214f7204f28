#pragma once

#include <QByteArray>
#include <QString>

// Writes compact JSON text straight into a byte array, keys in the order written. The replies
// are built this way because assembling QJsonObjects cost several times the database query.
class JsonWriter {
public:
    // Room for a page of books up front, so that a reply is not copied while it grows.
    JsonWriter() { m_out.reserve(8192); }

    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray(const char *key = nullptr);
    JsonWriter &endArray();
    JsonWriter &value(const char *key, const QString &text);
    JsonWriter &value(const char *key, qint64 number);
    JsonWriter &value(const char *key, bool flag);
    JsonWriter &value(const char *key, const char *text) { return value(key, QString::fromUtf8(text)); }

    QByteArray take() { return std::move(m_out); }

private:
    void separator();
    void writeKey(const char *key);
    void writeString(const QString &text);

    QByteArray m_out;
    bool m_first = true;
};
