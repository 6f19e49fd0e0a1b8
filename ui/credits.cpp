#include "credits.h"

#include "platform.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// "R,G,B;" at `pos`; on success `pos` moves past the ";".
bool ReadColour(const QString& line, qsizetype& pos, QColor& colour) {
    const qsizetype end = line.indexOf(';', pos);
    if (end < 0) return false;
    const QStringList parts = line.mid(pos, end - pos).split(',');
    if (parts.size() != 3) return false;
    int rgb[3];
    for (int n = 0; n < 3; ++n) {
        bool ok = false;
        rgb[n] = parts[n].trimmed().toInt(&ok);
        if (!ok || rgb[n] < 0 || rgb[n] > 255) return false;
    }
    colour = QColor(rgb[0], rgb[1], rgb[2]);
    pos = end + 1;
    return true;
}

} // namespace

TCreditLine ParseCreditLine(const QString& line) {
    TCreditLine result;
    qsizetype pos = 0;
    while (pos + 1 < line.size() && line[pos] == '&') {
        const QChar code = line[pos + 1].toLower();
        if (code == 'b')
            result.Bold = true;
        else if (code == 'u')
            result.Underline = true;
        else if (code == 'i')
            result.Italic = true;
        else if (code == 'c') {
            qsizetype after = pos + 2;
            if (!ReadColour(line, after, result.Colour)) break;
            pos = after;
            continue;
        } else
            break; // "&&" and anything else belong to the text
        pos += 2;
    }
    result.Text = line.mid(pos);
    result.Text.replace("&&", "&");
    return result;
}

TScrollingCredits::TScrollingCredits(const QString& name, const QRect& geometry, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    setGeometry(geometry);
    setAttribute(Qt::WA_OpaquePaintEvent);
    font_.setFamilies({"Liberation Sans", "DejaVu Sans"});
    font_.setPixelSize(19);
    timer_.setInterval(25);
    connect(&timer_, &QTimer::timeout, this, &TScrollingCredits::Step);
}

void TScrollingCredits::SetCredits(const QStringList& lines) {
    lines_.clear();
    for (const QString& line : lines)
        lines_.push_back(ParseCreditLine(line));
    Measure();
    offset_ = 0;
}

void TScrollingCredits::SetBackgroundPicture(const std::string& name) {
    background_ = QPixmap(QString::fromStdString(AppFile(name)));
    update();
}

QFont TScrollingCredits::LineFont(const TCreditLine& line) const {
    QFont font = font_;
    font.setBold(line.Bold);
    font.setItalic(line.Italic);
    font.setUnderline(line.Underline);
    return font;
}

void TScrollingCredits::Measure() {
    heights_.clear();
    contentHeight_ = 0;
    for (const TCreditLine& line : lines_) {
        heights_.push_back(QFontMetrics(LineFont(line)).height());
        contentHeight_ += heights_.back();
    }
    update();
}

void TScrollingCredits::Start() {
    offset_ = 0;
    active_ = true;
    if (isVisible()) timer_.start();
    update();
}

void TScrollingCredits::Stop() {
    active_ = false;
    timer_.stop();
}

void TScrollingCredits::Step() {
    if (++offset_ > CycleLength()) offset_ = 0;
    update();
}

void TScrollingCredits::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (active_) timer_.start();
}

void TScrollingCredits::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

void TScrollingCredits::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (background_.isNull())
        p.fillRect(rect(), QColor(0, 0, 128));
    else
        p.drawPixmap(rect(), background_);
    p.setRenderHint(QPainter::TextAntialiasing);
    int top = height() - offset_;
    for (size_t n = 0; n < lines_.size() && top < height(); ++n) {
        const int h = heights_[n];
        if (top + h > 0 && !lines_[n].Text.isEmpty()) {
            p.setFont(LineFont(lines_[n]));
            p.setPen(lines_[n].Colour.isValid() ? lines_[n].Colour : colour_);
            p.drawText(QRect(0, top, width(), h), Qt::AlignHCenter | Qt::AlignVCenter, lines_[n].Text);
        }
        top += h;
    }
}
