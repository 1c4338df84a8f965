// Trying a map at once. The folder is made in the system's temporary directory and holds a copy
// of BLOCKS and a MAPS1 of the map's game with the map at its level (for a screen, at every
// level, so that finishing it plays it again); the game or playbot, from the folder of this
// program, runs there as a child process, and the folder goes when it ends. The editor's own
// files are never touched. Headless, the child runs headless too, for at most a few minutes of
// its program time; --try-options gives it more options.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "mapedit/tryout.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mapedit/editor.h"
#include "platform/keyboard.h"
#include "platform/options.h"
#include "world/files.h"

using namespace platform;
using namespace world;

namespace mapedit {

namespace {

// The program time after which a headless child is ended.
constexpr const char* HeadlessQuitAt = "--quit-at=300000";

// The longest folder name taken (the folder's files are named within PATH_MAX).
constexpr int FolderSize = 512;

uint8_t blocks[BlocksFileBytes];
// The MAPS1 of the try, of either game (rufo2's is the larger).
uint8_t maps[MapsFileBytes(Rufo2Maps)];
static_assert(MapsFileBytes(Rufo1Maps) <= sizeof maps);

// The folder of this program (where the games and playbot are built beside it).
bool ProgramFolder(char* out, size_t size) {
    const ssize_t n = readlink("/proc/self/exe", out, size - 1);
    if (n <= 0) return false;
    out[n] = 0;
    char* slash = std::strrchr(out, '/');
    if (slash == nullptr) return false;
    *slash = 0;
    return true;
}

// Removes the folder and the files in it.
void RemoveFolder(const char* folder) {
    DIR* d = opendir(folder);
    if (d != nullptr) {
        while (const dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            char path[PATH_MAX];
            std::snprintf(path, sizeof path, "%s/%s", folder, e->d_name);
            unlink(path);
        }
        closedir(d);
    }
    rmdir(folder);
}

// Makes the folder with BLOCKS and MAPS1 for the map; false, with the reason in status.
bool MakeFolder(const TryMap& m, char* folder, char* status, int size) {
    if (ReadFileBytes(BlocksFileName, 0, blocks, BlocksFileBytes) != 0) {
        std::snprintf(status, static_cast<size_t>(size), "Cannot read BLOCKS.");
        return false;
    }
    long mapsBytes = 0;
    if (m.rufo2) {
        // The other levels as the MAPS1 here has them.
        mapsBytes = MapsFileBytes(Rufo2Maps);
        if (ReadFileBytes("MAPS1", 0, maps, mapsBytes) != 0) std::memset(maps, 0, sizeof maps);
        std::memcpy(maps + MapsLevelOffset(Rufo2Maps, m.level), m.cells, MapsRecordBytes(Rufo2Maps));
    } else {
        mapsBytes = MapsFileBytes(Rufo1Maps);
        std::memset(maps, 0, static_cast<size_t>(mapsBytes));
        for (int l = 1; l <= Rufo1Maps.levels; ++l)
            std::memcpy(maps + MapsLevelOffset(Rufo1Maps, l), m.cells, MapsRecordBytes(Rufo1Maps));
    }
    const char* tmp = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
    const int n = std::snprintf(folder, FolderSize, "%s/mapedit-try-XXXXXX", tmp);
    char path[PATH_MAX];
    if (n < 0 || n >= FolderSize || mkdtemp(folder) == nullptr) {
        std::snprintf(status, static_cast<size_t>(size), "Cannot make a temporary folder.");
        return false;
    }
    std::snprintf(path, sizeof path, "%s/BLOCKS", folder);
    bool ok = ReplaceFile(path, blocks, BlocksFileBytes) == 0;
    std::snprintf(path, sizeof path, "%s/MAPS1", folder);
    ok = ok && ReplaceFile(path, maps, mapsBytes) == 0;
    if (!ok) {
        RemoveFolder(folder);
        std::snprintf(status, static_cast<size_t>(size), "Cannot write the temporary copy.");
    }
    return ok;
}

// Runs the program of this folder with the arguments (nullptr-ended, args[0] its name) in the
// folder, its standard output into output when not nullptr; its exit status, or -1 when it
// could not be started.
int Run(const char* folder, char* const* args, const char* output) {
    char program[PATH_MAX], here[PATH_MAX - 64];
    if (!ProgramFolder(here, sizeof here)) return -1;
    std::snprintf(program, sizeof program, "%s/%s", here, args[0]);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (chdir(folder) != 0) _exit(126);
        if (output != nullptr) {
            const int fd = open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
        }
        execv(program, args);
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (!WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

// The arguments of a child: the given ones, then headless ones or those of --try-options.
// words holds their text.
int ChildArguments(char** args, int count, char* words, size_t wordsSize) {
    const char* extra = OptionValue("try-options");
    if (Headless()) {
        args[count++] = const_cast<char*>("--headless");
        if (extra == nullptr) args[count++] = const_cast<char*>(HeadlessQuitAt);
    }
    if (extra != nullptr) {
        std::snprintf(words, wordsSize, "%s", extra);
        for (char* w = std::strtok(words, " "); w != nullptr && count < 14; w = std::strtok(nullptr, " "))
            args[count++] = w;
    }
    args[count] = nullptr;
    return count;
}

}  // namespace

void TryInGame(const TryMap& m, char* status, int size) {
    char folder[FolderSize];
    if (!MakeFolder(m, folder, status, size)) return;
    char level[32], words[512];
    std::snprintf(level, sizeof level, "--start-level=%d", m.level);
    char* args[16] = {const_cast<char*>(m.rufo2 ? "rufo2" : "rufo1"), level};
    ChildArguments(args, 2, words, sizeof words);
    const int result = Run(folder, args, nullptr);
    RemoveFolder(folder);
    // Keys typed for the game while the editor waited are not the editor's.
    DrainTypedKeys();
    if (result < 0)
        std::snprintf(status, static_cast<size_t>(size), "Cannot start %s.", args[0]);
    else
        std::snprintf(status, static_cast<size_t>(size), "Back from %s level %d.", args[0], m.level);
}

void AskPlaybot(const TryMap& m, char* status, int size) {
    char folder[FolderSize];
    if (!MakeFolder(m, folder, status, size)) return;
    char level[16], input[PATH_MAX], output[PATH_MAX];
    std::snprintf(level, sizeof level, "%d", m.level);
    std::snprintf(input, sizeof input, "%s/run.input", folder);
    std::snprintf(output, sizeof output, "%s/playbot.txt", folder);
    char* args[16] = {const_cast<char*>("playbot"), const_cast<char*>(m.rufo2 ? "rufo2" : "rufo1"), level,
                      const_cast<char*>("0"), input, const_cast<char*>("--no-replay"), nullptr};
    const int result = Run(folder, args, output);
    // Its answer: the line with the time and the energy, or the reason it gave up.
    static char answer[4096];
    std::memset(answer, 0, sizeof answer);
    FILE* f = std::fopen(output, "r");
    if (f != nullptr) {
        const size_t n = std::fread(answer, 1, sizeof answer - 1, f);
        answer[n] = 0;
        std::fclose(f);
    }
    RemoveFolder(folder);
    long ms = 0;
    unsigned energy = 0;
    const char* timing = std::strstr(answer, ": time ");
    const char* failed = std::strstr(answer, "FAILED: ");
    if (result < 0) {
        std::snprintf(status, static_cast<size_t>(size), "Cannot start playbot.");
    } else if (result == 0 && timing != nullptr &&
               std::sscanf(timing, ": time %ld ms, energy left %u", &ms, &energy) == 2) {
        std::snprintf(status, static_cast<size_t>(size), "Finishable: %ld s, energy left %u", (ms + 500) / 1000,
                      energy);
    } else if (failed != nullptr) {
        const char* end = std::strchr(failed, '\n');
        const int length = end != nullptr ? static_cast<int>(end - failed) - 8 : static_cast<int>(std::strlen(failed + 8));
        std::snprintf(status, static_cast<size_t>(size), "Not finishable: %.*s", length, failed + 8);
    } else {
        std::snprintf(status, static_cast<size_t>(size), "playbot ended with status %d.", result);
    }
}

}  // namespace mapedit
