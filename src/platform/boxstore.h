#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class Box;

// The registry of open boxes, kept in one root folder (the documents folder).
class BoxStore : public QObject {
    Q_OBJECT
public:
    explicit BoxStore(QObject *parent = nullptr);
    ~BoxStore() override;

    bool initialise(const QString &rootFolder, QString *error = nullptr);  // creates the folder
    QString rootFolder() const;
    // Opens once, then returns the open box; nullptr + error on failure.
    Box *openBox(const QString &name, QString *error = nullptr);
    Box *box(const QString &name) const;  // the open box or nullptr
    bool isBoxOpen(const QString &name) const;
    void closeAll();  // tests: close every box, forget the root

    // A box whose damaged tail was cut off when it opened; the dropped bytes were kept aside.
    struct Recovered {
        QString box;
        QString keptAside;     // path of the file holding the dropped bytes
        qint64 droppedBytes = 0;
    };
    // Every recovery since the store was initialised, in the order the boxes opened.
    QList<Recovered> recoveries() const { return m_recoveries; }

private:
    QString m_root;
    QHash<QString, Box *> m_boxes;  // by lower-case name
    QList<Recovered> m_recoveries;
};
