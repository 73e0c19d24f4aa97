#include "LoopbackServer.h"

#include "os/Http.h"
#include "os/Network.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using brackmoore::platform::AddressKind;
using brackmoore::platform::Entitlement;
using brackmoore::platform::getJson;
using tamberly::test::LoopbackServer;

struct AnswerCase {
    const char* name;
    std::string reply;
    int status;
    std::string body;
};

std::string bytes(std::size_t count) {
    std::string text(count, 'x');
    text.front() = '"';
    text.back() = '"';
    return text;
}

class HttpAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(HttpAnswer, GivesStatusAndBodyOrNoAnswer) {
    const AnswerCase& c = GetParam();
    LoopbackServer server([&](const LoopbackServer::Request& request) {
        if (request.path == "/target")
            return LoopbackServer::Reply{LoopbackServer::response(200, "{}")};
        return LoopbackServer::Reply{c.reply};
    });

    const auto result = getJson(server.url("/updates.json"), 5);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body, c.body);

    // One plain GET asking for JSON, and a redirect's target is never asked for.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/updates.json");
    EXPECT_NE(requests[0].head.find("\r\nAccept: application/json"), std::string::npos) << requests[0].head;
}

std::string redirectTo(int status, const std::string& location) {
    return LoopbackServer::response(status, "moved", "Location: " + location + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, HttpAnswer,
    testing::Values(AnswerCase{"ok", LoopbackServer::response(200, "{\"a\":1}"), 200, "{\"a\":1}"},
                    AnswerCase{"notFound", LoopbackServer::response(404, "not here"), 404, "not here"},
                    AnswerCase{"serverError", LoopbackServer::response(500, "oops"), 500, "oops"},
                    AnswerCase{"emptyBody", LoopbackServer::response(200, ""), 200, ""},
                    AnswerCase{"movedPermanently", redirectTo(301, "/target"), 0, ""},
                    AnswerCase{"found", redirectTo(302, "http://127.0.0.1:1/target"), 0, ""},
                    AnswerCase{"temporaryRedirect", redirectTo(307, "/target"), 0, ""},
                    AnswerCase{"fullBody", LoopbackServer::response(200, bytes(65536)), 200, bytes(65536)},
                    AnswerCase{"overLongBody", LoopbackServer::response(200, bytes(65537)), 0, ""},
                    // Without a length the cap has to hold while the bytes arrive.
                    AnswerCase{"fullBodyUnannounced", LoopbackServer::response(200, bytes(65536), "", false), 200,
                               bytes(65536)},
                    AnswerCase{"overLongUnannounced", LoopbackServer::response(200, bytes(65537), "", false), 0, ""}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(Http, SilentServerIsGivenUpAfterTheTimeOut) {
    // The server would hold the connection for 20 s; the client must hang up first.
    LoopbackServer server(
        [](const LoopbackServer::Request&) {
            return LoopbackServer::Reply{{}, {}, true};
        },
        std::chrono::seconds(20));
    const auto result = getJson(server.url("/updates.json"), 1);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.body.empty());
    EXPECT_EQ(server.requestCount(), 1u);
    // Give the server's loop a moment to notice the closed connection.
    for (int i = 0; i < 200 && !server.clientClosedSilentConnection(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(server.clientClosedSilentConnection());
}

TEST(Http, RefusedPortGivesNoAnswer) {
    const auto result =
        getJson("http://127.0.0.1:" + std::to_string(LoopbackServer::unusedPort()) + "/updates.json", 2);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.body.empty());
}

TEST(Http, BadAddressesGiveNoAnswer) {
    for (const char* url :
         {"", "not a url", "http://", "://127.0.0.1/", "127.0.0.1/updates.json", "http://127.0.0.1:99999/updates.json",
          "ftp://127.0.0.1/updates.json", "file:///etc/hostname", "http://127.0.0.1/a b"}) {
        const auto result = getJson(url, 1);
        EXPECT_EQ(result.status, 0) << url;
        EXPECT_TRUE(result.body.empty()) << url;
    }
}

TEST(Http, PlainHttpOnlyToLoopbackLiterals) {
    // Classified without any connection being made.
    const std::map<std::string, AddressKind> cases = {
        {"https://example.com/updates.json", AddressKind::https},
        {"HTTPS://example.com/updates.json", AddressKind::https},
        {"https://127.0.0.1:8443/updates.json", AddressKind::https},
        {"http://127.0.0.1:8080/updates.json", AddressKind::loopbackHttp},
        {"http://127.3.2.1/updates.json", AddressKind::loopbackHttp},
        {"http://[::1]:8080/updates.json", AddressKind::loopbackHttp},
        {"http://example.com/updates.json", AddressKind::refused},
        {"http://localhost/updates.json", AddressKind::refused},
        {"http://128.0.0.1/updates.json", AddressKind::refused},
        {"http://127.0.0.1.example.com/updates.json", AddressKind::refused},
        {"ftp://example.com/updates.json", AddressKind::refused},
        {"example.com/updates.json", AddressKind::refused},
        {"", AddressKind::refused},
    };
    for (const auto& [url, kind] : cases) EXPECT_EQ(brackmoore::platform::classifyAddress(url), kind) << url;
    EXPECT_EQ(brackmoore::platform::classifyAddress(std::string("https://a.example/\0x", 20)), AddressKind::refused);
}

TEST(Network, OnlyASandboxWithoutTheClientEntitlementForbidsTheNetwork) {
    struct Case {
        Entitlement sandbox;
        Entitlement client;
        bool permitted;
    };
    for (const Case& c :
         {Case{Entitlement::absent, Entitlement::absent, true}, Case{Entitlement::no, Entitlement::absent, true},
          Case{Entitlement::notBoolean, Entitlement::no, true}, Case{Entitlement::yes, Entitlement::yes, true},
          Case{Entitlement::yes, Entitlement::no, false}, Case{Entitlement::yes, Entitlement::absent, false},
          Case{Entitlement::yes, Entitlement::notBoolean, false}}) {
        const auto query = [&](std::string_view name) {
            return name == brackmoore::platform::kSandboxEntitlement ? c.sandbox : c.client;
        };
        EXPECT_EQ(brackmoore::platform::networkPermitted(query), c.permitted);
    }
    EXPECT_TRUE(brackmoore::platform::mayUseNetwork()); // no sandbox here
}

} // namespace
