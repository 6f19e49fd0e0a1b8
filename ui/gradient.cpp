/*
 * Fills a rectangle with a two-colour linear gradient whose axis is turned by a rotation in
 * degrees. The y part is negated, so the turn is counter-clockwise on screen.
 */
#include "gradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QtMath>
#include <cmath>

void PaintGradient(QPainter& painter, const QRect& area, const QColor& from, const QColor& to,
                   TGradientStyle style, double rotation) {
    const double angle = qDegreesToRadians(rotation);
    const QPointF axis(std::cos(angle), -std::sin(angle));
    // Half the extent of the rectangle along the axis, so both ends reach the corners.
    const double half = (std::abs(axis.x()) * area.width() + std::abs(axis.y()) * area.height()) / 2;
    const QPointF centre = QRectF(area).center();
    QLinearGradient gradient;
    if (style == TGradientStyle::Butterfly) {
        gradient.setStart(centre);
        gradient.setFinalStop(centre + axis * half);
        // Reflect spread mirrors the centre-to-edge ramp onto the far side, so both edges end in
        // the second colour.
        gradient.setSpread(QGradient::ReflectSpread);
    } else {
        gradient.setStart(centre - axis * half);
        gradient.setFinalStop(centre + axis * half);
    }
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(area, gradient);
}
