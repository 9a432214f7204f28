#pragma once

#include "library/libraryrestore.h"
#include "platform/boxstore.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

// What the start of the program has to tell the user about the personal library: the library
// files that were damaged and cut short when they opened, the file that keeps the bytes set
// aside, and how many records those bytes can bring back. Main.qml shows it once, in the
// user's language, and offers the restore when there is something to restore.
//
// QML: LibraryNotice.recovered — [{file: "mybooks.vell", keptAside: "/…/mybooks.vell.damaged-…",
//                                  records: 12}]
//      LibraryNotice.text, canRestore, restored, resultText; LibraryNotice.restore()
class LibraryNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList recovered READ recovered CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool canRestore READ canRestore NOTIFY changed)
    Q_PROPERTY(bool restored READ restored NOTIFY changed)
    Q_PROPERTY(QString resultText READ resultText NOTIFY changed)
public:
    // Counts what each recovered library box set aside (a dry run: nothing is applied).
    LibraryNotice(BoxStore &store, LibraryRecords &records, QObject *parent = nullptr);
    static LibraryNotice *create(QQmlEngine *, QJSEngine *);

    QVariantList recovered() const;
    QString text() const;
    // Something readable was set aside and Restore has not run yet.
    bool canRestore() const;
    bool restored() const { return m_result.has_value(); }
    QString resultText() const;

    // Brings back the set-aside records into the open boxes, once.
    Q_INVOKABLE void restore();

    // The texts, in the language in force.
    static QString noticeText(const QList<BoxStore::Recovered> &recoveries,
                              const QList<LibraryRestore::SetAside> &setAside);
    static QString resultText(const LibraryRestore::Result &result);

signals:
    void changed();

private:
    BoxStore &m_store;
    LibraryRecords &m_records;
    QList<BoxStore::Recovered> m_recoveries;
    QList<LibraryRestore::SetAside> m_setAside;  // the library boxes among them
    std::optional<LibraryRestore::Result> m_result;
};
