// The spoken questions without a screen: what is read, the voice that says it, and the
// player's choice kept in quibo.cfg.
#include "layout.h"
#include "options.h"
#include "speech.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TEST(Speech, AQuestionIsReadWithTheLettersOfTheAnswersLeft) {
    EXPECT_EQ(QuestionReading("Qual é a capital do Brasil?", {"São Paulo", "Salvador", "Brasília", "Rio"}),
              "Qual é a capital do Brasil?\nA: São Paulo.\nB: Salvador.\nC: Brasília.\nD: Rio.");
    // The cards took B and D away.
    EXPECT_EQ(QuestionReading("Quanto é 2 + 2?", {"3", "", "4", " "}), "Quanto é 2 mais 2?\nA: 3.\nC: 4.");
}

TEST(Speech, AQuestionIsSaidInItsSpokenForm) {
    const std::pair<std::string, std::string> cases[] = {
        {"No século XIX, Dom Pedro II governou o Brasil.",
         "No século 19, Dom Pedro segundo governou o Brasil."},
        {"Henrique VIII", "Henrique oitavo"},
        {"Qual é a fórmula da água? H2O", "Qual é a fórmula da água? H 2 O"},
        {"A NBA e a ONU", "A N B A e a ONU"},
        {"100 °C, 50% e 300 mil km/s", "100 graus Celsius, 50 por cento e 300 mil quilômetros por segundo"},
        {"Roma caiu em 476 d.C.", "Roma caiu em 476 depois de Cristo"},
        {"Eu quero ___ sorvete", "Eu quero lacuna sorvete"},
        {"plano + alto", "plano mais alto"},
        {"Qual é a capital do Brasil?", "Qual é a capital do Brasil?"},
        // Letters that look like a Roman number and never are one.
        {"Um CD, um DVD e uma tela LCD", "Um C D, um D V D e uma tela L C D"},
        {"O atalho Ctrl+C e o símbolo @", "O atalho Control C e o símbolo arroba"},
        // A Roman number out of a number's place is read letter by letter: an answer must not
        // say its value.
        {"MMVI", "M M V I"},
        {"Secos & Molhados, do Dr. Caligari, etc.", "Secos e Molhados, do Doutor Caligari, etcétera"},
    };
    for (const auto& [text, said] : cases)
        EXPECT_EQ(SpokenForm(text), said) << text;
}

TEST(Speech, WhatTheVoiceWouldSayBadlyIsFound) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"Qual é a capital do Brasil?", {}},
        {"O Sr. Silva", {"abreviatura: Sr."}},
        {"Pedro II", {"algarismo romano: II"}},
        {"A NBA", {"sigla: NBA"}},
        {"A ONU", {}},
        {"O robô R2", {"número e letras: R2"}},
        {"O símbolo @", {"símbolo: @"}},
    };
    for (const auto& [text, problems] : cases)
        EXPECT_EQ(SpeechProblems(text), problems) << text;
    // The spoken form leaves nothing of that but what has no word.
    EXPECT_EQ(SpeechProblems(SpokenForm("Pedro II, a NBA, o R2 e 50%")), (std::vector<std::string>{}));
    EXPECT_EQ(SpeechProblems(SpokenForm("De CD-ROM a DVD, Ctrl+V e @")), (std::vector<std::string>{}));
    // A quotation mark is no letter of the word it opens.
    EXPECT_EQ(SpeechProblems("Quem dirigiu “2001: Uma Odisseia no Espaço”?"), (std::vector<std::string>{}));
}

TEST(Speech, TheLifelinesHelpIsReadAsItIsShown) {
    EXPECT_EQ(SignsReading({50, 25, 17, 8}),
              "Placas: A, 50 por cento. B, 25 por cento. C, 17 por cento. D, 8 por cento.");
    EXPECT_EQ(StudentsReading("314"), "Universitários: O primeiro diz C. O segundo diz A. O terceiro diz D.");
    EXPECT_EQ(CardsReading({}), "As cartas não tiraram nenhuma resposta.");
    EXPECT_EQ(CardsReading({2}), "As cartas tiraram a resposta B.");
    EXPECT_EQ(CardsReading({1, 4}), "As cartas tiraram as respostas A e D.");
}

TEST(Speech, APrizeIsWrittenAsTheScreensShowIt) {
    EXPECT_EQ(MoneyText(0), "R$ 0");
    EXPECT_EQ(MoneyText(500), "R$ 500");
    EXPECT_EQ(MoneyText(1000), "R$ 1.000");
    EXPECT_EQ(MoneyText(1000000), "R$ 1.000.000");
}

TEST(Speech, ALineOfTheRecordsIsReadAsItIsShown) {
    EXPECT_EQ(RecordReading("1", "Ana", "     50000", "10"), "Lugar 1: Ana, 50000 reais, 10 perguntas.");
    EXPECT_EQ(RecordReading("2", "Bruno", "      1000", "01"), "Lugar 2: Bruno, 1000 reais, 1 pergunta.");
    EXPECT_EQ(RecordReading("3", "", "", ""), "Lugar 3: vazio.");
}

TEST(Speech, TheVoiceSaysATextInTheOutputsFormat) {
    std::string error;
    const auto samples = RenderSpeech("Qual é a capital do Brasil? A: São Paulo.", &error);
    ASSERT_FALSE(samples.empty()) << error;
    ASSERT_EQ(samples.size() % 2, 0u);
    const double seconds = static_cast<double>(samples.size()) / 2 / 44100;
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 8.0);
    int peak = 0;
    for (size_t i = 0; i < samples.size(); i += 2) {
        ASSERT_EQ(samples[i], samples[i + 1]) << "both channels carry the voice";
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    EXPECT_GT(peak, 2000) << "the voice is heard";
    // A longer text takes longer to say.
    EXPECT_GT(RenderSpeech("Qual é a capital do Brasil? A: São Paulo. B: Salvador. C: Brasília.").size(),
              samples.size());
}

TEST(Speech, TheChoiceIsKeptBesideTheOtherSettings) {
    const fs::path file = fs::path(testing::TempDir()) / ("quibo-" + std::to_string(getpid()) + ".cfg");
    fs::remove(file);
    EXPECT_FALSE(ReadClientOptions(file.string()).spokenQuestions) << "off when there is no file";
    std::ofstream(file) << "# the player's\nOther = 1\nSpokenQuestions = talvez\n";
    EXPECT_FALSE(ReadClientOptions(file.string()).spokenQuestions) << "a value it does not know";
    ASSERT_TRUE(WriteClientOptions(file.string(), {true}));
    EXPECT_TRUE(ReadClientOptions(file.string()).spokenQuestions);
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "# the player's\nOther = 1\nSpokenQuestions = on\n");
    ASSERT_TRUE(WriteClientOptions(file.string(), {false}));
    EXPECT_FALSE(ReadClientOptions(file.string()).spokenQuestions);
    fs::remove(file);
}

TEST(Screens, TheyFitTheDisplayByQuarterStepsUnlessThePlayerKeepsTheirSize) {
    struct Case {
        int width, height;
        double scale;
    } cases[] = {
        {800, 600, 1.0},    {1024, 768, 1.25},  {1280, 720, 1.0},  {1366, 768, 1.25},
        {1920, 1080, 1.75}, {2560, 1440, 2.25}, {3840, 2160, 3.5}, {640, 480, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout::FitScale(c.width, c.height), c.scale) << c.width << "x" << c.height;

    const fs::path file = fs::path(testing::TempDir()) / ("screens-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(file) << "ScreenSize = own\n";
    EXPECT_TRUE(ReadClientOptions(file.string()).ownScreenSize);
    // The choice of speech written later keeps it.
    ASSERT_TRUE(WriteClientOptions(file.string(), {true}));
    EXPECT_TRUE(ReadClientOptions(file.string()).ownScreenSize);
    std::ofstream(file) << "ScreenSize = fit\n";
    EXPECT_FALSE(ReadClientOptions(file.string()).ownScreenSize);
    fs::remove(file);
}
