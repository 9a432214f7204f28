#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class Box;

// The registry of open boxes, kept in one root folder (the documents folder).
class BoxStore : public QObject {
    Q_OBJECT
public:
    explicit BoxStore(QObject *parent = nullptr);
    ~BoxStore() override;

    static BoxStore &instance();
    bool initialise(const QString &rootFolder, QString *error = nullptr);  // creates the folder
    QString rootFolder() const;
    // Opens once, then returns the open box; nullptr + error on failure.
    Box *openBox(const QString &name, QString *error = nullptr);
    Box *box(const QString &name) const;  // the open box or nullptr
    bool isBoxOpen(const QString &name) const;
    void closeAll();  // tests: close every box, forget the root

private:
    QString m_root;
    QHash<QString, Box *> m_boxes;  // by lower-case name
};
