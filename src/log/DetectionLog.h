#pragma once
// The diagnostic log of the feedback detector: events are pushed on the
// audio thread into a fixed single-producer/single-consumer ring and written
// on the main thread as rows of rotating CSV files.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace brackmoore::plugin {

class DetectionLog {
public:
    // One detection event: one CSV row.
    struct Event {
        enum class Kind : std::uint8_t { engaged = 0, released = 1, retuned = 2, status = 3 };

        double playheadSeconds = 0;
        std::uint64_t block = 0;
        bool transport = false;
        float frequencyHz = 0;
        float notchDepthDb = 0;
        float reductionDb = 0;
        float bleedExplainedDb = 0;
        std::int32_t notchCount = 0;
        Kind kind = Kind::status;
        float bleedAmount = 0;
        float feedbackAmount = 0;
        float inputGainDb = 0;
        float outputGainDb = 0;
        float ceilingReductionDb = 0;
        float candidateHz = 0;
        float prominenceDb = 0;
        float growthDb = 0;
        float windowRms = 0;
        float directionality = 0;
        std::int32_t frames = 0;
        bool loud = false;
        bool prominent = false;
        bool growing = false;
        bool isolated = false;
        float notchHz[4] = {};
        float notchDb[4] = {};
        std::uint64_t dropped = 0;
    };

    static constexpr std::size_t kRingSize = 512; // holds at most 511 events
    static constexpr std::uint64_t kDefaultMaxBytes = 16u * 1024u * 1024u;
    static constexpr std::uint64_t kDefaultMaxFiles = 4;

    DetectionLog();
    ~DetectionLog();
    DetectionLog(const DetectionLog&) = delete;
    DetectionLog& operator=(const DetectionLog&) = delete;

    // Audio thread only: stores the event, or counts it as dropped when the
    // ring is full. Never blocks or allocates.
    bool push(const Event& event) noexcept {
        const std::size_t at = head.load(std::memory_order_relaxed);
        const std::size_t next = (at + 1) % kRingSize;
        if (next == tail.load(std::memory_order_acquire)) {
            droppedEvents.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        ring[at] = event;
        head.store(next, std::memory_order_release);
        return true;
    }

    // Audio thread: events lost to a full ring so far.
    std::uint64_t droppedCount() const noexcept { return droppedEvents.load(std::memory_order_relaxed); }

    // Main thread only: takes the oldest event, if any.
    bool pop(Event& event) noexcept {
        const std::size_t at = tail.load(std::memory_order_relaxed);
        if (at == head.load(std::memory_order_acquire))
            return false;
        event = ring[at];
        tail.store((at + 1) % kRingSize, std::memory_order_release);
        return true;
    }

    // Main thread: writes every queued event (including ones pushed while it
    // runs) to folder. The idle poll calls this while logging is on.
    void drainTo(const std::filesystem::path& folder);

    // Main thread: appends one row, opening, rotating and retiring files as
    // needed. An empty or relative folder writes nothing. Never throws.
    void write(const std::filesystem::path& folder, const Event& event) noexcept;

    // Deletes this writer's oldest files while it owns more than maxFiles.
    void retireOldestOwnFile() noexcept;

    // The process-wide counter from which each log draws its number.
    static std::atomic<std::uint32_t>& instanceCounter();

    // The CSV text: the header line and one row, each ending in '\n'.
    static const std::string& csvHeader();
    static std::string csvRow(const Event& event);

    std::uint32_t instanceNumber() const { return instance; }
    const std::vector<std::filesystem::path>& files() const { return ownFiles; }
    const std::filesystem::path& currentFile() const { return currentPath; }
    std::uint64_t bytesWritten() const { return bytesInFile; }
    std::uint64_t filesOpened() const { return fileCounter; }

    // Rotation limits; settable so tests need not write 16 MiB.
    std::uint64_t maxBytes = kDefaultMaxBytes;
    std::uint64_t maxFiles = kDefaultMaxFiles;
    // The clock that stamps new file names (local time at opening).
    std::time_t (*timeSource)() = &currentTime;

private:
    static std::time_t currentTime();
    bool openNewFile(const std::filesystem::path& folder);
    bool writeText(const std::string& text) noexcept;
    void closeFile() noexcept;

    std::array<Event, kRingSize> ring{};
    alignas(64) std::atomic<std::size_t> head{0};
    alignas(64) std::atomic<std::size_t> tail{0};
    alignas(64) std::atomic<std::uint64_t> droppedEvents{0};
    std::uint32_t instance = 0;
    std::vector<std::filesystem::path> ownFiles;
    std::uint64_t bytesInFile = 0;
    std::uint64_t fileCounter = 0;
    int fd = -1;         // the current file, -1 when none is open
    bool failed = false; // a write failed: the file takes no more rows
    std::filesystem::path currentPath;
};

} // namespace brackmoore::plugin
