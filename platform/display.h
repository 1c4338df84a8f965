// The display backends (SDL2 window, browser page or headless): how the picture, the tone and the input of
// the real machine meet the platform. Only i_*.cpp files implement this.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// What a backend offers the platform.
struct DisplayBackend {
    // Opens the window (or nothing headless); false on failure.
    bool (*open)();
    // Shows the picture through the palette now (a display refresh).
    void (*present)();
    // Reads pending OS events and posts them as key, mouse and quit events.
    void (*pump)();
    // Sleeps up to ns of wall time or until an OS event arrives.
    void (*sleep)(uint64_t ns);
    // The tone changes to hz (0 silence) at virtual time ns.
    void (*tone)(uint64_t ns, unsigned hz);
    // Closes the window and the audio.
    void (*close)();
};

// The headless backend: no window, no SDL.
const DisplayBackend* HeadlessBackend();
// The browser page's backend (the browser build only).
const DisplayBackend* WebBackend();
// The backend in use.
const DisplayBackend* CurrentBackend();
// Sets the backend in use.
void SetBackend(const DisplayBackend* backend);
// Asks the program to end cleanly (window closed, --quit-at reached): exit status 0.
[[noreturn]] void RequestQuit();
// The program's own orderly ending, run by RequestQuit before the platform closes.
void SetQuitHook(void (*hook)());
// The window's icon: 16 by 16 palette indices in the default palette, top row first, colour 0
// transparent; the window shows it from its next refresh on.
void SetWindowIcon(const uint8_t* pixels);
// The icon as 16 by 16 RGBA pixels (nullptr when none was given), and in *serial a count that
// changes with every SetWindowIcon.
const uint8_t* WindowIcon(unsigned* serial);

}  // namespace platform
