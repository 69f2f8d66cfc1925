// Time and date utilities: countdown texts, hours and seconds to an hour of
// the local day, the daily-reset test, date texts, the week number and the
// UTC+8 difference text (TimeUtil); the epoch, the UTC+8 clock and
// millisecond time stamps (Quarn::DataTimeUtil). Every operation reads the
// clock of Quarn::DateClock, so tests inject the date, time and zone.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/DateTime.h"

enum class ETimeUnit : int32_t { MILLISECONDS = 0, SECONDS = 1, MINUTES = 2, HOURS = 3, DAYS = 4 };

class TimeUtil {
public:
    static constexpr const char* m_d1 = "D1";
    static constexpr const char* m_d2 = "D2";
    static constexpr const char* m_colon = ":";
    // 1970-01-01 00:00:00 UTC.
    static const Quarn::DateTime UTC_START_TIME;

    // "02天03小时04分05秒": days only from one day up, with the words of the
    // language keys "196" to "199".
    static std::string SecondToStringV2(int64_t second);
    // hours:minutes:seconds from one hour up (hours not wrapped), else minutes:seconds.
    static std::string SecondToString(int64_t second);
    // Whole hours from the local hour to targetHour (0 when equal).
    static int GetHourToTargetTime(int targetHour);
    // Seconds from local now to the next local targetHour:00:00 (today when
    // still ahead, else tomorrow).
    static int64_t GetSecondsToTargetTime(int targetHour);
    // Today at targetHour when today's weekday (Sunday 0) is below dayInWeek,
    // else that time 7 days on.
    static int64_t GetSecondsToTargetTime(int targetHour, int dayInWeek);
    // A higher count of whole UTC days than timeStamp_Day and a local hour at
    // or after resetDayHour.
    static bool IsNewDayAndHour(int resetDayHour, int64_t timeStamp_Day);
    // Time from 1970 to UTC now in the unit, truncated; -1 for another unit.
    static int64_t GetCurrentTime(ETimeUnit timeUnit);
    // The local hour for HOURS, else -1.
    static int64_t GetCurrentTimeHours(ETimeUnit timeUnit);
    // 1970 UTC plus `time` units, in the local zone, formatted with `format`.
    static std::string GetFormatTime(std::string_view format, int64_t time, ETimeUnit timeUnit);
    // The week of the local year: ceiling((weekday of 1 January + days since) / 7).
    static int GetTheWeekNum();
    // `date` (read on the UTC+8 clock) minus UTC+8 now as "hours:mm:ss";
    // true when the span is longer than zero seconds.
    static bool GetDifference(const Quarn::DateTime& date, std::string& msg);
};

namespace Quarn {

class DataTimeUtil {
public:
    // 1970-01-01 00:00:00, no zone mark.
    static const DateTime DateTimeZero;
    // UTC now plus exactly 8 hours.
    static DateTime Utc8Now();
    // Milliseconds from DateTimeZero to local now, halves rounded to even.
    static int64_t GetTimeStamp();
    static int64_t GetTimeStamp(const DateTime& dateTime);
    static DateTime ToDateTime(int64_t stamp);
    // "minutes:seconds" of a millisecond duration, seconds padded to two digits.
    static std::string FormatTime(int64_t stamp);
};

}  // namespace Quarn
