// The updater's windows on the offscreen platform: the proxy panel and its settings file,
// the status lines and bars, the online question that only its buttons close, and the
// single-instance refusal. Their pictures go to the README.
#include "filebytes.h"
#include "forms.h"
#include "instance.h"
#include "language.h"
#include "picturebutton.h"
#include "programfolder.h"
#include "scrolltext.h"

#include <QMessageBox>
#include <QTest>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class UpdaterForms : public testing::Test {
  protected:
    void SetUp() override {
        folder = ScreensProgramFolder("updaterforms", false);
        fs::create_directories(folder / "runtime");
        fs::permissions(folder / "runtime", fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
        FormNews = new TFormNews();
        FormSingleMulti = new TFormSingleMulti();
    }
    void TearDown() override {
        delete FormMain;
        delete FormSingleMulti;
        delete FormNews;
        FormMain = nullptr;
        WithdrawWindowTitles();
    }
    // Error boxes are answered as they come, and their texts kept.
    std::vector<QString> AnswerBoxes() {
        QTimer::singleShot(50, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    boxes.push_back(box->text());
                    box->accept();
                }
        });
        return boxes;
    }
    fs::path folder;
    std::vector<QString> boxes;
};

TEST_F(UpdaterForms, TheProxyPanelKeepsItsSettings) {
    std::ofstream(folder / "updater.prx") << "authentication=TRUE\nlogin=ana\npassword=segredo\nport=3128\n"
                                             "server=proxy.lan\n";
    FormMain = new TFormMain({"quibo.exe", "/PROXY"});
    FormMain->ActionTick();
    ASSERT_FALSE(FormMain->pnProxy->isHidden());
    EXPECT_TRUE(FormMain->cbProxy->isChecked());
    EXPECT_EQ(FormMain->edServer->text(), "proxy.lan");
    EXPECT_TRUE(FormMain->cbRequire->isChecked());
    EXPECT_TRUE(FormMain->edUser->isEnabled() && FormMain->edPassword->isEnabled());
    EXPECT_EQ(FormMain->edPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(FormMain->cbProxy->text(), QString::fromUtf8("Conexão via Proxy Ativada"));
    Grab(FormMain, "atualizador_proxy.png");

    // The port takes digits only; a port over 65535 is emptied when left, and an empty one is 0.
    FormMain->edPort->clear();
    QTest::keyClicks(FormMain->edPort, "8a0-8x0");
    EXPECT_EQ(FormMain->edPort->text(), "8080");
    FormMain->edPort->setText("70000");
    QFocusEvent left(QEvent::FocusOut);
    QApplication::sendEvent(FormMain->edPort, &left);
    EXPECT_EQ(FormMain->edPort->text(), "0");
    FormMain->edPort->setText("3128");

    // OK saves sorted, owner-only, and starts the run: this folder has no version file.
    QTest::mouseClick(FormMain->SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(FormMain->pnProxy->isHidden());
    EXPECT_EQ(ReadAll(folder / "updater.prx"),
              "authentication=1\r\nlogin=ana\r\npassword=segredo\r\nport=3128\r\nserver=proxy.lan\r\n");
    struct stat info {};
    ASSERT_EQ(stat((folder / "updater.prx").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(FormMain->lbUpdate->text(), QString::fromUtf8("Erro de Instalação!"));
    EXPECT_EQ(FormMain->lbMsg->text(), "...Arquivo Corrompido! Reinstale...");
    EXPECT_TRUE(FormMain->TimerAction.isActive());
    EXPECT_EQ(FormMain->TimerAction.interval(), 5000);

    // Without the proxy, OK deletes the file; user and password follow their box.
    delete FormMain;
    FormMain = new TFormMain({"quibo.exe", "/proxy"});
    FormMain->ActionTick();
    FormMain->cbRequire->click();
    EXPECT_FALSE(FormMain->edUser->isEnabled() || FormMain->edPassword->isEnabled());
    FormMain->cbProxy->setChecked(false);
    QTest::mouseClick(FormMain->SpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(fs::exists(folder / "updater.prx"));

    // A settings file that cannot be removed leaves the run going on without the proxy.
    delete FormMain;
    fs::create_directories(folder / "updater.prx" / "kept");
    FormMain = new TFormMain({"quibo.exe", "/proxy"});
    FormMain->ActionTick();
    FormMain->cbProxy->setChecked(false);
    QTest::mouseClick(FormMain->SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(FormMain->pnProxy->isHidden());
    EXPECT_EQ(FormMain->lbUpdate->text(), QString::fromUtf8("Erro de Instalação!"));
    fs::remove_all(folder / "updater.prx");
}

TEST_F(UpdaterForms, TheStatusLinesAndBarsShowTheRun) {
    FormMain = new TFormMain({"quibo.exe"});
    EXPECT_EQ(FormMain->lbUpdate->text(), QString::fromUtf8("Verificando versão..."));
    EXPECT_EQ(FormMain->lbMsg->text(), QString::fromUtf8("...para realizar a atualização automática!"));
    EXPECT_EQ(FormMain->windowTitle(), "Mossgate Studios - Updater v2.02.20051129");
    FormMain->SetBusy(true);
    FormMain->ShowStatus("Aguarde!", "recebidos 120 de 480 KBytes");
    FormMain->SetOverall(3, 8);
    FormMain->SetFileProgress(120 * 1024, 480 * 1024);
    EXPECT_FALSE(FormMain->bbStop->isHidden());
    EXPECT_EQ(FormMain->bbStop->text(), "CANCELAR DOWNLOAD");
    EXPECT_TRUE(FormMain->Timer.isActive());
    EXPECT_EQ(FormMain->lbMsg->text(), "...recebidos 120 de 480 KBytes");
    EXPECT_EQ(FormMain->alpbFile->text(), "25%");
    Grab(FormMain, "atualizador.png");
    // An empty status leaves its line.
    FormMain->ShowStatus("", "atualizando...");
    EXPECT_EQ(FormMain->lbUpdate->text(), "Aguarde!");
    FormMain->SetBusy(false);
    EXPECT_TRUE(FormMain->bbStop->isHidden() && FormMain->lbOnline->isHidden());
    EXPECT_FALSE(FormMain->Timer.isActive());
    EXPECT_EQ(FormMain->ggUpdate->value(), 0);
    EXPECT_EQ(FormMain->alpbFile->value(), 0);

    // What the run says when it refuses an update, or cannot write a file, fits the line whole
    // in every language.
    for (const char* key : {"MSG_KEYSREFUSED", "MSG_WRITEERROR", "MSG_STARTASIS"})
        for (int language : {1, 2}) {
            FormMain->ShowStatus("", LangText(language, key));
            EXPECT_LE(FormMain->lbMsg->fontMetrics().horizontalAdvance(FormMain->lbMsg->text()),
                      FormMain->lbMsg->width())
                << key << " " << language;
        }

    FormNews->setWindowTitle(" quibo v102 - News!!!   (Visite: www.zanfar2006.com.br)");
    FormNews->mmNews->setPlainText(QString::fromUtf8("Novidades da versão 102\n\n- O atualizador se renova "
                                                     "sozinho.\n- Pacotes de perguntas chegam assinados."));
    Grab(FormNews, "novidades.png");
}

// A program that cannot be started (a client that may not run) is told to the player.
TEST_F(UpdaterForms, AProgramThatDoesNotStartIsTold) {
    FormMain = new TFormMain({"quibo.exe"});
    std::ofstream(folder / "parado.vll") << "#!/bin/sh\n";
    fs::permissions(folder / "parado.vll", fs::perms::owner_read | fs::perms::owner_write);
    AnswerBoxes();
    EXPECT_FALSE(FormMain->StartProgram("parado.vll", {}));
    EXPECT_EQ(boxes,
              std::vector<QString>{QString::fromUtf8("Não foi possível iniciar o programa: parado.vll")});
}

TEST_F(UpdaterForms, TheOnlineQuestionClosesOnlyByItsButtons) {
    FormSingleMulti->show();
    FormSingleMulti->close();
    QTest::keyClick(FormSingleMulti, Qt::Key_Escape);
    EXPECT_TRUE(FormSingleMulti->isVisible());
    EXPECT_TRUE(FormSingleMulti->alstAviso->Running());
    QTest::qWait(400); // the notice has come in from the right
    Grab(FormSingleMulti, "atualizador_online.png");
    QTest::mouseClick(FormSingleMulti->pnbNAO, Qt::LeftButton);
    EXPECT_FALSE(FormSingleMulti->isVisible());
    EXPECT_FALSE(FormSingleMulti->Online);
    EXPECT_FALSE(FormSingleMulti->alstAviso->Running());
    FormSingleMulti->show();
    QTest::mouseClick(FormSingleMulti->pnbSIM, Qt::LeftButton);
    EXPECT_TRUE(FormSingleMulti->Online);
}

TEST_F(UpdaterForms, ASecondCopyIsRefused) {
    const struct {
        const char* language;
        const char* first;
    } cases[] = {{"pt-br", "Já há uma versão do QUIBO rodando!"},
                 {"ge-de", "There is already a version of QUIBO running!"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        std::ofstream(folder / "lang.bin") << c.language;
        ASSERT_TRUE(PublishWindowTitles({"QUIBO", "QUIBO"})); // another updater's windows
        boxes.clear();
        AnswerBoxes();
        TFormMain form({"quibo.exe"});
        EXPECT_TRUE(form.Refused());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].split('\n').value(0), QString::fromUtf8(c.first));
        WithdrawWindowTitles();
    }
    std::ofstream(folder / "lang.bin") << "pt-br\npt-br\n";
    AnswerBoxes();
    TFormMain noLanguage({"quibo.exe"});
    EXPECT_TRUE(noLanguage.Refused());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1],
              QString::fromUtf8("Índice de Linguagem não encontrado!\n(Language Index File Not Found!)"));
}

} // namespace
