#pragma once

class QAbstractScrollArea;

// Slim, flat scroll bars in the app's look: a rounded thumb over the page, no arrow buttons.
// Besides the look, they paint in a fraction of the time of the platform's bars, which matters
// because a page's scroll bar is painted into every snapshot of a screen transition.
namespace ScrollBars {
// Gives area's scroll bars the slim look.
void makeSlim(QAbstractScrollArea* area);
} // namespace ScrollBars
