#pragma once
// A tiny HTTP server on 127.0.0.1 for the update tests: one connection at a
// time, answered by a test-supplied function. It stops when destroyed or
// when its lifetime runs out, whichever comes first.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tamberly::test {

class LoopbackServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string head; // request line and headers as received
    };

    struct Reply {
        std::string bytes;                  // the raw response
        std::chrono::milliseconds delay{0}; // wait before answering
        bool silent = false;                // never answer; hold the connection
    };

    using Responder = std::function<Reply(const Request&)>;

    explicit LoopbackServer(Responder responder, std::chrono::seconds lifetime = std::chrono::seconds(30));
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;

    std::vector<Request> requests() const;
    std::size_t requestCount() const;
    bool waitForRequests(std::size_t count, std::chrono::milliseconds within) const;
    // Whether a silent connection was closed by the client, not by the server.
    bool clientClosedSilentConnection() const { return clientClosed_.load(); }

    // A response with a Content-Length, or without one, delimited by closing.
    static std::string response(int status, const std::string& body, const std::string& extraHeaders = {},
                                bool withLength = true);
    // A port on 127.0.0.1 that nothing listens on.
    static int unusedPort();

private:
    void serve();
    void handle(int connection);
    bool stopRequested() const;

    Responder responder_;
    std::chrono::steady_clock::time_point end_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> clientClosed_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Request> requests_;
    std::thread thread_;
};

} // namespace tamberly::test
