#include "log/DetectionCapture.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace brackmoore::plugin;
using Kind = DetectionLog::Event::Kind;

namespace {

CaptureInput baseInput() {
    CaptureInput in;
    in.loggingEnabled = true;
    in.sampleRate = 48000;
    in.nFrames = 0; // no status events unless a test asks for them
    return in;
}

struct NotchStep {
    std::vector<CaptureNotch> notches; // slots 0.. as given, the rest free
    std::vector<Kind> expected;
    std::int32_t count;  // notch_count of the events
    float mainHz;        // frequency_hz of the events
    float loggedHzAfter; // comparison state after the block
};

TEST(DetectionCapture, AScriptedNotchSequenceGivesTheChangeAndRetuneEvents) {
    const std::vector<NotchStep> script = {
        {{}, {}, 0, 0, 0},
        {{{1000, 6, 1}}, {Kind::engaged}, 1, 1000, 1000},
        {{{1010, 6, 1}}, {}, 1, 1010, 1000},              // 0.0144 octave: no retune
        {{{1015, 6, 1}}, {Kind::retuned}, 1, 1015, 1015}, // 0.0215 octave from 1000
        {{{1015, 6, 1}, {2000, 10, 1}}, {Kind::engaged}, 2, 2000, 2000},
        {{{1015, 6, 1}, {2000, 10, 0.01f}}, {Kind::released}, 1, 1015, 1015}, // mix 0.01 is out
        {{{1015, 6, 0}, {2000, 10, 0}}, {Kind::released}, 0, 0, 0},
        {{{500, 3, 1}, {700, 3, 1}}, {Kind::engaged}, 2, 500, 500}, // two at once, tie: lower index
        {{{500, 3, 1}, {700, 4, 1}}, {Kind::retuned}, 2, 700, 700},
        {{{0, 0, 0}, {700, 4, 1}, {0, 0, 0}, {0, 0, 0}}, {Kind::released}, 1, 700, 700},
    };
    CaptureState state;
    for (std::size_t step = 0; step < script.size(); ++step) {
        const NotchStep& s = script[step];
        CaptureInput in = baseInput();
        for (std::size_t k = 0; k < s.notches.size(); ++k) in.notches[k] = s.notches[k];
        const CapturedEvents out = captureDetectionEvents(in, state, 0);
        ASSERT_EQ(out.count, s.expected.size()) << "step " << step;
        for (std::size_t i = 0; i < out.count; ++i) {
            EXPECT_EQ(out.events[i].kind, s.expected[i]) << "step " << step;
            EXPECT_EQ(out.events[i].notchCount, s.count) << "step " << step;
            EXPECT_EQ(out.events[i].frequencyHz, s.mainHz) << "step " << step;
            EXPECT_EQ(out.events[i].block, step + 1);
        }
        EXPECT_EQ(state.loggedNotchHz, s.loggedHzAfter) << "step " << step;
        EXPECT_EQ(state.loggedNotchCount, s.count) << "step " << step;
    }
}

TEST(DetectionCapture, TheRetuneTestIsInSinglePrecisionAndEitherDirection) {
    struct Case {
        float toHz;
        bool retuned;
    };
    // 1013.95947 Hz is 0.02 octave above 1000 Hz only in single precision.
    for (const Case c :
         {Case{1010, false}, Case{1015, true}, Case{1013.95947f, true}, Case{986.5f, false}, Case{985, true}}) {
        CaptureState state;
        CaptureInput in = baseInput();
        in.notches[0] = {1000, 6, 1};
        captureDetectionEvents(in, state, 0);
        in.notches[0].frequencyHz = c.toHz;
        const CapturedEvents out = captureDetectionEvents(in, state, 0);
        EXPECT_EQ(out.count, c.retuned ? 1u : 0u) << c.toHz;
        EXPECT_EQ(state.loggedNotchHz, c.retuned ? c.toHz : 1000.0f) << c.toHz;
    }
}

TEST(DetectionCapture, NothingHappensWhileOffOrUnprepared) {
    CaptureState state;
    CaptureInput in = baseInput();
    in.notches[0] = {1000, 6, 1};
    in.nFrames = 100000;
    in.loggingEnabled = false;
    EXPECT_EQ(captureDetectionEvents(in, state, 0).count, 0u);
    in.loggingEnabled = true;
    in.sampleRate = 0;
    EXPECT_EQ(captureDetectionEvents(in, state, 0).count, 0u);
    EXPECT_EQ(state.logBlockCounter, 0u);
    EXPECT_EQ(state.loggedNotchCount, 0);
    EXPECT_EQ(state.framesSinceStatus, 0u);
}

TEST(DetectionCapture, StatusEventsFollowTheFramesOfAudio) {
    struct Case {
        double rate;
        int frames;
        int everyBlocks;
    };
    for (const Case c : {Case{48000, 256, 19}, Case{48000, 512, 10}, Case{44100, 441, 10}, Case{5, 1, 1}}) {
        CaptureState state;
        CaptureInput in = baseInput();
        in.sampleRate = c.rate;
        in.nFrames = c.frames;
        std::vector<std::uint64_t> statusBlocks;
        for (int b = 0; b < 3 * c.everyBlocks; ++b) {
            const CapturedEvents out = captureDetectionEvents(in, state, 0);
            for (std::size_t i = 0; i < out.count; ++i)
                if (out.events[i].kind == Kind::status)
                    statusBlocks.push_back(out.events[i].block);
        }
        const auto n = static_cast<std::uint64_t>(c.everyBlocks);
        EXPECT_EQ(statusBlocks, (std::vector<std::uint64_t>{n, 2 * n, 3 * n})) << c.rate << " " << c.frames;
    }
}

TEST(DetectionCapture, AChangeAndAStatusInOneBlockComeInThatOrder) {
    CaptureState state;
    CaptureInput in = baseInput();
    in.nFrames = 4800;
    in.notches[0] = {1000, 6, 1};
    const CapturedEvents out = captureDetectionEvents(in, state, 3);
    ASSERT_EQ(out.count, 2u);
    EXPECT_EQ(out.events[0].kind, Kind::engaged);
    EXPECT_EQ(out.events[1].kind, Kind::status);
    EXPECT_EQ(out.events[0].dropped, 3u);
    EXPECT_EQ(out.events[1].dropped, 3u);
}

TEST(DetectionCapture, CopiesAndDerivesTheEventFields) {
    CaptureState state;
    CaptureInput in = baseInput();
    in.nFrames = 4800;
    in.samplePosition = 96000;
    in.transportRunning = true;
    in.reductionDb = -3;
    in.notchDepthDb = 5;
    in.bleedAmount = 0.26f;
    in.notches[2] = {3000, 10, 0.5f};
    in.feedbackAmount = 0.4f;
    in.candidateHz = 2999;
    in.prominenceDb = 61;
    in.growthDb = 2;
    in.windowRms = 0.1f;
    in.candidateFrames = (std::uint64_t{1} << 32) + 5;
    in.netDrift = -3;
    in.totalDrift = 4;
    in.loud = in.isolated = true;
    in.gateFloorGain = 0.5f;
    in.gateOpenness = 0;
    in.limiterGain = 0;
    in.inputGainDb = 6;
    in.outputGainDb = -2;

    const CapturedEvents out = captureDetectionEvents(in, state, 0);
    ASSERT_EQ(out.count, 2u);
    const DetectionLog::Event& e = out.events[1];
    EXPECT_DOUBLE_EQ(e.playheadSeconds, 2.0);
    EXPECT_TRUE(e.transport);
    EXPECT_EQ(e.notchCount, 1);
    EXPECT_EQ(e.frequencyHz, 3000);
    EXPECT_EQ(e.notchHz[2], 3000);
    EXPECT_EQ(e.notchDb[2], 5);
    EXPECT_EQ(e.notchDb[0], 0);
    EXPECT_EQ(e.frames, 5);
    EXPECT_FLOAT_EQ(e.directionality, 0.75f);
    EXPECT_NEAR(e.bleedExplainedDb, -6.0206f, 1e-4);
    EXPECT_FLOAT_EQ(e.ceilingReductionDb, -120.0f);
    EXPECT_EQ(e.reductionDb, -3);
    EXPECT_EQ(e.notchDepthDb, 5);
    EXPECT_EQ(e.bleedAmount, 0.26f);
    EXPECT_EQ(e.feedbackAmount, 0.4f);
    EXPECT_EQ(e.inputGainDb, 6);
    EXPECT_EQ(e.outputGainDb, -2);
    EXPECT_TRUE(e.loud && e.isolated && !e.prominent && !e.growing);

    // No track: directionality 1; a 0 dB floor: nothing explained.
    in.totalDrift = 0;
    in.gateFloorGain = 1;
    const CapturedEvents next = captureDetectionEvents(in, state, 0);
    ASSERT_EQ(next.count, 1u);
    EXPECT_EQ(next.events[0].directionality, 1.0f);
    EXPECT_EQ(next.events[0].bleedExplainedDb, 0.0f);
}

TEST(DetectionCapture, AFullRingDropsTheChangeButTheStateMovesOn) {
    auto log = std::make_unique<DetectionLog>();
    DetectionLog::Event filler;
    while (log->push(filler)) {}
    const std::uint64_t droppedBefore = log->droppedCount();

    CaptureState state;
    CaptureInput in = baseInput();
    in.notches[0] = {1000, 6, 1};
    tamberly::test::AllocationScope allocations;
    logDetectionEvents(*log, in, state);
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_EQ(log->droppedCount(), droppedBefore + 1);
    EXPECT_EQ(state.loggedNotchCount, 1);

    DetectionLog::Event e;
    while (log->pop(e)) {}
    in.nFrames = 4800;
    logDetectionEvents(*log, in, state); // same count: only a status row
    ASSERT_TRUE(log->pop(e));
    EXPECT_EQ(e.kind, Kind::status);
    EXPECT_EQ(e.dropped, droppedBefore + 1);
    EXPECT_FALSE(log->pop(e));
}

TEST(DetectionCapture, ResetAndSleepStartTheComparisonAgain) {
    CaptureState state;
    CaptureInput in = baseInput();
    in.notches[0] = {1000, 6, 1};
    captureDetectionEvents(in, state, 0);
    state.onSleep();
    EXPECT_EQ(captureDetectionEvents(in, state, 0).events[0].kind, Kind::engaged);
    state.framesSinceStatus = 10;
    state.onReset();
    EXPECT_EQ(state.framesSinceStatus, 0u);
    EXPECT_EQ(captureDetectionEvents(in, state, 0).events[0].kind, Kind::engaged);
    EXPECT_EQ(state.logBlockCounter, 3u);
}

} // namespace
