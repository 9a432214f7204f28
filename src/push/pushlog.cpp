/*
 * Defines the lcPush logging category under the name qalmor.push.
 */
#include "push/pushlog.h"

Q_LOGGING_CATEGORY(lcPush, "qalmor.push")
