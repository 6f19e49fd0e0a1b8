#include "form.h"

#include <QCloseEvent>

#include "gradient.h"
#include "platform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>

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

int TClientForm::ShowModal() {
    return exec();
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
    QDialog::keyPressEvent(event);
}

void TClientForm::closeEvent(QCloseEvent* event) {
    if (!MayClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TClientForm::done(int result) {
    if (MayClose) QDialog::done(result);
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
