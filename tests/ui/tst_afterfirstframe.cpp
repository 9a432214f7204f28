// Work put off until the first frame runs once, after that frame, and never before it.
#include "ui/afterfirstframe.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

class TestAfterFirstFrame : public QObject {
    Q_OBJECT
private slots:
    void runsOnceAfterTheFirstFrame()
    {
        QQuickWindow window;
        window.resize(200, 100);
        int runs = 0;
        int framesWhenRun = -1;
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        AfterFirstFrame::run(&window, [&] {
            ++runs;
            framesWhenRun = int(frames.count());
        });
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0); // nothing shown yet

        window.show();
        QTRY_COMPARE(runs, 1);
        QVERIFY(framesWhenRun >= 1);

        // Later frames do not run it again.
        for (int i = 0; i < 3; ++i) {
            const qsizetype before = frames.count();
            window.contentItem()->setWidth(100 + i);
            window.update();
            QTRY_VERIFY(frames.count() > before);
        }
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1);
    }
};

QTEST_MAIN(TestAfterFirstFrame)
#include "tst_afterfirstframe.moc"
