#pragma once

#include <thread>

// Loads the OpenGL driver on a thread of its own while the library opens and the first screen's
// QML loads. The scene graph otherwise loads it while the window is made, on the path to the
// first frame: with a software rasteriser that is about a hundred milliseconds of linking and
// setting up. A throw-away context is made and dropped; the scene graph's own context then finds
// the driver loaded.
//
// Nothing is started when the scene graph will not draw with OpenGL over xcb or Wayland.
// Destroying it waits for the thread, so it must go before the application object does.
class GraphicsWarmUp {
public:
    GraphicsWarmUp();
    // Whether a warm-up thread will be started: the scene graph will draw with OpenGL on xcb or
    // Wayland.
    static bool willRun();
    ~GraphicsWarmUp();
    GraphicsWarmUp(const GraphicsWarmUp &) = delete;
    GraphicsWarmUp &operator=(const GraphicsWarmUp &) = delete;

    // Waits until the warm-up has ended (at once when nothing was started). The toolkit's OpenGL
    // set-up may not be entered from two threads at once: call this before the first window.
    void wait();

private:
    std::thread m_thread;
};
