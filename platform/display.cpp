// The display backend in use and the clean ending of a program on request (window closed, the
// end of a scripted run).
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/display.h"

#include "platform/exit.h"
#include "platform/picture.h"

namespace platform {

namespace {
const DisplayBackend* current = nullptr;
void (*quitHook)() = nullptr;
bool quitting = false;
}  // namespace

const DisplayBackend* CurrentBackend() { return current; }

void SetBackend(const DisplayBackend* backend) { current = backend; }

void SetQuitHook(void (*hook)()) { quitHook = hook; }

namespace {
uint8_t iconRgba[16 * 16 * 4];
unsigned iconSerial = 0;
}  // namespace

void SetWindowIcon(const uint8_t* pixels) {
    const uint8_t* palette = DefaultPalette();
    for (int i = 0; i < 16 * 16; ++i) {
        const uint8_t c = pixels[i];
        for (int k = 0; k < 3; ++k) iconRgba[4 * i + k] = Level8(palette[3 * c + k]);
        iconRgba[4 * i + 3] = c == 0 ? 0 : 255;
    }
    ++iconSerial;
}

const uint8_t* WindowIcon(unsigned* serial) {
    *serial = iconSerial;
    return iconSerial ? iconRgba : nullptr;
}

void RequestQuit() {
    if (!quitting) {
        quitting = true;
        if (quitHook) quitHook();
    }
    ExitProgram(0);
}

}  // namespace platform
