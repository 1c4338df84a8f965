// The TunePlayer: the user timer tick handler that plays the looping background tune (a rhythm
// track and a melody track, handed over by the game) and the jingles on the one-voice tone generator, and counts the ticks.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/tune.h"

#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/tone.h"

namespace platform {

namespace {

// The state the tick and the game share; the game sees it only through the procedures below.
volatile uint8_t TickCounter = 0;
volatile bool SoundIsOff = false;
volatile bool SpeakerIsHeld = false;
volatile bool GameInProgress = false;
volatile bool JinglePlaying = false;
volatile bool AdvanceNow = true;
volatile bool RhythmSounding = false;
volatile uint16_t RhythmPos = 0;
volatile uint16_t RhythmTicks = 0;
volatile uint16_t MelodyPos = 0;
volatile uint16_t MelodyTicks = 0;
bool TickCounts = true;

// The tracks the tick plays; none until the game hands them over.
TuneTracks tracks = {nullptr, 0, nullptr, 0, nullptr, 0};

// Entry pos of a track; a position outside the table reads as a terminator, so a stray
// position returns the track to its beginning instead of reading past the table.
TrackEntry RhythmEntry(uint16_t pos) {
    return pos <= tracks.rhythmEntries ? tracks.rhythm[pos] : TrackEntry{0, 0};
}
TrackEntry MelodyEntry(uint16_t pos) {
    return pos <= tracks.melodyEntries ? tracks.melody[pos] : TrackEntry{0, 0};
}

// Sounds note n (1..28), or silence for 0.
void PlayNote(uint8_t n) {
    if (n == 0 || n > tracks.notes)
        NoSound();
    else
        Sound(tracks.noteFrequencies[n]);
}

// One step of the rhythm track: the next entry, which interrupts the melody when it has a note
// and hands the tone generator back to the melody when it is a rest.
void RhythmStep() {
    RhythmPos = RhythmPos + 1;
    if (RhythmEntry(RhythmPos).duration == 0) RhythmPos = 1;
    const uint8_t note = RhythmEntry(RhythmPos).note;
    if (note != 0) {
        PlayNote(note);
        RhythmSounding = true;
    } else {
        RhythmSounding = false;
    }
    if (MelodyPos > 0 && note == 0) PlayNote(MelodyEntry(MelodyPos).note);
    RhythmTicks = 0;
}

bool Installed = false;
InterruptHandler SavedTickHandler = nullptr;

}  // namespace

void SetTuneTracks(const TuneTracks& t) { tracks = t; }

uint8_t TickCount() { return TickCounter; }

void ResetTickCount() { TickCounter = 0; }

void SetTickCounts(bool counts) { TickCounts = counts; }

void SetSoundOff(bool off) { SoundIsOff = off; }

bool SoundOff() { return SoundIsOff; }

void SetSpeakerHeld(bool held) { SpeakerIsHeld = held; }

void SetInGame(bool inGame) { GameInProgress = inGame; }

bool InGame() { return GameInProgress; }

TunePlayerState TunePlayerView() {
    return {TickCounter, TickCounts,   SoundIsOff, SpeakerIsHeld, GameInProgress, JinglePlaying,
            AdvanceNow,  RhythmSounding, RhythmPos, RhythmTicks,  MelodyPos,      MelodyTicks};
}

void ResetTunePlayer() {
    TickCounter = 0;
    SoundIsOff = false;
    SpeakerIsHeld = false;
    GameInProgress = false;
    JinglePlaying = false;
    AdvanceNow = true;
    RhythmSounding = false;
    RhythmPos = 0;
    RhythmTicks = 0;
    MelodyPos = 0;
    MelodyTicks = 0;
}

void InstallTunePlayer() {
    if (Installed) return;  // a second install would save the TunePlayer itself as "previous"
    SavedTickHandler = GetVector(VecUserTick);
    SetVector(VecUserTick, TunePlayerTick);
    Installed = true;
}

void RemoveTunePlayer() {
    if (!Installed) return;
    SetVector(VecUserTick, SavedTickHandler);
    SavedTickHandler = nullptr;
    Installed = false;
    NoSound();
}

bool TunePlayerInstalled() { return Installed; }

void StartJingle(uint16_t pos) {
    // The tick runs only at the clock's wait points and none lies between these four stores,
    // so the tick always sees all four of them or none.
    AdvanceNow = true;
    JinglePlaying = true;
    MelodyPos = pos;
    MelodyTicks = 0;
}

void TunePlayerTick() {
    if (TickCounts) {
        TickCounter = TickCounter + 1;
        if (SoundIsOff) return;
    }
    if (SpeakerIsHeld) return;

    if (GameInProgress && !JinglePlaying) {
        // The background tune is silent during a game; both tracks wait at their beginning.
        NoSound();
        AdvanceNow = true;
        MelodyPos = 0;
        MelodyTicks = 0;
        RhythmTicks = 0;
        RhythmPos = 0;
        return;
    }

    if (!JinglePlaying) {
        RhythmTicks = RhythmTicks + 1;
        if (RhythmPos == 0) RhythmStep();
        if (RhythmEntry(RhythmPos).duration <= RhythmTicks) RhythmStep();
    } else {
        RhythmSounding = false;  // a jingle plays without the rhythm
    }

    if (!AdvanceNow) {
        MelodyTicks = MelodyTicks + 1;
        if (MelodyEntry(MelodyPos).duration > MelodyTicks) return;
    }

    AdvanceNow = false;
    MelodyPos = MelodyPos + 1;
    if (MelodyEntry(MelodyPos).duration == 0) MelodyPos = 1;

    if (MelodyPos == 1 && JinglePlaying) {
        // The jingle has reached its terminator: both tracks start again from the beginning.
        JinglePlaying = false;
        MelodyPos = 0;
        AdvanceNow = true;
        MelodyTicks = 0;
        RhythmTicks = 0;
        RhythmPos = 0;
        NoSound();
        return;
    }

    const uint8_t note = MelodyEntry(MelodyPos).note;
    if (!RhythmSounding && MelodyPos > 1 && MelodyEntry(MelodyPos - 1).note == note) {
        // A repeated note is heard as two: a short gap between them. The wait inside the
        // handler lets program time pass but delivers nothing.
        NoSound();
        Delay(2);
    }
    if (!RhythmSounding) PlayNote(note);
    MelodyTicks = 0;
}

}  // namespace platform
