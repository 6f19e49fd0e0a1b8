#include "cine.h"

#include "platform.h"

#include <QKeyEvent>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <filesystem>
#include <set>

TFormCine* FormCine = nullptr;

static std::set<uint32_t>& Handlers() {
    static std::set<uint32_t> handlers;
    return handlers;
}

uint32_t FourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}
void InstallVideoHandler(uint32_t handler) { Handlers().insert(handler); }
void RemoveVideoHandler(uint32_t handler) { Handlers().erase(handler); }
bool VideoHandlerInstalled(uint32_t handler) { return Handlers().count(handler) > 0; }

TFormCine::TFormCine(QWidget* parent) : TClientForm("FormCine", parent) {
    setStyleSheet("background: black;");
    imgPicture = new QLabel(this);
    imgPicture->setObjectName("imgPicture");
    imgPicture->hide();
}

bool TFormCine::PlayVideo(const std::string& name, bool, bool, bool) {
    pictureMode_ = false;
    imgPicture->hide();
    setWindowTitle(QString::fromStdString("Exibindo Video: " + name));
    // No film engine in this build: every film counts as unplayable, so callers show
    // their still pictures instead.
    return false;
}

void TFormCine::ShowPicture(const std::string& name, int seconds) {
    pictureMode_ = true;
    const std::string path = AppFile("images\\" + name + ".jpg");
    if (!std::filesystem::exists(path)) {
        QMessageBox::critical(this, qApp->applicationName(),
                              QString::fromStdString("Imagem não encontrada: " + path));
        return;
    }
    imgPicture->setPixmap(QPixmap(QString::fromStdString(path)));
    imgPicture->adjustSize();
    imgPicture->move(31, 91);
    imgPicture->show();
    show();
    raise();
    WaitMilliseconds(seconds * 1000);
    close();
}

void TFormCine::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TClientForm::keyPressEvent(event);
}
