// The main window's size, place and maximised state across starts: written as the window
// changes, read back by the next window, and kept on screen when a monitor has gone.
#include "ui/windowplacement.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class WindowPlacementTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        QFile::remove(dir.filePath("window.ini"));
        WindowPlacement::setFile(dir.filePath("window.ini"));
    }

    void fittedToTheScreens_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("expected");
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        QTest::newRow("on the first screen") << QRect(100, 80, 1000, 700) << QRect(100, 80, 1000, 700);
        QTest::newRow("on the second screen") << QRect(2000, 50, 900, 700) << QRect(2000, 50, 900, 700);
        QTest::newRow("on a screen that has gone") << QRect(4000, 100, 900, 700) << QRect(0, 0, 900, 700);
        QTest::newRow("a sliver in sight only") << QRect(1900, 1060, 900, 700) << QRect(0, 0, 900, 700);
        QTest::newRow("smaller than the minimum") << QRect(10, 10, 300, 200) << QRect(10, 10, 800, 600);
        QTest::newRow("larger than its screen") << QRect(0, 0, 5000, 3000) << QRect(0, 0, 1920, 1080);
    }
    void fittedToTheScreens()
    {
        QFETCH(QRect, saved);
        QFETCH(QRect, expected);
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        QCOMPARE(WindowPlacement::fitted(saved, screens, QSize(800, 600)), expected);
    }

    // A window followed and resized writes its size down; the next window comes up with it, and
    // a maximised one comes back maximised.
    void theNextStartComesBackAsLeft()
    {
        QVERIFY(!WindowPlacement::load());
        {
            QQuickWindow first;
            first.setMinimumSize(QSize(400, 300));
            first.resize(500, 400);
            first.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            WindowPlacement placement;
            placement.follow(&first);
            first.resize(700, 520); // within the test screen (800 x 600)
            QTRY_VERIFY(WindowPlacement::load() && WindowPlacement::load()->geometry.size() == QSize(700, 520));
            QVERIFY(!WindowPlacement::load()->maximised);
            first.showMaximized();
            QTRY_VERIFY(WindowPlacement::load()->maximised);
            // The size to come back to is the one before maximising.
            QCOMPARE(WindowPlacement::load()->geometry.size(), QSize(700, 520));
        }
        {
            QQuickWindow second;
            second.setMinimumSize(QSize(400, 300));
            second.resize(500, 400);
            WindowPlacement placement;
            placement.follow(&second);
            QCOMPARE(second.visibility(), QWindow::Maximized);
        }
        // Not maximised: the size it was left at.
        WindowPlacement::save({WindowPlacement::load()->geometry, false});
        QQuickWindow third;
        third.setMinimumSize(QSize(400, 300));
        third.resize(500, 400);
        WindowPlacement placement;
        placement.follow(&third);
        QCOMPARE(third.size(), QSize(700, 520));
        // The size the first screen is made for, before its window: the one follow() gives.
        QCOMPARE(WindowPlacement::sizeAtStart(QSize(1100, 720), QSize(400, 300)), QSize(700, 520));
        WindowPlacement::save({QRect(10, 10, 300, 200), false});
        QCOMPARE(WindowPlacement::sizeAtStart(QSize(1100, 720), QSize(400, 300)), QSize(400, 300));
    }

    // Nothing is kept until the program names the file (tests and tools start without one).
    void withoutAFileNothingIsKept()
    {
        WindowPlacement::setFile(QString());
        QCOMPARE(WindowPlacement::sizeAtStart(QSize(1100, 720), QSize(800, 600)), QSize(1100, 720));
        QQuickWindow window;
        window.resize(900, 650);
        WindowPlacement placement;
        placement.follow(&window);
        window.resize(1000, 700);
        QTest::qWait(700);
        QVERIFY(!QFile::exists(dir.filePath("window.ini")));
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "tst_windowplacement.moc"
