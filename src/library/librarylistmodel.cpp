/*
 * Base of the library list models. It finds the box store, taking it from the QML engine's
 * services when none was passed in, and opens the named box on first use. It then rereads whenever
 * that box changes and derives the empty state from row counts.
 */
#include "library/librarylistmodel.h"

#include "library/librarylog.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "platform/engineservices.h"

#include <QQmlEngine>

LibraryListModel::LibraryListModel(BoxStore *store, QString boxName, const char *what, int pageStep,
                                   QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_visible(pageStep)
    , m_boxName(std::move(boxName))
    , m_what(what)
    , m_pageStep(pageStep)
{
}

void LibraryListModel::classBegin()
{
    // A store passed to the constructor wins. Only a QML-made list looks one up, and takeServices
    // runs only when the engine has services.
    if (m_store)
        return;
    if (EngineServices *services = EngineServices::of(qmlEngine(this))) {
        m_store = services->get<BoxStore>();
        takeServices(*services);
    }
}

void LibraryListModel::componentComplete()
{
    reread();
}

Box *LibraryListModel::box()
{
    if (m_box)
        return m_box;
    if (!m_store)
        return nullptr;
    QString error;
    m_box = m_store->box(m_boxName);
    if (!m_box && !(m_box = m_store->openBox(m_boxName, &error))) {
        qCWarning(lcLibrary) << "the saved" << m_what << "cannot be listed:" << error;
        return nullptr;
    }
    // The connection is made once, when the box is first obtained, so later calls return the
    // cached box without connecting again.
    connect(m_box, &Box::changed, this, &LibraryListModel::reread);
    return m_box;
}

void LibraryListModel::setEmptyState(qsizetype leftCount, qsizetype readCount)
{
    // For example, 0 left of 5 read gives NothingFound, and 0 of 0 gives NothingSaved.
    if (leftCount > 0)
        m_empty = LibraryListState::NotEmpty;
    else
        m_empty = readCount == 0 ? LibraryListState::NothingSaved : LibraryListState::NothingFound;
}
