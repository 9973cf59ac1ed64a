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
#include "app/command_line.h"
#include "capture/buffer_pool.h"
#include "capture/trace_command.h"
#include "platform/interrupt_gate.h"
#include "platform/machine/card_faults.h"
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

// The operator's way to the same panels: --card-fault puts the fault into
// the machine that start-up makes, and every trace fails with it, the
// panel saying the status, the step and, for a card that is switched off,
// the driver's notice.
struct FaultCase {
    const char* kind;
    const char* reason;  // how the panel's second row begins
    const char* also;    // further on in the panel's rows, "" for nothing more
};

class CardFaultOption : public CardScreenTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    void TearDown() override {
        CardScreenTest::TearDown();
        ForgetCardFault();
    }
};

TEST_P(CardFaultOption, EveryTraceShowsItsPanel) {
    const FaultCase& c = GetParam();
    std::string kind = c.kind;
    char name[] = "lens", option[] = "--card-fault";
    char* argv[] = {name, option, kind.data(), nullptr};
    ASSERT_EQ(ParseCommandLine(3, argv), COMMAND_LINE_RUN);
    StartOnly();
    ASSERT_FALSE(Continue(""));
    for (int trace = 0; trace < 2; ++trace) {
        SCOPED_TRACE("trace " + std::to_string(trace));
        ASSERT_FALSE(Continue(trace == 0 ? "xt" : "t"));
        EXPECT_EQ(Row(10, 3, 46), "ERROR : Bad return from InitParameters call ");
        EXPECT_TRUE(RowAttr(10, 3, 46, 79));
        std::string reason = Row(11, 3, 78);
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        // The reason as one text: the panel breaks it into rows at blanks.
        std::string panel;
        for (int row = 11; row <= 13; ++row) {
            std::string text = Row(row, 3, 78);
            panel += text.substr(0, text.find_last_not_of(' ') + 1) + " ";
        }
        EXPECT_NE(panel.find(c.also), std::string::npos) << panel;
        ASSERT_FALSE(Continue("k"));
        EXPECT_EQ(exitStatus, -1) << "the program goes on";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CardFaultOption,
    ::testing::Values(
        FaultCase{"absent", "status 0x301: no EtherLink/MC was found in any slot (the slot search)", ""},
        FaultCase{"no-configuration", "status 0x301: no EtherLink/MC", "(the system configuration service)"},
        FaultCase{"not-enabled", "status 0x301: no EtherLink/MC", "An EtherLink/MC was found which was not enabled."},
        FaultCase{"memory", "status 0x302: the controller's set-up", "(the shared-memory test)"},
        FaultCase{"initialisation", "status 0x302: the controller's set-up", "(the controller's initialisation)"},
        FaultCase{"commands", "status 0x302: the controller's set-up", "(Configure)"},
        FaultCase{"configuration", "status 0x303: the configuration read back", "(Dump)"},
        FaultCase{"address", "status 0x305: setting the station address failed", "(Individual Address Setup)"}),
    [](const auto& test) {
        std::string name = test.param.kind;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });
}  // namespace
