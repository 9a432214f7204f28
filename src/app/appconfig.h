#pragma once

#include <QString>
#include <QUrl>

// Push messaging: the MQTT broker and topic that announcements arrive on, and the login there.
// The password is never logged or shown. The cloud-messaging project keys of older config
// files are still read (from the config file only) and not used.
struct PushMessagingOptions {
    static constexpr const char *defaultTopic = "qalmor/announcements";

    QUrl broker;                 // mqtt://host:port or mqtts://host:port; empty: push is off
    QString topic = QString::fromLatin1(defaultTopic);
    QString username;            // empty: no login
    QString password;            // never logged or shown; from the environment or the config file
    QString clientId;            // empty: a random id kept in the settings box

    bool isPushEnabled() const { return !broker.isEmpty(); }

    QString apiKey;
    QString appId;
    QString senderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;
    QString measurementId;

    bool isEmpty() const { return apiKey.isEmpty() && appId.isEmpty() && projectId.isEmpty(); }
};

// The program's configuration: where the catalogue server lives, which host the
// connectivity check looks up, and which folder holds the personal library. main() reads
// it once and hands each part to the objects that use it.
struct AppConfig {
    QUrl apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:8000"));
    // Empty means: the host of apiBaseUrl.
    QString connectivityHost;
    // Empty means: the user's documents folder.
    QString documentsDir;
    PushMessagingOptions messaging;

    QString effectiveConnectivityHost() const;
    QString effectiveDocumentsDir() const;
};
