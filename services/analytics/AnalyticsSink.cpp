/*
 * Holds the process-wide current sink and the two ways of keeping records, in memory or in a file.
 * AnalyticsSinks::Write forwards to whichever sink was last given to Use, or does nothing when
 * there is none. The file sink delays its work until the first record: it then creates the folder,
 * rotates an oversized log and opens the file for appending.
 */
#include "services/analytics/AnalyticsSink.h"

#include <filesystem>

#include "engine/platform/UserPaths.h"
#include "foundation/LogSystem.h"

namespace Quarn::Analytics {

std::vector<AnalyticsRecord> RecordingSink::Events(const std::string& service, const std::string& name) const {
    std::vector<AnalyticsRecord> out;
    for (const AnalyticsRecord& r : records)
        if (r.kind == RecordKind::Event && r.service == service && (name.empty() || r.name == name)) out.push_back(r);
    return out;
}

void JsonLinesSink::Write(const AnalyticsRecord& record) {
    if (m_failed) return;
    if (!m_opened) {
        // Set before the attempt, so rotation and opening are tried once per sink and the size
        // limit is not checked again during the session.
        m_opened = true;
        engine::Status dir = engine::EnsureParentDirectory(m_path);
        std::error_code ec;
        // For a missing file file_size returns the largest value and sets ec, so the size test
        // alone would pass; the !ec check stops the rename.
        if (dir && std::filesystem::file_size(m_path, ec) > m_maxBytes && !ec)
            std::filesystem::rename(m_path, m_path + ".1", ec);  // a failed move just keeps appending
        if (dir) m_out.open(m_path, std::ios::app | std::ios::binary);
        if (!dir || !m_out) {
            m_failed = true;
            LogUtil::Error("analytics: the event log " + m_path + " cannot be written" +
                           (dir ? std::string() : ": " + dir.message()) + "; events are not kept");
            return;
        }
    }
    m_out << record.ToJson().dump() << '\n';
    // Flushing per record hands finished lines to the system, so they are not lost in the stream's
    // buffer if the game crashes.
    m_out.flush();
}

namespace {
std::shared_ptr<IAnalyticsSink>& Sink() {
    static std::shared_ptr<IAnalyticsSink> s;
    return s;
}
}  // namespace

void AnalyticsSinks::Use(std::shared_ptr<IAnalyticsSink> sink) { Sink() = std::move(sink); }
IAnalyticsSink* AnalyticsSinks::Current() { return Sink().get(); }
void AnalyticsSinks::Write(const AnalyticsRecord& record) {
    if (IAnalyticsSink* s = Sink().get()) s->Write(record);
}

}  // namespace Quarn::Analytics
