#include "form.h"

#include <QCloseEvent>

#include "gradient.h"
#include "picturebutton.h"
#include "platform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>

#include <vector>

void CentreOnScreen(QWidget* window) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window->move(screen.x() + (screen.width() - window->width()) / 2,
                 screen.y() + (screen.height() - window->height()) / 2);
}

TClientForm::TClientForm(const QString& caption, QWidget* parent, QSize size)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(caption);
    setFixedSize(size);
    setModal(true);
}

static bool quitRequested = false;
// The screens whose modal loops run, innermost last; a screen may be out of sight meanwhile
// (the menu under the online screens).
static std::vector<TClientForm*> showing;

bool QuitRequested() {
    return quitRequested;
}

void RequestQuit() {
    quitRequested = true;
    // Innermost first, so each modal loop unwinds into the one below it.
    const std::vector<TClientForm*> open(showing.rbegin(), showing.rend());
    for (TClientForm* form : open)
        form->reject();
    for (QWidget* w = QApplication::activeModalWidget(); w; w = QApplication::activeModalWidget()) {
        auto* box = qobject_cast<QDialog*>(w); // a message box
        if (!box || !box->isVisible()) break;
        box->reject();
        if (QApplication::activeModalWidget() == w) break;
    }
    // Then the screens shown without a loop of their own (the online question).
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TClientForm*>(w); form && form->isVisible()) form->reject();
}

int TClientForm::ShowModal() {
    if (QuitRequested()) return QDialog::Rejected; // the program is ending
    // The screens are modal dialogs: the flow that opens one goes on when it closes.
    showing.push_back(this);
    const int result = exec();
    std::erase(showing, this);
    return result;
}

bool TClientForm::SetBackground(const std::string& pictureName) {
    background_ = QPixmap(QString::fromStdString(AppFile(pictureName)));
    update();
    return !background_.isNull();
}

void TClientForm::showEvent(QShowEvent* event) {
    CentreOnScreen(this);
    QDialog::showEvent(event);
}

// QDialog would reject on Esc, which ends the menu (and the client) or the selection
// screen under a running session. reject() itself stays: the quit request unwinds with it.
void TClientForm::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    // Enter presses the button the player moved to, as Space does.
    TPictureButton* button = KeyboardButton();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && button && button->isEnabled()) {
        event->accept();
        button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

TPictureButton* TClientForm::KeyboardButton() const {
    auto* button = qobject_cast<TPictureButton*>(focusWidget());
    return button && button->KeyboardFocus() ? button : nullptr;
}

bool TClientForm::focusNextPrevChild(bool next) {
    // The first Tab shows the ring on the button the window gave the focus to on its own.
    auto* button = qobject_cast<TPictureButton*>(focusWidget());
    if (button && !button->KeyboardFocus()) {
        button->TakeKeyboardFocus();
        return true;
    }
    return QDialog::focusNextPrevChild(next);
}

void TClientForm::closeEvent(QCloseEvent* event) {
    if (!MayClose && !QuitRequested()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TClientForm::done(int result) {
    if (MayClose || QuitRequested()) QDialog::done(result);
}

void TClientForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!background_.isNull())
        p.drawPixmap(rect(), background_);
    else
        PaintGradient(p, rect(), QColor(24, 30, 96), QColor(4, 6, 24), TGradientStyle::Linear, 90);
}

void ShowErrorBox(const QString& text, bool warning) {
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Critical, QApplication::applicationName(),
                    QString(text).replace('\r', '\n'), QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}
