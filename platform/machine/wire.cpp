#include "platform/machine/wire.h"

#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/exit.h"
#include "platform/interrupt_gate.h"
#include "platform/machine/etherlink_card.h"
#include "platform/machine/pic.h"

void (*wireFeedReport)(const char* text) = nullptr;

namespace {
using Clock = std::chrono::steady_clock;

void ReportFeed(const char* text) {
    if (wireFeedReport != nullptr) wireFeedReport(text);
}

// The feed's own words for why it stopped, "" when it simply ended.
void ReportFeedFailure(const WireFeed* feed) {
    const char* why = feed != nullptr && feed->failure != nullptr ? feed->failure() : "";
    if (why[0] != '\0') ReportFeed(why);
}

// Never destroyed: a program that ends in the middle of a trace must not
// meet a destroyed lock on its way out. Lock order: the interrupt gate
// before `lock`, never the other way.
struct Wire {
    std::mutex lock;
    std::condition_variable wake;
    std::thread* thread = nullptr;
    bool stopRequested = false;  // under lock
    std::atomic<bool> stopping{false};  // the same, for the processor between handlers
    bool receiverOn = false;     // under lock: the card's receiver as it last said
    uint64_t starts = 0;         // under lock: how often it started
    uint64_t stops = 0;          // under lock: how often the program stopped it
    uint64_t stopsSettled = 0;   // under lock: the stops the thread has dealt with
    WireBacklog backlog{};       // under lock: the feed's, at the last stop settled
    bool interruptWaiting = false;  // under lock
    const WireFeed* feed = nullptr;
    double speed = 1.0;
    bool exitHookSet = false;
    // Raised with every change the thread must see (a stop, a start or
    // stop of the receiver, an interrupt to take), so that a wire that
    // runs flat out looks at the lock only when something changed.
    std::atomic<bool> attention{false};
    // Readable while `attention` is raised, for a feed that waits in poll().
    int attentionFd = -1;
    WireCounts counts{};         // under the gate
    uint64_t afterStop = 0;      // under the gate: frames that met a receiver already stopped
    bool feedEnded = false;      // under the gate
};

Wire& wire() {
    static Wire& w = *new Wire;
    return w;
}

// Raises the flag and makes the descriptor readable: a feed waiting for
// its interface wakes at once.
void RaiseAttention(Wire& w) {
    w.attention.store(true, std::memory_order_release);
    uint64_t one = 1;
    ssize_t written = w.attentionFd >= 0 ? write(w.attentionFd, &one, sizeof one) : 0;
    (void)written;  // a counter this far from its limit takes the write
}

// The thread has seen the change: the descriptor is quiet again.
void LowerAttention(Wire& w) {
    w.attention.store(false, std::memory_order_relaxed);
    uint64_t count;
    ssize_t read = w.attentionFd >= 0 ? ::read(w.attentionFd, &count, sizeof count) : 0;
    (void)read;  // nothing to read is a quiet descriptor already
}

// Set on the wire's thread, which takes the interrupts it raises itself
// right after it let go of the gate.
thread_local bool onWireThread = false;

// The card tells of its receiver with the gate held.
void ReceiverChanged() {
    Wire& w = wire();
    bool on = CardReceiving();
    std::lock_guard<std::mutex> hold(w.lock);
    // A receiver the handler restarted (the driver's recovery, on the
    // wire's own thread) goes on with the traffic where it was; a start
    // from the program (a trace) starts the feed from its beginning.
    if (on && !w.receiverOn && !onWireThread) ++w.starts;
    if (!on && w.receiverOn && !onWireThread) ++w.stops;
    w.receiverOn = on;
    RaiseAttention(w);
    w.wake.notify_all();
}

void InterruptRequested() {
    if (onWireThread) return;
    Wire& w = wire();
    std::lock_guard<std::mutex> hold(w.lock);
    w.interruptWaiting = true;
    RaiseAttention(w);
    w.wake.notify_all();
}

// The wire's thread, playing the processor, leaves a storm of interrupts
// when it is told to stop.
bool StopSeen() { return onWireThread && wire().stopping.load(std::memory_order_acquire); }

// Gives one frame to the card as the wire does, with the gate held for
// the card; true when the card's line now asks for the processor.
bool GiveToCard(const uint8_t* bytes, uint32_t length, bool crcError, bool* stored) {
    InterruptsDisabled gate;
    Wire& w = wire();
    ++w.counts.offered;
    // The thread has not yet seen the stop: the frame had waited for the
    // wire before it, and counts with the feed's backlog.
    if (!CardReceiving()) ++w.afterStop;
    *stored = CardReceiveFrame(bytes, length, crcError);
    if (!*stored) ++w.counts.refused;
    return InterruptWaiting();
}

// One frame, then at once the interrupts it raised, after the gate was let
// go: the stepping tests' wire.
bool Offer(const uint8_t* bytes, uint32_t length, bool crcError) {
    bool stored;
    GiveToCard(bytes, length, crcError, &stored);
    TakeInterrupts(StopSeen);
    return stored;
}

enum class Wait { Due, Interrupt, Restart, Stop };

// Sleeps until `due` (or indefinitely while the receiver is off), waking
// for an interrupt to take, a new start or a stop of the receiver, or the
// thread's stop.
Wait WaitFor(Clock::time_point due, bool untimed, uint64_t start) {
    Wire& w = wire();
    std::unique_lock<std::mutex> hold(w.lock);
    auto woken = [&] {
        return w.stopRequested || w.interruptWaiting || w.starts != start || w.stops != w.stopsSettled ||
               (!untimed && !w.receiverOn);
    };
    if (untimed) w.wake.wait(hold, woken);
    else w.wake.wait_until(hold, due, woken);
    LowerAttention(w);
    if (w.stopRequested) return Wait::Stop;
    bool restart = w.starts != start || !w.receiverOn || w.stops != w.stopsSettled;
    if (w.interruptWaiting) {
        w.interruptWaiting = false;
        // A start or stop that came with the interrupt is looked at on the
        // next pass: without the raised flag a wire running flat out would
        // go on with the old run, the stop unseen.
        if (restart) RaiseAttention(w);
        return Wait::Interrupt;
    }
    return restart ? Wait::Restart : Wait::Due;
}

struct Run {
    uint64_t start = 0;  // which start of the receiver this run belongs to
    Clock::time_point base;
    bool running = false;
    bool ended = false;
    double speed = 1.0;
};

// A stop of the receiver ends the run: what the feed still holds belongs
// to the trace that stopped, which counts it (WireBacklogAtStop).
void SettleStop(uint64_t stops) {
    Wire& w = wire();
    WireBacklog backlog{};
    if (w.feed != nullptr && w.feed->stopped != nullptr) backlog = w.feed->stopped();
    {
        InterruptsDisabled gate;
        backlog.queued += w.afterStop;
        w.afterStop = 0;
    }
    std::lock_guard<std::mutex> hold(w.lock);
    w.backlog = backlog;
    w.stopsSettled = stops;
    w.wake.notify_all();
}

// A new run of the feed at the receiver's new start; first the stop that
// came before it, even when the receiver started again before the thread
// looked.
void BeginRun(Run& run) {
    Wire& w = wire();
    uint64_t stops = 0;
    bool stopped = false;
    {
        std::lock_guard<std::mutex> hold(w.lock);
        run.start = w.starts;
        run.running = w.receiverOn;
        run.speed = w.speed;
        stops = w.stops;
        stopped = w.stops != w.stopsSettled;
    }
    if (stopped) SettleStop(stops);
    run.ended = false;
    run.base = Clock::now();
    if (run.running) {
        ReportFeed("");
        if (w.feed == nullptr || !w.feed->start()) {
            run.ended = true;
            ReportFeedFailure(w.feed);
        }
    }
    InterruptsDisabled gate;
    w.feedEnded = run.ended;
}

Clock::time_point DueTime(const Run& run, uint64_t microseconds) {
    if (run.speed <= 0) return run.base;
    std::chrono::duration<double, std::micro> offset(static_cast<double>(microseconds) / run.speed);
    return run.base + std::chrono::duration_cast<Clock::duration>(offset);
}

// A frame due within this time is waited for on the processor: a sleep
// wakes late (a few microseconds at the wire thread's finest timer slack,
// more on a busy machine), and the frames due meanwhile would then reach
// the card in one burst, faster than the segment's pace. Until the window
// the wire sleeps, so a paced segment costs the processor little more
// than the window per frame.
constexpr auto kSpinWindow = std::chrono::microseconds(30);

// True when `due` came; false at once for a frame due later than the
// window, or when something needs the wire's attention meanwhile.
bool SpinUntil(Clock::time_point due) {
    Wire& w = wire();
    Clock::time_point now = Clock::now();
    if (due - now > kSpinWindow) return false;
    while (now < due) {
        if (w.attention.load(std::memory_order_acquire)) return false;
        now = Clock::now();
    }
    return true;
}

// The processor answers the card's line this long after the frame that
// raised it arrived, in the segment's time: a machine of the card's day
// finishes what it was doing with interrupts off and enters the handler
// only then. Frames that reach the card meanwhile wait in its memory with
// the first, and the handler takes them together, as many as the card's
// descriptors and buffers held; so do the frames that arrived while the
// processor last served the card (it was busy for as long as that took).
// A wire at top speed has no time of its own: there the processor answers
// every frame at once.
constexpr double kAnswerMicroseconds = 100;
// A slowed wire answers no later than this after the frame, in real time.
constexpr auto kLongestLatency = std::chrono::microseconds(100);

struct Answer {
    bool pending = false;
    Clock::time_point at;      // when the processor answers
    Clock::duration busy{};    // how long it last took to serve the card
};

Clock::duration Latency(const Run& run) {
    if (run.speed <= 0) return Clock::duration::zero();
    std::chrono::duration<double, std::micro> latency(kAnswerMicroseconds / run.speed);
    auto real = std::chrono::duration_cast<Clock::duration>(latency);
    auto most = std::chrono::duration_cast<Clock::duration>(kLongestLatency);
    return real < most ? real : most;
}

void TakeAnswer(Answer& answer) {
    answer.pending = false;
    Clock::time_point started = Clock::now();
    TakeInterrupts(StopSeen);
    answer.busy = Clock::now() - started;
}

// A frame to the card; the processor answers at once, or a latency after
// the frame that raised the line arrived.
void Deliver(const Run& run, const WireFrame& frame, Answer& answer) {
    bool stored;
    bool asking = GiveToCard(frame.bytes, frame.length, frame.crcError, &stored);
    Clock::duration latency = Latency(run);
    if (latency == Clock::duration::zero()) {
        TakeInterrupts(StopSeen);
    } else if (asking && !answer.pending) {
        answer.pending = true;
        answer.at = DueTime(run, frame.microseconds) + (answer.busy > latency ? answer.busy : latency);
    }
}

void EndRun(Run& run) {
    Wire& w = wire();
    run.ended = true;
    ReportFeedFailure(w.feed);
    InterruptsDisabled gate;
    w.feedEnded = true;
}

// True when `until` came; otherwise, when it is far, the wire slept part
// of the way (a processor busy for long makes a long wait). Near it
// returns at once, so that the caller can look at its feed meanwhile.
bool CameOrSlept(Clock::time_point until) {
    auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return true;
    if (left > kSpinWindow) {
        Clock::duration most = std::chrono::milliseconds(1);
        std::this_thread::sleep_for(left - kSpinWindow < most ? left - kSpinWindow : most);
    }
    return false;
}

// The same, waited for on the processor when near; false also when
// something needs the wire's attention meanwhile, and it looks again.
bool ComeUntil(Clock::time_point until) { return SpinUntil(until) || CameOrSlept(until); }

// While the processor has yet to answer: the frames due before it does
// reach the card first; a change to see to, an ended feed or a frame due
// later let it answer. A feed with nothing ready is asked again, never
// waited on, until the answer's time: the interrupt waits for no frame
// that has not arrived.
void WhileAnswerPending(Run& run, WireFrame& frame, bool& holding, Answer& answer) {
    Wire& w = wire();
    if (w.attention.load(std::memory_order_acquire)) {
        TakeAnswer(answer);
        return;
    }
    if (!holding && run.running && !run.ended) {
        WireNext next = w.feed->next(&frame, false);
        if (next == WIRE_FRAME) {
            holding = true;
        } else if (next == WIRE_END) {
            TakeAnswer(answer);
            EndRun(run);
        } else if (CameOrSlept(answer.at)) {
            TakeAnswer(answer);
        }
        return;
    }
    if (holding && DueTime(run, frame.microseconds) <= answer.at) {
        if (ComeUntil(DueTime(run, frame.microseconds))) {
            Deliver(run, frame, answer);
            holding = false;
        }
        return;
    }
    if (ComeUntil(answer.at)) TakeAnswer(answer);
}

void WireThread() {
    onWireThread = true;
    // The thread's sleeps end when asked, not up to the default 50
    // microseconds later: the wire sleeps until just before each frame.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    Wire& w = wire();
    static WireFrame frame;  // one thread, one frame: too big for its stack
    Run run;
    BeginRun(run);
    bool holding = false;  // `frame` waits for its time
    Answer answer;
    for (;;) {
        if (answer.pending) {
            WhileAnswerPending(run, frame, holding, answer);
            continue;
        }
        bool idle = !run.running || run.ended;
        bool changed = w.attention.load(std::memory_order_acquire);
        if (holding && !changed && SpinUntil(DueTime(run, frame.microseconds))) {
            Deliver(run, frame, answer);
            holding = false;
            continue;
        }
        if (idle || holding || changed) {
            // Something changed: look without waiting (a due time now).
            Clock::time_point due = holding ? DueTime(run, frame.microseconds) : changed ? Clock::now() : Clock::time_point{};
            Wait why = WaitFor(due, idle && !changed, run.start);
            if (why == Wait::Stop) return;
            if (why == Wait::Interrupt) {
                TakeInterrupts(StopSeen);
                continue;
            }
            if (why == Wait::Restart) {
                holding = false;
                BeginRun(run);
                continue;
            }
            if (holding) {
                if (Clock::now() < DueTime(run, frame.microseconds)) continue;  // looked early
                Deliver(run, frame, answer);
                holding = false;
                continue;
            }
            if (idle) continue;
        }
        WireNext next = w.feed->next(&frame, true);
        if (next == WIRE_END) {
            EndRun(run);
        } else if (next == WIRE_FRAME) {
            if (DueTime(run, frame.microseconds) <= Clock::now()) Deliver(run, frame, answer);
            else holding = true;
        }
    }
}

void StopAtExit() { StopWire(); }
}  // namespace

void SetWireFeed(const WireFeed* feed) { wire().feed = feed; }

void SetWireSpeed(double factor) {
    Wire& w = wire();
    std::lock_guard<std::mutex> hold(w.lock);
    w.speed = factor;
}

double WireSpeed() {
    Wire& w = wire();
    std::lock_guard<std::mutex> hold(w.lock);
    return w.speed;
}

void StartWire() {
    Wire& w = wire();
    if (w.thread != nullptr) return;
    if (w.attentionFd < 0) w.attentionFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    {
        InterruptsDisabled gate;
        cardReceiverChanged = ReceiverChanged;
        interruptRequested = InterruptRequested;
    }
    {
        std::lock_guard<std::mutex> hold(w.lock);
        w.stopRequested = false;
        w.stopping.store(false, std::memory_order_relaxed);
        w.interruptWaiting = false;
        w.receiverOn = false;
    }
    {
        InterruptsDisabled gate;
        ReceiverChanged();
    }
    // Program end stops the thread through the platform's way out; a user
    // of the machine that ends with std::exit stops it here, before the
    // gate it takes goes (the gate exists first, so it is destroyed after).
    PlatformAddExitHook(StopAtExit);
    if (!w.exitHookSet) w.exitHookSet = std::atexit(StopAtExit) == 0;
    w.thread = new std::thread(WireThread);
}

void StopWire() {
    Wire& w = wire();
    if (w.thread == nullptr) return;
    {
        std::lock_guard<std::mutex> hold(w.lock);
        w.stopRequested = true;
        w.stopping.store(true, std::memory_order_release);
        RaiseAttention(w);
    }
    w.wake.notify_all();
    w.thread->join();
    delete w.thread;
    w.thread = nullptr;
}

WireBacklog WireBacklogAtStop() {
    Wire& w = wire();
    std::unique_lock<std::mutex> hold(w.lock);
    if (w.thread == nullptr) return {};
    w.wake.wait_for(hold, std::chrono::seconds(1), [&] { return w.stopsSettled == w.stops || w.stopRequested; });
    return w.stopsSettled == w.stops ? w.backlog : WireBacklog{};
}

WireCounts WireCounters() {
    InterruptsDisabled gate;
    return wire().counts;
}

bool WireFeedEnded() {
    InterruptsDisabled gate;
    return wire().feedEnded;
}

int WireAttentionDescriptor() { return wire().attentionFd; }

bool WirePutFrame(const uint8_t* bytes, uint32_t length, bool crcError) { return Offer(bytes, length, crcError); }
