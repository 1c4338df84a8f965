// Start-up and end of rufo2: the memory it reserves, the passwords it restores, the blocks and
// maps it loads, the sound switch, the handlers it installs, and the orderly end.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo2/startup.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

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
#include "rufo2/game.h"
#include "rufo2/game_def.h"
#include "rufo2/run_buffers.h"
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

namespace rufo2 {

// The passwords as the program stores them: each character of the plain word changed by the
// one rule that RestorePasswords undoes (an exclusive or with PasswordKey).
PasswordString PasswordTable[Rufo2Levels] = {
    {6, "\x7D\x71\x7E\x6E\x79\x70"},
    {6, "\x70\x7D\x78\x78\x79\x6E"},
    {7, "\x7F\x7D\x6C\x6F\x69\x70\x79"},
    {8, "\x68\x79\x70\x79\x6C\x73\x6E\x68"},
    {7, "\x77\x79\x70\x68\x74\x7D\x6E"},
};

namespace {

constexpr uint8_t PasswordKey = 0x3C;

// rufo2's command line: the games' sound and display switches, and the options for testing.
const OptionSpec rufo2Options[] = {
    {"start-level", OptionKind::Number, 1, Rufo2Levels, "N",
     "play one game from level N, without the title and the options page"},
    {"random-skip", OptionKind::Number, 0, MaxRandomSkip, "K", "make K random draws first: another run of the lifts"},
    {"trace", OptionKind::Text, 0, 0, "FILE", "write the state trace of every frame (docs/TRACE.md)"},
};
const ProgramOptions rufo2CommandLine = {
    "rufo2",
    "Rufo's Kelthar Adventure II: five large levels that scroll. Run it where BLOCKS and MAPS1 are.",
    GameSwitches, static_cast<int>(std::size(GameSwitches)),
    " (they count as the first or the second argument)",
    rufo2Options, static_cast<int>(std::size(rufo2Options)),
    true,  // other words are ignored
    "Rufo's Kelthar Adventure II",
    "Rufo takes every piece of ambrel of a level and keeps clear of the Kelthar guards, on five\n"
    "levels of 120 by 66 blocks that scroll. The options page starts a game (1), starts one at the\n"
    "level of a password (2), shows the instructions (3), chooses the movement keys (4), shows the\n"
    "credits (6) and the high scores (7), and quits (Q).\n"
    "\n"
    "Z and X walk, ' climbs up, / climbs down, Space jumps (or the keys chosen with 4); F1 shows\n"
    "the whole level, F2 sets a teleport point after an energy capsule and F3 goes back to it;\n"
    "P pauses, Esc ends the game. In the window Alt+Enter toggles fullscreen and F12 writes a\n"
    "screenshot into the current directory.\n"
    "\n"
    "The program reads BLOCKS and MAPS1 from the current directory and keeps its high scores in\n"
    "HISCORE.RK2 there. The installed launcher runs it in the player's own folder,\n"
    "$XDG_DATA_HOME/rufo/rufo2 (by default ~/.local/share/rufo/rufo2), which it makes on the\n"
    "first run with the shipped BLOCKS and MAPS1; files already there are kept.",
    "rufo2\n"
    "rufo2 -s --square\n"
    "rufo2 --headless --start-level=3 --quit-at=60000 --screenshot=5000:level3.png",
    nullptr,
};

bool passwordsRestored = false;
bool ended = false;

// The fatal exit's own steps: the keyboard handler if a level is being played, then the memory.
void FatalRelease() {
    if (KeyboardHandlerInstalled()) RemoveKeyboardHandler();
    CloseTrace();
    ReleaseMemory();
}

// The orderly end: timer handler out, speaker silent, graphics closed, memory freed.
void OrderlyEnd() {
    if (ended) return;
    ended = true;
    EndGameDevices();
    CloseTrace();
    ReleaseMemory();
}

}  // namespace

void RestorePasswords() {
    if (passwordsRestored) return;
    passwordsRestored = true;
    for (PasswordString& p : PasswordTable) {
        for (int i = 0; i < p.length; ++i) p.chars[i] = static_cast<char>(p.chars[i] ^ PasswordKey);
    }
}

const char* LevelPassword(int level) { return PasswordTable[level - 1].chars; }

void LoadLevelMap(int record) {
    if (!ReadLevelRecord("MAPS1", record, LevelMap.cells)) FatalDiskError("MAPS1");
}

void StartUp(long randomSkip) {
    UseGame(Rufo2Def);
    SetQuitHook(OrderlyEnd);
    // Testing: start the one random sequence further on, as earlier draws would have.
    for (long k = randomSkip; k > 0; --k) Random(0);
    ReserveMemory();
    SetFatalReleaseHook(FatalRelease);
    RestorePasswords();
    InitGraphics();
    SaveStartPalette();
}

void StartPlay() {
    LoadBlocks();
    SetTickCounts(Rufo2Def.tickPaced);
    if (!TunePlayerInstalled()) InstallTunePlayer();
}

void Rufo2Main(int argc, char** argv) {
    StartPlatform(&argc, argv, rufo2CommandLine);
    ShowBlockAsWindowIcon(Rufo2IconBlock);
    if (const char* path = OptionValue("trace")) OpenTrace(path);
    StartUp(OptionNumber("random-skip", 0));
    UsePlayerSettings();
    UseFrontEndGame(Rufo2Def);
    LoadHighScores();
    SetSoundOff(GameSwitchGiven("-s", "-S") || !Settings.sound);
    StartPlay();
    NeutraliseBreakKey();

    // The games. Testing: --start-level=N plays one game from level N without the front end.
    long start = OptionNumber("start-level", 0);
    if (start > 0) {
        GameValues.startLevel = static_cast<uint16_t>(start);
        PlayGame();
    } else {
        TitleSequence();
        OptionsPage();
    }

    OrderlyEnd();
    ExitProgram(0);
}

}  // namespace rufo2
