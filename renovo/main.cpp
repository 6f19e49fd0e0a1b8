// quibo.vau: puts a new quibo.exe in place once the updater that fetched it has gone, and
// starts it. The updater cannot replace its own program file while it runs.
//
//   quibo.vau --expect SHA256 --after PID
//
// The updater names the new program's SHA-256, from the signed package list, and its own
// process: the helper waits for that process to end and puts in place only those bytes.
#include "files.h"
#include "form.h"
#include "instance.h"
#include "language.h"
#include "platform.h"
#include "statement.h"
#include "text.h"

#include <signal.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int kCheckMs = 3000;
constexpr int kMostDetections = 9;

// Whether the process still runs (a zombie has ended: only its parent has not looked yet).
bool Running(pid_t pid) {
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) return false;
    std::string stat;
    ReadFileText("/proc/" + std::to_string(pid) + "/stat", &stat);
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'Z';
}

class TFormMain : public QWidget {
  public:
    TFormMain(int language, std::string expected, pid_t updater)
        : language_(language), expected_(std::move(expected)), updater_(updater) {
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
        if (Running(updater_)) {
            if (++detections_ > kMostDetections) {
                ShowErrorBox(QString::fromStdString(
                    RunningCopyText(language_, "Updater v", "There is alread a version of ")));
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
    // that fails leaves the old one whole to be started; only the bytes the updater named
    // go in place. The waiting copy goes either way, and the next update fetches the new one
    // again.
    void Replace() {
        const std::string installed = folder_ + "quibo.exe", waiting = folder_ + "patch/quibo.exe";
        if (!fs::exists(installed)) return;
        std::error_code error;
        if (fs::exists(waiting, error)) {
            std::string program, why;
            if (!ReadFileText(waiting, &program, &why))
                std::fprintf(stderr, "quibo.vau: the new updater cannot be read: %s\n", why.c_str());
            else if (expected_.empty() || BytesIdOf(program).Sha256 != expected_)
                std::fprintf(stderr,
                             "quibo.vau: %s is not the updater that was fetched; it is not put in place\n",
                             waiting.c_str());
            else if (!WriteFileAtomically(installed, program, &why, 0755))
                std::fprintf(stderr, "quibo.vau: the new updater cannot be put in place: %s\n", why.c_str());
        }
        fs::remove(waiting, error);
    }

    int language_;
    std::string expected_;
    pid_t updater_;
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
    std::string expected;
    pid_t updater = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--expect" && value.size() == 64 &&
            value.find_first_not_of("0123456789abcdef") == std::string::npos)
            expected = value;
        if (name == "--after" && !value.empty() && value.size() < 10 &&
            value.find_first_not_of("0123456789") == std::string::npos)
            updater = static_cast<pid_t>(std::stol(value));
    }
    TFormMain form(language, expected, updater);
    form.show();
    return app.exec();
}
