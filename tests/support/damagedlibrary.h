#pragma once
// A personal library of thirty downloaded books written through the real records and boxes, and
// one flipped bit in its `mybooks` file, as a crash or a bad disk leaves it.
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxstore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QVariant>
#include <QtEndian>

namespace DamagedLibrary {

inline constexpr int bookCount = 30;

// Book i: key 100 + i, filed under one of 3 categories and 2 subcategories.
inline QString keyOf(int i)
{
    return QString::number(100 + i);
}

inline BookDownload book(int i, const QString &title = {})
{
    return BookDownload{QStringLiteral("Author %1").arg(i),
                        QStringLiteral("Category %1").arg(i % 3),
                        QStringLiteral("Sub %1").arg(i % 2),
                        QStringLiteral("1%1").arg(i),
                        keyOf(i),
                        title.isEmpty() ? QStringLiteral("كتاب %1").arg(i) : title,
                        QStringLiteral("http://127.0.0.1/%1.pdf").arg(i),
                        {},
                        {}};
}

// One frame of `mybooks`, in file order: a put of `value`, or a deletion when it is invalid.
struct Write {
    QString key;
    QVariant value;
};

// Thirty saves, then book 25 saved again under a new title and book 27 deleted: 32 frames in
// `mybooks`. The three library boxes must be open in `store`. Empty on a failed step.
inline QList<Write> write(BoxStore &store, LibraryRecords &records, const QString &folder)
{
    QList<Write> writes;
    Box *books = store.box(LibraryRecords::booksBox);
    const auto save = [&](int i, const QString &title) {
        if (!records.saveDownloadedBook(book(i, title), QDir(folder).filePath(keyOf(i) + ".pdf")))
            return false;
        writes.append({keyOf(i), books->get(keyOf(i))});
        return true;
    };
    for (int i = 0; i < bookCount; ++i) {
        if (!save(i, {}))
            return {};
    }
    if (!save(25, QStringLiteral("كتاب 25، الطبعة الثانية")) || !records.deleteBook(keyOf(27)))
        return {};
    writes.append({keyOf(27), {}});
    return writes;
}

// Where each frame of a box file starts: every frame begins with its length.
inline QList<qint64> frameOffsets(const QByteArray &bytes)
{
    QList<qint64> offsets;
    qint64 at = 0;
    while (at + 4 <= bytes.size()) {
        offsets << at;
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + at);
        if (length < 8)
            break;
        at += length;
    }
    return offsets;
}

// The byte of frame `frame` at `fromStart` bytes from its start, or `fromEnd` bytes before the
// next frame when fromStart is negative.
inline qint64 offsetIn(const QString &file, int frame, qint64 fromStart)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = f.readAll();
    const QList<qint64> offsets = frameOffsets(bytes);
    if (frame >= offsets.size())
        return -1;
    const qint64 end = frame + 1 < offsets.size() ? offsets[frame + 1] : bytes.size();
    return fromStart >= 0 ? offsets[frame] + fromStart : end + fromStart;
}

inline bool flipBit(const QString &file, qint64 offset, char mask = 0x04)
{
    QFile f(file);
    if (offset < 0 || !f.open(QIODevice::ReadWrite) || !f.seek(offset))
        return false;
    char byte = 0;
    if (!f.getChar(&byte) || !f.seek(offset))
        return false;
    return f.putChar(char(byte ^ mask));
}

// What `mybooks` holds when the frame `lost` is missing and every other one was applied.
inline QMap<QString, QVariant> booksWithout(const QList<Write> &writes, int lost)
{
    QMap<QString, QVariant> books;
    for (int i = 0; i < writes.size(); ++i) {
        if (i == lost)
            continue;
        if (writes[i].value.isValid())
            books.insert(writes[i].key, writes[i].value);
        else
            books.remove(writes[i].key);
    }
    return books;
}

} // namespace DamagedLibrary
