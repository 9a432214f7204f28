/*
 * Opens box files under one root folder and keeps one Box per lower-cased name, each a QObject
 * child of the store. initialise must succeed before openBox can open a file; asking again for an
 * open name returns the same Box. Damage the box file reports on opening is logged and collected
 * as a Recovered record. closeAll deletes every Box and forgets the root, so initialise is needed
 * again afterwards.
 */
#include "platform/boxstore.h"

#include "platform/box.h"
#include "platform/logging.h"
#include "store/boxfile.h"

#include <QDir>

#include <filesystem>

namespace {

std::filesystem::path toPath(const QString &folder)
{
    // Going through UTF-16 keeps folder names outside ASCII intact.
    return std::filesystem::path(folder.toStdU16String());
}

}  // namespace

BoxStore::BoxStore(QObject *parent) : QObject(parent) {}

BoxStore::~BoxStore()
{
    closeAll();
}

bool BoxStore::initialise(const QString &rootFolder, QString *error)
{
    if (rootFolder.isEmpty() || !QDir().mkpath(rootFolder)) {
        if (error) *error = QStringLiteral("Cannot create the folder \"%1\" for the boxes.").arg(rootFolder);
        return false;
    }
    m_root = rootFolder;
    return true;
}

QString BoxStore::rootFolder() const
{
    return m_root;
}

Box *BoxStore::openBox(const QString &name, QString *error)
{
    // Names are case-insensitive: "Books" and "books" share one Box and one file, named in lower
    // case.
    const QString key = name.toLower();
    // An open box is returned without touching the file, and `error` is left unchanged.
    if (Box *open = m_boxes.value(key)) return open;
    if (m_root.isEmpty()) {
        if (error) *error = QStringLiteral("Cannot open the box \"%1\": the box store has no folder yet.").arg(key);
        return nullptr;
    }
    std::string message;
    auto core = vell::BoxFile::open(toPath(m_root), key.toStdString(), &message);
    if (!core) {
        if (error) *error = QString::fromStdString(message);
        return nullptr;
    }
    if (const vell::Recovery &recovery = core->recovery(); recovery.happened) {
        const Recovered recovered{key, QString::fromStdU16String(recovery.keptAside.u16string()),
                                  qint64(recovery.droppedBytes)};
        qCWarning(lcStore).noquote() << "box" << key << "was damaged at byte" << recovery.offset << "("
                                     << QString::fromStdString(recovery.reason) << "):" << recovered.droppedBytes
                                     << "bytes set aside in" << recovered.keptAside;
        m_recoveries.append(recovered);
    }
    // The store is the parent, so the Box lives until closeAll or the store's destruction.
    Box *box = new Box(std::move(core), this);
    m_boxes.insert(key, box);
    return box;
}

Box *BoxStore::box(const QString &name) const
{
    return m_boxes.value(name.toLower());
}

bool BoxStore::isBoxOpen(const QString &name) const
{
    return m_boxes.contains(name.toLower());
}

void BoxStore::closeAll()
{
    // The map is emptied before the boxes are deleted, so lookups made while they are deleted find
    // none.
    const auto boxes = m_boxes;
    m_boxes.clear();
    qDeleteAll(boxes);  // closes each box file and deletes its lock file
    m_root.clear();
    m_recoveries.clear();
}
