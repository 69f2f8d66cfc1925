// Where the analytics services' records go in this build: no network. The
// game writes them as JSON lines to "analytics.jsonl" in the user's state
// folder, so a session's events can be read afterwards; tests keep them in
// memory. Without a sink the records are dropped. Main thread only.
#pragma once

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
// that cannot be opened is reported once in the log and the records dropped.
class JsonLinesSink : public IAnalyticsSink {
public:
    explicit JsonLinesSink(std::string path) : m_path(std::move(path)) {}
    void Write(const AnalyticsRecord& record) override;
    const std::string& Path() const { return m_path; }

    static constexpr const char* kFileName = "analytics.jsonl";

private:
    std::string m_path;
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
