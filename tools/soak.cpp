// soak: plays random keyboard input through every program headless for a stretch of program
// time and checks that each run ends by itself or at its --quit-at with status 0, within a
// generous wall-clock limit (no hang), with nothing from a sanitizer on standard error, and
// without its peak memory growing from run to run.
//   soak MINUTES BIN_DIR DATA_DIR [SEED]
// The programs are rufo2, rufo1, mapedit and keytest.
// Each program is run again and again, from a fresh directory holding its game data, with a new
// script every run, until MINUTES of program time have been played. A failing run keeps its
// directory and is named with the seed, so that it can be played again.
// The runs are started by a launcher process forked before the soak has done anything: the
// largest resident set the kernel reports for a run counts the image the run was forked from,
// and that is then the launcher's small one, never the soak's own, which grows as it reads the
// runs' outputs (and more so under the sanitizers).
// SPDX-License-Identifier: GPL-2.0-or-later
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/options.h"
#include "platform/random.h"

using namespace platform;

namespace {

// One program to soak: its name in BIN_DIR, the folder of DATA_DIR with its files (or none),
// whether it writes a trace, the make codes its random input presses, and whether the input
// also moves and clicks the mouse.
struct SoakProgram {
    const char* name;
    const char* dataFolder;
    bool traces;
    std::vector<int> keys;
    bool mouse;
};

// Longest stretch of program time one run is given.
constexpr long ChunkMs = 120000;
// Wall-clock time a run may take before it counts as hung.
constexpr int WallLimitSeconds = 120;
// Growth of the peak memory over the first run that counts as a leak.
constexpr long GrowthLimitKb = 64 * 1024;

std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes text to path through the crash-safe writer; false on failure.
bool WriteText(const std::string& path, const std::string& text) {
    return platform::ReplaceFile(path.c_str(), reinterpret_cast<const uint8_t*>(text.data()),
                                 static_cast<long>(text.size())) == 0;
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return static_cast<bool>(in) && WriteText(to, bytes.str());
}

// A script of random presses over ms of program time: every key goes down and up again before
// the next one goes down, so that the lines stay in time order.
std::string RandomScript(const SoakProgram& p, long ms) {
    std::string s = "# random input of the soak\n";
    long t = 300;
    while (t < ms) {
        const int gap = 40 + Random(900);
        const int hold = 10 + Random(static_cast<uint16_t>(gap - 20));
        if (p.mouse && Random(2) == 0) {
            // The pointer goes somewhere, and half the time the button is clicked there.
            s += std::to_string(t) + " mouse " + std::to_string(Random(320)) + " " +
                 std::to_string(Random(200)) + "\n";
            if (Random(2) == 0) {
                s += std::to_string(t + hold / 2) + " button down\n";
                s += std::to_string(t + hold) + " button up\n";
            }
        } else {
            const int code = p.keys[Random(static_cast<uint16_t>(p.keys.size()))];
            s += std::to_string(t) + " down " + std::to_string(code) + "\n";
            s += std::to_string(t + hold) + " up " + std::to_string(code) + "\n";
        }
        t += gap;
    }
    return s;
}

// The program time of the last traced frame, or -1 when there is none.
long LastTracedMs(const std::string& trace) {
    const size_t at = trace.rfind("{\"ms\":");
    if (at == std::string::npos) return -1;
    return std::atol(trace.c_str() + at + 6);
}

struct RunOutcome {
    bool ok = false;
    std::string why;
    long programMs = 0;
    long peakKb = 0;
    long frames = 0;  // traced frames of play
};

// The launcher: one request a run (the run's directory, the program and its arguments, each
// ended by a 0 byte, an empty one last), one line back ("STATUS PEAK_KB HUNG", or "-1 0 0" when
// it could not start the run). Its buffers are fixed, so that it does not grow from run to run.
int launcherRequests = -1, launcherReplies = -1;

// Reads exactly n bytes; false at the end of the pipe.
bool ReadAll(int fd, char* to, size_t n) {
    while (n > 0) {
        const ssize_t got = read(fd, to, n);
        if (got <= 0) return false;
        to += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const char* from, size_t n) {
    while (n > 0) {
        const ssize_t put = write(fd, from, n);
        if (put <= 0) return false;
        from += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

[[noreturn]] void LauncherLoop(int requests, int replies) {
    static char buf[1 << 16];
    static char* argv[64];
    for (;;) {
        char lenText[8];
        if (!ReadAll(requests, lenText, sizeof lenText)) _exit(0);
        const size_t len = std::strtoul(std::string(lenText, sizeof lenText).c_str(), nullptr, 16);
        if (len == 0 || len > sizeof buf || !ReadAll(requests, buf, len)) _exit(1);
        // The directory first, then the program and its arguments.
        char* dir = buf;
        int argc = 0;
        for (char* at = dir + std::strlen(dir) + 1; at < buf + len && *at && argc < 63; at += std::strlen(at) + 1)
            argv[argc++] = at;
        argv[argc] = nullptr;
        char reply[64];
        const pid_t pid = argc > 0 ? fork() : -1;
        if (pid == 0) {
            if (chdir(dir) != 0 || !std::freopen("stdout.txt", "w", stdout) ||
                !std::freopen("stderr.txt", "w", stderr))
                _exit(120);
            execv(argv[0], argv);
            _exit(121);
        }
        if (pid < 0) {
            std::snprintf(reply, sizeof reply, "-1 0 0\n");
        } else {
            int status = 0, hung = 0;
            struct rusage usage {};
            for (int waited = 0;; ++waited) {
                if (wait4(pid, &status, WNOHANG, &usage) == pid) break;
                if (waited >= WallLimitSeconds * 100) {
                    kill(pid, SIGKILL);
                    wait4(pid, &status, 0, &usage);
                    hung = 1;
                    break;
                }
                usleep(10000);
            }
            std::snprintf(reply, sizeof reply, "%d %ld %d\n", status, usage.ru_maxrss, hung);
        }
        if (!WriteAll(replies, reply, std::strlen(reply))) _exit(1);
    }
}

// Forks the launcher; false when it cannot.
bool StartLauncher() {
    int req[2], rep[2];
    if (pipe(req) != 0 || pipe(rep) != 0) return false;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(req[1]);
        close(rep[0]);
        LauncherLoop(req[0], rep[1]);
    }
    close(req[0]);
    close(rep[1]);
    launcherRequests = req[1];
    launcherReplies = rep[0];
    return true;
}

// Runs args (the program first) in dir through the launcher and waits for its end: the wait
// status, the run's peak resident set in KB and whether it hung. False when the launcher is gone
// or could not start the run.
bool Launch(const std::string& dir, const std::vector<std::string>& args, int* status, long* peakKb,
            bool* hung) {
    std::string req = dir + '\0';
    for (const std::string& a : args) req += a + '\0';
    req += '\0';
    char lenText[9];
    std::snprintf(lenText, sizeof lenText, "%08zx", req.size());
    if (!WriteAll(launcherRequests, lenText, 8) || !WriteAll(launcherRequests, req.data(), req.size()))
        return false;
    std::string line;
    char c;
    while (ReadAll(launcherReplies, &c, 1) && c != '\n') line += c;
    int h = 0;
    if (std::sscanf(line.c_str(), "%d %ld %d", status, peakKb, &h) != 3 || *status == -1) return false;
    *hung = h != 0;
    return true;
}

RunOutcome RunOnce(const SoakProgram& p, const std::string& binDir, const std::string& dataDir,
                   const std::string& dir, long ms) {
    RunOutcome r;
    if (p.dataFolder) {
        for (const char* f : {"BLOCKS", "MAPS1"}) {
            if (!CopyFile(dataDir + "/" + p.dataFolder + "/" + f, dir + "/" + f)) {
                r.why = std::string("cannot copy the data file ") + f;
                return r;
            }
        }
    }
    if (!WriteText(dir + "/input.txt", RandomScript(p, ms))) {
        r.why = "cannot write the input script";
        return r;
    }
    const std::string bin = binDir + "/" + p.name;
    const std::string quitAt = "--quit-at=" + std::to_string(ms);
    std::vector<std::string> args = {bin, "--headless", "--input=input.txt", quitAt};
    if (p.traces) args.push_back("--trace=trace.jsonl");
    int status = 0;
    bool hung = false;
    if (!Launch(dir, args, &status, &r.peakKb, &hung)) {
        r.why = "cannot start the run";
        return r;
    }
    if (hung) {
        r.why = "hung: no end after " + std::to_string(WallLimitSeconds) + " s of wall-clock time";
        return r;
    }
    const std::string err = ReadText(dir + "/stderr.txt");
    if (err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos) {
        r.why = "a sanitizer report on standard error";
        return r;
    }
    if (!WIFEXITED(status)) {
        r.why = "ended by signal " + std::to_string(WTERMSIG(status));
        return r;
    }
    if (WEXITSTATUS(status) != 0) {
        r.why = "exit status " + std::to_string(WEXITSTATUS(status));
        return r;
    }
    r.programMs = ms;
    if (p.traces) {
        const std::string trace = ReadText(dir + "/trace.jsonl");
        r.frames = static_cast<long>(std::count(trace.begin(), trace.end(), '\n'));
        const long last = LastTracedMs(trace);
        // A game that ended early played until its last frame (at least a second is counted, so
        // that a game over before the first frame still moves the soak on).
        if (last >= 0 && last < ms) r.programMs = std::max(last, 1000L);
    }
    r.ok = true;
    return r;
}

}  // namespace

// What --help says.
const platform::ToolHelp soakHelp = {
    "soak",
    "soak MINUTES BIN_DIR DATA_DIR [SEED]",
    "Plays random keyboard input through rufo2, rufo1, mapedit and keytest, headless, and checks every run.",
    "Each program runs again and again from a fresh directory with its game data and a new input\n"
    "script until MINUTES of program time are played. A run must end by itself or at its\n"
    "--quit-at with status 0, within a generous wall-clock limit, with nothing from a sanitizer\n"
    "on standard error and without its peak memory growing from run to run. A failing run keeps\n"
    "its directory, named with the seed.\n"
    "\n"
    "Arguments:\n"
    "  MINUTES   program time of each program, 1 to 1440\n"
    "  BIN_DIR   the folder of the programs\n"
    "  DATA_DIR  the folder of the built data (rufo2/ and rufo1/)\n"
    "  SEED      the first seed of the random input (1)",
    "soak 2 build-san/bin build-san/data",
};

int main(int argc, char** argv) {
    platform::AnswerHelpAndVersion(argc, argv, soakHelp);
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: soak MINUTES BIN_DIR DATA_DIR [SEED]\n");
        return 2;
    }
    const long minutes = std::atol(argv[1]);
    if (minutes < 1 || minutes > 24 * 60) {
        std::fprintf(stderr, "soak: MINUTES must be 1 to 1440\n");
        return 2;
    }
    // The runs start in directories of their own: the paths must not be relative.
    char* bin = realpath(argv[2], nullptr);
    char* data = realpath(argv[3], nullptr);
    if (!bin || !data) {
        std::fprintf(stderr, "soak: no such directory: %s\n", bin ? argv[3] : argv[2]);
        return 2;
    }
    const std::string binDir = bin, dataDir = data;
    std::free(bin);
    std::free(data);
    const uint32_t seed = argc == 5 ? static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)) : 1;
    // The scripts come from the platform's one generator, started at the seed given.
    SetRandomSeed(seed);
    // Leaks are reported at the end of every run; the first report fails it.
    setenv("ASAN_OPTIONS", "detect_leaks=1", 0);
    setenv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1", 0);
    // Before anything else grows: the runs are forked from the launcher's image.
    if (!StartLauncher()) {
        std::fprintf(stderr, "soak: cannot start the launcher of the runs\n");
        return 1;
    }

    // The options page's digits, the movement keys (twice as often), the function, pause and
    // quit-prompt keys, Y and N, Enter, Backspace and letters for a name or a password; never Q,
    // which ends the program from the options page.
    const std::vector<int> gameKeys = {2,  3,  4,  5,  7,  8,  44, 45, 40, 53, 57, 44, 45, 40, 53, 57,
                                       59, 60, 61, 25, 1,  21, 49, 28, 14, 30, 31, 32, 19, 22};
    // The editor's menu digits, Y and N, Enter, Backspace, Esc and letters and digits for a map's
    // name; never Q, which leaves the editor.
    const std::vector<int> editorKeys = {2, 3, 4, 5, 6, 21, 49, 28, 14, 1, 30, 31, 32, 11, 10};
    const SoakProgram programs[] = {
        {"rufo2", "rufo2", true, gameKeys, false},
        {"rufo1", "rufo1", true, gameKeys, false},
        {"mapedit", "rufo1", false, editorKeys, true},
        {"keytest", nullptr, false, {2, 3, 4, 5, 34, 44, 45, 57, 30, 31, 28, 14}, false},
    };

    int failures = 0;
    for (const SoakProgram& p : programs) {
        long played = 0, firstPeak = -1, maxPeak = 0, frames = 0;
        int runs = 0;
        while (played < minutes * 60000) {
            const long ms = std::min(ChunkMs, minutes * 60000 - played);
            char dir[] = "/tmp/rufo_soak_XXXXXX";
            if (!mkdtemp(dir)) {
                std::fprintf(stderr, "soak: cannot make a directory\n");
                return 1;
            }
            const uint32_t runSeed = RandomSeed();
            RunOutcome r = RunOnce(p, binDir, dataDir, dir, ms);
            ++runs;
            if (r.ok && firstPeak < 0) firstPeak = r.peakKb;
            if (r.ok && r.peakKb > firstPeak + GrowthLimitKb) {
                r.ok = false;
                r.why = "peak memory grew from " + std::to_string(firstPeak) + " KB to " +
                        std::to_string(r.peakKb) + " KB";
            }
            if (!r.ok) {
                std::fprintf(stderr, "soak: %s, run %d (script seed %u): %s; kept in %s\n", p.name,
                             runs, runSeed, r.why.c_str(), dir);
                ++failures;
                break;
            }
            maxPeak = std::max(maxPeak, r.peakKb);
            frames += r.frames;
            played += r.programMs;
            std::string rm = std::string("rm -rf '") + dir + "'";
            if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "soak: cannot remove %s\n", dir);
        }
        std::printf("soak: %s: %d runs, %ld ms of program time, peak memory %ld to %ld KB", p.name,
                    runs, played, firstPeak, maxPeak);
        if (p.traces) std::printf(", %ld traced lines of play", frames);
        std::printf("\n");
    }
    return failures == 0 ? 0 : 1;
}
