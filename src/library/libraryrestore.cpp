/*
 * Counts and brings back the records that a damaged library box's open set aside in kept-aside
 * files. count() reads every kept-aside file of a box, oldest first, and follows each key to its
 * newest frame. It counts a key only when that frame is a put. restore() puts `mybooks` first,
 * then salvages each restorable box through its open Box, and stops at the first failure. When any
 * box changed, it brings the derived category boxes back in line with `mybooks` through
 * LibraryRecords::repairCounts.
 */
#include "library/libraryrestore.h"

#include "library/librarylog.h"
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "store/boxsalvage.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

std::filesystem::path toPath(const QString &path)
{
    // The path goes through UTF-16, so a name outside ASCII does not depend on a local 8-bit
    // encoding.
    return std::filesystem::path(path.toStdU16String());
}

QString fromPath(const std::filesystem::path &path)
{
    return QString::fromStdU16String(path.u16string());
}

// The kept-aside files of a box, oldest first: the order a salvage applies them in.
QStringList keptAsideFiles(const QString &folder, const QString &box)
{
    QStringList files;
    for (const auto &path : vell::BoxSalvage::keptAsideFiles(toPath(folder), box.toStdString()))
        files << fromPath(path);
    return files;
}

bool readWhole(const QString &path, QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    bytes = file.readAll();
    // readAll can stop partway through the file, so the error is checked after the read as well; a
    // short read is never taken as the whole file.
    if (file.error() != QFile::NoError) {
        *error = QStringLiteral("cannot read \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace

bool LibraryRestore::isLibraryBox(const QString &box)
{
    const QString name = box.toLower();
    return name == LibraryRecords::booksBox || name == LibraryRecords::categoriesBox
        || name == LibraryRecords::subcategoriesBox;
}

LibraryRestore::SetAside LibraryRestore::count(const QString &folder, const QString &box, const QString &keptAside)
{
    // The name is lower-cased so that it compares equal to the lower-case box constants; records
    // starts at 0 and error starts empty.
    SetAside setAside{box.toLower(), keptAside, 0, {}};
    // Whether each key's newest kept-aside frame is a put.
    std::map<vell::Key, bool, vell::KeyLess> newestIsPut;
    for (const QString &path : keptAsideFiles(folder, setAside.box)) {
        QByteArray bytes;
        // One unreadable file ends the count with records still 0, so restorable() is false for
        // the box.
        if (!readWhole(path, bytes, &setAside.error)) {
            qCWarning(lcLibrary).noquote() << "the damaged part of" << setAside.box << "cannot be counted:"
                                           << setAside.error;
            return setAside;
        }
        const vell::FoundFrames found = vell::BoxSalvage::findFrames(
            reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
        // Later frames overwrite earlier ones. Key A put in the first file and deleted in the
        // second ends false and is not counted; key B put in both files counts once.
        for (const vell::ParsedFrame &frame : found.frames) newestIsPut[frame.key] = !frame.deletion;
    }
    setAside.records = static_cast<int>(
        std::count_if(newestIsPut.begin(), newestIsPut.end(), [](const auto &entry) { return entry.second; }));
    return setAside;
}

LibraryRestore::LibraryRestore(BoxStore &store, LibraryRecords &records) : m_store(store), m_records(records) {}

LibraryRestore::Result LibraryRestore::restore(const QList<SetAside> &boxes)
{
    // The books first: the category boxes are derived from them.
    QList<SetAside> order = boxes;
    // stable_partition moves `mybooks` to the front and keeps the other boxes in the order they
    // were passed.
    std::stable_partition(order.begin(), order.end(),
                          [](const SetAside &s) { return s.box == LibraryRecords::booksBox; });

    Result result;
    bool changed = false;
    // Stores the first failure; each caller breaks out of the loop right after it, so no later box
    // is touched.
    const auto fail = [&result](Failure failure, const SetAside &setAside, const QString &error) {
        result.failure = failure;
        result.failedBox = setAside.box;
        result.keptAside = setAside.keptAside;
        result.error = error;
    };
    for (const SetAside &setAside : std::as_const(order)) {
        // A box with no records to bring back, or with a counting error, is skipped without
        // failing.
        if (!setAside.restorable())
            continue;
        Box *box = m_store.box(setAside.box);
        if (!box) {
            fail(Failure::NotWritten, setAside, QStringLiteral("the box \"%1\" is not open").arg(setAside.box));
            break;
        }
        if (!QFileInfo(setAside.keptAside).isFile()) {
            fail(Failure::SetAsideMissing, setAside, QStringLiteral("\"%1\" is gone").arg(setAside.keptAside));
            break;
        }
        QString error;
        QByteArray unused;
        // Every kept-aside file in the box's own folder must be readable before salvage writes
        // anything. An unreadable file is reported as SetAsideUnreadable and the box is left
        // unchanged.
        const QStringList files = keptAsideFiles(box->folder(), setAside.box);
        if (!std::all_of(files.begin(), files.end(),
                         [&](const QString &path) { return readWhole(path, unused, &error); })) {
            fail(Failure::SetAsideUnreadable, setAside, error);
            break;
        }

        vell::SalvageReport report;
        const bool ok = box->salvage(report, &error);
        // The records salvage brought back are tallied even when it then fails, so the result
        // reports what did get in.
        const int cameBack = static_cast<int>(report.restored.size());
        if (setAside.box == LibraryRecords::booksBox) {
            result.books += cameBack;
            result.restoredBooks = true;
        } else {
            result.records += cameBack;
        }
        // A salvage that only removed records still counts as a change, because the category boxes
        // must follow it.
        changed = changed || cameBack > 0 || !report.deleted.empty();
        qCInfo(lcLibrary).noquote() << "restore of" << setAside.box << ":" << cameBack << "records back,"
                                    << report.deleted.size() << "removed," << report.unchanged << "unchanged,"
                                    << report.unreadableBytes() << "bytes unreadable";
        if (!ok) {
            fail(Failure::NotWritten, setAside, error);
            break;
        }
    }

    // This runs after a failure too, when earlier boxes had already changed.
    if (changed) {
        const LibraryRecords::Repair repair = m_records.repairCounts();
        // A repair error is recorded only when no box failed, so it never hides a box's failure.
        // failedBox stays empty then, and the log names the category boxes.
        if (!repair.errors.isEmpty() && result.ok()) {
            result.failure = Failure::NotRepaired;
            result.error = repair.errors.join(QStringLiteral("; "));
        }
    }
    if (!result.ok())
        qCWarning(lcLibrary).noquote() << "restore of" << (result.failedBox.isEmpty() ? "the category boxes" : result.failedBox)
                                       << "failed:" << result.error;
    return result;
}
