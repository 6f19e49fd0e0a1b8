// The studio look shared by every picture: palette, fonts and the few shapes that recur
// (backdrop, panels, wells for edit boxes and grids, gold lettering, the show's logo).
#pragma once

#include <QPainterPath>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace pal {
inline const QColor night(4, 7, 26);
inline const QColor navy(10, 18, 64);
inline const QColor navyMid(20, 32, 104);
inline const QColor blue(40, 70, 180);
inline const QColor grid(62, 56, 167); // grids and edit boxes, as the screens draw them
inline const QColor gold(232, 186, 60);
inline const QColor goldLight(255, 228, 128);
inline const QColor goldDark(140, 96, 18);
inline const QColor white(255, 255, 255);
inline const QColor silver(176, 184, 204);
inline const QColor red(214, 52, 52);
inline const QColor green(46, 176, 92);
} // namespace pal

// Debian's free faces: Liberation stands in for Arial, Times and Courier, DejaVu for the rest.
inline const QString kSans = QStringLiteral("Liberation Sans");
inline const QString kNarrow = QStringLiteral("Liberation Sans Narrow");
inline const QString kSerif = QStringLiteral("Liberation Serif");
inline const QString kDejaVu = QStringLiteral("DejaVu Sans");

QFont Font(const QString& family, double px, bool bold = true, bool italic = false);
// The largest size not above the font's own at which `text` fits in `box`.
QFont FitFont(QFont font, const QString& text, const QSizeF& box);

QImage NewImage(int w, int h, bool transparent);
// Fine grain so that gradients survive JPEG without bands; seeded, so builds are identical.
void AddGrain(QImage& image, int amount, unsigned seed);

// Night-studio backdrop: blue haze from above, light beams, soft bokeh, a perspective floor.
struct Backdrop {
    QPointF glow{0.5, 0.18}; // where the haze is brightest, as a fraction of the size
    double floorFrom = 0.72; // top of the floor grid as a fraction of the height; >= 1 for none
    int beams = 5;
    int bokeh = 40;
    unsigned seed = 1;
};
void PaintBackdrop(QPainter& p, const QSizeF& size, const Backdrop& b);

// A framed navy panel (translucent, gold rim).
void Panel(QPainter& p, const QRectF& r, double radius = 10, int alpha = 215, bool goldRim = true);
// A recessed box where an edit, list, memo or grid sits: its own fill in the control colour,
// a dark bevel and a thin gold line around it.
void Well(QPainter& p, const QRectF& r, const QColor& fill = pal::grid);
// A small caption above or beside a control.
void Caption(QPainter& p, const QRectF& r, const QString& text, int flags = Qt::AlignLeft | Qt::AlignVCenter,
             double px = 13, const QColor& color = pal::goldLight);
// White (or given colour) text with a soft dark shadow.
void ShadowText(QPainter& p, const QRectF& r, int flags, const QString& text, const QFont& font,
                const QColor& color = pal::white);
// Gold lettering with a dark outline, fitted into `r`.
void GoldText(QPainter& p, const QRectF& r, const QString& text, const QFont& font,
              Qt::Alignment align = Qt::AlignCenter, double outline = 2.0);
// A screen title: gold lettering on a plate with fading gold rules left and right.
void TitlePlate(QPainter& p, const QRectF& r, const QString& text, double px = 30);
// The show's logo "ZANFAR 2006", fitted into `r`.
void Logo(QPainter& p, const QRectF& r);
// The polished gold of the logo's letters, lit from the top of `box`.
QLinearGradient GoldMetal(const QRectF& box);
// A horizontal gold rule fading at both ends.
void GoldRule(QPainter& p, double x1, double x2, double y, double width = 2);
// A four-pointed sparkle.
void Sparkle(QPainter& p, const QPointF& c, double radius, const QColor& color);

// The six-sided plate of an answer: pointed at both ends.
QPainterPath AnswerPlate(const QRectF& a);
