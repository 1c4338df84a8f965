// Checks of the speaker sound: the spectrum of its square wave (harmonics where they belong,
// no aliasing), the timing of tone changes, click-free starts and stops, and the WAV files.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/speaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr double Pi = 3.14159265358979323846;

std::vector<float> Render(SpeakerSynth* s, int count) {
    std::vector<float> out((size_t)count);
    SpeakerRender(s, out.data(), count);
    return out;
}

// A tone from silence, rendered long enough for the filters to settle; returns the next count
// samples.
std::vector<float> SettledTone(unsigned hz, int count) {
    static SpeakerSynth s;
    SpeakerReset(&s);
    SpeakerSetTone(&s, hz);
    Render(&s, SpeakerSampleRate / 2);
    return Render(&s, count);
}

// Energy of each DFT bin 0..N/2 of x, scaled so that the bins add up to the sum of squares.
std::vector<double> BinEnergies(const std::vector<float>& x) {
    size_t n = x.size();
    std::vector<double> c(n), s(n);
    for (size_t i = 0; i < n; i++) {
        c[i] = std::cos(2 * Pi * (double)i / (double)n);
        s[i] = std::sin(2 * Pi * (double)i / (double)n);
    }
    std::vector<double> e(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; k++) {
        double re = 0, im = 0;
        size_t idx = 0;
        for (size_t i = 0; i < n; i++) {
            re += x[i] * c[idx];
            im -= x[i] * s[idx];
            idx += k;
            if (idx >= n) idx -= n;
        }
        double p = (re * re + im * im) / (double)n;
        e[k] = (k == 0 || 2 * k == n) ? p : 2 * p;
    }
    return e;
}

// How the energy of a periodic tone divides: odd harmonics, even harmonics, everything else
// (aliases and noise), and everything above a frequency. The window must hold whole periods.
struct Split {
    double total = 0, odd = 0, even = 0, other = 0, above = 0;
    std::vector<double> harmonic;  // energy of harmonic h at index h
};

Split SplitEnergy(const std::vector<float>& x, unsigned hz, double aboveHz) {
    std::vector<double> e = BinEnergies(x);
    double binHz = (double)SpeakerSampleRate / (double)x.size();
    Split r;
    r.harmonic.assign(e.size(), 0);
    for (size_t k = 0; k < e.size(); k++) {
        double f = (double)k * binHz;
        r.total += e[k];
        if (f > aboveHz) r.above += e[k];
        double h = f / hz;
        long hi = std::lround(h);
        if (hi >= 1 && std::fabs(h - (double)hi) < 1e-9) {
            r.harmonic[(size_t)hi] += e[k];
            (hi % 2 ? r.odd : r.even) += e[k];
        } else {
            r.other += e[k];
        }
    }
    return r;
}

double Db(double ratio) { return 10 * std::log10(ratio); }

double MaxStep(const std::vector<float>& y, size_t from, size_t to) {
    double m = 0;
    for (size_t i = from + 1; i < to && i < y.size(); i++) m = std::fmax(m, std::fabs(y[i] - y[i - 1]));
    return m;
}

double MaxAbs(const std::vector<float>& y, size_t from, size_t to) {
    double m = 0;
    for (size_t i = from; i < to && i < y.size(); i++) m = std::fmax(m, std::fabs(y[i]));
    return m;
}

}  // namespace

TEST(Speaker, ToneEnergyIsAtItsFundamentalAndOddHarmonics) {
    // 440 Hz: 4800 samples hold exactly 44 periods.
    Split r = SplitEnergy(SettledTone(440, 4800), 440, 1e9);
    EXPECT_GT(r.harmonic[1] / r.total, 0.8);
    // The third and fifth harmonics of a square, a little lowered by the cone above 4.3 kHz.
    double third = std::sqrt(r.harmonic[3] / r.harmonic[1]);
    double fifth = std::sqrt(r.harmonic[5] / r.harmonic[1]);
    EXPECT_NEAR(third, 1.0 / 3, 0.04);
    EXPECT_NEAR(fifth, 1.0 / 5, 0.04);
    EXPECT_LT(Db(r.even / r.total), -60);
    EXPECT_LT(Db(r.other / r.total), -60);
}

TEST(Speaker, HighToneDoesNotAliasAndItsTopIsFiltered) {
    // 1976 Hz, the highest note: 6000 samples hold exactly 247 periods.
    const unsigned hz = 1976;
    const int n = 6000;
    Split r = SplitEnergy(SettledTone(hz, n), hz, 5000);

    // A square wave sampled naively at the same rate, for comparison.
    std::vector<float> naive((size_t)n);
    for (int i = 0; i < n; i++) {
        double p = std::fmod((double)i * hz / SpeakerSampleRate, 1.0);
        naive[(size_t)i] = p < 0.5 ? 0.35f : -0.35f;
    }
    Split q = SplitEnergy(naive, hz, 5000);

    EXPECT_GT(Db(q.other / q.total), -30) << "the naive square should alias audibly";
    EXPECT_LT(Db(r.other / r.total), -55);
    EXPECT_LT(r.above / r.total, 0.03);
    EXPECT_GT(q.above / q.total, 0.1);
}

TEST(Speaker, LevelStaysBelowFullScaleAndNearHalfForTypicalNotes) {
    struct Case {
        unsigned hz;
        double minPeak, maxPeak;
    };
    const Case cases[] = {{131, 0.3, 0.95}, {175, 0.3, 0.95}, {262, 0.3, 0.95},
                          {523, 0.35, 0.8}, {1046, 0.35, 0.7}, {1976, 0.3, 0.7}};
    for (const Case& c : cases) {
        std::vector<float> y = SettledTone(c.hz, SpeakerSampleRate / 4);
        double peak = MaxAbs(y, 0, y.size());
        EXPECT_GT(peak, c.minPeak) << c.hz << " Hz";
        EXPECT_LT(peak, c.maxPeak) << c.hz << " Hz";
    }
}

TEST(Speaker, ChangesTakeEffectAtTheNextHalfPeriodAndStartsAndStopsAtOnce) {
    SpeakerSynth s;
    SpeakerReset(&s);
    SpeakerSetTone(&s, 440);
    EXPECT_EQ(s.hz, 440u) << "a tone from silence starts at once";
    Render(&s, 1000 + 20);  // a little way into a half-period

    double remaining = (1.0 - s.phase) * SpeakerSampleRate / (2.0 * 440);
    ASSERT_GT(remaining, 2.0);
    bool high = s.high;
    SpeakerSetTone(&s, 880);
    int samples = 0;
    while (s.hz == 440 && samples < 100) {
        EXPECT_EQ(s.high, high) << "no edge before the change";
        Render(&s, 1);
        samples++;
    }
    EXPECT_EQ(s.hz, 880u);
    EXPECT_NE(s.high, high) << "the change comes with an edge";
    EXPECT_EQ(samples, (int)std::ceil(remaining));

    SpeakerSetTone(&s, 0);
    EXPECT_EQ(s.hz, 0u) << "a stop acts at once";
}

TEST(Speaker, StartAndStopDoNotClick) {
    // A click would be a jump of the wave at the start or stop, seen as steps as large as
    // half an edge of the tone. The output lags by the band-limited step's half-width, so a
    // low tone is stopped well after an edge; a high tone has edges in the pipeline until
    // flushLag samples after its stop.
    struct Case {
        unsigned hz;
        int flushLag;
    };
    const Case cases[] = {{131, 0}, {440, 0}, {1976, 48}};
    for (const Case& c : cases) {
        SpeakerSynth s;
        SpeakerReset(&s);
        SpeakerSetTone(&s, c.hz);
        std::vector<float> on = Render(&s, 24000);
        // On to 40 samples after the next edge.
        bool high = s.high;
        while (s.high == high) {
            std::vector<float> one = Render(&s, 1);
            on.push_back(one[0]);
        }
        std::vector<float> more = Render(&s, 40);
        on.insert(on.end(), more.begin(), more.end());
        SpeakerSetTone(&s, 0);
        std::vector<float> off = Render(&s, SpeakerSampleRate / 10);

        double steady = MaxStep(on, on.size() - 4800, on.size());
        EXPECT_LT(MaxStep(on, 0, 24), 0.2 * steady) << c.hz << " Hz start";
        EXPECT_LT(MaxStep(off, (size_t)c.flushLag, 240), 0.2 * steady) << c.hz << " Hz stop";
        // And the output comes back to rest.
        EXPECT_LT(MaxAbs(off, 960, off.size()), 0.01) << c.hz << " Hz rest";
    }
}

TEST(Speaker, RepeatedNoteWithShortGapIsHeardAsTwo) {
    // A stop and a start 2 ms later: the tone dips in between but never jumps.
    SpeakerSynth s;
    SpeakerReset(&s);
    SpeakerSetTone(&s, 523);
    std::vector<float> on = Render(&s, 24000);
    double rms = 0;
    for (size_t i = on.size() - 4800; i < on.size(); i++) rms += on[i] * on[i];
    rms = std::sqrt(rms / 4800);
    SpeakerSetTone(&s, 0);
    std::vector<float> gap = Render(&s, 96);
    SpeakerSetTone(&s, 523);
    std::vector<float> again = Render(&s, 4800);
    double steady = MaxStep(on, on.size() - 4800, on.size());
    EXPECT_LT(MaxStep(gap, 0, gap.size()), steady);
    EXPECT_LE(MaxStep(again, 0, again.size()), steady * 1.05);
    double gapRms = 0;
    for (size_t i = 48; i < 96; i++) gapRms += gap[i] * gap[i];
    gapRms = std::sqrt(gapRms / 48);
    EXPECT_LT(gapRms, 0.5 * rms);
    EXPECT_EQ(s.hz, 523u);
}

namespace {

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::vector<unsigned char> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return data;
    unsigned char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

uint32_t Le32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

int16_t Le16(const unsigned char* p) { return (int16_t)(uint16_t)(p[0] | p[1] << 8); }

}  // namespace

TEST(Speaker, WavHasItsHeaderAndTheTonesAtTheirTimes) {
    std::string path = testing::TempDir() + "speaker_test.wav";
    // Silence, a tone from 100 ms, a change at 150 ms, silence from 200 ms, end at 250.5 ms.
    const uint64_t times[] = {100000000, 150000000, 200000000};
    const unsigned hz[] = {440, 660, 0};
    const uint64_t end = 250500000;
    ASSERT_TRUE(WriteSpeakerWav(path.c_str(), times, hz, 3, end));
    std::vector<unsigned char> d = ReadAll(path);

    const uint32_t samples = 12024;  // 250.5 ms at 48 kHz
    ASSERT_EQ(d.size(), 44 + 2 * samples);
    const unsigned char header[44] = {
        'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0, 1, 0, 1, 0, 0x80, 0xBB, 0, 0, 0x00, 0x77, 0x01, 0,
        2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    for (int i = 0; i < 44; i++) {
        if ((i >= 4 && i < 8) || i >= 40) continue;  // sizes, checked below
        EXPECT_EQ(d[(size_t)i], header[i]) << "header byte " << i;
    }
    EXPECT_EQ(Le32(&d[4]), 36 + 2 * samples);
    EXPECT_EQ(Le32(&d[40]), 2 * samples);

    // The same tones rendered directly give the same samples.
    SpeakerSynth s;
    SpeakerReset(&s);
    std::vector<float> ref = Render(&s, 4800);
    SpeakerSetTone(&s, 440);
    std::vector<float> a = Render(&s, 2400);
    SpeakerSetTone(&s, 660);
    std::vector<float> b = Render(&s, 2400);
    SpeakerSetTone(&s, 0);
    std::vector<float> c = Render(&s, (int)samples - 9600);
    ref.insert(ref.end(), a.begin(), a.end());
    ref.insert(ref.end(), b.begin(), b.end());
    ref.insert(ref.end(), c.begin(), c.end());
    int mismatches = 0, loud = 0;
    for (uint32_t i = 0; i < samples; i++) {
        int v = Le16(&d[44 + 2 * i]);
        if (std::abs(v - (int)std::lround(ref[i] * 32767.0)) > 0) mismatches++;
        if (std::abs(v) > 3000) loud++;
        if (i < 4800) {
            ASSERT_EQ(v, 0) << "silence before the first tone, sample " << i;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(loud, 2000);
    std::remove(path.c_str());
}

TEST(Speaker, WavToAnUnwritablePlaceFails) {
    const uint64_t t = 0;
    const unsigned hz = 440;
    EXPECT_FALSE(WriteSpeakerWav("/nonexistent-dir/x.wav", &t, &hz, 1, 1000000));
}

TEST(SpeakerStream, ChangesKeepTheirSpacingAndAStallPutsThemAtThePresent) {
    static SpeakerStream s;
    float out[2048];
    StreamReset(&s, 512, 0);
    // The first change is placed at the present (sample 0); the next keeps its 10 ms (480
    // samples) after it and is applied exactly there.
    StreamTone(&s, 5 * 1000000ull, 440, 0);
    StreamTone(&s, 15 * 1000000ull, 0, 0);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.queue[s.head].sample, 0u);
    StreamRender(&s, out, 480, 0);
    EXPECT_EQ(s.count, 1) << "the second change waits for its sample";
    EXPECT_NE(s.synth.hz, 0u);
    StreamRender(&s, out, 1, 0);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.synth.hz, 0u);
    // A change that would fall more than two buffers after the present (the program ran ahead
    // after a stall) is moved to the present: 10 ms of wall time after the last buffer.
    StreamTone(&s, 900 * 1000000ull, 440, 10 * 1000000ull);
    ASSERT_EQ(s.count, 1);
    EXPECT_EQ(s.queue[s.head].sample, 481u + 480u);
}
