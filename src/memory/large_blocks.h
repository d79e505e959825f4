#pragma once

// Pictures come and go by the megabyte (photographs decoded at the window's size, frames shaped
// for it, the window's own buffer): large blocks are mapped on their own and go back to the
// system when freed, so that memory does not keep the high water of the largest window shown so
// far. On Windows the executable's link does that (large_blocks_windows.cpp, through the link
// options of this library); with glibc, this sets the allocator's threshold once, before the
// first window. Toolkit::install calls it.
void returnLargeBlocksWhenFreed();
