// Modules beside the program, found through /proc/self/exe and loaded with the dynamic loader.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/program_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform {

// Swaps the program's name at the end of its executable's path for the module's and loads that,
// whatever the current directory is.
void* OpenProgramModule(const char* file, const char* what) {
    char path[4096];
    // readlink adds no terminating zero, so one byte is kept for it.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        std::fprintf(stderr, "platform: cannot find the program's folder for the %s\n", what);
        return nullptr;
    }
    path[n] = 0;
    char* slash = std::strrchr(path, '/');
    // The 2 counts the slash and the terminating zero.
    if (!slash || static_cast<size_t>(slash - path) + std::strlen(file) + 2 > sizeof path) {
        std::fprintf(stderr, "platform: cannot find the program's folder for the %s\n", what);
        return nullptr;
    }
    slash[1] = 0;
    std::strcat(path, file);
    // RTLD_NOW makes an unresolved function fail here, not at its first call.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) std::fprintf(stderr, "platform: no %s (%s)\n", what, dlerror());
    return handle;
}

}  // namespace platform
