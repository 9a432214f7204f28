#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Removes the partial files (FileDownloader::isPartialFileName) that interrupted downloads left
// in `folder`, except those in `keep` (absolute paths of partial files a listed download still
// owns). No other file is touched. Returns how many were removed; failures go to `errors`.
int removeStrayPartialFiles(const QString &folder, const QSet<QString> &keep, QStringList *errors);
