/*
 * Keeps shared service objects under their class names and fastens the registry to an engine as a
 * dynamic property, which of() reads back.
 */
#include "platform/engineservices.h"

#include <QVariant>

namespace {

const char *const propertyName = "qalmorEngineServices";

} // namespace

EngineServices::EngineServices(QObject *parent)
    : QObject(parent)
{
}

void EngineServices::add(QObject *service)
{
    // A second service of the same class replaces the first under that name.
    if (service)
        m_services.insert(QByteArray(service->metaObject()->className()), service);
}

void EngineServices::attachTo(QObject *engine)
{
    if (engine)
        engine->setProperty(propertyName, QVariant::fromValue(static_cast<QObject *>(this)));
}

EngineServices *EngineServices::of(const QObject *engine)
{
    return engine ? qobject_cast<EngineServices *>(engine->property(propertyName).value<QObject *>()) : nullptr;
}
