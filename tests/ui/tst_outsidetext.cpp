// Texts from outside (catalogue titles and labels, names of saved books) reach the screen as
// written: markup in them is neither read nor acted on, and nothing is fetched for it.
#include "screenharness.h"
#include "testhttpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

// Each data row builds a small QML item that feeds one markup string into a component's text
// properties. The test then checks two things: that no request reached the local server, and that
// every label holding the string verbatim uses the plain-text format.
class TestOutsideText : public QObject {
    Q_OBJECT

    // Every label under `item`, popups aside.
    static QList<QQuickItem *> labels(QQuickItem *item)
    {
        // Any item with both a textFormat and a text property counts as a label; the search
        // recurses through childItems, so only items parented into the visual tree are reached.
        QList<QQuickItem *> found;
        if (item->metaObject()->indexOfProperty("textFormat") >= 0 && item->metaObject()->indexOfProperty("text") >= 0)
            found << item;
        for (QQuickItem *child : item->childItems())
            found << labels(child);
        return found;
    }

private slots:
    void markupIsShownAsWritten_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("properties");
        QTest::newRow("book card") << "BookCard" << "title: root.markup; subtitle: root.markup";
        QTest::newRow("category card") << "CategoryCard" << "title: root.markup; countLabel: root.markup; count: 3";
        QTest::newRow("app bar") << "FancyAppBar" << "title: root.markup";
    }

    void markupIsShownAsWritten()
    {
        QFETCH(QString, component);
        QFETCH(QString, properties);
        TestHttpServer server;
        // The image points at the local server, so if the markup were rendered, the fetch would
        // show up in server.requests().
        const QString markup = QStringLiteral("<img src=\"%1\"><u>T</u><a href=\"x\">l</a><font color=red>f</font>")
                                   .arg(server.url("/pixel.png").toString());
        QQmlEngine engine;
        ScreenHarness::importApplicationModule(&engine);
        // The markup enters the QML source as a JSON string literal: a one-element array is
        // encoded compactly, and mid(1).chopped(1) strips its brackets, leaving the quoted,
        // escaped string that QML reads back unchanged.
        const QByteArray qml = QStringLiteral("import QtQuick\nimport Qalmor\nItem { id: root\n"
                                              "property string markup: %1\n"
                                              "%2 { width: 500; %3 }\n}")
                                   .arg(QString::fromUtf8(QJsonDocument(QJsonArray{markup}).toJson(QJsonDocument::Compact))
                                            .mid(1).chopped(1),
                                        component, properties)
                                   .toUtf8();
        const ScreenHarness::Screen screen = ScreenHarness::openQml(&engine, qml);
        QVERIFY(screen.root);
        // Gives any image load time to start before the requests are counted.
        QTest::qWait(300);
        QCOMPARE(server.requests().size(), 0);  // the image named in the markup was not fetched
        int showingIt = 0;
        for (QQuickItem *label : labels(screen.root)) {
            // Labels holding other texts of the component are skipped; showingIt must end above
            // zero, so a component that dropped the markup fails instead of passing with nothing
            // checked.
            if (!label->property("text").toString().contains(markup))
                continue;
            ++showingIt;
            QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
        }
        QVERIFY(showingIt > 0);
    }
};

QTEST_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
