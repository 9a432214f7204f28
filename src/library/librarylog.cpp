/*
 * Defines the library's logging category, named qalmor.library.
 */
#include "library/librarylog.h"

Q_LOGGING_CATEGORY(lcLibrary, "qalmor.library")
