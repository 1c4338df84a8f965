// playbot: plays one level of rufo2 or rufo1 to its end through the game's own code, pressing
// keys, and writes what it pressed as an input script that replays the run in the real program.
//   playbot GAME LEVEL|game K FILE.input [--limit-ms=MS] [--expansions=N] [--weight=W]
//                                        [--no-replay] [--verbose]
// GAME is rufo2 or rufo1. Run it in a data directory, as the game (BLOCKS and MAPS1 are read
// from there). K is the number of random draws made at start-up (the game's --random-skip=K),
// which decides where the lifts start (and, in rufo1, the order of the screen's build-up).
// Three steps, each in a fresh process so that every run starts from the program's own start:
//   1. plan: the attempt is set up as the program sets it up and played in-process on RunPass,
//      the keys of every pass chosen by a search over the game's simulation (planner.cpp, on
//      the rules of playbot_rufo2.cpp or playbot_rufo1.cpp);
//   2. record: the game's own start-up runs headless with --start-level=LEVEL --random-skip=K, and a
//      timed event every millisecond of program time presses and releases the planned keys
//      through the keyboard as soon as a pass has read its own; every press goes to FILE with
//      its exact time; after the attempt the game is left by its own screens (Esc, Y, Enter);
//   3. replay: build/bin/GAME --headless --start-level=LEVEL --random-skip=K --input=FILE
//      --trace=... must end that attempt with result 0.
// The exit status is 0 only when all three agree that the level was completed without a death.
// With `game` for LEVEL it plays the whole game in one run from the program's start: the title
// cut short, 1 on the options page, every level planned in turn at the moment its attempt is set
// up (in a process forked from the recording there, so that score, lives and the random state
// are the game's own), the end screens with Enter and Q on the options page; the replay is
// GAME --headless --random-skip=K --input=FILE, whose attempts must complete every level in turn.
// The bot plays in a temporary directory of its own with copies of BLOCKS and MAPS1, so that the
// games' own files where it was started (the high scores) are never touched.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/screen_utils.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gamepad.h"
#include "platform/graphstart.h"
#include "platform/keyboard.h"
#include "platform/key_codes.h"
#include "platform/options.h"
#include "platform/random.h"
#include "platform/tune.h"
#include "rufo2/game.h"
#include "rufo2/game_def.h"
#include "rufo2/level_loop.h"
#include "rufo2/level_state.h"
#include "rufo2/startup.h"
#include "rufo2/view.h"
#include "rufo1/game_def.h"
#include "rufo1/level_loop.h"
#include "rufo1/level_screen.h"
#include "rufo1/screen.h"
#include "rufo1/startup.h"
#include "tools/bot/bot_games.h"
#include "tools/bot/planner.h"
#include "tools/bot/playbot_rufo1.h"
#include "tools/bot/playbot_rufo2.h"
#include "world/rules.h"
#include "world/attempt.h"
#include "world/cells.h"
#include "world/keyflags.h"

using namespace platform;
using namespace world;
using namespace frontend;

namespace {

using namespace tools::playbot;

// Program time of a pass of a game paced by the tick: two ticks.
constexpr double PassMs = 2 * 65536000.0 / 1193182.0;

// What the recorder saw of the attempt.
struct Verdict {
    int32_t seen = 0;        // the attempt was seen at all
    int32_t completed = 0, dead = 0, result = 0, frameCount = 0, score = 0;
    uint16_t playerX = 0, playerY = 0, energy = 0, ambrel = 0, lives = 0;
    int32_t missedPasses = 0;  // passes that read their keys before the recorder could press them
    uint64_t startNs = 0, endNs = 0;
    int32_t level = 0;
    uint16_t livesBefore = 0;  // lives when the attempt was set up
};

// ---- The games the bot plays ----

// The attempt at level is being played (either game).
bool Ours(int level) { return KeyboardHandlerInstalled() && world::PlayingLevel == level; }

// rufo2's attempt as the recorder reads it.
int Rufo2FrameCount() { return rufo2::Attempt.frameCount; }
void Rufo2Verdict(Verdict* v) {
    const rufo2::AttemptRec& a = rufo2::Attempt;
    v->completed = a.completed;
    v->dead = a.dead;
    v->result = a.result;
    v->frameCount = a.frameCount;
    v->playerX = rufo2::Level.playerX;
    v->playerY = rufo2::Level.playerY;
    v->ambrel = rufo2::Level.ambrelCollected;
}

// rufo1's attempt as the recorder reads it.
int Rufo1FrameCount() { return rufo1::Attempt.frameCount; }
void Rufo1Verdict(Verdict* v) {
    const rufo1::AttemptRec& s = rufo1::Attempt;
    v->completed = s.completed;
    v->dead = s.dead;
    v->result = s.result;
    // The last ambrel is found before the frame's wait, and the recorder sees it there: the
    // frame is counted once the wait is over.
    v->frameCount = s.completed ? s.frameCount + 1 : s.frameCount;
    v->playerX = s.playerX;
    v->playerY = s.playerY;
    v->ambrel = s.ambrelCollected;
}

// One game as the bot plays it: its definition, rules for the planner and start-up for the plan
// (bot_games.h), and what the recorder reads of its attempt.
struct BotGame {
    const BotRules* bot;
    bool (*ours)(int level);  // the attempt at level is being played
    bool (*attemptOver)();
    int (*frameCount)();
    void (*readVerdict)(Verdict* v);
};

const BotGame Games[] = {
    {&BotGames[0], Ours, rufo2::AttemptOver, Rufo2FrameCount, Rufo2Verdict},
    {&BotGames[1], Ours, rufo1::AttemptOver, Rufo1FrameCount, Rufo1Verdict},
};

struct BotOptions {
    const BotGame* game = nullptr;
    int level = 0;
    bool wholeGame = false;  // every level in turn, from the program's start
    long skip = 0;
    std::string inputPath;
    uint64_t limitMs = 1200000;  // program time allowed for the attempt
    bool replay = true;
    PlanLimits limits;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: playbot rufo2|rufo1 LEVEL|game K FILE.input [--limit-ms=MS] [--expansions=N] "
                 "[--weight=W] [--no-replay] [--verbose]\n");
    return 2;
}

bool ParseLong(const char* text, long* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (*end || v < 0) return false;
    *out = v;
    return true;
}

// ---- Writing and reading whole records through a pipe ----

bool WriteAll(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

std::string ReadAll(int fd) {
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t k = read(fd, buf, sizeof buf);
        if (k <= 0) break;
        out.append(buf, static_cast<size_t>(k));
    }
    return out;
}

// Runs body in a child process whose standard output is a pipe; returns what it wrote and
// whether it ended with status 0.
template <typename Body>
bool InChild(Body body, std::string* output) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        body(fds[1]);
        close(fds[1]);
        std::fflush(stdout);
        _exit(0);
    }
    close(fds[1]);
    *output = ReadAll(fds[0]);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- Step 1: the plan ----

// The plan as it travels from the planning process: a header, the reason, the keys.
struct PlanHeader {
    int32_t ok, frameCount, score, whyLength, keyCount, moveMapNodes;
    uint16_t playerX, playerY, energy, ambrel, ambrelTotal, lives;
    long simulatedPasses;
};

void WritePlan(const PlanResult& r, int fd) {
    PlanHeader h{};
    h.ok = r.ok;
    h.frameCount = r.frameCount;
    h.score = r.score;
    h.whyLength = static_cast<int32_t>(r.why.size());
    h.keyCount = static_cast<int32_t>(r.keys.size());
    h.moveMapNodes = r.moveMapNodes;
    h.playerX = r.playerX;
    h.playerY = r.playerY;
    h.energy = r.energy;
    h.ambrel = r.ambrel;
    h.ambrelTotal = r.ambrelTotal;
    h.lives = r.lives;
    h.simulatedPasses = r.simulatedPasses;
    WriteAll(fd, &h, sizeof h);
    WriteAll(fd, r.why.data(), r.why.size());
    WriteAll(fd, r.keys.data(), r.keys.size());
}

void PlanInChild(const BotOptions& o, int fd) {
    o.game->bot->startUp(o.skip, "playbot");
    o.game->bot->rules->setUpAttempt(o.level);
    WritePlan(PlanAttempt(*o.game->bot->rules, o.limits), fd);
}

// Reads a plan from bytes at *at, which it moves past the plan; all bytes must be used when
// whole is set.
bool ReadPlan(const std::string& bytes, PlanResult* r, size_t* at = nullptr, bool whole = true) {
    size_t from = at ? *at : 0;
    PlanHeader h;
    if (bytes.size() < from + sizeof h) return false;
    std::memcpy(&h, bytes.data() + from, sizeof h);
    if (h.whyLength < 0 || h.keyCount < 0) return false;
    const size_t end = from + sizeof h + static_cast<size_t>(h.whyLength) + static_cast<size_t>(h.keyCount);
    if (whole ? bytes.size() != end : bytes.size() < end) return false;
    if (at) *at = end;
    r->ok = h.ok != 0;
    r->frameCount = h.frameCount;
    r->score = h.score;
    r->moveMapNodes = h.moveMapNodes;
    r->playerX = h.playerX;
    r->playerY = h.playerY;
    r->energy = h.energy;
    r->ambrel = h.ambrel;
    r->ambrelTotal = h.ambrelTotal;
    r->lives = h.lives;
    r->simulatedPasses = h.simulatedPasses;
    r->why.assign(bytes.data() + from + sizeof h, static_cast<size_t>(h.whyLength));
    const char* k = bytes.data() + from + sizeof h + h.whyLength;
    r->keys.assign(k, k + h.keyCount);
    return true;
}

// ---- Step 2: the recording ----

struct Recorder {
    const BotGame* game = nullptr;
    int level = 0;
    const std::vector<uint8_t>* keys = nullptr;
    std::FILE* out = nullptr;  // the script, gathered in memory and written whole at the end
    char* text = nullptr;
    size_t size = 0;
    const char* path = nullptr;
    int verdictFd = -1;
    Verdict verdict;
    bool started = false, over = false;
    int pressedFor = 0;  // the last pass whose keys have been pressed
    uint8_t held = 0;    // planned keys held now
    // After the attempt: the game is left through its own screens.
    uint64_t nextScreenKeyNs = 0;
    int screenStep = 0;
    uint64_t lastEventNs = 0;
    // The whole game: its options, the plan of the level being played and the front end's keys.
    const BotOptions* options = nullptr;
    bool wholeGame = false;
    bool planning = false;      // a planning process forked from the recording: nothing watched
    bool menuKeyPressed = false;  // the menu key of this stay on the options page is pressed
    uint8_t screenKeyDown = 0;  // the screen key held, released at the next step
    std::vector<uint8_t> plan;  // the keys of the level being played
    uint64_t deadlineNs = 0;    // the recording gives up when it is still at the same step then
};
Recorder rec;

// What the recording of a whole game sends, each record after its tag: a level's plan when its
// attempt is set up, the verdict when the attempt ends, the program time of the last key.
enum RecordTag : int32_t { TagPlan = 1, TagVerdict = 2, TagEnd = 3 };

void WriteTag(RecordTag tag) { WriteAll(rec.verdictFd, &tag, sizeof tag); }

// Program time the whole game's recording waits for its next step: the program's start to the
// first attempt, an attempt's end to the next one, the last to the options page.
constexpr uint64_t StepLimitNs = 120000 * NsPerMs;

// Writes one key event at the present program time and gives it to the keyboard.
void Press(bool down, uint8_t code) {
    const uint64_t ns = MachineTimeNs();
    std::fprintf(rec.out, "%llu.%06llu %s %u\n", static_cast<unsigned long long>(ns / NsPerMs),
                 static_cast<unsigned long long>(ns % NsPerMs), down ? "down" : "up", code);
    rec.lastEventNs = ns;
    PostKey(down, code, false);
}

// The make codes of the five movement keys, in the order of the key bits.
uint8_t CodeOf(int bit) {
    switch (bit) {
        case KeyLeft: return KeyBindings.left;
        case KeyRight: return KeyBindings.right;
        case KeyUp: return KeyBindings.up;
        case KeyDown: return KeyBindings.down;
        default: return KeyBindings.jump;
    }
}

// Changes the held movement keys to `want`: releases first, then presses.
void HoldPlanned(uint8_t want) {
    static const int bits[] = {KeyLeft, KeyRight, KeyUp, KeyDown, KeyJump};
    for (int b : bits)
        if ((rec.held & b) && !(want & b)) Press(false, CodeOf(b));
    for (int b : bits)
        if (!(rec.held & b) && (want & b)) Press(true, CodeOf(b));
    rec.held = want;
}

void EndOfAttempt() {
    rec.over = true;
    Verdict& v = rec.verdict;
    v.endNs = MachineTimeNs();
    rec.game->readVerdict(&v);
    v.score = GameValues.score;
    v.energy = GameValues.energy;
    v.lives = GameValues.lives;
    HoldPlanned(0);
    if (rec.wholeGame) WriteTag(TagVerdict);
    WriteAll(rec.verdictFd, &v, sizeof v);
    rec.nextScreenKeyNs = MachineTimeNs() + 300 * NsPerMs;
    rec.deadlineNs = MachineTimeNs() + StepLimitNs;
    // A whole game goes on only from a level completed.
    if (rec.wholeGame && (!v.completed || v.dead)) _exit(1);
}

// The front end's screens in a whole game: Enter on each (the title is cut short, the end
// screens pass), menuKey once on the options page (1 starts the game, Q ends the program); a
// key is held 200 ms.
void ScreenKeys(uint8_t menuKey) {
    const uint64_t now = MachineTimeNs();
    if (now < rec.nextScreenKeyNs) return;
    rec.nextScreenKeyNs = now + 200 * NsPerMs;
    if (rec.screenKeyDown) {
        Press(false, rec.screenKeyDown);
        rec.screenKeyDown = 0;
        return;
    }
    if (rec.menuKeyPressed) return;  // the choice is being made
    const bool options = CurrentPadScreen() == PadScreen::Options;
    rec.menuKeyPressed = options;
    if (options && menuKey == KeyQ) {
        const uint64_t endMs = now / NsPerMs;
        WriteTag(TagEnd);
        WriteAll(rec.verdictFd, &endMs, sizeof endMs);
    }
    rec.screenKeyDown = options ? menuKey : KeyEnter;
    Press(true, rec.screenKeyDown);
}

// After the attempt: Esc and Y in any later attempt, Enter on every screen between.
void LeaveTheGame() {
    const uint64_t now = MachineTimeNs();
    if (now < rec.nextScreenKeyNs) return;
    rec.nextScreenKeyNs = now + 200 * NsPerMs;
    if (KeyboardHandlerInstalled()) {
        static const struct {
            bool down;
            uint8_t code;
        } quit[] = {{true, KeyEsc}, {false, KeyEsc}, {true, KeyY}, {false, KeyY}};
        const auto& k = quit[rec.screenStep % 4];
        Press(k.down, k.code);
        ++rec.screenStep;
    } else {
        Press(rec.screenStep % 2 == 0, KeyEnter);
        rec.screenStep = rec.screenStep % 2 == 0 ? 1 : 0;
    }
}

// Runs every millisecond of program time, between the program's own steps.
void Watch(void*) {
    if (rec.planning) return;
    if (rec.wholeGame && MachineTimeNs() > rec.deadlineNs) _exit(1);
    if (rec.wholeGame && rec.level == 0) {
        ScreenKeys(Key1);
    } else if (!rec.over) {
        const bool ours = rec.game->ours(rec.level);
        if (ours && !rec.started) {
            rec.started = true;
            rec.verdict.seen = 1;
            rec.verdict.startNs = MachineTimeNs();
        }
        if (rec.started && (!ours || rec.game->attemptOver())) {
            EndOfAttempt();
        } else if (ours) {
            // frameCount f: pass f / 8 + 1 has read its keys (during the set-up f is 0 and no
            // pass has; the plan holds the first two passes alike for that reason).
            const int next = rec.game->frameCount() / rec.game->bot->rules->passFrames + 2;
            if (next > rec.pressedFor) {
                const std::vector<uint8_t>& keys = *rec.keys;
                auto planned = [&](int pass) -> uint8_t {
                    return pass >= 1 && pass <= static_cast<int>(keys.size()) ? keys[pass - 1] : 0;
                };
                for (int p = rec.pressedFor + 1; p < next; ++p)
                    if (planned(p) != rec.held) ++rec.verdict.missedPasses;
                HoldPlanned(planned(next));
                rec.pressedFor = next;
            }
        }
    } else if (!rec.wholeGame) {
        LeaveTheGame();
    } else if (rec.level == rec.game->bot->def->maps.levels) {
        ScreenKeys(KeyQ);
    }
    ScheduleAt(MachineTimeNs() + NsPerMs, Watch, nullptr);
}

// At the program's end: a few more Enter presses, so that a replay that meets one more screen
// than the recording (another high-score table) still ends.
void FinishScript() {
    if (!rec.out) return;
    uint64_t ns = rec.lastEventNs + 300 * NsPerMs;
    for (int i = 0; i < 8; ++i, ns += 300 * NsPerMs) {
        std::fprintf(rec.out, "%llu down %u\n%llu up %u\n", static_cast<unsigned long long>(ns / NsPerMs),
                     KeyEnter, static_cast<unsigned long long>(ns / NsPerMs + 100), KeyEnter);
    }
    const bool gathered = std::fclose(rec.out) == 0;
    rec.out = nullptr;
    const int e = gathered ? ReplaceFile(rec.path, reinterpret_cast<const uint8_t*>(rec.text), static_cast<long>(rec.size))
                           : ErrorDiskWrite;
    std::free(rec.text);
    rec.text = nullptr;
    if (e != 0) {
        std::fprintf(stderr, "playbot: cannot write %s (%s)\n", rec.path, WriteErrorText(e));
        _exit(2);
    }
}

// The recording's script, gathered in memory and written whole at the end, and where the verdict
// goes; a script that cannot be gathered ends the recording.
void StartScript(const BotOptions& o, int fd) {
    rec.verdictFd = fd;
    rec.path = o.inputPath.c_str();
    rec.out = open_memstream(&rec.text, &rec.size);
    if (!rec.out) {
        std::fprintf(stderr, "playbot: cannot write %s\n", o.inputPath.c_str());
        _exit(2);
    }
}

void RecordInChild(const BotOptions& o, const std::vector<uint8_t>& keys, int fd) {
    rec.game = o.game;
    rec.level = o.level;
    rec.keys = &keys;
    StartScript(o, fd);
    std::fprintf(rec.out,
                 "# %s level %d played by playbot after %ld random draws; replay with\n"
                 "#   %s --headless --start-level=%d --random-skip=%ld --input=THIS_FILE\n",
                 o.game->bot->def->name, o.level, o.skip, o.game->bot->def->name, o.level, o.skip);
    std::atexit(FinishScript);
    // Half-way between two milliseconds, so that no press falls at the time of a timer tick.
    ScheduleAt(NsPerMs / 2, Watch, nullptr);
    static std::string level = "--start-level=" + std::to_string(o.level);
    static std::string skip = "--random-skip=" + std::to_string(o.skip);
    static std::string quit = "--quit-at=" + std::to_string(o.limitMs + 120000);
    static std::string name = o.game->bot->def->name;
    static char headless[] = "--headless";
    static char* args[] = {name.data(), headless, level.data(), skip.data(), quit.data(), nullptr};
    o.game->bot->def->programMain(5, args);
    _exit(1);  // not reached: the program ends through its own exit
}

// The whole game, at the set-up of each attempt: the level is planned from here in a process
// forked from this one, which holds the game's state exactly as the recording goes on from it,
// and its plan becomes the keys to press.
void PlanAtSetUp(int level) {
    if (rec.planning) return;
    if (level != rec.level + 1) _exit(1);  // the same level again: its attempt failed
    const BotOptions& o = *rec.options;
    std::string bytes;
    PlanResult plan;
    const bool ran = InChild(
        [&](int fd) {
            rec.planning = true;
            rec.out = nullptr;  // the script is the recording's to write
            WritePlan(PlanAttempt(*o.game->bot->rules, o.limits), fd);
        },
        &bytes);
    if (!ran || !ReadPlan(bytes, &plan)) {
        plan = PlanResult();
        plan.why = "the planner did not finish";
    }
    WriteTag(TagPlan);
    WritePlan(plan, rec.verdictFd);
    if (!plan.ok) _exit(1);
    rec.plan = plan.keys;
    rec.keys = &rec.plan;
    rec.level = level;
    rec.started = rec.over = false;
    rec.pressedFor = 0;
    rec.menuKeyPressed = false;
    rec.verdict = Verdict();
    rec.verdict.level = level;
    rec.verdict.livesBefore = GameValues.lives;
    rec.deadlineNs = MachineTimeNs() + (o.limitMs * NsPerMs + StepLimitNs);
}

// The recording of a whole game: the program from its start, without a start level, its
// attempts planned at their set-ups.
void RecordGameInChild(const BotOptions& o, int fd) {
    rec.game = o.game;
    rec.options = &o;
    rec.wholeGame = true;
    StartScript(o, fd);
    static std::string skip = o.skip ? " --random-skip=" + std::to_string(o.skip) : "";
    std::fprintf(rec.out,
                 "# %s, the whole game played by playbot after %ld random draws; replay with\n"
                 "#   %s --headless%s --input=THIS_FILE\n",
                 o.game->bot->def->name, o.skip, o.game->bot->def->name, skip.c_str());
    std::atexit(FinishScript);
    rec.nextScreenKeyNs = 1000 * NsPerMs;
    rec.deadlineNs = StepLimitNs;
    AttemptSetUpWatcher = PlanAtSetUp;
    ScheduleAt(NsPerMs / 2, Watch, nullptr);
    static std::string skipOption = "--random-skip=" + std::to_string(o.skip);
    static std::string name = o.game->bot->def->name;
    static char headless[] = "--headless";
    static char* args[] = {name.data(), headless, skipOption.data(), nullptr};
    o.game->bot->def->programMain(3, args);
    _exit(1);  // not reached: the program ends through its own exit
}

// ---- Step 3: the replay ----

// The directory of this program (where the games are built too).
std::string OwnDirectory() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = 0;
    std::string p = path;
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

// Runs the real program headless on the script with these options and a trace, and hands the
// trace's attemptEnd lines to each in turn until it returns false; false, with why, when the
// program did not run to its end or wrote no trace.
template <typename Each>
bool ReplayAttempts(const BotOptions& o, const std::vector<std::string>& options, std::string* why, Each each) {
    const std::string program = OwnDirectory() + "/" + o.game->bot->def->name;
    char tracePath[] = "/tmp/playbot-trace-XXXXXX";
    int tfd = mkstemp(tracePath);
    if (tfd < 0) {
        *why = "cannot make a trace file";
        return false;
    }
    close(tfd);
    std::vector<std::string> args = {o.game->bot->def->name, "--headless"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(std::string("--trace=") + tracePath);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    bool ran = false;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = "the replay by " + program + " did not end normally";
    } else if (std::FILE* f = std::fopen(tracePath, "r")) {
        ran = true;
        char line[4096];
        while (std::fgets(line, sizeof line, f))
            if (std::strstr(line, "\"event\":\"attemptEnd\"") && !each(line)) break;
        std::fclose(f);
    } else {
        *why = "the replay wrote no trace";
    }
    std::remove(tracePath);
    return ran;
}

// The level and the result of an attemptEnd line (-1 where missing).
void LevelAndResult(const char* line, int* level, int* result) {
    const char* r = std::strstr(line, "\"result\":");
    const char* l = std::strstr(line, "\"level\":");
    *result = r ? std::atoi(r + 9) : -1;
    *level = l ? std::atoi(l + 8) : -1;
}

// Runs the real program on the script and reads the first attemptEnd of its trace.
bool Replay(const BotOptions& o, std::string* why, int* result) {
    bool ok = false;
    const std::vector<std::string> options = {
        "--start-level=" + std::to_string(o.level), "--random-skip=" + std::to_string(o.skip),
        "--input=" + o.inputPath, "--quit-at=" + std::to_string(o.limitMs + 120000)};
    if (!ReplayAttempts(o, options, why, [&](const char* line) {
            int lv = -1;
            LevelAndResult(line, &lv, result);
            if (lv != o.level) {
                *why = "the replay's first attempt is not at level " + std::to_string(o.level);
            } else if (*result != 0) {
                *why = "the replay's attempt ended with result " + std::to_string(*result);
            } else {
                ok = true;
            }
            return false;
        }))
        return false;
    if (!ok && why->empty()) *why = "the replay's trace has no end of an attempt";
    return ok;
}

// Runs the real program on the script of a whole game, from its start until the program ends
// (or at quitMs), and checks that its attempts complete the levels 1, 2, ... to the last in turn.
bool ReplayGame(const BotOptions& o, uint64_t quitMs, std::string* why) {
    const int levels = o.game->bot->def->maps.levels;
    int next = 1;
    std::vector<std::string> options = {"--input=" + o.inputPath, "--quit-at=" + std::to_string(quitMs)};
    if (o.skip) options.insert(options.begin(), "--random-skip=" + std::to_string(o.skip));
    if (!ReplayAttempts(o, options, why, [&](const char* line) {
            int lv = -1, result = -1;
            LevelAndResult(line, &lv, &result);
            if (lv != next || result != 0) {
                *why = "the replay's attempt at level " + std::to_string(lv) + " ended with result " +
                       std::to_string(result) + " where level " + std::to_string(next) + " was to be completed";
                next = -1;
                return false;
            }
            ++next;
            return true;
        }))
        return false;
    if (next == levels + 1) return true;
    if (next > 0) *why = "the replay ended after " + std::to_string(next - 1) + " levels of " + std::to_string(levels);
    return false;
}

// The bot's own directory: made with copies of the data files it was started beside, the
// current directory while it runs, and removed with everything in it at the end.
struct PrivateDirectory {
    std::filesystem::path path;
    bool Make() {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path from = fs::current_path(ec);
        std::string templ = (fs::temp_directory_path(ec) / "playbot-XXXXXX").string();
        if (!mkdtemp(templ.data())) return false;
        path = templ;
        for (const char* name : {"BLOCKS", "MAPS1"}) {
            // A file that is missing stays missing: the game's own start-up reports it.
            fs::copy_file(from / name, path / name, ec);
        }
        fs::current_path(path, ec);
        return !ec;
    }
    ~PrivateDirectory() {
        if (path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

// What is wrong with the recorded attempt against its plan; empty when it completed the level as
// planned within the limit.
std::string Disagreement(const Verdict& v, const PlanResult& plan, uint64_t limitMs) {
    char text[512];
    const double ms = (v.endNs - v.startNs) / 1e6;
    if (!v.seen || !v.completed || v.dead || v.result != 0) {
        std::snprintf(text, sizeof text, "the recorded attempt ended with result %d%s", v.result,
                      v.dead ? " (Rufo died)" : "");
    } else if (v.missedPasses || v.frameCount != plan.frameCount || v.playerX != plan.playerX ||
               v.playerY != plan.playerY || v.energy != plan.energy || v.ambrel != plan.ambrel) {
        std::snprintf(text, sizeof text,
                      "the recorded run went otherwise than the plan (%d passes missed; "
                      "frame %d against %d, at (%u, %u) against (%u, %u), energy %u against %u, "
                      "%u ambrel against %u)",
                      v.missedPasses, v.frameCount, plan.frameCount, v.playerX, v.playerY, plan.playerX,
                      plan.playerY, v.energy, plan.energy, v.ambrel, plan.ambrel);
    } else if (ms > static_cast<double>(limitMs)) {
        std::snprintf(text, sizeof text, "the attempt took %.0f ms, more than %llu", ms,
                      static_cast<unsigned long long>(limitMs));
    } else {
        return "";
    }
    return text;
}

// Prints the plan's line: its passes, what was simulated and the move map.
void PrintPlan(const BotOptions& o, const PlanResult& plan) {
    std::printf("plan of %zu passes", plan.keys.size());
    // A game paced by the tick takes two ticks a pass; the other's waits make a pass's time vary.
    if (o.game->bot->def->tickPaced) std::printf(" (about %.0f s)", plan.keys.size() * PassMs / 1000);
    std::printf(", %ld passes simulated, move map of %d states\n", plan.simulatedPasses, plan.moveMapNodes);
}

// The whole game in one run: the recording plans each level at its set-up; then the replay.
int PlayWholeGame(const BotOptions& o) {
    const int levels = o.game->bot->def->maps.levels;
    std::printf("playbot: %s, the whole game, %ld random draws\n", o.game->bot->def->name, o.skip);
    std::string bytes;
    const bool ended = InChild([&](int fd) { RecordGameInChild(o, fd); }, &bytes);
    size_t at = 0;
    int completed = 0;
    uint64_t endMs = 0;
    PlanResult plan;
    while (at + sizeof(int32_t) <= bytes.size()) {
        int32_t tag = 0;
        std::memcpy(&tag, bytes.data() + at, sizeof tag);
        at += sizeof tag;
        if (tag == TagPlan) {
            if (!ReadPlan(bytes, &plan, &at, false)) break;
            std::printf("playbot: level %d: ", completed + 1);
            PrintPlan(o, plan);
            if (!plan.ok) {
                std::printf("playbot: FAILED: level %d: %s\n", completed + 1, plan.why.c_str());
                return 1;
            }
        } else if (tag == TagVerdict && at + sizeof(Verdict) <= bytes.size()) {
            Verdict v;
            std::memcpy(&v, bytes.data() + at, sizeof v);
            at += sizeof v;
            // Lives carry on from level to level, an extra one with every 20000 points.
            std::printf("playbot: level %d: time %.0f ms, energy left %u, lives %u (%u before), %u of %u ambrel, score %d\n",
                        v.level, (v.endNs - v.startNs) / 1e6, v.energy, v.lives, v.livesBefore, v.ambrel,
                        plan.ambrelTotal, v.score);
            if (const std::string why = Disagreement(v, plan, o.limitMs); !why.empty()) {
                std::printf("playbot: FAILED: level %d: %s\n", v.level, why.c_str());
                return 1;
            }
            ++completed;
        } else if (tag == TagEnd && at + sizeof endMs <= bytes.size()) {
            std::memcpy(&endMs, bytes.data() + at, sizeof endMs);
            at += sizeof endMs;
        } else {
            break;
        }
    }
    if (completed < levels) {
        std::printf("playbot: FAILED: the recorded game ended after %d levels of %d\n", completed, levels);
        return 1;
    }
    if (!ended || endMs == 0) {
        std::printf("playbot: FAILED: the recorded game did not end on the options page\n");
        return 1;
    }
    if (o.replay) {
        // The replay meets the high scores as the recording did: none.
        std::remove(o.game->bot->def->highScoreFile);
        std::string why;
        if (!ReplayGame(o, endMs + 60000, &why)) {
            std::printf("playbot: FAILED: %s\n", why.c_str());
            return 1;
        }
        std::printf("playbot: the replay of %s completes levels 1 to %d in turn\n", o.inputPath.c_str(), levels);
    }
    std::printf("playbot: the whole game completed\n");
    return 0;
}

// What --help says.
const platform::ToolHelp playbotHelp = {
    "playbot",
    "playbot rufo2|rufo1 LEVEL|game K FILE.input [--limit-ms=MS] [--expansions=N] [--weight=W] [--no-replay] [--verbose]",
    "Plays one level of a game, or the whole game, to its end through the game's own code and writes the keys it pressed as an input script.",
    "Run it in a data directory, as the game: BLOCKS and MAPS1 are read from there. It plans the\n"
    "keys by a search over the game's simulation, records them through the game's own start-up\n"
    "run headless, and replays the script in the real program, which must complete the level\n"
    "without a death. The exit status is 0 only when all three agree. docs/BOT.md tells more.\n"
    "\n"
    "Arguments:\n"
    "  rufo2|rufo1     the game\n"
    "  LEVEL           the level to play, or game: the whole game from the program's start,\n"
    "                  every level in turn in one run (replayed without --start-level)\n"
    "  K               the random draws made at start-up (the game's --random-skip=K)\n"
    "  FILE.input      the input script to write\n"
    "\n"
    "Options:\n"
    "  --limit-ms=MS   program time allowed for the attempt (1200000)\n"
    "  --expansions=N  the most states the search expands\n"
    "  --weight=W      the weight of the search's estimate (above 0)\n"
    "  --no-replay     leave out the replay in the real program\n"
    "  --verbose       print the search's progress",
    "cd build/data/rufo2 && playbot rufo2 1 0 /tmp/level1.input",
};

int main(int argc, char** argv) {
    platform::AnswerHelpAndVersion(argc, argv, playbotHelp);
    BotOptions o;
    std::vector<const char*> positional;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        long v = 0;
        if (std::strncmp(a, "--limit-ms=", 11) == 0 && ParseLong(a + 11, &v)) {
            o.limitMs = static_cast<uint64_t>(v);
        } else if (std::strncmp(a, "--expansions=", 13) == 0 && ParseLong(a + 13, &v)) {
            o.limits.expansions = v;
        } else if (std::strncmp(a, "--weight=", 9) == 0) {
            char* end = nullptr;
            o.limits.weight = std::strtod(a + 9, &end);
            if (end == a + 9 || *end || !(o.limits.weight > 0)) return Usage();
        } else if (std::strcmp(a, "--no-replay") == 0) {
            o.replay = false;
        } else if (std::strcmp(a, "--verbose") == 0) {
            o.limits.verbose = true;
        } else if (std::strncmp(a, "--", 2) == 0) {
            return Usage();
        } else {
            positional.push_back(a);
        }
    }
    long level = 0;
    if (positional.size() == 4)
        for (const BotGame& g : Games)
            if (std::strcmp(positional[0], g.bot->def->name) == 0) o.game = &g;
    if (o.game && std::strcmp(positional[1], "game") == 0) {
        o.wholeGame = true;
        level = 1;
    }
    if (!o.game || !(o.wholeGame || ParseLong(positional[1], &level)) || level < 1 ||
        level > o.game->bot->def->maps.levels || !ParseLong(positional[2], &o.skip) || o.skip > MaxRandomSkip)
        return Usage();
    o.level = static_cast<int>(level);
    // The output is checked before the work: a name the crash-safe writer would refuse (none, a
    // read-only file, a directory, a device, a pipe, a folder that is not there) ends the run now.
    std::error_code bad;
    if (*positional[3]) o.inputPath = std::filesystem::absolute(positional[3], bad).string();
    if (!*positional[3] || bad) {
        std::fprintf(stderr, "playbot: cannot write '%s' (no file name)\n", positional[3]);
        return 2;
    }
    if (const int e = CheckReplaceable(o.inputPath.c_str())) {
        std::fprintf(stderr, "playbot: cannot write %s (%s)\n", o.inputPath.c_str(), WriteErrorText(e));
        return 2;
    }
    PrivateDirectory own;
    if (!own.Make()) {
        std::printf("playbot: FAILED: cannot make a directory of its own\n");
        return 1;
    }

    if (o.wholeGame) return PlayWholeGame(o);
    std::printf("playbot: %s level %d, %ld random draws\n", o.game->bot->def->name, o.level, o.skip);
    std::string bytes;
    PlanResult plan;
    if (!InChild([&](int fd) { PlanInChild(o, fd); }, &bytes) || !ReadPlan(bytes, &plan)) {
        std::printf("playbot: FAILED: the planner did not finish\n");
        return 1;
    }
    std::printf("playbot: ");
    PrintPlan(o, plan);
    if (!plan.ok) {
        std::printf("playbot: FAILED: %s\n", plan.why.c_str());
        return 1;
    }

    Verdict v;
    if (!InChild([&](int fd) { RecordInChild(o, plan.keys, fd); }, &bytes) || bytes.size() != sizeof v) {
        std::printf("playbot: FAILED: the recorded run did not end as the program ends\n");
        return 1;
    }
    std::memcpy(&v, bytes.data(), sizeof v);
    const double ms = (v.endNs - v.startNs) / 1e6;
    std::printf("playbot: level %d: time %.0f ms, energy left %u, lives lost %d, %u of %u ambrel, score %d\n",
                o.level, ms, v.energy, v.dead ? 1 : o.game->bot->def->startLives - v.lives, v.ambrel, plan.ambrelTotal, v.score);
    if (const std::string why = Disagreement(v, plan, o.limitMs); !why.empty()) {
        std::printf("playbot: FAILED: %s\n", why.c_str());
        return 1;
    }
    if (o.replay) {
        std::string why;
        int result = -1;
        if (!Replay(o, &why, &result)) {
            std::printf("playbot: FAILED: %s\n", why.c_str());
            return 1;
        }
        std::printf("playbot: the replay of %s ends the attempt with result %d\n", o.inputPath.c_str(), result);
    }
    std::printf("playbot: level %d completed\n", o.level);
    return 0;
}
