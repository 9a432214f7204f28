#pragma once

#include "catalogue/opdsclient.h"

#include <QAbstractListModel>
#include <QList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class Box;
class SecretStore;
class QQmlEngine;
class QJSEngine;

// The catalogues the Books tab can show: row 0 is the program's own catalogue server (always
// there, the default), the rows after it the OPDS catalogues the user added. The added ones are
// kept in the `settings` box under `opds_catalogues` (a list of maps: name, url, user_name).
// Their passwords go to the desktop's secret store, never to the box: where no secret service
// answers, a password is kept for this run only and asked for again at the next (the view says
// so). A password an older version left in the box is moved into the store and taken out of the
// box at start. The password never leaves this class but in the Authorization header of a
// request (through SiteCredentials for the downloads of a catalogue's books): QML sees only
// whether there is one.
class OpdsCatalogues : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // The row the Books tab shows; 0 (the own catalogue) at every start.
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
    // True once the passwords of the listed catalogues have been read from the secret store.
    Q_PROPERTY(bool passwordsReady READ passwordsReady NOTIFY passwordsReadyChanged)
    // True when a password could not go to a secret store: it lasts until the program closes.
    Q_PROPERTY(bool passwordsForSessionOnly READ passwordsForSessionOnly NOTIFY passwordsForSessionOnlyChanged)
public:
    static inline const QString settingsKey = QStringLiteral("opds_catalogues");

    // NeedsPasswordRole: a user name without a known password (one kept for a past run only).
    enum Role { NameRole = Qt::UserRole + 1, UrlRole, UserNameRole, HasPasswordRole, IsOwnRole, NeedsPasswordRole };

    struct Catalogue {
        QString name;
        QUrl url;
        OpdsCredentials credentials;
        bool passwordGiven = false;   // the user gave a password (known now or not)
    };

    // `settings` may be null (nothing is kept then); so may `secrets` (passwords last for the
    // run then). Neither is owned.
    explicit OpdsCatalogues(Box *settings, SecretStore *secrets = nullptr, QObject *parent = nullptr);

    // The program's list keeps its passwords in the desktop's secret store under this service.
    static inline const QString secretService = QStringLiteral("Qalmor Library");
    static OpdsCatalogues *create(QQmlEngine *, QJSEngine *);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int current() const { return m_current; }
    bool passwordsReady() const { return m_passwordsReady; }
    bool passwordsForSessionOnly() const { return m_sessionOnly; }
    void setCurrent(int row);

    // An added catalogue (row 1 on); nothing for row 0 or a row out of range.
    std::optional<Catalogue> catalogue(int row) const;

    // Adds an OPDS catalogue; "" when added, otherwise the text catalogue's key of the reason:
    // "catalogueUrlInvalid" (not an http(s) address), "cataloguePasswordNeedsHttps" (a user name
    // or password for plain http to another machine), "catalogueExists" (the address is listed).
    // An empty name becomes the address's host.
    Q_INVOKABLE QString add(const QString &name, const QString &url, const QString &userName, const QString &password);
    Q_INVOKABLE bool remove(int row);
    // Gives an added catalogue its password again (one kept for a past run only); false for
    // row 0, a row out of range, or a catalogue a password may not be sent to.
    Q_INVOKABLE bool setPassword(int row, const QString &password);

    // The key of a catalogue's password in the secret store.
    static QString secretKey(const QUrl &url);

signals:
    void countChanged();
    void currentChanged();
    void passwordsReadyChanged();
    void passwordsForSessionOnlyChanged();

private:
    void load();
    bool save();
    QCoro::Task<> readPasswords(QList<QUrl> moved);
    QCoro::Task<> keepPassword(QUrl url, QString password);
    QCoro::Task<> forgetPassword(QUrl url);
    void publish(const Catalogue &catalogue);
    void setSessionOnly();
    int rowOf(const QUrl &url) const;

    Box *m_settings;
    SecretStore *m_secrets;
    bool m_passwordsReady = false;
    bool m_sessionOnly = false;
    QList<Catalogue> m_added;
    int m_current = 0;
};
