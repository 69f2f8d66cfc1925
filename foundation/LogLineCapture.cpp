/*
 * Renders each pushed log item into a finished line on the thread that pushed it, while the object
 * is installed as the logger's item sink. Rendering happens before the lock is taken, so the mutex
 * guards only the list of lines. Readers scan or copy that list under the same lock, so what they
 * return stays valid while other threads keep logging.
 */
#include "foundation/LogLineCapture.h"

#include <exception>

namespace Quarn {

std::string LogLineCapture::Line::Full() const {
    std::string out = head;
    if (trace) {
        out += '\n';
        out += "堆栈信息:\n";
        out += trace->Text();
        out += '\n';
    }
    return out;
}

LogLineCapture::LogLineCapture() {
    // Lines logged before the capture are written out first, so none of them
    // reaches the console while the capture is held.
    QuarnLogging::Instance().WriteQueued();
    m_previous = QuarnLogging::SetItemSink(this);
}

// Puts back the sink found at construction, so nested captures must end in reverse order;
// otherwise an outer capture's pointer could be reinstalled after its death.
LogLineCapture::~LogLineCapture() { QuarnLogging::SetItemSink(m_previous); }

void LogLineCapture::Capture(QuarnLogItem&& item) {
    Line line;
    line.level = item.LogLevel;
    line.tag = item.LogTag;
    line.trace = std::move(item.stackTrace);
    // Copied only after the trace has moved into the line, so this second item, stripped of tag
    // and colour to give the plain message, carries no trace.
    QuarnLogItem bare = item;
    bare.LogTag.clear();
    bare.colorInfo = QuarnLogItemPool::DefaultColor;
    try {
        QuarnLoggerDefault::RenderHead(item, line.head);
        QuarnLoggerDefault::RenderHead(bare, line.text);
    } catch (const std::exception& e) {
        // As the worker reports it: the part already built, then the failure.
        line.level = QuarnLogLevel::Error;
        line.head += "[QuarnLogger]输出时StringFromat异常: ";
        line.head += e.what();
        // Searches look at the text alone, so the failure must be there for Contains or HasError
        // to find it.
        line.text = line.head;
        line.trace.reset();  // the worker's failure line has no trace block
    }
    std::lock_guard g(m_lock);
    m_lines.push_back(std::move(line));
}

std::vector<LogLineCapture::Line> LogLineCapture::Lines() const {
    std::lock_guard g(m_lock);
    return m_lines;
}

std::vector<std::string> LogLineCapture::Texts() const {
    std::lock_guard g(m_lock);
    std::vector<std::string> out;
    for (const Line& l : m_lines) out.push_back(l.text);
    return out;
}

size_t LogLineCapture::Count() const {
    std::lock_guard g(m_lock);
    return m_lines.size();
}

size_t LogLineCapture::Count(QuarnLogLevel level) const {
    std::lock_guard g(m_lock);
    size_t n = 0;
    for (const Line& l : m_lines) n += l.level == level ? 1 : 0;
    return n;
}

bool LogLineCapture::Contains(std::string_view needle) const {
    std::lock_guard g(m_lock);
    for (const Line& l : m_lines)
        if (l.text.find(needle) != std::string::npos) return true;
    return false;
}

// Level and text must match on the same line; an empty needle matches any line of that level.
bool LogLineCapture::Contains(QuarnLogLevel level, std::string_view needle) const {
    std::lock_guard g(m_lock);
    for (const Line& l : m_lines)
        if (l.level == level && l.text.find(needle) != std::string::npos) return true;
    return false;
}

void LogLineCapture::Clear() {
    std::lock_guard g(m_lock);
    m_lines.clear();
}

}  // namespace Quarn
