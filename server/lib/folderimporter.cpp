/*
 * Walks a source tree in name order: category folders, then their subcategory folders, then the
 * PDF files in each. It adds whatever the catalogue lacks inside one bulk session of the store,
 * with beginBulk before the walk and endBulk only after it completes. Each level looks its row up
 * by name and creates one only when the lookup gives id 0, so a second run over the same tree adds
 * nothing. Files are copied under imported/ in the files folder and keyed by that relative path,
 * which is also how an earlier import is recognised. Any failure returns at once with its message.
 */
#include "folderimporter.h"

#include "cataloguestore.h"
#include "pdflineariser.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

// Gives an empty object and no error when the folder has no metadata.json. An unreadable file, or
// a document that is not a JSON object, sets *error, which run() treats as fatal.
QJsonObject readMetadata(const QDir &folder, QString *error)
{
    QFile file(folder.filePath(QStringLiteral("metadata.json")));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(file.fileName());
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject())
        *error = QStringLiteral("%1 is not a JSON object: %2").arg(file.fileName(), parseError.errorString());
    return doc.object();
}

// Fractional seconds are dropped and written as six zeros, e.g. a time of 10:00:00.734 UTC is
// written ending in T10:00:00.000000Z.
QString timestamp(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z"));
}

// A string counts only when it is not blank after trimming, and comes back trimmed. A JSON number
// is written as an integer, so "death_date": 1950 gives "1950". Anything else, including absent or
// null, gives the fallback.
QString textOr(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue value = object.value(key);
    if (value.isString() && !value.toString().trimmed().isEmpty())
        return value.toString().trimmed();
    if (value.isDouble())
        return QString::number(value.toInteger());
    return fallback;
}

} // namespace

bool FolderImporter::run(CatalogueStore &store, const QString &sourceFolder, const QString &filesFolder,
                         Result *result, QString *error)
{
    // The message is stored only when the caller asked for one. result, by contrast, is written
    // through without a check and must not be null; counts are added to whatever *result already
    // holds.
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const QDir source(sourceFolder);
    if (!source.exists())
        return fail(QStringLiteral("no folder %1").arg(sourceFolder));
    // An empty catalogue gets its schema on first use.
    if (!store.hasSchema() && !store.createSchema())
        return fail(store.lastError());
    if (!store.beginBulk())
        return fail(store.lastError());
    // One time shared by every category and subcategory created in this run that has no created_at
    // of its own.
    const QString now = timestamp(QDateTime::currentDateTimeUtc());
    // Symbolic links to folders are not followed, and . and .. are left out.
    const auto dirFilter = QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks;

    for (const QString &categoryName : source.entryList(dirFilter, QDir::Name)) {
        const QDir categoryDir(source.filePath(categoryName));
        QString metaError;
        const QJsonObject categoryMeta = readMetadata(categoryDir, &metaError);
        if (!metaError.isEmpty())
            return fail(metaError);
        // A missing optional means a store error; id 0 means there is no category of that name
        // yet.
        auto categoryId = store.categoryIdByName(categoryName);
        if (!categoryId)
            return fail(store.lastError());
        if (*categoryId == 0) {
            const QString created = textOr(categoryMeta, QStringLiteral("created_at"), now);
            // The created_at text is passed for both time arguments.
            categoryId = store.addCategory(categoryName, created, created);
            if (!categoryId)
                return fail(store.lastError());
            ++result->categories;
        }
        for (const QString &subName : categoryDir.entryList(dirFilter, QDir::Name)) {
            const QDir subDir(categoryDir.filePath(subName));
            const QJsonObject subMeta = readMetadata(subDir, &metaError);
            if (!metaError.isEmpty())
                return fail(metaError);
            auto subId = store.subcategoryIdByName(*categoryId, subName);
            if (!subId)
                return fail(store.lastError());
            if (*subId == 0) {
                subId = store.addSubcategory(*categoryId, subName, textOr(subMeta, QStringLiteral("created_at"), now));
                if (!subId)
                    return fail(store.lastError());
                ++result->subcategories;
            }
            // Book metadata is keyed by the exact file name, so an entry for "a.pdf" does not
            // match a file named "A.PDF".
            const QJsonObject booksMeta = subMeta.value(QStringLiteral("books")).toObject();
            // Both extension cases are listed because the pattern match is literal; symbolic links
            // to files are skipped.
            const QFileInfoList pdfs = subDir.entryInfoList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")},
                                                            QDir::Files | QDir::NoSymLinks, QDir::Name);
            for (const QFileInfo &pdf : pdfs) {
                // This relative path is both the book's stored file path and the key that detects
                // a file imported before.
                const QString relative = QStringLiteral("imported/%1/%2/%3").arg(categoryName, subName, pdf.fileName());
                const auto known = store.hasBookWithFile(relative);
                if (!known)
                    return fail(store.lastError());
                if (*known) {
                    ++result->skipped;
                    continue;
                }
                const QString target = filesFolder + QLatin1Char('/') + relative;
                // Creates imported/<category>/<subcategory> under the files folder when needed.
                QDir().mkpath(QFileInfo(target).absolutePath());
                // When the target already is the source file, because the source tree lies inside
                // the files folder, there is nothing to copy or linearise. A target that does not
                // exist has an empty canonical path, so it always differs.
                if (QFileInfo(target).canonicalFilePath() != pdf.canonicalFilePath()) {
                    // QFile::copy does not overwrite, so any file already at the target is removed
                    // first.
                    QFile::remove(target);
                    if (!QFile::copy(pdf.absoluteFilePath(), target))
                        return fail(QStringLiteral("cannot copy %1 to %2").arg(pdf.absoluteFilePath(), target));
                    // Readers show page 1 of a linearised book while the rest downloads. A file
                    // qpdf cannot read is served as it came.
                    QString why;
                    // Only a Failed outcome is reported, on stderr; the import goes on with the
                    // copied file.
                    if (PdfLineariser::linearise(target, &why) == PdfLineariser::Outcome::Failed)
                        std::fprintf(stderr, "import: %s is served as it is, not linearised: %s\n",
                                     qPrintable(pdf.absoluteFilePath()), qPrintable(why));
                }
                const QJsonObject meta = booksMeta.value(pdf.fileName()).toObject();
                NewBook book;
                book.subcategoryId = *subId;
                // Without metadata the title is the file name minus its last extension, e.g.
                // "Tafsir.vol2.pdf" gives "Tafsir.vol2". The author stays empty, the death date is
                // "0" and the creation time is the file's modification time.
                book.title = textOr(meta, QStringLiteral("title"), pdf.completeBaseName());
                book.author = textOr(meta, QStringLiteral("author"), QString());
                book.deathDate = textOr(meta, QStringLiteral("death_date"), QStringLiteral("0"));
                book.createdAt = textOr(meta, QStringLiteral("created_at"), timestamp(pdf.lastModified()));
                book.filePath = relative;
                if (!store.addBook(book))
                    return fail(store.lastError());
                ++result->books;
            }
        }
    }
    // Reached only after the whole tree has been walked without a failure.
    if (!store.endBulk())
        return fail(store.lastError());
    return true;
}
