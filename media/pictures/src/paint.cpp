/*
 * Implements the shared drawing helpers. Every helper that touches a painter wraps its work in
 * save and restore, so the caller's pen, brush, font and transform come back unchanged. Random
 * detail comes from std::mt19937 seeded by the caller, so the same seed repeats the same pattern.
 * Text is fitted in one of two ways: FitFont shrinks a font one pixel at a time (used by Caption),
 * while FittedTextPath and Logo turn the text into a path and scale it into its box.
 */
#include "paint.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <algorithm>
#include <random>

QFont Font(const QString& family, double px, bool bold, bool italic) {
    QFont f(family);
    // Rounds to whole pixels with a floor of 1: 0.4 gives 1 and 12.6 gives 13. Turning hinting off
    // keeps glyph shapes the same at every size.
    f.setPixelSize(qMax(1, qRound(px)));
    f.setBold(bold);
    f.setItalic(italic);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont FitFont(QFont font, const QString& text, const QSizeF& box) {
    // Steps down one pixel at a time and stops at 7 px; if nothing fits, it returns the 7-px font.
    // If pixelSize() is already 6 or less (it is -1 when the font has no pixel size), the font is
    // returned unchanged.
    for (int px = font.pixelSize(); px > 6; --px) {
        font.setPixelSize(px);
        const QFontMetricsF m(font);
        const QRectF need = m.boundingRect(QRectF(0, 0, box.width(), 10000), Qt::TextWordWrap, text);
        // The first line, up to the first newline, must fit unwrapped. Later lines may wrap, and
        // only the total wrapped height is checked against the box.
        if (m.horizontalAdvance(text.section('\n', 0, 0)) <= box.width() && need.height() <= box.height())
            return font;
    }
    return font;
}

QImage NewImage(int w, int h, bool transparent) {
    // A transparent image uses premultiplied ARGB and starts fully clear; an opaque one uses RGB32
    // and starts filled with pal::night.
    QImage image(w, h, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(transparent ? Qt::transparent : pal::night);
    return image;
}

// Adds the same offset to all three channels, so grain shifts brightness but not hue. amount 3
// gives offsets from -3 to 3, clamped to 0..255. Reading scan lines as QRgb needs a 32-bit format
// such as the ones NewImage makes. Skipped pixels draw no random number, so the pattern depends on
// which pixels are opaque.
void AddGrain(QImage& image, int amount, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-amount, amount);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            if (qAlpha(c) < 255) continue; // keep the edges of cut-out pictures clean
            const int n = d(rng);
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
}

void PaintBackdrop(QPainter& p, const QSizeF& size, const Backdrop& b) {
    const double w = size.width(), h = size.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Default glow (0.5, 0.18) on an 800 x 600 image puts the centre at (400, 108), with a radius
    // of 0.95 x 800 = 760.
    QRadialGradient haze(QPointF(w * b.glow.x(), h * b.glow.y()), std::max(w, h) * 0.95);
    haze.setColorAt(0.0, QColor(38, 62, 164));
    haze.setColorAt(0.30, QColor(15, 27, 96));
    haze.setColorAt(0.70, QColor(6, 10, 42));
    haze.setColorAt(1.0, QColor(3, 5, 20));
    p.fillRect(QRectF(0, 0, w, h), haze);

    // One generator feeds the beams and then the bokeh, so changing the beam count moves every
    // bokeh light too.
    std::mt19937 rng(b.seed);
    std::uniform_real_distribution<double> u(0, 1);

    // Light beams from the rig above the stage.
    for (int i = 0; i < b.beams; ++i) {
        // Beams are spaced evenly from 8% to 92% of the width; a single beam is centred. Example:
        // five beams at w = 800 start at 64, 232, 400, 568 and 736.
        const double x0 = w * (0.08 + 0.84 * (b.beams == 1 ? 0.5 : double(i) / (b.beams - 1)));
        // Each beam leans outward by 35% of its distance from the centre, plus up to ±7.5% of the
        // width at random. The top is 6 px wide and starts 4 px above the image.
        const double lean = (x0 - w / 2) * 0.35 + (u(rng) - 0.5) * w * 0.15;
        const double spread = w * (0.06 + 0.05 * u(rng));
        QPolygonF beam;
        beam << QPointF(x0 - 3, -4) << QPointF(x0 + 3, -4) << QPointF(x0 + lean + spread, h)
             << QPointF(x0 + lean - spread, h);
        QLinearGradient g(QPointF(x0, 0), QPointF(x0 + lean, h * 0.85));
        g.setColorAt(0, QColor(200, 220, 255, 46));
        g.setColorAt(0.6, QColor(120, 150, 255, 14));
        g.setColorAt(1, QColor(120, 150, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPolygon(beam);
    }

    // Out-of-focus lights.
    for (int i = 0; i < b.bokeh; ++i) {
        // Bokeh lights stay above the floor line, or above 95% of the height when there is no
        // floor.
        const QPointF c(u(rng) * w, u(rng) * h * (b.floorFrom < 1 ? b.floorFrom : 0.95));
        // Multiplying two uniform values favours small radii, from 2 px up to 2 px plus 3% of the
        // shorter side.
        const double r = 2 + u(rng) * u(rng) * std::min(w, h) * 0.03;
        const double pick = u(rng);
        // Colour mix: 55% blue, 30% white and 15% gold, each with an alpha from 10 to 43.
        QColor col = pick < 0.55   ? QColor(110, 150, 255)
                     : pick < 0.85 ? QColor(255, 255, 255)
                                   : pal::goldLight;
        col.setAlpha(int(10 + u(rng) * 34));
        QRadialGradient g(c, r);
        g.setColorAt(0, col);
        g.setColorAt(0.7, col);
        col.setAlpha(0);
        g.setColorAt(1, col);
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    }

    if (b.floorFrom < 1) {
        const double y0 = h * b.floorFrom;
        QLinearGradient fg(QPointF(0, y0), QPointF(0, h));
        fg.setColorAt(0, QColor(8, 12, 48, 150));
        fg.setColorAt(1, QColor(2, 3, 14, 235));
        p.fillRect(QRectF(0, y0, w, h - y0), fg);
        p.save();
        p.setClipRect(QRectF(0, y0, w, h - y0));
        // The vanishing point sits above the floor's top by 0.9 of the floor's depth. Example: h =
        // 600 and floorFrom 0.72 give y0 = 432 and a vanishing point at y = 280.8. Of the 33 rays
        // spaced w/9 apart, the outer ones fall outside and are clipped.
        const QPointF vanish(w / 2, y0 - (h - y0) * 0.9);
        QColor line = pal::grid;
        for (int i = -16; i <= 16; ++i) {
            const double xb = w / 2 + i * w / 9.0;
            QLinearGradient lg(QPointF(0, y0), QPointF(0, h));
            line.setAlpha(30);
            lg.setColorAt(0, line);
            line.setAlpha(150);
            lg.setColorAt(1, line);
            p.setPen(QPen(QBrush(lg), 1.2));
            p.drawLine(vanish, QPointF(xb, h));
        }
        for (int i = 1; i <= 9; ++i) {
            const double t = double(i) / 9;
            // Squaring t bunches the cross lines near the horizon and spreads them toward the
            // bottom; i = 9 lands on h. Alpha rises from 30 to 140.
            const double y = y0 + (h - y0) * t * t;
            line.setAlpha(int(30 + 110 * t));
            p.setPen(QPen(line, 1.2));
            p.drawLine(QPointF(0, y), QPointF(w, y));
        }
        p.restore();
        // Rim light where the floor meets the backdrop.
        QLinearGradient rim(QPointF(0, 0), QPointF(w, 0));
        rim.setColorAt(0, QColor(120, 150, 255, 0));
        rim.setColorAt(0.5, QColor(150, 180, 255, 120));
        rim.setColorAt(1, QColor(120, 150, 255, 0));
        p.setPen(QPen(QBrush(rim), 1.5));
        p.drawLine(QPointF(0, y0), QPointF(w, y0));
    }
    p.restore();
}

void Panel(QPainter& p, const QRectF& r, double radius, int alpha, bool goldRim) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Soft drop shadow.
    for (int i = 4; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 22));
        p.drawRoundedRect(r.adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
    }
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    QColor top = pal::navyMid, bottom = pal::night;
    top.setAlpha(alpha);
    bottom.setAlpha(alpha);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setBrush(fill);
    if (goldRim) {
        QLinearGradient rim(r.topLeft(), r.bottomLeft());
        rim.setColorAt(0, pal::goldLight);
        rim.setColorAt(0.5, pal::gold);
        rim.setColorAt(1, pal::goldDark);
        p.setPen(QPen(QBrush(rim), 2));
    } else {
        p.setPen(QPen(QColor(110, 140, 230, 140), 1.2));
    }
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 34), 1));
    p.drawRoundedRect(r.adjusted(3.5, 3.5, -3.5, -3.5), std::max(0.0, radius - 2.5),
                      std::max(0.0, radius - 2.5));
    p.restore();
}

void Well(QPainter& p, const QRectF& r, const QColor& fill) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 130));
    p.drawRoundedRect(r.adjusted(-4, -4, 4, 4), 5, 5);
    QLinearGradient rim(r.topLeft(), r.bottomLeft());
    rim.setColorAt(0, pal::goldDark);
    rim.setColorAt(1, pal::gold);
    p.setPen(QPen(QBrush(rim), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(-2.5, -2.5, 2.5, 2.5), 4, 4);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(r, fill);
    // A faint inner shadow along the top, as if the box were set into the panel.
    QLinearGradient inner(r.topLeft(), r.topLeft() + QPointF(0, std::min(8.0, r.height() / 2)));
    inner.setColorAt(0, QColor(0, 0, 0, 70));
    inner.setColorAt(1, QColor(0, 0, 0, 0));
    // The inner shadow is at most 8 px tall and never more than half the box.
    p.fillRect(QRectF(r.left(), r.top(), r.width(), std::min(8.0, r.height() / 2)), inner);
    p.restore();
}

void Caption(QPainter& p, const QRectF& r, const QString& text, int flags, double px, const QColor& color) {
    // Caption's font is bold Liberation Sans, shrunk by FitFont to the box's size.
    ShadowText(p, r, flags, text, FitFont(Font(kSans, px), text, r.size()), color);
}

void ShadowText(QPainter& p, const QRectF& r, int flags, const QString& text, const QFont& font,
                const QColor& color) {
    p.save();
    p.setFont(font);
    // The shadow offset grows with size: 14 px gives 1, 28 px gives 2, and it is capped at 2.5.
    // Two fainter copies go down first, then the text on top.
    const double d = std::clamp(font.pixelSize() / 14.0, 1.0, 2.5);
    p.setPen(QColor(0, 0, 0, 150));
    p.drawText(r.translated(d, d), flags, text);
    p.setPen(QColor(0, 0, 0, 70));
    p.drawText(r.translated(d * 2, d * 2), flags, text);
    p.setPen(color);
    p.drawText(r, flags, text);
    p.restore();
}

// Builds the path at the origin and only ever shrinks it. Example: a 300 x 60 path in a 200 x 50
// box gets min(1, 0.667, 0.833) = 0.667, so it becomes 200 x 40. Right alignment wins over left
// when both are set; with neither, the path is centred, and the same holds for top and bottom.
static QPainterPath FittedTextPath(const QRectF& r, const QString& text, const QFont& font,
                                   Qt::Alignment align) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    QRectF bounds = path.boundingRect();
    const double scale = std::min({1.0, r.width() / bounds.width(), r.height() / bounds.height()});
    QTransform t;
    t.scale(scale, scale);
    path = t.map(path);
    bounds = path.boundingRect();
    double x = r.center().x() - bounds.center().x();
    if (align & Qt::AlignLeft) x = r.left() - bounds.left();
    if (align & Qt::AlignRight) x = r.right() - bounds.right();
    double y = r.center().y() - bounds.center().y();
    if (align & Qt::AlignTop) y = r.top() - bounds.top();
    if (align & Qt::AlignBottom) y = r.bottom() - bounds.bottom();
    return path.translated(x, y);
}

// Layered strokes: first a translucent shadow shifted by (1.5, 2) and 2 px wider, then a dark
// outline 2 x outline wide. The gradient fill then covers the inner half of that outline, so about
// `outline` pixels stay visible. The gradient spans the text's own bounds.
void GoldText(QPainter& p, const QRectF& r, const QString& text, const QFont& font, Qt::Alignment align,
              double outline) {
    const QPainterPath path = FittedTextPath(r, text, font, align);
    const QRectF b = path.boundingRect();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 110), outline * 2 + 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path.translated(1.5, 2));
    p.setPen(QPen(QColor(6, 10, 40), outline * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    QLinearGradient g(b.topLeft(), b.bottomLeft());
    g.setColorAt(0, pal::goldLight);
    g.setColorAt(0.45, pal::gold);
    g.setColorAt(0.55, QColor(196, 140, 36));
    g.setColorAt(1, pal::goldLight);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(path);
    p.restore();
}

void GoldRule(QPainter& p, double x1, double x2, double y, double width) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(QPointF(x1, y), QPointF(x2, y));
    QColor c = pal::gold;
    c.setAlpha(0);
    g.setColorAt(0, c);
    g.setColorAt(0.5, pal::goldLight);
    // Clear at both ends, brightest in the middle.
    g.setColorAt(1, c);
    p.setPen(QPen(QBrush(g), width));
    p.drawLine(QPointF(x1, y), QPointF(x2, y));
    p.restore();
}

void TitlePlate(QPainter& p, const QRectF& r, const QString& text, double px) {
    const QFont f = Font(kSans, px);
    // The text slot is the measured width plus 8, capped at the plate width minus 40. GoldText
    // then shrinks any text that is wider than that slot.
    const double tw = std::min(r.width() - 40, QFontMetricsF(f).horizontalAdvance(text) + 8);
    const double cx = r.center().x();
    // The rules stop 14 px short of the text, and the sparkles sit 12 px out, over the rules'
    // inner ends.
    GoldRule(p, r.left(), cx - tw / 2 - 14, r.center().y(), 2);
    GoldRule(p, cx + tw / 2 + 14, r.right(), r.center().y(), 2);
    Sparkle(p, QPointF(cx - tw / 2 - 12, r.center().y()), 6, pal::goldLight);
    Sparkle(p, QPointF(cx + tw / 2 + 12, r.center().y()), 6, pal::goldLight);
    GoldText(p, QRectF(cx - tw / 2, r.top(), tw, r.height()), text, f, Qt::AlignCenter, 1.6);
}

void Sparkle(QPainter& p, const QPointF& c, double radius, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath star;
    // The control points sit only 0.22 of the radius from the centre, which pulls the sides in to
    // a thin four-pointed star. A halo 1.6 times the radius fades out behind it.
    const double k = radius * 0.22;
    star.moveTo(c + QPointF(0, -radius));
    star.quadTo(c + QPointF(k, -k), c + QPointF(radius, 0));
    star.quadTo(c + QPointF(k, k), c + QPointF(0, radius));
    star.quadTo(c + QPointF(-k, k), c + QPointF(-radius, 0));
    star.quadTo(c + QPointF(-k, -k), c + QPointF(0, -radius));
    QRadialGradient halo(c, radius * 1.6);
    QColor h = color;
    h.setAlpha(70);
    halo.setColorAt(0, h);
    h.setAlpha(0);
    halo.setColorAt(1, h);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(c, radius * 1.6, radius * 1.6);
    p.setBrush(color);
    p.drawPath(star);
    p.restore();
}

QLinearGradient GoldMetal(const QRectF& box) {
    QLinearGradient metal(box.topLeft(), box.bottomLeft());
    metal.setColorAt(0.0, QColor(255, 246, 200));
    metal.setColorAt(0.38, pal::goldLight);
    metal.setColorAt(0.50, pal::gold);
    // The sharp drop from gold at 0.50 to a darker tone at 0.52 makes the bright band of polished
    // metal.
    metal.setColorAt(0.52, QColor(170, 118, 24));
    metal.setColorAt(0.80, pal::gold);
    metal.setColorAt(1.0, pal::goldLight);
    return metal;
}

void Logo(QPainter& p, const QRectF& r) {
    // Drawn on a 600 x 260 design and scaled into the box.
    const double s = std::min(r.width() / 600, r.height() / 260);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(r.center().x() - 300 * s, r.center().y() - 130 * s);
    p.scale(s, s);

    // The orbit behind the letters.
    const QPointF oc(300, 112);
    // Arcs of one ellipse tilted by -7 degrees; drawArc takes angles in sixteenths of a degree.
    // The back half (0 to 180) is drawn before the name and the front span (190 to 350) after, so
    // the orbit seems to pass around the letters.
    auto orbit = [&](double from, double span, double width, int alpha) {
        p.save();
        p.translate(oc);
        p.rotate(-7);
        QColor c = pal::gold;
        c.setAlpha(alpha);
        p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(-288, -70, 576, 140), int(from * 16), int(span * 16));
        p.restore();
    };
    orbit(0, 180, 3, 150);

    // A soft blue glow behind the name.
    p.save();
    p.translate(oc);
    // Squashes the round gradient into an ellipse 600 wide and 240 tall around the orbit's centre.
    p.scale(1, 0.4);
    QRadialGradient glow(QPointF(0, 0), 300);
    glow.setColorAt(0, QColor(80, 120, 255, 90));
    glow.setColorAt(0.6, QColor(80, 120, 255, 40));
    glow.setColorAt(1, QColor(80, 120, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(0, 0), 300, 300);
    p.restore();

    QFont f = Font(kSans, 140, true, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    QPainterPath name;
    name.addText(0, 0, f, QStringLiteral("ZANFAR"));
    const QRectF nb = name.boundingRect();
    // Unlike FittedTextPath, this scales up as well as down, to fill 540 x 118, and then centres
    // the name on the orbit's centre (300, 112).
    const double ns = std::min(540 / nb.width(), 118 / nb.height());
    QTransform nt;
    nt.scale(ns, ns);
    name = nt.map(name);
    name.translate(300 - name.boundingRect().center().x(), 112 - name.boundingRect().center().y());
    const QRectF b = name.boundingRect();
    // Five strokes from 33 down to 13 px wide, each with alpha 18, overlap into a glow that is
    // densest next to the letters.
    for (int i = 5; i >= 1; --i) {
        p.setPen(QPen(QColor(90, 140, 255, 18), 8 + i * 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(name);
    }
    // Order matters: the offset shadow, then the dark outline, then the gold fill with a thin pale
    // edge on top.
    p.setPen(QPen(QColor(0, 0, 0, 120), 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(name.translated(3, 5));
    p.setPen(QPen(QColor(5, 8, 36), 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(name);
    p.setPen(QPen(QColor(255, 250, 220, 200), 1.2));
    p.setBrush(GoldMetal(b));
    p.drawPath(name);

    // The front of the orbit crosses over the letters.
    orbit(190, 160, 5, 230);
    Sparkle(p, QPointF(22, 150), 13, pal::goldLight);
    Sparkle(p, QPointF(566, 58), 10, pal::white);

    // "2006" on a navy badge.
    const QRectF badge(205, 190, 190, 60);
    p.setPen(QPen(pal::gold, 3));
    QLinearGradient bg(badge.topLeft(), badge.bottomLeft());
    bg.setColorAt(0, pal::blue);
    bg.setColorAt(1, pal::navy);
    p.setBrush(bg);
    p.drawRoundedRect(badge, 30, 30);
    QFont y = Font(kSans, 44);
    y.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    p.setFont(y);
    p.setPen(QColor(0, 0, 0, 140));
    p.drawText(badge.translated(2, 2), Qt::AlignCenter, QStringLiteral("2006"));
    p.setPen(pal::white);
    p.drawText(badge, Qt::AlignCenter, QStringLiteral("2006"));
    p.restore();
}

QPainterPath AnswerPlate(const QRectF& a) {
    QPainterPath shape;
    // The points reach out half the height from the straight edges. Example: a 300 x 40 rectangle
    // has flat edges from x 20 to 280 and points at x 0 and 300, level with the middle.
    const double k = a.height() / 2;
    shape.moveTo(a.left() + k, a.top());
    shape.lineTo(a.right() - k, a.top());
    shape.lineTo(a.right(), a.center().y());
    shape.lineTo(a.right() - k, a.bottom());
    shape.lineTo(a.left() + k, a.bottom());
    shape.lineTo(a.left(), a.center().y());
    shape.closeSubpath();
    return shape;
}
