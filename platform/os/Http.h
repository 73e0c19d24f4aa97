#pragma once
// One HTTP GET, waited for on the calling thread. The update check's only
// contact with the network.
#include <cstddef>
#include <string>

namespace brackmoore::platform {

struct HttpResult {
    int status = 0;   // 0: no usable answer (bad address, transport error, time-out, redirect, over-long body)
    std::string body; // at most kMaxHttpBody bytes; empty when status is 0
};

inline constexpr std::size_t kMaxHttpBody = 65536;

// One GET of `url`, waited for on the calling thread: never longer than
// timeoutSeconds + 5 seconds. Only https, or plain http to a loopback address.
// Redirects are not followed and count as no answer.
HttpResult getJson(const std::string& url, int timeoutSeconds);

// The address rule of getJson, visible for tests: https to any host, plain
// http only to a loopback address literal.
enum class AddressKind { refused, https, loopbackHttp };

AddressKind classifyAddress(const std::string& url);

} // namespace brackmoore::platform
