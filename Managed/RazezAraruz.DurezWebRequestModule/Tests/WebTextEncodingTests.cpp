// The charset of a Content-Type and the decoding of bodies in the encodings the web module reads.

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.DurezWebRequestModule/WebTextEncoding.h"

namespace
{
using RazezAraruz::Networking::CharsetOfContentType;
using RazezAraruz::Networking::DecodeText;

TEST(WebTextEncoding, TheCharsetOfAContentType)
{
    struct Case
    {
        const char* type;
        const char* charset;
    };
    // The parameter's name is found in any letter case and with spaces around the equals sign,
    // while the value keeps its case and loses quotes of either kind and the spaces inside them.
    // Without an equals sign of its own the parameter counts as absent, even if an earlier one has
    // such a sign.
    const Case cases[] = {
        {"", ""},
        {"text/plain", ""},
        {"text/plain; charset=utf-8", "utf-8"},
        {"text/plain; CharSet=ISO-8859-1", "ISO-8859-1"},
        {"text/plain; charset = \" us-ascii \" ", "us-ascii"},
        {"text/plain; charset='utf-16be'; format=flowed", "utf-16be"},
        {"text/plain; charset=utf-8;format=flowed", "utf-8"},
        {"text/plain; charset", ""},
        {"text/plain; charset=", ""},
        {"a=b; charset utf-8", ""},
        {"text/html; x=1; charset=windows-1252", "windows-1252"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharsetOfContentType(c.type), c.charset) << c.type;
}

TEST(WebTextEncoding, BodiesDecodeInTheirEncoding)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::u16string text;
    };
    // An empty name means UTF-8, and utf-16 without an order means little-endian: the bytes AC 20
    // give U+20AC. Broken input never fails the call. A bad UTF-8 byte, an odd last byte or a
    // surrogate without its partner becomes U+FFFD, and a high byte in us-ascii a question mark.
    // Lengths are given because the texts hold zero bytes.
    const Case cases[] = {
        {"", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"UTF-8", "a\xFF", u"a\uFFFD"},
        {"us-ascii", "a\xE9z", u"a?z"},
        {"ISO-8859-1", "a\xE9z", u"a\u00E9z"},
        {"latin1", "\xFF", u"\u00FF"},
        {"utf-16", std::string("a\0\xAC\x20", 4), u"a\u20AC"},
        {"UTF-16BE", std::string("\0a\x20\xAC", 4), u"a\u20AC"},
        {"utf-16be", std::string("\0a\0", 3), u"a\uFFFD"},
        {"utf-16", std::string("\x3D\xD8", 2), u"\uFFFD"},
        {"utf-16", std::string("\x3D\xD8\x00\xDE", 4), u"\U0001F600"},
    };
    for (const Case& c : cases)
    {
        std::u16string out;
        std::string error;
        ASSERT_TRUE(DecodeText(c.name, c.bytes, out, error)) << c.name << ": " << error;
        EXPECT_EQ(out, c.text) << c.name;
    }
    // Filled beforehand to show that an unsupported encoding leaves the output untouched.
    std::u16string out = u"kept";
    std::string error;
    EXPECT_FALSE(DecodeText("windows-1252", "abc", out, error));
    EXPECT_EQ(error, "'windows-1252' is not a supported encoding name.");
    EXPECT_EQ(out, u"kept");
}
} // namespace
