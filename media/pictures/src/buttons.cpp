// Picture buttons: "<base>.png" (normal), "<base>_hover.png", "<base>_down.png" (pressed) and
// "<base>_off.png" (disabled). Transparent outside the button's shape, so the form shows there.
#include "catalogue.h"
#include "paint.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QtMath>

namespace {

// Each state gives one picture. AddButtons pairs the states with the file suffixes "", "_hover",
// "_down" and "_off", and LookOf picks the colours for each.
enum class State { Normal, Hover, Down, Off };
// Lozenge is a bar with pointed left and right ends. Rounded is a rounded rectangle. Check is a
// rectangle with small corners, a thinner rim and margin, and no drop shadow.
enum class Shape { Lozenge, Rounded, Check };
// Chooses what Draw paints inside the frame: None draws only the text, and the others draw a
// figure, some with a label under it.
enum class Icon {
    None,
    Students,
    Signs,
    Cards,
    Skip,
    Stop,
    Right,
    RightAll,
    Left,
    LeftAll,
    Cross,
    Plus,
    Minus
};

// One button: base file name, label, pixel size, outline and figure. The label is drawn for None,
// Students, Signs, Cards, Skip and Stop; arrow, cross, plus and minus buttons show only their
// figure.
struct Spec {
    QString base;
    QString text;
    QSize size;
    Shape shape = Shape::Rounded;
    Icon icon = Icon::None;
    QString digit; // the skip buttons' count
};

// Colours for one state: the fill and rim gradients from top to bottom, the label and figure
// colours, whether a white gloss covers the upper half, and how many pixels the content moves down
// and right.
struct Look {
    QColor top, bottom, rimTop, rimBottom, text, icon;
    bool gloss;
    double shift;
};

// Normal breaks out of the switch and uses the final return, which also covers any value outside
// the four cases. Only Down has a shift (1 px), and only Normal and Hover have gloss.
Look LookOf(State s) {
    switch (s) {
    case State::Hover:
        return {QColor(92, 86, 220),
                QColor(34, 30, 128),
                QColor(255, 244, 190),
                pal::gold,
                pal::goldLight,
                pal::goldLight,
                true,
                0};
    case State::Down:
        return {QColor(2, 4, 24), QColor(22, 30, 104), pal::gold, pal::goldDark,
                pal::goldLight,   pal::goldLight,      false,     1};
    case State::Off:
        return {QColor(66, 70, 98),
                QColor(34, 36, 56),
                QColor(138, 138, 156),
                QColor(84, 84, 100),
                QColor(156, 158, 176),
                QColor(156, 158, 176),
                false,
                0};
    case State::Normal:
        break;
    }
    return {QColor(40, 62, 170), QColor(8, 14, 62), pal::goldLight, pal::goldDark,
            pal::white,          pal::goldLight,    true,           0};
}

QPainterPath ShapePath(const QRectF& r, Shape shape) {
    QPainterPath path;
    if (shape == Shape::Lozenge) {
        // The pointed ends stick out by 36% of the height on each side; for a 50 px high box, k is
        // 18.
        const double k = r.height() * 0.36;
        path.moveTo(r.left() + k, r.top());
        path.lineTo(r.right() - k, r.top());
        path.lineTo(r.right(), r.center().y());
        path.lineTo(r.right() - k, r.bottom());
        path.lineTo(r.left() + k, r.bottom());
        path.lineTo(r.left(), r.center().y());
        path.closeSubpath();
    } else {
        // Rounded corners use 30% of the height, capped at 10 px: a 41.8 px box gets 10, a 27.8 px
        // box gets 8.34.
        const double radius = shape == Shape::Check ? 3 : std::min(10.0, r.height() * 0.3);
        path.addRoundedRect(r, radius, radius);
    }
    return path;
}

// The tip lies 0.65 s ahead of c, the back edge 0.55 s behind it, and the triangle is 1.4 s tall.
// d mirrors x, so right=false points left. The caller sets pen and brush beforehand.
void Triangle(QPainter& p, const QPointF& c, double s, bool right) {
    const double d = right ? 1 : -1;
    p.drawPolygon(QPolygonF() << c + QPointF(-0.55 * s * d, -0.7 * s) << c + QPointF(0.65 * s * d, 0)
                              << c + QPointF(-0.55 * s * d, 0.7 * s));
}

// A diamond w wide and w/2 tall over a darker block, then a gold tassel from the centre out to the
// right and down.
void Mortarboard(QPainter& p, const QPointF& c, double w, const QColor& col) {
    const double h = w * 0.5;
    QPolygonF top;
    top << c + QPointF(-w / 2, 0) << c + QPointF(0, -h / 2) << c + QPointF(w / 2, 0) << c + QPointF(0, h / 2);
    QPolygonF base;
    base << c + QPointF(-w * 0.3, h * 0.15) << c + QPointF(w * 0.3, h * 0.15)
         << c + QPointF(w * 0.3, h * 0.75) << c + QPointF(-w * 0.3, h * 0.75);
    p.setPen(QPen(QColor(0, 0, 0, 160), 1));
    p.setBrush(col.darker(150));
    p.drawPolygon(base);
    p.setBrush(col);
    p.drawPolygon(top);
    p.setPen(QPen(pal::gold, 1.4));
    p.drawLine(c, c + QPointF(w * 0.42, h * 0.1));
    p.drawLine(c + QPointF(w * 0.42, h * 0.1), c + QPointF(w * 0.42, h * 0.65));
}

// Rotates about c, the top of the stick: the stick runs 0.75 w down and the board sits mostly
// above c. save/restore keep the transform, pen, brush and font from carrying over to the next
// drawing.
void Placard(QPainter& p, const QPointF& c, double w, double angle, const QColor& col, const QColor& ink) {
    p.save();
    p.translate(c);
    p.rotate(angle);
    p.setPen(QPen(col.darker(130), 2));
    p.drawLine(QPointF(0, 0), QPointF(0, w * 0.75));
    const QRectF board(-w / 2, -w * 0.55, w, w * 0.6);
    p.setPen(QPen(QColor(0, 0, 0, 150), 1));
    p.setBrush(col);
    p.drawRoundedRect(board, 2, 2);
    p.setPen(ink);
    p.setFont(Font(kSans, w * 0.5));
    p.drawText(board, Qt::AlignCenter, QStringLiteral("%"));
    p.restore();
}

// The card rises 1.35 w above the pivot at its bottom centre, so cards drawn at different angles
// fan out from one point.
void PlayingCard(QPainter& p, const QPointF& pivot, double w, double angle, const QColor& col) {
    p.save();
    p.translate(pivot);
    p.rotate(angle);
    const QRectF card(-w / 2, -w * 1.35, w, w * 1.35);
    p.setPen(QPen(QColor(0, 0, 0, 160), 1));
    p.setBrush(col);
    p.drawRoundedRect(card, 2, 2);
    p.setPen(QPen(pal::grid, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(2, 2, -2, -2), 1.5, 1.5);
    p.restore();
}

void Octagon(QPainter& p, const QPointF& c, double r, bool lit) {
    QPolygonF o;
    for (int i = 0; i < 8; ++i) {
        // Starting at 22.5° puts flat edges at the top, bottom, left and right.
        const double a = qDegreesToRadians(22.5 + 45.0 * i);
        o << c + QPointF(std::cos(a) * r, std::sin(a) * r);
    }
    p.setPen(QPen(pal::white, 1.6));
    p.setBrush(lit ? QColor(220, 40, 40) : QColor(120, 120, 136));
    p.drawPolygon(o);
    p.setPen(Qt::NoPen);
    p.setBrush(pal::white);
    p.drawRect(QRectF(c.x() - r * 0.55, c.y() - r * 0.16, r * 1.1, r * 0.32));
}

// The font is first fitted to the rectangle, then the text is drawn twice: a translucent black
// copy offset d down and right as a shadow, then the look's text colour on top. d grows with pixel
// size and is at least 1; 24 px gives 2.
void DrawText(QPainter& p, const QRectF& r, const QString& text, QFont font, const Look& look) {
    font = FitFont(font, text, r.size());
    p.setFont(font);
    const double d = std::max(1.0, font.pixelSize() / 12.0);
    p.setPen(QColor(0, 0, 0, 170));
    p.drawText(r.translated(d, d), Qt::AlignCenter, text);
    p.setPen(look.text);
    p.drawText(r, Qt::AlignCenter, text);
}

QImage Draw(const Spec& s, State state) {
    const Look look = LookOf(state);
    QImage image = NewImage(s.size.width(), s.size.height(), true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double w = s.size.width(), h = s.size.height();
    // The margin leaves room for the drop shadow. For 397x59: m = round(2.68) = 3 and rim = 3, so
    // box = (4.5, 4.5, 388, 50). For 116x32: m = 1 and rim = 2.2.
    const double m = s.shape == Shape::Check ? 0.5 : std::max(1.0, std::round(h / 22));
    const double rim = s.shape == Shape::Check ? 1.2 : h >= 50 ? 3 : h >= 28 ? 2.2 : 1.6;
    // The inset of half the rim keeps the rim stroke, which is centred on the path, inside the
    // margin.
    const QRectF box(m + rim / 2, m + rim / 2, w - 2 * m - rim, h - 2 * m - rim);
    const QPainterPath shape = ShapePath(box, s.shape);

    // Drop shadow inside the picture, under the shape.
    if (state != State::Down && s.shape != Shape::Check) {
        // Pressed buttons skip the shadow so they sit flat on the form; the copy of the shape
        // moves down by the margin, at least 1 px.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawPath(shape.translated(0, std::max(1.0, m)));
    }
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, look.top);
    fill.setColorAt(1, look.bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(shape);
    if (look.gloss) {
        QLinearGradient gloss(box.topLeft(), QPointF(box.left(), box.center().y()));
        gloss.setColorAt(0, QColor(255, 255, 255, 70));
        gloss.setColorAt(1, QColor(255, 255, 255, 8));
        p.save();
        // Clipping to the shape makes the white band over the top 48% follow the outline.
        p.setClipPath(shape);
        p.setBrush(gloss);
        p.drawRect(QRectF(box.left(), box.top(), box.width(), box.height() * 0.48));
        p.restore();
    }
    if (state == State::Down) {
        // Pressed in: a shadow along the top edge.
        p.save();
        // Clipping keeps only the inner half of the wide stroke. Moving it down by rim leaves a
        // dark band under the top edge, while the band along the bottom edge falls mostly outside
        // the shape.
        p.setClipPath(shape);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 0, 120), rim * 2.5));
        p.drawPath(shape.translated(0, rim));
        p.restore();
    }
    // The rim is drawn after the fill, gloss and inner shadow so it covers their edges; miter
    // joins keep the lozenge points sharp.
    QLinearGradient rimGrad(box.topLeft(), box.bottomLeft());
    rimGrad.setColorAt(0, look.rimTop);
    rimGrad.setColorAt(1, look.rimBottom);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(rimGrad), rim, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(shape);
    if (state == State::Hover && s.shape != Shape::Check) {
        // Hover adds a faint second outline one pixel inside the rim.
        p.setPen(QPen(QColor(255, 240, 170, 90), 1));
        p.drawPath(ShapePath(box.adjusted(rim + 1, rim + 1, -rim - 1, -rim - 1), s.shape));
    }

    // Applied after the frame, so only the figure and text move; for Down everything below shifts
    // 1 px while the outline stays.
    p.translate(look.shift, look.shift);
    const QRectF inner = box.adjusted(rim + 2, rim + 1, -rim - 2, -rim - 1);
    const bool lit = state != State::Off;
    const QColor ic = look.icon;
    switch (s.icon) {
    case Icon::None: {
        // Lozenge text keeps half a height from each side, clear of the pointed ends and of the
        // sparkles at 0.62 h.
        const double pad = s.shape == Shape::Lozenge ? h * 0.5 : 4;
        // Font size follows the height: 59 gives 25.96, 48 gives 19.2, 32 gives 14.72 and 21 gives
        // 12.18.
        const double px = h >= 50 ? h * 0.44 : h >= 40 ? h * 0.4 : h >= 28 ? h * 0.46 : h * 0.58;
        // Line height, not the inner edge, limits the text: capitals never reach the rim.
        DrawText(p, QRectF(inner.left() + pad, box.top(), inner.width() - 2 * pad, box.height()), s.text,
                 Font(kSans, px), look);
        if (s.shape == Shape::Lozenge) {
            // One sparkle near each pointed end; an Off button draws them in its figure colour
            // instead of gold.
            Sparkle(p, QPointF(box.left() + h * 0.62, box.center().y()), h * 0.12, lit ? pal::goldLight : ic);
            Sparkle(p, QPointF(box.right() - h * 0.62, box.center().y()), h * 0.12,
                    lit ? pal::goldLight : ic);
        }
        break;
    }
    case Icon::Students: {
        // The figure sits in the upper part, because the bottom 17 px of inner hold the label.
        const QPointF c(inner.center().x(), inner.top() + inner.height() * 0.32);
        const QColor cap = lit ? QColor(240, 240, 248) : QColor(150, 152, 170);
        // The two side caps are drawn first, so the larger middle cap overlaps them.
        Mortarboard(p, c + QPointF(-24, 3), 22, cap);
        Mortarboard(p, c + QPointF(24, 3), 22, cap);
        Mortarboard(p, c + QPointF(0, -1), 26, cap);
        DrawText(p, QRectF(inner.left(), inner.bottom() - 17, inner.width(), 17), s.text, Font(kNarrow, 13),
                 look);
        break;
    }
    case Icon::Signs: {
        const QPointF c(inner.center().x(), inner.top() + inner.height() * 0.36);
        const QColor board = lit ? pal::white : QColor(170, 172, 186);
        const QColor ink = lit ? pal::grid : QColor(90, 92, 110);
        Placard(p, c + QPointF(-16, 2), 22, -12, board, ink);
        Placard(p, c + QPointF(16, 2), 22, 12, board, ink);
        // The middle placard is drawn last and is gold when lit, so it stands in front of the two
        // tilted ones.
        Placard(p, c + QPointF(0, 0), 24, 0, lit ? pal::goldLight : board, ink);
        DrawText(p, QRectF(inner.left(), inner.bottom() - 17, inner.width(), 17), s.text, Font(kNarrow, 13),
                 look);
        break;
    }
    case Icon::Cards: {
        // The pivot at 66% of the height lets the fanned cards rise above the label strip.
        const QPointF pivot(inner.center().x(), inner.top() + inner.height() * 0.66);
        const QColor face = lit ? pal::white : QColor(170, 172, 186);
        PlayingCard(p, pivot, 16, -22, face);
        PlayingCard(p, pivot, 16, 0, face);
        PlayingCard(p, pivot, 16, 22, lit ? pal::goldLight : face);
        DrawText(p, QRectF(inner.left(), inner.bottom() - 17, inner.width(), 17), s.text, Font(kNarrow, 13),
                 look);
        break;
    }
    case Icon::Skip: {
        // The label takes a 13 px strip at the top; the count digit fills the rest with a 1.5 px
        // shadow, and a small triangle pointing right sits on each side of it.
        DrawText(p, QRectF(inner.left(), inner.top() + 1, inner.width(), 13), s.text, Font(kNarrow, 12),
                 look);
        const QRectF d(inner.left(), inner.top() + 13, inner.width(), inner.height() - 13);
        QFont f = Font(kSans, 28);
        p.setFont(f);
        p.setPen(QColor(0, 0, 0, 170));
        p.drawText(d.translated(1.5, 1.5), Qt::AlignCenter, s.digit);
        p.setPen(lit ? pal::goldLight : ic);
        p.drawText(d, Qt::AlignCenter, s.digit);
        p.setPen(Qt::NoPen);
        p.setBrush(lit ? QColor(255, 255, 255, 170) : ic);
        Triangle(p, QPointF(d.right() - 5, d.center().y()), 4, true);
        Triangle(p, QPointF(d.left() + 5, d.center().y()), 4, true);
        break;
    }
    case Icon::Stop: {
        // The octagon of radius 13 is centred 17 px in, so the text starts 32 px in to clear it.
        Octagon(p, QPointF(inner.left() + 17, inner.center().y()), 13, lit);
        DrawText(p, inner.adjusted(32, 0, 0, 0), s.text, Font(kSans, 20), look);
        break;
    }
    case Icon::Right:
    case Icon::RightAll:
    case Icon::Left:
    case Icon::LeftAll: {
        const bool right = s.icon == Icon::Right || s.icon == Icon::RightAll;
        const bool all = s.icon == Icon::RightAll || s.icon == Icon::LeftAll;
        p.setPen(QPen(QColor(0, 0, 0, 150), 1));
        // Hover turns the arrows gold and Off gives them the figure colour; otherwise they are
        // white.
        p.setBrush(lit ? (state == State::Hover ? pal::goldLight : pal::white) : ic);
        const QPointF c = inner.center();
        // The all variants draw two triangles 12 px apart and slightly smaller than the single
        // one.
        if (all) {
            Triangle(p, c + QPointF(-6, 0), 8, right);
            Triangle(p, c + QPointF(6, 0), 8, right);
        } else {
            Triangle(p, c, 9, right);
        }
        break;
    }
    case Icon::Cross:
    case Icon::Plus:
    case Icon::Minus: {
        const QPointF c = box.center();
        // For 22x22: m = 1, rim = 1.6, box 18.4 wide, r ≈ 4.8, pen 2.4. For 28x28: box 23.8, r ≈
        // 6.2, pen 3.2.
        const double r = std::min(box.width(), box.height()) * 0.26;
        p.setPen(QPen(lit ? (state == State::Hover ? pal::goldLight : pal::white) : ic, h >= 26 ? 3.2 : 2.4,
                      Qt::SolidLine, Qt::RoundCap));
        if (s.icon == Icon::Cross) {
            p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
            p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
        } else {
            // Plus and minus bars reach 1.2 r each way, longer than the cross arms.
            p.drawLine(c + QPointF(-r * 1.2, 0), c + QPointF(r * 1.2, 0));
            if (s.icon == Icon::Plus) p.drawLine(c + QPointF(0, -r * 1.2), c + QPointF(0, r * 1.2));
        }
        break;
    }
    }
    // Ends the painter before the image is returned, so all drawing is finished in it.
    p.end();
    return image;
}

// The remember box of the login form. The form shows the hover picture when the box is on and the
// pressed picture when it is off, so those two carry the two looks.
QImage DrawCheck(State state) {
    QImage image = NewImage(17, 17, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, 1, 15, 15);
    // Off is grey. The other three states share the dark fill and gold rim, and only Hover adds
    // the tick, so Normal and Down are empty boxes.
    const bool off = state == State::Off;
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, off ? QColor(70, 72, 96) : QColor(4, 8, 36));
    fill.setColorAt(1, off ? QColor(50, 52, 70) : pal::grid);
    p.setPen(QPen(off ? QColor(130, 130, 150) : pal::gold, 1.6));
    p.setBrush(fill);
    p.drawRoundedRect(box, 3, 3);
    if (state == State::Hover) {
        QPainterPath tick;
        tick.moveTo(4, 8.8);
        tick.lineTo(7.2, 12);
        tick.lineTo(13.2, 4.6);
        p.setPen(QPen(QColor(0, 0, 0, 160), 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The wider black copy, nudged down and right, gives the tick a shadow.
        p.drawPath(tick.translated(0.5, 0.7));
        p.setPen(QPen(pal::goldLight, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    }
    p.end();
    return image;
}

// Built once on the first call and kept until the program exits; AddButtons' drawing functions
// hold references to these entries, which relies on that lifetime.
const std::vector<Spec>& Specs() {
    static const std::vector<Spec> specs = [] {
        std::vector<Spec> v;
        const QSize big(397, 59), mid(180, 48), small(116, 32);
        const auto add = [&](const char* base, const char* text, QSize size, Shape shape = Shape::Rounded,
                             Icon icon = Icon::None, const char* digit = "") {
            v.push_back({QString::fromUtf8(base), QString::fromUtf8(text), size, shape, icon,
                         QString::fromUtf8(digit)});
        };
        // Main menu, credits and records.
        add("btn_jogar", "JOGAR", big, Shape::Lozenge);
        add("btn_online", "JOGAR ON-LINE", big, Shape::Lozenge);
        add("btn_recordes", "RECORDES", big, Shape::Lozenge);
        add("btn_creditos", "CRÉDITOS", big, Shape::Lozenge);
        add("btn_sair", "SAIR", big, Shape::Lozenge);
        add("btn_voltar", "VOLTAR", big, Shape::Lozenge);
        // The 800 x 600 forms.
        add("btn_iniciar", "INICIAR", mid);
        add("btn_voltar_m", "VOLTAR", mid);
        add("btn_conectar", "CONECTAR", mid);
        add("btn_registrar", "REGISTRAR", mid);
        add("btn_atualizar", "ATUALIZAR", mid);
        add("btn_criar_sala", "CRIAR SALA", mid);
        add("btn_entrar", "ENTRAR", mid);
        add("btn_pronto", "PRONTO!", mid);
        add("btn_expulsar", "EXPULSAR", mid);
        // The 400 x 300 forms.
        add("btn_sim", "SIM", small);
        add("btn_nao", "NÃO", small);
        add("btn_ok", "OK", small);
        add("btn_conectar_p", "CONECTAR", small);
        add("btn_nova_conta", "NOVA CONTA", small);
        add("btn_voltar_p", "VOLTAR", small);
        add("btn_criar", "CRIAR", small);
        add("btn_cancelar", "CANCELAR", small);
        // The question screen.
        add("btn_universitarios", "UNIVERSITÁRIOS", {100, 56}, Shape::Rounded, Icon::Students);
        add("btn_placas", "PLACAS", {100, 56}, Shape::Rounded, Icon::Signs);
        add("btn_cartas", "CARTAS", {100, 56}, Shape::Rounded, Icon::Cards);
        add("btn_pular1", "PULAR", {56, 56}, Shape::Rounded, Icon::Skip, "1");
        add("btn_pular2", "PULAR", {56, 56}, Shape::Rounded, Icon::Skip, "2");
        add("btn_pular3", "PULAR", {56, 56}, Shape::Rounded, Icon::Skip, "3");
        add("btn_parar", "PARAR", {104, 56}, Shape::Rounded, Icon::Stop);
        add("btn_confirmar", "CONFIRMAR", {140, 40});
        add("btn_cancelar_resp", "CANCELAR", {140, 40});
        add("btn_enviar", "ENVIAR", {104, 28});
        // Lists: add and remove, one or all.
        add("btn_add", ">", {48, 30}, Shape::Rounded, Icon::Right);
        add("btn_add_todos", ">>", {48, 30}, Shape::Rounded, Icon::RightAll);
        add("btn_rem", "<", {48, 30}, Shape::Rounded, Icon::Left);
        add("btn_rem_todos", "<<", {48, 30}, Shape::Rounded, Icon::LeftAll);
        add("btn_limpar", "X", {22, 22}, Shape::Rounded, Icon::Cross);
        add("btn_mais", "+", {28, 28}, Shape::Rounded, Icon::Plus);
        add("btn_menos", "-", {28, 28}, Shape::Rounded, Icon::Minus);
        // The updater.
        add("upd_sim", "SIM", {139, 21});
        add("upd_nao", "NÃO", {139, 21});
        add("upd_ok", "OK", {44, 22});
        return v;
    }();
    return specs;
}

} // namespace

// Adds four pictures per spec, in the order normal, hover, down, off, then four for the remember
// box. Each entry holds the file name, its path under images/, the size and a function that draws
// the picture.
void AddButtons(Catalogue& c) {
    const struct {
        const char* suffix;
        State state;
    } states[] = {
        {"", State::Normal}, {"_hover", State::Hover}, {"_down", State::Down}, {"_off", State::Off}};
    for (const Spec& s : Specs())
        for (const auto& st : states) {
            const QString file = s.base + st.suffix + ".png";
            // The function keeps a reference to the spec and its own copy of the state, so Draw
            // runs only when it is called.
            c.push_back({file, "images/" + file, s.size, [&s, state = st.state] { return Draw(s, state); }});
        }
    for (const auto& st : states) {
        const QString file = QStringLiteral("chk_lembrar") + st.suffix + ".png";
        c.push_back({file, "images/" + file, {17, 17}, [state = st.state] { return DrawCheck(state); }});
    }
}
