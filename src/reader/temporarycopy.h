#pragma once

#include <QString>

#include <memory>

// The temporary file that holds a book read online. Its name is the time of
// opening in milliseconds, with "-2", "-3", ... added when that name is taken,
// and the file is created on the spot (readable by its owner only) so that no
// other opening (in this or another process) can take it. The file is deleted
// when the last holder lets go: the reader screen, and any save or add still
// working with it.
class TemporaryCopy {
public:
    static std::shared_ptr<TemporaryCopy> reserve(const QString &folder, qint64 msecsSinceEpoch,
                                                  QString *error = nullptr);
    ~TemporaryCopy();
    TemporaryCopy(const TemporaryCopy &) = delete;
    TemporaryCopy &operator=(const TemporaryCopy &) = delete;

    QString path() const { return m_path; }

    // The program's own folder for the copies of one library: under the user's cache folder
    // (or, failing that, the runtime folder), one subfolder per library so that programs
    // running on two libraries never touch each other's copies. Made when missing and always
    // left with mode 0700. Empty (and `error` set) when neither location can hold it.
    static QString privateFolder(const QString &libraryFolder, QString *error = nullptr);

    // What runs that ended without closing their readers (a kill, a crash, a logout) left in
    // `folder`: its plain files are removed, nothing else (no subfolder; a link goes, never what it points to).
    // Returns the number removed. Run at start-up, while the library is held, before any
    // reader opens.
    static int removeLeftovers(const QString &folder);

private:
    explicit TemporaryCopy(QString path) : m_path(std::move(path)) {}
    QString m_path;
};
