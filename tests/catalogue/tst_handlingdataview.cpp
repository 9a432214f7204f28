// Runs the Qt Quick tests of the status view with the application's QML module.
#include "catalogue/category2provider.h"
#include "catalogue/categoryprovider.h"
#include "catalogue/crud.h"
#include "platform/engineservices.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(QalmorPlugin)

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        services.add(&crud);
        services.add(&categories);
        services.add(&subcategories);
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        services.attachTo(engine);
    }

private:
    // The lists the views' singletons come from, handed to each engine. Nothing is asked of the
    // server: the tests only read their first state.
    Crud crud;
    CategoryProvider categories{&crud};
    Category2Provider subcategories{&crud};
    EngineServices services;
};

QUICK_TEST_MAIN_WITH_SETUP(handlingdataview, Setup)
#include "tst_handlingdataview.moc"
