#include "program.h"

#include "background.h"
#include "cine.h"
#include "datamodule.h"
#include "gameforms.h"
#include "instance.h"
#include "mainmenu.h"
#include "onlineforms.h"
#include "platform.h"
#include "settings.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

static bool quitRequested = false;
static int signalPipe[2] = {-1, -1};

bool QuitRequested() { return quitRequested; }

void RequestQuit() {
    quitRequested = true;
    // Topmost first, so each modal loop unwinds into the one below it.
    for (QWidget* w = QApplication::activeModalWidget(); w; w = QApplication::activeModalWidget()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog || !dialog->isVisible()) break;
        dialog->reject();
        if (QApplication::activeModalWidget() == w) break;
    }
}

static void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto n = write(signalPipe[0], &byte, 1);
}

// Termination signals are turned into a quit request on the UI thread.
static void CatchTerminationSignals() {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char byte;
        [[maybe_unused]] auto n = read(signalPipe[1], &byte, 1);
        RequestQuit();
    });
    struct sigaction action{};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}

int ClientMain(QApplication& app) {
    app.setApplicationName("ZANFAR 2006");
    app.setQuitOnLastWindowClosed(false);
    WatchWindowTitles();
    CatchTerminationSignals();
    LoadSecrets(AppFile(kSecretsFileName));

    FormBG = new TFormBG();
    dmMain = new TdmMain(FormBG);
    FormMain = new TFormMain(FormBG);
    FormPackages = new TFormPackages(FormBG);
    FormGAME = new TFormGAME(FormBG);
    FormLogin = new TFormLogin(FormBG);
    FormCreditos = new TFormCreditos(FormBG);
    FormLobbyJoin = new TFormLobbyJoin(FormBG);
    FormRanking = new TFormRanking(FormBG);
    FormPerguntaValendo = new TFormPerguntaValendo(FormBG);
    FormCriarPartida = new TFormCriarPartida(FormBG);
    FormLobby = new TFormLobby(FormBG);
    FormCine = new TFormCine(FormBG);
    FormPOPUP = new TFormPOPUP(FormBG);
    FormNovaConta = new TFormNovaConta(FormBG);
    FormServersList = new TFormServersList(FormBG);
    FormSenha = new TFormSenha(FormBG);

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
