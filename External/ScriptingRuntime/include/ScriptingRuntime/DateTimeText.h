#pragma once

// System.DateTime's operations over the value of CoreClasses.h: ticks and kind, the UTC clock, and
// the invariant-culture texts.
// - The default text is the invariant culture's general pattern "MM/dd/yyyy HH:mm:ss".
// - The round-trip text ("o") is "yyyy-MM-ddTHH:mm:ss.fffffff", followed by "Z" for a UTC value and
//   by the local offset ("+01:00") for a local one; it reads back to the same ticks and kind.
// - Parsing takes either form (the round-trip form with or without fraction digits and zone; a zone
//   gives a UTC value, converted from the offset), nothing around it but white space. Fields out of
//   range (month 13, 31 April, hour 24) are a format error, as the class library has it.
//
// Any thread; the managed functions need an attached thread and raise FormatException or
// ArgumentNullException.

#include "ScriptingRuntime/CoreClasses.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace scripting
{
enum class DateTimeKind : std::int32_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

inline constexpr std::int64_t kTicksPerSecond = 10000000;
inline constexpr std::int64_t kTicksPerDay = 86400 * kTicksPerSecond;
// 9999-12-31 23:59:59.9999999.
inline constexpr std::int64_t kDateTimeMaxTicks = 3155378975999999999LL;
// 1970-01-01 00:00:00.
inline constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;

// False (and the zero date) for ticks outside 0 to kDateTimeMaxTicks.
bool DateTimeFromTicks(std::int64_t ticks, DateTimeKind kind, DateTime& out);
std::int64_t DateTimeTicks(const DateTime& value);
DateTimeKind DateTimeKindOf(const DateTime& value);
// The current time of the system clock, of UTC kind.
DateTime DateTimeUtcNow();
// DateTime.Now: the local time of the clock in use, of Local kind. The clock is the system's unless a
// test put its own in place (a null clock puts the system's back); main thread only for the swap.
using DateTimeNowClock = DateTime (*)();
DateTime DateTimeNow();
void SetDateTimeNowClock(DateTimeNowClock clock);

std::string DateTimeToText(const DateTime& value);
std::string DateTimeToRoundTripText(const DateTime& value);
bool DateTimeParseText(std::string_view text, DateTime& out);

// Managed surface: the default text, the round-trip text and the parse.
String* DateTimeToString(const DateTime& value);
String* DateTimeToRoundTripString(const DateTime& value);
DateTime DateTimeParse(String* text);
} // namespace scripting
