#pragma once

class CategoryNameLookup;
class DownloadManager;

// Books downloaded from the search tab come with their category and
// subcategory ids as labels; this has the download manager file them under the
// catalogue's names for those ids instead (the ids stay where no name is found).
void installCategoryNameResolver(DownloadManager &manager, CategoryNameLookup &lookup);
