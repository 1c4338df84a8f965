// The player's settings, kept in a file when --settings=FILE is given: the movement keys, the
// window's mode, the sound and its volume, and when program time stands still while the window
// is away. Without --settings every value is the program's own default and nothing is read or
// written.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// When program time stands still: only while the window is minimised or hidden, or also while
// it has lost the focus.
enum class StandStill : uint8_t { Minimised, Unfocused };

// Every setting of the file, with the values a run without --settings has.
struct PlayerSettings {
    uint8_t keys[5];        // movement keys Left, Right, Up, Down, Jump (set-1 make codes); 0 none
    bool fullscreen;        // the window fills the desktop
    bool integer;           // whole-multiple scaling only (as --integer)
    bool square;            // square pixels (as --square)
    bool sound;             // false: the games start silent, as with -s
    bool mute;              // the window's sound is muted
    uint8_t volume;         // the window's sound level, 0 to 100
    StandStill standStill;  // when program time stands still
};

// The settings of this run.
extern PlayerSettings Settings;
// The movement keys a settings file is made with: the arrow keys and Space.
constexpr uint8_t SettingsFirstKeys[5] = {75, 77, 72, 80, 57};

// The values of a run without --settings: no keys (the game's own), window, sound on, volume
// 100, standing still only when minimised.
PlayerSettings DefaultSettings();
// Reads the file text of name into *out (which keeps its values for lines that do not set
// them): one "name = value" a line, '#' starts a comment. Each unknown name or bad value is one
// line on standard error naming the file and the line; the other lines still count. Returns the
// number of lines refused.
int ParseSettings(const char* text, const char* fileName, PlayerSettings* out);
// Writes the settings as the file's text (with its comments) into out, at most size bytes with
// the closing zero; the length written, or -1 when it does not fit.
long FormatSettings(const PlayerSettings& settings, const char* program, char* out, long size);

// The settings file of this run (nullptr without --settings).
const char* SettingsFile();
// Start-up with --settings=FILE: reads the file; one that does not exist is made with the first
// keys, one that cannot be read is said in one line and the defaults hold. Called by the
// platform's start-up before the window opens.
void StartSettings(const char* file, const char* program);
// Writes the settings file now, when there is one: after any setting changed. A failure is one
// line on standard error and the run goes on.
void SaveSettings();

}  // namespace platform
