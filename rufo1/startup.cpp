// Start-up and end of rufo1: graphics first, the start palette, the high scores, the figure
// pictures, the tick (only with sound on) and the break key; then the games; then the orderly end.
// rufo1 reserves no picture buffers and keeps no copy of BLOCKS: it reads blocks as it needs them.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo1/startup.h"

#include <cstdlib>
#include <iterator>
#include <cstring>

#include "frontend/frontend_game.h"
#include "frontend/highscores.h"
#include "frontend/options_page.h"
#include "frontend/screen_utils.h"
#include "frontend/title.h"
#include "platform/display.h"
#include "platform/exit.h"
#include "platform/graph.h"
#include "platform/graphstart.h"
#include "platform/options.h"
#include "platform/random.h"
#include "platform/shared.h"
#include "platform/tone.h"
#include "platform/tune.h"
#include "rufo1/game.h"
#include "rufo1/game_def.h"
#include "rufo1/level_screen.h"
#include "rufo1/screen.h"
#include "world/trace.h"
#include "world/blocks.h"
#include "world/cells.h"
#include "world/files.h"
#include "world/program_icons.h"
#include "world/keyflags.h"
#include "platform/settings.h"
#include "world/player_settings.h"
#include "world/rules.h"

using namespace platform;
using namespace world;
using namespace frontend;

namespace rufo1 {

namespace {

bool ended = false;

// The fatal exit's own steps: the keyboard handler if a level is being played, the block file.
void FatalRelease() {
    if (KeyboardHandlerInstalled()) RemoveKeyboardHandler();
    CloseBlockFile();
    CloseTrace();
}

// The orderly end: timer handler out (if it was installed), speaker silent, graphics closed.
void OrderlyEnd() {
    if (ended) return;
    ended = true;
    EndGameDevices();
    CloseBlockFile();
    CloseTrace();
}

// rufo1's command line: the games' sound and display switches, and the options for testing.
const OptionSpec rufo1Options[] = {
    {"start-level", OptionKind::Number, 1, Rufo1Levels, "N",
     "play one game from level N, without the title and the options page"},
    {"random-skip", OptionKind::Number, 0, MaxRandomSkip, "K", "make K random draws first: another run of the lifts"},
    {"trace", OptionKind::Text, 0, 0, "FILE", "write the state trace of every frame (docs/TRACE.md)"},
};
const ProgramOptions rufo1CommandLine = {
    "rufo1",
    "Rufo's Kelthar Adventure: twenty single-screen levels. Run it where BLOCKS and MAPS1 are.",
    GameSwitches, static_cast<int>(std::size(GameSwitches)),
    " (they count as the first or the second argument)",
    rufo1Options, static_cast<int>(std::size(rufo1Options)),
    true,  // other words are ignored
    "Rufo's Kelthar Adventure",
    "Rufo takes every piece of ambrel of a level and keeps clear of the Kelthar guards, on twenty\n"
    "levels of one screen each. The options page starts a game, starts one at the level of a\n"
    "password, shows the instructions, chooses the movement keys, shows the credits and the high\n"
    "scores, and quits (Q).\n"
    "\n"
    "Z and X walk, ' climbs up, / climbs down, Space jumps (or the keys chosen on the options\n"
    "page); P pauses, Esc ends the game. In the window Alt+Enter toggles fullscreen and F12\n"
    "writes a screenshot into the current directory.\n"
    "\n"
    "The program reads BLOCKS and MAPS1 from the current directory and keeps its high scores in\n"
    "HISCORE.RF1 there. The installed launcher runs it in the player's own folder,\n"
    "$XDG_DATA_HOME/rufo/rufo1 (by default ~/.local/share/rufo/rufo1), which it makes on the\n"
    "first run with the shipped BLOCKS and MAPS1; files already there are kept.",
    "rufo1\n"
    "rufo1 -s --integer\n"
    "rufo1 --headless --start-level=12 --quit-at=30000 --screenshot=2000:level12.png",
    nullptr,
};

// What the player sees between start-up and the end: the games.
void RunGames() {
    // Testing: --start-level=N (1..20) plays one game from level N without the front end.
    const long start = OptionNumber("start-level", 0);
    if (start > 0) {
        GameValues.startLevel = static_cast<uint16_t>(start);
        PlayGame();
        return;
    }
    TitleSequence();
    ClearPicture();
    OptionsPage();
}

}  // namespace

void StartUp(long randomSkip) {
    UseGame(Rufo1Def);
    SetQuitHook(OrderlyEnd);
    SetFatalReleaseHook(FatalRelease);
    // Testing: start the one random sequence further on, as earlier draws would have.
    for (long k = randomSkip; k > 0; --k) Random(0);
    InitGraphics();
    SaveStartPalette();
}

void StartPlay() {
    LoadSpritePictures();
    SetTickCounts(Rufo1Def.tickPaced);
    // The tick only plays the tune here (rufo2's also paces the game): none with the sound off.
    if (!SoundOff() && !TunePlayerInstalled()) InstallTunePlayer();
}

void Rufo1Main(int argc, char** argv) {
    StartPlatform(&argc, argv, rufo1CommandLine);
    ShowBlockAsWindowIcon(Rufo1IconBlock);
    if (const char* path = OptionValue("trace")) OpenTrace(path);
    StartUp(OptionNumber("random-skip", 0));
    UsePlayerSettings();
    UseFrontEndGame(Rufo1Def);
    LoadHighScores();
    SetSoundOff(GameSwitchGiven("-s", "-S") || !Settings.sound);
    StartPlay();
    NeutraliseBreakKey();

    RunGames();

    OrderlyEnd();
    ExitProgram(0);
}

}  // namespace rufo1
