// The machine clock: the one owner of time for the whole program.
// Time is virtual and advances only at waits; in real-time mode a wait also sleeps until the
// wall clock catches up, so a recorded run replays exactly. Due interrupts (timer tick, keyboard,
// mouse) and scheduled platform work are delivered at these wait points, in time order.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// Nanoseconds in one millisecond.
constexpr uint64_t NsPerMs = 1000000;

// Virtual time since program start, in nanoseconds.
uint64_t MachineTimeNs();
// Virtual time since program start, in whole milliseconds.
uint64_t MachineTimeMs();

// Waits ms milliseconds of program time.
void Delay(unsigned ms);
// Waits until the start of the next vertical retrace of the 70 Hz display.
void WaitRetraceStart();
// Waits until a vertical retrace is in progress; returns at once while one is.
void WaitInRetrace();
// True while the display is in vertical retrace at the current time (input status bit 3).
bool InRetrace();
// Polling point for loops that wait on a flag: lets one millisecond pass.
void Idle();
// Polling point for loops whose condition only a timed event can change (a flag an interrupt
// sets, a key or button not yet read): the same as calling Idle until the next event is due, in
// one step in virtual time; in a window it sleeps until an event that counts (SetIdleRefreshWanted).
void IdleToEvent();

// Advances the clock to absolute time ns, delivering everything due on the way.
void AdvanceTo(uint64_t ns);

// A piece of platform work run at a given time (an interrupt, a screenshot, a repeat).
using TimedFn = void (*)(void* context);
// Schedules fn(context) at absolute time ns; events at the same time run in scheduling order.
void ScheduleAt(uint64_t ns, TimedFn fn, void* context);

// True while an interrupt handler is running: waits then deliver nothing.
bool InInterrupt();
// Runs handler as an interrupt: with delivery held off until it returns.
void RunAsInterrupt(void (*handler)());

// Selects real time (waits sleep on the wall clock) or virtual time (waits return at once).
void SetRealTime(bool real);
// Sets the display's answer to "would a refresh now show anything new?" (nullptr: always). In
// real time a refresh that would not is run without sleeping until its wall time, unless the
// program is already MaxRunAheadNs ahead of the wall clock: fewer wake-ups for a still picture.
void SetRefreshWanted(bool (*wanted)());
// Sets the window's answer to "would a refresh now show anything new?" for idle waits (nullptr:
// none). With it, an IdleToEvent in real time sleeps through the refreshes that would not and
// the timer ticks that no handler hears, until an event that counts or a window event (the
// backend's sleep must wake at these), and then takes program time up to the wall clock.
void SetIdleRefreshWanted(bool (*wanted)());
// How far ahead of the wall clock a program may run through refreshes that show nothing new.
constexpr uint64_t MaxRunAheadNs = 30000000;

// Holds program time still (true) or lets it go on again. While it is held a wait only hears the
// window and sleeps; afterwards the program goes on from the same moment, and in real-time mode
// the wall clock is taken up from there, so that nothing races to catch up the time away.
void HoldTime(bool held);
// True while program time is held.
bool TimeHeld();

// Start time of display frame k in nanoseconds (frames of 449 lines at 31.778 us).
uint64_t FrameStartNs(uint64_t k);
// Offset of the vertical retrace within a frame, and its length, in nanoseconds.
constexpr uint64_t RetraceOffsetNs = 13090000;
// Length of the vertical retrace in nanoseconds.
constexpr uint64_t RetraceLengthNs = 70000;

}  // namespace platform
