#include "Progress.h"

#include <algorithm>
#include <cmath>

namespace tamberly::host {

using Clock = std::chrono::steady_clock;

ProgressMeter::ProgressMeter(std::FILE* out, bool terminal, double sampleRate)
    : out_(out), terminal_(terminal), sampleRate_(sampleRate), start_(Clock::now()), last_(start_) {}

std::string ProgressMeter::clock(double seconds) {
    const long long s = std::llround(std::max(0.0, seconds));
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    return buf;
}

std::string ProgressMeter::line(std::uint64_t done, std::uint64_t total, double elapsed) const {
    const double audio = static_cast<double>(done) / sampleRate_;
    const double speed = elapsed > 0.0 ? audio / elapsed : 0.0;
    char buf[160];
    if (total > 0) {
        const double left =
            speed > 0.0 ? static_cast<double>(total - std::min(done, total)) / sampleRate_ / speed : 0.0;
        std::snprintf(buf, sizeof buf, "rendering %3d%%  %.1fx real time  %s left",
                      static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total)), speed,
                      clock(left).c_str());
    } else {
        std::snprintf(buf, sizeof buf, "rendering %s of audio  %.1fx real time", clock(audio).c_str(), speed);
    }
    return buf;
}

void ProgressMeter::update(std::uint64_t done, std::uint64_t total) {
    const auto now = Clock::now();
    if (now - last_ < std::chrono::seconds(1))
        return;
    last_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const std::string text = line(done, total, elapsed);
    if (terminal_)
        std::fprintf(out_, "\r%s\033[K", text.c_str());
    else
        std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
    printed_ = true;
}

void ProgressMeter::finish(std::uint64_t done, bool force) {
    if (!printed_ && !force)
        return;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    const double audio = static_cast<double>(done) / sampleRate_;
    std::fprintf(out_, "%srendered %s of audio in %.1f s (%.1fx real time)\n", terminal_ && printed_ ? "\r\033[K" : "",
                 clock(audio).c_str(), elapsed, elapsed > 0.0 ? audio / elapsed : 0.0);
    std::fflush(out_);
}

} // namespace tamberly::host
