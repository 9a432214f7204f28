#pragma once

#include "app/appconfig.h"

#include <QString>
#include <QStringList>

class BoxStore;
class PushMessaging;

// The steps of start-up before the root is built, each finished before the next: the box store
// on the documents folder, the five boxes the program reads without waiting, the push-messaging
// client. A box that cannot be opened stops the sequence; nothing is changed on disk for it.
class StartupSequence {
public:
    struct Failure {
        QString box;            // empty when the store itself could not start
        QString reason;
        bool alreadyOpen = false; // the library is held by another running instance
    };
    struct Result {
        bool ok = true;
        Failure failure;
        QStringList openedBoxes;
    };

    static QStringList boxNames(); // settings, mybooks, favorites, mycategory, mycategory2

    StartupSequence(BoxStore &store, PushMessaging &messaging);
    Result run(const QString &documentsFolder, const PushMessagingOptions &options);

    // The line for standard error, in English with the store's own reason; the message window
    // shows it as the technical detail.
    static QString describe(const Failure &failure, const QString &documentsFolder);

    // What the message window says, in the language whose catalogue is in force: what happened
    // and what to do in plain words, then the technical detail.
    struct Notice {
        QString title;
        QString message;
        QString detail;
    };
    static Notice notice(const Failure &failure, const QString &documentsFolder);
    // The language to speak: the stored choice when the settings could be read, else the
    // system's language.
    static QString noticeLanguage(const BoxStore &store);

private:
    BoxStore &m_store;
    PushMessaging &m_messaging;
};
