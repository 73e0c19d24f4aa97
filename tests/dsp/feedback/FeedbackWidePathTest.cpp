// The de-feedback stage on its AVX2 path against its baseline path: the same
// decisions frame by frame (confirmations, admitted frequencies within
// 0.01 Hz, depths within 0.01 dB) and the same audio to rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "FeedbackTestSupport.h"
#include "dsp/ForcedVectorPath.h"
#include "dsp/feedback/FeedbackNotchController.h"

namespace {

using Controller = brackmoore::dsp::FeedbackNotchController<2048, 4, 2>;
using brackmoore::dsp::VectorPath;

std::unique_ptr<Controller> makeController(VectorPath path) {
    const tamberly::test::ForcedVectorPath forced(path);
    auto c = std::make_unique<Controller>();
    Controller::Settings s;
    s.maxDepthDb = 30.0f;
    c->prepare(s);
    c->setChannelCount(2);
    return c;
}

TEST(FeedbackWidePath, DecisionsMatchTheBaselineFrameByFrame) {
    if (!brackmoore::dsp::processorHasAvx2()) GTEST_SKIP() << "no AVX2 on this machine";
    auto plain = makeController(VectorPath::baseline), wide = makeController(VectorPath::avx2);
    ASSERT_EQ(plain->detector.vectorPath, VectorPath::baseline);
    ASSERT_EQ(wide->detector.vectorPath, VectorPath::avx2);

    // A sung tone throughout; howls that start one after another and a strong
    // one that stops, over a noise bed.
    feedback_test::Tone voice{330.0, 0.1, 48000.0, 5.0, 40.0};
    feedback_test::Tone howls[] = {{1520.0, 0.03}, {2610.0, 0.05}, {3950.0, 0.2}, {6100.0, 0.02}};
    const long starts[] = {24000, 72000, 120000, 168000};
    feedback_test::Noise left(2e-3f, 3), right(2e-3f, 4);
    std::vector<float> a, b;
    int confirmations = 0;
    for (long n = 0; n < 48000 * 6; ++n) {
        float x = voice.next();
        for (int h = 0; h < 4; ++h) {
            const float v = howls[h].next();
            if (n >= starts[h] && !(h == 2 && n > 200000)) x += v;
        }
        const float in[2] = {x + left.next(), x + right.next()};
        float outA[2], outB[2];
        plain->processFrame(in, outA);
        wide->processFrame(in, outB);
        a.insert(a.end(), outA, outA + 2);
        b.insert(b.end(), outB, outB + 2);
        ASSERT_EQ(plain->detector.howlConfirmed, wide->detector.howlConfirmed) << "frame " << n;
        ASSERT_EQ(plain->detector.candidateFrames, wide->detector.candidateFrames) << "frame " << n;
        if (plain->detector.howlConfirmed && plain->detector.evaluationsLeft == 0) {
            ASSERT_NEAR(plain->detector.candidateHz, wide->detector.candidateHz, 0.01) << "frame " << n;
            ++confirmations;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            ASSERT_EQ(plain->slots[i].active, wide->slots[i].active) << "frame " << n << " slot " << i;
            ASSERT_NEAR(plain->slots[i].frequencyHz, wide->slots[i].frequencyHz, 0.01) << "frame " << n;
            ASSERT_NEAR(plain->slots[i].depthDb, wide->slots[i].depthDb, 0.01) << "frame " << n;
        }
    }
    EXPECT_GT(confirmations, 0) << "the fixture must raise howls";
    int active = 0;
    for (const auto& s : plain->slots) active += s.active;
    EXPECT_GE(active, 3);
    EXPECT_LE(tamberly::test::relativeRmsDb(a, b), -100.0);
}

} // namespace
