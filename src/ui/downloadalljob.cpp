/*
 * Keeps one download-all group's progress in step with the download manager. start() hands the
 * manager the loaded rows' arguments and the count of books still to page in, and keeps the group
 * name it returns. Each change signal of the manager then reads that group's state, and changed is
 * emitted only when a value differs. cancel() drops the group name, so every property falls back
 * to false or zero.
 */
#include "ui/downloadalljob.h"

#include "catalogue/booklistmodel.h"
#include "library/downloadmanager.h"
#include "platform/engineservices.h"

#include <QQmlEngine>

DownloadAllJob::DownloadAllJob(QObject *parent)
    : DownloadAllJob(nullptr, parent)
{
}

DownloadAllJob::DownloadAllJob(DownloadManager *manager, QObject *parent)
    : QObject(parent)
{
    follow(manager);
}

DownloadManager *DownloadAllJob::manager() const
{
    return m_manager;
}

void DownloadAllJob::classBegin()
{
    // Made by QML, the job has no manager yet. Its engine is known from classBegin() on, which
    // comes before the properties are set.
    if (!m_manager)
        follow(EngineServices::find<DownloadManager>(qmlEngine(this)));
}

void DownloadAllJob::follow(DownloadManager *manager)
{
    m_manager = manager;
    if (manager)
        connect(manager, &DownloadManager::changed, this, &DownloadAllJob::update);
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
    // A second start while a group runs is ignored.
    if (!books || m_running || !manager())
        return;
    m_group = manager()->downloadAll(books->downloadArgsOfLoaded(), books->remainingBooks());
    update();
}

void DownloadAllJob::cancel()
{
    if (m_group.isEmpty() || !manager())
        return;
    manager()->cancelGroup(m_group);
    m_group.clear();
    update();
}

void DownloadAllJob::update()
{
    // No group or no manager gives an empty map, which reads as not running with zero counts.
    const QVariantMap state = m_group.isEmpty() || !manager() ? QVariantMap() : manager()->groupState(m_group);
    const bool running = state.value(QStringLiteral("active")).toBool();
    const int total = state.value(QStringLiteral("total")).toInt();
    const int saved = state.value(QStringLiteral("saved")).toInt();
    const double fraction = state.value(QStringLiteral("fraction")).toDouble();
    // 1 is added to both fractions because qFuzzyCompare cannot compare against zero.
    if (running == m_running && total == m_total && saved == m_saved && qFuzzyCompare(1 + fraction, 1 + m_fraction))
        return;
    m_running = running;
    m_total = total;
    m_saved = saved;
    m_fraction = fraction;
    emit changed();
}
