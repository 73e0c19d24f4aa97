#include "dsp/feedback/NarrowbandFeedbackDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "FeedbackTestSupport.h"
#include "support/AllocationCounter.h"

namespace {

using Detector = brackmoore::dsp::NarrowbandFeedbackDetector<2048>;
using feedback_test::Noise;
using feedback_test::Tone;

constexpr long kFirstDecision = 2048 + 511; // ring full, then one hop of spread evaluation
constexpr long kHop = 512;

// The settings the notch controller hands over at a sample rate.
Detector::Settings controllerSettings(float sampleRate) {
    Detector::Settings s;
    s.sampleRate = sampleRate;
    s.maxFrequencyHz = std::min(sampleRate * 0.5f * 0.9f, 12000.0f);
    s.minFrequencyHz = std::min(s.maxFrequencyHz * 0.5f, 80.0f);
    s.vocalGuard.growingWaitFrames = 8;
    return s;
}

std::unique_ptr<Detector> makeDetector(const Detector::Settings& s) {
    auto d = std::make_unique<Detector>();
    d->configure(s);
    return d;
}

struct Outcome {
    long firstConfirm = 0; // 1-based sample of the first confirmed decision, 0 when none
    std::uint64_t framesAtConfirm = 0;
    float hzAtConfirm = 0.0f;
};

Outcome run(Detector& d, long samples, const std::function<float(long)>& signal) {
    Outcome o;
    for (long n = 1; n <= samples; ++n) {
        if (d.processSample(signal(n)) && o.firstConfirm == 0) {
            o.firstConfirm = n;
            o.framesAtConfirm = d.candidateFrames;
            o.hzAtConfirm = d.candidateHz;
        }
    }
    return o;
}

// Bin centre nearest hz at 48 kHz, so a tone's level does not depend on scalloping.
double binCentre(double hz) { return std::round(hz * 2048.0 / 48000.0) * 48000.0 / 2048.0; }

TEST(NarrowbandFeedbackDetector, RejectsBadSettingsWithItsMessageInCheckOrder) {
    struct Case {
        const char* message;
        std::function<void(Detector::Settings&)> change;
    };
    const std::vector<Case> cases = {
        {"detector sample rate must be positive", [](auto& s) { s.sampleRate = 0.0f; }},
        {"detector sample rate must be positive", [](auto& s) { s.sampleRate = std::nanf(""); }},
        {"detector frequency range is invalid", [](auto& s) { s.minFrequencyHz = 0.0f; }},
        {"detector frequency range is invalid", [](auto& s) { s.minFrequencyHz = 12000.0f; }},
        {"detector frequency range is invalid", [](auto& s) { s.maxFrequencyHz = 24001.0f; }},
        {"detector frequency range is invalid", [](auto& s) { s.maxFrequencyHz = INFINITY; }},
        {"detector hop is outside the window", [](auto& s) { s.hop = 0; }},
        {"detector hop is outside the window", [](auto& s) { s.hop = 2049; }},
        {"detector floor window exceeds its buffer", [](auto& s) { s.floorNeighbourhoodBins = 68; }},
        {"detector floor window exceeds its buffer", [](auto& s) { s.floorNeighbourhoodBins = 2; }},
        {"detector bin smoothing must be in (0, 1]", [](auto& s) { s.binSmoothing = 0.0f; }},
        {"detector bin smoothing must be in (0, 1]", [](auto& s) { s.binSmoothing = 1.5f; }},
        {"detector floor neighbourhood must exceed its guard", [](auto& s) { s.floorNeighbourhoodBins = 3; }},
        {"detector persistence must contain frames",
         [](auto& s) {
             s.growingPersistence = 0;
             s.sustainedPersistence = 0;
         }},
        {"detector sustained persistence must not be shorter than its growing one",
         [](auto& s) { s.sustainedPersistence = 23; }},
        {"the vocal guard's wait for a growing howl must not exceed its usual wait",
         [](auto& s) { s.vocalGuard.growingWaitFrames = 17; }},
        {"the vocal guard's short wait needs a second-harmonic bar below zero",
         [](auto& s) {
             s.vocalGuard.growingWaitFrames = 8;
             s.vocalGuard.growingSecondHarmonicBarDb = 0.0f;
         }},
        {"the vocal guard's short wait needs a second-harmonic bar below zero",
         [](auto& s) {
             s.vocalGuard.growingWaitFrames = 8;
             s.vocalGuard.growingSecondHarmonicBarDb = std::nanf("");
         }},
        // Two faults at once: the earlier check wins.
        {"detector hop is outside the window",
         [](auto& s) {
             s.hop = 0;
             s.binSmoothing = 0.0f;
         }},
    };
    auto d = makeDetector(controllerSettings(44100.0f));
    for (const auto& c : cases) {
        Detector::Settings s = controllerSettings(48000.0f);
        c.change(s);
        try {
            d->configure(s);
            ADD_FAILURE() << "accepted, expected: " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // Nothing changed: still the 44.1 kHz configuration.
        EXPECT_EQ(d->settings.sampleRate, 44100.0f);
        EXPECT_EQ(d->highBin, 557u);
    }
}

TEST(NarrowbandFeedbackDetector, DerivesItsBinRangeFromRateAndFrequencies) {
    struct Case {
        Detector::Settings settings;
        std::size_t lowBin, highBin;
    };
    Detector::Settings d48, d44, d96;
    d44.sampleRate = 44100.0f;
    d96.sampleRate = 96000.0f;
    Detector::Settings edgeHop = controllerSettings(48000.0f), edgeFloor = edgeHop;
    edgeHop.hop = 2048;
    edgeFloor.floorNeighbourhoodBins = 67;
    for (const Case& c :
         {Case{d48, 4, 512}, Case{d44, 4, 557}, Case{d96, 2, 256}, Case{controllerSettings(8000.0f), 21, 921},
          Case{controllerSettings(3072000.0f), 1, 8}, Case{edgeHop, 4, 512}, Case{edgeFloor, 4, 512}}) {
        auto d = makeDetector(c.settings);
        EXPECT_EQ(d->lowBin, c.lowBin) << c.settings.sampleRate;
        EXPECT_EQ(d->highBin, c.highBin) << c.settings.sampleRate;
    }

    // Too narrow: the new settings and bin range stay, the error is reported.
    auto d = makeDetector(controllerSettings(48000.0f));
    try {
        d->configure(controllerSettings(3100000.0f));
        ADD_FAILURE() << "accepted a range too narrow for its neighbourhood";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "detector range is too narrow for its neighbourhood");
    }
    EXPECT_EQ(d->settings.sampleRate, 3100000.0f);
    EXPECT_EQ(d->highBin, 7u);

    // A guard so wide that twice it wraps around must still be refused.
    struct Narrow {
        std::uint64_t guard, reach;
        bool accepted;
    };
    constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
    for (Narrow n : {Narrow{253, 254, true}, Narrow{254, 255, false}, Narrow{kTop - 1, kTop, false},
                     Narrow{(kTop >> 1) + 1, (kTop >> 1) + 2, false}}) {
        Detector::Settings s = controllerSettings(48000.0f); // bins 4 ... 512
        s.floorGuardBins = n.guard;
        s.floorNeighbourhoodBins = n.reach;
        auto fresh = std::make_unique<Detector>();
        bool accepted = true;
        try {
            fresh->configure(s);
        } catch (const std::invalid_argument& e) {
            accepted = false;
            EXPECT_EQ(std::string(e.what()), "detector range is too narrow for its neighbourhood");
        }
        EXPECT_EQ(accepted, n.accepted) << "guard " << n.guard;
    }
}

TEST(NarrowbandFeedbackDetector, FirstSnapshotWaitsForAFullRingPlusThePhase) {
    Detector::Settings s = controllerSettings(48000.0f);
    s.hopPhase = 96 + 512; // taken modulo the hop
    auto d = makeDetector(s);
    Tone tone{1000.0, 0.1};
    for (long n = 1; n <= 2143; ++n) d->processSample(tone.next());
    EXPECT_FALSE(d->evaluationPending);
    EXPECT_EQ(d->snapshotRms, 0.0f);

    // A NaN sample is skipped entirely: no ring write, no hop progress.
    const auto writeIndex = d->writeIndex, filled = d->filled, hop = d->hopCounter, phase = d->phaseCountdown;
    d->processSample(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(d->writeIndex, writeIndex);
    EXPECT_EQ(d->filled, filled);
    EXPECT_EQ(d->hopCounter, hop);
    EXPECT_EQ(d->phaseCountdown, phase);

    d->processSample(tone.next()); // sample 2144
    EXPECT_TRUE(d->evaluationPending);
    EXPECT_NEAR(d->snapshotRms, 0.1 / std::sqrt(2.0), 1e-3);
    for (long n = 2145; n < 2144 + 511; ++n) d->processSample(tone.next());
    EXPECT_FALSE(d->hasHistory);
    d->processSample(tone.next()); // sample 2655: the decision
    EXPECT_TRUE(d->hasHistory);
    EXPECT_FALSE(d->evaluationPending);
    EXPECT_NEAR(d->windowRms, 0.1 / std::sqrt(2.0), 1e-3);
}

TEST(NarrowbandFeedbackDetector, SteadyTonesAreConfirmedAfterTheirPersistence) {
    // Prominence about 85 dB (strong path) or 55 dB (normal path) over white noise.
    struct Case {
        double hz;
        float noiseSigma;
        std::uint64_t hopPhase;
        std::uint64_t frames; // qualifying decisions up to the confirming one
        const char* path;
    };
    for (Case c : {Case{2000, 1e-4f, 0, 8, "strong"}, Case{2000, 1e-4f, 96, 8, "strong, staggered"},
                   Case{500, 1e-4f, 0, 17, "strong, vocal guard wait"},
                   Case{2000, 4e-3f, 0, 96, "sustained, not growing from reset"}}) {
        SCOPED_TRACE(c.path);
        Detector::Settings s = controllerSettings(48000.0f);
        s.hopPhase = c.hopPhase;
        auto d = makeDetector(s);
        Tone tone{binCentre(c.hz), 0.1};
        Noise noise(c.noiseSigma);
        tamberly::test::AllocationScope scope;
        const Outcome o = run(*d, 60000, [&](long) { return tone.next() + noise.next(); });
        EXPECT_EQ(scope.count(), 0u);
        EXPECT_EQ(o.firstConfirm, kFirstDecision + long(c.hopPhase) + long(c.frames - 1) * kHop);
        EXPECT_EQ(o.framesAtConfirm, c.frames);
        EXPECT_NEAR(o.hzAtConfirm, binCentre(c.hz), 0.5);
    }
}

TEST(NarrowbandFeedbackDetector, ToneThatAppearsAndGrowsTakesTheGrowingPath) {
    // The same 55 dB tone, but starting after half a second of noise, grows
    // against its smoothed history in each of its first frames.
    auto d = makeDetector(controllerSettings(48000.0f));
    Tone tone{binCentre(2000.0), 0.1};
    Noise noise(4e-3f);
    const long onset = 24000;
    const Outcome o = run(*d, 60000, [&](long n) { return (n >= onset ? tone.next() : 0.0f) + noise.next(); });
    ASSERT_GT(o.firstConfirm, onset);
    EXPECT_EQ(o.framesAtConfirm, 24u);
    EXPECT_EQ(d->growingFrames, 8u);
    EXPECT_LT(o.firstConfirm - onset, 26 * kHop + 2048);
}

TEST(NarrowbandFeedbackDetector, NoiseAndAVibratoVoiceAreNeverConfirmed) {
    struct Case {
        const char* name;
        std::function<float()> signal;
    };
    Noise white(0.1f, 3);
    std::vector<Tone> partials;
    for (int h = 1; h <= 10; ++h) partials.push_back(Tone{220.0 * h, 0.2 / h, 48000.0, 5.5, 40.0});
    Noise breath(1e-3f, 4);
    const std::vector<Case> cases = {
        {"white noise", [&] { return white.next(); }},
        {"sung vowel with vibrato",
         [&] {
             float x = breath.next();
             for (auto& p : partials) x += p.next();
             return x;
         }},
    };
    for (const auto& c : cases) {
        auto d = makeDetector(controllerSettings(48000.0f));
        const Outcome o = run(*d, 3 * 48000, [&](long) { return c.signal(); });
        EXPECT_EQ(o.firstConfirm, 0) << c.name << " confirmed at " << o.hzAtConfirm << " Hz";
    }
}

TEST(NarrowbandFeedbackDetector, VocalGuardKeepsASungNoteFromBeingConfirmed) {
    // A near-pure sung note: isolated (one harmonic present), but its pitch
    // wavers and its second harmonic is only 25 dB down.
    struct Case {
        const char* name;
        double vibratoCents;
        double secondHarmonic; // amplitude relative to the fundamental
        std::function<void(Detector::VocalGuard&)> guard;
        std::uint64_t framesAtConfirm; // 0: never confirmed
    };
    const std::vector<Case> cases = {
        {"sung note", 25.0, 0.056, [](auto&) {}, 0},
        {"sung note, guard range elsewhere", 25.0, 0.056, [](auto& g) { g.highHz = 250.0f; }, 8},
        {"steady tone, strong second harmonic", 0.0, 0.1, [](auto&) {}, 17},
        {"steady tone, strong second harmonic, both tests", 0.0, 0.1, [](auto& g) { g.eitherSuffices = false; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Detector::Settings s = controllerSettings(48000.0f);
        c.guard(s.vocalGuard);
        auto d = makeDetector(s);
        Tone f1{500.0, 0.1, 48000.0, 5.5, c.vibratoCents};
        Tone f2{1000.0, 0.1 * c.secondHarmonic, 48000.0, 5.5, c.vibratoCents};
        Noise noise(1e-4f);
        bool sawTrack = false;
        const Outcome o = run(*d, 3 * 48000, [&](long) {
            sawTrack = sawTrack || d->candidateFrames >= 17;
            return f1.next() + f2.next() + noise.next();
        });
        EXPECT_TRUE(sawTrack) << "the note must qualify and be tracked for the guard to matter";
        EXPECT_EQ(o.framesAtConfirm, c.framesAtConfirm);
    }
}

TEST(NarrowbandFeedbackDetector, ExcludedBinsNeverBecomeTheCandidate) {
    auto d = makeDetector(controllerSettings(48000.0f));
    const double hz = binCentre(2000.0);
    const float bin = float(hz * 2048.0 / 48000.0);
    d->exclusions[5] = {bin - 1.5f, bin + 1.5f};
    Tone tone{hz, 0.1};
    Noise noise(1e-4f);
    const Outcome o = run(*d, 20000, [&](long) { return tone.next() + noise.next(); });
    EXPECT_EQ(o.firstConfirm, 0);
    EXPECT_GT(std::fabs(d->candidateHz - hz), 1.5 * 23.4375);

    d->exclusions[0] = {0.0f, 2000.0f}; // everything
    run(*d, 2048, [&](long) { return tone.next() + noise.next(); });
    EXPECT_EQ(d->prominenceDb, -1000.0f);
    EXPECT_FALSE(d->prominent);
    EXPECT_FLOAT_EQ(d->candidateHz, float(d->lowBin) * 48000.0f / 2048.0f);
}

TEST(NarrowbandFeedbackDetector, ProminenceQueriesOutsideTheRangeGiveTheFloorValue) {
    auto d = makeDetector(controllerSettings(48000.0f));
    for (float hz : {0.0f, -100.0f, std::nanf(""), INFINITY, 50.0f, 13000.0f})
        EXPECT_EQ(d->prominenceAtFrequency(hz), -1000.0f) << hz;
    EXPECT_EQ(d->prominenceAtFrequency(1000.0f), 0.0f); // silence: both sides floored alike

    Tone tone{binCentre(3000.0), 0.1};
    Noise noise(1e-4f);
    run(*d, 2048 + 511, [&](long) { return tone.next() + noise.next(); });
    const std::size_t bin = 128;
    EXPECT_EQ(d->prominenceAtFrequency(3000.0f), d->prominence[bin]);
    EXPECT_GT(d->prominence[bin], 65.0f);
    EXPECT_LT(d->secondHarmonicDecibels(bin), -60.0f);
}

TEST(NarrowbandFeedbackDetector, SpreadRatingAgreesWithTheSingleBinQuery) {
    // The spread evaluation and prominenceAtFrequency must give identical
    // prominences for every bin, whatever the hop slices and floor shape.
    struct Case {
        std::uint64_t hop, guard, reach;
        float sampleRate;
    };
    for (Case c : {Case{512, 3, 24, 48000}, Case{3, 3, 24, 48000}, Case{7, 0, 64, 44100}, Case{2048, 10, 11, 96000},
                   Case{300, 5, 60, 8000}}) {
        Detector::Settings s = controllerSettings(c.sampleRate);
        s.hop = c.hop;
        s.floorGuardBins = c.guard;
        s.floorNeighbourhoodBins = c.reach;
        auto d = makeDetector(s);
        Noise noise(0.05f, 9);
        Tone tone{1000.0, 0.2, c.sampleRate};
        // Quantised noise gives repeated powers, the tone a steep peak.
        auto next = [&] { return std::round(noise.next() * 200.0f) / 200.0f + tone.next(); };
        // Two snapshots in a row: answers of the first must not carry over.
        for (int snapshot = 0; snapshot < 2; ++snapshot) {
            while (!d->evaluationPending) d->processSample(next());
            // Right after the snapshot most bins are not rated yet: the query computes them afresh.
            std::vector<float> queried(Detector::kBins);
            for (std::size_t bin = d->lowBin; bin <= d->highBin; ++bin)
                queried[bin] = d->prominenceAtFrequency(float(bin) * c.sampleRate / 2048.0f);
            while (d->evaluationPending) d->processSample(next());
            for (std::size_t bin = d->lowBin; bin <= d->highBin; ++bin)
                ASSERT_EQ(d->prominence[bin], queried[bin]) << "hop " << c.hop << " bin " << bin;
        }
        // After a reset the spectrum is silence again.
        d->reset();
        EXPECT_EQ(d->prominenceAtFrequency(1000.0f), 0.0f);
    }
}

TEST(NarrowbandFeedbackDetector, HarmonicTestsHoldForSettingsAtTheTopOfTheirRange) {
    // A fundamental with its second and third harmonic 6 dB down is not
    // isolated, however many harmonics may be examined or however wide the
    // search windows are (a window wider than the range covers the range).
    constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t examined, searchBins;
    };
    for (Case c : {Case{4, 2}, Case{kTop, 2}, Case{kTop - 1, 2}, Case{4, 5000}, Case{4, kTop}}) {
        Detector::Settings s = controllerSettings(48000.0f);
        s.harmonicsExamined = c.examined;
        s.harmonicSearchBins = c.searchBins;
        auto d = makeDetector(s);
        const double f0 = binCentre(1000.0);
        Tone h1{f0, 0.2}, h2{2 * f0, 0.1}, h3{3 * f0, 0.1};
        Noise noise(1e-4f);
        run(*d, kFirstDecision, [&](long) { return h1.next() + h2.next() + h3.next() + noise.next(); });
        ASSERT_TRUE(d->hasHistory);
        EXPECT_NEAR(d->candidateHz, f0, 1.0) << c.examined << " " << c.searchBins;
        EXPECT_FALSE(d->isolated) << c.examined << " " << c.searchBins;
    }
}

TEST(NarrowbandFeedbackDetector, ToneAnywhereBetweenTwoBinsIsConfirmedOnTheSustainedPath) {
    // Near half-way the neighbour of the most prominent bin often holds more
    // power; the frequency must still be read around the louder of the two,
    // or the track flips between them and never counts as steady.
    constexpr double kBinHz = 48000.0 / 2048.0;
    for (int tenth = 0; tenth <= 10; ++tenth) {
        const double hz = (120.0 + 0.1 * tenth) * kBinHz;
        SCOPED_TRACE(hz);
        auto d = makeDetector(controllerSettings(48000.0f));
        Tone tone{hz, 0.1};
        Noise noise(4e-3f);
        const Outcome o = run(*d, kFirstDecision + 100 * kHop, [&](long) { return tone.next() + noise.next(); });
        EXPECT_EQ(o.firstConfirm, kFirstDecision + 95 * kHop);
        EXPECT_EQ(o.framesAtConfirm, 96u);
        EXPECT_NEAR(o.hzAtConfirm, hz, 0.1 * kBinHz);
        EXPECT_GE(d->prominenceDb, d->settings.prominenceThresholdDb);
        EXPECT_LT(d->prominenceDb, d->settings.strongProminenceDb);
    }
}

TEST(NarrowbandFeedbackDetector, FrequencyIsReadAroundTheLoudestOfTheCandidateAndItsNeighbours) {
    // One decision over a hand-made spectrum: the candidate is chosen by
    // prominence, its frequency by the log-power parabola around the loudest of
    // it and its two neighbours, and not at all at the ends of the range.
    struct Case {
        const char* name;
        std::size_t candidate;
        std::vector<std::pair<std::size_t, double>> powers; // every other bin holds 0
        float bin;                                          // expected interpolated bin
    };
    const std::vector<Case> cases = {
        {"candidate loudest", 100, {{99, 1}, {100, 4}, {101, 2}}, 100.0f + float(1.0 / 6.0)},
        {"upper neighbour louder", 100, {{99, 1}, {100, 2}, {101, 4}, {102, 1}}, 101.0f - float(1.0 / 6.0)},
        {"lower neighbour louder", 100, {{98, 1}, {99, 4}, {100, 2}, {101, 1}}, 99.0f + float(1.0 / 6.0)},
        {"louder neighbour is no peak", 100, {{100, 2}, {101, 4}, {102, 8}}, 100.0f},
        {"louder neighbour at the range end", 5, {{4, 4}, {5, 2}, {6, 1}}, 5.0f},
        {"candidate at the low range end", 4, {{4, 2}, {5, 4}, {6, 1}}, 4.0f},
        {"candidate at the high range end", 512, {{510, 1}, {511, 4}, {512, 2}}, 512.0f},
        {"silence", 100, {}, 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = makeDetector(controllerSettings(48000.0f));
        ASSERT_EQ(d->lowBin, 4u);
        for (std::size_t k = d->lowBin; k <= d->highBin; ++k) d->prominence[k] = 0.0f;
        d->prominence[c.candidate] = 50.0f;
        for (const auto& [k, p] : c.powers) d->power[k] = p;
        for (std::size_t k = d->lowBin; k <= d->highBin; ++k) d->smoothedPower[k] = 1.0;
        d->hasHistory = true;
        d->evaluationCursor = d->highBin + 1; // the prominences above stand as rated
        d->decide();
        EXPECT_EQ(d->prominenceDb, 50.0f);
        EXPECT_NEAR(d->candidateHz, c.bin * 48000.0f / 2048.0f, 1e-3f * 23.4375f);
        // Growth stays the candidate's own, whichever bin gave the frequency.
        double own = 0.0;
        for (const auto& [k, p] : c.powers) own = k == c.candidate ? p : own;
        EXPECT_NEAR(d->growthDb, 10.0 * std::log10(std::max(own, 1e-30)), 1e-3);
    }
}

TEST(NarrowbandFeedbackDetector, OffBinToneIsInterpolatedAndAJumpRestartsTheTrack) {
    auto d = makeDetector(controllerSettings(48000.0f));
    Tone a{1234.5, 0.1}, b{1234.5 * 1.1, 0.1};
    Noise noise(1e-4f);
    run(*d, kFirstDecision + 4 * kHop, [&](long) { return a.next() + noise.next(); });
    EXPECT_EQ(d->candidateFrames, 5u);
    EXPECT_NEAR(d->candidateHz, 1234.5, 0.05 * 23.4375);
    run(*d, 4 * kHop, [&](long) { return b.next() + noise.next(); });
    EXPECT_LE(d->candidateFrames, 4u); // restarted at the jump
    EXPECT_NEAR(d->candidateHz, 1234.5 * 1.1, 0.05 * 23.4375);
}

} // namespace
