/*
 * Creates, locates and removes the temporary files that hold books read online. privateFolder
 * picks a per-library folder under the cache or runtime location and keeps it owner-only. reserve
 * creates a new file there, named from the opening time. The destructor deletes it when the last
 * shared owner lets go, and removeLeftovers empties the folder of plain files at start-up.
 */
#include "reader/temporarycopy.h"

#include "reader/readerlog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions ownerOnlyFolder = ownerOnly | QFileDevice::ExeOwner;

// `path` as a real folder (no link) of mode 0700, made when missing.
bool makePrivateFolder(const QString &path, QString *why)
{
    const QFileInfo info(path);
    // A link or a plain file at the path is refused outright, so the permissions are never applied
    // through a link or to a file.
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        *why = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (!QDir().mkpath(path)) {
        *why = QStringLiteral("cannot make %1").arg(path);
        return false;
    }
    // Permissions are set even when the folder already existed, so one left wider is narrowed back
    // to 0700.
    if (!QFile::setPermissions(path, ownerOnlyFolder)) {
        *why = QStringLiteral("cannot make %1 private").arg(path);
        return false;
    }
    return true;
}

} // namespace

std::shared_ptr<TemporaryCopy> TemporaryCopy::reserve(const QString &folder, qint64 msecsSinceEpoch,
                                                      QString *error)
{
    const QString base = QDir::fromNativeSeparators(folder) + QLatin1Char('/') + QString::number(msecsSinceEpoch);
    QString lastError;
    // For a time of 1234 the names tried are 1234.pdf, then 1234-2.pdf up to 1234-999.pdf.
    for (int n = 1; n < 1000; ++n) {
        const QString path = n == 1 ? base + QStringLiteral(".pdf") : base + QStringLiteral("-%1.pdf").arg(n);
        QFile file(path);
        // NewOnly: created here or not at all, so two openings never share a name. The mode is
        // set as the file is made: a book the user reads is nobody else's business.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
            return std::shared_ptr<TemporaryCopy>(new TemporaryCopy(path));
        lastError = file.errorString();
        // A failed open with no file at the path is not a taken name, so later suffixes would fail
        // the same way.
        if (!file.exists())
            break; // not a clash: the folder itself refuses
    }
    if (error)
        *error = QStringLiteral("cannot create a temporary file in %1: %2").arg(folder, lastError);
    return nullptr;
}

TemporaryCopy::~TemporaryCopy()
{
    if (QFile::exists(m_path) && !QFile::remove(m_path))
        qCWarning(lcReader) << "cannot delete the temporary copy" << m_path;
}

QString TemporaryCopy::privateFolder(const QString &libraryFolder, QString *error)
{
    const QString library = QDir::cleanPath(QFileInfo(libraryFolder).absoluteFilePath());
    // The first 16 hex digits (64 bits) of the SHA-256 of the cleaned absolute library path name
    // the subfolder, so two spellings of one path share it.
    const QString perLibrary = QString::fromLatin1(
        QCryptographicHash::hash(library.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    QStringList reasons;
    for (const auto location : {QStandardPaths::CacheLocation, QStandardPaths::RuntimeLocation}) {
        const QString root = QStandardPaths::writableLocation(location);
        if (root.isEmpty())
            continue;
        const QString copies = root + QStringLiteral("/online-copies");
        const QString folder = copies + QLatin1Char('/') + perLibrary;
        QString why;
        // Both levels are checked and made private; a failure at either is added to the reasons
        // and the next location is tried.
        if (makePrivateFolder(copies, &why) && makePrivateFolder(folder, &why))
            return folder;
        reasons << why;
    }
    if (error)
        *error = reasons.isEmpty() ? QStringLiteral("no cache or runtime folder") : reasons.join(QStringLiteral("; "));
    return {};
}

int TemporaryCopy::removeLeftovers(const QString &folder)
{
    // An empty folder, which privateFolder returns on failure, removes nothing.
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
        else
            qCWarning(lcReader) << "cannot remove the earlier temporary copy" << entry.absoluteFilePath();
    }
    if (removed > 0)
        qCInfo(lcReader) << "removed" << removed << "temporary copies earlier runs left in" << folder;
    return removed;
}
