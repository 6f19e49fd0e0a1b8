// quibo.vau: puts a new quibo.exe in place once the updater that fetched it has gone, and
// starts it. The updater cannot replace its own program file while it runs.
#include "files.h"
#include "form.h"
#include "instance.h"
#include "language.h"
#include "platform.h"
#include "text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int kCheckMs = 3000;
constexpr int kMostDetections = 9;

class TFormMain : public QWidget {
  public:
    explicit TFormMain(int language) : language_(language) {
        setWindowTitle(QStringLiteral("Form Main"));
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setFixedSize(275, 45);
        pnMain = new QLabel(this);
        pnMain->setGeometry(rect());
        pnMain->setAlignment(Qt::AlignCenter);
        pnMain->setFrameStyle(QFrame::Panel | QFrame::Raised);
        pnMain->setLineWidth(4);
        pnMain->setStyleSheet(
            QStringLiteral("QLabel { background: #000080; color: aqua; font: bold 13px "
                           "'MS Sans Serif', 'DejaVu Sans'; border: 4px outset #3030c0; }"));
        pnMain->setText(language == 1 ? QStringLiteral("QUIBO: Aguarde... Atualizando!")
                                      : QStringLiteral("Quibo: Please Wait... Updating!"));
        TimerCheck.setSingleShot(true);
        TimerCheck.setInterval(kCheckMs);
        connect(&TimerCheck, &QTimer::timeout, this, &TFormMain::Check);
    }
    QLabel* pnMain;
    QTimer TimerCheck;

  protected:
    void showEvent(QShowEvent*) override {
        CentreOnScreen(this);
        folder_ = AppPath();
        TimerCheck.start();
    }
    void closeEvent(QCloseEvent* event) override {
        if (fs::exists(folder_ + "quibo.exe")) RunProgram({folder_ + "quibo.exe"}, false, false, folder_);
        event->accept();
    }

  private:
    void Check() {
        std::string token;
        if (IsAlreadyRunning("\"Updater v\",\"ZF 2006\"", &token)) {
            if (++detections_ > kMostDetections) {
                ShowErrorBox(QString::fromStdString(
                    RunningCopyText(language_, token, "There is alread a version of ")));
                close();
            } else {
                TimerCheck.start();
            }
            return;
        }
        Replace();
        close();
    }
    // The new updater over the old one, written beside it and renamed over it, so a copy
    // that fails leaves the old one whole to be started; the waiting copy goes either way,
    // and the next update fetches the new one again.
    void Replace() {
        const std::string installed = folder_ + "quibo.exe", waiting = folder_ + "patch/quibo.exe";
        if (!fs::exists(installed)) return;
        std::error_code error;
        if (fs::exists(waiting, error)) {
            std::string program, why;
            if (!ReadFileText(waiting, &program, &why) ||
                !WriteFileAtomically(installed, program, &why, 0755))
                std::fprintf(stderr, "quibo.vau: the new updater cannot be put in place: %s\n", why.c_str());
        }
        fs::remove(waiting, error);
    }

    int language_;
    int detections_ = 0;
    std::string folder_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    SetAppPath(QCoreApplication::applicationDirPath().toStdString() + "/");
    WatchWindowTitles();
    const int language = SelectLanguage(AppFile("lang.bin"), false);
    if (language == 0) {
        ShowErrorBox(QString::fromUtf8(kNoLanguageText));
        return 0;
    }
    TFormMain form(language);
    form.show();
    return app.exec();
}
