#pragma once

#include <QIODevice>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// A PDF file that the reader is still downloading, read while it grows. Only a linearised file
// is taken: everything its first page needs lies before its first-page end (/E), so reads there
// wait for the bytes to arrive, while reads past it are answered only when the bytes are
// already written and fail at once otherwise. That lets QPdfDocument open the document long
// before the rest of the book is in (it also asks for page 2, which needs the end of the file,
// and takes the failure). Once it is open, reads wait for whatever page 1 needs.
//
// The device has the announced length of the whole file (the size a PDF reader needs); a read
// gives either all the bytes asked for or fails, never a short or made-up piece.
class GrowingFile : public QIODevice {
public:
    ~GrowingFile() override;

    // Opens `path` (written by another process up to `totalBytes`). Waits for the first bytes;
    // nullopt, with `error` set, when the file cannot be read, is not linearised for that length,
    // or gives nothing for `patience`.
    static std::unique_ptr<GrowingFile> open(const QString &path, qint64 totalBytes,
                                             std::chrono::milliseconds patience, QString *error);

    // From now on every read waits for its bytes (the document is open: what it reads now is
    // what page 1 needs, wherever it lies).
    void waitForEverything() { m_waitUpTo = m_total; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_total; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    GrowingFile(int fd, int watch, qint64 total, std::chrono::milliseconds patience);
    qint64 written() const;
    // Waits until `end` bytes are written; false when the file stops growing for `patience`.
    bool waitFor(qint64 end);

    int m_fd = -1;
    int m_watch = -1;   // an inotify descriptor that wakes on writes, or -1 (then polled)
    qint64 m_total = 0;
    qint64 m_waitUpTo = 0;
    std::chrono::milliseconds m_patience;
};
