/*
 * Turns clock readings and plain counts of seconds or milliseconds into texts, time stamps and
 * waiting times. The two countdown texts build in one shared string, and the longer one takes its
 * unit words from a replaceable lookup. Elapsed times and stamps are tick differences from a zero
 * date, divided down to the wanted unit. Hour and week questions read the local clock, while the
 * difference text compares against UTC+8.
 */
#include "foundation/TimeUtil.h"

#include <cmath>
#include <mutex>

#include "foundation/CompositeFormat.h"
#include "foundation/LanguageText.h"

using Quarn::DateClock;
using Quarn::DateTime;
using Quarn::DateTimeKind;
using Quarn::PadInt;
using Quarn::TimeSpan;

namespace Quarn {
namespace {
// Built on first call, so a lookup can be set even during static initialisation.
LanguageText::Lookup& LookupSlot() {
    static LanguageText::Lookup lookup;
    return lookup;
}
}  // namespace

std::string LanguageText::Get(std::string_view key) {
    auto& l = LookupSlot();
    // Without a lookup the key itself is the text, so "196" shows as 196.
    return l ? l(key) : std::string(key);
}
void LanguageText::SetLookup(Lookup lookup) { LookupSlot() = std::move(lookup); }

const DateTime DataTimeUtil::DateTimeZero{0, DateTimeKind::Unspecified};

DateTime DataTimeUtil::Utc8Now() {
    return DateTime(DateClock::UtcNow().Ticks() + TimeSpan::TicksPerHour * 8, DateTimeKind::Unspecified);
}

int64_t DataTimeUtil::GetTimeStamp() { return GetTimeStamp(DateClock::LocalNow()); }

int64_t DataTimeUtil::GetTimeStamp(const DateTime& dateTime) {
    // Milliseconds as read, rounded to the nearest whole one, halves to even.
    int64_t ticks = dateTime.Ticks() - DateTimeZero.Ticks();
    // Division truncates toward zero, so a negative remainder is shifted up and q lowered to get
    // the floor. For -1.5 ms, q goes from -1 to -2 and r becomes half a millisecond.
    int64_t q = ticks / TimeSpan::TicksPerMillisecond;
    int64_t r = ticks % TimeSpan::TicksPerMillisecond;
    if (r < 0) {
        r += TimeSpan::TicksPerMillisecond;
        --q;
    }
    const int64_t half = TimeSpan::TicksPerMillisecond / 2;
    // On an exact half only an odd q moves up: 2.5 gives 2, 3.5 gives 4, and -1.5 stays at -2.
    if (r > half || (r == half && (q & 1) != 0)) ++q;
    return q;
}

DateTime DataTimeUtil::ToDateTime(int64_t stamp) {
    return DateTime(DateTimeZero.Ticks() + stamp * TimeSpan::TicksPerMillisecond, DateTimeKind::Unspecified);
}

std::string DataTimeUtil::FormatTime(int64_t stamp) {
    // Minutes are not wrapped into hours: 3600000 gives "60:00", and 65000 gives "1:05".
    int64_t minutes = stamp / 60000;
    int64_t rest = stamp % 60000;
    int64_t seconds = rest / 1000;
    std::string out = std::to_string(minutes) + ":";
    // A rest of up to 9999 ms means a single-digit second count.
    if (rest <= 9999) out += "0";
    out += std::to_string(seconds);
    return out;
}

}  // namespace Quarn

const DateTime TimeUtil::UTC_START_TIME{0, DateTimeKind::Utc};

namespace {
// Callers clear it first and return a copy, so a later call leaves earlier texts unchanged.
std::string& Builder() {
    static std::string sb;  // shared by the countdown texts
    return sb;
}
}  // namespace

std::string TimeUtil::SecondToStringV2(int64_t second) {
    std::string& sb = Builder();
    sb.clear();
    // For 93784 seconds, d is 1 and r is 7384, which gives 2 hours, 3 minutes and 4 seconds.
    int64_t d = second / 86400;
    int64_t r = second - 86400 * d;
    int64_t h = r / 3600;
    int64_t m = (r - 3600 * h) / 60;
    int64_t s = r % 60;
    if (second >= 86400) {
        sb += PadInt(d, 2);
        sb += Quarn::LanguageText::Get("196");
    }
    sb += PadInt(h, 2);
    sb += Quarn::LanguageText::Get("197");
    sb += PadInt(m, 2);
    sb += Quarn::LanguageText::Get("198");
    sb += PadInt(s, 2);
    sb += Quarn::LanguageText::Get("199");
    return sb;
}

std::string TimeUtil::SecondToString(int64_t second) {
    std::string& sb = Builder();
    sb.clear();
    int64_t hours = second / 3600;
    // Takes the full hours out of the total minutes: 3725 seconds is 62 minutes, less 60, so the
    // text is "01:02:05".
    int64_t minutes = second / 60 - 60 * hours;
    int64_t seconds = second % 60;
    if (second >= 3600) {
        sb += PadInt(hours, 2);
        sb += m_colon;
    }
    sb += PadInt(minutes, 2);
    sb += m_colon;
    sb += PadInt(seconds, 2);
    return sb;
}

int TimeUtil::GetHourToTargetTime(int targetHour) {
    int diff = targetHour - DateClock::LocalNow().Hour();
    // A target earlier in the day wraps to tomorrow: from 22 to 5 is -17, plus 24, so 7.
    return diff < 0 ? diff + 24 : diff;
}

int64_t TimeUtil::GetSecondsToTargetTime(int targetHour) {
    DateTime now = DateClock::LocalNow();
    DateTime target = now.Date().AddHours(targetHour);
    // Equality counts as passed, so during the target hour the wait runs to tomorrow. At 05:30
    // with target 5 it is 84600 seconds.
    if (now.Hour() >= targetHour) target = target.AddDays(1);
    return static_cast<int64_t>((target - now).TotalSeconds());
}

int64_t TimeUtil::GetSecondsToTargetTime(int targetHour, int dayInWeek) {
    DateTime now = DateClock::LocalNow();
    DateTime target = now.Date().AddHours(targetHour);
    if (now.DayOfWeek() >= dayInWeek) target = target.AddDays(7);
    return static_cast<int64_t>((target - now).TotalSeconds());
}

bool TimeUtil::IsNewDayAndHour(int resetDayHour, int64_t timeStamp_Day) {
    int64_t d = GetCurrentTime(ETimeUnit::DAYS);
    int hour = DateClock::LocalNow().Hour();
    // The day test is strict, so a stamp saved from today's count gives false until the UTC day
    // changes.
    return hour >= resetDayHour && timeStamp_Day < d;
}

int64_t TimeUtil::GetCurrentTime(ETimeUnit timeUnit) {
    // One clock reading serves every unit; the integer divisions below drop the unfinished part.
    TimeSpan span = DateClock::UtcNow() - UTC_START_TIME;
    switch (timeUnit) {
        case ETimeUnit::MILLISECONDS: return span.ticks / TimeSpan::TicksPerMillisecond;
        case ETimeUnit::SECONDS: return span.ticks / TimeSpan::TicksPerSecond;
        case ETimeUnit::MINUTES: return span.ticks / TimeSpan::TicksPerMinute;
        case ETimeUnit::HOURS: return span.ticks / TimeSpan::TicksPerHour;
        case ETimeUnit::DAYS: return span.ticks / TimeSpan::TicksPerDay;
        default: return -1;
    }
}

int64_t TimeUtil::GetCurrentTimeHours(ETimeUnit timeUnit) {
    if (timeUnit == ETimeUnit::HOURS) return DateClock::LocalNow().Hour();
    return -1;
}

std::string TimeUtil::GetFormatTime(std::string_view format, int64_t time, ETimeUnit timeUnit) {
    double t = static_cast<double>(time);
    DateTime utc;
    switch (timeUnit) {
        case ETimeUnit::MILLISECONDS: utc = UTC_START_TIME.AddMilliseconds(t); break;
        case ETimeUnit::SECONDS: utc = UTC_START_TIME.AddSeconds(t); break;
        // The tick count is worked out here and cut to a whole number.
        case ETimeUnit::MINUTES: utc = UTC_START_TIME.Add({static_cast<int64_t>(t * TimeSpan::TicksPerMinute)}); break;
        case ETimeUnit::HOURS: utc = UTC_START_TIME.AddHours(t); break;
        case ETimeUnit::DAYS: utc = UTC_START_TIME.AddDays(t); break;
        default: utc = DateTime(DateTime::MinValue.Ticks(), DateTimeKind::Utc); break;
    }
    return DateClock::ToLocalTime(utc).ToString(format);
}

int TimeUtil::GetTheWeekNum() {
    DateTime now = DateClock::LocalNow();
    DateTime j = DateTime::FromParts(now.Year(), 1, 1, 0, 0, 0, 0, DateTimeKind::Local);
    int days = static_cast<int>((now - j).TotalDays());
    int w = j.DayOfWeek();
    // Divides as float because an integer division would drop the part that ceil has to round up.
    // With w 3 and 10 days, 13 / 7 is about 1.86, giving week 2.
    return static_cast<int>(std::ceil(static_cast<float>(w + days) / 7.0f));
}

bool TimeUtil::GetDifference(const DateTime& date, std::string& msg) {
    TimeSpan span = date - Quarn::DataTimeUtil::Utc8Now();
    // Hours come from the whole span, so 26 hours show as 26 and not as a day and 2. The text is
    // written even when the result is false.
    msg = PadInt(static_cast<int64_t>(span.TotalHours()), 2) + ":" + PadInt(span.Minutes(), 2) + ":" +
          PadInt(span.Seconds(), 2);
    return span.TotalSeconds() > 0.0;
}
