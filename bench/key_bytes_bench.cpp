// What the real program writes to its terminal: the bytes of the whole
// start-up screen, and of the repaint after one key. The program draws on
// every key; curses sends only what changed, and these figures show how
// much that is.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/pty_lens.h"

namespace {
constexpr int kRows = 25, kColumns = 80;
constexpr std::chrono::milliseconds kKeyFirstByte{1000};

// The arrows in the terminal's normal cursor mode; the program takes the
// application-mode forms (ESC O C) as well.
constexpr char kRight[] = "\x1b[C";
constexpr char kLeft[] = "\x1b[D";
constexpr char kEsc[] = "\x1b";
constexpr char kCancelQuit[] = "z";  // any key but Esc declines the quit

double Seconds(BenchClock::duration duration) { return std::chrono::duration<double>(duration).count(); }

std::string Figure(const char* what, double bytes) {
    char text[96];
    std::snprintf(text, sizeof text, "%s: %.0f bytes", what, bytes);
    return text;
}

// The whole first paint, the frame-size question and what comes before it
// included; before_question shows that part alone.
void StartUpPaint(benchmark::State& state) {
    double total = 0, question = 0;
    for (auto _ : state) {
        PtyLens lens;
        if (!StartPtyLens(&lens, kRows, kColumns)) {
            state.SkipWithError("cannot start the program on a pseudo-terminal");
            break;
        }
        size_t beforeQuestion = 0;
        Burst burst = ReadStartUp(lens, &beforeQuestion);
        std::string ended = StopPtyLens(&lens);
        if (!ended.empty()) {
            state.SkipWithError(ended.c_str());
            break;
        }
        if (burst.bytes == 0) {
            state.SkipWithError("the program wrote nothing");
            break;
        }
        state.SetIterationTime(Seconds(burst.untilLastByte));
        total += static_cast<double>(burst.bytes);
        question += static_cast<double>(beforeQuestion);
    }
    state.counters["bytes"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    state.counters["before_question"] = benchmark::Counter(question, benchmark::Counter::kAvgIterations);
    if (state.iterations() > 0) state.SetLabel(Figure("start-up screen", total / static_cast<double>(state.iterations())));
}

// One key from the start-up screen, counted until the terminal is quiet;
// `undo` puts the screen back and is not counted. `shows` is a text the
// key's screen must bring, so that a key the program did not take cannot
// pass for a cheap one.
void KeyBytes(benchmark::State& state, const char* key, const char* undo, const char* shows, const char* what) {
    PtyLens lens;
    if (!StartPtyLens(&lens, kRows, kColumns) || ReadStartUp(lens).bytes == 0) {
        state.SkipWithError("cannot start the program on a pseudo-terminal");
        StopPtyLens(&lens);
        return;
    }
    double total = 0;
    for (auto _ : state) {
        SendKeys(lens, key);
        Burst burst = ReadUntilQuiet(lens, kKeyFirstByte);
        if (burst.text.find(shows) == std::string::npos) {
            state.SkipWithError((std::string("the key did not bring ") + shows).c_str());
            break;
        }
        state.SetIterationTime(Seconds(burst.untilLastByte));
        total += static_cast<double>(burst.bytes);
        SendKeys(lens, undo);
        ReadUntilQuiet(lens, kKeyFirstByte);
    }
    std::string ended = StopPtyLens(&lens);
    if (!ended.empty()) state.SkipWithError(ended.c_str());
    state.counters["bytes_per_key"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    if (state.iterations() > 0) state.SetLabel(Figure(what, total / static_cast<double>(state.iterations())));
}
}  // namespace

BENCHMARK(StartUpPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(KeyBytes, RightFromConfigToFiles, kRight, kLeft, "Log Mode", "Right, Config to Files")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(KeyBytes, EscShowsTheQuitPrompt, kEsc, kCancelQuit, "to quit", "Esc, quit prompt")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

BENCHMARK_MAIN();
