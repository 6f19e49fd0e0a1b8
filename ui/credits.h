// Scrolling credits: text lines that rise over a background picture, each line with its
// own formatting codes, starting again from the first line after the last has gone.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

// One credit line with its leading codes read: "&b" bold, "&u" underlined, "&i" italic,
// "&cR,G,B;" colour (0-255 each), "&&" a literal ampersand. An invalid colour stays
// unset, and the line then takes the control's text colour.
struct TCreditLine {
    QString Text;
    bool Bold = false;
    bool Underline = false;
    bool Italic = false;
    QColor Colour;

    bool operator==(const TCreditLine&) const = default;
};

// Codes are read only at the start of a line; a malformed code ends them and is shown
// as written, so a typo in the credits is visible instead of silently eating text.
TCreditLine ParseCreditLine(const QString& line);

class TScrollingCredits : public QWidget {
    Q_OBJECT
  public:
    TScrollingCredits(const QString& name, const QRect& geometry, QWidget* parent);

    void SetCredits(const QStringList& lines);
    // A program-folder picture; without one the area is plain navy.
    void SetBackgroundPicture(const std::string& name);
    void SetTextFont(const QFont& font) {
        font_ = font;
        Measure();
    }
    void SetTextColour(const QColor& colour) {
        colour_ = colour;
        update();
    }
    void SetInterval(int ms) { timer_.setInterval(ms); }
    int Interval() const { return timer_.interval(); }

    // Starting goes back to the first line; the lines move only while the control is shown.
    void Start();
    void Stop();
    bool Active() const { return active_; }

    // Pixels moved since the first line entered at the bottom edge.
    int Offset() const { return offset_; }
    // Pixels from the first line entering to the last line leaving at the top.
    int CycleLength() const { return height() + contentHeight_; }
    // One movement; after the last line has left, the first enters again.
    void Step();

    const std::vector<TCreditLine>& Lines() const { return lines_; }
    QFont LineFont(const TCreditLine& line) const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

  private:
    void Measure();

    QTimer timer_;
    QPixmap background_;
    QFont font_;
    QColor colour_ = Qt::white;
    std::vector<TCreditLine> lines_;
    std::vector<int> heights_;
    int contentHeight_ = 0;
    int offset_ = 0;
    bool active_ = false;
};
