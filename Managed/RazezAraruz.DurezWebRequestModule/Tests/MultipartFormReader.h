#pragma once
// A reader of multipart form data (RFC 7578 over RFC 2046's layout) for tests and the fuzzer,
// written apart from WebForm: the boundary from a quoted Content-Type parameter, then each part's
// Content-Type and Content-Disposition (name and optional file name, each plain or one UTF-8 Q
// encoded word) and its bytes. Any other header, a missing disposition or bytes after the closing
// delimiter make the whole body unreadable (nullopt).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace RazezAraruz::Networking::multipart
{
struct ParsedPart
{
    std::string name;
    std::optional<std::string> fileName;
    std::string type;
    std::string content;
    bool operator==(const ParsedPart&) const = default;
};

inline int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // encoded words use upper-case digits only
}

// A quoted header value as sent: plain, or one RFC 2047 encoded word in UTF-8's Q form.
inline std::optional<std::string> DecodeHeaderWord(const std::string& value)
{
    const std::string opener = "=?utf-8?Q?";
    if (value.rfind(opener, 0) != 0)
        return value.find_first_of("\"\\\r\n") == std::string::npos ? std::optional(value) : std::nullopt;
    if (value.size() < opener.size() + 2 || value.compare(value.size() - 2, 2, "?=") != 0)
        return std::nullopt;
    const std::string q = value.substr(opener.size(), value.size() - opener.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < q.size(); ++i)
    {
        const auto c = static_cast<unsigned char>(q[i]);
        if (c < 33 || c > 126 || c == '?' || c == '"')
            return std::nullopt; // an encoded word holds printable bytes only, '?' and '"' escaped
        if (c == '_')
            out += ' ';
        else if (c == '=')
        {
            if (i + 2 >= q.size())
                return std::nullopt;
            const int high = HexValue(q[i + 1]);
            const int low = HexValue(q[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

// The parts of `body` under the Content-Type `type`; nullopt for anything out of the layout.
inline std::optional<std::vector<ParsedPart>> ParseMultipart(const std::string& type, const std::string& body)
{
    const std::string prefix = "multipart/form-data; boundary=\"";
    if (type.rfind(prefix, 0) != 0 || type.back() != '"')
        return std::nullopt;
    const std::string boundary = type.substr(prefix.size(), type.size() - prefix.size() - 1);
    const std::string delimiter = "\r\n--" + boundary;
    std::vector<ParsedPart> parts;
    std::size_t at = body.find(delimiter);
    if (at == std::string::npos)
        return std::nullopt;
    at += delimiter.size();
    for (;;)
    {
        if (body.compare(at, 4, "--\r\n") == 0)
            return at + 4 == body.size() ? std::optional(parts) : std::nullopt;
        if (body.compare(at, 2, "\r\n") != 0)
            return std::nullopt;
        at += 2;
        const std::size_t headersEnd = body.find("\r\n\r\n", at);
        if (headersEnd == std::string::npos)
            return std::nullopt;
        ParsedPart part;
        bool sawDisposition = false;
        std::size_t line = at;
        while (line < headersEnd + 2)
        {
            const std::size_t lineEnd = body.find("\r\n", line);
            const std::string header = body.substr(line, lineEnd - line);
            line = lineEnd + 2;
            const std::size_t colon = header.find(": ");
            if (colon == std::string::npos)
                return std::nullopt;
            const std::string key = header.substr(0, colon);
            const std::string value = header.substr(colon + 2);
            if (key == "Content-Type")
                part.type = value;
            else if (key == "Content-Disposition")
            {
                sawDisposition = true;
                std::size_t p = 0;
                if (value.rfind("form-data", 0) != 0)
                    return std::nullopt;
                p = 9;
                while (p < value.size())
                {
                    if (value.compare(p, 2, "; ") != 0)
                        return std::nullopt;
                    p += 2;
                    const std::size_t equals = value.find("=\"", p);
                    if (equals == std::string::npos)
                        return std::nullopt;
                    const std::string parameter = value.substr(p, equals - p);
                    const std::size_t close = value.find('"', equals + 2);
                    if (close == std::string::npos)
                        return std::nullopt;
                    const std::optional<std::string> decoded =
                        DecodeHeaderWord(value.substr(equals + 2, close - equals - 2));
                    if (!decoded)
                        return std::nullopt;
                    if (parameter == "name")
                        part.name = *decoded;
                    else if (parameter == "filename")
                        part.fileName = *decoded;
                    else
                        return std::nullopt;
                    p = close + 1;
                }
            }
            else
                return std::nullopt; // no other header may appear
        }
        if (!sawDisposition)
            return std::nullopt;
        const std::size_t contentAt = headersEnd + 4;
        const std::size_t next = body.find(delimiter, contentAt);
        if (next == std::string::npos)
            return std::nullopt;
        part.content = body.substr(contentAt, next - contentAt);
        parts.push_back(std::move(part));
        at = next + delimiter.size();
    }
}
} // namespace RazezAraruz::Networking::multipart
