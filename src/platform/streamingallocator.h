#pragma once

// Sets the C library's allocator up for streaming large bodies through memory, once per
// process; later calls do nothing.
//
// The network layer hands a download over in pieces of up to a megabyte. By default the
// allocator maps each piece above 128 KiB fresh from the kernel and unmaps it when freed,
// and gives free memory at the top of its heap back at once, so that the first transfer of
// a process page-faults and clears every buffer again and again (about twice the CPU time
// of a later transfer). Keeping pieces of up to 4 MiB in the heap, and up to 16 MiB of free
// heap before returning it, makes the first transfer as cheap as the next ones; the peak
// stays the same, as the download's buffers are bounded.
void configureAllocatorForStreaming();
