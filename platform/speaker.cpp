// The PC speaker as a sound: a square wave built from band-limited steps at 48 kHz, shaped
// by the filters of a small speaker cone, and rendered live or into a 16-bit WAV file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/speaker.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/files.h"

namespace platform {

namespace {

// Swing of the square wave before the cone. The high-pass makes low notes peak at up to 2.6
// times this, so 0.35 keeps every note below full scale while a typical note peaks near half.
constexpr double Amplitude = 0.35;
// Half-width of the band-limited step in samples (the output is delayed by this much).
constexpr int StepHalf = 16;
// Table positions per sample of the band-limited step.
constexpr int StepOver = 256;
// Entries of the band-limited step table, covering -StepHalf..StepHalf samples.
constexpr int StepEntries = 2 * StepHalf * StepOver + 1;
// Cut-off of the windowed sinc the step is built from.
constexpr double StepCutoffHz = 16000.0;
// Length of the fade that starts and stops a tone, in samples (1 ms).
constexpr int FadeSamples = SpeakerSampleRate / 1000;
// Corner frequencies of the cone: high-pass and low-pass, both third order.
constexpr double HighPassHz = 120.0;
constexpr double LowPassHz = 4300.0;
// Highest tone the square wave follows (one edge per sample at most).
constexpr unsigned MaxHz = SpeakerSampleRate / 2 - 1;

constexpr double Pi = 3.14159265358979323846;

// The band-limited unit step: 0 long before the edge, 1 long after, the integral of a
// Blackman-windowed sinc in between.
struct StepTable {
    double value[StepEntries];
};

StepTable BuildStepTable() {
    StepTable t;
    const double fc = StepCutoffHz / SpeakerSampleRate;  // cycles per sample
    const double dx = 1.0 / StepOver;
    // Trapezoid integration of the kernel at the table's own resolution.
    auto kernel = [&](double x) {
        double w = 0.42 + 0.5 * std::cos(Pi * x / StepHalf) + 0.08 * std::cos(2 * Pi * x / StepHalf);
        double a = 2 * Pi * fc * x;
        double sinc = (x == 0) ? 1.0 : std::sin(a) / a;
        return 2 * fc * sinc * w;
    };
    double sum = 0;
    double prev = kernel(-StepHalf);
    t.value[0] = 0;
    for (int i = 1; i < StepEntries; i++) {
        double k = kernel(-StepHalf + i * dx);
        sum += 0.5 * (prev + k) * dx;
        prev = k;
        t.value[i] = sum;
    }
    for (int i = 0; i < StepEntries; i++) t.value[i] /= sum;  // ends exactly at 1
    return t;
}

const StepTable& Steps() {
    static const StepTable table = BuildStepTable();
    return table;
}

// The band-limited step at x samples from its centre (linear between table entries).
double StepAt(const StepTable& t, double x) {
    if (x <= -StepHalf) return 0;
    if (x >= StepHalf) return 1;
    double p = (x + StepHalf) * StepOver;
    int i = (int)p;
    double f = p - i;
    return t.value[i] + f * (t.value[i + 1] - t.value[i]);
}

// One filter section (first order uses b2 = a2 = 0): y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
struct Section {
    double b0, b1, b2, a1, a2;
};

// The two sections of a third-order Butterworth filter (bilinear transform, pre-warped).
struct ThirdOrder {
    Section first, second;
};

ThirdOrder Butterworth3(double hz, bool highPass) {
    double k = std::tan(Pi * hz / SpeakerSampleRate);
    ThirdOrder f;
    // First-order part, pole at s = -1.
    double n1 = 1.0 / (k + 1);
    if (highPass) f.first = {n1, -n1, 0, (k - 1) * n1, 0};
    else f.first = {k * n1, k * n1, 0, (k - 1) * n1, 0};
    // Second-order part s^2 + s + 1 (Q = 1).
    double n2 = 1.0 / (1 + k + k * k);
    double a1 = 2 * (k * k - 1) * n2, a2 = (1 - k + k * k) * n2;
    if (highPass) f.second = {n2, -2 * n2, n2, a1, a2};
    else f.second = {k * k * n2, 2 * k * k * n2, k * k * n2, a1, a2};
    return f;
}

const ThirdOrder& HighPass() {
    static const ThirdOrder f = Butterworth3(HighPassHz, true);
    return f;
}

const ThirdOrder& LowPass() {
    static const ThirdOrder f = Butterworth3(LowPassHz, false);
    return f;
}

// Runs x through a third-order filter; st holds x1 y1 of the first section, x1 x2 y1 y2 of
// the second.
double Filter(const ThirdOrder& f, double* st, double x) {
    double y = f.first.b0 * x + f.first.b1 * st[0] - f.first.a1 * st[1];
    st[0] = x;
    st[1] = y;
    double z = f.second.b0 * y + f.second.b1 * st[2] + f.second.b2 * st[3] - f.second.a1 * st[4] -
               f.second.a2 * st[5];
    st[3] = st[2];
    st[2] = y;
    st[5] = st[4];
    st[4] = z;
    return z;
}

// Adds an edge of size d that happened ago samples before the current sample (0 <= ago < 1):
// the ring holds, for the coming samples, how far the output still lags behind the new level.
void AddEdge(SpeakerSynth* s, const StepTable& t, double d, double ago) {
    for (int k = 0; k < 2 * StepHalf; k++) {
        double r = StepAt(t, k + ago - StepHalf) - 1.0;
        s->blep[(s->blepPos + k) & 63] += d * r;
    }
}

}  // namespace

void SpeakerReset(SpeakerSynth* s) {
    Steps();
    HighPass();
    LowPass();
    *s = SpeakerSynth{};
}

unsigned TimerChipHz(unsigned hz) {
    if (hz == 0) return 0;
    // The timer chip takes a 16-bit divisor: below about 19 Hz it wraps (2 Hz sounds near 176 Hz),
    // and every tone is 1193182 / divisor rather than the exact request.
    unsigned divisor = (1193182u / hz) & 0xFFFFu;
    if (divisor == 0) divisor = 65536u;
    return 1193182u / divisor;
}

void SpeakerSetTone(SpeakerSynth* s, unsigned hz) {
    if (hz > MaxHz) hz = MaxHz;
    if (hz == 0) {
        // Stop now: the square wave stands still and its level fades to rest.
        s->hz = 0;
        s->pendingHz = 0;
        return;
    }
    if (s->hz == 0) {
        // Start now (from silence, or while a stop is still fading): a fresh half-period from
        // the level the wave has, fading in.
        if (s->gain == 0) s->high = true;
        s->hz = hz;
        s->pendingHz = hz;
        s->phase = 0;
        return;
    }
    s->pendingHz = hz;  // a running tone changes at its next edge, as the timer chip does
}

void SpeakerRender(SpeakerSynth* s, float* out, int count) {
    const StepTable& t = Steps();
    const ThirdOrder& hp = HighPass();
    const ThirdOrder& lp = LowPass();
    for (int n = 0; n < count; n++) {
        if (s->hz != 0) {
            double inc = 2.0 * s->hz / SpeakerSampleRate;  // half-periods per sample
            s->phase += inc;
            while (s->phase >= 1.0) {
                double ago = (s->phase - 1.0) / inc;  // samples since the edge
                if (s->pendingHz != s->hz) {
                    s->hz = s->pendingHz;
                    inc = 2.0 * s->hz / SpeakerSampleRate;
                }
                s->phase = ago * inc;
                s->high = !s->high;
                double d = (s->high ? 2.0 : -2.0) * Amplitude * s->gain;
                AddEdge(s, t, d, ago);
            }
        }
        // The fade: up while a tone runs, down to rest once it is stopped.
        if (s->hz != 0 && s->gain < 1.0) {
            s->gain += 1.0 / FadeSamples;
            if (s->gain > 1.0) s->gain = 1.0;
        } else if (s->hz == 0 && s->gain > 0.0) {
            s->gain -= 1.0 / FadeSamples;
            if (s->gain < 1e-9) s->gain = 0.0;
        }
        s->level = (s->high ? Amplitude : -Amplitude) * s->gain;
        double x = s->level + s->blep[s->blepPos];
        s->blep[s->blepPos] = 0;
        s->blepPos = (s->blepPos + 1) & 63;
        double y = Filter(lp, s->lp, Filter(hp, s->hp, x));
        if (y > 1.0) y = 1.0;
        if (y < -1.0) y = -1.0;
        out[n] = (float)y;
    }
}

namespace {

void PutLe16(unsigned char* p, unsigned v) {
    p[0] = (unsigned char)(v & 0xFF);
    p[1] = (unsigned char)((v >> 8) & 0xFF);
}

void PutLe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (unsigned char)((v >> (8 * i)) & 0xFF);
}

// The sample at which a time in nanoseconds falls (rounded to the nearest).
uint64_t SampleAt(uint64_t ns) {
    return (ns / 1000000000u) * SpeakerSampleRate +
           ((ns % 1000000000u) * SpeakerSampleRate + 500000000u) / 1000000000u;
}

}  // namespace

bool WriteSpeakerWav(const char* path, const uint64_t* timesNs, const unsigned* hz, int changes,
                     uint64_t endNs) {
    uint64_t total = (endNs / 1000000000u) * SpeakerSampleRate +
                     (endNs % 1000000000u) * SpeakerSampleRate / 1000000000u;
    if (total * 2 > 0xFFFFFFFFu - 36) return false;  // beyond what a WAV header can count
    uint32_t dataBytes = (uint32_t)(total * 2);

    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    unsigned char h[44];
    std::memcpy(h + 0, "RIFF", 4);
    PutLe32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 16);                     // format chunk size
    PutLe16(h + 20, 1);                      // PCM
    PutLe16(h + 22, 1);                      // mono
    PutLe32(h + 24, SpeakerSampleRate);      // samples a second
    PutLe32(h + 28, SpeakerSampleRate * 2);  // bytes a second
    PutLe16(h + 32, 2);                      // bytes a sample frame
    PutLe16(h + 34, 16);                     // bits a sample
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + 40, dataBytes);
    bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h;

    static SpeakerSynth synth;
    SpeakerReset(&synth);
    constexpr int Chunk = 4096;
    static float samples[Chunk];
    static unsigned char bytes[Chunk * 2];
    uint64_t pos = 0;
    int next = 0;
    while (ok && pos < total) {
        while (next < changes && SampleAt(timesNs[next]) <= pos) SpeakerSetTone(&synth, hz[next++]);
        uint64_t until = total;
        if (next < changes) until = SampleAt(timesNs[next]);
        if (until > pos + Chunk) until = pos + Chunk;
        int count = (int)(until - pos);
        SpeakerRender(&synth, samples, count);
        for (int i = 0; i < count; i++) {
            long v = std::lround(samples[i] * 32767.0);
            PutLe16(bytes + 2 * i, (unsigned)(v & 0xFFFF));
        }
        ok = std::fwrite(bytes, 2, (size_t)count, f) == (size_t)count;
        pos = until;
    }
    return CloseOutput(f) && ok;
}

namespace {

uint64_t NsToSamples(uint64_t ns) {
    return (ns / 1000000000u) * SpeakerSampleRate + (ns % 1000000000u) * SpeakerSampleRate / 1000000000u;
}

}  // namespace

void StreamReset(SpeakerStream* s, int bufferSamples, uint64_t wallNs) {
    SpeakerReset(&s->synth);
    s->head = s->count = 0;
    s->samplesRendered = 0;
    s->lastBufferWall = wallNs;
    s->synced = false;
    s->bufferSamples = bufferSamples;
}

void StreamTone(SpeakerStream* s, uint64_t ns, unsigned hz, uint64_t wallNs) {
    const uint64_t sinceBuffer = wallNs > s->lastBufferWall ? wallNs - s->lastBufferWall : 0;
    const uint64_t present =
        s->samplesRendered + NsToSamples(sinceBuffer > 100 * NsPerMs ? 0 : sinceBuffer);
    int64_t pos = (int64_t)NsToSamples(ns) + s->offset;
    if (!s->synced || pos < (int64_t)s->samplesRendered ||
        pos > (int64_t)present + 2 * s->bufferSamples) {
        s->offset = (int64_t)present - (int64_t)NsToSamples(ns);
        s->synced = true;
        pos = (int64_t)present;
    }
    if (s->count > 0) {  // never before a change already queued
        const StreamedTone& last = s->queue[(s->head + s->count - 1) % StreamQueueSize];
        if (pos < (int64_t)last.sample) pos = (int64_t)last.sample;
    }
    if (s->count < StreamQueueSize) {
        s->queue[(s->head + s->count) % StreamQueueSize] = {(uint64_t)pos, hz};
        ++s->count;
    }
}

void StreamRender(SpeakerStream* s, float* out, int count, uint64_t wallNs) {
    s->lastBufferWall = wallNs;
    int done = 0;
    while (done < count) {
        const uint64_t pos = s->samplesRendered + (uint64_t)done;
        while (s->count > 0 && s->queue[s->head].sample <= pos) {
            SpeakerSetTone(&s->synth, s->queue[s->head].hz);
            s->head = (s->head + 1) % StreamQueueSize;
            --s->count;
        }
        int n = count - done;
        if (s->count > 0 && s->queue[s->head].sample < pos + (uint64_t)n) {
            n = (int)(s->queue[s->head].sample - pos);
        }
        SpeakerRender(&s->synth, out + done, n);
        done += n;
    }
    s->samplesRendered += (uint64_t)count;
}

}  // namespace platform
