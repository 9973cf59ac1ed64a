// The frame display on a full pool, on the real program in a pseudo-terminal:
// 10000 frames of frame size 1000 replayed from a file, then entering the
// Output menu, a page down, End and a Locate over the whole pool, and
// opening the detail view and paging it in the LLC and SNA modes, each
// timed from the key sent to the last byte of its screen, in LLC decode
// mode and (entering, paging down and End) in TCP/IP mode, which decodes
// each line's headers. The program runs three
// ways: the shipping binary with empty filter tables; the benchmark build
// with 13 locate entries whose 13-byte patterns lie only in the newest frame;
// and the same with 13 appear entries as well, which every frame is tested
// against (12 patterns that only the newest frame holds, and a 13th that lies
// at the end of every frame, so that every frame is shown and each is
// searched to its end).
#include <benchmark/benchmark.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/pty_lens.h"
#include "bench/pty_screen.h"
#include "filters/filter_entry.h"
#include "filters/filter_table.h"

namespace {
constexpr int kRows = 25, kColumns = 80;
constexpr int kPoolFrames = 10000;
constexpr char kFrameSizeAnswer[] = "1000";
constexpr uint32_t kFrameLength = 1014;  // on the wire: more than the record keeps
constexpr uint32_t kHeldLength = 1000;
constexpr int kLinesPerPage = 15;
constexpr size_t kLocateAt = 200;       // frame offset of the first locate pattern in the newest frame
constexpr size_t kAppearAt = 500;       // and of the first appear pattern
constexpr size_t kEveryFrameAt = 980;   // the appear pattern that every frame holds
constexpr size_t kPatternGap = 20;
// Every pattern lies in the part of the frame the record keeps, from frame
// byte 18 on where the search starts, and none overlaps another.
static_assert(kLocateAt >= 18 && kLocateAt + kTableEntries * kPatternGap <= kAppearAt);
static_assert(kAppearAt + (kTableEntries - 1) * kPatternGap <= kEveryFrameAt);
static_assert(kEveryFrameAt + kMaxPatternLength <= kHeldLength && kHeldLength < kFrameLength);

constexpr std::chrono::milliseconds kScreenWait{3000};  // for a key's screen to come
constexpr std::chrono::seconds kTraceWait{60};         // for the whole file to be replayed

// The keys as the terminal sends them with the keypad on.
constexpr char kPageDown[] = "\x1b[6~";
constexpr char kEnd[] = "\x1bOF";
constexpr char kHome[] = "\x1bOH";
constexpr char kUp[] = "\x1bOA";
constexpr char kDown[] = "\x1bOB";
constexpr char kEsc[] = "\x1b";

double Seconds(BenchClock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// --- The pool's file and the filter sets -----------------------------------

uint64_t randomState = 0x9E3779B97F4A7C15u;
uint8_t RandomByte() {
    randomState ^= randomState << 13;
    randomState ^= randomState >> 7;
    randomState ^= randomState << 17;
    return static_cast<uint8_t>(randomState >> 24);
}

using Pattern = std::array<uint8_t, kMaxPatternLength>;
struct Patterns {
    Pattern locate[kTableEntries];
    Pattern appear[kTableEntries - 1];
    Pattern everyFrame;
};

Patterns MakePatterns() {
    Patterns patterns{};
    for (Pattern& pattern : patterns.locate)
        for (uint8_t& byte : pattern) byte = RandomByte();
    for (Pattern& pattern : patterns.appear)
        for (uint8_t& byte : pattern) byte = RandomByte();
    for (uint8_t& byte : patterns.everyFrame) byte = RandomByte();
    return patterns;
}

void Put16(std::string& out, uint16_t value) { out.append(reinterpret_cast<const char*>(&value), 2); }
void Put32(std::string& out, uint32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); }

// A segment's mixture, so that neighbouring list lines differ as they do on
// a real segment: typed frames of three kinds and 802.2 I frames, which
// carry an SNA request (a FID2 header of a whole BIU and its request header).
std::vector<uint8_t> MakeFrame(int number, const Patterns& patterns) {
    std::vector<uint8_t> frame(kFrameLength);
    for (uint8_t& byte : frame) byte = RandomByte();
    const uint8_t destinations[4][6] = {{0x02, 0x60, 0x8C, 0x11, 0x22, 0x33},
                                        {0x08, 0x00, 0x5A, 0x01, 0x02, 0x03},
                                        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                        {0x00, 0x00, 0xC0, 0x4A, 0x5B, 0x6C}};
    std::memcpy(frame.data(), destinations[number % 4], 6);
    const uint8_t source[6] = {0x02, 0x00, 0x00, static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 8),
                               static_cast<uint8_t>(number)};
    std::memcpy(frame.data() + 6, source, 6);
    static const uint16_t kTypes[3] = {0x0800, 0x0806, 0x8137};
    uint16_t typeOrLength = number % 4 == 3 ? static_cast<uint16_t>(kFrameLength - 14) : kTypes[number % 4];
    frame[12] = static_cast<uint8_t>(typeOrLength >> 8);
    frame[13] = static_cast<uint8_t>(typeOrLength);
    if (number % 4 == 3) {  // DSAP, SSAP and an I frame's two control bytes
        frame[14] = 0x04;
        frame[15] = static_cast<uint8_t>(0x04 | (number & 1));
        frame[16] = static_cast<uint8_t>((number % 128) << 1);
        frame[17] = static_cast<uint8_t>(((number / 3) % 128) << 1);
        frame[18] = 0x2C;
        frame[24] = 0x0B;
        frame[25] = 0x80;
        frame[26] = 0x00;
    }
    std::memcpy(frame.data() + kEveryFrameAt, patterns.everyFrame.data(), kMaxPatternLength);
    if (number == kPoolFrames - 1) {
        for (int i = 0; i < kTableEntries; ++i)
            std::memcpy(frame.data() + kLocateAt + i * kPatternGap, patterns.locate[i].data(), kMaxPatternLength);
        for (int i = 0; i < kTableEntries - 1; ++i)
            std::memcpy(frame.data() + kAppearAt + i * kPatternGap, patterns.appear[i].data(), kMaxPatternLength);
    }
    return frame;
}

// A classic pcap file, microsecond stamps a millisecond apart.
bool WritePoolFile(const std::string& path, const Patterns& patterns) {
    std::string out;
    Put32(out, 0xA1B2C3D4);
    Put16(out, 2);
    Put16(out, 4);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 65535);
    Put32(out, 1);  // Ethernet
    for (int number = 0; number < kPoolFrames; ++number) {
        std::vector<uint8_t> frame = MakeFrame(number, patterns);
        Put32(out, static_cast<uint32_t>(1700000000 + number / 1000));
        Put32(out, static_cast<uint32_t>(number % 1000 * 1000));
        Put32(out, kFrameLength);
        Put32(out, kFrameLength);
        out.append(reinterpret_cast<const char*>(frame.data()), frame.size());
    }
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

FilterEntry PatternEntry(const Pattern& pattern) {
    FilterEntry entry{};
    entry.criteria = PATTERN_HEX;
    SetPatternLength(entry, kMaxPatternLength);
    std::memcpy(entry.pattern, pattern.data(), kMaxPatternLength);
    return entry;
}

// The six tables in the order a filter-set file keeps them.
bool WriteFilterSet(const std::string& path, const Patterns& patterns, bool withAppear) {
    FilterTable tables[6]{};
    FilterTable& appear = tables[1];
    FilterTable& locate = tables[5];
    for (int i = 0; i < kTableEntries; ++i) locate.entry[i] = PatternEntry(patterns.locate[i]);
    if (withAppear) {
        for (int i = 0; i < kTableEntries - 1; ++i) appear.entry[i] = PatternEntry(patterns.appear[i]);
        appear.entry[kTableEntries - 1] = PatternEntry(patterns.everyFrame);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(tables), sizeof tables);
    return static_cast<bool>(file);
}

struct Files {
    std::string directory, pool, locateSet, appearSet;
    bool made = false, good = false;
    ~Files() {
        std::error_code ignored;
        if (!directory.empty()) std::filesystem::remove_all(directory, ignored);
    }
};
Files files;

bool MakeFiles() {
    if (files.made) return files.good;
    files.made = true;
    char name[] = "/tmp/lens-display-bench-XXXXXX";
    if (mkdtemp(name) == nullptr) return false;
    files.directory = name;
    files.pool = files.directory + "/pool.pcap";
    files.locateSet = files.directory + "/locate.fil";
    files.appearSet = files.directory + "/appear.fil";
    Patterns patterns = MakePatterns();
    files.good = WritePoolFile(files.pool, patterns) && WriteFilterSet(files.locateSet, patterns, false) &&
                 WriteFilterSet(files.appearSet, patterns, true);
    return files.good;
}

// --- The program, its pool traced in --------------------------------------

enum Tables { EMPTY_TABLES, LOCATE_TABLE, APPEAR_AND_LOCATE_TABLES };
// The detail view's places: the first page of the list with the cursor on
// frame 3, the first I frame, and the view open on it at its first page.
enum Place { AT_STATUS, AT_FIRST_PAGE, AT_DETAIL_FRAME, AT_DETAIL };
enum Mode : char { LLC_MODE = 'l', TCPIP_MODE = 't', SNA_MODE = 's' };  // the Mode picker's letters

struct Session {
    bool running = false;
    Tables tables = EMPTY_TABLES;
    Place place = AT_STATUS;
    Mode mode = LLC_MODE;
    PtyLens lens;
    PtyScreen screen;
    ~Session() {
        if (running) EndSession(this);
    }
    // Stops the program; what went wrong at its end goes to standard error,
    // as no benchmark is running then.
    static void EndSession(Session* ending) {
        std::string ended = StopPtyLens(&ending->lens);
        ending->running = false;
        if (!ended.empty()) std::fprintf(stderr, "lens_bench: %s\n", ended.c_str());
    }
};
Session session;

// Cells [from, from + count) of a row (both from 1) as text.
std::string Cells(const PtyScreen& screen, int row, int from, int count) {
    std::string text;
    for (int column = from; column < from + count; ++column)
        text += screen.cells[static_cast<size_t>((row - 1) * screen.columns + column - 1)];
    return text;
}

// The frame number a list line shows (list line n is on row n + 5).
std::string NumberOnLine(const PtyScreen& screen, int line) { return Cells(screen, line + 5, 2, 4); }

std::string Number(int frame) {
    char text[8];
    std::snprintf(text, sizeof text, "%4d", frame);
    return text;
}

struct KeyResult {
    size_t bytes = 0;
    BenchClock::duration untilLastByte{};
    bool shown = false;
};

// Sends the key and reads until `shows` holds of the screen and then
// nothing came for the quiet period; the time runs from the key to the
// last byte, the quiet period after it is not part of it.
KeyResult Press(const std::string& key, const std::function<bool(const PtyScreen&)>& shows,
                std::chrono::milliseconds wait = kScreenWait) {
    KeyResult result;
    const auto start = BenchClock::now();
    const auto deadline = start + wait;
    SendKeys(session.lens, key);
    for (;;) {
        auto now = BenchClock::now();
        if (now >= deadline) return result;
        bool settling = result.shown;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + std::chrono::milliseconds(1);
        int timeout = static_cast<int>(settling ? kQuiet.count() : left.count());
        pollfd poller{session.lens.master, POLLIN, 0};
        int ready = poll(&poller, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && settling) return result;
        if (ready <= 0) continue;
        char buffer[16384];
        ssize_t got = read(session.lens.master, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return {};  // the program has gone
        result.bytes += static_cast<size_t>(got);
        result.untilLastByte = BenchClock::now() - start;
        FeedPtyScreen(&session.screen, std::string(buffer, static_cast<size_t>(got)));
        result.shown = shows(session.screen);
    }
}

bool ShowsFirstPage(const PtyScreen& screen) {
    return NumberOnLine(screen, 1) == Number(0) && NumberOnLine(screen, kLinesPerPage) == Number(kLinesPerPage - 1);
}

bool ShowsSecondPage(const PtyScreen& screen) {
    return NumberOnLine(screen, 1) == Number(kLinesPerPage) &&
           NumberOnLine(screen, kLinesPerPage) == Number(2 * kLinesPerPage - 1);
}

constexpr int kLastPageStart = (kPoolFrames - 1) / kLinesPerPage * kLinesPerPage;
constexpr int kLastPageLines = kPoolFrames - kLastPageStart;

bool ShowsLastPage(const PtyScreen& screen) {
    return NumberOnLine(screen, 1) == Number(kLastPageStart) &&
           NumberOnLine(screen, kLastPageLines) == Number(kPoolFrames - 1) &&
           Cells(screen, kLastPageLines + 6, 2, 78) == std::string(78, ' ');
}

// The arrows stand on the newest frame's line instead of the borders.
bool ShowsNewestLocated(const PtyScreen& screen) {
    return ShowsLastPage(screen) && Cells(screen, kLastPageLines + 5, 1, 1) != "\u2551";
}

bool ShowsStatus(const PtyScreen& screen) { return PtyScreenRow(screen, 7).find("Frames    Received") != std::string::npos; }


bool ShowsTraceDone(const PtyScreen& screen) {
    return PtyScreenRow(screen, 7).find("10000") != std::string::npos &&
           PtyScreenRow(screen, 7).find("Actively") == std::string::npos &&
           PtyScreenRow(screen, 11).find("BUFFER FULL") != std::string::npos;
}

bool Anything(const PtyScreen&) { return true; }

// What the terminal shows, on standard error, when a screen did not come.
void DumpScreen() {
    for (int row = 1; row <= kRows; ++row) std::fprintf(stderr, "%s\n", PtyScreenRow(session.screen, row).c_str());
}

// The status screen's rows for the two tables say whether the program took
// the filter set.
bool ShowsTables(const PtyScreen& screen, Tables tables) {
    auto active = [&](int row) { return PtyScreenRow(screen, row).find("ACTIVE") != std::string::npos; };
    return active(13) == (tables != EMPTY_TABLES) && active(14) == (tables == APPEAR_AND_LOCATE_TABLES);
}

PtyLensCommand CommandFor(Tables tables) {
    PtyLensCommand command;
    command.arguments = {"-r", files.pool, "--topspeed"};
    if (tables == EMPTY_TABLES) return command;
    command.binary = LENS_FILTER_SET_BINARY;
    command.environment = {{"LENS_BENCH_FILTER_SET", tables == LOCATE_TABLE ? files.locateSet : files.appearSet}};
    return command;
}

// The program with its pool full: start-up with frame size 1000, Xecute
// Trace until the file has filled the pool, and Esc back to the top bar.
bool StartSession(Tables tables, std::string* why) {
    if (session.running && session.tables == tables) return true;
    if (session.running) Session::EndSession(&session);
    if (!MakeFiles()) {
        *why = "cannot write the pool's capture file";
        return false;
    }
    session.lens = PtyLens{};
    if (!StartPtyLens(&session.lens, kRows, kColumns, CommandFor(tables))) {
        *why = "cannot start the program on a pseudo-terminal";
        return false;
    }
    session.running = true;
    session.tables = tables;
    session.mode = LLC_MODE;
    ResetPtyScreen(&session.screen, kRows, kColumns);
    Burst startUp = ReadStartUp(session.lens, nullptr, kFrameSizeAnswer);
    FeedPtyScreen(&session.screen, startUp.text);
    if (PtyScreenRow(session.screen, 9).find("10000") == std::string::npos) {
        *why = "the pool does not hold 10000 records: " + PtyScreenRow(session.screen, 9);
        return false;
    }
    Press("x", ShowsStatus);
    if (!Press("t", ShowsTraceDone, kTraceWait).shown) {
        DumpScreen();
        *why = "the trace did not take the whole file";
        return false;
    }
    if (!ShowsTables(session.screen, tables)) {
        DumpScreen();
        *why = "the status screen does not show the filter tables in use";
        return false;
    }
    Press(kEsc, Anything);
    session.place = AT_STATUS;
    return true;
}

constexpr int kDetailFrame = 3;
constexpr int kDetailFrameRow = kDetailFrame + 6;

// The arrows stand on frame 3's line of the first page.
bool ShowsDetailFrameChosen(const PtyScreen& screen) {
    return ShowsFirstPage(screen) && Cells(screen, kDetailFrameRow, 1, 1) != "\u2551";
}

// The detail view of frame 3 at its first page, or at its second, in the
// session's mode: the dump's rows from offset 000 or 080 under the column
// header, or the decoded lines from the 802.2 header or from line 11.
bool ShowsDetail(const PtyScreen& screen, bool secondPage) {
    if (NumberOnLine(screen, 1) != Number(kDetailFrame)) return false;
    if (session.mode == LLC_MODE)
        return Cells(screen, 8, 60, 6) == "EBCDIC" && Cells(screen, 9, 5, 3) == (secondPage ? "080" : "000");
    return Cells(screen, 7, 2, 13) == (secondPage ? "   BCI   1   " : " 802.2 header");
}
bool ShowsDetailFirstPage(const PtyScreen& screen) { return ShowsDetail(screen, false); }
bool ShowsDetailSecondPage(const PtyScreen& screen) { return ShowsDetail(screen, true); }

// Where each measurement starts, the top bar's focus on all of them: the
// status screen of Xecute, the Output menu's first page without a cursor
// line, that page with the cursor on frame 3, or frame 3's detail view.
// The top bar's letters move between them (Esc there would ask to quit).
bool Reach(Place place) {
    switch (place) {
    case AT_STATUS: return Press("x", ShowsStatus).shown;
    case AT_FIRST_PAGE:
        if (session.place != AT_STATUS && !Reach(AT_STATUS)) return false;
        return Press("o", ShowsFirstPage).shown;
    case AT_DETAIL_FRAME:
        if (session.place != AT_DETAIL && !Reach(AT_FIRST_PAGE)) return false;
        if (session.place == AT_DETAIL) return Press("d", ShowsDetailFrameChosen).shown;
        for (int line = 1; line < kDetailFrame + 1; ++line) Press(kDown, Anything);
        return Press(kDown, ShowsDetailFrameChosen).shown;
    case AT_DETAIL:
        if (session.place != AT_DETAIL_FRAME && !Reach(AT_DETAIL_FRAME)) return false;
        session.place = AT_DETAIL_FRAME;
        return Press("d", ShowsDetailFirstPage).shown;
    }
    return false;
}

bool GoTo(Place place, std::string* why) {
    if (session.place == place) return true;
    if (!Reach(place)) {
        DumpScreen();
        *why = "cannot bring the program back to where the measurement starts";
        return false;
    }
    session.place = place;
    return true;
}

// Config Mode and the mode's letter, from the status screen.
bool UseMode(Mode mode, std::string* why) {
    if (session.mode == mode) return true;
    if (!GoTo(AT_STATUS, why)) return false;
    Press("c", Anything);
    Press("m", Anything);
    Press(std::string(1, static_cast<char>(mode)), Anything);
    session.mode = mode;
    session.place = AT_STATUS;  // a top-bar letter from the Config bar moves as from the status screen
    return true;
}

bool Prepare(benchmark::State& state, Tables tables, Place place, Mode mode = LLC_MODE) {
    std::string why;
    if (StartSession(tables, &why) && UseMode(mode, &why) && GoTo(place, &why)) return true;
    if (session.running) StopPtyLens(&session.lens);
    session.running = false;
    state.SkipWithError(why.c_str());
    return false;
}

void Report(benchmark::State& state, double bytes, const char* what) {
    state.counters["bytes_per_key"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
    if (state.iterations() == 0) return;
    char label[96];
    std::snprintf(label, sizeof label, "%s: %.0f bytes", what, bytes / static_cast<double>(state.iterations()));
    state.SetLabel(label);
}

bool (*ShowsPlace(Place place))(const PtyScreen&) {
    switch (place) {
    case AT_STATUS: return ShowsStatus;
    case AT_FIRST_PAGE: return ShowsFirstPage;
    case AT_DETAIL_FRAME: return ShowsDetailFrameChosen;
    case AT_DETAIL: return ShowsDetailFirstPage;
    }
    return Anything;
}

// One key, timed, then put back without timing; `undo` lists the keys that
// bring the starting screen back.
void MeasureKey(benchmark::State& state, Tables tables, Place from, const std::string& key,
                bool (*shows)(const PtyScreen&), const std::vector<std::string>& undo, const char* what,
                Mode mode = LLC_MODE) {
    if (!Prepare(state, tables, from, mode)) return;
    double bytes = 0;
    for (auto _ : state) {
        KeyResult result = Press(key, shows);
        if (!result.shown) {
            DumpScreen();
            state.SkipWithError((std::string(what) + ": the key did not bring its screen").c_str());
            session.running = false;
            StopPtyLens(&session.lens);
            return;
        }
        state.SetIterationTime(Seconds(result.untilLastByte));
        bytes += static_cast<double>(result.bytes);
        for (size_t i = 0; i < undo.size(); ++i)
            Press(undo[i], i + 1 == undo.size() ? ShowsPlace(from) : Anything);
    }
    Report(state, bytes, what);
}

void EnterOutput(benchmark::State& state, Tables tables, Mode mode = LLC_MODE) {
    MeasureKey(state, tables, AT_STATUS, "o", ShowsFirstPage, {"x"}, "Output, first page", mode);
}

void PageDown(benchmark::State& state, Tables tables, Mode mode = LLC_MODE) {
    MeasureKey(state, tables, AT_FIRST_PAGE, kPageDown, ShowsSecondPage, {kHome}, "PgDn", mode);
}

void End(benchmark::State& state, Tables tables, Mode mode = LLC_MODE) {
    MeasureKey(state, tables, AT_FIRST_PAGE, kEnd, ShowsLastPage, {kHome}, "End", mode);
}

// From the first page without a cursor line every frame is tested; Home
// and Up put the page and the cursor line back.
void Locate(benchmark::State& state, Tables tables) {
    MeasureKey(state, tables, AT_FIRST_PAGE, "l", ShowsNewestLocated, {kHome, kUp}, "Locate, newest frame");
}

// Detail on frame 3, an I frame that carries an SNA request: the dump in
// LLC mode, the decoded headers in SNA mode.
void OpenDetail(benchmark::State& state, Mode mode) {
    MeasureKey(state, EMPTY_TABLES, AT_DETAIL_FRAME, "d", ShowsDetailFirstPage, {"d"},
               mode == SNA_MODE ? "Detail, SNA mode" : "Detail, LLC mode", mode);
}

void DetailPageDown(benchmark::State& state, Mode mode) {
    MeasureKey(state, EMPTY_TABLES, AT_DETAIL, kPageDown, ShowsDetailSecondPage, {kHome},
               mode == SNA_MODE ? "PgDn in Detail, SNA mode" : "PgDn in Detail, LLC mode", mode);
}

bool SetSize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    return ioctl(session.lens.master, TIOCSWINSZ, &size) == 0;
}

// Everything repainted: the terminal grows by a row and a column and comes
// back to 80 x 25, and the second repaint, of 80 x 25 from a cleared
// screen, is counted. It shows the last page, End's screen.
void FullRepaint(benchmark::State& state, Tables tables) {
    if (!Prepare(state, tables, AT_FIRST_PAGE)) return;
    Press(kEnd, ShowsLastPage);
    double bytes = 0;
    for (auto _ : state) {
        SetSize(kRows + 1, kColumns + 1);
        Press("", Anything);
        ResetPtyScreen(&session.screen, kRows, kColumns);
        SetSize(kRows, kColumns);
        KeyResult result = Press("", [](const PtyScreen& screen) {
            return ShowsLastPage(screen) && PtyScreenRow(screen, 23).find("Output") != std::string::npos;
        });
        if (!result.shown) {
            state.SkipWithError("the resize did not repaint the screen");
            break;
        }
        state.SetIterationTime(Seconds(result.untilLastByte));
        bytes += static_cast<double>(result.bytes);
    }
    Press(kHome, ShowsFirstPage);
    Report(state, bytes, "full repaint of 80 x 25");
}
}  // namespace

#define DISPLAY_BENCH(function, tables, iterations) \
    BENCHMARK_CAPTURE(function, tables, tables)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations)

// The TCP/IP mode's lines, which decode every frame's headers.
#define TCPIP_BENCH(function, iterations)                                                                    \
    BENCHMARK_CAPTURE(function, TCPIP_MODE, EMPTY_TABLES, TCPIP_MODE)                                         \
        ->UseManualTime()                                                                                     \
        ->Unit(benchmark::kMillisecond)                                                                       \
        ->Iterations(iterations)

DISPLAY_BENCH(EnterOutput, EMPTY_TABLES, 10);
DISPLAY_BENCH(PageDown, EMPTY_TABLES, 20);
DISPLAY_BENCH(End, EMPTY_TABLES, 20);
DISPLAY_BENCH(FullRepaint, EMPTY_TABLES, 5);
DISPLAY_BENCH(EnterOutput, LOCATE_TABLE, 10);
DISPLAY_BENCH(PageDown, LOCATE_TABLE, 20);
DISPLAY_BENCH(End, LOCATE_TABLE, 20);
DISPLAY_BENCH(Locate, LOCATE_TABLE, 10);
DISPLAY_BENCH(EnterOutput, APPEAR_AND_LOCATE_TABLES, 10);
DISPLAY_BENCH(PageDown, APPEAR_AND_LOCATE_TABLES, 20);
DISPLAY_BENCH(End, APPEAR_AND_LOCATE_TABLES, 20);
DISPLAY_BENCH(Locate, APPEAR_AND_LOCATE_TABLES, 10);
// The two modes alternate, so that each is measured on the same program's state.
BENCHMARK_CAPTURE(OpenDetail, LLC, LLC_MODE)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(OpenDetail, SNA, SNA_MODE)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(DetailPageDown, LLC, LLC_MODE)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(DetailPageDown, SNA, SNA_MODE)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(OpenDetail, LLC_again, LLC_MODE)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(OpenDetail, SNA_again, SNA_MODE)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(DetailPageDown, LLC_again, LLC_MODE)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(DetailPageDown, SNA_again, SNA_MODE)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
TCPIP_BENCH(EnterOutput, 10);
TCPIP_BENCH(PageDown, 20);
TCPIP_BENCH(End, 20);
