// The headless display: no window and no SDL. The picture lives only in memory and is seen
// through screenshots; tones are heard through the sound log and the WAV file.
#include "platform/display.h"

namespace platform {

namespace {
bool Open() { return true; }
void Present() {}
void Pump() {}
void Sleep(uint64_t) {}
void Tone(uint64_t, unsigned) {}
void Close() {}
const DisplayBackend headlessBackend = {Open, Present, Pump, Sleep, Tone, Close};
}  // namespace

const DisplayBackend* HeadlessBackend() { return &headlessBackend; }

}  // namespace platform
