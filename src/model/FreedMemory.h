#pragma once

// Any C library header tells whether it is glibc.
#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Hands the memory freed so far back to the system. Reading a long history frees a few hundred
// megabytes spread over the allocator's pools of the threads that decoded it; glibc keeps them
// for reuse by those threads, which the application never needs again. Takes a few
// milliseconds: never on the window's thread.
inline void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Blocks of a megabyte and more are taken from the system one by one and given back when
// freed. Without a fixed bound glibc raises it to the largest block freed so far, and the
// parse buffers of a long history (a few megabytes a piece, tens of pieces) then stay with
// the threads that parsed it instead of going back at once. Set once, before any thread starts.
inline void largeBlocksFromTheSystem() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}
