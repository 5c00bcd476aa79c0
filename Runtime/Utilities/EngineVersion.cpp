/*
 * Parses version texts by passing one cursor through a chain of small readers, whose order is the
 * grammar: number, two dotted numbers, letter, number. A reader that meets the end of the text
 * succeeds, which is how shortened versions are accepted; one that meets a wrong character logs it
 * and stops the chain. The other ParseEngineVersion overloads forward to the one taking a length.
 * Comparison then works on the five resulting numbers alone.
 */
#include "Runtime/Utilities/EngineVersion.h"

#include <climits>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{

constexpr const char kExpectedDigit[] = "number digit(0 - 9)";
constexpr const char kExpectedSeparator[] = "separator (.)";
constexpr const char kExpectedReleaseType[] = "release type(a|b|f|p|x)";

// Reads the text front to back; every access is checked against the end.
struct VersionCursor
{
    const char* position;
    const char* end;

    bool AtEnd() const { return position == end; }
    // Does not check the end itself: call it only after AtEnd() returned false.
    char Peek() const { return *position; }
};

void LogUnexpected(const char* expected, char got)
{
    // Where char is signed, a byte such as 0xE9 is negative and would be sign-extended in the hex
    // output; unsigned, it prints as \xE9.
    const unsigned char c = static_cast<unsigned char>(got);
    if (c >= 0x20 && c < 0x7F)
        ErrorStringMsg("Invalid version provided - %s or end of string expected, got %c", expected, got);
    else // keep control bytes and NULs out of the log text
        ErrorStringMsg("Invalid version provided - %s or end of string expected, got \\x%02X", expected,
                       static_cast<unsigned>(c));
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A run of decimal digits; an empty run is an error unless the text ends here
// (then 0).
bool ReadNumber(VersionCursor& cursor, int32_t& out)
{
    // Leaves out untouched, so the 0 set by the caller's reset stands.
    if (cursor.AtEnd())
        return true;
    if (!IsDigit(cursor.Peek()))
    {
        LogUnexpected(kExpectedDigit, cursor.Peek());
        return false;
    }
    int64_t value = 0;
    while (!cursor.AtEnd() && IsDigit(cursor.Peek()))
    {
        value = value * 10 + (cursor.Peek() - '0');
        // Tested after each digit, so value is at most INT32_MAX before the next multiplication
        // and the 64-bit sum cannot overflow, however long the run. "2147483648" is refused at its
        // last digit.
        if (value > INT32_MAX)
        {
            ErrorStringMsg("Invalid version provided - number larger than %d", INT32_MAX);
            return false;
        }
        ++cursor.position;
    }
    out = static_cast<int32_t>(value);
    return true;
}

// "." then a number; at the end of the text the whole part is absent and reads
// as 0.
bool ReadSeparatedNumber(VersionCursor& cursor, int32_t& out)
{
    if (cursor.AtEnd())
        return true;
    if (cursor.Peek() != '.')
    {
        LogUnexpected(kExpectedSeparator, cursor.Peek());
        return false;
    }
    // A trailing dot is accepted, since ReadNumber takes the end of the text as 0: "2018." gives
    // minor 0, while "2018..1" fails on the second dot.
    ++cursor.position;
    return ReadNumber(cursor, out);
}

// Returns false on an error; sets finished when the letter ends the parse
// ("x").
bool ReadReleaseType(VersionCursor& cursor, int32_t& out, bool& finished)
{
    if (cursor.AtEnd())
    {
        // The default has to be written here because the reset value 0 means alpha. "2018.2"
        // therefore equals "2018.2.0f0".
        out = kEngineReleaseFinal;
        return true;
    }
    switch (cursor.Peek())
    {
        case 'a':
        case 'A':
            out = kEngineReleaseAlpha;
            break;
        case 'b':
        case 'B':
            out = kEngineReleaseBeta;
            break;
        case 'f':
        case 'F':
            out = kEngineReleaseFinal;
            break;
        case 'p':
        case 'P':
            out = kEngineReleasePatch;
            break;
        case 'x':
        case 'X':
            out = kEngineReleaseExperimental;
            finished = true;
            break;
        default:
            LogUnexpected(kExpectedReleaseType, cursor.Peek());
            return false;
    }
    ++cursor.position;
    return true;
}

// Text after the release number: the number run stopped at something that is
// not a digit.
bool ExpectEnd(const VersionCursor& cursor)
{
    if (cursor.AtEnd())
        return true;
    LogUnexpected(kExpectedDigit, cursor.Peek());
    return false;
}

int32_t SaturatedDifference(int32_t a, int32_t b)
{
    // Subtracted in 64 bits because the 32-bit difference can overflow: 2147483647 - (-1) is
    // 2147483648, returned as 2147483647.
    const int64_t d = static_cast<int64_t>(a) - static_cast<int64_t>(b);
    return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : static_cast<int32_t>(d);
}

} // namespace

bool ParseEngineVersion(EngineVersion& version, const char* text, size_t length)
{
    // After a failure the numbers read so far remain, and an unread release type is 0, the same
    // value as alpha, so only the result tells the two apart.
    version = EngineVersion();
    if (text == nullptr && length != 0)
    {
        ErrorString("Invalid version provided - no text");
        return false;
    }
    VersionCursor cursor{text, text + length};
    // The letter is reached only after three numbers or at the end of the text: "2018.2f1" fails
    // because a separator is expected at the f.
    if (!ReadNumber(cursor, version.major) || !ReadSeparatedNumber(cursor, version.minor) ||
        !ReadSeparatedNumber(cursor, version.patch))
        return false;
    bool finished = false;
    if (!ReadReleaseType(cursor, version.releaseType, finished))
        return false;
    if (finished)
        return true;
    return ReadNumber(cursor, version.releaseNumber) && ExpectEnd(cursor);
}

bool ParseEngineVersion(EngineVersion& version, const char* text)
{
    if (text == nullptr)
    {
        version = EngineVersion();
        ErrorString("Invalid version provided - no text");
        return false;
    }
    return ParseEngineVersion(version, text, std::strlen(text));
}

bool ParseEngineVersion(EngineVersion& version, const core::string& text)
{
    return ParseEngineVersion(version, text.data(), text.size());
}

int32_t CompareEngineVersions(const EngineVersion& a, const EngineVersion& b)
{
    // Both lists must keep the same order, most significant first. 2018.2.18f1 against 2018.3.0a1
    // is decided at minor, 2 - 3 = -1, and the later fields are not looked at.
    const int32_t left[] = {a.major, a.minor, a.patch, a.releaseType, a.releaseNumber};
    const int32_t right[] = {b.major, b.minor, b.patch, b.releaseType, b.releaseNumber};
    for (size_t i = 0; i < sizeof(left) / sizeof(left[0]); ++i)
    {
        if (left[i] != right[i])
            return SaturatedDifference(left[i], right[i]);
    }
    return 0;
}

const EngineVersion& GetEngineVersion()
{
    static const EngineVersion version = []
    {
        EngineVersion parsed;
        // sizeof counts the terminating NUL, so one is taken off to leave the 11 characters of the
        // text.
        ParseEngineVersion(parsed, kEngineVersionText, sizeof(kEngineVersionText) - 1);
        return parsed;
    }();
    return version;
}

core::string GetEngineVersionString()
{
    return core::string::borrow(kEngineVersionText, sizeof(kEngineVersionText) - 1);
}
