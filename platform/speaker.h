// The PC speaker as a sound: turns a list of tone changes into samples, with band-limited
// edges and the small cone's filtering, for the window's audio device and for WAV files.
// SPDX-License-Identifier: GPL-2.0-or-later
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
// One tone change on its way to a sound device: the sample where it falls and its tone.
struct StreamedTone {
    uint64_t sample;  // sample count from the start of the stream
    unsigned hz;      // 0 silence
};
// Changes a stream holds at most; more are dropped until the device has taken some.
constexpr int StreamQueueSize = 1024;

// The speaker sounding live through a device that takes samples in buffers: the tone changes of
// program time, placed at the samples where they fall, and the synth that renders them.
struct SpeakerStream {
    SpeakerSynth synth;                    // the sound itself
    StreamedTone queue[StreamQueueSize];   // changes not yet rendered, oldest at head
    int head = 0, count = 0;               // ring position and length of the queue
    uint64_t samplesRendered = 0;          // samples the device has taken
    uint64_t lastBufferWall = 0;           // wall time of the latest buffer, ns
    bool synced = false;                   // offset has been set by a first change
    int64_t offset = 0;                    // sample of a program time = its sample count + offset
    int bufferSamples = 0;                 // samples of one device buffer
};

// Starts a stream afresh at wall time wallNs for a device of buffers of bufferSamples.
void StreamReset(SpeakerStream* s, int bufferSamples, uint64_t wallNs);
// A tone change at program time ns, seen at wall time wallNs. Changes keep their spacing in
// program time; the first one (and any that would fall in the past or too far ahead, after a
// stall) is placed where the next buffer will render the present moment.
void StreamTone(SpeakerStream* s, uint64_t ns, unsigned hz, uint64_t wallNs);
// Renders the device's next count samples, taken at wall time wallNs, applying each queued
// change at its own sample.
void StreamRender(SpeakerStream* s, float* out, int count, uint64_t wallNs);
// Writes a 16-bit mono WAV of the tone changes (times in ns, hz 0 silence) up to endNs.
bool WriteSpeakerWav(const char* path, const uint64_t* timesNs, const unsigned* hz, int changes,
                     uint64_t endNs);

}  // namespace platform
