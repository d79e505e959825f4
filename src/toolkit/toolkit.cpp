#include "toolkit/toolkit.h"

#include "toolkit/card_grid_accessible.h"
#include "toolkit/feedback.h"
#include "toolkit/image_decoder.h"
#include "toolkit/navigator.h"

#include <QAccessible>
#include <QApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// Pictures come and go by the megabyte: photographs decoded at the window's size, frames shaped
// for it, the window's own buffer. glibc serves blocks of 128 KiB and more from mappings of
// their own, returned to the system when freed; but each time such a block is freed it raises
// that threshold to the block's size (up to 32 MiB), and from then on pictures come from the
// heap, whose free pages stay with the process unless they are at its very end. Memory then
// keeps the high water of the largest window shown so far, higher with each new size. Set
// once, the threshold stays where it is set.
void returnLargeBlocksWhenFreed()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
} // namespace

void Toolkit::install(QApplication& app)
{
    Feedback::watchInput(app);
    Navigator::routeBackButton(app);
    Navigator::keepDragTargets(app);
    installDecoderSettings();
    returnLargeBlocksWhenFreed();
    QAccessible::installFactory(cardGridAccessible);
}
