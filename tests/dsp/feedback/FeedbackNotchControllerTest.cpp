#include "dsp/feedback/FeedbackNotchController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "FeedbackTestSupport.h"
#include "dsp/PathComparison.h"
#include "support/AllocationCounter.h"

namespace {

using Controller = brackmoore::dsp::FeedbackNotchController<2048, 4, 2>;
using feedback_test::Noise;
using feedback_test::Tone;

constexpr long kRate = 48000;

// The settings the processor passes at 48 kHz.
std::unique_ptr<Controller> makeController(std::size_t channels = 2, float sampleRate = 48000.0f) {
    auto c = std::make_unique<Controller>();
    Controller::Settings s;
    s.sampleRate = sampleRate;
    s.maxDepthDb = 30.0f;
    c->prepare(s);
    c->setChannelCount(channels);
    return c;
}

void runSilence(Controller& c, long frames) {
    const float in[2] = {0.0f, 0.0f};
    float out[2];
    for (long i = 0; i < frames; ++i) c.processFrame(in, out);
}

// Runs silence until the sample clock reaches `clock`.
void runUntil(Controller& c, std::uint64_t clock) { runSilence(c, long(clock - c.sampleClock)); }

int activeSlots(const Controller& c) {
    int n = 0;
    for (const auto& s : c.slots) n += s.active ? 1 : 0;
    return n;
}

TEST(FeedbackNotchController, ChannelCountIsClampedAndOnlyAChangeResets) {
    auto c = makeController(1);
    c->setChannelCount(0);
    EXPECT_EQ(c->channelCount, 1u);
    c->setChannelCount(5);
    EXPECT_EQ(c->channelCount, 2u);
    EXPECT_EQ(c->activeChannels, 2u);
    EXPECT_FLOAT_EQ(c->monoScale, 0.5f);
    runSilence(*c, 10);
    c->admit(1000.0f, 10.0f);
    c->setChannelCount(2); // unchanged: keeps the slot
    EXPECT_EQ(activeSlots(*c), 1);
    c->setChannelCount(1);
    EXPECT_EQ(activeSlots(*c), 0);
    EXPECT_EQ(c->sampleClock, 0u);
}

TEST(FeedbackNotchController, WithoutAWorkingDetectorTheStageOnlyPassesAudio) {
    for (float rate : {std::nanf(""), INFINITY}) EXPECT_FALSE(makeController(2, rate)->detectorReady.load()) << rate;
    auto c = makeController(2, 4000000.0f);
    EXPECT_FALSE(c->detectorReady.load());
    Tone tone{2000.0, 0.5, 4000000.0};
    for (int i = 0; i < 20000; ++i) {
        const float in[2] = {tone.next(), 0.25f};
        float out[2];
        c->processFrame(in, out);
        ASSERT_EQ(out[0], in[0]);
        ASSERT_EQ(out[1], in[1]);
    }
    EXPECT_EQ(activeSlots(*c), 0);
}

TEST(FeedbackNotchController, AdmissionChoosesSlotsByProximityVacancyAndAge) {
    auto c = makeController();
    runSilence(*c, 1);
    c->admit(0.0f, 10.0f);
    c->admit(1000.0f, 0.0f);
    EXPECT_EQ(activeSlots(*c), 0);

    // Within 0.05 octave: the same slot, moved to the newest frequency, keeping the larger depth.
    c->admit(1000.0f, 10.0f);
    const auto& range = c->detector.exclusions[0];
    EXPECT_NEAR(range.lowBin * 48000.0f / 2048.0f, 965.9f, 0.1f);
    EXPECT_NEAR(range.highBin * 48000.0f / 2048.0f, 1035.3f, 0.1f);
    c->admit(1030.0f, 6.0f);
    EXPECT_EQ(activeSlots(*c), 1);
    EXPECT_FLOAT_EQ(c->slots[0].frequencyHz, 1030.0f);
    EXPECT_FLOAT_EQ(c->slots[0].depthDb, 10.0f);
    for (const auto& bank : c->banks) {
        EXPECT_FLOAT_EQ(bank.notches[0].targetHz, 1030.0f);
        EXPECT_FLOAT_EQ(bank.notches[0].targetDepthDb, 10.0f);
    }

    // Below 350 Hz the notch is held to 11 dB, whatever the slot asks for.
    c->admit(200.0f, 30.0f);
    EXPECT_FLOAT_EQ(c->slots[1].depthDb, 30.0f);
    for (const auto& bank : c->banks) EXPECT_FLOAT_EQ(bank.notches[1].targetDepthDb, 11.0f);

    // Slots 2 and 3 fill in order; ranges 4..7 stay inactive.
    runSilence(*c, 5);
    c->admit(3000.0f, 8.0f);
    runSilence(*c, 5);
    c->admit(5000.0f, 8.0f);
    EXPECT_EQ(activeSlots(*c), 4);
    for (std::size_t r = 4; r < 8; ++r) EXPECT_GT(c->detector.exclusions[r].lowBin, c->detector.exclusions[r].highBin);

    // Full: the slot seen longest ago (slot 1, at 200 Hz) is taken over.
    runSilence(*c, 5);
    c->admit(7000.0f, 4.0f);
    EXPECT_FLOAT_EQ(c->slots[1].frequencyHz, 7000.0f);
}

TEST(FeedbackNotchController, ATakenOverSlotStartsAsANewHowl) {
    // Four deep, old slots, all last seen on the same sample: slot 3 goes.
    auto c = makeController();
    runSilence(*c, 1);
    for (float hz : {1000.0f, 2000.0f, 3000.0f, 4000.0f}) c->admit(hz, 30.0f);
    runSilence(*c, 10 * kRate);
    ASSERT_EQ(activeSlots(*c), 4);
    c->slots[0].lastSeen = c->slots[1].lastSeen = c->slots[2].lastSeen = c->slots[3].lastSeen = 7;
    c->admit(6000.0f, 2.0f);
    const auto& s = c->slots[3];
    EXPECT_FLOAT_EQ(s.frequencyHz, 6000.0f);
    EXPECT_FLOAT_EQ(s.depthDb, 2.0f); // not the old 30 dB
    EXPECT_EQ(s.created, c->sampleClock);
    EXPECT_EQ(s.lastStrong, 0u);
    EXPECT_FLOAT_EQ(c->banks[0].notches[3].targetDepthDb, 2.0f);
    EXPECT_EQ(c->slots[0].created, 1u); // the others keep theirs
}

TEST(FeedbackNotchController, SlotLifeHoldsReleasesAndFloorsOnATimeline) {
    // Silence after the detection: every measurement is 0, so only the
    // hold, the release rate, the strong floor and the age decide.
    struct Point {
        double seconds;
        float minDb, maxDb; // expected slot depth; max 0 means dropped
    };
    struct Case {
        const char* name;
        float depthDb;
        std::vector<double> refreshes; // further detections of 6 dB at these times
        std::vector<Point> points;
    };
    const std::vector<Case> cases = {
        {"strong slot",
         20.0f,
         {},
         {{0.49, 20, 20}, {1.0, 13.8f, 14.2f}, {3.0, 5, 5}, {9.9, 5, 5}, {10.2, 2.2f, 3.0f}, {10.5, 0, 0}}},
        // The strong floor needs a strong measurement; 2 dB must not be raised to 5.
        {"weak slot, never strong", 2.0f, {}, {{0.49, 2, 2}, {0.6, 0.7f, 1.0f}, {0.7, 0, 0}}},
        // Refreshed strong detections keep the floor, until the slot is 20 s old.
        {"refreshed until its age ends the floor",
         10.0f,
         {5.0, 10.0, 15.0},
         {{15.4, 6, 6}, {19.9, 5, 5}, {20.2, 2.3f, 3.0f}, {20.6, 0, 0}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = makeController();
        runSilence(*c, 1);
        c->admit(2000.0f, k.depthDb);
        std::size_t refreshed = 0;
        for (const Point& p : k.points) {
            const auto at = std::uint64_t(p.seconds * kRate);
            for (; refreshed < k.refreshes.size() && std::uint64_t(k.refreshes[refreshed] * kRate) < at; ++refreshed) {
                runUntil(*c, std::uint64_t(k.refreshes[refreshed] * kRate));
                c->admit(2000.0f, 6.0f);
                ASSERT_EQ(c->slots[0].created, 1u) << "the refresh must reach the same slot";
            }
            runUntil(*c, at);
            const auto& slot = c->slots[0];
            if (p.maxDb == 0.0f) {
                EXPECT_FALSE(slot.active) << p.seconds;
                EXPECT_EQ(c->banks[0].notches[0].targetDepthDb, 0.0f);
                EXPECT_GT(c->detector.exclusions[0].lowBin, c->detector.exclusions[0].highBin);
            } else {
                ASSERT_TRUE(slot.active) << p.seconds;
                EXPECT_GE(slot.depthDb, p.minDb - 1e-3f) << p.seconds;
                EXPECT_LE(slot.depthDb, p.maxDb + 1e-3f) << p.seconds;
                EXPECT_FLOAT_EQ(c->banks[1].notches[0].targetDepthDb, slot.depthDb);
            }
        }
    }
}

TEST(FeedbackNotchController, EndlessTimesNeverRunOut) {
    // A time too long to count in samples behaves as endless, never as zero.
    struct Case {
        const char* name;
        float holdSeconds, strongHoldSeconds;
        double atSeconds;
        float depthDb; // expected depth of a 20 dB slot in silence
    };
    const float kEndless = INFINITY;
    for (const Case& k :
         {Case{"endless hold", kEndless, 10.0f, 15.0, 20.0f}, Case{"huge hold", 1e16f, 10.0f, 15.0, 20.0f},
          Case{"endless strong hold", 0.5f, kEndless, 15.0, 5.0f}, Case{"huge strong hold", 0.5f, 1e16f, 15.0, 5.0f}}) {
        SCOPED_TRACE(k.name);
        auto c = std::make_unique<Controller>();
        Controller::Settings s;
        s.maxDepthDb = 30.0f;
        s.holdSeconds = k.holdSeconds;
        s.strongHoldSeconds = k.strongHoldSeconds;
        c->prepare(s);
        runSilence(*c, 1);
        c->admit(2000.0f, 20.0f);
        runUntil(*c, std::uint64_t(k.atSeconds * kRate));
        ASSERT_TRUE(c->slots[0].active);
        EXPECT_FLOAT_EQ(c->slots[0].depthDb, k.depthDb);
    }
}

TEST(FeedbackNotchController, AmountZeroStopsAdmissionAndFreesEverySlot) {
    auto c = makeController();
    runSilence(*c, 1);
    c->admit(1500.0f, 12.0f);
    c->admit(4000.0f, 12.0f);
    c->amount = 0.5f;
    runSilence(*c, 32);
    EXPECT_FLOAT_EQ(c->banks[0].notches[0].targetDepthDb, 6.0f); // the slot's depth scaled by the amount
    c->amount = 0.0f;
    runSilence(*c, 32);
    EXPECT_EQ(activeSlots(*c), 0);
    for (const auto& bank : c->banks)
        for (const auto& n : bank.notches) EXPECT_EQ(n.targetDepthDb, 0.0f);

    // A steady howl is confirmed but not admitted.
    Tone tone{2000.0, 0.3};
    float out[2];
    bool confirmed = false;
    for (long i = 0; i < kRate; ++i) {
        const float x = tone.next();
        const float in[2] = {x, x};
        c->processFrame(in, out);
        confirmed = confirmed || c->detector.howlConfirmed;
    }
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(activeSlots(*c), 0);
}

TEST(FeedbackNotchController, ChannelsWithTheSameHistoryHaveIdenticalBanks) {
    // Both channels carry the same howl: the banks must match byte for byte,
    // and a copy of bank 0 over bank 1 must make them match again.
    auto c = makeController();
    Tone tone{2500.0, 0.3};
    Noise noise(1e-3f);
    float out[2];
    tamberly::test::AllocationScope scope;
    for (long i = 0; i < kRate; ++i) {
        const float x = tone.next() + noise.next();
        const float in[2] = {x, x};
        c->processFrame(in, out);
        ASSERT_EQ(out[0], out[1]);
    }
    EXPECT_EQ(scope.count(), 0u);
    ASSERT_GT(c->banks[0].notches[0].depthDb, 0.0f) << "the howl should have been notched";
    EXPECT_EQ(std::memcmp(&c->banks[0], &c->banks[1], sizeof c->banks[0]), 0);

    const float odd[2] = {0.1f, -0.1f};
    c->processFrame(odd, out);
    EXPECT_NE(std::memcmp(&c->banks[0], &c->banks[1], sizeof c->banks[0]), 0);
    c->banks[1] = c->banks[0];
    EXPECT_EQ(std::memcmp(&c->banks[0], &c->banks[1], sizeof c->banks[0]), 0);
    for (long i = 0; i < 5000; ++i) {
        const float x = tone.next();
        const float in[2] = {x, x};
        c->processFrame(in, out);
    }
    EXPECT_EQ(std::memcmp(&c->banks[0], &c->banks[1], sizeof c->banks[0]), 0);
}

TEST(FeedbackNotchController, BlocksMatchFrameByFrameBitForBit) {
    // Four howls starting and ending one by one over a noise bed, taking every slot, one channel or
    // two (different in each), blocks of any size, an overflow and a NaN:
    // the block form gives the outputs and leaves the state of processFrame.
    // Banks updating out of step with the slot tracking, their mixes never
    // settling, must still be read where the tracking reads them.
    struct Case {
        std::size_t channels, block;
        std::uint64_t bankInterval;
        float mixCoefficient;
    };
    // Each on the baseline path and on the AVX2 one (baseline again where
    // the processor has none).
    for (auto path : {brackmoore::dsp::VectorPath::baseline, brackmoore::dsp::VectorPath::avx2})
        for (Case k : {Case{2, 128, 32, 0.002f}, Case{2, 1, 32, 0.002f}, Case{2, 1000, 32, 0.002f},
                       Case{1, 37, 32, 0.002f}, Case{1, 512, 32, 0.002f}, Case{2, 128, 48, 1e-4f}}) {
            const tamberly::test::ForcedVectorPath forced(path);
            SCOPED_TRACE(testing::Message() << k.channels << " channels, blocks of " << k.block << ", banks every "
                                            << k.bankInterval << ", path " << int(path));
            auto frames = makeController(k.channels), blocks = makeController(k.channels);
            ASSERT_EQ(blocks->wideBanks,
                      path == brackmoore::dsp::VectorPath::avx2 && brackmoore::dsp::processorHasAvx2());
            for (auto* c : {frames.get(), blocks.get()})
                for (auto& bank : c->banks) {
                    bank.settings.updateInterval = k.bankInterval;
                    bank.settings.mixCoefficient = k.mixCoefficient;
                }
            Tone howls[] = {{1500.0, 0.2}, {2600.0, 0.2}, {3900.0, 0.2}, {5200.0, 0.2}};
            Noise noise(1e-3f, 4);
            const long total = 4 * kRate;
            std::vector<float> in[2], out[2];
            for (auto& v : in) v.resize(total);
            for (long i = 0; i < total; ++i) {
                float x = 0.0f;
                for (int h = 0; h < 4; ++h) x += i >= h * kRate / 2 && i < (h + 5) * kRate / 2 ? howls[h].next() : 0.0f;
                in[0][i] = x + noise.next();
                in[1][i] = 0.5f * x + noise.next();
            }
            in[0][150000] = 3.0e38f;
            in[1][160000] = std::nanf("");
            for (auto& v : out) v.assign(total, 0.0f);
            long firstNotch = -1, notchesAtEnd = 0;
            for (long at = 0; at < total; at += long(k.block)) {
                const long n = std::min(long(k.block), total - at);
                for (long i = at; i < at + n; ++i) {
                    const float frame[2] = {in[0][i], in[1][i]};
                    float result[2];
                    frames->processFrame(frame, result);
                    for (std::size_t c = 0; c < k.channels; ++c) out[c][i] = result[c];
                }
                const float* from[2] = {in[0].data() + at, in[1].data() + at};
                float* to[2] = {in[0].data() + at, in[1].data() + at}; // in place
                blocks->processBlock(from, to, std::size_t(n));
                if (firstNotch < 0 && blocks->banks[0].notches[0].depthDb > 0.0f)
                    firstNotch = at;
            }
            for (std::size_t c = 0; c < k.channels; ++c)
                ASSERT_EQ(std::memcmp(out[c].data(), in[c].data(), total * sizeof(float)), 0) << "channel " << c;
            for (const auto& s : blocks->slots) notchesAtEnd += s.active;
            EXPECT_GT(firstNotch, 0);
            EXPECT_EQ(notchesAtEnd, 4);
            EXPECT_EQ(std::memcmp(frames->banks, blocks->banks, sizeof frames->banks), 0);
            EXPECT_EQ(std::memcmp(frames->slots, blocks->slots, sizeof frames->slots), 0);
            EXPECT_EQ(frames->sampleClock, blocks->sampleClock);
            EXPECT_EQ(frames->trackCounter, blocks->trackCounter);
            EXPECT_EQ(frames->detector.candidateFrames, blocks->detector.candidateFrames);
            EXPECT_EQ(frames->detector.candidateHz, blocks->detector.candidateHz);
            EXPECT_EQ(frames->detector.prominenceDb, blocks->detector.prominenceDb);
        }
}

// A microphone and speaker in a room: the output returns through a delay
// and a resonant band-pass with a loop gain above 1, and the speaker
// saturates. Returns the output RMS of every quarter second.
std::vector<double> closedLoopRms(bool withController, int seconds) {
    constexpr int kDelay = 431;
    constexpr double kLoopGain = 1.4;
    auto c = makeController(1);
    std::vector<float> delay(kDelay, 0.0f);
    std::size_t head = 0;
    // Band-pass at 2.2 kHz, 0 dB peak (audio-EQ-cookbook form).
    const double w0 = 2.0 * feedback_test::kPi * 2200.0 / kRate, alpha = std::sin(w0) / (2.0 * 6.0);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos(w0) / a0, a2 = (1.0 - alpha) / a0;
    double z1 = 0.0, z2 = 0.0;
    Noise room(3e-3f, 21);
    std::vector<double> rms;
    double sum = 0.0;
    const long quarter = kRate / 4;
    for (long n = 0; n < long(seconds) * kRate; ++n) {
        const double back = delay[head];
        const double y = b0 * back + z1;
        z1 = -a1 * y + z2;
        z2 = b2 * back - a2 * y;
        const float mic = room.next() + float(kLoopGain * y);
        float out = mic;
        if (withController)
            c->processFrame(&mic, &out);
        delay[head] = float(std::tanh(double(out))); // the speaker saturates
        head = (head + 1) % kDelay;
        sum += double(out) * out;
        if ((n + 1) % quarter == 0) {
            rms.push_back(std::sqrt(sum / quarter));
            sum = 0.0;
        }
    }
    return rms;
}

TEST(FeedbackNotchController, BringsAHowlingLoopBackDown) {
    // Excitation alone is 3e-3 RMS. As each cut releases, the next mode of the
    // loop may ring up briefly and take a slot of its own.
    const auto howling = closedLoopRms(false, 8);
    const auto controlled = closedLoopRms(true, 8);
    EXPECT_GT(howling.back(), 0.5) << "the fixture must howl on its own";
    EXPECT_LT(controlled[3], 0.01) << "down within a second";
    EXPECT_LT(controlled.back(), 0.01);
    EXPECT_LT(*std::max_element(controlled.begin() + 4, controlled.end()), 0.3);
}

// The stage hears its own notches, so any rounding change in it grows
// through the loop: it must give the same bits whichever vector path the
// processor offers.
TEST(FeedbackNotchController, TheClosedLoopIsTheSameOnEveryVectorPath) {
    std::vector<double> paths[2];
    for (int p = 0; p < 2; ++p) {
        const tamberly::test::ForcedVectorPath forced(p == 0 ? brackmoore::dsp::VectorPath::baseline
                                                             : brackmoore::dsp::VectorPath::avx2);
        paths[p] = closedLoopRms(true, 4);
    }
    ASSERT_EQ(paths[0].size(), paths[1].size());
    EXPECT_EQ(std::memcmp(paths[0].data(), paths[1].data(), paths[0].size() * sizeof(double)), 0);
}

} // namespace
