// URIs of the class library (see Uri.h): a single pass over the text, no backtracking, so every
// parse is linear in the (bounded) text.

#include "ScriptingRuntime/Uri.h"

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"

SCRIPTING_CLASS(scripting::UriFormatException, "System", "UriFormatException", scripting::kCorlibFileName) {}

namespace scripting
{
namespace
{
constexpr const char* kEmptyMessage = "Invalid URI: The URI is empty.";
constexpr const char* kUndeterminedMessage = "Invalid URI: The format of the URI could not be determined.";
constexpr const char* kSchemeMessage = "Invalid URI: The URI scheme is not valid.";
constexpr const char* kHostMessage = "Invalid URI: The hostname could not be parsed.";
constexpr const char* kPortMessage = "Invalid URI: Invalid port specified.";
constexpr const char* kTooLongMessage = "Invalid URI: The Uri string is too long.";
constexpr const char* kRelativeMessage =
    "A relative URI cannot be created because the 'uriString' parameter represents an absolute URI.";

bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsHex(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
bool IsUnreserved(char c)
{
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool IsSubDelim(char c)
{
    switch (c)
    {
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
            return true;
        default:
            return false;
    }
}

// Schemes whose URIs are hierarchical and name a host (an empty path under the authority is "/").
bool NeedsHost(const std::string& scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ws" || scheme == "wss";
}
bool IsHierarchical(const std::string& scheme)
{
    return NeedsHost(scheme) || scheme == "file";
}

// Appends `text` with every character outside the component's set percent-escaped; an existing
// escape keeps its byte (its hex upper-cased), a '%' without two hex digits becomes "%25".
void AppendEscaped(std::string& out, std::string_view text, bool allowQuestionAndSlash)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '%')
        {
            if (i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2]))
            {
                out += '%';
                out += Upper(text[i + 1]);
                out += Upper(text[i + 2]);
                i += 2;
                continue;
            }
        }
        else if (IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '@' ||
                 (allowQuestionAndSlash && (c == '/' || c == '?')))
        {
            out += c;
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
}

std::string Escaped(std::string_view text, bool allowQuestionAndSlash)
{
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text, allowQuestionAndSlash);
    return out;
}

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string_view input)
{
    std::string output;
    output.reserve(input.size());
    auto dropLastSegment = [&output]()
    {
        const std::size_t slash = output.rfind('/');
        output.erase(slash == std::string::npos ? 0 : slash);
    };
    while (!input.empty())
    {
        if (input.starts_with("../"))
            input.remove_prefix(3);
        else if (input.starts_with("./"))
            input.remove_prefix(2);
        else if (input.starts_with("/./"))
            input.remove_prefix(2);
        else if (input == "/.")
            input = "/";
        else if (input.starts_with("/../"))
        {
            input.remove_prefix(3);
            dropLastSegment();
        }
        else if (input == "/..")
        {
            input = "/";
            dropLastSegment();
        }
        else if (input == "." || input == "..")
            input = {};
        else
        {
            std::size_t end = input.find('/', input.front() == '/' ? 1 : 0);
            if (end == std::string_view::npos)
                end = input.size();
            output.append(input.substr(0, end));
            input.remove_prefix(end);
        }
    }
    return output;
}

bool ParseAuthority(std::string_view authority, bool lowerHost, Uri& out, std::string& error)
{
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
    {
        out.userInfo = Escaped(authority.substr(0, at), false);
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    if (!authority.empty() && authority.front() == '[')
    {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
        {
            error = kHostMessage;
            return false;
        }
        host = authority.substr(0, close + 1);
        for (char c : host.substr(1, host.size() - 2))
            if (!IsHex(c) && c != ':' && c != '.')
            {
                error = kHostMessage;
                return false;
            }
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty())
        {
            if (rest.front() != ':')
            {
                error = kHostMessage;
                return false;
            }
            port = rest.substr(1);
        }
    }
    else
    {
        const std::size_t colon = authority.rfind(':');
        if (colon != std::string_view::npos)
        {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        for (char c : host)
            if (!IsUnreserved(c) && !IsSubDelim(c) && c != '%')
            {
                error = kHostMessage;
                return false;
            }
    }
    out.host.assign(host);
    if (lowerHost)
        for (char& c : out.host)
            c = Lower(c);
    if (!port.empty())
    {
        if (port.size() > 5)
        {
            error = kPortMessage;
            return false;
        }
        std::int32_t value = 0;
        for (char c : port)
        {
            if (!IsDigit(c))
            {
                error = kPortMessage;
                return false;
            }
            value = value * 10 + (c - '0');
        }
        if (value > 65535)
        {
            error = kPortMessage;
            return false;
        }
        out.port = value;
    }
    return true;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string JoinAuthority(const Uri& uri)
{
    std::string out = "//";
    if (!uri.userInfo.empty())
        out += uri.userInfo + '@';
    out += uri.host;
    if (uri.port >= 0 && uri.port != uri.DefaultPort())
        out += ':' + std::to_string(uri.port);
    return out;
}
} // namespace

std::int32_t Uri::EffectivePort() const
{
    return port >= 0 ? port : DefaultPort();
}

std::int32_t Uri::DefaultPort() const
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return -1;
}

bool Uri::IsLoopbackHost() const
{
    if (host.empty() || host == "localhost" || host == "[::1]")
        return true;
    if (!host.starts_with("127."))
        return false;
    int dots = 0;
    for (char c : host)
    {
        if (c == '.')
            ++dots;
        else if (!IsDigit(c))
            return false;
    }
    return dots == 3;
}

std::string Uri::PathAndQuery() const
{
    return hasQuery ? path + '?' + query : path;
}

std::string Uri::FragmentText() const
{
    return hasFragment ? '#' + fragment : std::string();
}

std::string Uri::AbsoluteText() const
{
    std::string out;
    if (absolute)
        out = scheme + ':';
    if (hasAuthority)
        out += JoinAuthority(*this);
    if (hasAuthority && path.empty() && IsHierarchical(scheme))
        out += '/';
    // A path starting with "//" without an authority would read back as one.
    if (!hasAuthority && path.starts_with("//"))
        out += "/.";
    out += PathAndQuery();
    out += FragmentText();
    return out;
}

bool UriTryParse(std::string_view text, UriKind kind, Uri& out, std::string& error)
{
    out = Uri{};
    if (text.size() > kMaxUriTextLength)
    {
        error = kTooLongMessage;
        return false;
    }
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    // A scheme: a letter, then letters, digits, '+', '-' or '.', up to a ':' that comes before any
    // '/', '?' or '#'.
    std::size_t schemeEnd = 0;
    if (!text.empty() && IsAlpha(text.front()))
    {
        std::size_t i = 1;
        while (i < text.size() &&
               (IsAlpha(text[i]) || IsDigit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
            ++i;
        if (i < text.size() && text[i] == ':')
            schemeEnd = i;
    }
    if (schemeEnd > 0)
    {
        if (kind == UriKind::Relative)
        {
            error = kRelativeMessage;
            return false;
        }
        out.absolute = true;
        out.scheme.assign(text.substr(0, schemeEnd));
        for (char& c : out.scheme)
            c = Lower(c);
        text.remove_prefix(schemeEnd + 1);
    }
    else if (kind == UriKind::Absolute)
    {
        error = text.empty() ? kEmptyMessage : kUndeterminedMessage;
        return false;
    }
    else if (!text.empty() && text.front() == ':')
    {
        error = kSchemeMessage;
        return false;
    }
    if (text.starts_with("//"))
    {
        text.remove_prefix(2);
        std::size_t end = text.find_first_of("/?#");
        if (end == std::string_view::npos)
            end = text.size();
        out.hasAuthority = true;
        if (!ParseAuthority(text.substr(0, end), out.absolute, out, error))
            return false;
        text.remove_prefix(end);
    }
    if (out.absolute && NeedsHost(out.scheme) && (!out.hasAuthority || out.host.empty()))
    {
        error = kHostMessage;
        return false;
    }
    std::size_t pathEnd = text.find_first_of("?#");
    if (pathEnd == std::string_view::npos)
        pathEnd = text.size();
    out.path = Escaped(text.substr(0, pathEnd), true);
    // '?' is a path character only in a query or fragment: escape it in the path.
    text.remove_prefix(pathEnd);
    if (!text.empty() && text.front() == '?')
    {
        text.remove_prefix(1);
        std::size_t queryEnd = text.find('#');
        if (queryEnd == std::string_view::npos)
            queryEnd = text.size();
        out.hasQuery = true;
        out.query = Escaped(text.substr(0, queryEnd), true);
        text.remove_prefix(queryEnd);
    }
    if (!text.empty() && text.front() == '#')
    {
        out.hasFragment = true;
        out.fragment = Escaped(text.substr(1), true);
    }
    if (out.absolute && (out.hasAuthority || out.path.starts_with('/')))
        out.path = RemoveDotSegments(out.path);
    return true;
}

Uri UriParseOrRaise(std::string_view text, UriKind kind)
{
    Uri uri;
    std::string error;
    if (!UriTryParse(text, kind, uri, error))
        Raise(ExceptionNew(UriFormatException::ManagedClass(), error.c_str()));
    return uri;
}

Uri UriCombine(const Uri& base, const Uri& reference)
{
    if (reference.absolute)
        return reference;
    Uri target;
    target.absolute = base.absolute;
    target.scheme = base.scheme;
    if (reference.hasAuthority)
    {
        target.hasAuthority = true;
        target.userInfo = reference.userInfo;
        target.host = reference.host;
        for (char& c : target.host)
            c = Lower(c);
        target.port = reference.port;
        target.path = RemoveDotSegments(reference.path);
        target.hasQuery = reference.hasQuery;
        target.query = reference.query;
    }
    else
    {
        target.hasAuthority = base.hasAuthority;
        target.userInfo = base.userInfo;
        target.host = base.host;
        target.port = base.port;
        if (reference.path.empty())
        {
            target.path = base.path;
            target.hasQuery = reference.hasQuery || base.hasQuery;
            target.query = reference.hasQuery ? reference.query : base.query;
        }
        else
        {
            if (reference.path.starts_with('/'))
                target.path = RemoveDotSegments(reference.path);
            else
            {
                std::string merged;
                if (base.hasAuthority && base.path.empty())
                    merged = '/' + reference.path;
                else
                {
                    const std::size_t slash = base.path.rfind('/');
                    merged = (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) +
                             reference.path;
                }
                target.path = RemoveDotSegments(merged);
            }
            target.hasQuery = reference.hasQuery;
            target.query = reference.query;
        }
    }
    target.hasFragment = reference.hasFragment;
    target.fragment = reference.fragment;
    return target;
}

bool UriResolveRedirect(std::string_view baseUrl, std::string_view location, std::string& out,
                        std::string& error)
{
    Uri target;
    const UriKind kind = location.starts_with('/') ? UriKind::Relative : UriKind::RelativeOrAbsolute;
    if (!UriTryParse(location, kind, target, error))
        return false;
    if (target.absolute)
    {
        out = target.AbsoluteText();
        return true;
    }
    Uri base;
    if (!UriTryParse(baseUrl, UriKind::Absolute, base, error))
        return false;
    const std::string combined = UriCombine(base, target).AbsoluteText();
    // A combination can lose what the scheme needs ("//" against an http base has no host).
    Uri check;
    if (!UriTryParse(combined, UriKind::Absolute, check, error))
        return false;
    out = combined;
    return true;
}

std::string UriUnescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2]))
        {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}
} // namespace scripting
