// The EtherLink/MC driver on the emulated machine, from the driver's side:
// the card is found and set up through the slot registers, ports and
// window the driver uses, frames come from the wire one at a time or in
// bursts (here on the test's own thread, which plays the processor's
// interrupt input), and the tests look at what reached the receive side
// and at the card's window and registers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "adapter/etherlink/etherlink.h"
#include "platform/interrupt_gate.h"
#include "platform/machine/bios.h"
#include "platform/machine/etherlink_card.h"
#include "platform/machine/io_ports.h"
#include "platform/machine/pic.h"
#include "platform/machine/vectors.h"
#include "platform/machine/wire.h"
#include "tests/adapter/card_fixture.h"
#include "tests/adapter/pcap_test_receiver.h"

namespace {

I82586Faults& Faults() { return CardChip()->faults; }

bool InterruptWaitingNow() {
    InterruptsDisabled gate;
    return InterruptWaiting();
}

std::vector<std::vector<uint8_t>> Frames(int count, uint32_t length, uint8_t seed = 0) {
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < count; ++i) frames.push_back(TestFrame(length, static_cast<uint8_t>(seed + i)));
    return frames;
}

// The frame as the receive side must see it: padded to 60 bytes.
std::vector<uint8_t> AsReceived(std::vector<uint8_t> frame) {
    if (frame.size() < 60) frame.resize(60, 0);
    return frame;
}

class CardTest : public ::testing::Test {
protected:
    void SetUp() override { PowerOnWithCard(); }
    void Open() {
        AdapterFailure failure = SetUpCard(false);
        ASSERT_EQ(failure.status, 0) << failure.reason;
    }
};

// ---- finding the card ----

struct PosCase {
    uint8_t pos2;
    uint16_t ioBase, segment;
    uint8_t vector, irqBit;
    uint16_t maskPort;
    uint8_t pos3;  // what the set-up writes to POS byte 3
};

class PosDecoding : public ::testing::TestWithParam<PosCase> {};

TEST_P(PosDecoding, TakesItsSettingsFromPosByte2) {
    const PosCase& c = GetParam();
    PowerOnWithCard(c.pos2, 5);
    InitRequest request{};
    ASSERT_EQ(etherlinkDriver.DetectAdapter(&request), 0);
    const DriverConfig& config = EtherlinkConfig();
    EXPECT_EQ(config.ioBase, c.ioBase);
    EXPECT_EQ(config.controlPort, c.ioBase + 6);
    EXPECT_EQ(config.windowSegment, c.segment);
    EXPECT_EQ(config.vectorAddress, c.vector * 4);
    EXPECT_EQ(config.irqBit, c.irqBit);
    EXPECT_EQ(config.picUnmask, static_cast<uint8_t>(~c.irqBit));
    EXPECT_EQ(config.picMaskPort, c.maskPort);
    EXPECT_EQ(config.picCommandPort, c.maskPort - 1);
    EXPECT_EQ(CardPos(1), c.pos3);
    // The set-up that follows works at the window and ports it decoded.
    uint16_t count = 0;
    EXPECT_EQ(etherlinkDriver.InitParameters(TestUpcall, &count), 0);
    EXPECT_EQ(PortIn(static_cast<uint16_t>(c.ioBase + 6)), 0x87);
    EXPECT_EQ(WindowWord(0xFFC0, c.segment), 0xF300);
}

INSTANTIATE_TEST_SUITE_P(Pos2, PosDecoding,
                         ::testing::Values(PosCase{0xD3, 0x1300, 0xC400, 0x71, 0x02, 0xA1, 0x08},
                                           PosCase{0x01, 0x0300, 0xB400, 0x74, 0x10, 0xA1, 0x01},
                                           PosCase{0x4F, 0x3300, 0xBC00, 0x0F, 0x80, 0x21, 0x02},
                                           PosCase{0x9D, 0x2300, 0xCC00, 0x0B, 0x08, 0x21, 0x04},
                                           PosCase{0xC5, 0x2300, 0xB400, 0x71, 0x02, 0xA1, 0x08}),
                         [](const auto& test) {
                             char name[16];
                             std::snprintf(name, sizeof name, "Pos2_%02X", test.param.pos2);
                             return std::string(name);
                         });

TEST(CardDetection, ModelByteSetsTheTimeout) {
    struct {
        uint8_t model;
        uint16_t timeout;
    } cases[] = {{0xF8, 2560}, {0xFC, 1024}, {0xF8, 2560}, {0xFA, 1024}};
    for (const auto& c : cases) {
        PowerOnWithCard();
        SetBiosModel(true, c.model);
        InitRequest request{};
        ASSERT_EQ(etherlinkDriver.DetectAdapter(&request), 0);
        EXPECT_EQ(EtherlinkTimeoutCount(), c.timeout) << std::hex << int(c.model);
    }
}

TEST(CardDetection, NoConfigurationServiceNoCardOrADisabledCardIs0x301) {
    PowerOnWithCard();
    SetBiosModel(false, 0);
    AdapterFailure failure = SetUpCard(false);
    EXPECT_EQ(failure.status, 0x301);
    EXPECT_STREQ(failure.message, "ERROR : Bad return from InitParameters call ");
    EXPECT_NE(std::string(failure.reason).find("0x301"), std::string::npos) << failure.reason;

    PowerOnWithCard(0xD3, 9);  // no such slot: no card at all
    EXPECT_EQ(SetUpCard(false).status, 0x301);

    PowerOnWithCard(0xD2);  // bit 0 clear: there but not enabled
    failure = SetUpCard(false);
    EXPECT_EQ(failure.status, 0x301);
    EXPECT_NE(std::string(failure.reason).find("An EtherLink/MC was found which was not enabled."), std::string::npos)
        << failure.reason;
}

// The notice about a card that is not enabled never goes to standard
// output (under the screen it would be written over the screen): it is in
// the failure text, and on standard error only in a run without a screen.
TEST(CardDetection, NotEnabledNoticeGoesToStandardErrorOnlyWithoutTheScreen) {
    for (bool withoutScreen : {true, false}) {
        PowerOnWithCard(0xD2);
        etherlinkNoticesToStandardError = withoutScreen;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        AdapterFailure failure = SetUpCard(false);
        std::string out = ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(failure.status, 0x301);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, withoutScreen ? "\r\n\tAn EtherLink/MC was found which was not enabled.\r\n" : "");
        EXPECT_NE(std::string(failure.reason).find("not enabled"), std::string::npos);
    }
    etherlinkNoticesToStandardError = true;
}

TEST(CardDetection, AnotherAdapterIdIsNotTheCard) {
    PowerOnWithCard();
    {
        InterruptsDisabled gate;
        RemoveEtherlinkCard();
        InsertEtherlinkCard({2, 0xD3, {1, 2, 3, 4, 5, 6}, 0x6043});
    }
    EXPECT_EQ(SetUpCard(false).status, 0x301);
}

// ---- the set-up ----

TEST_F(CardTest, ReceiveAreaIsLaidOutInTheWindow) {
    Open();
    const DriverConfig& config = EtherlinkConfig();
    EXPECT_EQ(config.headRfd, 0xFBA8);
    EXPECT_EQ(config.lastRfd, 0xFF9C);
    EXPECT_EQ(config.lastRbd, 0xFB9E);
    EXPECT_EQ(WindowWord(0xFFC0), 0xF300);
    // The SCB's lists, the ISCP and the SCP where the chip looks.
    EXPECT_EQ(WindowWord(0xFFE2), 0xFFC4);
    EXPECT_EQ(WindowWord(0xFFE4), 0xFBA8);
    EXPECT_EQ(WindowWord(0xFFEE), 0);  // busy cleared by the chip
    EXPECT_EQ(WindowWord(0xFFF0), 0xFFDE);
    EXPECT_EQ(WindowWord(0xFFFC), 0xFFEE);
    // RFDs: the first with the RBD list, the last with end of list, linked back.
    EXPECT_EQ(WindowWord(0xFBA8 + 6), 0xF9AA);
    EXPECT_EQ(WindowWord(0xFBA8 + 22 + 6), 0xFFFF);
    EXPECT_EQ(WindowWord(0xFBA8 + 4), 0xFBA8 + 22);
    EXPECT_EQ(WindowWord(0xFF9C + 2), 0x8000);
    EXPECT_EQ(WindowWord(0xFF9C + 4), 0xFBA8);
    // RBDs over the buffers, the last with end of list into the terminator.
    EXPECT_EQ(WindowWord(0xF9AA + 4), 0xC000);
    EXPECT_EQ(WindowWord(0xF9AA + 10 + 4), 0xC100);
    EXPECT_EQ(WindowWord(0xF9AA + 8), 256);
    EXPECT_EQ(WindowWord(0xFB9E + 4), 0xF200);
    EXPECT_EQ(WindowWord(0xFB9E + 8), 0x8100);
    EXPECT_EQ(WindowWord(0xFB9E + 2), 0xFFB2);
    EXPECT_EQ(WindowWord(0xFFB2 + 2), 0xFFFF);
    EXPECT_EQ(WindowWord(0xFFB2 + 8), 0x8001);
    // The chip has the configuration and the station address from the PROM.
    EXPECT_EQ(0, std::memcmp(CardChip()->individualAddress, kTestStation, 6));
    EXPECT_EQ(CardChip()->configuration[8], 0x03);  // promiscuous, broadcasts disabled
    const uint8_t* address = nullptr;
    EXPECT_EQ(etherlinkDriver.WhoAmI(&address), 0);
    EXPECT_EQ(0, std::memcmp(address, kTestStation, 6));
    EXPECT_EQ(CardControlRegister(), 0x87);
    EXPECT_EQ(EtherlinkReceiveMode(), 8);
    EXPECT_EQ(PortIn(0xA1) & 0x02, 0);  // the card's line open on the slave
    EXPECT_EQ(PortIn(0x21) & 0x04, 0);  // and the cascade on the master
}

TEST_F(CardTest, SecondInitParametersRebuildsWithoutTakingTheVectorAgain) {
    InterruptHandler before = GetVector(0x71);
    Open();
    InterruptHandler hooked = GetVector(0x71);
    EXPECT_NE(hooked, before);
    for (int i = 0; i < 5; ++i) PutFrame(TestFrame(100, static_cast<uint8_t>(i)));
    EXPECT_EQ(EtherlinkConfig().headRfd, 0xFBA8 + 5 * 22);
    EXPECT_EQ(SetUpCard(true).status, 0);
    EXPECT_EQ(GetVector(0x71), hooked);
    EXPECT_EQ(EtherlinkConfig().headRfd, 0xFBA8);
    EXPECT_EQ(EtherlinkReceiveMode(), 0);
    EXPECT_FALSE(PutFrame(TestFrame(100, 9)));  // receiver off: nothing taken
    EXPECT_EQ(ReceivedFrames().size(), 5u);
    // Program end gives the vector back the handler it displaced and masks the line.
    EtherlinkShutdown();
    EXPECT_EQ(GetVector(0x71), before);
    EXPECT_EQ(PortIn(0xA1) & 0x02, 0x02);
}

struct StatusCase {
    const char* name;
    void (*breakIt)();
    uint16_t status;
    const char* step;  // in the failure text
};

class SetUpFailure : public ::testing::TestWithParam<StatusCase> {};

TEST_P(SetUpFailure, GivesItsStatusAndStep) {
    const StatusCase& c = GetParam();
    PowerOnWithCard();
    c.breakIt();
    auto started = std::chrono::steady_clock::now();
    AdapterFailure failure = SetUpCard(false);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(failure.status, c.status);
    EXPECT_STREQ(failure.message, "ERROR : Bad return from InitParameters call ");
    std::string reason = failure.reason;
    char code[8];
    std::snprintf(code, sizeof code, "0x%03X", c.status);
    EXPECT_NE(reason.find(code), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.step), std::string::npos) << reason;
    EXPECT_EQ(CardControlRegister() & 0x04, 0) << "the card's interrupt stays off";
    // A wait costs milliseconds, not seconds (generous for a loaded machine).
    EXPECT_LT(took, std::chrono::seconds(1));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, SetUpFailure,
    ::testing::Values(StatusCase{"ConfigurationService", [] { SetBiosModel(false, 0); }, 0x301, "configuration service"},
                      StatusCase{"TestWord", [] { SetCardWindowMissing(true); }, 0x302, "shared-memory test"},
                      StatusCase{"IscpBusy", [] { Faults().iscpBusyStays = true; }, 0x302, "initialisation"},
                      StatusCase{"CommandNeverEnds", [] { Faults().commandsNeverEnd = true; }, 0x302, "Configure"},
                      StatusCase{"DumpDiffers", [] { Faults().dumpDiffers = true; }, 0x303, "Dump"},
                      StatusCase{"AddressSetup", [] { Faults().addressSetupFails = true; }, 0x305,
                                 "Individual Address Setup"}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- the receive mode ----

TEST_F(CardTest, WrRxFilterRestoresTheControlRegisterOnEveryReturn) {
    Open();
    EXPECT_EQ(etherlinkDriver.WrRxFilter(8), 0);  // already set: nothing to do
    EXPECT_EQ(CardControlRegister(), 0x87);
    EXPECT_TRUE(CardReceiving());
    EXPECT_EQ(etherlinkDriver.WrRxFilter(0), 0);  // receiver off
    EXPECT_EQ(CardControlRegister(), 0x87);
    EXPECT_FALSE(CardReceiving());
    EXPECT_EQ(etherlinkDriver.WrRxFilter(0), 0);
    EXPECT_EQ(CardControlRegister(), 0x87);
    EXPECT_EQ(etherlinkDriver.WrRxFilter(0x0C), 0);  // broadcasts and promiscuous
    EXPECT_EQ(CardChip()->configuration[8], 0x01);
    EXPECT_EQ(CardControlRegister(), 0x87);
    EXPECT_TRUE(CardReceiving());
    EXPECT_EQ(etherlinkDriver.WrRxFilter(0x04), 0);
    EXPECT_EQ(CardChip()->configuration[8], 0x00);
}

TEST_F(CardTest, AFailedModeChangeIsReportedAndTriedAgain) {
    ASSERT_EQ(SetUpCard(true).status, 0);
    Faults().dumpDiffers = true;
    EXPECT_EQ(etherlinkDriver.WrRxFilter(8), 0x302);
    EXPECT_EQ(CardControlRegister(), 0x87);
    EXPECT_EQ(EtherlinkReceiveMode(), 0);
    Faults().dumpDiffers = false;
    EXPECT_EQ(etherlinkDriver.WrRxFilter(8), 0);
    EXPECT_TRUE(CardReceiving());
}

// ---- frames ----

TEST_F(CardTest, FramesArriveWholePaddedAndInOrder) {
    Open();
    std::vector<std::vector<uint8_t>> sent = {TestFrame(14, 1), TestFrame(60, 2), TestFrame(257, 3),
                                              TestFrame(1514, 4), TestFrame(512, 5)};
    for (const auto& frame : sent) EXPECT_TRUE(PutFrame(frame));
    auto frames = ReceivedFrames();
    ASSERT_EQ(frames.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(frames[i].bytes, AsReceived(sent[i])) << i;
        EXPECT_EQ(frames[i].copyStatus, 0);
        EXPECT_FALSE(frames[i].wroteBeyondCount);
    }
    EXPECT_EQ(FramesLost(), 0u);
    EXPECT_EQ(EtherlinkFramesDelivered(), sent.size());
}

TEST_F(CardTest, FrameSpanningTheLastBufferAndTheFirst) {
    Open();
    for (int i = 0; i < 50; ++i) PutFrame(TestFrame(60, static_cast<uint8_t>(i)));
    ASSERT_EQ(WindowWord(EtherlinkConfig().headRfd + 6), 0xFFFF);
    std::vector<uint8_t> spanning = TestFrame(300, 0x77);
    ASSERT_TRUE(PutFrame(spanning));
    auto frames = ReceivedFrames();
    ASSERT_EQ(frames.size(), 51u);
    EXPECT_EQ(frames.back().bytes, spanning);
    // Its first 256 bytes were in the buffer at 0xF200, the rest at 0xC000.
    EXPECT_EQ(WindowWord(0xC000), spanning[256] | spanning[257] << 8);
}

// Frames the card completed before the close, with no interrupt taken
// since, go with the receive area the close rebuilds: counted as lost.
TEST_F(CardTest, FramesTheCardStillHoldsAtTheCloseAreCountedAsLost) {
    Open();
    ASSERT_TRUE(PutFrame(TestFrame(80, 1)));
    {
        InterruptsDisabled gate;
        ASSERT_TRUE(CardReceiveFrame(TestFrame(90, 2).data(), 90, false));
        ASSERT_TRUE(CardReceiveFrame(TestFrame(100, 3).data(), 100, false));
    }
    EXPECT_EQ(SetUpCard(true).status, 0);
    EXPECT_EQ(ReceivedFrames().size(), 1u);
    EXPECT_EQ(FramesLost(), 2u);
    // Closed again, with nothing held: nothing more is counted.
    EXPECT_EQ(SetUpCard(true).status, 0);
    EXPECT_EQ(FramesLost(), 2u);
}

TEST_F(CardTest, ZeroCountCopyStatuses) {
    Open();
    ResetReceiver(0, CopyMode::ZeroWithoutFlag);
    PutFrame(TestFrame(80, 1));
    auto frames = ReceivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].copyStatus, 0x506);
    ResetReceiver(0, CopyMode::Discard);
    PutFrame(TestFrame(80, 1));
    frames = ReceivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].copyStatus, 0);
}

struct BurstCase {
    const char* name;
    int count;
    uint32_t length;
    size_t fit;  // frames the card has room for
};

class Bursts : public CardTest, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(Bursts, KeepTheFramesThatFitAndCountTheRest) {
    const BurstCase& c = GetParam();
    Open();
    auto sent = Frames(c.count, c.length);
    Burst(sent);
    auto frames = ReceivedFrames();
    ASSERT_EQ(frames.size(), c.fit);
    for (size_t i = 0; i < c.fit; ++i) EXPECT_EQ(frames[i].bytes, AsReceived(sent[i])) << i;
    EXPECT_EQ(FramesLost(), c.count - c.fit);
    // The receive unit was started again: the next frames arrive.
    Burst(Frames(3, c.length, 0x40));
    EXPECT_EQ(ReceivedFrames().size(), c.fit + 3);
    EXPECT_EQ(FramesLost(), c.count - c.fit);
}

INSTANTIATE_TEST_SUITE_P(Resources, Bursts,
                         ::testing::Values(BurstCase{"FrameDescriptors", 60, 60, 47},
                                           BurstCase{"Buffers", 30, 600, 17},  // 3 buffers each, 51 in all
                                           BurstCase{"JustEnough", 47, 256, 47},
                                           BurstCase{"BuffersRunOutMidFrame", 30, 500, 25}),
                         [](const auto& test) { return std::string(test.param.name); });

// The chip fills what buffers there are up to the end of the list and
// says in the frame's descriptor that it ran out; the driver counts the
// frame missed (not as a damaged one) and starts the receive unit again.
TEST_F(CardTest, AFrameTheBuffersCannotHoldFillsThemAndSaysSo) {
    Open();
    {
        InterruptsDisabled gate;
        for (uint8_t i = 0; i < 25; ++i) CardReceiveFrame(TestFrame(500, i).data(), 500, false);
        EXPECT_FALSE(CardReceiveFrame(TestFrame(1000, 99).data(), 1000, false));
    }
    constexpr uint16_t kRfd26 = 0xFBA8 + 25 * 22;
    EXPECT_EQ(WindowWord(kRfd26), 0x8200) << "complete, no resources";
    EXPECT_EQ(WindowWord(kRfd26 + 6), 0xFB9E) << "the last free RBD";
    EXPECT_EQ(WindowWord(0xFB9E), 0x8000 | 0x4000 | 256) << "filled, end of frame";
    EXPECT_EQ(WindowWord(0xF200), TestFrame(1000, 99)[0] | TestFrame(1000, 99)[1] << 8);
    EXPECT_EQ(WindowWord(0xFFDE) & 0x0070, 0x0020) << "receive unit out of resources";
    TakeInterrupts();
    EXPECT_EQ(ReceivedFrames().size(), 25u);
    EXPECT_EQ(FramesLost(), 1u);
    EXPECT_STREQ(EtherlinkLastDiagnostic(), "");
    EXPECT_TRUE(PutFrame(TestFrame(1000, 100)));
    ASSERT_EQ(ReceivedFrames().size(), 26u);
    EXPECT_EQ(ReceivedFrames().back().bytes, TestFrame(1000, 100));
}

TEST_F(CardTest, BadAndOverLongFramesAreSkippedAndCounted) {
    Open();
    PutFrame(TestFrame(100, 1));
    PutFrame(TestFrame(100, 2), true);  // the chip drops it and counts a CRC error
    Faults().keepBadFrames = true;
    PutFrame(TestFrame(100, 3), true);  // stored with its error bits: the driver skips it
    PutFrame(TestFrame(1515, 4));       // longer than a frame can be
    PutFrame(TestFrame(3000, 5));
    PutFrame(TestFrame(100, 6));
    auto frames = ReceivedFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].bytes, TestFrame(100, 1));
    EXPECT_EQ(frames[1].bytes, TestFrame(100, 6));
    EXPECT_EQ(FramesLost(), 4u);
    for (const auto& frame : frames) EXPECT_LE(frame.length, 1514);
}

// Every length a frame longer than 1514 bytes can have on the wire: those
// of 12,801 to 13,056 bytes take every free buffer, the longer ones more
// than there are. Each is skipped or dropped and counted, and so is the
// longest frame after it (which would run round buffers linked into a
// ring); the frames after them arrive as they were sent, and nothing is
// handed up that did not arrive.
TEST_F(CardTest, OverLongFramesOfEveryLengthLeaveTheBuffersSound) {
    Open();
    const std::vector<uint8_t> longest = TestFrame(65535, 0x5A);
    for (uint32_t length = 1515; length <= 65535; ++length) {
        ResetReceiver();
        std::vector<uint8_t> first = TestFrame(100, static_cast<uint8_t>(length));
        std::vector<uint8_t> second = TestFrame(120, static_cast<uint8_t>(length + 1));
        WirePutFrame(longest.data(), length, false);
        PutFrame(first);
        WirePutFrame(longest.data(), 65535, false);
        PutFrame(second);
        auto frames = ReceivedFrames();
        ASSERT_FALSE(frames.empty()) << length;
        ASSERT_EQ(frames.back().bytes, second) << length;
        if (frames.size() == 2) {
            ASSERT_EQ(frames[0].bytes, first) << length;
        }
        ASSERT_LE(frames.size(), 2u) << length;
        ASSERT_EQ(frames.size() + FramesLost(), 4u) << length;
    }
}

// The chip's counters stop at 0xFFFF; a counter there stands for at least
// that many frames, which are missed like any others.
struct CounterCase {
    const char* name;
    uint16_t counter;  // its offset in the SCB
    uint16_t before;
    bool damagedFrame;  // the chip counts a damaged frame on top
};

class SaturatedCounter : public CardTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(SaturatedCounter, CountsAsFramesMissed) {
    const CounterCase& c = GetParam();
    Open();
    SetWindowWord(c.counter, c.before);
    if (c.damagedFrame) {
        EXPECT_FALSE(PutFrame(TestFrame(100, 1), true));
    }
    ASSERT_TRUE(PutFrame(TestFrame(100, 2)));
    EXPECT_EQ(FramesLost(), 0xFFFFu);
    EXPECT_EQ(WindowWord(c.counter), 0) << "told once";
    ASSERT_EQ(ReceivedFrames().size(), 1u);
    PutFrame(TestFrame(100, 3));
    EXPECT_EQ(FramesLost(), 0xFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Counters, SaturatedCounter,
                         ::testing::Values(CounterCase{"CrcReachesTheTop", 0xFFE6, 0xFFFE, true},
                                           CounterCase{"CrcAtTheTop", 0xFFE6, 0xFFFF, true},
                                           CounterCase{"Alignment", 0xFFE8, 0xFFFF, false},
                                           CounterCase{"Resources", 0xFFEA, 0xFFFF, false},
                                           CounterCase{"Overruns", 0xFFEC, 0xFFFF, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(CardTest, ControllerThatStopsAnsweringIsResetWithTheLastMode) {
    Open();
    ASSERT_EQ(etherlinkDriver.WrRxFilter(0x0C), 0);
    PutFrame(TestFrame(100, 1));
    Faults().deafUntilReset = true;  // the next acknowledgement is never taken
    PutFrame(TestFrame(100, 2));
    EXPECT_EQ(EtherlinkReceiveMode(), 0x0C);
    EXPECT_EQ(CardChip()->configuration[8], 0x01);
    EXPECT_TRUE(CardReceiving());
    EXPECT_EQ(CardControlRegister(), 0x87);
    PutFrame(TestFrame(100, 3));
    auto frames = ReceivedFrames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.front().bytes, TestFrame(100, 1));
    EXPECT_EQ(frames.back().bytes, TestFrame(100, 3));
    EXPECT_FALSE(DeliveryFailed());
}

TEST_F(CardTest, StatusThatNeverClearsEndsInAReportedFailure) {
    Open();
    Faults().statusNeverClears = true;
    auto started = std::chrono::steady_clock::now();
    PutFrame(TestFrame(100, 1));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_TRUE(DeliveryFailed());
    EXPECT_EQ(CardControlRegister() & 0x84, 0) << "chip held in reset, interrupt off";
    EXPECT_FALSE(CardReceiving());
    EXPECT_NE(std::string(etherlinkDriver.LastFailure()).find("0x302"), std::string::npos);
}

// The card's line up while the SCB shows no interrupt: the handler passes
// it on, the end of interrupt lets the line ask again at once. A status
// word scribbled over is ended by a reset, the frame it hid counted
// missed; a chip that keeps its line up whatever it shows is held in
// reset with a delivery failure. Either way the processor gets out.
TEST_F(CardTest, ALineWithNoStatusToShowIsResetOnce) {
    Open();
    PutFrame(TestFrame(100, 1));
    {
        InterruptsDisabled gate;
        CardReceiveFrame(TestFrame(100, 2).data(), 100, false);
    }
    SetWindowWord(0xFFDE, 0);
    auto started = std::chrono::steady_clock::now();
    TakeInterrupts();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_FALSE(DeliveryFailed());
    EXPECT_EQ(FramesLost(), 1u);
    EXPECT_TRUE(CardReceiving());
    ASSERT_TRUE(PutFrame(TestFrame(100, 3)));
    auto frames = ReceivedFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].bytes, TestFrame(100, 3));
}

TEST_F(CardTest, ALineHeldUpWhateverTheStatusEndsInAReportedFailure) {
    Open();
    PutFrame(TestFrame(100, 1));
    Faults().interruptStuck = true;
    auto started = std::chrono::steady_clock::now();
    PutFrame(TestFrame(100, 2));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_TRUE(DeliveryFailed());
    EXPECT_EQ(CardControlRegister() & 0x84, 0) << "chip held in reset, interrupt off";
    EXPECT_FALSE(CardReceiving());
    EXPECT_EQ(ReceivedFrames().size(), 2u);
    EXPECT_FALSE(InterruptWaitingNow());
}

// ---- nonsense in the window ----

struct NonsenseCase {
    const char* name;
    void (*scribble)();
};

class Nonsense : public CardTest, public ::testing::WithParamInterface<NonsenseCase> {};

// The head RFD's frame (filled by the chip) is scribbled on before the
// handler runs; nothing it then reads leads outside the window, the frame
// is counted as lost, and the receive area works again afterwards.
TEST_P(Nonsense, NeverLeadsOutsideTheWindow) {
    Open();
    PutFrame(TestFrame(100, 1));
    {
        InterruptsDisabled gate;
        CardReceiveFrame(TestFrame(600, 2).data(), 600, false);
    }
    GetParam().scribble();
    TakeInterrupts();
    for (int i = 0; i < 60; ++i) PutFrame(TestFrame(200, static_cast<uint8_t>(10 + i)));
    auto frames = ReceivedFrames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].bytes, TestFrame(100, 1));
    for (const auto& frame : frames) {
        EXPECT_LE(frame.length, 1514);
        EXPECT_FALSE(frame.wroteBeyondCount);
    }
    EXPECT_EQ(frames.back().bytes, TestFrame(200, 69));
    EXPECT_EQ(frames.size() + FramesLost(), 62u);
}

constexpr uint16_t kSecondRfd = 0xFBA8 + 22;
constexpr uint16_t kSecondRbd = 0xF9AA + 10;  // the second frame's first RBD

INSTANTIATE_TEST_SUITE_P(
    Descriptors, Nonsense,
    ::testing::Values(NonsenseCase{"RfdLink", [] { SetWindowWord(kSecondRfd + 4, 0x1234); }},
                      NonsenseCase{"RfdLinkInsideAnRfd", [] { SetWindowWord(kSecondRfd + 4, kSecondRfd + 2); }},
                      NonsenseCase{"NoRbd", [] { SetWindowWord(kSecondRfd + 6, 0xFFFF); }},
                      NonsenseCase{"RbdOutsideTheList", [] { SetWindowWord(kSecondRfd + 6, 0xF000); }},
                      NonsenseCase{"Terminator", [] { SetWindowWord(kSecondRfd + 6, 0xFFB2); }},
                      NonsenseCase{"BufferOutsideTheBuffers", [] { SetWindowWord(kSecondRbd + 4, 0xF800); }},
                      NonsenseCase{"BufferOfAnother", [] { SetWindowWord(kSecondRbd + 4, 0xC800); }},
                      NonsenseCase{"LoopOfLinks", [] {
                          SetWindowWord(kSecondRbd, 256);  // no end of frame
                          SetWindowWord(kSecondRbd + 2, kSecondRbd);
                      }},
                      NonsenseCase{"NoEndOfFrame",
                                   [] {
                                       for (int k = 1; k < 51; ++k) SetWindowWord(static_cast<uint16_t>(0xF9AA + 10 * k), 256);
                                   }},
                      NonsenseCase{"CountTooBig", [] { SetWindowWord(kSecondRbd, 0xBFFF); }},
                      NonsenseCase{"ZeroCount", [] { SetWindowWord(kSecondRbd + 20, 0x8000); }}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- the machine's own parts ----

TEST(MachineVectors, AnUnhookedVectorEndsItsInterrupt) {
    PowerOnWithCard();
    ASSERT_EQ(SetUpCard(false).status, 0);
    EtherlinkShutdown();  // the default handler again, the line masked
    PortOut(0xA1, PortIn(0xA1) & ~0x02);  // open it, nothing hooked
    PutFrame(TestFrame(100, 1));          // raises the line; the default handler only ends it
    EXPECT_TRUE(ReceivedFrames().empty());
    PortOut(0xA0, 0x0B);                  // read the in-service register
    EXPECT_EQ(PortIn(0xA0), 0);
    PortOut(0x20, 0x0B);
    EXPECT_EQ(PortIn(0x20), 0);
}

}  // namespace
