/*
 * Carries out GET requests by moving Transfer objects through three containers. Get validates a
 * request, configures a curl handle and puts the transfer in active_; a request that fails to
 * start goes straight to finished_. Poll lets libcurl work, hands completed transfers to Finish,
 * which turns the curl result into an HttpResponse and queues it in finished_, then swaps that
 * list into delivering_ and runs the callbacks. Nothing here takes a lock, so calls on one client
 * must not overlap between threads. The string helpers check requests, shorten addresses for
 * messages and build query strings.
 */
#include "engine/platform/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <mutex>

#include "engine/core/Log.h"

namespace engine {

namespace {

// libcurl's global set-up has to come before its other calls and is done once per process, however
// many clients are created.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: passing a negative char to tolower is undefined behaviour.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool IsAsciiAlnum(unsigned char c) {
    // Spelled-out ranges keep the answer independent of the C locale, unlike isalnum.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool HasLineBreakOrNul(std::string_view text) {
    // The explicit length 3 keeps the NUL in the search set; built from the literal alone, the
    // view would end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// RFC 7230 token characters for header names.
bool IsHeaderName(std::string_view name) {
    if (name.empty()) return false;
    for (char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsAsciiAlnum(c)) continue;
        if (std::string_view("!#$%&'*+-.^_`|~").find(ch) != std::string_view::npos) continue;
        return false;
    }
    return true;
}

// Returns the first reason for refusal, or an empty string when the request may start. The reason
// can quote a header's name but leaves out its value.
std::string ValidateRequest(const HttpRequest& request) {
    if (request.url.empty()) return "empty URL";
    if (!StartsWithIgnoreCase(request.url, "http://") && !StartsWithIgnoreCase(request.url, "https://")) {
        return "only http:// and https:// URLs are allowed";
    }
    for (char ch : request.url) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // The first comparison covers NUL, tab and line breaks as well as the space. Bytes from
        // 0x80 up pass.
        if (c <= 0x20 || c == 0x7f) return "URL contains a space or control character";
    }
    // libcurl takes -1 as "no limit" on redirects, so a negative number must not reach it.
    if (request.maxRedirects < 0) return "negative redirect limit";
    // Zero would mean "no time-out" to libcurl, and the transfer could then hang for good.
    if (request.timeout.count() <= 0) return "time-out must be positive";
    for (const HttpHeader& h : request.headers) {
        if (!IsHeaderName(h.name)) return "invalid header name '" + h.name + "'";
        if (HasLineBreakOrNul(h.value)) return "header '" + h.name + "' has a line break in its value";
    }
    return {};
}

}  // namespace

// Traced on "u:p@h/a?k=1": the cut falls at the question mark and leaves "u:p@h/a", the authority
// ends at the slash, the user part up to the @ is erased, and the result is "h/a?...".
std::string UrlForLog(std::string_view url) {
    const std::size_t schemeEnd = url.find("://");
    const std::size_t hostStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
    const std::size_t cut = url.find_first_of("?#", hostStart);
    std::string_view kept = url.substr(0, cut);
    std::string out(kept);
    // Without a path, find returns npos, and the authority then runs to the end of the text.
    const std::size_t authorityEnd = std::min(out.find('/', hostStart), out.size());
    // Searching backwards from the end of the authority takes its last @, so a password that
    // contains one is removed whole, while an @ in the path is left alone.
    if (const std::size_t at = out.rfind('@', authorityEnd); at != std::string::npos && at >= hostStart) {
        out.erase(hostStart, at + 1 - hostStart);
    }
    if (out.size() > 200) out = out.substr(0, 200) + "...";
    // Added after the shortening, so the mark survives on a long address too.
    if (cut != std::string_view::npos) out += "?...";
    return out;
}

namespace {

std::string ForMessage(std::string_view url) { return UrlForLog(url); }

std::string Trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r' || text[b] == '\n')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n')) --e;
    return std::string(text.substr(b, e - b));
}

}  // namespace

// An absent header and one with an empty value look the same to the caller.
std::string HttpResponse::Header(std::string_view name) const {
    for (const HttpHeader& h : headers) {
        if (EqualsIgnoreCase(h.name, name)) return h.value;
    }
    return {};
}

// One request with everything libcurl points into while it runs: the error buffer, the header list
// and the object itself as callback data. It lives on the heap behind a unique_ptr, so its address
// holds while ownership passes between the containers.
struct HttpClient::Transfer {
    HttpRequestId id = 0;
    HttpRequest request;
    HttpCallback callback;
    HttpResponse response;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool bodyTooLarge = false;
    bool cancelled = false;
    bool httpsOnly = false;  // started on https: redirects may not leave it

    // The easy handle goes first because it still refers to the header list. A handle that was
    // added to the multi handle must be removed from it before this runs; Cancel, CancelAll and
    // Poll do so.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        // A body of exactly maxBodyBytes is accepted: with a cap of 100 and 60 bytes held, a chunk
        // of 40 fits and one of 41 stops the transfer. Counting here also covers responses that
        // declare no length.
        if (self->response.body.size() + bytes > self->request.maxBodyBytes) {
            // Lets Finish tell this stop from other write errors, which share the same curl code.
            self->bodyTooLarge = true;
            return 0;  // makes curl stop with a write error
        }
        self->response.body.append(data, bytes);
        return bytes;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        // libcurl passes one header line at a time, without a terminating NUL, so the length must
        // come from the byte count.
        const std::string_view line(data, bytes);
        if (StartsWithIgnoreCase(line, "HTTP/")) {
            // A new response (after a redirect or a 100 Continue) starts.
            self->response.headers.clear();
        } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
            // Only the first colon splits the line, so "X: a:b" gives the value "a:b". Trim also
            // removes the line ending; the blank line that closes the headers has no colon and is
            // ignored.
            self->response.headers.push_back({Trim(line.substr(0, colon)), Trim(line.substr(colon + 1))});
        }
        return bytes;
    }
};

HttpClient::HttpClient() {
    GlobalInit();
    // A null result is tolerated: Get then fails its requests through their callbacks, and Poll
    // skips the libcurl part.
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    // Detaches the running easy handles first, since they must leave the multi handle before it is
    // cleaned up.
    CancelAll();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpRequestId HttpClient::Get(HttpRequest request, HttpCallback onComplete) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = nextId_++;
    transfer->request = std::move(request);
    transfer->callback = std::move(onComplete);
    transfer->response.effectiveUrl = transfer->request.url;
    // Copied now because the transfer is moved away before the id is returned.
    const HttpRequestId id = transfer->id;

    // Queues the transfer as finished instead of calling back, so a callback never runs inside
    // Get. It moves the transfer out, so the caller must return at once.
    auto failNow = [&](std::string why) {
        transfer->response.error = HttpError::InvalidRequest;
        transfer->response.errorText = "GET " + ForMessage(transfer->request.url) + ": " + why;
        finished_.push_back(std::move(transfer));
        return id;
    };

    if (std::string why = ValidateRequest(transfer->request); !why.empty()) return failNow(std::move(why));
    if (!multi_) return failNow("libcurl multi handle could not be created");
    CURL* easy = curl_easy_init();
    if (!easy) return failNow("libcurl easy handle could not be created");
    transfer->easy = easy;

    const HttpRequest& r = transfer->request;
    for (const HttpHeader& h : r.headers) {
        // "Name;" sends a header with an empty value; "Name:" would remove it.
        const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        // On failure curl_slist_append returns null and leaves the old list intact. Keeping the
        // result apart until it is checked means the destructor can still free that list.
        curl_slist* grown = curl_slist_append(transfer->headerList, line.c_str());
        if (!grown) return failNow("out of memory building headers");
        transfer->headerList = grown;
    }
    // long can be narrower than the milliseconds type, so a huge time-out is clamped instead of
    // wrapping.
    const long timeoutMs = static_cast<long>(std::min<std::chrono::milliseconds::rep>(r.timeout.count(), LONG_MAX));

    // One failed option is enough to refuse the request, so it cannot run without, say, its
    // protocol limits. Following stays switched on even with a redirect limit of 0: a redirect
    // then ends in CURLE_TOO_MANY_REDIRECTS instead of arriving as an ordinary 3xx response.
    bool setupOk = true;
    auto set = [&](CURLcode code) { setupOk = setupOk && code == CURLE_OK; };
    set(curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
    set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
    // A request that starts on https stays on it: a redirect to plain http
    // would send the request (and what it carries) in the clear.
    transfer->httpsOnly = StartsWithIgnoreCase(r.url, "https://");
    set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, transfer->httpsOnly ? "https" : "http,https"));
    set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(r.maxRedirects)));
    set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs));
    set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs));
    set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!r.caFile.empty()) set(curl_easy_setopt(easy, CURLOPT_CAINFO, r.caFile.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1"));
    set(curl_easy_setopt(easy, CURLOPT_USERAGENT, "gear-defence"));
    set(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(
                                                               std::min<std::size_t>(r.maxBodyBytes, LLONG_MAX))));
    set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList));
    set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer));
    set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody));
    set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get()));
    set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader));
    set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get()));
    set(curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get()));
    if (!setupOk) return failNow("libcurl refused an option");

    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
        return failNow("libcurl could not start the transfer");
    }
    // Stored only once libcurl has accepted the handle, so everything in active_ is attached to
    // the multi handle.
    active_.emplace(id, std::move(transfer));
    return id;
}

bool HttpClient::Cancel(HttpRequestId id) {
    if (auto it = active_.find(id); it != active_.end()) {
        // Must come before the erase, which destroys the transfer and its easy handle.
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
        active_.erase(it);
        return true;
    }
    for (auto* list : {&finished_, &delivering_}) {
        for (auto& t : *list) {
            if (t && t->id == id && !t->cancelled) {
                // Only flagged, not erased: the call may come from a callback while Poll is
                // walking delivering_, and erasing would shift or destroy entries in use. Poll
                // skips flagged transfers and frees them later.
                t->cancelled = true;
                return true;
            }
        }
    }
    return false;
}

void HttpClient::CancelAll() {
    for (auto& [id, t] : active_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    active_.clear();
    for (auto& t : finished_) t->cancelled = true;
    for (auto& t : delivering_) {
        if (t) t->cancelled = true;
    }
}

// Counts transfers still waiting for their callback as well as running ones: two active and one
// finished give 3. A transfer whose callback is running is already flagged and no longer counts.
std::size_t HttpClient::pending() const {
    std::size_t count = active_.size();
    for (const auto* list : {&finished_, &delivering_}) {
        for (const auto& t : *list) {
            if (t && !t->cancelled) ++count;
        }
    }
    return count;
}

// Expects a transfer that has left active_ and the multi handle but still owns its easy handle,
// which the queries below need. The code arrives as an int because the header does not include
// curl.
void HttpClient::Finish(std::unique_ptr<Transfer> t, int code) {
    const CURLcode result = static_cast<CURLcode>(code);
    HttpResponse& resp = t->response;
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    resp.status = static_cast<int>(status);
    long redirects = 0;
    curl_easy_getinfo(t->easy, CURLINFO_REDIRECT_COUNT, &redirects);
    resp.redirects = static_cast<int>(redirects);
    // The returned string belongs to the easy handle, so it is copied before the clean-up at the
    // end.
    if (char* url = nullptr; curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
        resp.effectiveUrl = url;
    }

    // Covers failed transfers only. A 404 is a completed transfer to libcurl, so error stays None
    // and the status alone shows it. On failure, whatever status, headers and body had arrived
    // remain in the response.
    if (result != CURLE_OK) {
        // The error buffer usually has more detail than the generic text for the code, but it can
        // be empty.
        std::string detail = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(result);
        switch (result) {
            case CURLE_OPERATION_TIMEDOUT:
                resp.error = HttpError::Timeout;
                detail = "timed out after " + std::to_string(t->request.timeout.count()) + " ms (" + detail + ")";
                break;
            case CURLE_TOO_MANY_REDIRECTS:
                resp.error = HttpError::TooManyRedirects;
                detail = t->request.maxRedirects == 0
                             ? "redirect refused (this request allows none)"
                             : "more than " + std::to_string(t->request.maxRedirects) + " redirects";
                break;
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_RESOLVE_PROXY:
            case CURLE_COULDNT_CONNECT: resp.error = HttpError::Connect; break;
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_SSL_CERTPROBLEM:
            case CURLE_SSL_CIPHER:
            case CURLE_SSL_CACERT_BADFILE:
            case CURLE_SSL_ISSUER_ERROR:
            case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            case CURLE_SSL_INVALIDCERTSTATUS: resp.error = HttpError::Tls; break;
            // Raised by libcurl's own size limit, whereas OnBody's stop arrives as a write error.
            // Both end with the same message below.
            case CURLE_FILESIZE_EXCEEDED:
                resp.error = HttpError::BodyTooLarge;
                break;
            case CURLE_WRITE_ERROR:
                resp.error = t->bodyTooLarge ? HttpError::BodyTooLarge : HttpError::Transfer;
                break;
            // This code can stand for the first address or for a redirect target; the redirect
            // count tells them apart.
            case CURLE_UNSUPPORTED_PROTOCOL:
                // A refused redirect leaves the effective address at its target.
                if (t->httpsOnly && resp.redirects > 0 && !StartsWithIgnoreCase(resp.effectiveUrl, "https://")) {
                    resp.error = HttpError::InsecureRedirect;
                    detail = "redirect from https to " + ForMessage(resp.effectiveUrl) + " refused (it would leave https)";
                } else {
                    resp.error = HttpError::InvalidRequest;
                }
                break;
            case CURLE_URL_MALFORMAT: resp.error = HttpError::InvalidRequest; break;
            default: resp.error = HttpError::Transfer; break;
        }
        if (resp.error == HttpError::BodyTooLarge) {
            detail = "response body larger than " + std::to_string(t->request.maxBodyBytes) + " bytes";
        }
        resp.errorText = "GET " + ForMessage(t->request.url) + ": " + detail;
    }
    curl_easy_cleanup(t->easy);
    // Cleared so that the destructor does not clean up the same handle again.
    t->easy = nullptr;
    finished_.push_back(std::move(t));
}

void HttpClient::Poll(int waitMs) {
    // A nested run would swap and clear delivering_ while the outer loop is still using it.
    if (polling_) return;
    polling_ = true;
    CURLM* multi = static_cast<CURLM*>(multi_);
    if (multi && !active_.empty()) {
        // Waits only when no result is ready, so requests that failed in Get are not held up by
        // network silence.
        if (waitMs > 0 && finished_.empty()) curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // Handle and result are copied out first: the message is no longer valid once its
            // handle is removed from the multi handle.
            CURL* easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            Transfer* raw = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
            curl_multi_remove_handle(multi, easy);
            if (!raw) continue;
            auto it = active_.find(raw->id);
            if (it == active_.end()) continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            active_.erase(it);
            Finish(std::move(t), code);
        }
    }

    // delivering_ is empty at this point, so finished_ becomes empty too. Requests that fail to
    // start inside a callback gather there for the next Poll, and the list being walked does not
    // grow.
    delivering_.swap(finished_);
    std::exception_ptr firstError;
    for (std::size_t i = 0; i < delivering_.size(); ++i) {
        Transfer* t = delivering_[i].get();
        if (t->cancelled || !t->callback) continue;
        t->cancelled = true;  // the callback has run: Cancel answers false from now on
        try {
            t->callback(t->response);
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
            Log::Error("HTTP completion callback threw for GET " + ForMessage(t->request.url));
        }
    }
    // Destroys the delivered transfers, so the response reference a callback received is valid
    // only during that call.
    delivering_.clear();
    // Reset before the rethrow; otherwise one throwing callback would leave later Polls returning
    // at the guard.
    polling_ = false;
    if (firstError) std::rethrow_exception(firstError);
}

// Uses a client of its own, so no other client's callbacks run while it blocks. The loop ends
// because an invalid request completes in the first Poll and a started one is bounded by its
// positive time-out.
HttpResponse HttpClient::GetBlocking(HttpRequest request) {
    HttpClient client;
    HttpResponse result;
    bool done = false;
    client.Get(std::move(request), [&](const HttpResponse& r) {
        result = r;
        done = true;
    });
    while (!done) client.Poll(100);
    return result;
}

// Works byte by byte, so a UTF-8 character becomes several escapes: é turns into %C3%A9. A space
// becomes %20, not a plus sign.
std::string UrlEscape(std::string_view text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            // High half first: a slash is 0x2F, giving digits 2 and F. The unsigned copy keeps
            // both indexes within 0 to 15.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string BuildQuery(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        // The equals sign makes the text non-empty after the first pair, even with an empty key,
        // so this test is enough to place separators. The pairs ("a b", "1") and ("c", "") give
        // "a%20b=1&c=".
        if (!out.empty()) out += '&';
        out += UrlEscape(key);
        out += '=';
        out += UrlEscape(value);
    }
    return out;
}

}  // namespace engine
