/*
 * Converts a signed count of 100-nanosecond ticks from 1970 into calendar fields and text, and
 * supplies the current time. The field getters floor the ticks to a day number or a tick within
 * the day, and the date fields then go through CivilFromDays; ToString builds its text from those
 * getters. FromParts takes the opposite path through DaysFromCivil. The DateClock functions read
 * one shared atomic clock pointer, and local time is UTC plus the offset that clock reports, held
 * within years 1 to 9999.
 */
#include "foundation/DateTime.h"

#include <atomic>
#include <chrono>
#include <ctime>

#include "foundation/CompositeFormat.h"

namespace Quarn {
namespace {

// Days from 1970-01-01 of a civil date, and back (proleptic Gregorian).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so January and February belong to the year before and a leap day is
    // the last day of its year.
    y -= m <= 2;
    // Floors to a 400-year block; plain division would put year -1 in block 0 instead of -1.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year block has 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01. For
    // that date: 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
    int64_t y;
    unsigned m, d;
};

// Inverse of DaysFromCivil, with the same March-based years and 400-year blocks.
constexpr Civil CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far in the block, so that dividing by 365 gives the exact
    // year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

// Rounds toward negative infinity. Tick -1 falls on day -1 (31 December 1969), where plain
// division would give day 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

SystemDateClock g_system;
// Never null: it starts at g_system, and Set puts g_system in place of a null clock.
std::atomic<const IDateClock*> g_clock{&g_system};

}  // namespace

const DateTime DateTime::MinValue{DaysFromCivil(1, 1, 1) * TimeSpan::TicksPerDay, DateTimeKind::Unspecified};
// The last tick before year 10000 begins.
const DateTime DateTime::MaxValue{(DaysFromCivil(10000, 1, 1)) * TimeSpan::TicksPerDay - 1, DateTimeKind::Unspecified};

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second, int millisecond,
                             DateTimeKind kind) {
    // A day past the month's end runs on into the next month: 31 April gives the same day number
    // as 1 May.
    int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    int64_t ticks = days * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute +
                    second * TimeSpan::TicksPerSecond + static_cast<int64_t>(millisecond) * TimeSpan::TicksPerMillisecond;
    return {ticks, kind};
}

int DateTime::Year() const { return static_cast<int>(CivilFromDays(FloorDiv(ticks_, TimeSpan::TicksPerDay)).y); }
int DateTime::Month() const { return static_cast<int>(CivilFromDays(FloorDiv(ticks_, TimeSpan::TicksPerDay)).m); }
int DateTime::Day() const { return static_cast<int>(CivilFromDays(FloorDiv(ticks_, TimeSpan::TicksPerDay)).d); }
// Stays within 0 to TicksPerDay - 1 before 1970 too, so the time getters never see a negative
// value.
static int64_t TickOfDay(int64_t t) { return t - FloorDiv(t, TimeSpan::TicksPerDay) * TimeSpan::TicksPerDay; }
int DateTime::Hour() const { return static_cast<int>(TickOfDay(ticks_) / TimeSpan::TicksPerHour); }
int DateTime::Minute() const { return static_cast<int>(TickOfDay(ticks_) / TimeSpan::TicksPerMinute % 60); }
int DateTime::Second() const { return static_cast<int>(TickOfDay(ticks_) / TimeSpan::TicksPerSecond % 60); }
int DateTime::Millisecond() const { return static_cast<int>(TickOfDay(ticks_) / TimeSpan::TicksPerMillisecond % 1000); }
int DateTime::DayOfWeek() const {
    int64_t days = FloorDiv(ticks_, TimeSpan::TicksPerDay);
    // 1970-01-01 was a Thursday (4).
    int64_t w = (days + 4) % 7;
    // The remainder keeps the sign of its left side: day -5 gives -1, which becomes 6, a Saturday.
    return static_cast<int>(w < 0 ? w + 7 : w);
}
DateTime DateTime::Date() const { return {FloorDiv(ticks_, TimeSpan::TicksPerDay) * TimeSpan::TicksPerDay, kind_}; }

std::string DateTime::ToString(std::string_view p) const {
    std::string out;
    size_t i = 0;
    // Counts how often c repeats from position i without moving i; each case sets n to the pattern
    // characters it uses up.
    auto run = [&](char c) {
        size_t n = 0;
        while (i + n < p.size() && p[i + n] == c) ++n;
        return n;
    };
    while (i < p.size()) {
        char c = p[i];
        size_t n = 1;
        switch (c) {
            case 'y': {
                n = run('y');
                int y = Year();
                if (n <= 2) {
                    // In 2005, "yy" gives 05 and "y" gives 5.
                    out += PadInt(y % 100, static_cast<int>(n));
                } else {
                    out += PadInt(y, static_cast<int>(n));
                }
                break;
            }
            // Width is capped at 2, so "MMM" and "MMMM" also give the month number, not a name.
            case 'M': n = run('M'); out += PadInt(Month(), static_cast<int>(std::min<size_t>(n, 2))); break;
            case 'd': n = run('d'); out += PadInt(Day(), static_cast<int>(std::min<size_t>(n, 2))); break;
            case 'H': n = run('H'); out += PadInt(Hour(), static_cast<int>(std::min<size_t>(n, 2))); break;
            case 'h': {
                n = run('h');
                int h = Hour() % 12;
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                out += PadInt(h == 0 ? 12 : h, static_cast<int>(std::min<size_t>(n, 2)));
                break;
            }
            case 'm': n = run('m'); out += PadInt(Minute(), static_cast<int>(std::min<size_t>(n, 2))); break;
            case 's': n = run('s'); out += PadInt(Second(), static_cast<int>(std::min<size_t>(n, 2))); break;
            case 'f': {
                n = std::min<size_t>(run('f'), 7);
                int64_t frac = TickOfDay(ticks_) % TimeSpan::TicksPerSecond;  // 7 digits
                std::string digits = PadInt(frac, 7);
                // Cuts the digits without rounding: 0.29 s is "2900000", so "f" writes 2.
                out += digits.substr(0, n);
                // Counts the run again without the cap, so nine f's write seven digits but are all
                // consumed.
                n = run('f');
                break;
            }
            case 't': n = run('t'); out += Hour() < 12 ? (n == 1 ? "A" : "AM") : (n == 1 ? "P" : "PM"); break;
            case '\'':
            case '"': {
                size_t close = p.find(c, i + 1);
                // An unclosed quote takes the rest of the pattern as literal text.
                if (close == std::string_view::npos) close = p.size();
                out += p.substr(i + 1, close - i - 1);
                n = close - i + 1;
                break;
            }
            case '\\':
                if (i + 1 < p.size()) out += p[i + 1];
                n = 2;
                break;
            default:
                out += c;
                break;
        }
        i += n;
    }
    return out;
}

DateTime SystemDateClock::UtcNow() const {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
    return {ticks, DateTimeKind::Utc};
}

TimeSpan SystemDateClock::LocalOffset(const DateTime& utc) const {
    // Floored, so a fraction of a second before 1970 maps to the second that contains it.
    std::time_t secs = static_cast<std::time_t>(FloorDiv(utc.Ticks(), TimeSpan::TicksPerSecond));
    std::tm local{};
    // A failed conversion counts as a zero offset, which makes local time equal to UTC.
    if (!localtime_r(&secs, &local)) return {};
    return {static_cast<int64_t>(local.tm_gmtoff) * TimeSpan::TicksPerSecond};
}

// Pairs with the release store in Set, so a thread that sees a new clock also sees it fully built.
const IDateClock& DateClock::Current() { return *g_clock.load(std::memory_order_acquire); }
void DateClock::Set(const IDateClock* clock) { g_clock.store(clock ? clock : &g_system, std::memory_order_release); }
DateTime DateClock::UtcNow() { return Current().UtcNow(); }
DateTime DateClock::LocalNow() { return ToLocalTime(UtcNow()); }
DateTime DateClock::ToLocalTime(const DateTime& utc) {
    DateTime local(utc.Ticks() + Current().LocalOffset(utc).ticks, DateTimeKind::Local);
    // The comparison ignores the kind, so the Unspecified limits work here; the clamped result is
    // still marked Local.
    if (local < DateTime::MinValue) return {DateTime::MinValue.Ticks(), DateTimeKind::Local};
    if (local > DateTime::MaxValue) return {DateTime::MaxValue.Ticks(), DateTimeKind::Local};
    return local;
}

}  // namespace Quarn
