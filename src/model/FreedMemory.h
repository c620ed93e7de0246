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
