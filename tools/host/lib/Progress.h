#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tamberly::host {

// Render progress on a stream (stderr): percentage, speed as a multiple of
// real time and the time left, at most once a second. On a terminal one line
// is rewritten in place; elsewhere each report is a line of its own.
class ProgressMeter {
public:
    ProgressMeter(std::FILE* out, bool terminal, double sampleRate);
    // `total` is the input's length in frames, 0 when not known.
    void update(std::uint64_t done, std::uint64_t total);
    // The closing line, printed when a report was printed (or always when forced).
    void finish(std::uint64_t done, bool force);

    // "0:42", "1:02:03", from seconds.
    static std::string clock(double seconds);

private:
    std::string line(std::uint64_t done, std::uint64_t total, double elapsed) const;

    std::FILE* out_;
    bool terminal_;
    double sampleRate_;
    std::chrono::steady_clock::time_point start_, last_;
    bool printed_ = false;
};

} // namespace tamberly::host
