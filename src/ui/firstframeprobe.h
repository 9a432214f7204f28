#pragma once

class QQuickWindow;

// For the start-up benchmark: when QALMOR_BENCH_FIRST_FRAME is set, prints "first-frame" on
// standard output once the window has shown its first frame, then quits the program.
namespace FirstFrameProbe {
void attach(QQuickWindow *window);
}
