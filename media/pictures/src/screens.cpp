// Form backgrounds. Each one leaves the places of its controls (layout.h) calm, with a well
// where an edit box, list or grid sits and captions where the form has none of its own.
#include "catalogue.h"
#include "layout.h"
#include "paint.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {

using namespace layout;

// Paints the shared backdrop into a new w×h image. The painter is a local, so painting ends when
// it goes out of scope, before the image is returned and drawn on again by the caller.
QImage Stage(int w, int h, const Backdrop& b) {
    QImage image = NewImage(w, h, false);
    QPainter p(&image);
    PaintBackdrop(p, QSizeF(w, h), b);
    return image;
}

// Every full-screen picture ends here with grain level 3 and its own seed, passed after the caller
// has ended its painter. CreditosArea and the value pictures call AddGrain directly with level 2
// instead.
QImage Finish(QImage image, unsigned seed) {
    AddGrain(image, 3, seed);
    return image;
}

// A faint outlined question mark, the quiz motif at the edges of the big screens.
void Motif(QPainter& p, const QPointF& c, double height, double angle, int alpha) {
    // The save/restore pair keeps the translate, rotate, pen and brush from leaking into whatever
    // the caller draws next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Translating before rotating makes the glyph turn about c itself, not about the image origin.
    p.translate(c);
    p.rotate(angle);
    QPainterPath q;
    q.addText(0, 0, Font(kSerif, height), QStringLiteral("?"));
    // Text paths start at the baseline, so the path is shifted by its own bounding-box centre to
    // put the middle of the glyph on c.
    q.translate(-q.boundingRect().center());
    p.setPen(QPen(QColor(120, 150, 255, alpha), 2));
    // The fill is a third as opaque as the outline, with integer division: alpha 60 gives a fill
    // alpha of 20.
    p.setBrush(QColor(60, 80, 200, alpha / 3));
    p.drawPath(q);
    p.restore();
}

// A pool of light on the floor.
void Spot(QPainter& p, const QPointF& c, double rx, double ry, int alpha) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient is built as a circle of radius rx, then squashed by the transform below, so
    // light and shape flatten together into an rx×ry ellipse.
    QRadialGradient g(c, rx);
    g.setColorAt(0, QColor(170, 190, 255, alpha));
    g.setColorAt(1, QColor(170, 190, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Scaling about c, not about the origin, keeps the pool centred on c. For Fundo's spot (300,
    // 60) the vertical factor is 0.2, so the circle becomes 600 wide and 120 tall.
    p.translate(c);
    p.scale(1, ry / rx);
    p.translate(-c);
    p.drawEllipse(c, rx, rx);
    p.restore();
}

// A round stage platform with a gold rim, seen from the front.
void Platform(QPainter& p, const QPointF& c, double rx, double ry) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Bounding box of the top face, an ellipse of radii rx and ry centred on c.
    const QRectF top(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
    QLinearGradient side(QPointF(0, c.y()), QPointF(0, c.y() + ry * 0.9));
    side.setColorAt(0, QColor(20, 30, 100));
    side.setColorAt(1, QColor(6, 8, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(side);
    // The drum's side is a rectangle from the centre line down 0.6·ry plus the same ellipse moved
    // down by that depth. Both are drawn first so the top face covers their upper half.
    p.drawRect(QRectF(top.left(), c.y(), top.width(), ry * 0.6));
    p.drawEllipse(top.translated(0, ry * 0.6));
    QRadialGradient face(c, rx);
    face.setColorAt(0, QColor(60, 80, 200));
    face.setColorAt(1, QColor(16, 24, 90));
    p.setBrush(face);
    p.setPen(QPen(pal::gold, 3));
    p.drawEllipse(top);
    p.setPen(QPen(QColor(255, 228, 128, 90), 1.5));
    p.setBrush(Qt::NoBrush);
    // Inner ring, inset 18% of each radius on every side.
    p.drawEllipse(top.adjusted(rx * 0.18, ry * 0.18, -rx * 0.18, -ry * 0.18));
    p.restore();
}

// A dark plate behind the seven-segment displays.
void LedWell(QPainter& p, const QRectF& r) {
    Well(p, r, QColor(4, 6, 22));
}

// --- the client ---------------------------------------------------------------------------

QImage Fundo() {
    // Each screen passes the same seed to Stage and to Finish (11 here).
    QImage image = Stage(800, 600, {{0.5, 0.30}, 0.74, 7, 70, 11});
    QPainter p(&image);
    // The spot is drawn before the platform so the platform sits on the light. Its centre is 20 px
    // below the platform's.
    Spot(p, QPointF(400, 520), 300, 60, 90);
    Platform(p, QPointF(400, 500), 250, 44);
    Motif(p, QPointF(90, 300), 230, -12, 60);
    Motif(p, QPointF(712, 290), 200, 10, 50);
    Logo(p, QRectF(90, 120, 620, 270));
    QFont f = Font(kSans, 20);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    ShadowText(p, QRectF(0, 398, 800, 30), Qt::AlignCenter,
               QStringLiteral("O GRANDE JOGO DE PERGUNTAS E RESPOSTAS"), f, pal::white);
    GoldRule(p, 140, 660, 436, 2);
    // The painter must end before Finish adds grain, so all drawing is in the image first. The
    // same order holds in every screen below.
    p.end();
    return Finish(image, 11);
}

QImage MainMenu() {
    QImage image = Stage(800, 600, {{0.5, 0.12}, 0.86, 6, 60, 12});
    QPainter p(&image);
    Motif(p, QPointF(100, 400), 260, -14, 55);
    Motif(p, QPointF(706, 410), 230, 12, 45);
    Logo(p, QRectF(160, 6, 480, 184));
    // The panel extends 22 px past the menu column on each side, framing the buttons placed from
    // layout's menu values.
    Panel(p, QRectF(menu::left - 22, 200, menu::width + 44, 392), 16, 150);
    p.end();
    return Finish(image, 12);
}

QImage Creditos() {
    QImage image = Stage(800, 600, {{0.5, 0.10}, 0.9, 5, 50, 13});
    QPainter p(&image);
    Logo(p, QRectF(275, 6, 250, 110));
    TitlePlate(p, QRectF(120, 128, 560, 52), QStringLiteral("CRÉDITOS"), 38);
    // Panel 14 px larger than the credits area on every side, with the well exactly on the area.
    // The scrolling lines appear inside the well.
    Panel(p, QRectF(credits::area).adjusted(-14, -14, 14, 14), 14, 220);
    Well(p, QRectF(credits::area), pal::navy);
    Motif(p, QPointF(80, 340), 220, -12, 45);
    Motif(p, QPointF(724, 340), 200, 12, 40);
    p.end();
    return Finish(image, 13);
}

QImage CreditosArea() {
    // Painted at the credits area's size (474×274), the same size AddScreens registers for it. It
    // is built from a plain navy fill rather than Stage, and gets lighter grain than Finish gives.
    QImage image = NewImage(474, 274, false);
    QPainter p(&image);
    p.fillRect(image.rect(), pal::navy);
    // Slightly darker at the edges, where lines come in and go out.
    QLinearGradient g(QPointF(0, 0), QPointF(0, 274));
    g.setColorAt(0, QColor(4, 8, 34, 160));
    // Stops at 0.15 and 0.85 leave the middle 70% untouched. The dark bands are about 41 px of the
    // 274 at top and bottom.
    g.setColorAt(0.15, QColor(4, 8, 34, 0));
    g.setColorAt(0.85, QColor(4, 8, 34, 0));
    g.setColorAt(1, QColor(4, 8, 34, 160));
    p.fillRect(image.rect(), g);
    p.end();
    AddGrain(image, 2, 14);
    return image;
}

QImage Cine() {
    QImage image = Stage(800, 600, {{0.45, 0.05}, 2, 3, 30, 15});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF screen(cine::screen);
    // Monitor bezel.
    const QRectF bezel = screen.adjusted(-12, -12, 12, 12);
    QLinearGradient metal(bezel.topLeft(), bezel.bottomLeft());
    metal.setColorAt(0, QColor(60, 70, 120));
    metal.setColorAt(0.5, QColor(18, 22, 60));
    metal.setColorAt(1, QColor(40, 46, 96));
    p.setPen(QPen(pal::gold, 2.5));
    p.setBrush(metal);
    p.drawRoundedRect(bezel, 10, 10);
    p.setPen(QPen(QColor(0, 0, 0, 200), 2));
    p.setBrush(Qt::black);
    // A dark 2 px outline one pixel outside the screen, then the exact screen area filled, so the
    // inner edge stays crisp.
    p.drawRect(screen.adjusted(-1, -1, 1, 1));
    p.fillRect(screen, Qt::black);

    Logo(p, QRectF(22, 6, 180, 74));
    QFont f = Font(kSans, 15);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 5);
    ShadowText(p, QRectF(220, 30, 440, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("CINE ZANFAR"),
               f, pal::goldLight);
    GoldRule(p, 220, 660, 60, 1.5);
    // Studio lamps down the right side.
    for (int i = 0; i < 5; ++i) {
        // Five lamps at x = 736, from y = 140 down to 508 in steps of 92.
        const QPointF c(736, 140 + i * 92);
        QRadialGradient halo(c, 44);
        halo.setColorAt(0, QColor(200, 215, 255, 90));
        halo.setColorAt(1, QColor(200, 215, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(c, 44, 44);
        // The lens highlight sits 5 px left and 6 px up of centre, so the light appears to come
        // from the upper left.
        QRadialGradient lens(c - QPointF(5, 6), 22);
        lens.setColorAt(0, QColor(255, 255, 255));
        lens.setColorAt(0.4, QColor(170, 190, 255));
        lens.setColorAt(1, QColor(30, 40, 120));
        p.setPen(QPen(pal::gold, 3));
        p.setBrush(lens);
        p.drawEllipse(c, 20, 20);
    }
    // Speaker grille along the bottom.
    p.setPen(Qt::NoPen);
    // Dots every 8 px from x = 40 through 656, which makes 78 holes along y = 587.
    for (int x = 40; x < 664; x += 8) {
        p.setBrush(QColor(0, 0, 0, 150));
        p.drawEllipse(QPointF(x, 587), 2, 2);
    }
    p.end();
    return Finish(image, 15);
}

// The question screen; the online one adds the chat at the bottom.
QImage Game(bool online) {
    // The seed depends on the mode (16 offline, 17 online) and is reused in Finish, so the two
    // question screens get different grain.
    QImage image = Stage(800, 600, {{0.5, 0.55}, 0.80, 5, 46, online ? 17u : 16u});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    Logo(p, QRectF(10, 4, 190, 74));
    // The online tag sits just right of the logo. It is only drawn in the online picture.
    if (online) {
        const QRectF tag(200, 30, 76, 22);
        p.setPen(QPen(pal::gold, 1.5));
        p.setBrush(QColor(20, 110, 60));
        p.drawRoundedRect(tag, 11, 11);
        p.setFont(Font(kSans, 12));
        p.setPen(pal::white);
        p.drawText(tag, Qt::AlignCenter, QStringLiteral("ON-LINE"));
    }
    // One entry per value slot of the question screen: its layout rectangle, its caption and the
    // caption's colour.
    const struct {
        QRect r;
        const char* text;
        QColor c;
    } values[] = {{game::valueWrong, "ERRAR", QColor(255, 120, 110)},
                  {game::valueStop, "PARAR", pal::goldLight},
                  {game::valueRight, "ACERTAR", QColor(120, 230, 150)}};
    for (const auto& v : values) {
        // Each caption runs along the top strip (y 6–26), centred over its slot's width.
        Caption(p, QRectF(v.r.left(), 6, v.r.width(), 20), QString::fromUtf8(v.text), Qt::AlignCenter, 14,
                v.c);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        // A dark shadow 3 px larger than the slot, 4 px at the bottom, so the value picture shown
        // there seems to sit in a recess.
        p.drawRoundedRect(QRectF(v.r).adjusted(-3, -3, 3, 4), 10, 10);
    }

    Panel(p, QRectF(game::players), 10, 170, false);
    Panel(p, QRectF(game::deck), 12, 200);
    // The rule runs 20 px in from each side of the deck panel, at y = 202.
    GoldRule(p, game::deck.left() + 20, game::deck.right() - 20, 202, 1);
    // Backing of the timer gauge.
    const QRectF g(game::gauge);
    // The backing is 8 px larger than the gauge all round. The gradient's radius matches that,
    // going opaque dark at 90% and fading to clear at the rim for a soft edge.
    QRadialGradient back(g.center(), g.width() / 2 + 8);
    back.setColorAt(0, QColor(20, 30, 100));
    back.setColorAt(0.9, QColor(4, 6, 26));
    back.setColorAt(1, QColor(4, 6, 26, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawEllipse(g.adjusted(-8, -8, 8, 8));

    // Question board.
    Panel(p, QRectF(game::question), 16, 235);
    // Sparkles are placed 14 px inside the left edge and 13 px inside the right edge, both at the
    // board's vertical centre.
    for (const QPointF c : {QPointF(game::question.left() + 14, game::question.center().y()),
                            QPointF(game::question.right() - 13, game::question.center().y())})
        Sparkle(p, c, 7, pal::goldLight);

    // The line the answers hang on, then the answer lozenges with their number discs.
    for (int row = 0; row < 2; ++row) {
        // Answers 1 and 3 give the centre lines of the two rows, so each rule runs across the
        // whole width behind a row of plates.
        const double y = game::Answer(1 + row * 2).center().y() + 0.5;
        GoldRule(p, 0, 800, y, 2);
    }
    // The rules are drawn first so the four plates and discs cover them where they cross.
    for (int n = 1; n <= 4; ++n) {
        const QRectF a(game::Answer(n));
        const QPainterPath shape = AnswerPlate(a);
        QLinearGradient fill(a.topLeft(), a.bottomLeft());
        fill.setColorAt(0, QColor(30, 44, 140));
        fill.setColorAt(0.5, QColor(10, 16, 70));
        fill.setColorAt(1, QColor(6, 10, 44));
        p.setPen(QPen(pal::gold, 2));
        p.setBrush(fill);
        p.drawPath(shape);
        const QRectF d(game::AnswerDisc(n));
        // The disc's light spot is offset up and left, as on the lamps. The disc is drawn 3 px
        // inside its layout rectangle.
        QRadialGradient disc(d.center() - QPointF(4, 6), d.width() / 2);
        disc.setColorAt(0, QColor(90, 110, 230));
        disc.setColorAt(1, QColor(20, 30, 120));
        p.setPen(QPen(pal::goldLight, 2.5));
        p.setBrush(disc);
        p.drawEllipse(d.adjusted(3, 3, -3, -3));
    }

    if (online) {
        // The chat panel fills the strip below the answers, with the memo and edit-box wells
        // inside it and the caption above the send button.
        Panel(p, QRectF(12, 486, 776, 112), 10, 200);
        Well(p, QRectF(game::chatMemo), pal::navy);
        Well(p, QRectF(game::chatEdit), pal::grid);
        Caption(p, QRectF(game::chatSend.left(), 500, game::chatSend.width(), 20), QStringLiteral("CONVERSA"),
                Qt::AlignCenter, 13);
        // A small speech balloon under the caption.
        const QRectF b(game::chatSend.center().x() - 20, 526, 40, 26);
        p.setPen(QPen(pal::gold, 2));
        p.setBrush(QColor(30, 44, 140));
        p.drawRoundedRect(b, 8, 8);
        QPolygonF tail;
        tail << QPointF(b.left() + 10, b.bottom() - 1) << QPointF(b.left() + 6, b.bottom() + 8)
             << QPointF(b.left() + 18, b.bottom() - 1);
        p.drawPolygon(tail);
        p.setPen(Qt::NoPen);
        p.setBrush(pal::white);
        // Three dots 9 px apart across the balloon's centre.
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(b.center().x() + i * 9, b.center().y()), 2.5, 2.5);
    } else {
        // Without the chat, the bottom strip gets a floor light and faint lettering instead.
        Spot(p, QPointF(400, 560), 320, 50, 70);
        QFont f = Font(kSans, 16);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 6);
        ShadowText(p, QRectF(0, 512, 800, 30), Qt::AlignCenter, QStringLiteral("ZANFAR 2006"), f,
                   QColor(200, 210, 255, 150));
    }
    p.end();
    return Finish(image, online ? 17 : 16);
}

QImage Popup() {
    QImage image = Stage(400, 300, {{0.5, 0.3}, 2, 3, 20, 18});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal::gold, 3));
    p.setBrush(Qt::NoBrush);
    // A 3 px pen centred on a rectangle inset 1.5 px lies exactly inside the 400×300 image: 1.5 ±
    // 1.5 gives 0 to 3 on the left, 398.5 + 1.5 reaches 400 on the right.
    p.drawRect(QRectF(1.5, 1.5, 397, 297));
    // A title band across the top and a panel under the content area, separated from the lower
    // part by the rule at y = 232.
    Panel(p, QRectF(10, 10, 380, 38), 17, 230);
    Panel(p, QRectF(popup::content), 12, 225);
    GoldRule(p, 30, 370, 232, 1);
    p.end();
    return Finish(image, 18);
}

QImage Pacotes() {
    QImage image = Stage(800, 600, {{0.5, 0.2}, 2, 5, 40, 19});
    QPainter p(&image);
    TitlePlate(p, QRectF(packages::title), QStringLiteral("JOGADORES E CATEGORIAS"), 30);
    Panel(p, QRectF(packages::names), 12, 210);
    // Captions head the two columns of name slots: players 1–4 and 5–8.
    Caption(p, QRectF(56, 60, 240, 20), QStringLiteral("JOGADORES 1 A 4"));
    Caption(p, QRectF(348, 60, 240, 20), QStringLiteral("JOGADORES 5 A 8"));
    // For each of the eight players there is a dotted ring, 2 px inside the mark's rectangle, and
    // a well under the name edit box.
    for (int n = 1; n <= 8; ++n) {
        const QRectF m(packages::Mark(n));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 228, 128, 80), 1.5, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(m.adjusted(2, 2, -2, -2));
        Well(p, QRectF(packages::Name(n)));
    }
    Panel(p, QRectF(packages::countPanel), 12, 210);
    // Dark plate under the player-count display, with its two captions beside it in the 624–788
    // strip.
    LedWell(p, QRectF(packages::count));
    Caption(p, QRectF(624, 186, 164, 22), QStringLiteral("PARTICIPANTES"), Qt::AlignCenter, 14);
    Caption(p, QRectF(624, 208, 164, 18), QStringLiteral("(mínimo 4 letras)"), Qt::AlignCenter, 11,
            QColor(200, 210, 240));

    Panel(p, QRectF(12, 244, 776, 226), 12, 210);
    // The three list captions share y = 250 and each is centred over its own list's width.
    Caption(p, QRectF(packages::packs.left(), 250, packages::packs.width(), 20), QStringLiteral("PACOTES"),
            Qt::AlignCenter, 14);
    Caption(p, QRectF(packages::groups.left(), 250, packages::groups.width(), 20),
            QStringLiteral("CATEGORIAS"), Qt::AlignCenter, 14);
    Caption(p, QRectF(packages::chosen.left(), 250, packages::chosen.width(), 20),
            QStringLiteral("SELECIONADAS"), Qt::AlignCenter, 14);
    for (const QRect& r : {packages::packs, packages::groups, packages::chosen})
        Well(p, QRectF(r));

    Panel(p, QRectF(12, 472, 776, 70), 10, 200, false);
    Well(p, QRectF(packages::scroller), pal::navy);
    Logo(p, QRectF(300, 546, 200, 52));
    p.end();
    return Finish(image, 19);
}

QImage Valor() {
    QImage image = Stage(800, 600, {{0.5, 0.45}, 0.80, 7, 60, 20});
    QPainter p(&image);
    Spot(p, QPointF(400, 540), 330, 60, 100);
    Platform(p, QPointF(400, 520), 220, 34);
    const QRectF v(prize::value);
    // Rays behind the value.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(v.center());
    // 24 turns of 15° complete one full circle, so the first ray is drawn at 15° and the last
    // lands back at 0°.
    for (int i = 0; i < 24; ++i) {
        p.rotate(15);
        // The gradient is defined in the rotated frame, so each ray fades along its own length.
        // Each ray widens from 8 px at the centre to 52 px at 380 px out.
        QLinearGradient ray(QPointF(0, 0), QPointF(0, -380));
        ray.setColorAt(0, QColor(255, 228, 128, 60));
        ray.setColorAt(1, QColor(255, 228, 128, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(ray);
        p.drawPolygon(QPolygonF() << QPointF(-4, 0) << QPointF(4, 0) << QPointF(26, -380)
                                  << QPointF(-26, -380));
    }
    p.restore();
    // The panel sits 10 px outside the value rectangle and covers the middle of the rays.
    Panel(p, v.adjusted(-10, -10, 10, 10), 14, 240);
    Logo(p, QRectF(320, 500, 160, 70));
    p.end();
    return Finish(image, 20);
}

// Drawn in its own units about c and scaled by s. The cup spans y −24 to 24 and the base reaches
// 30; the handles widen it to x ±30, so at s = 1.3 the trophy is 78 px wide.
void Trophy(QPainter& p, const QPointF& c, double s) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(c);
    p.scale(s, s);
    QPainterPath cup;
    cup.moveTo(-20, -24);
    cup.lineTo(20, -24);
    cup.cubicTo(20, 0, 10, 8, 3, 10);
    cup.lineTo(3, 18);
    cup.lineTo(12, 24);
    cup.lineTo(-12, 24);
    cup.lineTo(-3, 18);
    cup.lineTo(-3, 10);
    cup.cubicTo(-10, 8, -20, 0, -20, -24);
    QLinearGradient g(QPointF(-20, 0), QPointF(20, 0));
    g.setColorAt(0, pal::goldDark);
    g.setColorAt(0.35, pal::goldLight);
    g.setColorAt(1, pal::gold);
    p.setPen(QPen(QColor(60, 40, 0), 1.2));
    p.setBrush(g);
    p.drawPath(cup);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(pal::gold, 3));
    // Qt arc angles are in sixteenths of a degree. The left handle starts at 90° and sweeps 180°
    // counter-clockwise, giving the left half of its oval. The right handle starts at −90°, giving
    // the right half.
    p.drawArc(QRectF(-30, -20, 16, 18), 90 * 16, 180 * 16);
    p.drawArc(QRectF(14, -20, 16, 18), -90 * 16, 180 * 16);
    p.setPen(QPen(QColor(60, 40, 0), 1));
    p.setBrush(QColor(20, 30, 100));
    // A base plate under the foot, from y 24 to 30.
    p.drawRect(QRectF(-14, 24, 28, 6));
    p.restore();
}

// Captions over a grid's columns.
void ColumnCaptions(QPainter& p, const QRect& header, const int* widths, const QStringList& names) {
    // The header well is shaded lighter than the grid well under it.
    Well(p, QRectF(header), QColor(14, 22, 86));
    // Captions are laid left to right, each starting where the previous width ended. Widths {40,
    // 60} put the second caption at header.left() + 40. widths must hold at least names.size()
    // entries, and an empty name leaves its column blank.
    double x = header.left();
    for (int i = 0; i < names.size(); ++i) {
        Caption(p, QRectF(x, header.top(), widths[i], header.height()), names[i], Qt::AlignCenter, 13);
        x += widths[i];
    }
}

QImage Recordes() {
    QImage image = Stage(800, 600, {{0.5, 0.18}, 0.88, 6, 50, 21});
    QPainter p(&image);
    Logo(p, QRectF(320, 4, 160, 64));
    TitlePlate(p, QRectF(150, 76, 500, 56), QStringLiteral("RECORDES"), 42);
    // The trophies stand at x = 104 and 696, mirrored about the middle (400) on either side of the
    // title plate.
    Trophy(p, QPointF(104, 104), 1.3);
    Trophy(p, QPointF(696, 104), 1.3);
    Panel(p, QRectF(138, 142, 524, 286), 14, 220);
    ColumnCaptions(p, records::header, records::columns,
                   {QStringLiteral("POS."), QStringLiteral("PERG."), QStringLiteral("JOGADOR"),
                    QStringLiteral("PRÊMIO")});
    Well(p, QRectF(records::grid));
    p.end();
    return Finish(image, 21);
}

QImage Login() {
    QImage image = Stage(400, 300, {{0.5, 0.2}, 2, 3, 18, 22});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal::gold, 3));
    p.drawRect(QRectF(1.5, 1.5, 397, 297));
    TitlePlate(p, QRectF(10, 6, 380, 34), QStringLiteral("ZANFAR ON-LINE"), 22);
    Well(p, QRectF(login::news), pal::navy);
    // Labels are right-aligned in the 16–96 strip, so they end just left of the fields and share
    // each field's top.
    Caption(p, QRectF(16, login::account.top(), 80, 24), QStringLiteral("CONTA:"),
            Qt::AlignRight | Qt::AlignVCenter, 14);
    Caption(p, QRectF(16, login::password.top(), 80, 24), QStringLiteral("SENHA:"),
            Qt::AlignRight | Qt::AlignVCenter, 14);
    Well(p, QRectF(login::account));
    Well(p, QRectF(login::password));
    // The caption starts 8 px right of the checkbox and is raised 2 px to line up with it.
    Caption(p, QRectF(login::remember.right() + 8, login::remember.top() - 2, 160, 21),
            QStringLiteral("Lembrar conta e senha"), Qt::AlignLeft | Qt::AlignVCenter, 13, pal::white);
    Logo(p, QRectF(282, 132, 104, 64));
    Well(p, QRectF(login::status), QColor(6, 10, 40));
    p.end();
    return Finish(image, 22);
}

QImage NovaConta() {
    QImage image = Stage(800, 600, {{0.5, 0.15}, 2, 5, 40, 23});
    QPainter p(&image);
    TitlePlate(p, QRectF(100, 12, 600, 52), QStringLiteral("NOVA CONTA"), 36);
    Caption(p, QRectF(0, 64, 800, 24),
            QStringLiteral("Preencha seus dados para criar sua conta no Zanfar On-Line"), Qt::AlignCenter, 15,
            pal::white);
    Panel(p, QRectF(100, 96, 600, 356), 14, 215);
    // Index matches row: labels[row] is the caption of registration field row.
    const char* labels[9] = {"LOGIN:",  "APELIDO:", "SENHA:", "CONFIRME A SENHA:", "SEXO:", "NASCIMENTO:",
                             "E-MAIL:", "CIDADE:",  "ESTADO:"};
    for (int row = 0; row < 9; ++row) {
        // Each field's rectangle comes from its row and that row's width. The label is
        // right-aligned in the 110–288 strip at the field's height.
        const QRect f = registration::Field(row, registration::widths[row]);
        Caption(p, QRectF(110, f.top(), 178, f.height()), QString::fromUtf8(labels[row]),
                Qt::AlignRight | Qt::AlignVCenter, 14);
        Well(p, QRectF(f));
    }
    Well(p, QRectF(registration::status), QColor(6, 10, 40));
    Logo(p, QRectF(640, 520, 140, 60));
    p.end();
    return Finish(image, 23);
}

QImage Servidores() {
    QImage image = Stage(800, 600, {{0.5, 0.2}, 0.9, 5, 40, 24});
    QPainter p(&image);
    Logo(p, QRectF(320, 2, 160, 62));
    TitlePlate(p, QRectF(120, 62, 560, 46), QStringLiteral("SERVIDORES DE SALA"), 30);
    Caption(p, QRectF(0, 112, 800, 22), QStringLiteral("Escolha um servidor e clique em CONECTAR"),
            Qt::AlignCenter, 14, pal::white);
    Panel(p, QRectF(138, 140, 524, 340), 14, 215);
    // The column widths are taken from the layout, so the captions line up with the grid's
    // columns.
    ColumnCaptions(p, servers::header, servers::columns,
                   {QStringLiteral("Nº"), QStringLiteral("SERVIDOR"), QStringLiteral("USUÁRIOS")});
    Well(p, QRectF(servers::grid));
    Caption(p, QRectF(152, 418, 496, 20), QStringLiteral("SERVIDOR SELECIONADO"), Qt::AlignCenter, 13);
    Well(p, QRectF(servers::selected), QColor(6, 10, 40));
    p.end();
    return Finish(image, 24);
}

QImage Salas() {
    QImage image = Stage(800, 600, {{0.5, 0.2}, 0.92, 5, 40, 25});
    QPainter p(&image);
    TitlePlate(p, QRectF(120, 10, 560, 50), QStringLiteral("SALAS"), 36);
    Panel(p, QRectF(24, 66, 752, 62), 12, 210);
    // The nick and ranking captions share y = 72 and are centred over their own boxes.
    Caption(p, QRectF(rooms::nick.left(), 72, rooms::nick.width(), 20), QStringLiteral("JOGADOR"),
            Qt::AlignCenter);
    Caption(p, QRectF(rooms::ranking.left(), 72, rooms::ranking.width(), 20), QStringLiteral("RANKING"),
            Qt::AlignCenter);
    Well(p, QRectF(rooms::nick), QColor(6, 10, 40));
    Well(p, QRectF(rooms::ranking), QColor(6, 10, 40));
    Panel(p, QRectF(138, 134, 522, 338), 14, 215);
    // The third caption is empty; the padlock drawn below fills that column.
    ColumnCaptions(p, rooms::header, rooms::columns,
                   {QStringLiteral("Nº"), QStringLiteral("SALA"), QString(), QStringLiteral("JOG.")});
    // A small padlock over the column that marks protected rooms.
    {
        // Left edge of the third column: the header's left plus the first two widths.
        const double column = rooms::header.left() + rooms::columns[0] + rooms::columns[1];
        // Centres the 13 px lock in that column. A 33 px column gives an offset of 10.
        const QRectF lock(column + (rooms::columns[2] - 13) / 2.0, rooms::header.top() + 5, 13, 16);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(pal::goldLight, 2));
        p.setBrush(Qt::NoBrush);
        // The shackle is the top half of a 12 px tall oval, 2 px narrower on each side than the
        // body. The body drawn next starts 6 px down and covers its lower half.
        p.drawArc(QRectF(lock.left() + 2, lock.top(), lock.width() - 4, 12), 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(pal::goldLight);
        p.drawRoundedRect(QRectF(lock.left(), lock.top() + 6, lock.width(), 10), 2, 2);
    }
    Well(p, QRectF(rooms::grid));
    Caption(p, QRectF(152, 410, 494, 20), QStringLiteral("SALA SELECIONADA"), Qt::AlignCenter, 13);
    Well(p, QRectF(rooms::selected), QColor(6, 10, 40));
    Logo(p, QRectF(320, 544, 160, 54));
    p.end();
    return Finish(image, 25);
}

QImage Lobby() {
    QImage image = Stage(800, 600, {{0.5, 0.2}, 2, 5, 40, 26});
    QPainter p(&image);
    Panel(p, QRectF(12, 8, 776, 54), 12, 215);
    Caption(p, QRectF(24, 18, 62, 36), QStringLiteral("SALA:"), Qt::AlignLeft | Qt::AlignVCenter, 18);
    Caption(p, QRectF(600, 18, 122, 36), QStringLiteral("JOGADORES"), Qt::AlignRight | Qt::AlignVCenter, 14);
    LedWell(p, QRectF(lobby::count));
    Panel(p, QRectF(lobby::players), 10, 200, false);
    p.setRenderHint(QPainter::Antialiasing);
    // Eight player slots as translucent rounded boxes, drawn at Lobby's layout positions.
    for (int n = 1; n <= 8; ++n) {
        p.setPen(QPen(QColor(110, 140, 230, 110), 1));
        p.setBrush(QColor(30, 40, 130, 120));
        p.drawRoundedRect(QRectF(lobby::Slot(n)), 6, 6);
    }
    Caption(p, QRectF(lobby::serverPacks.left(), 138, lobby::serverPacks.width(), 20),
            QStringLiteral("PACOTES DO SERVIDOR"), Qt::AlignCenter, 14);
    Caption(p, QRectF(lobby::chosenPacks.left(), 138, lobby::chosenPacks.width(), 20),
            QStringLiteral("PACOTES DA PARTIDA"), Qt::AlignCenter, 14);
    Well(p, QRectF(lobby::serverPacks));
    Well(p, QRectF(lobby::chosenPacks));
    Caption(p, QRectF(12, 316, 776, 20), QStringLiteral("CONVERSA"), Qt::AlignCenter, 14);
    Well(p, QRectF(lobby::chat), pal::navy);
    Well(p, QRectF(lobby::chatEdit));
    p.end();
    return Finish(image, 26);
}

// Shared frame and title for the small dialogs. It returns without grain, so each caller draws its
// fields first and then applies Finish once over everything.
QImage SmallForm(const QString& title, unsigned seed) {
    QImage image = Stage(400, 300, {{0.5, 0.25}, 2, 3, 18, seed});
    QPainter p(&image);
    p.setPen(QPen(pal::gold, 3));
    // As in Popup, a 3 px pen on a rectangle inset 1.5 px fits exactly inside 400×300.
    p.drawRect(QRectF(1.5, 1.5, 397, 297));
    TitlePlate(p, QRectF(10, 6, 380, 40), title, 24);
    p.end();
    return image;
}

QImage CriarSala() {
    QImage image = SmallForm(QStringLiteral("CRIAR SALA"), 27);
    QPainter p(&image);
    Caption(p, QRectF(20, 50, 360, 18), QStringLiteral("NOME DA SALA"));
    Well(p, QRectF(createroom::name));
    Caption(p, QRectF(20, 104, 200, 18), QStringLiteral("SENHA (OPCIONAL)"));
    Well(p, QRectF(createroom::password));
    Caption(p, QRectF(230, 94, 116, 18), QStringLiteral("JOGADORES"), Qt::AlignCenter);
    // Dark plate under the player-count display, with the JOGADORES caption above it.
    LedWell(p, QRectF(createroom::count));
    Well(p, QRectF(createroom::status), QColor(6, 10, 40));
    GoldRule(p, 30, 370, 214, 1);
    p.end();
    return Finish(image, 27);
}

QImage Senha() {
    QImage image = SmallForm(QStringLiteral("SALA PROTEGIDA"), 28);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A padlock above the question.
    const QRectF body(182, 74, 36, 28);
    p.setPen(QPen(pal::gold, 5));
    p.setBrush(Qt::NoBrush);
    // The shackle is the top half of a 24×34 oval spanning x 188–212. The two short legs carry its
    // ends down into the body, which starts at y = 74.
    p.drawArc(QRectF(188, 56, 24, 34), 0, 180 * 16);
    p.drawLine(QPointF(188, 73), QPointF(188, 78));
    p.drawLine(QPointF(212, 73), QPointF(212, 78));
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, pal::goldLight);
    g.setColorAt(1, pal::goldDark);
    p.setPen(QPen(QColor(60, 40, 0), 1));
    p.setBrush(g);
    p.drawRoundedRect(body, 5, 5);
    p.setBrush(QColor(20, 20, 40));
    // Keyhole: a round hole at the body's centre with a 3 px slot below it.
    p.drawEllipse(QPointF(200, 86), 3.5, 3.5);
    p.drawRect(QRectF(198.5, 87, 3, 8));
    Caption(p, QRectF(20, 110, 360, 30), QStringLiteral("Digite a senha da sala para entrar:"),
            Qt::AlignCenter, 16, pal::white);
    Well(p, QRectF(password::field));
    GoldRule(p, 30, 370, 206, 1);
    p.end();
    return Finish(image, 28);
}

// --- the updater ---------------------------------------------------------------------------

QImage Updater(bool online) {
    // 338×278 with seed 29 offline or 30 online, matching the Finish call.
    QImage image = Stage(338, 278, {{0.5, 0.1}, 2, 3, 16, online ? 30u : 29u});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal::gold, 2));
    // A 2 px pen on a rectangle inset 1 px fills the outer two pixels: 337 + 1 reaches 338.
    p.drawRect(QRectF(1, 1, 336, 276));
    Logo(p, QRectF(20, 4, 298, 76));
    QFont f = Font(kSans, 10);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    ShadowText(p, QRectF(0, 80, 338, 16), Qt::AlignCenter, QStringLiteral("MOSSGATE STUDIOS"), f,
               pal::silver);
    Panel(p, QRectF(8, 100, 322, 146), 10, 200, false);
    // The strip at the bottom carries both progress bars, or the scrolling notice.
    Well(p, QRectF(24, 253, 290, 22), QColor(6, 10, 40));
    // The online picture alone gets a rule inside the panel, at y = 217.
    if (online) GoldRule(p, 30, 308, 217, 1);
    p.end();
    return Finish(image, online ? 30 : 29);
}

} // namespace

// Registers each screen under its file name with its size and generator. Each size given matches
// what the generator paints. The lambdas fix the online flag for the two variants of the question
// screen and the updater.
void AddScreens(Catalogue& c) {
    Add(c, "fundo.jpg", {800, 600}, Fundo);
    Add(c, "main.jpg", {800, 600}, MainMenu);
    Add(c, "creditos.jpg", {800, 600}, Creditos);
    Add(c, "creditos_area.jpg", {474, 274}, CreditosArea);
    Add(c, "cine.jpg", {800, 600}, Cine);
    Add(c, "jogo.jpg", {800, 600}, [] { return Game(false); });
    Add(c, "jogo_online.jpg", {800, 600}, [] { return Game(true); });
    Add(c, "popup.jpg", {400, 300}, Popup);
    Add(c, "pacotes.jpg", {800, 600}, Pacotes);
    Add(c, "valor.jpg", {800, 600}, Valor);
    Add(c, "recordes.jpg", {800, 600}, Recordes);
    Add(c, "login.jpg", {400, 300}, Login);
    Add(c, "novaconta.jpg", {800, 600}, NovaConta);
    Add(c, "servidores.jpg", {800, 600}, Servidores);
    Add(c, "salas.jpg", {800, 600}, Salas);
    Add(c, "criarsala.jpg", {400, 300}, CriarSala);
    Add(c, "senha.jpg", {400, 300}, Senha);
    Add(c, "lobby.jpg", {800, 600}, Lobby);
    Add(c, "updater.jpg", {338, 278}, [] { return Updater(false); });
    Add(c, "updater_online.jpg", {338, 278}, [] { return Updater(true); });
}
