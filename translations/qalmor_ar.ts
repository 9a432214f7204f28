<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name></name>
    <message id="myLibrary">
        <source>My Library</source>
        <translation>مكتبتي</translation>
    </message>
    <message id="books">
        <source>Books</source>
        <translation>الكتب</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>بحث</translation>
    </message>
    <message id="settings">
        <source>Settings</source>
        <translation>الإعدادات</translation>
    </message>
    <message id="appStatus">
        <source>App status</source>
        <translation>حالة التطبيق</translation>
    </message>
    <message id="themeSystem">
        <source>System</source>
        <translation>نظام</translation>
    </message>
    <message id="themeDark">
        <source>Dark</source>
        <translation>داكن</translation>
    </message>
    <message id="themeLight">
        <source>Light</source>
        <translation>فاتح</translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>اللغة</translation>
    </message>
    <message id="noData">
        <source>No Data</source>
        <translation>لا توجد بيانات</translation>
    </message>
    <message id="serverError">
        <source>Server error</source>
        <translation>مشكلة في الخادم</translation>
    </message>
    <message id="tryAgain">
        <source>Try Again</source>
        <translation>حاول مجدادا</translation>
    </message>
    <message id="pageLoadFailed">
        <source>The next page could not be loaded.</source>
        <translation>تعذّر تحميل الصفحة التالية.</translation>
    </message>
    <message id="noResults">
        <source>No results</source>
        <translation>لا توجد نتائج</translation>
    </message>
    <message id="noResultsHint">
        <source>Try another word or change the filters.</source>
        <translation>جرّب كلمة أخرى أو غيّر الفلاتر.</translation>
    </message>
    <message id="failedToLoadCategories">
        <source>Failed to load categories</source>
        <translation>تعذّر تحميل الأقسام</translation>
    </message>
    <message id="checkConnectionHint">
        <source>Check your connection and try again.</source>
        <translation>تحقق من الاتصال وأعد المحاولة.</translation>
    </message>
    <message id="searchInBooksHint">
        <source>Search in books…</source>
        <translation>ابحث في الكتب…</translation>
    </message>
    <message id="searchInCategoryHint">
        <source>Search In Category…</source>
        <translation>ابحث في الأقسام…</translation>
    </message>
    <message id="sortNewest">
        <source>Newest</source>
        <translation>الأحدث</translation>
    </message>
    <message id="sortAlphabetically">
        <source>Alphabetically</source>
        <translation>أبجديًا</translation>
    </message>
    <message id="sortMostBooks">
        <source>Most Books</source>
        <translation>الأكثر كتبًا</translation>
    </message>
    <message id="sortLeast">
        <source>Least</source>
        <translation>الأقل</translation>
    </message>
    <message id="favorite">
        <source>Favorite</source>
        <translation>المفضلة</translation>
    </message>
    <message id="category">
        <source>Category</source>
        <translation>قسم</translation>
    </message>
    <message id="untitled">
        <source>Untitled</source>
        <translation>بدون عنوان</translation>
    </message>
    <message id="numberOfBooks">
        <source>Number of Book:</source>
        <translation>عدد الكتب:</translation>
    </message>
    <message id="numberOfCategories">
        <source>Number of Category:</source>
        <translation>عدد الاقسام:</translation>
    </message>
    <message id="noBooksInCategory">
        <source>No books in this category</source>
        <translation>لا توجد كتب في هذا القسم</translation>
    </message>
    <message id="noBooksInCategoryHint">
        <source>Any PDF you add later will appear here.</source>
        <translation>سيظهر هنا أي ملف PDF تضيفه لاحقًا.</translation>
    </message>
    <message id="savedPrefix">
        <source>Saved • </source>
        <translation>محفوظ • </translation>
    </message>
    <message id="bookDeleted">
        <source>Book deleted</source>
        <translation>تم حذف الكتاب</translation>
    </message>
    <message id="fileMissingRecordRemoved">
        <source>File not found; the record will be removed.</source>
        <translation>الملف غير موجود، سيتم حذف السجل.</translation>
    </message>
    <message id="deleteConfirmationTitle">
        <source>Delete Confirmation</source>
        <translation>تأكيد الحذف</translation>
    </message>
    <message id="deleteBookQuestion">
        <source>Do you want to permanently delete this book?</source>
        <translation>هل تريد حذف هذا الكتاب نهائيًا؟</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message id="delete">
        <source>Delete</source>
        <translation>حذف</translation>
    </message>
    <message id="pageOf">
        <source>Page %1 / %2</source>
        <translation>الصفحة %1 / %2</translation>
    </message>
    <message id="goToPageHint">
        <source>Go to page…</source>
        <translation>اذهب إلى صفحة…</translation>
    </message>
    <message id="savePage">
        <source>Save page</source>
        <translation>حفظ الصفحة</translation>
    </message>
    <message id="openInBrowser">
        <source>Open in browser</source>
        <translation>فتح في المتصفح</translation>
    </message>
    <message id="share">
        <source>Share</source>
        <translation>مشاركة</translation>
    </message>
    <message id="addToMyLibrary">
        <source>Add to my library</source>
        <translation>أضف إلى مكتبتي</translation>
    </message>
    <message id="downloadPdf">
        <source>Download PDF</source>
        <translation>تنزيل PDF</translation>
    </message>
    <message id="tapForVerticalScroll">
        <source>Tap for vertical scroll</source>
        <translation>انقر للتمرير العمودي</translation>
    </message>
    <message id="tapForHorizontalScroll">
        <source>Tap for horizontal scroll</source>
        <translation>انقر للتمرير الأفقي</translation>
    </message>
    <message id="tapToEnableRtl">
        <source>Tap to enable RTL</source>
        <translation>انقر لتفعيل الاتجاه العربي</translation>
    </message>
    <message id="tapToDisableRtl">
        <source>Tap to disable RTL</source>
        <translation>انقر لتعطيل الاتجاه العربي</translation>
    </message>
    <message id="landscapeSwipeHint">
        <source>In landscape mode: swipe right = next page</source>
        <translation>في الوضع الأفقي: السحب يمين = الصفحة التالية</translation>
    </message>
    <message id="tapForLightMode">
        <source>Tap for light mode</source>
        <translation>انقر للوضع الفاتح</translation>
    </message>
    <message id="tapForDarkMode">
        <source>Tap for dark mode</source>
        <translation>انقر للوضع الداكن</translation>
    </message>
    <message id="goToPageTitle">
        <source>Go to page</source>
        <translation>اذهب إلى صفحة</translation>
    </message>
    <message id="pageRangeHint">
        <source>1 - %1</source>
        <translation>1 - %1</translation>
    </message>
    <message id="cancelGoTo">
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message id="go">
        <source>Go</source>
        <translation>اذهب</translation>
    </message>
    <message id="cancelled">
        <source>Cancelled</source>
        <translation>تم الإلغاء</translation>
    </message>
    <message id="savedIn">
        <source>Saved in %1</source>
        <translation>تم الحفظ في %1</translation>
    </message>
    <message id="failedToSave">
        <source>Failed to save:</source>
        <translation>تعذّر الحفظ:</translation>
    </message>
    <message id="bookAddedToLibrary">
        <source>The book has been added to my library</source>
        <translation>تمت إضافة الكتاب إلى مكتبتي</translation>
    </message>
    <message id="failedToAdd">
        <source>Failed to add</source>
        <translation>تعذّر الإضافة</translation>
    </message>
    <message id="failedToOpenLink">
        <source>Failed to open the link in the browser</source>
        <translation>تعذّر فتح الرابط في المتصفح</translation>
    </message>
    <message id="pageSaved">
        <source>Page saved</source>
        <translation>تم حفظ الصفحة</translation>
    </message>
    <message id="failedToOpenFile">
        <source>Failed to open file</source>
        <translation>تعذّر فتح الملف</translation>
    </message>
    <message id="fileDownloadFailed">
        <source>File download failed: %1</source>
        <translation>فشل تنزيل الملف: %1</translation>
    </message>
    <message id="downloadFailedConnection">
        <source>“%1” was not downloaded: the connection to the server was lost.</source>
        <translation>تعذّر تنزيل «%1»: انقطع الاتصال بالخادم.</translation>
    </message>
    <message id="downloadFailedNoAnswer">
        <source>“%1” was not downloaded: the server stopped answering.</source>
        <translation>تعذّر تنزيل «%1»: توقّف الخادم عن الاستجابة.</translation>
    </message>
    <message id="downloadFailedServer">
        <source>“%1” was not downloaded: the server did not send the file.</source>
        <translation>تعذّر تنزيل «%1»: لم يُرسل الخادم الملف.</translation>
    </message>
    <message id="downloadFailedTooLarge">
        <source>“%1” was not downloaded: the file is larger than the download limit.</source>
        <translation>تعذّر تنزيل «%1»: الملف أكبر من حدّ التنزيل.</translation>
    </message>
    <message id="downloadFailedDiskFull">
        <source>“%1” was not downloaded: there is not enough free space on the disk.</source>
        <translation>تعذّر تنزيل «%1»: لا توجد مساحة كافية على القرص.</translation>
    </message>
    <message id="downloadFailedNotWritable">
        <source>“%1” was not downloaded: the file could not be saved in the documents folder.</source>
        <translation>تعذّر تنزيل «%1»: تعذّر حفظ الملف في مجلد المستندات.</translation>
    </message>
    <message id="fileNotFound">
        <source>File not found</source>
        <translation>الملف غير موجود</translation>
    </message>
    <message id="startupFailedTitle">
        <source>Qalmor Library cannot start</source>
        <translation>تعذّر تشغيل مكتبة قلمور</translation>
    </message>
    <message id="startupAlreadyOpen">
        <source>Qalmor Library is already open in another window. Switch to that window, or close it and start the program again.</source>
        <translation>مكتبة قلمور مفتوحة بالفعل في نافذة أخرى. انتقل إلى تلك النافذة، أو أغلقها ثم شغّل البرنامج من جديد.</translation>
    </message>
    <message id="startupFolderUnusable">
        <source>The folder that holds your library, %1, cannot be used. Check that it exists and that you are allowed to change it, then start the program again.</source>
        <translation>لا يمكن استخدام المجلد الذي يحفظ مكتبتك، %1. تأكّد من وجوده ومن أنّ لديك صلاحية التعديل فيه، ثم شغّل البرنامج من جديد.</translation>
    </message>
    <message id="startupFileUnreadable">
        <source>Your library file %1 in %2 cannot be read; it may be damaged. Nothing was changed. Move that file to another folder to keep it, then start the program again: it will start without what that file held.</source>
        <translation>تعذّرت قراءة ملف مكتبتك %1 في %2، وقد يكون تالفًا. لم يُغيَّر شيء. انقل هذا الملف إلى مجلد آخر لتحتفظ به، ثم شغّل البرنامج من جديد؛ سيبدأ دون ما كان في ذلك الملف.</translation>
    </message>
    <message id="technicalDetails">
        <source>Technical details</source>
        <translation>تفاصيل تقنية</translation>
    </message>
    <message id="close">
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
    <message id="libraryFileRecoveredTitle">
        <source>Library file damaged</source>
        <translation>ملف المكتبة متضرّر</translation>
    </message>
    <message id="libraryFileRecovered">
        <source>Part of the library file “%1” was damaged. Everything before the damage is kept; the damaged part was set aside in %2.</source>
        <translation>تضرّر جزء من ملف المكتبة «%1». حُفظ كل ما قبل الموضع التالف، ووُضع الجزء التالف جانبًا في %2.</translation>
    </message>
    <message id="restore">
        <source>Restore</source>
        <translation>استعادة</translation>
    </message>
    <message id="notNow">
        <source>Not now</source>
        <translation>ليس الآن</translation>
    </message>
    <message id="libraryFileSetAsideBooks">
        <source>Books set aside that can be brought back: %1.</source>
        <translation>الكتب الموضوعة جانبًا التي يمكن استعادتها: %1.</translation>
    </message>
    <message id="libraryFileSetAsideRecords">
        <source>Records set aside that can be brought back: %1.</source>
        <translation>السجلات الموضوعة جانبًا التي يمكن استعادتها: %1.</translation>
    </message>
    <message id="libraryFileNothingReadable">
        <source>Nothing readable was found in the damaged part, so there is nothing to bring back.</source>
        <translation>لم يُعثر في الجزء التالف على شيء مقروء، فلا شيء يمكن استعادته.</translation>
    </message>
    <message id="libraryFileSetAsideUnreadable">
        <source>The damaged part cannot be read, so nothing can be brought back now.</source>
        <translation>تعذّرت قراءة الجزء التالف، فلا يمكن استعادة شيء الآن.</translation>
    </message>
    <message id="libraryRestoreOffer">
        <source>Choose Restore to bring them back now, or Not now to leave the damaged part where it is.</source>
        <translation>اختر «استعادة» لإرجاعها الآن، أو «ليس الآن» لترك الجزء التالف في مكانه.</translation>
    </message>
    <message id="libraryRestoreDone">
        <source>The restore is finished.</source>
        <translation>اكتملت الاستعادة.</translation>
    </message>
    <message id="libraryRestoreBooksBack">
        <source>Books brought back: %1.</source>
        <translation>الكتب التي أُعيدت: %1.</translation>
    </message>
    <message id="libraryRestoreRecordsBack">
        <source>Records brought back: %1.</source>
        <translation>السجلات التي أُعيدت: %1.</translation>
    </message>
    <message id="libraryRestoreFailedMissing">
        <source>The damaged part set aside in %1 is no longer there, so it could not be restored.</source>
        <translation>الجزء التالف الذي وُضع جانبًا في %1 لم يعد موجودًا، فتعذّرت استعادته.</translation>
    </message>
    <message id="libraryRestoreFailedUnreadable">
        <source>The damaged part set aside in %1 cannot be read, so it could not be restored. Nothing was lost.</source>
        <translation>تعذّرت قراءة الجزء التالف الموضوع جانبًا في %1، فتعذّرت استعادته. لم يُفقد شيء.</translation>
    </message>
    <message id="libraryRestoreFailedNotWritten">
        <source>The restore did not finish: the library file could not be written. Nothing was lost; the damaged part stays in %1.</source>
        <translation>لم تكتمل الاستعادة: تعذّرت الكتابة في ملف المكتبة. لم يُفقد شيء، والجزء التالف باقٍ في %1.</translation>
    </message>
    <message id="libraryRestoreFailedNotRepaired">
        <source>The records came back, but the category lists could not be brought up to date; they are put right at the next start.</source>
        <translation>أُعيدت السجلات، لكن تعذّر تحديث قوائم الأقسام؛ ستُصحَّح عند التشغيل القادم.</translation>
    </message>
    <message id="catalogues">
        <source>Catalogues</source>
        <translation>الفهارس</translation>
    </message>
    <message id="catalogueOwn">
        <source>Qalmor Library catalogue</source>
        <translation>فهرس مكتبة قلمور</translation>
    </message>
    <message id="catalogueAdd">
        <source>Add catalogue</source>
        <translation>إضافة فهرس</translation>
    </message>
    <message id="catalogueAddConfirm">
        <source>Add</source>
        <translation>إضافة</translation>
    </message>
    <message id="catalogueUrl">
        <source>Catalogue address (OPDS)</source>
        <translation>عنوان الفهرس (OPDS)</translation>
    </message>
    <message id="catalogueName">
        <source>Name (optional)</source>
        <translation>الاسم (اختياري)</translation>
    </message>
    <message id="catalogueUserName">
        <source>User name (optional)</source>
        <translation>اسم المستخدم (اختياري)</translation>
    </message>
    <message id="cataloguePassword">
        <source>Password (optional)</source>
        <translation>كلمة المرور (اختيارية)</translation>
    </message>
    <message id="catalogueHasPassword">
        <source>password saved</source>
        <translation>كلمة المرور محفوظة</translation>
    </message>
    <message id="catalogueRemove">
        <source>Remove</source>
        <translation>إزالة</translation>
    </message>
    <message id="catalogueUrlInvalid">
        <source>Enter an address that starts with http:// or https://.</source>
        <translation>أدخل عنوانًا يبدأ بـ http:// أو https://.</translation>
    </message>
    <message id="cataloguePasswordNeedsHttps">
        <source>A user name and password are sent only over https, or to this computer.</source>
        <translation>لا يُرسَل اسم المستخدم وكلمة المرور إلا عبر https أو إلى هذا الحاسوب.</translation>
    </message>
    <message id="catalogueExists">
        <source>This catalogue is already in the list.</source>
        <translation>هذا الفهرس موجود في القائمة.</translation>
    </message>
    <message id="catalogueSearchHint">
        <source>Search this catalogue</source>
        <translation>البحث في هذا الفهرس</translation>
    </message>
    <message id="catalogueOpenFeed">
        <source>Open</source>
        <translation>فتح</translation>
    </message>
    <message id="onlyPdfBooks">
        <source>Only PDF books can be read here</source>
        <translation>لا يمكن هنا قراءة إلا كتب PDF</translation>
    </message>
    <message id="alreadyInLibrary">
        <source>Already in your library</source>
        <translation>موجود في مكتبتك بالفعل</translation>
    </message>
    <message id="moreAnnouncementsOne">
        <source>and one more announcement</source>
        <translation>وإعلان آخر</translation>
    </message>
    <message id="moreAnnouncements">
        <source>and %1 more announcements</source>
        <translation>وإعلانات أخرى عددها %1</translation>
    </message>
    <message id="findInBook">
        <source>Find in the book</source>
        <translation>البحث في الكتاب</translation>
    </message>
    <message id="findPlaceholder">
        <source>Find in the book…</source>
        <translation>ابحث في الكتاب…</translation>
    </message>
    <message id="findHitOf">
        <source>%1 of %2</source>
        <translation>%1 من %2</translation>
    </message>
    <message id="findMatches">
        <source>%1 matches</source>
        <translation>%1 نتيجة</translation>
    </message>
    <message id="findPagesSearched">
        <source>pages searched: %1 / %2</source>
        <translation>الصفحات التي بُحث فيها: %1 / %2</translation>
    </message>
    <message id="findNoMatches">
        <source>No matches</source>
        <translation>لا توجد نتائج</translation>
    </message>
    <message id="findNoText">
        <source>This book has no searchable text</source>
        <translation>هذا الكتاب لا يحتوي على نص قابل للبحث</translation>
    </message>
    <message id="findWholeWords">
        <source>Whole words</source>
        <translation>كلمات كاملة</translation>
    </message>
    <message id="findPrevious">
        <source>Previous match</source>
        <translation>النتيجة السابقة</translation>
    </message>
    <message id="findNext">
        <source>Next match</source>
        <translation>النتيجة التالية</translation>
    </message>
    <message id="findClose">
        <source>Close find</source>
        <translation>إغلاق البحث</translation>
    </message>
    <message id="contents">
        <source>Contents</source>
        <translation>المحتويات</translation>
    </message>
    <message id="noOutline">
        <source>This book has no table of contents</source>
        <translation>لا يحتوي هذا الكتاب على فهرس</translation>
    </message>
    <message id="thumbnails">
        <source>Page thumbnails</source>
        <translation>الصفحات المصغّرة</translation>
    </message>
    <message id="viewOptions">
        <source>View options</source>
        <translation>خيارات العرض</translation>
    </message>
    <message id="fitWidth">
        <source>Fit width</source>
        <translation>ملاءمة العرض</translation>
    </message>
    <message id="fitPage">
        <source>Fit page</source>
        <translation>ملاءمة الصفحة</translation>
    </message>
    <message id="continueReading">
        <source>Continue where I stopped</source>
        <translation>المتابعة من حيث توقفت</translation>
    </message>
    <message id="zoomPercent">
        <source>%1%</source>
        <translation>%1٪</translation>
    </message>
    <message id="internalLink">
        <source>Link within the book</source>
        <translation>رابط داخل الكتاب</translation>
    </message>
    <message id="downloadFailedNotABook">
        <source>“%1” was not downloaded: the server did not send a PDF file.</source>
        <translation>تعذّر تنزيل «%1»: لم يرسل الخادم ملف PDF.</translation>
    </message>
    <message id="downloadQueued">
        <source>Queued</source>
        <translation>في الانتظار</translation>
    </message>
    <message id="downloadPaused">
        <source>Paused</source>
        <translation>متوقف مؤقتًا</translation>
    </message>
    <message id="downloadRetrying">
        <source>Retrying in %1 s…</source>
        <translation>إعادة المحاولة بعد %1 ث…</translation>
    </message>
    <message id="downloadFailedState">
        <source>Failed</source>
        <translation>فشل التنزيل</translation>
    </message>
    <message id="downloadAll">
        <source>Download all</source>
        <translation>تنزيل الكل</translation>
    </message>
    <message id="downloadAllProgress">
        <source>%1 of %2 books saved</source>
        <translation>حُفظ %1 من %2 كتاب</translation>
    </message>
    <message id="cancelAllDownloads">
        <source>Cancel all downloads</source>
        <translation>إلغاء كل التنزيلات</translation>
    </message>
    <message id="downloadsPanelTitle">
        <source>Downloads</source>
        <translation>التنزيلات</translation>
    </message>
    <message id="closeDownloadsPanel">
        <source>Close downloads</source>
        <translation>إغلاق التنزيلات</translation>
    </message>
    <message id="downloadsEmpty">
        <source>No downloads</source>
        <translation>لا توجد تنزيلات</translation>
    </message>
    <message id="pauseDownload">
        <source>Pause</source>
        <translation>إيقاف مؤقت</translation>
    </message>
    <message id="resumeDownload">
        <source>Continue</source>
        <translation>متابعة</translation>
    </message>
    <message id="retryDownload">
        <source>Retry</source>
        <translation>إعادة المحاولة</translation>
    </message>
    <message id="dismissDownload">
        <source>Dismiss</source>
        <translation>إزالة من القائمة</translation>
    </message>
    <message id="downloadSizeOf">
        <source>%1 of %2</source>
        <translation>%1 من %2</translation>
    </message>
    <message id="downloadSpeed">
        <source>%1/s</source>
        <translation>%1/ث</translation>
    </message>
    <message id="downloadMegabytes">
        <source>%1 MB</source>
        <translation>%1 م.ب</translation>
    </message>
    <message id="maxDownloadsSetting">
        <source>Downloads at once</source>
        <translation>عدد التنزيلات في آنٍ واحد</translation>
    </message>
    <message id="resumeDownloadsSetting">
        <source>Continue downloads at start</source>
        <translation>متابعة التنزيلات عند التشغيل</translation>
    </message>
    <message id="pageOutsideBook">
        <source>This book has pages 1 to %1.</source>
        <translation>صفحات هذا الكتاب من 1 إلى %1.</translation>
    </message>
    <message id="readerBack">
        <source>Back</source>
        <translation>رجوع</translation>
    </message>
    <message id="moreActions">
        <source>More actions</source>
        <translation>إجراءات أخرى</translation>
    </message>
    <message id="previousPage">
        <source>Previous page</source>
        <translation>الصفحة السابقة</translation>
    </message>
    <message id="nextPage">
        <source>Next page</source>
        <translation>الصفحة التالية</translation>
    </message>
    <message id="sheetHandle">
        <source>Drag handle</source>
        <translation>مقبض السحب</translation>
    </message>
    <message id="shareFailed">
        <source>Could not share: no mail program is set up</source>
        <translation>تعذّرت المشاركة: لا يوجد برنامج بريد مُعدّ</translation>
    </message>
    <message id="howToAddBooks">
        <source>Books you download from the Books tab are kept here.</source>
        <translation>الكتب التي تنزّلها من تبويب الكتب تُحفظ هنا.</translation>
    </message>
    <message id="pdfFilesFilter">
        <source>PDF files</source>
        <translation>ملفات PDF</translation>
    </message>
    <message id="allFilesFilter">
        <source>All files</source>
        <translation>كل الملفات</translation>
    </message>
    <message id="saveButton">
        <source>Save</source>
        <translation>حفظ</translation>
    </message>
    <message id="libraryEmpty">
        <source>Your library is empty</source>
        <translation>مكتبتك فارغة</translation>
    </message>
    <message id="bookFileMissing">
        <source>File missing: tap to download it again</source>
        <translation>الملف مفقود: انقر لتنزيله من جديد</translation>
    </message>
    <message id="bookFileMissingQuestion">
        <source>This book's file is no longer on this computer. Download it again, or remove the book from your library?</source>
        <translation>لم يعد ملف هذا الكتاب على هذا الحاسوب. هل تريد تنزيله من جديد أو إزالة الكتاب من مكتبتك؟</translation>
    </message>
    <message id="bookFileMissingRemoveQuestion">
        <source>This book's file is no longer on this computer. Remove the book from your library?</source>
        <translation>لم يعد ملف هذا الكتاب على هذا الحاسوب. هل تريد إزالة الكتاب من مكتبتك؟</translation>
    </message>
    <message id="removeFromLibrary">
        <source>Remove</source>
        <translation>إزالة</translation>
    </message>
    <message id="downloadAgain">
        <source>Download again</source>
        <translation>تنزيل من جديد</translation>
    </message>
    <message id="downloadingAgain">
        <source>Downloading the book again…</source>
        <translation>جارٍ تنزيل الكتاب من جديد…</translation>
    </message>
    <message id="themeRow">
        <source>Theme</source>
        <translation>المظهر</translation>
    </message>
    <message id="bookArriving">
        <source>The book is downloading</source>
        <translation>جارٍ تنزيل الكتاب</translation>
    </message>
    <message id="cataloguePasswordSessionOnly">
        <source>No password store answers on this computer: passwords are kept only until the program closes and will be asked for again.</source>
        <translation>لا يوجد على هذا الحاسوب مخزن لكلمات المرور: تبقى كلمات المرور حتى إغلاق البرنامج فقط، وستُطلب مرة أخرى.</translation>
    </message>
    <message id="cataloguePasswordNeeded">
        <source>password needed</source>
        <translation>كلمة المرور مطلوبة</translation>
    </message>
    <message id="catalogueEnterPassword">
        <source>Enter password</source>
        <translation>أدخل كلمة المرور</translation>
    </message>
    <message id="cataloguePasswordConfirm">
        <source>Save</source>
        <translation>حفظ</translation>
    </message>
</context>
</TS>
