#pragma once

#include <QProcessEnvironment>
#include <QString>

// The desktop's own file dialogs (the save dialog of a book's copy) come through
// xdg-desktop-portal where one serves the session: Qt's portal platform theme is chosen before
// the application starts, unless the user chose a theme. Elsewhere Qt's own dialogs are used.
namespace DesktopPortal {

// Whether a portal answers on the session bus, running or ready to start on demand. Needs no
// application object.
bool servesSession();

// The platform theme to set for this environment: "xdgdesktopportal", or "" to leave Qt's
// choice alone (a theme already chosen, no session bus, Qt's plug-in absent, no portal).
QString themeFor(const QProcessEnvironment &environment, bool pluginInstalled, bool portalServes);

// Sets QT_QPA_PLATFORMTHEME as themeFor() says; call before the application object exists.
void chooseBeforeStart();

} // namespace DesktopPortal
