#include "statusrequest.h"

#include <QMetaEnum>

QString StatusRequest::toString(Value value)
{
    const char *key = QMetaEnum::fromType<Value>().valueToKey(value);
    return QStringLiteral("StatusRequest.") + QString::fromLatin1(key ? key : "unknown");
}
