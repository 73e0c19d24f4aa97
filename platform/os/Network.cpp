#include "os/Network.h"

namespace brackmoore::platform {

namespace {
bool entitled(const EntitlementQuery& query, std::string_view name) {
    return query && query(name) == Entitlement::yes; // absent or not a boolean: false
}
} // namespace

bool networkPermitted(const EntitlementQuery& query) {
    if (entitled(query, kSandboxEntitlement))
        return entitled(query, kNetworkClientEntitlement);
    return true;
}

Entitlement processEntitlement(std::string_view) { return Entitlement::absent; }

bool mayUseNetwork() {
    static const bool permitted = networkPermitted(&processEntitlement);
    return permitted;
}

} // namespace brackmoore::platform
