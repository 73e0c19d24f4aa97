#pragma once
#include <cmath>

// Decibel and gain conversions shared by every stage. Each function is one
// fixed expression: types, constants and order of operations are part of the
// contract, since rendered audio must not change by a bit when a stage moves
// to them. Inputs are taken as they are (no floor, no clamp): callers floor
// or clamp where they need to. Safe on the audio thread.
namespace brackmoore::dsp {

// Amplitude gain of a level: 10^(dB / 20).
inline float dbToGain(float db) noexcept { return std::pow(10.0f, db / 20.0f); }

// Level of an amplitude gain: 20 log10(gain).
inline float gainToDb(float gain) noexcept { return 20.0f * std::log10(gain); }

// Power ratio of a level: 10^(dB / 10).
inline float dbToPower(float db) noexcept { return std::pow(10.0f, db / 10.0f); }

// Level of a power ratio: 10 log10(power).
inline float powerToDb(float power) noexcept { return 10.0f * std::log10(power); }

// Square root of the amplitude gain, 10^(dB / 40): the A of a peaking filter.
inline float dbToRootGain(float db) noexcept { return std::pow(10.0f, db / 40.0f); }

// The same conversions through the natural exp and log, which the C library
// computes much faster than pow and log10; the results differ in the last bits.

// e^(dB x ln(10) / 20).
inline float dbToGainFast(float db) noexcept { return std::exp(db * 0.115129255f); }

// 20 / ln(10) x ln(gain).
inline float gainToDbFast(float gain) noexcept { return 8.685889638f * std::log(gain); }

// 10 / ln(10) x ln(power).
inline float powerToDbFast(float power) noexcept { return 4.3429448f * std::log(power); }

// Parameter values arrive in double: the exponential is taken in double and
// rounded to float once.
inline float dbToGainDouble(double db) noexcept { return static_cast<float>(std::exp(db * 0.1151292546497)); }

// A double passed to a float conversion would be rounded first and silently
// change the arithmetic: pick the float or the double form explicitly.
float dbToGain(double) = delete;
float gainToDb(double) = delete;
float dbToPower(double) = delete;
float powerToDb(double) = delete;
float dbToRootGain(double) = delete;
float dbToGainFast(double) = delete;
float gainToDbFast(double) = delete;
float powerToDbFast(double) = delete;

} // namespace brackmoore::dsp
