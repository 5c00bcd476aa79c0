// System.Guid as a 16-byte value with its two text forms.

#include "ScriptingRuntime/Guid.h"

#include "ScriptingRuntime/Registration.h"

#include <cstring>

namespace scripting
{
bool Guid::IsEmpty() const
{
    for (std::uint8_t byte : m_Bytes)
        if (byte != 0)
            return false;
    return true;
}

bool Guid::operator==(const Guid& other) const
{
    return std::memcmp(m_Bytes, other.m_Bytes, sizeof(m_Bytes)) == 0;
}

// Bytes are printed in storage order, with no field swapped. The result has 36 characters with
// hyphens and 32 without, both of which GuidParse reads back.
std::string GuidToText(const Guid& guid, bool hyphens)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < 16; ++i)
    {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits.
        if (hyphens && (i == 4 || i == 6 || i == 8 || i == 10))
            text.push_back('-');
        text.push_back(kDigits[guid.m_Bytes[i] >> 4]);
        text.push_back(kDigits[guid.m_Bytes[i] & 0xF]);
    }
    return text;
}

namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

// The length alone picks the form: 36 characters must have hyphens, 32 must have none, and
// anything else fails. On failure `out` is left all zero.
bool GuidParse(const std::string& text, Guid& out)
{
    out = Guid{};
    const bool hyphens = text.size() == 36;
    if (!hyphens && text.size() != 32)
        return false;
    Guid parsed{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < 16; ++i)
    {
        if (hyphens && (i == 4 || i == 6 || i == 8 || i == 10))
        {
            if (text[at] != '-')
                return false;
            ++at;
        }
        // Each pass takes two digits, so 32 digits plus 4 hyphens end exactly at the text's size
        // and `at + 1` stays inside it.
        const int high = HexValue(text[at]);
        const int low = HexValue(text[at + 1]);
        if (high < 0 || low < 0)
            return false;
        // Digits 'a' and '5' give 10 << 4 | 5, which is 0xA5.
        parsed.m_Bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
        at += 2;
    }
    out = parsed;
    return true;
}
} // namespace scripting

SCRIPTING_VALUE_TYPE(scripting::Guid, "System", "Guid", scripting::kCorlibFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
}
