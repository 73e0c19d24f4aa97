#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/bleed/BandGainModel.h"
#include "dsp/bleed/BandGainWeights.h"

namespace {

using Model = brackmoore::dsp::BandGainModel<513, 128>;
using Weights = Model::Weights;
using Row = std::array<float, 513>;

const std::string kResource = std::string(TAMBERLY_SOURCE_DIR) + "/resources/band_gain_bin.bin";
const std::string kFixture = std::string(TAMBERLY_SOURCE_DIR) + "/tests/dsp/bleed/band_gain_parity.txt";

// Lines of 513 numbers: features of one step, then the training framework's cuts.
std::vector<std::vector<double>> readRows(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::vector<double> row;
        for (double v; s >> v;) row.push_back(v);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The shipped model gives the cuts the training framework gave for the same
// feature sequence, step after step from rest, on each vector path.
TEST(BandGainParity, ShippedModelMatchesTheTrainingFramework) {
    auto weights = std::make_unique<Weights>();
    std::ifstream file(kResource, std::ios::binary);
    ASSERT_TRUE(file.good()) << kResource;
    ASSERT_EQ((brackmoore::dsp::bandgainio::read<1024, 128, 513, 128>(file, *weights)),
              brackmoore::dsp::bandgainio::Status::ok);

    const auto rows = readRows(kFixture);
    ASSERT_GE(rows.size(), 2u);
    ASSERT_EQ(rows.size() % 2, 0u);
    for (const auto path : {brackmoore::dsp::VectorPath::baseline, brackmoore::dsp::VectorPath::avx2}) {
        if (path == brackmoore::dsp::VectorPath::avx2 && !brackmoore::dsp::processorHasAvx2())
            continue;
        auto model = std::make_unique<Model>();
        model->vectorPath = path;
        model->install(weights.get());
        double worst = 0.0, deepest = 0.0;
        for (std::size_t step = 0; step < rows.size() / 2; ++step) {
            const auto& f = rows[2 * step];
            const auto& expected = rows[2 * step + 1];
            ASSERT_EQ(f.size(), 513u);
            ASSERT_EQ(expected.size(), 513u);
            Row features{}, cuts{};
            for (std::size_t k = 0; k < 513; ++k) features[k] = static_cast<float>(f[k]);
            ASSERT_TRUE(model->step(features, cuts));
            for (std::size_t k = 0; k < 513; ++k) {
                worst = std::max(worst, std::fabs(cuts[k] - expected[k]));
                deepest = std::min(deepest, expected[k]);
            }
        }
        EXPECT_LE(worst, 1e-4) << "dB, path " << static_cast<int>(path);
        EXPECT_LT(deepest, -1.0) << "the fixture should exercise real cuts";
    }
}

} // namespace
