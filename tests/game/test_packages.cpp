// The selection screen on the shipped bank, driven by typing and clicks.
#include "datamodule.h"
#include "packages.h"
#include "picturebutton.h"
#include "platform.h"

#include "programfolder.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

class Selection : public testing::Test {
  protected:
    inline static std::unique_ptr<TLocalGame> Local;
    static void SetUpTestSuite() {
        ScreensProgramFolder("selection-folder");
        dmMain = new TdmMain(nullptr);
        ASSERT_TRUE(dmMain->OpenConnection());
        ASSERT_TRUE(dmMain->OpenPackages());
        ASSERT_TRUE(dmMain->OpenGroups());
        Local =
            std::make_unique<TLocalGame>(dmMain->SQLConnection, std::string(), [](std::function<void()>) {});
        FormPackages = new TFormPackages(nullptr, *Local);
        FormPackages->LoadPackages();
    }
    static TFormPackages& F() { return *FormPackages; }
    static void Type(int box, const char* text) {
        F().tedPlayer[box - 1]->clear();
        QTest::keyClicks(F().tedPlayer[box - 1], QString::fromUtf8(text));
    }
};

TEST_F(Selection, ValidNamesArePackedIntoSlotsInBoxOrder) {
    for (int n = 1; n <= 8; ++n)
        F().tedPlayer[n - 1]->clear();
    Type(2, "Beatriz");
    Type(5, "Ana Maria");
    Type(6, "Bob"); // three characters: not a player
    Type(7, "Carlos Eduardo da Silva Santos");
    EXPECT_EQ(F().tedPlayer[4]->text(), "Ana_Maria");
    EXPECT_EQ(F().tedPlayer[6]->text().size(), 20);
    EXPECT_TRUE(F().imgPlayer[1]->isVisibleTo(&F()));
    EXPECT_FALSE(F().imgPlayer[5]->isVisibleTo(&F()));
    EXPECT_EQ(F().ledParticipantes->intValue(), 3);
    F().PackPlayers();
    EXPECT_EQ(Local->Session.PlayerCount, 3);
    EXPECT_EQ(Local->Session.Players(1).Name, "Beatriz");
    EXPECT_EQ(Local->Session.Players(2).Name, "Ana_Maria");
    EXPECT_EQ(Local->Session.Players(3).Name, "Carlos_Eduardo_da_Si");
    EXPECT_TRUE(Local->Session.Players(3).Active && Local->Session.Players(3).InGame);
    EXPECT_FALSE(Local->Session.Players(4).Active);
}

TEST_F(Selection, AnEmptyBoxLeftWhileItsMarkBlinksShowsNoMark) {
    for (int n = 1; n <= 8; ++n)
        F().tedPlayer[n - 1]->clear();
    const auto focusIn = [](int n) {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(F().tedPlayer[static_cast<size_t>(n - 1)], &in);
    };
    focusIn(2);
    F().imgPlayer[1]->show(); // the blink's lit half
    focusIn(3);
    EXPECT_FALSE(F().imgPlayer[1]->isVisibleTo(&F()));
}

TEST_F(Selection, CategoriesAreChosenOnceAndStartNeedsOneAndAName) {
    for (int n = 1; n <= 8; ++n)
        F().tedPlayer[n - 1]->clear();
    QTest::mouseClick(F().pbtRemoverTodos, Qt::LeftButton);
    Type(1, "Bob");
    F().dbgCategoria->setCurrentCell(2, 0);
    QTest::mouseClick(F().pbtAdicionar, Qt::LeftButton);
    QTest::mouseClick(F().pbtAdicionar, Qt::LeftButton);
    ASSERT_EQ(F().lbxSelecionadas->count(), 1);
    EXPECT_EQ(F().lbxSelecionadas->item(0)->text(), QString::fromUtf8("Pacote Básico - História Geral"));
    EXPECT_EQ(Local->Questions.Groups, std::vector<std::string>{"3"});
    EXPECT_FALSE(F().pbtINICIAR->isEnabled()); // "Bob" is too short
    Type(1, "Roberto");
    EXPECT_TRUE(F().pbtINICIAR->isEnabled());

    QTest::mouseClick(F().pbAdicionartTodos, Qt::LeftButton);
    const int all = F().dbgCategoria->rowCount();
    EXPECT_GE(all, 14);
    EXPECT_EQ(F().lbxSelecionadas->count(), all); // the ones not yet chosen are added
    EXPECT_EQ(Local->Questions.Groups.size(), static_cast<size_t>(all));
    EXPECT_EQ(Local->Questions.Groups[0], "3");

    F().lbxSelecionadas->setCurrentRow(0);
    QTest::mouseClick(F().pbtRemover, Qt::LeftButton);
    EXPECT_EQ(F().lbxSelecionadas->count(), all - 1);
    EXPECT_EQ(Local->Questions.Groups.size(), static_cast<size_t>(all - 1));
    EXPECT_EQ(Local->Questions.Groups[0], "1"); // entry k and group k stay together
    QTest::mouseClick(F().pbtRemoverTodos, Qt::LeftButton);
    EXPECT_EQ(F().lbxSelecionadas->count(), 0);
    EXPECT_TRUE(Local->Questions.Groups.empty());
    EXPECT_FALSE(F().pbtINICIAR->isEnabled());
    EXPECT_FALSE(F().pbtRemover->isEnabled());
}

TEST_F(Selection, TheScreenIsGrabbedForALook) {
    Type(1, "Roberto");
    F().tedPlayer[1]->setText(QString::fromUtf8("Jo\xc3\xa3o Gon\xc3\xa7\x61lves"));
    F().RefreshStart();
    QTest::mouseClick(F().pbAdicionartTodos, Qt::LeftButton);
    F().show();
    QTest::qWait(200);
    const fs::path shots = QUIBO_BINARY_DIR "/screens";
    fs::create_directories(shots);
    EXPECT_TRUE(F().grab().save(QString::fromStdString((shots / "pacotes.png").string())));
    F().hide();
}

TEST_F(Selection, TheHintsHaveTheirTexts) {
    EXPECT_TRUE(F().Label1->text().startsWith(QString::fromUtf8("Clique com o mouse no pacote desejado")));
    EXPECT_TRUE(F().Label1->text().contains("\">>\" para escolher todas as categorias do pacote."));
    EXPECT_TRUE(
        ScrollingHint().startsWith(QString::fromUtf8("Atenção!!! No mínimo 4 dígitos nos nomes... Clique")));
}
