// The spoken questions' voice on the shipped bank: the time from a question appearing to the
// first sample of its reading (the whole reading is rendered first, so its rendering time),
// and the CPU of our rendering against espeak-ng's own program writing the same texts to a
// file, measured in the same run.
//   bench_speech [CONTENT_DIR]
#include "bank.h"
#include "codepage.h"
#include "speech.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

double CpuSeconds(int who) {
    rusage use{};
    getrusage(who, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const std::string content = argc > 1 ? argv[1] : QUIBO_SOURCE_DIR "/content/questions";
    std::vector<std::string> errors;
    const auto bank = LoadBank(content, &errors);
    if (!errors.empty()) {
        std::fprintf(stderr, "bench_speech: the bank has problems: %s\n", errors.front().c_str());
        return 1;
    }
    std::vector<std::string> readings;
    for (const auto& category : bank)
        for (const auto& q : category.questions) {
            std::array<std::string, 4> answers;
            for (size_t n = 0; n < 4; ++n)
                answers[n] = Cp1252ToUtf8(q.answers[n]);
            readings.push_back(QuestionReading(Cp1252ToUtf8(q.question), answers));
        }
    RenderSpeech("Aquecendo."); // the voice is opened once for the session

    std::vector<double> latencies;
    double spoken = 0;
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    for (const auto& text : readings) {
        const auto start = std::chrono::steady_clock::now();
        const auto samples = RenderSpeech(text);
        latencies.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        spoken += static_cast<double>(samples.size()) / 2 / 44100;
    }
    const double ours = CpuSeconds(RUSAGE_SELF) - cpuBefore;
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double share) {
        return latencies[static_cast<size_t>(share * (latencies.size() - 1))];
    };

    // The reference: espeak-ng's program says the same texts into a file, one paragraph each.
    const std::string texts = "/tmp/bench_speech_texts.txt";
    {
        std::ofstream out(texts);
        for (const auto& text : readings)
            out << text << "\n\n";
    }
    const double childBefore = CpuSeconds(RUSAGE_CHILDREN);
    const int status = std::system(("espeak-ng -v pt-br -f " + texts + " -w /tmp/bench_speech.wav").c_str());
    const double reference = CpuSeconds(RUSAGE_CHILDREN) - childBefore;
    std::remove(texts.c_str());
    std::remove("/tmp/bench_speech.wav");

    std::printf("%zu question readings, %.1f minutes of speech\n", readings.size(), spoken / 60);
    std::printf("question shown to first sample (rendering): p50 %.1f ms, p95 %.1f ms, max %.1f ms (goal p95 "
                "<= 150)\n",
                at(0.5), at(0.95), latencies.back());
    if (status == 0 && reference > 0)
        std::printf("CPU: ours %.2f s, espeak-ng to a file %.2f s: ratio %.2f\n", ours, reference,
                    ours / reference);
    else
        std::printf("CPU: ours %.2f s; espeak-ng's program did not run\n", ours);
    return 0;
}
