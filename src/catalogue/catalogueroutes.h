#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The route arguments that a tap on a catalogue card pushes: a category opens
// its subcategories, a subcategory its book list.
class CatalogueRoutes : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Stateless: QML makes one per engine.
    using QObject::QObject;

    // "/Category2Page": `id` = the category's id as decimal text, `category` =
    // its name; each left out when the record has none.
    Q_INVOKABLE static QVariantMap category2Args(const QVariantMap &category);
    // "/books": `id` = the subcategory's id (an integer), `title` and
    // `category2` = its name, `count` = its book count, `category` = the name of
    // the category it belongs to; record fields the record lacks are left out.
    Q_INVOKABLE static QVariantMap booksArgs(const QVariantMap &subcategory,
                                             const QString &category);
};
