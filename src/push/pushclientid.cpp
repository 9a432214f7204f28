/*
 * Picks the MQTT client id in order: the configured value, the one kept in the settings box, or a
 * new random one that is then stored for later runs.
 */
#include "push/pushclientid.h"

#include "platform/box.h"
#include "push/pushlog.h"

#include <QRandomGenerator>

namespace PushClientId {

QString random()
{
    const quint64 bits = QRandomGenerator::system()->generate64();
    // The 64 random bits are padded with zeros to 16 hex digits, so every id has the same length.
    return QStringLiteral("qalmor") + QStringLiteral("%1").arg(bits, 16, 16, QLatin1Char('0'));
}

QString resolve(const QString &configured, Box *settings)
{
    if (!configured.isEmpty())
        return configured;
    const QString key = QString::fromLatin1(settingsKey);
    if (settings) {
        const QString kept = settings->get(key).toString();
        if (!kept.isEmpty())
            return kept;
    }
    const QString made = random();
    QString error;
    // A failed store only logs: the new id still serves this run, and the next start makes
    // another.
    if (!settings)
        qCWarning(lcPush) << "No settings box: the MQTT client id is new for this run";
    else if (!settings->put(key, made, &error))
        qCWarning(lcPush).noquote() << "Cannot keep the MQTT client id in the settings box:" << error;
    return made;
}

} // namespace PushClientId
