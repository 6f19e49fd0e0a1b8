// The pop-up's modes driven by clicks on the offscreen platform.
#include "draws.h"
#include "picturebutton.h"
#include "popup.h"
#include "random.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "clicklabel.h"

namespace {

// Made once and left to the process's end: a static one would outlive the platform.
void App() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// Runs `act` once the pop-up is on screen.
void WhenShown(TFormPOPUP& popup, std::function<void()> act) {
    auto* poll = new QTimer(&popup);
    QObject::connect(poll, &QTimer::timeout, [poll, &popup, act] {
        if (!popup.isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start(10);
}

} // namespace

TEST(Popup, ConfirmAnswersOnlyByItsButtons) {
    App();
    TFormPOPUP popup(nullptr);
    WhenShown(popup, [&] { QTest::mouseClick(popup.pnbSIM, Qt::LeftButton); });
    EXPECT_TRUE(popup.Confirm("PARAR", QString::fromUtf8("Você vai parar??? Tem certeza???")));
    EXPECT_EQ(popup.lblTitulo->text(), "PARAR");
    EXPECT_FALSE(popup.pnbOK->isVisible());

    WhenShown(popup, [&] { QTest::mouseClick(popup.pnbNAO, Qt::LeftButton); });
    EXPECT_FALSE(popup.Confirm("PARAR", "?"));

    // Esc does not close it; the question's time-out does, and that counts as no.
    WhenShown(popup, [&] {
        QTest::keyClick(&popup, Qt::Key_Escape);
        EXPECT_TRUE(popup.isVisible());
        QTimer::singleShot(50, [&] { popup.CloseNow(); });
    });
    EXPECT_FALSE(popup.Confirm("SAIR DA SALA", "?"));
}

TEST(Popup, APickedCardShowsItsValueAndClosesAfterTwoSeconds) {
    App();
    TFormPOPUP popup(nullptr);
    RandSeed(99);
    const int expected = DrawCard();
    RandSeed(99);
    QElapsedTimer clock;
    WhenShown(popup, [&] {
        clock.start();
        QTest::mouseClick(popup.imgCarta[1], Qt::LeftButton);
        QTest::mouseClick(popup.imgCarta[2], Qt::LeftButton); // one pick per showing
    });
    popup.ShowCards(-1);
    EXPECT_TRUE(popup.CardPicked);
    EXPECT_EQ(popup.CardValue, expected);
    EXPECT_GE(clock.elapsed(), 1900);

    WhenShown(popup, [&] { QTest::mouseClick(popup.imgCarta[0], Qt::LeftButton); });
    popup.ShowCards(2); // the server's card
    EXPECT_EQ(popup.CardValue, 2);
}

TEST(Popup, SignsCloseThemselvesAfterFiveSecondsAndMessagesDoNotStack) {
    App();
    TFormPOPUP popup(nullptr);
    QElapsedTimer clock;
    clock.start();
    popup.ShowSignsPopup("1) 92%", "2) 8%", "3) 0%", "4) 0%");
    EXPECT_GE(clock.elapsed(), 4900);
    EXPECT_EQ(popup.lblP[0]->text(), "RESPOSTA 1) 92%");
    EXPECT_EQ(popup.lblTimer->text(), "5");

    popup.ShowMessage("OFF LINE", "primeira", false);
    EXPECT_TRUE(popup.isVisible());
    popup.ShowMessage("OUTRA", "segunda", false); // already showing: nothing changes
    EXPECT_EQ(popup.lblTexto->text(), "primeira");
    EXPECT_TRUE(popup.pnbOK->isVisible());
    QTest::mouseClick(popup.pnbOK, Qt::LeftButton);
    EXPECT_FALSE(popup.isVisible());
}

TEST(Popup, OnlyTheModesThatCountDownShowTheDial) {
    App();
    TFormPOPUP popup(nullptr);
    const struct {
        const char* mode;
        std::function<void()> show;
        bool dial;
    } cases[] = {
        {"cards", [&] { popup.ShowCards(-1); }, true},
        {"signs", [&] { popup.ShowSignsPopup("1) 8%", "2) 8%", "3) 8%", "4) 8%"); }, true},
        {"confirm", [&] { popup.Confirm("PARAR", "?"); }, false},
        {"message", [&] { popup.ShowMessage("OFF LINE", "?", true); }, false},
    };
    for (const auto& c : cases) {
        bool shown = false;
        WhenShown(popup, [&] {
            shown = popup.imgTimer->isVisible();
            popup.CloseNow();
        });
        c.show();
        EXPECT_EQ(shown, c.dial) << c.mode;
    }
}
