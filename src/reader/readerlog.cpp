/*
 * Defines the reader's logging category that the header declares.
 */
#include "reader/readerlog.h"

Q_LOGGING_CATEGORY(lcReader, "qalmor.reader")
