// Where the analytics services' records go in this build: no network. The
// game writes them as JSON lines to "analytics.jsonl" in the user's state
// folder, so a session's events can be read afterwards; tests keep them in
// memory. Without a sink the records are dropped. Main thread only.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "services/analytics/AnalyticsRecord.h"

namespace Quarn::Analytics {

class IAnalyticsSink {
public:
    virtual ~IAnalyticsSink() = default;
    virtual void Write(const AnalyticsRecord& record) = 0;
};

// Keeps every record, in order.
class RecordingSink : public IAnalyticsSink {
public:
    void Write(const AnalyticsRecord& record) override { records.push_back(record); }
    // The events of one service (default: the analytics service), optionally of one name.
    std::vector<AnalyticsRecord> Events(const std::string& service = "thinkingdata", const std::string& name = "") const;
    std::vector<AnalyticsRecord> records;
};

// Appends one JSON object per line to a file, flushed at every record. A file
// already over `maxBytes` when the sink first writes is kept as "<file>.1"
// (replacing the one kept before) and a new file started, so the log stays
// bounded. A file that cannot be opened is reported once in the log and the
// records dropped.
class JsonLinesSink : public IAnalyticsSink {
public:
    static constexpr uintmax_t kMaxBytes = 8u << 20;
    explicit JsonLinesSink(std::string path, uintmax_t maxBytes = kMaxBytes)
        : m_path(std::move(path)), m_maxBytes(maxBytes) {}
    void Write(const AnalyticsRecord& record) override;
    const std::string& Path() const { return m_path; }

    static constexpr const char* kFileName = "analytics.jsonl";

private:
    std::string m_path;
    uintmax_t m_maxBytes;
    std::ofstream m_out;
    bool m_opened = false;
    bool m_failed = false;
};

class AnalyticsSinks {
public:
    static void Use(std::shared_ptr<IAnalyticsSink> sink);
    static IAnalyticsSink* Current();
    static void Write(const AnalyticsRecord& record);
};

}  // namespace Quarn::Analytics
