// The machine clock. Time is virtual and moves only at waits; everything that happens to the
// program from outside (the timer tick, keyboard bytes, mouse events, screenshots, display
// refreshes) is a timed event in one queue, run in time order at the wait points. In real-time
// mode a wait also sleeps until the wall clock has caught up with the virtual time.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/clock.h"

#include <chrono>
#include <cstdio>

#include "platform/display.h"
#include "platform/exit.h"
#include "platform/interrupts.h"

namespace platform {

namespace {

struct TimedEvent {
    uint64_t ns;
    uint64_t seq;
    TimedFn fn;
    void* context;
};

// A binary heap ordered by (ns, seq): events at the same time run in the order they were made.
constexpr int MaxEvents = 16384;
TimedEvent events[MaxEvents];
int eventCount = 0;
uint64_t nextSeq = 0;

uint64_t nowNs = 0;
int interruptDepth = 0;
bool realTime = false;
bool refreshScheduled = false;
bool timeHeld = false;
bool (*refreshWanted)() = nullptr;
bool (*idleRefreshWanted)() = nullptr;
bool quietAdvance = false;  // events run without the backend: see AdvanceQuietly
uint64_t nextTick = 0;

// Wall clock of real-time mode; wallBase is moved on when the program falls far behind, so that
// a stall is lost time rather than a burst of catching up.
std::chrono::steady_clock::time_point wallStart;
uint64_t wallBase = 0;

bool Earlier(const TimedEvent& a, const TimedEvent& b) {
    return a.ns != b.ns ? a.ns < b.ns : a.seq < b.seq;
}

void HeapPush(const TimedEvent& e) {
    if (eventCount == MaxEvents) {
        std::fprintf(stderr, "platform: timed event queue full\n");
        ExitProgram(1);
    }
    int i = eventCount++;
    events[i] = e;
    while (i > 0) {
        int parent = (i - 1) / 2;
        if (!Earlier(events[i], events[parent])) break;
        TimedEvent t = events[i];
        events[i] = events[parent];
        events[parent] = t;
        i = parent;
    }
}

TimedEvent HeapPop() {
    TimedEvent top = events[0];
    events[0] = events[--eventCount];
    int i = 0;
    for (;;) {
        int l = 2 * i + 1, r = l + 1, m = i;
        if (l < eventCount && Earlier(events[l], events[m])) m = l;
        if (r < eventCount && Earlier(events[r], events[m])) m = r;
        if (m == i) break;
        TimedEvent t = events[i];
        events[i] = events[m];
        events[m] = t;
        i = m;
    }
    return top;
}

uint64_t WallNs() {
    auto d = std::chrono::steady_clock::now() - wallStart;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) -
           wallBase;
}

// Timer tick k falls at k * 65536 / 1193182 s.
uint64_t TickNs(uint64_t k) {
    // In 64 bits while the product fits (the first four hours), which is far quicker.
    if (k < UINT64_MAX / 65536000000000ull) return k * 65536000000000ull / 1193182ull;
    return static_cast<uint64_t>(static_cast<unsigned __int128>(k) * 65536000000000ull / 1193182ull);
}

void TimerTick(void*) {
    RunAsInterrupt([] { RaiseInterrupt(VecUserTick); });
    ++nextTick;
    ScheduleAt(TickNs(nextTick), TimerTick, nullptr);
}

uint64_t FrameIndex(uint64_t ns) {
    // The frame of the last answer, when ns lies in it again: most calls ask within one frame.
    static uint64_t lastK = 0, lastStart = 0, lastEnd = 0;
    if (ns >= lastStart && ns < lastEnd) return lastK;
    uint64_t k = ns < UINT64_MAX / 1007u ? ns * 1007u / 14368000000ull
                                         : static_cast<uint64_t>(static_cast<unsigned __int128>(ns) * 1007u / 14368000000ull);
    while (FrameStartNs(k + 1) <= ns) ++k;
    while (k > 0 && FrameStartNs(k) > ns) --k;
    lastK = k;
    lastStart = FrameStartNs(k);
    lastEnd = FrameStartNs(k + 1);
    return k;
}

void Refresh(void*) {
    const DisplayBackend* b = CurrentBackend();
    if (b && b->present && !quietAdvance) b->present();
    uint64_t k = FrameIndex(nowNs) + 1;
    ScheduleAt(FrameStartNs(k) + RetraceOffsetNs, Refresh, nullptr);
}

void StartClockOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    wallStart = std::chrono::steady_clock::now();
    nextTick = 1;
    ScheduleAt(TickNs(1), TimerTick, nullptr);
}

void RunDue() {
    while (eventCount > 0 && events[0].ns <= nowNs) {
        TimedEvent e = HeapPop();
        e.fn(e.context);
    }
}

// Program time held: the window is heard and the backend sleeps until it is let go; the wall time
// that passed meanwhile is taken out of the wall clock.
void StandStill(const DisplayBackend* backend) {
    const uint64_t wallBefore = WallNs();
    while (timeHeld) {
        if (!backend || !backend->pump) {
            timeHeld = false;  // nothing could ever let it go
            break;
        }
        if (backend->sleep) backend->sleep(100 * NsPerMs);
        backend->pump();
    }
    if (realTime) wallBase += WallNs() - wallBefore;
}

// True when event e, run now, could change nothing the program or the window shows: a refresh of
// a picture that shows nothing new, or a timer tick that no handler hears.
bool QuietEvent(const TimedEvent& e, int* wanted) {
    if (e.fn == TimerTick) return GetVector(VecUserTick) == nullptr;
    if (e.fn != Refresh) return false;
    if (*wanted < 0) *wanted = idleRefreshWanted() ? 1 : 0;  // asked once: it compares pictures
    return *wanted == 0;
}

// The time of the first event that is not quiet, at most limit. The heap's every subtree starts
// with its earliest event, so only the quiet events (a refresh and a tick) and their children are
// looked at; with more of them than the search holds, it answers now.
uint64_t FirstLoudEventNs(uint64_t limit) {
    constexpr int MaxLook = 64;
    int look[MaxLook];
    int looking = 0;
    if (eventCount > 0) look[looking++] = 0;
    int wanted = -1;
    uint64_t first = limit;
    while (looking > 0) {
        const int i = look[--looking];
        if (events[i].ns >= first) continue;
        if (!QuietEvent(events[i], &wanted)) {
            first = events[i].ns;
            continue;
        }
        for (int child = 2 * i + 1; child <= 2 * i + 2 && child < eventCount; child++) {
            if (looking == MaxLook) return nowNs;
            look[looking++] = child;
        }
    }
    return first;
}

// Moves the clock to target, running the events due on the way at their own times, without
// sleeping and without the backend (no refresh is drawn, no window event is read).
void AdvanceQuietly(uint64_t target) {
    quietAdvance = true;
    while (eventCount > 0 && events[0].ns <= target) {
        if (events[0].ns > nowNs) nowNs = events[0].ns;
        TimedEvent e = HeapPop();
        e.fn(e.context);
    }
    quietAdvance = false;
    nowNs = target;
}

// The longest sleep of an idle wait: a wait ends at least this often (the backend's sleep is
// not longer either).
constexpr uint64_t MaxIdleSleepNs = 1000 * NsPerMs;

// An idle wait in a window (IdleToEvent in real time): when its next step reaches only quiet
// events, the backend sleeps until the first event that is not quiet or until a window event
// comes, and program time is taken up to the wall clock at once, in whole steps of 1 ms (the
// quiet events run at their own times on the way). The steps so taken are the steps the wait
// would have taken awake: the quiet events change nothing and the loop's condition changes only
// at an event. The last step, in which the window's events are heard, is the caller's.
void SleepThroughQuiet(const DisplayBackend* backend) {
    if (eventCount == 0 || events[0].ns > nowNs + NsPerMs) return;  // the step reaches nothing
    const uint64_t loud = FirstLoudEventNs(nowNs + MaxIdleSleepNs);
    if (loud <= nowNs + NsPerMs) return;  // the step reaches something that counts: awake
    uint64_t wall = WallNs();
    if (wall < loud) {
        backend->sleep(loud - wall);
        wall = WallNs();
    }
    // Whole steps up to the wall clock, none reaching the event that counts: the caller's step
    // does, or hears what woke the sleep.
    const uint64_t reached = wall < loud ? wall : loud;
    if (reached <= nowNs) return;
    uint64_t target = nowNs + (reached - nowNs) / NsPerMs * NsPerMs;
    if (target >= loud) target -= NsPerMs;
    if (target > nowNs) AdvanceQuietly(target);
}

}  // namespace

void HoldTime(bool held) { timeHeld = held; }

bool TimeHeld() { return timeHeld; }

uint64_t FrameStartNs(uint64_t k) {
    // 449 lines of 800 pixels at 25.175 MHz: 14368000000 / 1007 ns a frame.
    if (k < UINT64_MAX / 14368000000ull) return k * 14368000000ull / 1007u;
    return static_cast<uint64_t>(static_cast<unsigned __int128>(k) * 14368000000ull / 1007u);
}

uint64_t MachineTimeNs() { return nowNs; }

uint64_t MachineTimeMs() { return nowNs / NsPerMs; }

void SetRealTime(bool real) {
    StartClockOnce();
    realTime = real;
    if (real && !refreshScheduled) {
        refreshScheduled = true;
        ScheduleAt(FrameStartNs(FrameIndex(nowNs) + 1) + RetraceOffsetNs, Refresh, nullptr);
    }
}

void SetRefreshWanted(bool (*wanted)()) { refreshWanted = wanted; }

void SetIdleRefreshWanted(bool (*wanted)()) { idleRefreshWanted = wanted; }

void ScheduleAt(uint64_t ns, TimedFn fn, void* context) {
    StartClockOnce();
    HeapPush(TimedEvent{ns, nextSeq++, fn, context});
}

bool InInterrupt() { return interruptDepth > 0; }

void RunAsInterrupt(void (*handler)()) {
    ++interruptDepth;
    handler();
    --interruptDepth;
}

void AdvanceTo(uint64_t target) {
    StartClockOnce();
    if (target < nowNs) target = nowNs;
    const DisplayBackend* backend = CurrentBackend();
    // A program that is behind time never sleeps; it still hears the window at every wait.
    // One that is ahead hears it while it sleeps towards its next event.
    if (realTime && interruptDepth == 0 && backend && backend->pump && WallNs() >= nowNs)
        backend->pump();
    // Headless, the window's changes come only from the tests' queue: heard at every wait.
    if (!realTime && interruptDepth == 0 && backend && backend->pump) backend->pump();
    for (;;) {
        if (timeHeld && interruptDepth == 0) StandStill(backend);
        // Inside a handler time passes but nothing is delivered until it returns.
        uint64_t t = target;
        const bool eventDue = interruptDepth == 0 && eventCount > 0 && events[0].ns <= target;
        if (eventDue && events[0].ns < t) t = events[0].ns;
        if (t < nowNs) t = nowNs;  // overdue events run now; time never goes back
        // Only an event can change what the program sees: a wait that reaches none runs ahead
        // of the wall clock, and the next wait that reaches one sleeps until its time. So a
        // polling loop sleeps once per event rather than at every step, and program time
        // stays what it is.
        // A refresh that would show nothing new need not wait for its wall time.
        const bool stillPicture = eventDue && events[0].fn == Refresh && refreshWanted && !refreshWanted();
        if (realTime && eventDue && !(stillPicture && t < WallNs() + MaxRunAheadNs)) {
            uint64_t wall = WallNs();
            if (wall > nowNs + 250 * NsPerMs) {
                wallBase += wall - nowNs;  // far behind: lose the time instead of racing
                wall = nowNs;
            }
            if (wall < t) {
                if (backend && backend->sleep) backend->sleep(t - wall);
                wall = WallNs();
                uint64_t reached = wall < t ? wall : t;
                if (reached > nowNs) nowNs = reached;
                if (backend && backend->pump) backend->pump();
                continue;
            }
        }
        nowNs = t;
        if (interruptDepth > 0) return;
        RunDue();
        if (nowNs >= target && (eventCount == 0 || events[0].ns > nowNs)) return;
    }
}

void Delay(unsigned ms) { AdvanceTo(nowNs + static_cast<uint64_t>(ms) * NsPerMs); }

void Idle() { AdvanceTo(nowNs + NsPerMs); }

void IdleToEvent() {
    // Idle steps of 1 ms that reach no event change nothing but the time, so in virtual time the
    // whole steps up to the first one that reaches the next event are taken at once; the wait
    // ends at the same moment as the steps would, with every event run at its own time. In real
    // time it is one Idle, after sleeping through quiet events where the window allows; inside a
    // handler it is one Idle.
    StartClockOnce();
    const DisplayBackend* backend = CurrentBackend();
    if (realTime && interruptDepth == 0 && !timeHeld && idleRefreshWanted && backend && backend->sleep)
        SleepThroughQuiet(backend);
    uint64_t steps = 1;
    if (!realTime && interruptDepth == 0 && !timeHeld && eventCount > 0 && events[0].ns > nowNs)
        steps = (events[0].ns - nowNs + NsPerMs - 1) / NsPerMs;
    AdvanceTo(nowNs + steps * NsPerMs);
}

bool InRetrace() {
    uint64_t phase = nowNs - FrameStartNs(FrameIndex(nowNs));
    return phase >= RetraceOffsetNs && phase < RetraceOffsetNs + RetraceLengthNs;
}

void WaitRetraceStart() {
    uint64_t k = FrameIndex(nowNs);
    uint64_t start = FrameStartNs(k) + RetraceOffsetNs;
    if (start <= nowNs) start = FrameStartNs(k + 1) + RetraceOffsetNs;
    AdvanceTo(start);
}

void WaitInRetrace() {
    if (!InRetrace()) WaitRetraceStart();
}

}  // namespace platform
