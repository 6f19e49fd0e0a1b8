// CPU time to decode and mix 60 s of music through the output's mixer, against oggdec
// decoding the same file in the same run. The track is made here with sox and oggenc.
#include "audio.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// Adds user and system CPU time, scaling microseconds by 1e6; for example, 1 s 500000 µs of user
// time and 0 s 250000 µs of system time gives 1.75 s. RUSAGE_SELF counts this process and
// RUSAGE_CHILDREN counts waited-for children.
static double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int main() {
    const fs::path dir = fs::temp_directory_path() / "quibo-bench-sound";
    fs::create_directories(dir);
    const std::string wav = (dir / "track.wav").string(), ogg = (dir / "track.ogg").string();
    // One shell command builds the track. The && runs oggenc only if sox succeeded, and any
    // nonzero status exits with 1 before anything is timed.
    const std::string make =
        "sox -n -r 44100 -c 2 -b 16 " + wav +
        " synth 60 sawtooth 110 sine 220 sine 330 tremolo 3 40 vol 0.3 && oggenc -Q -q 4 " + wav + " -o " +
        ogg;
    if (std::system(make.c_str()) != 0) return 1;

    constexpr int rounds = 5;
    double ours = 0, theirs = 0;
    // Holds 1024 frames of kOutputChannels interleaved samples, matching the frame count passed to
    // Mix.
    std::vector<int16_t> buffer(1024 * kOutputChannels);
    for (int r = 0; r < rounds; ++r) {
        const double before = CpuSeconds(RUSAGE_SELF);
        TAudioOutput& output = TAudioOutput::Instance();
        output.SetMusicVolume(200);
        output.StartMusic(TMusicStream::Open(ogg, false));
        // Mixing runs on this thread until MusicRunning turns false, so the RUSAGE_SELF difference
        // covers all of this process's work on the track.
        while (output.MusicRunning())
            output.Mix(buffer.data(), 1024);
        ours += CpuSeconds(RUSAGE_SELF) - before;

        // std::system waits for its child, so the RUSAGE_CHILDREN difference includes oggdec and
        // its shell.
        const double childBefore = CpuSeconds(RUSAGE_CHILDREN);
        if (std::system(("oggdec -Q -o /dev/null " + ogg).c_str()) != 0) return 1;
        theirs += CpuSeconds(RUSAGE_CHILDREN) - childBefore;
    }
    std::printf("decode and mix 60 s: ours %.3f s CPU, oggdec %.3f s CPU (mean of %d)\n", ours / rounds,
                theirs / rounds, rounds);
    // Both totals cover the same number of rounds, so the ratio of totals equals the ratio of
    // means. For example, 1.1 s against 1.0 s gives 1.10, which prints ok.
    const double ratio = ours / theirs;
    std::printf("ratio cpu-ours/oggdec %.3f goal<=1.20 %s\n", ratio, ratio <= 1.2 ? "ok" : "ABOVE");
    fs::remove_all(dir);
    return 0;
}
