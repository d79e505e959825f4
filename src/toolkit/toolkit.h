#pragma once

class QApplication;

namespace Toolkit {
// Everything the toolkit does to the whole process, done here and nowhere else, once per
// application, before the first window: the event filter that tells keyboard from mouse use
// (focus rings), the one that sends the mouse's back button to the page stack of the window
// it is pressed in, the one that keeps a popped page until a drag over it ends, the picture
// decoders' settings (QImageReader's allocation ceiling, the codecs' warnings about damaged
// pictures turned off), Qt's HTTP/2 warnings about streams that ended early turned off (the
// image loader reports its failures itself), the allocator's (with glibc, large blocks go back to
// the system when freed; on Windows the toolkit's link does that, large_blocks_windows.cpp), on
// Windows the interface font, and the accessible interface of the card grids. main calls it, and so
// does each suite's fixture.
void install(QApplication& app);
} // namespace Toolkit
