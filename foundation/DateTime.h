// Dates and times as the game reads them: a count of 100-nanosecond ticks
// from 1970-01-01 00:00 of the clock they were read from (no zone
// conversion), with a kind mark, calendar fields and a date pattern
// formatter. The clocks (local, UTC, UTC+8) come from one replaceable
// IDateClock so tests can set the date, the time and the zone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Quarn {

enum class DateTimeKind : int32_t { Unspecified = 0, Utc = 1, Local = 2 };

// A signed span of ticks.
struct TimeSpan {
    static constexpr int64_t TicksPerMillisecond = 10000;
    static constexpr int64_t TicksPerSecond = 10000000;
    static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

    int64_t ticks = 0;

    static constexpr TimeSpan FromHours(double h) { return {static_cast<int64_t>(h * TicksPerHour)}; }
    static constexpr TimeSpan FromMilliseconds(double ms) { return {static_cast<int64_t>(ms * TicksPerMillisecond)}; }
    static constexpr TimeSpan FromSeconds(double s) { return {static_cast<int64_t>(s * TicksPerSecond)}; }
    double TotalDays() const { return static_cast<double>(ticks) / TicksPerDay; }
    double TotalHours() const { return static_cast<double>(ticks) / TicksPerHour; }
    double TotalMinutes() const { return static_cast<double>(ticks) / TicksPerMinute; }
    double TotalSeconds() const { return static_cast<double>(ticks) / TicksPerSecond; }
    double TotalMilliseconds() const { return static_cast<double>(ticks) / TicksPerMillisecond; }
    // Components, truncated toward zero like the platform's.
    int Days() const { return static_cast<int>(ticks / TicksPerDay); }
    int Hours() const { return static_cast<int>((ticks / TicksPerHour) % 24); }
    int Minutes() const { return static_cast<int>((ticks / TicksPerMinute) % 60); }
    int Seconds() const { return static_cast<int>((ticks / TicksPerSecond) % 60); }
    auto operator<=>(const TimeSpan&) const = default;
};

class DateTime {
public:
    // The earliest and latest representable dates: years 1 and 9999.
    static const DateTime MinValue;
    static const DateTime MaxValue;

    constexpr DateTime() = default;
    constexpr DateTime(int64_t ticksSince1970, DateTimeKind kind) : ticks_(ticksSince1970), kind_(kind) {}
    // From calendar fields (month 1-12, day 1-31), without validation beyond
    // what the calendar arithmetic normalises.
    static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              int millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);

    int64_t Ticks() const { return ticks_; }
    DateTimeKind Kind() const { return kind_; }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    // Sunday 0 to Saturday 6.
    int DayOfWeek() const;
    // Midnight of the same day, same kind.
    DateTime Date() const;

    DateTime Add(TimeSpan span) const { return {ticks_ + span.ticks, kind_}; }
    DateTime AddDays(double days) const { return Add({static_cast<int64_t>(days * TimeSpan::TicksPerDay)}); }
    DateTime AddHours(double h) const { return Add(TimeSpan::FromHours(h)); }
    DateTime AddMilliseconds(double ms) const { return Add(TimeSpan::FromMilliseconds(ms)); }
    DateTime AddSeconds(double s) const { return Add(TimeSpan::FromSeconds(s)); }
    TimeSpan operator-(const DateTime& o) const { return {ticks_ - o.ticks_}; }
    // Compares the instant as read, ignoring the kind, like the platform.
    bool operator==(const DateTime& o) const { return ticks_ == o.ticks_; }
    auto operator<=>(const DateTime& o) const { return ticks_ <=> o.ticks_; }

    // Formats with a date pattern: yyyy yy y MM M dd d HH H hh h mm m ss s
    // f..fffffff tt, quoted literals ('..' or ".."), \ escapes; other
    // characters are written as they are.
    std::string ToString(std::string_view pattern) const;

private:
    int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

// Where the current date and time come from.
class IDateClock {
public:
    virtual ~IDateClock() = default;
    // UTC now.
    virtual DateTime UtcNow() const = 0;
    // The device zone's offset from UTC at a UTC instant.
    virtual TimeSpan LocalOffset(const DateTime& utc) const = 0;
};

// The device's clock and zone.
class SystemDateClock : public IDateClock {
public:
    DateTime UtcNow() const override;
    TimeSpan LocalOffset(const DateTime& utc) const override;
};

// A clock set by hand, with a fixed zone offset (tests).
class ManualDateClock : public IDateClock {
public:
    ManualDateClock(DateTime utcNow, TimeSpan offset) : now_(utcNow), offset_(offset) {}
    DateTime UtcNow() const override { return now_; }
    TimeSpan LocalOffset(const DateTime&) const override { return offset_; }
    void SetUtcNow(DateTime utc) { now_ = utc; }
    // Sets the time as the local clock reads it.
    void SetLocalNow(DateTime local) { now_ = DateTime(local.Ticks() - offset_.ticks, DateTimeKind::Utc); }
    void Advance(TimeSpan span) { now_ = now_.Add(span); }
    void SetOffset(TimeSpan offset) { offset_ = offset; }

private:
    DateTime now_;
    TimeSpan offset_;
};

class DateClock {
public:
    // The clock every time utility reads; the system clock by default.
    static const IDateClock& Current();
    // Installs a clock (kept by the caller); nothing (a null clock) restores the system clock.
    static void Set(const IDateClock* clock);

    static DateTime UtcNow();
    static DateTime LocalNow();
    static DateTime ToLocalTime(const DateTime& utc);
};

}  // namespace Quarn
