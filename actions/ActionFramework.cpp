/*
 * Backs the disposable base and the tagged log it reports to. A log line passes the global switch
 * and its tag's switch, then goes to the engine log and, if mLogUI is set, to a short list that
 * OnGUI lays out.
 */
#include "actions/ActionFramework.h"

#include "engine/core/Log.h"
#include "foundation/DateTime.h"

namespace Tessary::ActionEngine {

XObject::~XObject() {
    if (!m_disposed) {
        // The dynamic type is gone in a base destructor; the log names the base.
        LogMgr::Instance().Logf(ELogType::ELT_ERROR, "XObject", "Memory leak!!!(Type: {0})", {"XObject"});
    }
}

void XObject::Dispose() {
    if (m_disposed) return;
    // Set before OnDispose runs, so a nested Dispose call returns at once.
    m_disposed = true;
    OnDispose();
}

bool LogMgr::CheckLog(std::string_view tag) const {
    if (!mLogEnable) return false;
    auto it = m_tags.find(tag);
    // A tag that was not registered counts as disabled.
    return it != m_tags.end() && it->second;
}

void LogMgr::Log(ELogType type, std::string_view tag, std::string_view log) {
    if (!CheckLog(tag)) return;
    std::string line = "[" + std::string(tag) + "] " + std::string(log);
    // The local time of the game's date clock (replaceable, so tests set it).
    if (mLogTime) line = Quarn::DateClock::LocalNow().ToString("yyyy-MM-dd HH:mm:ss") + " " + line;
    switch (type) {
        case ELogType::ELT_ERROR: engine::Log::Error(line); break;
        case ELogType::ELT_WARNING: engine::Log::Warning(line); break;
        case ELogType::ELT_DEBUG: engine::Log::Info(line); break;
        case ELogType::ELT_NONE: break;
    }
    if (mLogUI) {
        // The list is emptied when a line arrives and 30 are held, so it then restarts with that
        // one line.
        if (m_lines.size() >= 30) m_lines.clear();
        m_lines.push_back(line);
    }
}

void LogMgr::Logf(ELogType type, std::string_view tag, std::string_view format, const std::vector<std::string>& objs) {
    if (!CheckLog(tag)) return;
    std::string text(format);
    for (size_t i = 0; i < objs.size(); ++i) {
        const std::string key = "{" + std::to_string(i) + "}";
        // The search resumes behind the inserted text, so an argument that contains its own
        // placeholder cannot loop forever.
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + objs[i].size()))
            text.replace(at, key.size(), objs[i]);
    }
    Log(type, tag, text);
}

void LogMgr::Init(bool logEnableSetting) {
    mLogEnable = logEnableSetting;
    for (const char* tag : {"Unit", "Action", "Msg", "UI", "Property", "Core", "ActionEditor", "Camera", "Effect",
                            "ResourceMgr", "ObjectPool", "XObject"})
        m_tags[tag] = true;
}

std::vector<LogMgr::Label> LogMgr::OnGUI() const {
    std::vector<Label> out;
    // Rows are 22 apart: the third line (i = 2) sits at y 144.
    for (size_t i = 0; i < m_lines.size(); ++i)
        out.push_back({0.0f, 100.0f + 22.0f * static_cast<float>(i), 300.0f, 20.0f, m_lines[i]});
    return out;
}

}  // namespace Tessary::ActionEngine
