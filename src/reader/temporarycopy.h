#pragma once

#include <QString>

#include <memory>

// The temporary file that holds a book read online. Its name is the time of
// opening in milliseconds, with "-2", "-3", ... added when that name is taken,
// and the file is created on the spot so that no other opening (in this or
// another process) can take it. The file is deleted when the last holder lets
// go: the reader screen, and any save or add still working with it.
class TemporaryCopy {
public:
    static std::shared_ptr<TemporaryCopy> reserve(const QString &folder, qint64 msecsSinceEpoch,
                                                  QString *error = nullptr);
    ~TemporaryCopy();
    TemporaryCopy(const TemporaryCopy &) = delete;
    TemporaryCopy &operator=(const TemporaryCopy &) = delete;

    QString path() const { return m_path; }

private:
    explicit TemporaryCopy(QString path) : m_path(std::move(path)) {}
    QString m_path;
};
