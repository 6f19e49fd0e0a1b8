// The client-wide small modal box: yes/no questions, messages, and the lifelines' cards,
// signs and students.
#pragma once

#include "form.h"

#include <QTimer>
#include <array>
#include <functional>

class QLabel;
class TClickLabel;
class TPictureButton;

class TFormPOPUP : public TClientForm {
    Q_OBJECT
  public:
    explicit TFormPOPUP(QWidget* parent);

    QLabel* lblTitulo;
    QLabel* lblTexto;
    std::array<QLabel*, 4> lblP;
    std::array<TClickLabel*, 4> imgCarta;
    QLabel* imgTimer;
    QLabel* lblTimer;
    TPictureButton* pnbSIM;
    TPictureButton* pnbNAO;
    TPictureButton* pnbOK;
    QTimer TimerClose;

    bool Answer = false;
    bool CardGiven = false;
    int CardValue = 0;
    int Countdown = 5;
    bool CardPicked = false;

    // -1 draws the card here; otherwise the server's value is shown when a card is picked.
    void ShowCards(int given);
    void ShowSignsPopup(const std::string& l1, const std::string& l2, const std::string& l3,
                        const std::string& l4);
    void ShowStudentsPopup(const std::string& a1, const std::string& a2, const std::string& a3);
    bool Confirm(const QString& title, const QString& text);
    // The same question without a loop of its own: `answered` is told once the box closes
    // (closed without a button, or while another box is open, it is a no).
    void Ask(const QString& title, const QString& text, std::function<void(bool yes)> answered);
    void ShowMessage(const QString& title, const QString& text, bool modal);
    // Closes whatever is open now (the question's time-out); a question counts as no.
    void CloseNow();

  protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    // By keyboard: Enter or S says yes, Backspace or N no, Enter closes a message, 1 to 4
    // pick a card.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    enum class Mode { Cards, Lines, Question, Message };
    void Prepare(Mode mode, const QString& title);
    // With speech on, what the box asks or says is read while it is open.
    void Read(const QString& text);
    bool PopupKey(int key);
    bool read_ = false;
    std::function<void(bool)> answered_;
    void TimerCloseTimer();
    void CardClick(int n);
    void ButtonClick(bool yes);
};

extern TFormPOPUP* FormPOPUP;
