#pragma once

#include <QLoggingCategory>

// Failures of the personal library: records that could not be written or removed.
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)
