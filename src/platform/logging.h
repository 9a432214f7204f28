#pragma once

#include <QLoggingCategory>

// One logging category per area, so that a failure below the screens always leaves a line:
// QT_LOGGING_RULES="qalmor.*.debug=true" shows everything.
Q_DECLARE_LOGGING_CATEGORY(lcStore)     // "qalmor.store": box files opened, recovered, refused
Q_DECLARE_LOGGING_CATEGORY(lcDownload)  // "qalmor.download": transfers and the records they write
Q_DECLARE_LOGGING_CATEGORY(lcCatalogue) // "qalmor.catalogue": requests to the catalogue server
