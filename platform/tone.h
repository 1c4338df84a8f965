// The one-voice tone generator (the PC speaker): a square wave of f Hz, or silence.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// Starts a tone of hz hertz (channel 2 divisor 1193182 / hz); 0 is silence.
void Sound(unsigned hz);
// Stops the tone.
void NoSound();
// The frequency sounding now, 0 for silence.
unsigned CurrentTone();

// Opens the outputs of the testing options, each when not nullptr: the sound log (one "MS HZ"
// line a change) and the WAV file (written when the program ends). Safe to call twice.
void StartToneOutputs(const char* soundLogFile, const char* wavFile);
// Number of tone changes of this run so far (for tests and the WAV file).
int ToneChangeCount();
// Virtual time in ns of tone change i.
uint64_t ToneChangeNs(int i);
// Frequency of tone change i, 0 for silence.
unsigned ToneChangeHz(int i);

}  // namespace platform
