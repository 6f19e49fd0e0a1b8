// The elliptical gauge of the countdown: the elapsed part of the ellipse filled in.
#pragma once

#include <QWidget>

class TEllipseGauge : public QWidget {
    Q_OBJECT
  public:
    TEllipseGauge(int maximum, QWidget* parent) : QWidget(parent), maximum_(maximum) {}
    void SetPosition(int position);
    int Position() const { return position_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int maximum_;
    int position_ = 0;
};
