// The three company logos shown before the game (and used as the films' first frames), the
// program icon, and the small pieces the screens place over their backgrounds.
#include "catalogue.h"
#include "layout.h"
#include "paint.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {

// Background shared by the three logo screens: a radial gradient centred on the middle column at
// 42% of the height, with a radius of three quarters of the width. At 640 × 480 the centre colour
// sits at (320, 201.6) and fades through a fixed navy at 60% to near black 480 px out. Only the
// centre colour differs from one logo to the next, and the image is made with false as the third
// argument, unlike the overlay pictures below.
QImage Dark(int w, int h, const QColor& centre) {
    QImage image = NewImage(w, h, false);
    QPainter p(&image);
    QRadialGradient g(QPointF(w / 2.0, h * 0.42), w * 0.75);
    g.setColorAt(0, centre);
    g.setColorAt(0.6, QColor(6, 10, 40));
    g.setColorAt(1, QColor(1, 2, 10));
    p.fillRect(image.rect(), g);
    p.end();
    return image;
}

// One centred, letter-spaced line through ShadowText. AbsoluteSpacing adds spacing pixels after
// each letter whatever the font size. The defaults give bold sans, and the taglines pass bold
// false, italic true and kSerif.
void Spaced(QPainter& p, const QRectF& r, const QString& text, double px, double spacing, const QColor& c,
            bool bold = true, bool italic = false, const QString& family = kSans) {
    QFont f = Font(family, px, bold, italic);
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    ShadowText(p, r, Qt::AlignCenter, text, f, c);
}

QImage TvNet() {
    QImage image = Dark(640, 480, QColor(30, 60, 170));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Broadcast waves behind the set.
    for (int i = 0; i < 3; ++i) {
        // Pen alpha steps 150, 110, 70, so each outer wave is fainter than the one inside it.
        p.setPen(QPen(QColor(120, 170, 255, 150 - i * 40), 5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const double r = 150 + i * 22;
        // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 35° and spanning 110° keeps only the top of each circle (radii 150, 172, 194
        // around (320, 200)), above the set.
        p.drawArc(QRectF(320 - r, 200 - r, 2 * r, 2 * r), 35 * 16, 110 * 16);
    }
    // The set.
    const QRectF screen(210, 96, 220, 160);
    QLinearGradient glass(screen.topLeft(), screen.bottomRight());
    glass.setColorAt(0, QColor(90, 140, 255));
    glass.setColorAt(0.5, QColor(30, 60, 190));
    glass.setColorAt(1, QColor(10, 20, 90));
    p.setPen(QPen(pal::gold, 8));
    p.setBrush(glass);
    p.drawRoundedRect(screen, 34, 34);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 50));
    // A translucent triangle in the glass's upper left corner, at (230, 110), (370, 110) and (230,
    // 206), taken from the screen rectangle 210..430 × 96..256.
    QPainterPath shine;
    shine.moveTo(screen.left() + 20, screen.top() + 14);
    shine.lineTo(screen.right() - 60, screen.top() + 14);
    shine.lineTo(screen.left() + 20, screen.bottom() - 50);
    shine.closeSubpath();
    p.drawPath(shine);
    p.setPen(QPen(pal::gold, 6, Qt::SolidLine, Qt::RoundCap));
    // Antennas rise from the set's top edge (y 96) to the two knob centres drawn just below.
    p.drawLine(QPointF(290, 96), QPointF(262, 62));
    p.drawLine(QPointF(350, 96), QPointF(378, 62));
    p.setPen(Qt::NoPen);
    p.setBrush(pal::goldLight);
    p.drawEllipse(QPointF(262, 62), 7, 7);
    p.drawEllipse(QPointF(378, 62), 7, 7);
    QFont tv = Font(kSans, 104, true, true);
    p.setFont(tv);
    p.setPen(QColor(0, 0, 0, 120));
    // The shadow goes first, offset (4, 5) in translucent black, and the white letters are then
    // drawn over it in the unshifted rectangle.
    p.drawText(screen.translated(4, 5), Qt::AlignCenter, QStringLiteral("tv"));
    p.setPen(pal::white);
    p.drawText(screen, Qt::AlignCenter, QStringLiteral("tv"));
    // Word mark: TV in white, NET in gold.
    QFont f = Font(kSans, 78);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    // Both words are measured with the spaced font f that draws them, so their sum can be centred.
    // For example, widths 100 and 150 give x0 = 195 and NET starting at 295.
    const QFontMetricsF m(f);
    const double wTv = m.horizontalAdvance(QStringLiteral("TV")),
                 wNet = m.horizontalAdvance(QStringLiteral("NET"));
    const double x0 = 320 - (wTv + wNet) / 2;
    ShadowText(p, QRectF(x0, 268, wTv + 4, 90), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TV"), f,
               pal::white);
    // NET begins exactly at x0 + wTv, so the two words abut as one word mark.
    GoldText(p, QRectF(x0 + wTv, 268, wNet, 90), QStringLiteral("NET"), f, Qt::AlignLeft | Qt::AlignVCenter,
             2);
    Spaced(p, QRectF(0, 360, 640, 26), QStringLiteral("REDE DE TELEVISÃO"), 17, 9, pal::silver);
    GoldRule(p, 150, 490, 396, 2);
    Spaced(p, QRectF(0, 416, 640, 34), QStringLiteral("apresenta"), 24, 2, pal::goldLight, false, true,
           kSerif);
    p.end();
    // The painter is ended before the image is handed to AddGrain. Each logo passes its own last
    // argument (41, 42, 43).
    AddGrain(image, 2, 41);
    return image;
}

QImage Brimlow() {
    QImage image = Dark(640, 480, QColor(24, 44, 130));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(320, 150);
    // Circuit traces leaving the badge.
    p.setPen(QPen(QColor(120, 170, 255, 160), 3));
    // Three traces on each side (side −1 left, +1 right), at 34 px steps above, through and below
    // the badge's centre row.
    for (int side : {-1, 1})
        for (int i = -1; i <= 1; ++i) {
            const QPointF a(c.x() + side * 92, c.y() + i * 34);
            const QPointF b(c.x() + side * 150, c.y() + i * 34);
            // The middle trace (i = 0) runs straight out to 190 px. The outer ones end at 170 px
            // and bend 24 px further away vertically: for i = 1 the end is (490, 208) on the
            // right.
            const QPointF d(c.x() + side * (170 + 20 * (1 - std::abs(i))),
                            c.y() + i * 34 + (i == 0 ? 0 : i * 24));
            p.setBrush(Qt::NoBrush);
            // The traces are drawn before the badge, so their inner ends lie along its flat sides.
            p.drawPolyline(QPolygonF() << a << b << d);
            p.setBrush(pal::goldLight);
            p.drawEllipse(d, 6, 6);
        }
    // The hexagon badge with its "B".
    QPolygonF hex;
    for (int i = 0; i < 6; ++i) {
        // Vertices at 30° + 60°·i put one corner straight up and one straight down (y grows
        // downward). The left and right sides are flat, about 86.6 px from the centre, just short
        // of where the traces start at 92 px.
        const double a = qDegreesToRadians(30.0 + 60 * i);
        hex << c + QPointF(std::cos(a) * 100, std::sin(a) * 100);
    }
    // The gradient runs from the top corner to the bottom corner of the hexagon.
    QLinearGradient g(c - QPointF(0, 100), c + QPointF(0, 100));
    g.setColorAt(0, QColor(60, 90, 220));
    g.setColorAt(1, QColor(10, 16, 80));
    p.setPen(QPen(pal::gold, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPolygon(hex);
    QFont bf = Font(kSans, 130);
    p.setFont(bf);
    p.setPen(QColor(0, 0, 0, 130));
    p.drawText(QRectF(c.x() - 96, c.y() - 92, 192, 184).translated(4, 5), Qt::AlignCenter,
               QStringLiteral("B"));
    p.setPen(pal::white);
    p.drawText(QRectF(c.x() - 96, c.y() - 92, 192, 184), Qt::AlignCenter, QStringLiteral("B"));
    Spaced(p, QRectF(0, 268, 640, 80), QStringLiteral("BRIMLOW"), 70, 10, pal::white);
    // Two rules at y 366 leave the gap 250..390 for the word SOFTWARE below them.
    GoldRule(p, 110, 250, 366, 2);
    GoldRule(p, 390, 530, 366, 2);
    GoldText(p, QRectF(250, 350, 140, 32), QStringLiteral("SOFTWARE"), Font(kSans, 24), Qt::AlignCenter, 1.2);
    Spaced(p, QRectF(0, 404, 640, 30), QStringLiteral("tecnologia em entretenimento"), 20, 2, pal::silver,
           false, true, kSerif);
    p.end();
    AddGrain(image, 2, 42);
    return image;
}

QImage Mossgate() {
    QImage image = Dark(640, 480, QColor(26, 50, 120));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = 320, base = 262;
    // The portal's glow.
    QRadialGradient portal(QPointF(cx, 180), 80);
    portal.setColorAt(0, QColor(200, 230, 255));
    portal.setColorAt(0.35, QColor(90, 150, 255));
    portal.setColorAt(1, QColor(16, 30, 110));
    QPainterPath opening;
    opening.moveTo(cx - 62, base);
    opening.lineTo(cx - 62, 170);
    // Negative sweep from 180° goes clockwise over the top. The opening is a 124 px wide doorway,
    // flat from the base up to y 170 and closed by a half circle around (320, 170).
    opening.arcTo(QRectF(cx - 62, 108, 124, 124), 180, -180);
    opening.lineTo(cx + 62, base);
    opening.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(portal);
    p.drawPath(opening);
    Sparkle(p, QPointF(cx, 176), 20, pal::white);
    // Stone gate: two pillars and the arch, in gold.
    QPainterPath gate;
    // Pillars at x 220..258 and 382..420 reach up to y 150, overlapping the arch's lower ends by
    // 20 px.
    gate.addRect(QRectF(cx - 100, 150, 38, base - 150));
    gate.addRect(QRectF(cx + 62, 150, 38, base - 150));
    QPainterPath arch;
    arch.moveTo(cx - 100, 170);
    // The outer arc (radius 100) runs over the top to the right. The path then steps in to the
    // inner arc (radius 62) and sweeps back counter-clockwise, which leaves a band 38 px thick.
    arch.arcTo(QRectF(cx - 100, 70, 200, 200), 180, -180);
    arch.lineTo(cx + 62, 170);
    arch.arcTo(QRectF(cx - 62, 108, 124, 124), 0, 180);
    arch.closeSubpath();
    // Uniting the pillars and the arch gives one outline, so the pen strokes no seams where they
    // overlap.
    gate = gate.united(arch);
    QLinearGradient stone(QPointF(cx - 100, 70), QPointF(cx + 100, base));
    stone.setColorAt(0, pal::goldLight);
    stone.setColorAt(0.5, pal::gold);
    stone.setColorAt(1, pal::goldDark);
    p.setPen(QPen(QColor(50, 34, 0), 2));
    p.setBrush(stone);
    p.drawPath(gate);
    // Joints of the stones.
    p.setPen(QPen(QColor(90, 60, 10, 160), 1.5));
    // Joints fall at y 180, 202, 224 and 246, only across the pillars, below the arch.
    for (double y = 180; y < base; y += 22) {
        p.drawLine(QPointF(cx - 100, y), QPointF(cx - 62, y));
        p.drawLine(QPointF(cx + 62, y), QPointF(cx + 100, y));
    }
    // Moss along the top of the arch.
    for (int i = 0; i <= 16; ++i) {
        // 17 clumps step from 180° down to 0° in 11.25° steps along the outer arc's top edge.
        const double a = qDegreesToRadians(180.0 - i * 180.0 / 16);
        // The sine is subtracted because y grows downward, so i = 8 lands on the arch's top at
        // (320, 70).
        const QPointF at(cx + std::cos(a) * 100, 170 - std::sin(a) * 100);
        p.setPen(Qt::NoPen);
        p.setBrush(i % 2 ? QColor(70, 160, 80) : QColor(40, 120, 60));
        // Widths cycle 9, 11, 13 with i % 3 and heights alternate 6 and 8 with i % 2, so
        // neighbouring clumps differ.
        p.drawEllipse(at, 9 + (i % 3) * 2, 6 + (i % 2) * 2);
    }
    p.setPen(QPen(pal::gold, 3));
    p.drawLine(QPointF(cx - 130, base + 2), QPointF(cx + 130, base + 2));
    GoldText(p, QRectF(60, 282, 520, 82), QStringLiteral("MOSSGATE"), Font(kSerif, 78), Qt::AlignCenter, 2);
    Spaced(p, QRectF(0, 364, 640, 34), QStringLiteral("STUDIOS"), 26, 16, pal::white);
    GoldRule(p, 150, 490, 406, 2);
    Spaced(p, QRectF(0, 420, 640, 30), QStringLiteral("jogos eletrônicos"), 20, 2, pal::silver, false, true,
           kSerif);
    p.end();
    AddGrain(image, 2, 43);
    return image;
}

// Frame of the countdown gauge: the ring stays open so that the gauge shows through, the
// middle holds the LED display.
QImage TimerFrame() {
    QImage image = NewImage(120, 120, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(60, 60);
    QPainterPath ring;
    ring.addEllipse(c, 59, 59);
    QPainterPath hole;
    hole.addEllipse(c, 55, 55);
    QLinearGradient gold(QPointF(0, 0), QPointF(0, 120));
    gold.setColorAt(0, pal::goldLight);
    gold.setColorAt(1, pal::goldDark);
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    // Only the band between radii 55 and 59 is gold. Nothing is painted from about 43.5 to 47 px
    // from the centre or between the ticks out to 55 px.
    p.drawPath(ring.subtracted(hole));
    p.setPen(QPen(QColor(255, 255, 255, 170), 1.2));
    for (int i = 0; i < 8; ++i) {
        // Eight ticks, one every 45°, starting at the top (−90°), each from 47 to 55 px out.
        const double a = qDegreesToRadians(-90 + i * 45.0);
        const QPointF u(std::cos(a), std::sin(a));
        p.drawLine(c + u * 47, c + u * 55);
    }
    // The disc's light spot is shifted up and left by (8, 10) from the centre.
    QRadialGradient disc(c - QPointF(8, 10), 46);
    disc.setColorAt(0, QColor(30, 46, 150));
    disc.setColorAt(1, QColor(4, 8, 40));
    p.setPen(QPen(gold, 3));
    p.setBrush(disc);
    p.drawEllipse(c, 42, 42);
    QFont f = Font(kSans, 10);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(f);
    p.setPen(pal::goldLight);
    p.drawText(QRectF(20, 27, 80, 14), Qt::AlignCenter, QStringLiteral("TEMPO"));
    p.setPen(QColor(4, 6, 22));
    p.setBrush(QColor(4, 6, 22));
    // The dark 56 × 36 box, with its "TEMPO" label above and "SEG." below.
    p.drawRoundedRect(QRectF(32, 42, 56, 36), 4, 4);
    p.setFont(Font(kSans, 9));
    p.setPen(pal::silver);
    p.drawText(QRectF(20, 79, 80, 12), Qt::AlignCenter, QStringLiteral("SEG."));
    p.end();
    return image;
}

// Highlight over a picked answer: translucent, so the answer stays readable beneath.
QImage AnswerMark() {
    QImage image = NewImage(372, 48, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The plate is inset 2 px from each edge of the 372 × 48 image.
    const QRectF a(2, 2, 368, 44);
    const QPainterPath shape = AnswerPlate(a);
    QLinearGradient fill(a.topLeft(), a.bottomLeft());
    fill.setColorAt(0, QColor(255, 210, 80, 120));
    fill.setColorAt(0.5, QColor(232, 160, 30, 70));
    fill.setColorAt(1, QColor(255, 210, 80, 120));
    // The same path is stroked twice: a wide pale translucent pass with the fill, then a thin gold
    // line without a brush, so the fill is laid only once.
    p.setPen(QPen(QColor(255, 240, 180, 120), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(shape);
    p.setPen(QPen(pal::goldLight, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    p.end();
    return image;
}

// Banner of the prize screen; its label is written across the middle.
QImage Banner() {
    QImage image = NewImage(600, 84, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gold(QPointF(0, 0), QPointF(0, 84));
    gold.setColorAt(0, pal::goldLight);
    gold.setColorAt(0.5, pal::gold);
    gold.setColorAt(1, pal::goldDark);
    // Ribbon tails behind the plate.
    for (int side : {-1, 1}) {
        const double x = side < 0 ? 0 : 600;
        QPolygonF tail;
        // A tail with a V notch at the image edge. For the left one (x = 0) the points are (70,
        // 22), (0, 22), (20, 44), (0, 66), (70, 66), mirrored on the right from x = 600.
        tail << QPointF(x + side * -70, 22) << QPointF(x, 22) << QPointF(x + side * -20, 44) << QPointF(x, 66)
             << QPointF(x + side * -70, 66);
        p.setPen(QPen(QColor(60, 40, 0), 1.5));
        p.setBrush(gold);
        p.drawPolygon(tail);
        QPolygonF fold;
        // A small dark triangle from the tail's lower inner corner down to y 76, the plate's
        // bottom. The tails are drawn first, so the plate (56..544) covers their inner ends.
        fold << QPointF(x + side * -70, 66) << QPointF(x + side * -56, 66) << QPointF(x + side * -56, 76);
        p.setBrush(pal::goldDark);
        p.drawPolygon(fold);
    }
    const QRectF plate(56, 6, 488, 70);
    QLinearGradient fill(plate.topLeft(), plate.bottomLeft());
    fill.setColorAt(0, QColor(40, 62, 170));
    fill.setColorAt(0.5, QColor(12, 20, 84));
    fill.setColorAt(1, QColor(6, 10, 48));
    p.setPen(QPen(QBrush(gold), 4));
    p.setBrush(fill);
    p.drawRoundedRect(plate, 14, 14);
    p.setPen(QPen(QColor(255, 228, 128, 110), 1));
    p.setBrush(Qt::NoBrush);
    // An inner hairline inset 6 px, with a radius of 9 against the outer 14.
    p.drawRoundedRect(plate.adjusted(6, 6, -6, -6), 9, 9);
    // The sparkles sit 20 px inside the plate's ends, at its vertical middle (6 + 70 / 2 = 41).
    Sparkle(p, QPointF(76, 41), 7, pal::goldLight);
    Sparkle(p, QPointF(524, 41), 7, pal::goldLight);
    p.end();
    return image;
}

QImage Disc(int size, const QColor& fill, const QColor& rim) {
    QImage image = NewImage(size, size, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The highlight is centred up and left, at 40% and 35% of the size, going from a lighter to a
    // darker shade of fill.
    QRadialGradient g(QPointF(size * 0.4, size * 0.35), size * 0.6);
    g.setColorAt(0, fill.lighter(140));
    g.setColorAt(1, fill.darker(130));
    // The 24 px disc of PlayerOk gets a 2 px rim and the 20 px marks a 1.4 px rim. The ellipse is
    // inset 1 px all round.
    p.setPen(QPen(rim, size >= 24 ? 2 : 1.4));
    p.setBrush(g);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    p.end();
    return image;
}

// Draws a tick over a finished disc, with every coordinate a fraction of the width, so it is meant
// for square images. At 20 px the points are (5.4, 10.4), (8.8, 14), (14.8, 6.4) with a 2.6 px
// stroke. The painter ends when it goes out of scope, before the caller returns the image.
void Tick(QImage& image) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = image.width();
    QPainterPath tick;
    tick.moveTo(s * 0.27, s * 0.52);
    tick.lineTo(s * 0.44, s * 0.70);
    tick.lineTo(s * 0.74, s * 0.32);
    p.setPen(QPen(pal::white, s * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
}

QImage ReadyMark() {
    QImage image = Disc(20, pal::green, QColor(220, 255, 220));
    Tick(image);
    return image;
}

QImage NotReadyMark() {
    QImage image = Disc(20, QColor(190, 40, 40), QColor(255, 210, 210));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    // The two strokes cross at (10, 10), the centre of the 20 px disc.
    p.drawLine(QPointF(6.5, 6.5), QPointF(13.5, 13.5));
    p.drawLine(QPointF(6.5, 13.5), QPointF(13.5, 6.5));
    p.end();
    return image;
}

QImage PlayerOk() {
    QImage image = Disc(24, pal::green, pal::gold);
    Tick(image);
    return image;
}

// The countdown's dial: a picture of its own, since the pop-up shows it only while it counts.
QImage CountdownRing() {
    // The size comes from layout::popup::timer, the same value AddEmblems lists for relogio.png,
    // so the entry and the drawing agree.
    const QRectF t(QPointF(0, 0), QSizeF(layout::popup::timer.size()));
    QImage image = NewImage(layout::popup::timer.width(), layout::popup::timer.height(), true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal::gold, 2.5));
    p.setBrush(QColor(8, 12, 50));
    p.drawEllipse(t.adjusted(1, 1, -1, -1));
    p.setPen(QPen(QColor(255, 228, 128, 120), 1));
    for (int i = 0; i < 12; ++i) {
        const double a = qDegreesToRadians(i * 30.0);
        const QPointF u(std::cos(a), std::sin(a));
        // Twelve ticks, one every 30°, at fixed radii 11.5 to 13.5 px from the rectangle's centre,
        // independent of its size.
        p.drawLine(t.center() + u * 11.5, t.center() + u * 13.5);
    }
    p.end();
    return image;
}

QImage OwnerMark() {
    QImage image = NewImage(20, 20, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF crown;
    // Three points at (2, 6), (10, 3.5) and (18, 6), with valleys at y 10. These are the same tips
    // that get the white pearls below.
    crown << QPointF(2, 15) << QPointF(2, 6) << QPointF(6.5, 10) << QPointF(10, 3.5) << QPointF(13.5, 10)
          << QPointF(18, 6) << QPointF(18, 15);
    QLinearGradient g(QPointF(0, 3), QPointF(0, 17));
    g.setColorAt(0, pal::goldLight);
    g.setColorAt(1, pal::goldDark);
    p.setPen(QPen(QColor(60, 40, 0), 1));
    p.setBrush(g);
    p.drawPolygon(crown);
    // The band's top at 14.5 overlaps the crown's base at 15, leaving no gap between them.
    p.drawRoundedRect(QRectF(2, 14.5, 16, 3.5), 1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 40, 40));
    p.drawEllipse(QPointF(10, 12), 1.6, 1.6);
    p.setBrush(pal::white);
    for (const QPointF& tip : {QPointF(2, 6), QPointF(10, 3.5), QPointF(18, 6)})
        p.drawEllipse(tip, 1.4, 1.4);
    p.end();
    return image;
}

QImage Padlock() {
    QImage image = NewImage(24, 24, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal::silver, 2.6));
    p.setBrush(Qt::NoBrush);
    // From 0° to 180° is the top half of a 10 × 14 ellipse, so the shackle ends at y 10 on x 7 and
    // x 17. The two short lines carry it down into the body, which starts at y 11.
    p.drawArc(QRectF(7, 3, 10, 14), 0, 180 * 16);
    p.drawLine(QPointF(7, 10), QPointF(7, 12));
    p.drawLine(QPointF(17, 10), QPointF(17, 12));
    const QRectF body(4, 11, 16, 11);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, pal::goldLight);
    g.setColorAt(1, pal::goldDark);
    p.setPen(QPen(QColor(60, 40, 0), 1));
    p.setBrush(g);
    p.drawRoundedRect(body, 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 24, 10));
    p.drawEllipse(QPointF(12, 15.5), 1.8, 1.8);
    // The keyhole is a round hole with a slot running down from its centre.
    p.drawRect(QRectF(11.3, 16, 1.4, 3.5));
    p.end();
    return image;
}

// Eight 16 x 16 frames side by side: a ring of dots with one lit, turning.
QImage BusyStrip() {
    QImage image = NewImage(128, 16, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int frame = 0; frame < 8; ++frame) {
        const QPointF c(frame * 16 + 8, 8);
        for (int i = 0; i < 8; ++i) {
            const double a = qDegreesToRadians(-90 + i * 45.0);
            // Adding 8 before % keeps the age in 0..7, since % on a negative value gives a
            // negative result in C++. The dot with i == frame is lit, so the light starts at the
            // top and moves one dot clockwise per frame.
            const int age = (frame - i + 8) % 8;
            QColor col = age == 0 ? pal::goldLight : age == 1 ? pal::gold : QColor(120, 140, 220);
            // Ages 0 and 1 stay opaque. Ages 2 to 7 get alphas 140, 110, 80, 60, 60, 60, since 60
            // is the floor. In frame 2, for example, dot 2 (at 0°, the right) is lit, dot 1 is
            // gold and dot 3 is the faintest.
            col.setAlpha(age <= 1 ? 255 : std::max(60, 200 - age * 30));
            p.setPen(Qt::NoPen);
            p.setBrush(col);
            p.drawEllipse(c + QPointF(std::cos(a), std::sin(a)) * 5.5, age == 0 ? 2.2 : 1.7,
                          age == 0 ? 2.2 : 1.7);
        }
    }
    p.end();
    return image;
}

} // namespace

// Each size given here is the size its function draws. Add does not check this, so a change to one
// must be matched in the other.
void AddEmblems(Catalogue& c) {
    Add(c, "tvnet.jpg", {640, 480}, TvNet);
    Add(c, "brimlow_software.jpg", {640, 480}, Brimlow);
    Add(c, "mossgate_studios.jpg", {640, 480}, Mossgate);
    // This is the same drawing that WriteIcons saves at 256 px for the desktop.
    Add(c, "quibo.png", {256, 256}, [] { return AppIcon(256); }); // the desktop's icon too
    Add(c, "tempo.png", {120, 120}, TimerFrame);
    Add(c, "resposta_marca.png", {372, 48}, AnswerMark);
    Add(c, "faixa.png", {600, 84}, Banner);
    Add(c, "jogador_ok.png", {24, 24}, PlayerOk);
    Add(c, "relogio.png", layout::popup::timer.size(), CountdownRing);
    Add(c, "admin.png", {20, 20}, OwnerMark);
    Add(c, "pronto.png", {20, 20}, ReadyMark);
    Add(c, "naopronto.png", {20, 20}, NotReadyMark);
    Add(c, "cadeado.png", {24, 24}, Padlock);
    Add(c, "ocupado.png", {128, 16}, BusyStrip);
}
