// Live capture behind the adapter boundary, on a veth pair whose far end
// the test moves into a network namespace of its own: frames sent there
// with a packet socket arrive in order with their lengths and bytes, a
// later trace restarts delivery without the frames sent in between, frames
// the kernel had to drop are told as lost, an interface that goes down
// ends the delivery with a report through the boundary, and a missing
// permission fails the trace's set-up with libpcap's words while the
// program goes on. Into the program's own receive side, with the delivery
// thread and the tracing loop on one processor, a burst of small frames
// arrives whole and in order. The real binary, tracing on the pair in a tmux pane,
// quits in the middle of a trace with status 0 and stops a trace whose
// interface goes away with the source's reason.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <pcap/pcap.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/expression/capture_expression.h"
#include "adapter/pcap/interface_list.h"
#include "adapter/etherlink/etherlink.h"
#include "adapter/pcap/live_source.h"
#include "capture/buffer_pool.h"
#include "capture/frame_record.h"
#include "capture/receive.h"
#include "adapter/pcap/wire_feeds.h"
#include "platform/machine/etherlink_card.h"
#include "platform/machine/machine.h"
#include "platform/machine/wire.h"
#include "platform/interrupt_gate.h"
#include "tests/adapter/lens_receive_side.h"
#include "tests/adapter/pcap_test_receiver.h"
#include "tests/support/child_process.h"
#include "tests/support/tmux_session.h"

namespace {
using std::chrono::milliseconds;

constexpr milliseconds kPatience(5000);
constexpr uint16_t kTestEtherType = 0x88B5;  // reserved for local experiments
// Neither end's address: the frames are for no station on the link.
const uint8_t kDestination[6] = {0x02, 0x00, 0x5E, 0x10, 0x00, 0x02};
const uint8_t kSource[6] = {0x02, 0x00, 0x5E, 0x10, 0x00, 0x01};
constexpr unsigned kPromiscuousFlag = 0x100;  // IFF_PROMISC in the interface's flags

std::vector<uint8_t> TestFrame(uint32_t number, uint16_t length) {
    std::vector<uint8_t> frame(length);
    std::memcpy(frame.data(), kDestination, 6);
    std::memcpy(frame.data() + 6, kSource, 6);
    frame[12] = kTestEtherType >> 8;
    frame[13] = kTestEtherType & 0xFF;
    for (int i = 0; i < 4; ++i) frame[14 + i] = static_cast<uint8_t>(number >> (24 - 8 * i));
    for (size_t i = 18; i < length; ++i) frame[i] = static_cast<uint8_t>(number + i);
    return frame;
}

// The test's own frames among what arrived (the kernel may send its own).
std::vector<const ReceivedFrame*> TestFrames(const std::vector<ReceivedFrame>& frames) {
    std::vector<const ReceivedFrame*> ours;
    for (const ReceivedFrame& frame : frames)
        if (frame.bytes.size() >= 18 && std::memcmp(frame.bytes.data() + 6, kSource, 6) == 0 &&
            frame.bytes[12] == (kTestEtherType >> 8) && frame.bytes[13] == (kTestEtherType & 0xFF))
            ours.push_back(&frame);
    return ours;
}

uint32_t Number(const ReceivedFrame& frame) {
    uint32_t number = 0;
    for (int i = 0; i < 4; ++i) number = number << 8 | frame.bytes[14 + i];
    return number;
}

::testing::AssertionResult Succeeds(const std::vector<std::string>& argv) {
    ChildResult result = RunChild(argv);
    if (result.started && result.status == 0) return ::testing::AssertionSuccess();
    std::string command;
    for (const std::string& word : argv) command += word + " ";
    return ::testing::AssertionFailure() << command << "failed (" << result.status << "): " << result.err;
}

// Takes CAP_NET_RAW out of the calling thread's effective set: that thread
// then lacks the permission to capture, as an ordinary user does.
bool DropCapturePermission() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
    return syscall(SYS_capset, &header, data) == 0;
}

class LiveCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "skipped: live capture is tested on a veth pair in a network namespace of its own, "
                            "which only root may make (running as uid "
                         << geteuid() << ")";
        std::string suffix = std::to_string(getpid());
        namespace_ = "lens-pcap-" + suffix;
        near_ = "lpn" + suffix;
        far_ = "lpf" + suffix;
        ChildResult made = RunChild({"ip", "netns", "add", namespace_});
        if (!made.started) GTEST_SKIP() << "skipped: no ip command (iproute2) to make a network namespace with";
        if (made.status != 0) GTEST_SKIP() << "skipped: this machine forbids network namespaces: " << made.err;
        namespaceMade_ = true;
        ASSERT_TRUE(Succeeds({"ip", "link", "add", near_, "type", "veth", "peer", "name", far_}));
        linkMade_ = true;
        ASSERT_TRUE(Succeeds({"ip", "link", "set", far_, "netns", namespace_}));
        // IPv6 off before the links come up, so that the kernel sends no
        // frames of its own on them.
        if (std::filesystem::exists("/proc/sys/net/ipv6")) {
            std::ofstream("/proc/sys/net/ipv6/conf/" + near_ + "/disable_ipv6") << "1\n";
            ASSERT_TRUE(Succeeds({"ip", "netns", "exec", namespace_, "sh", "-c",
                             "echo 1 > /proc/sys/net/ipv6/conf/" + far_ + "/disable_ipv6"}));
        }
        ASSERT_TRUE(Succeeds({"ip", "link", "set", near_, "up"}));
        ASSERT_TRUE(Succeeds({"ip", "-n", namespace_, "link", "set", far_, "up"}));
        ASSERT_NO_FATAL_FAILURE(OpenSender());

        InstallReceiver();
        ResetReceiver();
        char message[SOURCE_MESSAGE_SIZE] = "";
        ASSERT_TRUE(SelectLiveInterface(near_.c_str(), message, sizeof message)) << message;
        SelectAdapterDriver(&liveCaptureDriver);
        chosen_ = true;
    }

    void TearDown() override {
        if (chosen_) Stop();
        if (sender_ >= 0) close(sender_);
        // Removing the namespace removes the far end, and with it the pair.
        if (linkMade_) RunChild({"ip", "link", "del", near_});
        if (namespaceMade_) {
            EXPECT_TRUE(Succeeds({"ip", "netns", "del", namespace_}));
        }
    }

    // A packet socket on the far end, made by a thread that enters the
    // namespace; the socket stays there, the process does not.
    void OpenSender() {
        std::string why;
        std::thread([this, &why] {
            int space = open(("/run/netns/" + namespace_).c_str(), O_RDONLY | O_CLOEXEC);
            if (space < 0 || setns(space, CLONE_NEWNET) != 0) {
                why = std::string("cannot enter the namespace: ") + std::strerror(errno);
                if (space >= 0) close(space);
                return;
            }
            close(space);
            int sender = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
            sockaddr_ll address{};
            address.sll_family = AF_PACKET;
            address.sll_ifindex = static_cast<int>(if_nametoindex(far_.c_str()));
            int one = 1;  // straight to the device: no queueing discipline to wait for
            if (sender < 0 || bind(sender, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                setsockopt(sender, SOL_PACKET, PACKET_QDISC_BYPASS, &one, sizeof one) != 0) {
                why = std::string("cannot open a packet socket: ") + std::strerror(errno);
                if (sender >= 0) close(sender);
                return;
            }
            sender_ = sender;
        }).join();
        ASSERT_GE(sender_, 0) << why;
    }

    void Send(uint32_t number, uint16_t length) {
        std::vector<uint8_t> frame = TestFrame(number, length);
        ASSERT_EQ(send(sender_, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()))
            << std::strerror(errno);
    }

    bool Start() { return AdapterSetUp(false, TestUpcall, &failure_); }
    void Stop() {
        AdapterFailure failure{};
        EXPECT_TRUE(AdapterSetUp(true, TestUpcall, &failure)) << failure.message;
    }

    static bool TestFramesArrived(size_t count) {
        return WaitFor([count](const std::vector<ReceivedFrame>& frames,
                               uint32_t) { return TestFrames(frames).size() >= count; },
                       kPatience);
    }

    unsigned NearFlags() const {
        std::ifstream file("/sys/class/net/" + near_ + "/flags");
        unsigned flags = 0;
        file >> std::hex >> flags;
        return flags;
    }

    std::string namespace_, near_, far_;
    bool namespaceMade_ = false, linkMade_ = false, chosen_ = false;
    int sender_ = -1;
    AdapterFailure failure_{};
};

TEST_F(LiveCaptureTest, SentFramesArriveInOrderWithTheirLengthsAndBytes) {
    const std::vector<uint16_t> lengths = {60, 18, 61, 100, 1514, 64, 1000, 60};
    ASSERT_TRUE(Start()) << failure_.message << ": " << failure_.reason;
    EXPECT_NE(NearFlags() & kPromiscuousFlag, 0u) << "the trace listens in promiscuous mode";
    for (uint32_t i = 0; i < lengths.size(); ++i) ASSERT_NO_FATAL_FAILURE(Send(i, lengths[i]));
    EXPECT_TRUE(TestFramesArrived(lengths.size()));
    Stop();

    std::vector<ReceivedFrame> frames = ReceivedFrames();
    std::vector<const ReceivedFrame*> ours = TestFrames(frames);
    ASSERT_EQ(ours.size(), lengths.size());
    for (uint32_t i = 0; i < lengths.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(ours[i]->length, lengths[i]);
        EXPECT_EQ(ours[i]->copyStatus, ADAPTER_OK);
        EXPECT_EQ(ours[i]->bytes, TestFrame(i, lengths[i]));
    }
    EXPECT_EQ(FramesLost(), 0u);
}

// The interface as the feed of the emulated card's wire (--adapter
// emulated): the frames reach the receive side through the card and its
// driver, padded to the minimum length where the card pads them.
TEST_F(LiveCaptureTest, OnTheCardsWireFramesArriveThroughTheCard) {
    const std::vector<uint16_t> lengths = {60, 18, 100, 1514, 64, 1000};
    {
        InterruptsDisabled gate;
        PowerOnMachine();
        InsertEtherlinkCard({0, 0xD3, {0x02, 0x00, 0x00, 0x4C, 0x45, 0x4D}, kCardAdapterId});
    }
    EtherlinkForgetState();
    SetLiveWireInterface(near_.c_str());
    SetWireFeed(&liveWireFeed);
    SetWireSpeed(0);
    StartWire();
    SelectAdapterDriver(&etherlinkDriver);
    ASSERT_TRUE(Start()) << failure_.message << ": " << failure_.reason;
    // The wire opens the interface on its own thread when the card's
    // receiver starts: probes go out until one comes through.
    constexpr uint32_t kProbe = 1000;
    for (uint32_t probe = kProbe; probe < kProbe + 200 && TestFrames(ReceivedFrames()).empty(); ++probe) {
        ASSERT_NO_FATAL_FAILURE(Send(probe, 60));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    size_t probes = TestFrames(ReceivedFrames()).size();
    ASSERT_GT(probes, 0u) << "the feed: " << liveWireFeed.failure();
    for (uint32_t i = 0; i < lengths.size(); ++i) ASSERT_NO_FATAL_FAILURE(Send(i, lengths[i]));
    EXPECT_TRUE(TestFramesArrived(probes + lengths.size()));
    Stop();
    StopWire();
    SetWireFeed(nullptr);

    std::vector<ReceivedFrame> frames = ReceivedFrames();
    std::vector<const ReceivedFrame*> ours;
    for (const ReceivedFrame* frame : TestFrames(frames))
        if (Number(*frame) < kProbe) ours.push_back(frame);
    ASSERT_EQ(ours.size(), lengths.size());
    for (uint32_t i = 0; i < lengths.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        std::vector<uint8_t> expected = TestFrame(i, lengths[i]);
        expected.resize(std::max<size_t>(expected.size(), 60), 0);
        EXPECT_EQ(ours[i]->length, expected.size());
        EXPECT_EQ(ours[i]->bytes, expected);
    }
    EXPECT_EQ(FramesLost(), 0u);
}

TEST_F(LiveCaptureTest, LaterTraceRestartsDeliveryWithoutTheFramesSentInBetween) {
    ASSERT_TRUE(Start()) << failure_.reason;
    for (uint32_t i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(Send(i, 60));
    EXPECT_TRUE(TestFramesArrived(4));
    Stop();
    for (uint32_t i = 100; i < 104; ++i) ASSERT_NO_FATAL_FAILURE(Send(i, 60));  // receiver off

    ResetReceiver();
    ASSERT_TRUE(Start()) << failure_.reason;
    for (uint32_t i = 200; i < 204; ++i) ASSERT_NO_FATAL_FAILURE(Send(i, 70));
    EXPECT_TRUE(WaitFor(
        [](const std::vector<ReceivedFrame>& frames, uint32_t) {
            std::vector<const ReceivedFrame*> ours = TestFrames(frames);
            return !ours.empty() && Number(*ours.back()) == 203;
        },
        kPatience));
    Stop();
    std::vector<ReceivedFrame> frames = ReceivedFrames();
    std::vector<uint32_t> numbers;
    for (const ReceivedFrame* frame : TestFrames(frames)) numbers.push_back(Number(*frame));
    EXPECT_EQ(numbers, (std::vector<uint32_t>{200, 201, 202, 203}));
}

// While the interrupt gate is held nothing is delivered, so the kernel
// buffer fills and the kernel drops; every frame sent either arrives or is
// counted as lost, and those that arrive keep their order.
// The kernel hands frames over a block at a time: on a quiet interface a
// block holding a frame or two must still come within a few milliseconds,
// not when it is full, and a trace with nothing to deliver still stops as
// soon as it is told to. The bounds are far above what either takes and
// far below what a block that waits for more frames would take.
TEST_F(LiveCaptureTest, OnAQuietInterfaceAFrameComesSoonAndTheTraceStopsAtOnce) {
    constexpr milliseconds kSoon(200);
    ASSERT_TRUE(Start()) << failure_.reason;
    for (uint32_t number = 0; number < 3; ++number) {
        SCOPED_TRACE("frame " + std::to_string(number));
        std::this_thread::sleep_for(milliseconds(50));  // the interface quiet before it
        auto sent = std::chrono::steady_clock::now();
        ASSERT_NO_FATAL_FAILURE(Send(number, 60));
        ASSERT_TRUE(TestFramesArrived(number + 1));
        std::vector<ReceivedFrame> frames = ReceivedFrames();
        EXPECT_LT(TestFrames(frames).back()->at - sent, kSoon);
    }
    std::this_thread::sleep_for(milliseconds(300));  // the capture thread waits for a block
    auto asked = std::chrono::steady_clock::now();
    Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kSoon);
}

TEST_F(LiveCaptureTest, FramesTheKernelDroppedAreToldAsLost) {
    // The 32 MiB kernel buffer holds about 21,000 frames of 1514 bytes at a
    // snapshot of the same length; twice as many overflow it.
    constexpr uint32_t kSent = 42000;
    ASSERT_TRUE(Start()) << failure_.reason;
    {
        InterruptsDisabled gate;
        for (uint32_t i = 0; i < kSent; ++i) ASSERT_NO_FATAL_FAILURE(Send(i, 1514));
    }
    EXPECT_TRUE(WaitFor(
        [](const std::vector<ReceivedFrame>& frames, uint32_t lost) {
            return TestFrames(frames).size() + lost >= kSent;
        },
        kPatience));
    Stop();
    std::vector<ReceivedFrame> frames = ReceivedFrames();
    std::vector<const ReceivedFrame*> ours = TestFrames(frames);
    EXPECT_GT(FramesLost(), 0u);
    EXPECT_EQ(ours.size() + FramesLost(), kSent);
    for (size_t i = 1; i < ours.size(); ++i) ASSERT_LT(Number(*ours[i - 1]), Number(*ours[i])) << "frame " << i;
}

// The expression runs in the kernel: the frames it rejects take no room in
// the kernel's buffer and are neither delivered nor counted as lost. While
// nothing is delivered, twice as many rejected frames are sent as the
// buffer would hold (as FramesTheKernelDroppedAreToldAsLost shows), with a
// few that pass among them; then more that pass. Every one that passes
// arrives, in order, and none is lost.
TEST_F(LiveCaptureTest, FramesTheExpressionRejectsAreNeitherReceivedNorMissed) {
    constexpr uint32_t kBurst = 42000;
    constexpr uint32_t kPassingEvery = 4000;  // in the burst
    constexpr uint32_t kAfter = 100;
    char message[256] = "";
    ASSERT_TRUE(CompileCaptureExpression("ether[14:4] & 3 = 0", message, sizeof message)) << message;
    bool started = Start();
    ForgetCaptureExpression();  // the handle keeps the program it was given
    ASSERT_TRUE(started) << failure_.reason;
    std::vector<uint32_t> passing;
    {
        InterruptsDisabled gate;
        for (uint32_t i = 0; i < kBurst; ++i) {
            bool passes = i % kPassingEvery == 0;
            if (passes) passing.push_back(4 * i);
            ASSERT_NO_FATAL_FAILURE(Send(passes ? 4 * i : 4 * i + 1, 1514));
        }
    }
    for (uint32_t i = kBurst; i < kBurst + kAfter; ++i) {
        passing.push_back(4 * i);
        ASSERT_NO_FATAL_FAILURE(Send(4 * i, 60));
    }
    size_t expected = passing.size();
    EXPECT_TRUE(WaitFor(
        [expected](const std::vector<ReceivedFrame>& frames, uint32_t lost) {
            return TestFrames(frames).size() + lost >= expected;
        },
        kPatience));
    Stop();
    std::vector<ReceivedFrame> frames = ReceivedFrames();
    std::vector<uint32_t> numbers;
    for (const ReceivedFrame* frame : TestFrames(frames)) numbers.push_back(Number(*frame));
    EXPECT_EQ(FramesLost(), 0u);
    EXPECT_EQ(numbers, passing);
}

// The capture socket reports an error once the interface goes down: the
// delivery ends, says so through the boundary, and the source's reason
// names the interface; the next trace opens the interface afresh and
// captures again.
TEST_F(LiveCaptureTest, TraceAfterTheInterfaceWentDownAndUpCapturesAgain) {
    ASSERT_TRUE(Start()) << failure_.reason;
    EXPECT_FALSE(DeliveryFailed());
    ASSERT_NO_FATAL_FAILURE(Send(1, 60));
    EXPECT_TRUE(TestFramesArrived(1));
    ASSERT_TRUE(Succeeds({"ip", "link", "set", near_, "down"}));
    EXPECT_TRUE(PollUntil([] { return DeliveryFailed(); }, kPatience)) << "the failure is reported";
    ASSERT_TRUE(Succeeds({"ip", "link", "set", near_, "up"}));
    Stop();
    EXPECT_EQ(std::string(liveCaptureDriver.LastFailure()), near_ + ": Network is down");

    ResetReceiver();
    ASSERT_TRUE(Start()) << failure_.reason;
    EXPECT_FALSE(DeliveryFailed());
    ASSERT_NO_FATAL_FAILURE(Send(2, 60));
    EXPECT_TRUE(TestFramesArrived(1));
    Stop();
    std::vector<ReceivedFrame> frames = ReceivedFrames();
    std::vector<const ReceivedFrame*> ours = TestFrames(frames);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(Number(*ours[0]), 2u);
}

TEST_F(LiveCaptureTest, MissingPermissionFailsTheSetUpWithLibpcapsTextAndALaterTraceWorks) {
    std::string libpcapKind, libpcapDetail;
    bool selected = false, started = true;
    AdapterFailure failure{};
    std::thread([&] {
        if (!DropCapturePermission()) return;
        char error[PCAP_ERRBUF_SIZE] = "";
        pcap_t* own = pcap_create(near_.c_str(), error);
        if (own != nullptr) {
            int status = pcap_activate(own);
            if (status < 0) {
                libpcapKind = pcap_statustostr(status);
                libpcapDetail = pcap_geterr(own);
            }
            pcap_close(own);
        }
        // Choosing the interface needs no permission; opening it does.
        char message[SOURCE_MESSAGE_SIZE] = "";
        selected = SelectLiveInterface(near_.c_str(), message, sizeof message);
        started = AdapterSetUp(false, TestUpcall, &failure);
    }).join();
    ASSERT_FALSE(libpcapKind.empty()) << "libpcap opened the interface without CAP_NET_RAW";
    EXPECT_TRUE(selected);
    EXPECT_FALSE(started);
    EXPECT_STREQ(failure.message, " ERROR : Bad return from WrRxFilter proc");
    EXPECT_EQ(failure.status, ADAPTER_INIT_FAILED);
    std::string reason = failure.reason;
    EXPECT_NE(reason.find(libpcapKind), std::string::npos) << reason;
    EXPECT_NE(reason.find(libpcapDetail), std::string::npos) << reason;

    ASSERT_TRUE(Start()) << failure_.reason;
    EXPECT_STREQ(liveCaptureDriver.LastFailure(), "");
    ASSERT_NO_FATAL_FAILURE(Send(7, 60));
    EXPECT_TRUE(TestFramesArrived(1));
}
// The real program tracing on the near end, in a tmux pane of 80 x 25.
class LiveProgramTest : public LiveCaptureTest {
protected:
    void SetUp() override {
        LiveCaptureTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string reason;
        if (!TmuxSession::Available(&reason)) GTEST_SKIP() << reason;
        char directory[] = "/tmp/lens-live-XXXXXX";  // no help file of its own: the one beside the binary
        ASSERT_NE(mkdtemp(directory), nullptr);
        directory_ = directory;
        PaneSpec pane;
        pane.directory = directory_;
        std::string error;
        ASSERT_TRUE(tmux_.Start(pane,
                                {"env", "-u", "LINES", "-u", "COLUMNS", "-u", "ESCDELAY", "-u", "TMUX", "-u", "SUDO_UID",
                                 "-u", "SUDO_GID", "TERM=tmux-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", LENS_BINARY, "-i", near_},
                                &error))
            << error;
        tmux_.WaitForScreen([](const PaneScreen& s) { return s.Row(23).find("Specify Frame Size") != std::string::npos; },
                            "the frame-size question");
        tmux_.SendKeys({"Enter"});
        tmux_.WaitForScreen([](const PaneScreen& s) { return s.Row(2).find("Configuration Mode") != std::string::npos; },
                            "the start-up screen");
        tmux_.SendKeys({"x", "t"});
        tmux_.WaitForScreen([](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") != std::string::npos; },
                            "the trace running");
    }

    void TearDown() override {
        LiveCaptureTest::TearDown();
        if (!directory_.empty()) std::filesystem::remove_all(directory_);
    }

    // Frames Received as row 7 of the status screen shows it.
    static long Received(const PaneScreen& screen) {
        std::string row = screen.Row(7);
        size_t at = row.find("Received");
        return at == std::string::npos ? -1 : std::strtol(row.c_str() + at + 8, nullptr, 10);
    }

    std::string directory_;
    TmuxSession tmux_;
};

// Help mode keeps the trace running under its help page, and the quit
// prompt is answered from there while the capture thread still delivers.
TEST_F(LiveProgramTest, QuitDuringATraceEndsWithStatus0) {
    for (uint32_t i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(Send(i, 60));
    tmux_.SendKeys({"?"});
    tmux_.WaitForScreen([](const PaneScreen& s) { return s.Row(2).find("Trace - capture frames") != std::string::npos; },
                        "the help page of Trace");
    for (uint32_t i = 3; i < 6; ++i) ASSERT_NO_FATAL_FAILURE(Send(i, 60));
    tmux_.SendKeys({"o", "Escape"});
    tmux_.WaitForScreen([](const PaneScreen& s) { return s.Row(24).find("<ESC> to quit") != std::string::npos; },
                        "the quit prompt");
    tmux_.SendKeys({"Escape"});
    PaneEnd end = tmux_.WaitForEnd();
    ASSERT_TRUE(end.ended) << tmux_.Capture().Dump();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.signal, 0);
}

class InterfaceGoneTest : public LiveProgramTest, public ::testing::WithParamInterface<const char*> {};

// The frames received before stay counted and held; the trace stops and
// the panel gives the source's reason, and a key goes back to the menus.
TEST_P(InterfaceGoneTest, StopsTheTraceWithTheSourcesReason) {
    for (uint32_t i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(Send(i, 60));
    PaneScreen screen = tmux_.WaitForScreen([](const PaneScreen& s) { return Received(s) >= 5; }, "5 frames received");
    long received = Received(screen);
    if (std::string(GetParam()) == "down") {
        ASSERT_TRUE(Succeeds({"ip", "link", "set", near_, "down"}));
    } else {
        ASSERT_TRUE(Succeeds({"ip", "link", "del", near_}));
    }
    screen = tmux_.WaitForScreen(
        [](const PaneScreen& s) { return s.Row(10).find("ERROR : The frame source failed") != std::string::npos; },
        "the failure panel");
    EXPECT_EQ(screen.Row(10, 3, 50), "ERROR : The frame source failed during the trace") << screen.Dump();
    EXPECT_EQ(screen.Row(11, 3, 80).rfind(near_ + ": Network is down", 0), 0u) << screen.Dump();
    EXPECT_EQ(screen.Row(7).find("Actively Tracing Frames"), std::string::npos) << screen.Dump();

    tmux_.SendKeys({"u"});
    screen = tmux_.WaitForScreen([](const PaneScreen& s) { return s.Row(10).find("ERROR") == std::string::npos; },
                                 "the status screen again");
    EXPECT_EQ(Received(screen), received) << screen.Dump();
    EXPECT_EQ(screen.Row(7).find("Actively Tracing Frames"), std::string::npos) << screen.Dump();
    EXPECT_FALSE(tmux_.Ended());
}

INSTANTIATE_TEST_SUITE_P(Ways, InterfaceGoneTest, ::testing::Values("down", "deleted"),
                         [](const ::testing::TestParamInfo<const char*>& test) { return std::string(test.param); });
// ---- Into the program's own receive side.

// Pins the calling thread to one processor it may run on, and back.
class OneProcessor {
public:
    OneProcessor() {
        sched_getaffinity(0, sizeof allowed_, &allowed_);
        for (cpu_ = 0; cpu_ < CPU_SETSIZE && !CPU_ISSET(cpu_, &allowed_); ++cpu_) {}
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu_, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneProcessor() { sched_setaffinity(0, sizeof allowed_, &allowed_); }
    bool Pinned() const { return pinned_; }
    // The processors the process had, without the pinned one when there
    // are others: for a thread that must not share it.
    cpu_set_t Others() const {
        cpu_set_t others = allowed_;
        if (CPU_COUNT(&others) > 1) CPU_CLR(cpu_, &others);
        return others;
    }

private:
    cpu_set_t allowed_;
    int cpu_ = 0;
    bool pinned_ = false;
};

class LensLiveTest : public LiveCaptureTest {
protected:
    void TearDown() override {
        LiveCaptureTest::TearDown();
        FreeLensPool();
    }
};

// The delivery thread (started from the pinned thread, so pinned with it)
// and the tracing loop share one processor while another sends a burst of
// minimum-size frames: when the ring is full the delivery thread sleeps
// until the tracing loop has taken frames, and the tracing loop does not
// spin while it sleeps, so every frame is stored, in order, with its
// length and no break.
TEST_F(LensLiveTest, BurstOfSmallFramesWithBothThreadsOnOneProcessorArrivesWhole) {
    constexpr uint32_t kBurst = 9000;
    constexpr uint16_t kFrameSize = 64;
    OneProcessor pin;
    ASSERT_TRUE(pin.Pinned());
    SetUpLensPool(kMaxFrames, kFrameSize);
    ASSERT_TRUE(AdapterSetUp(false, ReceiveUpcall, &failure_)) << failure_.reason;
    std::thread sender([this, &pin] {
        cpu_set_t others = pin.Others();
        sched_setaffinity(0, sizeof others, &others);
        for (uint32_t i = 0; i < kBurst; ++i) Send(i, 60);
    });
    bool arrived = RunLensTracingLoop([] { return LensStored() + LensMissed() >= kBurst; }, kPatience);
    sender.join();
    RunLensTracingLoop([] { return false; }, milliseconds(50));  // behind a frame of the kernel's own
    Stop();
    ASSERT_TRUE(arrived) << LensStored() << " stored, " << LensMissed() << " missed";

    EXPECT_EQ(LensMissed(), 0u);
    std::vector<uint32_t> numbers;
    for (const std::vector<uint8_t>& record : LensHeldRecords()) {
        const uint8_t* data = record.data() + REC_DATA;
        if (std::memcmp(data + 6, kSource, 6) != 0) continue;  // the kernel's own
        EXPECT_EQ(record[4] | record[5] << 8, 60);
        EXPECT_EQ(record[6] & MARK_BREAK, 0);
        uint32_t number = 0;
        for (int i = 0; i < 4; ++i) number = number << 8 | data[14 + i];
        numbers.push_back(number);
    }
    ASSERT_EQ(numbers.size(), kBurst);
    for (uint32_t i = 0; i < kBurst; ++i) ASSERT_EQ(numbers[i], i);
}
}  // namespace

namespace {
std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
}  // namespace

// lens record on the pair, as a script would run it: the frames sent while
// it captures are in its file in order, and its closing counts add up.
TEST_F(LiveCaptureTest, RecordStoresTheSentFramesAndItsCountsAddUp) {
    constexpr int kSent = 20;
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("lens-record-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    std::filesystem::path out = directory / "out.log", err = directory / "err.txt";
    pid_t pid = StartChild({LENS_BINARY, "record", "-i", near_, "-c", std::to_string(kSent), "-w", out.string()},
                           err.string());
    ASSERT_GT(pid, 0);
    // Frames sent before its trace has started are not its to keep (the
    // source drops what waited before the start): frames go on being sent,
    // a few milliseconds apart, until it has stored its count and ended.
    int status = -1;
    uint32_t sent = 0;
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        int waited = 0;
        if (waitpid(pid, &waited, WNOHANG) == pid) {
            status = WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
            break;
        }
        if ((NearFlags() & kPromiscuousFlag) != 0) {
            ASSERT_NO_FATAL_FAILURE(Send(sent, static_cast<uint16_t>(60 + sent % 100)));
            ++sent;
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
    if (status < 0) status = WaitChild(pid, 0);
    std::string messages = ReadWhole(err);
    ASSERT_EQ(status, 0) << messages;

    unsigned long long received = 0, stored = 0, missed = 0, rejected = 0, discarded = 0;
    size_t at = messages.rfind("lens record: received ");
    ASSERT_NE(at, std::string::npos) << messages;
    ASSERT_EQ(std::sscanf(messages.c_str() + at,
                          "lens record: received %llu, stored %llu, missed %llu, rejected %llu, discarded %llu",
                          &received, &stored, &missed, &rejected, &discarded),
              5)
        << messages;
    EXPECT_EQ(stored, static_cast<unsigned long long>(kSent));
    EXPECT_EQ(received, stored + missed + rejected + discarded) << messages;
    EXPECT_EQ(missed, 0u) << messages;

    // The file: 16 bytes of header, then records of 8 + 1514 bytes, the
    // test's frames in the order sent, one after the other.
    std::string file = ReadWhole(out);
    constexpr size_t kRecord = 1522;
    ASSERT_EQ(file.size(), 16 + kSent * kRecord);
    const auto* first = reinterpret_cast<const uint8_t*>(file.data() + 16);
    uint32_t number = 0;
    for (int i = 0; i < 4; ++i) number = number << 8 | first[8 + 14 + i];
    for (int i = 0; i < kSent; ++i, ++number) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const auto* record = reinterpret_cast<const uint8_t*>(file.data() + 16 + i * kRecord);
        std::vector<uint8_t> frame = TestFrame(number, static_cast<uint16_t>(60 + number % 100));
        EXPECT_EQ(record[4] | record[5] << 8, static_cast<int>(frame.size()));
        EXPECT_EQ(std::vector<uint8_t>(record + 8, record + 8 + frame.size()), frame);
    }
    std::filesystem::remove_all(directory);
}

// lens record on a quiet interface waits for frames without looking at
// them all the time, yet a signal still ends it at once, with its file.
TEST_F(LiveCaptureTest, RecordOnAQuietInterfaceStopsAtOnceOnASignal) {
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("lens-quiet-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    std::filesystem::path out = directory / "out.log", err = directory / "err.txt";
    pid_t pid = StartChild({LENS_BINARY, "record", "-i", near_, "-w", out.string()}, err.string());
    ASSERT_GT(pid, 0);
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while ((NearFlags() & kPromiscuousFlag) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(5));
    std::this_thread::sleep_for(milliseconds(300));  // long enough for every wait to be the quiet one
    // Timed to the counts' line, which the stop prints once the trace is
    // closed: the end of the process after it (a sanitizer's leak check
    // among it) is not the stop. A wait that lasted its block's whole
    // timeout (a second, as a capture tool's default) would show here.
    const std::string counts = "lens record: received 0, stored 0";
    auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(pid, SIGINT), 0);
    auto took = kPatience;
    while (std::chrono::steady_clock::now() - asked < kPatience) {
        if (ReadWhole(err).find(counts) != std::string::npos) {
            took = std::chrono::duration_cast<decltype(took)>(std::chrono::steady_clock::now() - asked);
            break;
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
    int status = WaitChild(pid, 5000);
    std::string messages = ReadWhole(err);
    EXPECT_EQ(status, 0) << messages;
    EXPECT_LT(took, milliseconds(500)) << messages;
    EXPECT_NE(messages.find(counts), std::string::npos) << messages;
    EXPECT_TRUE(std::filesystem::exists(out));
    std::filesystem::remove_all(directory);
}

// Every stored time is the kernel's stamp of its frame, cut to the
// hundredth, however long the frame waited before it was delivered.
// tcpdump, capturing the same frames on the same interface, tells the
// stamps: both sockets are given the one the kernel put on the frame.
TEST_F(LiveCaptureTest, RecordStoresEachFramesKernelStampCutToTheHundredth) {
    if (!std::filesystem::exists("/usr/bin/tcpdump") && !std::filesystem::exists("/usr/sbin/tcpdump"))
        GTEST_SKIP() << "skipped: tcpdump is needed to read the kernel's stamps (apt-get install tcpdump)";
    constexpr int kSent = 20;
    setenv("TZ", "XST-3", 1);
    tzset();
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("lens-stamps-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    std::filesystem::path out = directory / "out.log", err = directory / "err.txt";
    std::filesystem::path reference = directory / "ref.pcap", dumpErr = directory / "tcpdump.txt";
    // Not promiscuous: the interface's flag then says when lens has started.
    pid_t dump = StartChild({"tcpdump", "-i", near_, "-p", "-U", "--immediate-mode", "-w", reference.string()},
                            dumpErr.string());
    ASSERT_GT(dump, 0);
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (ReadWhole(dumpErr).find("listening on") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(5));
    pid_t pid = StartChild({LENS_BINARY, "record", "-i", near_, "-c", std::to_string(kSent), "-w", out.string()},
                           err.string());
    ASSERT_GT(pid, 0);
    int status = -1;
    uint32_t sent = 0;
    deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        int waited = 0;
        if (waitpid(pid, &waited, WNOHANG) == pid) {
            status = WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
            break;
        }
        if ((NearFlags() & kPromiscuousFlag) != 0) {
            // lens is held still for six frames: they wait in the kernel's
            // buffer and reach the pool late, with the time they arrived.
            if (sent == 5) kill(pid, SIGSTOP);
            ASSERT_NO_FATAL_FAILURE(Send(sent, 60));
            ++sent;
            if (sent == 11) {
                std::this_thread::sleep_for(milliseconds(40));
                kill(pid, SIGCONT);
            }
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    if (status < 0) status = WaitChild(pid, 0);
    std::this_thread::sleep_for(milliseconds(100));
    kill(dump, SIGINT);
    WaitChild(dump, 5000);
    ASSERT_EQ(status, 0) << ReadWhole(err);

    // The reference: each test frame's stamp by its number.
    char error[PCAP_ERRBUF_SIZE] = "";
    pcap_t* capture = pcap_open_offline(reference.c_str(), error);
    ASSERT_NE(capture, nullptr) << error << ReadWhole(dumpErr);
    std::vector<timeval> stamps(sent + 1, timeval{-1, 0});
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    while (pcap_next_ex(capture, &header, &bytes) == 1) {
        if (header->caplen < 18 || std::memcmp(bytes + 6, kSource, 6) != 0) continue;
        uint32_t number = 0;
        for (int i = 0; i < 4; ++i) number = number << 8 | bytes[14 + i];
        if (number <= sent) stamps[number] = header->ts;
    }
    pcap_close(capture);

    std::string file = ReadWhole(out);
    constexpr size_t kRecord = 1522;
    ASSERT_EQ(file.size(), 16 + kSent * kRecord);
    for (int i = 0; i < kSent; ++i) {
        const auto* record = reinterpret_cast<const uint8_t*>(file.data() + 16 + i * kRecord);
        uint32_t number = 0;
        for (int b = 0; b < 4; ++b) number = number << 8 | record[8 + 14 + b];
        SCOPED_TRACE("frame " + std::to_string(number));
        ASSERT_LE(number, sent);
        ASSERT_GE(stamps[number].tv_sec, 0) << "tcpdump saw the frame";
        time_t second = stamps[number].tv_sec;
        std::tm local{};
        localtime_r(&second, &local);
        EXPECT_EQ(record[0], local.tm_hour);
        EXPECT_EQ(record[1], local.tm_min);
        EXPECT_EQ(record[2], local.tm_sec);
        EXPECT_EQ(record[3], stamps[number].tv_usec / 10000);
    }
    std::filesystem::remove_all(directory);
}

namespace {
struct RecordCounts {
    unsigned long long received = 0, stored = 0, missed = 0, rejected = 0, discarded = 0;
};

// The closing line of lens record's messages.
::testing::AssertionResult ReadRecordCounts(const std::string& messages, RecordCounts* counts) {
    size_t at = messages.rfind("lens record: received ");
    if (at == std::string::npos) return ::testing::AssertionFailure() << "no counts in: " << messages;
    int read = std::sscanf(messages.c_str() + at,
                           "lens record: received %llu, stored %llu, missed %llu, rejected %llu, discarded %llu",
                           &counts->received, &counts->stored, &counts->missed, &counts->rejected, &counts->discarded);
    if (read != 5) return ::testing::AssertionFailure() << "counts unreadable in: " << messages;
    return ::testing::AssertionSuccess();
}

struct BacklogCase {
    const char* name;
    uint32_t sent;
    uint16_t length;
    bool overflows;  // more than the interface's kernel buffer holds: the kernel drops
};

class CardBacklogTest : public LiveCaptureTest, public ::testing::WithParamInterface<BacklogCase> {};

// lens record on the card's wire: a burst that reaches the interface while
// the recorder is held still waits in front of the card when the count
// stops the trace. Every frame of it is counted: stored, missed by the
// ring, dropped by the kernel for want of buffer (missed), or still queued
// at the stop (discarded).
TEST_P(CardBacklogTest, RecordCountsEveryFrameThatArrivedBeforeTheStop) {
    const BacklogCase& c = GetParam();
    constexpr int kStored = 1000;
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("lens-backlog-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    std::filesystem::path out = directory / "out.log", err = directory / "err.txt";
    pid_t pid = StartChild({LENS_BINARY, "record", "-i", near_, "--adapter", "emulated", "-c",
                            std::to_string(kStored), "--duration", "10", "-w", out.string()},
                           err.string());
    ASSERT_GT(pid, 0);
    // Time for its trace to start (frames before it are not its own), then
    // the whole burst while it cannot take any.
    std::this_thread::sleep_for(milliseconds(1500));
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    for (uint32_t i = 0; i < c.sent; ++i) ASSERT_NO_FATAL_FAILURE(Send(i, c.length));
    std::this_thread::sleep_for(milliseconds(100));
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    int status = WaitChild(pid, 30000);
    std::string messages = ReadWhole(err);
    ASSERT_EQ(status, 0) << messages;
    RecordCounts counts;
    ASSERT_TRUE(ReadRecordCounts(messages, &counts));
    EXPECT_EQ(counts.received, c.sent) << messages;
    EXPECT_EQ(counts.received, counts.stored + counts.missed + counts.rejected + counts.discarded) << messages;
    // The count stops the trace with most of the burst still queued. (On a
    // machine whose processors are all busy the tracing loop may get none
    // while the wire takes the burst off the kernel buffer, and the ring
    // then misses most of it, counted: the trace ends at its time, with
    // nothing left to discard.)
    EXPECT_LE(counts.stored, static_cast<unsigned long long>(kStored)) << messages;
    if (counts.stored == kStored) {
        EXPECT_GT(counts.discarded, 0u) << "the burst still queued at the stop: " << messages;
    }
    if (c.overflows) {
        EXPECT_GT(counts.missed, 0u) << "the kernel's drops: " << messages;
    }
    std::filesystem::remove_all(directory);
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, CardBacklogTest,
    ::testing::Values(BacklogCase{"SmallFramesFitTheKernelBuffer", 15000, 60, false},
                      BacklogCase{"FullFramesOverflowIt", 40000, 1514, true}),
    [](const ::testing::TestParamInfo<BacklogCase>& test) { return std::string(test.param.name); });

// Inside the pair's namespace the only links are its loopback and the far
// end, and the pseudo-devices (any, nflog) that are none: -D numbers the
// two, and -i takes either number, for the screen, for lens record straight
// from the interface and on the emulated card's wire. A name of digits
// only is an interface's name before it is a number.
class InterfaceNumberTest : public LiveCaptureTest {
protected:
    std::vector<std::string> InNamespace(std::vector<std::string> command) const {
        command.insert(command.begin(), {"ip", "netns", "exec", namespace_});
        return command;
    }

    // -D run in the namespace: each name by its number.
    std::map<std::string, std::string> Listed() const {
        ChildResult result = RunChild(InNamespace({LENS_BINARY, "-D"}));
        EXPECT_EQ(result.status, 0) << result.err;
        std::map<std::string, std::string> numbers;
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);) {
            size_t dot = line.find('.');
            EXPECT_NE(dot, std::string::npos) << line;
            if (dot == std::string::npos) continue;
            numbers[line.substr(dot + 1, line.find(' ') - dot - 1)] = line.substr(0, dot);
        }
        return numbers;
    }

    // A packet socket on the near end, from which frames reach the far one.
    void OpenNearSender() {
        nearSender_ = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
        ASSERT_GE(nearSender_, 0) << std::strerror(errno);
        sockaddr_ll address{};
        address.sll_family = AF_PACKET;
        address.sll_ifindex = static_cast<int>(if_nametoindex(near_.c_str()));
        ASSERT_EQ(bind(nearSender_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    }

    // lens record in the namespace with these options, frames sent to the
    // far end a few milliseconds apart until it has stored `count` and
    // ended: its exit status, and the numbers of the test frames in its
    // file in their order.
    int RecordInNamespace(const std::vector<std::string>& options, int count, std::vector<uint32_t>* numbers) {
        std::filesystem::path directory =
            std::filesystem::temp_directory_path() / ("lens-numbered-" + std::to_string(getpid()));
        std::filesystem::create_directories(directory);
        std::filesystem::path out = directory / "out.log", err = directory / "err.txt";
        std::vector<std::string> command = {LENS_BINARY, "record"};
        command.insert(command.end(), options.begin(), options.end());
        command.insert(command.end(), {"-c", std::to_string(count), "--duration", "10", "-w", out.string()});
        pid_t pid = StartChild(InNamespace(command), err.string());
        EXPECT_GT(pid, 0);
        int status = -1;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (uint32_t sent = 0; pid > 0 && status < 0 && std::chrono::steady_clock::now() < deadline; ++sent) {
            int waited = 0;
            if (waitpid(pid, &waited, WNOHANG) == pid) status = WIFEXITED(waited) ? WEXITSTATUS(waited) : 128;
            std::vector<uint8_t> frame = TestFrame(sent, 60);
            send(nearSender_, frame.data(), frame.size(), 0);
            std::this_thread::sleep_for(milliseconds(3));
        }
        if (pid > 0 && status < 0) status = WaitChild(pid, 0);
        std::string file = ReadWhole(out);
        constexpr size_t kHeader = 16, kRecord = 1522;
        for (size_t at = kHeader; at + kRecord <= file.size(); at += kRecord) {
            ReceivedFrame frame{};
            frame.bytes.assign(file.begin() + static_cast<long>(at + 8), file.begin() + static_cast<long>(at + 8 + 60));
            numbers->push_back(TestFrames({frame}).empty() ? ~0u : Number(frame));
        }
        EXPECT_EQ(status, 0) << ReadWhole(err);
        std::filesystem::remove_all(directory);
        return status;
    }

    void TearDown() override {
        if (nearSender_ >= 0) close(nearSender_);
        LiveCaptureTest::TearDown();
    }

    int nearSender_ = -1;
};

// Each record holds a frame sent to the far end, one after the other.
void ExpectSentInOrder(const std::vector<uint32_t>& numbers, size_t count) {
    ASSERT_EQ(numbers.size(), count);
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1) << "record " << i;
}

TEST_F(InterfaceNumberTest, MinusDNumbersTheTwoLinksAndMinusITakesTheNumbers) {
    std::map<std::string, std::string> listed = Listed();
    ASSERT_EQ(listed.size(), 2u) << "the loopback and the far end only";
    ASSERT_EQ(listed.count("lo"), 1u);
    ASSERT_EQ(listed.count(far_), 1u);
    EXPECT_EQ(std::set<std::string>({listed["lo"], listed[far_]}), std::set<std::string>({"1", "2"}));
    ASSERT_NO_FATAL_FAILURE(OpenNearSender());

    EXPECT_EQ(RunChild(InNamespace({LENS_BINARY, "-i", listed[far_], "--version"})).status, 0);
    ChildResult beyond = RunChild(InNamespace({LENS_BINARY, "-i", "3", "--version"}));
    EXPECT_EQ(beyond.status, 2);
    EXPECT_TRUE(IsOneLineMentioning(beyond.err, "no interface numbered '3'"));

    for (std::vector<std::string> options : {std::vector<std::string>{"-i", listed[far_]},
                                             {"-i" + listed[far_], "--adapter", "emulated"}}) {
        SCOPED_TRACE(options.back());
        std::vector<uint32_t> numbers;
        ASSERT_EQ(RecordInNamespace(options, 5, &numbers), 0);
        ExpectSentInOrder(numbers, 5);
    }
}

TEST_F(InterfaceNumberTest, AnInterfaceNamedWithDigitsIsTakenByItsName) {
    // The far end takes the loopback's number as its name: by number,
    // -i would capture on the loopback, where nothing is sent.
    std::string number = Listed()["lo"];
    ASSERT_FALSE(number.empty());
    ASSERT_TRUE(Succeeds({"ip", "-n", namespace_, "link", "set", far_, "down"}));
    ASSERT_TRUE(Succeeds({"ip", "-n", namespace_, "link", "set", far_, "name", number}));
    ASSERT_TRUE(Succeeds({"ip", "-n", namespace_, "link", "set", number, "up"}));
    ASSERT_EQ(Listed()["lo"], number) << "the number is still the loopback's";
    ASSERT_NO_FATAL_FAILURE(OpenNearSender());
    std::vector<uint32_t> numbers;
    ASSERT_EQ(RecordInNamespace({"-i", number}, 5, &numbers), 0);
    ExpectSentInOrder(numbers, 5);
}
}  // namespace
