#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class BoxStore;
class LibraryRecords;

// Brings back what the open of a damaged library box set aside. The open cuts the box at its
// first damaged frame and keeps the bytes from there in NAME.vell.damaged-<time>; the intact
// frames after the damage are in those bytes. count() tells, without applying anything, how
// many records they would bring back; restore() applies them through the program's own open
// box (it holds the lock: the file is never opened a second time), then brings the derived
// category boxes back in line with `mybooks`. A failure loses nothing: a kept-aside file is
// renamed (to NAME.vell.salvaged-<time>) only once its frames are in the box.
class LibraryRestore {
public:
    // `mybooks`, `mycategory` and `mycategory2`: the boxes whose records the library shows.
    static bool isLibraryBox(const QString &box);

    // What a library box's kept-aside files hold.
    struct SetAside {
        QString box;        // lower-case box name
        QString keptAside;  // the file this start's recovery wrote
        // Distinct keys whose newest kept-aside frame is a put (a record written twice counts
        // once; one deleted later does not count), over every kept-aside file of the box, in
        // the order a restore applies them.
        int records = 0;
        QString error;      // a kept-aside file could not be read; records is then 0
        bool restorable() const { return records > 0 && error.isEmpty(); }
    };
    // A dry run over the kept-aside files of `box` in `folder`.
    static SetAside count(const QString &folder, const QString &box, const QString &keptAside);

    enum class Failure {
        None,
        SetAsideMissing,     // the kept-aside file is no longer there
        SetAsideUnreadable,  // it is there but cannot be read
        NotWritten,          // the box refused a write (disk full, file changed by another program…)
        NotRepaired,         // the records came back, the category boxes could not be brought in line
    };
    struct Result {
        int books = 0;    // book records of `mybooks` that came back (new or different)
        int records = 0;  // records of the category boxes that came back
        bool restoredBooks = false;  // `mybooks` was among the boxes restored
        Failure failure = Failure::None;
        QString failedBox;
        QString keptAside;  // the kept-aside file of the box that failed; it stays where it is
        QString error;      // the store's own words
        bool ok() const { return failure == Failure::None; }
    };

    LibraryRestore(BoxStore &store, LibraryRecords &records);

    // Restores every restorable box in `boxes`, `mybooks` first; stops at the first failure.
    // The category boxes are brought in line whenever anything changed, failure or not.
    Result restore(const QList<SetAside> &boxes);

private:
    BoxStore &m_store;
    LibraryRecords &m_records;
};
