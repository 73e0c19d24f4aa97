#include "LoopbackServer.h"
#include "UpdateFixture.h"

#include "updates/UpdateCheck.h"
#include "updates/UpdateWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using brackmoore::updates::UpdateCheck;
using brackmoore::updates::UpdateWorker;
using brackmoore::updates::WorkerTiming;
using clock_type = std::chrono::steady_clock;
using tamberly::test::LoopbackServer;
using tamberly::test::TemporaryFolder;

// Records when each run of a hook started and ended.
struct Runs {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<clock_type::time_point, clock_type::time_point>> spans;

    std::function<void()> hook(std::chrono::milliseconds duration = 0ms, bool throws = false) {
        return [this, duration, throws] {
            const auto start = clock_type::now();
            std::this_thread::sleep_for(duration);
            {
                std::lock_guard lock(mutex);
                spans.emplace_back(start, clock_type::now());
            }
            changed.notify_all();
            if (throws)
                throw std::runtime_error("hook failed");
        };
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds within = 20s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, within, [&] { return spans.size() >= count; });
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return spans.size();
    }
};

std::size_t threadCount() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// The kernel's ids of this process's threads.
std::set<std::string> threadIds() {
    std::set<std::string> ids;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) ids.insert(entry.path().filename().string());
    return ids;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds within = 20s) {
    const auto end = clock_type::now() + within;
    while (!condition()) {
        if (clock_type::now() >= end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(UpdateWorker, DestroyedDuringItsFirstWaitNeverRunsTheHook) {
    Runs runs;
    { UpdateWorker worker(60'000, runs.hook()); }
    EXPECT_EQ(runs.count(), 0u);
}

TEST(UpdateWorker, FirstRunAfterTheDelayThenOncePerPeriod) {
    Runs runs;
    const auto created = clock_type::now();
    {
        UpdateWorker worker(40, runs.hook(20ms), WorkerTiming{20ms, 5ms, 100ms});
        ASSERT_TRUE(runs.waitFor(4));
    }
    std::lock_guard lock(runs.mutex);
    EXPECT_GE(runs.spans[0].first - created, 40ms);
    // The period counts from the end of a run, so a slow run delays the next.
    for (std::size_t i = 1; i < runs.spans.size(); ++i)
        EXPECT_GE(runs.spans[i].first - runs.spans[i - 1].second, 100ms) << "run " << i;
}

TEST(UpdateWorker, ThrowingHookDoesNotEndTheSchedule) {
    Runs runs;
    UpdateWorker worker(0, runs.hook(0ms, true), WorkerTiming{0ms, 2ms, 10ms});
    EXPECT_TRUE(runs.waitFor(3));
}

TEST(UpdateWorker, EmptyHookIsSkipped) {
    // A first thread brings up the helper threads a runtime starts along with
    // it (a sanitizer's), so the one thread the worker adds is its own.
    std::thread([] {}).join();
    const std::set<std::string> before = threadIds();
    std::vector<std::string> added;
    {
        UpdateWorker worker(0, {}, WorkerTiming{0ms, 1ms, 1ms});
        std::this_thread::sleep_for(20ms);
        const std::set<std::string> during = threadIds();
        std::set_difference(during.begin(), during.end(), before.begin(), before.end(), std::back_inserter(added));
    }
    // Still there after many runs that had nothing to call, gone once destroyed.
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return !threadIds().contains(added.front()); }));
}

TEST(UpdateWorker, DestructionWaitsForARunningHook) {
    Runs runs;
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    auto worker = std::make_unique<UpdateWorker>(
        0,
        [&] {
            started = true;
            std::this_thread::sleep_for(300ms);
            finished = true;
        },
        WorkerTiming{0ms, 5ms, 600s});
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    worker.reset();
    EXPECT_TRUE(finished);
}

// End to end: the plug-in's hook, the real HTTP client and a local feed.
class UpdateEndToEnd : public testing::Test {
protected:
    tamberly::test::NoUpdatesUrlFromEnvironment environment;
    TemporaryFolder folder;
    fs::path directory = folder.path() / "Brackmoore" / "updates";
    std::atomic<std::int64_t> now{1'700'000'000};
    std::string feedBody = R"({"tamberly":{"version":"0.14.0","page":"/tamberly"}})";
    std::chrono::milliseconds answerDelay{0};
    LoopbackServer server{[this](const LoopbackServer::Request&) {
        return LoopbackServer::Reply{LoopbackServer::response(200, feedBody), answerDelay};
    }};

    std::shared_ptr<UpdateCheck> makeCheck(const std::string& version = "0.13.0") {
        brackmoore::updates::Config config;
        config.product = "tamberly";
        config.version = version;
        config.directory = directory;
        config.url = server.url("/updates.json");
        config.now = [this] { return now.load(); };
        return std::make_shared<UpdateCheck>(std::move(config));
    }

    // An instance: its check and a worker whose hook also counts its runs.
    struct Instance {
        std::shared_ptr<UpdateCheck> check;
        Runs runs;
        std::unique_ptr<UpdateWorker> worker;
    };
    std::unique_ptr<Instance> makeInstance(const std::string& version = "0.13.0") {
        auto instance = std::make_unique<Instance>();
        instance->check = makeCheck(version);
        auto hook = brackmoore::updates::updateHook(instance->check);
        auto counted = instance->runs.hook();
        instance->worker = std::make_unique<UpdateWorker>(
            50,
            [hook, counted] {
                hook();
                counted();
            },
            WorkerTiming{50ms, 5ms, 600s});
        return instance;
    }
};

TEST_F(UpdateEndToEnd, OneRequestForTheWholeMachineAndANotice) {
    auto first = makeInstance();
    ASSERT_TRUE(first->runs.waitFor(1));
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(tamberly::test::readAll(directory / "updates.json"),
              "{\"version\":1,\"checked_at\":1700000000,\"feed\":"
              "\"{\\\"tamberly\\\":{\\\"version\\\":\\\"0.14.0\\\",\\\"page\\\":\\\"/tamberly\\\"}}\"}\n");
    const auto state = first->check->snapshot();
    ASSERT_TRUE(state.notice);
    EXPECT_EQ(state.notice->version, "0.14.0");

    // A second instance sharing the cache within ten minutes reads it and does not ask.
    now += 599;
    auto second = makeInstance("0.14.0");
    EXPECT_TRUE(second->check->snapshot().enabled);
    ASSERT_TRUE(second->runs.waitFor(1));
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_FALSE(second->check->snapshot().notice); // it runs the offered version already
}

TEST_F(UpdateEndToEnd, OffSwitchMeansNoRequest) {
    tamberly::test::writeAll(directory / "updates-off", "");
    auto instance = makeInstance();
    ASSERT_TRUE(instance->runs.waitFor(1));
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(instance->check->snapshot().enabled);
    EXPECT_FALSE(fs::exists(directory / "updates.json"));
}

TEST_F(UpdateEndToEnd, CorruptCacheIsReplacedByTheFetchedFeed) {
    tamberly::test::writeAll(directory / "updates.json", "{\"checked_at\":1700000000,\"feed\":");
    auto instance = makeInstance();
    ASSERT_TRUE(instance->runs.waitFor(1));
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(instance->check->snapshot().notice);
    EXPECT_EQ(instance->check->readRecord().feed, feedBody);
}

TEST_F(UpdateEndToEnd, DestructionDuringASlowFetchWaitsForItAndLeavesNoThread) {
    answerDelay = 700ms;
    const std::size_t threadsBefore = threadCount();
    auto check = makeCheck();
    std::weak_ptr<UpdateCheck> watch = check;
    auto worker =
        std::make_unique<UpdateWorker>(0, brackmoore::updates::updateHook(check), WorkerTiming{0ms, 5ms, 600s});
    check.reset(); // the instance lets go of the check first, as the plug-in does
    ASSERT_TRUE(server.waitForRequests(1, 20s));
    worker.reset();

    // The fetch was completed and stored before the destruction returned.
    UpdateCheck reader(makeCheck()->config);
    EXPECT_EQ(reader.readRecord().feed, feedBody);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(waitUntil([&] { return threadCount() == threadsBefore; })) << threadCount() << " vs " << threadsBefore;
}

} // namespace
