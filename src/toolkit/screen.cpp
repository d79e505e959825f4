#include "toolkit/screen.h"

Screen::Screen(QWidget* parent)
    : QWidget(parent) {}
