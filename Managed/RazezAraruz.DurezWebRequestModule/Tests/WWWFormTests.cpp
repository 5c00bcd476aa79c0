// WWWForm's bodies (URL-encoded fields in the order added; multipart once a binary field is added,
// with the PNG rule for missing file names and types, and quoted names that cannot add headers) and
// the save services' endpoint rule.

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebEndpointPolicy.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/MemoryLabelLeakListener.h"

// Checks the bodies and content types WWWForm produces, and which service URLs the endpoint policy
// lets through. AddressSanitizer's runtime calls the function below by its C name at startup, and
// the returned option turns off its detection of stack use after return for this program. The form
// tests add fields to a managed form, then compare get_data with the exact bytes expected; for
// multipart bodies they first read the boundary from the content type, as it differs from form to
// form. The endpoint test is a plain table and uses no fixture, as it passes only C strings.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace
{
using RazezAraruz::WWWForm;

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

scripting::String* S(const char* text)
{
    return scripting::StringNew(text);
}

scripting::Array* Bytes(const std::string& bytes)
{
    return scripting::detail::NewByteArray(bytes.data(), bytes.size());
}

// The eight signature bytes followed by the five of " rest", 13 in all.
const std::string kPng("\x89PNG\r\n\x1A\n rest", 13);

class WWWFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Class records, generic list classes and registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    }
    // The boundary the form chose, read back from its content type.
    static std::string BoundaryOf(WWWForm* form)
    {
        const std::string type = Text(form->GetContentType());
        const std::string prefix = "multipart/form-data; boundary=";
        // EXPECT is used because ASSERT returns from the function without a value, which one
        // returning a string cannot do. After a mismatch the test goes on with whatever text
        // follows the prefix length.
        EXPECT_EQ(type.rfind(prefix, 0), 0u) << type;
        return type.substr(prefix.size());
    }
};

TEST_F(WWWFormTest, TextFieldsAreUrlEncodedInTheOrderAdded)
{
    WWWForm* form = WWWForm::New();
    EXPECT_EQ(Text(form->get_data()), "");
    form->AddField(S("zeta"), S("last? no: first"));
    form->AddField(S("alpha"), S("a&b=c"));
    form->AddField(S("zeta"), S("again"));
    // The form keeps '*', '-', '.' and '_' but escapes '~' as "%7E". FormTextCodec's form escaping
    // does the opposite for '*' and '~', so the two byte sets cannot be swapped for one another.
    form->AddField(S("name"), S("\xC3\xA9t\xC3\xA9 *-._~+"));
    form->AddField(S("n"), 42);
    form->AddField(S("empty"), nullptr);
    // A repeated name keeps both entries in their places, and a null value gives an empty one,
    // "empty=".
    EXPECT_EQ(
        Text(form->get_data()),
        "zeta=last%3F+no%3A+first&alpha=a%26b%3Dc&zeta=again&name=%C3%A9t%C3%A9+*-._%7E%2B&n=42&empty=");
    EXPECT_EQ(Text(form->GetContentType()), "application/x-www-form-urlencoded");
}

TEST_F(WWWFormTest, ABinaryFieldMakesTheFormMultipartWithThePngRule)
{
    WWWForm* form = WWWForm::New();
    // Added while the form is still URL-encoded, yet it must come out as the first part once a
    // binary field follows.
    form->AddField(S("user"), S("ann"));
    form->AddBinaryData(S("image"), Bytes(kPng));
    form->AddBinaryData(S("blob"),
                        Bytes(std::string("\x89PNG\r\n\x1A", 7))); // one byte short of the signature
    form->AddBinaryData(S("named"), Bytes("xyz"), S("save.bin"), S("application/x-save"));
    // Empty names count as missing: the PNG signature gives the type image/png and the file name
    // "emptyNames.png".
    form->AddBinaryData(S("emptyNames"), Bytes(kPng), S(""), S(""));
    form->AddField(S("after"), S("1"));
    // Read before the body is built, so the form has to keep one boundary for its header and its
    // data.
    const std::string b = BoundaryOf(form);
    EXPECT_EQ(b.size(), 40u);
    const std::string expected =
        "--" + b + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n" +
        "Content-disposition: form-data; name=\"user\"\r\n\r\nann\r\n" + "--" + b +
        "\r\nContent-Type: image/png\r\n" +
        "Content-disposition: form-data; name=\"image\"; filename=\"image.png\"\r\n\r\n" + kPng + "\r\n" +
        "--" + b + "\r\nContent-Type: application/octet-stream\r\n" +
        "Content-disposition: form-data; name=\"blob\"; filename=\"blob.dat\"\r\n\r\n" +
        std::string("\x89PNG\r\n\x1A", 7) + "\r\n" + "--" + b + "\r\nContent-Type: application/x-save\r\n" +
        "Content-disposition: form-data; name=\"named\"; filename=\"save.bin\"\r\n\r\nxyz\r\n" + "--" + b +
        "\r\nContent-Type: image/png\r\n" +
        "Content-disposition: form-data; name=\"emptyNames\"; filename=\"emptyNames.png\"\r\n\r\n" + kPng +
        "\r\n" + "--" + b + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n" +
        "Content-disposition: form-data; name=\"after\"\r\n\r\n1\r\n" + "--" + b + "--\r\n";
    EXPECT_EQ(Text(form->get_data()), expected);
    WWWForm* other = WWWForm::New();
    other->AddBinaryData(S("image"), Bytes(kPng));
    EXPECT_NE(BoundaryOf(other), b) << "each form draws its own boundary";
}

TEST_F(WWWFormTest, QuotedNamesCannotAddHeadersOrParts)
{
    WWWForm* form = WWWForm::New();
    // In the quoted names '"' becomes "%22", CR "%0D" and LF "%0A", while spaces and colons stay.
    // The injected text therefore remains inside the name, and the checks look for it only after a
    // line break, where it would start a header. For the content type, only the absence of such a
    // line is checked.
    form->AddBinaryData(S("a\"\r\nX-Injected: 1"), Bytes("1"), S("f\".png\r\n"), S("text/x\r\nX-Other: 2"));
    const std::string body = Text(form->get_data());
    EXPECT_EQ(body.find("\r\nX-Injected"), std::string::npos);
    EXPECT_EQ(body.find("\r\nX-Other"), std::string::npos);
    EXPECT_NE(body.find("name=\"a%22%0D%0AX-Injected: 1\"; filename=\"f%22.png%0D%0A\""), std::string::npos);
}

TEST_F(WWWFormTest, NullNamesAndContentsRaise)
{
    WWWForm* form = WWWForm::New();
    // Catches whatever is thrown, so these checks show that a call raises but not with which
    // class.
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
    EXPECT_TRUE(raises([&] { form->AddField(nullptr, S("v")); }));
    EXPECT_TRUE(raises([&] { form->AddBinaryData(nullptr, Bytes("1")); }));
    EXPECT_TRUE(raises([&] { form->AddBinaryData(S("f"), nullptr); }));
    // The arguments must be checked before the form is changed, or a refused call would leave a
    // partial field behind.
    EXPECT_EQ(Text(form->get_data()), "") << "nothing was added";
}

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
        // The host is checked for refused URLs too, which tells a refused host from an address
        // that could not be read and gives "".
        EXPECT_EQ(RazezAraruz::Networking::WebAddressHost(c.url), c.host) << c.url;
    }
}
} // namespace
