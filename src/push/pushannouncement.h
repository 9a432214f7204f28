#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// An announcement from the library's operator, read from the payload of a push message:
//
//   {"notification": {"title": "…", "body": "…"}, "data": {…}}
//
// Only a payload of valid UTF-8 JSON whose notification part has a non-empty text title and a
// non-empty text body is an announcement; everything else is dropped with a reason. Other parts
// of the message ("data" and anything else) are not used.
struct PushAnnouncement {
    // Bounds on outside input: a larger payload is dropped unread; a longer title or body is cut
    // at a character boundary and ends with "…".
    static constexpr qsizetype maxPayloadBytes = 16 * 1024;
    static constexpr qsizetype maxTitleLength = 120;  // UTF-16 code units
    static constexpr qsizetype maxBodyLength = 1000;  // UTF-16 code units

    QString title;
    QString body;

    // The announcement in the payload, or nothing with the reason in *whyNot.
    static std::optional<PushAnnouncement> fromPayload(const QByteArray &payload, QString *whyNot = nullptr);
};
