#include "memory/large_blocks.h"

#include <cstdlib> // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void returnLargeBlocksWhenFreed()
{
#if defined(__GLIBC__)
    // glibc serves blocks of M_MMAP_THRESHOLD and more from mappings of their own, returned to
    // the system when freed; but each time such a block is freed it raises that threshold to the
    // block's size (up to 32 MiB), and from then on pictures come from the heap, whose free pages
    // stay with the process unless they are at its very end: each new window size would leave
    // the heap larger. Set once, the threshold stays where it is set.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
