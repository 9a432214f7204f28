// The library's singletons as QML sees them: registered in module Qalmor, the objects handed to
// the engine, callable with plain QML values.
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "platform/engineservices.h"
#include "library/downloadmanager.h"
#include "library/libraryrecords.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QalmorPlugin)

class TestLibraryQml : public QObject {
    Q_OBJECT
private slots:
    void singletonsAnswerFromQml()
    {
        QTemporaryDir dir;
        BoxStore store;
        QVERIFY(store.initialise(dir.path()));
        Box *books = store.openBox("mybooks");
        QVERIFY(books);
        books->put("12", QVariant::fromValue(BoxMap{{"title", "T"}, {"path", dir.filePath("missing.pdf")}}));

        LibraryRecords records(store);
        DownloadManager downloads(records, store);
        EngineServices services;
        services.add(&store);
        services.add(&records);
        services.add(&downloads);

        QQmlEngine engine;
        services.attachTo(&engine);
        // The module's qmldir (embedded at qrc:/Qalmor) imports the layers' modules.
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\n"
            "import Qalmor\n"
            "QtObject {\n"
            // A method call alone is not a binding dependency: reading
            // `progress` (notified with every change) makes the binding follow.
            "property bool saved: DownloadManager.progress && DownloadManager.isSaved(\"12\")\n"
            "property bool other: DownloadManager.isSaved(\"13\")\n"
            "property bool downloading: DownloadManager.isDownloading(\"http://127.0.0.1:9/x.pdf\")\n"
            "property int running: Object.keys(DownloadManager.progress).length\n"
            "property bool sameRecords: LibraryRecords.isSaved(\"12\")\n"
            "function open() { return LibraryRecords.openSavedBook(\"12\") }\n"
            "}\n",
            QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("saved").toBool(), true);
        QCOMPARE(object->property("other").toBool(), false);
        QCOMPARE(object->property("downloading").toBool(), false);
        QCOMPARE(object->property("running").toInt(), 0);
        QCOMPARE(object->property("sameRecords").toBool(), true);

        // The file is missing: the check removes the record, and the bound
        // isSaved follows through the manager's change signal.
        QVariant result;
        QVERIFY(QMetaObject::invokeMethod(object.get(), "open", Q_RETURN_ARG(QVariant, result)));
        QVERIFY(result.toMap().isEmpty());
        QCOMPARE(object->property("saved").toBool(), false);

        QCOMPARE(engine.singletonInstance<DownloadManager *>(
                     qmlTypeId("Qalmor.Library", 1, 0, "DownloadManager")), &downloads);
        object.reset();
    }
};

QTEST_GUILESS_MAIN(TestLibraryQml)
#include "tst_libraryqml.moc"
