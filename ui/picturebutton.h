// A button drawn from pictures: normal, hover, pressed and disabled, with a hand cursor
// and no frame. Until its pictures are given it draws itself in the studio style with
// its text, so a screen is usable before its art exists.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

class QPainter;

class TPictureButton : public QAbstractButton {
    Q_OBJECT
  public:
    TPictureButton(const QString& name, const QString& text, const QRect& geometry, QWidget* parent);

    // Loads "<base>.png", "<base>_hover.png", "<base>_down.png" and "<base>_off.png"
    // from the program folder; missing ones fall back to the normal picture.
    void LoadPictures(const std::string& base);
    // A button that stands for a check box shows its state in its resting picture: the
    // hover or the pressed picture in place of its own.
    enum class TPicture { Own, Hover, Pressed };
    void ShowNormallyAs(TPicture picture);

    // The player moved to the button with the keyboard: it shows a ring and Enter presses it.
    // A focus the window gave it on its own shows nothing, for a mouse player.
    bool KeyboardFocus() const { return hasFocus() && keyboardFocus_; }
    void TakeKeyboardFocus();

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void DrawFocus(QPainter& p);
    QPixmap normal_, own_, hover_, pressed_, disabled_;
    bool inside_ = false;
    bool keyboardFocus_ = false;
    bool checkBox_ = false; // its hover picture says "on": the keyboard's ring alone shows the focus
};

// A button with the pictures "images\<picture>*.png" of the program folder.
TPictureButton* PictureButton(QWidget* parent, const char* name, const char* text, const QRect& geometry,
                              const std::string& picture);
