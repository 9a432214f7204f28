<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="myLibrary">
        <source>My Library</source>
        <translation>My Library</translation>
    </message>
    <message id="books">
        <source>Books</source>
        <translation>Books</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="settings">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="appStatus">
        <source>App status</source>
        <translation>App status</translation>
    </message>
    <message id="themeSystem">
        <source>System</source>
        <translation>System</translation>
    </message>
    <message id="themeDark">
        <source>Dark</source>
        <translation>Dark</translation>
    </message>
    <message id="themeLight">
        <source>Light</source>
        <translation>Light</translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message id="noData">
        <source>No Data</source>
        <translation>No Data</translation>
    </message>
    <message id="serverError">
        <source>Server error</source>
        <translation>Server error</translation>
    </message>
    <message id="tryAgain">
        <source>Try Again</source>
        <translation>Try Again</translation>
    </message>
    <message id="pageLoadFailed">
        <source>The next page could not be loaded.</source>
        <translation>The next page could not be loaded.</translation>
    </message>
    <message id="noResults">
        <source>No results</source>
        <translation>No results</translation>
    </message>
    <message id="noResultsHint">
        <source>Try another word or change the filters.</source>
        <translation>Try another word or change the filters.</translation>
    </message>
    <message id="failedToLoadCategories">
        <source>Failed to load categories</source>
        <translation>Failed to load categories</translation>
    </message>
    <message id="checkConnectionHint">
        <source>Check your connection and try again.</source>
        <translation>Check your connection and try again.</translation>
    </message>
    <message id="searchInBooksHint">
        <source>Search in books…</source>
        <translation>Search in books…</translation>
    </message>
    <message id="searchInCategoryHint">
        <source>Search In Category…</source>
        <translation>Search In Category…</translation>
    </message>
    <message id="sortNewest">
        <source>Newest</source>
        <translation>Newest</translation>
    </message>
    <message id="sortAlphabetically">
        <source>Alphabetically</source>
        <translation>Alphabetically</translation>
    </message>
    <message id="sortMostBooks">
        <source>Most Books</source>
        <translation>Most Books</translation>
    </message>
    <message id="sortLeast">
        <source>Least</source>
        <translation>Least</translation>
    </message>
    <message id="favorite">
        <source>Favorite</source>
        <translation>Favorite</translation>
    </message>
    <message id="category">
        <source>Category</source>
        <translation>Category</translation>
    </message>
    <message id="untitled">
        <source>Untitled</source>
        <translation>Untitled</translation>
    </message>
    <message id="numberOfBooks">
        <source>Number of Book:</source>
        <translation>Number of books:</translation>
    </message>
    <message id="numberOfCategories">
        <source>Number of Category:</source>
        <translation>Number of categories:</translation>
    </message>
    <message id="noBooksInCategory">
        <source>No books in this category</source>
        <translation>No books in this category</translation>
    </message>
    <message id="noBooksInCategoryHint">
        <source>Any PDF you add later will appear here.</source>
        <translation>Any PDF you add later will appear here.</translation>
    </message>
    <message id="savedPrefix">
        <source>Saved • </source>
        <translation>Saved • </translation>
    </message>
    <message id="bookDeleted">
        <source>Book deleted</source>
        <translation>Book deleted</translation>
    </message>
    <message id="fileMissingRecordRemoved">
        <source>File not found; the record will be removed.</source>
        <translation>File not found; the record will be removed.</translation>
    </message>
    <message id="deleteConfirmationTitle">
        <source>Delete Confirmation</source>
        <translation>Delete Confirmation</translation>
    </message>
    <message id="deleteBookQuestion">
        <source>Do you want to permanently delete this book?</source>
        <translation>Do you want to permanently delete this book?</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="delete">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="pageOf">
        <source>Page %1 / %2</source>
        <translation>Page %1 / %2</translation>
    </message>
    <message id="goToPageHint">
        <source>Go to page…</source>
        <translation>Go to page…</translation>
    </message>
    <message id="savePage">
        <source>Save page</source>
        <translation>Save page</translation>
    </message>
    <message id="openInBrowser">
        <source>Open in browser</source>
        <translation>Open in browser</translation>
    </message>
    <message id="share">
        <source>Share</source>
        <translation>Share</translation>
    </message>
    <message id="addToMyLibrary">
        <source>Add to my library</source>
        <translation>Add to my library</translation>
    </message>
    <message id="downloadPdf">
        <source>Download PDF</source>
        <translation>Download PDF</translation>
    </message>
    <message id="tapForVerticalScroll">
        <source>Tap for vertical scroll</source>
        <translation>Tap for vertical scroll</translation>
    </message>
    <message id="tapForHorizontalScroll">
        <source>Tap for horizontal scroll</source>
        <translation>Tap for horizontal scroll</translation>
    </message>
    <message id="tapToEnableRtl">
        <source>Tap to enable RTL</source>
        <translation>Tap to enable RTL</translation>
    </message>
    <message id="tapToDisableRtl">
        <source>Tap to disable RTL</source>
        <translation>Tap to disable RTL</translation>
    </message>
    <message id="landscapeSwipeHint">
        <source>In landscape mode: swipe right = next page</source>
        <translation>In landscape mode: swipe right = next page</translation>
    </message>
    <message id="tapForLightMode">
        <source>Tap for light mode</source>
        <translation>Tap for light mode</translation>
    </message>
    <message id="tapForDarkMode">
        <source>Tap for dark mode</source>
        <translation>Tap for dark mode</translation>
    </message>
    <message id="goToPageTitle">
        <source>Go to page</source>
        <translation>Go to page</translation>
    </message>
    <message id="pageRangeHint">
        <source>1 - %1</source>
        <translation>1 - %1</translation>
    </message>
    <message id="cancelGoTo">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="go">
        <source>Go</source>
        <translation>Go</translation>
    </message>
    <message id="cancelled">
        <source>Cancelled</source>
        <translation>Cancelled</translation>
    </message>
    <message id="savedIn">
        <source>Saved in %1</source>
        <translation>Saved in %1</translation>
    </message>
    <message id="failedToSave">
        <source>Failed to save:</source>
        <translation>Failed to save:</translation>
    </message>
    <message id="bookAddedToLibrary">
        <source>The book has been added to my library</source>
        <translation>The book has been added to my library</translation>
    </message>
    <message id="failedToAdd">
        <source>Failed to add</source>
        <translation>Failed to add</translation>
    </message>
    <message id="failedToOpenLink">
        <source>Failed to open the link in the browser</source>
        <translation>Failed to open the link in the browser</translation>
    </message>
    <message id="pageSaved">
        <source>Page saved</source>
        <translation>Page saved</translation>
    </message>
    <message id="failedToOpenFile">
        <source>Failed to open file</source>
        <translation>Failed to open file</translation>
    </message>
    <message id="fileDownloadFailed">
        <source>File download failed: %1</source>
        <translation>File download failed: %1</translation>
    </message>
    <message id="downloadFailedConnection">
        <source>“%1” was not downloaded: the connection to the server was lost.</source>
        <translation>“%1” was not downloaded: the connection to the server was lost.</translation>
    </message>
    <message id="downloadFailedNoAnswer">
        <source>“%1” was not downloaded: the server stopped answering.</source>
        <translation>“%1” was not downloaded: the server stopped answering.</translation>
    </message>
    <message id="downloadFailedServer">
        <source>“%1” was not downloaded: the server did not send the file.</source>
        <translation>“%1” was not downloaded: the server did not send the file.</translation>
    </message>
    <message id="downloadFailedTooLarge">
        <source>“%1” was not downloaded: the file is larger than the download limit.</source>
        <translation>“%1” was not downloaded: the file is larger than the download limit.</translation>
    </message>
    <message id="downloadFailedDiskFull">
        <source>“%1” was not downloaded: there is not enough free space on the disk.</source>
        <translation>“%1” was not downloaded: there is not enough free space on the disk.</translation>
    </message>
    <message id="downloadFailedNotWritable">
        <source>“%1” was not downloaded: the file could not be saved in the documents folder.</source>
        <translation>“%1” was not downloaded: the file could not be saved in the documents folder.</translation>
    </message>
    <message id="fileNotFound">
        <source>File not found</source>
        <translation>File not found</translation>
    </message>
    <message id="startupFailedTitle">
        <source>Qalmor Library cannot start</source>
        <translation>Qalmor Library cannot start</translation>
    </message>
    <message id="startupAlreadyOpen">
        <source>Qalmor Library is already open in another window. Switch to that window, or close it and start the program again.</source>
        <translation>Qalmor Library is already open in another window. Switch to that window, or close it and start the program again.</translation>
    </message>
    <message id="startupFolderUnusable">
        <source>The folder that holds your library, %1, cannot be used. Check that it exists and that you are allowed to change it, then start the program again.</source>
        <translation>The folder that holds your library, %1, cannot be used. Check that it exists and that you are allowed to change it, then start the program again.</translation>
    </message>
    <message id="startupFileUnreadable">
        <source>Your library file %1 in %2 cannot be read; it may be damaged. Nothing was changed. Move that file to another folder to keep it, then start the program again: it will start without what that file held.</source>
        <translation>Your library file %1 in %2 cannot be read; it may be damaged. Nothing was changed. Move that file to another folder to keep it, then start the program again: it will start without what that file held.</translation>
    </message>
    <message id="technicalDetails">
        <source>Technical details</source>
        <translation>Technical details</translation>
    </message>
    <message id="close">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="libraryFileRecoveredTitle">
        <source>Library file damaged</source>
        <translation>Library file damaged</translation>
    </message>
    <message id="libraryFileRecovered">
        <source>Part of the library file “%1” was damaged. Everything before the damage is kept; the damaged part was set aside in %2.</source>
        <translation>Part of the library file “%1” was damaged. Everything before the damage is kept; the damaged part was set aside in %2.</translation>
    </message>
    <message id="restore">
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message id="notNow">
        <source>Not now</source>
        <translation>Not now</translation>
    </message>
    <message id="libraryFileSetAsideBooks">
        <source>Books set aside that can be brought back: %1.</source>
        <translation>Books set aside that can be brought back: %1.</translation>
    </message>
    <message id="libraryFileSetAsideRecords">
        <source>Records set aside that can be brought back: %1.</source>
        <translation>Records set aside that can be brought back: %1.</translation>
    </message>
    <message id="libraryFileNothingReadable">
        <source>Nothing readable was found in the damaged part, so there is nothing to bring back.</source>
        <translation>Nothing readable was found in the damaged part, so there is nothing to bring back.</translation>
    </message>
    <message id="libraryFileSetAsideUnreadable">
        <source>The damaged part cannot be read, so nothing can be brought back now.</source>
        <translation>The damaged part cannot be read, so nothing can be brought back now.</translation>
    </message>
    <message id="libraryRestoreOffer">
        <source>Choose Restore to bring them back now, or Not now to leave the damaged part where it is.</source>
        <translation>Choose Restore to bring them back now, or Not now to leave the damaged part where it is.</translation>
    </message>
    <message id="libraryRestoreDone">
        <source>The restore is finished.</source>
        <translation>The restore is finished.</translation>
    </message>
    <message id="libraryRestoreBooksBack">
        <source>Books brought back: %1.</source>
        <translation>Books brought back: %1.</translation>
    </message>
    <message id="libraryRestoreRecordsBack">
        <source>Records brought back: %1.</source>
        <translation>Records brought back: %1.</translation>
    </message>
    <message id="libraryRestoreFailedMissing">
        <source>The damaged part set aside in %1 is no longer there, so it could not be restored.</source>
        <translation>The damaged part set aside in %1 is no longer there, so it could not be restored.</translation>
    </message>
    <message id="libraryRestoreFailedUnreadable">
        <source>The damaged part set aside in %1 cannot be read, so it could not be restored. Nothing was lost.</source>
        <translation>The damaged part set aside in %1 cannot be read, so it could not be restored. Nothing was lost.</translation>
    </message>
    <message id="libraryRestoreFailedNotWritten">
        <source>The restore did not finish: the library file could not be written. Nothing was lost; the damaged part stays in %1.</source>
        <translation>The restore did not finish: the library file could not be written. Nothing was lost; the damaged part stays in %1.</translation>
    </message>
    <message id="libraryRestoreFailedNotRepaired">
        <source>The records came back, but the category lists could not be brought up to date; they are put right at the next start.</source>
        <translation>The records came back, but the category lists could not be brought up to date; they are put right at the next start.</translation>
    </message>
    <message id="catalogues">
        <source>Catalogues</source>
        <translation>Catalogues</translation>
    </message>
    <message id="catalogueOwn">
        <source>Qalmor Library catalogue</source>
        <translation>Qalmor Library catalogue</translation>
    </message>
    <message id="catalogueAdd">
        <source>Add catalogue</source>
        <translation>Add catalogue</translation>
    </message>
    <message id="catalogueAddConfirm">
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message id="catalogueUrl">
        <source>Catalogue address (OPDS)</source>
        <translation>Catalogue address (OPDS)</translation>
    </message>
    <message id="catalogueName">
        <source>Name (optional)</source>
        <translation>Name (optional)</translation>
    </message>
    <message id="catalogueUserName">
        <source>User name (optional)</source>
        <translation>User name (optional)</translation>
    </message>
    <message id="cataloguePassword">
        <source>Password (optional)</source>
        <translation>Password (optional)</translation>
    </message>
    <message id="catalogueHasPassword">
        <source>password saved</source>
        <translation>password saved</translation>
    </message>
    <message id="catalogueRemove">
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message id="catalogueUrlInvalid">
        <source>Enter an address that starts with http:// or https://.</source>
        <translation>Enter an address that starts with http:// or https://.</translation>
    </message>
    <message id="cataloguePasswordNeedsHttps">
        <source>A user name and password are sent only over https, or to this computer.</source>
        <translation>A user name and password are sent only over https, or to this computer.</translation>
    </message>
    <message id="catalogueExists">
        <source>This catalogue is already in the list.</source>
        <translation>This catalogue is already in the list.</translation>
    </message>
    <message id="catalogueSearchHint">
        <source>Search this catalogue</source>
        <translation>Search this catalogue</translation>
    </message>
    <message id="catalogueOpenFeed">
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message id="onlyPdfBooks">
        <source>Only PDF books can be read here</source>
        <translation>Only PDF books can be read here</translation>
    </message>
    <message id="alreadyInLibrary">
        <source>Already in your library</source>
        <translation>Already in your library</translation>
    </message>
    <message id="moreAnnouncementsOne">
        <source>and one more announcement</source>
        <translation>and one more announcement</translation>
    </message>
    <message id="moreAnnouncements">
        <source>and %1 more announcements</source>
        <translation>and %1 more announcements</translation>
    </message>
    <message id="findInBook">
        <source>Find in the book</source>
        <translation>Find in the book</translation>
    </message>
    <message id="findPlaceholder">
        <source>Find in the book…</source>
        <translation>Find in the book…</translation>
    </message>
    <message id="findHitOf">
        <source>%1 of %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message id="findMatches">
        <source>%1 matches</source>
        <translation>%1 matches</translation>
    </message>
    <message id="findPagesSearched">
        <source>pages searched: %1 / %2</source>
        <translation>pages searched: %1 / %2</translation>
    </message>
    <message id="findNoMatches">
        <source>No matches</source>
        <translation>No matches</translation>
    </message>
    <message id="findNoText">
        <source>This book has no searchable text</source>
        <translation>This book has no searchable text</translation>
    </message>
    <message id="findWholeWords">
        <source>Whole words</source>
        <translation>Whole words</translation>
    </message>
    <message id="findPrevious">
        <source>Previous match</source>
        <translation>Previous match</translation>
    </message>
    <message id="findNext">
        <source>Next match</source>
        <translation>Next match</translation>
    </message>
    <message id="findClose">
        <source>Close find</source>
        <translation>Close find</translation>
    </message>
    <message id="contents">
        <source>Contents</source>
        <translation>Contents</translation>
    </message>
    <message id="noOutline">
        <source>This book has no table of contents</source>
        <translation>This book has no table of contents</translation>
    </message>
    <message id="thumbnails">
        <source>Page thumbnails</source>
        <translation>Page thumbnails</translation>
    </message>
    <message id="viewOptions">
        <source>View options</source>
        <translation>View options</translation>
    </message>
    <message id="fitWidth">
        <source>Fit width</source>
        <translation>Fit width</translation>
    </message>
    <message id="fitPage">
        <source>Fit page</source>
        <translation>Fit page</translation>
    </message>
    <message id="continueReading">
        <source>Continue where I stopped</source>
        <translation>Continue where I stopped</translation>
    </message>
    <message id="zoomPercent">
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message id="internalLink">
        <source>Link within the book</source>
        <translation>Link within the book</translation>
    </message>
    <message id="downloadFailedNotABook">
        <source>“%1” was not downloaded: the server did not send a PDF file.</source>
        <translation>“%1” was not downloaded: the server did not send a PDF file.</translation>
    </message>
    <message id="downloadQueued">
        <source>Queued</source>
        <translation>Queued</translation>
    </message>
    <message id="downloadPaused">
        <source>Paused</source>
        <translation>Paused</translation>
    </message>
    <message id="downloadRetrying">
        <source>Retrying in %1 s…</source>
        <translation>Retrying in %1 s…</translation>
    </message>
    <message id="downloadFailedState">
        <source>Failed</source>
        <translation>Failed</translation>
    </message>
    <message id="downloadAll">
        <source>Download all</source>
        <translation>Download all</translation>
    </message>
    <message id="downloadAllProgress">
        <source>%1 of %2 books saved</source>
        <translation>%1 of %2 books saved</translation>
    </message>
    <message id="cancelAllDownloads">
        <source>Cancel all downloads</source>
        <translation>Cancel all downloads</translation>
    </message>
    <message id="downloadsPanelTitle">
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message id="closeDownloadsPanel">
        <source>Close downloads</source>
        <translation>Close downloads</translation>
    </message>
    <message id="downloadsEmpty">
        <source>No downloads</source>
        <translation>No downloads</translation>
    </message>
    <message id="pauseDownload">
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message id="resumeDownload">
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message id="retryDownload">
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message id="dismissDownload">
        <source>Dismiss</source>
        <translation>Dismiss</translation>
    </message>
    <message id="downloadSizeOf">
        <source>%1 of %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message id="downloadSpeed">
        <source>%1/s</source>
        <translation>%1/s</translation>
    </message>
    <message id="downloadMegabytes">
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message id="maxDownloadsSetting">
        <source>Downloads at once</source>
        <translation>Downloads at once</translation>
    </message>
    <message id="resumeDownloadsSetting">
        <source>Continue downloads at start</source>
        <translation>Continue downloads at start</translation>
    </message>
    <message id="pageOutsideBook">
        <source>This book has pages 1 to %1.</source>
        <translation>This book has pages 1 to %1.</translation>
    </message>
    <message id="readerBack">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="moreActions">
        <source>More actions</source>
        <translation>More actions</translation>
    </message>
    <message id="previousPage">
        <source>Previous page</source>
        <translation>Previous page</translation>
    </message>
    <message id="nextPage">
        <source>Next page</source>
        <translation>Next page</translation>
    </message>
    <message id="sheetHandle">
        <source>Drag handle</source>
        <translation>Drag handle</translation>
    </message>
    <message id="shareFailed">
        <source>Could not share: no mail program is set up</source>
        <translation>Could not share: no mail program is set up</translation>
    </message>
    <message id="howToAddBooks">
        <source>Books you download from the Books tab are kept here.</source>
        <translation>Books you download from the Books tab are kept here.</translation>
    </message>
    <message id="pdfFilesFilter">
        <source>PDF files</source>
        <translation>PDF files</translation>
    </message>
    <message id="allFilesFilter">
        <source>All files</source>
        <translation>All files</translation>
    </message>
    <message id="saveButton">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="libraryEmpty">
        <source>Your library is empty</source>
        <translation>Your library is empty</translation>
    </message>
    <message id="bookFileMissing">
        <source>File missing: tap to download it again</source>
        <translation>File missing: tap to download it again</translation>
    </message>
    <message id="bookFileMissingQuestion">
        <source>This book's file is no longer on this computer. Download it again, or remove the book from your library?</source>
        <translation>This book's file is no longer on this computer. Download it again, or remove the book from your library?</translation>
    </message>
    <message id="bookFileMissingRemoveQuestion">
        <source>This book's file is no longer on this computer. Remove the book from your library?</source>
        <translation>This book's file is no longer on this computer. Remove the book from your library?</translation>
    </message>
    <message id="removeFromLibrary">
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message id="downloadAgain">
        <source>Download again</source>
        <translation>Download again</translation>
    </message>
    <message id="downloadingAgain">
        <source>Downloading the book again…</source>
        <translation>Downloading the book again…</translation>
    </message>
    <message id="themeRow">
        <source>Theme</source>
        <translation>Theme</translation>
    </message>
    <message id="bookArriving">
        <source>The book is downloading</source>
        <translation>The book is downloading</translation>
    </message>
    <message id="cataloguePasswordSessionOnly">
        <source>No password store answers on this computer: passwords are kept only until the program closes and will be asked for again.</source>
        <translation>No password store answers on this computer: passwords are kept only until the program closes and will be asked for again.</translation>
    </message>
    <message id="cataloguePasswordNeeded">
        <source>password needed</source>
        <translation>password needed</translation>
    </message>
    <message id="catalogueEnterPassword">
        <source>Enter password</source>
        <translation>Enter password</translation>
    </message>
    <message id="cataloguePasswordConfirm">
        <source>Save</source>
        <translation>Save</translation>
    </message>
</context>
</TS>
