#pragma once

#include <QLoggingCategory>

// Failures of the readers: documents that do not open, fetches, copies, shares.
Q_DECLARE_LOGGING_CATEGORY(lcReader)
