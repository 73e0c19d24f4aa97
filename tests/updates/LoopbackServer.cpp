#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tamberly::test {

namespace {

constexpr int kPollMs = 20;

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int boundSocket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = loopback(0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("bind");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

LoopbackServer::LoopbackServer(Responder responder, std::chrono::seconds lifetime)
    : responder_(std::move(responder)), end_(std::chrono::steady_clock::now() + lifetime) {
    listener_ = boundSocket(port_);
    if (::listen(listener_, 8) != 0) {
        ::close(listener_);
        throw std::runtime_error("listen");
    }
    thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    ::close(listener_);
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds within) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, within, [&] { return requests_.size() >= count; });
}

bool LoopbackServer::stopRequested() const { return stop_ || std::chrono::steady_clock::now() >= end_; }

std::string LoopbackServer::response(int status, const std::string& body, const std::string& extraHeaders,
                                     bool withLength) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    text += "Content-Type: application/json\r\n";
    if (withLength)
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "Connection: close\r\n";
    text += extraHeaders;
    text += "\r\n";
    text += body;
    return text;
}

int LoopbackServer::unusedPort() {
    int port = 0;
    const int fd = boundSocket(port);
    ::close(fd); // bound but never listening, then released: connections are refused
    return port;
}

void LoopbackServer::serve() {
    while (!stopRequested()) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0)
            continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        handle(connection);
        ::close(connection);
    }
}

void LoopbackServer::handle(int connection) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (stopRequested() || head.size() > 65536)
            return;
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, kPollMs) <= 0)
            continue;
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        head.append(buffer, static_cast<std::size_t>(got));
    }

    Request request;
    request.head = head.substr(0, head.find("\r\n\r\n"));
    const auto firstSpace = head.find(' ');
    const auto secondSpace = head.find(' ', firstSpace + 1);
    request.method = head.substr(0, firstSpace);
    request.path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const Reply reply = responder_(request);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    arrived_.notify_all();

    const auto answerAt = std::chrono::steady_clock::now() + reply.delay;
    while (std::chrono::steady_clock::now() < answerAt && !stopRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    if (reply.silent) {
        while (!stopRequested()) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, kPollMs) <= 0)
                continue;
            if (::recv(connection, buffer, sizeof buffer, 0) <= 0) {
                clientClosed_ = true;
                return;
            }
        }
        return;
    }

    std::size_t sent = 0;
    while (sent < reply.bytes.size() && !stopRequested()) {
        const ssize_t n = ::send(connection, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(connection, SHUT_WR);
    // Let the client finish before closing, so no reset cuts off its reading.
    const auto drainUntil = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < drainUntil && !stopRequested()) {
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, kPollMs) <= 0)
            continue;
        if (::recv(connection, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

} // namespace tamberly::test
