#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What a personal-library list shows instead of its cards.
class LibraryListState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("an enumeration")
public:
    enum EmptyState {
        NotEmpty,      // cards are shown
        NothingSaved,  // the box holds nothing this list could show
        NothingFound,  // the query or the sort choice left nothing
    };
    Q_ENUM(EmptyState)
};
