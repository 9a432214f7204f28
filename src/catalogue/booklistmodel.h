#pragma once

#include "catalogue/booktexts.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The books of an online list, as rows for a QML ListView. Pages are
// appended in place so that the view keeps its scroll position.
class BookListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Book lists belong to their screen state or provider")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // id as decimal text, "" without id
        HasIdRole,
        BookIdRole,      // the id, or undefined
        TitleRole,       // the title, or undefined
        HasTitleRole,
        AuthorRole,
        DeathDateRole,
        CreatedAtRole,
        UrlRole,         // pdf_url, "" when absent
        OpenableRole,    // pdf_url is an http(s) URL
        TitleLineRole,
        SubtitleLineRole,
        CategoryIdRole,  // category_id as text, "" when absent
        Category1IdRole, // category1_id as text, "" when absent
        ShownTitleLineRole, // titleLine with each piece in a Unicode isolate, as the cards show it
    };

    explicit BookListModel(YearMarkStyle style, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ViewBooksModel> &books() const { return m_books; }
    const ViewBooksModel *at(int row) const;
    void append(const QList<ViewBooksModel> &books);
    void clear();

signals:
    void countChanged();

private:
    YearMarkStyle m_style;
    QList<ViewBooksModel> m_books;
};
