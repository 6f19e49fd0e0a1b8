/*
 * Scrolls one line of text leftwards on a 33 ms timer. Each paint fills the background, then fades
 * both edges with gradients from the window colour to transparent.
 */
#include "scrolltext.h"

#include <QLinearGradient>
#include <QPainter>

namespace {
constexpr int kStepMs = 33;
} // namespace

TScrollingText::TScrollingText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    timer_.setInterval(kStepMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // At Speed 30 each step adds about 0.99 pixels; offset_ is a double, so the fractions add
        // up.
        offset_ += Speed * kStepMs / 1000.0;
        // The text comes in at the right edge, and again once it has left at the left.
        if (offset_ >= width() + fontMetrics().horizontalAdvance(text_)) offset_ = 0;
        update();
    });
}

void TScrollingText::Start() {
    offset_ = 0;
    timer_.start();
}

void TScrollingText::Stop() {
    timer_.stop();
}

void TScrollingText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor back = palette().color(QPalette::Window);
    p.fillRect(rect(), back);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    // The text's left edge sits at width minus offset, so offset 0 places it just past the right
    // edge.
    p.drawText(QRectF(width() - offset_, 0, fontMetrics().horizontalAdvance(text_) + 1, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text_);
    QColor clear = back;
    clear.setAlpha(0);
    QLinearGradient left(0, 0, EdgeFade, 0);
    left.setColorAt(0, back);
    left.setColorAt(1, clear);
    p.fillRect(QRect(0, 0, EdgeFade, height()), left);
    QLinearGradient right(width() - EdgeFade, 0, width(), 0);
    right.setColorAt(0, clear);
    right.setColorAt(1, back);
    p.fillRect(QRect(width() - EdgeFade, 0, EdgeFade, height()), right);
}
