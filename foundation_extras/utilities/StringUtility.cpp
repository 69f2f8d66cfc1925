/*
 * Tests whether one text contains or equals another, with optional ASCII-only case folding, and
 * captures a stack trace.
 */
#include "foundation_extras/utilities/StringUtility.h"

#include "foundation/EngineBridge.h"

namespace QuarnCommon {

namespace {
// Only A to Z change, so the bytes of multi-byte UTF-8 characters are compared exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool Contains(std::string_view hay, std::string_view needle, StringComparison kind) {
    if (kind == StringComparison::Ordinal) return hay.find(needle) != std::string_view::npos;
    if (needle.size() > hay.size()) return false;
    for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
        size_t j = 0;
        while (j < needle.size() && Lower(hay[i + j]) == Lower(needle[j])) ++j;
        // An empty needle matches at once, with j still 0.
        if (j == needle.size()) return true;
    }
    return false;
}
}  // namespace

// The test of a comes first, so equal texts give 1; "b" against "abc" gives -1.
int StringUtility::CompareContain(const char* a, const char* b, StringComparison comparisonType) {
    if (!a || !b) return 0;
    if (Contains(a, b, comparisonType)) return 1;
    if (Contains(b, a, comparisonType)) return -1;
    return 0;
}

bool StringUtility::EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string StackTraceUtility::GetCurrentStackTrace() { return Quarn::Bridge::CaptureStackTrace(0); }

}  // namespace QuarnCommon
