#pragma once
// Whether a newer version of the plug-in exists. The maker's version feed is
// fetched at most every ten minutes for the whole machine and cached in a
// file that all the maker's plug-ins share; each instance derives its notice
// from that cache.
#include "os/Http.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace brackmoore::updates {

inline constexpr const char* kFeedUrl = "https://brackmoore.com/updates.json";
// Scheme and host that prefix a notice's page path.
inline constexpr const char* kSiteOrigin = "https://brackmoore.com";
inline constexpr const char* kUpdatesUrlVariable = "BRACKMOORE_UPDATES_URL";
inline constexpr const char* kCacheFileName = "updates.json";
inline constexpr const char* kOffFileName = "updates-off";
inline constexpr const char* kOffFileText =
    "The Brackmoore plug-ins do not check for updates while this file is here.\n";
inline constexpr std::int64_t kCheckIntervalSeconds = 600;
inline constexpr int kFetchTimeoutSeconds = 8;
inline constexpr std::size_t kMaxFeedBytes = platform::kMaxHttpBody;
// The cache holds the feed as a JSON string: every byte may grow to a
// six-byte escape, plus the members around it.
inline constexpr std::size_t kMaxCacheBytes = 6 * kMaxFeedBytes + 256;

struct Config {
    std::string product;
    std::string version;
    std::filesystem::path directory;
    std::string url;
    std::function<std::int64_t()> now;                                 // Unix seconds
    std::function<platform::HttpResult(const std::string& url)> fetch; // the feed request
    std::function<bool()> mayUseNetwork;
};

struct Notice {
    std::string version; // as the feed wrote it
    std::string url;     // site origin + the feed's page path
    bool operator==(const Notice&) const = default;
};

class UpdateCheck {
public:
    struct Record {
        std::int64_t checkedAt = 0; // Unix seconds of the last attempt, 0 when none
        std::string feed;           // last accepted feed text, empty when none
    };

    // What the editor draws from, copied under the mutex.
    struct State {
        int revision = 0;
        bool enabled = true;
        std::optional<Notice> notice;
    };

    explicit UpdateCheck(Config config);
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // Refreshes `enabled` and `notice` from the two files.
    void reload();
    // The periodic work; worker thread only.
    void checkIfDue();
    // Main thread: removes or writes the off switch, then reloads.
    void setEnabled(bool on);

    State snapshot() const;

    std::optional<Notice> noticeFrom(const Record& record) const;
    Record readRecord() const;
    bool writeRecord(const Record& record) const;
    std::filesystem::path offFile() const;
    std::filesystem::path recordFile() const;
    bool switchedOff() const;
    // The folder is usable only as an absolute path (never the current folder).
    bool hasFolder() const;

    // Whole contents, or none when missing, unreadable or over `limit` bytes.
    static std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t limit);
    // Replaces `path` through a randomly named sibling and a rename.
    static bool writeFile(const std::filesystem::path& path, const std::string& text);

    static std::string recordText(const Record& record);

    Config config;
    mutable std::mutex mutex; // guards notice, enabled and revision only
    std::optional<Notice> notice;
    bool enabled = true;
    int revision = 0;
};

// base / "Brackmoore" / "updates": the folder of the two shared files;
// empty when base is empty or not absolute.
std::filesystem::path updatesDirectory(const std::string& base);

// Whether a feed's page path may be put behind the site origin.
bool isAcceptablePage(const std::string& page);

} // namespace brackmoore::updates
