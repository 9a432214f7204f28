/*
 * Stores page indices per book in the store's bookmarks box, under the reader's key and under the
 * lastShown prefix plus that key. The box is opened afresh on every read and write. Without a
 * store or an openable box, reads give nullopt and writes fail with a warning.
 */
#include "reader/readerbookmarks.h"

#include "platform/box.h"
#include "platform/boxstore.h"
#include "reader/readerlog.h"

namespace {

// Only integer types count, so a value stored as text or as a double under the key reads as no
// position.
bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

Box *bookmarks(BoxStore *store)
{
    if (!store)
        return nullptr;
    QString error;
    Box *box = store->openBox(ReaderBookmarks::bookmarksBox, &error);
    if (!box)
        qCWarning(lcReader) << "reading positions unavailable:" << error;
    return box;
}

} // namespace

ReaderBookmarks::ReaderBookmarks(QObject *parent)
    : QObject(parent)
{
}

void ReaderBookmarks::setKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    emit keyChanged();
}

std::optional<qint64> ReaderBookmarks::readInteger(const QString &key) const
{
    Box *box = bookmarks(m_store);
    if (!box)
        return std::nullopt;
    const QVariant value = box->get(key);
    if (!isInteger(value))
        return std::nullopt;
    return value.toLongLong();
}

bool ReaderBookmarks::write(const QString &key, int pageIndex)
{
    QString error;
    Box *box = bookmarks(m_store);
    // The index is widened to qint64, which readInteger reads back with toLongLong.
    if (!box || !box->put(key, qint64(pageIndex), &error)) {
        qCWarning(lcReader) << "reading position not saved:" << error;
        return false;
    }
    return true;
}

std::optional<qint64> ReaderBookmarks::saved() const
{
    return readInteger(m_key);
}

bool ReaderBookmarks::save(int pageIndex)
{
    if (!write(m_key, pageIndex))
        return false;
    emit pageSaved();
    return true;
}

std::optional<qint64> ReaderBookmarks::lastShown() const
{
    return readInteger(lastShownPrefix + m_key);
}

// A failed write is only logged, by write; the caller gets no result.
void ReaderBookmarks::setLastShown(int pageIndex)
{
    write(lastShownPrefix + m_key, pageIndex);
}

void ReaderBookmarks::setStore(BoxStore *store)
{
    m_store = store;
}
