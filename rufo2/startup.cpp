// Start-up and end of rufo2: the memory it reserves, the passwords it restores, the blocks and
// maps it loads, the sound switch, the handlers it installs, and the orderly end.
#include "rufo2/startup.h"

#include <cstdlib>
#include <cstring>

#include "frontend/frontend_game.h"
#include "frontend/highscores.h"
#include "frontend/options_page.h"
#include "frontend/screen_utils.h"
#include "frontend/title.h"
#include "platform/display.h"
#include "platform/graph.h"
#include "platform/graphstart.h"
#include "platform/options.h"
#include "platform/random.h"
#include "platform/shared.h"
#include "platform/tone.h"
#include "platform/tune.h"
#include "rufo2/game.h"
#include "rufo2/trace.h"
#include "world/blocks.h"
#include "world/cells.h"
#include "world/keyflags.h"
#include "world/rules.h"

using namespace platform;
using namespace world;
using namespace frontend;

namespace rufo2 {

uint8_t* BorderBuffer = nullptr;
uint8_t* BackBuffer = nullptr;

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

bool passwordsRestored = false;
bool ended = false;

// Reserves one block of memory, or ends the program before anything graphical has started.
uint8_t* Reserve(size_t bytes) {
    void* p = std::malloc(bytes);
    if (!p) {
        ReleaseMemory();
        PrintLine("Insufficient memory.");
        ExitProgram(0);
    }
    return static_cast<uint8_t*>(p);
}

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
    if (KeyboardHandlerInstalled()) RemoveKeyboardHandler();
    if (TunePlayerInstalled()) RemoveTunePlayer();
    NoSound();
    if (GraphOpen()) CloseGraph();
    CloseTrace();
    ReleaseMemory();
}

// rufo2 as the front end serves it; the work picture is BackBuffer once it is reserved.
FrontEndGame frontEnd = {Variant::Rufo2, "Rufo's Kelthar Adventure II", Rufo2Rules.levels,
                         LevelPassword,  PlayGame,      GuardPicture,     PlayerPicture,
                         nullptr,        nullptr,       Rufo2Rules.highScoreFile};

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

}  // namespace

void RestorePasswords() {
    if (passwordsRestored) return;
    passwordsRestored = true;
    for (PasswordString& p : PasswordTable) {
        for (int i = 0; i < p.length; ++i) p.chars[i] = static_cast<char>(p.chars[i] ^ PasswordKey);
    }
}

const char* LevelPassword(int level) { return PasswordTable[level - 1].chars; }

void ReserveMemory() {
    BorderBuffer = Reserve(ScreenBufferBytes);
    BackBuffer = Reserve(ScreenBufferBytes);
    BlockSet = Reserve(BlocksFileBytes);
}

void ReleaseMemory() {
    std::free(BorderBuffer);
    std::free(BackBuffer);
    std::free(BlockSet);
    BorderBuffer = BackBuffer = BlockSet = nullptr;
}

void LoadLevelMap(int record) {
    if (!ReadLevelRecord("MAPS1", record, LevelMap.cells)) FatalDiskError();
}

void Rufo2Main(int argc, char** argv) {
    StartPlatform(&argc, argv);
    UseGameRules(Rufo2Rules);
    SetQuitHook(OrderlyEnd);
    // Testing: start the one random sequence further on, as earlier draws would have.
    for (long k = NumberOption("random-skip", 0); k > 0; --k) Random(0);
    if (const char* path = OptionValue("trace")) OpenTrace(path);

    ReserveMemory();
    SetFatalReleaseHook(FatalRelease);
    RestorePasswords();
    InitGraphics();
    SaveStartPalette();
    frontEnd.workPicture = BackBuffer;
    UseFrontEndGame(frontEnd);
    LoadHighScores();
    LoadBlocks();
    SoundOff = ArgumentIs(1, "-s", "-S") || ArgumentIs(2, "-s", "-S");
    TickCounts = ActiveRules().tickPaced;
    InstallTunePlayer();
    NeutraliseBreakKey();

    // The games. Testing: --start-level=N plays one game from level N without the front end.
    long start = NumberOption("start-level", 0);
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
