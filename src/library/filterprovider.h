#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// My Library's search state, shared by its two tabs: the query and the sort
// choice (a chip label in the current language, "" for none) live as long as
// the screen and are kept across tab switches; the search bar's hint and chips
// follow the selected tab. Each tab page compares the sort choice with its own
// labels, so a choice that only the other tab offers leaves a page unsorted.
class FilterProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tabIndex READ tabIndex WRITE updateTabIndex NOTIFY tabIndexChanged)
    Q_PROPERTY(bool isBooksTab READ isBooksTab NOTIFY tabIndexChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString sortChoice READ sortChoice NOTIFY sortChoiceChanged)
public:
    explicit FilterProvider(QObject *parent = nullptr);

    int tabIndex() const { return m_tabIndex; }
    bool isBooksTab() const { return m_tabIndex == 0; }
    QString query() const { return m_query; }
    QString sortChoice() const { return m_sortChoice; }

    // The tab shown changed (tapped or swiped).
    void updateTabIndex(int index);
    void setQuery(const QString &query);
    // A chip was selected (its label) or deselected (null).
    Q_INVOKABLE void chooseSort(const QVariant &label);
    // The search field was cleared: no query and no sort choice.
    Q_INVOKABLE void clear();

signals:
    void tabIndexChanged();
    void queryChanged();
    void sortChoiceChanged();

private:
    int m_tabIndex = 0;
    QString m_query;
    QString m_sortChoice;
};
