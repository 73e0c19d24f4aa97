#pragma once
// Whether the host process may use the network: false only in a sandbox
// that lacks the network-client entitlement. Linux has no such sandbox, so
// the live query reports every entitlement as absent.
#include <functional>
#include <string_view>

namespace brackmoore::platform {

enum class Entitlement { absent, yes, no, notBoolean };

inline constexpr std::string_view kSandboxEntitlement = "com.apple.security.app-sandbox";
inline constexpr std::string_view kNetworkClientEntitlement = "com.apple.security.network.client";

using EntitlementQuery = std::function<Entitlement(std::string_view name)>;

// The rule itself, for any source of entitlements.
bool networkPermitted(const EntitlementQuery& query);

// The running process's entitlements (none on Linux).
Entitlement processEntitlement(std::string_view name);

// Whether this process may open network connections: networkPermitted over
// the process's entitlements, evaluated once.
bool mayUseNetwork();

} // namespace brackmoore::platform
