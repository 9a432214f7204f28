/*
 * Starts a helper program without waiting for it and reports its failure at most once through a
 * callback. The QProcess hangs off the application object, not `context`. A failed start and an
 * abnormal or nonzero exit both go through one shared `report` lambda. On either path the process
 * deletes itself with deleteLater().
 */
#include "reader/externallauncher.h"

#include "reader/readerlog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>

namespace ExternalLauncher {

void run(const QString &program, const QStringList &arguments, QObject *context, std::function<void()> failed)
{
    // Owned by the application, not the screen: closing the reader must not end the mail
    // composer or the browser that the helper started.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QPointer<QObject> guard(context);
    // The `done` flag is shared by both handlers, so only the first of them to report calls
    // `failed`. The QPointer skips the call once `context` has been destroyed.
    auto report = [guard, failed = std::move(failed), done = std::make_shared<bool>(false)] {
        if (*done)
            return;
        *done = true;
        if (guard && failed)
            failed();
    };
    // Only FailedToStart is handled here: a process that did start ends with `finished`, which
    // reports a crash or an error code.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, program, report](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qCWarning(lcReader) << "cannot start" << program;
        report();
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process, program, report](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) {
            qCWarning(lcReader) << program << "ended with" << code;
            report();
        }
        process->deleteLater();
    });
    process->start();
}

} // namespace ExternalLauncher
