// Routines both games share: the picture stamp with colour 0 transparent, the fade of palette
// entries 255 and 254, the neutral Ctrl-Break handler and the one fatal exit of the games.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/shared.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/blockcopy.h"
#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/graph.h"
#include "platform/interrupts.h"
#include "platform/options.h"
#include "platform/picture.h"
#include "platform/tune.h"

namespace platform {


namespace {
void (*fatalRelease)() = nullptr;
InterruptHandler savedBreak = nullptr;
bool breakNeutralised = false;

void DoNothing() {}

// Which file could not be read and where it was looked for, for the player on standard error.
void TellWhichFile(const char* file) {
    const char* name = ProgramArg(0);
    if (!name || !*name) name = "program";
    if (const char* slash = std::strrchr(name, '/'); slash && slash[1]) name = slash + 1;
    char dir[PATH_MAX];
    if (!getcwd(dir, sizeof dir)) std::snprintf(dir, sizeof dir, "the current directory");
    std::fprintf(stderr, "%s: could not read %s in %s (the data files are read from the current directory)\n",
                 name, file, dir);
}
}  // namespace

void StampPicture(uint16_t x, uint16_t y, const uint8_t* picture, uint8_t recolour) {
    SettleBlockRows(y);
    StampPictureInto(VisiblePicture, x, y, picture, recolour);
}

void StampPictureInto(uint8_t* buffer, uint16_t x, uint16_t y, const uint8_t* picture,
                      uint8_t recolour) {
    CopyBlock16(ScreenBufferOf(buffer), x, y, picture, BlockLook::Transparent, recolour);
}

void FadePair(uint8_t r1, uint8_t g1, uint8_t b1, uint8_t r2, uint8_t g2, uint8_t b2, uint8_t d) {
    for (int i = 1; i <= 31; ++i) {
        int s = 2 * i;
        SetPaletteEntry(255, static_cast<uint8_t>(r1 * s), static_cast<uint8_t>(g1 * s),
                        static_cast<uint8_t>(b1 * s));
        SetPaletteEntry(254, static_cast<uint8_t>(r2 * s), static_cast<uint8_t>(g2 * s),
                        static_cast<uint8_t>(b2 * s));
        Delay(d);
    }
}

void NeutraliseBreakKey() {
    if (breakNeutralised) return;
    savedBreak = GetVector(VecBreak);
    SetVector(VecBreak, DoNothing);
    breakNeutralised = true;
    AtProgramExit(RestoreBreakKey);
}

void RestoreBreakKey() {
    if (!breakNeutralised) return;
    SetVector(VecBreak, savedBreak);
    breakNeutralised = false;
}

void SetFatalReleaseHook(void (*release)()) { fatalRelease = release; }

void FatalDiskError(const char* file) {
    if (TunePlayerInstalled()) RemoveTunePlayer();
    // The game's own steps: its keyboard handler if a level is being played, and its memory.
    if (fatalRelease) {
        void (*release)() = fatalRelease;
        fatalRelease = nullptr;
        release();
    }
    CloseGraph();
    PrintLine("Disk access error.");
    TellWhichFile(file);
    ExitProgram(0);
}

void PrintLine(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace platform
