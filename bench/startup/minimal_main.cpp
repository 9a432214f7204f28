/*
 * Starts a bare Qt Quick window in Material style from a QML file in the resources, returning 1 if
 * it fails to load, otherwise attaching the first-frame probe to its root window.
 */
#include "ui/firstframeprobe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    // Lets QML modules compiled into the resources be found by import.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/QalmorBenchMinimal/MinimalWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    FirstFrameProbe::attach(qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()));
    return QGuiApplication::exec();
}
