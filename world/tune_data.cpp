// The games' tune as data: a major scale of 28 notes, a rhythm of 32 ticks, and a melody of
// 319 entries (832 ticks) followed by the jingles, built and checked at compile time.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "world/tune_data.h"

using namespace platform;

namespace world {

namespace {

// Tone of note n in hertz, a major scale from C3 to B6; index 0 is unused (silence).
constexpr uint16_t NoteFrequencies[29] = {
    0,
    131,  147,  165,  175,  196,  220,  247,   // C3..B3
    262,  294,  330,  350,  392,  440,  494,   // C4..B4
    523,  587,  659,  699,  784,  880,  988,   // C5..B5
    1046, 1174, 1318, 1398, 1568, 1760, 1976,  // C6..B6
};

// Entries are numbered from 1; index 0 is a placeholder that is never played.
constexpr int RhythmEntries = 17;
constexpr TrackEntry RhythmTrack[RhythmEntries + 1] = {
    {0, 0},
    {22, 1}, {0, 3}, {1, 1}, {0, 3}, {1, 1}, {0, 3}, {22, 1}, {0, 5},
    {1, 1},  {0, 3}, {1, 1}, {0, 1}, {1, 1}, {0, 3}, {1, 1},  {0, 3},
    {0, 0},
};

// Ticks of one pass of the rhythm track.
constexpr int RhythmTicksTotal() {
    int sum = 0;
    for (int i = 1; i <= RhythmEntries; ++i) sum += RhythmTrack[i].duration;
    return sum;
}
static_assert(RhythmTicksTotal() == 32 && RhythmTrack[RhythmEntries].duration == 0);

constexpr int MelodyEntries = 349;

// One bar of the background tune: 15 entries, 32 ticks, on two notes a and b.
constexpr int BarEntries = 15;

struct MelodyTable {
    TrackEntry e[MelodyEntries + 1];
};

// Appends one bar on the notes a and b at position *n.
constexpr void AddBar(MelodyTable& t, int* n, uint8_t a, uint8_t b) {
    const TrackEntry bar[BarEntries] = {
        {0, 1}, {a, 1}, {0, 3}, {a, 1}, {0, 3}, {a, 1}, {0, 3}, {a, 1},
        {0, 5}, {b, 1}, {0, 5}, {b, 1}, {0, 3}, {b, 1}, {0, 2},
    };
    for (int i = 0; i < BarEntries; ++i) t.e[(*n)++] = bar[i];
}

// Appends one entry at position *n.
constexpr void Add(MelodyTable& t, int* n, uint8_t note, uint8_t duration) {
    t.e[(*n)++] = {note, duration};
}

// The background tune (entries 1..319) and, behind it, the four jingles, each named by the
// terminator just before its first note.
constexpr MelodyTable BuildMelodyTrack() {
    MelodyTable t{};
    int n = 1;
    Add(t, &n, 0, 64);  // opening rest: the rhythm alone
    constexpr uint8_t part1[8][2] = {{15, 14}, {12, 12}, {15, 14}, {12, 12},
                                     {8, 10},  {12, 12}, {13, 14}, {15, 15}};
    for (const auto& bar : part1) AddBar(t, &n, bar[0], bar[1]);
    Add(t, &n, 0, 32);
    constexpr uint8_t part2[8][2] = {{15, 14}, {15, 15}, {14, 11}, {10, 10},
                                     {8, 10},  {12, 12}, {15, 14}, {15, 15}};
    for (const auto& bar : part2) AddBar(t, &n, bar[0], bar[1]);
    Add(t, &n, 0, 32);
    constexpr uint8_t part3[5][2] = {{8, 9}, {10, 10}, {13, 14}, {15, 15}, {8, 8}};
    for (const auto& bar : part3) AddBar(t, &n, bar[0], bar[1]);
    Add(t, &n, 0, 32);

    Add(t, &n, 0, 0);  // 320: end of the tune, start of the ambrel jingle
    Add(t, &n, 8, 2);
    Add(t, &n, 10, 2);
    Add(t, &n, 12, 2);
    Add(t, &n, 15, 2);
    Add(t, &n, 0, 0);  // 325: capsule jingle
    Add(t, &n, 15, 1);
    Add(t, &n, 0, 1);
    Add(t, &n, 15, 1);
    Add(t, &n, 14, 1);
    Add(t, &n, 15, 1);
    Add(t, &n, 0, 0);  // 331: death jingle
    Add(t, &n, 9, 8);
    Add(t, &n, 8, 8);
    Add(t, &n, 7, 8);
    Add(t, &n, 4, 8);
    Add(t, &n, 3, 12);
    Add(t, &n, 3, 4);
    Add(t, &n, 0, 0);  // 338: level-complete jingle
    for (int i = 0; i < 3; ++i) {
        Add(t, &n, 8, 4);
        Add(t, &n, 10, 4);
        Add(t, &n, 12, 4);
    }
    Add(t, &n, 15, 12);
    Add(t, &n, 0, 0);  // 349: end of the last jingle
    return t;
}

constexpr MelodyTable MelodyTrack = BuildMelodyTrack();

// Ticks in entries from..to of the melody.
constexpr int MelodyTicksBetween(int from, int to) {
    int sum = 0;
    for (int i = from; i <= to; ++i) sum += MelodyTrack.e[i].duration;
    return sum;
}

// The tables are fixed data: check their shape where it is built.
static_assert(MelodyTicksBetween(1, 319) == 832, "background tune is 832 ticks");
static_assert(MelodyTrack.e[319].duration == 32 && MelodyTrack.e[319].note == 0);
static_assert(MelodyTrack.e[JingleAmbrel].duration == 0);
static_assert(MelodyTrack.e[JingleCapsule].duration == 0);
static_assert(MelodyTrack.e[JingleDeath].duration == 0);
static_assert(MelodyTrack.e[JingleComplete].duration == 0);
static_assert(MelodyTrack.e[MelodyEntries].duration == 0);
static_assert(MelodyTrack.e[MelodyEntries - 1].note == 15 &&
              MelodyTrack.e[MelodyEntries - 1].duration == 12);
static_assert(MelodyTicksBetween(1, 16) == 64 + 32, "opening rest, then a bar of 32 ticks");

}  // namespace

const TuneTracks GameTune = {RhythmTrack, RhythmEntries, MelodyTrack.e, MelodyEntries,
                             NoteFrequencies, 28};

}  // namespace world
