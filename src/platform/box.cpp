/*
 * Wraps one store box file for Qt code. Each call turns QVariant keys and values into the store's
 * key and value types through BoxValueConverter, forwards to the box file, and converts results
 * back. After a write that succeeded, it emits keyChanged for each affected key and then changed
 * once. Errors are passed out through an optional QString pointer.
 */
#include "platform/box.h"

#include "platform/boxvalueconverter.h"
#include "store/boxfile.h"
#include "store/boxsalvage.h"

Box::Box(std::unique_ptr<vell::BoxFile> box, QObject *parent) : QObject(parent), m_box(std::move(box)) {}

Box::~Box() = default;

QString Box::name() const
{
    return QString::fromStdString(m_box->name());
}

QVariantList Box::keys() const
{
    QVariantList out;
    const auto &keys = m_box->keys();
    out.reserve(static_cast<qsizetype>(keys.size()));
    for (const vell::Key &k : keys) out.append(BoxValueConverter::fromKey(k));
    return out;
}

int Box::count() const
{
    return static_cast<int>(m_box->count());
}

QVariant Box::get(const QVariant &key, const QVariant &defaultValue) const
{
    vell::Key k;
    // A key the converter rejects reads as absent: the default comes back and no error is
    // reported.
    if (!BoxValueConverter::toKey(key, k, nullptr)) return defaultValue;
    const auto value = m_box->get(k);
    return value ? BoxValueConverter::fromValue(*value) : defaultValue;
}

bool Box::containsKey(const QVariant &key) const
{
    vell::Key k;
    return BoxValueConverter::toKey(key, k, nullptr) && m_box->contains(k);
}

bool Box::put(const QVariant &key, const QVariant &value, QString *error)
{
    return putAll({{key, value}}, error);
}

bool Box::putAll(const QList<std::pair<QVariant, QVariant>> &entries, QString *error)
{
    std::vector<std::pair<vell::Key, vell::Value>> converted;
    converted.reserve(static_cast<std::size_t>(entries.size()));
    // Every entry is converted before anything is written, so one bad key or value leaves the box
    // untouched and the converter's message in `error`.
    for (const auto &[key, value] : entries) {
        vell::Key k;
        vell::Value v;
        if (!BoxValueConverter::toKey(key, k, error) || !BoxValueConverter::toValue(value, v, error)) return false;
        converted.emplace_back(std::move(k), std::move(v));
    }
    // An empty list writes nothing and fires no signal.
    if (converted.empty()) return true;
    std::string message;
    if (!m_box->putAll(converted, &message)) {
        if (error) *error = QString::fromStdString(message);
        return false;
    }
    // One keyChanged per converted entry in list order, so a key given twice fires twice, then a
    // single changed.
    for (const auto &[key, value] : converted) emit keyChanged(BoxValueConverter::fromKey(key));
    emit changed();
    return true;
}

bool Box::remove(const QVariant &key, QString *error)
{
    vell::Key k;
    if (!BoxValueConverter::toKey(key, k, error)) return false;
    std::string message;
    bool removed = false;
    // The call succeeds for an absent key too; `removed` tells the two cases apart, and only an
    // actual removal fires the signals.
    if (!m_box->remove(k, &message, &removed)) {
        if (error) *error = QString::fromStdString(message);
        return false;
    }
    if (removed) {
        emit keyChanged(BoxValueConverter::fromKey(k));
        emit changed();
    }
    return true;
}

bool Box::salvage(vell::SalvageReport &report, QString *error)
{
    std::string message;
    const bool ok = vell::BoxSalvage::salvage(*m_box, report, &message);
    if (!ok && error) *error = QString::fromStdString(message);
    // When salvage stops part-way, the error is already set, but keys it restored or deleted
    // before stopping still get their signals; with nothing changed, no signal fires.
    if (report.restored.empty() && report.deleted.empty()) return ok;
    for (const vell::Key &key : report.restored) emit keyChanged(BoxValueConverter::fromKey(key));
    for (const vell::Key &key : report.deleted) emit keyChanged(BoxValueConverter::fromKey(key));
    emit changed();
    return ok;
}

QString Box::folder() const
{
    // The box file's own name is dropped, leaving the folder that holds it.
    return QString::fromStdU16String(m_box->path().parent_path().u16string());
}
