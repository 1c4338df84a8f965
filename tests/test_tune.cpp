// The TunePlayer as heard through the tone changes: the opening of the background tune, the
// jingles in and out of a game, the gap between repeated notes, the held speaker, the sound
// switch, the loop length, and installation on the timer tick.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "headless_start.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/options.h"
#include "platform/tone.h"
#include "platform/tune.h"
#include "world/tune_data.h"

using namespace platform;
using namespace world;
using harness::StartHeadless;

namespace {

// What one tick did: the tone sounding after it, and how much program time it took.
struct TickResult {
    unsigned tone;
    uint64_t tookNs;
};

// Each test drives the tick by hand, one tick every 55 ms of program time, with the TunePlayer
// out of the timer's vector so that only these ticks reach it.
class TuneTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        SetTuneTracks(GameTune);
        RemoveTunePlayer();
        ResetTunePlayer();
        SetTickCounts(true);
        NoSound();
    }
    void TearDown() override {
        RemoveTunePlayer();
        ResetTunePlayer();
        SetTickCounts(true);
        NoSound();
    }

    TickResult Tick() {
        Delay(55);
        const uint64_t before = MachineTimeNs();
        RunAsInterrupt(TunePlayerTick);
        return {CurrentTone(), MachineTimeNs() - before};
    }

    std::vector<unsigned> Tones(int ticks) {
        std::vector<unsigned> tones;
        for (int i = 0; i < ticks; ++i) tones.push_back(Tick().tone);
        return tones;
    }
};

// The tone after each of the 32 ticks of one pass of the rhythm while the melody rests:
// 1046 Hz (note 22) and 131 Hz (note 1) for one tick each.
const std::vector<unsigned> RhythmAlone = {
    1046, 0, 0, 0, 131, 0, 0, 0, 131, 0, 0, 0, 1046, 0, 0, 0,
    0,    0, 131, 0, 0, 0, 131, 0, 131, 0, 0, 0, 131, 0, 0, 0,
};

TEST_F(TuneTest, OpeningIsRhythmAloneForSixtyFourTicksThenTheMelody) {
    const int first = ToneChangeCount();
    const std::vector<unsigned> tones = Tones(67);
    ASSERT_GT(ToneChangeCount(), first);
    EXPECT_EQ(ToneChangeHz(first), 1046u);  // the first thing heard is rhythm note 22
    for (int t = 0; t < 64; ++t) EXPECT_EQ(tones[t], RhythmAlone[t % 32]) << "tick " << t + 1;
    // Tick 65 is rhythm note 22 again over the melody's rest; tick 66 the first melody note
    // (15: 523 Hz) in a rhythm rest.
    EXPECT_EQ(tones[64], 1046u);
    EXPECT_EQ(tones[65], 523u);
}

TEST_F(TuneTest, JingleDuringAGameSoundsItsNotesThenSilence) {
    SetInGame(true);
    const std::vector<unsigned> before = Tones(5);
    EXPECT_EQ(before, std::vector<unsigned>(5, 0u));  // the background tune is silenced
    EXPECT_EQ(unsigned(TunePlayerView().melodyPos), 0u);
    EXPECT_EQ(unsigned(TunePlayerView().rhythmPos), 0u);

    StartJingle(JingleAmbrel);
    const std::vector<unsigned> tones = Tones(40);
    const std::vector<unsigned> notes = {262, 262, 330, 330, 392, 392, 523, 523};
    for (size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(tones[i], notes[i]) << "tick " << i + 1;
    for (size_t i = notes.size(); i < tones.size(); ++i) EXPECT_EQ(tones[i], 0u) << "tick " << i + 1;
    EXPECT_FALSE(TunePlayerView().jinglePlaying);
}

TEST_F(TuneTest, JingleOutsideAGameIsFollowedByTheTuneFromItsBeginning) {
    const std::vector<unsigned> opening = Tones(100);
    Tones(137);  // somewhere in the middle of the tune

    StartJingle(JingleCapsule);
    const std::vector<unsigned> jingle = Tones(6);
    // (15,1) (0,1) (15,1) (14,1) (15,1), no rhythm under it, then silence at the terminator.
    EXPECT_EQ(jingle, (std::vector<unsigned>{523, 0, 523, 494, 523, 0}));
    EXPECT_EQ(Tones(100), opening);
}

TEST_F(TuneTest, RepeatedNoteHasATwoMillisecondGap) {
    SetInGame(true);
    StartJingle(JingleDeath);  // ... (3,12) (3,4): the same note twice
    std::vector<TickResult> ticks;
    for (int i = 0; i < 60; ++i) ticks.push_back(Tick());
    // Notes 9, 8, 7, 4 for 8 ticks each, then note 3 (165 Hz) for 12 ticks and again for 4.
    const int second = 4 * 8 + 12;
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(ticks[i].tookNs, i == second ? 2 * NsPerMs : 0u) << "tick " << i + 1;
    }
    EXPECT_EQ(ticks[second - 1].tone, 165u);
    EXPECT_EQ(ticks[second].tone, 165u);
    // In the tone changes: silence, and the note again 2 ms later.
    const int n = ToneChangeCount();
    bool found = false;
    for (int i = 1; i < n; ++i) {
        if (ToneChangeHz(i - 1) == 0 && ToneChangeHz(i) == 165 &&
            ToneChangeNs(i) - ToneChangeNs(i - 1) == 2 * NsPerMs && i >= 2 && ToneChangeHz(i - 2) == 165) {
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(TuneTest, RepeatedNoteHasNoGapWhileTheRhythmSounds) {
    // Melody entries 1 and 2 are both rests. Tick 65 moves from one to the other while rhythm
    // note 22 sounds: no gap. With the rhythm one tick further on, that tick is a rhythm rest
    // and the gap is waited.
    std::vector<TickResult> inStep;
    for (int i = 0; i < 65; ++i) inStep.push_back(Tick());
    EXPECT_EQ(unsigned(TunePlayerView().melodyPos), 2u);
    EXPECT_EQ(inStep[64].tone, 1046u);
    for (const TickResult& t : inStep) EXPECT_EQ(t.tookNs, 0u);

    // The rhythm one entry further on: the same tune with its rhythm track starting at its second
    // entry (entry 0 is never played).
    TuneTracks shiftedTune = GameTune;
    shiftedTune.rhythm = GameTune.rhythm + 1;
    shiftedTune.rhythmEntries = static_cast<uint16_t>(GameTune.rhythmEntries - 1);
    SetTuneTracks(shiftedTune);
    ResetTunePlayer();
    NoSound();
    std::vector<TickResult> shifted;
    for (int i = 0; i < 65; ++i) shifted.push_back(Tick());
    EXPECT_EQ(unsigned(TunePlayerView().melodyPos), 2u);
    EXPECT_EQ(shifted[64].tookNs, 2 * NsPerMs);
    EXPECT_EQ(shifted[64].tone, 0u);
}

TEST_F(TuneTest, BackgroundTuneLoopsEvery832Ticks) {
    std::vector<unsigned> first;
    std::vector<uint16_t> firstPos;
    for (int i = 0; i < 832; ++i) {
        const TickResult t = Tick();
        first.push_back(t.tone);
        firstPos.push_back(uint16_t(TunePlayerView().melodyPos));
        // The tune's own repeated rests all fall on rhythm notes: no tick of the loop waits.
        EXPECT_EQ(t.tookNs, 0u) << "tick " << i + 1;
    }
    EXPECT_EQ(firstPos.front(), 1u);
    EXPECT_EQ(firstPos.back(), 319u);
    const TickResult wrap = Tick();
    EXPECT_EQ(unsigned(TunePlayerView().melodyPos), 1u);  // the terminator at 320 takes the melody back to its start
    EXPECT_EQ(unsigned(TunePlayerView().melodyTicks), 0u);
    std::vector<unsigned> second = {wrap.tone};
    for (int i = 1; i < 832; ++i) second.push_back(Tick().tone);
    EXPECT_EQ(first, second);
}

TEST_F(TuneTest, SpeakerHeldFreezesTheTracksWhereTheyAre) {
    struct State {
        uint16_t rp, rt, mp, mt;
        bool operator==(const State&) const = default;
    };
    auto Now = [] {
        const TunePlayerState t = TunePlayerView();
        return State{t.rhythmPos, t.rhythmTicks, t.melodyPos, t.melodyTicks};
    };

    // The reference: 90 ticks straight through.
    std::vector<State> reference;
    for (int i = 0; i < 90; ++i) {
        Tick();
        reference.push_back(Now());
    }

    ResetTunePlayer();
    NoSound();
    for (int i = 0; i < 70; ++i) Tick();  // in the middle of the first bar
    const uint8_t ticksBefore = TickCount();
    SetSpeakerHeld(true);
    Sound(440);  // the game's own sound effect
    const int changes = ToneChangeCount();
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(Tick().tone, 440u);
        EXPECT_EQ(Now(), reference[69]);
    }
    EXPECT_EQ(ToneChangeCount(), changes);  // the tick touched nothing
    EXPECT_EQ(static_cast<uint8_t>(TickCount() - ticksBefore), 25u);  // but still counted
    SetSpeakerHeld(false);
    for (int i = 70; i < 90; ++i) {
        Tick();
        EXPECT_EQ(Now(), reference[i]) << "tick " << i + 1;
    }
}

TEST_F(TuneTest, SoundSwitchAndTickCounting) {
    struct Case {
        bool tickCounts;  // rufo2 counts the ticks; rufo1 neither counts nor looks at SoundOff
        bool soundOff;
        bool counts;
        bool sounds;
    };
    const Case cases[] = {
        {true, false, true, true},
        {true, true, true, false},
        {false, true, false, true},
    };
    for (const Case& c : cases) {
        ResetTunePlayer();
        NoSound();
        SetTickCounts(c.tickCounts);
        SetSoundOff(c.soundOff);
        const int changes = ToneChangeCount();
        Tones(40);
        EXPECT_EQ(unsigned(TickCount()), c.counts ? 40u : 0u) << c.tickCounts << c.soundOff;
        EXPECT_EQ(ToneChangeCount() > changes, c.sounds) << c.tickCounts << c.soundOff;
        StartJingle(JingleComplete);
        Tones(5);
        EXPECT_EQ(CurrentTone() != 0, c.sounds);
    }
}

int otherTicks = 0;
void OtherTickHandler() { ++otherTicks; }

TEST_F(TuneTest, InstalledOnTheTimerTickAndRemovedAgain) {
    SetVector(VecUserTick, OtherTickHandler);
    InstallTunePlayer();
    InstallTunePlayer();  // a second install changes nothing
    EXPECT_TRUE(TunePlayerInstalled());
    otherTicks = 0;
    const int changes = ToneChangeCount();
    Delay(10000);  // 10 s of the timer: 182 ticks
    EXPECT_NEAR(unsigned(TickCount()), 182, 1);
    EXPECT_EQ(otherTicks, 0);
    EXPECT_GT(ToneChangeCount(), changes);
    EXPECT_EQ(ToneChangeHz(changes), 1046u);

    Sound(262);  // whatever is sounding stops with the removal
    RemoveTunePlayer();
    EXPECT_FALSE(TunePlayerInstalled());
    EXPECT_EQ(CurrentTone(), 0u);
    EXPECT_EQ(GetVector(VecUserTick), &OtherTickHandler);
    const uint8_t count = TickCount();
    Delay(1000);
    EXPECT_EQ(unsigned(TickCount()), unsigned(count));
    EXPECT_NEAR(otherTicks, 18, 1);
    SetVector(VecUserTick, nullptr);
}

}  // namespace
