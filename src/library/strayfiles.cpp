/*
 * Deletes leftover partial-download files from one folder, skipping those whose absolute path
 * matches a kept path, and returns how many it deleted.
 */
#include "library/strayfiles.h"

#include "platform/filedownloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

int removeStrayPartialFiles(const QString &folder, const QSet<QString> &keep, QStringList *errors)
{
    if (folder.isEmpty())
        return 0;
    // Both sides are made absolute so that a kept path given relative to the working folder still
    // matches the listed file.
    QSet<QString> kept;
    for (const QString &path : keep)
        kept.insert(QFileInfo(path).absoluteFilePath());
    const QDir dir(folder);
    int removed = 0;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!FileDownloader::isPartialFileName(name))
            continue;
        const QString path = QFileInfo(dir.filePath(name)).absoluteFilePath();
        if (kept.contains(path))
            continue;
        if (QFile::remove(path))
            ++removed;
        else if (errors)
            *errors << QStringLiteral("cannot remove %1").arg(path);
    }
    return removed;
}
