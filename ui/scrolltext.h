// A line of text that scrolls from right to left without end, fading in and out at the
// edges: the notice under the updater's online question.
#pragma once

#include <QTimer>
#include <QWidget>

class TScrollingText : public QWidget {
  public:
    TScrollingText(const QString& text, QWidget* parent);
    int Speed = 30;    // pixels per second
    int EdgeFade = 20; // pixels at each edge over which the text fades into the background
    void Start();
    void Stop();
    bool Running() const { return timer_.isActive(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString text_;
    QTimer timer_;
    double offset_ = 0;
};
