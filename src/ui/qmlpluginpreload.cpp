#include "ui/qmlpluginpreload.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QPluginLoader>

namespace QmlPluginPreload {

QStringList firstScreenModules()
{
    return {
        // Imported by the program's files (QtQuick too, but its plugin is optional and not
        // loaded: the program links its library).
        QStringLiteral("QtQuick.Controls"),
        QStringLiteral("QtQuick.Controls.Material"),
        QStringLiteral("QtQuick.Layouts"),
        QStringLiteral("QtQuick.Shapes"),
        QStringLiteral("QtQuick.Window"),
        // Imported by Qt's own controls and by QtQuick.
        QStringLiteral("QtQuick.Controls.Basic"),
        QStringLiteral("QtQuick.Controls.Material.impl"),
        QStringLiteral("QtQuick.Templates"),
        QStringLiteral("QtQml.WorkerScript"),
    };
}

QStringList pluginFiles(const QByteArray &qmldir, const QString &moduleFolder)
{
    QStringList files;
    for (const QByteArray &line : qmldir.split('\n')) {
        QList<QByteArray> words = line.simplified().split(' ');
        if (words.value(0) == "optional")
            words.removeFirst();
        if (words.value(0) != "plugin" || words.size() < 2 || words.size() > 3)
            continue;
        const QString name = QString::fromUtf8(words.at(1));
        // The optional path is relative to the qmldir's folder.
        const QString folder = words.size() == 3 ? QDir(moduleFolder).filePath(QString::fromUtf8(words.at(2)))
                                                 : moduleFolder;
        files << QDir::cleanPath(folder + QStringLiteral("/lib") + name + QStringLiteral(".so"));
    }
    return files;
}

QStringList pluginFilesOf(const QStringList &modules)
{
    const QString importsFolder = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    QStringList files;
    for (const QString &module : modules) {
        const QString folder = importsFolder + u'/' + QString(module).replace(u'.', u'/');
        QFile qmldir(folder + QStringLiteral("/qmldir"));
        if (qmldir.open(QIODevice::ReadOnly))
            files << pluginFiles(qmldir.readAll(), folder);
    }
    return files;
}

QStringList load(const QStringList &modules)
{
    QStringList loaded;
    for (const QString &file : pluginFilesOf(modules)) {
        QPluginLoader loader(file);
        // As the engine loads its plugins: kept for the whole run.
        loader.setLoadHints(QLibrary::PreventUnloadHint);
        if (loader.load())
            loaded << file;
    }
    return loaded;
}

} // namespace QmlPluginPreload
