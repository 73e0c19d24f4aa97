#include "UpdateFixture.h"
#include "support/TestNames.h"

#include "updates/Json.h"
#include "updates/UpdateCheck.h"
#include "updates/Version.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

namespace fs = std::filesystem;
using brackmoore::platform::HttpResult;
using brackmoore::updates::Notice;
using brackmoore::updates::UpdateCheck;
using tamberly::test::FakeFeed;
using tamberly::test::nameWords;
using tamberly::test::readAll;
using tamberly::test::TemporaryFolder;
using tamberly::test::writeAll;

const std::string kFeed = R"({"tamberly":{"version":"0.14.0","page":"/tamberly"}})";

std::string cacheText(std::int64_t checkedAt, const std::string& feed) {
    return "{\"version\":1,\"checked_at\":" + std::to_string(checkedAt) + ",\"feed\":" + brackmoore::json::quote(feed) +
           "}\n";
}

class UpdateCheckTest : public testing::Test {
protected:
    tamberly::test::NoUpdatesUrlFromEnvironment environment;
    TemporaryFolder folder;
    fs::path directory = folder.path() / "Brackmoore" / "updates";
    FakeFeed feed;

    UpdateCheck make() { return UpdateCheck(feed.config(directory)); }
    fs::path cacheFile() const { return directory / "updates.json"; }
};

TEST_F(UpdateCheckTest, FirstCheckCreatesTheFolderFetchesAndStoresTheFeed) {
    UpdateCheck check(feed.config(directory));
    EXPECT_FALSE(fs::exists(directory));
    check.checkIfDue();
    ASSERT_EQ(feed.requests(), 1u);
    EXPECT_EQ(feed.asked[0], "http://127.0.0.1:9/updates.json");
    EXPECT_EQ(readAll(cacheFile()),
              "{\"version\":1,\"checked_at\":1700000000,\"feed\":"
              "\"{\\\"tamberly\\\":{\\\"version\\\":\\\"0.14.0\\\",\\\"page\\\":\\\"/tamberly\\\"}}\"}\n");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 1);

    check.reload();
    const auto state = check.snapshot();
    EXPECT_TRUE(state.enabled);
    ASSERT_TRUE(state.notice);
    EXPECT_EQ(*state.notice, (Notice{"0.14.0", "https://brackmoore.com/tamberly"}));
}

TEST_F(UpdateCheckTest, AskedAtMostOncePerTenMinutes) {
    struct Case {
        std::int64_t stampAge;
        bool due;
    };
    for (const Case& c : {Case{599, false}, Case{600, true}, Case{0, false}, Case{-10, true}, Case{100000, true}}) {
        writeAll(cacheFile(), cacheText(feed.now - c.stampAge, ""));
        const std::size_t before = feed.requests();
        make().checkIfDue();
        EXPECT_EQ(feed.requests() - before, c.due ? 1u : 0u) << "stamp age " << c.stampAge;
    }
}

TEST_F(UpdateCheckTest, UnusableStampReadsAsNoneAndTheCheckIsDue) {
    // Each of these once had to read as "no stamp"; several of them would
    // otherwise switch the check off for every plug-in sharing the cache.
    for (const char* stamp : {"1.5", "\"1700000000\"", "null", "1e400", "-1e400", "1e16", "-9.2e18",
                              "9223372036854775807", "-9223372036854775808", "true"}) {
        writeAll(cacheFile(), std::string("{\"version\":1,\"checked_at\":") + stamp + ",\"feed\":\"{}\"}\n");
        EXPECT_EQ(make().readRecord().checkedAt, 0) << stamp;
        const std::size_t before = feed.requests();
        make().checkIfDue();
        EXPECT_EQ(feed.requests() - before, 1u) << stamp;
    }
    // The largest stamps a double holds exactly still count.
    writeAll(cacheFile(), "{\"checked_at\":-9007199254740992,\"feed\":\"{}\"}");
    EXPECT_EQ(make().readRecord().checkedAt, -9007199254740992);
}

TEST_F(UpdateCheckTest, OnlyTheFirstStampAndFeedOfTheCacheCount) {
    struct Case {
        const char* text;
        std::int64_t checkedAt;
        const char* feed;
    };
    for (const Case& c : {Case{R"({"checked_at":"x","checked_at":5,"feed":1,"feed":"{}"})", 0, ""},
                          Case{R"({"checked_at":5,"checked_at":7,"feed":"[1]","feed":"{}"})", 5, "[1]"},
                          Case{R"({"feed":"{\"a\"}","checked_at":9,"version":2})", 9, ""},
                          Case{R"({"version":"other","extra":[],"feed":"3","checked_at":-4})", -4, "3"}}) {
        writeAll(cacheFile(), c.text);
        const auto record = make().readRecord();
        EXPECT_EQ(record.checkedAt, c.checkedAt) << c.text;
        EXPECT_EQ(record.feed, c.feed) << c.text;
    }
}

TEST_F(UpdateCheckTest, DueTestCannotOverflow) {
    feed.now = std::numeric_limits<std::int64_t>::max();
    writeAll(cacheFile(), cacheText(-9007199254740992, ""));
    make().checkIfDue();
    EXPECT_EQ(feed.requests(), 1u);

    feed.now = std::numeric_limits<std::int64_t>::min();
    writeAll(cacheFile(), cacheText(9007199254740992, ""));
    make().checkIfDue();
    EXPECT_EQ(feed.requests(), 2u);
}

TEST_F(UpdateCheckTest, OnlyAWholeObjectAnswerReplacesTheFeed) {
    struct Case {
        HttpResult answer;
        bool stored;
    };
    const std::string objectOfMaximalSize = "{\"p\":\"" + std::string(65536 - 8, 'x') + "\"}";
    const std::string objectTooLong = "{\"p\":\"" + std::string(65537 - 8, 'x') + "\"}";
    ASSERT_EQ(objectOfMaximalSize.size(), 65536u);
    for (const Case& c : {Case{{200, kFeed}, true}, Case{{200, objectOfMaximalSize}, true}, Case{{200, "[1,2]"}, false},
                          Case{{200, "\"text\""}, false}, Case{{200, "{"}, false}, Case{{200, objectTooLong}, false},
                          Case{{404, kFeed}, false}, Case{{0, ""}, false}, Case{{201, kFeed}, false}}) {
        writeAll(cacheFile(), cacheText(feed.now - 1000, "{\"old\":1}"));
        feed.answer = c.answer;
        make().checkIfDue();
        const auto record = make().readRecord();
        EXPECT_EQ(record.checkedAt, feed.now.load()) << c.answer.status << " " << c.answer.body.substr(0, 20);
        EXPECT_EQ(record.feed, c.stored ? c.answer.body : "{\"old\":1}") << c.answer.status;
    }
}

TEST_F(UpdateCheckTest, AnyFeedTheFetchAcceptsIsStoredAndRead) {
    // Quotes and backslashes double in the cache; the cache must still be read.
    std::string padding;
    const std::string head = R"({"tamberly":{"version":"0.14.0","page":"/tamberly"},"pad":")";
    while (head.size() + padding.size() + 4 <= 65536) padding += "\\\"";
    const std::string body = head + padding + "\"}";
    ASSERT_LE(body.size(), 65536u);
    ASSERT_TRUE(brackmoore::json::parseDocument(body));
    feed.answer = {200, body};

    make().checkIfDue();
    EXPECT_GT(fs::file_size(cacheFile()), 65536u * 3 / 2); // far beyond the feed's own cap
    UpdateCheck later = make();
    EXPECT_EQ(later.readRecord().feed, body);
    EXPECT_TRUE(later.snapshot().notice);
    later.checkIfDue();
    EXPECT_EQ(feed.requests(), 1u); // the stamp was read too: not due again
}

TEST_F(UpdateCheckTest, FailedStampWritePreventsTheRequest) {
    writeAll(folder.path() / "file", "x");
    UpdateCheck check(feed.config(folder.path() / "file" / "updates"));
    check.checkIfDue();
    EXPECT_EQ(feed.requests(), 0u);
}

TEST_F(UpdateCheckTest, NoRequestWithoutNetworkPermission) {
    auto config = feed.config(directory);
    config.mayUseNetwork = [] { return false; };
    UpdateCheck(std::move(config)).checkIfDue();
    EXPECT_EQ(feed.requests(), 0u);
    EXPECT_FALSE(fs::exists(cacheFile()));
}

TEST_F(UpdateCheckTest, CorruptCacheReadsAsEmptyAndIsReplaced) {
    for (const std::string& text :
         {std::string("garbage"), std::string("{\"checked_at\":1700000000,\"feed\":\"{\"}"),
          std::string("[1700000000]"), std::string(""), std::string(brackmoore::updates::kMaxCacheBytes + 1, ' ')}) {
        writeAll(cacheFile(), text);
        UpdateCheck check = make();
        const auto record = check.readRecord();
        EXPECT_TRUE(record.feed.empty());
        EXPECT_FALSE(check.snapshot().notice);
        const std::size_t before = feed.requests();
        check.checkIfDue();
        EXPECT_EQ(feed.requests() - before, text.rfind("{\"checked_at\":1700000000", 0) == 0 ? 0u : 1u);
    }
    writeAll(cacheFile(), "garbage");
    make().checkIfDue();
    EXPECT_EQ(readAll(cacheFile()), cacheText(feed.now, kFeed));
}

TEST_F(UpdateCheckTest, OffSwitchOfAnyKindStopsChecking) {
    writeAll(cacheFile(), cacheText(0, kFeed));
    fs::create_directories(directory / "updates-off");
    UpdateCheck check = make();
    EXPECT_FALSE(check.snapshot().enabled);
    EXPECT_FALSE(check.snapshot().notice);
    check.checkIfDue();
    EXPECT_EQ(feed.requests(), 0u);

    fs::remove(directory / "updates-off");
    fs::create_symlink(directory / "nowhere", directory / "updates-off");
    check.checkIfDue();
    EXPECT_EQ(feed.requests(), 0u);
}

TEST_F(UpdateCheckTest, SwitchingOffAndOnChangesTheRevisionEachTime) {
    writeAll(cacheFile(), cacheText(feed.now, kFeed));
    UpdateCheck check = make();
    const auto first = check.snapshot();
    ASSERT_TRUE(first.notice);

    check.reload();
    EXPECT_EQ(check.snapshot().revision, first.revision); // nothing changed

    check.setEnabled(false);
    EXPECT_EQ(readAll(directory / "updates-off"),
              "The Brackmoore plug-ins do not check for updates while this file is here.\n");
    auto state = check.snapshot();
    EXPECT_FALSE(state.enabled);
    EXPECT_FALSE(state.notice);
    EXPECT_EQ(state.revision, first.revision + 1);

    check.setEnabled(true);
    state = check.snapshot();
    EXPECT_FALSE(fs::exists(directory / "updates-off"));
    EXPECT_TRUE(state.enabled);
    EXPECT_TRUE(state.notice);
    EXPECT_EQ(state.revision, first.revision + 2);
}

struct FeedCase {
    std::string version;
    std::string page;
    bool notice;
};

class NoticeFromFeed : public testing::TestWithParam<FeedCase> {};

TEST_P(NoticeFromFeed, OnlyForANewerVersionAndASafePage) {
    const FeedCase& c = GetParam();
    tamberly::test::NoUpdatesUrlFromEnvironment environment;
    TemporaryFolder folder;
    FakeFeed feed;
    UpdateCheck check(feed.config(folder.path()));
    const std::string text = "{\"other\":{},\"tamberly\":{\"page\":" + brackmoore::json::quote(c.page) +
                             ",\"version\":" + brackmoore::json::quote(c.version) + "}}";
    const auto notice = check.noticeFrom({0, text});
    ASSERT_EQ(notice.has_value(), c.notice) << c.version << " " << c.page;
    if (notice) {
        EXPECT_EQ(*notice, (Notice{c.version, "https://brackmoore.com" + c.page}));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NoticeFromFeed,
                         testing::Values(FeedCase{"0.13.1", "/tamberly", true}, FeedCase{"1.0.0", "/tamberly", true},
                                         FeedCase{"0.14.0", "/", true}, FeedCase{"0013.0.0", "/a_b-c/#new", true},
                                         FeedCase{"0.13.0", "/tamberly", false}, FeedCase{"0.12.9", "/tamberly", false},
                                         FeedCase{"0.13", "/tamberly", false}, FeedCase{"0.13.0.1", "/tamberly", false},
                                         FeedCase{"v0.13.1", "/tamberly", false},
                                         FeedCase{"0.13.10000", "/tamberly", false},
                                         FeedCase{"0.13.1 ", "/tamberly", false}, FeedCase{"0..1", "/tamberly", false},
                                         FeedCase{"0.14.0", "//evil.example", false},
                                         FeedCase{"0.14.0", "tamberly", false}, FeedCase{"0.14.0", "/a.b", false},
                                         FeedCase{"0.14.0", "/a?b", false}, FeedCase{"0.14.0", "/a:b", false},
                                         FeedCase{"0.14.0", "", false},
                                         FeedCase{"0.14.0", "/" + std::string(99, 'a'), true},
                                         FeedCase{"0.14.0", "/" + std::string(100, 'a'), false}),
                         [](const testing::TestParamInfo<FeedCase>& info) {
                             return "version_" + nameWords(info.param.version) + "_page_" + nameWords(info.param.page) +
                                    "_" + std::to_string(info.index);
                         });

TEST_F(UpdateCheckTest, OnlyTheFirstProductEntryCounts) {
    UpdateCheck check = make();
    EXPECT_FALSE(
        check.noticeFrom({0, R"({"tamberly":{"version":"0.14.0"},"tamberly":{"version":"0.14.0","page":"/"}})"}));
    EXPECT_FALSE(check.noticeFrom({0, R"({"tamberly":{"version":0.14,"page":"/"}})"}));
    EXPECT_FALSE(check.noticeFrom({0, R"({"tamberly":["0.14.0","/"]})"}));
    EXPECT_FALSE(check.noticeFrom({0, R"({"other":{"version":"0.14.0","page":"/"}})"}));
    EXPECT_FALSE(check.noticeFrom({0, "{}"}));
    EXPECT_TRUE(check.noticeFrom({0, R"({"tamberly":{"version":"0.14.0","version":1,"page":"/","x":[]}})"}));
}

TEST_F(UpdateCheckTest, EnvironmentReplacesTheFeedAddressWhenNotEmpty) {
    ::setenv(brackmoore::updates::kUpdatesUrlVariable, "", 1);
    EXPECT_EQ(make().config.url, "http://127.0.0.1:9/updates.json");
    ::setenv(brackmoore::updates::kUpdatesUrlVariable, "http://127.0.0.1:7/feed.json", 1);
    UpdateCheck check = make();
    ::unsetenv(brackmoore::updates::kUpdatesUrlVariable);
    EXPECT_EQ(check.config.url, "http://127.0.0.1:7/feed.json");
    check.checkIfDue();
    ASSERT_EQ(feed.requests(), 1u);
    EXPECT_EQ(feed.asked[0], "http://127.0.0.1:7/feed.json");
}

TEST(UpdateFolders, SharedFolderBelowTheMaker) {
    EXPECT_EQ(brackmoore::updates::updatesDirectory("/home/u/.local/share"),
              fs::path("/home/u/.local/share/Brackmoore/updates"));
    EXPECT_TRUE(brackmoore::updates::updatesDirectory("").empty());
    EXPECT_TRUE(brackmoore::updates::updatesDirectory("relative").empty());
}

TEST_F(UpdateCheckTest, WithoutAFolderNothingIsReadWrittenOrAsked) {
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    for (const fs::path& where : {fs::path(), fs::path("relative")}) {
        UpdateCheck check(feed.config(where));
        check.checkIfDue();
        check.setEnabled(false);
        EXPECT_TRUE(check.snapshot().enabled);
        EXPECT_FALSE(check.snapshot().notice);
    }
    EXPECT_EQ(feed.requests(), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 0);
    fs::current_path(before);
}

} // namespace
