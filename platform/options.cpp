// Command-line options and platform start-up: checks every argument against the platform's
// table of options and the program's own, takes the "--" options out of the command line and
// keeps them for the program to ask about, answers --help and --version, and starts the clock,
// the display backend and the schedules that the options ask for (screenshots, the end of the
// run).
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/options.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/exit.h"
#include "platform/input_script.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/picture.h"
#include "platform/settings.h"
#include "platform/tone.h"
#include "platform/window.h"

#ifndef RUFO_VERSION
#define RUFO_VERSION "0"
#endif

namespace platform {

namespace {

// The largest time an option may name, in milliseconds: about 31 years, or about 55 hours where
// long has 32 bits (the browser build), small enough that reading one more digit cannot overflow.
#if LONG_MAX > 2147483647L
constexpr long MaxOptionMs = 1000000000000L;
#else
constexpr long MaxOptionMs = 200000000L;
#endif

// The options of every program.
const OptionSpec platformOptions[] = {
    {"headless", OptionKind::Flag, 0, 0, nullptr, "no window: virtual time, waits return at once"},
    {"screenshot", OptionKind::TimeAndFile, 0, MaxOptionMs, "MS:FILE.png",
     "write the picture at that program time (repeatable)"},
    {"quit-at", OptionKind::Number, 0, MaxOptionMs, "MS", "end the program cleanly at that program time"},
    {"input", OptionKind::Text, 0, 0, "FILE", "scripted keyboard and mouse input"},
    {"record", OptionKind::Text, 0, 0, "FILE", "in a window, record the session's input"},
    {"sound-log", OptionKind::Text, 0, 0, "FILE", "write what the speaker played as a log"},
    {"wav", OptionKind::Text, 0, 0, "FILE", "write what the speaker played as sound"},
    {"integer", OptionKind::Flag, 0, 0, nullptr, "window scaling by whole multiples only"},
    {"square", OptionKind::Flag, 0, 0, nullptr, "square pixels in the window"},
    {"settings", OptionKind::Text, 0, 0, "FILE", "the player's settings: read at start, kept when one changes"},
    {"volume", OptionKind::Number, 0, 100, "N", "the window's sound volume"},
    {"no-mouse", OptionKind::Flag, 0, 0, nullptr, "no mouse is installed (the mouse driver finds none)"},
    {"help", OptionKind::Flag, 0, 0, nullptr, "print this help and end"},
    {"version", OptionKind::Flag, 0, 0, nullptr, "print the version and end"},
};
constexpr int PlatformOptionCount = sizeof platformOptions / sizeof platformOptions[0];

// The options given, as pointers into the command line (which lives as long as the program):
// each is the text after "--". One block for the whole run, as many entries as arguments.
const char** given = nullptr;
int givenCount = 0;
ProgramOptions program = {};
bool headless = false;
int programArgc = 0;
char** programArgv = nullptr;

// The name of the program in messages: its table's name, else the last part of argv[0].
const char* ProgramName(const char* argv0) {
    if (program.name) return program.name;
    if (!argv0 || !*argv0) return "program";
    const char* slash = std::strrchr(argv0, '/');
    return slash && slash[1] ? slash + 1 : argv0;
}

// The name part of an option text ("quit-at=5" gives 7, the length of "quit-at").
size_t NameLength(const char* text) {
    const char* eq = std::strchr(text, '=');
    return eq ? static_cast<size_t>(eq - text) : std::strlen(text);
}

bool NameIs(const char* text, const char* name) {
    const size_t n = NameLength(text);
    return std::strlen(name) == n && std::strncmp(text, name, n) == 0;
}

// The value of an option text, or nullptr when it has no "=".
const char* ValueOf(const char* text) {
    const char* eq = std::strchr(text, '=');
    return eq ? eq + 1 : nullptr;
}

// A decimal number made of the characters [text, end): an optional '-' and digits only.
bool ParseNumber(const char* text, const char* end, long* out) {
    bool negative = false;
    if (text < end && *text == '-') {
        negative = true;
        ++text;
    }
    if (text == end) return false;
    long v = 0;
    for (const char* p = text; p < end; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        if (v > MaxOptionMs) return false;  // beyond any range an option has
    }
    *out = negative ? -v : v;
    return true;
}

// The usage line; hint adds where the options are listed.
void PrintUsage(std::FILE* to, const char* name, bool hint) {
    std::fprintf(to, "usage: %s", name);
    for (int i = 0; i < program.switchCount; ++i) std::fprintf(to, " [%s]", program.switches[i].text);
    const char* words = program.name ? program.words : "[ARGUMENT]...";
    std::fprintf(to, " [OPTION]...%s%s", words ? " " : "", words ? words : "");
    if (hint) std::fprintf(to, "  ('%s --help' lists them)", name);
    std::fputc('\n', to);
}

// One argument refused: one line naming it and why, the usage line, status 2.
[[noreturn]] void Refuse(const char* name, const char* arg, const char* why) {
    std::fprintf(stderr, "%s: %s: %s\n", name, arg, why);
    PrintUsage(stderr, name, true);
    ExitProgram(2);
}

const OptionSpec* FindOption(const char* text) {
    for (int i = 0; i < PlatformOptionCount; ++i) {
        if (NameIs(text, platformOptions[i].name)) return &platformOptions[i];
    }
    for (int i = 0; i < program.optionCount; ++i) {
        if (NameIs(text, program.options[i].name)) return &program.options[i];
    }
    return nullptr;
}

// Checks one "--" argument against its entry; refuses it when it is unknown or its value is not
// what the entry asks for.
void CheckOption(const char* name, const char* arg) {
    const char* text = arg + 2;
    const OptionSpec* known = FindOption(text);
    if (!known) Refuse(name, arg, "unknown option");
    const char* value = ValueOf(text);
    char why[160];
    switch (known->kind) {
        case OptionKind::Flag:
            if (value) Refuse(name, arg, "takes no value");
            return;
        case OptionKind::Text:
            if (!value || !*value) {
                std::snprintf(why, sizeof why, "expects --%s=%s", known->name, known->valueName);
                Refuse(name, arg, why);
            }
            return;
        case OptionKind::Number: {
            long n = 0;
            if (!value || !ParseNumber(value, value + std::strlen(value), &n)) {
                std::snprintf(why, sizeof why, "expects --%s=%s, a number from %ld to %ld", known->name,
                              known->valueName, known->min, known->max);
                Refuse(name, arg, why);
            }
            if (n < known->min || n > known->max) {
                std::snprintf(why, sizeof why, "%ld is out of range (%ld to %ld)", n, known->min, known->max);
                Refuse(name, arg, why);
            }
            return;
        }
        case OptionKind::TimeAndFile: {
            const char* colon = value ? std::strchr(value, ':') : nullptr;
            long n = 0;
            if (!colon || !ParseNumber(value, colon, &n) || n < known->min || n > known->max || colon[1] == 0) {
                std::snprintf(why, sizeof why, "expects --%s=%s", known->name, known->valueName);
                Refuse(name, arg, why);
            }
            return;
        }
    }
}

void PrintOptionTable(const OptionSpec* options, int count) {
    for (int i = 0; i < count; ++i) {
        const OptionSpec& o = options[i];
        char left[64];
        if (o.valueName) {
            std::snprintf(left, sizeof left, "--%s=%s", o.name, o.valueName);
        } else {
            std::snprintf(left, sizeof left, "--%s", o.name);
        }
        if (o.kind == OptionKind::Number && o.max > o.min && o.max < MaxOptionMs) {
            std::printf("  %-25s %s (%ld to %ld)\n", left, o.help, o.min, o.max);
        } else {
            std::printf("  %-25s %s\n", left, o.help);
        }
    }
}

// Text of a help field as it is, then a newline; a blank line before it.
void PrintParagraphs(const char* text) {
    if (text) std::printf("\n%s\n", text);
}

// The examples block: each line of lines indented under "Examples:".
void PrintExamples(const char* lines) {
    if (!lines) return;
    std::printf("\nExamples:\n  ");
    for (const char* p = lines; *p; ++p) {
        std::putchar(*p);
        if (*p == '\n' && p[1]) std::printf("  ");
    }
    std::putchar('\n');
}

void PrintHelp(const char* name) {
    PrintUsage(stdout, name, false);
    if (program.summary) std::printf("%s\n", program.summary);
    PrintParagraphs(program.details);
    if (program.switchCount > 0) {
        std::printf("\nSwitches%s:\n", program.switchNote ? program.switchNote : "");
        for (int i = 0; i < program.switchCount; ++i) {
            std::printf("  %-25s %s\n", program.switches[i].text, program.switches[i].help);
        }
    }
    if (program.optionCount > 0) {
        std::printf("\nOptions of %s:\n", name);
        PrintOptionTable(program.options, program.optionCount);
    }
    std::printf("\nOptions of every program:\n");
    PrintOptionTable(platformOptions, PlatformOptionCount);
    std::printf("\nKeys of the window (the program never sees them):\n");
    std::printf("  %-25s %s\n", "Alt+Enter", "fullscreen, or back to the window");
    std::printf("  %-25s %s\n", "F12", "a screenshot PROGRAM-NNNN.png in the current folder");
    std::printf("  %-25s %s\n", "Alt+M", "sound muted, or back");
    std::printf("  %-25s %s\n", "Alt+- and Alt+=", "volume down or up by 10 (also the keyboard's sound keys)");
    PrintExamples(program.examples);
}

bool IsSwitch(const char* arg) {
    for (int i = 0; i < program.switchCount; ++i) {
        if (std::strcmp(arg, program.switches[i].text) == 0) return true;
    }
    return false;
}

// ---- Screenshots: one timed event at a time, each scheduling the next, so that any number of
// them can be given ----

// The time of screenshot option k of the given options.
long ShotMs(int k) {
    const char* value = ValueOf(given[k]);
    long n = 0;
    ParseNumber(value, std::strchr(value, ':'), &n);
    return n;
}

// The screenshot that comes after (ms, k) in time and then in the order given, or -1.
int NextShot(long ms, int k) {
    int best = -1;
    long bestMs = 0;
    for (int i = 0; i < givenCount; ++i) {
        if (!NameIs(given[i], "screenshot")) continue;
        const long t = ShotMs(i);
        if (t < ms || (t == ms && i <= k)) continue;
        if (best < 0 || t < bestMs) {
            best = i;
            bestMs = t;
        }
    }
    return best;
}

void ScheduleShot(int k);

void TakeScreenshot(void* context) {
    const int k = static_cast<int>(reinterpret_cast<intptr_t>(context));
    const char* path = std::strchr(ValueOf(given[k]), ':') + 1;
    if (!WritePicturePng(path)) ReportOutputFailure("--screenshot", path);
    ScheduleShot(NextShot(ShotMs(k), k));
}

void ScheduleShot(int k) {
    if (k < 0) return;
    ScheduleAt(static_cast<uint64_t>(ShotMs(k)) * NsPerMs, TakeScreenshot,
               reinterpret_cast<void*>(static_cast<intptr_t>(k)));
}

void QuitNow(void*) { RequestQuit(); }

}  // namespace

void StartPlatform(int* argc, char** argv) {
    static const ProgramOptions none = {};
    StartPlatform(argc, argv, none);
}

void StartPlatform(int* argc, char** argv, const ProgramOptions& programOptions) {
    program = programOptions;
    const bool table = program.name != nullptr;
    const char* name = ProgramName(argv[0]);

    std::free(given);
    given = static_cast<const char**>(std::malloc(sizeof(const char*) * static_cast<size_t>(*argc)));
    givenCount = 0;
    if (!given) {
        std::fprintf(stderr, "%s: out of memory\n", name);
        ExitProgram(2);
    }
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--", 2) == 0 && a[2] != 0) {
            CheckOption(name, a);
            given[givenCount++] = a + 2;
            continue;
        }
        if (table && std::strcmp(a, "-h") == 0 && !IsSwitch(a)) {
            given[givenCount++] = "help";  // the short form that players try first
            continue;
        }
        if (table && !IsSwitch(a) && (a[0] == '-' || !program.wordsAllowed)) {
            Refuse(name, a, a[0] == '-' ? "unknown switch" : "unexpected argument");
        }
        argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    *argc = kept;
    programArgc = kept;
    programArgv = argv;

    if (HasOption("help")) {
        PrintHelp(name);
        ExitProgram(0);
    }
    if (HasOption("version")) {
        std::printf("%s %s\n", name, ProgramVersion());
        ExitProgram(0);
    }

    headless = HasOption("headless");
    const DisplayBackend* window = headless ? nullptr : WindowBackend();
    if (!headless && !window) {
        std::fprintf(stderr, "platform: no window; running headless\n");
        headless = true;
    }
    if (!headless && !DisplayPresent()) {
        std::fprintf(stderr, "%s: no display to open a window on; run it where there is one, or with --headless\n",
                     name);
        ExitProgram(2);
    }
    // The player's settings come before the window opens, which shows them.
    if (const char* file = OptionValue("settings")) StartSettings(file, name);
    if (HasOption("volume")) {
        Settings.volume = static_cast<uint8_t>(OptionNumber("volume", 100));
        SaveSettings();
    }
    SetBackend(headless ? HeadlessBackend() : window);
    SetRealTime(!headless);
    InstallSystemKeyboard();
    SetMouseInstalled(!HasOption("no-mouse"));
    StartToneOutputs(OptionValue("sound-log"), OptionValue("wav"));
    static bool scriptStarted = false;  // a second start-up (the tests) reads the script once
    if (!scriptStarted) {
        scriptStarted = true;
        if (const char* path = OptionValue("input")) LoadInputScript(path, 0);
    }
    if (const char* path = OptionValue("record")) StartRecording(path);

    ScheduleShot(NextShot(-1, -1));
    if (HasOption("quit-at")) {
        ScheduleAt(static_cast<uint64_t>(OptionNumber("quit-at", 0)) * NsPerMs, QuitNow, nullptr);
    }
}

bool HasOption(const char* name) {
    for (int i = 0; i < givenCount; ++i) {
        if (NameIs(given[i], name)) return true;
    }
    return false;
}

const char* OptionValue(const char* name) {
    const char* v = nullptr;
    for (int i = 0; i < givenCount; ++i) {
        if (NameIs(given[i], name) && ValueOf(given[i])) v = ValueOf(given[i]);
    }
    return v;
}

long OptionNumber(const char* name, long fallback) {
    const char* v = OptionValue(name);
    long n = 0;
    if (!v || !ParseNumber(v, v + std::strlen(v), &n)) return fallback;
    return n;
}

bool Headless() { return headless; }

const char* ProgramArg(int i) {
    if (i < 0 || i >= programArgc || !programArgv) return nullptr;
    return programArgv[i];
}

const char* ProgramVersion() { return RUFO_VERSION; }

void StartPlatformHeadless(const char* name, const char* option) {
    static char headless[] = "--headless";
    static char* argv[4];
    argv[0] = const_cast<char*>(name);
    argv[1] = headless;
    argv[2] = const_cast<char*>(option);
    argv[3] = nullptr;
    int argc = option ? 3 : 2;
    StartPlatform(&argc, argv);
}

const char* ProgramTitle() {
    if (program.title) return program.title;
    return ProgramName(ProgramArg(0));
}

void AnswerHelpAndVersion(int argc, char** argv, const ToolHelp& tool) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::printf("usage: ");
            for (const char* p = tool.usage; *p; ++p) {
                std::putchar(*p);
                if (*p == '\n' && p[1]) std::printf("       ");
            }
            std::printf("\n%s\n", tool.summary);
            PrintParagraphs(tool.details);
            PrintExamples(tool.examples);
            ExitProgram(0);
        }
        if (std::strcmp(a, "--version") == 0) {
            std::printf("%s %s\n", tool.name, ProgramVersion());
            ExitProgram(0);
        }
    }
}

}  // namespace platform
