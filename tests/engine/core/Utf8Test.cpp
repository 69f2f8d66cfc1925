// Strict UTF-8: what is read as one code point, what is skipped a byte at a
// time, and writing back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Utf8.h"

namespace {

// Walks the whole string with one index that Next moves on. The loop can end only because Next
// advances i even when it returns false. -1 cannot be mistaken for a character, since code points
// are never negative.
std::vector<long> ReadAll(const std::string& s) {
    std::vector<long> out;  // -1 for a skipped byte
    size_t i = 0;
    while (i < s.size()) {
        char32_t cp = 0;
        out.push_back(engine::utf8::Next(s, i, cp) ? static_cast<long>(cp) : -1);
    }
    return out;
}

TEST(Utf8Test, ReadsStrictFormsAndSkipsBadBytesOneAtATime) {
    // The overlong rows spell a slash in too many bytes: C0 AF carries just the bits of 0x2F. ED
    // A0 80 would give 0xD800, and F4 90 80 80 would give 0x110000, one past the last code point.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<long> read;
    } cases[] = {
        {"ascii", "Ab", {'A', 'b'}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE5\xA1\x94", {0x5854}},
        {"four bytes", "\xF0\x9F\x99\x82", {0x1F642}},
        {"overlong slash", "\xC0\xAF", {-1, -1}},
        {"overlong three bytes", "\xE0\x80\xAF", {-1, -1, -1}},
        {"surrogate", "\xED\xA0\x80", {-1, -1, -1}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {-1, -1, -1, -1}},
        {"truncated at the end", "a\xE5\xA1", {'a', -1, -1}},
        {"stray continuation then text", "\x80z", {-1, 'z'}},
        {"broken sequence resumes at the next byte", "\xE5Z", {-1, 'Z'}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadAll(c.bytes), c.read) << c.what;
}

TEST(Utf8Test, WritesWhatItReadsBack) {
    // One value for each encoded length from one to four bytes, then the highest code point there
    // is.
    for (char32_t cp : {U'A', U'\u00E9', U'\u5854', U'\U0001F642', U'\U0010FFFF'}) {
        std::string s;
        engine::utf8::Append(s, cp);
        size_t i = 0;
        char32_t back = 0;
        ASSERT_TRUE(engine::utf8::Next(s, i, back)) << static_cast<long>(cp);
        EXPECT_EQ(back, cp);
        // A single Next must use up exactly the bytes Append wrote, with none left over.
        EXPECT_EQ(i, s.size());
    }
}

}  // namespace
