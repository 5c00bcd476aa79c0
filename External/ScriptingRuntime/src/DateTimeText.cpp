// System.DateTime: ticks and kind, the UTC clock and the invariant texts, over the proleptic
// Gregorian calendar of the class library (days counted from 0001-01-01).

#include "ScriptingRuntime/DateTimeText.h"

#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/NumberFormat.h"

#include <cstdio>
#include <ctime>

namespace scripting
{
namespace
{
// The low 62 bits of m_DateData hold the ticks and the top two hold the kind.
constexpr std::uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFull;
constexpr int kKindShift = 62;
constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;

// The defaults spell 0001-01-01 00:00:00, so a field that a parser does not set, such as the
// fraction, still has a valid value.
struct CivilTime
{
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::int64_t fraction = 0; // ticks within the second
};

bool IsLeap(int year)
{
    // Thus 1900 is a common year and 2000 is a leap year.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table directly and must be 1 to 12; TicksOf checks it before calling.
int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 0001-01-01 to the date.
std::int64_t DaysOf(int year, int month, int day)
{
    const std::int64_t y = year - 1;
    // Counts the whole years before this one with their leap days. For 2001, y is 2000 and the sum
    // is 730000 + 500 - 20 + 5 = 730485.
    std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m)
        days += DaysInMonth(year, m);
    return days + day - 1;
}

// The inverse of TicksOf for non-negative ticks: it splits off whole days, peels years and months
// from them, then divides the rest into the time of day.
CivilTime CivilOf(std::int64_t ticks)
{
    CivilTime civil;
    std::int64_t days = ticks / kTicksPerDay;
    std::int64_t within = ticks % kTicksPerDay;
    // 400-year cycles of 146097 days, then centuries, 4-year cycles and years.
    const std::int64_t cycles = days / 146097;
    days %= 146097;
    // A 400-year cycle is one day longer than four centuries of 36524 days, so its last day would
    // give a fifth century. For 2000-12-31, 146096 / 36524 is 4; clamping to 3 keeps the day in
    // the year 2000.
    std::int64_t centuries = days / 36524;
    if (centuries == 4)
        centuries = 3;
    days -= centuries * 36524;
    const std::int64_t quads = days / 1461;
    days %= 1461;
    // The same happens at the end of a 4-year cycle of 1461 days: for 0004-12-31, 1460 / 365 is 4.
    // With 3, day 365 remains, which is the last day of the leap year 4.
    std::int64_t years = days / 365;
    if (years == 4)
        years = 3;
    days -= years * 365;
    civil.year = static_cast<int>(cycles * 400 + centuries * 100 + quads * 4 + years + 1);
    civil.month = 1;
    // The remaining days are fewer than the year has, so the loop stops by December at the latest.
    while (days >= DaysInMonth(civil.year, civil.month))
        days -= DaysInMonth(civil.year, civil.month++);
    civil.day = static_cast<int>(days) + 1;
    civil.hour = static_cast<int>(within / (3600 * kTicksPerSecond));
    within %= 3600 * kTicksPerSecond;
    civil.minute = static_cast<int>(within / kTicksPerMinute);
    within %= kTicksPerMinute;
    civil.second = static_cast<int>(within / kTicksPerSecond);
    civil.fraction = within % kTicksPerSecond;
    return civil;
}

// Leaves ticks untouched on failure. The fraction is not checked here: it is either the default 0
// or comes from Cursor::Fraction, which yields less than one second.
bool TicksOf(const CivilTime& civil, std::int64_t& ticks)
{
    // The month is tested before DaysInMonth uses it as an index, so the order of these conditions
    // matters.
    if (civil.year < 1 || civil.year > 9999 || civil.month < 1 || civil.month > 12 || civil.day < 1 ||
        civil.day > DaysInMonth(civil.year, civil.month) || civil.hour < 0 || civil.hour > 23 || civil.minute < 0 ||
        civil.minute > 59 || civil.second < 0 || civil.second > 59)
        return false;
    ticks = DaysOf(civil.year, civil.month, civil.day) * kTicksPerDay + civil.hour * 3600 * kTicksPerSecond +
            civil.minute * kTicksPerMinute + civil.second * kTicksPerSecond + civil.fraction;
    return true;
}

// The local zone's offset from UTC at a UTC time, in ticks.
std::int64_t LocalOffsetTicks(std::int64_t utcTicks)
{
    const std::time_t seconds = static_cast<std::time_t>((utcTicks - kUnixEpochTicks) / kTicksPerSecond);
    std::tm local{};
    // A time that the C library cannot convert is treated as having no offset.
    if (localtime_r(&seconds, &local) == nullptr)
        return 0;
    return static_cast<std::int64_t>(local.tm_gmtoff) * kTicksPerSecond;
}

// A bounded reader of fixed-width fields.
class Cursor
{
public:
    // Keeps only a view, so the text must outlive the cursor.
    explicit Cursor(std::string_view text) : m_Text(text) {}
    bool AtEnd() const { return m_At == m_Text.size(); }
    // Moves on only when the character matches, so callers can probe for optional parts such as
    // '.' or 'Z' without losing their place.
    bool Take(char c)
    {
        if (m_At < m_Text.size() && m_Text[m_At] == c)
        {
            ++m_At;
            return true;
        }
        return false;
    }
    bool Peek(char c) const { return m_At < m_Text.size() && m_Text[m_At] == c; }
    // Exactly `width` digits.
    bool Digits(int width, int& out)
    {
        out = 0;
        // A failure leaves the position at the offending character; nothing is rolled back, and
        // the callers give up the parse.
        for (int i = 0; i < width; ++i, ++m_At)
        {
            if (m_At >= m_Text.size() || m_Text[m_At] < '0' || m_Text[m_At] > '9')
                return false;
            out = out * 10 + (m_Text[m_At] - '0');
        }
        return true;
    }
    // One to seven fraction digits as ticks.
    bool Fraction(std::int64_t& ticks)
    {
        ticks = 0;
        int count = 0;
        for (; m_At < m_Text.size() && m_Text[m_At] >= '0' && m_Text[m_At] <= '9'; ++m_At, ++count)
        {
            // An eighth digit is refused rather than rounded, because seven digits already reach a
            // single tick.
            if (count == 7)
                return false;
            ticks = ticks * 10 + (m_Text[m_At] - '0');
        }
        if (count == 0)
            return false;
        // Pads to seven places: ".5" reads 5, then six multiplications make it 5000000 ticks, half
        // a second.
        for (; count < 7; ++count)
            ticks *= 10;
        return true;
    }

private:
    std::string_view m_Text;
    std::size_t m_At = 0;
};

// Accepts exactly the shape that DateTimeToText writes, such as "01/02/2020 03:04:05". Widths are
// fixed, so "1/2/2020 03:04:05" fails.
bool ParseGeneral(std::string_view text, std::int64_t& ticks)
{
    Cursor at(text);
    CivilTime civil;
    if (!at.Digits(2, civil.month) || !at.Take('/') || !at.Digits(2, civil.day) || !at.Take('/') ||
        !at.Digits(4, civil.year) || !at.Take(' ') || !at.Digits(2, civil.hour) || !at.Take(':') ||
        !at.Digits(2, civil.minute) || !at.Take(':') || !at.Digits(2, civil.second) || !at.AtEnd())
        return false;
    return TicksOf(civil, ticks);
}

// Reads the shape that DateTimeToRoundTripText writes, with the fraction and the zone suffix both
// optional. The outputs may already be written when it returns false, so they count only on
// success.
bool ParseRoundTrip(std::string_view text, std::int64_t& ticks, DateTimeKind& kind)
{
    Cursor at(text);
    CivilTime civil;
    if (!at.Digits(4, civil.year) || !at.Take('-') || !at.Digits(2, civil.month) || !at.Take('-') ||
        !at.Digits(2, civil.day) || !at.Take('T') || !at.Digits(2, civil.hour) || !at.Take(':') ||
        !at.Digits(2, civil.minute) || !at.Take(':') || !at.Digits(2, civil.second))
        return false;
    // Without a '.', the fraction stays 0; with one, at least one digit must follow.
    if (at.Take('.') && !at.Fraction(civil.fraction))
        return false;
    if (!TicksOf(civil, ticks))
        return false;
    kind = DateTimeKind::Unspecified;
    if (at.Take('Z'))
        kind = DateTimeKind::Utc;
    else if (at.Peek('+') || at.Peek('-'))
    {
        // Peek has established that a sign is there, so if it is not '-', the next Take consumes
        // the '+'.
        const bool negative = at.Take('-');
        if (!negative)
            at.Take('+');
        int hours = 0, minutes = 0;
        if (!at.Digits(2, hours) || !at.Take(':') || !at.Digits(2, minutes) || hours > 14 || minutes > 59)
            return false;
        const std::int64_t offset = (hours * 60 + minutes) * kTicksPerMinute;
        // Converts to UTC by undoing the offset: 12:00+02:00 becomes 10:00, and 12:00-02:00
        // becomes 14:00.
        ticks += negative ? offset : -offset;
        // A time that was in range can leave it through the shift, for instance
        // 0001-01-01T00:00:00+01:00.
        if (ticks < 0 || ticks > kDateTimeMaxTicks)
            return false;
        kind = DateTimeKind::Utc;
    }
    return at.AtEnd();
}

std::string_view Trimmed(std::string_view text)
{
    auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && white(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && white(text.back()))
        text.remove_suffix(1);
    return text;
}
} // namespace

// The output is reset first, so a refused tick count leaves the default value rather than the old
// one.
bool DateTimeFromTicks(std::int64_t ticks, DateTimeKind kind, DateTime& out)
{
    out = DateTime{};
    if (ticks < 0 || ticks > kDateTimeMaxTicks)
        return false;
    // The range check above keeps the ticks out of the two kind bits.
    out.m_DateData = static_cast<std::uint64_t>(ticks) | (static_cast<std::uint64_t>(kind) << kKindShift);
    return true;
}

std::int64_t DateTimeTicks(const DateTime& value)
{
    return static_cast<std::int64_t>(value.m_DateData & kTicksMask);
}

DateTimeKind DateTimeKindOf(const DateTime& value)
{
    // Two bit patterns, 2 and 3, both read as Local, so the raw bits of equal kinds may differ.
    switch (value.m_DateData >> kKindShift)
    {
        case 1:
            return DateTimeKind::Utc;
        case 2:
        case 3:
            return DateTimeKind::Local;
        default:
            return DateTimeKind::Unspecified;
    }
}

DateTime DateTimeUtcNow()
{
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    // A tick is 100 nanoseconds, hence the division of tv_nsec.
    const std::int64_t ticks = kUnixEpochTicks + static_cast<std::int64_t>(now.tv_sec) * kTicksPerSecond +
                               static_cast<std::int64_t>(now.tv_nsec) / 100;
    DateTime out{};
    DateTimeFromTicks(ticks, DateTimeKind::Utc, out);
    return out;
}

namespace
{
// One clock reading supplies both the instant and the zone lookup, so the offset belongs to the
// very second being reported.
DateTime SystemLocalNow()
{
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    std::tm local{};
    const std::time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    const std::int64_t ticks = kUnixEpochTicks +
                               (static_cast<std::int64_t>(now.tv_sec) + local.tm_gmtoff) * kTicksPerSecond +
                               static_cast<std::int64_t>(now.tv_nsec) / 100;
    DateTime out{};
    DateTimeFromTicks(ticks, DateTimeKind::Local, out);
    return out;
}
// Null selects the system clock. Only DateTimeNow consults it; DateTimeUtcNow reads the system
// time regardless.
DateTimeNowClock g_NowClock = nullptr;
} // namespace

DateTime DateTimeNow()
{
    return g_NowClock != nullptr ? g_NowClock() : SystemLocalNow();
}
void SetDateTimeNowClock(DateTimeNowClock clock)
{
    g_NowClock = clock;
}

// The fraction and the kind are not written, so parsing this text back gives whole seconds of
// Unspecified kind.
std::string DateTimeToText(const DateTime& value)
{
    const CivilTime c = CivilOf(DateTimeTicks(value));
    char text[32];
    std::snprintf(text, sizeof(text), "%02d/%02d/%04d %02d:%02d:%02d", c.month, c.day, c.year, c.hour, c.minute,
                  c.second);
    return text;
}

std::string DateTimeToRoundTripText(const DateTime& value)
{
    const std::int64_t ticks = DateTimeTicks(value);
    const CivilTime c = CivilOf(ticks);
    char text[48];
    // The fraction is padded to seven digits because its leading zeros carry value: 5 ticks must
    // appear as .0000005.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%07lld", c.year, c.month, c.day, c.hour,
                  c.minute, c.second, static_cast<long long>(c.fraction));
    std::string out = text;
    switch (DateTimeKindOf(value))
    {
        case DateTimeKind::Utc:
            out += 'Z';
            break;
        case DateTimeKind::Local:
        {
            // The offset of the local zone at this local time (taken at the same instant as UTC,
            // which differs only within a transition's hour).
            const std::int64_t offset = LocalOffsetTicks(ticks);
            // The sign is split off first, since dividing a negative offset would put a minus in
            // both fields. An offset of -3:30 gives 210 minutes and the text "-03:30".
            const std::int64_t minutes = (offset < 0 ? -offset : offset) / kTicksPerMinute;
            std::snprintf(text, sizeof(text), "%c%02lld:%02lld", offset < 0 ? '-' : '+',
                          static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60));
            out += text;
            break;
        }
        case DateTimeKind::Unspecified:
            break;
    }
    return out;
}

bool DateTimeParseText(std::string_view text, DateTime& out)
{
    out = DateTime{};
    text = Trimmed(text);
    std::int64_t ticks = 0;
    // The two shapes already differ at the third character, where one has '/' and the other a
    // digit, so no text fits both. The failed first attempt leaves ticks unchanged.
    if (ParseGeneral(text, ticks))
        return DateTimeFromTicks(ticks, DateTimeKind::Unspecified, out);
    DateTimeKind kind = DateTimeKind::Unspecified;
    if (ParseRoundTrip(text, ticks, kind))
        return DateTimeFromTicks(ticks, kind, out);
    return false;
}

String* DateTimeToString(const DateTime& value)
{
    return StringNew(DateTimeToText(value).c_str());
}

String* DateTimeToRoundTripString(const DateTime& value)
{
    return StringNew(DateTimeToRoundTripText(value).c_str());
}

// Null is reported as a missing argument; text that cannot be converted to UTF-8 and text in
// neither shape both raise the same FormatException.
DateTime DateTimeParse(String* text)
{
    if (text == nullptr)
        RaiseArgumentNull("s");
    std::string utf8;
    DateTime value{};
    if (!StringToUtf8(text, utf8) || !DateTimeParseText(utf8, value))
        Raise(ExceptionNew(FormatException::ManagedClass(),
                           "String was not recognized as a valid DateTime."));
    return value;
}
} // namespace scripting
