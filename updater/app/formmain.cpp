/*
 * The updater's main window builds its labels, progress bars and hidden proxy panel. It refuses to
 * go on when no language is chosen or another copy is running. Otherwise it owns a TUpdateRun and
 * acts as its view: the run reports status, progress and errors through the overrides, and asks
 * the window to start programs and to close. Control goes from showEvent to AskOnline (the online
 * question), then to ActionTick, which reads the command line and the saved proxy. CheckForUpdates
 * then copies the panel into the run's proxy and starts the check.
 */
#include "configfile.h"
#include "cp1252.h"
#include "form.h"
#include "forms.h"
#include "instance.h"
#include "language.h"
#include "mirrors.h"
#include "picturebutton.h"
#include "platform.h"
#include "text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMessageBox>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <thread>

TFormMain* FormMain = nullptr;

namespace {

// Builds a transparent label with its own font and colour; vertical centring is always added to
// the given alignment.
QLabel* TextLabel(QWidget* parent, const QRect& geometry, const QString& text, const char* family, int pixels,
                  bool bold, bool italic, const QColor& colour, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// A 0–100 bar with the percentage drawn in its centre. SetOverall later replaces ggUpdate's range;
// alpbFile keeps 0–100.
QProgressBar* PercentBar(QWidget* parent, const QRect& geometry) {
    auto* bar = new QProgressBar(parent);
    bar->setGeometry(geometry);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setFormat(QStringLiteral("%p%"));
    bar->setAlignment(Qt::AlignCenter);
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: #000080; border: 1px solid #000050; color: white;"
                       " font: bold 10px 'Arial'; }"
                       "QProgressBar::chunk { background: #b4b4be; }"));
    return bar;
}

} // namespace

TFormMain::TFormMain(const QStringList& arguments) : arguments_(arguments) {
    setWindowTitle(QStringLiteral("Mossgate Studios - Updater v2.02.20051129"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowSystemMenuHint);
    setStyleSheet(QStringLiteral("TFormMain { background: black; }"));
    setAttribute(Qt::WA_StyledBackground);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    imgBack = new QLabel(this);
    imgBack->setPixmap(QPixmap(QString::fromStdString(AppFile("images\\updater.jpg"))));
    imgBack->setGeometry(0, 0, 338, 278);
    lbURL = TextLabel(this, {16, 107, 209, 12}, {}, "Arial", 12, false, false, Qt::white);
    lbURL->setCursor(Qt::PointingHandCursor);
    lbURL->installEventFilter(this);
    lbUpdate = TextLabel(this, {18, 146, 143, 17}, QString::fromUtf8("Verificando versão..."), "Arial", 15,
                         true, true, Qt::white);
    lbUpdate->resize(300, 17); // the longer statuses of other languages stay readable
    lbOnline = TextLabel(this, {248, 133, 78, 14}, {}, "Arial", 13, true, false, Qt::yellow, Qt::AlignRight);
    lbOnline->hide();
    lbMsg =
        TextLabel(this, {18, 176, 303, 18}, QString::fromUtf8("...para realizar a atualização automática!"),
                  "Arial", 15, true, true, Qt::white, Qt::AlignRight);
    bbStop = new QPushButton(this);
    bbStop->setGeometry(96, 216, 145, 22);
    bbStop->setFlat(true);
    bbStop->setCursor(Qt::PointingHandCursor);
    bbStop->setStyleSheet(
        QStringLiteral("QPushButton { color: yellow; font: bold 12px 'Arial'; padding: 0; border: 1px solid "
                       "#806000; background: rgba(0,0,0,120); }"
                       "QPushButton:hover { background: rgba(60,60,0,160); }"));
    bbStop->hide();
    connect(bbStop, &QPushButton::clicked, this, [this] {
        if (run_) run_->CancelRequested = true;
    });
    ggUpdate = PercentBar(this, {28, 256, 141, 16});
    alpbFile = PercentBar(this, {169, 256, 141, 16});

    // Timer blinks the online label twice a second while busy. TimerAction is single-shot with 1
    // ms for the first tick, and ActionTick sets 5000 ms for the next.
    Timer.setInterval(500);
    connect(&Timer, &QTimer::timeout, this, [this] { lbOnline->setVisible(!lbOnline->isVisible()); });
    TimerAction.setSingleShot(true);
    TimerAction.setInterval(1);
    connect(&TimerAction, &QTimer::timeout, this, &TFormMain::ActionTick);

    // Index 0 means no language. Both refusals return before run_ and the proxy panel are made,
    // leaving run_ null; the cancel button's lambda and closeEvent test run_ first.
    languageIndex_ = SelectLanguage(AppFile("lang.bin"), true);
    if (languageIndex_ == 0) {
        ShowErrorBox(QString::fromUtf8(kNoLanguageText));
        refused_ = true;
        return;
    }
    std::string token;
    if (IsAlreadyRunning("\"QUIBO\",\"ZANFAR2006\"", &token)) {
        ShowErrorBox(QString::fromStdString(RunningCopyText(languageIndex_, token)));
        refused_ = true;
        return;
    }
    run_ = std::make_unique<TUpdateRun>(*this, AppPath(), languageIndex_); // makes "updates"
    BuildProxyPanel();
    ShowStatus(LangText(languageIndex_, "MSG_CHECKVERSION"), LangText(languageIndex_, "MSG_TOAUTOUPDATE"));
    lbURL->setText(Text("CMP_LINKCAPTION"));
    bbStop->setText(Text("CMP_CANCELDOWNLOAD"));
    lbOnline->setText(Text("CMP_ONLINE"));
}

TFormMain::~TFormMain() = default;

QString TFormMain::Text(const char* key) const {
    return QString::fromStdString(LangText(languageIndex_, key));
}

// Hidden until the command line asks for /proxy. Its OK button saves or removes updater.prx and
// then starts the check.
void TFormMain::BuildProxyPanel() {
    pnProxy = new QFrame(this);
    pnProxy->setGeometry(7, 57, 324, 148);
    pnProxy->setObjectName("pnProxy");
    pnProxy->setStyleSheet(
        QStringLiteral("#pnProxy { background: rgb(69,69,101); border: 2px outset rgb(100,100,140); }"
                       "#pnInner { background: rgb(64,64,96); border: 2px inset rgb(40,40,70); }"
                       "QLabel { color: white; font: bold 12px 'Arial'; border: 1px inset rgb(40,40,70); }"
                       "QCheckBox { color: yellow; font: bold 12px 'Arial'; }"
                       "QLineEdit { font: 12px 'Arial'; lineedit-password-character: 35; }"
                       "QLineEdit:disabled { background: rgb(64,64,96); color: rgb(140,140,170); }"));
    cbProxy = new QCheckBox(pnProxy);
    cbProxy->setGeometry(8, 8, 250, 18);
    SpeedButton1 = PictureButton(pnProxy, "SpeedButton1", "OK", {272, 6, 44, 22}, "upd_ok");
    auto* inner = new QFrame(pnProxy);
    inner->setObjectName("pnInner");
    inner->setGeometry(6, 32, 312, 110);
    auto caption = [inner](const QRect& r) {
        auto* label = new QLabel(inner);
        label->setGeometry(r);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    QLabel* stHost = caption({6, 6, 200, 16});
    QLabel* stPort = caption({212, 6, 94, 16});
    edServer = new QLineEdit(inner);
    edServer->setGeometry(6, 24, 200, 20);
    edPort = new QLineEdit(inner);
    edPort->setGeometry(212, 24, 94, 20);
    // The field holds five characters, and eventFilter admits only ASCII digits and a few keys.
    // PortLeft clears values above 65535.
    edPort->setMaxLength(5);
    edPort->setStyleSheet(QStringLiteral("font: bold 12px 'Arial';"));
    edPort->installEventFilter(this);
    cbRequire = new QCheckBox(inner);
    cbRequire->setGeometry(6, 52, 200, 18);
    QLabel* stPassword = caption({158, 64, 148, 16});
    edUser = new QLineEdit(inner);
    edUser->setGeometry(6, 82, 146, 20);
    edPassword = new QLineEdit(inner);
    edPassword->setGeometry(158, 82, 148, 20);
    edPassword->setEchoMode(QLineEdit::Password);
    edUser->setEnabled(false);
    edPassword->setEnabled(false);
    cbProxy->setText(Text("CMP_PROXYENABLED"));
    stHost->setText(Text("CMP_PROXYHOST"));
    cbRequire->setText(Text("CMP_PROXYCHECKUSER"));
    stPort->setText(Text("CMP_PROXYPORT"));
    stPassword->setText(Text("CMP_PROXYPASSWORD"));
    // Lowercases the host and keeps the caret where it was. textEdited fires only on user edits,
    // so the setText here does not trigger it again.
    connect(edServer, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int at = edServer->cursorPosition();
        edServer->setText(text.toLower());
        edServer->setCursorPosition(at);
    });
    // Unlike the host field, the caret is not restored here, so setText leaves it at the end.
    connect(edPort, &QLineEdit::textEdited, this,
            [this](const QString& text) { edPort->setText(text.toLower()); });
    connect(cbRequire, &QCheckBox::clicked, this, &TFormMain::RequireClicked);
    connect(SpeedButton1, &QAbstractButton::clicked, this, &TFormMain::ProxyOk);
    pnProxy->hide();
}

void TFormMain::showEvent(QShowEvent*) {
    // Fixed to the picture's size, or to 338x278 if the picture failed to load, before centring,
    // so the centre uses the final size.
    setFixedSize(imgBack->pixmap().isNull() ? QSize(338, 278) : imgBack->pixmap().size());
    CentreOnScreen(this);
    // Only the first show asks the question; the zero-delay timer runs AskOnline after showEvent
    // has returned.
    if (!asked_) {
        asked_ = true;
        QTimer::singleShot(0, this, &TFormMain::AskOnline);
    }
}

// An offline answer starts the client at once and closes the window. An online answer arms
// TimerAction at its 1 ms interval for the first ActionTick.
void TFormMain::AskOnline() {
    FormSingleMulti->exec();
    if (FormSingleMulti->Online) {
        TimerAction.start();
        return;
    }
    StartProgram(kClientFile, {});
    close();
}

// On the later tick, at the 5000 ms interval set below, the client is started with the run's
// argument only if LaunchPending is set; the window closes either way.
void TFormMain::ActionTick() {
    TimerAction.stop();
    if (started_) {
        if (run_->LaunchPending) StartProgram(kClientFile, {run_->ClientArgument});
        close();
        return;
    }
    started_ = true;
    TimerAction.setInterval(5000);
    run_->PackageFile.clear();
    LoadProxySettings();
    run_->ForceUpdate = false;
    // Only the first argument picks a mode, compared in lower case, and a missing argument reads
    // as empty. For example "/pkg Host a.pkg" sets package mode, a base of NormalizeHost("host")
    // and the file "a.pkg", all as CP1252 bytes.
    const QString first = arguments_.value(1).toLower();
    auto argument = [this](int i) { return ToCp1252(arguments_.value(i).toLower()); };
    // /proxy shows the panel and returns without checking; ProxyOk starts the check later.
    if (first == "/proxy") {
        pnProxy->show();
        pnProxy->raise();
        return;
    }
    if (first == "/force") run_->ForceUpdate = true;
    if (first == "/ufx") run_->UpdateBase = NormalizeHost(argument(2));
    if (first == "/pkg") {
        run_->PackageMode = true;
        run_->UpdateBase = NormalizeHost(argument(2));
        run_->PackageFile = argument(3);
    }
    CheckForUpdates();
}

void TFormMain::CheckForUpdates() {
    TimerAction.stop();
    // Copies the panel into the run's proxy on every check; the server stays empty while the proxy
    // box is unchecked.
    TProxy& proxy = run_->Proxy;
    proxy.Authenticate = cbRequire->isChecked();
    proxy.User = ToCp1252(edUser->text());
    proxy.Password = ToCp1252(edPassword->text());
    proxy.Server = cbProxy->isChecked() ? ToCp1252(edServer->text()) : std::string();
    // The leading "0" makes an empty field read as port 0, while "8080" becomes "08080", still
    // 8080.
    proxy.Port = std::atoi(("0" + edPort->text().toStdString()).c_str());
    run_->CheckForUpdates();
}

void TFormMain::ShowStatus(const std::string& status, const std::string& detail) {
    if (!status.empty()) lbUpdate->setText(QString::fromStdString(status));
    // A detail that brings its own dots gets no more.
    const QString dots = detail.rfind("...", 0) == 0 ? QString() : QStringLiteral("...");
    if (!detail.empty()) lbMsg->setText(dots + QString::fromStdString(detail));
    // repaint draws at once, so the new text shows even while the run keeps the event loop from
    // running.
    lbUpdate->repaint();
    lbMsg->repaint();
}

// Busy shows the cancel button and the blinking online label; idle stops the blink and sets both
// bars to zero.
void TFormMain::SetBusy(bool on) {
    bbStop->setVisible(on);
    lbOnline->setVisible(on);
    if (on) {
        Timer.start();
        return;
    }
    Timer.stop();
    ggUpdate->setValue(0);
    alpbFile->setValue(0);
}

void TFormMain::SetOverall(int position, int maximum) {
    // A maximum below 1 becomes 1, so the range is never empty, and the position is held within
    // it: position 5 of 0 shows a full bar.
    ggUpdate->setRange(0, std::max(maximum, 1));
    ggUpdate->setValue(std::min(position, std::max(maximum, 1)));
}

void TFormMain::SetFileProgress(long long position, long long maximum) {
    // The position is capped at the maximum: 512 of 2048 gives 25%, and an unknown size (0 or
    // less) shows 0.
    alpbFile->setValue(maximum > 0 ? static_cast<int>(std::min(position, maximum) * 100 / maximum) : 0);
}

void TFormMain::ErrorBox(const std::string& text) {
    ShowErrorBox(QString::fromStdString(text));
}

void TFormMain::ShowNews(const std::string& caption, const std::string& text) {
    FormNews->setWindowTitle(QString::fromStdString(caption));
    // The news text arrives as CP1252 bytes; exec blocks until the news window closes.
    FormNews->mmNews->setPlainText(FromCp1252(text));
    FormNews->exec();
}

// Running pending events lets the window repaint and lets bbStop's click set CancelRequested
// during a long step.
void TFormMain::KeepResponsive() {
    QCoreApplication::processEvents();
}

// frozen blocks the thread, so nothing repaints or responds while it sleeps.
void TFormMain::Wait(int ms, bool frozen) {
    if (frozen)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    else
        WaitMilliseconds(ms);
}

bool TFormMain::StartProgram(const std::string& name, const std::vector<std::string>& arguments) {
    // argv[0] is the full path of the program in the program folder, and the given arguments
    // follow it.
    std::vector<std::string> argv{AppPath() + name};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (RunProgram(argv, false, false, AppPath())) return true;
    // Told before the window closes: the player would otherwise see nothing start.
    std::fprintf(stderr, "quibo.exe: %s cannot be started\n", argv[0].c_str());
    ShowErrorBox(Text("MSG_STARTFAILED") + QString::fromStdString(name));
    return false;
}

void TFormMain::ArmActionTimer() {
    TimerAction.start();
}

void TFormMain::CloseNow() {
    close();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    SetBusy(false);
    // A download still running ends at once instead of keeping the closed window's program.
    if (run_) run_->CancelRequested = true;
    event->accept();
}

void TFormMain::keyPressEvent(QKeyEvent* event) {
    // Enter moves the focus to the next field, as Tab does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbURL && event->type() == QEvent::MouseButtonPress) {
        QDesktopServices::openUrl(QUrl("http://" + Text("CMP_LINKURL")));
        return true;
    }
    if (watched == edPort && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only a single ASCII digit counts; other digits that isDigit accepts are refused.
        // Returning true swallows the key, so Delete, Home, End and key shortcuts such as paste
        // never reach the field.
        const bool digit = text.size() == 1 && text[0].isDigit() && text[0].unicode() < 128;
        const bool allowed = digit || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
                             key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
        // Moving within the field is not typing.
        const bool moving = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                            key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        return !allowed && !moving;
    }
    // When the focus leaves the port field, PortLeft runs and the event still passes on to the
    // field.
    if (watched == edPort && event->type() == QEvent::FocusOut) PortLeft();
    return QWidget::eventFilter(watched, event);
}

void TFormMain::LoadProxySettings() {
    // The mere presence of updater.prx turns the proxy on; without the file the fields keep their
    // current values.
    TConfigFile config;
    const std::string file = AppFile("updater.prx");
    cbProxy->setChecked(std::filesystem::exists(file));
    if (cbProxy->isChecked()) {
        config.OpenConfig(file, false);
        edServer->setText(FromCp1252(config.ReadString("server")));
        edPort->setText(FromCp1252(config.ReadString("port")));
        cbRequire->setChecked(config.ReadBool("authentication"));
        edUser->setText(FromCp1252(config.ReadString("login")));
        edPassword->setText(FromCp1252(config.ReadString("password")));
        config.CloseConfig();
    }
    // Called either way, so the login fields follow the restored check box.
    RequireClicked();
}

void TFormMain::SaveProxySettings() {
    TConfigFile config;
    config.OpenConfig(AppFile("updater.prx"), true);
    config.WriteString("server", ToCp1252(edServer->text()));
    config.WriteString("port", ToCp1252(edPort->text()));
    config.WriteBool("authentication", cbRequire->isChecked(), false);
    config.WriteString("login", ToCp1252(edUser->text()));
    config.WriteString("password", ToCp1252(edPassword->text()));
    // A folder the player cannot write: the run goes on with the panel's values.
    if (!config.CloseConfig()) std::fprintf(stderr, "quibo.exe: updater.prx cannot be written\n");
}

void TFormMain::RequireClicked() {
    const bool on = cbRequire->isChecked();
    edUser->setEnabled(on);
    edPassword->setEnabled(on);
    // The focus moves only while the panel is visible, so the call from LoadProxySettings before
    // the panel shows moves nothing.
    if (on && pnProxy->isVisible()) edUser->setFocus();
}

void TFormMain::PortLeft() {
    // The leading "0" lets atoll read an empty field. A value such as 70000 is cleared, and a
    // zero-delay timer returns the focus once the current focus change is done. An empty field,
    // including one just cleared, becomes "0".
    if (std::atoll(("0" + edPort->text().toStdString()).c_str()) > 65535) {
        edPort->clear();
        QTimer::singleShot(0, edPort, [this] { edPort->setFocus(); });
    }
    if (edPort->text().trimmed().isEmpty()) edPort->setText(QStringLiteral("0"));
}

void TFormMain::ProxyOk() {
    // Run first, so the value saved is at most 65535 or "0".
    PortLeft();
    if (cbProxy->isChecked())
        SaveProxySettings();
    else if (std::error_code error; std::filesystem::remove(AppFile("updater.prx"), error), error)
        std::fprintf(stderr, "quibo.exe: updater.prx cannot be removed: %s\n", error.message().c_str());
    pnProxy->hide();
    // Draws the window without the panel at once, before CheckForUpdates runs.
    repaint();
    CheckForUpdates();
}
