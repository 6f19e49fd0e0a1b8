// Gradient fill of a rectangle, turned by `rotation` degrees. The butterfly style runs
// from the first colour on the middle line out to the second colour on both sides.
#pragma once

#include <QColor>
#include <QRect>

class QPainter;

enum class TGradientStyle { Linear, Butterfly };

void PaintGradient(QPainter& painter, const QRect& area, const QColor& from, const QColor& to,
                   TGradientStyle style, double rotation);
