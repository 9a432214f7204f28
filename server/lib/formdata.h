#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Fields of an application/x-www-form-urlencoded body: '+' is a blank, %XX a byte, the bytes UTF-8.
// The first occurrence of a repeated field wins.
class FormData {
public:
    static FormData parse(const QByteArray &body);

    bool contains(const QString &name) const { return m_fields.contains(name); }
    QString value(const QString &name, const QString &fallback = {}) const { return m_fields.value(name, fallback); }

private:
    QHash<QString, QString> m_fields;
};
