#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The server-side orders of a subcategory's book list, one chip each, and the one place that
// knows each chip's label.
namespace BookSort {
Q_NAMESPACE
QML_ELEMENT

enum Value {
    Default,      // by id (no chip selected)
    DeathYear,    // by the author's year of death
    Contemporary, // contemporary authors only, by id
    Newest,       // by the time the book was added
};
Q_ENUM_NS(Value)

// What the request asks the server for.
QString serverFilter(Value sort);
bool contemporaryOnly(Value sort);

// The chip labels in the order the chips stand. `newestLabel` is the interface language's text
// for Newest; the other two are the catalogue's own Arabic terms in every language.
QStringList chipLabels(const QString &newestLabel);
// The order a chip label names; Default for no chip (null or "") or any other text.
Value fromLabel(const QString &label, const QString &newestLabel);

} // namespace BookSort
