// The player's settings file: plain text of "name = value" lines read at start-up, every line
// on its own (a bad one is said and skipped), and written whole through the crash-safe writer
// whenever a setting changes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace platform {

PlayerSettings Settings = DefaultSettings();

namespace {

const char* file = nullptr;        // the file of --settings, nullptr when none is kept
char filePath[4096];               // its name
const char* programName = "rufo";  // the program in messages and in the file's first comment
bool firstRun = false;     // the file is still to be made

// The biggest settings file read; the rest of a longer one is not looked at.
constexpr long MaxFileBytes = 65536;
char fileText[MaxFileBytes + 1];

const char* const KeyNames[5] = {"key-left", "key-right", "key-up", "key-down", "key-jump"};

// The characters [begin, end) without blanks and tabs at either end.
void Trim(const char** begin, const char** end) {
    while (*begin < *end && (**begin == ' ' || **begin == '\t')) ++*begin;
    while (*end > *begin && ((*end)[-1] == ' ' || (*end)[-1] == '\t' || (*end)[-1] == '\r')) --*end;
}

bool Is(const char* begin, const char* end, const char* word) {
    const size_t n = std::strlen(word);
    return static_cast<size_t>(end - begin) == n && std::strncmp(begin, word, n) == 0;
}

// A yes-or-no value: yes, no, on or off.
bool ParseYesNo(const char* begin, const char* end, bool* out) {
    if (Is(begin, end, "yes") || Is(begin, end, "on")) {
        *out = true;
        return true;
    }
    if (Is(begin, end, "no") || Is(begin, end, "off")) {
        *out = false;
        return true;
    }
    return false;
}

// A decimal number from lo to hi, digits only.
bool ParseRange(const char* begin, const char* end, int lo, int hi, int* out) {
    if (begin == end || end - begin > 4) return false;
    int v = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
    }
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

// One line's name and value into *s; a message when they are refused, nullptr when taken.
const char* ApplyLine(const char* name, const char* nameEnd, const char* value, const char* valueEnd,
                      PlayerSettings* s) {
    for (int k = 0; k < 5; ++k) {
        if (!Is(name, nameEnd, KeyNames[k])) continue;
        // A make code the key selection page would take: not Esc (1) or P (25), below 128.
        int code = 0;
        if (!ParseRange(value, valueEnd, 2, 127, &code) || code == 25)
            return "expects a key's make code from 2 to 127, not 25 (P)";
        s->keys[k] = static_cast<uint8_t>(code);
        return nullptr;
    }
    bool* const flags[] = {&s->fullscreen, &s->integer, &s->square, &s->mute};
    const char* const flagNames[] = {"fullscreen", "integer", "square", "mute"};
    for (int i = 0; i < 4; ++i) {
        if (!Is(name, nameEnd, flagNames[i])) continue;
        return ParseYesNo(value, valueEnd, flags[i]) ? nullptr : "expects yes or no";
    }
    if (Is(name, nameEnd, "sound")) return ParseYesNo(value, valueEnd, &s->sound) ? nullptr : "expects on or off";
    if (Is(name, nameEnd, "volume")) {
        int v = 0;
        if (!ParseRange(value, valueEnd, 0, 100, &v)) return "expects a number from 0 to 100";
        s->volume = static_cast<uint8_t>(v);
        return nullptr;
    }
    if (Is(name, nameEnd, "stand-still")) {
        if (Is(value, valueEnd, "minimised")) s->standStill = StandStill::Minimised;
        else if (Is(value, valueEnd, "unfocused")) s->standStill = StandStill::Unfocused;
        else return "expects minimised or unfocused";
        return nullptr;
    }
    return "unknown setting";
}

// The file's text into fileText: 0, or errno of the failure (EISDIR and the like for a file that
// is not a regular one).
int ReadText(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EISDIR;
    std::FILE* f = OpenRegularFile(path);
    if (!f) return errno ? errno : EACCES;
    const size_t got = std::fread(fileText, 1, MaxFileBytes, f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return EIO;
    fileText[got] = 0;
    return 0;
}

// The first run's file, made only where there is none: written whole under a name of this
// process's own and then linked into place, so that of two first runs at once (two launchers
// started together) one makes it and the other finds it made; where the file system has no hard
// links, renamed into place. 0 or an error number.
int MakeFile(const uint8_t* bytes, long n) {
    char part[sizeof filePath + 32];
    std::snprintf(part, sizeof part, "%s.%ld.new", file, static_cast<long>(getpid()));
    int error = ReplaceFile(part, bytes, n);
    if (error != 0) return error;
    if (link(part, file) != 0 && errno != EEXIST && rename(part, file) != 0) error = 5;
    unlink(part);
    return error;
}

}  // namespace

PlayerSettings DefaultSettings() {
    PlayerSettings s = {};
    s.sound = true;
    s.volume = 100;
    s.standStill = StandStill::Minimised;
    return s;
}

int ParseSettings(const char* text, const char* fileName, PlayerSettings* out) {
    int refused = 0;
    int lineNumber = 0;
    for (const char* line = text; *line;) {
        const char* end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        ++lineNumber;
        const char* next = *end ? end + 1 : end;
        const char* hash = static_cast<const char*>(std::memchr(line, '#', static_cast<size_t>(end - line)));
        const char* stop = hash ? hash : end;
        const char* eq = static_cast<const char*>(std::memchr(line, '=', static_cast<size_t>(stop - line)));
        const char *name = line, *nameEnd = eq ? eq : stop;
        Trim(&name, &nameEnd);
        const char* why = nullptr;
        if (!eq) {
            if (name != nameEnd) why = "expects name = value";
        } else {
            const char *value = eq + 1, *valueEnd = stop;
            Trim(&value, &valueEnd);
            why = ApplyLine(name, nameEnd, value, valueEnd, out);
        }
        if (why) {
            ++refused;
            std::fprintf(stderr, "%s: settings %s line %d: %.*s: %s\n", programName, fileName, lineNumber,
                         static_cast<int>(nameEnd - name), name, why);
        }
        line = next;
    }
    return refused;
}

long FormatSettings(const PlayerSettings& s, const char* program, char* out, long size) {
    long n = 0;
    bool fits = true;
    // One piece written at the end of what is there (its length from snprintf), or noted as not
    // fitting.
    auto fit = [&](int written) {
        if (written < 0 || written >= size - n) fits = false;
        else n += written;
    };
    auto room = [&] { return static_cast<size_t>(size - n); };
    fit(std::snprintf(out + n, room(), "# %s's settings, read at start-up and written again when one changes.\n"
                                       "# One \"name = value\" a line; '#' starts a comment.\n\n"
                                       "# The movement keys as set-1 make codes (75, 77, 72 and 80 are the arrow keys, 57 Space).\n",
                      program));
    for (int k = 0; k < 5; ++k) {
        if (s.keys[k] != 0) fit(std::snprintf(out + n, room(), "%s = %d\n", KeyNames[k], s.keys[k]));
    }
    fit(std::snprintf(out + n, room(),
                      "\n# The window: fullscreen, whole multiples only, square pixels (yes or no).\n"
                      "fullscreen = %s\ninteger = %s\nsquare = %s\n",
                      s.fullscreen ? "yes" : "no", s.integer ? "yes" : "no", s.square ? "yes" : "no"));
    fit(std::snprintf(out + n, room(),
                      "\n# The sound (on, or off as -s), the window's mute (yes or no) and volume (0 to 100).\n"
                      "sound = %s\nmute = %s\nvolume = %d\n",
                      s.sound ? "on" : "off", s.mute ? "yes" : "no", s.volume));
    fit(std::snprintf(out + n, room(),
                      "\n# Program time stands still while the window is minimised, or also while it is\n"
                      "# unfocused (minimised or unfocused).\nstand-still = %s\n",
                      s.standStill == StandStill::Unfocused ? "unfocused" : "minimised"));
    return fits ? n : -1;
}

const char* SettingsFile() { return file; }

void StartSettings(const char* name, const char* program) {
    programName = program;
    Settings = DefaultSettings();
    file = nullptr;
    if (std::strlen(name) >= sizeof filePath) {
        std::fprintf(stderr, "%s: settings %s: the name is too long; playing with the defaults\n", program, name);
        return;
    }
    std::strcpy(filePath, name);
    const char* const path = filePath;
    const int error = ReadText(path);
    if (error == ENOENT) {
        // The first run: the file is made with the arrow keys and Space.
        file = path;
        std::memcpy(Settings.keys, SettingsFirstKeys, sizeof Settings.keys);
        firstRun = true;
        SaveSettings();
        return;
    }
    if (error != 0) {
        // Nothing is written over a file that could not be read.
        std::fprintf(stderr, "%s: settings %s cannot be read (%s); playing with the defaults\n", program, path,
                     std::strerror(error));
        return;
    }
    file = path;
    ParseSettings(fileText, path, &Settings);
}

void SaveSettings() {
    if (!file) return;
    static char text[4096];
    const long n = FormatSettings(Settings, programName, text, sizeof text);
    const uint8_t* const bytes = reinterpret_cast<const uint8_t*>(text);
    const int error = n < 0 ? 101 : firstRun ? MakeFile(bytes, n) : ReplaceFile(file, bytes, n);
    firstRun = false;
    if (error != 0) std::fprintf(stderr, "%s: settings %s cannot be written (error %d)\n", programName, file, error);
}

}  // namespace platform
