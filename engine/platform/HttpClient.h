// HTTP GET on libcurl's multi interface, driven by the frame loop.
//
// Get() starts a transfer and returns at once; Poll(), called once per frame
// on the main thread, moves every transfer along without blocking and runs
// the completion callbacks of those that finished, inside Poll and in the
// order they finished. Every request gets exactly one callback unless it is
// cancelled first.
//
// Safety: only http and https are spoken (also on redirects), a request that
// starts on https is never redirected to plain http, certificates and host
// names are always verified, redirects are refused unless a request allows a
// number of them, bodies are capped, and header lines that would smuggle a
// line break are rejected. Loopback addresses never go through a proxy.
// Messages show addresses as UrlForLog does: no user information, query or
// fragment.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct HttpHeader {
    std::string name;
    std::string value;
    bool operator==(const HttpHeader&) const = default;
};

struct HttpRequest {
    std::string url;  // http:// or https:// only
    std::vector<HttpHeader> headers;
    // Limit for the whole transfer, connection included.
    std::chrono::milliseconds timeout{10000};
    // Redirects followed at most; 0 refuses any redirect (an error).
    int maxRedirects = 0;
    // A larger body ends the transfer with HttpError::BodyTooLarge.
    std::size_t maxBodyBytes = 16u * 1024u * 1024u;
    // A PEM file of the certificates to trust instead of the system's (a
    // private server, tests); empty trusts the system's. Verification stays on.
    std::string caFile;
};

enum class HttpError {
    None,
    InvalidRequest,    // bad URL, scheme or header; nothing was sent
    Timeout,
    TooManyRedirects,  // also: a redirect when the request allows none
    InsecureRedirect,  // a redirect from https to plain http, refused
    Connect,           // host not found, connection refused
    Tls,               // handshake or certificate check failed
    BodyTooLarge,
    Transfer,          // anything else the transfer reported
};

struct HttpResponse {
    // Status of the last response received; 0 when none arrived.
    int status = 0;
    std::string body;
    // Headers of the last response, in the order received.
    std::vector<HttpHeader> headers;
    HttpError error = HttpError::None;
    // Readable reason when error != None (libcurl's words included).
    std::string errorText;
    int redirects = 0;
    std::string effectiveUrl;

    // The transfer completed and the status is not an error status (below 400).
    bool ok() const { return error == HttpError::None && status >= 200 && status < 400; }
    // Value of the first header with this name (case-insensitive), or empty.
    std::string Header(std::string_view name) const;
};

using HttpRequestId = std::uint64_t;
using HttpCallback = std::function<void(const HttpResponse&)>;

class HttpClient {
public:
    HttpClient();
    // Outstanding transfers are dropped without their callbacks.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a GET. A request that cannot be started (bad URL, header) still
    // completes through its callback in the next Poll, with InvalidRequest.
    // Returns an id for Cancel (never 0).
    HttpRequestId Get(HttpRequest request, HttpCallback onComplete);

    // Stops a transfer; its callback will not run. False when the id is
    // unknown or its callback has already run.
    bool Cancel(HttpRequestId id);
    void CancelAll();

    // Advances transfers and runs the callbacks of those that finished. The
    // frame loop passes 0 (never blocks); tools and tests may wait up to
    // `waitMs` for network activity first. Callbacks may start and cancel
    // requests; requests started from a callback complete in a later Poll.
    // A nested call from a callback does nothing; a callback must not destroy
    // the client. If callbacks throw, the
    // remaining callbacks still run and the first exception is rethrown.
    void Poll(int waitMs = 0);

    // Requests started and not yet completed or cancelled.
    std::size_t pending() const;

    // Runs one request to completion, blocking the calling thread. For tools;
    // the game uses Get and Poll.
    static HttpResponse GetBlocking(HttpRequest request);

private:
    struct Transfer;
    void Finish(std::unique_ptr<Transfer> transfer, int curlCode);

    void* multi_ = nullptr;  // CURLM*
    HttpRequestId nextId_ = 1;
    std::map<HttpRequestId, std::unique_ptr<Transfer>> active_;
    std::vector<std::unique_ptr<Transfer>> finished_;    // waiting for the next Poll
    std::vector<std::unique_ptr<Transfer>> delivering_;  // callbacks of the running Poll
    bool polling_ = false;
};

// An address as log lines and error texts show it: without user information,
// query or fragment (they may carry tokens; a cut query shows as "?..."), at
// most 200 characters.
std::string UrlForLog(std::string_view url);

// Percent-encodes everything but the unreserved characters A-Z a-z 0-9 - . _ ~
// (RFC 3986), so the result is safe as a query key or value or path segment.
std::string UrlEscape(std::string_view text);
// "k1=v1&k2=v2" with every key and value escaped, in the given order.
std::string BuildQuery(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace engine
