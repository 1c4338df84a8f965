// Platform options and start-up: takes every "--" argument out of the command line, keeps them
// for the program to ask about, and starts the clock, the display backend and the schedules
// that the options ask for (screenshots, the end of the run).
#include "platform/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input_script.h"
#include "platform/keyboard.h"
#include "platform/picture.h"
#include "platform/shared.h"
#include "platform/tone.h"

namespace platform {

namespace {

constexpr int MaxOptions = 64;
struct Option {
    char name[64];
    const char* value;  // nullptr for a bare "--name"
};
Option options[MaxOptions];
int optionCount = 0;
bool headless = false;
int programArgc = 0;
char** programArgv = nullptr;

constexpr int MaxShots = 64;
struct Shot {
    uint64_t ms;
    char path[512];
};
Shot shots[MaxShots];
int shotCount = 0;

void TakeScreenshot(void* context) {
    const Shot* shot = static_cast<const Shot*>(context);
    if (!WritePicturePng(shot->path)) ReportOutputFailure("--screenshot", shot->path);
}

void QuitNow(void*) { RequestQuit(); }

[[noreturn]] void BadOption(const char* arg, const char* why) {
    std::fprintf(stderr, "%s: %s\n", arg, why);
    std::exit(2);
}

bool ParseMs(const char* text, const char* end, uint64_t* ms) {
    if (text == end) return false;
    uint64_t v = 0;
    for (const char* p = text; p < end; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        if (v > 1000000000000ull) return false;
    }
    *ms = v;
    return true;
}

}  // namespace

void StartPlatform(int* argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--", 2) != 0 || a[2] == 0) {
            argv[kept++] = argv[i];
            continue;
        }
        if (optionCount == MaxOptions) BadOption(a, "too many options");
        Option& o = options[optionCount++];
        const char* eq = std::strchr(a + 2, '=');
        size_t len = eq ? static_cast<size_t>(eq - (a + 2)) : std::strlen(a + 2);
        if (len >= sizeof o.name) BadOption(a, "option name too long");
        std::memcpy(o.name, a + 2, len);
        o.name[len] = 0;
        o.value = eq ? eq + 1 : nullptr;
    }
    argv[kept] = nullptr;
    *argc = kept;
    programArgc = kept;
    programArgv = argv;

    headless = HasOption("headless");
    const DisplayBackend* window = headless ? nullptr : WindowBackend();
    if (!headless && !window) {
        std::fprintf(stderr, "platform: built without a window; running headless\n");
        headless = true;
    }
    SetBackend(headless ? HeadlessBackend() : window);
    SetRealTime(!headless);
    InstallSystemKeyboard();
    StartToneOutputs();
    StartInputScript();
    StartRecording();

    for (int i = 0; i < optionCount; ++i) {
        const Option& o = options[i];
        if (std::strcmp(o.name, "screenshot") == 0) {
            const char* colon = o.value ? std::strchr(o.value, ':') : nullptr;
            uint64_t ms = 0;
            if (!colon || !ParseMs(o.value, colon, &ms) || colon[1] == 0) {
                BadOption("--screenshot", "expects MS:FILE.png");
            }
            if (shotCount == MaxShots) BadOption("--screenshot", "too many screenshots");
            if (std::strlen(colon + 1) >= sizeof shots[0].path) BadOption("--screenshot", "path too long");
            Shot& s = shots[shotCount++];
            s.ms = ms;
            std::strcpy(s.path, colon + 1);
            ScheduleAt(ms * NsPerMs, TakeScreenshot, &s);
        } else if (std::strcmp(o.name, "quit-at") == 0) {
            uint64_t ms = 0;
            if (!o.value || !ParseMs(o.value, o.value + std::strlen(o.value), &ms)) {
                BadOption("--quit-at", "expects a time in milliseconds");
            }
            ScheduleAt(ms * NsPerMs, QuitNow, nullptr);
        }
    }
}

bool HasOption(const char* name) {
    for (int i = 0; i < optionCount; ++i) {
        if (std::strcmp(options[i].name, name) == 0) return true;
    }
    return false;
}

const char* OptionValue(const char* name) {
    const char* v = nullptr;
    for (int i = 0; i < optionCount; ++i) {
        if (std::strcmp(options[i].name, name) == 0 && options[i].value) v = options[i].value;
    }
    return v;
}

bool Headless() { return headless; }

int ProgramArgCount() { return programArgc; }

const char* ProgramArg(int i) {
    if (i < 0 || i >= programArgc || !programArgv) return nullptr;
    return programArgv[i];
}

}  // namespace platform
