#pragma once

#include "app/appconfig.h"

// The messaging client of start-up: initialise with the configured options, ask for
// permission to notify, start listening to messages that arrive while the program runs.
// Failures are the client's own business: start-up goes on whatever it answers.
// MqttPushMessaging is the client of the program.
class PushMessaging {
public:
    virtual ~PushMessaging() = default;
    virtual void initialise(const PushMessagingOptions &options) = 0;
    virtual void requestPermission() = 0;
    virtual void startListening() = 0;
};
