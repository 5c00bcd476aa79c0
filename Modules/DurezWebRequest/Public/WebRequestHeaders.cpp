// Request header rules (see WebRequestHeaders.h).

#include "Modules/DurezWebRequest/Public/WebRequestHeaders.h"
#include "Runtime/Utilities/StringUtility.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace
{
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    return StartsWithIgnoringAsciiCase(text, prefix);
}

bool IsNameCharacter(unsigned char c)
{
    return c >= 33 && c <= 126 && std::strchr("()<>@,;:\\\"/[]?={}", c) == nullptr;
}

bool IsValidName(const std::string& name)
{
    if (name.empty())
        return false;
    for (const char c : name)
        if (!IsNameCharacter(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A byte a value may hold as it is: printable ASCII and the space.
bool IsPlainValueByte(unsigned char c)
{
    return c >= 32 && c < 127;
}

// The CR of a folded line: CR LF followed by a space or a tab.
bool IsFoldAt(const std::string& value, size_t i)
{
    return i + 2 < value.size() && value[i] == '\r' && value[i + 1] == '\n' &&
           (value[i + 2] == ' ' || value[i + 2] == '\t');
}

bool IsValidValue(const std::string& value, bool commentsAllowed)
{
    bool quoted = false;
    size_t openComments = 0;
    for (size_t i = 0; i < value.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '"')
            quoted = !quoted;
        else if (c == '\\')
        {
            // Inside quotes the next byte is taken as it is, as long as it is printable.
            if (!quoted || ++i >= value.size() || !IsPlainValueByte(static_cast<unsigned char>(value[i])))
                return false;
        }
        else if (c == '\r')
        {
            if (!IsFoldAt(value, i))
                return false;
            i += 2; // the LF and the blank that continues the line
        }
        else if (!quoted && c == '(')
        {
            if (!commentsAllowed)
                return false;
            ++openComments;
        }
        else if (!quoted && c == ')')
        {
            if (openComments == 0)
                return false;
            --openComments;
        }
        else if (!IsPlainValueByte(c))
            return false;
    }
    return !quoted && openComments == 0;
}

bool AllowsComments(const std::string& name)
{
    return !HeaderNamesEqual(name, "Accept-Encoding") && !HeaderNamesEqual(name, "Accept-Language") &&
           !HeaderNamesEqual(name, "From");
}

bool IsSystemHeader(const std::string& name)
{
    static constexpr const char* kSystemHeaders[] = {
        "Accept-Charset",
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
        "X-Durez-Version",
    };
    if (StartsWithNoCase(name, "sec-") || StartsWithNoCase(name, "proxy-"))
        return true;
    for (const char* header : kSystemHeaders)
        if (HeaderNamesEqual(name, header))
            return true;
    return false;
}
} // namespace

bool HeaderNamesEqual(const std::string& a, const std::string& b)
{
    return EqualsIgnoringAsciiCase(a, b);
}

WebErrorCode CheckRequestHeader(const std::string& name, const std::string& value)
{
    if (!IsValidName(name))
        return WebErrorCode::kHeaderNameContainsInvalidCharacters;
    if (!IsValidValue(value, AllowsComments(name)))
        return WebErrorCode::kHeaderValueContainsInvalidCharacters;
    if (IsSystemHeader(name))
        return WebErrorCode::kCannotOverrideSystemHeaders;
    return WebErrorCode::kOk;
}

std::string ForWireHeaderValue(const std::string& value)
{
    std::string wire = value;
    for (char& c : wire)
        if (c == '\r' || c == '\n')
            c = ' ';
    return wire;
}

void SetHeader(HeaderHelper& headers, const std::string& name, const std::string& value, bool replace)
{
    for (auto& header : headers.Pairs())
        if (HeaderNamesEqual(header.first, name))
        {
            if (replace)
                header.second = value;
            else
            {
                header.second += ',';
                header.second += value;
            }
            return;
        }
    headers.Pairs().emplace_back(name, value);
}

WebErrorCode SetScriptHeader(HeaderHelper& headers, const std::string& name, const std::string& value,
                             bool replace)
{
    const WebErrorCode check = CheckRequestHeader(name, value);
    if (check == WebErrorCode::kOk)
        SetHeader(headers, name, ForWireHeaderValue(value), replace);
    return check;
}

std::optional<std::string> FindHeader(const HeaderHelper& headers, const std::string& name)
{
    for (const auto& header : headers.Pairs())
        if (HeaderNamesEqual(header.first, name))
            return header.second;
    return std::nullopt;
}

WebErrorCode RedirectHelper::SetRedirectLimit(int32_t limit)
{
    // A negative limit means none: tested first, as no count is ever below it.
    if (limit < 0)
        m_Limit = -1;
    else if (limit > kMaxWebRedirectLimit || limit < m_Count)
        return WebErrorCode::kRedirectLimitInvalid;
    else
        m_Limit = limit;
    return WebErrorCode::kOk;
}

WebErrorCode RedirectHelper::CountRedirect(int32_t status)
{
    StatusHelper helper;
    helper.SetStatusCode(status);
    if (!helper.IsRedirectStatus())
        return WebErrorCode::kOk;
    if (m_Count < INT32_MAX)
        ++m_Count;
    return m_Limit != -1 && m_Count > m_Limit ? WebErrorCode::kTooManyRedirects : WebErrorCode::kOk;
}

bool IsRedirect(const WebResponse& response)
{
    if (response.status.GetStatusCode() == 300)
        return FindHeader(response.headers, "Location").has_value();
    return response.status.IsRedirectStatus();
}
