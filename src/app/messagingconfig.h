#pragma once

#include "app/appconfig.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <functional>

// The push-messaging settings of the configuration: broker, topic, login, client id.
//
//   --messaging-broker URL      QALMOR_MESSAGING_BROKER     [messaging] broker
//   --messaging-topic TOPIC     QALMOR_MESSAGING_TOPIC      [messaging] topic
//   --messaging-username NAME   QALMOR_MESSAGING_USERNAME   [messaging] username
//   (no flag: command lines are visible to other users)
//                               QALMOR_MESSAGING_PASSWORD   [messaging] password
//   --messaging-client-id ID    QALMOR_MESSAGING_CLIENT_ID  [messaging] client_id
namespace MessagingConfig {

// Looks a setting up in the usual order (flag, environment, config file); an empty flag name
// means the setting has no flag. *given: whether any source had it.
using Lookup = std::function<QString(const QString &flag, const QString &variable, const QString &fileKey, bool *given)>;

QList<QCommandLineOption> options();

// Fills the messaging settings; false with a message (that never holds the password) when a
// setting cannot be used.
bool read(const Lookup &lookup, PushMessagingOptions &options, QString *error);

// mqtt:// or mqtts:// with a host, an optional port and nothing else.
bool isUsableBroker(const QUrl &url, QString *why = nullptr);

} // namespace MessagingConfig
