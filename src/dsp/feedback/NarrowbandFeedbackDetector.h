#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "dsp/Decibels.h"
#include "dsp/feedback/RealFourierTransform.h"


namespace brackmoore::dsp {

// Finds acoustic feedback: a narrow spectral peak far above the median of its
// neighbourhood that persists. A Hann-windowed spectrum is taken every `hop`
// samples; the per-bin prominence rating is spread over the following hop so
// the per-sample cost stays flat, and the last sample of the hop decides.
template <std::size_t N>
class NarrowbandFeedbackDetector {
    static_assert(N >= 64 && (N & (N - 1)) == 0, "window length must be a power of two");

public:
    static constexpr std::size_t kBins = N / 2 + 1;
    static constexpr std::size_t kExclusionRanges = 8;
    static constexpr std::size_t kHistory = 64;
    static constexpr std::size_t kFloorCapacity = 128;
    static constexpr float kNoProminence = -1000.0f;

    // Protects sung and spoken pitches: a voice wavers and carries harmonics,
    // a howl holds its pitch.
    struct VocalGuard {
        float lowHz = 250.0f;
        float highHz = 1100.0f;
        std::uint64_t waitFrames = 16;
        float maxPitchRangeCents = 0.0f;
        float maxMedianStepCents = 0.5f;
        float secondHarmonicBarDb = -40.0f;
        bool eitherSuffices = true;
        std::uint64_t growingWaitFrames = 0;
        float growingSecondHarmonicBarDb = -55.0f;
    };

    struct Settings {
        float sampleRate = 48000.0f;
        float minFrequencyHz = 80.0f;
        float maxFrequencyHz = 12000.0f;
        std::uint64_t hop = 512;
        std::uint64_t hopPhase = 0;
        float prominenceThresholdDb = 45.0f;
        float growthThresholdDb = 6.0f;
        float binSmoothing = 0.02f;
        float minWindowRms = 0.003f;
        std::uint64_t floorGuardBins = 3;
        std::uint64_t floorNeighbourhoodBins = 24;
        float subharmonicPowerRatio = 2.0f;
        std::uint64_t harmonicSearchBins = 2;
        float harmonicLevelDb = -30.0f;
        std::uint64_t maxHarmonics = 2;
        std::uint64_t harmonicsExamined = 4;
        float trackJumpBins = 3.0f;
        float trackSmoothing = 0.5f;
        float maxDriftPerFrame = 0.05f;
        float minDirectionality = 0.85f;
        std::uint64_t growingPersistence = 24;
        std::uint64_t growthFrames = 8;
        std::uint64_t sustainedPersistence = 96;
        float strongProminenceDb = 65.0f;
        VocalGuard vocalGuard{};
        std::uint64_t strongPersistence = 8;
        float exclusionOctaves = 0.05f;
        float depthPerDb = 0.8f;
    };

    // Fractional bins; inactive while lowBin > highBin.
    struct ExclusionRange {
        float lowBin = 1.0f;
        float highBin = 0.0f;
    };

    NarrowbandFeedbackDetector() {
        for (auto& r : exclusions) r = ExclusionRange{};
        configure(Settings{});
    }

    void configure(const Settings& s) {
        if (!(std::isfinite(s.sampleRate) && s.sampleRate > 0.0f))
            throw std::invalid_argument("detector sample rate must be positive");
        if (!(std::isfinite(s.minFrequencyHz) && std::isfinite(s.maxFrequencyHz) && s.minFrequencyHz > 0.0f &&
              s.minFrequencyHz < s.maxFrequencyHz && s.maxFrequencyHz <= 0.5f * s.sampleRate))
            throw std::invalid_argument("detector frequency range is invalid");
        if (s.hop < 1 || s.hop > N)
            throw std::invalid_argument("detector hop is outside the window");
        if (s.floorNeighbourhoodBins - s.floorGuardBins > kFloorCapacity / 2)
            throw std::invalid_argument("detector floor window exceeds its buffer");
        if (!(std::isfinite(s.binSmoothing) && s.binSmoothing > 0.0f && s.binSmoothing <= 1.0f))
            throw std::invalid_argument("detector bin smoothing must be in (0, 1]");
        if (!(s.floorGuardBins < s.floorNeighbourhoodBins))
            throw std::invalid_argument("detector floor neighbourhood must exceed its guard");
        if (s.growingPersistence < 1)
            throw std::invalid_argument("detector persistence must contain frames");
        if (s.sustainedPersistence < s.growingPersistence)
            throw std::invalid_argument("detector sustained persistence must not be shorter than its growing one");
        if (s.vocalGuard.growingWaitFrames > s.vocalGuard.waitFrames)
            throw std::invalid_argument("the vocal guard's wait for a growing howl must not exceed its usual wait");
        if (s.vocalGuard.growingWaitFrames != 0 && !(s.vocalGuard.growingSecondHarmonicBarDb < 0.0f))
            throw std::invalid_argument("the vocal guard's short wait needs a second-harmonic bar below zero");

        settings = s;
        prominenceCurrent = false; // rated with the old neighbourhood
        forgetQueries();
        const float k = static_cast<float>(N) / settings.sampleRate;
        lowBin = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(settings.minFrequencyHz * k)));
        const float high = std::floor(k * settings.maxFrequencyHz);
        highBin = high >= static_cast<float>(N / 2 - 1) ? N / 2 - 1 : static_cast<std::size_t>(high);
        // lowBin + 2 * guard >= highBin, without letting a huge guard wrap around.
        if (highBin <= lowBin || settings.floorGuardBins >= (highBin - lowBin + 1) / 2)
            throw std::invalid_argument("detector range is too narrow for its neighbourhood");

        for (std::size_t i = 0; i < N; ++i)
            window[i] = 0.5f - 0.5f * std::cos(6.2831855f * static_cast<float>(i) / static_cast<float>(N - 1));
        transform.choosePath();
        reset();
    }

    void reset() noexcept {
        std::fill(std::begin(samples), std::end(samples), 0.0f);
        std::fill(std::begin(power), std::end(power), 0.0);
        std::fill(std::begin(smoothedPower), std::end(smoothedPower), 0.0);
        std::fill(std::begin(frame), std::end(frame), 0.0f);
        writeIndex = 0;
        filled = 0;
        hopCounter = 0;
        phaseCountdown = settings.hopPhase % std::max<std::uint64_t>(settings.hop, 1);
        std::fill(std::begin(candidateHistory), std::end(candidateHistory), 0.0f);
        candidateFrames = 0;
        trackedBin = 0.0f;
        netDrift = 0.0f;
        totalDrift = 0.0f;
        windowRms = 0.0f;
        growingFrames = 0;
        prominenceDb = 0.0f;
        growthDb = 0.0f;
        candidateHz = 0.0f;
        loud = prominent = growing = isolated = false;
        snapshotRms = 0.0f;
        evaluationsLeft = 0;
        evaluationPending = false;
        howlConfirmed = false;
        hasHistory = false;
        floorValid = false;
        prominenceCurrent = false;
        forgetQueries();
    }

    // Feeds one sample; returns the latest decision, which holds for a hop.
    bool processSample(float x) noexcept {
        if (!std::isfinite(x))
            return howlConfirmed;
        samples[writeIndex] = x;
        writeIndex = (writeIndex + 1) % N;
        if (filled < N)
            ++filled;
        ++hopCounter;
        if (filled == N) {
            if (phaseCountdown > 0) {
                --phaseCountdown;
            } else if (hopCounter >= settings.hop) {
                hopCounter = 0;
                snapshotWindow();
            }
        }
        if (evaluationPending) {
            // Slice k of the hop ends at lowBin + k * span / max(hop - 1, 1);
            // the quotient is carried from slice to slice instead of divided.
            sliceQuotient += sliceStep;
            sliceRemainder += sliceRest;
            if (sliceRemainder >= sliceDivisor) {
                sliceRemainder -= sliceDivisor;
                ++sliceQuotient;
            }
            evaluateProminences(lowBin + sliceQuotient);
            if (--evaluationsLeft == 0) {
                evaluationPending = false;
                decide();
            }
        }
        return howlConfirmed;
    }

    float prominenceAtFrequency(float hz) const noexcept {
        if (!(std::isfinite(hz) && hz > 0.0f))
            return kNoProminence;
        const float bin = std::round(hz * static_cast<float>(N) / settings.sampleRate);
        if (!(bin >= static_cast<float>(lowBin) && bin <= static_cast<float>(highBin)))
            return kNoProminence;
        const std::size_t b = static_cast<std::size_t>(bin);
        // Bins already rated from the current spectrum hold exactly this value.
        if (prominenceCurrent && b < evaluationCursor)
            return prominence[b];
        // The slots ask for the same few bins many times per hop.
        if (queriedStamp[b] == spectrumStamp)
            return queriedProminence[b];
        queriedStamp[b] = spectrumStamp;
        return queriedProminence[b] = binProminence(b);
    }

    float secondHarmonicDecibels(std::size_t bin) const noexcept {
        double m = 0.0;
        for (std::size_t j = 2 * bin - 2; j <= 2 * bin + 2; ++j) m = std::max(m, power[j]);
        return decibels(m, power[bin]);
    }

    void snapshotWindow() noexcept {
        double sum = 0.0;
        for (std::size_t i = 0; i < N; ++i) {
            const float s = samples[(writeIndex + i) % N];
            frame[i] = s * window[i];
            sum += static_cast<double>(s) * static_cast<double>(s);
        }
        snapshotRms = static_cast<float>(std::sqrt(sum / static_cast<double>(N)));
        transform.forward(frame, spectrumReal, spectrumImag);
        for (std::size_t k = lowBin; k <= highBin; ++k) {
            const double re = spectrumReal[k];
            const double im = spectrumImag[k];
            power[k] = re * re + im * im;
        }
        rankPowers();
        forgetQueries();
        evaluationPending = true;
        evaluationsLeft = static_cast<std::size_t>(settings.hop);
        const std::size_t span = highBin - lowBin + 1;
        sliceDivisor = std::max<std::size_t>(evaluationsLeft - 1, 1);
        sliceStep = span / sliceDivisor;
        sliceRest = span % sliceDivisor;
        sliceQuotient = 0;
        sliceRemainder = 0;
        evaluationCursor = lowBin;
        floorValid = false;
        prominenceCurrent = true;
    }

    void evaluateProminences(std::size_t end) noexcept {
        const std::size_t stop = std::min(end, highBin + 1);
        for (std::size_t i = evaluationCursor; i < stop; ++i) {
            // Consecutive bins share all but four neighbours: slide the sorted
            // neighbourhood instead of selecting from scratch (same median).
            if (floorValid && floorBin + 1 == i)
                slideFloor(i);
            else
                buildFloor(i);
            prominence[i] = floorCount == 0 ? kNoProminence : decibels(power[i], floorMedian());
            evaluationCursor = i + 1;
        }
    }

    void decide() noexcept {
        evaluateProminences(highBin + 1);
        windowRms = snapshotRms;

        std::size_t c = lowBin;
        float best = kNoProminence;
        for (std::size_t j = lowBin; j <= highBin; ++j) {
            // Exclusion matters only for a bin that would win.
            if (prominence[j] > best && !isExcluded(j)) {
                c = j;
                best = prominence[j];
            }
        }
        prominenceDb = best;

        const double p0 = power[c];
        float b = static_cast<float>(c);
        if (c > lowBin && c < highBin) {
            // The frequency is read around the loudest of c and its neighbours:
            // near half-way a neighbour often outweighs the most prominent bin,
            // and reading c alone would make the track flip between the two.
            std::size_t peak = c;
            if (power[c - 1] > power[peak])
                peak = c - 1;
            if (power[c + 1] > power[peak])
                peak = c + 1;
            const double pm = power[peak - 1];
            const double pk = power[peak];
            const double pp = power[peak + 1];
            if (peak > lowBin && peak < highBin && pk >= pm && pk > 0.0 && pk >= pp) {
                const double a = std::log(std::max(pm, 1e-300));
                const double m = std::log(std::max(pk, 1e-300));
                const double p = std::log(std::max(pp, 1e-300));
                const double den = a - 2.0 * m + p;
                if (den < 0.0) {
                    const double delta = 0.5 * (a - p) / den;
                    if (std::isfinite(delta))
                        b = static_cast<float>(peak) + std::clamp(static_cast<float>(delta), -0.5f, 0.5f);
                }
            }
        }
        candidateHz = b * settings.sampleRate * (1.0f / static_cast<float>(N));
        growthDb = hasHistory ? decibels(p0, smoothedPower[c]) : 0.0f;

        loud = windowRms >= settings.minWindowRms;
        prominent = prominenceDb >= settings.prominenceThresholdDb;
        growing = growthDb >= settings.growthThresholdDb;
        isolated = isIsolated(c);

        if (loud && prominent && isolated) {
            if (candidateFrames == 0 || std::fabs(b - trackedBin) > settings.trackJumpBins) {
                candidateFrames = 1;
                trackedBin = b;
                netDrift = totalDrift = 0.0f;
                growingFrames = growing ? 1 : 0;
                howlConfirmed = false;
            } else {
                const float d = b - trackedBin;
                netDrift += d;
                totalDrift += std::fabs(d);
                trackedBin += d * settings.trackSmoothing;
                ++candidateFrames;
                candidateHistory[candidateFrames % kHistory] = b;
                if (candidateFrames <= settings.growthFrames && growing)
                    ++growingFrames;
                const bool growingConfirmed = growingFrames >= settings.growthFrames;
                if (prominenceDb >= settings.strongProminenceDb) {
                    howlConfirmed =
                        candidateFrames >= settings.strongPersistence && passesVocalGuard(c, growingConfirmed);
                } else {
                    const std::uint64_t needed =
                        growingConfirmed ? settings.growingPersistence : settings.sustainedPersistence;
                    const bool steady = static_cast<float>(candidateFrames) * settings.maxDriftPerFrame >= totalDrift;
                    const bool oneWay =
                        totalDrift > 0.0f && std::fabs(netDrift) / totalDrift >= settings.minDirectionality;
                    howlConfirmed = candidateFrames >= needed && (steady || oneWay) && passesVocalGuard(c, false);
                }
            }
        } else {
            candidateFrames = 0;
            trackedBin = b;
            netDrift = totalDrift = 0.0f;
            growingFrames = 0;
            howlConfirmed = false;
        }

        const double smoothing = settings.binSmoothing;
        for (std::size_t k = lowBin; k <= highBin; ++k) smoothedPower[k] += (power[k] - smoothedPower[k]) * smoothing;
        hasHistory = true;
    }

    bool isExcluded(std::size_t bin) const noexcept {
        const float b = static_cast<float>(bin);
        for (const auto& r : exclusions)
            if (r.lowBin <= r.highBin && r.lowBin <= b && b <= r.highBin)
                return true;
        return false;
    }

    bool passesVocalGuard(std::size_t bin, bool growingConfirmed) const noexcept {
        const VocalGuard& g = settings.vocalGuard;
        const float f = static_cast<float>(bin) * settings.sampleRate / static_cast<float>(N);
        if (f < g.lowHz || f >= g.highHz)
            return true;
        const bool harmonicInRange = 2 * bin + 2 <= highBin;
        if (growingConfirmed && g.growingWaitFrames > 0 &&
            candidateFrames > std::min<std::uint64_t>(g.growingWaitFrames, kHistory) && harmonicInRange &&
            secondHarmonicDecibels(bin) <= g.growingSecondHarmonicBarDb)
            return true;

        const std::size_t w = static_cast<std::size_t>(std::min<std::uint64_t>(g.waitFrames, kHistory));
        if (candidateFrames <= w)
            return false;

        bool pitchSteady = true;
        if (g.waitFrames > 0) {
            float cents[kHistory];
            float steps[kHistory];
            for (std::size_t i = 0; i < w; ++i) {
                const float entry = candidateHistory[(candidateFrames - i) % kHistory];
                cents[i] = 1200.0f * std::log2(std::max(1.0f, entry));
            }
            const auto [lo, hi] = std::minmax_element(cents, cents + w);
            if (g.maxPitchRangeCents > 0.0f && *hi - *lo > g.maxPitchRangeCents)
                return false;
            if (g.waitFrames >= 2 && g.maxMedianStepCents > 0.0f) {
                for (std::size_t i = 0; i + 1 < w; ++i) steps[i] = std::fabs(cents[i] - cents[i + 1]);
                const std::size_t mid = (w - 1) / 2;
                std::nth_element(steps, steps + mid, steps + (w - 1));
                pitchSteady = steps[mid] <= g.maxMedianStepCents;
            }
        }
        bool harmonicWeak = true;
        if (g.secondHarmonicBarDb < 0.0f && harmonicInRange)
            harmonicWeak = secondHarmonicDecibels(bin) <= g.secondHarmonicBarDb;
        return g.eitherSuffices ? (pitchSteady || harmonicWeak) : (pitchSteady && harmonicWeak);
    }

    Settings settings{};
    float samples[N]{};
    float window[N]{};
    RealFourierTransform<N> transform{};
    float spectrumReal[kBins]{};
    float spectrumImag[kBins]{};
    double power[kBins]{};
    double smoothedPower[kBins]{};
    float frame[N]{};
    ExclusionRange exclusions[kExclusionRanges]{};
    float prominence[kBins]{};
    std::size_t evaluationCursor = 0;
    std::size_t lowBin = 1;
    std::size_t highBin = N / 2 - 1;
    std::size_t writeIndex = 0;
    std::size_t filled = 0;
    std::size_t hopCounter = 0;
    std::size_t phaseCountdown = 0;

    // Decision record (read by the notch controller and the diagnostic log).
    float candidateHistory[kHistory]{};
    std::uint64_t candidateFrames = 0;
    float trackedBin = 0.0f;
    float netDrift = 0.0f;
    float totalDrift = 0.0f;
    float windowRms = 0.0f;
    std::uint64_t growingFrames = 0;
    float prominenceDb = 0.0f;
    float growthDb = 0.0f;
    float candidateHz = 0.0f;
    bool loud = false;
    bool prominent = false;
    bool growing = false;
    bool isolated = false;

    float snapshotRms = 0.0f;
    std::size_t evaluationsLeft = 0;
    bool evaluationPending = false;
    bool howlConfirmed = false;
    bool hasHistory = false;

private:
    // The floor neighbourhood of bin floorBin, carried from bin to bin while a
    // snapshot is being rated: every analysed bin gets the rank of its power
    // once per snapshot, and the neighbourhood is a set of ranks (one bit
    // each), so moving to the next bin flips four bits and the median is the
    // middle set bit.
    static constexpr std::size_t kRankWords = (kBins + 63) / 64;
    double rankedKey[kBins]{};          // floor keys in ascending order
    std::uint16_t rankOf[kBins]{};      // position of each bin's key in rankedKey
    std::uint64_t sortKeys[2][kBins]{}; // radix-sort work space
    std::uint16_t sortBins[2][kBins]{};
    std::uint64_t floorBits[kRankWords]{};
    std::uint8_t floorWordCount[kRankWords]{};
    std::size_t floorCount = 0;
    std::size_t floorBin = 0;
    bool floorValid = false;
    bool prominenceCurrent = false; // prominence[lowBin, evaluationCursor) rates the current power
    std::size_t sliceStep = 0, sliceRest = 0, sliceDivisor = 1, sliceQuotient = 0, sliceRemainder = 0;
    // Single-bin queries answered since the power last changed (stamp equal to spectrumStamp).
    mutable float queriedProminence[kBins]{};
    mutable std::uint32_t queriedStamp[kBins]{};
    std::uint32_t spectrumStamp = 1;

    void forgetQueries() noexcept {
        if (++spectrumStamp == 0) {
            std::fill(std::begin(queriedStamp), std::end(queriedStamp), 0u);
            spectrumStamp = 1;
        }
    }

    // Ratio in double, logarithm in float, both sides floored so silence stays finite.
    static float decibels(double numerator, double denominator) noexcept {
        const double r = std::max(numerator, 1e-30) / std::max(denominator, 1e-30);
        return powerToDb(static_cast<float>(r));
    }

    // Prominence of bin i over the median of its neighbourhood, leaving out the
    // guard bins so a peak's own skirt does not raise its floor.
    float binProminence(std::size_t i) const noexcept {
        double floorValues[kFloorCapacity];
        const std::size_t count = gatherFloor(i, floorValues);
        if (count == 0)
            return kNoProminence;
        std::nth_element(floorValues, floorValues + count / 2, floorValues + count);
        return decibels(power[i], floorValues[count / 2]);
    }

    // A NaN power (only from an overflowed spectrum) ranks above everything,
    // which keeps the ordering strict for selection and sorting.
    static double floorKey(double p) noexcept { return std::isnan(p) ? HUGE_VAL : p; }

    std::size_t gatherFloor(std::size_t i, double* out) const noexcept {
        std::size_t count = 0;
        const std::size_t guard = static_cast<std::size_t>(settings.floorGuardBins);
        const std::size_t reach = static_cast<std::size_t>(settings.floorNeighbourhoodBins);
        for (std::size_t d = guard + 1; d <= reach; ++d) {
            if (i >= d && i - d >= lowBin)
                out[count++] = floorKey(power[i - d]);
            if (i + d <= highBin)
                out[count++] = floorKey(power[i + d]);
        }
        return count;
    }

    // Ranks the analysed bins by floor key. Keys are non-negative doubles (or
    // +inf), whose bit patterns sort like unsigned integers: a byte-wise radix
    // sort on the upper 32 bits (skipping bytes all keys share), then an
    // insertion sort by the whole key inside the rare runs whose upper halves
    // are equal. Equal keys get neighbouring ranks, which leaves every median
    // value unchanged.
    void rankPowers() noexcept {
        const std::size_t n = highBin - lowBin + 1;
        std::uint64_t* keys = sortKeys[0];
        std::uint16_t* bins = sortBins[0];
        std::uint64_t* keysOut = sortKeys[1];
        std::uint16_t* binsOut = sortBins[1];
        // Neighbouring bins often share a digit, and each count waits for the
        // last one of its digit: even and odd positions count apart, and the
        // scatter places four keys per step, so those waits come half or a
        // quarter as often. The placement is that of one key at a time.
        std::uint32_t histogram[4][256] = {};
        std::uint32_t oddHistogram[4][256] = {};
        for (std::size_t k = 0; k < n; ++k) {
            const double key = floorKey(power[lowBin + k]);
            std::memcpy(&keys[k], &key, sizeof key);
            bins[k] = static_cast<std::uint16_t>(lowBin + k);
            auto& h = k % 2 == 0 ? histogram : oddHistogram;
            for (unsigned b = 0; b < 4; ++b) ++h[b][(keys[k] >> (32 + 8 * b)) & 0xFF];
        }
        for (unsigned b = 0; b < 4; ++b)
            for (std::size_t d = 0; d < 256; ++d) histogram[b][d] += oddHistogram[b][d];
        for (unsigned b = 0; b < 4; ++b) {
            const unsigned shift = 32 + 8 * b;
            std::uint32_t* h = histogram[b];
            if (h[(keys[0] >> shift) & 0xFF] == n)
                continue; // every key shares this byte
            std::uint32_t offset = 0;
            for (std::size_t d = 0; d < 256; ++d) {
                const std::uint32_t count = h[d];
                h[d] = offset;
                offset += count;
            }
            auto digit = [&](std::size_t k) { return static_cast<unsigned>((keys[k] >> shift) & 0xFF); };
            std::size_t k = 0;
            for (; k + 4 <= n; k += 4) {
                const unsigned d0 = digit(k), d1 = digit(k + 1), d2 = digit(k + 2), d3 = digit(k + 3);
                const std::uint32_t at0 = h[d0];
                const std::uint32_t at1 = h[d1] + (d1 == d0);
                const std::uint32_t at2 = h[d2] + (d2 == d0) + (d2 == d1);
                const std::uint32_t at3 = h[d3] + (d3 == d0) + (d3 == d1) + (d3 == d2);
                h[d0] = at0 + 1;
                h[d1] = at1 + 1;
                h[d2] = at2 + 1;
                h[d3] = at3 + 1;
                keysOut[at0] = keys[k];
                binsOut[at0] = bins[k];
                keysOut[at1] = keys[k + 1];
                binsOut[at1] = bins[k + 1];
                keysOut[at2] = keys[k + 2];
                binsOut[at2] = bins[k + 2];
                keysOut[at3] = keys[k + 3];
                binsOut[at3] = bins[k + 3];
            }
            for (; k < n; ++k) {
                const std::uint32_t at = h[digit(k)]++;
                keysOut[at] = keys[k];
                binsOut[at] = bins[k];
            }
            std::swap(keys, keysOut);
            std::swap(bins, binsOut);
        }
        for (std::size_t k = 1; k < n; ++k) {
            if ((keys[k] >> 32) != (keys[k - 1] >> 32) || keys[k] >= keys[k - 1])
                continue;
            const std::uint64_t key = keys[k];
            const std::uint16_t bin = bins[k];
            std::size_t p = k;
            for (; p > 0 && (keys[p - 1] >> 32) == (key >> 32) && keys[p - 1] > key; --p) {
                keys[p] = keys[p - 1];
                bins[p] = bins[p - 1];
            }
            keys[p] = key;
            bins[p] = bin;
        }
        for (std::size_t r = 0; r < n; ++r) {
            std::memcpy(&rankedKey[r], &keys[r], sizeof(double));
            rankOf[bins[r]] = static_cast<std::uint16_t>(r);
        }
    }

    void addRank(std::size_t bin) noexcept {
        const std::size_t r = rankOf[bin];
        floorBits[r / 64] |= std::uint64_t{1} << (r % 64);
        ++floorWordCount[r / 64];
        ++floorCount;
    }

    void removeRank(std::size_t bin) noexcept {
        const std::size_t r = rankOf[bin];
        floorBits[r / 64] &= ~(std::uint64_t{1} << (r % 64));
        --floorWordCount[r / 64];
        --floorCount;
    }

    // The key at position floorCount / 2, in ascending order, of the neighbourhood.
    double floorMedian() const noexcept {
        std::size_t target = floorCount / 2;
        std::size_t w = 0;
        while (target >= floorWordCount[w]) target -= floorWordCount[w++];
        std::uint64_t bits = floorBits[w];
        for (; target > 0; --target) bits &= bits - 1;
        return rankedKey[w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))];
    }

    void buildFloor(std::size_t i) noexcept {
        std::fill(std::begin(floorBits), std::end(floorBits), 0);
        std::fill(std::begin(floorWordCount), std::end(floorWordCount), 0);
        floorCount = 0;
        const std::size_t guard = static_cast<std::size_t>(settings.floorGuardBins);
        const std::size_t reach = static_cast<std::size_t>(settings.floorNeighbourhoodBins);
        for (std::size_t d = guard + 1; d <= reach; ++d) {
            if (i >= d && i - d >= lowBin)
                addRank(i - d);
            if (i + d <= highBin)
                addRank(i + d);
        }
        floorBin = i;
        floorValid = true;
    }

    // Moves the neighbourhood of bin i - 1 to bin i: on the low side bin
    // i - 1 - reach leaves and i - 1 - guard enters; on the high side i + guard
    // leaves and i + reach enters (each only when inside the analysed range).
    void slideFloor(std::size_t i) noexcept {
        const std::size_t j = i - 1;
        const std::size_t guard = static_cast<std::size_t>(settings.floorGuardBins);
        const std::size_t reach = static_cast<std::size_t>(settings.floorNeighbourhoodBins);
        if (j >= reach && j - reach >= lowBin)
            removeRank(j - reach);
        if (j >= guard && j - guard >= lowBin)
            addRank(j - guard);
        if (i + guard <= highBin)
            removeRank(i + guard);
        if (i + reach <= highBin)
            addRank(i + reach);
        floorBin = i;
    }

    bool isIsolated(std::size_t c) const noexcept {
        const double ref = std::max(power[c], 1e-30);
        // Windows wider than the range reach no further bins: capping keeps every sum below wrap-around.
        const std::size_t s = static_cast<std::size_t>(std::min<std::uint64_t>(settings.harmonicSearchBins, highBin));
        const double subLimit = static_cast<double>(settings.subharmonicPowerRatio) * ref;
        // A stronger bin near half or a third of the candidate makes it an overtone.
        for (double divisor : {2.0, 3.0}) {
            const std::size_t h = static_cast<std::size_t>(std::round(static_cast<double>(c) / divisor));
            if (h < lowBin || h > highBin)
                continue;
            for (std::size_t j = 0; j <= s; ++j) {
                const std::size_t hi = std::min(h + j, highBin);
                const std::size_t lo = h >= lowBin + j ? h - j : h;
                if (std::max(power[hi], power[lo]) > subLimit)
                    return false;
            }
        }
        const double local = maxPower(c > s ? c - s : 0, std::min(c + s, highBin));
        if (!(local > 0.0) || settings.harmonicsExamined < 1)
            return true;
        std::uint64_t examined = 0;
        std::uint64_t present = 0;
        for (std::uint64_t n = 2; n - 1 <= settings.harmonicsExamined && n * c <= highBin; ++n) {
            const std::size_t centre = static_cast<std::size_t>(n * c);
            const double mn = maxPower(centre > s ? centre - s : 0, std::min(centre + s, highBin));
            ++examined;
            const double r = std::max(mn, 1e-30) / local;
            if (powerToDb(static_cast<float>(r)) > settings.harmonicLevelDb)
                ++present;
        }
        return examined == 0 || present < settings.maxHarmonics;
    }

    double maxPower(std::size_t from, std::size_t to) const noexcept {
        double m = 0.0;
        for (std::size_t j = from; j <= to; ++j) m = std::max(m, power[j]);
        return m;
    }
};

} // namespace brackmoore::dsp
