// The timer tick handler: the TunePlayer that plays the background tune and the jingles, and
// the tick counter of the level loop.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// Timer ticks a second: 1193182 / 65536.
constexpr double TicksPerSecond = 1193182.0 / 65536.0;

// Ticks counted since the level loop last reset the count (while the tick counts them).
uint8_t TickCount();
// Sets the tick count back to 0 (the level loop, after its wait for two ticks).
void ResetTickCount();
// Whether the tick counts TickCount (a game whose passes are paced by the tick).
void SetTickCounts(bool counts);
// Sound switched off on the command line: the tick still counts but plays nothing.
void SetSoundOff(bool off);
// True when sound was switched off.
bool SoundOff();
// While held, the game drives the tone generator itself and the tick does nothing.
void SetSpeakerHeld(bool held);
// While a game is in progress the background tune is silenced; jingles still play.
void SetInGame(bool inGame);
// True while a game is in progress.
bool InGame();

// The whole state of the TunePlayer at one moment, for tests to read.
struct TunePlayerState {
    uint8_t tickCount;      // ticks counted
    bool tickCounts;        // the tick counts them
    bool soundOff;          // sound switched off
    bool speakerHeld;       // the game holds the tone generator
    bool inGame;            // a game is in progress
    bool jinglePlaying;     // the melody track plays a jingle, to stop at its terminator
    bool advanceNow;        // the next tick moves the melody on at once
    bool rhythmSounding;    // the current rhythm entry has a note
    uint16_t rhythmPos;     // current rhythm entry, 0 = not started
    uint16_t rhythmTicks;   // ticks spent on it
    uint16_t melodyPos;     // current melody entry, 0 = not started
    uint16_t melodyTicks;   // ticks spent on it
};
// A copy of the TunePlayer's state now.
TunePlayerState TunePlayerView();

// One track entry: a note (0 silence, 1..notes) and its duration in ticks (0 ends the track).
struct TrackEntry {
    uint8_t note;
    uint8_t duration;
};
// The tune the tick plays: two tracks numbered from 1 (entry 0 is never played; a position past
// the last entry reads as a terminator) and the tone of each note.
struct TuneTracks {
    const TrackEntry* rhythm;          // the rhythm track, entries 0..rhythmEntries
    uint16_t rhythmEntries;            // its last entry
    const TrackEntry* melody;          // the melody track with the jingles behind the tune
    uint16_t melodyEntries;            // its last entry
    const uint16_t* noteFrequencies;   // hertz of notes 1..notes (entry 0 unused)
    uint8_t notes;                     // the highest note
};
// Hands the tick the tracks it plays (the game's own tune).
void SetTuneTracks(const TuneTracks& tracks);

// Puts the state to its initial values (InitGraphics does this); whether the tick counts stays.
void ResetTunePlayer();
// Saves the user tick handler and installs the TunePlayer in its place.
void InstallTunePlayer();
// Puts the saved handler back and switches the tone off.
void RemoveTunePlayer();
// True while the TunePlayer is installed.
bool TunePlayerInstalled();
// Starts the jingle at pos: the four stores reach the tick together.
void StartJingle(uint16_t pos);
// The tick algorithm itself, run on every user timer tick.
void TunePlayerTick();

}  // namespace platform
