// Prize values: the small value pictures of the question screen ("0001000.png"), the large
// announcement pictures of the prize screen ("1000.jpg"), and the lifeline cards.
#include "catalogue.h"
#include "paint.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cmath>
#include <map>
#include <set>

namespace {

// Every value the ladder produces: right, stop and wrong values of all sixteen questions.
std::set<int> LadderValues() {
    // Traced through: level 1 gives 1000–5000, level 2 gives 10000–50000, level 3 gives
    // 100000–500000, and level 4 gives 1000000. Each stop value is the previous right value,
    // capped at 500000, and each wrong value is half the stop.
    std::set<int> values;
    int step = 0, level = 1, right = 0;
    for (int question = 1; question <= 17; ++question) {
        // After five questions at a level, the step wraps to 1 and the level rises.
        if (++step > 5) {
            ++level;
            step = 1;
        }
        // Level 4 is pinned at step 1, so every question from the sixteenth on is worth 10⁴·100 =
        // 1000000.
        if (level > 4) level = 4;
        if (level == 4) step = 1;
        // These are computed from the right value of the question before, so question 1 gives stop
        // 0 and wrong 0, and question 2 gives 1000 and 500.
        const int stop = std::min(right, 500000);
        int wrong = stop / 2;
        right = int(std::pow(10, level)) * 100 * step;
        // Missing the top question pays nothing, so 250000 (half of 500000) never enters the set.
        if (right == 1000000) wrong = 0;
        // The set drops repeats. The seventeenth pass yields the same triple as the sixteenth, so
        // 0 through 1000000 come out as 23 distinct values in ascending order.
        values.insert({right, stop, wrong});
    }
    return values;
}

// "R$ 1.500", with the Brazilian thousands separator.
QString Money(int value) {
    QString digits = QString::number(value);
    // Dots are inserted from the right every three digits. For 1000000 the dots go in at index 4
    // and then 1, giving "1.000.000". Values under 1000 get none.
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, '.');
    return QStringLiteral("R$ ") + digits;
}

QString Words(int value) {
    static const std::map<int, const char*> words = {
        {500, "QUINHENTOS REAIS"},
        {1000, "MIL REAIS"},
        {1500, "MIL E QUINHENTOS REAIS"},
        {2000, "DOIS MIL REAIS"},
        {2500, "DOIS MIL E QUINHENTOS REAIS"},
        {3000, "TRÊS MIL REAIS"},
        {4000, "QUATRO MIL REAIS"},
        {5000, "CINCO MIL REAIS"},
        {10000, "DEZ MIL REAIS"},
        {15000, "QUINZE MIL REAIS"},
        {20000, "VINTE MIL REAIS"},
        {25000, "VINTE E CINCO MIL REAIS"},
        {30000, "TRINTA MIL REAIS"},
        {40000, "QUARENTA MIL REAIS"},
        {50000, "CINQUENTA MIL REAIS"},
        {100000, "CEM MIL REAIS"},
        {150000, "CENTO E CINQUENTA MIL REAIS"},
        {200000, "DUZENTOS MIL REAIS"},
        {300000, "TREZENTOS MIL REAIS"},
        {400000, "QUATROCENTOS MIL REAIS"},
        {500000, "QUINHENTOS MIL REAIS"},
        {1000000, "UM MILHÃO DE REAIS"},
    };
    // Values missing from the table give an empty string. Every non-zero ladder value has an
    // entry.
    const auto it = words.find(value);
    return it == words.end() ? QString() : QString::fromUtf8(it->second);
}

QImage ValueTag(int value) {
    QImage image = NewImage(150, 40, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset 1.5 px so the 2.5 px rim stays inside the 150×40 picture.
    const QRectF box(1.5, 1.5, 147, 37);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(30, 46, 150));
    fill.setColorAt(0.5, QColor(10, 18, 76));
    fill.setColorAt(1, QColor(4, 8, 40));
    QLinearGradient rim(box.topLeft(), box.bottomLeft());
    rim.setColorAt(0, pal::goldLight);
    rim.setColorAt(1, pal::goldDark);
    p.setPen(QPen(QBrush(rim), 2.5));
    p.setBrush(fill);
    p.drawRoundedRect(box, 9, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 30));
    // A faint white band over the top half of the tag.
    p.drawRoundedRect(QRectF(4, 4, 142, 15), 6, 6);
    GoldText(p, box.adjusted(8, 5, -8, -5), Money(value), Font(kSans, 26), Qt::AlignCenter, 1.3);
    p.end();
    return image;
}

QImage Announcement(int value) {
    QImage image = NewImage(400, 300, false);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the million gets the brighter centre, more and stronger rays, extra sparkles and the
    // heading.
    const bool top = value == 1000000;
    QRadialGradient back(QPointF(200, 130), 260);
    back.setColorAt(0, top ? QColor(90, 80, 200) : QColor(40, 66, 180));
    back.setColorAt(0.5, QColor(14, 24, 96));
    back.setColorAt(1, QColor(4, 6, 28));
    p.fillRect(image.rect(), back);
    // Rays from the middle; more of them for the top prize.
    p.save();
    p.translate(200, 130);
    const int rays = top ? 36 : 20;
    for (int i = 0; i < rays; ++i) {
        // 360/rays degrees per turn: 10° for the million, 18° otherwise, so the rays always close
        // the circle.
        p.rotate(360.0 / rays);
        QLinearGradient ray(QPointF(0, 0), QPointF(0, -260));
        ray.setColorAt(0, QColor(255, 228, 128, top ? 90 : 50));
        ray.setColorAt(1, QColor(255, 228, 128, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(ray);
        p.drawPolygon(QPolygonF() << QPointF(-3, 0) << QPointF(3, 0) << QPointF(22, -260)
                                  << QPointF(-22, -260));
    }
    p.restore();
    // The value, large, on an oval plate.
    const QRectF plate(22, 78, 356, 104);
    QRadialGradient pg(plate.center(), plate.width() / 2);
    pg.setColorAt(0, QColor(20, 30, 110, 240));
    pg.setColorAt(1, QColor(6, 10, 50, 240));
    p.setPen(QPen(pal::gold, 3));
    p.setBrush(pg);
    p.drawRoundedRect(plate, 52, 52);
    p.setPen(QPen(QColor(255, 228, 128, 110), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(plate.adjusted(6, 6, -6, -6), 46, 46);
    GoldText(p, plate.adjusted(24, 14, -24, -14), Money(value), Font(kSans, 76), Qt::AlignCenter, 2.2);
    const QString words = Words(value);
    QFont f = Font(kSans, 22);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    // The words are drawn in a font passed through FitFont against the same 380×34 box.
    ShadowText(p, QRectF(10, 196, 380, 34), Qt::AlignCenter, words, FitFont(f, words, QSizeF(380, 34)),
               pal::white);
    GoldRule(p, 40, 360, 238, 2);
    QFont s = Font(kSans, 13);
    s.setLetterSpacing(QFont::AbsoluteSpacing, 5);
    ShadowText(p, QRectF(0, 250, 400, 22), Qt::AlignCenter, QStringLiteral("ZANFAR 2006"), s, pal::goldLight);
    Sparkle(p, QPointF(40, 52), top ? 14 : 9, pal::goldLight);
    Sparkle(p, QPointF(362, 58), top ? 12 : 8, pal::white);
    if (top) {
        Sparkle(p, QPointF(30, 262), 9, pal::goldLight);
        Sparkle(p, QPointF(370, 262), 9, pal::goldLight);
        QFont t = Font(kSans, 18);
        t.setLetterSpacing(QFont::AbsoluteSpacing, 6);
        ShadowText(p, QRectF(0, 28, 400, 34), Qt::AlignCenter, QStringLiteral("O PRÊMIO MÁXIMO"), t,
                   pal::goldLight);
    }
    p.setPen(QPen(pal::gold, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 1.5, 397, 297));
    p.end();
    // The seed varies with the value: 1000 gives 100 + 3 = 103, and 1000000 gives 100 + 9 = 109.
    AddGrain(image, 2, 100 + value % 997);
    return image;
}

// The card back and faces sit on the pop-up's navy panel, so their corners take its colour.
const QColor kTable(12, 20, 76);

QImage CardBack() {
    QImage image = NewImage(71, 96, false);
    // The whole picture is filled with the table colour first, so the parts outside the rounded
    // corners show that colour.
    image.fill(kTable);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(0.5, 0.5, 70, 95);
    p.setPen(QPen(pal::white, 1));
    p.setBrush(pal::white);
    p.drawRoundedRect(card, 6, 6);
    // The inner field is 4 px inside the white border: 62×87 px.
    const QRectF inner = card.adjusted(4, 4, -4, -4);
    QLinearGradient g(inner.topLeft(), inner.bottomRight());
    g.setColorAt(0, QColor(30, 44, 150));
    g.setColorAt(1, QColor(8, 12, 60));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(inner, 4, 4);
    p.save();
    // The clip keeps the crossing lines inside the inner rectangle. Each pass draws one line in
    // each direction, 100 px across and down, 9 px apart, starting far enough left to cover the
    // field.
    p.setClipRect(inner);
    p.setPen(QPen(QColor(62, 56, 167), 1.2));
    for (int i = -120; i < 120; i += 9) {
        p.drawLine(QPointF(inner.left() + i, inner.top()),
                   QPointF(inner.left() + i + 100, inner.top() + 100));
        p.drawLine(QPointF(inner.left() + i + 100, inner.top()),
                   QPointF(inner.left() + i, inner.top() + 100));
    }
    p.restore();
    p.setPen(QPen(pal::gold, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(inner.adjusted(2, 2, -2, -2), 3, 3);
    const QPointF c = card.center();
    QRadialGradient medal(c - QPointF(3, 4), 17);
    medal.setColorAt(0, QColor(40, 60, 180));
    medal.setColorAt(1, QColor(8, 12, 60));
    p.setPen(QPen(pal::gold, 2));
    p.setBrush(medal);
    p.drawEllipse(c, 16, 16);
    // A "Z" in gold on the central medal.
    GoldText(p, QRectF(c.x() - 12, c.y() - 12, 24, 24), QStringLiteral("Z"), Font(kSans, 24, true, true),
             Qt::AlignCenter, 1);
    p.end();
    return image;
}

QImage CardFace(int removes) {
    QImage image = NewImage(71, 96, false);
    image.fill(kTable);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(0.5, 0.5, 70, 95);
    QLinearGradient face(card.topLeft(), card.bottomLeft());
    face.setColorAt(0, QColor(255, 253, 244));
    face.setColorAt(1, QColor(238, 232, 212));
    p.setPen(QPen(pal::goldDark, 1));
    p.setBrush(face);
    p.drawRoundedRect(card, 6, 6);
    p.setPen(QPen(pal::gold, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(3, 3, -3, -3), 4, 4);
    const QString digit = QString::number(removes);
    // Zero is written in red; any other count uses the grid colour.
    const QColor ink = removes == 0 ? QColor(150, 30, 30) : pal::grid;
    // Corner indices as on a playing card, clear of the words.
    p.setFont(Font(kSans, 11));
    p.setPen(ink);
    p.drawText(QRectF(5, 4, 12, 12), Qt::AlignCenter, digit);
    p.save();
    // The second index is rotated 180° about (66, 92), so its 12×12 box lands at x 54–66, y 80–92,
    // upside down as on a playing card.
    p.translate(66, 92);
    p.rotate(180);
    p.drawText(QRectF(0, 0, 12, 12), Qt::AlignCenter, digit);
    p.restore();
    p.setFont(Font(kNarrow, 11));
    p.setPen(QColor(40, 40, 70));
    p.drawText(QRectF(4, 16, 63, 13), Qt::AlignCenter, QStringLiteral("ELIMINA"));
    QFont big = Font(kSans, 44);
    p.setFont(big);
    // A faint copy 1.5 px down and right gives the large digit a shadow.
    p.setPen(QColor(0, 0, 0, 50));
    p.drawText(QRectF(5.5, 28.5, 62, 40), Qt::AlignCenter, digit);
    p.setPen(ink);
    p.drawText(QRectF(4, 27, 62, 40), Qt::AlignCenter, digit);
    p.setFont(Font(kNarrow, 11));
    p.setPen(QColor(40, 40, 70));
    p.drawText(QRectF(4, 66, 63, 13), Qt::AlignCenter,
               removes == 1 ? QStringLiteral("ERRADA") : QStringLiteral("ERRADAS"));
    p.end();
    return image;
}

} // namespace

void AddValues(Catalogue& c) {
    for (int value : LadderValues()) {
        // Value pictures use a seven-digit zero-padded name: 1000 becomes "0001000.png".
        const QString padded = QString::number(value).rightJustified(7, '0');
        c.push_back(
            {padded + ".png", "IMAGES/" + padded + ".PNG", {150, 40}, [value] { return ValueTag(value); }});
        // Zero gets only the small tag; announcements are made for the 22 non-zero values.
        if (value > 0)
            c.push_back({QString::number(value) + ".jpg",
                         "images/" + QString::number(value) + ".JPG",
                         {400, 300},
                         [value] { return Announcement(value); }});
    }
    // card4 is the back; card0 to card3 are faces with the matching number.
    c.push_back({"card4.jpg", "IMAGES/CARD4.jpg", {71, 96}, CardBack});
    for (int n = 0; n <= 3; ++n)
        c.push_back(
            {QStringLiteral("card%1.jpg").arg(n), QStringLiteral("IMAGES/CARD%1.jpg").arg(n), {71, 96}, [n] {
                 // Each face shows its own number, 0 to 3, captured per card.
                 return CardFace(n);
             }});
}
