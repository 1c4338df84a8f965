// The timer tick handler: the TunePlayer that plays the background tune and the jingles, and
// the tick counter of the level loop.
#pragma once
#include <cstdint>

namespace platform {

// Timer ticks a second: 1193182 / 65536.
constexpr double TicksPerSecond = 1193182.0 / 65536.0;

// Counted up on every tick (rufo2); read and reset by the level loop.
extern volatile uint8_t TickCount;
// Sound switched off on the command line: the tick still counts but plays nothing.
extern volatile bool SoundOff;
// The game drives the tone generator itself; the tick does nothing while set.
extern volatile bool SpeakerHeld;
// A game is in progress: the background tune is silenced, jingles still play.
extern volatile bool InGame;
// The melody track is playing a jingle, to stop at its terminator.
extern volatile bool JinglePlaying;
// The next tick moves the melody on at once.
extern volatile bool AdvanceNow;
// The current rhythm entry has a note.
extern volatile bool RhythmSounding;
// Current RhythmTrack entry, 0 = not started.
extern volatile uint16_t RhythmPos;
// Ticks spent on the current rhythm entry.
extern volatile uint16_t RhythmTicks;
// Current MelodyTrack entry, 0 = not started.
extern volatile uint16_t MelodyPos;
// Ticks spent on the current melody entry.
extern volatile uint16_t MelodyTicks;
// Counts TickCount in the tick (rufo2 true, rufo1 false).
extern bool TickCounts;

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

// Puts the state to its initial values (InitGraphics does this).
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
