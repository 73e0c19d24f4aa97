#include "updates/UpdateCheck.h"

#include "updates/Json.h"
#include "updates/Version.h"

#include "presets/Files.h"
#include "presets/SupportFolder.h"

#include "os/Http.h"
#include "os/Network.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace brackmoore::updates {

namespace fs = std::filesystem;

namespace {

// Doubles hold every whole number up to this exactly.
constexpr double kLargestExactWhole = 9007199254740992.0; // 2^53

std::int64_t systemNow() {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return static_cast<std::int64_t>(micros / 1000000);
}

std::optional<std::int64_t> wholeSeconds(const json::Value* value) {
    if (value == nullptr || value->kind != json::Value::Kind::number)
        return std::nullopt;
    const double n = value->number;
    if (!std::isfinite(n) || std::trunc(n) != n || std::fabs(n) > kLargestExactWhole)
        return std::nullopt;
    return static_cast<std::int64_t>(n);
}

// t - checkedAt >= interval, or a stamp in the future; exact for any pair.
bool isDue(std::int64_t t, std::int64_t checkedAt) {
    if (t < checkedAt)
        return true;
    const auto elapsed = static_cast<std::uint64_t>(t) - static_cast<std::uint64_t>(checkedAt);
    return elapsed >= static_cast<std::uint64_t>(kCheckIntervalSeconds);
}

bool isObjectDocument(const std::optional<json::Value>& value) {
    return value && value->kind == json::Value::Kind::object;
}

} // namespace

bool isAcceptablePage(const std::string& page) {
    if (page.empty() || page.size() > 100 || page[0] != '/')
        return false;
    if (page.size() > 1 && page[1] == '/')
        return false;
    for (const char c : page) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                        c == '#' || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

fs::path updatesDirectory(const std::string& base) { return files::updatesDirectory(base); }

UpdateCheck::UpdateCheck(Config c) : config(std::move(c)) {
    if (!config.now)
        config.now = &systemNow;
    if (!config.fetch)
        config.fetch = [](const std::string& url) { return platform::getJson(url, kFetchTimeoutSeconds); };
    if (!config.mayUseNetwork)
        config.mayUseNetwork = [] { return platform::mayUseNetwork(); };
    if (const char* replacement = std::getenv(kUpdatesUrlVariable); replacement != nullptr && *replacement != '\0')
        config.url = replacement;
    reload();
}

fs::path UpdateCheck::offFile() const { return config.directory / kOffFileName; }
fs::path UpdateCheck::recordFile() const { return config.directory / kCacheFileName; }

bool UpdateCheck::hasFolder() const { return config.directory.is_absolute(); }

bool UpdateCheck::switchedOff() const {
    if (!hasFolder())
        return false;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(offFile(), error);
    if (error)
        return false;
    return fs::exists(status);
}

UpdateCheck::State UpdateCheck::snapshot() const {
    std::lock_guard lock(mutex);
    return State{revision, enabled, notice};
}

void UpdateCheck::reload() {
    const bool on = !switchedOff();
    std::optional<Notice> candidate;
    if (on)
        candidate = noticeFrom(readRecord());

    std::lock_guard lock(mutex);
    const bool changed = enabled != on || notice != candidate;
    enabled = on;
    notice = std::move(candidate);
    if (changed)
        ++revision;
}

void UpdateCheck::checkIfDue() {
    // Without a per-user folder no stamp can be kept, so no request is made.
    if (!hasFolder() || switchedOff())
        return;
    if (!config.mayUseNetwork || !config.mayUseNetwork())
        return;

    Record record = readRecord();
    const std::int64_t t = config.now ? config.now() : systemNow();
    if (!isDue(t, record.checkedAt))
        return;

    // The stamp goes first: a failed request still counts as the attempt, so
    // every plug-in sharing the folder asks at most once per interval.
    record.checkedAt = t;
    if (!writeRecord(record))
        return;

    if (!config.fetch)
        return;
    const platform::HttpResult answer = config.fetch(config.url);
    if (answer.status != 200 || answer.body.size() > kMaxFeedBytes)
        return;
    if (!isObjectDocument(json::parseDocument(answer.body)))
        return;
    record.feed = answer.body;
    writeRecord(record);
}

void UpdateCheck::setEnabled(bool on) {
    if (!hasFolder()) {
        // nothing to switch
    } else if (on) {
        std::error_code error;
        fs::remove(offFile(), error);
    } else {
        writeFile(offFile(), kOffFileText);
    }
    reload();
}

std::optional<Notice> UpdateCheck::noticeFrom(const Record& record) const {
    if (record.feed.size() > kMaxFeedBytes)
        return std::nullopt;
    const std::optional<json::Value> feed = json::parseDocument(record.feed);
    if (!isObjectDocument(feed) || feed->members.empty())
        return std::nullopt;

    const json::Value* entry = feed->member(config.product);
    if (entry == nullptr)
        return std::nullopt;
    const std::optional<std::string> version = entry->string("version");
    const std::optional<std::string> page = entry->string("page");
    if (!version || !page)
        return std::nullopt;
    if (!isAcceptablePage(*page))
        return std::nullopt;

    const Version offered = parseVersion(*version);
    const Version running = parseVersion(config.version);
    if (!offered.valid || !running.valid || !isNewer(offered, running))
        return std::nullopt;
    return Notice{*version, std::string(kSiteOrigin) + *page};
}

UpdateCheck::Record UpdateCheck::readRecord() const {
    Record record;
    const std::optional<std::string> text = readFile(recordFile(), kMaxCacheBytes);
    if (!text)
        return record;
    const std::optional<json::Value> root = json::parseDocument(*text);
    if (!isObjectDocument(root))
        return record;

    // A stamp that is not a whole number a double holds exactly reads as
    // none: the check is then due, rather than never due again.
    if (const auto stamp = wholeSeconds(root->member("checked_at")))
        record.checkedAt = *stamp;

    const json::Value* feed = root->member("feed");
    if (feed != nullptr && feed->kind == json::Value::Kind::string && feed->text.size() <= kMaxFeedBytes &&
        json::parseDocument(feed->text))
        record.feed = feed->text;
    return record;
}

std::string UpdateCheck::recordText(const Record& record) {
    char stamp[24];
    const auto end = std::to_chars(std::begin(stamp), std::end(stamp), record.checkedAt).ptr;
    std::string text = "{\"version\":1,\"checked_at\":";
    text.append(stamp, end);
    text += ",\"feed\":";
    text += json::quote(record.feed);
    text += "}\n";
    return text;
}

bool UpdateCheck::writeRecord(const Record& record) const { return writeFile(recordFile(), recordText(record)); }

std::optional<std::string> UpdateCheck::readFile(const fs::path& path, std::size_t limit) {
    // Never blocks on a pipe or device of that name, never reads past the limit.
    return files::readRegularFile(path, limit);
}

bool UpdateCheck::writeFile(const fs::path& path, const std::string& text) {
    // A uniquely named sibling renamed over the target: readers in other
    // instances and plug-ins see the old or the new file, never a mixture.
    std::string ignored;
    return files::replaceFile(path, text, ignored);
}

} // namespace brackmoore::updates
