#include "log/DetectionLog.h"

#include "presets/TestFolder.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <thread>

#include <sys/resource.h>

namespace fs = std::filesystem;
using brackmoore::plugin::DetectionLog;
using Event = DetectionLog::Event;
using tamberly::test::TestFolder;

namespace {

const std::string kHeader =
    "block,transport,playhead_seconds,event,frequency_hz,notch_depth_db,reduction_db,"
    "bleed_explained_db,notch_count,bleed_amount,feedback_amount,input_gain_db,output_gain_db,"
    "ceiling_reduction_db,candidate_hz,prominence_db,growth_db,window_rms,frames,directionality,"
    "loud,prominent,growing,isolated,notch0_hz,notch0_db,notch1_hz,notch1_db,notch2_hz,notch2_db,"
    "notch3_hz,notch3_db,dropped\n";

Event knownEvent() {
    Event e;
    e.block = 42;
    e.transport = true;
    e.playheadSeconds = 1.23456;
    e.kind = Event::Kind::engaged;
    e.frequencyHz = 1000.5f;
    e.notchDepthDb = 12.25f;
    e.reductionDb = -0.0f;
    e.bleedExplainedDb = 0;
    e.notchCount = 2;
    e.bleedAmount = 0.26f;
    e.feedbackAmount = 0.406f;
    e.inputGainDb = -96;
    e.outputGainDb = 3.5f;
    e.ceilingReductionDb = -1.5f;
    e.candidateHz = 1000.25f;
    e.prominenceDb = 60;
    e.growthDb = -0.00004f;
    e.windowRms = 0.125f;
    e.frames = -1;
    e.directionality = 1;
    e.loud = true;
    e.growing = true;
    e.notchHz[0] = 1000.5f;
    e.notchDb[0] = 12.25f;
    e.notchHz[1] = 2000;
    e.notchDb[1] = 3;
    e.dropped = 7;
    return e;
}

const std::string kKnownRow = "42,1,1.2346,engaged,1000.5000,12.2500,-0.0000,0.0000,2,0.2600,0.4060,-96.0000,3.5000,"
                              "-1.5000,1000.2500,60.0000,-0.0000,0.1250,-1,1.0000,1,0,1,0,1000.5000,12.2500,2000.0000,"
                              "3.0000,0.0000,0.0000,0.0000,0.0000,7\n";

std::time_t fixedTime() {
    return 1746194587; // 2025-05-02 14:03:07 UTC
}

class LogFiles : public testing::Test {
protected:
    LogFiles() : tz("TZ", "UTC") {
        tzset();
        log.timeSource = &fixedTime;
    }
    ~LogFiles() override { tzset(); }

    fs::path logs() const { return folder.data() / "Tamberly" / "logs"; }
    std::string nameFor(std::uint64_t counter) const {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "-%03llu.csv", static_cast<unsigned long long>(counter));
        return "sorvanic-20250502-140307-i" + std::to_string(log.instanceNumber()) + suffix;
    }
    std::vector<std::string> namesOnDisk() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(logs(), ec)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TestFolder folder;
    tamberly::test::ScopedEnv tz;
    DetectionLog log;
};

std::size_t countColumns(const std::string& line) {
    return static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1;
}

TEST_F(LogFiles, WritesTheHeaderThenOneRowPerEvent) {
    log.write(logs(), knownEvent());
    ASSERT_EQ(log.currentFile(), logs() / nameFor(0));
    EXPECT_EQ(tamberly::test::readAll(log.currentFile()), kHeader + kKnownRow);
    EXPECT_EQ(countColumns(kHeader), 33u);
    EXPECT_EQ(countColumns(kKnownRow), 33u);
    EXPECT_EQ(log.bytesWritten(), kHeader.size() + kKnownRow.size());
}

TEST_F(LogFiles, EventKindsAndNonFiniteValues) {
    Event status;
    Event odd;
    odd.kind = static_cast<Event::Kind>(7);
    odd.candidateHz = std::numeric_limits<float>::infinity();
    odd.growthDb = -std::numeric_limits<float>::infinity();
    const std::string statusRow = DetectionLog::csvRow(status);
    const std::string oddRow = DetectionLog::csvRow(odd);
    EXPECT_EQ(statusRow.substr(0, 20), "0,0,0.0000,status,0.");
    EXPECT_EQ(oddRow.substr(0, 20), "0,0,0.0000,unknown,0");
    EXPECT_NE(oddRow.find(",inf,"), std::string::npos);
    EXPECT_NE(oddRow.find(",-inf,"), std::string::npos);
    EXPECT_EQ(countColumns(oddRow), 33u);
}

TEST_F(LogFiles, NeverOpensAnExistingFile) {
    tamberly::test::writeAll(logs() / nameFor(0), "another process's log\n");
    log.write(logs(), knownEvent());
    EXPECT_EQ(log.currentFile(), logs() / nameFor(1));
    EXPECT_EQ(tamberly::test::readAll(logs() / nameFor(0)), "another process's log\n");
    EXPECT_EQ(tamberly::test::readAll(logs() / nameFor(1)), kHeader + kKnownRow);
    EXPECT_EQ(log.filesOpened(), 2u);
}

struct RotationCase {
    std::int64_t maxBytesOverOneRow; // limit = header + one row + this
    std::uint64_t maxFiles;
    int events;
    std::vector<std::uint64_t> keptCounters;
    std::size_t rowsInNewest;
};

class Rotation : public LogFiles, public testing::WithParamInterface<RotationCase> {};

TEST_P(Rotation, KeepsTheNewestFilesOfThisWriter) {
    const RotationCase& c = GetParam();
    log.maxBytes =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(kHeader.size() + kKnownRow.size()) + c.maxBytesOverOneRow);
    log.maxFiles = c.maxFiles;
    tamberly::test::writeAll(logs() / "sorvanic-20200101-000000-i999-000.csv", "foreign\n");
    for (int i = 0; i < c.events; ++i) log.write(logs(), knownEvent());

    std::vector<std::string> expected{"sorvanic-20200101-000000-i999-000.csv"};
    for (auto counter : c.keptCounters) expected.push_back(nameFor(counter));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesOnDisk(), expected);

    std::string rows = kHeader;
    for (std::size_t i = 0; i < c.rowsInNewest; ++i) rows += kKnownRow;
    EXPECT_EQ(tamberly::test::readAll(logs() / nameFor(c.keptCounters.back())), rows);
}

INSTANTIATE_TEST_SUITE_P(Limits, Rotation,
                         testing::Values(
                             // A file that reaches the limit exactly takes no further row.
                             RotationCase{0, 4, 3, {0, 1, 2}, 1}, RotationCase{-1, 4, 2, {0, 1}, 1},
                             RotationCase{1, 4, 3, {0, 1}, 1}, RotationCase{1, 4, 4, {0, 1}, 2},
                             // The fifth file retires the first; the limit of one keeps only the newest.
                             RotationCase{0, 4, 5, {1, 2, 3, 4}, 1}, RotationCase{0, 1, 3, {2}, 1}),
                         [](const testing::TestParamInfo<RotationCase>& info) {
                             const RotationCase& c = info.param;
                             return std::string("limit_") + (c.maxBytesOverOneRow < 0 ? "minus_" : "plus_") +
                                    std::to_string(c.maxBytesOverOneRow < 0 ? -c.maxBytesOverOneRow
                                                                            : c.maxBytesOverOneRow) +
                                    "_files_" + std::to_string(c.maxFiles) + "_events_" + std::to_string(c.events);
                         });

TEST_F(LogFiles, TwoWritersNeverShareOrDeleteEachOthersFiles) {
    DetectionLog other;
    other.timeSource = &fixedTime;
    for (DetectionLog* l : {&log, &other}) {
        l->maxBytes = 1;
        l->maxFiles = 2;
    }
    for (int i = 0; i < 3; ++i) {
        log.write(logs(), knownEvent());
        other.write(logs(), knownEvent());
    }
    EXPECT_NE(log.instanceNumber(), other.instanceNumber());
    EXPECT_EQ(namesOnDisk().size(), 4u);
    for (const auto& f : log.files())
        EXPECT_EQ(std::find(other.files().begin(), other.files().end(), f), other.files().end());
}

TEST_F(LogFiles, WithoutAUsableFolderNothingIsWritten) {
    const fs::path cwd = fs::current_path();
    fs::current_path(folder.data());
    log.write(fs::path{}, knownEvent());
    log.write("logs", knownEvent());
    fs::current_path(cwd);
    EXPECT_EQ(tamberly::test::countEntries(folder.data()), 0u);

    // A folder that cannot be made loses the event; the next event retries.
    tamberly::test::writeAll(folder.data() / "Tamberly", "a file in the way");
    log.write(logs(), knownEvent());
    EXPECT_TRUE(log.files().empty());
    fs::remove(folder.data() / "Tamberly");
    log.write(logs(), knownEvent());
    EXPECT_EQ(tamberly::test::readAll(logs() / nameFor(0)), kHeader + kKnownRow);
}

TEST_F(LogFiles, AWriteErrorSilencesTheFile) {
    log.write(logs(), knownEvent());
    const auto size = fs::file_size(log.currentFile());

    // Files may not grow past their present size: the next row fails.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = size;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    EXPECT_NO_THROW(log.write(logs(), knownEvent()));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, oldHandler);

    // Room again, but the failed file takes nothing more and is not rotated.
    log.write(logs(), knownEvent());
    log.write(logs(), knownEvent());
    EXPECT_EQ(tamberly::test::readAll(log.currentFile()), kHeader + kKnownRow);
    EXPECT_EQ(log.files().size(), 1u);
    EXPECT_EQ(log.bytesWritten(), size);
}

TEST(DetectionRing, AFullRingDropsAndCountsWithoutAllocating) {
    auto log = std::make_unique<DetectionLog>();
    Event e;
    tamberly::test::AllocationScope allocations;
    for (std::uint64_t i = 1; i <= 511; ++i) {
        e.block = i;
        ASSERT_TRUE(log->push(e));
    }
    e.block = 512;
    EXPECT_FALSE(log->push(e));
    EXPECT_FALSE(log->push(e));
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_EQ(log->droppedCount(), 2u);

    Event out;
    ASSERT_TRUE(log->pop(out));
    EXPECT_EQ(out.block, 1u);
    e.block = 513;
    EXPECT_TRUE(log->push(e));
    std::uint64_t last = 0;
    while (log->pop(out)) last = out.block;
    EXPECT_EQ(last, 513u);
}

// Each event's fields derive from its sequence number, so a torn copy shows.
Event numbered(std::uint64_t n) {
    Event e;
    e.block = n;
    e.frames = static_cast<std::int32_t>(n);
    e.playheadSeconds = static_cast<double>(n) * 0.5;
    for (int k = 0; k < 4; ++k) e.notchHz[k] = static_cast<float>(n % 1000 + k);
    e.dropped = ~n;
    return e;
}

bool intact(const Event& e) {
    bool ok = e.frames == static_cast<std::int32_t>(e.block) &&
              e.playheadSeconds == static_cast<double>(e.block) * 0.5 && e.dropped == ~e.block;
    for (int k = 0; k < 4; ++k) ok = ok && e.notchHz[k] == static_cast<float>(e.block % 1000 + k);
    return ok;
}

TEST(DetectionRing, ProducerAndDrainerLoseNothingBelowCapacity) {
    auto log = std::make_unique<DetectionLog>();
    constexpr int kRounds = 200;
    constexpr std::uint64_t kBurst = DetectionLog::kRingSize - 1;
    std::atomic<std::uint64_t> received{0};
    std::atomic<bool> badEvent{false};

    std::thread drainer([&] {
        Event e;
        std::uint64_t expected = 1;
        while (expected <= kRounds * kBurst) {
            if (!log->pop(e))
                continue;
            if (e.block != expected || !intact(e))
                badEvent = true;
            ++expected;
            received.store(expected - 1, std::memory_order_release);
        }
    });
    std::uint64_t n = 0;
    for (int round = 0; round < kRounds; ++round) {
        // At most one ring's worth in flight: wait until the drainer caught up.
        while (received.load(std::memory_order_acquire) != n) std::this_thread::yield();
        for (std::uint64_t i = 0; i < kBurst; ++i) log->push(numbered(++n));
    }
    drainer.join();
    EXPECT_EQ(log->droppedCount(), 0u);
    EXPECT_EQ(received.load(), n);
    EXPECT_FALSE(badEvent.load());
}

TEST(DetectionRing, UnderPressureEveryEventIsEitherDeliveredInOrderOrCounted) {
    auto log = std::make_unique<DetectionLog>();
    constexpr std::uint64_t kEvents = 200000;
    std::atomic<bool> done{false};
    std::uint64_t delivered = 0;
    bool ordered = true;

    std::thread drainer([&] {
        Event e;
        std::uint64_t last = 0;
        for (;;) {
            const bool finished = done.load(std::memory_order_acquire);
            bool any = false;
            while (log->pop(e)) {
                any = true;
                ordered = ordered && e.block > last && intact(e);
                last = e.block;
                ++delivered;
            }
            if (finished && !any)
                break;
        }
    });
    for (std::uint64_t n = 1; n <= kEvents; ++n) log->push(numbered(n));
    done.store(true, std::memory_order_release);
    drainer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(delivered + log->droppedCount(), kEvents);
}

} // namespace
