#include "toolkit/toolkit.h"

#include "decoder/image_decoder.h"
#include "decoder/quiet_warnings.h"
#include "memory/large_blocks.h"
#include "toolkit/card_grid_accessible.h"
#include "toolkit/feedback.h"
#include "toolkit/navigator.h"
#include "toolkit/photo.h"

#include <QAccessible>
#include <QApplication>
#include <QFont>

namespace {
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
    returnLargeBlocksWhenFreed(); // pictures' memory goes back to the system when freed
    useInterfaceFont();
    QAccessible::installFactory(cardGridAccessible); // the card grids as lists
}
