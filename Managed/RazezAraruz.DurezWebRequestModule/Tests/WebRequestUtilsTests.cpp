// WebRequestUtils: redirects resolved against the current address, the addresses scripts give
// resolved against the local base, the request texts of local files and opaque addresses, the host
// pattern and URL text decoding; unusable texts raise UriFormatException.

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.DurezWebRequestModule/FormTextCodec.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestUtils.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using RazezAraruz::Networking::WebRequestUtils;

std::string Text(scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

// Passes the length along, so the end of the std::string decides where the text ends and not its
// first zero byte.
scripting::String* S(const std::string& text)
{
    return scripting::StringNewWithLength(text.data(), text.size());
}

// Runs the action and returns the managed exception it raised, or null when it finished normally.
// Other C++ exceptions are not caught here and reach the test framework.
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

class WebRequestUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    }
    // The managed result, or "raise:" and the exception's message.
    template <class F>
    static std::string Outcome(F&& call)
    {
        scripting::String* result = nullptr;
        // The lambda stores the result through the captured local, because Caught returns the
        // exception and not the value.
        scripting::Exception* exception = Caught([&] { result = call(); });
        if (exception == nullptr)
            return Text(result);
        // Each raise that comes through Outcome must be of this class, so the tables need to state
        // only the message.
        EXPECT_EQ(scripting::ObjectGetClass(exception), scripting::UriFormatException::ManagedClass());
        return "raise:" + Text(scripting::ExceptionGetMessage(exception));
    }
};

// Written with the prefix that Outcome puts before a message, so that tables can mix addresses and
// failures in one column.
constexpr const char* kBadHost = "raise:Invalid URI: The hostname could not be parsed.";
constexpr const char* kBadPort = "raise:Invalid URI: Invalid port specified.";

TEST_F(WebRequestUtilsTest, RedirectsResolveAgainstTheCurrentAddress)
{
    struct Case
    {
        const char* base;
        const char* location;
        const char* expected;
    };
    // A relative location replaces as much of the base as it covers: c?d replaces the last
    // segment, ?only just the query, and //cdn.example/x all but the scheme. Surplus .. steps stop
    // at the root. The result is normalised as well: scheme and host in lower case, the default
    // port 443 dropped, spaces as %20, and %2f raised to %2F without being decoded. A useless base
    // matters only when the location is relative, as the two rows with "no base" show.
    const Case cases[] = {
        {"http://127.0.0.1:8080/a/b?q=1", "/next", "http://127.0.0.1:8080/next"},
        {"http://127.0.0.1:8080/a/b?q=1", "/next?x=%2f#f", "http://127.0.0.1:8080/next?x=%2F#f"},
        {"http://host/a/b", "c?d", "http://host/a/c?d"},
        {"http://host/a/b", "../../../x", "http://host/x"},
        {"http://host/a/b", "?only", "http://host/a/b?only"},
        {"http://host/a", "HTTPS://Other.Example:443/p", "https://other.example/p"},
        {"https://host/a", "//cdn.example/x", "https://cdn.example/x"},
        {"http://host/a b/c", "d e", "http://host/a%20b/d%20e"},
        {"http://host/a", "mailto:ann@example.com", "mailto:ann@example.com"},
        {"http://host/", "http://ho st/", kBadHost},
        {"http://host/", "//ho st/x", kBadHost},
        {"http://host/", "http://host:70000/", kBadPort},
        {"no base", "relative", "raise:Invalid URI: The format of the URI could not be determined."},
        {"http://host/a", "//", kBadHost},
        {"file:///a/b", "//", "file:///"},
        {"no base", "https://absolute.example/x", "https://absolute.example/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome([&] { return WebRequestUtils::RedirectTo(S(c.base), S(c.location)); }), c.expected)
            << c.base << " + " << c.location;
    // The native form raises nothing: it returns false and leaves the message in error.
    std::string out;
    std::string error;
    EXPECT_TRUE(RazezAraruz::Networking::TryRedirectTo("http://h/a/", "b", out, error));
    EXPECT_EQ(out, "http://h/a/b");
    EXPECT_FALSE(RazezAraruz::Networking::TryRedirectTo("http://h/", "http://", out, error));
    EXPECT_EQ(error, "Invalid URI: The hostname could not be parsed.");
}

TEST_F(WebRequestUtilsTest, ScriptAddressesResolveAgainstTheLocalBase)
{
    struct Case
    {
        std::string target;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"/save/slot?x=1", "http://localhost/save/slot?x=1"},
        {"/a/../b", "http://localhost/b"},
        {"127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
        {"Saves.Example", "http://saves.example/"},
        {"saves.example/a b?c d", "http://saves.example/a%20b?c%20d"},
        {"https://host/p", "https://host/p"},
        {"./rel/../x", "http://localhost/x"},
        {"../up", "http://localhost/up"},
        {"a b", "http://localhost/a%20b"},
        {"file:///var/data/my%20save+1.txt", "file:///var/data/my save+1.txt"},
        {"file://localhost/var/x", "file:///var/x"},
        {"file://127.0.0.1/var/x", "file:///var/x"},
        {"file://server/share/x", "file://server/share/x"},
        {"jar:file:///data/app.apk!/assets/a%20b", "jar:file:///data/app.apk!/assets/a%20b"},
        {"jar:thing%20x", "jar:thing x"},
        {"mailto:ann@example.com?subject=hi#top", "mailto:ann@example.com?subject=hi#top"},
        {"data:text/plain,hi there", "data:text/plain,hi%20there"},
        {"http:x", kBadHost},
        {"http://ho st/", kBadHost},
        {"localhost:99999/x", kBadPort},
        {"//", kBadHost},
        {"///x", kBadHost},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            Outcome([&] { return WebRequestUtils::ResolveInitialUrl(S(c.target), S("http://localhost/")); }),
            c.expected)
            << c.target;
    // Null gives the same result as the empty text in the table and does not raise.
    EXPECT_EQ(Text(WebRequestUtils::ResolveInitialUrl(nullptr, S("http://localhost/"))), "");
    // The leading slash drops the base's own path /d/, while its scheme and port 444 carry over.
    EXPECT_EQ(
        Outcome([] { return WebRequestUtils::ResolveInitialUrl(S("/p"), S("https://base.example:444/d/")); }),
        "https://base.example:444/p");
    EXPECT_EQ(
        Outcome([] { return WebRequestUtils::ResolveInitialUrl(S("host.example"), S("https://base/")); }),
        "https://host.example/")
        << "a bare host takes the base's scheme";
}

TEST_F(WebRequestUtilsTest, NullArgumentsRaise)
{
    // The base is valid here, so the exception must come from the second argument, which the
    // parameter name below confirms.
    scripting::Exception* exception = Caught([] { WebRequestUtils::RedirectTo(S("http://h/"), nullptr); });
    // Stops the test when nothing was raised, since the next lines read the exception.
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(exception), scripting::ArgumentNullException::ManagedClass());
    EXPECT_EQ(Text(scripting::ExceptionGetParamName(exception)), "redirectUri");
    exception = Caught([] { WebRequestUtils::DecodeUrlText(nullptr); });
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(exception), scripting::ArgumentNullException::ManagedClass());
}

TEST_F(WebRequestUtilsTest, UrlTextDecoding)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    // A percent sign with fewer than two characters after it stays as it is. With two that are not
    // both hex digits, all three characters become one question mark: %zz! gives ?!, and in %%41
    // the first three go, which leaves ?1. Hex digits of either case are read, and a plus sign
    // becomes a space.
    const Case cases[] = {
        {"a+b%20c", "a b c"},
        {"%C3%A9t%c3%a9", "\xC3\xA9t\xC3\xA9"},
        {"100%", "100%"},
        {"x%4", "x%4"},
        {"%zz!", "?!"},
        {"%4g", "?"},
        {"%%41", "?1"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        // Both forms must agree: one works on native bytes, the other on managed strings.
        EXPECT_EQ(RazezAraruz::Networking::DecodeUrlBytes(c.text), c.expected) << c.text;
        EXPECT_EQ(Text(WebRequestUtils::DecodeUrlText(S(c.text))), c.expected) << c.text;
    }
}

TEST_F(WebRequestUtilsTest, TheHostPattern)
{
    struct Case
    {
        std::string text;
        bool matches;
    };
    // Labels may not be empty or start or end with a hyphen, and after the host only a port, a
    // slash, a question mark, a hash or the end may follow. The last three rows pin a limit on
    // length: 2048 letters match whatever comes next, while 2047 followed by a space do not.
    const Case cases[] = {
        {"localhost", true},
        {"a.b-c.example:80/x", true},
        {"1.2.3.4", true},
        {"host?q", true},
        {"host#f", true},
        {"host:65535", true},
        {"-a.example", false},
        {"a-.example", false},
        {"a..b", false},
        {"a.b.", false},
        {"host:", false},
        {"host:123456", false},
        {"mailto:x", false},
        {"a b", false},
        {"", false},
        {"/path", false},
        {std::string(3000, 'a'), true},
        {std::string(2048, 'a') + " tail", true},
        {std::string(2047, 'a') + " tail", false},
    };
    // Cuts the text in a failure message to 40 characters, as some cases are thousands long.
    for (const Case& c : cases)
        EXPECT_EQ(RazezAraruz::Networking::MatchesHostPattern(c.text), c.matches) << c.text.substr(0, 40);
}

TEST_F(WebRequestUtilsTest, TheClassAndItsMembersAreRegistered)
{
    scripting::ClassRecord* klass = WebRequestUtils::ManagedClass();
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(std::string(scripting::ClassGetNamespace(klass)), "RazezAraruzInternal");
    // The lookup goes by name and number of parameters, so a changed parameter list fails here as
    // well as a missing entry.
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, "RedirectTo", 2), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, "ResolveInitialUrl", 2), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, "DecodeUrlText", 1), nullptr);
}
} // namespace
