#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class CatalogueStore;
struct BookRow;

struct ApiReply {
    int httpStatus = 200;
    QByteArray body;   // JSON text
};

// The seven catalogue requests: reads a form body, checks its fields, asks the store and builds
// the JSON reply. Bad input gets 400 with {"status": "failure", "message": …}; a database
// failure gets 500 with the same shape. Safe to call from several threads at once.
class CatalogueApi {
public:
    static constexpr int kMaxLimit = 100;
    static constexpr int kMaxQueryLength = 200;   // characters; longer queries are refused

    // `filesBaseUrl` is the absolute URL under which the file store is published ("…/files").
    CatalogueApi(CatalogueStore &store, QUrl filesBaseUrl);

    static bool isApiPath(const QString &path);
    ApiReply handle(const QString &path, const QByteArray &formBody) const;

    QString pdfUrl(const QString &filePath) const;

private:
    void writeBook(class JsonWriter &json, const BookRow &book) const;

    CatalogueStore &m_store;
    QString m_filesBase;
};
