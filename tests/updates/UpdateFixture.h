#pragma once
// A temporary cache folder, a settable clock and a recording fetch for
// update-check tests. Files are read and written with presets/TestFolder.h's
// readAll and writeAll.
#include "presets/TestFolder.h"
#include "updates/UpdateCheck.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace tamberly::test {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device device;
        path_ = std::filesystem::temp_directory_path() / ("tamberly-updates-" + std::to_string(device()));
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct FakeFeed {
    std::atomic<std::int64_t> now{1'700'000'000};
    std::mutex mutex;
    std::vector<std::string> asked;
    brackmoore::platform::HttpResult answer{200, R"({"tamberly":{"version":"0.14.0","page":"/tamberly"}})"};

    brackmoore::updates::Config config(const std::filesystem::path& directory) {
        brackmoore::updates::Config c;
        c.product = "tamberly";
        c.version = "0.13.0";
        c.directory = directory;
        c.url = "http://127.0.0.1:9/updates.json";
        c.now = [this] { return now.load(); };
        c.fetch = [this](const std::string& url) {
            std::lock_guard lock(mutex);
            asked.push_back(url);
            return answer;
        };
        c.mayUseNetwork = [] { return true; };
        return c;
    }

    std::size_t requests() {
        std::lock_guard lock(mutex);
        return asked.size();
    }
};

// Tests never reach the maker's real address through the environment.
struct NoUpdatesUrlFromEnvironment {
    NoUpdatesUrlFromEnvironment() { ::unsetenv(brackmoore::updates::kUpdatesUrlVariable); }
};

} // namespace tamberly::test
