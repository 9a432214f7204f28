#pragma once

#include <QtGlobal>

#include <functional>

// The memory of page images in the engine. A page drawn 1240 px wide is 8.7 MB, and memory the
// process has not touched before costs a fault for every 4 KiB on first use: on virtual machines
// those faults took 25–35 ms of a first page whose drawing took 4 ms, and the memory file's
// first write another 20 ms. So page images come from the heap, which keeps what they free for
// the next page, and an engine waiting for its book touches that memory in advance.
namespace PageMemory {

// How much a waiting engine readies: a page somewhat larger than 1240 × 1754 pixels.
constexpr qint64 warmBytes = qint64(16) * 1024 * 1024;

// Page images from the heap, and freed ones kept there (call before anything is allocated).
void keepFreedImages();

// Allocates `warmBytes` of the memory file the pages are handed over in and touches as much
// heap; stops early as soon as `interrupted` says so (a request is waiting).
void warmUp(int imageFd, const std::function<bool()> &interrupted);

// Gives freed memory back to the system, except the warm part at the heap's top.
void trimKeepingWarm();

} // namespace PageMemory
