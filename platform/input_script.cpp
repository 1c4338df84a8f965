// Scripted input and recording. A script is read whole at start-up, checked line by line, and
// its events are delivered one after another through the clock at their exact virtual times;
// a recording writes the events of a window session in the same format.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/input_script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/picture.h"
#include "platform/files.h"

namespace platform {

namespace {

enum EventKind : uint8_t { KeyDown, KeyUp, MouseMove, ButtonDown, ButtonUp };

struct ScriptEvent {
    uint64_t ns;
    EventKind kind;
    uint8_t code;
    bool extended;
    int16_t x, y;
};

constexpr int MaxScriptEvents = 1 << 20;
ScriptEvent script[MaxScriptEvents];
int scriptCount = 0;
int scriptNext = 0;
bool replaying = false;  // an event of the script is being delivered: not recorded

constexpr uint64_t TypeStepNs = 30 * NsPerMs;  // between a key's down and up, and between keys
constexpr uint8_t CodeLeftShift = 42;

// ---- Reading a script ----

struct LineReader {
    const char* path;
    int line;
    uint64_t originNs;  // virtual time of the script's time 0
};

[[noreturn]] void BadLine(const LineReader& r, const char* what) {
    std::fprintf(stderr, "%s:%d: %s\n", r.path, r.line, what);
    ExitProgram(2);
}

// Adds an event; false when the script holds as many as it can.
bool AddEvent(const ScriptEvent& e) {
    if (scriptCount == MaxScriptEvents) return false;
    script[scriptCount++] = e;
    return true;
}

constexpr const char* TooManyEvents = "too many events in the script";

const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// Takes the next blank-separated word of p into word (at most size - 1 characters).
const char* NextWord(const char* p, char* word, size_t size) {
    p = SkipBlanks(p);
    size_t n = 0;
    while (*p && *p != ' ' && *p != '\t') {
        if (n + 1 < size) word[n++] = *p;
        ++p;
    }
    word[n] = 0;
    return p;
}

// A time in milliseconds, with up to six decimals: "1500" or "1500.25".
bool ParseTime(const char* w, uint64_t* ns) {
    uint64_t ms = 0;
    const char* p = w;
    if (*p < '0' || *p > '9') return false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        ms = ms * 10 + static_cast<uint64_t>(*p - '0');
        if (ms > 1000000000000ull) return false;
    }
    uint64_t fraction = 0;
    if (*p == '.') {
        ++p;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            if (++digits > 6) return false;
            fraction = fraction * 10 + static_cast<uint64_t>(*p - '0');
        }
        if (digits == 0) return false;
        for (; digits < 6; ++digits) fraction *= 10;
    }
    if (*p) return false;
    *ns = ms * NsPerMs + fraction;
    return true;
}

// A decimal number within lo..hi.
bool ParseNumber(const char* w, int lo, int hi, int* v) {
    if (!*w) return false;
    long n = 0;
    for (const char* p = w; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        n = n * 10 + (*p - '0');
        if (n > hi) return false;
    }
    if (n < lo) return false;
    *v = static_cast<int>(n);
    return true;
}

// The key that types character c on the US layout, and whether Shift is needed; false if none.
bool KeyForChar(char c, uint8_t* code, bool* shift) {
    static const char* const rows[4] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    static const char* const shiftedRows[4] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                               "|ZXCVBNM<>?"};
    static const uint8_t firstCode[4] = {2, 16, 30, 43};
    if (c == ' ') {
        *code = 57;
        *shift = false;
        return true;
    }
    for (int r = 0; r < 4; ++r) {
        if (const char* at = std::strchr(rows[r], c); at && c) {
            *code = static_cast<uint8_t>(firstCode[r] + (at - rows[r]));
            *shift = false;
            return true;
        }
        if (const char* at = std::strchr(shiftedRows[r], c); at && c) {
            *code = static_cast<uint8_t>(firstCode[r] + (at - shiftedRows[r]));
            *shift = true;
            return true;
        }
    }
    return false;
}

// Parses one line and adds its events; returns nullptr, or why the line is bad.
const char* ParseLine(const LineReader& r, char* text, uint64_t* lastNs) {
    // Line ends and a trailing carriage return are not part of the line.
    size_t len = std::strlen(text);
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r')) text[--len] = 0;

    const char* p = SkipBlanks(text);
    if (*p == 0 || *p == '#') return nullptr;

    char word[32];
    p = NextWord(p, word, sizeof word);
    uint64_t ns = 0;
    if (!ParseTime(word, &ns)) return "expected a time in milliseconds at the start of the line";
    if (ns < *lastNs) return "time goes back: lines must be in time order";
    *lastNs = ns;
    ns += r.originNs;

    char event[32];
    p = NextWord(p, event, sizeof event);
    if (std::strcmp(event, "type") == 0) {
        // The text is the rest of the line after one blank, taken as it stands ('#' included).
        if (*p == ' ' || *p == '\t') ++p;
        if (*p == 0) return "type: no text to type";
        uint64_t t = ns;
        for (; *p; ++p) {
            uint8_t code = 0;
            bool shift = false;
            if (!KeyForChar(*p, &code, &shift)) return "type: a character that no key of the US layout types";
            bool added = (!shift || AddEvent({t, KeyDown, CodeLeftShift, false, 0, 0})) &&
                         AddEvent({t, KeyDown, code, false, 0, 0}) &&
                         AddEvent({t + TypeStepNs, KeyUp, code, false, 0, 0}) &&
                         (!shift || AddEvent({t + TypeStepNs, KeyUp, CodeLeftShift, false, 0, 0}));
            if (!added) return TooManyEvents;
            t += 2 * TypeStepNs;
        }
        return nullptr;
    }

    // Every other event: blank-separated words, and '#' starts a comment.
    char rest[256];
    std::snprintf(rest, sizeof rest, "%s", p);
    if (char* hash = std::strchr(rest, '#')) *hash = 0;
    char args[4][32];
    int argCount = 0;
    const char* q = rest;
    for (;;) {
        char w[32];
        q = NextWord(q, w, sizeof w);
        if (!w[0]) break;
        if (argCount == 4) return "too many words on the line";
        std::strcpy(args[argCount++], w);
    }

    if (std::strcmp(event, "down") == 0 || std::strcmp(event, "up") == 0) {
        const bool down = event[0] == 'd';
        bool extended = false;
        int first = 0;
        if (argCount >= 1 && (std::strcmp(args[0], "e0") == 0 || std::strcmp(args[0], "E0") == 0)) {
            extended = true;
            first = 1;
        }
        int code = 0;
        if (argCount != first + 1) return "down/up: expected CODE or e0 CODE";
        if (!ParseNumber(args[first], 1, 127, &code)) {
            return "down/up: CODE must be a set-1 make code, 1 to 127, in decimal";
        }
        // Its release byte would begin a sequence and swallow or change the bytes after it.
        if (IsPrefixByte(static_cast<uint8_t>(code | 0x80)))
            return "down/up: CODE is no key: its release byte is a prefix of the keyboard's sequences";
        if (!AddEvent({ns, down ? KeyDown : KeyUp, static_cast<uint8_t>(code), extended, 0, 0}))
            return TooManyEvents;
    } else if (std::strcmp(event, "mouse") == 0) {
        int x = 0, y = 0;
        if (argCount != 2) return "mouse: expected X Y";
        if (!ParseNumber(args[0], 0, PictureWidth - 1, &x) ||
            !ParseNumber(args[1], 0, PictureHeight - 1, &y)) {
            return "mouse: X must be 0 to 319 and Y 0 to 199";
        }
        if (!AddEvent({ns, MouseMove, 0, false, static_cast<int16_t>(x), static_cast<int16_t>(y)}))
            return TooManyEvents;
    } else if (std::strcmp(event, "button") == 0) {
        if (argCount != 1 || (std::strcmp(args[0], "down") != 0 && std::strcmp(args[0], "up") != 0)) {
            return "button: expected down or up";
        }
        if (!AddEvent({ns, args[0][0] == 'd' ? ButtonDown : ButtonUp, 0, false, 0, 0}))
            return TooManyEvents;
    } else if (event[0] == 0) {
        return "expected an event after the time";
    } else {
        return "unknown event (expected down, up, type, mouse or button)";
    }
    return nullptr;
}

// A script read a character at a time, from a file or from memory: the line so far and the
// state the lines share.
struct ScriptReader {
    LineReader r;
    uint64_t lastNs;  // script time of the previous line
    char text[1024];
    size_t len;
};

// Takes the next character of the script (EOF at its end); returns nullptr, or why the line that
// it ends or is part of is bad (r.line is then that line). A NUL byte is refused rather than
// silently ending the line for the parser.
const char* FeedScript(ScriptReader& s, int c) {
    if (c != EOF && c != '\n') {
        if (c == 0 || s.len == sizeof s.text - 1) {
            s.r.line += 1;
            return c == 0 ? "a NUL byte in the line" : "line too long";
        }
        s.text[s.len++] = static_cast<char>(c);
        return nullptr;
    }
    if (c == EOF && s.len == 0) return nullptr;
    s.text[s.len] = 0;
    s.len = 0;
    ++s.r.line;
    return ParseLine(s.r, s.text, &s.lastNs);
}

// ---- Delivering the events ----

void DeliverNext(void*) {
    if (scriptNext >= scriptCount) return;
    const ScriptEvent& e = script[scriptNext++];
    replaying = true;
    switch (e.kind) {
        case KeyDown: PostKey(true, e.code, e.extended); break;
        case KeyUp: PostKey(false, e.code, e.extended); break;
        case MouseMove: PostMouseMove(e.x, e.y); break;
        case ButtonDown: PostMouseButton(true); break;
        case ButtonUp: PostMouseButton(false); break;
    }
    replaying = false;
    if (scriptNext < scriptCount) ScheduleAt(script[scriptNext].ns, DeliverNext, nullptr);
}

// ---- Recording ----

std::FILE* recording = nullptr;
const char* recordingPath = nullptr;
bool recordingStarted = false;
bool recordingFailed = false;  // a write failed: reported once, and nothing more is written
int lastMouseX = -1, lastMouseY = -1;

void WriteTime() {
    const uint64_t ns = MachineTimeNs();
    const unsigned long long ms = ns / NsPerMs;
    const unsigned long long fraction = ns % NsPerMs;
    if (fraction == 0)
        std::fprintf(recording, "%llu ", ms);
    else
        std::fprintf(recording, "%llu.%06llu ", ms, fraction);
}

bool RecordingNow() { return recording && !replaying && !recordingFailed; }

// Every event goes to the disk at once, so that a session that ends abruptly keeps its input.
void FlushRecording() {
    if (std::fflush(recording) == 0 && std::ferror(recording) == 0) return;
    recordingFailed = true;
    ReportOutputFailure("--record", recordingPath);
}

// The recording's observers of the keyboard and the mouse: each event posted by the backend is one
// line, written at once.
void RecordKey(bool down, uint8_t code, bool extended) {
    if (!RecordingNow()) return;
    WriteTime();
    std::fprintf(recording, "%s %s%u\n", down ? "down" : "up", extended ? "e0 " : "", code & 0x7Fu);
    FlushRecording();
}

void RecordMouseMove(int x, int y) {
    if (!RecordingNow() || (x == lastMouseX && y == lastMouseY)) return;
    lastMouseX = x;
    lastMouseY = y;
    WriteTime();
    std::fprintf(recording, "mouse %d %d\n", x, y);
    FlushRecording();
}

void RecordMouseButton(bool down) {
    if (!RecordingNow()) return;
    WriteTime();
    std::fprintf(recording, "button %s\n", down ? "down" : "up");
    FlushRecording();
}

const MouseObserver recordingObserver = {RecordMouseMove, RecordMouseButton};

}  // namespace

void LoadInputScript(const char* path, uint64_t originNs) {
    // A directory, a device or a named pipe is no script (and /dev/zero would never end).
    std::FILE* f = OpenRegularFile(path);
    if (!f) {
        std::fprintf(stderr, "%s: cannot read the input script (missing, unreadable or not a regular file)\n", path);
        ExitProgram(2);
    }
    static ScriptReader reader;
    reader.r = LineReader{path, 0, originNs};
    reader.lastNs = 0;
    reader.len = 0;
    const int start = scriptCount;
    int c = 0;
    do {
        c = std::getc(f);
        if (const char* why = FeedScript(reader, c)) BadLine(reader.r, why);
    } while (c != EOF);
    if (std::ferror(f)) BadLine(reader.r, "the input script cannot be read");
    std::fclose(f);
    // A typed text runs on past later lines: put every event into time order, keeping the
    // order of the file for events at the same time.
    std::stable_sort(script + start, script + scriptCount,
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.ns < b.ns; });
    if (scriptNext == start && scriptCount > start) ScheduleAt(script[start].ns, DeliverNext, nullptr);
}

const char* CheckInputScript(const char* text, size_t size, int* line) {
    static ScriptReader reader;
    reader.r = LineReader{"", 0, 0};
    reader.lastNs = 0;
    reader.len = 0;
    const int start = scriptCount;
    const char* why = nullptr;
    for (size_t i = 0; i <= size && !why; ++i)
        why = FeedScript(reader, i < size ? static_cast<unsigned char>(text[i]) : EOF);
    scriptCount = start;
    *line = reader.r.line;
    return why;
}

namespace {
void FinishRecording();
}  // namespace

void StartRecording(const char* path) {
    if (recordingStarted) return;
    recordingStarted = true;
    recording = std::fopen(path, "w");
    if (!recording) {
        std::fprintf(stderr, "--record: cannot write %s\n", path);
        ExitProgram(2);
    }
    recordingPath = path;
    SetKeyObserver(RecordKey);
    SetMouseObserver(&recordingObserver);
    AtProgramExit(FinishRecording);
    std::fprintf(recording, "# input recorded by the window: MS EVENT ARGS, virtual time\n");
    FlushRecording();
}

namespace {

// Closes the recording, reporting a failed write (the recording's closing step).
void FinishRecording() {
    if (!recording) return;
    const bool ok = CloseOutput(recording);
    recording = nullptr;
    if (!ok && !recordingFailed) {
        recordingFailed = true;
        ReportOutputFailure("--record", recordingPath);
    }
}

}  // namespace

bool Recording() { return recording != nullptr; }

}  // namespace platform
