// The default run on the virtual console: with no source chosen, start-up
// puts the emulated card on the machine and its driver behind the adapter
// boundary. A trace then takes the simulated traffic through the card, and
// a card that fails its set-up shows its status and the failing step in
// the trace's failure panel.
#include <gtest/gtest.h>

#include <string>

#include "adapter/adapter.h"
#include "adapter/etherlink/etherlink.h"
#include "adapter/simulated/simulated_segment.h"
#include "capture/buffer_pool.h"
#include "capture/trace_command.h"
#include "platform/interrupt_gate.h"
#include "platform/machine/etherlink_card.h"
#include "platform/machine/io_ports.h"
#include "platform/machine/vectors.h"
#include "tests/support/screen_fixture.h"

namespace {
class CardScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        WriteHelpFile(":head_doc Opening\nWelcome\n");
        SelectAdapterDriver(nullptr);
    }
    void TearDown() override {
        ScreenTest::TearDown();
        SelectAdapterDriver(nullptr);
    }
};

TEST_F(CardScreenTest, StartUpChoosesTheCardAndATraceTakesFramesThroughIt) {
    simulatedSpeedFactor = 50;
    StartOnly();
    ASSERT_FALSE(Continue(""));
    EXPECT_EQ(adapterDriver, &etherlinkDriver);
    ASSERT_FALSE(Continue("xt"));
    for (int i = 0; i < 200 && EtherlinkFramesDelivered() < 20; ++i) ASSERT_FALSE(Continue(""));
    ASSERT_FALSE(Continue("{Esc}"));
    EXPECT_GE(EtherlinkFramesDelivered(), 20u);
    EXPECT_GE(bufferPool.nextIndex, 20);
    simulatedSpeedFactor = 1;
}

// The way out puts back what the driver took: the vector it hooked gets
// the handler it displaced, the card's line is masked, and the wire's
// thread is stopped and joined.
TEST_F(CardScreenTest, ProgramEndGivesBackTheVectorAndMasksTheLine) {
    simulatedSpeedFactor = 50;
    StartOnly();
    ASSERT_FALSE(Continue(""));
    ASSERT_FALSE(Continue("xt"));
    ASSERT_FALSE(Continue("{Esc}"));
    {
        InterruptsDisabled gate;
        EXPECT_NE(GetVector(0x71), DefaultVector(0x71)) << "the driver's handler while the program runs";
        EXPECT_EQ(PortIn(0xA1) & 0x02, 0);
    }
    ASSERT_TRUE(Continue("{Esc}{Esc}"));
    EXPECT_EQ(exitStatus, 0);
    InterruptsDisabled gate;
    EXPECT_EQ(GetVector(0x71), DefaultVector(0x71));
    EXPECT_EQ(PortIn(0xA1) & 0x02, 0x02);
    EXPECT_EQ(CardControlRegister() & 0x04, 0) << "the card's interrupt is off";
    simulatedSpeedFactor = 1;
}

struct PanelCase {
    const char* name;
    void (*breakIt)();
    const char* reason;  // how the panel's second row begins
};

class CardFailurePanel : public CardScreenTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(CardFailurePanel, ShowsTheStatusAndTheStep) {
    afterStartUp = [] {
        InterruptsDisabled gate;
        GetParam().breakIt();
    };
    StartOnly();
    ASSERT_FALSE(Continue(""));
    ASSERT_FALSE(Continue("xt"));
    EXPECT_EQ(Row(10, 3, 46), "ERROR : Bad return from InitParameters call ");
    EXPECT_TRUE(RowAttr(10, 3, 46, 79));
    std::string reason = Row(11, 3, 78);
    EXPECT_EQ(reason.rfind(GetParam().reason, 0), 0u) << reason;
    ASSERT_FALSE(Continue("k"));
    EXPECT_EQ(exitStatus, -1) << "the program goes on";
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, CardFailurePanel,
    ::testing::Values(PanelCase{"NotEnabled", [] { CardSetPos2ForTests(0xD2); }, "status 0x301: no EtherLink/MC"},
                      PanelCase{"DumpDiffers", [] { CardChip()->faults.dumpDiffers = true; },
                                "status 0x303: the configuration read back"},
                      PanelCase{"AddressSetup", [] { CardChip()->faults.addressSetupFails = true; },
                                "status 0x305: setting the station address failed"}),
    [](const auto& test) { return std::string(test.param.name); });
}  // namespace
