// The window backend of a program that shows a window: the SDL2 module beside the program, or the
// page in the browser build.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace platform {

struct DisplayBackend;

// The window backend: SDL2, or the page in the browser build (nullptr when the program was built without it).
const DisplayBackend* WindowBackend();
// True when the window backend has a display to open its window on (checked before start-up).
bool DisplayPresent();

}  // namespace platform
