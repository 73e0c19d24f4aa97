#include "log/DetectionLog.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace brackmoore::plugin {

namespace {

// Enough numbers for two processes that share an instance number and a
// second; past that the event is lost rather than a file overwritten.
constexpr int kNameAttempts = 1000;

// printf's %.4f, independent of the host's locale.
void appendFixed(std::string& out, double value) {
    char text[512];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    out.append(text, result.ec == std::errc{} ? result.ptr : text);
}

template <typename Integer>
void appendInteger(std::string& out, Integer value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

const char* kindName(DetectionLog::Event::Kind kind) {
    switch (kind) {
    case DetectionLog::Event::Kind::engaged: return "engaged";
    case DetectionLog::Event::Kind::released: return "released";
    case DetectionLog::Event::Kind::retuned: return "retuned";
    case DetectionLog::Event::Kind::status: return "status";
    }
    return "unknown";
}

std::string makeHeader() {
    std::string header = "block,transport,playhead_seconds,event,frequency_hz,notch_depth_db,reduction_db,"
                         "bleed_explained_db,notch_count,bleed_amount,feedback_amount,input_gain_db,output_gain_db,"
                         "ceiling_reduction_db,candidate_hz,prominence_db,growth_db,window_rms,frames,directionality,"
                         "loud,prominent,growing,isolated";
    for (int k = 0; k < 4; ++k) {
        header += ",notch" + std::to_string(k) + "_hz";
        header += ",notch" + std::to_string(k) + "_db";
    }
    header += ",dropped\n";
    return header;
}

} // namespace

DetectionLog::DetectionLog() : instance(instanceCounter().fetch_add(1, std::memory_order_relaxed)) {}

DetectionLog::~DetectionLog() { closeFile(); }

std::atomic<std::uint32_t>& DetectionLog::instanceCounter() {
    static std::atomic<std::uint32_t> counter{0};
    return counter;
}

std::time_t DetectionLog::currentTime() { return std::time(nullptr); }

const std::string& DetectionLog::csvHeader() {
    static const std::string header = makeHeader();
    return header;
}

std::string DetectionLog::csvRow(const Event& e) {
    std::string row;
    row.reserve(400);
    const auto fixed = [&](double v) {
        row += ',';
        appendFixed(row, v);
    };
    const auto flag = [&](bool v) { row += v ? ",1" : ",0"; };

    appendInteger(row, e.block);
    flag(e.transport);
    fixed(e.playheadSeconds);
    row += ',';
    row += kindName(e.kind);
    fixed(e.frequencyHz);
    fixed(e.notchDepthDb);
    fixed(e.reductionDb);
    fixed(e.bleedExplainedDb);
    row += ',';
    appendInteger(row, e.notchCount);
    fixed(e.bleedAmount);
    fixed(e.feedbackAmount);
    fixed(e.inputGainDb);
    fixed(e.outputGainDb);
    fixed(e.ceilingReductionDb);
    fixed(e.candidateHz);
    fixed(e.prominenceDb);
    fixed(e.growthDb);
    fixed(e.windowRms);
    row += ',';
    appendInteger(row, e.frames);
    fixed(e.directionality);
    flag(e.loud);
    flag(e.prominent);
    flag(e.growing);
    flag(e.isolated);
    for (int k = 0; k < 4; ++k) {
        fixed(e.notchHz[k]);
        fixed(e.notchDb[k]);
    }
    row += ',';
    appendInteger(row, e.dropped);
    row += '\n';
    return row;
}

void DetectionLog::drainTo(const fs::path& folder) {
    Event event;
    while (pop(event)) write(folder, event);
}

bool DetectionLog::writeText(const std::string& text) noexcept {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void DetectionLog::closeFile() noexcept {
    if (fd >= 0 && ::close(fd) != 0)
        failed = true;
    fd = -1;
}

bool DetectionLog::openNewFile(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return false;

    const std::time_t now = timeSource ? timeSource() : currentTime();
    std::tm local{};
    char stamp[32] = "00000000-000000";
    if (::localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);

    // Exclusive creation: another process (whose counters also start at 0)
    // may already own this name; then take the next number.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, "-i%u-%03zu.csv", static_cast<unsigned>(instance),
                      static_cast<std::size_t>(fileCounter));
        const fs::path path = folder / (std::string("sorvanic-") + stamp + suffix);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            currentPath = path;
            return true;
        }
        if (errno != EEXIST)
            return false;
        ++fileCounter;
    }
    return false;
}

void DetectionLog::write(const fs::path& folder, const Event& event) noexcept {
    try {
        if (fd < 0 || bytesInFile >= maxBytes) {
            if (fd >= 0) {
                closeFile();
                bytesInFile = 0;
            }
            // No per-user folder: nothing goes to the current folder.
            if (folder.empty() || !folder.is_absolute() || !openNewFile(folder)) {
                failed = true;
                return;
            }
            failed = !writeText(csvHeader());
            ++fileCounter;
            ownFiles.push_back(currentPath);
            retireOldestOwnFile();
        }
        // After a write error the file takes no more rows and stops growing,
        // so it is never rotated: the log stays silent for this instance.
        if (failed)
            return;
        if (!writeText(csvRow(event))) {
            failed = true;
            return;
        }
        const off_t position = ::lseek(fd, 0, SEEK_CUR);
        if (position >= 0)
            bytesInFile = static_cast<std::uint64_t>(position);
    } catch (...) {
        // The event is lost; nothing else changes.
    }
}

void DetectionLog::retireOldestOwnFile() noexcept {
    try {
        while (ownFiles.size() > maxFiles) {
            ::unlink(ownFiles.front().c_str());
            ownFiles.erase(ownFiles.begin());
        }
    } catch (...) {}
}

} // namespace brackmoore::plugin
