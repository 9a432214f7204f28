#include "ui/downloadalljob.h"

#include "catalogue/booklistmodel.h"
#include "library/downloadmanager.h"

DownloadAllJob::DownloadAllJob(QObject *parent)
    : DownloadAllJob(nullptr, parent)
{
}

DownloadAllJob::DownloadAllJob(DownloadManager *manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
    connect(this->manager(), &DownloadManager::changed, this, &DownloadAllJob::update);
}

DownloadManager *DownloadAllJob::manager() const
{
    return m_manager ? m_manager.data() : DownloadManager::instance();
}

void DownloadAllJob::setList(PagedListModel *list)
{
    if (m_list == list)
        return;
    m_list = list;
    emit listChanged();
}

void DownloadAllJob::start()
{
    auto *books = dynamic_cast<BookListModel *>(m_list.data());
    if (!books || m_running)
        return;
    m_group = manager()->downloadAll(books->downloadArgsOfLoaded(), books->remainingBooks());
    update();
}

void DownloadAllJob::cancel()
{
    if (m_group.isEmpty())
        return;
    manager()->cancelGroup(m_group);
    m_group.clear();
    update();
}

void DownloadAllJob::update()
{
    const QVariantMap state = m_group.isEmpty() ? QVariantMap() : manager()->groupState(m_group);
    const bool running = state.value(QStringLiteral("active")).toBool();
    const int total = state.value(QStringLiteral("total")).toInt();
    const int saved = state.value(QStringLiteral("saved")).toInt();
    const double fraction = state.value(QStringLiteral("fraction")).toDouble();
    if (running == m_running && total == m_total && saved == m_saved && qFuzzyCompare(1 + fraction, 1 + m_fraction))
        return;
    m_running = running;
    m_total = total;
    m_saved = saved;
    m_fraction = fraction;
    emit changed();
}
