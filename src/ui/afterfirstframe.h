#pragma once

#include <functional>

class QQuickWindow;

// Runs `work` once, from the event loop, after `window` has shown its first frame: for what
// the first screen does not need, so that it does not delay that screen.
namespace AfterFirstFrame {
void run(QQuickWindow *window, std::function<void()> work);
}
