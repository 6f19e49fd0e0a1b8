// A label that answers a click: the answer texts, their number discs, the cards.
#pragma once

#include <QLabel>

class TClickLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};
