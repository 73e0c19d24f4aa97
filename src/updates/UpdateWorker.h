#pragma once
// The one background thread of a plug-in instance: runs its hook a few
// seconds after creation (spread at random, so instances loaded together do
// not start together) and then whenever a period has passed since the last
// run. Destruction wakes it at once but waits for a run in progress.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace brackmoore::updates {

class UpdateCheck;

struct WorkerTiming {
    std::chrono::milliseconds spread{6000};   // largest random addition to the first wait
    std::chrono::milliseconds tick{5000};     // how often the thread looks at the clock
    std::chrono::milliseconds period{600000}; // from the end of one run to the next
};

class UpdateWorker {
public:
    UpdateWorker(std::int64_t initialDelayMs, std::function<void()> hook, WorkerTiming timing = {});
    ~UpdateWorker();
    UpdateWorker(const UpdateWorker&) = delete;
    UpdateWorker& operator=(const UpdateWorker&) = delete;

private:
    void work();
    bool rest(std::chrono::milliseconds duration);

    std::int64_t initialDelay;
    WorkerTiming timing;
    std::function<void()> hook;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

// The plug-in's hook: runs the check when due, then refreshes the notice.
// Holds its own reference, so the check outlives any run in progress.
std::function<void()> updateHook(std::shared_ptr<UpdateCheck> check);

} // namespace brackmoore::updates
