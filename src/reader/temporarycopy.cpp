#include "reader/temporarycopy.h"

#include "reader/readerlog.h"

#include <QDir>
#include <QFile>

std::shared_ptr<TemporaryCopy> TemporaryCopy::reserve(const QString &folder, qint64 msecsSinceEpoch,
                                                      QString *error)
{
    const QString base = QDir::fromNativeSeparators(folder) + QLatin1Char('/') + QString::number(msecsSinceEpoch);
    QString lastError;
    for (int n = 1; n < 1000; ++n) {
        const QString path = n == 1 ? base + QStringLiteral(".pdf") : base + QStringLiteral("-%1.pdf").arg(n);
        QFile file(path);
        // NewOnly: created here or not at all, so two openings never share a name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return std::shared_ptr<TemporaryCopy>(new TemporaryCopy(path));
        lastError = file.errorString();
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
