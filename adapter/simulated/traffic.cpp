// The stream's clock and who speaks next. Frames come in bursts of up to
// 40, back to back at 10 Mbit/s, with idle gaps of half a millisecond to
// twelve between bursts: about 1000 frames a second on average (a fifth
// of the wire's capacity), and a trace sees many frames at once while the
// program is idle most of the time. A conversation that owes an answer usually gives it next, so a
// question and its answer tend to sit in the same burst.
#include "adapter/simulated/traffic.h"

#include "adapter/simulated/traffic_build.h"

namespace {

// Time on the wire at 10 Mbit/s: preamble, frame, FCS and the
// interframe gap, in whole microseconds.
uint32_t WireTime(uint16_t length) { return (static_cast<uint32_t>(length + 8 + 4) * 8 + 96 + 9) / 10; }

uint16_t BurstSize(SimulatedTraffic* t) {
    uint32_t roll = Below(t, 10);
    if (roll < 5) return static_cast<uint16_t>(Between(t, 1, 4));
    if (roll < 9) return static_cast<uint16_t>(Between(t, 5, 15));
    return static_cast<uint16_t>(Between(t, 16, 40));
}

uint32_t NextGap(SimulatedTraffic* t) {
    uint32_t gap = t->lastWireTime;
    if (t->burstLeft == 0) {
        t->burstLeft = BurstSize(t);
        gap += Between(t, 500, 12000);
    } else {
        gap += Below(t, 60);
    }
    --t->burstLeft;
    return gap;
}

// Links first, then the other conversations, with the share of the
// frames each one is picked for.
constexpr int kSpeakerCount = kLlcLinkCount + kTalkCount;
const uint8_t kWeights[kSpeakerCount] = {16, 16, 16, 7, 5, 14, 6, 6, 4, 7, 1};

bool Owes(const SimulatedTraffic* t, int speaker) {
    if (speaker < kLlcLinkCount) return t->links[speaker].owed != 0;
    return t->talk[speaker - kLlcLinkCount].owed != 0;
}

bool Say(SimulatedTraffic* t, int speaker, FrameWriter* w) {
    if (speaker < kLlcLinkCount) return SayLink(t, &t->links[speaker], w);
    Conversation* c = &t->talk[speaker - kLlcLinkCount];
    switch (speaker - kLlcLinkCount) {
    case kTalkNetBios: return SayNetBios(t, c, w);
    case kTalkProbe: return SayProbe(t, c, w);
    case kTalkTcpBulk: return SayTcpBulk(t, c, w);
    case kTalkTcpInteractive: return SayTcpInteractive(t, c, w);
    case kTalkUdp: return SayUdp(t, c, w);
    case kTalkArp: return SayArp(t, c, w);
    case kTalkIpx: return SayIpx(t, c, w);
    default: return SayBridge(t, c, w);
    }
}

int PickSpeaker(SimulatedTraffic* t) {
    int total = 0;
    for (uint8_t weight : kWeights) total += weight;
    int roll = static_cast<int>(Below(t, static_cast<uint32_t>(total)));
    int speaker = 0;
    while (roll >= kWeights[speaker]) roll -= kWeights[speaker++];
    return speaker;
}

// An owed answer, most of the time; otherwise whoever is picked and has
// something to say (a link that is down may keep quiet for a while).
void SayNext(SimulatedTraffic* t, FrameWriter* w) {
    if (Chance(t, 700)) {
        int start = static_cast<int>(Below(t, kSpeakerCount));
        for (int i = 0; i < kSpeakerCount; ++i) {
            int speaker = (start + i) % kSpeakerCount;
            if (Owes(t, speaker)) {
                Say(t, speaker, w);
                return;
            }
        }
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (Say(t, PickSpeaker(t), w)) return;
    }
    Say(t, kLlcLinkCount + kTalkArp, w);  // always has something to say
}

}  // namespace

void InitSimulatedTraffic(SimulatedTraffic* state, uint64_t seed) {
    *state = SimulatedTraffic{};
    state->random = seed;
    state->testerCountdown = static_cast<uint16_t>(Between(state, 20, 60));
    for (uint16_t& ident : state->ipIdent) ident = static_cast<uint16_t>(Below(state, 0x10000));
    InitLinks(state);
}

void NextSimulatedFrame(SimulatedTraffic* state, SimulatedFrame* frame) {
    state->clock += NextGap(state);
    frame->microseconds = state->clock;
    FrameWriter w{frame->bytes, 0, 0, 0, 0};
    if (--state->testerCountdown == 0) {
        state->testerCountdown = static_cast<uint16_t>(Between(state, 20, 60));
        SayTesterFrame(state, &w);
    } else {
        SayNext(state, &w);
    }
    FinishFrame(&w, frame);
    state->lastWireTime = WireTime(frame->length);
}
