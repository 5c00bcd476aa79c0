// The text encodings of response bodies (see WebTextEncoding.h).

#include "Managed/RazezAraruz.DurezWebRequestModule/WebTextEncoding.h"

#include "ScriptingRuntime/ManagedString.h"

namespace RazezAraruz::Networking
{
namespace
{
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view text, bool (*drop)(char))
{
    while (!text.empty() && drop(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && drop(text.back()))
        text.remove_suffix(1);
    return text;
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string LowerText(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = Lower(c);
    return out;
}

void DecodeUtf16(std::string_view bytes, bool bigEndian, std::u16string& out)
{
    out.reserve(out.size() + bytes.size() / 2 + 1);
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2)
    {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        out += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    if (i < bytes.size())
        out += u'\uFFFD'; // an odd last byte
    // Unpaired surrogates become U+FFFD.
    for (std::size_t j = 0; j < out.size(); ++j)
    {
        const char16_t u = out[j];
        if (u >= 0xD800 && u <= 0xDBFF)
        {
            if (j + 1 < out.size() && out[j + 1] >= 0xDC00 && out[j + 1] <= 0xDFFF)
                ++j;
            else
                out[j] = u'\uFFFD';
        }
        else if (u >= 0xDC00 && u <= 0xDFFF)
            out[j] = u'\uFFFD';
    }
}
} // namespace

std::string CharsetOfContentType(std::string_view contentType)
{
    if (contentType.empty())
        return "";
    const std::string lower = LowerText(contentType);
    const std::size_t at = lower.find("charset");
    if (at == std::string::npos)
        return "";
    const std::size_t equals = contentType.find('=', at);
    if (equals == std::string_view::npos)
        return "";
    std::string_view name = contentType.substr(equals + 1);
    // Parameters after the charset go first, so a quoted name followed by one still reads.
    const std::size_t semicolon = name.find(';');
    if (semicolon != std::string_view::npos)
        name = name.substr(0, semicolon);
    name = Trim(name, IsSpace);
    name = Trim(name, [](char c) { return c == '"' || c == '\''; });
    name = Trim(name, IsSpace);
    return std::string(name);
}

bool DecodeText(std::string_view encodingName, std::string_view bytes, std::u16string& out,
                std::string& error)
{
    const std::string name = LowerText(Trim(encodingName, IsSpace));
    if (name.empty() || name == "utf-8" || name == "utf8")
    {
        std::u16string units;
        scripting::Utf8ToUtf16(bytes.data(), bytes.size(), units);
        out = std::move(units);
        return true;
    }
    std::u16string units;
    if (name == "us-ascii" || name == "ascii" || name == "us")
    {
        for (const char c : bytes)
            units += static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'?';
    }
    else if (name == "iso-8859-1" || name == "latin1" || name == "iso8859-1" || name == "l1")
    {
        for (const char c : bytes)
            units += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    else if (name == "utf-16" || name == "utf-16le" || name == "unicode" || name == "utf16")
        DecodeUtf16(bytes, false, units);
    else if (name == "utf-16be" || name == "unicodefffe")
        DecodeUtf16(bytes, true, units);
    else
    {
        error = "'" + std::string(encodingName) + "' is not a supported encoding name.";
        return false;
    }
    out = std::move(units);
    return true;
}
} // namespace RazezAraruz::Networking
