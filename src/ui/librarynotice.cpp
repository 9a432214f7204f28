/*
 * Builds the notice shown after the box store has recovered damaged boxes at start: for each
 * recovery, a paragraph naming the file and the folder its bytes were kept aside in, and for each
 * library box, what those bytes still hold. The counts are taken once, in the constructor.
 * restore() hands them to LibraryRestore and keeps its result; from then on canRestore() is false
 * and resultText() reports what came back. changed is emitted after a restore and, through the
 * language holder, when the language changes, so that QML reads the texts again.
 */
#include "ui/librarynotice.h"

#include "platform/engineservices.h"

#include <QQmlEngine>

#include "library/libraryrecords.h"
#include "texts/applocalizations.h"
#include "ui/localeprovider.h"

#include <QDir>
#include <QVariantMap>

#include <algorithm>

namespace {

// A path reads left to right inside any sentence.
QString isolatedPath(const QString &path)
{
    return AppLocalizations::isolatedPath(QDir::toNativeSeparators(path));
}

QString textOf(const char *key)
{
    return AppLocalizations::text(QString::fromLatin1(key));
}

// What a library box's set-aside bytes can give back, in one sentence.
QString setAsideSentence(const LibraryRestore::SetAside &setAside)
{
    // Checked in this order: an unreadable file gives no count, and zero records means nothing to
    // give back.
    if (!setAside.error.isEmpty())
        return textOf("libraryFileSetAsideUnreadable");
    if (setAside.records == 0)
        return textOf("libraryFileNothingReadable");
    // The books box is counted as books, any other library box as records.
    const bool books = setAside.box == LibraryRecords::booksBox;
    return textOf(books ? "libraryFileSetAsideBooks" : "libraryFileSetAsideRecords")
        .arg(QString::number(setAside.records));
}

}  // namespace

LibraryNotice::LibraryNotice(BoxStore &store, LibraryRecords &records, QObject *parent)
    : QObject(parent), m_store(store), m_records(records), m_recoveries(store.recoveries())
{
    for (const BoxStore::Recovered &recovered : std::as_const(m_recoveries)) {
        // Only library boxes are counted; other recovered boxes get a paragraph without a count.
        if (LibraryRestore::isLibraryBox(recovered.box))
            m_setAside << LibraryRestore::count(store.rootFolder(), recovered.box, recovered.keptAside);
    }
}

LibraryNotice *LibraryNotice::create(QQmlEngine *engine, QJSEngine *)
{
    EngineServices *services = EngineServices::of(engine);
    BoxStore *store = services ? services->get<BoxStore>() : nullptr;
    LibraryRecords *records = services ? services->get<LibraryRecords>() : nullptr;
    if (!store || !records)
        return nullptr;
    auto *notice = new LibraryNotice(*store, *records);
    // The texts are made on each read, so a language change only needs changed to be emitted.
    if (auto *locale = services->get<LocaleProvider>())
        QObject::connect(locale, &LocaleProvider::localeChanged, notice, &LibraryNotice::changed);
    return notice;
}

QVariantList LibraryNotice::recovered() const
{
    QVariantList list;
    for (const BoxStore::Recovered &recovered : m_recoveries) {
        int records = 0;
        // The last entry for the box wins; a box with no entry, such as one outside the library,
        // reports 0 records.
        for (const LibraryRestore::SetAside &setAside : m_setAside) {
            if (setAside.box == recovered.box)
                records = setAside.records;
        }
        list.append(QVariantMap{{QStringLiteral("file"), recovered.box + QStringLiteral(".vell")},
                                {QStringLiteral("keptAside"), QDir::toNativeSeparators(recovered.keptAside)},
                                {QStringLiteral("records"), records}});
    }
    return list;
}

QString LibraryNotice::text() const
{
    return noticeText(m_recoveries, m_setAside);
}

bool LibraryNotice::canRestore() const
{
    // Offered once only: m_result is set by any restore, whether or not it succeeded.
    return !m_result && std::any_of(m_setAside.begin(), m_setAside.end(),
                                    [](const LibraryRestore::SetAside &s) { return s.restorable(); });
}

QString LibraryNotice::resultText() const
{
    return m_result ? resultText(*m_result) : QString();
}

void LibraryNotice::restore()
{
    if (!canRestore())
        return;
    m_result = LibraryRestore(m_store, m_records).restore(m_setAside);
    emit changed();
}

QString LibraryNotice::noticeText(const QList<BoxStore::Recovered> &recoveries,
                                  const QList<LibraryRestore::SetAside> &setAside)
{
    QStringList paragraphs;
    bool restorable = false;
    for (const BoxStore::Recovered &recovered : recoveries) {
        QString paragraph =
            textOf("libraryFileRecovered").arg(recovered.box + QStringLiteral(".vell"), isolatedPath(recovered.keptAside));
        for (const LibraryRestore::SetAside &s : setAside) {
            if (s.box != recovered.box)
                continue;
            paragraph += QLatin1Char('\n') + setAsideSentence(s);
            // The restore offer is added once, after all the paragraphs, when any library box can
            // give something back.
            restorable = restorable || s.restorable();
        }
        paragraphs << paragraph;
    }
    if (restorable)
        paragraphs << textOf("libraryRestoreOffer");
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString LibraryNotice::resultText(const LibraryRestore::Result &result)
{
    using Failure = LibraryRestore::Failure;
    // How many came back: the books when `mybooks` was restored, else the category records.
    const int cameBack = result.restoredBooks ? result.books : result.records;
    const QString back = textOf(result.restoredBooks ? "libraryRestoreBooksBack" : "libraryRestoreRecordsBack")
                             .arg(QString::number(cameBack));
    // After a failure, only when something did come back before it.
    const QString backSoFar = cameBack > 0 ? QLatin1Char(' ') + back : QString();
    // For example, with 3 books back and SetAsideMissing, the text is the missing-file sentence, a
    // space and the books-back sentence; with 0 back, it is the sentence alone.
    switch (result.failure) {
    case Failure::None:
        return textOf("libraryRestoreDone") + QLatin1Char(' ') + back;
    case Failure::SetAsideMissing:
        return textOf("libraryRestoreFailedMissing").arg(isolatedPath(result.keptAside)) + backSoFar;
    case Failure::SetAsideUnreadable:
        return textOf("libraryRestoreFailedUnreadable").arg(isolatedPath(result.keptAside)) + backSoFar;
    case Failure::NotWritten:
        return textOf("libraryRestoreFailedNotWritten").arg(isolatedPath(result.keptAside)) + backSoFar;
    case Failure::NotRepaired:
        // Unlike the other failures, NotRepaired keeps the count even when it is zero.
        return textOf("libraryRestoreFailedNotRepaired") + QLatin1Char(' ') + back;
    }
    // Reached only for a value outside the enumerators.
    return {};
}
