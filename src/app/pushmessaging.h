#pragma once

#include "app/appconfig.h"

// The cloud-messaging client of start-up: initialise with the project options, ask for
// permission to notify, start listening to messages that arrive while the program runs.
// Failures are the client's own business: start-up goes on whatever it answers.
class PushMessaging {
public:
    virtual ~PushMessaging() = default;
    virtual void initialise(const PushMessagingOptions &options) = 0;
    virtual void requestPermission() = 0;
    virtual void startListening() = 0;
};

// Holds the place of the messaging client until one is built: does nothing at all.
class InactivePushMessaging final : public PushMessaging {
public:
    void initialise(const PushMessagingOptions &) override {}
    void requestPermission() override {}
    void startListening() override {}
};
