// The main menu's buttons and the credits screen, driven by clicks on the offscreen platform.
#include "commandline.h"
#include "credits.h"
#include "mainmenu.h"
#include "onlineforms.h"
#include "picturebutton.h"
#include "platform.h"
#include "popup.h"
#include "programfolder.h"
#include "sound.h"
#include "transport.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// The application and the pop-up, made once; the screens get the built pictures when there
// are any, so they look real.
void App() {
    // The pop-up pointer is the only made-once marker, so once it is set later calls skip both the
    // program folder setup and a second pop-up.
    if (FormPOPUP) return;
    ScreensProgramFolder("credits", false);
    FormPOPUP = new TFormPOPUP(nullptr);
}

// Steps run one after the other, each once its condition holds. A step's action runs
// from its own event, so an action that opens a modal form does not stall the script.
class Script {
  public:
    // Steps run in the order they were added, and each one waits only for its own condition.
    void Then(std::function<bool()> ready, std::function<void()> act) { steps_.push_back({ready, act}); }
    void Start() {
        // The timer keeps firing inside any nested event loop, such as a modal dialog's exec, and
        // this is what lets a step act while an earlier action is still blocked.
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            // Only the step at next_ is checked, so a later step whose condition already holds
            // still waits its turn.
            if (next_ >= steps_.size() || !steps_[next_].ready()) return;
            // next_ is advanced when the action is queued, not when it finishes, so a poll that
            // comes while that action's modal loop runs moves on to the following step instead of
            // running the same action again.
            QTimer::singleShot(0, steps_[next_++].act);
        });
        // The connection is tied to poll_, a member, so it stops when the Script is destroyed; a
        // Script must therefore outlive the modal call it drives.
        poll_.start(10);
    }
    // This is true once every action has been queued, not necessarily finished; a Script with no
    // steps counts as finished at once.
    bool Finished() const { return next_ == steps_.size(); }

  private:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> steps_;
    size_t next_ = 0;
    QTimer poll_;
};

void Click(QAbstractButton* button) {
    // The click is delivered synchronously, so a button that opens a modal form does not return
    // until that form closes; the online test below relies on this.
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// A default QColor is invalid, and it marks "no colour code". Codes are read only at the start of
// the line, in either case and in any order; "&&" yields one "&"; any malformed or unknown code
// leaves the whole line as written.
TEST(CreditLine, LeadingCodesAreRead) {
    const QColor none;
    const struct {
        const char* line;
        TCreditLine expected;
    } cases[] = {
        {"Co-Produção", {"Co-Produção", false, false, false, none}},
        {"", {"", false, false, false, none}},
        {"&bTítulo", {"Título", true, false, false, none}},
        {"&uTítulo", {"Título", false, true, false, none}},
        {"&iTítulo", {"Título", false, false, true, none}},
        {"&b&u*** Zanfar 2006 ***", {"*** Zanfar 2006 ***", true, true, false, none}},
        {"&c255,255,0;&i(em ordem alfabética)",
         {"(em ordem alfabética)", false, false, true, QColor(255, 255, 0)}},
        {"&i&c0,128,255;&bazul", {"azul", true, false, true, QColor(0, 128, 255)}},
        {"&B&U&Imaiúsculas", {"maiúsculas", true, true, true, none}},
        {"&&b não é negrito", {"&b não é negrito", false, false, false, none}},
        {"&bSolar && Quadrado", {"Solar & Quadrado", true, false, false, none}},
        {"texto &b no meio", {"texto &b no meio", false, false, false, none}},
        {"&c256,0,0;fora", {"&c256,0,0;fora", false, false, false, none}}, // malformed: shown as written
        {"&c1,2;curta", {"&c1,2;curta", false, false, false, none}},
        {"&c1,2,3sem fim", {"&c1,2,3sem fim", false, false, false, none}},
        {"&xdesconhecido", {"&xdesconhecido", false, false, false, none}},
        {"&", {"&", false, false, false, none}},
    };
    // The fields are compared one by one so that a failure names the field that differs.
    for (const auto& c : cases) {
        const TCreditLine got = ParseCreditLine(QString::fromUtf8(c.line));
        const TCreditLine& want = c.expected;
        EXPECT_EQ(got.Text, want.Text) << c.line;
        EXPECT_EQ(got.Bold, want.Bold) << c.line;
        EXPECT_EQ(got.Underline, want.Underline) << c.line;
        EXPECT_EQ(got.Italic, want.Italic) << c.line;
        EXPECT_EQ(got.Colour, want.Colour) << c.line;
    }
}

TEST(Credits, TheListStartsWithTheTitleAndEveryLineFitsTheArea) {
    App();
    const QStringList lines = CreditLines();
    EXPECT_GE(lines.size(), 110);
    EXPECT_LE(lines.size(), 130);
    // The rectangle is the credits screen's area: 474 pixels wide, so each line must measure at
    // most 466 pixels in its own font.
    TScrollingCredits credits("scmmCredits", QRect(162, 207, 474, 274), nullptr);
    credits.SetCredits(lines);
    const TCreditLine& title = credits.Lines().front();
    EXPECT_EQ(title.Text, "*** Zanfar 2006 ***");
    EXPECT_TRUE(title.Bold && title.Underline);
    int empty = 0;
    for (const TCreditLine& line : credits.Lines()) {
        // A line that still starts with "&" after parsing held a code the parser rejected, since
        // malformed codes are kept verbatim.
        EXPECT_FALSE(line.Text.startsWith('&')) << line.Text.toStdString(); // a mistyped code
        EXPECT_LE(QFontMetrics(credits.LineFont(line)).horizontalAdvance(line.Text), credits.width() - 8)
            << line.Text.toStdString();
        // Blank lines are counted here because they serve as spacing between the blocks of
        // credits.
        empty += line.Text.isEmpty();
    }
    EXPECT_EQ(credits.Lines().back().Text, "");
    EXPECT_TRUE(lines.contains("... DEZEMBRO / 2005 ..."));
    EXPECT_GT(empty, 30);
}

TEST(Credits, LinesMoveOnlyWhileShownAndStartAgainAfterTheLast) {
    App();
    TScrollingCredits credits("scmmCredits", QRect(0, 0, 474, 274), nullptr);
    credits.SetCredits({"&bum", "dois", "", "três"});
    // The scroll ticks every 25 ms, so 100 ms hidden would be about four steps if hiding did not
    // stop it.
    EXPECT_EQ(credits.Interval(), 25);
    credits.Start();
    EXPECT_EQ(credits.Offset(), 0);
    QTest::qWait(100);
    // Start on a hidden widget arms the scroll but moves nothing.
    EXPECT_EQ(credits.Offset(), 0); // hidden

    credits.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return credits.Offset() >= 5; }, 5000));
    credits.hide();
    // Hiding freezes the offset; showing the widget again resumes from that same value rather than
    // from zero.
    const int stopped = credits.Offset();
    QTest::qWait(200);
    EXPECT_EQ(credits.Offset(), stopped);
    credits.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return credits.Offset() > stopped; }, 5000));
    credits.Stop();
    credits.hide();

    // The cycle: from the first line entering at the bottom to the last one leaving at
    // the top, then the first line again.
    credits.Start();
    // The cycle has to be longer than the area's height plus 3 * 19 pixels, so the lines travel
    // fully through the area before wrapping.
    EXPECT_GT(credits.CycleLength(), credits.height() + 3 * 19);
    // The cycle is driven with Step directly, with no timer. For example, with a CycleLength of
    // 400, the 400th step leaves Offset at 400 and the 401st wraps it to 0.
    for (int n = 0; n < credits.CycleLength(); ++n)
        credits.Step();
    EXPECT_EQ(credits.Offset(), credits.CycleLength());
    credits.Step();
    EXPECT_EQ(credits.Offset(), 0);
}

TEST(MainMenu, OnlineWithoutAServerShowsTheOffLinePopup) {
    App();
    TFormMain menu(nullptr);
    menu.show();
    for (QAbstractButton* button :
         {menu.pnbJogar, menu.pnbJogarOnline, menu.pnbRecordes, menu.pnbCreditos, menu.pnbSair})
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();

    // No argument, an empty or blank token, no port, a blank host.
    for (const char* argument : {"", "contas:7001|", "contas:7001|   ", "contas:|TOKEN", "  :7001|TOKEN"}) {
        // The global parameters are reset on each round; an empty argument is not parsed at all,
        // so it stays at the default with no host.
        TcpParams = TAES_TCP_PARAMS{};
        if (*argument) ParseClientArgument(argument, TcpParams);
        QString title, text;
        bool popupModal = false;
        Script script;
        script.Then([] { return FormPOPUP->isVisible(); },
                    [&] {
                        title = FormPOPUP->lblTitulo->text();
                        text = FormPOPUP->lblTexto->text();
                        popupModal = FormPOPUP->isModal() && FormPOPUP->pnbOK->isVisible();
                        Click(FormPOPUP->pnbOK);
                    });
        script.Start();
        // This file's Click is synchronous, so it returns only after the script's step has pressed
        // OK on the modal pop-up.
        Click(menu.pnbJogarOnline); // returns when the modal pop-up has closed
        EXPECT_TRUE(script.Finished()) << argument;
        EXPECT_EQ(title, "OFF LINE") << argument;
        const char* expected = "Não é possível acessar o modo on-line sem conexão com a internet!";
        EXPECT_EQ(text, QString::fromUtf8(expected)) << argument;
        EXPECT_TRUE(popupModal) << argument;
        EXPECT_FALSE(FormPOPUP->isVisible()) << argument;
        EXPECT_TRUE(menu.isVisible()) << argument;
    }
    // The shared global is restored so that later tests start offline.
    TcpParams = TAES_TCP_PARAMS{};
}

TEST(MainMenu, OnlineWithAServerHidesTheMenuWhileTheLoginIsOpen) {
    App();
    TcpParams = TAES_TCP_PARAMS{};
    ParseClientArgument("contas.zanfar.com.br:7001|0123456789ABCDEF", TcpParams);
    // The login form is a global that the menu opens; it is created here and deleted at the end,
    // after both rounds.
    FormLogin = new TFormLogin(nullptr);
    // The login returns to the menu, or closes it as the quit button does (a package to fetch).
    for (const bool loginClosesMenu : {false, true}) {
        TFormMain menu(nullptr);
        bool menuHidden = false;
        Script script;
        // ShowModal below blocks, so every click in this round, including the first one on the
        // online button, comes from the script.
        script.Then([&] { return menu.isVisible(); }, [&] { Click(menu.pnbJogarOnline); });
        script.Then([] { return FormLogin->isVisible(); },
                    [&] {
                        menuHidden = !menu.isVisible() && !FormPOPUP->isVisible();
                        // Accepting the menu from inside the login ends its modal loop with
                        // Accepted, the same result that the quit button gives in the other round.
                        if (loginClosesMenu) menu.accept();
                        FormLogin->close();
                    });
        // Only when the login hands back to the menu does a third step quit, and it waits for the
        // menu to be visible again first.
        if (!loginClosesMenu) // back on screen and still waiting for its buttons
            script.Then([&] { return menu.isVisible() && !FormLogin->isVisible(); },
                        [&] { Click(menu.pnbSair); });
        script.Start();
        EXPECT_EQ(menu.ShowModal(), QDialog::Accepted) << loginClosesMenu;
        EXPECT_TRUE(script.Finished()) << loginClosesMenu;
        EXPECT_TRUE(menuHidden) << loginClosesMenu;
        EXPECT_FALSE(menu.isVisible()) << loginClosesMenu;
    }
    delete FormLogin;
    FormLogin = nullptr;
    TcpParams = TAES_TCP_PARAMS{};
}

TEST(MainMenu, LeavingTheCreditsRestartsTheThemeAndFadesItUp) {
    App();
    TOGGChannel music(nullptr); // silent channels: they keep track and volume, play nothing
    TWaveChannel effects(nullptr);
    MusicChannel = &music;
    EffectsChannel = &effects;
    TFormMain menu(nullptr);
    FormCreditos = new TFormCreditos(nullptr);
    EXPECT_EQ(FormCreditos->windowTitle(), "FormCreditos");

    std::string trackShown;
    int volumeShown = -1;
    bool scrolling = false;
    Script script;
    script.Then([&] { return menu.isVisible(); }, [&] { Click(menu.pnbCreditos); });
    script.Then([] { return FormCreditos->isVisible(); },
                [&] {
                    trackShown = music.LastTrack();
                    volumeShown = music.Volume();
                    // An arbitrary volume is set, so that ending at 200 shows the menu faded the
                    // theme up again instead of leaving the value as it was.
                    music.SetVolume(123); // anything: leaving fades it out and the menu fades it up again
                    // This is sampled while the screen is shown; after Voltar the scroll must be
                    // inactive again.
                    scrolling = FormCreditos->scmmCredits->Active();
                    Click(FormCreditos->pnbVoltar);
                });
    script.Then([&] { return !FormCreditos->isVisible(); }, [&] { Click(menu.pnbSair); });
    script.Start();
    menu.ShowModal();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(trackShown, "creditos");
    EXPECT_EQ(volumeShown, 200);
    EXPECT_TRUE(scrolling);
    EXPECT_FALSE(FormCreditos->scmmCredits->Active());
    EXPECT_EQ(music.LastTrack(), "tema");
    EXPECT_EQ(music.Volume(), 200);

    delete FormCreditos;
    FormCreditos = nullptr;
    MusicChannel = nullptr;
    EffectsChannel = nullptr;
}

// For looking at: the credits screen with the title, a company's header, the personal
// thanks and the end each risen to the top of the area.
TEST(Screens, Credits) {
    App();
    TFormCreditos form(nullptr);
    form.show();
    // The scroll is stopped so that the offset changes only through the explicit Step calls below,
    // which keeps each picture the same on every run.
    form.scmmCredits->Stop();
    const QString folder = QUIBO_BINARY_DIR "/screens";
    QDir().mkpath(folder);
    const auto& lines = form.scmmCredits->Lines();
    // If the text is not found this returns lines.size(), and the ASSERT below then stops the loop
    // with the file named.
    const auto find = [&](const char* text) {
        size_t n = 0;
        while (n < lines.size() && lines[n].Text != QString::fromUtf8(text))
            ++n;
        return n;
    };
    const struct {
        const char* file;
        size_t line;
    } shots[] = {{"creditos", 0},
                 {"creditos_2", find("*** MOSSGATE STUDIOS ***")},
                 {"creditos_3", find("*** AGRADECIMENTOS PESSOAIS ***")},
                 {"creditos_4", find("*** MOSSGATE STUDIOS AGRADECE ***")}};
    for (const auto& shot : shots) {
        ASSERT_LT(shot.line, lines.size()) << shot.file;
        // The offset needed is the area's height plus the heights of all earlier lines, less 8.
        // For the title, which has nothing above it, the loop steps until the offset reaches 274 -
        // 8 = 266.
        int above = 0;
        for (size_t n = 0; n < shot.line; ++n)
            above += QFontMetrics(form.scmmCredits->LineFont(lines[n])).height();
        // The offset carries over from the previous shot, so each shot steps on from where the
        // last one stopped.
        while (form.scmmCredits->Offset() < form.scmmCredits->height() + above - 8)
            form.scmmCredits->Step();
        EXPECT_TRUE(form.grab().save(folder + "/" + shot.file + ".png"));
    }
    form.close();
}
