// The trace command over the scripted frame source: the test delivers
// frames, as the interrupt would, while the trace polls the keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/scripted/scripted_source.h"
#include "capture/buffer_pool.h"
#include "capture/rx_ring.h"
#include "capture/status_screen.h"
#include "capture/trace_steps.h"
#include "filters/filter_table.h"
#include "platform/far_heap.h"
#include "shell/menus.h"
#include "tests/support/screen_fixture.h"

namespace {
// An 802.2 frame of `length` bytes: DSAP, SSAP 0x04, UI, and a counter
// in its payload so that frames can be told apart.
std::vector<uint8_t> LlcFrame(uint16_t length, uint8_t dsap, uint16_t number) {
    // The length must be at least 19, since bytes up to index 18 are written without a check; the
    // rest of the payload stays zero.
    std::vector<uint8_t> frame(length, 0);
    const uint8_t destination[6] = {0x40, 0x00, 0x00, 0x00, 0x00, 0x01};
    const uint8_t source[6] = {0x40, 0x00, 0x00, 0x00, 0x00, 0x02};
    std::copy(destination, destination + 6, frame.begin());
    std::copy(source, source + 6, frame.begin() + 6);
    // The length field counts what follows the 14 header bytes, high byte first: a frame of 60
    // gives 46 and one of 1514 gives 1500. Values up to 1500 mean a length in 802.3, not a type,
    // which makes this an LLC frame.
    frame[12] = static_cast<uint8_t>((length - 14) >> 8);
    frame[13] = static_cast<uint8_t>((length - 14) & 0xFF);
    frame[14] = dsap;
    frame[15] = 0x04;
    frame[16] = 0x03;
    frame[17] = static_cast<uint8_t>(number >> 8);
    frame[18] = static_cast<uint8_t>(number & 0xFF);
    return frame;
}

uint16_t NumberOf(const FrameRecord* record) {
    // Reads back the counter LlcFrame wrote, so the record must have kept at least 19 bytes of the
    // frame; the default frame size of 32 does. Number 300 is stored as 1 and 44, and 1 * 256 + 44
    // gives it back.
    const uint8_t* bytes = RecordBytes(record);
    return static_cast<uint16_t>(bytes[REC_DATA + 17] << 8 | bytes[REC_DATA + 18]);
}

class TraceTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        WriteHelpFile(":head_doc Opening\nWelcome\n");
        ClearAllFilterTables();
        // Queued frames, call counts and a scripted failure are shared between tests, so the
        // source is reset before it is selected.
        ScriptedReset();
        SelectAdapterDriver(&scriptedSourceDriver);
    }
    void TearDown() override {
        // The base fixture is taken down first, while the scripted driver is still selected, so
        // anything the program does on its way out still meets this source.
        ScreenTest::TearDown();
        ClearAllFilterTables();
        ScriptedReset();
        SelectAdapterDriver(nullptr);
    }

    // Start-up at this frame size, then the trace, paused at its first
    // key check.
    void StartTracing(const char* frameSize = "{Enter}") {
        StartOnly(frameSize);
        // Lets start-up finish allocating the pool before the menu keys are sent.
        ASSERT_FALSE(Continue(""));
        // Must come before the t: it makes the trace hand control back at a keyboard poll, and
        // without it the test could not deliver frames in between.
        PauseWhenPolled(true);
        ASSERT_FALSE(Continue("xt"));
        // A failed ASSERT in a helper only leaves the helper; the calling test runs on.
        ASSERT_EQ(traceState, TRACE_ACTIVE);
    }

    void Deliver(int count, uint8_t dsap = 0x04, uint16_t length = 60) {
        // The counter runs on through the whole test and also numbers frames that are later
        // rejected or lost, so a stored number tells which deliveries are absent.
        for (int i = 0; i < count; ++i) ScriptedQueueFrame(LlcFrame(length, dsap, nextNumber++));
        // Delivers on the test's own thread while the trace is paused, so the frames stay in the
        // ring until Drain lets the trace take them.
        ScriptedDeliver(static_cast<size_t>(count));
    }

    // Lets the trace run until its next key check.
    void Drain() { ASSERT_FALSE(Continue("")); }

    std::string Status(int row) { return Row(row, 9, 60); }

    uint16_t nextNumber = 1;
};

TEST_F(TraceTest, StoresFramesInArrivalOrderAndMarksTheLastAtTheStop) {
    StartTracing();
    EXPECT_EQ(scriptedCalls.receiveMode, RX_PROMISCUOUS);
    EXPECT_NE(Row(7, 39, 64).find("Actively Tracing Frames"), std::string::npos);
    EXPECT_EQ(Attr(7, 7), 0x17) << "the stripe is blue while tracing";
    Deliver(3);
    Drain();
    EXPECT_EQ(bufferPool.nextIndex, 3);
    ASSERT_FALSE(Continue("{Esc}"));
    EXPECT_EQ(traceState, TRACE_IDLE);
    EXPECT_EQ(scriptedCalls.receiveModeCalls, 1) << "stopping does not turn the receiver on";
    // One call opens the source for the trace and the second closes it at the stop.
    EXPECT_EQ(scriptedCalls.initialise, 2);
    EXPECT_EQ(bufferPool.heldCount, 3);
    EXPECT_EQ(bufferPool.oldestIndex, 0);
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(NumberOf(FrameTable[i]), i + 1);
        EXPECT_EQ(RecordLength(FrameTable[i]), 60);
    }
    EXPECT_EQ(FrameTable[0]->marks, 0);
    // The stop marks the last stored record, the one before nextIndex, so that frames of a later
    // trace are not read as following on directly.
    EXPECT_EQ(FrameTable[2]->marks, MARK_BREAK);
    EXPECT_EQ(Row(7, 9, 38), " Frames    Received         3 ");
    EXPECT_EQ(Row(7, 39, 64), std::string(26, ' '));
    EXPECT_EQ(FocusBar, &XecuteBar) << "Esc stops the trace; the focus stays";
    EXPECT_EQ(XecuteBar.highlightColour, 7);
    Deliver(2);
    EXPECT_EQ(scriptedCalls.receiveMode, RX_PROMISCUOUS);
    // Equal indexes mean an empty ring: the two frames just delivered were not taken in.
    EXPECT_EQ(rxRing.writeIndex.load(), rxRing.readIndex.load()) << "nothing arrives after the stop";
}

TEST_F(TraceTest, TheRingKeeps24FramesThenCountsTheLostAndMarksTheBreak) {
    StartTracing();
    Deliver(26);  // the trace is blocked in its key check
    // The ring has 25 slots and keeps one free, since equal indexes would read as empty. Frames 25
    // and 26 find no room, and their loss is noted in the slot the next accepted frame will use.
    EXPECT_EQ(rxRing.slotDropped[rxRing.writeIndex.load()], 2u);
    Drain();
    EXPECT_EQ(bufferPool.nextIndex, 24);
    Deliver(1);
    Drain();
    ASSERT_EQ(bufferPool.nextIndex, 25);
    EXPECT_EQ(NumberOf(FrameTable[24]), 27) << "frames 25 and 26 were lost";
    // Frame 27 lands in the slot that carries the count of 2, so its record gets the mark and the
    // 2 is added to framesMissed.
    EXPECT_EQ(FrameTable[24]->marks, MARK_BREAK);
    EXPECT_EQ(FrameTable[23]->marks, 0);
    EXPECT_EQ(bufferPool.framesMissed, 2u);
    ASSERT_FALSE(Continue("u"));
    Drain();
    // The 31 characters are the 20 of the label and the 11 of the value.
    EXPECT_EQ(Status(19).substr(0, 31), " Frames    Missed           2  ");
}

// The stop drops what the ring still holds; the trace's counts keep how
// many, so that every frame delivered is stored, missed, rejected or
// discarded, as lens record counts its trace.
TEST_F(TraceTest, TheStopCountsEveryFrameItDidNotStore) {
    afterStartUp = [] {
        traceFilters.entry[0].criteria = CRIT_DSAP;
        traceFilters.entry[0].dsap = 0x04;
        NoteFilterTableChanged(traceFilters);
    };
    StartTracing();
    Deliver(3);
    Deliver(5, 0xF0);
    Drain();
    Deliver(26);  // the trace is blocked in its key check: 24 wait, 2 are lost
    ASSERT_FALSE(Continue("{Esc}"));
    EXPECT_EQ(bufferPool.nextIndex, 3);
    EXPECT_EQ(lastTraceCounts.stored, 3u);
    EXPECT_EQ(lastTraceCounts.rejected, 5u);
    EXPECT_EQ(lastTraceCounts.discarded, 24u);
    EXPECT_EQ(lastTraceCounts.missed, 2u);
    EXPECT_EQ(lastTraceCounts.Received(), 34u);
}

TEST_F(TraceTest, FramesTheTraceFilterRejectsAreNeitherStoredNorMissed) {
    afterStartUp = [] {
        traceFilters.entry[0].criteria = CRIT_DSAP;
        traceFilters.entry[0].dsap = 0xF0;
        NoteFilterTableChanged(traceFilters);
    };
    StartTracing();
    // Forty frames are more than the ring's 24. As none count as missed, the filter must reject
    // them before they take a slot.
    Deliver(40, 0x04);
    Deliver(2, 0xF0);
    Drain();
    EXPECT_EQ(bufferPool.nextIndex, 2);
    EXPECT_EQ(bufferPool.framesMissed, 0u);
    EXPECT_EQ(NumberOf(FrameTable[0]), 41);
}

TEST_F(TraceTest, ALongFrameIsCutToTheFrameSizeAndKeepsItsLength) {
    StartTracing();
    Deliver(1, 0x04, 1514);
    Drain();
    ASSERT_EQ(bufferPool.nextIndex, 1);
    // The record keeps the length of the frame as it arrived, although only 32 of its bytes were
    // stored.
    EXPECT_EQ(RecordLength(FrameTable[0]), 1514);
    EXPECT_EQ(RecordBytes(FrameTable[0])[REC_DSAP], 0x04);  // the 32 bytes kept; asan guards the rest
}

TEST_F(TraceTest, WAndUGoOnTracingAndWrapStaysOn) {
    StartTracing();
    ASSERT_FALSE(Continue("w"));
    Drain();  // the trace takes its turn back after the last key it read
    EXPECT_EQ(traceState, TRACE_ACTIVE);
    // The trace itself acts on the w, turning wrapping on without ending; the menu must not run
    // Wrap a second time for the same key.
    EXPECT_EQ(bufferPool.wrapEnabled, 1);
    EXPECT_EQ(Row(11, 29, 39), "  ACTIVE   ") << "the status screen is redrawn";
    ASSERT_FALSE(Continue("u"));
    EXPECT_EQ(traceState, TRACE_ACTIVE);
    // With pausing off, the trace reads the Esc and runs through to its stop instead of handing
    // control back at the next poll.
    PauseWhenPolled(false);
    ASSERT_FALSE(Continue("{Esc}"));
    EXPECT_EQ(traceState, TRACE_IDLE);
    EXPECT_EQ(bufferPool.wrapEnabled, 1) << "the w used by the trace does not run Wrap afterwards";
}

// A key sequence that must end a running trace, with the text shown if it does not.
struct StoppingKey {
    const char* keys;
    const char* what;
};

class TraceStopTest : public TraceTest, public ::testing::WithParamInterface<StoppingKey> {};

TEST_P(TraceStopTest, KeysThatTakeTheFocusOrTheItemStopIt) {
    StartTracing();
    PauseWhenPolled(false);
    ASSERT_FALSE(Continue(GetParam().keys));
    EXPECT_EQ(traceState, TRACE_IDLE) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Keys, TraceStopTest,
                         ::testing::Values(StoppingKey{"{Esc}", "Esc"}, StoppingKey{"b", "another item"},
                                           StoppingKey{"{Right}", "an arrow"}, StoppingKey{"c", "a top letter"},
                                           StoppingKey{"?", "help mode"}));

// A source that keeps the ring full leaves the loop no idle pass: the keys
// are still read, at the busy redraw.
TEST_F(TraceTest, AKeyStopsATraceWhoseSourceNeverPauses) {
    ScriptedQueueFrame(LlcFrame(60, 0x04, 1));
    scriptedEndless = true;
    StartOnly("{Enter}");
    ASSERT_FALSE(Continue(""));
    bufferPool.wrapEnabled = 1;  // else the full pool would end the trace
    PauseWhenPolled(true);
    ASSERT_FALSE(Continue("xt"));
    ASSERT_EQ(traceState, TRACE_ACTIVE);
    EXPECT_GT(bufferPool.earlierPasses, 0u) << "the pool wrapped under the stream before the keys were read";
    PauseWhenPolled(false);
    ASSERT_FALSE(Continue("{Esc}"));
    EXPECT_EQ(traceState, TRACE_IDLE);
}

TEST_F(TraceTest, ATraceWithoutTrafficMarksTheRecordBeforeTheNextIndex) {
    StartTracing();
    PauseWhenPolled(false);
    ASSERT_FALSE(Continue("{Esc}"));
    EXPECT_EQ(bufferPool.heldCount, 0);
    // With nextIndex at 0 the record before it is the last of the pool, so the index wraps to
    // allocatedCount - 1 and not to -1. Only the break bit is compared, because no frame ever
    // filled this record.
    EXPECT_EQ(FrameTable[bufferPool.allocatedCount - 1]->marks & MARK_BREAK, MARK_BREAK);
}

TEST_F(TraceTest, TheStartTriggerStoresNothingBeforeItsFrame) {
    afterStartUp = [] {
        startTriggers.entry[0].criteria = CRIT_DSAP;
        startTriggers.entry[0].dsap = 0xE0;
        NoteFilterTableChanged(startTriggers);
    };
    StartTracing();
    Deliver(5, 0x04);
    Deliver(1, 0xE0);
    Deliver(2, 0x04);
    Drain();
    // Frames 1 to 5 come before the trigger and are dropped; frame 6 fires it and is stored
    // itself, followed by 7 and 8, which makes three.
    EXPECT_EQ(bufferPool.nextIndex, 3);
    EXPECT_EQ(NumberOf(FrameTable[0]), 6);
    EXPECT_EQ(startFired.load(), 1);
}

// The trace is held in its key check while the frames arrive, so that all
// of them wait in the ring when the trigger fires, as at a replay's top
// speed: those before it and its own are stored, nothing after it is kept
// (not even counted as missed while the ring is full).
TEST_F(TraceTest, TheEndTriggerStoresWhatCameBeforeItAndItsOwnFrame) {
    afterStartUp = [] {
        endTriggers.entry[0].criteria = CRIT_DSAP;
        endTriggers.entry[0].dsap = 0xE0;
        NoteFilterTableChanged(endTriggers);
    };
    StartTracing();
    Deliver(2, 0x04);
    Drain();
    Deliver(5, 0x04);
    Deliver(1, 0xE0);
    Deliver(30, 0x04);
    EXPECT_EQ(rxRing.slotDropped[rxRing.writeIndex.load()], 0u) << "after the trigger nothing waits for room";
    PauseWhenPolled(false);
    Drain();
    EXPECT_EQ(traceState, TRACE_IDLE);
    EXPECT_EQ(endFired.load(), 1);
    ASSERT_EQ(bufferPool.heldCount, 8);
    for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(NumberOf(FrameTable[i]), i + 1) << i;
    EXPECT_EQ(RecordData(FrameTable[7])[14], 0xE0) << "the trigger's frame is the last stored";
    EXPECT_EQ(FrameTable[7]->marks, MARK_BREAK);
    EXPECT_EQ(bufferPool.framesMissed, 0u);
    EXPECT_EQ(Row(7, 9, 38), " Frames    Received         8 ");
}

class SmallPoolTraceTest : public TraceTest {
protected:
    void SetUp() override {
        TraceTest::SetUp();
        // Set after the base set-up but before StartTracing, since the pool is sized while the
        // program starts.
        SetFarHeapBudget(32768);  // 26 records of frame size 32
    }
    // Fills the pool by a first trace.
    void FillThePool() {
        StartTracing();
        ASSERT_EQ(bufferPool.allocatedCount, 26);
        // Given in two parts because the ring holds only 24 frames; 30 at once would lose some.
        // The first 20 are stored, then 6 of the next 10 fill the pool of 26.
        Deliver(20);
        Drain();
        Deliver(10);
        PauseWhenPolled(false);
        Drain();
        ASSERT_EQ(traceState, TRACE_IDLE) << "a full pool with wrapping off stops the trace";
        ASSERT_EQ(bufferPool.nextIndex, 26);
        EXPECT_EQ(FrameTable[25]->marks, MARK_BREAK);
        EXPECT_NE(Row(11, 40, 62).find("[ BUFFER FULL ]"), std::string::npos);
    }
};

TEST_F(SmallPoolTraceTest, AFullPoolAsksAndAnotherKeyLeavesItAlone) {
    FillThePool();
    // The focus is still on the Xecute bar after the trace, so t alone starts the next one.
    ASSERT_FALSE(Continue("t"));
    EXPECT_NE(Row(10, 2, 79).find("BUFFER POOL FULL !!"), std::string::npos);
    EXPECT_EQ(Row(13, 3, 42), "To trace frames specify Wrap or Bufclear");
    EXPECT_EQ(Row(16, 3, 33), "<Enter> to Bufclear and trace  ");
    ASSERT_FALSE(Continue("n"));
    EXPECT_EQ(traceState, TRACE_IDLE);
    EXPECT_EQ(bufferPool.nextIndex, 26);
    // Still the one call from the first trace: declining leaves the source unopened.
    EXPECT_EQ(scriptedCalls.receiveModeCalls, 1);
}

TEST_F(SmallPoolTraceTest, EnterAtTheFullPoolEmptiesItAndTraces) {
    FillThePool();
    PauseWhenPolled(true);
    ASSERT_FALSE(Continue("t{Enter}"));
    EXPECT_EQ(traceState, TRACE_ACTIVE);
    EXPECT_EQ(bufferPool.nextIndex, 0);
    EXPECT_EQ(bufferPool.earlierPasses, 0u);
    Deliver(2);
    Drain();
    // The first trace used the numbers 1 to 30, so the first frame of the new one is 31, even
    // though not all 30 were stored.
    EXPECT_EQ(NumberOf(FrameTable[0]), 31);
}

TEST_F(SmallPoolTraceTest, WithWrappingOnAFullPoolGoesOnCounting) {
    FillThePool();
    PauseWhenPolled(true);
    ASSERT_FALSE(Continue("wt"));
    EXPECT_EQ(traceState, TRACE_ACTIVE);
    // Starting on a full pool with wrapping on moves the 26 frames into earlierPasses and begins
    // again at record 0, so the received line later shows 26 + 3 = 29.
    EXPECT_EQ(bufferPool.earlierPasses, 26u);
    Deliver(3);
    Drain();
    EXPECT_EQ(bufferPool.nextIndex, 3);
    ASSERT_FALSE(Continue("u"));
    Drain();
    EXPECT_EQ(Row(7, 29, 38), "       29 ");
    PauseWhenPolled(false);
    ASSERT_FALSE(Continue("{Esc}"));
    // Three new frames replaced records 0 to 2, so the oldest one left is record 3 and the pool
    // still holds all 26.
    EXPECT_EQ(bufferPool.oldestIndex, 3);
    EXPECT_EQ(bufferPool.heldCount, 26);
}

TEST_F(SmallPoolTraceTest, ATraceWrapsWhenThePoolFillsWithWrappingOn) {
    afterStartUp = [] { bufferPool.wrapEnabled = 1; };
    StartTracing();
    Deliver(20);
    Drain();
    Deliver(10);
    Drain();
    EXPECT_EQ(traceState, TRACE_ACTIVE);
    // 30 frames in 26 records: the last four go into records 0 to 3, so record 3 now holds frame
    // 30 in place of frame 4.
    EXPECT_EQ(bufferPool.nextIndex, 4);
    EXPECT_FALSE(bufferPool.notWrapped);
    EXPECT_EQ(NumberOf(FrameTable[3]), 30);
}

// A help page opened with ? during a trace waits for its paging keys inside
// the trace while the source goes on delivering: the ring fills and counts
// what it loses, and the trace then stops without taking any of it. The
// next trace is charged with none of those losses.
TEST_F(TraceTest, FramesLostUnderAHelpPageAreNotChargedToTheNextTrace) {
    std::string topic = ":head_doc Opening\nWelcome\n:x.t. Trace - capture frames\n";
    // Enough lines to make the page wait for its paging keys, which keeps the trace from emptying
    // the ring.
    for (int line = 1; line <= 20; ++line) topic += "Line " + std::to_string(line) + " of the topic\n";
    WriteHelpFile(topic);
    StartTracing();
    Deliver(1);  // the ring moves on by one, so that its losses fall on slot 0
    Drain();
    ASSERT_FALSE(Continue("?"));
    ASSERT_EQ(Row(5, 2, 23), "Line 1 of the topic   ") << "the help page waits for its keys";
    ASSERT_EQ(traceState, TRACE_ACTIVE);
    Deliver(30);
    // After one frame the ring stands at slot 1. The next 24 fill slots 1 to 24 and the write
    // index wraps to 0, where the 6 losses are counted.
    ASSERT_EQ(rxRing.slotDropped[0], 6u) << "24 frames wait in the ring, 6 were lost";
    ASSERT_FALSE(Continue("{Esc}"));
    ASSERT_EQ(traceState, TRACE_IDLE) << "help mode took the executing colour away";
    EXPECT_EQ(bufferPool.nextIndex, 1) << "the frames that waited are discarded";

    // The ? leaves help mode first, so that x and t act as commands again and do not ask for help.
    ASSERT_FALSE(Continue("?xt"));
    ASSERT_EQ(traceState, TRACE_ACTIVE);
    Deliver(3);
    Drain();
    ASSERT_EQ(bufferPool.nextIndex, 4);
    // Starts at 1 because the stop of the first trace marked record 0. Had the count of 6 stayed
    // in slot 0, a frame later stored there would carry the mark and add 6 to framesMissed.
    for (uint16_t i = 1; i < 4; ++i) EXPECT_EQ(FrameTable[i]->marks, 0) << "frame " << i << " follows no loss";
    EXPECT_EQ(bufferPool.framesMissed, 0u);
    ASSERT_FALSE(Continue("u"));
    Drain();
    EXPECT_EQ(Row(19).find("Missed"), std::string::npos) << Row(19);
}

// The source ends its delivery on an error of its own (its interface went
// away): the trace takes what was delivered, stops, and shows the panel
// with the source's reason; the frames stay and the program goes on.
TEST_F(TraceTest, ASourceThatFailsDuringTheTraceStopsItAndShowsItsReason) {
    StartTracing();
    Deliver(3);
    // Comes after the three frames are delivered, so the trace must still take them from the ring
    // before it stops for the failure.
    ScriptedFailDelivery("lpn7: Network is down");
    Drain();
    EXPECT_EQ(traceState, TRACE_IDLE);
    EXPECT_EQ(Row(10, 3, 50), "ERROR : The frame source failed during the trace");
    EXPECT_TRUE(RowAttr(10, 3, 50, 79));
    EXPECT_EQ(Row(11, 3, 23), "lpn7: Network is down");
    EXPECT_EQ(bufferPool.heldCount, 3);
    EXPECT_EQ(NumberOf(FrameTable[2]), 3);
    EXPECT_EQ(FrameTable[2]->marks, MARK_BREAK);
    EXPECT_EQ(scriptedCalls.initialise, 2) << "the source is closed as after any trace";
    PauseWhenPolled(false);
    // The error panel waits for a key; any key closes it and brings the status screen back.
    ASSERT_FALSE(Continue("k"));
    EXPECT_EQ(exitStatus, -1) << "the program goes on";
    EXPECT_EQ(Row(7, 9, 38), " Frames    Received         3 ");

    // The next trace starts afresh.
    scriptedFailureText = "";
    PauseWhenPolled(true);
    ASSERT_FALSE(Continue("t"));
    EXPECT_EQ(traceState, TRACE_ACTIVE);
    Deliver(1);
    Drain();
    EXPECT_EQ(traceState, TRACE_ACTIVE);
    // The new trace adds to the pool instead of clearing it: the three frames kept and one more.
    EXPECT_EQ(bufferPool.nextIndex, 4);
}

TEST_F(TraceTest, AFailingSourceIsShownAndLeavesThePoolAsItWas) {
    afterStartUp = [] {
        // Makes the pool look full so that the trace asks first and Enter runs Bufclear before the
        // source is opened.
        bufferPool.nextIndex = bufferPool.allocatedCount;
        startFired.store(1);
    };
    StartOnly();
    ASSERT_FALSE(Continue(""));
    // Set after start-up and before the trace, so that only turning the receiver on fails.
    scriptedReceiveModeStatus = ADAPTER_INIT_FAILED;
    scriptedFailureText = "socket: Operation not permitted";
    ASSERT_FALSE(Continue("xt{Enter}"));
    EXPECT_EQ(Row(10, 3, 42), " ERROR : Bad return from WrRxFilter proc");
    EXPECT_TRUE(RowAttr(10, 3, 42, 79));
    EXPECT_EQ(Row(11, 3, 33), "socket: Operation not permitted");
    EXPECT_EQ(traceState, TRACE_IDLE);
    EXPECT_EQ(bufferPool.nextIndex, bufferPool.allocatedCount) << "the Bufclear of the full-pool answer is undone";
    // The fired mark is put back together with the pool: a trace that never began must leave no
    // sign on the status screen.
    EXPECT_EQ(startFired.load(), 1);
    ASSERT_FALSE(Continue("k"));
    EXPECT_EQ(exitStatus, -1) << "the program goes on";
    EXPECT_NE(Row(11, 40, 62).find("[ BUFFER FULL ]"), std::string::npos);
}
}  // namespace
