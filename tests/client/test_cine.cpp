// The film screen with real films made by the ffmpeg command line and decoded for real,
// on the offscreen platform.
#include "cine.h"
#include "filmplayer.h"
#include "platform.h"
#include "programfolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
    static const fs::path path = ScreensProgramFolder("cine", false);
    return path;
}

// Films in the shipped form: MPEG-4 Part 2 under the private handler code, in AVI.
void MakeFilm(const std::string& name, const std::string& size, double seconds, bool sound,
              const std::string& tag = "mgxv") {
    const fs::path out = Folder() / "videos" / (name + ".avi");
    if (fs::exists(out)) return;
    std::vector<std::string> argv = {"ffmpeg",    "-nostdin", "-y",
                                     "-loglevel", "error",    "-f",
                                     "lavfi",     "-i",       "testsrc=size=" + size + ":rate=25"};
    if (sound) argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050"});
    argv.insert(argv.end(),
                {"-t", std::to_string(seconds), "-c:v", "mpeg4", "-vtag", tag, "-strict", "unofficial"});
    if (sound) argv.insert(argv.end(), {"-c:a", "pcm_s16le"});
    argv.push_back(out.string());
    ASSERT_TRUE(RunProgram(argv, true, true));
    ASSERT_TRUE(fs::exists(out)) << out;
}

// The application and the film player, made once.
void App() {
    if (FormCine) return;
    fs::create_directories(Folder() / "videos");
    InstallVideoHandler(FourCC("mgxv"));
    FormCine = new TFormCine(nullptr);
}

// Runs `act` once `ready` holds, from the event loop a modal call keeps running; a
// watch that never fired ends with its scope, so it cannot act in a later test.
class When {
  public:
    When(std::function<bool()> ready, std::function<void()> act) {
        QObject::connect(&poll_, &QTimer::timeout, [this, ready, act] {
            if (!ready()) return;
            poll_.stop();
            act();
        });
        poll_.start(10);
    }

  private:
    QTimer poll_;
};

QWidget* Panel() {
    return FormCine->findChild<QWidget*>("pnCine");
}

class Cine : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        InstallVideoHandler(FourCC("mgxv"));
    }
};

TEST_F(Cine, FilmIsPlacedAndPlaysForItsLength) {
    struct Case {
        const char* name;
        const char* size;
        QPoint topLeft;
    };
    const Case cases[] = {{"big", "640x480", {31, 91}}, {"small", "320x240", {240, 180}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFilm(c.name, c.size, 1.0, true);
        QRect panel;
        QString caption;
        When watch([] { return FormCine->isVisible(); },
                   [&] {
                       panel = Panel()->geometry();
                       caption = FormCine->windowTitle();
                   });
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(FormCine->PlayVideo(c.name, false, false, false));
        const qint64 took = clock.elapsed();
        EXPECT_FALSE(FormCine->isVisible());
        EXPECT_EQ(panel.topLeft(), c.topLeft);
        EXPECT_EQ(panel.size(),
                  QSize(QString(c.size).section('x', 0, 0).toInt(), QString(c.size).section('x', 1).toInt()));
        EXPECT_EQ(caption, QString("Exibindo Video: ") + c.name);
        EXPECT_GT(took, 700);
        EXPECT_LT(took, 8000);
    }
}

TEST_F(Cine, EscEndsTheFilmAtOnceAndClicksDoNothing) {
    MakeFilm("long", "640x480", 6.0, false);
    bool visibleAfterClick = false;
    When watch([] { return FormCine->isVisible(); },
               [&] {
                   QTest::mouseClick(Panel(), Qt::LeftButton);
                   QTest::mouseClick(FormCine, Qt::LeftButton, {}, QPoint(5, 5));
                   QTimer::singleShot(300, [&] {
                       visibleAfterClick = FormCine->isVisible();
                       QTest::keyClick(FormCine, Qt::Key_Escape);
                   });
               });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(FormCine->PlayVideo("long", false, false, false));
    EXPECT_TRUE(visibleAfterClick);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_FALSE(FormCine->isVisible());
}

TEST_F(Cine, UnplayableFilmReturnsFalseWithoutShowingTheForm) {
    MakeFilm("big", "640x480", 1.0, true);
    MakeFilm("alien", "320x240", 1.0, false, "abcd");
    std::ofstream(Folder() / "videos" / "broken.avi") << "RIFF this is not a film at all";
    struct Case {
        const char* name;
        bool handler;
    };
    const Case cases[] = {{"big", false}, {"alien", true}, {"broken", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.handler) RemoveVideoHandler(FourCC("mgxv"));
        bool shown = false;
        When watch([] { return FormCine->isVisible(); },
                   [&] {
                       shown = true;
                       FormCine->close();
                   });
        EXPECT_FALSE(FormCine->PlayVideo(c.name, false, false, false));
        QTest::qWait(50);
        EXPECT_FALSE(shown);
        InstallVideoHandler(FourCC("mgxv"));
    }
}

TEST_F(Cine, MissingFilmIsReportedAndTheCallerGoesOn) {
    QString text;
    When watch([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
               [&] {
                   auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                   text = box->text();
                   box->accept();
               });
    EXPECT_TRUE(FormCine->PlayVideo("nowhere", false, false, false));
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Video não encontrado: "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith("nowhere.avi")) << text.toStdString();
}

TEST_F(Cine, LoopedFilmRestartsUntilClosed) {
    MakeFilm("short", "320x240", 0.6, true);
    int ends = 0;
    auto counter = QObject::connect(FormCine, &TFormCine::FilmEnded, [&] {
        if (++ends == 3) FormCine->close();
    });
    EXPECT_TRUE(FormCine->PlayVideo("short", true, false, false));
    QObject::disconnect(counter);
    EXPECT_EQ(ends, 3);
    EXPECT_FALSE(FormCine->isVisible());
}

TEST_F(Cine, EngineDecodesEveryPictureAndTheSound) {
    MakeFilm("big", "640x480", 1.0, true);
    TFilmPlayer player;
    ASSERT_TRUE(player.Open((Folder() / "videos" / "big.avi").string())) << player.Error();
    EXPECT_EQ(player.FrameSize(), QSize(640, 480));
    EXPECT_NEAR(player.FramesPerSecond(), 25.0, 0.01);
    int64_t lastMs = -1;
    bool ordered = true;
    EXPECT_EQ(player.DecodeAll([&](const QImage& picture, int64_t ms) {
        ordered = ordered && ms > lastMs && picture.size() == QSize(640, 480);
        lastMs = ms;
    }),
              25);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(lastMs, 960);
    // One second of sine at 44100 Hz stereo, give or take the resampler's edges.
    ASSERT_TRUE(player.Sound());
    EXPECT_NEAR(double(player.Sound()->size()), 88200.0, 2000.0);
    // The second pass rewinds to the start.
    EXPECT_EQ(player.DecodeAll(), 25);
}

// The films the build makes for the program folder play through the same engine.
TEST_F(Cine, BuiltFilmsDecode) {
    const fs::path videos = QUIBO_BINARY_DIR "/programfolder/videos";
    if (!fs::exists(videos)) GTEST_SKIP() << "no built films";
    int films = 0;
    for (const auto& entry : fs::directory_iterator(videos)) {
        SCOPED_TRACE(entry.path().string());
        TFilmPlayer player;
        ASSERT_TRUE(player.Open(entry.path().string())) << player.Error();
        EXPECT_EQ(player.FrameSize(), QSize(640, 480));
        EXPECT_GT(player.DecodeAll(), 10);
        EXPECT_TRUE(player.Sound() && !player.Sound()->empty());
        ++films;
    }
    EXPECT_GT(films, 0);
}

TEST_F(Cine, FilmIsDrawnInsideTheFrame) {
    MakeFilm("look", "640x480", 2.0, false);
    QImage shot;
    When watch([] { return FormCine->isVisible(); },
               [&] {
                   QTimer::singleShot(1000, [&] {
                       shot = FormCine->grab().toImage();
                       FormCine->close();
                   });
               });
    EXPECT_TRUE(FormCine->PlayVideo("look", false, false, false));
    ASSERT_FALSE(shot.isNull());
    fs::create_directories(QUIBO_BINARY_DIR "/screens");
    EXPECT_TRUE(shot.save(QUIBO_BINARY_DIR "/screens/cine.png"));
    // testsrc is colourful everywhere: the film, not a black panel, fills the screen area.
    int lit = 0;
    for (int y = 91; y < 91 + 480; y += 40)
        for (int x = 31; x < 31 + 640; x += 40)
            lit += qGray(shot.pixel(x, y)) > 40;
    EXPECT_GT(lit, 100);
}

} // namespace
