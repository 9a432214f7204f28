#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class CatalogueApi;
class FormData;
class CatalogueStore;

struct OpdsReply {
    int httpStatus = 200;
    QByteArray contentType;
    QByteArray body;
};

// The catalogue as an OPDS 1.2 catalogue (Atom feeds) under /opds:
//   /opds                      navigation feed of the categories
//   /opds/categories/C         navigation feed of category C's subcategories
//   /opds/categories/C/S       acquisition feed of subcategory S's books
//   /opds/search?q=TEXT        acquisition feed of the books whose title or author holds TEXT
//   /opds/opensearch.xml       the OpenSearch description of that search
// Every feed pages by key (`after` = the last id of the previous page) with a rel="next" link.
// All links are absolute, under the server's public URL. Safe to call from several threads.
class OpdsFeeds {
public:
    static constexpr int kPageSize = 20;

    // `publicUrl` is the server's address as clients see it; `api` names the PDFs' URLs.
    OpdsFeeds(CatalogueStore &store, const CatalogueApi &api, const QUrl &publicUrl);

    static bool isOpdsPath(const QString &path);
    // `rawQuery` is the request's query string as sent (form encoding: '+' is a blank).
    OpdsReply handle(const QString &path, const QByteArray &rawQuery) const;

    // Characters XML 1.0 cannot carry (most control characters, lone surrogates) become U+FFFD.
    static QString xmlSafe(const QString &text);

private:
    OpdsReply root(const FormData &query) const;
    OpdsReply category(qint64 categoryId, const FormData &query) const;
    OpdsReply subcategory(qint64 categoryId, qint64 subcategoryId, const FormData &query) const;
    OpdsReply search(const FormData &query) const;
    OpdsReply openSearchDescription() const;

    // `query` is already encoded.
    QString link(const QString &path, const QString &query = {}) const;

    CatalogueStore &m_store;
    const CatalogueApi &m_api;
    QString m_base;   // public URL without a trailing slash
};
