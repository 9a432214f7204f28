#pragma once

#include "platform/boxmap.h"

#include <QString>
#include <QVariant>

#include <optional>

// One book record of the box `mybooks`, read into named fields. Every field but
// the key may be absent: books added from the reader carry only title, url,
// path and savedAt, and older or damaged records may lack more.
struct SavedBook {
    // The record's field names, as stored.
    static inline const QString titleField = QStringLiteral("title");
    static inline const QString urlField = QStringLiteral("url");
    static inline const QString categoryField = QStringLiteral("category");
    static inline const QString category2Field = QStringLiteral("category2");
    static inline const QString pathField = QStringLiteral("path");
    static inline const QString authorField = QStringLiteral("author");
    static inline const QString deathDateField = QStringLiteral("deathDate");
    static inline const QString savedAtField = QStringLiteral("savedAt");
    static inline const QString favoriteField = QStringLiteral("favorite");

    QString key;  // the book key: the catalogue id as decimal text
    std::optional<QString> title;
    std::optional<QString> url;
    std::optional<QString> category;
    std::optional<QString> category2;
    std::optional<QString> path;
    std::optional<QString> author;
    std::optional<QString> deathDate;
    std::optional<QString> savedAtText;  // as stored
    // savedAtText read leniently, as milliseconds of local wall-clock time
    // since 1970-01-01T00:00 (no zone: the records carry none); absent when
    // missing or unreadable. Orders saves the way their local times read.
    std::optional<qint64> savedAtMsecs;
    // The stored mark; `favorite` counts only when it is the boolean true.
    std::optional<bool> favoriteMark;

    bool isFavorite() const { return favoriteMark.value_or(false); }
    bool operator==(const SavedBook &) const = default;

    // A record read from the box: nullopt for a value that is not a map. Text
    // fields that hold something other than text are read as absent.
    static std::optional<SavedBook> fromRecord(const QString &key, const QVariant &value);

    // The record to store: the fields that are present, in the stored order.
    BoxMap toRecord() const;

    // Milliseconds of local wall-clock time since 1970 from the stored text:
    // YYYY-MM-DDTHH:MM:SS with an optional fraction of any number of digits,
    // or YYYY-MM-DD alone; nullopt when unreadable (including impossible dates).
    static std::optional<qint64> parseSavedAt(const QString &text);

    // The two lines of the book's card: "title:author(deathDate)" (no
    // parentheses when the death date is "0"; only the title for a record with
    // neither author nor death date) and `savedPrefix` followed by the date
    // part of savedAt, or "—" without one.
    // With `isolatePieces`, the title, author and date each sit in a Unicode isolate
    // (OutsideText::isolated), as the cards show them.
    QString cardTitle(bool isolatePieces = false) const;
    QString cardSubtitle(const QString &savedPrefix) const;
};
