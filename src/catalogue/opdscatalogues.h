#pragma once

#include "catalogue/opdsclient.h"

#include <QAbstractListModel>
#include <QList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Box;
class QQmlEngine;
class QJSEngine;

// The catalogues the Books tab can show: row 0 is the program's own catalogue server (always
// there, the default), the rows after it the OPDS catalogues the user added. The added ones are
// kept in the `settings` box under `opds_catalogues` (a list of maps: name, url, user_name,
// password). The password never leaves this class but in the Authorization header of a request:
// QML sees only whether there is one.
class OpdsCatalogues : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // The row the Books tab shows; 0 (the own catalogue) at every start.
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
public:
    static inline const QString settingsKey = QStringLiteral("opds_catalogues");

    enum Role { NameRole = Qt::UserRole + 1, UrlRole, UserNameRole, HasPasswordRole, IsOwnRole };

    struct Catalogue {
        QString name;
        QUrl url;
        OpdsCredentials credentials;
    };

    // `settings` may be null (nothing is kept then).
    explicit OpdsCatalogues(Box *settings, QObject *parent = nullptr);

    static OpdsCatalogues *instance();
    static OpdsCatalogues *create(QQmlEngine *, QJSEngine *);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int current() const { return m_current; }
    void setCurrent(int row);

    // An added catalogue (row 1 on); nothing for row 0 or a row out of range.
    std::optional<Catalogue> catalogue(int row) const;

    // Adds an OPDS catalogue; "" when added, otherwise the text catalogue's key of the reason:
    // "catalogueUrlInvalid" (not an http(s) address), "cataloguePasswordNeedsHttps" (a user name
    // or password for plain http to another machine), "catalogueExists" (the address is listed).
    // An empty name becomes the address's host.
    Q_INVOKABLE QString add(const QString &name, const QString &url, const QString &userName, const QString &password);
    Q_INVOKABLE bool remove(int row);

signals:
    void countChanged();
    void currentChanged();

private:
    void load();
    bool save();

    Box *m_settings;
    QList<Catalogue> m_added;
    int m_current = 0;
};
