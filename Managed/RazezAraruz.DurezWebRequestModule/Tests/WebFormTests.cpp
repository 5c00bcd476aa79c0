// WebForm's bodies (URL-encoded fields in the order added; multipart once a binary field is added,
// with the PNG rule for missing file names and types, and names that cannot end their quotes or add
// headers, sent as encoded words), read back by a parser of the standard multipart layout written
// here, and the save services' endpoint rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/Tests/MultipartFormReader.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebEndpointPolicy.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/MemoryLabelLeakListener.h"

// The AddressSanitizer runtime looks this function up by name at start-up to read its default
// options, hence the C linkage; a build without the sanitizer has no use for it. With the option
// at 0, locals stay on the thread's real stack instead of moving to a separately allocated fake
// frame. The tests below keep managed pointers in plain locals.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace
{
using RazezAraruz::WebForm;

// Copies the bytes out together with their length, so a body holding zero bytes is compared whole.
std::string Text(scripting::Array* bytes)
{
    const std::size_t length = scripting::ArrayLength(bytes);
    // An empty array has no element 0, so its address is not asked for.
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

// Hands over a zero-terminated text, so a zero byte would end the string early; the names and
// values in these tests hold none.
scripting::String* S(const std::string& text)
{
    return scripting::StringNew(text.c_str());
}

// Takes the length from the string, which lets zero bytes and bytes above 0x7F through unchanged.
scripting::Array* Bytes(const std::string& bytes)
{
    return scripting::detail::NewByteArray(bytes.data(), bytes.size());
}

// The eight signature bytes and five more, 13 in all. The extra bytes matter: the PNG rule wants
// content that goes on past the signature.
const std::string kPng("\x89PNG\r\n\x1A\n rest", 13);
const std::string kSignatureOnly("\x89PNG\r\n\x1A\n", 8);

using RazezAraruz::Networking::multipart::ParsedPart;

class WebFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Class records, generic list classes and registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    }
    // Besides returning the value, checks that the form offers exactly one header and that two
    // calls of get_requestHeaders give different dictionaries. BoundaryOf and Parse come through
    // here, so they repeat both checks.
    static std::string ContentType(WebForm* form)
    {
        RazezAraruz::WebFormHeaders* headers = form->get_requestHeaders();
        EXPECT_EQ(headers->GetCount(), 1);
        scripting::String* value = nullptr;
        EXPECT_TRUE(headers->TryGetValue(S("Content-Type"), value));
        EXPECT_NE(headers, form->get_requestHeaders()) << "a new dictionary each time";
        return Text(value);
    }
    // The boundary the form chose, read back from its content type.
    static std::string BoundaryOf(WebForm* form)
    {
        const std::string type = ContentType(form);
        const std::string prefix = "multipart/form-data; boundary=\"";
        // A search from the end that may start no later than position 0 can match only there,
        // which makes this a test for the prefix.
        EXPECT_EQ(type.rfind(prefix, 0), 0u) << type;
        EXPECT_EQ(type.back(), '"') << type;
        // Takes off the prefix and the closing quote. With a prefix of 31 characters and a type of
        // 72, the count is 72 - 31 - 1 = 40.
        return type.substr(prefix.size(), type.size() - prefix.size() - 1);
    }
    // Reads the form back through its own header and body, so a boundary that differs between the
    // two makes the parse fail.
    static std::vector<ParsedPart> Parse(WebForm* form)
    {
        const std::optional<std::vector<ParsedPart>> parts =
            RazezAraruz::Networking::multipart::ParseMultipart(ContentType(form), Text(form->get_body()));
        EXPECT_TRUE(parts.has_value()) << Text(form->get_body());
        // A failed parse gives an empty list, which the callers' checks on the number of parts
        // then report.
        return parts.value_or(std::vector<ParsedPart>{});
    }
};

// The type that a multipart body states for a text field, whether it was added before or after the
// first binary one.
const std::string kTextType = "text/plain; charset=\"utf-8\"";

TEST_F(WebFormTest, TextFieldsAreUrlEncodedInTheOrderAdded)
{
    WebForm* form = WebForm::New();
    // A form without fields has an empty body, not a null one.
    EXPECT_EQ(Text(form->get_body()), "");
    form->AddTextField(S("zeta"), S("last? no: first"));
    form->AddTextField(S("alpha"), S("a&b=c"));
    // A name used before adds a second field at the end; it does not replace the first value.
    form->AddTextField(S("zeta"), S("again"));
    // Escaping works on the UTF-8 bytes, so the one character U+00E9 becomes the two escapes
    // %C3%A9. A plus sign must be escaped as %2B because a bare one stands for a space.
    form->AddTextField(S("name"), S("\xC3\xA9t\xC3\xA9 *-._~+"));
    form->AddTextField(S("n a!"), S("42"));
    // A null value is sent as an empty one: the name and its equals sign still appear.
    form->AddTextField(S("empty"), nullptr);
    // Letters, digits and "-_.~" kept, a space as '+', everything else (here '*', '!') escaped.
    EXPECT_EQ(
        Text(form->get_body()),
        "zeta=last%3F+no%3A+first&alpha=a%26b%3Dc&zeta=again&name=%C3%A9t%C3%A9+%2A-._~%2B&n+a%21=42&empty=");
    EXPECT_EQ(ContentType(form), "application/x-www-form-urlencoded");
}

TEST_F(WebFormTest, ControlBytesInATextValueAreEscapedAndTheFormStaysUrlEncoded)
{
    WebForm* form = WebForm::New();
    form->AddTextField(S("v"), S("a\r\nb\t\x7F"));
    EXPECT_EQ(Text(form->get_body()), "v=a%0D%0Ab%09%7F");
    EXPECT_EQ(ContentType(form), "application/x-www-form-urlencoded");
}

TEST_F(WebFormTest, ABinaryFieldMakesTheFormMultipartWithThePngRule)
{
    WebForm* form = WebForm::New();
    // Added while the form is still URL-encoded, yet it comes out as the first part: the format is
    // settled for the whole form, and the order of adding is kept.
    form->AddTextField(S("user"), S("ann"));
    // With no file name or type given, the content decides: it starts with the signature and goes
    // on, so the part gets image.png and image/png.
    form->AddBinaryField(S("image"), Bytes(kPng));
    form->AddBinaryField(S("signature"), Bytes(kSignatureOnly)); // the signature alone is not PNG
    // Seven bytes, one short of the signature, so the part falls back to .dat and
    // application/octet-stream.
    form->AddBinaryField(S("blob"), Bytes(std::string("\x89PNG\r\n\x1A", 7)));
    form->AddBinaryField(S("named"), Bytes("xyz"), S("save.bin"), S("application/x-save"));
    // The content is the same PNG as for the image field, but empty strings count as given, so the
    // rule does not step in.
    form->AddBinaryField(S("emptyNames"), Bytes(kPng), S(""), S(""));
    form->AddTextField(S("after"), S("1"));
    const std::string b = BoundaryOf(form);
    ASSERT_EQ(b.size(), 40u);
    // Each boundary line brings its own leading line break, so the body itself starts with CR LF.
    // The closing boundary differs from the others by its two trailing dashes.
    const std::string expected =
        "\r\n--" + b + "\r\nContent-Type: " + kTextType + "\r\n" +
        "Content-Disposition: form-data; name=\"user\"\r\n\r\nann" + //
        "\r\n--" + b + "\r\nContent-Type: image/png\r\n" +
        "Content-Disposition: form-data; name=\"image\"; filename=\"image.png\"\r\n\r\n" + kPng + //
        "\r\n--" + b + "\r\nContent-Type: application/octet-stream\r\n" +
        "Content-Disposition: form-data; name=\"signature\"; filename=\"signature.dat\"\r\n\r\n" +
        kSignatureOnly + "\r\n--" + b + "\r\nContent-Type: application/octet-stream\r\n" +
        "Content-Disposition: form-data; name=\"blob\"; filename=\"blob.dat\"\r\n\r\n" +
        std::string("\x89PNG\r\n\x1A", 7) + //
        "\r\n--" + b + "\r\nContent-Type: application/x-save\r\n" +
        "Content-Disposition: form-data; name=\"named\"; filename=\"save.bin\"\r\n\r\nxyz" + //
        "\r\n--" + b + "\r\nContent-Type: \r\n" + // an empty name and type are kept as given
        "Content-Disposition: form-data; name=\"emptyNames\"; filename=\"\"\r\n\r\n" + kPng + //
        "\r\n--" + b + "\r\nContent-Type: " + kTextType + "\r\n" +
        "Content-Disposition: form-data; name=\"after\"\r\n\r\n1" + //
        "\r\n--" + b + "--\r\n";
    EXPECT_EQ(Text(form->get_body()), expected);
    const std::vector<ParsedPart> parts = Parse(form);
    // Parts come back in the order added, so index 0 is the text field user and index 4 the fifth
    // field, named.
    ASSERT_EQ(parts.size(), 7u);
    EXPECT_EQ(parts[0], (ParsedPart{"user", std::nullopt, kTextType, "ann"}));
    EXPECT_EQ(parts[4], (ParsedPart{"named", "save.bin", "application/x-save", "xyz"}));
}

TEST_F(WebFormTest, BoundariesAreFortyLettersAndDigitsDrawnPerForm)
{
    std::vector<std::string> seen;
    for (int i = 0; i < 8; ++i)
    {
        WebForm* form = WebForm::New();
        form->AddBinaryField(S("f"), Bytes("1"));
        const std::string b = BoundaryOf(form);
        ASSERT_EQ(b.size(), 40u);
        for (char c : b)
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << b;
        // Each new boundary is compared with all the earlier ones, so eight forms make 0 + 1 + ...
        // + 7 = 28 comparisons.
        for (const std::string& other : seen)
            EXPECT_NE(other, b) << "each form draws its own boundary";
        seen.push_back(b);
    }
}

TEST_F(WebFormTest, ABinaryFieldKeepsTheArrayItWasGiven)
{
    WebForm* form = WebForm::New();
    scripting::Array* contents = Bytes("abc");
    form->AddBinaryField(S("f"), contents);
    // Changed after the field was added but before the body is asked for. The change shows up in
    // the body, so the form refers to the caller's array and does not take a copy of its bytes
    // when the field is added.
    static_cast<char*>(scripting::ArrayElementAddress(contents, 0))[0] = 'X';
    const std::vector<ParsedPart> parts = Parse(form);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].content, "Xbc");
}

TEST_F(WebFormTest, NamesOutsidePrintableAsciiOrWithQuotesGoAsEncodedWords)
{
    struct Case
    {
        std::string name;
        std::string sent; // as written between the quotes
    };
    // One character that needs it turns the whole name into a single encoded word. Inside the word
    // a space is written as an underscore, so a real underscore has to become =5F, and = and ?
    // become =3D and =3F. The pair =? counts as such a character even in plain ASCII, since it
    // would otherwise read as the start of an encoded word.
    const std::vector<Case> cases = {
        {"plain name-1", "plain name-1"},
        {"caf\xC3\xA9", "=?utf-8?Q?caf=C3=A9?="},
        {"a=?b", "=?utf-8?Q?a=3D=3Fb?="},
        {"a=b?c", "a=b?c"}, // '=' and '?' apart are no opener
        {"say \"hi\"", "=?utf-8?Q?say_=22hi=22?="},
        {"back\\slash", "=?utf-8?Q?back=5Cslash?="},
        {"line\r\nX-Injected: 1", "=?utf-8?Q?line=0D=0AX-Injected=3A_1?="},
        {"tab\tx", "=?utf-8?Q?tab=09x?="},
        {"\xE2\x82\xAC_!*+-/", "=?utf-8?Q?=E2=82=AC=5F!*+-/?="},
    };
    for (const Case& c : cases)
    {
        WebForm* form = WebForm::New();
        // The same text serves as field name and file name, so both places in the header are
        // checked against one expected form.
        form->AddBinaryField(S(c.name), Bytes("v"), S(c.name), S("application/x-t"));
        const std::string body = Text(form->get_body());
        EXPECT_NE(body.find("name=\"" + c.sent + "\"; filename=\"" + c.sent + "\"\r\n"), std::string::npos)
            << c.name << "\n"
            << body;
        // Reading back must undo the encoding: the parsed part carries the original name, not the
        // one sent.
        const std::vector<ParsedPart> parts = Parse(form);
        ASSERT_EQ(parts.size(), 1u) << c.name;
        EXPECT_EQ(parts[0], (ParsedPart{c.name, c.name, "application/x-t", "v"})) << c.name;
        // The free function must agree with what the body holds.
        EXPECT_EQ(RazezAraruz::WebFormHeaderName(c.name), c.sent);
    }
}

TEST_F(WebFormTest, NamesAndTypesCannotAddHeadersOrParts)
{
    WebForm* form = WebForm::New();
    // The field name, the file name and the type each carry a line break, and two of them follow
    // it with text shaped like a header.
    form->AddBinaryField(S("a\"\r\nX-Injected: 1"), Bytes("1"), S("f\".png\r\n"), S("text/x\r\nX-Other: 2"));
    const std::string body = Text(form->get_body());
    // Looks for the text at the start of a line only; the words themselves may still stand inside
    // an encoded name.
    EXPECT_EQ(body.find("\r\nX-Injected"), std::string::npos);
    EXPECT_EQ(body.find("\r\nX-Other"), std::string::npos);
    // A type is not a quoted name, so its CR and LF become %0D%0A in place and the rest stays on
    // the same line.
    EXPECT_NE(body.find("Content-Type: text/x%0D%0AX-Other: 2\r\n"), std::string::npos) << body;
    const std::vector<ParsedPart> parts = Parse(form);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, "a\"\r\nX-Injected: 1");
    EXPECT_EQ(parts[0].fileName, "f\".png\r\n");
}

// Random fields (names of any characters, contents of any bytes) read back as exactly those fields.
TEST_F(WebFormTest, RandomFieldsAreReadBackExactly)
{
    // A fixed seed gives the same fields on each run. The standard lays down this engine's output,
    // and taking remainders avoids the distributions, whose results differ between libraries.
    std::mt19937 random(197);
    auto randomText = [&](std::size_t maximum)
    {
        // Gathers the characters that have a meaning in quoted names, encoded words or header
        // lines, along with some that take two or three bytes in UTF-8.
        const char16_t pool[] = {u'a',  u'Z',  u'0', u' ', u'"', u'\\',     u'=',      u'?',      u'_', u'\r',
                                 u'\n', u'\t', u'%', u'+', u';', u'\u00E9', u'\u20AC', u'\u4E2D', u'-', u'~'};
        std::u16string units;
        // The remainder runs from 0 to maximum inclusive, so empty names and values can come up.
        // The limit counts UTF-16 units: 12 units can become 36 bytes.
        const std::size_t length = random() % (maximum + 1);
        for (std::size_t i = 0; i < length; ++i)
            units += pool[random() % (sizeof(pool) / sizeof(pool[0]))];
        std::string utf8;
        scripting::EncodeUtf8(units.data(), units.size(), utf8);
        return utf8;
    };
    for (int round = 0; round < 40; ++round)
    {
        WebForm* form = WebForm::New();
        std::vector<ParsedPart> expected;
        const int fields = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < fields; ++i)
        {
            const std::string name = randomText(12);
            if (random() % 2 == 0)
            {
                const std::string value = randomText(20);
                form->AddTextField(S(name), S(value));
                expected.push_back({name, std::nullopt, kTextType, value});
            }
            else
            {
                // From 0 to 63 bytes of any value, zero bytes included; the length of the string,
                // not a terminator, marks the end.
                std::string contents(random() % 64, '\0');
                for (char& c : contents)
                    c = static_cast<char>(random());
                const std::string fileName = randomText(10);
                form->AddBinaryField(S(name), Bytes(contents), S(fileName), S("application/x-r"));
                expected.push_back({name, fileName, "application/x-r", contents});
            }
        }
        // A form with text fields only is URL-encoded; give every round a binary field at the end.
        form->AddBinaryField(S("last"), Bytes("\x89PNG"));
        // Four bytes are fewer than the signature's eight, so the missing file name becomes
        // last.dat and the type the general one.
        expected.push_back({"last", "last.dat", "application/octet-stream", "\x89PNG"});
        // Comparing the lists as wholes checks the number and order of the parts as well as their
        // contents.
        EXPECT_EQ(Parse(form), expected) << "round " << round;
    }
}

// The body byte for byte as the layout gives it, across what each field takes in: a null and an
// empty value, a short one, one of more than 256 characters outside ASCII, one with an unpaired
// surrogate (the empty text), a type with a control byte, a name as an encoded word, and binary
// fields past the collector's small sizes. Freed arrays of 0xFF bytes lie in the heap before each
// body is made, so a byte the body failed to write would show.
TEST_F(WebFormTest, BodiesHoldExactlyTheirLayoutWhateverTheHeapHeldBefore)
{
    std::u16string longValue;
    // The units repeat in threes, taking 2, 3 and 1 bytes in UTF-8, so 300 units make 600 bytes. A
    // buffer sized by the number of characters would be too short.
    for (int i = 0; i < 300; ++i)
        longValue += i % 3 == 0 ? u'\u00E9' : (i % 3 == 1 ? u'\u4E2D' : u'x');
    std::string longUtf8;
    scripting::EncodeUtf8(longValue.data(), longValue.size(), longUtf8);
    // A high surrogate followed by an ordinary letter has no partner. The whole value is then
    // expected to be empty, with neither a replacement character nor the letters around it.
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    // Since 131 is odd, the bytes run through all 256 values before they repeat. Content shifted
    // by a few bytes therefore fails the comparison, where a constant filling would hide it.
    std::string large(70001, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 131 + 7);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // Each array is larger than the body made below, which stays under 80000 bytes. The
        // filling has to come before the collection, and the collection before the form, or the
        // body could not land on memory that held 0xFF.
        for (int i = 0; i < 32; ++i)
        {
            scripting::Array* litter = scripting::ArrayNew(scripting::ByteClass(), 140000, nullptr);
            std::memset(scripting::ArrayElementAddress(litter, 0), 0xFF, 140000);
        }
        scripting::CollectGarbage();

        WebForm* form = WebForm::New();
        form->AddTextField(S("null"), nullptr);
        form->AddTextField(S("empty"), S(""));
        form->AddTextField(S("short"), S("v 1"));
        form->AddTextField(S("long"), scripting::StringNewUtf16(longValue.data(), longValue.size()));
        form->AddTextField(S("lone"), scripting::StringNewUtf16(lone, 3));
        form->AddBinaryField(S("big"), Bytes(large), S("big.bin"), S("application/x\tbin"));
        // The size grows by one byte per round, 5000, 5001 and 5002, so the end of the body falls
        // at different offsets. Leaving out the file name also puts a derived one through the
        // encoding.
        form->AddBinaryField(S("caf\xC3\xA9"), Bytes(large.substr(0, 5000 + round)));

        const std::string boundary = BoundaryOf(form);
        std::string expected;
        // Appends to expected, so the calls below must stand in the order in which the fields were
        // added.
        auto part = [&](const std::string& type, const std::string& disposition, const std::string& bytes)
        {
            expected += "\r\n--" + boundary + "\r\nContent-Type: " + type +
                        "\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n" + bytes;
        };
        part(kTextType, "name=\"null\"", "");
        part(kTextType, "name=\"empty\"", "");
        part(kTextType, "name=\"short\"", "v 1");
        part(kTextType, "name=\"long\"", longUtf8);
        part(kTextType, "name=\"lone\"", "");
        part("application/x%09bin", "name=\"big\"; filename=\"big.bin\"", large);
        // The derived name is put together before it is encoded, so its extension lies inside the
        // encoded word and the dot becomes =2E. In big.bin, which needs no encoding, the dot
        // stays.
        part("application/octet-stream",
             "name=\"=?utf-8?Q?caf=C3=A9?=\"; filename=\"=?utf-8?Q?caf=C3=A9=2Edat?=\"",
             large.substr(0, 5000 + round));
        expected += "\r\n--" + boundary + "--\r\n";

        const std::string body = Text(form->get_body());
        EXPECT_EQ(body.size(), expected.size());
        // Compares inside EXPECT_TRUE, so a failure prints the offset of the first difference and
        // not two bodies of over 70000 bytes. The four-iterator form of mismatch stops at the
        // shorter end when the sizes differ.
        EXPECT_TRUE(body == expected)
            << "first difference at "
            << std::mismatch(body.begin(), body.end(), expected.begin(), expected.end()).first - body.begin();
        // The native bytes must equal those of the managed array from get_body.
        EXPECT_TRUE(form->BodyBytes() == expected);
    }
}

TEST_F(WebFormTest, NullNamesAndContentsRaise)
{
    WebForm* form = WebForm::New();
    // Reports whether anything at all was thrown; it does not tell which exception class it was.
    auto raises = [](auto&& body)
    {
        try
        {
            body();
        }
        catch (...)
        {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(raises([&] { form->AddTextField(nullptr, S("v")); }));
    EXPECT_TRUE(raises([&] { form->AddBinaryField(nullptr, Bytes("1")); }));
    EXPECT_TRUE(raises([&] { form->AddBinaryField(S("f"), nullptr); }));
    // Checked after all three failed calls: none may leave a field behind, and the failed binary
    // ones may not have turned the form multipart either.
    EXPECT_EQ(Text(form->get_body()), "") << "nothing was added";
    EXPECT_EQ(ContentType(form), "application/x-www-form-urlencoded");
}

// A plain test without the fixture: both functions take native text, and no managed object is made
// here.
TEST(WebEndpointPolicy, OnlyHttpsOrThisMachineMayBeReached)
{
    struct Case
    {
        const char* url;
        bool allowed;
        const char* host;
    };
    const Case cases[] = {
        {"https://saves.example/api", true, "saves.example"},
        {"HTTPS://saves.example", true, "saves.example"},
        {"https://user:pw@saves.example:8443/x?y", true, "saves.example"},
        {"http://127.0.0.1:8080/save", true, "127.0.0.1"},
        {"http://localhost/save", true, "localhost"},
        {"http://LOCALHOST:1/", true, "LOCALHOST"},
        {"http://saves.example/api", false, "saves.example"},
        {"http://localhost@saves.example/", false, "saves.example"},
        {"http://localhost.saves.example/", false, "localhost.saves.example"},
        {"http://127.0.0.1.nip.example/", false, "127.0.0.1.nip.example"},
        {"http://127.0.0.1:80x/", false, ""},
        {"http:/localhost/", false, ""},
        {"ftp://localhost/", false, ""},
        {"file:///tmp/save", false, ""},
        {"localhost/save", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RazezAraruz::Networking::IsAllowedServiceEndpoint(c.url), c.allowed) << c.url;
        EXPECT_EQ(RazezAraruz::Networking::WebAddressHost(c.url), c.host) << c.url;
    }
}
} // namespace
