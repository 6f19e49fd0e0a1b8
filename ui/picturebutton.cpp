/*
 * Paints a button from up to four pictures, chosen by its enabled, pressed and hover state. When
 * no picture is loaded it paints a rounded gradient pill with its text. It keeps its own flag for
 * whether the focus came from the keyboard: Tab focus reasons and TakeKeyboardFocus set it, losing
 * focus clears it, and only while it is set is the dashed ring drawn. ShowNormallyAs swaps the
 * resting picture for buttons that act as check boxes.
 */
#include "picturebutton.h"

#include "platform.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

TPictureButton::TPictureButton(const QString& name, const QString& text, const QRect& geometry,
                               QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(name);
    setText(text);
    setGeometry(geometry);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab, not by a click, so a mouse player's Enter still means what the screen
    // gives it.
    setFocusPolicy(Qt::TabFocus);
}

void TPictureButton::LoadPictures(const std::string& base) {
    const auto load = [&](const char* suffix) {
        return QPixmap(QString::fromStdString(AppFile(base + suffix)));
    };
    // own_ keeps the loaded normal picture, so ShowNormallyAs can put it back after swapping
    // normal_.
    normal_ = own_ = load(".png");
    hover_ = load("_hover.png");
    pressed_ = load("_down.png");
    disabled_ = load("_off.png");
    update();
}

void TPictureButton::ShowNormallyAs(TPicture picture) {
    normal_ = picture == TPicture::Hover ? hover_ : picture == TPicture::Pressed ? pressed_ : own_;
    // Any picture other than its own marks a check box, whose hover picture then no longer stands
    // for keyboard focus.
    checkBox_ = picture != TPicture::Own;
    update();
}

void TPictureButton::enterEvent(QEnterEvent*) {
    inside_ = true;
    update();
}

void TPictureButton::leaveEvent(QEvent*) {
    inside_ = false;
    update();
}

void TPictureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPixmap* picture = &normal_;
    // The order is disabled, then pressed, then hover (mouse inside, or keyboard focus on a button
    // that is not a check box). Each is used only if its picture loaded; otherwise normal_ is
    // drawn.
    if (!isEnabled() && !disabled_.isNull())
        picture = &disabled_;
    else if (isDown() && !pressed_.isNull())
        picture = &pressed_;
    else if ((inside_ || (KeyboardFocus() && !checkBox_)) && !hover_.isNull())
        picture = &hover_;
    if (!picture->isNull()) {
        p.drawPixmap(rect(), *picture);
        DrawFocus(p);
        return;
    }
    // With no picture at all, the button is a pill whose corners are half its height, with a
    // gradient that darkens while pressed and lightens under the mouse.
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    const bool lit = inside_ && isEnabled();
    fill.setColorAt(0, isDown() ? QColor(14, 20, 70) : lit ? QColor(62, 56, 167) : QColor(34, 40, 120));
    fill.setColorAt(1, isDown() ? QColor(34, 40, 120) : QColor(10, 14, 52));
    p.fillPath(shape, fill);
    p.setPen(QPen(isEnabled() ? QColor(232, 186, 60) : QColor(110, 110, 120), 3));
    p.drawPath(shape);
    QFont font("Liberation Sans");
    // The text is two fifths of the height, at least 11 pixels: a 22-pixel button gets 11 and a
    // 40-pixel button gets 16.
    font.setPixelSize(qMax(11, height() * 2 / 5));
    font.setBold(true);
    p.setFont(font);
    p.setPen(isEnabled() ? (lit ? QColor(255, 226, 120) : Qt::white) : QColor(140, 140, 150));
    p.drawText(rect(), Qt::AlignCenter, text());
    DrawFocus(p);
}

void TPictureButton::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void TPictureButton::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

void TPictureButton::TakeKeyboardFocus() {
    // focusInEvent already sets the flag for this reason; setting it here also covers a button
    // that already had focus, for which no focus-in event arrives.
    setFocus(Qt::TabFocusReason);
    keyboardFocus_ = true;
    update();
}

void TPictureButton::DrawFocus(QPainter& p) {
    if (!KeyboardFocus()) return;
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setBrush(Qt::NoBrush);
    // A dark solid ring lies under a light dashed one.
    p.setPen(QPen(QColor(10, 14, 52), 3));
    p.drawRoundedRect(ring, 6, 6);
    p.setPen(QPen(QColor(120, 220, 255), 2, Qt::DashLine));
    p.drawRoundedRect(ring, 6, 6);
}

TPictureButton* PictureButton(QWidget* parent, const char* name, const char* text, const QRect& geometry,
                              const std::string& picture) {
    auto* button = new TPictureButton(name, QString::fromUtf8(text), geometry, parent);
    button->LoadPictures("images\\" + picture);
    return button;
}
