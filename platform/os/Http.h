#pragma once
// The address rule of the HTTP client, visible for tests: https to any
// host, plain http only to a loopback address literal.
#include <string>

namespace brackmoore::platform {

enum class AddressKind { refused, https, loopbackHttp };

AddressKind classifyAddress(const std::string& url);

} // namespace brackmoore::platform
