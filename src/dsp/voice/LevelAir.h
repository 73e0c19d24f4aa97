#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

#include "dsp/Decibels.h"

namespace brackmoore::dsp {

// Gain in dB against band level (columns -70, -60, -50, -40, -30, -20, -10, -3 dBFS).
inline constexpr double kLevelAirTable[4][8] = {
    {11.8, 11.8, 11.7, 10.9, 8.1, 5.4, 4.3, -0.3},   // below 80 Hz
    {10.4, 10.4, 10.3, 9.3, 5.6, 2.0, 0.4, -5.7},    // 80 Hz - 3 kHz
    {10.8, 10.8, 10.7, 9.3, 4.2, 0.0, -3.0, -6.9},   // 3 kHz - Air Freq
    {17.7, 17.7, 17.7, 17.6, 15.0, 11.0, 5.6, -0.5}, // above Air Freq
};
inline constexpr double kLevelAirOffsetDb = -3.4;

// "ADD AIR": four-band level-dependent tone correction, scaled by the amount
// and by the voice activity. It returns a delta that the processor adds to
// the dry signal.
//
// Per-channel state (bandState) is plain floats: the processor hands channel
// 0's state to a channel that starts being processed (setActiveChannels) and
// compares channels with channelAgrees. Only the first activeChannels samples
// of a frame are read and written.
template <std::size_t MaxChannels>
class LevelAir {
    static_assert(MaxChannels >= 1);

public:
    struct Settings {
        float sampleRate = 48000.0f;
        float amountSmoothingSeconds = 0.02f;
        float enableFadeSeconds = 0.02f;
        float updateSeconds = 1.0f / 6000.0f;
        float airGlideSeconds = 0.03f;
    };

    struct Coefficients {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    static constexpr std::size_t kBands = 4;
    static constexpr std::size_t kPasses = 12; // six crossover filters, each applied twice
    using BandState = std::array<float, 2 * kPasses>;

    // Four float lanes (compiler vector extension) for the band split.
    using Lanes = float __attribute__((vector_size(16)));
    // Two double lanes, and two float lanes, for the per-frame work of two bands or two channels.
    using Doubles = double __attribute__((vector_size(16)));
    using Floats2 = float __attribute__((vector_size(8)));

    Settings settings{};
    std::uint32_t settingsPadding = 0;
    double sampleRate = 48000.0;

    Coefficients lowSplitLowPass{}, lowSplitHighPass{}; // 80 Hz
    Coefficients midSplitLowPass{}, midSplitHighPass{}; // 3 kHz
    Coefficients airSplitLowPass{}, airSplitHighPass{}; // Air Freq

    std::array<double, kBands> attack{};
    std::array<double, kBands> release{};
    std::array<BandState, MaxChannels> bandState{};
    std::array<double, kBands> envelope{};
    std::array<double, kBands> gain{};
    std::array<double, kBands> gainStep{};
    std::size_t channelCount = 2;
    std::size_t activeChannels = 2;
    std::int32_t updateInterval = 8;
    std::int32_t counter = 0;
    double amount = 0.0; // written by the processor, 0..1
    double smoothedAmount = 0.0;
    double amountStep = 0.0;
    double enable = 0.0;
    double enableStep = 0.0;
    float airFreqTarget = 9000.0f; // written by the processor, 6500..14000 Hz
    float airFreqCurrent = 9000.0f;

    // The three splits' coefficients laid out lane by lane (low, high, low, high)
    // for the four-lane band split; derived from the six sets above.
    struct LaneCoefficients {
        float b0[4] = {1, 1, 1, 1}, b1[4]{}, b2[4]{}, a1[4]{}, a2[4]{};
    };
    std::array<LaneCoefficients, 3> laneCoefficients{};

    void prepare(const Settings& s) {
        settings = s;
        sampleRate = std::max(1.0, static_cast<double>(s.sampleRate));
        designSplit(0, 80.0);
        designSplit(1, 3000.0);
        constexpr double attackTimes[kBands] = {0.012, 0.008, 0.004, 0.002};
        constexpr double releaseTimes[kBands] = {0.05, 0.04, 0.03, 0.025};
        for (std::size_t k = 0; k < kBands; ++k) {
            attack[k] = std::exp(-1.0 / std::max(1.0, attackTimes[k] * sampleRate));
            release[k] = std::exp(-1.0 / std::max(1.0, releaseTimes[k] * sampleRate));
        }
        updateInterval = static_cast<std::int32_t>(
            std::max(1.0, std::round(static_cast<double>(settings.updateSeconds) * sampleRate)));
        reset();
    }

    void reset() noexcept {
        bandState = {};
        envelope.fill(1e-6);
        gain.fill(1.0);
        gainStep.fill(0.0);
        counter = 0;
        enable = 0.0;
        enableStep = 0.0;
        smoothedAmount = wantedAmount();
        amountStep = 0.0;
        airFreqCurrent = airFreqTarget;
        designSplit(2, airFreqCurrent);
    }

    void setChannelCount(std::size_t n) noexcept {
        const std::size_t c = n == 0 ? 1 : std::min(n, MaxChannels);
        if (c == channelCount)
            return;
        channelCount = activeChannels = c;
        reset();
    }

    // Channels the chain runs on this block (mono path: 1). A channel that
    // starts being processed continues from channel 0's band state.
    void setActiveChannels(std::size_t processed) noexcept {
        const std::size_t n = std::clamp<std::size_t>(processed, 1, channelCount);
        for (std::size_t c = activeChannels; c < n; ++c) bandState[c] = bandState[0];
        activeChannels = n;
    }

    bool channelAgrees(std::size_t c) const noexcept {
        return std::memcmp(&bandState[c], &bandState[0], sizeof(BandState)) == 0;
    }

    void prepareBlock(int nFrames) noexcept {
        const double n = static_cast<double>(std::max(1, nFrames));
        if (airFreqCurrent != airFreqTarget) {
            const double ratio = static_cast<double>(airFreqTarget) / static_cast<double>(airFreqCurrent);
            if (std::fabs(ratio - 1.0) < 1e-4) {
                airFreqCurrent = airFreqTarget;
            } else {
                const double share =
                    std::min(1.0, n / std::max(1.0, static_cast<double>(settings.airGlideSeconds) * sampleRate));
                airFreqCurrent = static_cast<float>(static_cast<double>(airFreqCurrent) * std::pow(ratio, share));
            }
            designSplit(2, airFreqCurrent);
        }
        const double wanted = wantedAmount();
        amountStep =
            (wanted - smoothedAmount) *
            std::min(1.0, n / std::max(1.0, static_cast<double>(settings.amountSmoothingSeconds) * sampleRate)) / n;
        const double e = wanted > 0.0 ? 1.0 : 0.0;
        const double m = n / std::max(1.0, static_cast<double>(settings.enableFadeSeconds) * sampleRate);
        enableStep = std::clamp(e - enable, -m, m) / n;
    }

    void processFrame(const float* in, float* delta, float voiceActivity) noexcept {
        Lanes bands[MaxChannels]{};
        float dry[MaxChannels]{};
        for (std::size_t c = 0; c < activeChannels; ++c) dry[c] = std::isfinite(in[c]) ? in[c] : 0.0f;
        // Two channels at a time, each split level's two filters side by side: four lanes.
        Lanes peak{};
        for (std::size_t c = 0; c < activeChannels; c += 2) {
            const bool pair = c + 1 < activeChannels;
            Lanes second;
            splitPair(dry[c], pair ? dry[c + 1] : dry[c], bandState[c], pair ? bandState[c + 1] : bandState[c],
                      bands[c], second, pair);
            peak = maxLanes(peak, absLanes(bands[c]));
            if (pair) {
                bands[c + 1] = second;
                peak = maxLanes(peak, absLanes(second));
            }
        }

        const unsigned restarted = finishFrame(bands, dry, peak, delta, voiceActivity);
        for (std::size_t c = 0; c < activeChannels; ++c)
            if (restarted & (1u << c))
                bandState[c] = {};
    }

private:
    // Everything after the band split: envelopes, gains, deltas and the
    // per-frame glides. Returns the channels whose delta overflowed (bit c),
    // whose band states the caller clears.
    unsigned finishFrame(const Lanes* bands, const float* dry, Lanes peak, float* delta, float voiceActivity) noexcept {
        for (std::size_t k = 0; k < kBands; ++k) {
            const double p = static_cast<double>(peak[k]);
            const double coef = envelope[k] < p ? attack[k] : release[k];
            envelope[k] = std::max(1e-6, coef * envelope[k] + (1.0 - coef) * p);
        }
        if (counter == 0)
            recalculate(voiceActivity);
        if (++counter >= updateInterval)
            counter = 0;

        unsigned restarted = 0;
        for (std::size_t c = 0; c < activeChannels; ++c) {
            const double sum =
                (gain[0] * static_cast<double>(bands[c][0]) + gain[1] * static_cast<double>(bands[c][1])) +
                (gain[2] * static_cast<double>(bands[c][2]) + gain[3] * static_cast<double>(bands[c][3]));
            const float d = static_cast<float>((sum - static_cast<double>(dry[c])) * enable);
            if (!std::isfinite(d)) {
                delta[c] = 0.0f;
                restarted |= 1u << c;
                envelope.fill(1e-6);
                gainStep.fill(0.0);
                gain.fill(1.0);
            } else {
                delta[c] = d;
            }
        }
        for (std::size_t k = 0; k < kBands; ++k) gain[k] += gainStep[k];
        smoothedAmount += amountStep;
        enable = std::clamp(enable + enableStep, 0.0, 1.0);
        // Land exactly on the ends despite rounding, so a faded-out stage can sleep.
        if (enableStep < 0.0 && enable < 1e-9)
            enable = 0.0;
        if (enableStep > 0.0 && enable > 1.0 - 1e-9)
            enable = 1.0;
        return restarted;
    }

    static constexpr int kStretch = 64;

    // A stretch of a channel pair. First the band split of every frame, its
    // six levels skewed by one frame each (level l works on frame j - l in
    // step j), so the levels' recursions run side by side instead of one
    // after another; then the rest of each frame in order. Every lane does
    // exactly the per-frame arithmetic. An overflow, which clears a band
    // state mid-stretch, sends the whole stretch through processFrame again
    // from the state it started with.
    void processPairStretch(const float* const* in, float* const* delta, const float* voiceActivity, int start,
                            int len) noexcept {
        const LevelAir saved = *this;
        Lanes s1[kLevels], s2[kLevels];
        loadLanes(bandState[0], bandState[1], s1, s2);
        float dryA[kStretch], dryB[kStretch];
        for (int i = 0; i < len; ++i) {
            const float a = in[0][start + i], b = in[1][start + i];
            dryA[i] = std::isfinite(a) ? a : 0.0f;
            dryB[i] = std::isfinite(b) ? b : 0.0f;
        }
        Lanes low[kStretch], mid[kStretch], top[kStretch]; // levels 1, 3 and 5 of each frame
        Lanes carry[kLevels]{};                            // each level's input for its next frame
        // Level l of step j, on frame j - l.
        const auto level = [&](int l, int j) noexcept {
            const int f = j - l;
            const Lanes x = l == 0 ? Lanes{dryA[f], dryA[f], dryB[f], dryB[f]} : carry[l];
            const Lanes y = passLanes(laneCoefficients[static_cast<std::size_t>(l / 2)], s1[l], s2[l], x);
            switch (l) {
            case 0: carry[1] = y; break;
            case 1: low[f] = y, carry[2] = Lanes{y[1], y[1], y[3], y[3]}; break;
            case 2: carry[3] = y; break;
            case 3: mid[f] = y, carry[4] = Lanes{y[1], y[1], y[3], y[3]}; break;
            case 4: carry[5] = y; break;
            default: top[f] = y; break;
            }
        };
        constexpr int last = static_cast<int>(kLevels) - 1;
        // Warming up and draining, only the levels on a frame of the stretch; in between all six.
        for (int j = 0; j < std::min(last, len); ++j)
            for (int l = std::min(j, last); l >= 0; --l) level(l, j);
        for (int j = last; j < len; ++j) {
            level(5, j);
            level(4, j);
            level(3, j);
            level(2, j);
            level(1, j);
            level(0, j);
        }
        for (int j = len; j < len + last; ++j)
            for (int l = last; l >= 0; --l)
                if (j - l >= 0 && j - l < len)
                    level(l, j);
        if (!finishPairStretch(low, mid, top, dryA, dryB, delta, voiceActivity, start, len)) {
            *this = saved;
            for (int k = 0; k < len; ++k) {
                const float x[2] = {in[0][start + k], in[1][start + k]};
                float dk[2];
                processFrame(x, dk, voiceActivity[start + k]);
                delta[0][start + k] = dk[0];
                delta[1][start + k] = dk[1];
            }
            return;
        }
        storeLanes(s1, s2, bandState[0], bandState[1], true);
    }

    // finishFrame over a stretch of a channel pair, every value as finishFrame
    // computes it, in three passes: the envelopes (the four bands' doubles in
    // two-lane vectors) with the inputs of each gain update; the updates' gain
    // law, whose logarithms and powers then run one after another instead of
    // each waiting on the envelopes; the gains, deltas and glides. Returns
    // false when a delta overflowed; the caller then restores the stretch's
    // starting state (this leaves the stage part-way through).
    bool finishPairStretch(const Lanes* low, const Lanes* mid, const Lanes* top, const float* dryA, const float* dryB,
                           float* const* delta, const float* voiceActivity, int start, int len) noexcept {
        const auto pairOf = [](const std::array<double, kBands>& v, std::size_t h) noexcept {
            return Doubles{v[2 * h], v[2 * h + 1]};
        };
        const auto store = [](std::array<double, kBands>& v, const Doubles* d) noexcept {
            v = {d[0][0], d[0][1], d[1][0], d[1][1]};
        };
        const auto bandsOf = [&](int i, Lanes& a, Lanes& b) noexcept {
            // Channel A's bands in a, channel B's in b: low, mid, presence, air.
            const Lanes lowMid = __builtin_shufflevector(low[i], mid[i], 0, 4, 2, 6);
            a = __builtin_shufflevector(lowMid, top[i], 0, 1, 4, 5);
            b = __builtin_shufflevector(lowMid, top[i], 2, 3, 6, 7);
        };

        // The envelopes, and each update's frame, envelopes, smoothed amount and activity.
        int updateFrame[kStretch];
        std::array<double, kBands> updateEnvelope[kStretch], updateTarget[kStretch];
        double updateSmoothed[kStretch], updateActivity[kStretch];
        int updates = 0;
        {
            Doubles env[2], att[2], rel[2], attRest[2], relRest[2];
            for (std::size_t h = 0; h < 2; ++h) {
                env[h] = pairOf(envelope, h);
                att[h] = pairOf(attack, h);
                rel[h] = pairOf(release, h);
                attRest[h] = 1.0 - att[h];
                relRest[h] = 1.0 - rel[h];
            }
            const Doubles floor = {1e-6, 1e-6};
            double smoothed = smoothedAmount;
            for (int i = 0; i < len; ++i) {
                Lanes a, b;
                bandsOf(i, a, b);
                const Lanes peak = maxLanes(maxLanes(Lanes{}, absLanes(a)), absLanes(b));
                const Doubles p[2] = {__builtin_convertvector(__builtin_shufflevector(peak, peak, 0, 1), Doubles),
                                      __builtin_convertvector(__builtin_shufflevector(peak, peak, 2, 3), Doubles)};
                for (std::size_t h = 0; h < 2; ++h) {
                    const auto rising = env[h] < p[h];
                    const Doubles coef = rising ? att[h] : rel[h];
                    const Doubles rest = rising ? attRest[h] : relRest[h];
                    const Doubles v = coef * env[h] + rest * p[h];
                    env[h] = floor < v ? v : floor;
                }
                if (counter == 0) {
                    updateFrame[updates] = i;
                    store(updateEnvelope[updates], env);
                    updateSmoothed[updates] = smoothed;
                    updateActivity[updates] = activityOf(voiceActivity[start + i]);
                    ++updates;
                }
                if (++counter >= updateInterval)
                    counter = 0;
                smoothed += amountStep;
            }
            store(envelope, env);
            smoothedAmount = smoothed;
        }

        for (int u = 0; u < updates; ++u)
            for (std::size_t k = 0; k < kBands; ++k)
                updateTarget[u][k] = targetGain(k, updateEnvelope[u][k], updateSmoothed[u], updateActivity[u]);

        Doubles g[2] = {pairOf(gain, 0), pairOf(gain, 1)}, step[2] = {pairOf(gainStep, 0), pairOf(gainStep, 1)};
        const double perUpdate = 1.0 / static_cast<double>(updateInterval);
        Floats2 bad = {0.0f, 0.0f};
        for (int i = 0, u = 0; i < len; ++i) {
            if (u < updates && updateFrame[u] == i) {
                for (std::size_t h = 0; h < 2; ++h) step[h] = (pairOf(updateTarget[u], h) - g[h]) * perUpdate;
                ++u;
            }
            Lanes a, b;
            bandsOf(i, a, b);
            // Both channels' sums side by side: (g0 low + g1 mid) + (g2 presence + g3 air).
            const Doubles bands[4] = {
                __builtin_convertvector(__builtin_shufflevector(a, b, 0, 4), Doubles),
                __builtin_convertvector(__builtin_shufflevector(a, b, 1, 5), Doubles),
                __builtin_convertvector(__builtin_shufflevector(a, b, 2, 6), Doubles),
                __builtin_convertvector(__builtin_shufflevector(a, b, 3, 7), Doubles),
            };
            const Doubles sum = (__builtin_shufflevector(g[0], g[0], 0, 0) * bands[0] +
                                 __builtin_shufflevector(g[0], g[0], 1, 1) * bands[1]) +
                                (__builtin_shufflevector(g[1], g[1], 0, 0) * bands[2] +
                                 __builtin_shufflevector(g[1], g[1], 1, 1) * bands[3]);
            const Doubles dry = {static_cast<double>(dryA[i]), static_cast<double>(dryB[i])};
            const Floats2 d = __builtin_convertvector((sum - dry) * enable, Floats2);
            // Not finite: above the largest float in magnitude, or unordered.
            bad = (d < 0.0f ? -d : d) <= std::numeric_limits<float>::max() ? bad : Floats2{1.0f, 1.0f};
            delta[0][start + i] = d[0];
            delta[1][start + i] = d[1];

            g[0] += step[0];
            g[1] += step[1];
            // A zero step leaves the enable where it is (it stays within 0 ... 1).
            if (enableStep != 0.0) {
                enable = std::clamp(enable + enableStep, 0.0, 1.0);
                if (enableStep < 0.0 && enable < 1e-9)
                    enable = 0.0;
                if (enableStep > 0.0 && enable > 1.0 - 1e-9)
                    enable = 1.0;
            }
        }
        store(gain, g);
        store(gainStep, step);
        return bad[0] == 0.0f && bad[1] == 0.0f;
    }

public:
    // processFrame over n frames of channel arrays (the first activeChannels
    // of them), with each frame's voice activity; the same results.
    void processBlock(const float* const* in, float* const* delta, const float* voiceActivity, int n) noexcept {
        if constexpr (MaxChannels >= 2) {
            if (activeChannels == 2) {
                for (int start = 0; start < n; start += kStretch)
                    processPairStretch(in, delta, voiceActivity, start, std::min(kStretch, n - start));
                return;
            }
        }
        for (int i = 0; i < n; ++i) {
            float x[MaxChannels], d[MaxChannels];
            for (std::size_t c = 0; c < activeChannels; ++c) x[c] = in[c][i];
            processFrame(x, d, voiceActivity[i]);
            for (std::size_t c = 0; c < activeChannels; ++c) delta[c][i] = d[c];
        }
    }

    void recalculate(float voiceActivity) noexcept {
        const double a = activityOf(voiceActivity);
        const double perUpdate = 1.0 / static_cast<double>(updateInterval);
        for (std::size_t k = 0; k < kBands; ++k)
            gainStep[k] = (targetGain(k, envelope[k], smoothedAmount, a) - gain[k]) * perUpdate;
    }

    // Table value for band k at level L dBFS, linear between the columns.
    static double tableGainDb(std::size_t k, double L) noexcept {
        const double* row = kLevelAirTable[k];
        if (!(L > -70.0))
            return row[0];
        if (L >= -3.0)
            return row[7];
        const double p = L < -10.0 ? (L + 70.0) / 10.0 : (L + 10.0) / 7.0 + 6.0;
        const int i = std::min(6, static_cast<int>(p));
        return row[i] + (p - i) * (row[i + 1] - row[i]);
    }

private:
    static double activityOf(float voiceActivity) noexcept {
        return (std::isfinite(voiceActivity) && voiceActivity > 0.0f)
                   ? std::min(1.0, static_cast<double>(voiceActivity))
                   : 0.0;
    }

    // The gain law: band k's target gain for its envelope, the smoothed amount and the activity.
    static double targetGain(std::size_t k, double envelopeLevel, double smoothed, double activity) noexcept {
        // Single-precision log and exp: ample for a gain law, and much cheaper.
        const double levelDb = gainToDbFast(static_cast<float>(envelopeLevel));
        const double dB = (tableGainDb(k, levelDb) + kLevelAirOffsetDb) * smoothed * activity;
        return dbToGainFast(static_cast<float>(dB));
    }

    double wantedAmount() const noexcept { return std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0.0; }

    // Split levels: 80 Hz twice, 3 kHz twice, Air Freq twice. In each channel's
    // bandState, level l holds {s1 low-pass, s1 high-pass, s2 low-pass, s2 high-pass}.
    static constexpr std::size_t kLevels = 6;
    static Lanes load(const float* p) noexcept {
        Lanes v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static Lanes absLanes(Lanes v) noexcept { return v < 0.0f ? -v : v; }
    static Lanes maxLanes(Lanes a, Lanes b) noexcept { return a < b ? b : a; }

    // One split level for lanes {ch A low, ch A high, ch B low, ch B high}.
    static Lanes passLanes(const LaneCoefficients& k, Lanes& s1, Lanes& s2, Lanes x) noexcept {
        const Lanes y = load(k.b0) * x + s1;
        s1 = load(k.b1) * x - load(k.a1) * y + s2;
        s2 = load(k.b2) * x - load(k.a2) * y;
        return y;
    }

    static void loadLanes(const BandState& stateA, const BandState& stateB, Lanes* s1, Lanes* s2) noexcept {
        for (std::size_t l = 0; l < kLevels; ++l) {
            const Lanes a = load(&stateA[4 * l]);
            const Lanes b = load(&stateB[4 * l]);
            s1[l] = __builtin_shufflevector(a, b, 0, 1, 4, 5);
            s2[l] = __builtin_shufflevector(a, b, 2, 3, 6, 7);
        }
    }

    static void storeLanes(const Lanes* s1, const Lanes* s2, BandState& stateA, BandState& stateB, bool pair) noexcept {
        for (std::size_t l = 0; l < kLevels; ++l) {
            const Lanes a = __builtin_shufflevector(s1[l], s2[l], 0, 1, 4, 5);
            std::memcpy(&stateA[4 * l], &a, sizeof a);
        }
        if (!pair)
            return;
        for (std::size_t l = 0; l < kLevels; ++l) {
            const Lanes b = __builtin_shufflevector(s1[l], s2[l], 2, 3, 6, 7);
            std::memcpy(&stateB[4 * l], &b, sizeof b);
        }
    }

    void splitPair(float xa, float xb, BandState& stateA, BandState& stateB, Lanes& bandsA, Lanes& bandsB,
                   bool pair) noexcept {
        Lanes s1[kLevels], s2[kLevels];
        loadLanes(stateA, stateB, s1, s2);
        const Lanes l0 = passLanes(laneCoefficients[0], s1[0], s2[0], Lanes{xa, xa, xb, xb});
        const Lanes l1 = passLanes(laneCoefficients[0], s1[1], s2[1], l0); // low band | above 80 Hz
        const Lanes l2 = passLanes(laneCoefficients[1], s1[2], s2[2], Lanes{l1[1], l1[1], l1[3], l1[3]});
        const Lanes l3 = passLanes(laneCoefficients[1], s1[3], s2[3], l2); // mid band | above 3 kHz
        const Lanes l4 = passLanes(laneCoefficients[2], s1[4], s2[4], Lanes{l3[1], l3[1], l3[3], l3[3]});
        const Lanes l5 = passLanes(laneCoefficients[2], s1[5], s2[5], l4); // presence | air
        const Lanes lowMid = __builtin_shufflevector(l1, l3, 0, 4, 2, 6);
        bandsA = __builtin_shufflevector(lowMid, l5, 0, 1, 4, 5); // low, mid, presence, air
        bandsB = __builtin_shufflevector(lowMid, l5, 2, 3, 6, 7);
        storeLanes(s1, s2, stateA, stateB, pair);
    }

    void designSplit(std::size_t split, double f) noexcept {
        Coefficients* sets[3][2] = {{&lowSplitLowPass, &lowSplitHighPass},
                                    {&midSplitLowPass, &midSplitHighPass},
                                    {&airSplitLowPass, &airSplitHighPass}};
        Coefficients& lowPass = *sets[split][0];
        Coefficients& highPass = *sets[split][1];
        design(f, lowPass, highPass);
        LaneCoefficients& k = laneCoefficients[split];
        for (std::size_t l = 0; l < 4; ++l) {
            const Coefficients& c = (l % 2 == 0) ? lowPass : highPass;
            k.b0[l] = c.b0, k.b1[l] = c.b1, k.b2[l] = c.b2, k.a1[l] = c.a1, k.a2[l] = c.a2;
        }
    }

    // Butterworth second-order pair (applied twice: Linkwitz-Riley 4th order).
    void design(double f, Coefficients& lowPass, Coefficients& highPass) const noexcept {
        const double w = 2.0 * std::numbers::pi * std::min(0.45 * sampleRate, f) / sampleRate;
        const double alpha = std::sin(w) / 1.4142;
        const double a0 = 1.0 + alpha;
        const double cw = std::cos(w);
        lowPass.b0 = lowPass.b2 = static_cast<float>((1.0 - cw) / 2.0 / a0);
        lowPass.b1 = static_cast<float>((1.0 - cw) / a0);
        highPass.b0 = highPass.b2 = static_cast<float>((1.0 + cw) / 2.0 / a0);
        highPass.b1 = static_cast<float>(-(1.0 + cw) / a0);
        lowPass.a1 = highPass.a1 = static_cast<float>(-2.0 * cw / a0);
        lowPass.a2 = highPass.a2 = static_cast<float>((1.0 - alpha) / a0);
    }
};

static_assert(sizeof(LevelAir<2>) == sizeof(LevelAir<2>::Settings) + 4 + 8 + 6 * 20 + 2 * 4 * 8 + 2 * 24 * 4 +
                                         3 * 4 * 8 + 2 * sizeof(std::size_t) + 2 * 4 + 5 * 8 + 2 * 4 + 3 * 20 * 4,
              "per-channel copies and comparisons need a padding-free layout");

} // namespace brackmoore::dsp
