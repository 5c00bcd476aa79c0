// System.Decimal and System.DateTime: invariant texts both ways, round trips, range edges, the
// managed surface's exceptions, and independence from the process's locale.

#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/DateTimeText.h"
#include "ScriptingRuntime/Decimal.h"
#include "ScriptingRuntime/ManagedException.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

using namespace scripting;

namespace
{
Decimal Parsed(const std::string& text)
{
    Decimal value{};
    // A failed parse is recorded with its text and the helper still returns a value, because the
    // ASSERT macros cannot be used in a function that returns one.
    EXPECT_EQ(DecimalParseText(std::string_view(text), value), NumberParseResult::kOk) << text;
    return value;
}

// Switches the C and C++ number locale to one with a comma decimal point when the system has one.
class CommaLocale
{
public:
    CommaLocale()
    {
        // The first name the system accepts stays in force. C.UTF-8 is a last resort that keeps
        // the dot as decimal point; if no name is accepted, setlocale leaves the locale as it was.
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"})
            if (std::setlocale(LC_ALL, name) != nullptr)
                return;
    }
    // Puts back the locale a C program starts with, so later tests in the same process do not
    // inherit the comma.
    ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
};
} // namespace

TEST(DecimalText, TextAndParseTable)
{
    struct Case
    {
        const char* text;   // parsed
        const char* stored; // the default text of the parsed value
    };
    // Trailing zeros are part of the value, so "1.50" keeps its scale of 2, while the sign of a
    // zero is dropped. In the 7922816251426433759354395033.55 row, keeping one decimal place would
    // round the digits to 79228162514264337593543950336, one more than 96 bits hold. The result
    // therefore keeps no places, and .55 rounds up to a final 4.
    const Case cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"0.00", "0.00"},
        {"1.50", "1.50"},
        {"  -12.5\t", "-12.5"},
        {"+7", "7"},
        {"1,234,567.125", "1234567.125"},
        {".5", "0.5"},
        {"5.", "5"},
        {"0.0001", "0.0001"},
        {"79228162514264337593543950335", "79228162514264337593543950335"},
        {"-79228162514264337593543950335", "-79228162514264337593543950335"},
        {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
        // Past 28 places or 29 significant digits: rounded half to even.
        {"0.00000000000000000000000000005", "0.0000000000000000000000000000"},
        {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
        {"0.000000000000000000000000000051", "0.0000000000000000000000000001"},
        {"1.00000000000000000000000000005", "1.0000000000000000000000000000"},
        {"1.00000000000000000000000000015", "1.0000000000000000000000000002"},
        {"7922816251426433759354395033.55", "7922816251426433759354395034"},
        {"3.14159265358979323846264338327950288", "3.1415926535897932384626433833"},
    };
    for (const Case& row : cases)
    {
        Decimal value = Parsed(row.text);
        EXPECT_TRUE(value.IsValid()) << row.text;
        EXPECT_EQ(DecimalToText(value), row.stored) << row.text;
        // The stored text reads back to the same bits.
        EXPECT_TRUE(Parsed(row.stored).SameBits(value)) << row.stored;
    }

    // kOverflow is for text that is well formed but too large. 79228162514264337593543950335.5 is
    // a tie that rounds to the even neighbour ending in 6, just past the maximum. A comma between
    // digits is accepted elsewhere, so "1,5" followed by two non-ASCII bytes fails because of
    // those bytes.
    const std::pair<const char*, NumberParseResult> refused[] = {
        {"", NumberParseResult::kBadFormat},
        {"   ", NumberParseResult::kBadFormat},
        {"-", NumberParseResult::kBadFormat},
        {".", NumberParseResult::kBadFormat},
        {"1e5", NumberParseResult::kBadFormat},
        {"1.2.3", NumberParseResult::kBadFormat},
        {",5", NumberParseResult::kBadFormat},
        {"1 2", NumberParseResult::kBadFormat},
        {"0x10", NumberParseResult::kBadFormat},
        {"NaN", NumberParseResult::kBadFormat},
        {"1,5\xC3\xA9", NumberParseResult::kBadFormat},
        {"79228162514264337593543950336", NumberParseResult::kOverflow},
        {"79228162514264337593543950335.5", NumberParseResult::kOverflow},
        {"-100000000000000000000000000000", NumberParseResult::kOverflow},
    };
    for (const auto& [text, result] : refused)
    {
        // Starts at 3 so that the zero check below proves a refused parse overwrites the output.
        Decimal value = DecimalFromInt64(3);
        EXPECT_EQ(DecimalParseText(std::string_view(text), value), result) << text;
        EXPECT_TRUE(value.IsZero()) << text;
    }
}

TEST(DecimalText, PartsCompareAndConvert)
{
    Decimal value{};
    // The arguments are the low, middle and high 32 bits, the negative flag and the scale: 1 with
    // scale 3 and a minus sign is -0.001.
    ASSERT_TRUE(DecimalFromParts(1, 0, 0, true, 3, value));
    EXPECT_EQ(DecimalToText(value), "-0.001");
    EXPECT_FALSE(DecimalFromParts(1, 0, 0, false, 29, value));
    // The scale may be at most 28. The refused call also replaced the -0.001 from before with
    // zero.
    EXPECT_TRUE(value.IsZero());
    Decimal invalid{};
    // The scale sits in bits 16 to 23 of the flags, where 0x1D is 29. Writing the field directly
    // gets past the check in DecimalFromParts.
    invalid.m_Flags = 0x1D0000u; // scale 29
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_EQ(DecimalToText(invalid), "");

    EXPECT_EQ(DecimalCompare(Parsed("1.5"), Parsed("1.50")), 0);
    // The two compare as equal but are stored differently: 15 with scale 1 and 150 with scale 2.
    EXPECT_FALSE(Parsed("1.5").SameBits(Parsed("1.50")));
    EXPECT_EQ(DecimalCompare(Parsed("1.5"), Parsed("1.49999999999999999999")), 1);
    EXPECT_EQ(DecimalCompare(Parsed("-2"), Parsed("1")), -1);
    EXPECT_EQ(DecimalCompare(Parsed("-2"), Parsed("-1.9")), -1);
    EXPECT_EQ(DecimalCompare(Parsed("0.00"), Parsed("-0")), 0);
    EXPECT_EQ(DecimalCompare(Parsed("10"), Parsed("9.999999999999999999999999999")), 1);
    // 29 nines do not fit: they round to 10.
    EXPECT_EQ(DecimalCompare(Parsed("10"), Parsed("9.9999999999999999999999999999")), 0);
    // The magnitude, 2^63, is one more than std::int64_t can hold, so this value cannot be
    // converted by negating it in that type.
    EXPECT_EQ(DecimalToText(DecimalFromInt64(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(DecimalToDouble(Parsed("-0.25")), -0.25);
    // 12345.678 has no exact binary form, so the equality holds only if the conversion rounds to
    // the same double as the literal does.
    EXPECT_EQ(DecimalToDouble(Parsed("12345.678")), 12345.678);

    // Random values of every scale: text, parse, same bits.
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i)
    {
        const std::uint64_t low = random();
        // One 64-bit draw supplies the low and middle parts. The remainder by 29 keeps the scale
        // within 0 to 28, so construction must succeed.
        ASSERT_TRUE(DecimalFromParts(static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32),
                                     static_cast<std::uint32_t>(random()), (random() & 1) != 0,
                                     static_cast<std::uint32_t>(random() % 29), value));
        // A zero with the negative flag could not come back with the same bits, since parsing
        // drops the sign of a zero.
        if (value.IsZero())
            continue;
        ASSERT_TRUE(Parsed(DecimalToText(value)).SameBits(value)) << DecimalToText(value);
    }
}

TEST(DecimalText, ManagedSurfaceAndClassRecord)
{
    ClassRecord* klass = ManagedClassOf<Decimal>::Get();
    ASSERT_NE(klass, nullptr);
    // Array elements take exactly the size of the native struct, so the two layouts have to stay
    // in step.
    EXPECT_EQ(ClassArrayElementSize(klass), sizeof(Decimal));
    EXPECT_EQ(Utf8(DecimalToString(Parsed("-3.250"))), "-3.250");
    EXPECT_TRUE(DecimalParse(StringNew(" 1,000.5 ")).SameBits(Parsed("1000.5")));
    Exception* overflow = Caught([] { DecimalParse(StringNew("1e40")); });
    ASSERT_NE(overflow, nullptr);
    // An exponent is not part of the accepted format, so "1e40" is a format error and its size is
    // never considered.
    EXPECT_EQ(ObjectGetClass(overflow), FormatException::ManagedClass());
    overflow = Caught([] { DecimalParse(StringNew("99999999999999999999999999999")); });
    ASSERT_NE(overflow, nullptr);
    // 29 nines are well formed but exceed the maximum of about 7.9e28, so here the overflow
    // exception is the right one.
    EXPECT_EQ(ObjectGetClass(overflow), OverflowException::ManagedClass());
    Exception* null = Caught([] { DecimalParse(nullptr); });
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(ObjectGetClass(null), ArgumentNullException::ManagedClass());
    Decimal result = DecimalFromInt64(1);
    EXPECT_FALSE(DecimalTryParse(StringNew("x"), result));
    // The result held 1 before the call; a failed attempt sets it to zero instead of leaving the
    // old value.
    EXPECT_TRUE(result.IsZero());
    // Null counts as an ordinary failure here, whereas DecimalParse raises ArgumentNullException
    // for it.
    EXPECT_FALSE(DecimalTryParse(nullptr, result));
    EXPECT_TRUE(DecimalTryParse(StringNew("2.5"), result));
    EXPECT_EQ(DecimalToText(result), "2.5");
}

TEST(DecimalText, TheLocaleDoesNotChangeTheText)
{
    // The changed locale lasts as long as this object, so it has to stay in scope for all the
    // checks below.
    CommaLocale locale;
    EXPECT_EQ(DecimalToText(Parsed("0.5")), "0.5");
    Decimal value{};
    EXPECT_EQ(DecimalParseText(std::string_view("0,5"), value), NumberParseResult::kOk);
    EXPECT_EQ(DecimalToText(value), "5"); // "," is the group separator, whatever the locale
    DateTime date{};
    ASSERT_TRUE(DateTimeParseText("2024-02-29T12:30:15.5000000Z", date));
    // The general text has whole seconds and no zone mark, so the half second and the Z do not
    // appear.
    EXPECT_EQ(DateTimeToText(date), "02/29/2024 12:30:15");
}

TEST(DateTimeText, TicksKindsAndTexts)
{
    struct Case
    {
        std::int64_t ticks;
        DateTimeKind kind;
        const char* general;
        const char* roundTrip;
    };
    // A tick is 100 nanoseconds, which is why the round-trip text has seven fractional digits:
    // .789 seconds is 7890000 ticks. The first and third rows are the two ends of the supported
    // range.
    const Case cases[] = {
        {0, DateTimeKind::Unspecified, "01/01/0001 00:00:00", "0001-01-01T00:00:00.0000000"},
        {kUnixEpochTicks, DateTimeKind::Utc, "01/01/1970 00:00:00", "1970-01-01T00:00:00.0000000Z"},
        {kDateTimeMaxTicks, DateTimeKind::Utc, "12/31/9999 23:59:59", "9999-12-31T23:59:59.9999999Z"},
        // 2000-02-29 12:34:56.789 (a leap day of a year divisible by 400).
        {630874244967890000LL, DateTimeKind::Unspecified, "02/29/2000 12:34:56", "2000-02-29T12:34:56.7890000"},
        // 1900-03-01 (1900 is no leap year).
        {599317056000000000LL, DateTimeKind::Utc, "03/01/1900 00:00:00", "1900-03-01T00:00:00.0000000Z"},
    };
    for (const Case& row : cases)
    {
        DateTime value{};
        ASSERT_TRUE(DateTimeFromTicks(row.ticks, row.kind, value));
        EXPECT_EQ(DateTimeTicks(value), row.ticks);
        EXPECT_EQ(DateTimeKindOf(value), row.kind);
        EXPECT_EQ(DateTimeToText(value), row.general);
        EXPECT_EQ(DateTimeToRoundTripText(value), row.roundTrip);
        DateTime back{};
        ASSERT_TRUE(DateTimeParseText(row.roundTrip, back)) << row.roundTrip;
        // Comparing the raw field covers the ticks and the kind together.
        EXPECT_EQ(back.m_DateData, value.m_DateData) << row.roundTrip;
        ASSERT_TRUE(DateTimeParseText(row.general, back)) << row.general;
        // The general text loses the fraction of a second, so the ticks come back rounded down:
        // 630874244967890000 becomes 630874244960000000.
        EXPECT_EQ(DateTimeTicks(back), row.ticks - row.ticks % kTicksPerSecond);
        // That text does not say which kind it had either, so even a UTC value reads back as
        // Unspecified.
        EXPECT_EQ(DateTimeKindOf(back), DateTimeKind::Unspecified);
    }
    DateTime value{};
    // One tick beyond either end of the range is refused.
    EXPECT_FALSE(DateTimeFromTicks(-1, DateTimeKind::Utc, value));
    EXPECT_FALSE(DateTimeFromTicks(kDateTimeMaxTicks + 1, DateTimeKind::Utc, value));

    // A local value's text carries the local offset and reads back as the same instant in UTC.
    ::setenv("TZ", "UTC-02:00", 1);
    ::tzset();
    // POSIX zone strings count hours west of Greenwich as positive, so "UTC-02:00" is two hours
    // ahead of UTC. Local 03:00 is written with +02:00 and reads back as 01:00 UTC, 3600 seconds
    // after the epoch.
    ASSERT_TRUE(DateTimeFromTicks(kUnixEpochTicks + 3 * 3600 * kTicksPerSecond, DateTimeKind::Local, value));
    EXPECT_EQ(DateTimeToRoundTripText(value), "1970-01-01T03:00:00.0000000+02:00");
    DateTime back{};
    ASSERT_TRUE(DateTimeParseText(DateTimeToRoundTripText(value), back));
    EXPECT_EQ(DateTimeKindOf(back), DateTimeKind::Utc);
    EXPECT_EQ(DateTimeTicks(back), kUnixEpochTicks + 3600 * kTicksPerSecond);
    ::unsetenv("TZ");
    ::tzset();
}

TEST(DateTimeText, BadTextsAreRefused)
{
    // Dates are checked against the real calendar, so February 29 fails in 2023 and April has no
    // 31st. Eight fractional digits are one more than a tick can express. The general form is
    // month first, which makes 13/01/2024 a bad month, and it needs its seconds.
    const char* refused[] = {
        "",
        "2024-13-01T00:00:00",
        "2023-02-29T00:00:00",
        "2024-04-31T00:00:00",
        "2024-01-01T24:00:00",
        "2024-01-01T00:60:00",
        "2024-01-01T00:00:60",
        "2024-01-01T00:00:00.",
        "2024-01-01T00:00:00.12345678",
        "2024-01-01T00:00:00+15:00",
        "2024-01-01T00:00:00Zjunk",
        "2024-1-01T00:00:00",
        "0000-01-01T00:00:00",
        "0001-01-01T00:00:00+01:00", // before the first tick once converted
        "13/01/2024 00:00:00",
        "01/01/2024 00:00",
        "01/01/2024",
    };
    for (const char* text : refused)
    {
        DateTime value{};
        // A nonzero start value lets the check below show that a refusal resets the output.
        value.m_DateData = 5;
        EXPECT_FALSE(DateTimeParseText(text, value)) << text;
        EXPECT_EQ(value.m_DateData, 0u) << text;
    }
    Exception* format = Caught([] { DateTimeParse(StringNew("soon")); });
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(ObjectGetClass(format), FormatException::ManagedClass());
    EXPECT_EQ(ObjectGetClass(Caught([] { DateTimeParse(nullptr); })), ArgumentNullException::ManagedClass());
    // Surrounding spaces are ignored, and a missing fraction is written back as seven zeros.
    EXPECT_EQ(Utf8(DateTimeToRoundTripString(DateTimeParse(StringNew(" 2024-05-06T07:08:09Z ")))),
              "2024-05-06T07:08:09.0000000Z");
}

TEST(DateTimeText, TheUtcClockIsUtcAndNearTheSystemClock)
{
    // The fine real-time clock on both sides: std::time reads a coarser clock, which may still show
    // the previous second when the fine clock has passed into the next one.
    auto realTimeTicks = []
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // Dividing nanoseconds by 100 gives ticks and rounds down, so 1999 ns counts as 19 ticks.
        return kUnixEpochTicks + static_cast<std::int64_t>(now.tv_sec) * kTicksPerSecond + now.tv_nsec / 100;
    };
    const std::int64_t before = realTimeTicks();
    DateTime now = DateTimeUtcNow();
    const std::int64_t after = realTimeTicks();
    EXPECT_EQ(DateTimeKindOf(now), DateTimeKind::Utc);
    // The value must lie between two readings taken around the call, so no tolerance has to be
    // chosen, however slowly the test runs.
    EXPECT_GE(DateTimeTicks(now), before);
    EXPECT_LE(DateTimeTicks(now), after);
}

DateTime FixedNow()
{
    DateTime out{};
    // 42 seconds after the epoch lies far from any real current time, so a match shows that the
    // replacement clock was used.
    DateTimeFromTicks(kUnixEpochTicks + 42 * kTicksPerSecond, DateTimeKind::Local, out);
    return out;
}

TEST(DateTimeText, NowIsLocalAndATestClockTakesItsPlaceUntilRemoved)
{
    SetDateTimeNowClock(&FixedNow);
    EXPECT_EQ(DateTimeTicks(DateTimeNow()), kUnixEpochTicks + 42 * kTicksPerSecond);
    // Null brings back the system clock. The rest of this test needs it, and a replacement left in
    // place would affect later callers of DateTimeNow.
    SetDateTimeNowClock(nullptr);
    // The system's local time: UTC moved by the zone's offset at that moment.
    const std::int64_t utcBefore = DateTimeTicks(DateTimeUtcNow());
    const DateTime now = DateTimeNow();
    const std::int64_t utcAfter = DateTimeTicks(DateTimeUtcNow());
    // Ticks become whole Unix seconds, the unit localtime_r takes; the fraction does not matter
    // for finding the zone's offset.
    const std::time_t seconds = std::time_t((utcBefore - kUnixEpochTicks) / kTicksPerSecond);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is in seconds east of UTC, so a zone two hours ahead gives 7200 seconds' worth of
    // ticks.
    const std::int64_t offset = std::int64_t(local.tm_gmtoff) * kTicksPerSecond;
    EXPECT_EQ(DateTimeKindOf(now), DateTimeKind::Local);
    // Subtracting the offset turns local time back into UTC, which must then fall between the two
    // UTC readings, with one second of slack on either side.
    EXPECT_GE(DateTimeTicks(now) - offset, utcBefore - kTicksPerSecond);
    EXPECT_LE(DateTimeTicks(now) - offset, utcAfter + kTicksPerSecond);
}
