/*
 * Turns each downloadFailed of the manager into a shown message. The message is the reason's text
 * in the current language, with the trimmed title cut to maxTitleChars, or the untitled text when
 * the title is blank.
 */
#include "ui/downloadfailurenotice.h"

#include "platform/engineservices.h"

#include <QQmlEngine>

#include "platform/outsidetext.h"

#include "catalogue/jsonfield.h"
#include "texts/applocalizations.h"

DownloadFailureNotice::DownloadFailureNotice(DownloadManager *manager, QObject *parent)
    : QObject(parent)
{
    // The text is made when the failure arrives, so it follows the language in force at that
    // moment.
    connect(manager, &DownloadManager::downloadFailed, this,
            [this](const QString &title, DownloadManager::FailureReason reason) {
                emit shown(message(title, reason));
            });
}

DownloadFailureNotice *DownloadFailureNotice::create(QQmlEngine *engine, QJSEngine *)
{
    DownloadManager *downloads = EngineServices::find<DownloadManager>(engine);
    // With no manager in the engine, no singleton is made.
    return downloads ? new DownloadFailureNotice(downloads) : nullptr;
}

QString DownloadFailureNotice::message(const QString &title, DownloadManager::FailureReason reason)
{
    const QString shown = title.trimmed().isEmpty()
        ? AppLocalizations::text(QStringLiteral("untitled"))
        : JsonField::cutToLength(title.trimmed(), maxTitleChars);
    // The title keeps its own direction inside a sentence of either direction.
    return AppLocalizations::text(DownloadManager::failureTextKey(reason)).arg(OutsideText::isolated(shown));
}
