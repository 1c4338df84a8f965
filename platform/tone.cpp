// The tone generator: every change of the tone is kept with its virtual time, passed on to the
// display backend (which sounds it in a window), written to the sound log and, at the end of the
// program, rendered to a WAV file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/tone.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/speaker.h"

namespace platform {

namespace {

unsigned currentHz = 0;

// Tone changes of the run: enough for many hours of the background tune.
constexpr int MaxChanges = 1 << 21;
uint64_t changeNs[MaxChanges];
unsigned changeHz[MaxChanges];
int changeCount = 0;
bool changesFull = false;

bool outputsStarted = false;
std::FILE* soundLog = nullptr;
const char* soundLogPath = nullptr;
const char* wavPath = nullptr;

void FinishToneOutputs();

// The tone's closing: silence, then the outputs closed.
void CloseTone() {
    NoSound();
    FinishToneOutputs();
}

void ChangeTone(unsigned hz) {
    if (hz == currentHz) return;
    currentHz = hz;
    AtProgramExit(CloseTone);
    const uint64_t now = MachineTimeNs();
    if (changeCount < MaxChanges) {
        changeNs[changeCount] = now;
        changeHz[changeCount] = hz;
        ++changeCount;
    } else if (!changesFull) {
        changesFull = true;
        std::fprintf(stderr, "platform: too many tone changes; the WAV file stops here\n");
    }
    if (soundLog) std::fprintf(soundLog, "%llu %u\n", static_cast<unsigned long long>(now / NsPerMs), hz);
    const DisplayBackend* backend = CurrentBackend();
    if (backend && backend->tone) backend->tone(now, TimerChipHz(hz));
}

}  // namespace

void Sound(unsigned hz) { ChangeTone(hz); }

void NoSound() { ChangeTone(0); }

unsigned CurrentTone() { return currentHz; }

namespace {

// Closes the sound log and renders the WAV file up to now, reporting a failed write.
void FinishToneOutputs() {
    if (soundLog) {
        const bool ok = CloseOutput(soundLog);
        soundLog = nullptr;
        if (!ok) ReportOutputFailure("--sound-log", soundLogPath);
    }
    if (wavPath) {
        // The file holds what the speaker played: the timer chip's own frequency of each request.
        for (int i = 0; i < changeCount; ++i) changeHz[i] = TimerChipHz(changeHz[i]);
        if (!WriteSpeakerWav(wavPath, changeNs, changeHz, changeCount, MachineTimeNs())) {
            ReportOutputFailure("--wav", wavPath);
        }
        wavPath = nullptr;
    }
}

}  // namespace

void StartToneOutputs(const char* soundLogFile, const char* wavFile) {
    if (outputsStarted) return;
    outputsStarted = true;
    AtProgramExit(CloseTone);
    if (soundLogFile) {
        soundLogPath = soundLogFile;
        soundLog = std::fopen(soundLogFile, "w");
        if (!soundLog) {
            std::fprintf(stderr, "--sound-log: cannot write %s\n", soundLogFile);
            ExitProgram(2);
        }
    }
    wavPath = wavFile;
}

int ToneChangeCount() { return changeCount; }

uint64_t ToneChangeNs(int i) { return i >= 0 && i < changeCount ? changeNs[i] : 0; }

unsigned ToneChangeHz(int i) { return i >= 0 && i < changeCount ? changeHz[i] : 0; }

}  // namespace platform
