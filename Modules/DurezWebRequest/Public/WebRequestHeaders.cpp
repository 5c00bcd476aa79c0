// Request header rules (see WebRequestHeaders.h).

#include "Modules/DurezWebRequest/Public/WebRequestHeaders.h"

#include <cstring>

namespace
{
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    if (text.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
            return false;
    return true;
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

bool IsControl(unsigned char c)
{
    return c < 32 || c == 127;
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
        if (IsFoldAt(value, i))
        {
            i += 2; // the LF and the blank that continues the line
            continue;
        }
        if (IsControl(c))
            return false;
        if (quoted)
        {
            if (c == '\\')
            {
                if (++i >= value.size() || IsControl(static_cast<unsigned char>(value[i])))
                    return false;
            }
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == '\\')
            return false;
        else if (c == '(')
        {
            if (!commentsAllowed)
                return false;
            ++openComments;
        }
        else if (c == ')')
        {
            if (openComments == 0)
                return false;
            --openComments;
        }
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
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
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
