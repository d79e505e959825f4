#include "toolkit/toolkit.h"

#include "toolkit/card_grid_accessible.h"
#include "toolkit/feedback.h"
#include "toolkit/image_decoder.h"
#include "toolkit/navigator.h"

#include <QAccessible>
#include <QApplication>

void Toolkit::install(QApplication& app)
{
    Feedback::watchInput(app);
    Navigator::routeBackButton(app);
    Navigator::keepDragTargets(app);
    installDecoderSettings();
    QAccessible::installFactory(cardGridAccessible);
}
