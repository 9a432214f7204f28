// Dates, number pairs, paths and card lines read the right way round in all three languages. The
// texts are laid out with QTextLayout the way a QML Text lays them out (the paragraph takes the
// direction of its first strong letter) and the screen order of their parts is read back, so a
// date that a right-to-left line turns into "16-12-2026" is caught, whatever marks it carries.
#include "catalogue/booktexts.h"
#include "library/savedbook.h"
#include "platform/engineservices.h"
#include "screenharness.h"
#include "texts/applocalizations.h"
#include "ui/localeprovider.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QTextLayout>
#include <QtTest>

namespace {

// `parts` (pieces of `text`, each found once, in logical order) sorted by where they stand on
// the line, left to right. With `direction` Auto the paragraph direction comes from the text.
QStringList partsLeftToRight(const QString &text, const QStringList &parts,
                             Qt::LayoutDirection direction = Qt::LayoutDirectionAuto)
{
    QTextLayout layout(text);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();

    QList<QPair<qreal, QString>> placed;
    qsizetype from = 0;
    for (const QString &part : parts) {
        const qsizetype start = text.indexOf(part, from);
        if (start < 0)
            return {QStringLiteral("missing: ") + part};
        from = start + part.size();
        // Where the part stands: the mean of its characters' leading edges on screen.
        qreal sum = 0;
        for (qsizetype i = start; i < from; ++i)
            sum += line.cursorToX(int(i));
        placed.append({sum / qreal(part.size()), part});
    }
    std::sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList order;
    for (const auto &p : placed)
        order << p.second;
    return order;
}

SavedBook savedOn(const QString &isoDate)
{
    SavedBook book;
    book.savedAtText = isoDate;
    book.savedAtMsecs = SavedBook::parseSavedAt(isoDate);
    return book;
}

} // namespace

class TestBidiOrder : public QObject {
    Q_OBJECT

    static void addLanguages()
    {
        QTest::addColumn<QString>("language");
        for (const char *language : {"ar", "en", "ur"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }

private slots:
    void cleanupTestCase() { AppLocalizations::load(QStringLiteral("ar")); }

    // Values that run left to right in every language: the date of a saved book and of a
    // catalogue book, the page bar's "n / m", the pages searched while finding, a saved copy's
    // path whose folders have Arabic names.
    void valuesKeepTheirOrder_data() { addLanguages(); }
    void valuesKeepTheirOrder()
    {
        QFETCH(QString, language);
        QVERIFY(AppLocalizations::load(language));

        ViewBooksModel online;
        online.created_at = QStringLiteral("2026-12-16T08:00:00Z");
        const QString savedPath = QStringLiteral("/home/مكتبة/كتب/رسالة.pdf");
        const struct {
            const char *what;
            QString text;
            QStringList parts;
        } cases[] = {
            {"saved card date", savedOn(QStringLiteral("2026-12-16T10:11:12.000")).cardSubtitle(qtTrId("savedPrefix")),
             {QStringLiteral("2026"), QStringLiteral("12"), QStringLiteral("16")}},
            {"catalogue card date", BookTexts::subtitleLine(online),
             {QStringLiteral("2026"), QStringLiteral("12"), QStringLiteral("16")}},
            {"page bar", AppLocalizations::pageOf(3, 250), {QStringLiteral("3"), QStringLiteral("250")}},
            {"pages searched", AppLocalizations::numberPair(qtTrId("findPagesSearched"), 17, 250),
             {QStringLiteral("17"), QStringLiteral("250")}},
            {"saved copy path", AppLocalizations::savedIn(savedPath),
             {QStringLiteral("home"), QStringLiteral("مكتبة"), QStringLiteral("كتب"), QStringLiteral("رسالة")}},
        };
        for (const auto &c : cases) {
            // As a Text lays the line out, and inside a right-to-left paragraph.
            for (const Qt::LayoutDirection direction : {Qt::LayoutDirectionAuto, Qt::RightToLeft}) {
                const QStringList order = partsLeftToRight(c.text, c.parts, direction);
                if (order != c.parts)
                    qWarning() << c.what << c.text << direction;
                QCOMPARE(order, c.parts);
            }
        }
    }

    // The card's first line follows the interface: the title stands at the start of the line,
    // right of the author under Arabic and Kurdish, left of it under English, also when every
    // piece of the line sits in an isolate of its own.
    void cardTitleRunsWithTheInterface_data() { addLanguages(); }
    void cardTitleRunsWithTheInterface()
    {
        QFETCH(QString, language);
        LocaleProvider locale(nullptr);
        locale.setLocale(language, nullptr); // applied; not kept, as no settings box is open
        QCOMPARE(locale.locale(), language);

        SavedBook book;
        book.title = QStringLiteral("الرسالة");
        book.author = QStringLiteral("الشافعي");
        book.deathDate = QStringLiteral("204");
        EngineServices services;
        services.add(&locale);
        QQmlEngine engine;
        services.attachTo(&engine);
        ScreenHarness::importApplicationModule(&engine);
        const QByteArray qml = QStringLiteral("import QtQuick\nimport Qalmor\nBookCard { width: 500; title: \"%1\"; "
                                              "shownTitle: \"%2\"; subtitle: \"x\" }")
                                   .arg(book.cardTitle(), book.cardTitle(true))
                                   .toUtf8();
        const ScreenHarness::Screen screen = ScreenHarness::openQml(&engine, qml);
        QVERIFY(screen.root);
        QQuickItem *label = screen.findInScreen(QStringLiteral("bookCardTitle"));
        QVERIFY(label);
        const QString shown = label->property("text").toString();

        const QStringList logical{QStringLiteral("الرسالة"), QStringLiteral("الشافعي"), QStringLiteral("204")};
        const QStringList expected = language == QLatin1String("en")
            ? logical
            : QStringList{QStringLiteral("204"), QStringLiteral("الشافعي"), QStringLiteral("الرسالة")};
        QCOMPARE(partsLeftToRight(shown, logical), expected);
    }
};

QTEST_MAIN(TestBidiOrder)
#include "tst_bidiorder.moc"
