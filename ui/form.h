// The base of the client's screens: borderless, on top, 800x600 unless told otherwise,
// centred on the screen, with a background picture from the program folder. Esc closes
// none of them: each closes by its own buttons and timers, and a screen that answers Esc
// (a film, the prize screen) says so itself.
#pragma once

#include <QDialog>
#include <QPixmap>

class TPictureButton;

class TClientForm : public QDialog {
    Q_OBJECT
  public:
    TClientForm(const QString& caption, QWidget* parent, QSize size = {800, 600});

    // Modal display; returns when the form closes.
    int ShowModal();
    // False when the picture cannot be read (the form then shows its gradient).
    bool SetBackground(const std::string& pictureName);
    // While false, the form lets nothing close it (the window's close, done()): a form
    // that waits for one of its own buttons clears it until the button is pressed.
    bool MayClose = true;

  protected:
    // The picture button the player moved to with the keyboard, which Enter presses; none
    // when the focus is elsewhere or came by a click.
    TPictureButton* KeyboardButton() const;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

  private:
    QPixmap background_;
};

void CentreOnScreen(QWidget* window);

// A request from outside (a termination signal, the desktop logging out) to end the
// session as the quit button does: every screen closes, topmost first, and lets itself be
// closed; no screen is shown any more, so the flows unwind into the ordinary shutdown.
bool QuitRequested();
void RequestQuit();

// Shows an error or warning box over whatever is on screen; CR breaks lines.
void ShowErrorBox(const QString& text, bool warning = false);
