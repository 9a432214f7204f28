#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

class Crud;

// Finds the names of a category and of one of its subcategories by their ids,
// through the catalogue's own category and subcategory lists, so that a book
// downloaded from the search tab is filed under the same labels as one
// downloaded from the book list. Names are cached for the run: one look-up
// costs at most one category request and one subcategory request, and none
// once both names are known. Each request asks for the page that starts at the
// wanted id (the lists are ordered by id) and caches every name of that page.
class CategoryNameLookup : public QObject {
    Q_OBJECT
public:
    struct Names {
        QString category;
        QString category2;
    };

    explicit CategoryNameLookup(Crud &crud, QObject *parent = nullptr);


    // The names for the ids as the search results carry them: decimal text,
    // "" where the book had none. A name that cannot be had (offline, server
    // failure, unknown id) stays the id's text, and "" stays "".
    QCoro::Task<Names> names(QString categoryId, QString subcategoryId);

    // For tests: forget every cached name.
    void clearCache();

private:
    QCoro::Task<QString> categoryName(qint64 id);
    QCoro::Task<QString> subcategoryName(qint64 categoryId, qint64 id);

    Crud &m_crud;
    QHash<qint64, QString> m_categories;     // category id -> name
    QHash<qint64, QString> m_subcategories;  // subcategory id -> name
};
