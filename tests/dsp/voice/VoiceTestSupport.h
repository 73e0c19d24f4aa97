#pragma once
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

// Small helpers shared by the voice-stage tests.
namespace voicetest {

inline std::vector<float> sine(double hz, double amplitude, std::size_t n, double rate = 48000.0) {
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return out;
}

// Amplitude of the component at hz over a whole number of its periods near the end of x.
inline double amplitudeAt(const std::vector<float>& x, double hz, double rate = 48000.0, double seconds = 0.1) {
    const std::size_t n = static_cast<std::size_t>(std::round(seconds * rate));
    const std::size_t start = x.size() - n;
    double re = 0.0, im = 0.0;
    for (std::size_t i = start; i < x.size(); ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        re += x[i] * std::cos(phase);
        im += x[i] * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(n);
}

inline double dB(double linear) { return 20.0 * std::log10(linear); }

// Largest |x[n] - 2x[n-1] + x[n-2]|: a step or a click shows up here, a smooth signal does not.
inline double largestSecondDifference(const std::vector<float>& x, std::size_t from = 2) {
    double worst = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 2); i < x.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(x[i]) - 2.0 * x[i - 1] + x[i - 2]));
    return worst;
}

// An object built in storage pre-filled with a byte pattern, so that any
// padding byte left untouched by construction shows up in a memcmp.
template <class T>
class InDirtyStorage {
public:
    explicit InDirtyStorage(unsigned char fill) : storage_(new unsigned char[sizeof(T) + alignof(T)]) {
        void* p = storage_.get();
        std::size_t space = sizeof(T) + alignof(T);
        p = std::align(alignof(T), sizeof(T), p, space);
        std::memset(p, fill, sizeof(T));
        object_ = new (p) T; // default-initialised: padding keeps the fill
    }
    ~InDirtyStorage() { object_->~T(); }
    InDirtyStorage(const InDirtyStorage&) = delete;
    InDirtyStorage& operator=(const InDirtyStorage&) = delete;
    T& operator*() { return *object_; }
    T* operator->() { return object_; }

private:
    std::unique_ptr<unsigned char[]> storage_;
    T* object_ = nullptr;
};

template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

} // namespace voicetest
