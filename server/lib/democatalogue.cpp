/*
 * Fills an empty store with a generated catalogue and writes the PDF files its books point to. A
 * generator with a fixed seed drives every choice: the author list, how many subcategories and
 * books there are, titles, creation times and page counts. The same options therefore give the
 * same rows and files, as long as the calls that draw from it stay in the same order. The schema
 * is dropped and recreated first. All inserts happen between beginBulk() and endBulk(), and every
 * store or PDF failure ends the build with its message in `error`.
 */
#include "democatalogue.h"

#include "cataloguestore.h"
#include "pdflineariser.h"
#include "pdfmaker.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <cstdio>

namespace {

// There are 24 category names. Their order matters: the book placement below counts on the first
// five having 13 to 16 subcategories.
const QStringList kCategories = {
    QStringLiteral("العقيدة"),           QStringLiteral("التفسير وعلوم القرآن"), QStringLiteral("الحديث وعلومه"),
    QStringLiteral("الفقه العام"),        QStringLiteral("أصول الفقه"),           QStringLiteral("السيرة النبوية"),
    QStringLiteral("التاريخ"),            QStringLiteral("التراجم والطبقات"),     QStringLiteral("الأدب"),
    QStringLiteral("البلاغة"),            QStringLiteral("النحو والصرف"),         QStringLiteral("اللغة والمعاجم"),
    QStringLiteral("الأخلاق والرقائق"),   QStringLiteral("الفلسفة والمنطق"),      QStringLiteral("الجغرافيا والرحلات"),
    QStringLiteral("الطب"),              QStringLiteral("الرياضيات والفلك"),     QStringLiteral("الشعر والدواوين"),
    QStringLiteral("الإسلام والمجتمع"),   QStringLiteral("التربية والتعليم"),     QStringLiteral("الاقتصاد"),
    QStringLiteral("كتب الأطفال"),        QStringLiteral("مجلات ودوريات"),        QStringLiteral("Reference Works"),
};

// There are 16 kinds of subcategory. A subcategory's name is the kind, " - " and its category, and
// the kinds repeat when a category has more than 16 subcategories.
const QStringList kSubcategoryKinds = {
    QStringLiteral("متون"),      QStringLiteral("شروح"),        QStringLiteral("حواشٍ وتعليقات"), QStringLiteral("مختصرات"),
    QStringLiteral("رسائل"),     QStringLiteral("فتاوى"),       QStringLiteral("دراسات معاصرة"),  QStringLiteral("موسوعات"),
    QStringLiteral("مخطوطات"),   QStringLiteral("كتب مترجمة"),  QStringLiteral("فهارس"),          QStringLiteral("تحقيقات"),
    QStringLiteral("مقالات"),    QStringLiteral("منظومات"),     QStringLiteral("أبحاث محكّمة"),   QStringLiteral("مسائل مفردة"),
};

// Ordinary titles are a random head (24 here) and a random tail (18 below), so many books share a
// title without any planning.
const QStringList kTitleHeads = {
    QStringLiteral("الرسالة"),  QStringLiteral("المختصر"), QStringLiteral("الجامع"),  QStringLiteral("الكافي"),
    QStringLiteral("المغني"),   QStringLiteral("البيان"),  QStringLiteral("التبيان"), QStringLiteral("الإيضاح"),
    QStringLiteral("الروض"),    QStringLiteral("البستان"), QStringLiteral("المنهاج"), QStringLiteral("الشرح"),
    QStringLiteral("الحاشية"),  QStringLiteral("النكت"),   QStringLiteral("الفوائد"), QStringLiteral("الدرر"),
    QStringLiteral("اللآلئ"),   QStringLiteral("الكواكب"), QStringLiteral("المصباح"), QStringLiteral("السراج"),
    QStringLiteral("الإرشاد"),  QStringLiteral("التذكرة"), QStringLiteral("الأنوار"), QStringLiteral("المدخل"),
};

const QStringList kTitleTails = {
    QStringLiteral("في أصول الفقه"),     QStringLiteral("في شرح الأربعين"),   QStringLiteral("لطلاب العلم"),
    QStringLiteral("في تاريخ الإسلام"),  QStringLiteral("في علوم القرآن"),    QStringLiteral("في النحو"),
    QStringLiteral("في مسائل الخلاف"),   QStringLiteral("في أخبار الأدباء"),  QStringLiteral("في الطب والحكمة"),
    QStringLiteral("على المنظومة"),      QStringLiteral("في الرحلة إلى الحج"), QStringLiteral("في أدب الطلب"),
    QStringLiteral("في معرفة الرجال"),   QStringLiteral("في البلاغة والبيان"), QStringLiteral("في فقه المعاملات"),
    QStringLiteral("في الحساب والفلك"),  QStringLiteral("في تهذيب الأخلاق"),  QStringLiteral("في مناهج التعليم"),
};

// Titles that exercise the client: characters that file names forbid, very long titles,
// diacritics and tatweel, a title in Latin letters, and titles that two books share.
const QStringList kSpecialTitles = {
    QStringLiteral("ما هو الإسلام؟"),
    QStringLiteral("الأسئلة والأجوبة: مسائل مختارة"),
    QStringLiteral("كتاب \"الأم\" في الفقه"),
    QStringLiteral("الفرق بين الحق/الباطل"),
    QStringLiteral("مختارات <منتقاة> من الشعر"),
    QStringLiteral("النجوم * الزاهرة"),
    QStringLiteral("رسالة | في آداب المعلم"),
    QStringLiteral("أين؟ وكيف؟ ولماذا؟ \\ أسئلة الطفولة"),
    QStringLiteral("المنهاج القويم في شرح المقدمة الحضرمية والتعليق على مسائلها الفقهية المتفرعة عن أبواب "
                   "العبادات والمعاملات مع ذكر الأدلة والخلاف وبيان الراجح من الأقوال"),
    QStringLiteral("إتحاف السادة المتقين بشرح أسرار علوم الدين وما يتصل بها من الفوائد واللطائف والنكت والتنبيهات "
                   "على ما وقع في النسخ من الاختلاف"),
    QStringLiteral("كِتَابُ الأَدَبِ المُفْرَد"),
    QStringLiteral("الـمـختـصـر في الـنـحـو"),
    QStringLiteral("حاضر العالم الاسلامي"),
    QStringLiteral("مقدمة في تاريخ الإسلام"),
    QStringLiteral("Introduction to Classical Arabic"),
    QStringLiteral("الرسالة"),   // shared: used twice below
    QStringLiteral("الرسالة"),
    QStringLiteral("ديوان الشعر"),
    QStringLiteral("ديوان الشعر"),
};

// The first names, like the nisbas below, are combined by index arithmetic in makeAuthors(), not
// drawn at random.
const QStringList kFirstNames = {
    QStringLiteral("محمد"), QStringLiteral("أحمد"),  QStringLiteral("عبد الله"), QStringLiteral("يوسف"),
    QStringLiteral("إبراهيم"), QStringLiteral("عمر"), QStringLiteral("علي"),     QStringLiteral("حسن"),
    QStringLiteral("خالد"), QStringLiteral("سليمان"), QStringLiteral("عبد الرحمن"), QStringLiteral("موسى"),
};
const QStringList kNisbas = {
    QStringLiteral("الدمشقي"), QStringLiteral("البغدادي"), QStringLiteral("المصري"),   QStringLiteral("الأندلسي"),
    QStringLiteral("الحلبي"),  QStringLiteral("الكوفي"),   QStringLiteral("البصري"),   QStringLiteral("المقدسي"),
    QStringLiteral("الموصلي"), QStringLiteral("الشيرازي"), QStringLiteral("القيرواني"), QStringLiteral("الصنعاني"),
};
// These authors have no death year. makeAuthors() gives them a fixed marker in place of one.
const QStringList kModernNames = {
    QStringLiteral("د. سعاد الناصر"), QStringLiteral("د. يوسف الباحث"), QStringLiteral("مريم العلي"),
    QStringLiteral("خالد الكاتب"),   QStringLiteral("لجنة التأليف"),
};

// A book copies both fields from an author chosen at random, so every book by the same author
// carries the same date text.
struct Author {
    QString name;
    // The date is text: a year between 150 and 1439, the contemporary marker, or "0" for the two
    // collective or unknown authors.
    QString deathDate;
};

// Builds 47 authors: 40 generated names, the 5 modern names and two collective entries. Only the
// death years draw from `random`, once per generated author. This function runs before anything
// else draws, so changing its loop count moves every later random choice.
QList<Author> makeAuthors(QRandomGenerator &random)
{
    QList<Author> authors;
    for (int i = 0; i < 40; ++i) {
        // Index arithmetic spreads the name parts. For i = 1 this takes first name 1, then first
        // name (7 + 3) % 12 = 10 as the father's name, then nisba 5.
        const QString name = kFirstNames.at(i % kFirstNames.size()) + QStringLiteral(" بن ")
            + kFirstNames.at((i * 7 + 3) % kFirstNames.size()) + QLatin1Char(' ') + kNisbas.at((i * 5) % kNisbas.size());
        authors.append({name, QString::number(150 + random.bounded(1290))});
    }
    for (const QString &name : kModernNames)
        authors.append({name, QStringLiteral("معاصر")});
    authors.append({QStringLiteral("مؤلف غير معروف"), QStringLiteral("0")});
    authors.append({QStringLiteral("جماعة من العلماء"), QStringLiteral("0")});
    return authors;
}

// The time is always written in UTC with a six-digit fraction that is always zero. The fraction is
// there to match the layout of timestamps stored elsewhere.
QString timestamp(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z"));
}

} // namespace

bool DemoCatalogue::build(CatalogueStore &store, const QString &filesFolder, const Options &options, QString *error,
                          bool verbose)
{
    // Sets `error`, when one is given, and turns into false, so each failed step can end the build
    // in one line.
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    // The fixed seed makes the build repeatable. Every call to `random` below must stay in its
    // place for a given option set to keep producing the same catalogue.
    QRandomGenerator random(20240607);
    // Any option that is left at its default falls back to the value for the chosen size. An
    // explicit largeFiles of 0 is honoured.
    const int totalBooks = options.books > 0 ? options.books : (options.small ? 90 : 420);
    const int largeFiles = options.largeFiles >= 0 ? options.largeFiles : (options.small ? 0 : 3);
    // qMax keeps at least one PDF, so the modulo that picks a book's file below never divides by
    // zero.
    const int distinctPdfs = qMax(1, options.distinctPdfs >= 0 ? options.distinctPdfs : (options.small ? 12 : 420));
    const QList<Author> authors = makeAuthors(random);

    // Dropping and recreating the schema is what makes the build replace whatever catalogue was
    // there before.
    if (!store.dropSchema() || !store.createSchema())
        return fail(store.lastError());
    // All generated PDFs go into the "demo" subfolder. Book paths are stored relative to
    // filesFolder.
    if (!QDir().mkpath(filesFolder + QStringLiteral("/demo")))
        return fail(QStringLiteral("cannot create %1").arg(filesFolder));

    // Categories and subcategories. The first five categories have more subcategories than a
    // page holds (12); the rest have a handful.
    const QDateTime origin(QDate(2019, 1, 1), QTime(8, 0), Qt::UTC);
    // Both lists run in the order in which subcategories are created, so index s names the same
    // subcategory in counts, in the IDs and in the labels.
    QList<qint64> subcategoryIds;
    QList<QString> subcategoryLabels;
    // Every insert from here to endBulk() is part of one bulk load.
    if (!store.beginBulk())
        return fail(store.lastError());
    // Each category is created 11 days after the one before it. Its second timestamp lies 400 + c
    // days after its creation.
    for (int c = 0; c < kCategories.size(); ++c) {
        const QDateTime created = origin.addDays(c * 11);
        const auto categoryId = store.addCategory(kCategories.at(c), timestamp(created),
                                                  timestamp(created.addDays(400 + c)));
        if (!categoryId)
            return fail(store.lastError());
        // For c < 5 this gives 13, 14, 15, 16 and 13 subcategories. Other categories get 1 or 2
        // when small, or 2 to 6 otherwise, and the small build makes no draw here.
        const int subcount = c < 5 ? 13 + c % 4 : (options.small ? 1 + c % 2 : 2 + int(random.bounded(5)));
        // Subcategory s is created s days after its category.
        for (int s = 0; s < subcount; ++s) {
            const QString name = kSubcategoryKinds.at(s % kSubcategoryKinds.size()) + QStringLiteral(" - ")
                + kCategories.at(c);
            const auto id = store.addSubcategory(*categoryId, name, timestamp(created.addDays(s)));
            if (!id)
                return fail(store.lastError());
            subcategoryIds.append(*id);
            subcategoryLabels.append(kCategories.at(c) + QStringLiteral(" / ") + name);
        }
    }

    // Books: three subcategories of each of the first three categories hold more than 20 books
    // (when the total allows); the rest are spread over all subcategories, every one getting some.
    QList<int> counts(subcategoryIds.size(), 0);
    int assigned = 0;
    int offset = 0;
    // `offset` is the index of the first subcategory of category c. It advances by the same 13 + c
    // % 4 as the count above, which holds only because c stays below 5, and the two must change
    // together.
    for (int c = 0; c < 3; ++c) {
        // In the small build with 90 books, category 0 gets 21, 22 and 23 books (66 in all).
        // Category 1 then stops at once, because 66 + 25 is more than 90.
        for (int s = 0; s < 3 && assigned + 25 <= totalBooks; ++s) {
            counts[offset + s] = options.small ? 21 + s : 22 + int(random.bounded(9));
            assigned += counts[offset + s];
        }
        offset += 13 + c % 4;
    }
    // Empty subcategories get one book each, in order, until the total is reached. If the total
    // runs out first, the later subcategories stay empty.
    for (int i = 0; i < counts.size() && assigned < totalBooks; ++i) {
        if (counts[i] == 0) {
            counts[i] = 1;
            ++assigned;
        }
    }
    // Any books still missing go to random subcategories that hold fewer than 20. Above 2000 books
    // the limit is lifted, so the large subcategories may grow as well.
    while (assigned < totalBooks) {
        const int i = int(random.bounded(counts.size()));
        if (counts[i] < 20 || totalBooks > 2000) {   // keep the "more than 20" subcategories special
            ++counts[i];
            ++assigned;
        }
    }

    int bookNumber = 0;
    int specialIndex = 0;
    // Creation times are spread over seven 365-day years after the origin.
    const qint64 spanSeconds = qint64(7) * 365 * 24 * 3600;
    for (int s = 0; s < subcategoryIds.size(); ++s) {
        // bookNumber counts books across all subcategories. It drives the author draw order, the
        // PDF file name, which books get large files and the tied timestamps.
        for (int b = 0; b < counts[s]; ++b, ++bookNumber) {
            NewBook book;
            book.subcategoryId = subcategoryIds[s];
            // Specials go first into different subcategories, so shared titles land apart.
            if (b == 0 && specialIndex < kSpecialTitles.size())
                book.title = kSpecialTitles.at(specialIndex++);
            else
                book.title = kTitleHeads.at(int(random.bounded(kTitleHeads.size()))) + QLatin1Char(' ')
                    + kTitleTails.at(int(random.bounded(kTitleTails.size())));
            // The author is drawn after the title, and both draw from `random`, so swapping these
            // steps would change every book after this one.
            const Author &author = authors.at(int(random.bounded(authors.size())));
            book.author = author.name;
            book.deathDate = author.deathDate;
            // Some books share a creation time, so sorted paging has ties to break.
            const qint64 seconds = bookNumber % 17 == 0 ? 3600 * 24 * 30 : qint64(random.bounded(quint64(spanSeconds)));
            book.createdAt = timestamp(origin.addSecs(seconds));
            // With 12 distinct PDFs, book 25 uses file 25 % 12 = 1, which is "demo/book-0002.pdf",
            // the same file as books 1 and 13.
            const int pdfNumber = bookNumber % distinctPdfs;
            // The first largeFiles books get large files. Their names follow the book number, not
            // the PDF number.
            const bool large = bookNumber < largeFiles;
            book.filePath = large ? QStringLiteral("demo/large-%1.pdf").arg(bookNumber + 1)
                                  : QStringLiteral("demo/book-%1.pdf").arg(pdfNumber + 1, 4, 10, QLatin1Char('0'));
            const QString pdfPath = filesFolder + QLatin1Char('/') + book.filePath;
            // A file is written when it is missing, for the first book that uses it (bookNumber <
            // distinctPdfs) and for every large file. A later book that shares an existing file
            // keeps the earlier book's title and author inside the PDF.
            if (!QFileInfo::exists(pdfPath) || bookNumber < distinctPdfs || large) {
                PdfMaker::Content content;
                content.title = book.title;
                content.author = book.author;
                content.subtitle = subcategoryLabels.at(s);
                content.pages = large ? 30 : (options.small ? 1 : 3 + int(random.bounded(4)));
                content.imagePages = large ? 12 : 0;   // about 25 MB each
                // The seed comes from the book number, so each written PDF is repeatable and
                // differs from the others.
                content.seed = quint32(bookNumber + 1);
                QString pdfError;
                // A lineariser outcome other than Failed is accepted. Either step's message
                // reaches `error` through pdfError.
                if (!PdfMaker::write(pdfPath, content, &pdfError)
                    || PdfLineariser::linearise(pdfPath, &pdfError) == PdfLineariser::Outcome::Failed)
                    return fail(pdfError);
            }
            if (!store.addBook(book))
                return fail(store.lastError());
            // Progress goes to standard error every 100 books, and only when verbose is set.
            if (verbose && (bookNumber + 1) % 100 == 0)
                std::fprintf(stderr, "demo: %d of %d books\n", bookNumber + 1, totalBooks);
        }
    }
    // The bulk load is finished only after every book has been added.
    if (!store.endBulk())
        return fail(store.lastError());
    return true;
}
