#include "capture/status_screen.h"

#include <cstdio>
#include <cstring>

#include "adapter/source_notice.h"
#include "capture/buffer_pool.h"
#include "capture/expression_shown.h"
#include "capture/frames_received.h"
#include "filters/filter_table.h"
#include "shell/screen.h"

uint8_t traceState = TRACE_IDLE;

namespace {
// Text-mode attributes: the high digit is the background and the low digit the foreground, so 0x4F
// is white on red.
constexpr uint8_t PANEL = 0x30, LABEL = 0x70, VALUE = 0x07, BRIGHT = 0x0F, BRIGHT_ON_CYAN = 0x3F,
                  ALARM = 0x4F, STRIPE_TRACING = 0x17;
constexpr int kMaxText = 40;

// A text with one attribute per character.
struct Painted {
    char text[kMaxText + 1];
    uint8_t attributes[kMaxText];
};

Painted Plain(const char* text, uint8_t colour) {
    Painted painted{};
    std::snprintf(painted.text, sizeof painted.text, "%s", text);
    // The whole array is coloured, not just the text's length, so a caller can print a longer text
    // into it afterwards.
    std::memset(painted.attributes, colour, sizeof painted.attributes);
    return painted;
}

// A value written with an attribute string: its first ten characters in
// the value colour, the eleventh in the panel's.
Painted Value(const char* text) {
    Painted painted = Plain(text, VALUE);
    painted.attributes[10] = PANEL;
    return painted;
}

// Both texts are eleven characters long, so index 10 is the last blank, which blends into the
// panel.
Painted OnOff(bool active) {
    if (!active) return Value(" DISABLED  ");
    Painted painted = Plain("  ACTIVE   ", BRIGHT_ON_CYAN);
    painted.attributes[0] = BRIGHT;
    painted.attributes[9] = BRIGHT;
    painted.attributes[10] = PANEL;
    return painted;
}

// Five blanks and a red flag whose last character is in the panel colour.
Painted Flag(const char* words) {
    Painted painted = Plain("", PANEL);
    std::snprintf(painted.text, sizeof painted.text, "     %s", words);
    // For the 18 characters of " [ BUFFER FULL ]  " this colours 17, indices 5 to 21, and leaves
    // index 22 to the panel. The words must not be empty, or the length wraps below zero.
    std::memset(painted.attributes + 5, ALARM, std::strlen(words) - 1);
    return painted;
}

uint8_t Stripe() { return traceState == TRACE_ACTIVE ? STRIPE_TRACING : VALUE; }

void Put(const Painted& painted) { DrawAttributedText(painted.text, painted.attributes); }

// Labels are 20 characters wide, which keeps the values in one column. A null extra leaves the
// rest of the row blank.
void DrawLine(int row, uint8_t stripe, const char* label, const Painted& value, const Painted* extra) {
    GotoRowColumn(row, 2);
    SetColour(PANEL);
    WriteText("     ");
    SetColour(stripe);
    WriteText("  ");
    SetColour(LABEL);
    WriteText(label);
    Put(value);
    if (extra != nullptr) Put(*extra);
    SetColour(PANEL);
    ClearToEndOfLine();
}

void DrawShadow(int row) {
    GotoRowColumn(row, 2);
    SetColour(PANEL);
    WriteText("     ");
    SetColour(Stripe());
    WriteText("                    ");
    SetColour(LABEL);
    WriteText("           ");
    SetColour(PANEL);
    ClearToEndOfLine();
}

// Row 5, above the panel: what the source has to say, such as how far a
// damaged replay file was read, in the colour of the panel's flags.
void DrawSourceNotice() {
    constexpr size_t kWidth = 74;  // a blank either side, inside the frame
    const char* notice = SourceNotice();
    size_t length = std::strlen(notice);
    if (length == 0) return;
    if (length > kWidth) {  // cut at a blank, as words
        length = kWidth;
        while (length > 0 && notice[length] != ' ') --length;
        // No blank was found, so one long word is cut at the full width. Otherwise a last blank at
        // index 70 gives 70 characters, without the blank itself.
        if (length == 0) length = kWidth;
    }
    GotoRowColumn(5, 3);
    SetColour(ALARM);
    WriteText(" ");
    WriteChars(notice, length);
    WriteText(" ");
    SetColour(PANEL);
}

// Row 20, the last inside the frame: the capture filter expression in
// force, cut to the row with "..." where it is cut.
constexpr int kExpressionRow = 20;
void DrawExpression() {
    constexpr size_t kWidth = 62;  // from column 3, a blank either side, inside the frame
    constexpr size_t kCut = kWidth - 3;
    const char* text = ExpressionShown();
    size_t length = std::strlen(text);
    GotoRowColumn(kExpressionRow, 3);
    SetColour(LABEL);
    WriteText(" Expression ");
    SetColour(VALUE);
    WriteText(" ");
    WriteChars(text, length > kWidth ? kCut : length);
    WriteText(length > kWidth ? "... " : " ");
    SetColour(PANEL);
    ClearToEndOfLine();
}

// The format must give eleven characters for Value's colouring to fit: "%9ld  " turns 1500 into
// five blanks, the digits and two blanks.
Painted Number(const char* format, long value) {
    char text[kMaxText];
    std::snprintf(text, sizeof text, format, value);
    return Value(text);
}
}  // namespace

void DrawStatusScreen() {
    const BufferPool& pool = bufferPool;
    const char* blankLabel = "                    ";
    uint8_t stripe = Stripe();
    SetColour(PANEL);
    ClearLine(5);
    DrawSourceNotice();
    DrawLine(6, PANEL, blankLabel, Value("           "), nullptr);

    Painted tracing = Plain("  Actively Tracing Frames ", BRIGHT_ON_CYAN);
    Painted received = Plain("", VALUE);
    std::snprintf(received.text, sizeof received.text, "%9ld ", static_cast<long>(FramesReceivedShown()));
    DrawLine(7, stripe, " Frames    Received ", received, traceState == TRACE_ACTIVE ? &tracing : nullptr);
    Painted size = Plain("", VALUE);
    std::snprintf(size.text, sizeof size.text, "%9d ", pool.frameSize);
    DrawLine(8, stripe, " Frame     Size     ", size, nullptr);
    DrawLine(9, stripe, " Storage   Frames   ", Number("%9ld  ", pool.allocatedCount), nullptr);
    DrawLine(10, stripe, "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4",
             Value("\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 "), nullptr);

    Painted full = Flag(" [ BUFFER FULL ]  ");
    bool poolFull = pool.nextIndex == pool.allocatedCount && pool.wrapEnabled == 0;
    DrawLine(11, stripe, " Buffer    Wrapping ", OnOff(pool.wrapEnabled != 0), poolFull ? &full : nullptr);
    DrawLine(12, stripe, " Trace     Filters  ", OnOff(TableInUse(traceFilters)), nullptr);
    DrawLine(13, stripe, " Locate    Filters  ", OnOff(TableInUse(locateFilters)), nullptr);
    DrawLine(14, stripe, " Appear    Filters  ", OnOff(TableInUse(appearFilters)), nullptr);
    DrawLine(15, stripe, " Highlight Filters  ", OnOff(TableInUse(highlightFilters)), nullptr);
    Painted fired = Flag(" [ Fired       ]  ");
    bool startShown = startFired.load(std::memory_order_acquire) != 0 && TableInUse(startTriggers);
    DrawLine(16, stripe, " Start     Triggers ", OnOff(TableInUse(startTriggers)), startShown ? &fired : nullptr);
    bool endShown = endFired.load(std::memory_order_acquire) != 0;
    DrawLine(17, stripe, " End       Triggers ", OnOff(TableInUse(endTriggers)), endShown ? &fired : nullptr);
    DrawLine(18, stripe, blankLabel, Value("           "), nullptr);

    int shadowRow = 19;
    if (pool.framesMissed != 0) {
        DrawLine(19, stripe, " Frames    Missed   ", Number("%9ld  ", static_cast<long>(pool.framesMissed)), nullptr);
        shadowRow = 20;
    }
    // The expression keeps its row when the Frames Missed line pushes the
    // shadow down onto it.
    bool expression = ExpressionShown()[0] != '\0';
    if (!expression || shadowRow < kExpressionRow) DrawShadow(shadowRow);
    SetColour(PANEL);
    for (int row = shadowRow + 1; row <= 20; ++row) ClearLine(row);
    if (expression) DrawExpression();
}
