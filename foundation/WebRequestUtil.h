// HTTP GET with a fixed number of attempts and a pause between them, and a
// query-text builder. Completions run on the main thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Quarn::Engine {

class WebRequestUtil {
public:
    // Per-request settings: the attempt's time-out and, for a private server
    // (and tests), a PEM file of the certificates to trust instead of the
    // system's; certificates and host names are verified either way.
    struct GetOptions {
        int timeoutMs = 10000;
        std::string caFile;
    };
    // Starts the first attempt at once. A failure (no connection, time-out,
    // error status) is retried `interval` unscaled seconds later, writing
    // "try request get again. url is ::: " + url to the console, until
    // maxCount attempts are used; then onFail runs once. With maxCount 0 or
    // less onFail runs before this returns.
    static void RequestGet(const std::string& url, std::function<void(const std::string&)> onSuccess,
                           std::function<void()> onFail, int maxCount, float interval);
    static void RequestGet(const std::string& url, std::function<void(const std::string&)> onSuccess,
                           std::function<void()> onFail, int maxCount, float interval, const GetOptions& options);
    // key=value pairs joined by "&" in the given order; keys and values are
    // URL-escaped (unreserved characters stay as they are).
    static std::string DictToQuery(const std::vector<std::pair<std::string, std::string>>& keyValuePairs);
    static std::string DictToQuery(const std::map<std::string, std::string>& keyValuePairs);
    static std::string EscapeQueryText(const std::string& text);
};

}  // namespace Quarn::Engine

namespace Quarn {

class GPUInfo {
public:
    enum class Performance : int32_t { Low = 0, Middle = 1, High = 2 };
    static Performance performance() { return s_performance; }
    // Classifies the graphics chip by its "VENDOR:DEVICE" key in the
    // high-performance table and writes four console lines.
    static void Refresh();
    static void ResetForTests() { s_performance = Performance::Low; }

private:
    static inline Performance s_performance = Performance::Low;
};

}  // namespace Quarn
