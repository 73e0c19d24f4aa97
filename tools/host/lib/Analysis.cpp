#include "Analysis.h"

#include <algorithm>
#include <cmath>

namespace tamberly::host {

static double toDb(double linear) { return linear > 1e-10 ? 20.0 * std::log10(linear) : -200.0; }

namespace {

// A band-pass biquad with 0 dB at its centre.
struct BandPass {
    double b0 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, z1 = 0.0, z2 = 0.0;

    BandPass(double hz, double q, double sampleRate) {
        const double w = 2.0 * 3.14159265358979323846 * hz / sampleRate;
        const double alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos(w) / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double operator()(double x) {
        const double y = b0 * x + z1;
        z1 = -a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

} // namespace

Level measureLevel(const Audio& audio) {
    double peak = 0.0, sum = 0.0;
    std::size_t count = 0;
    for (const auto& ch : audio.channels) {
        for (float s : ch) {
            peak = std::max(peak, static_cast<double>(std::abs(s)));
            sum += static_cast<double>(s) * s;
        }
        count += ch.size();
    }
    Level level;
    level.peakDb = toDb(peak);
    level.rmsDb = count ? toDb(std::sqrt(sum / static_cast<double>(count))) : -200.0;
    return level;
}

double bandLevelDb(const Audio& audio, double hz, double q, double fromS, double toS) {
    const auto from = static_cast<std::size_t>(std::max(0.0, fromS * audio.sampleRate));
    const auto to = std::min(audio.frames(), static_cast<std::size_t>(std::max(0.0, toS * audio.sampleRate)));
    double sum = 0.0;
    std::size_t count = 0;
    for (const auto& ch : audio.channels) {
        BandPass band(hz, q, audio.sampleRate);
        for (std::size_t i = 0; i < to; ++i) {
            const double y = band(ch[i]);
            if (i >= from) {
                sum += y * y;
                ++count;
            }
        }
    }
    return count ? toDb(std::sqrt(sum / static_cast<double>(count))) : -200.0;
}

std::vector<double> bandLevelsDb(const Audio& audio, double hz, double q, double windowS) {
    const auto window = static_cast<std::size_t>(std::max(0.0, windowS * audio.sampleRate));
    if (window == 0 || audio.channels.empty())
        return {};
    std::vector<double> sums(audio.frames() / window, 0.0);
    for (const auto& ch : audio.channels) {
        BandPass band(hz, q, audio.sampleRate);
        double sum = 0.0;
        for (std::size_t i = 0; i < sums.size() * window; ++i) {
            const double y = band(ch[i]);
            sum += y * y;
            if ((i + 1) % window == 0) {
                sums[i / window] += sum;
                sum = 0.0;
            }
        }
    }
    const double count = static_cast<double>(window * audio.channels.size());
    std::vector<double> levels;
    levels.reserve(sums.size());
    for (double s : sums) levels.push_back(10.0 * std::log10(std::max(s / count, 1e-20)));
    return levels;
}

} // namespace tamberly::host
