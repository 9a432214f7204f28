/*
 * Checks the AppLocalizations catalogue against expected texts for "en", "ar" and "ur", using Qt
 * Test data-driven slots. The table below drives one test row per key and language. Further slots
 * cover texts built from arguments, single characters that must survive exactly, locale-code
 * matching, canonical codes and text direction. AppLocalizations is called through static
 * functions that keep a current language, so every test calls load() before it reads any text.
 */
#include "texts/applocalizations.h"

#include <QCoreApplication>
#include <QtTest>

namespace {

// One catalogue entry: the lookup key and its expected text in each of the three languages, stored
// as UTF-16 literals and turned into QString by QString::fromUtf16 when rows are built.
struct Texts {
    const char *key;
    const char16_t *en;
    const char16_t *ar;
    const char16_t *ur;
};

// The 60 plain texts of the catalogue, character for character (U+200C written as \u200C).
const Texts kPlainTexts[] = {
    {"myLibrary", u"My Library",
        u"مكتبتي",
        u"کتێبخانەی من"},
    {"books", u"Books",
        u"الكتب",
        u"پەرتووکەکان"},
    {"search", u"Search",
        u"بحث",
        u"گه\u200Cران"},
    {"settings", u"Settings",
        u"الإعدادات",
        u"ڕێکخستن"},
    {"appStatus", u"App status",
        u"حالة التطبيق",
        u"باراستنی ئەپ"},
    {"themeSystem", u"System",
        u"نظام",
        u"سیسته\u200Cم"},
    {"themeDark", u"Dark",
        u"داكن",
        u"تاریك"},
    {"themeLight", u"Light",
        u"فاتح",
        u"روناك"},
    {"language", u"Language",
        u"اللغة",
        u"زمان"},
    {"noData", u"No Data",
        u"لا توجد بيانات",
        u"هیچ داتایەک نیە"},
    {"serverError", u"Server error",
        u"مشكلة في الخادم",
        u"کێشە لە سيرفه\u200Cر"},
    {"tryAgain", u"Try Again",
        u"حاول مجدادا",
        u"دووبارە هەوڵبدە"},
    {"noResults", u"No results",
        u"لا توجد نتائج",
        u"هیچ ئەنجامێک نییە"},
    {"noResultsHint", u"Try another word or change the filters.",
        u"جرّب كلمة أخرى أو غيّر الفلاتر.",
        u"وشەیەکی تر تاقیبکە یان فلتەرەکان بگۆڕە."},
    {"failedToLoadCategories", u"Failed to load categories",
        u"تعذّر تحميل الأقسام",
        u"نەتوانرا بەشەکان باربکرێت"},
    {"checkConnectionHint", u"Check your connection and try again.",
        u"تحقق من الاتصال وأعد المحاولة.",
        u"تکایە پەیوەندیەکەت بپشکنە و دووبارە هەوڵ بدە."},
    {"searchInBooksHint", u"Search in books…",
        u"ابحث في الكتب…",
        u"لە کتێبەکاندا بگەڕێ…"},
    {"searchInCategoryHint", u"Search In Category…",
        u"ابحث في الأقسام…",
        u"لە بەشەکاندا بگەڕێ…"},
    {"sortNewest", u"Newest",
        u"الأحدث",
        u"نوێترین"},
    {"sortAlphabetically", u"Alphabetically",
        u"أبجديًا",
        u"بەپێی پیتی"},
    {"sortMostBooks", u"Most Books",
        u"الأكثر كتبًا",
        u"زۆرترین کتێب"},
    {"sortLeast", u"Least",
        u"الأقل",
        u"کەمترین"},
    {"favorite", u"Favorite",
        u"المفضلة",
        u"دڵخواز"},
    {"category", u"Category",
        u"قسم",
        u"بەش"},
    {"untitled", u"Untitled",
        u"بدون عنوان",
        u"بێ ناو"},
    {"numberOfBooks", u"Number of books:",
        u"عدد الكتب:",
        u"ژمارەی كتێبه\u200Cكان:"},
    {"numberOfCategories", u"Number of categories:",
        u"عدد الاقسام:",
        u"ژمارەی به\u200Cشه\u200Cكان:"},
    {"noBooksInCategory", u"No books in this category",
        u"لا توجد كتب في هذا القسم",
        u"هیچ کتێبێک لەم بەشەدا نییە"},
    {"noBooksInCategoryHint", u"Any PDF you add later will appear here.",
        u"سيظهر هنا أي ملف PDF تضيفه لاحقًا.",
        u"هەموو PDFیەک کە دواتر زیاد بکەیت لێرە دەردەکەوێت."},
    {"savedPrefix", u"Saved • ",
        u"محفوظ • ",
        u"پاشەکەوت کراوە • "},
    {"bookDeleted", u"Book deleted",
        u"تم حذف الكتاب",
        u"کتێبەکە سڕایەوە"},
    {"fileMissingRecordRemoved", u"File not found; the record will be removed.",
        u"الملف غير موجود، سيتم حذف السجل.",
        u"پەڕگەکە نەدۆزرایەوە؛ تۆمارەکە دەسڕدرێت."},
    {"deleteConfirmationTitle", u"Delete Confirmation",
        u"تأكيد الحذف",
        u"دڵنیابوون لە سڕینەوە"},
    {"deleteBookQuestion", u"Do you want to permanently delete this book?",
        u"هل تريد حذف هذا الكتاب نهائيًا؟",
        u"دەتەوێت ئەم کتێبە بە هەموو شێوەیەک بسڕیتەوە؟"},
    {"cancel", u"Cancel",
        u"إلغاء",
        u"پاشگەزبوونەوە"},
    {"delete", u"Delete",
        u"حذف",
        u"سڕینەوە"},
    {"goToPageHint", u"Go to page…",
        u"اذهب إلى صفحة…",
        u"چوونە پەڕە…"},
    {"savePage", u"Save page",
        u"حفظ الصفحة",
        u"پەڕە پاشەکەوت بکە"},
    {"openInBrowser", u"Open in browser",
        u"فتح في المتصفح",
        u"لە وێبگەڕدا بکەرەوە"},
    {"share", u"Share",
        u"مشاركة",
        u"هاوبەشی بکە"},
    {"addToMyLibrary", u"Add to my library",
        u"أضف إلى مكتبتي",
        u"زیاد بکە بۆ کتێبخانەم"},
    {"downloadPdf", u"Download PDF",
        u"تنزيل PDF",
        u"داگرتنی PDF"},
    {"tapForVerticalScroll", u"Tap for vertical scroll",
        u"انقر للتمرير العمودي",
        u"کرتە بکە بۆ سەرپەڕاندنی ستوونی"},
    {"tapForHorizontalScroll", u"Tap for horizontal scroll",
        u"انقر للتمرير الأفقي",
        u"کرتە بکە بۆ سەرپەڕاندنی ئاسۆیی"},
    {"tapToEnableRtl", u"Tap to enable RTL",
        u"انقر لتفعيل الاتجاه العربي",
        u"کرتە بکە بۆ چالاککردنی ڕوونکردنەوەی ئارەبی"},
    {"tapToDisableRtl", u"Tap to disable RTL",
        u"انقر لتعطيل الاتجاه العربي",
        u"کرتە بکە بۆ ناچالاککردنی ڕوونکردنەوەی ئارەبی"},
    {"landscapeSwipeHint", u"In landscape mode: swipe right = next page",
        u"في الوضع الأفقي: السحب يمين = الصفحة التالية",
        u"لە دۆخی ئاسۆییدا: کشاندنەوە بۆ ڕاست = لاپەڕەی داهاتوو"},
    {"tapForLightMode", u"Tap for light mode",
        u"انقر للوضع الفاتح",
        u"کرتە بکە بۆ دۆخی ڕوون"},
    {"tapForDarkMode", u"Tap for dark mode",
        u"انقر للوضع الداكن",
        u"کرتە بکە بۆ دۆخی تاریک"},
    {"goToPageTitle", u"Go to page",
        u"اذهب إلى صفحة",
        u"چوونە پەڕە"},
    {"cancelGoTo", u"Cancel",
        u"إلغاء",
        u"پاشگەزبونەوە"},
    {"go", u"Go",
        u"اذهب",
        u"بڕۆ"},
    {"cancelled", u"Cancelled",
        u"تم الإلغاء",
        u"هەڵوەشایەوە"},
    {"failedToSave", u"Failed to save:",
        u"تعذّر الحفظ:",
        u"نەتوانرا پاشەکەوت بکرێت:"},
    {"bookAddedToLibrary", u"The book has been added to my library",
        u"تمت إضافة الكتاب إلى مكتبتي",
        u"کتاب زیادکرا بۆ کتێبخانەی من"},
    {"alreadyInLibrary", u"Already in your library",
        u"موجود في مكتبتك بالفعل",
        u"پێشتر لە کتێبخانەکەتدایە"},
    {"moreAnnouncementsOne", u"and one more announcement",
        u"وإعلان آخر",
        u"و ڕاگەیاندنێکی تر"},
    {"moreAnnouncements", u"and %1 more announcements",
        u"وإعلانات أخرى عددها %1",
        u"و %1 ڕاگەیاندنی تر"},
    {"failedToAdd", u"Failed to add",
        u"تعذّر الإضافة",
        u"نەتوانرا زیاد بکرێت"},
    {"failedToOpenLink", u"Failed to open the link in the browser",
        u"تعذّر فتح الرابط في المتصفح",
        u"نەتوانرا بەستەر لە وێبگەڕ بکرێت"},
    {"pageSaved", u"Page saved",
        u"تم حفظ الصفحة",
        u"لاپەڕە پاشەکەوت کرا"},
    {"failedToOpenFile", u"Failed to open file",
        u"تعذّر فتح الملف",
        u"نەتوانرا پەڕگە بکرێت"},
    {"fileNotFound", u"File not found",
        u"الملف غير موجود",
        u"كێبه\u200Cكه نه\u200Cدۆزراوه"},
};

} // namespace

// Each slot that reads texts loads its language first, because the loaded language is shared by
// all slots and the run order must not change the results.
class TestTexts : public QObject {
    Q_OBJECT

private slots:
    // Runs once after all other slots, so the process finishes with "ar" as the current language,
    // whatever the last row loaded.
    void cleanupTestCase() { AppLocalizations::load(QStringLiteral("ar")); }

    // Builds three rows per table entry, one per language, so a single entry covers every
    // supported language.
    void everyPlainTextInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        for (const Texts &t : kPlainTexts) {
            // Row names such as "en myLibrary" make a failure name both the language and the key.
            // Entries holding "%1" are compared as stored, so text() must return the raw catalogue
            // text without filling in placeholders.
            QTest::addRow("en %s", t.key) << "en" << t.key << QString::fromUtf16(t.en);
            QTest::addRow("ar %s", t.key) << "ar" << t.key << QString::fromUtf16(t.ar);
            QTest::addRow("ur %s", t.key) << "ur" << t.key << QString::fromUtf16(t.ur);
        }
    }

    // Each row loads its own language and fails at QVERIFY if load() returns false, before any
    // text is compared.
    void everyPlainTextInEveryLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QVERIFY(AppLocalizations::load(language));
        QCOMPARE(AppLocalizations::text(key), expected);
    }

    // Four expected strings per language, one for each argument-taking function, checked together
    // in one row.
    void textsWithArguments_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("pageOf");
        QTest::addColumn<QString>("pageRangeHint");
        QTest::addColumn<QString>("savedIn");
        QTest::addColumn<QString>("fileDownloadFailed");
        // Page 7 of 250, a path P = "/home/r/كتاب 100%1.pdf" (holds a placeholder-like "%1"),
        // the error "timeout".
        // The path is set apart by a blank and held in a left-to-right isolate (U+2066 and a
        // left-to-right mark … U+2069), after the words in Arabic, between them in Kurdish; so is
        // the page pair "n / m"; in the path a further mark follows every separator.
        QTest::newRow("en") << "en" << u"Page \u2066\u200E7 / 250\u2069"_qs << "1 - 250"
            << u"Saved in \u2066\u200E/\u200Ehome/\u200Er/\u200Eكتاب 100%1.pdf\u2069"_qs << "File download failed: timeout";
        // The "ar" row keeps the same isolate wrapping as "en"; only the surrounding words change,
        // and the range hint stays the plain "1 - 250".
        QTest::newRow("ar") << "ar" << u"الصفحة \u2066\u200E7 / 250\u2069"_qs << "1 - 250"
            << u"تم الحفظ في \u2066\u200E/\u200Ehome/\u200Er/\u200Eكتاب 100%1.pdf\u2069"_qs << u"فشل تنزيل الملف: timeout"_qs;
        // In the "ur" row the isolated path comes before the closing words. The range hint expects
        // its first number as an Arabic-Indic digit while 250 stays in Latin digits.
        QTest::newRow("ur") << "ur" << u"پەڕە \u2066\u200E7 / 250\u2069"_qs << u"١ - 250"_qs
            << u"لە \u2066\u200E/\u200Ehome/\u200Er/\u200Eكتاب 100%1.pdf\u2069 پاشەکەوت کرا"_qs << u"داگرتنی پەڕگە شکستی هێنا: timeout"_qs;
    }

    // QTEST compares each result with the column of the same name in the current row, so the
    // column names must match the strings passed here.
    void textsWithArguments()
    {
        QFETCH(QString, language);
        QVERIFY(AppLocalizations::load(language));
        QTEST(AppLocalizations::pageOf(7, 250), "pageOf");
        QTEST(AppLocalizations::pageRangeHint(250), "pageRangeHint");
        // The path holds a literal "%1", and the expected text keeps it unchanged. A savedIn that
        // ran another arg() pass over its output would replace it and fail here.
        QTEST(AppLocalizations::savedIn(u"/home/r/كتاب 100%1.pdf"_qs), "savedIn");
        QTEST(AppLocalizations::fileDownloadFailed(QStringLiteral("timeout")), "fileDownloadFailed");
    }

    // Checks single characters that look the same as their neighbours when printed, so a failure
    // names the key instead of showing two strings that seem equal.
    void exactCharacters()
    {
        QVERIFY(AppLocalizations::load(QStringLiteral("ur")));
        // Each of these six "ur" texts must keep U+200C. QVERIFY2 reports the key that lost it.
        for (const char *key : {"search", "themeSystem", "serverError", "numberOfBooks", "numberOfCategories", "fileNotFound"})
            QVERIFY2(AppLocalizations::text(QLatin1String(key)).contains(QChar(0x200C)), key);
        // In "en" and "ar" both keys share one text, but in "ur" they differ, so the catalogue
        // must keep them as separate entries rather than merge them by value.
        QVERIFY(AppLocalizations::text(QStringLiteral("cancel")) != AppLocalizations::text(QStringLiteral("cancelGoTo")));
        QVERIFY(AppLocalizations::load(QStringLiteral("en")));
        // The hint must end in the single ellipsis character U+2026, not three full stops.
        QVERIFY(AppLocalizations::text(QStringLiteral("searchInBooksHint")).endsWith(QChar(0x2026)));
        // The prefix is the word, a space, the bullet U+2022 and a trailing space that must be
        // kept.
        QCOMPARE(AppLocalizations::text(QStringLiteral("savedPrefix")), u"Saved \u2022 "_qs);
    }

    // A locale maps to its base language whether the region is joined by "_" or "-". "iw" is
    // expected to be unsupported even though its canonical code is tested below.
    void localesByLanguageCode_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");   // empty: not supported
        QTest::newRow("ar") << "ar" << "ar";
        QTest::newRow("Arabic of Egypt") << "ar_EG" << "ar";
        QTest::newRow("en-GB") << "en-GB" << "en";
        QTest::newRow("ur") << "ur" << "ur";
        QTest::newRow("fr") << "fr" << "";
        QTest::newRow("deprecated iw") << "iw" << "";
        QTest::newRow("garbage") << "%%" << "";
    }

    // isSupported() and load() must agree for every row. Loading "en" first fixes a known language
    // to check against when load() fails.
    void localesByLanguageCode()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QCOMPARE(AppLocalizations::isSupported(locale), !language.isEmpty());
        QVERIFY(AppLocalizations::load(QStringLiteral("en")));
        QString error;
        QCOMPARE(AppLocalizations::load(locale, &error), !language.isEmpty());
        // A failed load must leave the previous language in force and fill the error text. The
        // message starts with the quoted locale and a full stop, and qPrintable prints the actual
        // message if it does not match.
        if (language.isEmpty()) {
            // Nothing is installed for an unsupported locale: English stays in force.
            QCOMPARE(AppLocalizations::currentLanguage(), QStringLiteral("en"));
            QVERIFY2(error.startsWith(QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"") + locale + QStringLiteral("\".")),
                     qPrintable(error));
        } else {
            QCOMPARE(AppLocalizations::currentLanguage(), language);
        }
    }

    // A deprecated subtag is replaced ("iw" becomes "he"), and a region is dropped ("ur_PK"
    // becomes "ur").
    void canonicalCodeReplacesDeprecatedSubtags()
    {
        QCOMPARE(AppLocalizations::canonicalLanguageCode(QStringLiteral("iw")), QStringLiteral("he"));
        QCOMPARE(AppLocalizations::canonicalLanguageCode(QStringLiteral("ur_PK")), QStringLiteral("ur"));
    }

    // isRightToLeft is asked about a language code directly, without loading that language first.
    void directionFollowsTheLanguage()
    {
        QVERIFY(AppLocalizations::isRightToLeft(QStringLiteral("ar")));
        QVERIFY(AppLocalizations::isRightToLeft(QStringLiteral("ur")));
        QVERIFY(!AppLocalizations::isRightToLeft(QStringLiteral("en")));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication without a GUI. The moc include that
// follows is needed because TestTexts declares Q_OBJECT inside this .cpp file.
QTEST_GUILESS_MAIN(TestTexts)
#include "tst_texts.moc"
