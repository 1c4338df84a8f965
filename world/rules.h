// What differs between the games, as one small table of rules and limits per game, and the table
// of the game this program plays.
#pragma once
#include <cstdint>

#include "platform/options.h"
#include "world/files.h"

namespace world {

// The cells of a LevelMap: the columns and rows it holds and the numbers of the first of each.
struct MapShape {
    int16_t firstColumn;  // number of the first column
    int16_t columns;      // columns in the grid
    int16_t firstRow;     // number of the first row
    int16_t rows;         // rows in a column
};

// One game's rules and limits.
struct GameRules {
    const char* name;             // the program's name ("rufo2", "rufo1")
    MapShape map;                 // the LevelMap while a level is played
    int16_t levels;               // levels of a game
    int16_t levelRecordBytes;     // bytes of one level's record in MAPS1
    int16_t firstLevelRecord;     // MAPS1 record (0-based) of level 1
    int16_t maxLifts;             // most lifts a level holds
    int16_t maxGuards;            // most Kelthars a level holds
    uint16_t startLives;          // lives at the start of a game
    bool functionKeys;            // the keyboard handler keeps the F1, F2 and F3 flags
    bool tickPaced;               // the tick counts TickCount and a pass waits for two ticks
    const char* highScoreFile;    // the game's high-score file
};

// rufo2: five levels of 120 x 66 cells, paced by the timer tick, with F1, F2 and F3.
inline constexpr GameRules Rufo2Rules = {
    "rufo2", {1, LevelColumns, 1, LevelRows}, 5, LevelRecordBytes, 0, 160, 160, 7, true, true,
    "HISCORE.RK2",
};
// rufo1: twenty single screens of 20 x 11 cells inside border columns 0 and 21 and row 0, paced
// by frame waits; record 1 of its MAPS1 is the front end's frame and level L is record L + 1
// (record 0 is never read).
inline constexpr GameRules Rufo1Rules = {
    "rufo1", {0, ScreenColumns + 2, 0, ScreenRows + 1}, 20, ScreenMapBytes, 2, 10, 10, 6, false,
    false, "HISCORE.RF1",
};

// The lines with which both games refuse a display without 256 colours.
inline constexpr const char* DisplayRefusal[4] = {
    "Rufo's Kelthar Adventure supports MCGA or VGA in 256 colours.",
    "",
    "I can't find MCGA or VGA. If you DO have one, run Rufo with the",
    "-v command line parameter (i.e. RUFO1 -v).",
};

// The one colour in which frozen Kelthars are drawn.
constexpr uint8_t FrozenColour = 28;

// The most random draws --random-skip may ask for before a game starts.
constexpr long MaxRandomSkip = 1000000;

// The switches both games take as their first or second argument: sound off, display check.
inline constexpr platform::SwitchSpec GameSwitches[4] = {
    {"-s", "no sound"},
    {"-S", "no sound"},
    {"-v", "skip the display check"},
    {"-V", "skip the display check"},
};
// The steps of a game's orderly end that both games share: keyboard handler and timer handler
// out where installed, speaker silent, graphics closed.
void EndGameDevices();
// True when the first or the second program argument is exactly a or b (the games' switches).
bool GameSwitchGiven(const char* a, const char* b);

// The rules of the game being played (rufo2's until a program chooses).
const GameRules& ActiveRules();
// Chooses the game's rules; the LevelMap takes their shape and is cleared, and the platform
// takes the games' tune, their display refusal and the frozen look's colour.
void UseGameRules(const GameRules& rules);

}  // namespace world
