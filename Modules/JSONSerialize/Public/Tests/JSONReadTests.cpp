// The JSON reader: the parser's syntax and messages, the conversion table, containers, renames,
// versions, GetMember and the managed entry's reader.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/JSONParser.h"
#include "Runtime/Serialize/JSONRead.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Tests/LogCapture.h"

namespace
{
// Reads field "v" of type T from the text over the initial value; the reader copies the text.
template <class T>
T ReadV(const std::string& json, T initial, uint32_t metaFlags = 0)
{
    // Options are 0, so neither optional fields nor copy state change how the field is read.
    JSONRead reader(json.c_str(), json.size(), 0);
    // A non-fatal check is needed here because gtest's ASSERT macros work only in functions that
    // return void. After a failed parse the read still runs and the text is printed with the
    // failure.
    EXPECT_EQ(reader.GetParseResult().code, 0) << json;
    // The caller's value goes in first, so a field the reader leaves alone comes back unchanged.
    // Reading "v" from {"w":1} over 9.0f returns 9.0f, while a null there returns 0.0f.
    T value = initial;
    reader.Transfer(value, "v", metaFlags);
    return value;
}

// Built from data and size rather than from a C string, so a NUL inside the value is kept and
// would show up in a comparison.
std::string Str(const core::string& s)
{
    return std::string(s.data(), s.size());
}

// Runs each bad text through both parse modes, which must agree on the code and on the empty tree
// they leave.
TEST(JSONReadParser, EveryErrorHasItsCodeAndMessage)
{
    // One bad text with the error code and the exact message that belongs to that code.
    struct Case
    {
        const char* text;
        int code;
        const char* message;
    };
    // The code tells what the parser was waiting for. After the comma in [1,] it wants a value and
    // reports 3, but after the comma in {"a":1,} it wants a name and reports 4. In [01] the number
    // ends after the 0, so the 1 stands where a comma or bracket is due and the code is 7.
    // Comments are not skipped: one before the root is an invalid value (3), one after a member is
    // a missing comma (6).
    const Case cases[] = {
        {"", 1, "The document is empty."},
        {" \t\r\n", 1, "The document is empty."},
        {"{} x", 2, "The document root must not follow by other values."},
        {"{}{}", 2, "The document root must not follow by other values."},
        {"[01]", 7, "Missing a comma or ']' after an array element."},
        {"{\"a\":1 // c\n}", 6, "Missing a comma or '}' after an object member."},
        {"/* c */ {}", 3, "Invalid value."},
        {"{'a':1}", 4, "Missing a name for object member."},
        {"['a']", 3, "Invalid value."},
        {"{\"a\" 1}", 5, "Missing a colon after a name of object member."},
        {"[1,]", 3, "Invalid value."},
        {"[1 2]", 7, "Missing a comma or ']' after an array element."},
        {"{\"a\":1,}", 4, "Missing a name for object member."},
        {"\"\\u12G4\"", 8, "Incorrect hex digit after \\u escape in string."},
        {"\"\\uD800x\"", 9, "The surrogate pair in string is invalid."},
        {"\"\\uD800\\u0041\"", 9, "The surrogate pair in string is invalid."},
        {"\"\\q\"", 10, "Invalid escape character in string."},
        {"\"abc", 11, "Missing a closing quotation mark in string."},
        {"\"a\x01\"", 12, "Invalid encoding in string."},
        {"1e400", 13, "Number too big to be stored in double."},
        {"1.", 14, "Miss fraction part in number."},
        {"1e+", 15, "Miss exponent in number."},
        {"tru", 3, "Invalid value."},
        {"nan", 3, "Invalid value."},
        {"Inf", 3, "Invalid value."},
        {"-Inf", 3, "Invalid value."},
        {"-", 3, "Invalid value."},
    };
    for (const Case& c : cases)
    {
        // The same expectations hold for both modes, so a difference between the two parsers fails
        // here with the text that caused it.
        for (bool inPlace : {false, true})
        {
            // A fresh copy for each mode: the in-place parser gets a writable buffer, and whatever
            // it does to it must not reach the literal or the next round.
            std::string text = c.text;
            JSONDocument document;
            const JSONParseResult result = inPlace ? ParseJSONTextInPlace(text.data(), text.size(), document)
                                                   : ParseJSONTextCopying(text.data(), text.size(), document);
            EXPECT_EQ(result.code, c.code) << c.text;
            EXPECT_STREQ(JSONParseErrorMessage(result.code), c.message) << c.text;
            EXPECT_TRUE(document.IsNull()) << c.text << ": a failed parse leaves no tree";
        }
    }
    // Numbers outside the table, above it or negative, fall back to one message instead of reading
    // past its ends. Codes 16 and 17 have messages of their own, though no text in the list above
    // produces them.
    EXPECT_STREQ(JSONParseErrorMessage(18), "Unknown error.");
    EXPECT_STREQ(JSONParseErrorMessage(-1), "Unknown error.");
    EXPECT_STREQ(JSONParseErrorMessage(16), "Terminate parsing due to Handler error.");
    EXPECT_STREQ(JSONParseErrorMessage(17), "Unspecific syntax error.");
}

// Checks which number kind each literal gets at the edges of the integer ranges, and how the other
// JSON values and string escapes land in the tree.
TEST(JSONReadParser, ValuesAndNumberKinds)
{
    // The integers sit on the limits: -2^31, 2^32 - 1, -2^63 and 2^64 - 1 are the last values of
    // their kinds, and "big" is 2^64, one past the largest. NaN, Infinity and -Infinity are
    // accepted in exactly this spelling; the error test refuses nan, Inf and -Inf.
    const std::string text =
        "{\"i\":-2147483648,\"u\":4294967295,\"l\":-9223372036854775808,"
        "\"ul\":18446744073709551615,\"big\":18446744073709551616,\"d\":1.5,"
        "\"nan\":NaN,\"inf\":Infinity,\"ninf\":-Infinity,\"s\":\"a\\u00e9\\uD83D\\uDE00\","
        "\"z\":\"x\\u0000y\",\"t\":true,\"f\":false,\"n\":null,\"e\":[],\"o\":{},"
        "\"raw\":\"\xff\xfe\"}";
    for (bool inPlace : {false, true})
    {
        // Both modes start from the same bytes, since the in-place parse works on the buffer it is
        // given.
        std::string buffer = text;
        JSONDocument document;
        const JSONParseResult result = inPlace ? ParseJSONTextInPlace(buffer.data(), buffer.size(), document)
                                               : ParseJSONTextCopying(buffer.data(), buffer.size(), document);
        // Fatal, because the lookups below make no sense on the null document that a failed parse
        // leaves.
        ASSERT_EQ(result.code, 0);
        ASSERT_TRUE(document.IsObject());
        EXPECT_TRUE(document["i"].IsInt());
        EXPECT_EQ(document["i"].GetInt(), std::numeric_limits<int32_t>::min());
        // 4294967295 is above 2147483647, so it is an unsigned 32-bit number and must not also
        // claim to be a signed one.
        EXPECT_TRUE(document["u"].IsUint() && !document["u"].IsInt());
        // -2^63 is the lowest 64-bit value. It has no positive counterpart in the same type, so a
        // parser that negates a signed value too early would get it wrong.
        EXPECT_TRUE(document["l"].IsInt64() && !document["l"].IsInt());
        EXPECT_EQ(document["l"].GetInt64(), std::numeric_limits<int64_t>::min());
        // 2^64 - 1 does not fit a signed 64-bit integer, so just the unsigned kind may be
        // reported.
        EXPECT_TRUE(document["ul"].IsUint64() && !document["ul"].IsInt64());
        EXPECT_EQ(document["ul"].GetUint64(), std::numeric_limits<uint64_t>::max());
        // One more than the largest uint64_t, so the number becomes a double instead of wrapping
        // to 0. As a power of two it is held exactly.
        EXPECT_TRUE(document["big"].IsDouble());
        EXPECT_DOUBLE_EQ(document["big"].GetDouble(), 18446744073709551616.0);
        // NaN is unequal to itself, so an equality check could not pass here.
        EXPECT_TRUE(std::isnan(document["nan"].GetDouble()));
        EXPECT_EQ(document["inf"].GetDouble(), std::numeric_limits<double>::infinity());
        EXPECT_EQ(document["ninf"].GetDouble(), -std::numeric_limits<double>::infinity());
        EXPECT_EQ(std::string(document["s"].GetString(), document["s"].GetStringLength()),
                  "a\xc3\xa9\xf0\x9f\x98\x80");
        // Three characters: x, the NUL and y. Readers of the tree need the stored length, as
        // strlen would stop after the x.
        EXPECT_EQ(document["z"].GetStringLength(), 3u) << "the NUL is kept in the tree";
        EXPECT_TRUE(document["t"].IsTrue());
        EXPECT_TRUE(document["f"].IsFalse());
        EXPECT_TRUE(document["n"].IsNull());
        EXPECT_TRUE(document["e"].IsArray() && document["e"].Empty());
        EXPECT_TRUE(document["o"].IsObject() && document["o"].ObjectEmpty());
        // FF and FE cannot occur in valid UTF-8, yet they pass through unchanged. Code that takes
        // strings from the tree cannot assume valid UTF-8.
        EXPECT_EQ(std::string(document["raw"].GetString()), "\xff\xfe") << "UTF-8 is not checked";
    }
}

// A parser or a tree teardown that called itself once per level could run out of stack at such
// depths, so the limit is a set number and not the stack's size.
TEST(JSONReadParser, DeepNestingParsesWithoutRecursionAndTooDeepIsRefused)
{
    // Must stay within kMaxJSONNestingDepth, or the first parse is refused with code 16 instead of
    // succeeding.
    constexpr size_t kDepth = 100000;
    std::string text(kDepth, '[');
    text.append(kDepth, ']');
    JSONDocument document;
    ASSERT_EQ(ParseJSONTextCopying(text.data(), text.size(), document).code, 0);
    const JSONValue* node = &document;
    size_t depth = 0;
    // Walks down by a loop, taking the first element each time, so the test itself does not
    // recurse either.
    while (node->IsArray() && !node->Empty())
    {
        node = &(*node)[0];
        ++depth;
    }
    // The innermost array is empty and stops the walk, so there is one step fewer than there are
    // arrays: [[]] has two arrays and gives a depth of 1.
    EXPECT_EQ(depth, kDepth - 1);

    // One bracket over the limit and none closed. The refusal has to come from the depth check;
    // reaching the end of this text without it would be a syntax error with a different code.
    std::string tooDeep(kMaxJSONNestingDepth + 1, '[');
    // Set up before the parse, so that the message logged during it is recorded.
    LogCapture capture;
    JSONDocument refused;
    EXPECT_EQ(ParseJSONTextCopying(tooDeep.data(), tooDeep.size(), refused).code, 16);
    // Exactly one message: the parse stops at the first level that is too deep and does not report
    // further ones.
    EXPECT_EQ(capture.Count("nests deeper than"), 1u);
}

// Zero-length names and strings have no bytes to copy or to point at, so each mode has to produce
// a valid empty string for them.
TEST(JSONReadParser, EmptyKeysAndStringsParseInBothModes)
{
    for (bool inPlace : {false, true})
    {
        // An empty name with an empty value at the root, an empty string in an array, and an empty
        // name in a nested object.
        std::string text = "{\"\":\"\",\"a\":[\"\",{\"\":1}]}";
        JSONDocument document;
        const JSONParseResult result = inPlace ? ParseJSONTextInPlace(text.data(), text.size(), document)
                                               : ParseJSONTextCopying(text.data(), text.size(), document);
        ASSERT_EQ(result.code, 0) << inPlace;
        // Fatal, as the lookups of the same name that follow need the member to be there.
        ASSERT_TRUE(document.HasMember(""));
        EXPECT_EQ(document[""].GetStringLength(), 0u);
        // The pointer has to be a readable, NUL-terminated string and not null, even for length 0.
        EXPECT_STREQ(document[""].GetString(), "");
        EXPECT_EQ(document["a"][1][""].GetInt(), 1);
    }
}

// Looks at the order of members, the size of containers and the decoding of strings in one
// document that mixes them.
TEST(JSONReadParser, ContainersKeepTextOrderAtTheirFinalSizeAndEscapesDecodeAfterPlainRuns)
{
    // Members in text order with duplicates kept, nested containers closed at their final size, and
    // strings whose escapes come after, between and before plain runs, in both modes.
    std::string text = "{\"k\":1,\"a\":[10,[],{\"x\":\"p\\tq\"},\"plain\",20],\"k\":2,"
                       "\"e\\\"sc\":\"ab\\\\cd\\u0041ef\",\"m\":{\"z\":0,\"y\":1,\"x\":2}}";
    for (bool inPlace : {false, true})
    {
        std::string buffer = text;
        JSONDocument document;
        const JSONParseResult result = inPlace ? ParseJSONTextInPlace(buffer.data(), buffer.size(), document)
                                               : ParseJSONTextCopying(buffer.data(), buffer.size(), document);
        ASSERT_EQ(result.code, 0) << inPlace;
        // The offset of a successful parse is the end of the text. It is compared with the
        // untouched original, whose length equals that of the buffer.
        ASSERT_EQ(result.offset, text.size()) << inPlace;
        ASSERT_TRUE(document.IsObject());
        std::vector<std::string> keys;
        const JSONValue& root = document;
        // Walking the members is the way to see both "k" entries, since a lookup by name stops at
        // the first. Names are built with their stored length.
        for (auto member = root.MemberBegin(); member != root.MemberEnd(); ++member)
            keys.emplace_back(member->name.GetString(), member->name.GetStringLength());
        // The duplicate stays at its own place in the order, and the escaped quote in the fourth
        // name is decoded just as it would be in a value.
        EXPECT_EQ(keys, (std::vector<std::string>{"k", "a", "k", "e\"sc", "m"})) << inPlace;
        EXPECT_EQ(document["k"].GetInt(), 1) << "the first of two keys is found";
        const JSONValue& a = document["a"];
        ASSERT_TRUE(a.IsArray());
        ASSERT_EQ(a.Size(), 5u);
        // The nested array and object inside "a" are closed before "a" itself, so their elements
        // must not be counted in its five.
        EXPECT_EQ(a.Capacity(), 5u) << "an array is made at its final size";
        EXPECT_EQ(a[0].GetInt(), 10);
        EXPECT_TRUE(a[1].IsArray() && a[1].Empty());
        EXPECT_EQ(std::string(a[2]["x"].GetString(), a[2]["x"].GetStringLength()), "p\tq");
        EXPECT_STREQ(a[3].GetString(), "plain");
        EXPECT_EQ(a[4].GetInt(), 20);
        EXPECT_EQ(std::string(document["e\"sc"].GetString(), document["e\"sc"].GetStringLength()),
                  "ab\\cdAef");
        const JSONValue& m = document["m"];
        ASSERT_EQ(m.MemberCount(), 3u);
        // The names run z, y, x in the text and must not be sorted, so the first member is z.
        EXPECT_STREQ(m.MemberBegin()->name.GetString(), "z");
        EXPECT_EQ(m["x"].GetInt(), 2);
    }
}

// Field lookup must compare both length and bytes; a match on a prefix, or on the length alone,
// would hit a wrong member here.
TEST(JSONRead, AFieldFindsTheMemberOfExactlyItsName)
{
    // Names that share a prefix or differ only in their last byte, and a repeated key.
    const std::string text = "{\"abc\":1,\"ab\":2,\"abd\":3,\"a\":4,\"ab\":5,\"\":6}";
    // One reader serves all the lookups, and they are not in the text's order. "abd" is third in
    // the text and "abc" first, yet "abc" is asked for later, so a search that just moves forward
    // would miss it.
    JSONRead reader(text.c_str(), text.size(), 0);
    ASSERT_EQ(reader.GetParseResult().code, 0);
    struct Case
    {
        const char* name;
        int32_t expected;
    };
    // The repeated "ab" gives 2, the first of its two values, and not 5. "abe" has the length and
    // prefix of real names and "abcd" extends one; both must stay unread, shown by -1.
    const Case cases[] = {{"ab", 2}, {"abd", 3}, {"abc", 1}, {"a", 4}, {"", 6}, {"abe", -1}, {"abcd", -1}};
    for (const Case& c : cases)
    {
        // Set again for every name, so a miss cannot pass on the value left by the lookup before
        // it.
        int32_t value = -1;
        reader.Transfer(value, c.name);
        EXPECT_EQ(value, c.expected) << '"' << c.name << '"';
        // The flag describes the latest Transfer alone: it must go back to false on a miss
        // although earlier lookups succeeded.
        EXPECT_EQ(reader.DidReadLastProperty(), c.expected != -1) << '"' << c.name << '"';
    }
}

TEST(JSONReadParser, DecimalNumbersReadAsTheCorrectlyRoundedDouble)
{
    // Short and long significands, powers of ten at and past 10^22, significands at and past 2^53,
    // the range's ends and negative zero: each literal's double equals the standard library's
    // conversion of the same text, bit for bit.
    const char* const literals[] = {"0.1",
                                    "-0.0",
                                    "0.0",
                                    "4.35",
                                    "2499.75",
                                    "1.5",
                                    "0.30000000000000004",
                                    "123456789012345.6",
                                    "9007199254740992.0",
                                    "9007199254740993.0",
                                    "900719925474099.3e1",
                                    "1e22",
                                    "1e23",
                                    "1e-22",
                                    "1e-23",
                                    "3.0e-5",
                                    "12345678901234567890.5",
                                    "0.0000000000000000000000001",
                                    "1.7976931348623157e308",
                                    "2.2250738585072014e-308",
                                    "5e-324",
                                    "-3333.666748046875",
                                    "10.099000000000002",
                                    "7e0",
                                    "-1E+2"};
    for (const char* literal : literals)
    {
        // Wrapped in an array, so that the number is followed by another token and not by the end
        // of the text.
        std::string text = std::string("[") + literal + "]";
        JSONDocument document;
        ASSERT_EQ(ParseJSONTextCopying(text.data(), text.size(), document).code, 0) << literal;
        ASSERT_TRUE(document.IsArray() && document.Size() == 1u) << literal;
        // Each literal has a fraction or an exponent, and that alone makes it a double: 7e0 and
        // 0.0 are whole numbers but must not become integers.
        ASSERT_TRUE(document[0].IsDouble()) << literal;
        double expected = 0.0;
        const char* end = literal + std::strlen(literal);
        // The conversion has to use up the whole literal, or the expected value would belong to
        // just its first part.
        ASSERT_EQ(std::from_chars(literal, end, expected).ptr, end) << literal;
        const double read = document[0].GetDouble();
        uint64_t readBits = 0;
        uint64_t expectedBits = 0;
        // The bits are compared because == calls -0.0 and 0.0 equal and would hide a lost sign.
        // memcpy is the defined way to view a double as an integer.
        std::memcpy(&readBits, &read, sizeof(read));
        std::memcpy(&expectedBits, &expected, sizeof(expected));
        EXPECT_EQ(readBits, expectedBits) << literal;
    }
}

// A NUL stops the parse even when the given length goes on beyond it.
TEST(JSONReadParser, ANulByteEndsTheText)
{
    // The size passed below drops the terminator that the literal adds itself but keeps the inner
    // NUL and the word after it. Were the NUL not the end, that word would give code 2, a second
    // value after the root.
    const char text[] = "{\"a\":1}\0garbage";
    JSONDocument document;
    EXPECT_EQ(ParseJSONTextCopying(text, sizeof(text) - 1, document).code, 0);
    EXPECT_EQ(document["a"].GetInt(), 1);
}

// One row for each pair of field type and JSON value. Initial values are picked so that a
// converted value and an untouched field can be told apart. Note the split on null and true: a
// 32-bit integer becomes 0, while an SInt64 keeps what it had.
TEST(JSONRead, ConversionTable)
{
    struct Case
    {
        // Names the row in a failure, since the check itself is a lambda and has nothing to print.
        const char* what;
        std::function<bool()> holds;
    };
    // Doubles reach 32-bit fields through the unsigned range: 7.9 gives 7, -2.5 clamps to 0, and
    // 1e10 clamps to 4294967295, whose bits are -1 in an int32_t. Narrow fields keep the low bits,
    // so 65537 (0x10001) is 1 in an int16_t. Hex text is 16 digits, lowest byte first: 01 then
    // zeros is 1, and 00 01 then zeros is 256. Any other length, a bad digit or a plain number
    // leaves the field alone.
    const Case cases[] = {
        {"SInt32 from 7.9", [] { return ReadV<int32_t>("{\"v\":7.9}", 99) == 7; }},
        {"SInt32 from -2.5", [] { return ReadV<int32_t>("{\"v\":-2.5}", 99) == 0; }},
        {"SInt32 from 1e10 (u32 clamp, bit pattern)", [] { return ReadV<int32_t>("{\"v\":1e10}", 0) == -1; }},
        {"SInt32 from 12abc", [] { return ReadV<int32_t>("{\"v\":\"12abc\"}", 99) == 12; }},
        {"SInt32 from two blanks and -3", [] { return ReadV<int32_t>("{\"v\":\"  -3\"}", 99) == -3; }},
        {"SInt32 from true", [] { return ReadV<int32_t>("{\"v\":true}", 99) == 0; }},
        {"SInt32 from null", [] { return ReadV<int32_t>("{\"v\":null}", 99) == 0; }},
        {"SInt32 from an object", [] { return ReadV<int32_t>("{\"v\":{}}", 99) == 0; }},
        {"SInt32 from 3000000000 (u32 pattern)",
         [] { return ReadV<int32_t>("{\"v\":3000000000}", 0) == static_cast<int32_t>(3000000000u); }},
        {"SInt16 low bits", [] { return ReadV<int16_t>("{\"v\":65537}", 0) == 1; }},
        {"SInt8 from string wraps", [] { return ReadV<int8_t>("{\"v\":\"257\"}", 0) == 1; }},
        {"UInt32 from -1", [] { return ReadV<uint32_t>("{\"v\":-1}", 9) == 0; }},
        {"UInt32 from 4294967295", [] { return ReadV<uint32_t>("{\"v\":4294967295}", 9) == 4294967295u; }},
        {"UInt32 from 1e12", [] { return ReadV<uint32_t>("{\"v\":1e12}", 9) == 4294967295u; }},
        {"UInt32 boolean string",
         [] { return ReadV<uint32_t>("{\"v\":\"TrUe\"}", 9, kJSONMetaBoolean) == 1; }},
        {"UInt8 boolean from true", [] { return ReadV<uint8_t>("{\"v\":true}", 9, kJSONMetaBoolean) == 1; }},
        {"UInt8 boolean from false",
         [] { return ReadV<uint8_t>("{\"v\":false}", 9, kJSONMetaBoolean) == 0; }},
        {"UInt8 boolean from TRUE",
         [] { return ReadV<uint8_t>("{\"v\":\"TRUE\"}", 9, kJSONMetaBoolean) == 1; }},
        {"UInt8 boolean from no", [] { return ReadV<uint8_t>("{\"v\":\"no\"}", 9, kJSONMetaBoolean) == 0; }},
        {"UInt8 boolean from 2", [] { return ReadV<uint8_t>("{\"v\":2}", 9, kJSONMetaBoolean) == 2; }},
        {"UInt8 plain from true", [] { return ReadV<uint8_t>("{\"v\":true}", 9) == 0; }},
        {"UInt16 low bits", [] { return ReadV<uint16_t>("{\"v\":65536}", 9) == 0; }},
        {"float from string 1.5e3", [] { return ReadV<float>("{\"v\":\"1.5e3\"}", 9.0f) == 1.5f; }},
        {"float from null", [] { return ReadV<float>("{\"v\":null}", 9.0f) == 0.0f; }},
        {"float missing keeps", [] { return ReadV<float>("{\"w\":1}", 9.0f) == 9.0f; }},
        {"float from 3", [] { return ReadV<float>("{\"v\":3}", 9.0f) == 3.0f; }},
        {"double from string at float precision",
         [] { return ReadV<double>("{\"v\":\"0.1\"}", 9.0) == static_cast<double>(0.1f); }},
        {"double from NaN", [] { return std::isnan(ReadV<double>("{\"v\":NaN}", 9.0)); }},
        {"SInt64 from 1e12 whole", [] { return ReadV<int64_t>("{\"v\":1e12}", 9) == 1000000000000ll; }},
        {"SInt64 from -1", [] { return ReadV<int64_t>("{\"v\":-1}", 9) == -1; }},
        {"SInt64 from null keeps", [] { return ReadV<int64_t>("{\"v\":null}", 9) == 9; }},
        {"SInt64 from true keeps", [] { return ReadV<int64_t>("{\"v\":true}", 9) == 9; }},
        {"SInt64 from -2.7 truncates", [] { return ReadV<int64_t>("{\"v\":-2.7}", 9) == -2; }},
        {"SInt64 from 1e30 clamps",
         [] { return ReadV<int64_t>("{\"v\":1e30}", 9) == std::numeric_limits<int64_t>::max(); }},
        {"SInt64 from -1e30 clamps",
         [] { return ReadV<int64_t>("{\"v\":-1e30}", 9) == std::numeric_limits<int64_t>::min(); }},
        {"SInt64 from NaN", [] { return ReadV<int64_t>("{\"v\":NaN}", 9) == 0; }},
        {"SInt64 from string", [] { return ReadV<int64_t>("{\"v\":\"-9000000000\"}", 9) == -9000000000ll; }},
        {"UInt64 from -5", [] { return ReadV<uint64_t>("{\"v\":-5}", 9) == 0; }},
        {"UInt64 from -9000000000", [] { return ReadV<uint64_t>("{\"v\":-9000000000}", 9) == 0; }},
        {"UInt64 from largest",
         [] {
             // 2^64 - 1 is beyond int64_t, so this row passes only if the reader goes by the
             // number's unsigned kind.
             return ReadV<uint64_t>("{\"v\":18446744073709551615}", 9) ==
                    std::numeric_limits<uint64_t>::max();
         }},
        {"UInt64 from 1e12", [] { return ReadV<uint64_t>("{\"v\":1e12}", 9) == 1000000000000ull; }},
        {"UInt64 from 1e30 clamps",
         [] { return ReadV<uint64_t>("{\"v\":1e30}", 9) == std::numeric_limits<uint64_t>::max(); }},
        {"hex 1", [] { return ReadV<uint64_t>("{\"v\":\"0100000000000000\"}", 9, kJSONMetaHex64) == 1; }},
        {"hex 256 uppercase",
         [] { return ReadV<int64_t>("{\"v\":\"0001000000000000\"}", 9, kJSONMetaHex64) == 256; }},
        {"hex -1", [] { return ReadV<int64_t>("{\"v\":\"FFFFFFFFFFFFFFFF\"}", 9, kJSONMetaHex64) == -1; }},
        {"hex short keeps", [] { return ReadV<int64_t>("{\"v\":\"01\"}", 9, kJSONMetaHex64) == 9; }},
        {"hex bad digit keeps",
         [] { return ReadV<int64_t>("{\"v\":\"010000000000000g\"}", 9, kJSONMetaHex64) == 9; }},
        {"hex from a number keeps", [] { return ReadV<int64_t>("{\"v\":1}", 9, kJSONMetaHex64) == 9; }},
        {"bool from 2", [] { return ReadV<bool>("{\"v\":2}", false); }},
        {"bool from 0.0", [] { return !ReadV<bool>("{\"v\":0.0}", true); }},
        {"bool from TRUE", [] { return ReadV<bool>("{\"v\":\"TRUE\"}", false); }},
        {"bool from yes", [] { return !ReadV<bool>("{\"v\":\"yes\"}", true); }},
        {"bool from null", [] { return !ReadV<bool>("{\"v\":null}", true); }},
        {"string from 5", [] { return Str(ReadV<core::string>("{\"v\":5}", core::string("x"))) == "5"; }},
        {"string from 2.5",
         [] { return Str(ReadV<core::string>("{\"v\":2.5}", core::string("x"))) == "2.500000"; }},
        {"string from 4294967295",
         [] { return Str(ReadV<core::string>("{\"v\":4294967295}", core::string("x"))) == "4294967295"; }},
        {"string from -9000000000",
         [] { return Str(ReadV<core::string>("{\"v\":-9000000000}", core::string("x"))) == "-9000000000"; }},
        {"string from UInt64",
         []
         {
             // The number must be printed as unsigned; the same bits printed as signed would be
             // "-1".
             return Str(ReadV<core::string>("{\"v\":18446744073709551615}", core::string("x"))) ==
                    "18446744073709551615";
         }},
        {"string from null", [] { return ReadV<core::string>("{\"v\":null}", core::string("x")).empty(); }},
        {"string from true",
         [] { return Str(ReadV<core::string>("{\"v\":true}", core::string("x"))) == "true"; }},
        {"string cut at \\u0000",
         [] { return Str(ReadV<core::string>("{\"v\":\"ab\\u0000cd\"}", core::string("x"))) == "ab"; }},
        {"first of duplicated keys", [] { return ReadV<int32_t>("{\"v\":1,\"v\":2}", 0) == 1; }},
        {"keys differing in case differ", [] { return ReadV<int32_t>("{\"V\":1}", 5) == 5; }},
    };
    // The checks run here, one reader for each row, and a failing row does not stop the rest.
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds()) << c.what;
}

// A small type that records the version the reader reports for it, next to one ordinary field.
struct Versioned
{
    int32_t a = 0;
    // Filled from ReadVersion and not transferred itself, so it shows what the reader answered.
    int version = 0;
    // Renames are looked up under this name, so it has to equal the type string registered in the
    // test below.
    static const char* GetTypeString() { return "JSONReadTestsVersioned"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Inside Transfer the reader stands on this value's own object, so the version comes from
        // that object and not from the document's root.
        version = transfer.ReadVersion();
        transfer.Transfer(a, "a");
    }
};

// Follows one nested value through the reader and checks that the reader's position, depth and
// flag are right again afterwards.
TEST(JSONRead, VersionsRenamesAndTheLastReadFlag)
{
    struct Case
    {
        const char* json;
        int version;
        int32_t a;
    };
    // Has to come before the reads that use the old name. It applies to this type string alone.
    ASSERT_TRUE(RegisterRenamedField("JSONReadTestsVersioned", "oldA", "a"));
    // Without a serializedVersion the version is 1; the string "2" and the number 2 both give 2,
    // and true gives 0. The old name is a fallback: {"oldA":4} sets a to 4, but where both names
    // are present the current one wins with 6, in either order.
    const Case cases[] = {
        {"{\"s\":{\"a\":1}}", 1, 1},
        {"{\"s\":{\"serializedVersion\":\"2\",\"a\":1}}", 2, 1},
        {"{\"s\":{\"serializedVersion\":2}}", 2, 0},
        {"{\"s\":{\"serializedVersion\":true}}", 0, 0},
        {"{\"s\":{\"oldA\":4}}", 1, 4},
        {"{\"s\":{\"oldA\":4,\"a\":6}}", 1, 6},
        {"{\"s\":{\"a\":6,\"oldA\":4}}", 1, 6},
    };
    for (const Case& c : cases)
    {
        JSONRead reader(c.json, std::strlen(c.json), 0);
        const JSONValue* root = reader.GetCurrentNode();
        Versioned value;
        reader.Transfer(value, "s");
        // The nested Transfer must step back to the parent's node, or the next field would be
        // looked up inside "s".
        EXPECT_EQ(reader.GetCurrentNode(), root) << c.json;
        // Describes "s" and not the fields in it. In the third text "a" is missing from the nested
        // object, and the flag must still be true after the outer call.
        EXPECT_TRUE(reader.DidReadLastProperty()) << c.json;
        EXPECT_EQ(value.version, c.version) << c.json;
        EXPECT_EQ(value.a, c.a) << c.json;
        // Back to the depth it has outside a nested value; a level not undone would add up over
        // the fields that follow.
        EXPECT_EQ(reader.GetFieldDepth(), 1u) << c.json;
        int32_t missing = 3;
        // A miss clears the flag and leaves the variable at 3.
        reader.Transfer(missing, "missing");
        EXPECT_FALSE(reader.DidReadLastProperty()) << c.json;
        EXPECT_EQ(missing, 3);
    }
}

// Null empties an array, a value of another kind leaves it as it was, and an array resizes it
// while elements that already exist are read over.
TEST(JSONRead, ArraysFromNullArraysAndOtherKinds)
{
    {
        dynamic_array<int32_t> values{1, 2, 3};
        // The second argument is the exact length of the text: {"v":null} has 10 characters.
        JSONRead reader("{\"v\":null}", 10, 0);
        reader.Transfer(values, "v");
        EXPECT_TRUE(values.empty());
    }
    {
        dynamic_array<int32_t> values{1, 2, 3};
        // Created before the read so that the error logged by it is counted.
        LogCapture capture;
        JSONRead reader("{\"v\":5}", 7, 0);
        reader.Transfer(values, "v");
        EXPECT_EQ(capture.Count("Unexpected node type."), 1u);
        // The old elements survive: a wrong kind is reported but does not clear the array as null
        // does.
        EXPECT_EQ(values.size(), 3u);
        EXPECT_TRUE(reader.DidReadLastProperty()) << "the field rule still sets the flag";
    }
    {
        // New elements are zero; an element that is not an object keeps its members.
        std::vector<Vector3f> points(1, Vector3f(9, 9, 9));
        // Three elements for a vector that holds one, so the first is read over an old value and
        // the other two are new. The middle one is a number where an object is needed.
        const char* json = "{\"v\":[{\"x\":1},5,{\"y\":2,\"z\":3}]}";
        JSONRead reader(json, std::strlen(json), 0);
        reader.Transfer(points, "v");
        // Fatal, since the checks below index up to the third element.
        ASSERT_EQ(points.size(), 3u);
        EXPECT_EQ(points[0].x, 1.0f);
        EXPECT_EQ(points[0].y, 9.0f) << "the old element keeps what the text does not give";
        EXPECT_EQ(points[1].x, 0.0f);
        EXPECT_EQ(points[2].x, 0.0f);
        EXPECT_EQ(points[2].z, 3.0f);
    }
    {
        // The array field's flags reach its elements.
        dynamic_array<uint8_t> flags;
        // With the boolean flag these give 1, 0 and 3. Without it reaching the elements, true
        // would read as 0, as the plain UInt8 row of the conversion table shows.
        const char* json = "{\"v\":[true,\"false\",3]}";
        JSONRead reader(json, std::strlen(json), 0);
        reader.Transfer(flags, "v", kJSONMetaBoolean);
        EXPECT_EQ(std::vector<uint8_t>(flags.begin(), flags.end()), (std::vector<uint8_t>{1, 0, 3}));
    }
}

// GetMember acts by the kind of the current node: a lookup by name on an object, a step to the
// next element on an array, and null on a plain value.
TEST(JSONRead, GetMemberOnObjectsArraysAndValues)
{
    const char* json = "{\"a\":[10,20],\"b\":3}";
    JSONRead reader(json, std::strlen(json), 0);
    // Points into the reader's own tree, so it can be used just as long as the reader lives.
    const JSONValue* b = reader.GetMember("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetInt(), 3);
    EXPECT_EQ(reader.GetMember("c"), nullptr);
    // Kept so that the reader can be put back on the root after the test has moved it.
    const JSONValue* root = reader.GetCurrentNode();
    reader.SetCurrentNode(reader.GetMember("a"));
    std::vector<int> seen;
    // On an array the name plays no part. Each call returns the next element, 10 and then 20, and
    // null after the last one ends the loop.
    while (const JSONValue* element = reader.GetMember("ignored"))
        seen.push_back(element->GetInt());
    EXPECT_EQ(seen, (std::vector<int>{10, 20}));
    // The node holds the number 3, which has no members, so even the name it was found under gives
    // null.
    reader.SetCurrentNode(b);
    EXPECT_EQ(reader.GetMember("b"), nullptr);
    reader.SetCurrentNode(root);
}

TEST(JSONRead, SkippedOptionalFieldsAndReferences)
{
    const char* json = "{\"v\":5,\"r\":{\"m_FileID\":1234,\"m_PathID\":0}}";
    // The skip option is given to a reader here, so it works on reading as well as on writing.
    JSONRead skipping(json, std::strlen(json), kJSONWriteSkipOptional);
    int32_t v = 1;
    // The text has 5 for this field, but it is marked optional and this reader skips those, so it
    // stays 1.
    skipping.Transfer(v, "v", kJSONMetaOptional);
    EXPECT_EQ(v, 1);
    PPtr<Object> reference;
    ASSERT_EQ(reference.GetInstanceID(), 0);
    // Not optional, so the same reader does read it. With a path ID of 0, the file ID is taken as
    // the instance ID.
    skipping.Transfer(reference, "r");
    EXPECT_EQ(reference.GetInstanceID(), 1234);
}

// The managed entry returns either a reader or an error text. It adds a prefix to parser messages
// and refuses documents whose root is not an object.
TEST(JSONRead, TheManagedEntrysReaderAndItsErrors)
{
    struct Case
    {
        const char* text;
        const char* error; // null: a reader
    };
    // The array parses without error, so its message lacks the parse error prefix: the root check
    // is a separate step after the parse. The object with NaN is accepted.
    const Case cases[] = {
        {"", "JSON parse error: The document is empty."},
        {"[1]", "JSON must represent an object type."},
        {"{} x", "JSON parse error: The document root must not follow by other values."},
        {"{\"a\":", "JSON parse error: Invalid value."},
        {"{\"a\":NaN}", nullptr},
        {"{}", nullptr},
    };
    for (const Case& c : cases)
    {
        // Writable, and declared outside the branch that destroys the reader, so the text outlives
        // any reader that points into it.
        std::string buffer = c.text;
        core::string error;
        JSONRead* reader = JSONReadFromText(buffer.data(), buffer.size(), 0, error);
        if (c.error == nullptr)
        {
            ASSERT_NE(reader, nullptr) << c.text;
            EXPECT_TRUE(error.empty());
            // The caller passed 0 as options, so the entry itself turned this one on.
            EXPECT_TRUE(reader->HasOption(kTransferCopyState));
            // The entry hands ownership to the caller, and DestroyJSONRead is the matching way to
            // end it.
            DestroyJSONRead(reader);
        }
        else
        {
            EXPECT_EQ(reader, nullptr) << c.text;
            EXPECT_EQ(Str(error), c.error) << c.text;
        }
    }
}

// One Transfer routine serves writer and reader alike, so names and flags cannot differ between
// the two directions.
struct RoundTripValues
{
    float f = 0;
    double d = 0;
    int64_t l = 0;
    uint64_t h = 0;
    uint8_t flag = 0;
    core::string s;
    dynamic_array<Vector3f> points;
    static const char* GetTypeString() { return "JSONRoundTripValues"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(f, "f");
        transfer.Transfer(d, "d");
        transfer.Transfer(l, "l");
        // Goes out as hex digits instead of a number. The flag must be the same on reading, where
        // a plain number would leave the field alone.
        transfer.Transfer(h, "h", kJSONMetaHex64);
        transfer.Transfer(flag, "flag", kJSONMetaBoolean);
        transfer.Transfer(s, "s");
        transfer.Transfer(points, "points");
    }
};

// Writes awkward values, reads the text into a fresh value and compares field by field, in compact
// and in pretty form.
TEST(JSONRoundTrip, WriterOutputReadsBackToTheSameValues)
{
    // Zero with a sign, NaN, both infinities, and the smallest and largest finite magnitudes: the
    // floats for which a number printer needs special care.
    const float specials[] = {0.1f,
                              -0.0f,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::denorm_min(),
                              3.4028235e38f};
    for (float special : specials)
    {
        RoundTripValues in;
        in.f = special;
        // Three times the largest float is about 1.02e39, which a float cannot hold, so this field
        // would come back as infinity if it passed through float precision.
        in.d = static_cast<double>(special) * 3;
        in.l = std::numeric_limits<int64_t>::min();
        // All eight bytes differ, so a mistake in the byte order of the hex form cannot cancel
        // out.
        in.h = 0x0123456789abcdefull;
        in.flag = 1;
        // A tab, quotes, a control character and a two-byte UTF-8 letter: the first three cannot
        // stand unescaped in a JSON string, and the last must keep both of its bytes.
        in.s = core::string("tab\t\"q\"\x01\xc3\xa9");
        in.points.push_back(Vector3f(special, -1, 2));
        for (bool pretty : {false, true})
        {
            JSONWrite writer;
            writer.Transfer(in, "values");
            core::string text;
            JSONWriteOutputToString(writer, text, pretty);
            JSONRead reader(text.data(), text.size(), 0);
            ASSERT_EQ(reader.GetParseResult().code, 0) << Str(text);
            // Starts from defaults, so the integers, the flag, the string and the points can match
            // just by having been read from the text.
            RoundTripValues out;
            reader.Transfer(out, "values");
            // NaN has to match NaN, which plain equality would deny. An infinity equals itself and
            // needs no special case.
            auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
            EXPECT_TRUE(same(out.f, in.f)) << Str(text);
            EXPECT_TRUE(same(out.d, in.d)) << Str(text);
            EXPECT_EQ(out.l, in.l);
            EXPECT_EQ(out.h, in.h);
            EXPECT_EQ(out.flag, in.flag);
            EXPECT_EQ(Str(out.s), Str(in.s));
            ASSERT_EQ(out.points.size(), 1u);
            EXPECT_TRUE(same(out.points[0].x, special));
        }
    }
}
} // namespace
