// The bundle's state bytes and sound, compared with what an earlier build
// recorded. A change that is meant to leave both alone (a refactoring, a
// speed-up) must keep every bit. The expected values change only when the
// sound or the state format is meant to change; then they are recorded again
// from the new build.

#include "HostRunner.h"
#include "TestAudio.h"
#include "dsp/CpuFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace tamberly::test;

namespace {

const std::string kRecorded = std::string(TAMBERLY_SOURCE_DIR) + "/tests/tools/recorded/";

// The render below: the demo clip with two parameters set.
const std::vector<std::string> kRenderParams = {"--param", "Feedback Reduction=100", "--param", "High-Pass=120"};
// The demo runs DE-BLEED, whose analysis on processors with AVX2 differs from
// the baseline path by rounding: each path has its own recorded sound.
constexpr std::uint64_t kDemoOutputHashBaseline = 0xe8b43d0ef8fe8c47ull;
constexpr std::uint64_t kDemoOutputHashAvx2 = 0xf45f943fa3a28d21ull;
constexpr std::uint64_t kRenderHash = 0xc7997aa022fa9d7cull;

// 64-bit FNV-1a, continued from `h`.
std::uint64_t fnv1a(const std::string& bytes, std::size_t from, std::size_t to, std::uint64_t h) {
    for (std::size_t i = from; i < to; ++i) {
        h ^= static_cast<unsigned char>(bytes[i]);
        h *= 0x100000001b3ull;
    }
    return h;
}

// The hash of a WAV file's samples: its data chunk alone, so that how the
// header is written does not count.
std::uint64_t wavHash(const std::string& file) {
    for (const auto& chunk : riffChunks(file))
        if (chunk.id == "data")
            return fnv1a(file, chunk.at, std::min(file.size(), chunk.at + chunk.size), 0xcbf29ce484222325ull);
    return 0;
}

TEST(RecordedOutput, FactoryPresetStateIsTheRecordedOne) {
    TempDir dir;
    HostRun load = runHost(dir, {"preset", "load", "Live vocals", "--state-out", dir / "live.state"});
    ASSERT_EQ(load.status, 0) << load.err;
    EXPECT_EQ(slurp(dir / "live.state"), slurp(kRecorded + "live-vocals.state"));
}

TEST(RecordedOutput, DemoAndARenderWithSetParametersGiveTheRecordedSoundAndState) {
    TempDir dir;
    HostRun demo = runHost(dir, {"demo", "--out-dir", dir / "demo"});
    ASSERT_EQ(demo.status, 0) << demo.err;
    EXPECT_EQ(wavHash(slurp(dir / "demo/demo-output.wav")),
              brackmoore::dsp::processorHasAvx2() ? kDemoOutputHashAvx2 : kDemoOutputHashBaseline);

    std::vector<std::string> args = {"render", dir / "demo/demo-input.wav", dir / "render.wav"};
    args.insert(args.end(), kRenderParams.begin(), kRenderParams.end());
    args.insert(args.end(), {"--state-out", dir / "render.state"});
    HostRun render = runHost(dir, args);
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(wavHash(slurp(dir / "render.wav")), kRenderHash);
    EXPECT_EQ(slurp(dir / "render.state"), slurp(kRecorded + "render-with-params.state"));
}

} // namespace
