#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Hands a file or a link to a desktop helper (`xdg-email`, `xdg-open`) without waiting for it,
// and tells when the helper could not do it: it did not start, or it ended with an error (as
// both do when no mail program or browser is set up).
namespace ExternalLauncher {

// Runs `program` with `arguments` (an argument list, never a shell line). `failed` runs on the
// user-interface thread, at most once, while `context` still exists.
void run(const QString &program, const QStringList &arguments, QObject *context, std::function<void()> failed);

} // namespace ExternalLauncher
