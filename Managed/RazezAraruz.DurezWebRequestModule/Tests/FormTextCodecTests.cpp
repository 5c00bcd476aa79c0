// FormTextCodec: form-data escaping (checked byte for byte against libcurl's escaping), the Q form
// of encoded words, decoding with its edge cases, the helpers and the managed statics and members.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.DurezWebRequestModule/FormTextCodec.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using RazezAraruz::Networking::FormTextCodec;
namespace codec = RazezAraruz::Networking;

// Checks the codec at two levels: the native functions on byte strings, and the managed members on
// byte arrays and managed strings, often with the same cases and one expected value. The small
// helpers carry bytes into managed arrays, bring results back as std::string and turn a managed
// exception into a pointer to inspect. Form escaping is compared with libcurl's output over all
// 256 byte values, while the Q form and decoding use tables of cases. The fixture initializes the
// runtime before each test, because the helpers allocate managed objects.
std::string Text(scripting::Array* bytes)
{
    const std::size_t length = scripting::ArrayLength(bytes);
    if (length == 0)
        return "";
    return std::string(static_cast<const char*>(scripting::ArrayElementAddress(bytes, 0)), length);
}

std::string Text(scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

scripting::Array* Bytes(const std::string& bytes)
{
    return scripting::detail::NewByteArray(bytes.data(), bytes.size());
}

// Runs the action and gives back the managed exception it raised, or nullptr when it returned
// normally. Only the runtime's wrapper is caught, so another C++ exception goes on to the test
// framework and fails the test.
template <class F>
scripting::Exception* Caught(F&& action)
{
    try
    {
        action();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        return carrier.Get();
    }
    return nullptr;
}

std::string AllBytes()
{
    std::string all;
    // The counter is an int because an 8-bit one would wrap after 255 and the loop would never
    // end.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    return all;
}

// libcurl's escaping of the bytes (a space as "%20").
std::string CurlEscape(const std::string& bytes)
{
    CURL* curl = curl_easy_init();
    // The length is passed because the bytes may include a zero, where a C string would end. For a
    // length of 0 libcurl measures the text with strlen, which works here since data() is
    // terminated.
    char* escaped = curl_easy_escape(curl, bytes.data(), static_cast<int>(bytes.size()));
    // A failed escape gives a null pointer, from which a std::string must not be built; the marker
    // text makes the comparison fail readably instead.
    std::string out = escaped != nullptr ? escaped : "<null>";
    // The text was allocated by libcurl, so it goes back through curl_free, after it has been
    // copied into out.
    curl_free(escaped);
    curl_easy_cleanup(curl);
    return out;
}

class FormTextCodecTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    }
};

TEST_F(FormTextCodecTest, FormDataEscapingIsLibcurlsWithPlusForASpace)
{
    const std::string all = AllBytes();
    std::string withoutSpace;
    for (char c : all)
        if (c != ' ')
            withoutSpace += c;
    EXPECT_EQ(codec::EncodeDataBytes(withoutSpace), CurlEscape(withoutSpace));
    EXPECT_EQ(codec::EncodeDataBytes("a b  c"), "a+b++c");
    std::string curlWithPlus = CurlEscape(all);
    // Each "%20" here stands for a space, since a literal '%' was already escaped as "%25". The
    // search can restart from the beginning because "+" never forms a new match, so the loop ends.
    for (std::size_t at = curlWithPlus.find("%20"); at != std::string::npos; at = curlWithPlus.find("%20"))
        curlWithPlus.replace(at, 3, "+");
    EXPECT_EQ(codec::EncodeDataBytes(all), curlWithPlus);
    EXPECT_EQ(Text(FormTextCodec::EncodeDataBytes(Bytes(all))), curlWithPlus) << "the managed member";
}

TEST_F(FormTextCodecTest, TheQFormKeepsOnlyItsSafeBytes)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    // As '_' stands for a space, a real underscore has to be escaped: "a b_c" becomes "a_b=5Fc".
    // The last case gives its length, or the string would end at its leading zero byte.
    const Case cases[] = {
        {"plain", "plain"},
        {"a b_c", "a_b=5Fc"},
        {"\xC3\xA9t\xC3\xA9", "=C3=A9t=C3=A9"},
        {"=?x?=", "=3D=3Fx=3F=3D"},
        {"!*+-/", "!*+-/"},
        {"\"\\.~", "=22=5C=2E=7E"},
        {std::string("\0\x7F", 2), "=00=7F"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(codec::EncodeQuotedPrintable(c.text), c.expected) << c.text;
        EXPECT_EQ(Text(FormTextCodec::EncodeQuotedPrintable(
                      scripting::StringNewWithLength(c.text.data(), c.text.size()))),
                  c.expected)
            << c.text;
    }
    // Every byte the Q form writes as it is: letters, digits and "!*+-/".
    for (int b = 33; b < 127; ++b)
    {
        const std::string one(1, static_cast<char>(b));
        const bool kept = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                          std::string("!*+-/").find(static_cast<char>(b)) != std::string::npos;
        // Compares both ways: a kept byte must come out unchanged, and any other printable byte
        // must come out different.
        EXPECT_EQ(codec::EncodeQuotedPrintable(one) == one, kept) << one;
    }
}

TEST_F(FormTextCodecTest, DecodingAndItsEdges)
{
    struct Case
    {
        std::string input;
        std::string expected;
    };
    // An escape needs two bytes after the '%'. "x%4" has only one, so it is copied as it stands.
    // "%4G1" has two, but 'G' is no hex digit: the three bytes "%4G" become one '?' and the '1'
    // follows.
    const Case cases[] = {
        {"a+b", "a b"},         {"%41%4a%4A", "AJJ"}, {"x%4", "x%4"},     {"%", "%"},
        {"%zz", "?"},           {"%4G1", "?1"},       {"100%25", "100%"}, {"", ""},
        {"%C3%A9", "\xC3\xA9"}, {"++", "  "},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(codec::DecodeUrlBytes(c.input), c.expected) << c.input;
        EXPECT_EQ(Text(FormTextCodec::DecodeUrlBytes(Bytes(c.input))), c.expected) << c.input;
    }
    // A round trip of every byte value.
    const std::string all = AllBytes();
    // This holds because a literal '+' is encoded as "%2B", so a bare '+' in the encoded text can
    // only mean a space.
    EXPECT_EQ(codec::DecodeUrlBytes(codec::EncodeDataBytes(all)), all);
    // Other escape and space bytes, and a space text of two bytes.
    EXPECT_EQ(codec::DecodeBytes("a_b=3D=41", '=', "_"), "a b=A");
    // The space text must match in full: "<>" becomes one space, while the lone '<' at the end
    // stays.
    EXPECT_EQ(codec::DecodeBytes("a<>b<", '%', "<>"), "a b<");
    EXPECT_EQ(codec::DecodeBytes("a+b", '%', ""), "a+b") << "no space bytes: nothing is a space";
}

TEST_F(FormTextCodecTest, TheHelpers)
{
    EXPECT_EQ(FormTextCodec::HexPairToByte(Bytes("x7fy"), 1), 0x7F);
    EXPECT_EQ(FormTextCodec::HexPairToByte(Bytes("FF"), 0), 0xFF);
    EXPECT_EQ(FormTextCodec::HexPairToByte(Bytes("F-"), 0), '?');
    // One byte cannot hold a pair, so the managed member raises; the native form leaves that check
    // to its caller.
    scripting::Exception* exception = Caught([] { FormTextCodec::HexPairToByte(Bytes("F"), 0); });
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(exception), scripting::ArgumentOutOfRangeException::ManagedClass());
    EXPECT_NE(Caught([] { FormTextCodec::HexPairToByte(Bytes("FF"), -1); }), nullptr);

    const std::string lower = "0123456789abcdef";
    EXPECT_EQ(Text(FormTextCodec::ByteToHexPair(0xA5, Bytes(lower))), "a5");
    EXPECT_EQ(Text(FormTextCodec::ByteToHexPair(0x0F, Bytes("0123456789ABCDEF"))), "0F");
    // The byte 1 needs only the digits '0' and '1', which this table has, so it is the table's
    // short length that raises.
    EXPECT_NE(Caught([] { FormTextCodec::ByteToHexPair(1, Bytes("0123")); }), nullptr);

    EXPECT_TRUE(FormTextCodec::ContainsByte(Bytes("a%b"), '%'));
    EXPECT_FALSE(FormTextCodec::ContainsByte(Bytes(""), '%'));

    struct Match
    {
        std::string bytes;
        std::int32_t offset;
        std::string prefix;
        bool matches;
    };
    // An empty prefix matches at any offset from 0 up to and including the length, so 3 matches in
    // "abc" and 4 does not. A negative offset gives false and does not raise.
    const Match matches[] = {
        {"abc", 1, "bc", true}, {"abc", 2, "bc", false}, {"abc", 3, "", true},
        {"abc", 4, "", false},  {"abc", -1, "a", false}, {"abc", 0, "", true},
    };
    for (const Match& m : matches)
        EXPECT_EQ(FormTextCodec::MatchesAt(Bytes(m.bytes), m.offset, Bytes(m.prefix)), m.matches)
            << m.bytes << "@" << m.offset << " " << m.prefix;

    // Space (32) and '~' (126) are the two ends of the accepted range; the tab and 0x7F below fall
    // just outside it.
    EXPECT_TRUE(FormTextCodec::IsSevenBitClean(Bytes(" ~azAZ09")));
    EXPECT_FALSE(FormTextCodec::IsSevenBitClean(Bytes("tab\t")));
    EXPECT_FALSE(FormTextCodec::IsSevenBitClean(Bytes("\x7F")));
    EXPECT_TRUE(FormTextCodec::IsSevenBitCleanText(scripting::StringNew("name")));
    EXPECT_FALSE(FormTextCodec::IsSevenBitCleanText(scripting::StringNew("n\xC3\xA9")));

    exception = Caught([] { FormTextCodec::EncodeDataBytes(nullptr); });
    ASSERT_NE(exception, nullptr);
    // Class records are compared by identity, so a derived or more general exception class would
    // not pass.
    EXPECT_EQ(scripting::ObjectGetClass(exception), scripting::ArgumentNullException::ManagedClass());
}

// The general encoder is run with '#' as its escape byte, a four-byte space text and only 'a'
// reserved. From "a b\n", 'a' becomes "#61", the space "<sp>", 'b' stays, and the newline becomes
// "#0A" although it is not in the reserved table, because bytes below 32 are always escaped.
TEST_F(FormTextCodecTest, TheStaticsAreTheCodecsTables)
{
    codec::FormTextCodecStatics* statics = FormTextCodec::Statics();
    ASSERT_NE(statics, nullptr);
    EXPECT_EQ(Text(statics->qpHexDigits), "0123456789ABCDEF");
    EXPECT_EQ(Text(statics->urlHexDigits), "0123456789ABCDEF");
    EXPECT_EQ(statics->urlEscapeByte, '%');
    EXPECT_EQ(Text(statics->urlSpaceBytes), "+");
    EXPECT_EQ(Text(statics->dataSpaceBytes), "+");
    EXPECT_EQ(statics->qpEscapeByte, '=');
    EXPECT_EQ(Text(statics->qpSpaceBytes), "_");
    // The reserved sets are every printable byte but the kept ones.
    for (int b = 33; b < 127; ++b)
    {
        const char c = static_cast<char>(b);
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // Checked for each printable byte in both directions, so a byte missing from the table
        // fails as surely as one too many.
        EXPECT_EQ(FormTextCodec::ContainsByte(statics->urlReservedBytes, c),
                  !alnum && std::string("-_.~").find(c) == std::string::npos)
            << c;
        EXPECT_EQ(FormTextCodec::ContainsByte(statics->qpReservedBytes, c),
                  !alnum && std::string("!*+-/").find(c) == std::string::npos)
            << c;
    }
    // The general encoder with the quoted-printable digits and other tables.
    EXPECT_EQ(Text(FormTextCodec::EncodeBytes(Bytes("a b\n"), '#', Bytes("<sp>"), Bytes("a"), true)),
              "#61<sp>b#0A");
    scripting::ClassRecord* klass = FormTextCodec::ManagedClass();
    EXPECT_EQ(std::string(scripting::ClassGetNamespace(klass)), "RazezAraruzInternal");
    // Methods are looked up by name and parameter count, so a changed signature shows up here too.
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, "IsSevenBitClean", 1), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, "DecodeBytes", 3), nullptr);
}
} // namespace
