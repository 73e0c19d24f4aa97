#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <numbers>
#include <vector>

#include "dsp/voice/Butterworth.h"
#include "dsp/voice/FilterSlopes.h"

using namespace brackmoore::dsp;

namespace {

double magnitudeDb(const ButterworthDesign& d, double hz, double rate) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
    std::complex<double> h = 1.0;
    for (int i = 0; i < d.count; ++i) {
        const auto& s = d.sections[static_cast<std::size_t>(i)];
        h *= (s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 + s.a1 * z1 + s.a2 * z1 * z1);
    }
    return 20.0 * std::log10(std::abs(h));
}

// Q of a normalised second-order section: a2 = (1 - alpha) / (1 + alpha), alpha = sin w / (2Q).
double sectionQ(const ButterworthCoefficients& s, double w) {
    const double alpha = (1.0 - s.a2) / (1.0 + s.a2);
    return std::sin(w) / (2.0 * alpha);
}

} // namespace

TEST(FilterSlopes, TableAndSnapping) {
    EXPECT_EQ(std::vector<int>(std::begin(kFilterSlopes), std::end(kFilterSlopes)),
              (std::vector<int>{6, 12, 18, 24, 36, 48}));
    const struct {
        int in, out;
    } cases[] = {{-5, 6},  {0, 6},   {6, 6},   {7, 12},  {12, 12}, {13, 18},
                 {18, 18}, {19, 24}, {25, 36}, {36, 36}, {37, 48}, {100, 48}};
    for (const auto& c : cases) EXPECT_EQ(snapFilterSlope(c.in), c.out) << c.in;
}

TEST(Butterworth, SectionsComeInRisingQ) {
    const double rate = 48000.0, fc = 1000.0, w = 2.0 * std::numbers::pi * fc / rate;
    const struct {
        int slope;
        bool firstOrder;
        std::vector<double> q;
    } cases[] = {
        {0, true, {}}, // below the table: first order
        {6, true, {}},
        {12, false, {0.70711}},
        {13, true, {1.0}}, // snaps to 18
        {18, true, {1.0}},
        {24, false, {0.54120, 1.30656}},
        {36, false, {0.51764, 0.70711, 1.93185}},
        {48, false, {0.50980, 0.60134, 0.89998, 2.56292}},
        {100, false, {0.50980, 0.60134, 0.89998, 2.56292}},
    };
    for (bool highPass : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "slope " << c.slope << (highPass ? " high" : " low"));
            const ButterworthDesign d = butterworth(highPass, fc, c.slope, rate);
            const std::size_t first = c.firstOrder ? 1 : 0;
            ASSERT_EQ(static_cast<std::size_t>(d.count), first + c.q.size());
            if (c.firstOrder) {
                EXPECT_EQ(d.sections[0].b2, 0.0);
                EXPECT_EQ(d.sections[0].a2, 0.0);
            }
            for (std::size_t k = 0; k < c.q.size(); ++k) EXPECT_NEAR(sectionQ(d.sections[first + k], w), c.q[k], 5e-5);
            for (std::size_t k = static_cast<std::size_t>(d.count); k < 4; ++k) {
                EXPECT_EQ(d.sections[k].b0, 1.0);
                EXPECT_EQ(d.sections[k].b1, 0.0);
                EXPECT_EQ(d.sections[k].b2, 0.0);
                EXPECT_EQ(d.sections[k].a1, 0.0);
                EXPECT_EQ(d.sections[k].a2, 0.0);
            }
        }
    }
}

TEST(Butterworth, MinusThreeDbAtCutoffAndNominalSlopeBeyond) {
    const double rate = 48000.0;
    for (int slope : kFilterSlopes) {
        for (bool highPass : {true, false}) {
            for (double fc : {100.0, 1000.0, 4000.0}) {
                SCOPED_TRACE(testing::Message() << slope << " dB/oct " << (highPass ? "high" : "low") << " at " << fc);
                const ButterworthDesign d = butterworth(highPass, fc, slope, rate);
                EXPECT_NEAR(magnitudeDb(d, fc, rate), -3.0103, 0.005);
                // Passband flat; from an octave past the cutoff at least the nominal attenuation,
                // and further out the nominal rate per octave.
                const double pass = highPass ? std::min(fc * 8.0, 20000.0) : fc / 8.0;
                EXPECT_NEAR(magnitudeDb(d, pass, rate), 0.0, 0.1);
                const double oneOctave = highPass ? fc / 2.0 : fc * 2.0;
                EXPECT_LT(magnitudeDb(d, oneOctave, rate), -slope);
                if (highPass || fc <= 1000.0) {
                    const double two = highPass ? fc / 4.0 : fc * 4.0;
                    const double three = highPass ? fc / 8.0 : fc * 8.0;
                    const double perOctave = magnitudeDb(d, two, rate) - magnitudeDb(d, three, rate);
                    EXPECT_GT(perOctave, slope - 0.3);
                    // The bilinear transform only ever steepens the low-pass towards Nyquist.
                    EXPECT_LT(perOctave, slope + (highPass ? 0.3 : 0.15 * slope));
                }
            }
        }
    }
}
