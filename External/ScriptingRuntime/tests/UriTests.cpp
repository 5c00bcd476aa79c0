#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Uri.h"

#include <gtest/gtest.h>

#include <string>

using namespace scripting;

namespace
{
std::string Absolute(const char* text)
{
    Uri uri;
    std::string error;
    EXPECT_TRUE(UriTryParse(text, UriKind::Absolute, uri, error)) << text << ": " << error;
    return uri.AbsoluteText();
}

std::string Combined(const char* base, const char* reference)
{
    Uri b;
    Uri r;
    std::string error;
    EXPECT_TRUE(UriTryParse(base, UriKind::Absolute, b, error)) << base << ": " << error;
    EXPECT_TRUE(UriTryParse(reference, UriKind::RelativeOrAbsolute, r, error)) << reference << ": " << error;
    return UriCombine(b, r).AbsoluteText();
}
} // namespace

TEST(Uri, AbsoluteTextsAreNormalised)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"HTTP://Example.COM", "http://example.com/"},
        {"http://example.com:80/a", "http://example.com/a"},
        {"https://example.com:443/a", "https://example.com/a"},
        {"http://example.com:8080/a", "http://example.com:8080/a"},
        {"https://example.com:80/a", "https://example.com:80/a"},
        {"http://u:p@host/x?q=1#f", "http://u:p@host/x?q=1#f"},
        {"http://host/a/./b/../c", "http://host/a/c"},
        {"http://host/../../x", "http://host/x"},
        {"http://host/a b", "http://host/a%20b"},
        {"http://host/%7e%2F", "http://host/%7E%2F"},
        {"http://host/100%", "http://host/100%25"},
        {"http://host/\xC3\xA9", "http://host/%C3%A9"},
        {"http://host/a?b c#d\"e", "http://host/a?b%20c#d%22e"},
        {"http://[::1]:9/x", "http://[::1]:9/x"},
        {"  http://host/x  ", "http://host/x"},
        {"file:///var/data/a.txt", "file:///var/data/a.txt"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"jar:file:///a.apk!/b", "jar:file:///a.apk!/b"},
        {"x:/.//y", "x:/.//y"},
        {"x:/a/..//y", "x:/.//y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Absolute(c.text), c.expected) << c.text;
}

TEST(Uri, PartsAreReadBack)
{
    Uri uri;
    std::string error;
    ASSERT_TRUE(
        UriTryParse("HTTP://User@Host.Example:8080/p/a%20th?x=1&y#frag", UriKind::Absolute, uri, error));
    EXPECT_TRUE(uri.absolute);
    EXPECT_EQ(uri.scheme, "http");
    EXPECT_EQ(uri.userInfo, "User");
    EXPECT_EQ(uri.host, "host.example");
    EXPECT_EQ(uri.port, 8080);
    EXPECT_EQ(uri.path, "/p/a%20th");
    EXPECT_EQ(uri.PathAndQuery(), "/p/a%20th?x=1&y");
    EXPECT_EQ(uri.FragmentText(), "#frag");
    EXPECT_EQ(UriUnescape(uri.path), "/p/a th");
    ASSERT_TRUE(UriTryParse("https://host", UriKind::Absolute, uri, error));
    EXPECT_EQ(uri.port, -1);
    EXPECT_EQ(uri.EffectivePort(), 443);
    EXPECT_EQ(UriUnescape("%4"), "%4") << "an escape cut short stays as it is";
    EXPECT_EQ(UriUnescape("%zz%41"), "%zzA");
}

TEST(Uri, LoopbackHosts)
{
    struct Case
    {
        const char* text;
        bool loopback;
    };
    const Case cases[] = {
        {"file:///x", true},
        {"http://localhost/", true},
        {"http://127.0.0.1/", true},
        {"http://127.4.5.6:9/", true},
        {"http://[::1]/", true},
        {"http://127.0.0.1.evil/", false},
        {"http://127.example/", false},
        {"http://10.0.0.1/", false},
        {"file://server/share", false},
    };
    for (const Case& c : cases)
    {
        Uri uri;
        std::string error;
        ASSERT_TRUE(UriTryParse(c.text, UriKind::Absolute, uri, error)) << c.text;
        EXPECT_EQ(uri.IsLoopbackHost(), c.loopback) << c.text;
    }
}

// The normal and abnormal examples of RFC 3986 section 5.4.
TEST(Uri, CombinationFollowsTheReferenceResolutionExamples)
{
    const char* base = "http://a/b/c/d;p?q";
    struct Case
    {
        const char* reference;
        const char* expected;
    };
    const Case cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g/"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    for (const Case& c : cases)
    {
        if (std::string(c.reference) == "http:g")
        {
            // A scheme that needs a host refuses the strict form's host-less text.
            Uri r;
            std::string error;
            EXPECT_FALSE(UriTryParse(c.reference, UriKind::RelativeOrAbsolute, r, error));
            continue;
        }
        EXPECT_EQ(Combined(base, c.reference), c.expected) << c.reference;
    }
    EXPECT_EQ(Combined("http://host", "x"), "http://host/x") << "an empty base path merges as '/'";
    EXPECT_EQ(Combined("http://host:8080/a/b", "//Other.Host/p"), "http://other.host/p");
}

TEST(Uri, UnusableTextsAreRefusedWithTheirMessages)
{
    struct Case
    {
        std::string text;
        UriKind kind;
        const char* message;
    };
    const Case cases[] = {
        {"", UriKind::Absolute, "Invalid URI: The URI is empty."},
        {"no-scheme/here", UriKind::Absolute, "Invalid URI: The format of the URI could not be determined."},
        {"/rooted", UriKind::Absolute, "Invalid URI: The format of the URI could not be determined."},
        {":x", UriKind::RelativeOrAbsolute, "Invalid URI: The URI scheme is not valid."},
        {"http://", UriKind::Absolute, "Invalid URI: The hostname could not be parsed."},
        {"http:/x", UriKind::Absolute, "Invalid URI: The hostname could not be parsed."},
        {"http://ho st/", UriKind::Absolute, "Invalid URI: The hostname could not be parsed."},
        {"http://h<st/", UriKind::Absolute, "Invalid URI: The hostname could not be parsed."},
        {"http://[::1/", UriKind::Absolute, "Invalid URI: The hostname could not be parsed."},
        {"http://[::1]x/", UriKind::Absolute, "Invalid URI: The hostname could not be parsed."},
        {"http://host:99999/", UriKind::Absolute, "Invalid URI: Invalid port specified."},
        {"http://host:12a/", UriKind::Absolute, "Invalid URI: Invalid port specified."},
        {"http://host:0000080/", UriKind::Absolute, "Invalid URI: Invalid port specified."},
        {"http://x/y", UriKind::Relative,
         "A relative URI cannot be created because the 'uriString' parameter represents an absolute URI."},
        {"http://h/" + std::string(kMaxUriTextLength, 'a'), UriKind::Absolute,
         "Invalid URI: The Uri string is too long."},
    };
    for (const Case& c : cases)
    {
        Uri uri;
        std::string error;
        EXPECT_FALSE(UriTryParse(c.text, c.kind, uri, error)) << c.text.substr(0, 40);
        EXPECT_EQ(error, c.message) << c.text.substr(0, 40);
    }
    Uri uri;
    std::string error;
    EXPECT_TRUE(UriTryParse("http://host:/x", UriKind::Absolute, uri, error)) << "an empty port is none";
    EXPECT_EQ(uri.AbsoluteText(), "http://host/x");
    EXPECT_TRUE(UriTryParse("", UriKind::RelativeOrAbsolute, uri, error));
    EXPECT_FALSE(uri.absolute);
}

TEST(Uri, RaisingGivesTheFormatException)
{
    Exception* exception = Caught([] { UriParseOrRaise("http://ho st/", UriKind::Absolute); });
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ObjectGetClass(exception), UriFormatException::ManagedClass());
    EXPECT_TRUE(ClassHasParent(UriFormatException::ManagedClass(), FormatException::ManagedClass()));
    EXPECT_EQ(Utf8(ExceptionGetMessage(exception)), "Invalid URI: The hostname could not be parsed.");
    EXPECT_EQ(UriParseOrRaise("http://host/a", UriKind::Absolute).AbsoluteText(), "http://host/a");
}
