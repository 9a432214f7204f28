#pragma once

#include <thread>

// Loads the OpenGL driver on a thread of its own while the first screen's QML is read and built.
// The scene graph otherwise loads it only when the window is first shown, on the path to the first
// frame: with a software rasteriser that is about a hundred milliseconds of linking and setting up.
// A throwaway context is created and destroyed; the scene graph's own context then finds the
// driver loaded.
//
// Nothing is started when the scene graph will not draw with OpenGL, or where the platform does
// not allow contexts on other threads. Destroying it waits for the thread, so it must go before
// the application object does.
class GraphicsWarmUp {
public:
    GraphicsWarmUp();
    ~GraphicsWarmUp();
    GraphicsWarmUp(const GraphicsWarmUp &) = delete;
    GraphicsWarmUp &operator=(const GraphicsWarmUp &) = delete;

    bool started() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
};
