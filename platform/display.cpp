// The display backend in use and the clean ending of a program on request (window closed, the
// end of a scripted run).
#include "platform/display.h"

#include "platform/exit.h"

namespace platform {

namespace {
const DisplayBackend* current = nullptr;
void (*quitHook)() = nullptr;
bool quitting = false;
}  // namespace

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
