#pragma once

#include <QColor>
#include <QFont>

// The light look shared by every screen: colours, and fonts sized in logical pixels.
namespace Theme {
inline const QColor window{0xfa, 0xfa, 0xfa};
inline const QColor surface{0xff, 0xff, 0xff};
inline const QColor text{0x1c, 0x1b, 0x1f};
inline const QColor greyText{0x75, 0x75, 0x75};      // secondary texts set in grey
inline const QColor secondaryText{0x5f, 0x5f, 0x66}; // a shade lighter than text
inline const QColor dark{0x21, 0x21, 0x21};          // emphasised fills
inline const QColor onDark{0xff, 0xff, 0xff};
inline const QColor muted{0xe0, 0xe0, 0xe0};     // muted fills
inline const QColor fieldFill{0xee, 0xf1, 0xf6}; // the light fill of fields and input areas
inline const QColor outline{0x9e, 0x9e, 0x9e};
inline const QColor focus{0x1e, 0x5e, 0xb8};
inline const QColor divider{0x00, 0x00, 0x00, 0x1f};
inline const QColor placeholder{0xe6, 0xe6, 0xe9};

// A font whose pixel size may be fractional (QFont::setPixelSize only takes whole pixels), for
// the screen the window is on (ScreenMetrics).
QFont font(double pixelSize, int weight = 400);
} // namespace Theme
