<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ur">
<context>
    <name></name>
    <message id="myLibrary">
        <source>My Library</source>
        <translation>کتێبخانەی من</translation>
    </message>
    <message id="books">
        <source>Books</source>
        <translation>پەرتووکەکان</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>گه‌ران</translation>
    </message>
    <message id="settings">
        <source>Settings</source>
        <translation>ڕێکخستن</translation>
    </message>
    <message id="appStatus">
        <source>App status</source>
        <translation>باراستنی ئەپ</translation>
    </message>
    <message id="themeSystem">
        <source>System</source>
        <translation>سیسته‌م</translation>
    </message>
    <message id="themeDark">
        <source>Dark</source>
        <translation>تاریك</translation>
    </message>
    <message id="themeLight">
        <source>Light</source>
        <translation>روناك</translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>زمان</translation>
    </message>
    <message id="noData">
        <source>No Data</source>
        <translation>هیچ داتایەک نیە</translation>
    </message>
    <message id="serverError">
        <source>Server error</source>
        <translation>کێشە لە سيرفه‌ر</translation>
    </message>
    <message id="tryAgain">
        <source>Try Again</source>
        <translation>دووبارە هەوڵبدە</translation>
    </message>
    <message id="pageLoadFailed">
        <source>The next page could not be loaded.</source>
        <translation>نەتوانرا پەڕەی داهاتوو باربکرێت.</translation>
    </message>
    <message id="noResults">
        <source>No results</source>
        <translation>هیچ ئەنجامێک نییە</translation>
    </message>
    <message id="noResultsHint">
        <source>Try another word or change the filters.</source>
        <translation>وشەیەکی تر تاقیبکە یان فلتەرەکان بگۆڕە.</translation>
    </message>
    <message id="failedToLoadCategories">
        <source>Failed to load categories</source>
        <translation>نەتوانرا بەشەکان باربکرێت</translation>
    </message>
    <message id="checkConnectionHint">
        <source>Check your connection and try again.</source>
        <translation>تکایە پەیوەندیەکەت بپشکنە و دووبارە هەوڵ بدە.</translation>
    </message>
    <message id="searchInBooksHint">
        <source>Search in books…</source>
        <translation>لە کتێبەکاندا بگەڕێ…</translation>
    </message>
    <message id="searchInCategoryHint">
        <source>Search In Category…</source>
        <translation>لە بەشەکاندا بگەڕێ…</translation>
    </message>
    <message id="sortNewest">
        <source>Newest</source>
        <translation>نوێترین</translation>
    </message>
    <message id="sortAlphabetically">
        <source>Alphabetically</source>
        <translation>بەپێی پیتی</translation>
    </message>
    <message id="sortMostBooks">
        <source>Most Books</source>
        <translation>زۆرترین کتێب</translation>
    </message>
    <message id="sortLeast">
        <source>Least</source>
        <translation>کەمترین</translation>
    </message>
    <message id="favorite">
        <source>Favorite</source>
        <translation>دڵخواز</translation>
    </message>
    <message id="category">
        <source>Category</source>
        <translation>بەش</translation>
    </message>
    <message id="untitled">
        <source>Untitled</source>
        <translation>بێ ناو</translation>
    </message>
    <message id="numberOfBooks">
        <source>Number of Book:</source>
        <translation>ژمارەی كتێبه‌كان:</translation>
    </message>
    <message id="numberOfCategories">
        <source>Number of Category:</source>
        <translation>ژمارەی به‌شه‌كان:</translation>
    </message>
    <message id="noBooksInCategory">
        <source>No books in this category</source>
        <translation>هیچ کتێبێک لەم بەشەدا نییە</translation>
    </message>
    <message id="noBooksInCategoryHint">
        <source>Any PDF you add later will appear here.</source>
        <translation>هەموو PDFیەک کە دواتر زیاد بکەیت لێرە دەردەکەوێت.</translation>
    </message>
    <message id="savedPrefix">
        <source>Saved • </source>
        <translation>پاشەکەوت کراوە • </translation>
    </message>
    <message id="bookDeleted">
        <source>Book deleted</source>
        <translation>کتێبەکە سڕایەوە</translation>
    </message>
    <message id="fileMissingRecordRemoved">
        <source>File not found; the record will be removed.</source>
        <translation>پەڕگەکە نەدۆزرایەوە؛ تۆمارەکە دەسڕدرێت.</translation>
    </message>
    <message id="deleteConfirmationTitle">
        <source>Delete Confirmation</source>
        <translation>دڵنیابوون لە سڕینەوە</translation>
    </message>
    <message id="deleteBookQuestion">
        <source>Do you want to permanently delete this book?</source>
        <translation>دەتەوێت ئەم کتێبە بە هەموو شێوەیەک بسڕیتەوە؟</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>پاشگەزبوونەوە</translation>
    </message>
    <message id="delete">
        <source>Delete</source>
        <translation>سڕینەوە</translation>
    </message>
    <message id="pageOf">
        <source>Page %1 / %2</source>
        <translation>پەڕە %1 / %2</translation>
    </message>
    <message id="goToPageHint">
        <source>Go to page…</source>
        <translation>چوونە پەڕە…</translation>
    </message>
    <message id="savePage">
        <source>Save page</source>
        <translation>پەڕە پاشەکەوت بکە</translation>
    </message>
    <message id="openInBrowser">
        <source>Open in browser</source>
        <translation>لە وێبگەڕدا بکەرەوە</translation>
    </message>
    <message id="share">
        <source>Share</source>
        <translation>هاوبەشی بکە</translation>
    </message>
    <message id="addToMyLibrary">
        <source>Add to my library</source>
        <translation>زیاد بکە بۆ کتێبخانەم</translation>
    </message>
    <message id="downloadPdf">
        <source>Download PDF</source>
        <translation>داگرتنی PDF</translation>
    </message>
    <message id="tapForVerticalScroll">
        <source>Tap for vertical scroll</source>
        <translation>کرتە بکە بۆ سەرپەڕاندنی ستوونی</translation>
    </message>
    <message id="tapForHorizontalScroll">
        <source>Tap for horizontal scroll</source>
        <translation>کرتە بکە بۆ سەرپەڕاندنی ئاسۆیی</translation>
    </message>
    <message id="tapToEnableRtl">
        <source>Tap to enable RTL</source>
        <translation>کرتە بکە بۆ چالاککردنی ڕوونکردنەوەی ئارەبی</translation>
    </message>
    <message id="tapToDisableRtl">
        <source>Tap to disable RTL</source>
        <translation>کرتە بکە بۆ ناچالاککردنی ڕوونکردنەوەی ئارەبی</translation>
    </message>
    <message id="landscapeSwipeHint">
        <source>In landscape mode: swipe right = next page</source>
        <translation>لە دۆخی ئاسۆییدا: کشاندنەوە بۆ ڕاست = لاپەڕەی داهاتوو</translation>
    </message>
    <message id="tapForLightMode">
        <source>Tap for light mode</source>
        <translation>کرتە بکە بۆ دۆخی ڕوون</translation>
    </message>
    <message id="tapForDarkMode">
        <source>Tap for dark mode</source>
        <translation>کرتە بکە بۆ دۆخی تاریک</translation>
    </message>
    <message id="goToPageTitle">
        <source>Go to page</source>
        <translation>چوونە پەڕە</translation>
    </message>
    <message id="pageRangeHint">
        <source>1 - %1</source>
        <translation>١ - %1</translation>
    </message>
    <message id="cancelGoTo">
        <source>Cancel</source>
        <translation>پاشگەزبونەوە</translation>
    </message>
    <message id="go">
        <source>Go</source>
        <translation>بڕۆ</translation>
    </message>
    <message id="cancelled">
        <source>Cancelled</source>
        <translation>هەڵوەشایەوە</translation>
    </message>
    <message id="savedIn">
        <source>Saved in %1</source>
        <translation>لە %1 پاشەکەوت کرا</translation>
    </message>
    <message id="failedToSave">
        <source>Failed to save:</source>
        <translation>نەتوانرا پاشەکەوت بکرێت:</translation>
    </message>
    <message id="bookAddedToLibrary">
        <source>The book has been added to my library</source>
        <translation>کتاب زیادکرا بۆ کتێبخانەی من</translation>
    </message>
    <message id="failedToAdd">
        <source>Failed to add</source>
        <translation>نەتوانرا زیاد بکرێت</translation>
    </message>
    <message id="failedToOpenLink">
        <source>Failed to open the link in the browser</source>
        <translation>نەتوانرا بەستەر لە وێبگەڕ بکرێت</translation>
    </message>
    <message id="pageSaved">
        <source>Page saved</source>
        <translation>لاپەڕە پاشەکەوت کرا</translation>
    </message>
    <message id="failedToOpenFile">
        <source>Failed to open file</source>
        <translation>نەتوانرا پەڕگە بکرێت</translation>
    </message>
    <message id="fileDownloadFailed">
        <source>File download failed: %1</source>
        <translation>داگرتنی پەڕگە شکستی هێنا: %1</translation>
    </message>
    <message id="downloadFailedConnection">
        <source>“%1” was not downloaded: the connection to the server was lost.</source>
        <translation>نەتوانرا «%1» دابگیرێت: پەیوەندی بە ڕاژەکارەوە پچڕا.</translation>
    </message>
    <message id="downloadFailedNoAnswer">
        <source>“%1” was not downloaded: the server stopped answering.</source>
        <translation>نەتوانرا «%1» دابگیرێت: ڕاژەکار وەڵامی نەدایەوە.</translation>
    </message>
    <message id="downloadFailedServer">
        <source>“%1” was not downloaded: the server did not send the file.</source>
        <translation>نەتوانرا «%1» دابگیرێت: ڕاژەکار پەڕگەکەی نەنارد.</translation>
    </message>
    <message id="downloadFailedTooLarge">
        <source>“%1” was not downloaded: the file is larger than the download limit.</source>
        <translation>نەتوانرا «%1» دابگیرێت: پەڕگەکە لە سنووری داگرتن گەورەترە.</translation>
    </message>
    <message id="downloadFailedDiskFull">
        <source>“%1” was not downloaded: there is not enough free space on the disk.</source>
        <translation>نەتوانرا «%1» دابگیرێت: بۆشایی پێویست لەسەر دیسک نییە.</translation>
    </message>
    <message id="downloadFailedNotWritable">
        <source>“%1” was not downloaded: the file could not be saved in the documents folder.</source>
        <translation>نەتوانرا «%1» دابگیرێت: پەڕگەکە لە بوخچەی بەڵگەنامەکان پاشەکەوت نەکرا.</translation>
    </message>
    <message id="fileNotFound">
        <source>File not found</source>
        <translation>كێبه‌كه نه‌دۆزراوه</translation>
    </message>
    <message id="startupFailedTitle">
        <source>Qalmor Library cannot start</source>
        <translation>کتێبخانەی قلمور ناتوانێت دەست پێبکات</translation>
    </message>
    <message id="startupAlreadyOpen">
        <source>Qalmor Library is already open in another window. Switch to that window, or close it and start the program again.</source>
        <translation>کتێبخانەی قلمور لە پەنجەرەیەکی تردا کراوەتەوە. بڕۆ بۆ ئەو پەنجەرەیە، یان دایبخە و پاشان بەرنامەکە دووبارە بکەرەوە.</translation>
    </message>
    <message id="startupFolderUnusable">
        <source>The folder that holds your library, %1, cannot be used. Check that it exists and that you are allowed to change it, then start the program again.</source>
        <translation>ناتوانرێت بوخچەی کتێبخانەکەت، %1، بەکاربهێنرێت. دڵنیابە کە بوونی هەیە و مافی گۆڕینت تێیدا هەیە، پاشان بەرنامەکە دووبارە بکەرەوە.</translation>
    </message>
    <message id="startupFileUnreadable">
        <source>Your library file %1 in %2 cannot be read; it may be damaged. Nothing was changed. Move that file to another folder to keep it, then start the program again: it will start without what that file held.</source>
        <translation>فایلی کتێبخانەکەت %1 لە %2 ناخوێنرێتەوە؛ لەوانەیە تێکچووبێت. هیچ شتێک نەگۆڕدرا. ئەو فایلە بگوازەرەوە بۆ بوخچەیەکی تر بۆ ئەوەی بیپارێزیت، پاشان بەرنامەکە دووبارە بکەرەوە؛ بەبێ ناوەڕۆکی ئەو فایلە دەست پێدەکات.</translation>
    </message>
    <message id="technicalDetails">
        <source>Technical details</source>
        <translation>وردەکاری تەکنیکی</translation>
    </message>
    <message id="close">
        <source>Close</source>
        <translation>داخستن</translation>
    </message>
    <message id="libraryFileRecoveredTitle">
        <source>Library file damaged</source>
        <translation>فایلی کتێبخانە تێکچووە</translation>
    </message>
    <message id="libraryFileRecovered">
        <source>Part of the library file “%1” was damaged. Everything before the damage is kept; the damaged part was set aside in %2.</source>
        <translation>بەشێک لە فایلی کتێبخانە «%1» تێکچووە. هەموو ئەوەی پێش تێکچوونەکەیە پارێزراوە؛ بەشە تێکچووەکە لە %2 دانرا.</translation>
    </message>
    <message id="restore">
        <source>Restore</source>
        <translation>گەڕاندنەوە</translation>
    </message>
    <message id="notNow">
        <source>Not now</source>
        <translation>ئێستا نا</translation>
    </message>
    <message id="libraryFileSetAsideBooks">
        <source>Books set aside that can be brought back: %1.</source>
        <translation>ئەو کتێبانەی لاوەنراون و دەتوانرێت بگەڕێنرێنەوە: %1.</translation>
    </message>
    <message id="libraryFileSetAsideRecords">
        <source>Records set aside that can be brought back: %1.</source>
        <translation>ئەو تۆمارانەی لاوەنراون و دەتوانرێت بگەڕێنرێنەوە: %1.</translation>
    </message>
    <message id="libraryFileNothingReadable">
        <source>Nothing readable was found in the damaged part, so there is nothing to bring back.</source>
        <translation>لە بەشە تێکچووەکەدا هیچ شتێکی خوێنراوە نەدۆزرایەوە، بۆیە هیچ شتێک نییە بگەڕێنرێتەوە.</translation>
    </message>
    <message id="libraryFileSetAsideUnreadable">
        <source>The damaged part cannot be read, so nothing can be brought back now.</source>
        <translation>بەشە تێکچووەکە ناخوێنرێتەوە، بۆیە ئێستا هیچ شتێک ناگەڕێنرێتەوە.</translation>
    </message>
    <message id="libraryRestoreOffer">
        <source>Choose Restore to bring them back now, or Not now to leave the damaged part where it is.</source>
        <translation>«گەڕاندنەوە» هەڵبژێرە بۆ گەڕاندنەوەیان ئێستا، یان «ئێستا نا» بۆ ئەوەی بەشە تێکچووەکە لە شوێنی خۆی بمێنێتەوە.</translation>
    </message>
    <message id="libraryRestoreDone">
        <source>The restore is finished.</source>
        <translation>گەڕاندنەوە تەواو بوو.</translation>
    </message>
    <message id="libraryRestoreBooksBack">
        <source>Books brought back: %1.</source>
        <translation>ئەو کتێبانەی گەڕێنرانەوە: %1.</translation>
    </message>
    <message id="libraryRestoreRecordsBack">
        <source>Records brought back: %1.</source>
        <translation>ئەو تۆمارانەی گەڕێنرانەوە: %1.</translation>
    </message>
    <message id="libraryRestoreFailedMissing">
        <source>The damaged part set aside in %1 is no longer there, so it could not be restored.</source>
        <translation>بەشە تێکچووەکە کە لە %1 دانرابوو ئیتر بوونی نییە، بۆیە نەگەڕێنرایەوە.</translation>
    </message>
    <message id="libraryRestoreFailedUnreadable">
        <source>The damaged part set aside in %1 cannot be read, so it could not be restored. Nothing was lost.</source>
        <translation>بەشە تێکچووەکە کە لە %1 دانراوە ناخوێنرێتەوە، بۆیە نەگەڕێنرایەوە. هیچ شتێک ون نەبوو.</translation>
    </message>
    <message id="libraryRestoreFailedNotWritten">
        <source>The restore did not finish: the library file could not be written. Nothing was lost; the damaged part stays in %1.</source>
        <translation>گەڕاندنەوە تەواو نەبوو: نەتوانرا لە فایلی کتێبخانە بنووسرێت. هیچ شتێک ون نەبوو؛ بەشە تێکچووەکە لە %1 ماوەتەوە.</translation>
    </message>
    <message id="libraryRestoreFailedNotRepaired">
        <source>The records came back, but the category lists could not be brought up to date; they are put right at the next start.</source>
        <translation>تۆمارەکان گەڕێنرانەوە، بەڵام لیستی بەشەکان نوێ نەکرانەوە؛ لە دەستپێکردنی داهاتوودا ڕاست دەکرێنەوە.</translation>
    </message>
    <message id="catalogues">
        <source>Catalogues</source>
        <translation>کەتەلۆگەکان</translation>
    </message>
    <message id="catalogueOwn">
        <source>Qalmor Library catalogue</source>
        <translation>کەتەلۆگی کتێبخانەی قەڵەمۆر</translation>
    </message>
    <message id="catalogueAdd">
        <source>Add catalogue</source>
        <translation>زیادکردنی کەتەلۆگ</translation>
    </message>
    <message id="catalogueAddConfirm">
        <source>Add</source>
        <translation>زیادکردن</translation>
    </message>
    <message id="catalogueUrl">
        <source>Catalogue address (OPDS)</source>
        <translation>ناونیشانی کەتەلۆگ (OPDS)</translation>
    </message>
    <message id="catalogueName">
        <source>Name (optional)</source>
        <translation>ناو (ئارەزوومەندانە)</translation>
    </message>
    <message id="catalogueUserName">
        <source>User name (optional)</source>
        <translation>ناوی بەکارهێنەر (ئارەزوومەندانە)</translation>
    </message>
    <message id="cataloguePassword">
        <source>Password (optional)</source>
        <translation>وشەی نهێنی (ئارەزوومەندانە)</translation>
    </message>
    <message id="catalogueHasPassword">
        <source>password saved</source>
        <translation>وشەی نهێنی پاشەکەوت کراوە</translation>
    </message>
    <message id="catalogueRemove">
        <source>Remove</source>
        <translation>لابردن</translation>
    </message>
    <message id="catalogueUrlInvalid">
        <source>Enter an address that starts with http:// or https://.</source>
        <translation>ناونیشانێک بنووسە کە بە http:// یان https:// دەست پێ بکات.</translation>
    </message>
    <message id="cataloguePasswordNeedsHttps">
        <source>A user name and password are sent only over https, or to this computer.</source>
        <translation>ناوی بەکارهێنەر و وشەی نهێنی تەنها بە https یان بۆ ئەم کۆمپیوتەرە دەنێردرێن.</translation>
    </message>
    <message id="catalogueExists">
        <source>This catalogue is already in the list.</source>
        <translation>ئەم کەتەلۆگە پێشتر لە لیستەکەدایە.</translation>
    </message>
    <message id="catalogueSearchHint">
        <source>Search this catalogue</source>
        <translation>گەڕان لەم کەتەلۆگەدا</translation>
    </message>
    <message id="catalogueOpenFeed">
        <source>Open</source>
        <translation>کردنەوە</translation>
    </message>
    <message id="onlyPdfBooks">
        <source>Only PDF books can be read here</source>
        <translation>تەنها کتێبی PDF لێرە دەخوێنرێنەوە</translation>
    </message>
    <message id="alreadyInLibrary">
        <source>Already in your library</source>
        <translation>پێشتر لە کتێبخانەکەتدایە</translation>
    </message>
    <message id="moreAnnouncementsOne">
        <source>and one more announcement</source>
        <translation>و ڕاگەیاندنێکی تر</translation>
    </message>
    <message id="moreAnnouncements">
        <source>and %1 more announcements</source>
        <translation>و %1 ڕاگەیاندنی تر</translation>
    </message>
    <message id="findInBook">
        <source>Find in the book</source>
        <translation>گەڕان لە کتێبەکەدا</translation>
    </message>
    <message id="findPlaceholder">
        <source>Find in the book…</source>
        <translation>لە کتێبەکەدا بگەڕێ…</translation>
    </message>
    <message id="findHitOf">
        <source>%1 of %2</source>
        <translation>%1 لە %2</translation>
    </message>
    <message id="findMatches">
        <source>%1 matches</source>
        <translation>%1 ئەنجام</translation>
    </message>
    <message id="findPagesSearched">
        <source>pages searched: %1 / %2</source>
        <translation>ئەو پەڕانەی گەڕانیان تێدا کرا: %1 / %2</translation>
    </message>
    <message id="findNoMatches">
        <source>No matches</source>
        <translation>هیچ ئەنجامێک نییە</translation>
    </message>
    <message id="findNoText">
        <source>This book has no searchable text</source>
        <translation>ئەم کتێبە هیچ دەقێکی گەڕانپێکراوی تێدا نییە</translation>
    </message>
    <message id="findWholeWords">
        <source>Whole words</source>
        <translation>وشەی تەواو</translation>
    </message>
    <message id="findPrevious">
        <source>Previous match</source>
        <translation>ئەنجامی پێشوو</translation>
    </message>
    <message id="findNext">
        <source>Next match</source>
        <translation>ئەنجامی دواتر</translation>
    </message>
    <message id="findClose">
        <source>Close find</source>
        <translation>داخستنی گەڕان</translation>
    </message>
    <message id="contents">
        <source>Contents</source>
        <translation>ناوەڕۆک</translation>
    </message>
    <message id="noOutline">
        <source>This book has no table of contents</source>
        <translation>ئەم کتێبە پێڕستی ناوەڕۆکی نییە</translation>
    </message>
    <message id="thumbnails">
        <source>Page thumbnails</source>
        <translation>وێنە بچووکەکانی پەڕەکان</translation>
    </message>
    <message id="viewOptions">
        <source>View options</source>
        <translation>هەڵبژاردەکانی پیشاندان</translation>
    </message>
    <message id="fitWidth">
        <source>Fit width</source>
        <translation>گونجاندن لەگەڵ پانی</translation>
    </message>
    <message id="fitPage">
        <source>Fit page</source>
        <translation>گونجاندن لەگەڵ پەڕە</translation>
    </message>
    <message id="continueReading">
        <source>Continue where I stopped</source>
        <translation>بەردەوامبوون لەو شوێنەی وەستام</translation>
    </message>
    <message id="zoomPercent">
        <source>%1%</source>
        <translation>%1٪</translation>
    </message>
    <message id="internalLink">
        <source>Link within the book</source>
        <translation>بەستەرێک لەناو کتێبەکەدا</translation>
    </message>
    <message id="downloadFailedNotABook">
        <source>“%1” was not downloaded: the server did not send a PDF file.</source>
        <translation>نەتوانرا «%1» دابگیرێت: ڕاژەکار پەڕگەیەکی PDFی نەنارد.</translation>
    </message>
    <message id="downloadQueued">
        <source>Queued</source>
        <translation>لە ڕیزدایە</translation>
    </message>
    <message id="downloadPaused">
        <source>Paused</source>
        <translation>ڕاگیراوە</translation>
    </message>
    <message id="downloadRetrying">
        <source>Retrying in %1 s…</source>
        <translation>هەوڵدانەوە دوای %1 چرکە…</translation>
    </message>
    <message id="downloadFailedState">
        <source>Failed</source>
        <translation>سەرکەوتوو نەبوو</translation>
    </message>
    <message id="downloadAll">
        <source>Download all</source>
        <translation>داگرتنی هەموو</translation>
    </message>
    <message id="downloadAllProgress">
        <source>%1 of %2 books saved</source>
        <translation>%1 لە %2 کتێب پاشەکەوت کران</translation>
    </message>
    <message id="cancelAllDownloads">
        <source>Cancel all downloads</source>
        <translation>هەڵوەشاندنەوەی هەموو داگرتنەکان</translation>
    </message>
    <message id="downloadsPanelTitle">
        <source>Downloads</source>
        <translation>داگرتنەکان</translation>
    </message>
    <message id="closeDownloadsPanel">
        <source>Close downloads</source>
        <translation>داخستنی داگرتنەکان</translation>
    </message>
    <message id="downloadsEmpty">
        <source>No downloads</source>
        <translation>هیچ داگرتنێک نییە</translation>
    </message>
    <message id="pauseDownload">
        <source>Pause</source>
        <translation>ڕاگرتن</translation>
    </message>
    <message id="resumeDownload">
        <source>Continue</source>
        <translation>بەردەوامبوون</translation>
    </message>
    <message id="retryDownload">
        <source>Retry</source>
        <translation>دووبارە هەوڵدانەوە</translation>
    </message>
    <message id="dismissDownload">
        <source>Dismiss</source>
        <translation>لابردن لە لیست</translation>
    </message>
    <message id="downloadSizeOf">
        <source>%1 of %2</source>
        <translation>%1 لە %2</translation>
    </message>
    <message id="downloadSpeed">
        <source>%1/s</source>
        <translation>%1/چرکە</translation>
    </message>
    <message id="downloadMegabytes">
        <source>%1 MB</source>
        <translation>%1 مێگابایت</translation>
    </message>
    <message id="maxDownloadsSetting">
        <source>Downloads at once</source>
        <translation>ژمارەی داگرتن لە یەک کاتدا</translation>
    </message>
    <message id="resumeDownloadsSetting">
        <source>Continue downloads at start</source>
        <translation>بەردەوامبوونی داگرتنەکان لە کاتی دەستپێکردن</translation>
    </message>
    <message id="pageOutsideBook">
        <source>This book has pages 1 to %1.</source>
        <translation>پەڕەکانی ئەم پەرتووکە لە 1 تا %1ن.</translation>
    </message>
    <message id="readerBack">
        <source>Back</source>
        <translation>گەڕانەوە</translation>
    </message>
    <message id="moreActions">
        <source>More actions</source>
        <translation>کرداری زیاتر</translation>
    </message>
    <message id="previousPage">
        <source>Previous page</source>
        <translation>پەڕەی پێشوو</translation>
    </message>
    <message id="nextPage">
        <source>Next page</source>
        <translation>پەڕەی دواتر</translation>
    </message>
    <message id="sheetHandle">
        <source>Drag handle</source>
        <translation>دەستکی ڕاکێشان</translation>
    </message>
    <message id="shareFailed">
        <source>Could not share: no mail program is set up</source>
        <translation>نەتوانرا هاوبەش بکرێت: هیچ بەرنامەیەکی ئیمەیڵ ڕێک نەخراوە</translation>
    </message>
    <message id="howToAddBooks">
        <source>Books you download from the Books tab are kept here.</source>
        <translation>ئەو پەرتووکانەی لە بەشی پەرتووکەکان دایاندەگریت لێرە هەڵدەگیرێن.</translation>
    </message>
    <message id="pdfFilesFilter">
        <source>PDF files</source>
        <translation>پەڕگەکانی PDF</translation>
    </message>
    <message id="allFilesFilter">
        <source>All files</source>
        <translation>هەموو پەڕگەکان</translation>
    </message>
    <message id="saveButton">
        <source>Save</source>
        <translation>پاشەکەوتکردن</translation>
    </message>
    <message id="libraryEmpty">
        <source>Your library is empty</source>
        <translation>کتێبخانەکەت بەتاڵە</translation>
    </message>
    <message id="bookFileMissing">
        <source>File missing: tap to download it again</source>
        <translation>پەڕگەکە نەماوە: کرتە بکە بۆ دابەزاندنەوەی</translation>
    </message>
    <message id="bookFileMissingQuestion">
        <source>This book's file is no longer on this computer. Download it again, or remove the book from your library?</source>
        <translation>پەڕگەی ئەم پەرتووکە چیتر لەسەر ئەم کۆمپیوتەرە نییە. دەتەوێت دووبارە دایبەزێنیتەوە، یان پەرتووکەکە لە کتێبخانەکەت لاببەیت؟</translation>
    </message>
    <message id="bookFileMissingRemoveQuestion">
        <source>This book's file is no longer on this computer. Remove the book from your library?</source>
        <translation>پەڕگەی ئەم پەرتووکە چیتر لەسەر ئەم کۆمپیوتەرە نییە. پەرتووکەکە لە کتێبخانەکەت لاببەیت؟</translation>
    </message>
    <message id="removeFromLibrary">
        <source>Remove</source>
        <translation>لابردن</translation>
    </message>
    <message id="downloadAgain">
        <source>Download again</source>
        <translation>دابەزاندنەوە</translation>
    </message>
    <message id="downloadingAgain">
        <source>Downloading the book again…</source>
        <translation>پەرتووکەکە دووبارە دادەبەزێندرێت…</translation>
    </message>
    <message id="themeRow">
        <source>Theme</source>
        <translation>ڕووکار</translation>
    </message>
    <message id="bookArriving">
        <source>The book is downloading</source>
        <translation>کتێبەکە دادەبەزێت</translation>
    </message>
    <message id="cataloguePasswordSessionOnly">
        <source>No password store answers on this computer: passwords are kept only until the program closes and will be asked for again.</source>
        <translation>لەم کۆمپیوتەرەدا هیچ کۆگایەکی وشەی نهێنی وەڵام ناداتەوە: وشە نهێنییەکان تەنها تا داخستنی بەرنامەکە دەمێننەوە و دووبارە داوا دەکرێنەوە.</translation>
    </message>
    <message id="cataloguePasswordNeeded">
        <source>password needed</source>
        <translation>وشەی نهێنی پێویستە</translation>
    </message>
    <message id="catalogueEnterPassword">
        <source>Enter password</source>
        <translation>وشەی نهێنی بنووسە</translation>
    </message>
    <message id="cataloguePasswordConfirm">
        <source>Save</source>
        <translation>پاشەکەوتکردن</translation>
    </message>
</context>
</TS>
