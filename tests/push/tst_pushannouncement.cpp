/*
 * Tests how a raw push payload becomes an announcement and how text is escaped before it reaches a
 * desktop notification. PushAnnouncement::fromPayload returns an empty optional, and fills the
 * reason string when one is given, unless the payload is within maxPayloadBytes, is valid UTF-8
 * throughout, and is a JSON object whose "notification" object holds a non-empty string title and
 * body. Accepted texts longer than maxTitleLength or maxBodyLength are cut to exactly that length,
 * end with an ellipsis and never split a surrogate pair. DesktopNotifier::escapeMarkup turns
 * markup characters into entities and leaves the rest alone.
 */
#include "push/desktopnotifier.h"
#include "push/pushannouncement.h"

#include <QtTest>

class TestPushAnnouncement : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a payload, whether it must yield an announcement, and the expected title and
    // body; rejected rows carry empty strings that are never compared.
    void readsPayloads_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");

        QTest::newRow("title and body, data aside")
            << QByteArray(R"({"notification":{"title":"New collection","body":"Poetry"},"data":{"id":7}})")
            << true << "New collection" << "Poetry";
        QTest::newRow("Arabic texts")
            << QByteArray(R"({"notification":{"title":"مجموعة جديدة","body":"شعر العصر العباسي"}})")
            << true << QStringLiteral("مجموعة جديدة") << QStringLiteral("شعر العصر العباسي");
        QTest::newRow("JSON escapes") << QByteArray("{\"notification\":{\"title\":\"a\\\"b\",\"body\":\"\\u00e9\\n\"}}")
                                      << true << "a\"b" << QStringLiteral("é\n");
        QTest::newRow("body only") << QByteArray(R"({"notification":{"body":"b"}})") << false << "" << "";
        QTest::newRow("title only") << QByteArray(R"({"notification":{"title":"t"}})") << false << "" << "";
        QTest::newRow("data only") << QByteArray(R"({"data":{"title":"t","body":"b"}})") << false << "" << "";
        QTest::newRow("empty title") << QByteArray(R"({"notification":{"title":"","body":"b"}})") << false << "" << "";
        QTest::newRow("empty body") << QByteArray(R"({"notification":{"title":"t","body":""}})") << false << "" << "";
        QTest::newRow("title a number") << QByteArray(R"({"notification":{"title":5,"body":"b"}})") << false << "" << "";
        QTest::newRow("body null") << QByteArray(R"({"notification":{"title":"t","body":null}})") << false << "" << "";
        QTest::newRow("notification a text") << QByteArray(R"({"notification":"t"})") << false << "" << "";
        QTest::newRow("array") << QByteArray(R"([{"notification":{"title":"t","body":"b"}}])") << false << "" << "";
        QTest::newRow("not JSON") << QByteArray("New collection: poetry") << false << "" << "";
        QTest::newRow("empty payload") << QByteArray() << false << "" << "";
        QTest::newRow("truncated JSON") << QByteArray(R"({"notification":{"title":"t","body":"b")") << false << "" << "";
        // A 0xff byte can never occur in UTF-8, so the whole payload is refused even though the
        // rest of it is well formed.
        QTest::newRow("invalid UTF-8 in a text")
            << QByteArray("{\"notification\":{\"title\":\"t\xff\",\"body\":\"b\"}}") << false << "" << "";
        // The JSON object itself is complete; a lone lead byte after it still causes rejection, so
        // the whole payload must be valid UTF-8, not only the part the parser reads.
        QTest::newRow("UTF-8 cut in the middle of a character")
            << QByteArray("{\"notification\":{\"title\":\"t\",\"body\":\"b\"}} \xd8") << false << "" << "";
        // The row's three bytes encode a surrogate, which strict UTF-8 forbids, so the payload is
        // refused.
        QTest::newRow("UTF-16 surrogate encoded in UTF-8")
            << QByteArray("{\"notification\":{\"title\":\"\xed\xa0\x80\",\"body\":\"b\"}}") << false << "" << "";

        // The filler is maxPayloadBytes spaces. Cut with left() to exactly maxPayloadBytes, the
        // payload ends in trailing spaces, which JSON allows, and is accepted; uncut, it is longer
        // than the limit by the length of atLimit and is refused. So the limit is inclusive.
        const QByteArray filler(PushAnnouncement::maxPayloadBytes, ' ');
        const QByteArray atLimit = R"({"notification":{"title":"t","body":"b"}})";
        QTest::newRow("payload at the limit") << (atLimit + filler).left(PushAnnouncement::maxPayloadBytes)
                                              << true << "t" << "b";
        QTest::newRow("payload over the limit") << atLimit + filler << false << "" << "";
    }

    void readsPayloads()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, shown);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QString whyNot;
        // On failure whyNot receives the reason; on success it is not checked.
        const std::optional<PushAnnouncement> announcement = PushAnnouncement::fromPayload(payload, &whyNot);
        QCOMPARE(announcement.has_value(), shown);
        if (shown) {
            QCOMPARE(announcement->title, title);
            QCOMPARE(announcement->body, body);
        } else {
            QVERIFY(!whyNot.isEmpty());  // the reason reaches the log
        }
    }

    // 500 and 5000 characters are expected to exceed both limits: each text comes back exactly at
    // its limit with U+2026 as its last character, so the ellipsis takes one of the limit's
    // places.
    void longTextsAreCutWithAnEllipsis()
    {
        const QString longTitle(500, QLatin1Char('t'));
        const QString longBody(5000, QLatin1Char('b'));
        const QByteArray payload = QStringLiteral(R"({"notification":{"title":"%1","body":"%2"}})")
                                       .arg(longTitle, longBody).toUtf8();
        const auto announcement = PushAnnouncement::fromPayload(payload);
        QVERIFY(announcement);
        QCOMPARE(announcement->title.size(), PushAnnouncement::maxTitleLength);
        QVERIFY(announcement->title.endsWith(QChar(0x2026)));
        QCOMPARE(announcement->title.left(10), longTitle.left(10));
        QCOMPARE(announcement->body.size(), PushAnnouncement::maxBodyLength);
        QVERIFY(announcement->body.endsWith(QChar(0x2026)));

        // Characters outside the BMP are two code units: never cut between them.
        QString emoji;
        // Each book emoji is one code point outside the BMP, so 100 of them make 200 UTF-16 code
        // units.
        for (int i = 0; i < 100; ++i)
            emoji += QString::fromUcs4(U"\U0001F4DA");
        const auto cut = PushAnnouncement::fromPayload(
            QStringLiteral(R"({"notification":{"title":"%1","body":"b"}})").arg(emoji).toUtf8());
        QVERIFY(cut);
        QVERIFY(cut->title.size() <= PushAnnouncement::maxTitleLength);
        // The character just before the ellipsis must not be a high surrogate, or the cut would
        // have left half a pair.
        QVERIFY(!cut->title.at(cut->title.size() - 2).isHighSurrogate());
        // Without the ellipsis, the text is all emoji, so its code point count times two equals
        // its code unit count only if every pair is whole.
        QVERIFY(cut->title.chopped(1).toUcs4().size() * 2 == cut->title.chopped(1).size());
    }

    // Only <, > and & change; quotes pass through as they are, and an entity already in the text
    // is escaped again, so &amp; becomes &amp;amp;.
    void markupCharactersAreEscaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "New books" << "New books";
        QTest::newRow("tags") << "<b>bold</b>" << "&lt;b&gt;bold&lt;/b&gt;";
        QTest::newRow("ampersand and entity") << "A & B &amp;" << "A &amp; B &amp;amp;";
        QTest::newRow("link") << "<a href=\"http://x\">x</a>" << "&lt;a href=\"http://x\"&gt;x&lt;/a&gt;";
        QTest::newRow("image") << "<img src=\"file:///etc/passwd\"/>" << "&lt;img src=\"file:///etc/passwd\"/&gt;";
        QTest::newRow("Arabic") << QStringLiteral("كتب < جديدة") << QStringLiteral("كتب &lt; جديدة");
    }

    void markupCharactersAreEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(DesktopNotifier::escapeMarkup(text), escaped);
    }
};

QTEST_GUILESS_MAIN(TestPushAnnouncement)
#include "tst_pushannouncement.moc"
