// The PC speaker as a sound: turns a list of tone changes into samples, with band-limited
// edges and the small cone's filtering, for the window's audio device and for WAV files.
#pragma once
#include <cstdint>

namespace platform {

// Sample rate of the speaker sound.
constexpr int SpeakerSampleRate = 48000;

// State of one speaker rendering (square wave phase, band-limited step residue, filters).
struct SpeakerSynth {
    unsigned hz = 0;          // tone sounding now (0 silence)
    unsigned pendingHz = 0;   // tone to take over at the next half-period
    double phase = 0;         // position within the current half-period, 0..1
    bool high = false;        // level of the square wave
    double level = 0;         // current output before filtering
    double gain = 0;          // fade of the tone in and out, 0..1 (no click at start or stop)
    double blep[64] = {};     // band-limited step residue ring
    int blepPos = 0;          // ring position
    double hp[6] = {};        // high-pass filter state
    double lp[6] = {};        // low-pass filter state
};

// Resets a synth to silence.
void SpeakerReset(SpeakerSynth* s);
// The tone the timer chip really plays for a request of hz (0 stays silence).
unsigned TimerChipHz(unsigned hz);
// Asks for a new tone (0 silence); it takes effect at the next half-period edge.
void SpeakerSetTone(SpeakerSynth* s, unsigned hz);
// Renders count mono samples (-1..1) at SpeakerSampleRate.
void SpeakerRender(SpeakerSynth* s, float* out, int count);
// Writes a 16-bit mono WAV of the tone changes (times in ns, hz 0 silence) up to endNs.
bool WriteSpeakerWav(const char* path, const uint64_t* timesNs, const unsigned* hz, int changes,
                     uint64_t endNs);

}  // namespace platform
