#include "toolkit/toolkit.h"

#include "toolkit/card_grid_accessible.h"
#include "toolkit/feedback.h"
#include "toolkit/image_decoder.h"
#include "toolkit/navigator.h"
#include "toolkit/photo.h"
#include "toolkit/quiet_warnings.h"

#include <QAccessible>
#include <QApplication>
#include <QFont>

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

// Segoe UI is the Windows interface font; Tahoma and Arial come with every Windows. Wine has
// none of them and offers the host's fonts instead (DejaVu Sans on Debian): without a list,
// Qt would fall back to the first family it enumerates there, a serif face.
void useInterfaceFont()
{
#ifdef Q_OS_WIN
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Tahoma"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    QApplication::setFont(font);
#endif
}
} // namespace

void Toolkit::install(QApplication& app)
{
    Feedback::watchInput(app);       // keyboard or mouse: whether focus rings show
    Navigator::routeBackButton(app); // the mouse's back button pops its window's page stack
    Navigator::keepDragTargets(app); // a popped page stays until a drag over it ends
    installDecoderSettings();        // the picture readers' memory ceiling and quiet codecs
    followPhotoWindows(app);         // the photographs' frames follow their window's size
    // Qt's HTTP/2 layer warns of every stream that ends early, the loader's own cancellations
    // among them; the loader hears of each failed download from its reply and keeps the reason.
    quietWarnings({"qt.network.http2"});
    returnLargeBlocksWhenFreed();
    useInterfaceFont();
    QAccessible::installFactory(cardGridAccessible); // the card grids as lists
}
