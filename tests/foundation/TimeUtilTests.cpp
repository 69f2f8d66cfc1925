// Time and date utilities on an injected clock and zone.
#include <gtest/gtest.h>

#include <map>

#include "foundation/LanguageText.h"
#include "foundation/TimeUtil.h"

using Quarn::DataTimeUtil;
using Quarn::DateClock;
using Quarn::DateTime;
using Quarn::DateTimeKind;
using Quarn::ManualDateClock;
using Quarn::TimeSpan;

namespace {

// Drives the time helpers from a clock the tests control, so that results can be compared exactly.
// The fixture installs its own ManualDateClock before a test runs; a test then moves that clock or
// its zone offset, calls a helper, and compares the text, count or flag that comes back. Expected
// values rest on the clock standing still between two reads. This function and Local build the
// instants and tag them with their kind, so the same wall-clock fields can name a UTC or a
// device-zone moment. The last test uses no clock, because it checks calendar arithmetic alone.
DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return DateTime::FromParts(y, mo, d, h, mi, s, ms, DateTimeKind::Utc);
}
DateTime Local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return DateTime::FromParts(y, mo, d, h, mi, s, 0, DateTimeKind::Local);
}

// A device in UTC+8 unless a test moves it.
class TimeUtilTest : public ::testing::Test {
protected:
    void SetUp() override { DateClock::Set(&clock); }
    // The clock is a member of the fixture and the language lookup may capture a test's local
    // table, so both global hooks are dropped before those objects die.
    void TearDown() override {
        DateClock::Set(nullptr);
        Quarn::LanguageText::SetLookup(nullptr);
    }
    // Starts at 12:00 UTC, which is 20:00 on the device. GoogleTest builds a new fixture for each
    // test, so changes to the time or the offset do not carry over.
    ManualDateClock clock{Utc(2026, 3, 15, 12, 0, 0), TimeSpan::FromHours(8)};
};

TEST_F(TimeUtilTest, CountdownTexts) {
    struct Case {
        int64_t seconds;
        const char* text;
    };
    // The hour field appears from 3600 seconds on: 3599 is still "59:59". Hours are not folded
    // into days, so 360000 seconds gives 100 hours and a three-digit field.
    for (Case c : {Case{59, "00:59"}, Case{0, "00:00"}, Case{3599, "59:59"}, Case{3600, "01:00:00"},
                   Case{3661, "01:01:01"}, Case{360000, "100:00:00"}}) {
        EXPECT_EQ(TimeUtil::SecondToString(c.seconds), c.text) << c.seconds;
    }
}

TEST_F(TimeUtilTest, CountdownTextsWithLanguageWordsInChineseAndEnglish) {
    // The keys 196 to 199 supply the words for days, hours, minutes and seconds. The English words
    // bring their own trailing spaces, so the formatter adds none.
    std::map<std::string, std::map<std::string, std::string>> tables = {
        {"zh", {{"196", "天"}, {"197", "小时"}, {"198", "分"}, {"199", "秒"}}},
        {"en", {{"196", "d "}, {"197", "h "}, {"198", "m "}, {"199", "s"}}},
    };
    struct Case {
        const char* language;
        int64_t seconds;
        const char* text;
    };
    // The day part is left out below 86400 seconds, while hours and minutes stay even when zero,
    // as 59 seconds shows. 93784 is 86400 + 2 * 3600 + 3 * 60 + 4, hence 1 day, 2 hours, 3
    // minutes, 4 seconds.
    std::vector<Case> cases = {
        {"zh", 86399, "23小时59分59秒"}, {"zh", 86400, "01天00小时00分00秒"}, {"zh", 93784, "01天02小时03分04秒"},
        {"en", 59, "00h 00m 59s"},      {"en", 86400 * 12 + 5, "12d 00h 00m 05s"},
    };
    for (auto& c : cases) {
        auto& table = tables[c.language];
        // The lookup refers to a table owned by this test. Asking for a key outside the table
        // makes at() throw, so a wrong key fails the test.
        Quarn::LanguageText::SetLookup([&](std::string_view key) { return table.at(std::string(key)); });
        EXPECT_EQ(TimeUtil::SecondToStringV2(c.seconds), c.text) << c.language << " " << c.seconds;
    }
}

TEST_F(TimeUtilTest, HoursAndSecondsToAnHourOfTheLocalDay) {
    struct Case {
        DateTime local;
        int target;
        int hours;
        int64_t seconds;
    };
    // Standing exactly on the target hour counts as a full day to go, 86400 seconds and not 0.
    // Half an hour later 84600 remain, and at 06:00 the next 05:00 is 23 hours off, or 82800
    // seconds.
    std::vector<Case> cases = {
        {Local(2026, 3, 15, 4, 59, 0), 5, 1, 60},
        {Local(2026, 3, 15, 5, 0, 0), 5, 0, 86400},
        {Local(2026, 3, 15, 5, 30, 0), 5, 0, 86400 - 1800},
        {Local(2026, 3, 15, 6, 0, 0), 5, 23, 82800},
        {Local(2026, 12, 31, 23, 0, 0), 0, 1, 3600},  // over the year's end
    };
    for (auto& c : cases) {
        clock.SetLocalNow(c.local);
        EXPECT_EQ(TimeUtil::GetSecondsToTargetTime(c.target), c.seconds) << c.local.ToString("yyyy-MM-dd HH:mm");
        // The hour difference reads only hours.
        int expectedHours = c.target - c.local.Hour();
        // A target hour already passed belongs to tomorrow: at 06:00 with target 5, 5 - 6 = -1
        // becomes 23.
        if (expectedHours < 0) expectedHours += 24;
        EXPECT_EQ(TimeUtil::GetHourToTargetTime(c.target), expectedHours);
    }
    // Minutes do not count here. At 05:10 the answer is 0 although the next 05:00 is 23 h 50 min
    // away, and at 06:10 it is 23 although 22 h 50 min remain.
    clock.SetLocalNow(Local(2026, 3, 15, 5, 10, 0));
    EXPECT_EQ(TimeUtil::GetHourToTargetTime(5), 0);
    clock.SetLocalNow(Local(2026, 3, 15, 6, 10, 0));
    EXPECT_EQ(TimeUtil::GetHourToTargetTime(5), 23);
}

TEST_F(TimeUtilTest, DailyResetNeedsANewUtcDayAndTheLocalHour) {
    clock.SetUtcNow(Utc(2026, 3, 15, 0, 30));  // 08:30 local
    const int64_t today = TimeUtil::GetCurrentTime(ETimeUnit::DAYS);
    // The stored day number counts whole UTC days from UTC_START_TIME, so half past midnight gives
    // the same number as midnight.
    EXPECT_EQ(today, (Utc(2026, 3, 15) - TimeUtil::UTC_START_TIME).ticks / TimeSpan::TicksPerDay);
    struct Case {
        DateTime local;
        int64_t stored;
        bool expected;
    };
    // With a reset hour of 5, both conditions must hold. 23:59 local on the 15th is 15:59 UTC of
    // the same day, so today's number gives false; at 08:00 on the 16th it is 00:00 UTC and the
    // number has moved on.
    std::vector<Case> cases = {
        {Local(2026, 3, 15, 8, 30), today, false},
        {Local(2026, 3, 15, 23, 59), today, false},
        {Local(2026, 3, 15, 8, 30), today - 1, true},
        {Local(2026, 3, 16, 4, 59), today, false},  // UTC day 15 still; before 05:00 anyway
        {Local(2026, 3, 16, 8, 0), today, true},    // the UTC date changes at 08:00 local
    };
    for (auto& c : cases) {
        clock.SetLocalNow(c.local);
        EXPECT_EQ(TimeUtil::IsNewDayAndHour(5, c.stored), c.expected) << c.local.ToString("MM-dd HH:mm");
    }
    // Before 05:00 local with an old stored day: false; from 05:00: true.
    clock.SetLocalNow(Local(2026, 3, 16, 4, 59, 59));
    EXPECT_FALSE(TimeUtil::IsNewDayAndHour(5, today - 1));
    // 05:00 local on the 16th is 21:00 UTC on the 15th, so the current number still equals today.
    // It differs from the stored today - 1, and the hour alone was holding the reset back.
    clock.SetLocalNow(Local(2026, 3, 16, 5, 0, 0));
    EXPECT_TRUE(TimeUtil::IsNewDayAndHour(5, today - 1));
}

TEST_F(TimeUtilTest, CurrentTimeInEachUnit) {
    // One day, one hour, one minute and 1.5 seconds after the epoch is 90061.5 seconds. Larger
    // units drop the remainder: 90061 / 60 gives 1501 minutes, and 25 whole hours make 1 day.
    clock.SetUtcNow(Utc(1970, 1, 2, 1, 1, 1, 500));
    EXPECT_EQ(TimeUtil::GetCurrentTime(ETimeUnit::MILLISECONDS), 90061500);
    EXPECT_EQ(TimeUtil::GetCurrentTime(ETimeUnit::SECONDS), 90061);
    EXPECT_EQ(TimeUtil::GetCurrentTime(ETimeUnit::MINUTES), 1501);
    EXPECT_EQ(TimeUtil::GetCurrentTime(ETimeUnit::HOURS), 25);
    EXPECT_EQ(TimeUtil::GetCurrentTime(ETimeUnit::DAYS), 1);
    // A value outside the enum yields -1 and does not fall back to some default unit.
    EXPECT_EQ(TimeUtil::GetCurrentTime(static_cast<ETimeUnit>(9)), -1);
    EXPECT_EQ(TimeUtil::GetCurrentTimeHours(ETimeUnit::HOURS), 9);  // 01:01 UTC is 09:01 local
    // This function answers with the hour of the local day, not a count since the epoch, and gives
    // -1 for a unit other than HOURS.
    EXPECT_EQ(TimeUtil::GetCurrentTimeHours(ETimeUnit::MINUTES), -1);
}

TEST_F(TimeUtilTest, FormatTimeConvertsToTheLocalZone) {
    EXPECT_EQ(TimeUtil::GetFormatTime("yyyy-MM-dd HH:mm:ss", 0, ETimeUnit::SECONDS), "1970-01-01 08:00:00");
    EXPECT_EQ(TimeUtil::GetFormatTime("yyyy/M/d H:mm", 1, ETimeUnit::DAYS), "1970/1/2 8:00");
    EXPECT_EQ(TimeUtil::GetFormatTime("HH:mm:ss.fff", 1500, ETimeUnit::MILLISECONDS), "08:00:01.500");
    // 30 hours after the epoch is 06:00 UTC on 2 January, 14:00 local, hence "02 PM". Text in
    // single quotes is copied as it stands.
    EXPECT_EQ(TimeUtil::GetFormatTime("yyyy-MM-dd 'at' hh tt", 30, ETimeUnit::HOURS), "1970-01-02 at 02 PM");
    // With an unknown unit the amount 5 is ignored, and the smallest date is shown, shifted by the
    // 8-hour offset.
    EXPECT_EQ(TimeUtil::GetFormatTime("yyyy-MM-dd HH:mm", 5, static_cast<ETimeUnit>(42)), "0001-01-01 08:00");
    // A negative offset can move the result to the previous day and year: midnight UTC less 5
    // hours is 19:00 on 31 December.
    clock.SetOffset(TimeSpan::FromHours(-5));
    EXPECT_EQ(TimeUtil::GetFormatTime("yyyy-MM-dd HH:mm", 0, ETimeUnit::MINUTES), "1969-12-31 19:00");
}

TEST_F(TimeUtilTest, WeekNumberOfTheLocalYear) {
    struct Case {
        DateTime local;
        int week;
    };
    // 1 January 2026 is a Thursday (4); 2023 began on a Sunday (0).
    std::vector<Case> cases = {
        {Local(2026, 1, 1, 10), 1},  // ceil(4 / 7)
        {Local(2026, 1, 3, 10), 1},  // ceil(6 / 7)
        {Local(2026, 1, 4, 10), 1},  // ceil(7 / 7)
        {Local(2026, 1, 5, 10), 2},
        {Local(2023, 1, 1, 10), 0},  // ceil(0 / 7)
        {Local(2023, 1, 2, 10), 1},
        {Local(2026, 12, 31, 23), 53},
    };
    for (auto& c : cases) {
        // The expected week is the weekday of 1 January plus the days passed since, divided by 7
        // and rounded up. For 31 December 2026 that is (4 + 364) / 7 = 52.57, so 53. In 2026 the
        // number thus changes on Mondays, between the 4th and the 5th.
        clock.SetLocalNow(c.local);
        EXPECT_EQ(TimeUtil::GetTheWeekNum(), c.week) << c.local.ToString("yyyy-MM-dd");
    }
}

TEST_F(TimeUtilTest, DifferenceToTheUtc8Clock) {
    std::string msg;
    // The manual clock stands still, so the Utc8Now inside GetDifference equals this one and the
    // gap is exactly 25:03:04. Hours run past 24 without a day part.
    DateTime ahead = DataTimeUtil::Utc8Now().Add({(25 * 3600 + 3 * 60 + 4) * TimeSpan::TicksPerSecond});
    EXPECT_TRUE(TimeUtil::GetDifference(ahead, msg));
    EXPECT_EQ(msg, "25:03:04");
    EXPECT_FALSE(TimeUtil::GetDifference(DataTimeUtil::Utc8Now().AddSeconds(-10), msg));
    // An equal time counts as not ahead, yet the message is still written, replacing the earlier
    // text.
    EXPECT_FALSE(TimeUtil::GetDifference(DataTimeUtil::Utc8Now(), msg));
    EXPECT_EQ(msg, "00:00:00");
    // UTC+8 does not depend on the device's zone.
    clock.SetOffset(TimeSpan::FromHours(-3));
    // 12:00 UTC plus 8 is 20, although the device itself now shows 09:00.
    EXPECT_EQ(DataTimeUtil::Utc8Now().Hour(), 20);
}

TEST_F(TimeUtilTest, TimeStampsAreMillisecondsAsRead) {
    clock.SetUtcNow(Utc(2026, 3, 15, 12));
    EXPECT_EQ(DataTimeUtil::GetTimeStamp() - (Utc(2026, 3, 15, 12) - DataTimeUtil::DateTimeZero).ticks / 10000,
              8 * 3600 * 1000);  // the local stamp exceeds the UTC one by 8 hours
    DateTime x = DateTime::FromParts(2024, 2, 29, 23, 59, 59, 123);
    // A stamp keeps whole milliseconds, so a time with no finer part survives the round trip
    // unchanged.
    EXPECT_EQ(DataTimeUtil::ToDateTime(DataTimeUtil::GetTimeStamp(x)), x);
    // Sub-millisecond ticks round to the nearest, halves to even.
    EXPECT_EQ(DataTimeUtil::GetTimeStamp(DateTime(5000, DateTimeKind::Unspecified)), 0);
    // One millisecond is 10000 ticks, so this is 1.5 and goes to the even 2. Rounding halves up
    // would give 2 as well; the 0.5 case above, which goes to 0, tells the two rules apart.
    EXPECT_EQ(DataTimeUtil::GetTimeStamp(DateTime(15000, DateTimeKind::Unspecified)), 2);
    EXPECT_EQ(DataTimeUtil::GetTimeStamp(DateTime(15001, DateTimeKind::Unspecified)), 2);
    EXPECT_EQ(DataTimeUtil::GetTimeStamp(DateTime(14999, DateTimeKind::Unspecified)), 1);
    // Minus half a millisecond goes to the even 0; rounding down or away from zero would give -1.
    EXPECT_EQ(DataTimeUtil::GetTimeStamp(DateTime(-5000, DateTimeKind::Unspecified)), 0);
}

TEST_F(TimeUtilTest, MinutesAndSecondsOfADuration) {
    struct Case {
        int64_t ms;
        const char* text;
    };
    // Leftover milliseconds are cut off, not rounded: 59999 stays "0:59". Minutes carry no padding
    // and do not roll over into hours, so an hour reads "60:00".
    for (Case c : {Case{65000, "1:05"}, Case{9999, "0:09"}, Case{10000, "0:10"}, Case{3600000, "60:00"}, Case{0, "0:00"},
                   Case{59999, "0:59"}}) {
        EXPECT_EQ(DataTimeUtil::FormatTime(c.ms), c.text) << c.ms;
    }
}

TEST(DateTimeTest, CalendarFieldsAroundTheEpochAndLeapDays) {
    // This instant lies 1.75 seconds before 1970, where a date calculation that rounds towards
    // zero would slip into the wrong second or day.
    DateTime d = DateTime::FromParts(1969, 12, 31, 23, 59, 58, 250);
    EXPECT_EQ(d.Year(), 1969);
    EXPECT_EQ(d.Month(), 12);
    EXPECT_EQ(d.Day(), 31);
    EXPECT_EQ(d.Hour(), 23);
    EXPECT_EQ(d.Second(), 58);
    EXPECT_EQ(d.Millisecond(), 250);
    // Weekdays count from Sunday as 0.
    EXPECT_EQ(d.DayOfWeek(), 3);  // a Wednesday
    // 2024 is a leap year, so the day after 28 February is the 29th and not 1 March.
    DateTime leap = DateTime::FromParts(2024, 2, 28).AddDays(1);
    EXPECT_EQ(leap.Month(), 2);
    EXPECT_EQ(leap.Day(), 29);
    EXPECT_EQ(DateTime::MinValue.Year(), 1);
    EXPECT_EQ(DateTime::MaxValue.Year(), 9999);
}

}  // namespace
