// Built with DEBUG_MODE defined: the debug-only operations exist and write.
#ifndef DEBUG_MODE
#error "this file is compiled with DEBUG_MODE"
#endif
#include <gtest/gtest.h>

#include "FoundationTestSupport.h"
#include "foundation/LogSystem.h"

using namespace Quarn;
using namespace foundation_test;

namespace {

class DebugModeTest : public LoggerFixture {};

TEST_F(DebugModeTest, DebugOperationsWriteTheirLines) {
    LOGUTIL_DEBUG("tag", "text");   // the tag goes into the text with a blank
    LOGUTIL_DEBUG(7);
    LOGUTIL_DEBUG_ERROR("oops");
    LOGSYSTEM_DEBUG("tag", "content");  // a real tag: no blank
    LOGSYSTEM_ASSERT(true, "never");
    LOGSYSTEM_ASSERT(false, "asserted");
    LOGSYSTEM_DEBUG_ERROR("dbg error");
    Flush();
    auto lines = console.Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].entry, ConsoleEntry::Plain);
    EXPECT_EQ(WithoutTrace(lines[0].text), "[tag] text");
    EXPECT_EQ(WithoutTrace(lines[1].text), "7");
    EXPECT_EQ(lines[2].entry, ConsoleEntry::Error);
    EXPECT_EQ(WithoutTrace(lines[2].text), "<color=#FF0000>oops</color>");
    EXPECT_EQ(WithoutTrace(lines[3].text), "[tag]content");
    EXPECT_EQ(WithoutTrace(lines[4].text), "<color=#FF0000>asserted</color>");
    EXPECT_EQ(WithoutTrace(lines[5].text), "<color=#FF0000>dbg error</color>");
}

}  // namespace
