/*
 * Converts between UTF-8 and UTF-16 in buffers supplied by the caller, one code point at a time.
 * Reading UTF-8 takes the length from the lead byte, makes sure that many bytes remain, checks the
 * sequence and only then decodes it; each step relies on the one before. The caller must provide
 * one unit per input byte in that direction, and three bytes per input unit in the other.
 * Malformed UTF-8 fails the whole call, whereas a lone surrogate in UTF-16 is replaced and
 * conversion goes on.
 */
#include "Runtime/Utilities/UnicodeConversion.h"

#include <cstdint>

namespace
{

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Trailing bytes announced by a lead byte (0 to 5); legality is checked
// separately.
inline int TrailingBytes(uint8_t lead)
{
    // Includes the continuation bytes 80 to BF. A stray one thus counts as a sequence of length 1,
    // which IsLegalSequence refuses.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// Well-formed per the Unicode table of legal UTF-8: no overlong forms, no
// surrogates, nothing above U+10FFFF, no 5- or 6-byte forms.
bool IsLegalSequence(const uint8_t* s, int length)
{
    uint8_t lead = s[0];
    // C0 and C1 could only begin overlong two-byte forms, and leads above F4 would exceed
    // U+10FFFF.
    if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || length > 4)
        return false;
    for (int i = 1; i < length; ++i)
    {
        if (s[i] < 0x80 || s[i] > 0xBF)
            return false;
    }
    // Returns before s[1] is read, since an ASCII byte may be the last of the input.
    if (length < 2)
        return true;
    uint8_t second = s[1];
    // These leads narrow the range of the second byte. E0 80 and F0 80 would start overlong forms,
    // ED A0 80 would be the surrogate D800, and F4 90 would start at 0x110000.
    switch (lead)
    {
        case 0xE0:
            return second >= 0xA0;
        case 0xED:
            return second <= 0x9F;
        case 0xF0:
            return second >= 0x90;
        case 0xF4:
            return second <= 0x8F;
        default:
            return true;
    }
}

char32_t Decode(const uint8_t* s, int length)
{
    // Indexed by length - 1, so the length must be 1 to 4, as checked by IsLegalSequence. For E2
    // 82 AC the value grows from 0x2 to 0x82 to 0x20AC.
    static const uint8_t kLeadMask[4] = {0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = s[0] & kLeadMask[length - 1];
    for (int i = 1; i < length; ++i)
        cp = (cp << 6) | (s[i] & 0x3F);
    return cp;
}

// Returns the number of bytes written and adds no terminator. U+20AC, for example, gives E2 82 AC.
size_t Encode(char32_t cp, char* out)
{
    if (cp < 0x80)
    {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800)
    {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

inline bool IsHighSurrogate(char32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

inline bool IsLowSurrogate(char32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

bool Utf8ToUtf16(const char* utf8, size_t byteLength, char16_t* utf16, size_t* outUnitCount)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(utf8);
    size_t written = 0;
    size_t i = 0;
    while (i < byteLength)
    {
        int trailing = TrailingBytes(s[i]);
        // A sequence needs trailing + 1 bytes: E2 with two bytes left has 2 >= 2 and stops.
        // Testing this first keeps the legality check from reading past the input.
        if (static_cast<size_t>(trailing) >= byteLength - i)
            break; // a final incomplete sequence is dropped
        int length = trailing + 1;
        if (!IsLegalSequence(s + i, length))
        {
            *outUnitCount = 0;
            // Units already written stay in the buffer, but the zero count marks none of them as
            // usable.
            return false;
        }
        char32_t cp = Decode(s + i, length);
        // A code point above 0xFFFF is not split into a pair but becomes one U+FFFD, so four bytes
        // give a single unit.
        bool oneUnit = cp < 0x10000 && !IsHighSurrogate(cp) && !IsLowSurrogate(cp);
        utf16[written++] = static_cast<char16_t>(oneUnit ? cp : kReplacementCharacter);
        i += static_cast<size_t>(length);
    }
    *outUnitCount = written;
    return true;
}

bool Utf16ToUtf8(const char16_t* utf16, size_t unitCount, char* utf8, size_t* outByteLength)
{
    size_t written = 0;
    for (size_t i = 0; i < unitCount; ++i)
    {
        char32_t cp = utf16[i];
        // The index test comes first, so a high surrogate at the end never reads past the input.
        if (IsHighSurrogate(cp) && i + 1 < unitCount && IsLowSurrogate(utf16[i + 1]))
        {
            // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra increment skips
            // the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
            ++i;
        }
        else if (IsHighSurrogate(cp) || IsLowSurrogate(cp))
        {
            // Encoding a lone surrogate as itself would give bytes no UTF-8 reader
            // accepts.
            cp = kReplacementCharacter;
        }
        written += Encode(cp, utf8 + written);
    }
    *outByteLength = written;
    // No input fails, because every unit is either encoded or replaced.
    return true;
}
