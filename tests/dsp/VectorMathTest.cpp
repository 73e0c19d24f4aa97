#include "dsp/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

#if BRACKMOORE_DSP_AVX2
namespace vm = brackmoore::dsp::vecmath;

enum class Fn { exp, log, tanh, sigmoid, sin, cos };

BRACKMOORE_AVX2_FMA void apply(Fn f, const float* in, float* out) {
    const __m256 x = _mm256_loadu_ps(in);
    __m256 y = _mm256_setzero_ps(), other = y;
    switch (f) {
    case Fn::exp: y = vm::exp(x); break;
    case Fn::log: y = vm::log(x); break;
    case Fn::tanh: y = vm::tanh(x); break;
    case Fn::sigmoid: y = vm::sigmoid(x); break;
    case Fn::sin: vm::sincos(x, y, other); break;
    case Fn::cos: vm::sincos(x, other, y); break;
    }
    _mm256_storeu_ps(out, y);
}

double reference(Fn f, double x) {
    switch (f) {
    case Fn::exp: return std::exp(x);
    case Fn::log: return std::log(x);
    case Fn::tanh: return std::tanh(x);
    case Fn::sigmoid: return 1.0 / (1.0 + std::exp(-x));
    case Fn::sin: return std::sin(x);
    case Fn::cos: return std::cos(x);
    }
    return 0.0;
}

struct Case {
    Fn fn;
    float lo, hi;
    double relative; // allowed error relative to max(|f(x)|, floor)
    double floor;
};

// Each function over the range the stages feed it, against double precision.
TEST(VectorMath, EachFunctionIsWithinAFewUlpOverItsRange) {
    if (!brackmoore::dsp::processorHasAvx2())
        GTEST_SKIP() << "no AVX2 on this machine";
    const Case cases[] = {
        {Fn::exp, -87.0f, 88.0f, 4e-7, 0.0},    {Fn::log, 1e-12f, 1e12f, 4e-7, 1e-3},
        {Fn::tanh, -12.0f, 12.0f, 4e-7, 1e-30}, {Fn::sigmoid, -80.0f, 80.0f, 6e-7, 1e-30},
        {Fn::sin, -200.0f, 200.0f, 3e-7, 1.0},  {Fn::cos, -200.0f, 200.0f, 3e-7, 1.0},
    };
    for (const Case& c : cases) {
        const int n = 80000;
        std::vector<float> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / (n - 1);
            x[i] = c.fn == Fn::log
                       ? static_cast<float>(std::exp(std::log(c.lo) + t * (std::log(c.hi) - std::log(c.lo))))
                       : static_cast<float>(c.lo + t * (c.hi - c.lo));
        }
        for (int i = 0; i < n; i += 8) apply(c.fn, &x[i], &y[i]);
        double worst = 0.0;
        for (int i = 0; i < n; ++i) {
            const double r = reference(c.fn, x[i]);
            const double err = std::fabs(y[i] - r) / std::max(std::fabs(r), c.floor);
            worst = std::max(worst, err);
        }
        EXPECT_LE(worst, c.relative) << "function " << static_cast<int>(c.fn);
    }
}

TEST(VectorMath, NanStaysNanAndLogOfZeroIsMinusInfinity) {
    if (!brackmoore::dsp::processorHasAvx2())
        GTEST_SKIP() << "no AVX2 on this machine";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float in[8] = {nan, nan, nan, nan, nan, nan, 0.0f, -1.0f};
    for (Fn f : {Fn::exp, Fn::log, Fn::tanh, Fn::sigmoid, Fn::sin, Fn::cos}) {
        float out[8];
        apply(f, in, out);
        EXPECT_TRUE(std::isnan(out[0])) << static_cast<int>(f);
    }
    float out[8];
    apply(Fn::log, in, out);
    EXPECT_EQ(out[6], -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(out[7]));
}
#endif

} // namespace
