// A window with one named and one unnamed button: the accessibility check must report the
// second (its own test runs the check on this window and expects the report).
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        ApplicationWindow {
            width: 320; height: 200; visible: true; title: "fixture"
            Row {
                Button { text: "Named" }
                Button { objectName: "unnamed"; width: 40; height: 40 }
            }
        })");
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
