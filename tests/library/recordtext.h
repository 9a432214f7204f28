#pragma once

#include "platform/boxmap.h"

#include <QStringList>
#include <QVariant>

// One line per record, fields in stored order, with the value's type visible:
// text in quotes, integers and booleans bare. A count stored as text or a
// field out of order shows up in a comparison.
inline QString recordText(const QVariant &value)
{
    if (!BoxMap::isMap(value))
        return value.isValid() ? QStringLiteral("<not a map>") : QStringLiteral("<absent>");
    QStringList parts;
    for (const auto &[key, field] : BoxMap::fromVariant(value).entries()) {
        QString shown;
        switch (field.typeId()) {
        case QMetaType::QString:
            shown = QLatin1Char('"') + field.toString() + QLatin1Char('"');
            break;
        case QMetaType::LongLong:
        case QMetaType::Int:
            shown = QString::number(field.toLongLong());
            break;
        case QMetaType::Bool:
            shown = field.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            break;
        default:
            shown = QStringLiteral("<%1>").arg(QString::fromLatin1(field.typeName()));
        }
        parts << key.toString() + QLatin1Char('=') + shown;
    }
    return parts.join(QLatin1Char(' '));
}
