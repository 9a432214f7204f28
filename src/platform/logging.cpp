/*
 * Defines the three area categories; each shows info messages and above by default.
 */
#include "platform/logging.h"

Q_LOGGING_CATEGORY(lcStore, "qalmor.store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDownload, "qalmor.download", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCatalogue, "qalmor.catalogue", QtInfoMsg)
