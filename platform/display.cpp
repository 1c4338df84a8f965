// The display backend in use and the clean ending of a program on request (window closed, the
// end of a scripted run).
#include "platform/display.h"

#ifndef RUFO_NO_WINDOW
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#endif

#include "platform/shared.h"

namespace platform {

namespace {
const DisplayBackend* current = nullptr;
void (*quitHook)() = nullptr;
bool quitting = false;
}  // namespace

#ifdef RUFO_NO_WINDOW
const DisplayBackend* WindowBackend() { return nullptr; }
#else
// The window backend is a module beside the program, loaded only when a window is wanted: SDL
// and the fifty libraries it brings cost a headless run nothing.
const DisplayBackend* WindowBackend() {
    static const DisplayBackend* backend = nullptr;
    static bool tried = false;
    if (tried) return backend;
    tried = true;
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        std::fprintf(stderr, "platform: cannot find the program's folder for the window backend\n");
        return nullptr;
    }
    path[n] = 0;
    char* slash = std::strrchr(path, '/');
    const char* module = "/" WindowModuleName;
    if (!slash || static_cast<size_t>(slash - path) + std::strlen(module) + 1 > sizeof path) {
        std::fprintf(stderr, "platform: cannot find the program's folder for the window backend\n");
        return nullptr;
    }
    std::strcpy(slash, module);
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "platform: no window backend (%s)\n", dlerror());
        return nullptr;
    }
    using Entry = const DisplayBackend* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "RufoWindowBackend"));
    if (!entry) {
        std::fprintf(stderr, "platform: no window backend in %s\n", path);
        return nullptr;
    }
    backend = entry();
    return backend;
}
#endif

const DisplayBackend* CurrentBackend() { return current; }

void SetBackend(const DisplayBackend* backend) { current = backend; }

void SetQuitHook(void (*hook)()) { quitHook = hook; }

void RequestQuit() {
    if (!quitting) {
        quitting = true;
        if (quitHook) quitHook();
    }
    ExitProgram(0);
}

}  // namespace platform
