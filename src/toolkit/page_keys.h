#pragma once

class QAbstractScrollArea;

// Scrolls area from the keyboard wherever the focus is inside it: Page Up and Page Down, Home
// and End, the Up and Down arrows, and Space (Shift+Space back) where Space presses nothing;
// a text field keeps them all. Qt leaves these keys to the focused widget, and a button turns
// the arrows into focus moves and lets the others go unanswered: a keyboard user could not
// reach what lies below the fold.
void scrollWithPageKeys(QAbstractScrollArea* area);
