// Finding the window backend: in the browser the page, otherwise the SDL module beside the
// program, loaded only when a window is wanted.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/window.h"

#ifndef RUFO_NO_WINDOW
#include <dlfcn.h>
#endif

#include "platform/display.h"

#ifndef RUFO_NO_WINDOW
#include "platform/gamepad.h"
#include "platform/program_module.h"
#include "platform/snapshot.h"
#endif

namespace platform {

#if defined(RUFO_WEB)
// In the browser the page is the window.
const DisplayBackend* WindowBackend() { return WebBackend(); }
bool DisplayPresent() { return true; }
#elif defined(RUFO_NO_WINDOW)
const DisplayBackend* WindowBackend() { return nullptr; }
bool DisplayPresent() { return false; }
#else
namespace {

// The window backend is a module beside the program, loaded only when a window is wanted: SDL
// and the fifty libraries it brings cost a headless run nothing. Loaded once; nullptr when it
// cannot be (said once on standard error).
void* WindowModule() {
    static void* handle = nullptr;
    static bool tried = false;
    if (tried) return handle;
    tried = true;
    handle = OpenProgramModule(WindowModuleName, "window backend");
    return handle;
}

// An entry point of the window module, nullptr when there is none.
void* WindowEntry(const char* name) {
    void* module = WindowModule();
    return module ? dlsym(module, name) : nullptr;
}

}  // namespace

// The module calls back into the program for the platform's services. A program links from the
// platform library only what it uses itself, so one routine of each part that only the window
// uses is named here (with external linkage, so that it is kept): every program that can open a
// window then holds them all for the module to find.
extern void* const WindowServices[];
void* const WindowServices[] = {
    reinterpret_cast<void*>(&SaveNumberedScreenshot),  // the F12 screenshot
    reinterpret_cast<void*>(&PadReleaseAll),           // the game controller
    reinterpret_cast<void*>(&WindowIcon),              // the window's icon
};

const DisplayBackend* WindowBackend() {
    using Entry = const DisplayBackend* (*)();
    auto entry = reinterpret_cast<Entry>(WindowEntry("RufoWindowBackend"));
    return entry ? entry() : nullptr;
}

bool DisplayPresent() {
    using Entry = bool (*)();
    auto entry = reinterpret_cast<Entry>(WindowEntry("RufoDisplayPresent"));
    return entry && entry();
}
#endif

}  // namespace platform
