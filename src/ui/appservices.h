#pragma once

#include "catalogue/categorynamelookup.h"
#include "catalogue/categoryprovider.h"
#include "catalogue/category2provider.h"
#include "catalogue/crud.h"
#include "catalogue/opdscatalogues.h"
#include "catalogue/searchprovider.h"
#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "platform/boxstore.h"
#include "platform/engineservices.h"
#include "ui/localeprovider.h"
#include "ui/router.h"
#include "ui/themeprovidervell.h"

class QQmlEngine;
class SecretStore;

// The objects the program's screens share, made once over one box store (its `settings` box
// already open) and one catalogue endpoint: the request object and the online lists built on it,
// the personal library's records and downloads, the OPDS catalogue list, the theme and language
// holders and the router. attachTo() hands them to a QML engine, whose singletons and
// QML-created types take them from there. main() makes one; a test makes its own over a store
// in a temporary folder and a server on 127.0.0.1.
class AppServices {
public:
    // `secrets`: where the OPDS catalogues' passwords are kept (null: for this run only).
    AppServices(BoxStore &store, const CatalogueEndpoint &endpoint, SecretStore *secrets = nullptr);
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    // Hands every object to `engine` (which they must outlive) and lets the language holder
    // re-translate it.
    void attachTo(QQmlEngine *engine);

    BoxStore &store;
    Crud crud;
    LibraryRecords records;
    DownloadManager downloads;
    OpdsCatalogues catalogues;
    CategoryProvider categories;
    Category2Provider subcategories;
    SearchProvider search;
    CategoryNameLookup categoryNames;
    ThemeProviderVell theme;
    LocaleProvider locale;
    Router router;

private:
    EngineServices m_services;
};
