/*
 * Checks that version text such as 2018.2.18f1 is parsed into five numeric fields, that two
 * records compare field by field, and that the engine's own version strings agree with its version
 * record. The parse table runs through a parameterised test that looks at the fields, the returned
 * flag and the log together, so a LogCapture has to be in place before the parse starts. Most
 * comparison cases build their records by parsing text and so depend on the parser, while the
 * extreme values are filled in by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "Runtime/Utilities/EngineVersion.h"
#include "Tests/LogCapture.h"

namespace
{

// The expected fields stand in the order major, minor, patch, release type, release number. In the
// table the types are a = 0, b = 1, f = 2, p = 3 and x = 4. Bad text has expected fields too,
// because the parse keeps what it completed before the error.
struct ParseCase
{
    const char* text;
    EngineVersion expected;
    const char* error; // substring of the one logged error, or null when the
                       // parse is clean
};

// googletest finds this function by argument-dependent lookup and uses it to show the parameter in
// its output, so it has to stay in the same namespace as ParseCase. Control characters are written
// as hex, which keeps a case such as the one ending in \x01 readable.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << '"';
    for (const char* p = c.text; *p != '\0'; ++p)
    {
        // Where char is signed, bytes from 0x80 up are negative and would pass the < 0x20 test
        // without the cast.
        if (static_cast<unsigned char>(*p) < 0x20)
            *os << "\\x" << std::hex << int(*p) << std::dec;
        else
            *os << *p;
    }
    *os << '"';
}

class EngineVersionParse : public testing::TestWithParam<ParseCase>
{
};

// Text that ends cleanly before a release type gets type 2, so "2018.2" gives 2018, 2, 0, 2, 0.
// Text that fails before that point has type 0 instead, as "2018-2" shows.
TEST_P(EngineVersionParse, FillsFieldsAndLogsOnlyOnBadText)
{
    const ParseCase& c = GetParam();
    LogCapture capture;
    EngineVersion version{7, 7, 7, 7, 7}; // the parse must clear stale fields
    const bool ok = ParseEngineVersion(version, c.text);

    EXPECT_EQ(version.major, c.expected.major);
    EXPECT_EQ(version.minor, c.expected.minor);
    EXPECT_EQ(version.patch, c.expected.patch);
    EXPECT_EQ(version.releaseType, c.expected.releaseType);
    EXPECT_EQ(version.releaseNumber, c.expected.releaseNumber);
    // The returned flag and the log must agree: false comes with exactly one error, true with an
    // empty log.
    EXPECT_EQ(ok, c.error == nullptr);
    if (c.error == nullptr)
    {
        EXPECT_TRUE(capture.entries().empty());
    }
    else
    {
        // ASSERT rather than EXPECT, because the next lines index entry 0 and must not run on an
        // empty list.
        ASSERT_EQ(capture.entries().size(), 1u);
        EXPECT_EQ(capture.entries()[0].mode, uint32_t(kLogModeError));
        EXPECT_TRUE(capture.Contains(c.error)) << capture.entries()[0].message;
    }
}

// Release letters are accepted in either case. A number after x is read without complaint but not
// stored, so "2018.2.18X5" ends with release number 0. A number that overflows leaves its own
// field at 0 and keeps the earlier ones: "2018.2147483648" still gives major 2018.
INSTANTIATE_TEST_SUITE_P(
    Texts, EngineVersionParse,
    testing::Values(
        ParseCase{"2018.2.18f1", {2018, 2, 18, 2, 1}, nullptr},
        ParseCase{"5.0.0a1", {5, 0, 0, 0, 1}, nullptr},
        ParseCase{"2017.4.3b12", {2017, 4, 3, 1, 12}, nullptr},
        ParseCase{"2018.1.0P3", {2018, 1, 0, 3, 3}, nullptr}, ParseCase{"2018", {2018, 0, 0, 2, 0}, nullptr},
        ParseCase{"2018.2", {2018, 2, 0, 2, 0}, nullptr}, ParseCase{"2018.2.", {2018, 2, 0, 2, 0}, nullptr},
        ParseCase{"2018.2.18f", {2018, 2, 18, 2, 0}, nullptr}, ParseCase{"", {0, 0, 0, 2, 0}, nullptr},
        ParseCase{"2018.2.18x", {2018, 2, 18, 4, 0}, nullptr},
        ParseCase{"2018.2.18X5", {2018, 2, 18, 4, 0}, nullptr},
        ParseCase{"2018-2",
                  {2018, 0, 0, 0, 0},
                  "Invalid version provided - separator (.) or end of string "
                  "expected, got -"},
        ParseCase{"2018.2.18q1",
                  {2018, 2, 18, 0, 0},
                  "Invalid version provided - release type(a|b|f|p|x) or end "
                  "of string expected, got q"},
        ParseCase{"v2018", {0, 0, 0, 0, 0}, "number digit(0 - 9) or end of string expected, got v"},
        ParseCase{"2018..2", {2018, 0, 0, 0, 0}, "number digit(0 - 9) or end of string expected, got ."},
        ParseCase{
            "2018.2.18f1 beta", {2018, 2, 18, 2, 1}, "number digit(0 - 9) or end of string expected, got  "},
        ParseCase{"2018.2.18f1\x01", {2018, 2, 18, 2, 1}, "got \\x01"},
        // One past the 32-bit range must not wrap into a small number.
        ParseCase{"2018.2147483648", {2018, 0, 0, 0, 0}, "number larger than 2147483647"},
        ParseCase{"2147483647.99999999999999999999", {2147483647, 0, 0, 0, 0}, "number larger than"}));

TEST(EngineVersion, ParseStopsAtTheGivenLength)
{
    // The text continues past the length: the parse must neither read nor report
    // it.
    const char text[] = "2018.2.18f1XYZ";
    LogCapture capture;
    EngineVersion version;
    // The cut falls inside the patch number, so patch is 1 and not 18, and the type falls back to
    // 2 because the f lies beyond the length.
    EXPECT_TRUE(ParseEngineVersion(version, text, 8)); // "2018.2.1"
    EXPECT_EQ(version.major, 2018);
    EXPECT_EQ(version.minor, 2);
    EXPECT_EQ(version.patch, 1);
    EXPECT_EQ(version.releaseType, 2);
    EXPECT_TRUE(capture.entries().empty());

    // A heap copy with no terminator: under AddressSanitizer a read past the end
    // is caught.
    std::string exact("5.0.0a1");
    char* bounded = new char[exact.size()];
    std::memcpy(bounded, exact.data(), exact.size());
    EXPECT_TRUE(ParseEngineVersion(version, bounded, exact.size()));
    EXPECT_EQ(version.releaseNumber, 1);
    delete[] bounded;
}

// Null is refused both with and without a length, even when the length is not zero. Each call logs
// once, hence the count of 2, and the old fields 1 to 5 are replaced by those of a default record.
TEST(EngineVersion, NullTextLogsAndClears)
{
    LogCapture capture;
    EngineVersion version{1, 2, 3, 4, 5};
    // The cast states which overload is meant, since the function also takes a core::string.
    EXPECT_FALSE(ParseEngineVersion(version, static_cast<const char*>(nullptr)));
    EXPECT_FALSE(ParseEngineVersion(version, nullptr, 3));
    EXPECT_EQ(CompareEngineVersions(version, EngineVersion()), 0);
    EXPECT_EQ(capture.Count("Invalid version provided"), 2u);
}

TEST(EngineVersion, EngineStringOverloadMatches)
{
    EngineVersion fromString;
    EXPECT_TRUE(ParseEngineVersion(fromString, core::string("2017.4.3b12")));
    EngineVersion fromText;
    ParseEngineVersion(fromText, "2017.4.3b12");
    EXPECT_EQ(CompareEngineVersions(fromString, fromText), 0);
}

// Drops the parse result, so it is only fit for text known to be valid; bad text would give a
// partly filled record.
EngineVersion Parsed(const char* text)
{
    EngineVersion version;
    ParseEngineVersion(version, text);
    return version;
}

TEST(EngineVersion, CompareGivesTheFirstDifferenceInFieldOrder)
{
    struct
    {
        const char* a;
        const char* b;
        int32_t expected;
    } const cases[] = {
        {"2018.2.18f1", "2018.2.18f1", 0},
        {"2018.2.18f1", "2018.2.19a1", -1}, // patch decides before the release type
        {"2018.2.19a1", "2018.2.18f1", 1},
        {"5.0.0a1", "2018.2.18f1", 5 - 2018},
        {"2018.2.18f1", "2018.2.18b7", 1}, // release type f over b
        {"2018.2.18f1", "2018.2.18f4", -3},
        {"2018.3", "2018.2.99p99", 1},
        {"2018.2.18x", "2018.2.18p9", 1}, // experimental sorts after the other types
    };
    for (const auto& c : cases)
    {
        const int32_t result = CompareEngineVersions(Parsed(c.a), Parsed(c.b));
        EXPECT_EQ(result, c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(EngineVersionLess(Parsed(c.a), Parsed(c.b)), c.expected < 0) << c.a << " vs " << c.b;
    }
}

TEST(EngineVersion, CompareKeepsTheSignForExtremeFields)
{
    // Records can be filled by hand: a plain 32-bit subtraction would wrap to the
    // wrong sign here.
    const EngineVersion high{INT32_MAX, 0, 0, 0, 0};
    const EngineVersion low{-2, 0, 0, 0, 0};
    // INT32_MAX - (-2) is 2147483649, which would wrap to -2147483647 in 32 bits. Only the sign is
    // checked here, not the size of the result.
    EXPECT_GT(CompareEngineVersions(high, low), 0);
    EXPECT_LT(CompareEngineVersions(low, high), 0);
    EXPECT_TRUE(EngineVersionLess(low, high));
    EXPECT_FALSE(EngineVersionLess(high, low));
}

TEST(EngineVersion, GlobalVersionIsTheEngineText)
{
    const EngineVersion& version = GetEngineVersion();
    EXPECT_EQ(version.major, 2018);
    EXPECT_EQ(version.minor, 2);
    EXPECT_EQ(version.patch, 18);
    EXPECT_EQ(version.releaseType, int32_t(kEngineReleaseFinal));
    EXPECT_EQ(version.releaseNumber, 1);
    // Both calls must return a reference to the same object, not to separate records with equal
    // fields.
    EXPECT_EQ(&version, &GetEngineVersion());
    EXPECT_EQ(GetEngineVersionString(), core::string("2018.2.18f1"));
}

TEST(EngineVersion, IdentificationTextsCarryTheRevisionAndTheBranch)
{
    EXPECT_STREQ(GetEngineBuildVersion(), "2018.2.18f1 (5c1e0a7d93f2)");
    EXPECT_STREQ(GetEngineBranch(), "2018.2/staging");
    // The build text starts with the version record's own text.
    EngineVersion parsed;
    // Subtracting 1 leaves out the terminator, so the parse stops right after f1. One character
    // more would take in the space before the revision, which is an error as in the "beta" case
    // above.
    EXPECT_TRUE(ParseEngineVersion(parsed, GetEngineBuildVersion(), sizeof(kEngineVersionText) - 1));
    EXPECT_EQ(CompareEngineVersions(parsed, GetEngineVersion()), 0);
}

} // namespace
