/*
 * Draws the countdown gauge: a dark ellipse whose elapsed part is filled clockwise from the top.
 * SetPosition clamps the value and repaints.
 */
#include "gauge.h"

#include <QPainter>

void TEllipseGauge::SetPosition(int position) {
    position_ = std::clamp(position, 0, maximum_);
    update();
}

void TEllipseGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(12, 16, 56));
    p.drawEllipse(box);
    // Gold while there is time, red in the last quarter.
    const bool late = position_ * 4 >= maximum_ * 3;
    p.setBrush(late ? QColor(214, 48, 40) : QColor(232, 186, 60));
    // Angles are in sixteenths of a degree, and a negative span runs clockwise. Position 15 of 60
    // gives -1440, a quarter turn, and max(…, 1) keeps a zero maximum from dividing by zero.
    const int span = -360 * 16 * position_ / std::max(maximum_, 1);
    p.drawPie(box, 90 * 16, span);
}
