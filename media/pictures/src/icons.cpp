// The game's mark as an icon: the gold "Z" of the logo on its orbit, on a rounded navy tile
// with a gold rim, and the "2006" badge where there is room for it. Each size is drawn for
// itself: rims, strokes and the letter's bars fall on whole pixels, and the small sizes leave
// out what would only blur.
#include "catalogue.h"
#include "paint.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>

namespace {

// What changes from one size to the next, in pixels of that size.
struct Cut {
    int size;
    int margin; // transparent border around the tile
    int rim;    // the tile's gold rim
    double radius;
    double orbit;   // stroke of the orbit
    double outline; // dark outline around the letter, each side
    double sparkle; // radius; 0 for none
    bool badge;     // "2006" under the letter
    bool beams;     // stage light inside the tile
};

Cut CutFor(int size) {
    static const Cut cuts[] = {
        {48, 1, 2, 9, 2.0, 1.1, 0, false, false},
        {64, 2, 2, 12, 2.4, 1.3, 5.5, false, false},
        {128, 4, 4, 24, 4.0, 2.4, 9, true, true},
        {256, 8, 7, 46, 7.0, 4.5, 16, true, true},
    };
    for (const Cut& c : cuts)
        if (c.size == size) return c;
    // Sizes between the drawn ones take the next smaller cut's choices, scaled.
    const Cut* base = &cuts[0];
    for (const Cut& c : cuts)
        if (c.size <= size) base = &c;
    const double k = double(size) / base->size;
    return {size,
            qRound(base->margin * k),
            qMax(1, qRound(base->rim * k)),
            base->radius * k,
            base->orbit * k,
            base->outline * k,
            base->sparkle * k,
            base->badge,
            base->beams};
}

// The letter as a path, its height a whole number of pixels from a whole pixel, centred on x.
QPainterPath Letter(double top, double height, double centreX) {
    QPainterPath z;
    z.addText(0, 0, Font(kSans, 400, true, true), QStringLiteral("Z"));
    const QRectF b = z.boundingRect();
    const double h = qRound(height), k = h / b.height();
    QTransform t;
    t.translate(centreX - b.center().x() * k, qRound(top) - b.top() * k);
    t.scale(k, k);
    return t.map(z);
}

void Orbit(QPainter& p, const QPointF& c, double rx, double ry, double width, int from, int span,
           QColor col) {
    p.save();
    p.translate(c);
    p.rotate(-16);
    p.setPen(QPen(col, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(-rx, -ry, 2 * rx, 2 * ry), from * 16, span * 16);
    p.restore();
}

} // namespace

QImage AppIcon(int size) {
    const Cut cut = CutFor(size);
    const double n = size;
    QImage image = NewImage(size, size, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The tile: a gold rim, a fine dark line inside it, the studio's navy haze.
    const QRectF outer(cut.margin, cut.margin, n - 2 * cut.margin, n - 2 * cut.margin);
    const QRectF inner = outer.adjusted(cut.rim, cut.rim, -cut.rim, -cut.rim);
    const double innerRadius = qMax(1.0, cut.radius - cut.rim);
    if (cut.margin >= 4) {
        // A soft shadow under the tile, in the margin.
        p.setPen(Qt::NoPen);
        for (int i = cut.margin / 2; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, 14));
            p.drawRoundedRect(outer.adjusted(-i * 0.5, i * 0.5, i * 0.5, i * 1.0), cut.radius + i * 0.5,
                              cut.radius + i * 0.5);
        }
    }
    QPainterPath tile;
    tile.addRoundedRect(outer, cut.radius, cut.radius);
    QPainterPath well;
    well.addRoundedRect(inner, innerRadius, innerRadius);
    QLinearGradient rim(outer.topLeft(), outer.bottomLeft());
    rim.setColorAt(0, QColor(255, 240, 170));
    rim.setColorAt(0.45, pal::gold);
    rim.setColorAt(1, pal::goldDark);
    p.setPen(Qt::NoPen);
    p.setBrush(rim);
    p.drawPath(tile.subtracted(well));
    QRadialGradient haze(QPointF(n * 0.42, n * 0.30), n * 0.80);
    haze.setColorAt(0, QColor(62, 96, 228));
    haze.setColorAt(0.5, QColor(18, 32, 120));
    haze.setColorAt(1, QColor(5, 8, 40));
    p.setBrush(haze);
    p.drawPath(well);

    p.save();
    p.setClipPath(well);
    if (cut.beams) {
        // Two beams from the rig above, as on the screens.
        for (const double x : {0.28, 0.74}) {
            const double x0 = n * x, lean = (x0 - n / 2) * 0.5, spread = n * 0.11;
            QPolygonF beam;
            beam << QPointF(x0 - n * 0.01, inner.top()) << QPointF(x0 + n * 0.01, inner.top())
                 << QPointF(x0 + lean + spread, inner.bottom())
                 << QPointF(x0 + lean - spread, inner.bottom());
            QLinearGradient g(QPointF(x0, inner.top()), QPointF(x0 + lean, inner.bottom()));
            g.setColorAt(0, QColor(200, 220, 255, 54));
            g.setColorAt(0.7, QColor(120, 150, 255, 10));
            g.setColorAt(1, QColor(120, 150, 255, 0));
            p.setBrush(g);
            p.drawPolygon(beam);
        }
    }
    // Glass: the upper half a shade lighter, bent along a wide curve.
    QPainterPath gloss;
    gloss.moveTo(inner.topLeft());
    gloss.lineTo(inner.topRight());
    gloss.lineTo(inner.right(), inner.top() + inner.height() * 0.30);
    gloss.quadTo(QPointF(inner.center().x(), inner.top() + inner.height() * 0.52),
                 QPointF(inner.left(), inner.top() + inner.height() * 0.40));
    gloss.closeSubpath();
    QLinearGradient shine(inner.topLeft(), QPointF(inner.left(), inner.top() + inner.height() * 0.5));
    shine.setColorAt(0, QColor(255, 255, 255, 46));
    shine.setColorAt(1, QColor(255, 255, 255, 6));
    p.setBrush(shine);
    p.drawPath(gloss);
    p.restore();
    if (size >= 64) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(40, 24, 0, 170), size >= 128 ? 1.5 : 1));
        p.drawRoundedRect(inner.adjusted(0.5, 0.5, -0.5, -0.5), innerRadius, innerRadius);
    }

    // The letter and its orbit; with the badge both move up to leave it room.
    const double letterH = n * (cut.badge ? 0.50 : 0.60);
    const double letterTop = cut.badge ? n * 0.15 : (n - letterH) / 2 - n * 0.01;
    const QPainterPath z = Letter(letterTop, letterH, n * 0.51);
    const QRectF zb = z.boundingRect();
    const QPointF oc(n * 0.5, zb.center().y() + n * 0.01);
    const double rx = n * 0.405, ry = n * 0.125;
    // A soft blue glow behind the letter, as behind the logo's name.
    QRadialGradient glow(oc, n * 0.36);
    glow.setColorAt(0, QColor(90, 140, 255, 110));
    glow.setColorAt(0.55, QColor(90, 140, 255, 45));
    glow.setColorAt(1, QColor(90, 140, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(oc, n * 0.36, n * 0.36);
    Orbit(p, oc, rx, ry, cut.orbit * 0.8, 0, 180, QColor(232, 186, 60, 200)); // behind the letter

    QColor shadow(0, 0, 10, 120);
    p.setPen(QPen(shadow, cut.outline * 2 + 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(shadow);
    p.drawPath(z.translated(n * 0.008, n * 0.016));
    p.setPen(QPen(QColor(6, 10, 40), cut.outline * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(z);
    p.setPen(size >= 128 ? QPen(QColor(255, 250, 220, 190), n / 256) : Qt::NoPen);
    p.setBrush(GoldMetal(zb));
    p.drawPath(z);

    Orbit(p, oc, rx, ry, cut.orbit, 192, 156, pal::goldLight); // across the front of the letter
    if (cut.sparkle > 0) Sparkle(p, QPointF(n * 0.765, oc.y() - ry * 1.9), cut.sparkle, pal::white);

    if (cut.badge) {
        // "2006" on the logo's navy badge.
        const double bw = qRound(n * 0.47), bh = qRound(n * 0.155);
        const QRectF badge(qRound((n - bw) / 2) + 0.5, qRound(n * 0.745) + 0.5, bw - 1, bh - 1);
        QLinearGradient bg(badge.topLeft(), badge.bottomLeft());
        bg.setColorAt(0, pal::blue);
        bg.setColorAt(1, pal::navy);
        p.setPen(QPen(pal::gold, qMax(1.0, n / 96)));
        p.setBrush(bg);
        p.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        QFont year = Font(kSans, badge.height() * 0.74);
        year.setLetterSpacing(QFont::AbsoluteSpacing, n / 90);
        ShadowText(p, badge.translated(n / 256, 0), Qt::AlignCenter, QStringLiteral("2006"), year);
    }
    p.end();
    return image;
}

int WriteIcons(const QString& folder) {
    int written = 0;
    for (const int size : kIconSizes) {
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(folder).arg(size);
        const QString path = dir + '/' + kAppId + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !AppIcon(size).save(path, "PNG")) {
            std::fprintf(stderr, "media-pictures: cannot write %s\n", qPrintable(path));
            return 1;
        }
        ++written;
    }
    std::printf("media-pictures: %d icons in %s\n", written, qPrintable(folder));
    return 0;
}
