#include "platform/searchnormalizer.h"

#include <QTest>

using namespace SearchNormalizer;

class TestSearchNormalizer : public QObject {
    Q_OBJECT
private slots:
    // A query as a reader types it against a text as a file or a record stores it.
    void matches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");

        // Each variant of a letter against its plain form, both ways round.
        QTest::newRow("alef hamza above") << u"أدب"_qs << u"ادب"_qs << true;
        QTest::newRow("alef hamza below") << u"الإسلام"_qs << u"الاسلام"_qs << true;
        QTest::newRow("alef madda") << u"آمن"_qs << u"امن"_qs << true;
        QTest::newRow("alef wasla") << u"ٱلله"_qs << u"الله"_qs << true;
        QTest::newRow("plain alef finds hamza alef") << u"اسلام"_qs << u"إسلام"_qs << true;
        QTest::newRow("ta marbuta / heh") << u"الرسالة"_qs << u"الرساله"_qs << true;
        QTest::newRow("heh / ta marbuta") << u"الرساله"_qs << u"الرسالة"_qs << true;
        QTest::newRow("alef maqsura / yeh") << u"على"_qs << u"علي"_qs << true;
        QTest::newRow("Farsi yeh / yeh") << u"کتابی"_qs << u"كتابي"_qs << true;
        QTest::newRow("waw hamza") << u"مؤمن"_qs << u"مومن"_qs << true;
        QTest::newRow("yeh hamza") << u"مسائل"_qs << u"مسايل"_qs << true;
        QTest::newRow("keheh / kaf") << u"کورد"_qs << u"كورد"_qs << true;
        QTest::newRow("kaf / keheh") << u"كورد"_qs << u"کورد"_qs << true;
        QTest::newRow("ae / heh") << u"نامە"_qs << u"نامه"_qs << true;
        QTest::newRow("heh doachashmee / heh") << u"ھەولێر"_qs << u"هەولێر"_qs << true;
        // Marks and tatweel.
        QTest::newRow("tashkeel in text") << u"الْكِتَابُ"_qs << u"الكتاب"_qs << true;
        QTest::newRow("tashkeel in query") << u"الكتاب"_qs << u"الْكِتَابُ"_qs << true;
        QTest::newRow("shadda and tanween") << u"محمّدٌ"_qs << u"محمد"_qs << true;
        QTest::newRow("tatweel inside a word") << u"الكـــتاب"_qs << u"الكتاب"_qs << true;
        QTest::newRow("tatweel in query") << u"الكتاب"_qs << u"الكـتاب"_qs << true;
        // Presentation forms: isolated, initial, medial, final, and the lam-alef ligature.
        QTest::newRow("presentation forms") << u"ﺍﻟﻜﺘﺎﺏ"_qs << u"الكتاب"_qs << true;
        QTest::newRow("lam-alef ligature") << u"ﺍﻟﺴﻼﻡ"_qs << u"السلام"_qs << true;
        QTest::newRow("Kurdish presentation forms") << u"ﻭێﻨﻪﯼ"_qs << u"وێنەی"_qs << true;
        QTest::newRow("prefix and hamza alef") << u"كالانجليزية"_qs << u"الإنجليزية"_qs << true;
        // Latin and mixed text.
        QTest::newRow("Latin case") << u"The Quran"_qs << u"quran"_qs << true;
        QTest::newRow("mixed Arabic and Latin") << u"كتاب PDF الأول"_qs << u"pdf الاول"_qs << true;
        QTest::newRow("Arabic-Indic digits") << u"الجزء ٣"_qs << u"الجزء 3"_qs << true;
        QTest::newRow("runs of blanks") << u"كتاب\n  الأدب"_qs << u"كتاب الادب"_qs << true;
        // What must stay apart.
        QTest::newRow("different letters") << u"كتاب"_qs << u"كتب"_qs << false;
        QTest::newRow("Kurdish yeh with v stays") << u"وينه"_qs << u"وێنە"_qs << false;
        QTest::newRow("heh is not ta") << u"الرسالة"_qs << u"الرسالت"_qs << false;
    }
    void matches()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, found);
        QCOMPARE(find(normalise(text), normalise(query), 0, false) >= 0, found);
        // The text alone is the mapped text: a hit found in one is shown through the other.
        QCOMPARE(normaliseText(text), normaliseMapped(text).text);
    }

    // Each normalised character leads back to the character it came from, so a hit can be
    // shown where the file has it.
    void mapsBackToTheSource()
    {
        const QString source = u"ﺍﻟﺴﻼﻡ عَلَيْكُمْ"_qs;
        const Mapped mapped = normaliseMapped(source);
        QCOMPARE(mapped.text, u"السلام عليكم"_qs);
        QCOMPARE(mapped.sourceIndex.size(), mapped.text.size());
        // The ligature gives two letters with one source index.
        QCOMPARE(mapped.sourceIndex.at(3), 3);
        QCOMPARE(mapped.sourceIndex.at(4), 3);
        const qsizetype at = find(mapped.text, normalise(u"عليكم"_qs), 0, false);
        QCOMPARE(at, 7);
        const SourceRange range = sourceRange(mapped, at, 5);
        // The hit covers the word with its marks, from its first letter to its last mark.
        QCOMPARE(source.mid(range.start, range.length), u"عَلَيْكُمْ"_qs);

        const Mapped tatweel = normaliseMapped(u"في الكـــتاب"_qs);
        const qsizetype hit = find(tatweel.text, u"الكتاب"_qs, 0, false);
        const SourceRange word = sourceRange(tatweel, hit, 6);
        QCOMPARE(u"في الكـــتاب"_qs.mid(word.start, word.length), u"الكـــتاب"_qs);
    }

    void wholeWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        QTest::newRow("word alone") << u"كتاب الأدب"_qs << u"الادب"_qs << true;
        QTest::newRow("inside a word") << u"كالانجليزية"_qs << u"الانجليزية"_qs << false;
        QTest::newRow("Latin inside a word") << u"bookshelf"_qs << u"book"_qs << false;
        QTest::newRow("before punctuation") << u"book, shelf"_qs << u"book"_qs << true;
        QTest::newRow("second occurrence is whole") << u"books book"_qs << u"book"_qs << true;
    }
    void wholeWord()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, found);
        QCOMPARE(find(normalise(text), normalise(query), 0, true) >= 0, found);
    }

    void emptyAndBlank()
    {
        QCOMPARE(find(u"abc"_qs, QString(), 0, false), -1);
        QCOMPARE(normalise(u"  \u0640\u064E  "_qs), QString());
        QCOMPARE(normalise(u" a  b "_qs), u"a b"_qs);
        // Latin text takes a path of its own: case, tabs, line ends and control characters.
        QCOMPARE(normaliseText(u"\tThe END,\r\n\u007F\u0001of It"_qs), u"the end, of it"_qs);
        QCOMPARE(normaliseMapped(u"A\r\nB"_qs).sourceIndex, (QList<qsizetype>{0, 1, 3}));
        // A text that grows in the normal form: one ligature gives 18 letters and blanks.
        QCOMPARE(normaliseText(QString(40, QChar(0xFDFA))).size(), 40 * 18);
    }
};

QTEST_GUILESS_MAIN(TestSearchNormalizer)
#include "tst_searchnormalizer.moc"
