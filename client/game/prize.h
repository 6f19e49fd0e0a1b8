// The prize screen: what the next question is worth, and what a leaving player has won.
#pragma once

#include "form.h"

#include <QTimer>
#include <string>

class QLabel;

class TFormPerguntaValendo : public TClientForm {
    Q_OBJECT
  public:
    explicit TFormPerguntaValendo(QWidget* parent);

    QLabel* imgBG;
    QLabel* Image1;
    QLabel* lblGanhou;
    QLabel* imgValor;
    QLabel* imgBLOCK;
    QTimer Timer;
    bool WonMode = false;
    std::string ValueText;
    bool FullLifelines = false;
    // Esc was pressed on the screen: the closing music is cut short.
    bool SkipMusic = false;

    // `fullLifelines`: the player still has every lifeline (the 100000 question is spoken
    // another way then).
    void Announce(const std::string& valueText, bool won, bool fullLifelines);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BringToFront();
    void SpeakValue();
};

extern TFormPerguntaValendo* FormPerguntaValendo;
