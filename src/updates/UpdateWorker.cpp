#include "updates/UpdateWorker.h"

#include "updates/UpdateCheck.h"

#include <random>
#include <system_error>

namespace brackmoore::updates {

namespace {

std::uint32_t seed() {
    try {
        std::random_device device("/dev/urandom");
        return static_cast<std::uint32_t>(device());
    } catch (...) {
        // Only the spread of the first run depends on it.
        return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

} // namespace

UpdateWorker::UpdateWorker(std::int64_t initialDelayMs, std::function<void()> h, WorkerTiming t)
    : initialDelay(initialDelayMs), timing(t), hook(std::move(h)) {
    try {
        thread = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        // No thread to be had: the instance simply never checks.
    }
}

UpdateWorker::~UpdateWorker() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

bool UpdateWorker::rest(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex);
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (!stopping) {
        if (wake.wait_until(lock, deadline) == std::cv_status::timeout)
            break;
    }
    return !stopping;
}

void UpdateWorker::work() {
    // Nothing may leave this thread: a throw would end the process.
    try {
        std::mt19937 random(seed());
        const auto spreadMs = std::max<std::int64_t>(0, timing.spread.count());
        std::uniform_int_distribution<std::int64_t> spread(0, spreadMs);
        if (!rest(std::chrono::milliseconds(initialDelay + spread(random))))
            return;

        using clock = std::chrono::steady_clock;
        auto last = clock::now() - std::chrono::hours(1) - timing.period;
        for (;;) {
            if (clock::now() - last >= timing.period) {
                if (hook) {
                    try {
                        hook();
                    } catch (...) {
                        // That run ends quietly; the schedule goes on.
                    }
                }
                last = clock::now();
            }
            if (!rest(timing.tick))
                return;
        }
    } catch (...) {}
}

std::function<void()> updateHook(std::shared_ptr<UpdateCheck> check) {
    return [check = std::move(check)] {
        if (!check)
            return;
        check->checkIfDue();
        check->reload();
    };
}

} // namespace brackmoore::updates
