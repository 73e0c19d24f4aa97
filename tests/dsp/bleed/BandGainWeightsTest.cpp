#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>

#include "BandGainBlobWriter.h"
#include "dsp/bleed/BandGainWeights.h"

namespace {

using namespace tamberly::test::bleed;
namespace io = brackmoore::dsp::bandgainio;
using io::Status;

constexpr std::size_t kOutputBiasOffset = 1318432;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A caller-style target: zeroed arrays, a floor preset the reader must not
// touch unless it succeeds.
std::unique_ptr<Weights> target() { return zeroWeights(-7.0f); }

Status readBlob(const std::string& bytes, Weights& w) {
    std::istringstream in(bytes, std::ios::binary);
    return io::read<1024, 128, 513, 128>(in, w);
}

TEST(BandGainWeights, StatusValuesAndTexts) {
    const struct {
        Status status;
        std::uint32_t value;
        const char* text;
    } cases[] = {
        {Status::ok, 0, "ok"},
        {Status::unreadable, 1, "stream could not be read"},
        {Status::badMagic, 2, "not a band-gain weight blob"},
        {Status::badVersion, 3, "unsupported blob version"},
        {Status::badDimensions, 4, "blob dimensions do not match the model"},
        {Status::truncated, 5, "blob ended before all coefficients were read"},
        {Status::nonFinite, 6, "blob contains a non-finite coefficient"},
        {Status::badFloor, 7, "blob's gain floor is not a finite cut below 0 dB"},
    };
    static_assert(sizeof(Status) == 4);
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<std::uint32_t>(c.status), c.value);
        EXPECT_EQ(io::describe(c.status), c.text);
    }
    EXPECT_EQ(io::describe(static_cast<Status>(8)), "unknown");
}

TEST(BandGainWeights, ValidFileFillsEveryArrayAndTheFloor) {
    const auto source = randomWeights(11);
    const std::string blob = makeBlob(BlobHeader{}, *source);
    ASSERT_EQ(blob.size(), kBlobBytes);

    for (const std::string& bytes : {blob, blob + std::string(100, '\x7f')}) {
        auto w = target();
        ASSERT_EQ(readBlob(bytes, *w), Status::ok);
        EXPECT_EQ(w->floorDb, -40.0f);
        // Every array arrives as written (floorDb aside, the records are equal).
        w->floorDb = source->floorDb;
        EXPECT_EQ(std::memcmp(w.get(), source.get(), sizeof(Weights)), 0);
    }
}

TEST(BandGainWeights, ReadsFromTheStreamsCurrentPosition) {
    const auto source = randomWeights(12);
    std::istringstream in("junk" + makeBlob(BlobHeader{}, *source), std::ios::binary);
    in.ignore(4);
    auto w = target();
    EXPECT_EQ((io::read<1024, 128, 513, 128>(in, *w)), Status::ok);
    EXPECT_EQ(w->inputWeights[0][0], source->inputWeights[0][0]);
}

TEST(BandGainWeights, NegativeSubnormalFloorIsAccepted) {
    BlobHeader h;
    h.floorDb = -std::numeric_limits<float>::denorm_min();
    auto w = target();
    EXPECT_EQ(readBlob(makeBlob(h, *zeroWeights()), *w), Status::ok);
    EXPECT_EQ(w->floorDb, h.floorDb);
}

TEST(BandGainWeights, EachFailureOnItsFixture) {
    const auto good = randomWeights(13);
    const std::string blob = makeBlob(BlobHeader{}, *good);
    auto withHeader = [&](std::function<void(BlobHeader&)> edit, bool arrays = true) {
        BlobHeader h;
        edit(h);
        return arrays ? makeBlob(h, *good) : headerBytes(h);
    };
    auto withNaNAt = [&](std::size_t offset) {
        std::string b = blob;
        std::memcpy(b.data() + offset, &kNaN, 4);
        return b;
    };
    const struct {
        const char* name;
        std::string bytes;
        Status expected;
    } cases[] = {
        {"empty", "", Status::unreadable},
        {"31 bytes", blob.substr(0, 31), Status::unreadable},
        {"magic", withHeader([](BlobHeader& h) { h.magic[3] = 'H'; }), Status::badMagic},
        {"version", withHeader([](BlobHeader& h) { h.version = 2; }), Status::badVersion},
        {"transform size", withHeader([](BlobHeader& h) { h.fftSize = 2048; }), Status::badDimensions},
        {"hop", withHeader([](BlobHeader& h) { h.hop = 256; }), Status::badDimensions},
        {"bins", withHeader([](BlobHeader& h) { h.bins = 512; }), Status::badDimensions},
        {"hidden", withHeader([](BlobHeader& h) { h.hidden = 64; }), Status::badDimensions},
        {"layers", withHeader([](BlobHeader& h) { h.layers = 3; }), Status::badDimensions},
        {"hop and size swapped", withHeader([](BlobHeader& h) { std::swap(h.fftSize, h.hop); }), Status::badDimensions},
        // The floor is tested before any array is read: header-only files.
        {"positive floor", withHeader([](BlobHeader& h) { h.floorDb = 3.0f; }, false), Status::badFloor},
        {"zero floor", withHeader([](BlobHeader& h) { h.floorDb = 0.0f; }, false), Status::badFloor},
        {"negative zero floor", withHeader([](BlobHeader& h) { h.floorDb = -0.0f; }, false), Status::badFloor},
        {"NaN floor", withHeader([](BlobHeader& h) { h.floorDb = kNaN; }, false), Status::badFloor},
        {"-inf floor", withHeader([](BlobHeader& h) { h.floorDb = -kInf; }, false), Status::badFloor},
        {"header only", withHeader([](BlobHeader&) {}, false), Status::truncated},
        {"ends inside the first array", blob.substr(0, 1000), Status::truncated},
        {"ends inside outputBias", blob.substr(0, kOutputBiasOffset + 2048), Status::truncated},
        {"one byte short", blob.substr(0, kBlobBytes - 1), Status::truncated},
        {"NaN in the last bias", withNaNAt(kBlobBytes - 4), Status::nonFinite},
        {"NaN in the first weight", withNaNAt(32), Status::nonFinite},
        // Order of the checks: the earlier step wins.
        {"magic before version", withHeader([](BlobHeader& h) { h.magic[0] = 'X', h.version = 9; }), Status::badMagic},
        {"version before dimensions", withHeader([](BlobHeader& h) { h.version = 0, h.bins = 1; }), Status::badVersion},
        {"dimensions before floor", withHeader([](BlobHeader& h) { h.layers = 1, h.floorDb = 1.0f; }),
         Status::badDimensions},
        {"truncation before finiteness", withNaNAt(32).substr(0, kBlobBytes - 1), Status::truncated},
    };
    for (const auto& c : cases) {
        auto w = target();
        EXPECT_EQ(readBlob(c.bytes, *w), c.expected) << c.name;
        EXPECT_EQ(w->floorDb, -7.0f) << c.name << ": the floor is only stored on success";
    }
}

TEST(BandGainWeights, InfinityAnywhereIsNonFinite) {
    auto w = randomWeights(14);
    w->gru2HiddenWeights[383][127] = -kInf;
    auto out = target();
    EXPECT_EQ(readBlob(makeBlob(BlobHeader{}, *w), *out), Status::nonFinite);
}

TEST(BandGainWeights, FieldWalkCoversTheFileInOrder) {
    auto w = zeroWeights();
    std::size_t total = 0;
    const float* expectedNext = nullptr;
    brackmoore::dsp::bandgainio::detail::forEachField(*w, [&](float* data, std::size_t count) {
        if (expectedNext != nullptr) {
            EXPECT_EQ(data, expectedNext);
        }
        expectedNext = data + count;
        total += count;
    });
    EXPECT_EQ(total * sizeof(float) + 32, kBlobBytes);
    EXPECT_EQ(expectedNext, &w->floorDb);
}

} // namespace
