// The smart search bar's reporting: one trimmed report per pause in typing,
// an immediate "" on clear, and the single-choice chips.
#include "manualtimesource.h"
#include "catalogue/searchbardebounce.h"

#include <QSignalSpy>
#include <QtTest>

// SearchBarDebounce is driven by a ManualTimeSource, so every delay is stepped by hand and nothing
// is waited for in real time.
class SearchBarTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the field's full text after each keystroke and the single trimmed report that
    // is expected once typing pauses.
    void reportsOncePerPause_data()
    {
        QTest::addColumn<QStringList>("keystrokes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("typing abc") << QStringList{"a", "ab", "abc"} << "abc";
        QTest::newRow("blanks around") << QStringList{" ", " a", " ab", " abc", " abc "} << "abc";
        // Deleting down to an empty field is still reported after the pause, as "".
        QTest::newRow("last character deleted") << QStringList{"a", ""} << "";
    }

    void reportsOncePerPause()
    {
        QFETCH(QStringList, keystrokes);
        QFETCH(QString, expected);
        ManualTimeSource clock;
        SearchBarDebounce bar(&clock);
        QSignalSpy reports(&bar, &SearchBarDebounce::reported);
        for (const QString &text : keystrokes) {
            bar.textEdited(text);
            // Each edit comes 100 ms after the last one and restarts the wait, so no report goes
            // out during the typing.
            clock.advance(100); // faster than the delay
        }
        QCOMPARE(reports.count(), 0);
        // The default delay is 300 ms from the last edit. At 100 + 199 = 299 ms it has not yet run
        // out.
        clock.advance(199); // 299 ms after the last key
        QCOMPARE(reports.count(), 0);
        clock.advance(1);
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.at(0).at(0).toString(), expected);
        // With no new edit, the report does not repeat.
        clock.advance(1000);
        QCOMPARE(reports.count(), 1);
    }

    void delayFollowsDebounceMs()
    {
        ManualTimeSource clock;
        SearchBarDebounce bar(&clock);
        // setDebounceMs replaces the 300 ms default, and the wait is counted from this edit.
        bar.setDebounceMs(50);
        QSignalSpy reports(&bar, &SearchBarDebounce::reported);
        bar.textEdited("x");
        clock.advance(49);
        QCOMPARE(reports.count(), 0);
        clock.advance(1);
        QCOMPARE(reports.count(), 1);
    }

    // clear() emits reported("") and then cleared, synchronously and in that order, and it cancels
    // the pending report for "old".
    void clearReportsEmptyAtOnceThenClearedAndDropsPending()
    {
        ManualTimeSource clock;
        SearchBarDebounce bar(&clock);
        QStringList events;
        connect(&bar, &SearchBarDebounce::reported, [&](const QString &t) { events << "report:" + t; });
        connect(&bar, &SearchBarDebounce::cleared, [&] { events << "cleared"; });
        bar.textEdited("old");
        clock.advance(100);
        bar.clear();
        QCOMPARE(events, (QStringList{"report:", "cleared"}));
        QVERIFY(!bar.isPending());
        // The report delayed from before the clear never brings "old" back.
        clock.advance(1000);
        QCOMPARE(events, (QStringList{"report:", "cleared"}));
    }

    void chipsSelectOneAndDeselectOnSecondTap()
    {
        // Chips do not use the timer, so this bar gets no time source.
        SearchBarDebounce bar;
        QSignalSpy selections(&bar, &SearchBarDebounce::chipSelected);
        bar.chipToggled("Newest", true);
        QVERIFY(bar.isChipSelected("Newest"));
        bar.chipToggled("معاصر", true);
        QVERIFY(bar.isChipSelected("معاصر"));
        QVERIFY(!bar.isChipSelected("Newest"));
        bar.chipToggled("معاصر", false);
        QVERIFY(bar.selectedChip().isNull());
        // Three signals fire: selecting "Newest", switching to the second chip with no separate
        // deselect of the first, and a null string when the chip is tapped off.
        QCOMPARE(selections.count(), 3);
        QCOMPARE(selections.at(0).at(0).toString(), QString("Newest"));
        QCOMPARE(selections.at(1).at(0).toString(), QString("معاصر"));
        QVERIFY(selections.at(2).at(0).isNull());
    }
};

QTEST_GUILESS_MAIN(SearchBarTest)
#include "tst_searchbar.moc"
