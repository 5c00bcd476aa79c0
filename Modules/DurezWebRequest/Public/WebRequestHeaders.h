#pragma once
// The rules a request header set by a script must pass before the request keeps it, and the form in
// which a kept value goes on the wire.
//
// A name is a token: printable ASCII (33 to 126) without the separators ( ) < > @ , ; : \ " / [ ] ? =
// { }. A value is printable ASCII (32 to 126) but for the CR LF of a folded line (CR LF followed by
// a space or a tab, inside quotes too); quoted parts may escape a printable byte with a backslash (an
// escaped control byte would smuggle a line break past the scan, so it is refused), comments in
// parentheses are allowed except in "Accept-Encoding", "Accept-Language" and "From", and the value
// ends outside quotes with every comment closed. Names the transport sets itself ("Host",
// "Content-Length", ...) and every "Sec-" or "Proxy-" name may not be set.
//
// A folded line's CR LF is replaced by two spaces when the value is kept (ForWireHeaderValue), so
// no accepted value can start a header line of its own.
//
// The HTTP bookkeeping of a request sits here too: `HeaderHelper` (header pairs in insertion order,
// names looked up without ASCII case, the first match found), `StatusHelper` with its status tests,
// `ResponseHelper` (one entry per transmission, so one per redirect hop) and `RedirectHelper` (the
// limit, 32 by default and -1 for none, and the count of redirects followed).
//
// Threads: pure functions and plain values; the owner of a helper serialises its use.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Modules/DurezWebRequest/Public/WebErrorCodes.h"

inline constexpr int32_t kDefaultWebRedirectLimit = 32;
inline constexpr int32_t kMaxWebRedirectLimit = 128;

using WebHeaderPairs = std::vector<std::pair<std::string, std::string>>;

class HeaderHelper
{
public:
    const WebHeaderPairs& Pairs() const { return m_Pairs; }
    WebHeaderPairs& Pairs() { return m_Pairs; }
    bool Empty() const { return m_Pairs.empty(); }
    void Clear() { m_Pairs.clear(); }

private:
    WebHeaderPairs m_Pairs;
};

// No checks: a pair of a new name is appended; an existing name gets the value (replace) or its old
// value, "," and the value (join: how a response's repeated header is kept).
void SetHeader(HeaderHelper& headers, const std::string& name, const std::string& value, bool replace);
// The script path: CheckRequestHeader's code, and on kOk SetHeader with the value as it goes on the
// wire (ForWireHeaderValue). Nothing is stored on a failure.
WebErrorCode SetScriptHeader(HeaderHelper& headers, const std::string& name, const std::string& value,
                             bool replace);
// The value of the first pair whose name matches without ASCII case.
std::optional<std::string> FindHeader(const HeaderHelper& headers, const std::string& name);

class StatusHelper
{
public:
    int32_t GetStatusCode() const { return m_Status; }
    void SetStatusCode(int32_t status) { m_Status = status; }
    bool IsErrorStatus() const { return m_Status >= 400; }
    // Neither a redirect status nor 100 or 101.
    bool IsFinalStatus() const { return !IsRedirectStatus() && m_Status != 100 && m_Status != 101; }
    // 300 to 308 but 304 and 306.
    bool IsRedirectStatus() const
    {
        return m_Status >= 300 && m_Status <= 308 && m_Status != 304 && m_Status != 306;
    }

private:
    int32_t m_Status = 0;
};

struct WebResponse
{
    StatusHelper status;
    HeaderHelper headers;
};

class ResponseHelper
{
public:
    WebResponse& Append()
    {
        m_Responses.emplace_back();
        return m_Responses.back();
    }
    bool Empty() const { return m_Responses.empty(); }
    size_t Count() const { return m_Responses.size(); }
    // The last entry; call only when not Empty.
    WebResponse& Last() { return m_Responses.back(); }
    const WebResponse& Last() const { return m_Responses.back(); }
    // The first entry (the first hop's response); call only when not Empty.
    const WebResponse& First() const { return m_Responses.front(); }

private:
    std::vector<WebResponse> m_Responses;
};

class RedirectHelper
{
public:
    // A negative limit stores -1 (no limit); kRedirectLimitInvalid for one above
    // kMaxWebRedirectLimit or below the count already followed.
    WebErrorCode SetRedirectLimit(int32_t limit);
    int32_t GetRedirectLimit() const { return m_Limit; }
    // A redirect status counts one more; kTooManyRedirects once the count passes a limit. Any other
    // status: kOk, nothing counted.
    WebErrorCode CountRedirect(int32_t status);
    int32_t GetRedirectCount() const { return m_Count; }

private:
    int32_t m_Limit = kDefaultWebRedirectLimit;
    int32_t m_Count = 0;
};

// 300 only with a "Location" header; any other status by IsRedirectStatus.
bool IsRedirect(const WebResponse& response);

// kOk, or kHeaderNameContainsInvalidCharacters, kHeaderValueContainsInvalidCharacters or
// kCannotOverrideSystemHeaders, tested in that order.
WebErrorCode CheckRequestHeader(const std::string& name, const std::string& value);
// The value with each folded line's CR LF replaced by two spaces (a value that passed
// CheckRequestHeader has no other CR or LF).
std::string ForWireHeaderValue(const std::string& value);
// ASCII case-insensitive equality of header names.
bool HeaderNamesEqual(const std::string& a, const std::string& b);
