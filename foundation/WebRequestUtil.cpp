/*
 * Sends HTTP GETs with a bounded number of attempts, builds percent-encoded query strings, and
 * rates the graphics chip as high or low. RequestGet packs its arguments into one shared state
 * object, which Do hands on from attempt to attempt through the HTTP completion and a delay timer.
 * The GPU part is independent: it reads ids and a table lookup from hooks in FoundationServices
 * and keeps the result in a static.
 */
#include "foundation/WebRequestUtil.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/PlatformServices.h"
#include "foundation/EngineBridge.h"
#include "foundation/FoundationServices.h"
#include "foundation/MotionUtil.h"

namespace Quarn::Engine {
namespace {

constexpr const char* kHttpPollSystem = "platform.http.poll";

// The platform's HTTP client completes its transfers when polled once per
// frame; the poll is added to the frame loop here unless something else did.
void EnsureHttpPoll() {
    // Do comes through here before each attempt, so this name check keeps repeated requests from
    // adding a second poll.
    if (engine::Engine::HasSystem(kHttpPollSystem)) return;
    engine::Engine::AddSystem(engine::FramePhase::Input, kHttpPollSystem, [] { engine::PlatformServices::Instance().Update(); });
}

struct GetState {
    std::string url;
    std::function<void(const std::string&)> onSuccess;
    std::function<void()> onFail;
    int maxCount = 0;
    float interval = 0.0f;
    WebRequestUtil::GetOptions options;
};

void Do(std::shared_ptr<GetState> s) {
    // With maxCount 3, successive calls see 3, 2 and 1 and send; the fourth sees 0 and fails.
    // onFail therefore comes one interval after the last failed attempt, not right with it.
    int count = s->maxCount--;
    if (count <= 0) {
        if (s->onFail) s->onFail();
        return;
    }
    EnsureHttpPoll();
    engine::HttpRequest req;
    req.url = s->url;
    req.headers.push_back({"Content-Type", "application/json"});
    req.timeout = std::chrono::milliseconds(s->options.timeoutMs);
    req.caFile = s->options.caFile;
    // Capturing the shared pointer by value keeps the state alive after Do has returned.
    engine::PlatformServices::Instance().http().Get(std::move(req), [s](const engine::HttpResponse& resp) {
        if (resp.ok()) {
            if (s->onSuccess) s->onSuccess(resp.body);
            return;
        }
        // The pause starts when the failure is reported, so a timed-out attempt costs timeoutMs
        // plus the interval: 10000 ms and 2 s put the next one about 12 s after the last.
        MotionUtil::SetTimeOut([s] { Do(s); }, s->interval);
        // The address as the HTTP client's own messages show it: its query may carry tokens.
        Bridge::ConsoleWrite(Bridge::ConsoleEntry::Plain, "try request get again. url is ::: " + engine::UrlForLog(s->url));
    });
}

}  // namespace

void WebRequestUtil::RequestGet(const std::string& url, std::function<void(const std::string&)> onSuccess,
                                std::function<void()> onFail, int maxCount, float interval) {
    RequestGet(url, std::move(onSuccess), std::move(onFail), maxCount, interval, GetOptions{});
}

void WebRequestUtil::RequestGet(const std::string& url, std::function<void(const std::string&)> onSuccess,
                                std::function<void()> onFail, int maxCount, float interval, const GetOptions& options) {
    auto s = std::make_shared<GetState>();
    s->options = options;
    s->url = url;
    s->onSuccess = std::move(onSuccess);
    s->onFail = std::move(onFail);
    s->maxCount = maxCount;
    s->interval = interval;
    Do(std::move(s));
}

std::string WebRequestUtil::EscapeQueryText(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes must be unsigned here: a negative char would make c >> 4 index before the start of
    // hex.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first, then low: '/' is 0x2F and becomes %2F. Multi-byte UTF-8 characters
            // are escaped byte by byte.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string WebRequestUtil::DictToQuery(const std::vector<std::pair<std::string, std::string>>& keyValuePairs) {
    std::string out;
    for (const auto& [k, v] : keyValuePairs) {
        // Each pair writes at least '=', so out is empty only before the first pair, even when a
        // key and value are both empty.
        if (!out.empty()) out += '&';
        out += EscapeQueryText(k);
        out += '=';
        out += EscapeQueryText(v);
    }
    return out;
}

std::string WebRequestUtil::DictToQuery(const std::map<std::string, std::string>& keyValuePairs) {
    // A map iterates in key order, so this form yields sorted, unique keys.
    return DictToQuery(std::vector<std::pair<std::string, std::string>>(keyValuePairs.begin(), keyValuePairs.end()));
}

}  // namespace Quarn::Engine

namespace Quarn {

void GPUInfo::Refresh() {
    auto& services = FoundationServices::Instance();
    auto [vendor, device] = services.gpuIds ? services.gpuIds() : std::pair<int32_t, int32_t>{0, 0};
    auto hex = [](int32_t v) {
        char buf[16];
        // No zero padding and upper-case digits: 255 gives "FF", so table keys must use that form.
        // Eight digits at most fit the buffer.
        std::snprintf(buf, sizeof buf, "%X", static_cast<uint32_t>(v));
        return std::string(buf);
    };
    std::string vendorText = hex(vendor);
    std::string deviceText = hex(device);
    std::string key = vendorText + ":" + deviceText;
    // Without a lookup hook the chip rates Low.
    bool high = services.gpuTableHasKey && services.gpuTableHasKey(key);
    s_performance = high ? Performance::High : Performance::Low;
    Bridge::ConsoleWrite(Bridge::ConsoleEntry::Plain, "gpu vendor id ::: " + vendorText);
    Bridge::ConsoleWrite(Bridge::ConsoleEntry::Plain, "gpu device id ::: " + deviceText);
    Bridge::ConsoleWrite(Bridge::ConsoleEntry::Plain, "gpu info id ::: " + key);
    Bridge::ConsoleWrite(Bridge::ConsoleEntry::Plain, std::string("enable high quality ::: ") + (high ? "True" : "False"));
}

}  // namespace Quarn
