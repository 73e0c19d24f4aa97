#include "DemoClip.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tamberly::host {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// splitmix64: small, fast and identical on every platform.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double bipolar() { return 2.0 * uniform() - 1.0; }
};

// RBJ band-pass (0 dB at the centre), transposed direct form II.
struct BandPass {
    double b0 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    BandPass(double hz, double q, double sr) {
        double w = kTwoPi * hz / sr, alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos(w) / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double operator()(double x) {
        double y = b0 * x + z1;
        z1 = -a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

struct OnePoleHighPass {
    double a = 0, prevIn = 0, prevOut = 0;
    OnePoleHighPass(double hz, double sr) : a(std::exp(-kTwoPi * hz / sr)) {}
    double operator()(double x) {
        double y = a * (prevOut + x - prevIn);
        prevIn = x;
        prevOut = y;
        return y;
    }
};

struct Vowel {
    std::array<double, 3> hz, bw, gain;
};
// Rough average formants of an adult voice.
constexpr Vowel kVowels[] = {
    {{800, 1200, 2500}, {80, 90, 120}, {1.0, 0.5, 0.25}},  // a
    {{400, 2000, 2600}, {70, 100, 120}, {1.0, 0.45, 0.3}}, // e
    {{450, 800, 2830}, {70, 80, 120}, {1.0, 0.6, 0.15}},   // o
    {{290, 2250, 3000}, {60, 100, 120}, {1.0, 0.35, 0.3}}, // i
    {{330, 700, 2500}, {60, 80, 120}, {1.0, 0.4, 0.12}},   // u
};

// One sung syllable of the phrase.
struct Note {
    double start, length; // seconds
    double midi;
    int vowel;
};
constexpr Note kPhrase[] = {
    {0.40, 0.55, 55, 0},  {1.00, 0.40, 57, 1},  {1.45, 1.30, 59, 2},  {3.05, 0.45, 59, 3},  {3.55, 0.50, 62, 0},
    {4.10, 1.60, 60, 2},  {6.10, 0.40, 57, 1},  {6.55, 0.45, 59, 4},  {7.05, 1.20, 55, 0},  {8.70, 0.50, 57, 3},
    {9.25, 0.45, 59, 1},  {9.75, 1.70, 62, 0},  {11.90, 0.40, 64, 2}, {12.35, 0.50, 62, 3}, {12.90, 1.40, 60, 0},
    {14.70, 0.45, 57, 1}, {15.20, 0.50, 59, 4}, {15.75, 1.80, 55, 2}, {17.95, 0.50, 57, 0}, {18.50, 1.20, 55, 2},
};

double midiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Voicing envelope of one note at time t: 40 ms attack, 90 ms release.
double noteEnvelope(const Note& n, double t) {
    double rel = t - n.start;
    if (rel < 0.0 || rel > n.length + 0.09)
        return 0.0;
    double attack = std::min(1.0, rel / 0.04);
    double release = rel > n.length ? 1.0 - (rel - n.length) / 0.09 : 1.0;
    return attack * release;
}

} // namespace

DemoClip makeDemoClip(const DemoClipSettings& settings) {
    const double sr = settings.sampleRate;
    const std::size_t frames = static_cast<std::size_t>(settings.seconds * sr);
    Random rng{settings.seed};

    DemoClip clip;
    clip.howlHz = 2730.0;
    clip.howlStartS = 3.0;
    clip.audio.sampleRate = sr;
    std::vector<double> centre(frames, 0.0), left(frames, 0.0), right(frames, 0.0);

    // Voice: coherent harmonics of a gliding, vibrating fundamental.
    {
        double phase = 0.0, logF0 = std::log(midiToHz(kPhrase[0].midi));
        std::array<double, 3> formantHz = kVowels[0].hz;
        const double glide = 1.0 - std::exp(-1.0 / (0.06 * sr));
        const double vowelGlide = 1.0 - std::exp(-1.0 / (0.05 * sr));
        double drift = 0.0;
        std::vector<double> harmonicGain;
        std::size_t noteIndex = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            double t = static_cast<double>(i) / sr;
            while (noteIndex + 1 < std::size(kPhrase) && t >= kPhrase[noteIndex + 1].start - 0.03) ++noteIndex;
            const Note& note = kPhrase[noteIndex];
            double env = noteEnvelope(note, t);
            if (noteIndex > 0)
                env = std::max(env, noteEnvelope(kPhrase[noteIndex - 1], t));

            logF0 += glide * (std::log(midiToHz(note.midi)) - logF0);
            drift += 0.0005 * (rng.bipolar() - drift * 0.02);
            double intoNote = t - note.start;
            double vibratoDepth = 0.02 * std::clamp((intoNote - 0.25) / 0.4, 0.0, 1.0);
            double f0 = std::exp(logF0) * (1.0 + vibratoDepth * std::sin(kTwoPi * 5.6 * t) + 0.002 * drift);
            for (int k = 0; k < 3; ++k)
                formantHz[static_cast<std::size_t>(k)] +=
                    vowelGlide *
                    (kVowels[note.vowel].hz[static_cast<std::size_t>(k)] - formantHz[static_cast<std::size_t>(k)]);

            phase += f0 / sr;
            phase -= std::floor(phase);
            if (env <= 0.0)
                continue;

            // Harmonic weights follow the formants; refreshed every 16 samples.
            const int count = std::max(1, static_cast<int>(std::min(14000.0, 0.45 * sr) / f0));
            if (i % 16 == 0 || harmonicGain.size() != static_cast<std::size_t>(count)) {
                harmonicGain.assign(static_cast<std::size_t>(count), 0.0);
                for (int h = 1; h <= count; ++h) {
                    double f = h * f0, w = 0.04;
                    for (int k = 0; k < 3; ++k) {
                        double d = (f - formantHz[static_cast<std::size_t>(k)]) /
                                   (0.5 * kVowels[note.vowel].bw[static_cast<std::size_t>(k)] + 0.08 * f0);
                        w += kVowels[note.vowel].gain[static_cast<std::size_t>(k)] / (1.0 + d * d);
                    }
                    // Above the formants the voice falls away steadily, as a real one does.
                    const double rolloff = 1.0 / (1.0 + (f / 4500.0) * (f / 4500.0));
                    harmonicGain[static_cast<std::size_t>(h - 1)] = rolloff * w / std::pow(static_cast<double>(h), 0.6);
                }
            }
            double s = 0.0;
            for (int h = 1; h <= count; ++h)
                s += harmonicGain[static_cast<std::size_t>(h - 1)] * std::sin(kTwoPi * phase * h);
            centre[i] += 0.25 * env * s;
        }
    }

    // Breath: band-limited noise, an inhale between phrases and a little aspiration while singing.
    {
        BandPass band(3200.0, 0.7, sr);
        for (std::size_t i = 0; i < frames; ++i) {
            double t = static_cast<double>(i) / sr;
            double voiced = 0.0;
            for (const Note& n : kPhrase) voiced = std::max(voiced, noteEnvelope(n, t));
            double level = 0.004 + 0.02 * (1.0 - voiced);
            centre[i] += level * band(rng.bipolar());
        }
    }

    // Drum bleed at 120 BPM: kick on every beat, snare on 2 and 4, hi-hat on eighths.
    {
        BandPass snareBand(1800.0, 0.8, sr);
        OnePoleHighPass hatFilter(7000.0, sr);
        double kickPhase = 0.0;
        const double beat = 0.5;
        for (std::size_t i = 0; i < frames; ++i) {
            double t = static_cast<double>(i) / sr;
            double sinceBeat = std::fmod(t, beat);
            long beatIndex = static_cast<long>(t / beat);
            double sinceEighth = std::fmod(t, beat / 2);

            double kickHz = 50.0 + 100.0 * std::exp(-sinceBeat / 0.03);
            kickPhase += kickHz / sr;
            double kick = std::sin(kTwoPi * kickPhase) * std::exp(-sinceBeat / 0.15);

            double noise = rng.bipolar();
            double snare = 0.0;
            if (beatIndex % 2 == 1)
                snare =
                    (0.8 * snareBand(noise) + 0.3 * std::sin(kTwoPi * 190.0 * sinceBeat)) * std::exp(-sinceBeat / 0.12);
            else
                snareBand(noise);
            double hat = hatFilter(rng.bipolar()) * std::exp(-sinceEighth / 0.025);

            left[i] += 0.030 * kick + 0.030 * snare + 0.006 * hat;
            right[i] += 0.030 * kick + 0.022 * snare + 0.010 * hat;
        }
    }

    // The howl: a narrow tone that rises steadily in dB after it starts.
    {
        double phase = 0.0;
        for (std::size_t i = 0; i < frames; ++i) {
            double t = static_cast<double>(i) / sr;
            if (t < clip.howlStartS)
                continue;
            double since = t - clip.howlStartS;
            double db = std::min(-10.0, -70.0 + 6.0 * since);
            double amp =
                std::pow(10.0, db / 20.0) * std::min(1.0, since / 0.5) * (1.0 + 0.1 * std::sin(kTwoPi * 0.9 * t));
            phase += (clip.howlHz + 0.3 * std::sin(kTwoPi * 0.7 * t)) / sr;
            phase -= std::floor(phase);
            centre[i] += amp * std::sin(kTwoPi * phase);
        }
    }

    // Mix, keep 1 dB of headroom, fade the ends.
    const int nch = std::max(1, std::min(2, settings.channels));
    clip.audio.channels.assign(static_cast<std::size_t>(nch), std::vector<float>(frames));
    double peak = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        double l = centre[i] + left[i], r = centre[i] + right[i];
        if (nch == 1)
            l = centre[i] + 0.5 * (left[i] + right[i]);
        peak = std::max({peak, std::abs(l), nch == 2 ? std::abs(r) : 0.0});
    }
    const double scale = peak > 0.891 ? 0.891 / peak : 1.0;
    const std::size_t fade = static_cast<std::size_t>(0.01 * sr);
    for (std::size_t i = 0; i < frames; ++i) {
        double g = scale;
        if (i < fade)
            g *= static_cast<double>(i) / static_cast<double>(fade);
        if (frames - 1 - i < fade)
            g *= static_cast<double>(frames - 1 - i) / static_cast<double>(fade);
        if (nch == 1) {
            clip.audio.channels[0][i] = static_cast<float>(g * (centre[i] + 0.5 * (left[i] + right[i])));
        } else {
            clip.audio.channels[0][i] = static_cast<float>(g * (centre[i] + left[i]));
            clip.audio.channels[1][i] = static_cast<float>(g * (centre[i] + right[i]));
        }
    }
    return clip;
}

} // namespace tamberly::host
