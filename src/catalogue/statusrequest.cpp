/*
 * Builds the text key "StatusRequest.<name>" from a status value's enum key name, using "unknown"
 * for values that have no name.
 */
#include "catalogue/statusrequest.h"

#include <QMetaEnum>

QString StatusRequest::text(Value value)
{
    const char *key = QMetaEnum::fromType<Value>().valueToKey(value);
    return QStringLiteral("StatusRequest.") + QString::fromLatin1(key ? key : "unknown");
}
