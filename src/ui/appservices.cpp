/*
 * Builds the shared objects in the order their members are declared, each from the store, the
 * endpoint or a member made before it. It then registers all twelve with one engine-services
 * registry, which attachTo() hands to a QML engine.
 */
#include "ui/appservices.h"

#include <QQmlEngine>

namespace {

// The one box that the catalogue list, the theme holder and the language holder all read; the
// caller has it open before this is made.
const QString settingsBox = QStringLiteral("settings");

} // namespace

AppServices::AppServices(BoxStore &store, const CatalogueEndpoint &endpoint, SecretStore *secrets)
    : store(store)
    , crud(endpoint)
    , records(store)
    , downloads(records, store)
    , catalogues(store.box(settingsBox), secrets)
    , categories(&crud)
    , subcategories(&crud)
    // The request object is a member: the list only borrows it.
    , search(std::shared_ptr<Crud>(&crud, [](Crud *) {}))
    , categoryNames(crud)
    , theme(store.box(settingsBox))
    , locale(store.box(settingsBox))
    , router(nullptr)
{
    // The router is made without the catalogue list and given it here, once both exist.
    router.setCatalogues(&catalogues);
    for (QObject *service : std::initializer_list<QObject *>{&store, &crud, &records, &downloads, &catalogues,
                                                             &categories, &subcategories, &search, &categoryNames,
                                                             &theme, &locale, &router})
        m_services.add(service);
}

void AppServices::attachTo(QQmlEngine *engine)
{
    m_services.attachTo(engine);
    locale.attachEngine(engine);
}
