#pragma once

#include <QLoggingCategory>

// Everything about push messages: the broker connection, dropped messages, the notification service.
Q_DECLARE_LOGGING_CATEGORY(lcPush)
