/*
 * Checks BookFileName's two builders against expected names: fromTitle turns a title into a ".pdf"
 * file name, and withKey adds "_" and a key to it. The rows cover replacing forbidden and control
 * characters, collapsing runs, keeping non-Latin text, guarding reserved device names, cutting to
 * maxNameBytes of UTF-8 without splitting a character, and naming a title with nothing visible
 * after its key. Each _data slot fills a table whose rows QTest feeds one by one to the slot of
 * the same name, read back with QFETCH by column name.
 */
#include "library/bookfilename.h"

#include <QTest>

class TestBookFileName : public QObject {
    Q_OBJECT
private slots:
    void fromTitle_data();
    void fromTitle();
    void fitsTheFileSystem_data();
    void fitsTheFileSystem();
    void withKeyKeepsTitlesApart();
    void titleWithNothingVisible_data();
    void titleWithNothingVisible();
};

void TestBookFileName::fromTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("plain") << "Kitab" << "Kitab.pdf";
    // Slash and colon each become an underscore where they stand.
    QTest::newRow("each forbidden character") << "a/b:c" << "a_b_c.pdf";
    // Adjacent replaced characters give a single underscore: "a//b" is "a_b", not "a__b".
    QTest::newRow("a run is one underscore") << "a//b" << "a_b.pdf";
    QTest::newRow("all nine in one run") << "x\\/:\"*?<>|y" << "x_y.pdf";
    QTest::newRow("dots inside stay") << "a..b" << "a..b.pdf";
    QTest::newRow("a leading dot stays") << ".x" << ".x.pdf";
    QTest::newRow("tab and newline") << "one\ttwo\nthree" << "one_two_three.pdf";
    // Control characters count as forbidden too, so slash, carriage return, line feed and colon
    // together still make one underscore.
    QTest::newRow("controls join the run") << "a/\r\n:b" << "a_b.pdf";
    // NUL, DEL (0x7f) and the C1 control 0x85 are each replaced, and the letters between them keep
    // the runs apart, giving three underscores.
    QTest::newRow("NUL, DEL and C1") << QStringLiteral("a") + QChar(0) + "b" + QChar(0x7f) + "c"
            + QChar(0x85) + "d"
                                     << "a_b_c_d.pdf";
    // Only the colon is replaced; the Arabic letters, the spaces and the digit stay as written.
    QTest::newRow("arabic kept") << "صحيح البخاري: الجزء 1" << "صحيح البخاري_ الجزء 1.pdf";
    QTest::newRow("zero-width non-joiner kept") << QStringLiteral("کوردی\u200Cیە") << QStringLiteral("کوردی\u200Cیە.pdf");
    QTest::newRow("reserved device") << "CON" << "CON_.pdf";
    QTest::newRow("reserved in lower case") << "nul" << "nul_.pdf";
    // The part before the first dot is what is checked: "com1" is reserved, so the underscore goes
    // after it and ".tar" follows unchanged.
    QTest::newRow("reserved with extension") << "com1.tar" << "com1_.tar.pdf";
    // A trailing blank does not stop the name being reserved, and the underscore follows the
    // blank.
    QTest::newRow("reserved with blank") << "LPT9 " << "LPT9 _.pdf";
    // The underscore goes before the dot, so "aux." becomes "aux_." and ".pdf" is added after it,
    // giving two dots.
    QTest::newRow("reserved before a dot") << "aux." << "aux_..pdf";
    QTest::newRow("longer names are not reserved") << "CONSOLE" << "CONSOLE.pdf";
    // Only a single digit after COM is reserved; a second digit makes an ordinary name.
    QTest::newRow("COM10 is not reserved") << "COM10" << "COM10.pdf";
}

void TestBookFileName::fromTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, fileName);
    QCOMPARE(BookFileName::fromTitle(title), fileName);
}

void TestBookFileName::fitsTheFileSystem_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fileName");

    const QString alef = QStringLiteral("ا");
    // Two bytes a letter: 125 letters and ".pdf" make 254 bytes, 126 would make 256.
    QTest::newRow("200 arabic letters") << alef.repeated(200) << alef.repeated(125) + ".pdf";
    QTest::newRow("125 arabic letters fit") << alef.repeated(125) << alef.repeated(125) + ".pdf";
    // A letter with its vowel mark is one character of four bytes: never split.
    const QString withMark = QStringLiteral("بَ");
    // Each repeat is the letter plus its mark, two characters of two bytes each: 62 × 4 + 4 = 252
    // bytes, while 63 would make 256.
    QTest::newRow("letters with marks") << withMark.repeated(100) << withMark.repeated(62) + ".pdf";
    const QString emoji = QStringLiteral("\U0001F4D6");
    // The emoji is one surrogate pair, two QChars and four UTF-8 bytes: 62 × 4 + 4 = 252, and the
    // cut may not fall inside a pair.
    QTest::newRow("surrogate pairs") << emoji.repeated(100) << emoji.repeated(62) + ".pdf";
    // 251 letters and ".pdf" make 255 bytes, which row 103 shows fits; 252 letters would make 256.
    QTest::newRow("ascii") << QString(300, 'x') << QString(251, 'x') + ".pdf";
    QTest::newRow("ascii at the limit") << QString(251, 'x') << QString(251, 'x') + ".pdf";
}

void TestBookFileName::fitsTheFileSystem()
{
    QFETCH(QString, title);
    QFETCH(QString, fileName);
    const QString name = BookFileName::fromTitle(title);
    QCOMPARE(name, fileName);
    QVERIFY(name.toUtf8().size() <= BookFileName::maxNameBytes);
}

void TestBookFileName::withKeyKeepsTitlesApart()
{
    QCOMPARE(BookFileName::withKey("a/b", "17"), "a_b_17.pdf");
    // An empty title still gets the separating underscore before the key.
    QCOMPARE(BookFileName::withKey("", "17"), "_17.pdf");
    // A key from outside is sanitised like a title: it can never leave the folder.
    QCOMPARE(BookFileName::withKey("t", "../x"), "t_.._x.pdf");

    // The title is cut so that "_12345.pdf", 10 bytes, stays whole at the end.
    const QString longName = BookFileName::withKey(QStringLiteral("ك").repeated(200), "12345");
    QVERIFY(longName.endsWith("_12345.pdf"));
    QVERIFY(longName.toUtf8().size() <= BookFileName::maxNameBytes);
    // Each letter is two bytes, so the cut name may fall short of the limit by at most one byte.
    QVERIFY(longName.toUtf8().size() > BookFileName::maxNameBytes - 2);
    // The keyed name must differ from the plain one even though both are cut from the same long
    // title.
    QVERIFY(longName != BookFileName::fromTitle(QStringLiteral("ك").repeated(200)));
}

void TestBookFileName::titleWithNothingVisible_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("withKey");

    // Named after the key, never ".pdf", "..pdf" or "...pdf" (hidden files).
    QTest::newRow("empty") << "" << "17" << "17.pdf" << "_17.pdf";
    QTest::newRow("one dot") << "." << "17" << "17.pdf" << "_17.pdf";
    QTest::newRow("two dots") << ".." << "17" << "17.pdf" << "_17.pdf";
    QTest::newRow("dots and spaces") << " . .  " << "17" << "17.pdf" << "_17.pdf";
    // Without a usable key the fallback is "book"; withKey still adds its underscore, leaving
    // "_.pdf".
    QTest::newRow("no key") << ".." << "" << "book.pdf" << "_.pdf";
    // A key of only dots is as invisible as the title, so fromTitle falls back to "book", while
    // withKey joins "_" and ".." before ".pdf" as they are.
    QTest::newRow("a key of dots") << ".." << ".." << "book.pdf" << "_...pdf";
    // The key is sanitised before it names the file: "a/b" becomes "a_b".
    QTest::newRow("a key is sanitised") << "" << "a/b" << "a_b.pdf" << "_a_b.pdf";
    // Anything visible keeps the title's name.
    QTest::newRow("an underscore is visible") << "/" << "17" << "_.pdf" << "__17.pdf";
}

void TestBookFileName::titleWithNothingVisible()
{
    QFETCH(QString, title);
    QFETCH(QString, key);
    QFETCH(QString, fileName);
    QFETCH(QString, withKey);
    QCOMPARE(BookFileName::fromTitle(title, key), fileName);
    QCOMPARE(BookFileName::withKey(title, key), withKey);
}

QTEST_GUILESS_MAIN(TestBookFileName)
#include "tst_bookfilename.moc"
