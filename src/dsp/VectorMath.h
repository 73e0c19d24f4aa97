#pragma once
#include "dsp/CpuFeatures.h"

#if BRACKMOORE_DSP_AVX2
#include <immintrin.h>

// Eight-lane exp, log, tanh, sigmoid, sine and cosine for the AVX2 paths.
// Each is within a few units in the last place of the C library's float
// function over the ranges the stages use; NaN stays NaN. Callers compile
// them only inside functions that carry the same target attribute.
namespace brackmoore::dsp::vecmath {

#define BRACKMOORE_AVX2_FMA __attribute__((target("avx2,fma")))

BRACKMOORE_AVX2_FMA inline __m256 splat(float x) noexcept { return _mm256_set1_ps(x); }

// min/max with the argument order that returns x when x is NaN.
BRACKMOORE_AVX2_FMA inline __m256 clampKeepNan(__m256 x, float lo, float hi) noexcept {
    return _mm256_max_ps(splat(lo), _mm256_min_ps(splat(hi), x));
}

// e^x: x = n ln 2 + r with |r| <= ln 2 / 2, a degree-6 polynomial in r, then 2^n.
BRACKMOORE_AVX2_FMA inline __m256 exp(__m256 x) noexcept {
    x = clampKeepNan(x, -87.0f, 88.0f);
    const __m256 n =
        _mm256_round_ps(_mm256_mul_ps(x, splat(1.44269504088896341f)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = _mm256_fnmadd_ps(n, splat(0.693359375f), x);
    r = _mm256_fnmadd_ps(n, splat(-2.12194440e-4f), r);
    __m256 p = splat(1.9875691500e-4f);
    p = _mm256_fmadd_ps(p, r, splat(1.3981999507e-3f));
    p = _mm256_fmadd_ps(p, r, splat(8.3334519073e-3f));
    p = _mm256_fmadd_ps(p, r, splat(4.1665795894e-2f));
    p = _mm256_fmadd_ps(p, r, splat(1.6666665459e-1f));
    p = _mm256_fmadd_ps(p, r, splat(5.0000001201e-1f));
    const __m256 r2 = _mm256_mul_ps(r, r);
    p = _mm256_fmadd_ps(p, r2, _mm256_add_ps(r, splat(1.0f)));
    // n lies in [-126, 127] after the clamp, so 2^n is a normal float.
    const __m256i e = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(p, _mm256_castsi256_ps(e));
}

// ln x for positive normal x (zero gives -inf, negative NaN): x = m 2^e with
// m in [sqrt(1/2), sqrt(2)), a degree-9 polynomial in m - 1.
BRACKMOORE_AVX2_FMA inline __m256 log(__m256 x) noexcept {
    const __m256 invalid = _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_NGT_UQ); // x <= 0 or NaN
    const __m256 zero = _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_EQ_OQ);
    const __m256i bits = _mm256_castps_si256(x);
    __m256i exponent = _mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(126));
    __m256 m = _mm256_castsi256_ps(
        _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x007FFFFF)), _mm256_set1_epi32(0x3F000000)));
    // m in [0.5, 1): below sqrt(1/2) use 2m and one less in the exponent.
    const __m256 small = _mm256_cmp_ps(m, splat(0.707106781186547524f), _CMP_LT_OQ);
    exponent = _mm256_sub_epi32(exponent, _mm256_and_si256(_mm256_castps_si256(small), _mm256_set1_epi32(1)));
    const __m256 e = _mm256_cvtepi32_ps(exponent);
    const __m256 t = _mm256_sub_ps(_mm256_add_ps(m, _mm256_and_ps(small, m)), splat(1.0f));
    __m256 p = splat(7.0376836292e-2f);
    p = _mm256_fmadd_ps(p, t, splat(-1.1514610310e-1f));
    p = _mm256_fmadd_ps(p, t, splat(1.1676998740e-1f));
    p = _mm256_fmadd_ps(p, t, splat(-1.2420140846e-1f));
    p = _mm256_fmadd_ps(p, t, splat(1.4249322787e-1f));
    p = _mm256_fmadd_ps(p, t, splat(-1.6668057665e-1f));
    p = _mm256_fmadd_ps(p, t, splat(2.0000714765e-1f));
    p = _mm256_fmadd_ps(p, t, splat(-2.4999993993e-1f));
    p = _mm256_fmadd_ps(p, t, splat(3.3333331174e-1f));
    const __m256 t2 = _mm256_mul_ps(t, t);
    __m256 y = _mm256_mul_ps(_mm256_mul_ps(p, t), t2);
    y = _mm256_fmadd_ps(e, splat(-2.12194440e-4f), y);
    y = _mm256_fnmadd_ps(t2, splat(0.5f), y);
    __m256 result = _mm256_add_ps(t, y);
    result = _mm256_fmadd_ps(e, splat(0.693359375f), result);
    result = _mm256_or_ps(result, invalid); // all bits set: NaN
    return _mm256_blendv_ps(result, splat(-__builtin_inff()), zero);
}

// tanh: an odd polynomial below 0.625, 1 - 2 / (e^(2|x|) + 1) above, sign restored.
BRACKMOORE_AVX2_FMA inline __m256 tanh(__m256 x) noexcept {
    const __m256 signMask = splat(-0.0f);
    const __m256 ax = _mm256_andnot_ps(signMask, x);
    const __m256 x2 = _mm256_mul_ps(x, x);
    __m256 p = splat(-5.70498872745e-3f);
    p = _mm256_fmadd_ps(p, x2, splat(2.06390887954e-2f));
    p = _mm256_fmadd_ps(p, x2, splat(-5.37397155531e-2f));
    p = _mm256_fmadd_ps(p, x2, splat(1.33314422036e-1f));
    p = _mm256_fmadd_ps(p, x2, splat(-3.33332819422e-1f));
    const __m256 near = _mm256_fmadd_ps(_mm256_mul_ps(p, x2), x, x);
    const __m256 e = exp(_mm256_mul_ps(splat(2.0f), _mm256_min_ps(splat(44.0f), ax)));
    __m256 far = _mm256_sub_ps(splat(1.0f), _mm256_div_ps(splat(2.0f), _mm256_add_ps(e, splat(1.0f))));
    far = _mm256_or_ps(far, _mm256_and_ps(signMask, x));
    const __m256 useNear = _mm256_cmp_ps(ax, splat(0.625f), _CMP_LT_OQ);
    const __m256 r = _mm256_blendv_ps(far, near, useNear);
    const __m256 nan = _mm256_cmp_ps(x, x, _CMP_UNORD_Q);
    return _mm256_blendv_ps(r, x, nan);
}

// 1 / (1 + e^-a).
BRACKMOORE_AVX2_FMA inline __m256 sigmoid(__m256 a) noexcept {
    const __m256 e = exp(_mm256_sub_ps(_mm256_setzero_ps(), a));
    return _mm256_div_ps(splat(1.0f), _mm256_add_ps(splat(1.0f), e));
}

// sin x and cos x for |x| up to a few thousand: reduced by pi/4 in three
// parts, polynomials on [-pi/4, pi/4], octant picks which and its sign.
BRACKMOORE_AVX2_FMA inline void sincos(__m256 x, __m256& s, __m256& c) noexcept {
    const __m256 signMask = splat(-0.0f);
    const __m256 ax = _mm256_andnot_ps(signMask, x);
    __m256i j = _mm256_cvttps_epi32(_mm256_mul_ps(ax, splat(1.27323954473516f)));
    j = _mm256_and_si256(_mm256_add_epi32(j, _mm256_set1_epi32(1)), _mm256_set1_epi32(~1));
    const __m256 y = _mm256_cvtepi32_ps(j);
    __m256 r = _mm256_fnmadd_ps(y, splat(0.78515625f), ax);
    r = _mm256_fnmadd_ps(y, splat(2.4187564849853515625e-4f), r);
    r = _mm256_fnmadd_ps(y, splat(3.77489497744594108e-8f), r);
    const __m256 z = _mm256_mul_ps(r, r);

    __m256 ps = splat(-1.9515295891e-4f);
    ps = _mm256_fmadd_ps(ps, z, splat(8.3321608736e-3f));
    ps = _mm256_fmadd_ps(ps, z, splat(-1.6666654611e-1f));
    const __m256 sinPoly = _mm256_fmadd_ps(_mm256_mul_ps(ps, z), r, r);
    __m256 pc = splat(2.443315711809948e-5f);
    pc = _mm256_fmadd_ps(pc, z, splat(-1.388731625493765e-3f));
    pc = _mm256_fmadd_ps(pc, z, splat(4.166664568298827e-2f));
    __m256 cosPoly = _mm256_mul_ps(_mm256_mul_ps(pc, z), z);
    cosPoly = _mm256_fnmadd_ps(z, splat(0.5f), cosPoly);
    cosPoly = _mm256_add_ps(cosPoly, splat(1.0f));

    // Octants 2 and 6 (j & 2) swap the polynomials.
    const __m256 swap =
        _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(j, _mm256_set1_epi32(2)), _mm256_set1_epi32(2)));
    __m256 sv = _mm256_blendv_ps(sinPoly, cosPoly, swap);
    __m256 cv = _mm256_blendv_ps(cosPoly, sinPoly, swap);
    // sin: negative for octants 4..7, and for negative x; cos: negative for octants 2..5.
    const __m256 sinSign =
        _mm256_xor_ps(_mm256_castsi256_ps(_mm256_slli_epi32(_mm256_and_si256(j, _mm256_set1_epi32(4)), 29)),
                      _mm256_and_ps(x, signMask));
    const __m256 cosSign = _mm256_castsi256_ps(
        _mm256_slli_epi32(_mm256_and_si256(_mm256_add_epi32(j, _mm256_set1_epi32(2)), _mm256_set1_epi32(4)), 29));
    s = _mm256_xor_ps(sv, sinSign);
    c = _mm256_xor_ps(cv, cosSign);
    const __m256 nan = _mm256_cmp_ps(x, x, _CMP_UNORD_Q);
    s = _mm256_blendv_ps(s, x, nan);
    c = _mm256_blendv_ps(c, x, nan);
}

} // namespace brackmoore::dsp::vecmath
#endif
