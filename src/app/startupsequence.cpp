/*
 * Runs the start-up steps in a fixed order. First the box store is initialised, then each named
 * box is opened, stopping at the first failure. It records which box failed and whether another
 * instance holds the lock. Only when every box is open does it initialise the messaging client,
 * request permission and start listening. describe() and notice() turn a Failure into an English
 * standard-error line and a localized message. noticeLanguage() picks the language for that
 * message.
 */
#include "app/startupsequence.h"

#include "platform/boxstore.h"
#include "app/pushmessaging.h"
#include "platform/box.h"
#include "texts/applocalizations.h"
#include "ui/localeprovider.h"

#include <QDir>
#include <QLocale>

namespace {

// A path reads left to right inside a right-to-left sentence.
QString isolated(const QString &path)
{
    // Native separators come first, so the isolated text is the path as the user's system writes
    // it.
    return AppLocalizations::isolatedPath(QDir::toNativeSeparators(path));
}

// The store names a box whose lock another running program holds in its error text.
bool isHeldElsewhere(const QString &error)
{
    // Matches the store's own wording. If that wording changes, alreadyOpen stays false and the
    // folder or box message is shown instead.
    return error.contains(QLatin1String("another instance of the program holds it"));
}

} // namespace

QStringList StartupSequence::boxNames()
{
    // Boxes open in this order, and openedBoxes lists those opened before a failure. If "mybooks"
    // fails, openedBoxes holds only "settings".
    return {QStringLiteral("settings"), QStringLiteral("mybooks"), QStringLiteral("favorites"),
            QStringLiteral("mycategory"), QStringLiteral("mycategory2")};
}

StartupSequence::StartupSequence(BoxStore &store, PushMessaging &messaging)
    : m_store(store)
    , m_messaging(messaging)
{
}

StartupSequence::Result StartupSequence::run(const QString &documentsFolder, const PushMessagingOptions &options)
{
    Result result;
    QString error;
    if (!m_store.initialise(documentsFolder, &error)) {
        result.ok = false;
        // An empty box name marks a failure of the store itself.
        result.failure = {QString(), error, isHeldElsewhere(error)};
        return result;
    }
    for (const QString &name : boxNames()) {
        // Cleared so that a failed box never carries text left from an earlier call.
        error.clear();
        if (!m_store.openBox(name, &error)) {
            result.ok = false;
            result.failure = {name, error, isHeldElsewhere(error)};
            return result;
        }
        result.openedBoxes.append(name);
    }
    // Runs only after every box is open, because the MQTT client reads the settings box for its
    // client id.
    m_messaging.initialise(options);
    m_messaging.requestPermission();
    m_messaging.startListening();
    return result;
}

QString StartupSequence::describe(const Failure &failure, const QString &documentsFolder)
{
    // The store's reason is a full sentence of its own.
    if (failure.alreadyOpen)
        return QStringLiteral("The library in %1 is already open in another running Qalmor window. %2")
            .arg(documentsFolder, failure.reason);
    // The lock case is checked before this one, so a held library wins over the box name.
    if (failure.box.isEmpty())
        return QStringLiteral("Cannot use the library folder %1. %2").arg(documentsFolder, failure.reason);
    return QStringLiteral("Cannot open the box \"%1\" in %2. %3").arg(failure.box, documentsFolder, failure.reason);
}

StartupSequence::Notice StartupSequence::notice(const Failure &failure, const QString &documentsFolder)
{
    Notice notice;
    notice.title = AppLocalizations::text(QStringLiteral("startupFailedTitle"));
    // The branches follow the same precedence as describe(). The file named is the box name plus
    // ".vell", so a failing "favorites" box is shown as "favorites.vell".
    if (failure.alreadyOpen)
        notice.message = AppLocalizations::text(QStringLiteral("startupAlreadyOpen"));
    else if (failure.box.isEmpty())
        notice.message = AppLocalizations::text(QStringLiteral("startupFolderUnusable")).arg(isolated(documentsFolder));
    else
        notice.message = AppLocalizations::text(QStringLiteral("startupFileUnreadable"))
                             .arg(isolated(failure.box + QStringLiteral(".vell")), isolated(documentsFolder));
    // The detail stays in English whatever the language of the message.
    notice.detail = describe(failure, documentsFolder);
    return notice;
}

QString StartupSequence::noticeLanguage(const BoxStore &store)
{
    // After a failure before the settings box opened, the system's languages decide.
    if (Box *settings = store.box(QStringLiteral("settings")))
        return LocaleProvider::fromCode(settings->get(QStringLiteral("locale")));
    return AppLocalizations::fromSystemLanguages(QLocale::system().uiLanguages());
}
