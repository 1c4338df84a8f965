// playbot: plays one level of rufo2 or rufo1 to its end through the game's own code, pressing
// keys, and writes what it pressed as an input script that replays the run in the real program.
//   playbot GAME LEVEL K FILE.input [--limit-ms=MS] [--expansions=N] [--weight=W] [--no-replay]
//                                   [--verbose]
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
    long skip = 0;
    std::string inputPath;
    uint64_t limitMs = 1200000;  // program time allowed for the attempt
    bool replay = true;
    PlanLimits limits;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: playbot rufo2|rufo1 LEVEL K FILE.input [--limit-ms=MS] [--expansions=N] "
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

void PlanInChild(const BotOptions& o, int fd) {
    o.game->bot->startUp(o.skip, "playbot");
    o.game->bot->rules->setUpAttempt(o.level);
    PlanResult r = PlanAttempt(*o.game->bot->rules, o.limits);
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

bool ReadPlan(const std::string& bytes, PlanResult* r) {
    PlanHeader h;
    if (bytes.size() < sizeof h) return false;
    std::memcpy(&h, bytes.data(), sizeof h);
    if (h.whyLength < 0 || h.keyCount < 0 ||
        bytes.size() != sizeof h + static_cast<size_t>(h.whyLength) + static_cast<size_t>(h.keyCount))
        return false;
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
    r->why.assign(bytes.data() + sizeof h, static_cast<size_t>(h.whyLength));
    const char* k = bytes.data() + sizeof h + h.whyLength;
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
};
Recorder rec;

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
    WriteAll(rec.verdictFd, &v, sizeof v);
    rec.nextScreenKeyNs = MachineTimeNs() + 300 * NsPerMs;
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
    if (!rec.over) {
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
    } else {
        LeaveTheGame();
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

void RecordInChild(const BotOptions& o, const std::vector<uint8_t>& keys, int fd) {
    rec.game = o.game;
    rec.level = o.level;
    rec.keys = &keys;
    rec.verdictFd = fd;
    rec.path = o.inputPath.c_str();
    rec.out = open_memstream(&rec.text, &rec.size);
    if (!rec.out) {
        std::fprintf(stderr, "playbot: cannot write %s\n", o.inputPath.c_str());
        _exit(2);
    }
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

// Runs the real program on the script and reads the first attemptEnd of its trace.
bool Replay(const BotOptions& o, std::string* why, int* result) {
    const std::string program = OwnDirectory() + "/" + o.game->bot->def->name;
    char tracePath[] = "/tmp/playbot-trace-XXXXXX";
    int tfd = mkstemp(tracePath);
    if (tfd < 0) {
        *why = "cannot make a trace file";
        return false;
    }
    close(tfd);
    const std::string level = "--start-level=" + std::to_string(o.level);
    const std::string skip = "--random-skip=" + std::to_string(o.skip);
    const std::string input = "--input=" + o.inputPath;
    const std::string trace = std::string("--trace=") + tracePath;
    const std::string quit = "--quit-at=" + std::to_string(o.limitMs + 120000);
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        execl(program.c_str(), o.game->bot->def->name, "--headless", level.c_str(), skip.c_str(), input.c_str(),
              trace.c_str(), quit.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    bool ok = false;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = "the replay by " + program + " did not end normally";
    } else if (std::FILE* f = std::fopen(tracePath, "r")) {
        char line[4096];
        *why = "the replay's trace has no end of an attempt";
        while (std::fgets(line, sizeof line, f)) {
            if (!std::strstr(line, "\"event\":\"attemptEnd\"")) continue;
            const char* r = std::strstr(line, "\"result\":");
            const char* l = std::strstr(line, "\"level\":");
            *result = r ? std::atoi(r + 9) : -1;
            const int lv = l ? std::atoi(l + 8) : -1;
            if (lv != o.level) {
                *why = "the replay's first attempt is not at level " + std::to_string(o.level);
            } else if (*result != 0) {
                *why = "the replay's attempt ended with result " + std::to_string(*result);
            } else {
                ok = true;
                why->clear();
            }
            break;
        }
        std::fclose(f);
    } else {
        *why = "the replay wrote no trace";
    }
    std::remove(tracePath);
    return ok;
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

// What --help says.
const platform::ToolHelp playbotHelp = {
    "playbot",
    "playbot rufo2|rufo1 LEVEL K FILE.input [--limit-ms=MS] [--expansions=N] [--weight=W] [--no-replay] [--verbose]",
    "Plays one level of a game to its end through the game's own code and writes the keys it pressed as an input script.",
    "Run it in a data directory, as the game: BLOCKS and MAPS1 are read from there. It plans the\n"
    "keys by a search over the game's simulation, records them through the game's own start-up\n"
    "run headless, and replays the script in the real program, which must complete the level\n"
    "without a death. The exit status is 0 only when all three agree. docs/BOT.md tells more.\n"
    "\n"
    "Arguments:\n"
    "  rufo2|rufo1     the game\n"
    "  LEVEL           the level to play\n"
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
    if (!o.game || !ParseLong(positional[1], &level) || level < 1 || level > o.game->bot->def->maps.levels ||
        !ParseLong(positional[2], &o.skip) || o.skip > MaxRandomSkip)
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

    std::printf("playbot: %s level %d, %ld random draws\n", o.game->bot->def->name, o.level, o.skip);
    std::string bytes;
    PlanResult plan;
    if (!InChild([&](int fd) { PlanInChild(o, fd); }, &bytes) || !ReadPlan(bytes, &plan)) {
        std::printf("playbot: FAILED: the planner did not finish\n");
        return 1;
    }
    std::printf("playbot: plan of %zu passes", plan.keys.size());
    // A game paced by the tick takes two ticks a pass; the other's waits make a pass's time vary.
    if (o.game->bot->def->tickPaced) std::printf(" (about %.0f s)", plan.keys.size() * PassMs / 1000);
    std::printf(", %ld passes simulated, move map of %d states\n", plan.simulatedPasses, plan.moveMapNodes);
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
    if (!v.seen || !v.completed || v.dead || v.result != 0) {
        std::printf("playbot: FAILED: the recorded attempt ended with result %d%s\n", v.result,
                    v.dead ? " (Rufo died)" : "");
        return 1;
    }
    if (v.missedPasses || v.frameCount != plan.frameCount || v.playerX != plan.playerX ||
        v.playerY != plan.playerY || v.energy != plan.energy || v.ambrel != plan.ambrel) {
        std::printf("playbot: FAILED: the recorded run went otherwise than the plan (%d passes missed; "
                    "frame %d against %d, at (%u, %u) against (%u, %u), energy %u against %u, "
                    "%u ambrel against %u)\n",
                    v.missedPasses, v.frameCount, plan.frameCount, v.playerX, v.playerY, plan.playerX,
                    plan.playerY, v.energy, plan.energy, v.ambrel, plan.ambrel);
        return 1;
    }
    if (ms > static_cast<double>(o.limitMs)) {
        std::printf("playbot: FAILED: the attempt took %.0f ms, more than %llu\n", ms,
                    static_cast<unsigned long long>(o.limitMs));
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
