#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Loads the plugins of QML modules before any QML file imports them.
//
// The graphics driver loads on a thread of its own while the first screen's QML compiles
// (GraphicsWarmUp). Loading a shared library holds the dynamic loader's lock, and the software
// rasteriser's driver holds it for 60 to 90 milliseconds; the QML engine loads a module's plugin
// when a file first imports that module, so the compile waited for the driver. Loaded here
// first, the engine finds each plugin already loaded (Qt keeps one library object per file) and
// does not ask the dynamic loader again.
//
// Only an order changes: a module left out, or one this Qt does not have, is loaded by the engine
// itself as before.
namespace QmlPluginPreload {

// The modules whose plugins the first screen loads: those its files import and those that Qt's
// Material controls import in turn.
QStringList firstScreenModules();

// The plugin files a module's qmldir names ("plugin NAME [PATH]", "optional plugin NAME [PATH]"),
// as paths; `moduleFolder` is the folder of the qmldir.
QStringList pluginFiles(const QByteArray &qmldir, const QString &moduleFolder);

// The plugin files of the dotted module names (QtQuick.Controls) under the folders the QML
// engine searches for Qt's modules.
QStringList pluginFilesOf(const QStringList &modules);

// Loads the plugin files of the modules; returns the files now loaded.
QStringList load(const QStringList &modules);

} // namespace QmlPluginPreload
