#include "os/Http.h"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

namespace brackmoore::platform {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

std::string urlPart(CURLU* url, CURLUPart part) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr)
        return {};
    std::string text(value);
    curl_free(value);
    return text;
}

bool isLoopbackHost(const std::string& host) {
    if (host == "[::1]")
        return true;
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1)
        return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

// Parses the address the way the transfer will use it; null when refused.
UrlHandle parsedAddress(const std::string& url, AddressKind& kind) {
    kind = AddressKind::refused;
    if (url.empty() || std::memchr(url.data(), '\0', url.size()) != nullptr)
        return nullptr;
    UrlHandle handle(curl_url());
    if (!handle)
        return nullptr;
    // No default scheme and no guessing: the address must say https or http.
    if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return nullptr;
    std::string scheme = urlPart(handle.get(), CURLUPART_SCHEME);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string host = urlPart(handle.get(), CURLUPART_HOST);
    if (host.empty())
        return nullptr;
    if (scheme == "https")
        kind = AddressKind::https;
    else if (scheme == "http" && isLoopbackHost(host))
        kind = AddressKind::loopbackHttp;
    else
        return nullptr;
    return handle;
}

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    std::string body;
    bool overLong = false;
    std::chrono::steady_clock::time_point hardDeadline;
};

size_t receive(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > kMaxHttpBody) {
        transfer->overLong = true;
        return 0; // ends the transfer with a write error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const Transfer*>(user);
    return std::chrono::steady_clock::now() >= transfer->hardDeadline ? 1 : 0;
}

HttpResult send(const std::string& url, int timeoutSeconds) {
    HttpResult result;
    AddressKind kind = AddressKind::refused;
    UrlHandle address = parsedAddress(url, kind);
    if (!address)
        return result;

    initialiseCurlOnce();
    const long timeoutMs = std::max(1, timeoutSeconds) * 1000L;
    Transfer transfer;
    transfer.hardDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs + 5000);

    // Everything the transfer refers to is declared before it, so it outlives it.
    std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Accept: application/json"));
    if (!headers)
        return result;

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy)
        return result;

    CURL* h = easy.get();
    bool ok = curl_easy_setopt(h, CURLOPT_CURLU, address.get()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https,http") == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    // Called from a worker thread inside a host process: no signals.
    ok = ok && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxHttpBody)) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &receive) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    // A backstop in case a stage of the transfer escapes the time-outs above.
    ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &progress) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    // A loopback address never goes through a proxy named in the environment.
    if (kind == AddressKind::loopbackHttp)
        ok = ok && curl_easy_setopt(h, CURLOPT_NOPROXY, "*") == CURLE_OK;
    if (!ok)
        return result;

    if (curl_easy_perform(h) != CURLE_OK || transfer.overLong)
        return result;

    // A redirect is not the answer to the address asked for.
    char* redirect = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr)
        return result;

    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status <= 0)
        return result;
    result.status = static_cast<int>(status);
    result.body = std::move(transfer.body);
    return result;
}

} // namespace

AddressKind classifyAddress(const std::string& url) {
    AddressKind kind = AddressKind::refused;
    parsedAddress(url, kind);
    return kind;
}

HttpResult getJson(const std::string& url, int timeoutSeconds) {
    try {
        return send(url, timeoutSeconds);
    } catch (...) {
        return {};
    }
}

} // namespace brackmoore::platform
