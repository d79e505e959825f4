#pragma once

#include "toolkit/feedback.h"
#include "toolkit/photo.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class QPainter;
class QRectF;

// The card look: a raised white surface with rounded corners; the photograph takes the room
// the texts leave free, its top corners following the card's.
struct CardStyle {
    double radius = 15;
    double elevation = 4;
    double textInset = 8; // on every side of the text block
    double gap = 4;       // between text lines
    QFont titleFont;
    QFont subtitleFont;
    QFont detailFont;
};

struct CardContent {
    QString title;
    QString subtitle;
    QString detail; // empty: no detail line
    QImage photo;
    PhotoState photoState = PhotoState::Loading;
};

// The photograph's area within a card of rect, for the given style and content.
QRectF cardPhotoRect(const QRectF& rect, const CardStyle& style, bool hasDetail);
void paintCard(QPainter& painter, const QRectF& rect, const CardStyle& style,
               const CardContent& content, Feedback::Interaction interaction, bool focusRing);
