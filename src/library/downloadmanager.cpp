/*
 * Runs the program's book downloads. m_running holds the entries keyed by URL and m_order keeps
 * them in the order they were added. Each entry moves through Queued, Downloading, Retrying,
 * Paused and Failed, and is written to the downloads box so that restore() can list it again on
 * the next start. pump() starts the oldest queued entries up to maxConcurrent(), and runOnce()
 * carries one try through to saved, retried, paused or failed. Each try has its own CancelToken,
 * so code resuming after an await can tell whether its entry still belongs to it. Coroutine
 * callers of downloadAndSave wait on a DownloadWaiter that signalEnded releases.
 */
#include "library/downloadmanager.h"
#include "platform/engineservices.h"

#include "platform/logging.h"

#include "platform/box.h"
#include "platform/boxstore.h"

#include "library/recordkey.h"
#include "platform/boxmap.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QQmlEngine>

#include <optional>

DownloadManager::DownloadManager(LibraryRecords &records, BoxStore &store, QObject *parent)
    : QObject(parent)
    , m_records(records)
    , m_store(store)
{
    // Books only: a body that does not begin as a PDF is never saved.
    m_downloader.setAcceptBody(QByteArrayLiteral("%PDF-"));
    // Hooks the books box if it is already open; later calls try again while it is not.
    watchBooksBox();
}

DownloadManager *DownloadManager::create(QQmlEngine *engine, QJSEngine *)
{
    // The program's one object, handed to the engine by whoever built it.
    DownloadManager *one = EngineServices::find<DownloadManager>(engine);
    // CppOwnership stops the QML engine from deleting the shared manager when JavaScript
    // references to it go away.
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

QString DownloadManager::documentsFolder() const
{
    // The program files books where its boxes live unless it was told otherwise.
    const QString folder = m_documentsFolder.isEmpty() ? m_store.rootFolder() : m_documentsFolder;
    // Saved paths always use "/" before the file name, whatever the platform.
    return QDir::fromNativeSeparators(folder);
}

bool DownloadManager::isDownloading(const QString &url) const
{
    const auto it = m_running.constFind(url);
    // A failed entry stays in m_running but does not count as downloading; every other listed
    // state does.
    return it != m_running.constEnd() && it->state != State::Failed;
}

bool DownloadManager::isSaved(const QString &id)
{
    // Checked on each query, so the books box is watched as soon as it exists.
    watchBooksBox();
    return m_records.isSaved(id);
}

QString DownloadManager::stateName(State state)
{
    switch (state) {
    case State::Queued: return QStringLiteral("queued");
    case State::Downloading: return QStringLiteral("downloading");
    case State::Retrying: return QStringLiteral("retrying");
    case State::Paused: return QStringLiteral("paused");
    case State::Failed: return QStringLiteral("failed");
    }
    // Only a value outside the listed states reaches this line, and it gets an empty name.
    return {};
}

// Keys are URLs. Failed entries are left out, so BookStateModel shows them with an empty
// downloadState.
QVariantMap DownloadManager::states() const
{
    QVariantMap states;
    for (auto it = m_running.constBegin(); it != m_running.constEnd(); ++it) {
        if (it->state != State::Failed)
            states.insert(it.key(), stateName(it->state));
    }
    return states;
}

// Only retrying entries are included, with the whole seconds last set by scheduleRetry or
// retryTick.
QVariantMap DownloadManager::retrySeconds() const
{
    QVariantMap seconds;
    for (auto it = m_running.constBegin(); it != m_running.constEnd(); ++it) {
        if (it->state == State::Retrying)
            seconds.insert(it.key(), it->retrySeconds);
    }
    return seconds;
}

QList<DownloadManager::Entry> DownloadManager::entries() const
{
    QList<Entry> list;
    // Follows m_order, so entries come in the order they were added; restore adds its entries
    // sorted by queuedAt.
    for (const QString &url : m_order)
        list << m_running.value(url);
    return list;
}

std::optional<DownloadManager::Entry> DownloadManager::entry(const QString &url) const
{
    const auto it = m_running.constFind(url);
    if (it == m_running.constEnd())
        return std::nullopt;
    return Entry(*it);
}

Box *DownloadManager::settingsBox() const
{
    return m_store.box(QStringLiteral("settings"));
}

int DownloadManager::maxConcurrent() const
{
    // A value set during this run wins. Otherwise the stored setting is used, capped at 10, and a
    // missing, zero or negative setting gives defaultMaxConcurrent. For example, a stored 25 gives
    // 10.
    if (m_maxConcurrent > 0)
        return m_maxConcurrent;
    const Box *settings = settingsBox();
    const int stored = settings ? settings->get(maxConcurrentSetting).toInt() : 0;
    return stored > 0 ? qMin(stored, 10) : defaultMaxConcurrent;
}

void DownloadManager::setMaxConcurrent(int count)
{
    // The count is clamped to 1 to 10, so 0 becomes 1. pump() then starts more entries if the
    // limit rose; lowering it stops no running download.
    count = qBound(1, count, 10);
    m_maxConcurrent = count;
    if (Box *settings = settingsBox())
        settings->put(maxConcurrentSetting, count);
    emit settingsChanged();
    pump();
}

bool DownloadManager::resumeAtStart() const
{
    const Box *settings = settingsBox();
    return settings && settings->get(resumeAtStartSetting).toBool();
}

void DownloadManager::setResumeAtStart(bool resume)
{
    if (Box *settings = settingsBox())
        settings->put(resumeAtStartSetting, resume);
    emit settingsChanged();
}

int DownloadManager::runningCount() const
{
    int count = 0;
    // Only Downloading takes a slot. Queued, retrying, paused and failed entries take none.
    for (const Running &entry : m_running)
        count += entry.state == State::Downloading ? 1 : 0;
    return count;
}

void DownloadManager::touched(const QString &url)
{
    // The per-URL signal goes out first, then the general one.
    emit entryChanged(url);
    emit changed();
}

void DownloadManager::cancel(const QString &url)
{
    const auto it = m_running.find(url);
    // Failed entries are not cancelled here; dismiss() removes them.
    if (it == m_running.end() || it->state == State::Failed)
        return;
    // The token and the state are copied because remove() erases the entry that `it` points to.
    const std::shared_ptr<CancelToken> token = it->token;
    const bool running = it->state == State::Downloading;
    if (it->retryTimer)
        time()->cancel(it->retryTimer);
    // A running try removes its own partial file when it has stopped (it may still write).
    if (!running)
        removePartialFile(it->resume);
    remove(url);
    // The token is cancelled after the entry has gone. The running try therefore finds no entry
    // when it resumes, removes its own partial file and signals its end.
    if (token)
        token->cancel();
    emit changed();
    // A running try signals its own end once it stops; an entry in any other state ends here.
    if (!running)
        signalEnded(url);
    // The freed slot may let another queued entry start.
    pump();
}

void DownloadManager::pause(const QString &url)
{
    const auto it = m_running.find(url);
    // Pausing a paused or failed entry does nothing.
    if (it == m_running.end() || it->state == State::Paused || it->state == State::Failed)
        return;
    if (it->retryTimer)
        time()->cancel(std::exchange(it->retryTimer, 0));
    const State was = it->state;
    // The state is set before the token is cancelled. The try then comes back as Cancelled with
    // its token still in place, takes the Cancelled branch and keeps the entry.
    it->state = State::Paused;
    it->bytesPerSecond = 0;
    persist(*it);
    touched(url);
    if (was == State::Downloading)
        it->token->cancel();  // the try ends as cancelled and sees the pause
    else
        signalEnded(url);
    pump();
}

void DownloadManager::resume(const QString &url)
{
    const auto it = m_running.find(url);
    // Only paused or failed entries can resume.
    if (it == m_running.end() || (it->state != State::Paused && it->state != State::Failed))
        return;
    if (it->state == State::Failed)
        m_progress.insert(url, it->total > 0 ? double(it->received) / double(it->total) : 0.0);
    it->state = State::Queued;
    it->retries = 0;
    // Retries start over, and the new queuedAt places the resumed entry behind requests made
    // earlier.
    it->queuedAt = time()->nowMs();
    persist(*it);
    touched(url);
    pump();
}

void DownloadManager::dismiss(const QString &url)
{
    const auto it = m_running.find(url);
    // Only failed entries are dismissed. Their partial file and their record in the box are
    // removed.
    if (it == m_running.end() || it->state != State::Failed)
        return;
    removePartialFile(it->resume);
    remove(url);
    emit changed();
}

void DownloadManager::remove(const QString &url)
{
    // Drops the entry from memory, order and progress and deletes its record, then tells the row
    // models. changed() and ended are left to the callers.
    m_running.remove(url);
    m_progress.remove(url);
    m_order.removeAll(url);
    forget(url);
    emit entryRemoved(url);
}

void DownloadManager::removePartialFile(const std::shared_ptr<FileDownloader::Resume> &resume)
{
    // A Resume without a part path has nothing on disk to remove.
    if (resume && !resume->partPath.isEmpty())
        QFile::remove(resume->partPath);
}

void DownloadManager::downloadAndSave(const QVariantMap &book)
{
    downloadAndSave(BookDownload::fromVariantMap(book));
}

void DownloadManager::add(const BookDownload &book, const QString &group)
{
    const QString url = book.url;
    auto it = m_running.find(url);
    // A new URL gets a fresh Resume and goes to the end of m_order. A URL that is already listed
    // keeps both.
    if (it == m_running.end()) {
        Running entry;
        entry.resume = std::make_shared<FileDownloader::Resume>();
        it = m_running.insert(url, entry);
        m_order << url;
        emit entryAdded(url);
    }
    // A failed download of the same URL is tried again from where it stopped.
    it->serial = ++m_nextSerial;
    it->book = book;
    it->group = group;
    it->state = State::Queued;
    it->retries = 0;
    it->queuedAt = time()->nowMs();
    // Progress starts from what was already received: 300 of 1200 bytes gives 0.25, and an unknown
    // total gives 0.0.
    m_progress.insert(url, it->total > 0 ? double(it->received) / double(it->total) : 0.0);
    persist(*it);
    // Listeners hear of it once it runs, or below when it has to wait.
}

QCoro::Task<> DownloadManager::downloadAndSave(BookDownload book)
{
    const QString url = book.url;
    // A URL listed in any state except failed gets no second entry, and this caller returns
    // without waiting.
    if (isDownloading(url))
        co_return;
    add(book, QString());
    // The serial is read before pump(), which can start the try, and a try without a path fails
    // before pump() returns.
    const quint64 serial = m_running.value(url).serial;
    pump();
    // An entry that has started has already announced itself through runOnce, so only one still
    // queued is announced here.
    if (m_running.contains(url) && m_running.value(url).state == State::Queued)
        touched(url);
    // Returns at once when the request has already failed, been paused or ended during pump().
    if (!requestRunning(url, serial))
        co_return;
    // Until this request has ended (saved, cancelled, failed) or is paused; a later request for
    // the same URL after a cancel is not this one.
    auto *waiter = new DownloadWaiter(this);
    m_waiters.append({url, serial, waiter});
    // Resumes when signalEnded releases this waiter.
    co_await qCoro(waiter, &DownloadWaiter::done);
}

bool DownloadManager::requestRunning(const QString &url, quint64 serial) const
{
    const auto it = m_running.constFind(url);
    // True while this same request (the same serial) is listed and neither failed nor paused;
    // queued, retrying and downloading all count.
    return it != m_running.constEnd() && it->serial == serial && it->state != State::Failed
        && it->state != State::Paused;
}

void DownloadManager::signalEnded(const QString &url)
{
    emit ended(url);
    // The index moves on only when a waiter is skipped, because removeAt shifts the next waiter
    // into position i.
    for (qsizetype i = 0; i < m_waiters.size();) {
        const Waiter &w = m_waiters.at(i);
        if (w.url != url || requestRunning(w.url, w.serial)) {
            ++i;
            continue;
        }
        QPointer<DownloadWaiter> waiter = w.waiter;
        // The waiter leaves the list before done() is emitted, since the coroutine it resumes runs
        // further code. The QPointer covers a waiter that has already been deleted.
        m_waiters.removeAt(i);
        if (waiter) {
            emit waiter->done();
            waiter->deleteLater();
        }
    }
}

void DownloadManager::pump()
{
    // For example, a limit of 3 with 1 entry downloading leaves 2 free slots.
    int free = maxConcurrent() - runningCount();
    if (free <= 0)
        return;
    // The oldest request first.
    QList<const Running *> queued;
    for (const QString &url : std::as_const(m_order)) {
        // Every URL in m_order has an entry, because add, restore and remove change both together,
        // so operator[] inserts nothing here.
        const Running &entry = m_running[url];
        if (entry.state == State::Queued)
            queued << &entry;
    }
    // stable_sort keeps m_order's order among entries with the same queuedAt.
    std::stable_sort(queued.begin(), queued.end(),
                     [](const Running *a, const Running *b) { return a->queuedAt < b->queuedAt; });
    // URLs are collected first, because runOnce changes entries and can call pump() again while
    // this loop is still running.
    QStringList starting;
    for (const Running *entry : std::as_const(queued)) {
        if (free-- <= 0)
            break;
        starting << entry->book.url;
    }
    for (const QString &url : std::as_const(starting))
        runOnce(url);  // runs until its first wait; the task keeps itself alive
}

QCoro::Task<> DownloadManager::runOnce(QString url)
{
    auto it = m_running.find(url);
    // A URL already started by a nested pump(), or one no longer queued, is skipped.
    if (it == m_running.end() || it->state != State::Queued)
        co_return;
    auto token = std::make_shared<CancelToken>();
    const std::shared_ptr<FileDownloader::Resume> resume = it->resume;
    it->token = token;
    it->state = State::Downloading;
    // The speed sample starts from the bytes already on disk, so a resumed file does not report
    // its earlier bytes as speed.
    it->speedSampleAt = time()->nowMs();
    it->speedSampleBytes = it->received;
    // The path is reserved once and then kept across retries and pauses. Paths held by other
    // books' entries are passed in, so two books do not get the same file.
    if (it->path.isEmpty()) {
        const QString folder = documentsFolder();
        it->path = folder.isEmpty()
            ? QString()
            : m_records.pathForBook(folder, it->book.id, it->book.title, pathsReservedByOthers(it->book.id));
    }
    const QString path = it->path;
    touched(url);
    // A missing documents folder or no free name fails the entry as NotWritable.
    if (path.isEmpty()) {
        qCWarning(lcDownload) << "no place in the documents folder" << documentsFolder() << "for" << url;
        fail(*it, FailureReason::NotWritable);
        pump();
        co_return;
    }

    // self shows whether the manager has been deleted during the await; the progress callback can
    // still be called after that.
    QPointer<DownloadManager> self(this);
    auto onProgress = [this, self, url, token](qint64 received, qint64 total) {
        if (!self)
            return;
        const auto it = m_running.find(url);
        // Reports from an older try (a different token) or from a paused entry are ignored.
        if (it == m_running.end() || it->token != token || it->state != State::Downloading)
            return;
        it->received = received;
        it->total = total;
        const qint64 now = time()->nowMs();
        if (now - it->speedSampleAt >= 1000) {
            // Speed is updated at most once a second. For example, 500000 bytes over 1250 ms gives
            // 400000 bytes per second.
            it->bytesPerSecond = (received - it->speedSampleBytes) * 1000 / (now - it->speedSampleAt);
            it->speedSampleAt = now;
            it->speedSampleBytes = received;
        }
        // Once the server has named the file, a restart can continue it.
        if (it->resume->validator != it->savedValidator)
            persist(*it);
        // Without a known length, received and total are stored but progress and signals stay as
        // they were.
        if (total <= 0)
            return;
        m_progress.insert(url, qBound(0.0, double(received) / double(total), 1.0));
        touched(url);
    };
    // A book of a catalogue that asks for a password is fetched with it (from its own server only).
    const BasicCredentials credentials = it->book.source.isEmpty()
        ? BasicCredentials{}
        : SiteCredentials::shared().forSite(QUrl(it->book.source));
    const FileDownloader::Result result =
        co_await m_downloader.download(QUrl(url), path, token, onProgress, resume.get(), credentials);
    // The manager was deleted while waiting, so nothing else is touched.
    if (!self)
        co_return;
    it = m_running.find(url);
    if (it == m_running.end() || it->token != token) {
        // Cancelled (and perhaps asked for again since): this try's partial file goes.
        if (it == m_running.end() || it->resume != resume)
            removePartialFile(resume);
        signalEnded(url);
        pump();
        co_return;
    }
    it->token.reset();
    it->bytesPerSecond = 0;
    it->received = resume->partSize();
    if (result.ok()) {
        BookDownload book = it->book;
        const QString group = it->group;
        // Category names are looked up only when a resolver is set and the book carries a category
        // id. The await can outlive the manager, hence the self check after it.
        if (m_labelResolver && (!book.categoryId.isEmpty() || !book.category2Id.isEmpty())) {
            const BookDownload named = co_await m_labelResolver(book);
            book.category = named.category;
            book.category2 = named.category2;
            if (!self)
                co_return;
        }
        QString error;
        const bool saved = m_records.saveDownloadedBook(book, path, &error);
        watchBooksBox();
        if (!saved) {
            qCWarning(lcDownload) << "downloaded" << url
                                  << "but the book was not saved (its file and records were taken back):" << error;
            it = m_running.find(url);
            if (it != m_running.end()) {
                it->path.clear();  // the file was taken back: a new try reserves a name again
                fail(*it, FailureReason::NotWritable);  // the user hears of it like any failed download
            }
        } else {
            // The save is counted only in a group that is still listed; a cancelled group has
            // already gone.
            if (m_groups.contains(group))
                ++m_groups[group].saved;
            // The entry is removed before signalEnded, so the waiters' requestRunning check finds
            // it gone and releases them.
            remove(url);
            emit changed();
            signalEnded(url);
        }
        pump();
        co_return;
    }
    if (result.outcome == FileDownloader::Outcome::Cancelled) {
        // Only a pause gets here with the entry still listed.
        persist(*it);
        touched(url);
        signalEnded(url);
        pump();
        co_return;
    }
    qCWarning(lcDownload) << "download of" << url << "failed:" << result.outcome
                          << (result.httpStatus ? QString::number(result.httpStatus) : QString())
                          << "after" << result.bytesWritten << "bytes";
    const int status = result.httpStatus;
    using Outcome = FileDownloader::Outcome;
    // Network errors, both timeouts and HTTP 5xx, 408 and 429 are retried. Any other outcome, such
    // as HTTP 404, fails at once.
    const bool passing = result.outcome == Outcome::NetworkError || result.outcome == Outcome::SendTimeout
        || result.outcome == Outcome::ReceiveTimeout
        || (result.outcome == Outcome::HttpStatus
            && (status >= 500 || status == 408 || status == 429));
    if (passing && it->retries < m_maxRetries) {
        // A server's Retry-After is followed up to 300 seconds. Otherwise the wait doubles: 1, 2,
        // 4 and 8 seconds for retries 0 to 3.
        const int pause = result.retryAfterSeconds > 0 ? qMin(result.retryAfterSeconds, 300) : 1 << it->retries;
        ++it->retries;
        scheduleRetry(*it, pause);
    } else {
        fail(*it, failureReason(result.outcome));
    }
    pump();
}

void DownloadManager::scheduleRetry(Running &entry, int seconds)
{
    entry.state = State::Retrying;
    // retryDue is an absolute time, so the countdown holds however the timer ticks drift.
    entry.retryDue = time()->nowMs() + qint64(seconds) * 1000;
    entry.retrySeconds = seconds;
    const QString url = entry.book.url;
    // The first tick comes after at most one second; retryTick then re-arms in steps of up to a
    // second.
    entry.retryTimer = time()->startSingleShot(qMin(seconds, 1) * 1000, this, [this, url] {
        retryTick(url, m_running.value(url).retryTimer);
    });
    persist(entry);
    touched(url);
}

void DownloadManager::retryTick(const QString &url, int timer)
{
    const auto it = m_running.find(url);
    if (it == m_running.end() || it->state != State::Retrying || it->retryTimer != timer)
        return;
    const qint64 left = it->retryDue - time()->nowMs();
    if (left > 0) {
        // The card counts down in whole seconds.
        it->retrySeconds = int((left + 999) / 1000);
        // The next tick fires at the sooner of the time left and one second; with 400 ms left, it
        // fires at 400 ms.
        it->retryTimer = time()->startSingleShot(int(qMin<qint64>(left, 1000)), this, [this, url] {
            retryTick(url, m_running.value(url).retryTimer);
        });
        touched(url);
        return;
    }
    it->retryTimer = 0;
    it->retrySeconds = 0;
    // queuedAt is unchanged, so the retried entry keeps its place ahead of later requests when
    // pump() picks.
    it->state = State::Queued;
    touched(url);
    pump();
}

void DownloadManager::fail(Running &entry, FailureReason reason)
{
    // url and title are copied because `entry` refers into m_running, which the handlers of the
    // signals below may change.
    const QString url = entry.book.url;
    const QString title = entry.book.title;
    entry.state = State::Failed;
    entry.reason = reason;
    entry.bytesPerSecond = 0;
    // A failed download leaves no file; trying it again starts from the beginning.
    removePartialFile(entry.resume);
    entry.resume = std::make_shared<FileDownloader::Resume>();
    entry.received = 0;
    entry.total = -1;
    // The failure is counted in the entry's group only if that group is still listed.
    if (m_groups.contains(entry.group))
        ++m_groups[entry.group].failed;
    m_progress.remove(url);
    persist(entry);
    touched(url);
    signalEnded(url);
    // downloadFailed carries the title and the reason for the message shown to the user.
    emit downloadFailed(title, reason);
}

int DownloadManager::addToGroup(const QString &group, const QVariantList &books)
{
    // operator[] creates the group if it is not listed yet.
    Group &members = m_groups[group];
    QStringList added;
    for (const QVariant &value : books) {
        const BookDownload book = BookDownload::fromVariantMap(value.toMap());
        // Skips a book without a URL, one already in this group, one listed in any state except
        // failed, and one already saved under its id.
        if (book.url.isEmpty() || members.urls.contains(book.url) || isDownloading(book.url)
            || (!book.id.isEmpty() && isSaved(book.id)))
            continue;
        members.urls << book.url;
        added << book.url;
        add(book, group);
    }
    // When nothing was added there is no pump() and no signal, and the caller gets 0.
    if (added.isEmpty())
        return 0;
    // pump() runs first, so entries that start are already Downloading when entryChanged goes out.
    pump();
    for (const QString &url : std::as_const(added))
        emit entryChanged(url);
    emit changed();
    return int(added.size());
}

QString DownloadManager::downloadAll(const QVariantList &books)
{
    // A new group name is taken on every call, even when the group is then dropped.
    const QString group = QStringLiteral("all-%1").arg(m_nextGroup++);
    // An empty group is not kept, and the caller gets an empty name.
    if (addToGroup(group, books) == 0) {
        m_groups.remove(group);
        return {};
    }
    return group;
}

QString DownloadManager::downloadAll(const QVariantList &books, MoreBooks more)
{
    const QString group = QStringLiteral("all-%1").arg(m_nextGroup++);
    auto stop = std::make_shared<CancelToken>();
    // The paging token is set before adding, so groupState reports the group as active while more
    // pages may come, even if the first page added nothing.
    m_groups[group].paging = stop;
    addToGroup(group, books);
    // pageGroup starts at once and runs until its first await.
    auto task = pageGroup(group, std::move(more), std::move(stop));
    emit changed();
    return group;
}

QCoro::Task<> DownloadManager::pageGroup(QString group, MoreBooks more, std::shared_ptr<CancelToken> stop)
{
    QPointer<DownloadManager> self(this);
    // Pages that arrive after a stop, after the group has been removed or after the manager has
    // been deleted are dropped.
    AddBooks add = [this, self, group, stop](const QVariantList &books) {
        if (self && !stop->isCancelled() && m_groups.contains(group))
            addToGroup(group, books);
    };
    co_await more(stop, std::move(add));
    if (!self)
        co_return;
    const auto it = m_groups.find(group);
    // Only the paging run that set this token clears it.
    if (it != m_groups.end() && it->paging == stop) {
        it->paging.reset();
        emit changed();
    }
}

QVariantMap DownloadManager::groupState(const QString &group) const
{
    const auto it = m_groups.constFind(group);
    // An unknown group reports only active: false.
    if (it == m_groups.constEnd())
        return {{QStringLiteral("active"), false}};
    // A saved book counts 1 and a listed one counts its progress fraction. For example, 4 books
    // with 1 saved, one at 0.5 and two queued at 0 give 1.5 / 4 = 0.375.
    double done = it->saved;
    const bool paging = it->paging != nullptr;
    bool active = paging;
    for (const QString &url : it->urls) {
        const auto entry = m_running.constFind(url);
        // URLs that now belong to another group, and failed entries, add nothing and do not make
        // the group active.
        if (entry == m_running.constEnd() || entry->group != group || entry->state == State::Failed)
            continue;
        active = true;
        done += m_progress.value(url, 0.0).toDouble();
    }
    const int total = int(it->urls.size());
    return {{QStringLiteral("active"), active},
            {QStringLiteral("total"), total},
            {QStringLiteral("saved"), it->saved},
            {QStringLiteral("failed"), it->failed},
            {QStringLiteral("paging"), paging},
            {QStringLiteral("fraction"), total > 0 ? qBound(0.0, done / total, 1.0) : 0.0}};
}

void DownloadManager::cancelGroup(const QString &group)
{
    const auto it = m_groups.constFind(group);
    if (it == m_groups.constEnd())
        return;
    const QStringList urls = it->urls;
    // Paging stops first, so no later page adds books to the group being removed.
    if (it->paging)
        it->paging->cancel();
    // The group is removed before the cancels, so later results of its downloads are counted in no
    // group.
    m_groups.remove(group);
    // Queued ones first, so that none of them starts when a running one stops.
    for (const QString &url : urls) {
        const auto entry = m_running.constFind(url);
        if (entry != m_running.constEnd() && entry->group == group && entry->state != State::Downloading)
            cancel(url);
    }
    // The second pass cancels the running entries and anything the first pass left.
    for (const QString &url : urls) {
        const auto entry = m_running.constFind(url);
        if (entry != m_running.constEnd() && entry->group == group)
            cancel(url);
    }
}

void DownloadManager::persist(const Running &entry)
{
    Box *box = m_store.openBox(downloadsBox);
    if (!box)
        return;
    // The validator written here is remembered, so onProgress can tell when a new one has to be
    // saved.
    const_cast<Running &>(entry).savedValidator = entry.resume ? entry.resume->validator : QByteArray();
    const BookDownload &book = entry.book;
    // Holds what restore() needs to rebuild the entry: the book fields, the target and partial
    // paths, the resume data, the failure and the queue time.
    QVariantMap record{
        {QStringLiteral("url"), book.url},
        {QStringLiteral("id"), book.id},
        {QStringLiteral("title"), book.title},
        {QStringLiteral("author"), book.author},
        {QStringLiteral("category"), book.category},
        {QStringLiteral("category2"), book.category2},
        {QStringLiteral("deathDate"), book.deathDate},
        {QStringLiteral("categoryId"), book.categoryId},
        {QStringLiteral("category2Id"), book.category2Id},
        {QStringLiteral("source"), book.source},
        {QStringLiteral("path"), entry.path},
        {QStringLiteral("part"), entry.resume ? entry.resume->partPath : QString()},
        {QStringLiteral("validator"), entry.resume ? QString::fromLatin1(entry.resume->validator) : QString()},
        {QStringLiteral("total"), entry.resume ? entry.resume->total : qint64(-1)},
        {QStringLiteral("failed"), entry.state == State::Failed},
        {QStringLiteral("reason"), int(entry.reason)},
        {QStringLiteral("queuedAt"), entry.queuedAt},
    };
    QString error;
    // The record key comes from the URL through RecordKey::forLabel, the same key forget()
    // removes.
    if (!box->put(RecordKey::forLabel(book.url), QVariant::fromValue(BoxMap::fromVariant(record)), &error))
        qCWarning(lcDownload) << "the download of" << book.url << "could not be listed for the next start:" << error;
}

void DownloadManager::forget(const QString &url)
{
    if (Box *box = m_store.box(downloadsBox))
        box->remove(RecordKey::forLabel(url));
}

QSet<QString> DownloadManager::restore()
{
    // Collects the absolute paths of the partial files kept for continuing and returns them.
    QSet<QString> parts;
    QString error;
    Box *box = m_store.openBox(downloadsBox, &error);
    if (!box) {
        qCWarning(lcDownload) << "the downloads of the last run cannot be read:" << error;
        return parts;
    }
    struct Listed {
        Running entry;
        QString key;
    };
    QList<Listed> listed;
    for (const QVariant &key : box->keys()) {
        const QVariantMap record = BoxMap::fromVariant(box->get(key)).toVariantMap();
        Running entry;
        entry.book = BookDownload::fromVariantMap(record);
        // A record without a URL, or with a URL already listed in this run, is deleted from the
        // box.
        if (entry.book.url.isEmpty() || m_running.contains(entry.book.url)) {
            box->remove(key.toString());
            continue;
        }
        entry.path = record.value(QStringLiteral("path")).toString();
        entry.resume = std::make_shared<FileDownloader::Resume>();
        entry.resume->partPath = record.value(QStringLiteral("part")).toString();
        entry.resume->validator = record.value(QStringLiteral("validator")).toString().toLatin1();
        entry.resume->total = record.value(QStringLiteral("total"), qint64(-1)).toLongLong();
        entry.savedValidator = entry.resume->validator;
        entry.queuedAt = record.value(QStringLiteral("queuedAt")).toLongLong();
        const bool failed = record.value(QStringLiteral("failed")).toBool();
        entry.reason = FailureReason(record.value(QStringLiteral("reason")).toInt());
        // Nothing restarts by itself: each restored entry is Paused or Failed until resume() is
        // called.
        entry.state = failed ? State::Failed : State::Paused;
        // Only a partial file of ours, in the documents folder, is ever continued.
        const QFileInfo part(entry.resume->partPath);
        // A partial file is continued only when it is a file, has a partial-file name and lies
        // directly in the documents folder.
        const bool partUsable = part.isFile() && FileDownloader::isPartialFileName(part.fileName())
            && QDir(part.absolutePath()) == QDir(documentsFolder());
        if (!partUsable) {
            // The file was complete and moved into place when the program stopped before its
            // records were written: the save is finished now.
            if (!failed && !entry.resume->partPath.isEmpty() && !part.exists() && !entry.path.isEmpty()
                && QFileInfo(entry.path).isFile() && !m_records.pathIsRecorded(entry.path)) {
                if (m_records.saveDownloadedBook(entry.book, entry.path, &error)) {
                    qCInfo(lcDownload) << "finished saving" << entry.book.url << "after an interrupted run";
                    box->remove(key.toString());
                    continue;
                }
            }
            // Otherwise the entry starts over with an empty Resume.
            entry.resume = std::make_shared<FileDownloader::Resume>();
        } else {
            parts.insert(part.absoluteFilePath());
        }
        entry.received = entry.resume->partSize();
        entry.total = entry.resume->total;
        listed << Listed{entry, key.toString()};
    }
    // Entries are sorted by queuedAt, so m_order follows the order of the original requests.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Listed &a, const Listed &b) { return a.entry.queuedAt < b.entry.queuedAt; });
    for (const Listed &item : std::as_const(listed)) {
        const QString url = item.entry.book.url;
        m_running.insert(url, item.entry);
        m_order << url;
        // Failed entries get no progress value, just as fail() leaves them.
        if (item.entry.state != State::Failed)
            m_progress.insert(url, item.entry.total > 0 ? double(item.entry.received) / double(item.entry.total) : 0.0);
        emit entryAdded(url);
    }
    if (!listed.isEmpty())
        emit changed();
    if (resumeAtStart()) {
        for (const Listed &item : std::as_const(listed)) {
            // Only paused entries are resumed; failed ones stay as they are until the user acts.
            if (item.entry.state == State::Paused)
                resume(item.entry.book.url);
        }
    }
    return parts;
}

DownloadManager::FailureReason DownloadManager::failureReason(FileDownloader::Outcome outcome)
{
    using Outcome = FileDownloader::Outcome;
    switch (outcome) {
    case Outcome::SendTimeout:
    case Outcome::ReceiveTimeout:
        return FailureReason::NoAnswer;
    case Outcome::HttpStatus:
    case Outcome::UnsupportedScheme:
        return FailureReason::ServerRefused;
    case Outcome::TooLarge:
        return FailureReason::TooLarge;
    case Outcome::DiskFull:
        return FailureReason::DiskFull;
    case Outcome::FileError:
        return FailureReason::NotWritable;
    case Outcome::NotAccepted:
        return FailureReason::NotABook;
    case Outcome::NetworkError:
    case Outcome::Completed:
    case Outcome::Cancelled:
        break;
    }
    // Network errors, and outcomes that do not arrive here as failures, fall back to
    // ConnectionLost.
    return FailureReason::ConnectionLost;
}

QString DownloadManager::failureTextKey(FailureReason reason)
{
    switch (reason) {
    case FailureReason::ConnectionLost: return QStringLiteral("downloadFailedConnection");
    case FailureReason::NoAnswer: return QStringLiteral("downloadFailedNoAnswer");
    case FailureReason::ServerRefused: return QStringLiteral("downloadFailedServer");
    case FailureReason::TooLarge: return QStringLiteral("downloadFailedTooLarge");
    case FailureReason::DiskFull: return QStringLiteral("downloadFailedDiskFull");
    case FailureReason::NotWritable: return QStringLiteral("downloadFailedNotWritable");
    case FailureReason::NotABook: return QStringLiteral("downloadFailedNotABook");
    }
    // A reason outside the enum gets the connection message.
    return QStringLiteral("downloadFailedConnection");
}

QSet<QString> DownloadManager::pathsReservedByOthers(const QString &key) const
{
    QSet<QString> paths;
    for (const Running &running : m_running) {
        // Paths of entries with the same book id are left out, so an entry never blocks its own
        // file name.
        if (running.book.id != key && !running.path.isEmpty())
            paths.insert(running.path);
    }
    return paths;
}

void DownloadManager::watchBooksBox()
{
    Box *books = m_store.box(LibraryRecords::booksBox);
    if (!books || books == m_watchedBooksBox)
        return;
    // The old box is disconnected before switching, so no change is relayed from both boxes.
    if (m_watchedBooksBox)
        disconnect(m_watchedBooksBox, nullptr, this, nullptr);
    m_watchedBooksBox = books;
    // Every change of the books box is relayed as changed(), which BookStateModel turns into row
    // updates.
    connect(books, &Box::changed, this, &DownloadManager::changed);
}
