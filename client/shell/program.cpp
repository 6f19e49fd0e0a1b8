#include "program.h"

#include "background.h"
#include "cine.h"
#include "commandline.h"
#include "datamodule.h"
#include "game.h"
#include "gameforms.h"
#include "instance.h"
#include "localscreen.h"
#include "logfile.h"
#include "mainmenu.h"
#include "onlineforms.h"
#include "platform.h"
#include "popup.h"
#include "settings.h"
#include "transport.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

static sigset_t TerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, s);
    return set;
}

void BlockTerminationSignals() {
    const sigset_t set = TerminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// The termination signals stay blocked in every thread (the database engine's included,
// which would otherwise shut itself down under the open session) and are read here, on
// the UI thread, as a quit request.
static void ReadTerminationSignals() {
    const sigset_t set = TerminationSignals();
    const int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0) return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [fd] {
        signalfd_siginfo info;
        while (read(fd, &info, sizeof info) == sizeof info) {
        }
        RequestQuit();
    });
}

int ClientMain(QApplication& app) {
    app.setApplicationName("ZANFAR 2006");
    app.setQuitOnLastWindowClosed(false);
    WatchWindowTitles();
    BlockTerminationSignals();
    ReadTerminationSignals();
    // Running on the built-in keys when the operator's settings cannot be read would hide
    // the mistake until players meet its effects.
    std::string settingsError;
    if (!LoadSecrets(AppFile(kSecretsFileName), &settingsError)) {
        std::fprintf(stderr, "SETTINGS: %s\n", settingsError.c_str());
        QMessageBox::critical(nullptr, app.applicationName(),
                              QString::fromUtf8("As configurações não puderam ser lidas:\n") +
                                  QString::fromStdString(settingsError));
        WithdrawWindowTitles();
        return 1;
    }

    // The room's conversation, over the transport the session sequence opens; the online
    // screens show it.
    TOnlineSession online([](uint8_t code, const std::string& body) { return Tcp && Tcp->Send(code, body); },
                          [](const std::string& line) { LogLine(line); });
    TRoomLink link(online);
    FormBG = new TFormBG();
    dmMain = new TdmMain(FormBG);
    // The local game: its questions come through the data module's connection, its steps
    // through the event loop.
    TLocalScreen* localShown = nullptr; // made with the screens below
    TLocalGame local(dmMain->SQLConnection, LocalKeyFor(AppPath()),
                     [&localShown](std::function<void()> step) { localShown->Post(std::move(step)); });
    local.Ending = QuitRequested;
    FormMain = new TFormMain(FormBG);
    FormPackages = new TFormPackages(FormBG, local);
    FormGAME = new TFormGAME(FormBG);
    FormLogin = new TFormLogin(FormBG);
    FormCreditos = new TFormCreditos(FormBG);
    FormLobbyJoin = new TFormLobbyJoin(FormBG, online, link);
    FormRanking = new TFormRanking(FormBG);
    FormPerguntaValendo = new TFormPerguntaValendo(FormBG);
    FormCriarPartida = new TFormCriarPartida(FormBG, online);
    FormLobby = new TFormLobby(FormBG, online, {*FormGAME, *FormPerguntaValendo, *FormRanking});
    FormCine = new TFormCine(FormBG);
    FormPOPUP = new TFormPOPUP(FormBG);
    FormNovaConta = new TFormNovaConta(FormBG);
    FormServersList = new TFormServersList(FormBG, online, *FormLobbyJoin);
    FormSenha = new TFormSenha(FormBG);
    const auto playFilm = [](const std::string& name) { FormCine->PlayVideo(name, false, false, false); };
    TLocalScreen localScreen(local, {*FormGAME, *FormPerguntaValendo, *FormRanking, *FormPOPUP, playFilm},
                             [] { FormPackages->GameOver(); });
    local.SetView(&localScreen);
    localShown = &localScreen;

    FormGAME->BackgroundRotation = [](int degrees) { FormBG->SetGradientRotation(degrees); };
    // A question package to fetch: the menu closes, and the fetch starts at shutdown.
    FormLogin->PackageAccepted = [] { FormMain->accept(); };

    int result = 0;
    if (!FormBG->Terminated()) {
        FormBG->setGeometry(QGuiApplication::primaryScreen()->geometry());
        FormBG->showFullScreen();
        result = app.exec();
    }
    delete FormBG;
    FormBG = nullptr;
    WithdrawWindowTitles();
    return result;
}

bool SetScreenScale(double scale) {
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR") || scale <= 1) return false;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    return true;
}

void ForgetScreenScale(bool ours) {
    if (ours) qunsetenv("QT_SCALE_FACTOR");
}
