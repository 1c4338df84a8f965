// The TunePlayer: the user timer tick handler that plays the looping background tune (a rhythm
// track and a melody track) and the jingles on the one-voice tone generator, and counts TickCount.
#include "platform/tune.h"

#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/tone.h"

namespace platform {

volatile uint8_t TickCount = 0;
volatile bool SoundOff = false;
volatile bool SpeakerHeld = false;
volatile bool InGame = false;
volatile bool JinglePlaying = false;
volatile bool AdvanceNow = true;
volatile bool RhythmSounding = false;
volatile uint16_t RhythmPos = 0;
volatile uint16_t RhythmTicks = 0;
volatile uint16_t MelodyPos = 0;
volatile uint16_t MelodyTicks = 0;
bool TickCounts = true;

namespace {

// One track entry: a note (0 silence, 1..28) and its duration in ticks (0 ends the track).
struct TrackEntry {
    uint8_t note;
    uint8_t duration;
};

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

// Entry pos of a track; a position outside the table reads as a terminator, so a stray
// position returns the track to its beginning instead of reading past the table.
TrackEntry RhythmEntry(uint16_t pos) {
    return pos <= RhythmEntries ? RhythmTrack[pos] : TrackEntry{0, 0};
}
TrackEntry MelodyEntry(uint16_t pos) {
    return pos <= MelodyEntries ? MelodyTrack.e[pos] : TrackEntry{0, 0};
}

// Sounds note n (1..28), or silence for 0.
void PlayNote(uint8_t n) {
    if (n == 0)
        NoSound();
    else
        Sound(NoteFrequencies[n]);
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

void ResetTunePlayer() {
    TickCount = 0;
    SoundOff = false;
    SpeakerHeld = false;
    InGame = false;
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
        TickCount = TickCount + 1;
        if (SoundOff) return;
    }
    if (SpeakerHeld) return;

    if (InGame && !JinglePlaying) {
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
