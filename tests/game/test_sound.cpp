// The sound channels on SDL's dummy and disk drivers, with sounds made for the test by
// sox and oggenc.
#include "audio.h"
#include "random.h"
#include "sound.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

fs::path Folder() {
    static const fs::path dir = [] {
        const fs::path d = fs::path(testing::TempDir()) / "sound-test";
        fs::remove_all(d);
        fs::create_directories(d / "bgm");
        fs::create_directories(d / "sfx");
        const auto run = [](const std::string& command) {
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
        };
        const std::string at = d.string();
        // A chord that starts loud, for the gain check, and a plain tone; effects of known lengths.
        run("sox -n -r 44100 -c 2 -b 16 " + at + "/chord.wav synth 1.5 sawtooth 220 sine 330 vol 0.4");
        run("oggenc -Q -q 4 " + at + "/chord.wav -o " + at + "/bgm/chord.ogg");
        run("sox -n -r 22050 -c 1 -b 16 " + at + "/tone.wav synth 4 sine 440 vol 0.3");
        run("oggenc -Q -q 2 " + at + "/tone.wav -o " + at + "/bgm/tone.ogg");
        run("sox -n -r 22050 -c 1 -b 16 " + at + "/sfx/long.wav synth 2 sine 660 vol 0.3");
        run("sox -n -r 44100 -c 2 -b 16 " + at + "/sfx/short.wav synth 0.5 sine 880 vol 0.3");
        std::ofstream(d / "bgm" / "broken.ogg") << "not a vorbis stream";
        return d;
    }();
    return dir;
}

class Sound : public testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        owner_ = new QObject;
        music_ = new TOGGChannel(owner_);
        effects_ = new TWaveChannel(owner_);
        music_->Folder = (Folder() / "bgm").string() + "/";
        effects_->Folder = (Folder() / "sfx").string() + "/";
        music_->Enabled = effects_->Enabled = true;
        EffectsChannel = effects_;
    }
    void TearDown() override {
        EffectsChannel = nullptr;
        delete music_;
        delete effects_;
        delete owner_;
        TAudioOutput::Instance().Close();
    }
    QObject* owner_;
    TOGGChannel* music_;
    TWaveChannel* effects_;
};

} // namespace

TEST_F(Sound, FadesMoveOneUnitPerTickAndKeepTheEventLoopRunning) {
    music_->SetVolume(200);
    bool timerFired = false;
    QTimer::singleShot(20, [&] { timerFired = true; });
    music_->FadeDownWait(80, 1);
    EXPECT_EQ(music_->Volume(), 80); // 120 single steps
    EXPECT_TRUE(timerFired);
    EXPECT_FALSE(music_->Fading());

    music_->SetVolume(200);
    music_->FadeUpWait(200, 1); // already there: returns at once...
    EXPECT_EQ(music_->Volume(), 200);
    while (music_->Fading())
        QCoreApplication::processEvents();
    EXPECT_EQ(music_->Volume(), 201); // ...but the first tick still moves one unit

    music_->FadeUp(90, 1); // does not wait
    EXPECT_TRUE(music_->Fading());
    music_->FadeDownWait(100, 1); // a new fade takes over
    EXPECT_EQ(music_->Volume(), 100);
}

TEST_F(Sound, MusicPlaysOnAndAMissingOrBrokenTrackChangesNothingButItsAnswer) {
    ASSERT_TRUE(music_->PlayMusic("tone", true));
    EXPECT_TRUE(music_->MusicPlaying());
    EXPECT_FALSE(music_->PlayMusic("no-such-track", false));
    EXPECT_TRUE(music_->MusicPlaying()); // the current track goes on
    EXPECT_FALSE(music_->PlayMusic("broken", false));
    EXPECT_FALSE(music_->MusicPlaying()); // stopped to make way, and nothing could start

    ASSERT_TRUE(music_->PlayMusic("CHORD", false)); // names are found whatever their case
    QElapsedTimer clock;
    clock.start();
    while (music_->MusicPlaying() && clock.elapsed() < 10000)
        QCoreApplication::processEvents();
    EXPECT_FALSE(music_->MusicPlaying()); // played once, it ends by itself
    EXPECT_GE(clock.elapsed(), 1000);
}

TEST_F(Sound, EffectsAreWaitedForOrCutByTheNextOne) {
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(effects_->PlaySound("long", false, false));
    EXPECT_LT(clock.elapsed(), 1000); // not waited
    EXPECT_TRUE(TAudioOutput::Instance().EffectRunning());
    clock.restart();
    ASSERT_TRUE(effects_->PlaySoundWait("short")); // cuts the long one
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_LT(clock.elapsed(), 1800);
    EXPECT_FALSE(TAudioOutput::Instance().EffectRunning());
    EXPECT_FALSE(effects_->PlaySound("no-such-effect", false, true));
}

TEST_F(Sound, DisabledChannelsAnswerAtOnceAndOpenNoDevice) {
    music_->Enabled = effects_->Enabled = false;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(music_->PlayMusic("tone", true));
    EXPECT_TRUE(music_->PlayMusic("no-such-track", true));
    EXPECT_TRUE(effects_->PlaySoundWait("long"));
    EXPECT_TRUE(PlayCue("certa", 2, true));
    music_->SetVolume(200);
    music_->FadeDownWait(0, 50);
    EXPECT_EQ(music_->Volume(), 0);
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_FALSE(TAudioOutput::Instance().IsOpen());
    EXPECT_FALSE(music_->MusicPlaying());
}

TEST_F(Sound, MusicIsScaledByVolumeOver255SampleForSample) {
    const fs::path out = Folder() / "output.raw";
    fs::remove(out);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    music_->SetVolume(128);
    ASSERT_TRUE(music_->PlayMusic("chord", false));
    while (music_->MusicPlaying())
        QCoreApplication::processEvents();
    TAudioOutput::Instance().Close();

    // The same file decoded on its own, scaled the way the output must scale it.
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen((Folder() / "bgm" / "chord.ogg").c_str(), &vf), 0);
    std::vector<int16_t> expected;
    char buffer[4096];
    int section;
    long n;
    while ((n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) {
        const auto* s = reinterpret_cast<const int16_t*>(buffer);
        for (long i = 0; i < n / 2; ++i)
            expected.push_back(static_cast<int16_t>(std::lround(s[i] * 128 / 255.0)));
    }
    ov_clear(&vf);

    std::ifstream in(out, std::ios::binary);
    std::vector<int16_t> played((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> output(fs::file_size(out) / 2);
    in.clear();
    in.seekg(0);
    in.read(reinterpret_cast<char*>(output.data()), static_cast<std::streamsize>(output.size() * 2));
    // The device ran before the track started: find where it begins.
    size_t start = 0;
    while (start < output.size() && output[start] == 0)
        ++start;
    size_t lead = 0;
    while (lead < expected.size() && expected[lead] == 0)
        ++lead;
    ASSERT_GE(start, lead);
    start -= lead;
    ASSERT_GE(output.size() - start, expected.size());
    size_t differ = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        differ += output[start + i] != expected[i];
    EXPECT_EQ(differ, 0u) << "of " << expected.size() << " samples";
}

TEST(Cues, VariantsAreDrawnEvenly) {
    RandSeed(2006);
    std::map<std::string, int> seen;
    for (int i = 0; i < 3000; ++i)
        ++seen[CueName("certeza", 3)];
    EXPECT_EQ(seen.size(), 3u);
    for (const auto& [name, count] : seen) {
        EXPECT_TRUE(name == "certeza01" || name == "certeza02" || name == "certeza03") << name;
        EXPECT_NEAR(count, 1000, 100) << name;
    }
    EXPECT_EQ(CueName("errou", 0), "errou");
}
