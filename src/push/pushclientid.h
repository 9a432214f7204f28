#pragma once

#include <QString>

class Box;

// The MQTT client id of this installation: the configured one, else a random id made once and
// kept in the settings box under `mqtt_client_id`, so the broker sees the same client on every
// start.
namespace PushClientId {

inline constexpr const char *settingsKey = "mqtt_client_id";

// settings may be null (then a fresh random id is used for this run only).
QString resolve(const QString &configured, Box *settings);

// "qalmor" and 16 random hex digits: 22 letters and digits, which every MQTT 3.1.1 broker accepts.
QString random();

} // namespace PushClientId
