#pragma once

class QQuickWindow;

// For the start-up benchmark: when QALMOR_BENCH_FIRST_FRAME is set, prints "first-frame" on
// standard output once the window has shown its first frame, then "content-frame" once a frame
// shows the first tab's screen too (the same frame while that screen is built before the first
// one; a window without tabs has its content in its first frame), then quits the program. Each
// line carries the process's CPU time.
namespace FirstFrameProbe {
void attach(QQuickWindow *window);
}
