// The HTTP bookkeeping of a request on its own: the script header rules in their order (name,
// value, protected names), joined and replaced headers, the status tests, the redirect limit and
// count, the "Content-Length" parse and what a download handler takes from a response's headers.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Modules/DurezWebRequest/Public/WebRequestHeaders.h"

namespace
{
struct HeaderCase
{
    std::string name;
    std::string value;
    WebErrorCode code;
};

TEST(WebRequestHeaders, ScriptHeadersFollowTheRulesInTheirOrder)
{
    const HeaderCase cases[] = {
        {"X-Plain", "text", WebErrorCode::kOk},
        {"X-Empty", "", WebErrorCode::kOk},
        {"X-Comment", "a (balanced (nested)) b", WebErrorCode::kOk},
        {"X-Quoted-Paren", "\"(\" x", WebErrorCode::kOk},
        {"Accept-Encoding", "\"(\" x", WebErrorCode::kOk},
        {"X-Folded", "a\r\n b", WebErrorCode::kOk},
        {"X-Folded-Tab", "a\r\n\tb", WebErrorCode::kOk},
        {"X-Escape", "\"a\\\"b\"", WebErrorCode::kOk},
        {"", "x", WebErrorCode::kHeaderNameContainsInvalidCharacters},
        {"X Space", "x", WebErrorCode::kHeaderNameContainsInvalidCharacters},
        {"X:Colon", "x", WebErrorCode::kHeaderNameContainsInvalidCharacters},
        {"X-\x80", "x", WebErrorCode::kHeaderNameContainsInvalidCharacters},
        {std::string("X\0Y", 3), "x", WebErrorCode::kHeaderNameContainsInvalidCharacters},
        {"X-Del\x7f", "x", WebErrorCode::kHeaderNameContainsInvalidCharacters},
        {"X{", "x", WebErrorCode::kHeaderNameContainsInvalidCharacters},
        {"Accept-Encoding", "gzip (fast)", WebErrorCode::kHeaderValueContainsInvalidCharacters},
        {"ACCEPT-LANGUAGE", "en (GB)", WebErrorCode::kHeaderValueContainsInvalidCharacters},
        {"From", "(me)", WebErrorCode::kHeaderValueContainsInvalidCharacters},
        {"X-Open", "(a", WebErrorCode::kHeaderValueContainsInvalidCharacters},
        {"X-Close", "a)", WebErrorCode::kHeaderValueContainsInvalidCharacters},
        {"X-Quote", "\"a", WebErrorCode::kHeaderValueContainsInvalidCharacters},
        {"X-Tab", "a\tb", WebErrorCode::kHeaderValueContainsInvalidCharacters},
        {"X-CrLf", "a\r\nb", WebErrorCode::kHeaderValueContainsInvalidCharacters},
        {"X-CrLf-End", "a\r\n", WebErrorCode::kHeaderValueContainsInvalidCharacters},
        {"X-Lf", "a\nb", WebErrorCode::kHeaderValueContainsInvalidCharacters},
        {"X-High", "caf\xc3\xa9", WebErrorCode::kHeaderValueContainsInvalidCharacters},
        {"X-Backslash", "a\\b", WebErrorCode::kHeaderValueContainsInvalidCharacters},
        {"X-Escaped-Lf", "\"a\\\nb\"", WebErrorCode::kHeaderValueContainsInvalidCharacters},
        {"X-Quoted-Tab", "\"a\tb\"", WebErrorCode::kHeaderValueContainsInvalidCharacters},
        {"Host", "x", WebErrorCode::kCannotOverrideSystemHeaders},
        {"content-length", "1", WebErrorCode::kCannotOverrideSystemHeaders},
        {"X-DUREZ-VERSION", "1", WebErrorCode::kCannotOverrideSystemHeaders},
        {"DNT", "1", WebErrorCode::kCannotOverrideSystemHeaders},
        {"Sec-Anything", "1", WebErrorCode::kCannotOverrideSystemHeaders},
        {"PROXY-Authorization", "1", WebErrorCode::kCannotOverrideSystemHeaders},
        // The first failing check wins: a bad name before a bad value before a protected name.
        {"Host:", "a\nb", WebErrorCode::kHeaderNameContainsInvalidCharacters},
        {"Host", "a\nb", WebErrorCode::kHeaderValueContainsInvalidCharacters},
    };
    for (const HeaderCase& c : cases)
    {
        HeaderHelper headers;
        EXPECT_EQ(SetScriptHeader(headers, c.name, c.value, true), c.code) << c.name << ": " << c.value;
        EXPECT_EQ(headers.Pairs().size(), c.code == WebErrorCode::kOk ? 1u : 0u)
            << "nothing kept on a refusal";
    }
}

TEST(WebRequestHeaders, EveryProtectedNameIsRefusedInAnyCase)
{
    const char* names[] = {"Accept-Charset",
                           "Access-Control-Request-Headers",
                           "Access-Control-Request-Method",
                           "Connection",
                           "Content-Length",
                           "Date",
                           "DNT",
                           "Expect",
                           "Host",
                           "Keep-Alive",
                           "Origin",
                           "Referer",
                           "TE",
                           "Trailer",
                           "Transfer-Encoding",
                           "Upgrade",
                           "Via",
                           "X-Durez-Version"};
    for (const char* name : names)
    {
        std::string lower = name;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        HeaderHelper headers;
        EXPECT_EQ(SetScriptHeader(headers, name, "1", true), WebErrorCode::kCannotOverrideSystemHeaders)
            << name;
        EXPECT_EQ(SetScriptHeader(headers, lower, "1", true), WebErrorCode::kCannotOverrideSystemHeaders)
            << lower;
        EXPECT_EQ(SetScriptHeader(headers, std::string(name) + "-X", "1", true), WebErrorCode::kOk) << name;
    }
}

TEST(WebRequestHeaders, HeadersAreReplacedOrJoinedAndFoundWithoutCase)
{
    HeaderHelper headers;
    SetHeader(headers, "Set-Cookie", "a=1", false);
    SetHeader(headers, "set-cookie", "b=2", false);
    SetHeader(headers, "X-Last", "old", true);
    SetHeader(headers, "X-LAST", "new", true);
    EXPECT_EQ(headers.Pairs(), (WebHeaderPairs{{"Set-Cookie", "a=1,b=2"}, {"X-Last", "new"}}));
    EXPECT_EQ(FindHeader(headers, "SET-COOKIE"), std::optional<std::string>("a=1,b=2"));
    EXPECT_EQ(FindHeader(headers, "x-last"), std::optional<std::string>("new"));
    EXPECT_FALSE(FindHeader(headers, "X-Missing").has_value());
    EXPECT_FALSE(FindHeader(headers, "X-Las").has_value()) << "names match whole";

    // A script's folded line goes on the wire as one line.
    HeaderHelper script;
    ASSERT_EQ(SetScriptHeader(script, "X-Folded", "a\r\n b", true), WebErrorCode::kOk);
    EXPECT_EQ(FindHeader(script, "X-Folded"), std::optional<std::string>("a   b"));
}

TEST(WebRequestHeaders, StatusTests)
{
    struct StatusCase
    {
        int32_t status;
        bool error;
        bool final;
        bool redirect;
    } cases[] = {
        {0, false, true, false},   {100, false, false, false}, {101, false, false, false},
        {200, false, true, false}, {299, false, true, false},  {300, false, false, true},
        {301, false, false, true}, {302, false, false, true},  {303, false, false, true},
        {304, false, true, false}, {305, false, false, true},  {306, false, true, false},
        {307, false, false, true}, {308, false, false, true},  {309, false, true, false},
        {399, false, true, false}, {400, true, true, false},   {404, true, true, false},
        {500, true, true, false},
    };
    for (const StatusCase& c : cases)
    {
        StatusHelper status;
        status.SetStatusCode(c.status);
        EXPECT_EQ(status.GetStatusCode(), c.status);
        EXPECT_EQ(status.IsErrorStatus(), c.error) << c.status;
        EXPECT_EQ(status.IsFinalStatus(), c.final) << c.status;
        EXPECT_EQ(status.IsRedirectStatus(), c.redirect) << c.status;
    }

    WebResponse multiple;
    multiple.status.SetStatusCode(300);
    EXPECT_FALSE(IsRedirect(multiple)) << "300 without a Location is final";
    SetHeader(multiple.headers, "location", "http://127.0.0.1/", true);
    EXPECT_TRUE(IsRedirect(multiple));
    WebResponse moved;
    moved.status.SetStatusCode(301);
    EXPECT_TRUE(IsRedirect(moved)) << "a missing Location is the redirect's own failure";
}

TEST(WebRequestHeaders, TheRedirectLimitAndCount)
{
    RedirectHelper redirects;
    EXPECT_EQ(redirects.GetRedirectLimit(), kDefaultWebRedirectLimit);
    for (int i = 1; i <= 32; ++i)
        ASSERT_EQ(redirects.CountRedirect(i % 2 == 0 ? 302 : 307), WebErrorCode::kOk) << i;
    EXPECT_EQ(redirects.CountRedirect(200), WebErrorCode::kOk) << "no redirect: nothing counted";
    EXPECT_EQ(redirects.CountRedirect(304), WebErrorCode::kOk);
    EXPECT_EQ(redirects.GetRedirectCount(), 32);
    EXPECT_EQ(redirects.CountRedirect(301), WebErrorCode::kTooManyRedirects) << "the 33rd";

    struct LimitCase
    {
        int32_t limit;
        WebErrorCode code;
        int32_t stored;
    } cases[] = {
        {0, WebErrorCode::kOk, 0},
        {128, WebErrorCode::kOk, 128},
        {129, WebErrorCode::kRedirectLimitInvalid, 32},
        {-1, WebErrorCode::kOk, -1},
        {-50, WebErrorCode::kOk, -1},
    };
    for (const LimitCase& c : cases)
    {
        RedirectHelper fresh;
        EXPECT_EQ(fresh.SetRedirectLimit(c.limit), c.code) << c.limit;
        EXPECT_EQ(fresh.GetRedirectLimit(), c.stored) << c.limit;
    }

    RedirectHelper counted;
    counted.CountRedirect(301);
    counted.CountRedirect(301);
    EXPECT_EQ(counted.SetRedirectLimit(1), WebErrorCode::kRedirectLimitInvalid) << "below the count followed";
    EXPECT_EQ(counted.SetRedirectLimit(2), WebErrorCode::kOk);
    EXPECT_EQ(counted.CountRedirect(303), WebErrorCode::kTooManyRedirects);

    RedirectHelper unlimited;
    ASSERT_EQ(unlimited.SetRedirectLimit(-1), WebErrorCode::kOk);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(unlimited.CountRedirect(308), WebErrorCode::kOk) << i;
}

TEST(WebRequestHeaders, ContentLengthParse)
{
    const std::pair<std::string, uint64_t> cases[] = {
        {"42", 42},
        {" 42", 42},
        {"\t 42", 42},
        {"+42", 42},
        {"42abc", 42},
        {"42 7", 42},
        {"-1", 0},
        {"abc", 0},
        {"", 0},
        {"++42", 0},
        {"4000000000", 4000000000u},
        {"18446744073709551615", UINT64_MAX},
        {"99999999999999999999999", UINT64_MAX},
    };
    for (const auto& [text, length] : cases)
        EXPECT_EQ(ParseContentLength(text), length) << "'" << text << "'";
}

// A download handler's view of a response: the type and the announced length, known even when it
// parses as 0, and what it reserves for it.
TEST(WebRequestHeaders, ADownloadHandlerTakesTypeAndLengthFromTheHeaders)
{
    struct Case
    {
        const char* length; // null: no Content-Length header
        bool known;
        uint64_t expected;
    } cases[] = {{"42", true, 42}, {"-1", true, 0}, {"abc", true, 0}, {nullptr, false, 0}};
    for (const Case& c : cases)
    {
        DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
        HeaderHelper headers;
        SetHeader(headers, "content-type", "text/plain", true);
        if (c.length != nullptr)
            SetHeader(headers, "Content-Length", c.length, true);
        handler->OnReceiveHeaders(headers);
        EXPECT_EQ(handler->GetContentType(), "text/plain");
        EXPECT_EQ(handler->HasKnownLength(), c.known) << (c.length ? c.length : "none");
        EXPECT_EQ(handler->GetKnownLength(), c.expected);
        EXPECT_EQ(handler->GetProgress(), 0.0f);
        handler->ReceiveContentLength(c.expected);
        const uint8_t bytes[21] = {};
        ASSERT_TRUE(handler->ReceiveData(bytes, sizeof bytes));
        EXPECT_EQ(handler->GetReceivedBytes(), 21u);
        if (c.expected == 42)
        {
            EXPECT_EQ(handler->GetProgress(), 0.5f) << "the bytes over the reserved room";
        }
        else
        {
            EXPECT_GT(handler->GetProgress(), 0.0f) << "without an announcement the room is what arrived";
        }
        EXPECT_EQ(handler->GetEstimatedTimeRemaining() > 0.0, c.expected == 42) << "half is left";
        handler->CompleteContent();
        EXPECT_TRUE(handler->IsDone());
        EXPECT_TRUE(handler->HasKnownLength());
        EXPECT_EQ(handler->GetKnownLength(), 21u) << "once done, what arrived";
        EXPECT_EQ(handler->GetProgress(), 1.0f);
        EXPECT_EQ(handler->GetEstimatedTimeRemaining(), 0.0);
        handler->Release();
    }
}

TEST(WebRequestHeaders, AnAnnouncedLengthReservesNoMoreThanTheCap)
{
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    handler->ReceiveContentLength(ParseContentLength("4000000000"));
    EXPECT_LE(handler->GetReservedLength(), kMaxWebReserveBytes);
    EXPECT_GE(handler->GetReservedLength(), size_t(1) << 20)
        << "a large announcement still reserves up to the cap";
    const size_t reserved = handler->GetReservedLength();
    handler->ReceiveContentLength(10);
    EXPECT_EQ(handler->GetReservedLength(), reserved) << "never shrinks";
    handler->Release();
}
} // namespace
