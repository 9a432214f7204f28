#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <utility>

namespace vell {
class BoxFile;
struct SalvageReport;
}

// One open box. Reads are synchronous from memory; every put and remove is one append
// to the box file and fires the signals before it returns.
class Box : public QObject {
    Q_OBJECT
public:
    // Takes over an open store box; BoxStore creates these.
    explicit Box(std::unique_ptr<vell::BoxFile> box, QObject *parent = nullptr);
    ~Box() override;

    QString name() const;
    QVariantList keys() const;  // integer keys (qint64) by value, then text keys (QString) by UTF-16 code units
    int count() const;
    QVariant get(const QVariant &key, const QVariant &defaultValue = {}) const;  // key: QString or integer
    bool containsKey(const QVariant &key) const;
    bool put(const QVariant &key, const QVariant &value, QString *error = nullptr);
    bool putAll(const QList<std::pair<QVariant, QVariant>> &entries, QString *error = nullptr);  // one append
    bool remove(const QVariant &key, QString *error = nullptr);  // absent key: true, nothing written
    // Re-applies the intact frames of this box's kept-aside files (left by a damaged open)
    // through the open box, so the lock stays with this process. Fires the signals for every
    // key it changed, also when it stops at an error part-way.
    bool salvage(vell::SalvageReport &report, QString *error = nullptr);
    // The folder of the box file.
    QString folder() const;

signals:
    void changed();                        // after every put/remove that changed memory
    void keyChanged(const QVariant &key);  // per key

private:
    std::unique_ptr<vell::BoxFile> m_box;
};
