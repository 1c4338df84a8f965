// What differs between the games, as one definition record per game (each game fills its own in
// its folder), and the record of the game this program plays.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "platform/options.h"
#include "world/files.h"

namespace frontend {
struct ScreenStyle;  // how the front end's screens look for a game (frontend/frontend_game.h)
}

namespace world {

// The cells of a LevelMap: the columns and rows it holds and the numbers of the first of each.
struct MapShape {
    int16_t firstColumn;  // number of the first column
    int16_t columns;      // columns in the grid
    int16_t firstRow;     // number of the first row
    int16_t rows;         // rows in a column
};

// What the level tools check and draw differently for a game's levels.
struct LevelToolRules {
    bool closedEdges;          // nothing but the map stops Rufo at its edges: its edge cells must
    bool startOnAmbrelCounts;  // a start cell of the ambrel floor's type counts as ambrel
    bool countsAllAmbrel;      // ambrel of every value counts (else only values below 162)
    bool figuresAsPlaced;      // lifts, Kelthars and Rufo drawn with their start values' pictures
};

// One game: every difference between the games that the programs, the front end, the bot, the
// level tools, the benchmarks and the fuzz targets read.
struct GameDef {
    const char* name;              // the program's name, and the tools' word for the game
    const char* title;             // the game's full name (the credits' introduction)
    MapShape map;                  // the LevelMap while a level is played
    MapsLayout maps;               // the layout of the game's MAPS1 (and its levels)
    int16_t maxLifts;              // most lifts a level holds
    int16_t maxGuards;             // most Kelthars a level holds
    uint16_t startLives;           // lives at the start of a game
    int16_t energyFrames;          // frames from one unit of energy drained to the next
    int16_t thawMargin;            // energy below the freeze's at which frozen Kelthars thaw
    bool nearestLiftStop;          // a lift's track ends at the nearest stop above it, else the highest
    bool functionKeys;             // the keyboard handler keeps the F1, F2 and F3 flags
    bool tickPaced;                // the tick counts TickCount and a pass waits for two ticks
    const char* highScoreFile;     // the game's high-score file
    LevelToolRules levelTools;     // what the level checker and the level pictures differ in
    const char* (*password)(int level);      // plain password of level 1..levels
    void (*playGame)();                      // one game from GameValues.startLevel to its scores
    const frontend::ScreenStyle* screens;        // how the front end's screens look for the game
    uint8_t* const* workPicture;             // a 64000-byte off-screen picture, or nullptr
    void (*backdrop)();                      // draws the level-1 frame behind texts, or nullptr
    void (*programMain)(int argc, char** argv);  // the whole program; it never returns
};

// The lines with which both games refuse a display without 256 colours.
inline constexpr const char* DisplayRefusal[4] = {
    "Rufo's Kelthar Adventure supports MCGA or VGA in 256 colours.",
    "",
    "I can't find MCGA or VGA. If you DO have one, run Rufo with the",
    "-v command line parameter (i.e. RUFO1 -v).",
};

// The one colour in which frozen Kelthars are drawn (the recolour of their stamps).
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

// The definition of the game being played; a program chooses it with UseGame before anything
// reads it.
const GameDef& ActiveGame();
// Chooses the game; the LevelMap takes its shape and is cleared, and the platform takes the
// games' tune and their display refusal.
void UseGame(const GameDef& game);

}  // namespace world
