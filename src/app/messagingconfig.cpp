/*
 * Declares the command-line options for push messaging and reads the messaging settings through a
 * caller-supplied lookup that checks, in order, a flag, an environment variable and a config-file
 * key. read() checks the broker with isUsableBroker, uses the default topic only when no source
 * gave one, and refuses a password that has no user name. Each refusal returns false and fills the
 * optional error text. Fields set before the failing check keep their new values.
 */
#include "app/messagingconfig.h"

namespace MessagingConfig {

// No option carries the password, so it can come only from the environment or the config file, as
// the user-name help text says.
QList<QCommandLineOption> options()
{
    return {
        QCommandLineOption(QStringLiteral("messaging-broker"),
            QStringLiteral("MQTT broker of push messages, mqtt://host:port or mqtts://host:port "
                           "(env QALMOR_MESSAGING_BROKER; default: none, push off)."),
            QStringLiteral("URL")),
        QCommandLineOption(QStringLiteral("messaging-topic"),
            QStringLiteral("Topic of push messages (env QALMOR_MESSAGING_TOPIC; default ")
                + QLatin1String(PushMessagingOptions::defaultTopic) + QStringLiteral(")."),
            QStringLiteral("TOPIC")),
        QCommandLineOption(QStringLiteral("messaging-username"),
            QStringLiteral("User name at the broker (env QALMOR_MESSAGING_USERNAME; the password only from "
                           "QALMOR_MESSAGING_PASSWORD or the config file)."),
            QStringLiteral("NAME")),
        QCommandLineOption(QStringLiteral("messaging-client-id"),
            QStringLiteral("MQTT client id (env QALMOR_MESSAGING_CLIENT_ID; default: a random id kept in the settings)."),
            QStringLiteral("ID")),
    };
}

bool isUsableBroker(const QUrl &url, QString *why)
{
    // Writes the reason only when the caller asked for one, then returns false, so each check ends
    // in a single return.
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Lowercased, so the scheme check does not depend on how the scheme is written.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts")) || url.host().isEmpty())
        return refuse(QStringLiteral("mqtt:// or mqtts:// with a host"));
    // A login in the address would travel into logs and process lists.
    if (!url.userInfo().isEmpty())
        return refuse(QStringLiteral("put the login in [messaging] username and password, not in the address"));
    if ((!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery() || url.hasFragment())
        return refuse(QStringLiteral("host and port only"));
    return true;
}

bool read(const Lookup &lookup, PushMessagingOptions &options, QString *error)
{
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    // Shared by every lookup, but only the topic lookup reads its result.
    bool given = false;
    const QString broker = lookup(QStringLiteral("messaging-broker"), QStringLiteral("QALMOR_MESSAGING_BROKER"),
                                  QStringLiteral("messaging/broker"), &given).trimmed();
    // Cleared first, so an empty broker setting leaves push off even if the options held a broker
    // before.
    options.broker = QUrl();
    if (!broker.isEmpty()) {
        // In strict mode a malformed address leaves the URL invalid, and the validity check in
        // isUsableBroker then refuses it.
        const QUrl url(broker, QUrl::StrictMode);
        QString why;
        // The message prints the address without user info, so a login in the address is not
        // echoed into the error.
        if (!isUsableBroker(url, &why))
            return fail(QStringLiteral("Not a usable messaging broker (%1): %2")
                            .arg(why, url.toString(QUrl::RemoveUserInfo)));
        options.broker = url.adjusted(QUrl::StripTrailingSlash);
    }

    const QString topic = lookup(QStringLiteral("messaging-topic"), QStringLiteral("QALMOR_MESSAGING_TOPIC"),
                                 QStringLiteral("messaging/topic"), &given);
    // A topic given but empty is an error rather than a fall-back to the default. A topic from no
    // source gets the default.
    if (given && topic.isEmpty())
        return fail(QStringLiteral("The messaging topic is empty."));
    options.topic = given ? topic : QString::fromLatin1(PushMessagingOptions::defaultTopic);

    options.username = lookup(QStringLiteral("messaging-username"), QStringLiteral("QALMOR_MESSAGING_USERNAME"),
                              QStringLiteral("messaging/username"), nullptr);
    // The empty flag name means the lookup skips the command line for the password.
    options.password = lookup(QString(), QStringLiteral("QALMOR_MESSAGING_PASSWORD"),
                              QStringLiteral("messaging/password"), nullptr);
    options.clientId = lookup(QStringLiteral("messaging-client-id"), QStringLiteral("QALMOR_MESSAGING_CLIENT_ID"),
                              QStringLiteral("messaging/client_id"), nullptr).trimmed();
    // A user name without a password is accepted. Only the reverse is refused.
    if (!options.password.isEmpty() && options.username.isEmpty())
        return fail(QStringLiteral("A messaging password is set without a user name."));
    return true;
}

} // namespace MessagingConfig
