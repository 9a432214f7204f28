/*
 * Presents bytes [start, start + length) of a file as a read-only, seekable device of its own,
 * reading through an inner QFile.
 */
#include "fileslice.h"

FileSlice::FileSlice(const QString &path, qint64 start, qint64 length)
    : m_file(path)
    , m_start(start)
    , m_length(length)
{
}

bool FileSlice::open(OpenMode mode)
{
    // Any mode other than ReadOnly is refused.
    if (mode != ReadOnly || !m_file.open(QIODevice::ReadOnly) || !m_file.seek(m_start))
        return false;
    return QIODevice::open(mode);
}

void FileSlice::close()
{
    m_file.close();
    QIODevice::close();
}

bool FileSlice::seek(qint64 pos)
{
    // Positions count from the slice's start. Position length is the end of the slice.
    if (pos < 0 || pos > m_length || !m_file.seek(m_start + pos))
        return false;
    return QIODevice::seek(pos);
}

qint64 FileSlice::readData(char *data, qint64 maxSize)
{
    // The read is cut off at the slice end. For start 100 and length 50 with the file at 140, at
    // most 10 bytes are read.
    const qint64 remaining = m_length - (m_file.pos() - m_start);
    if (remaining <= 0)
        return 0;
    return m_file.read(data, qMin(maxSize, remaining));
}
