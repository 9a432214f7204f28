#pragma once

#include <QFile>
#include <QIODevice>

// A read-only window [start, start + length) of a file, seen as a device of its own, so that a
// byte range streams like a whole file.
class FileSlice : public QIODevice {
public:
    FileSlice(const QString &path, qint64 start, qint64 length);

    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_length; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile m_file;
    qint64 m_start;
    qint64 m_length;
};
