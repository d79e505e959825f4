#include "toolkit/toolkit.h"

#include "toolkit/feedback.h"
#include "toolkit/image_decoder.h"
#include "toolkit/navigator.h"

#include <QApplication>

void Toolkit::install(QApplication& app)
{
    Feedback::watchInput(app);
    Navigator::routeBackButton(app);
    installDecoderSettings();
}
