// The one-voice tone generator (the PC speaker): a square wave of f Hz, or silence.
#pragma once

// Starts a tone of hz hertz (channel 2 divisor 1193182 / hz); 0 is silence.
void Sound(unsigned hz);
// Stops the tone.
void NoSound();
// The frequency sounding now, 0 for silence.
unsigned CurrentTone();
