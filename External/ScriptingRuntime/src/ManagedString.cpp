// Managed strings and the UTF-8 / UTF-16 conversions.

#include "ObjectAllocation.h"
#include "RuntimeInternal.h"

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedString.h"

#include <cstring>

namespace scripting
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Creates managed strings, whose UTF-16 units lie inline at a fixed offset in the object, and
// converts between UTF-8 and UTF-16. StringNew measures its text and calls StringNewWithLength,
// which widens ASCII directly or converts first and continues in StringNewUtf16; both routes
// allocate through AllocateString, which enforces the length limit. The two directions treat bad
// input differently: ill-formed UTF-8 becomes replacement characters, while an unpaired surrogate
// makes the conversion to UTF-8 fail. The assertion keeps the declared length field in step with
// the offset constant.
static_assert(offsetof(String, m_Length) == kStringLengthOffset);
#pragma GCC diagnostic pop

namespace
{
constexpr char16_t kReplacementCharacter = 0xFFFD;

bool IsContinuation(unsigned char byte)
{
    // Continuation bytes have 10 as their top two bits, that is 0x80 to 0xBF.
    return (byte & 0xC0) == 0x80;
}

// Decodes one sequence at `text` (at most `remaining` bytes). Returns the bytes consumed; the code
// point is kReplacementCharacter for an ill-formed sequence, whose maximal valid prefix is consumed.
std::size_t DecodeUtf8(const unsigned char* text, std::size_t remaining, char32_t& codePoint)
{
    // Read without a length check, so `remaining` must be at least 1; the loop in Utf8ToUtf16
    // ensures that.
    const unsigned char lead = text[0];
    codePoint = kReplacementCharacter;
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    std::size_t length;
    // Only the second byte ever gets narrower bounds. Starting at A0 after E0 and at 90 after F0
    // rules out overlong forms; ending at 8F after F4 keeps the result at or below 0x10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 could only begin overlong forms, so they fall to the last branch with stray
    // continuation bytes and F5 to FF, and use up one byte each.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F; // surrogates are not encodable
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
        return 1;
    // The mask keeps the payload bits of the lead: 5 for length 2, 4 for length 3, 3 for length 4.
    // For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
    {
        // The input ends inside the sequence. At least one byte is reported as consumed, so the
        // caller's loop keeps advancing.
        if (i >= remaining)
            return i;
        const unsigned char byte = text[i];
        const bool inRange = i == 1 ? (byte >= low && byte <= high) : IsContinuation(byte);
        // The offending byte is left for the next call, which may find a valid character in it: E2
        // 41 gives a replacement character and then 'A'.
        if (!inRange)
            return i;
        value = (value << 6) | (byte & 0x3F);
    }
    codePoint = value;
    return length;
}

String* AllocateString(std::size_t unitCount)
{
    // Checked first, so that the size computation and the narrowing to a 32-bit length below work
    // on a bounded count.
    if (unitCount > kMaxStringLength)
    {
        detail::Log(LogLevel::kError, "String of %zu units exceeds the limit of %zu", unitCount,
                    kMaxStringLength);
        return nullptr;
    }
    // One unit more than the text needs is reserved and not counted in m_Length: 3 units take 8
    // bytes after the header part.
    const std::size_t size = kStringCharsOffset + (unitCount + 1) * sizeof(char16_t);
    auto* string = static_cast<String*>(detail::AllocateObject(StringClass(), size, true));
    if (string != nullptr)
        string->m_Length = static_cast<std::int32_t>(unitCount);
    return string;
}
} // namespace

// Appends to `out` without clearing it, so existing content stays in front.
void Utf8ToUtf16(const char* utf8, std::size_t byteCount, std::u16string& out)
{
    const auto* text = reinterpret_cast<const unsigned char*>(utf8);
    std::size_t position = 0;
    while (position < byteCount)
    {
        char32_t codePoint;
        position += DecodeUtf8(text + position, byteCount - position, codePoint);
        if (codePoint >= 0x10000)
        {
            // Code points beyond 16 bits become a surrogate pair. For U+1F600 the remainder is
            // 0xF600; its upper ten bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
            codePoint -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(codePoint));
    }
}

// Writes no terminator. On failure the count is reported as 0, although `out` may already hold the
// units converted before the bad one.
bool Utf16ToUtf8(const char16_t* units, std::size_t unitCount, char* out, std::size_t outCapacity,
                 std::size_t* bytesWritten)
{
    std::size_t written = 0;
    auto fail = [&]
    {
        if (bytesWritten != nullptr)
            *bytesWritten = 0;
        return false;
    };
    for (std::size_t i = 0; i < unitCount; ++i)
    {
        char32_t codePoint = units[i];
        // With a full buffer an ASCII unit skips this shortcut and takes the general path, where
        // the capacity test rejects it.
        if (codePoint < 0x80 && written < outCapacity) // the common case, one byte
        {
            out[written++] = static_cast<char>(codePoint);
            continue;
        }
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF)
        {
            if (i + 1 >= unitCount || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return fail();
            // The increment consumes the low surrogate, so the loop does not meet it again as an
            // unpaired one. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF)
            return fail();
        unsigned char bytes[4];
        std::size_t length;
        if (codePoint < 0x80)
        {
            bytes[0] = static_cast<unsigned char>(codePoint);
            length = 1;
        }
        else if (codePoint < 0x800)
        {
            bytes[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
            length = 2;
        }
        else if (codePoint < 0x10000)
        {
            bytes[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
            length = 3;
        }
        else
        {
            bytes[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
            bytes[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
            bytes[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
            length = 4;
        }
        // `written` never exceeds the capacity, so the subtraction cannot wrap. Because the
        // sequence is built in `bytes` first, a character is either written whole or not at all.
        if (outCapacity - written < length)
            return fail();
        std::memcpy(out + written, bytes, length);
        written += length;
    }
    if (bytesWritten != nullptr)
        *bytesWritten = written;
    return true;
}

String* StringNewUtf16(const char16_t* units, std::size_t unitCount)
{
    // A null pointer with a count of zero is accepted and gives an empty string.
    if (units == nullptr && unitCount != 0)
    {
        detail::Log(LogLevel::kError, "StringNewUtf16: null units");
        return nullptr;
    }
    String* string = AllocateString(unitCount);
    if (string != nullptr && unitCount != 0)
        std::memcpy(StringChars(string), units, unitCount * sizeof(char16_t));
    return string;
}

String* StringNewWithLength(const char* utf8, std::size_t byteCount)
{
    if (utf8 == nullptr && byteCount != 0)
    {
        detail::Log(LogLevel::kError, "StringNewWithLength: null text");
        return nullptr;
    }
    // A coarse limit that spares scanning hopeless input. Text that passes can still be refused by
    // AllocateString, which counts units.
    if (byteCount > kMaxStringLength * kMaxUtf8BytesPerUtf16Unit)
    {
        detail::Log(LogLevel::kError, "String of %zu bytes exceeds the limit", byteCount);
        return nullptr;
    }
    // Pure ASCII (most engine text) is one unit per byte, widened straight into the new string;
    // anything else goes through the converter and a copy.
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
    // The OR of all bytes has its top bit set exactly when some byte is outside ASCII. Empty text
    // leaves it at 0 and takes the ASCII route.
    unsigned char seen = 0;
    for (std::size_t k = 0; k < byteCount; ++k)
        seen |= bytes[k];
    if (seen < 0x80)
    {
        String* string = AllocateString(byteCount);
        if (string != nullptr)
        {
            char16_t* units = StringChars(string);
            for (std::size_t k = 0; k < byteCount; ++k)
                units[k] = static_cast<char16_t>(bytes[k]);
        }
        return string;
    }
    std::u16string units;
    Utf8ToUtf16(utf8, byteCount, units);
    return StringNewUtf16(units.data(), units.size());
}

String* StringNew(const char* utf8)
{
    if (utf8 == nullptr)
    {
        detail::Log(LogLevel::kError, "StringNew: null text");
        return nullptr;
    }
    // The text ends at its first NUL; text with embedded NULs needs StringNewWithLength.
    return StringNewWithLength(utf8, std::strlen(utf8));
}

std::int32_t StringLength(const String* string)
{
    // Null counts as length 0, so StringToUtf8 turns a null string into empty text and reports
    // success.
    return string != nullptr ? string->m_Length : 0;
}

char16_t* StringChars(String* string)
{
    return string != nullptr
               ? reinterpret_cast<char16_t*>(reinterpret_cast<char*>(string) + kStringCharsOffset)
               : nullptr;
}

const char16_t* StringChars(const String* string)
{
    return StringChars(const_cast<String*>(string));
}

bool StringToUtf8(const String* string, std::string& out)
{
    out.clear();
    const std::int32_t units = StringLength(string);
    // A length field no string of this runtime can have (the object is not a live string): refused
    // before it sizes anything.
    if (units < 0 || static_cast<std::size_t>(units) > kMaxStringLength)
    {
        detail::Log(LogLevel::kError, "StringToUtf8: a string length of %d is outside 0 to %zu", int(units),
                    kMaxStringLength);
        return false;
    }
    const std::size_t length = static_cast<std::size_t>(units);
    if (length == 0)
        return true;
    // Sized for the worst case up front, then cut to what was written. If the conversion fails,
    // `written` is 0 and `out` ends up empty.
    out.resize(length * kMaxUtf8BytesPerUtf16Unit);
    std::size_t written = 0;
    const bool ok = Utf16ToUtf8(StringChars(string), length, out.data(), out.size(), &written);
    out.resize(written);
    return ok;
}

bool StringEqualsUtf8(const String* string, const char* utf8)
{
    // Null equals only null: a null string does not match "".
    if (string == nullptr || utf8 == nullptr)
        return string == nullptr && utf8 == nullptr;
    std::string text;
    // The text is compared at its full length, so a string with an embedded NUL matches no C
    // string.
    return StringToUtf8(string, text) && text == utf8;
}
} // namespace scripting
