/*
 * Streams one file into another through a QSaveFile, so the target is replaced only when commit
 * succeeds. Each failure returns false with a message naming the path and the reason.
 */
#include "platform/filecopy.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace FileCopy {

bool copyReplacing(const QString &source, const QString &target, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));
    // A target that does not exist yet has an empty canonical path, so only an existing file
    // identical to the source skips the copy.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return true; // already in place
    QSaveFile out(target);
    // A copy must not depend on the target folder allowing a direct write.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    // Every read goes through one buffer of 1 << 20 bytes (1 MiB), so memory use stays flat for
    // any file size.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            // Cancelling discards the temporary file and leaves any existing target untouched.
            out.cancelWriting();
            return fail(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));
        }
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n) {
            const QString why = out.errorString();
            out.cancelWriting();
            return fail(QStringLiteral("cannot write %1: %2").arg(target, why));
        }
    }
    if (!out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    return true;
}

} // namespace FileCopy
