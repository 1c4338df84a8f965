// Start-up and end of rufo1: graphics first, the start palette, the high scores, the figure
// pictures, the tick (only with sound on) and the break key; then the games; then the orderly end.
// rufo1 reserves no picture buffers and keeps no copy of BLOCKS: it reads blocks as it needs them.
#include "rufo1/startup.h"

#include <cstdlib>
#include <cstring>

#include "frontend/frontend_game.h"
#include "frontend/highscores.h"
#include "frontend/screen_utils.h"
#include "platform/display.h"
#include "platform/graph.h"
#include "platform/graphstart.h"
#include "platform/options.h"
#include "platform/random.h"
#include "platform/shared.h"
#include "platform/tone.h"
#include "platform/tune.h"
#include "rufo1/game.h"
#include "rufo1/screen.h"
#include "rufo1/trace.h"
#include "world/blocks.h"
#include "world/cells.h"
#include "world/files.h"
#include "world/keyflags.h"
#include "world/rules.h"

using namespace platform;
using namespace world;
using namespace frontend;

namespace rufo1 {

namespace {

bool ended = false;

// rufo1 as the front end serves it: its screens draw the level-1 frame behind their texts.
const FrontEndGame frontEnd = {
    Variant::Rufo1, "Rufo's Kelthar Adventure", Rufo1Rules.levels, LevelPassword, PlayGame,
    GuardPicture,   PlayerPicture,              nullptr,           DrawFrontEndFrame,
    Rufo1Rules.highScoreFile};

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
    if (KeyboardHandlerInstalled()) RemoveKeyboardHandler();
    if (TunePlayerInstalled()) RemoveTunePlayer();
    NoSound();
    if (GraphOpen()) CloseGraph();
    CloseBlockFile();
    CloseTrace();
}

// True when program argument i is exactly a or b.
bool ArgumentIs(int i, const char* a, const char* b) {
    const char* arg = ProgramArg(i);
    return arg && (std::strcmp(arg, a) == 0 || std::strcmp(arg, b) == 0);
}

// A decimal option value, or fallback when it is missing or not a number.
long NumberOption(const char* name, long fallback) {
    const char* v = OptionValue(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    return *end ? fallback : n;
}

// What the player sees between start-up and the end: the games.
void RunGames() {
    // Testing: --start-level=N (1..20) plays one game from level N without the front end.
    const long start = NumberOption("start-level", 0);
    if (start >= 1 && start <= ActiveRules().levels) {
        GameValues.startLevel = static_cast<uint16_t>(start);
        PlayGame();
        return;
    }
    // Until the title show, a cleared picture and the options page take this place: one game
    // from level 1.
    GameValues.startLevel = 1;
    PlayGame();
}

}  // namespace

void Rufo1Main(int argc, char** argv) {
    StartPlatform(&argc, argv);
    UseGameRules(Rufo1Rules);
    SetQuitHook(OrderlyEnd);
    SetFatalReleaseHook(FatalRelease);
    // Testing: start the one random sequence further on, as earlier draws would have.
    for (long k = NumberOption("random-skip", 0); k > 0; --k) Random(0);
    if (const char* path = OptionValue("trace")) OpenTrace(path);

    InitGraphics();
    SaveStartPalette();
    UseFrontEndGame(frontEnd);
    LoadHighScores();
    LoadSpritePictures();
    SoundOff = ArgumentIs(1, "-s", "-S") || ArgumentIs(2, "-s", "-S");
    TickCounts = ActiveRules().tickPaced;
    if (!SoundOff) InstallTunePlayer();
    NeutraliseBreakKey();

    RunGames();

    OrderlyEnd();
    ExitProgram(0);
}

}  // namespace rufo1
