// Test seam: what LogUtil (and everything else that pushes to the threaded
// logger) writes, captured at the call. While a LogLineCapture lives, each
// pushed item is rendered on the pushing thread exactly as the worker would
// render it and kept here instead of being queued, so a test reads the lines
// at once, with no worker pass and no waiting. Captures nest; the innermost
// gets the lines. The stack trace is taken as in play; its text is looked up
// only when a test asks for it. A new capture first writes out what is
// still queued, so lines logged before it do not turn up while it is held.
// Threads that log into a capture must be done before it is destroyed.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/QuarnLogging.h"

namespace Quarn {

class LogLineCapture : private IQuarnLogItemSink {
public:
    struct Line {
        QuarnLogLevel level = QuarnLogLevel::Info;
        std::string tag;   // empty: no tag
        std::string text;  // the message, format arguments expanded
        // What the console entry starts with: tag, colour and text; a format
        // failure gives the worker's failure text here (as an error line).
        std::string head;
        std::shared_ptr<const QuarnStackTrace> trace;  // none: no trace

        bool HasTrace() const { return trace != nullptr; }
        std::string TraceText() const { return trace ? trace->Text() : std::string(); }
        // The whole console entry, trace block included.
        std::string Full() const;
    };

    LogLineCapture();
    ~LogLineCapture() override;
    LogLineCapture(const LogLineCapture&) = delete;
    LogLineCapture& operator=(const LogLineCapture&) = delete;

    std::vector<Line> Lines() const;
    // The texts (messages) in call order.
    std::vector<std::string> Texts() const;
    size_t Count() const;
    size_t Count(QuarnLogLevel level) const;
    // Whether a line's text contains `needle` (of the level, when given).
    bool Contains(std::string_view needle) const;
    bool Contains(QuarnLogLevel level, std::string_view needle) const;
    bool HasError(std::string_view needle) const { return Contains(QuarnLogLevel::Error, needle); }
    void Clear();

private:
    void Capture(QuarnLogItem&& item) override;

    mutable std::mutex m_lock;
    std::vector<Line> m_lines;
    IQuarnLogItemSink* m_previous = nullptr;
};

}  // namespace Quarn
