#pragma once

class QAbstractButton;

// Makes button answer Enter as it answers Space, on every desktop: pressed while the key is
// down, clicked once as it comes up. Which keys press a button is the platform theme's choice
// in Qt: Space under every theme, Enter too under GTK's (GNOME's) and under no other. A
// control that answered Enter itself as well would answer one Enter twice under GNOME, and a
// button that left Enter to the theme would not answer it elsewhere.
void pressWithEnterToo(QAbstractButton* button);
