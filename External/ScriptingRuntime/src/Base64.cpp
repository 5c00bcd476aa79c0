// Base64 encoding and decoding.

#include "ClassLibraryInternal.h"

#include "ScriptingRuntime/Base64.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/NumberFormat.h"

namespace scripting
{
namespace
{
// Turns bytes into Base64 text and back, and offers managed entry points over the plain C++
// routines. Encoding goes through EncodeToManaged, which checks the size, runs Base64Encode and
// copies the text into a managed string. Decoding runs Base64Decode, whose result code the managed
// entry point turns into a FormatException or a new byte array. The order of this table is the
// 6-bit value of each character, and ValueOf must mirror it.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

bool IsSkipped(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Both ConvertToBase64String overloads end here. A null string from the allocation becomes an
// OutOfMemoryException, so callers get a usable string or no return at all.
String* EncodeToManaged(const unsigned char* data, std::size_t count)
{
    // Four characters per three bytes must fit a managed string.
    if (count / 3 >= kMaxStringLength / 4)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    const std::string text = Base64Encode(data, count);
    String* string = StringNewWithLength(text.data(), text.size());
    if (string == nullptr)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    return string;
}
} // namespace

std::string Base64Encode(const unsigned char* bytes, std::size_t count)
{
    std::string out;
    // Rounds up to whole groups of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((count + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3)
    {
        const unsigned value = (unsigned(bytes[i]) << 16) | (unsigned(bytes[i + 1]) << 8) | bytes[i + 2];
        out.push_back(kAlphabet[(value >> 18) & 63]);
        out.push_back(kAlphabet[(value >> 12) & 63]);
        out.push_back(kAlphabet[(value >> 6) & 63]);
        out.push_back(kAlphabet[value & 63]);
    }
    const std::size_t rest = count - i;
    if (rest > 0)
    {
        // Absent bytes count as zero bits. The single byte 65 gives the values 16 and 16, so "QQ"
        // and then two '=' to fill the group.
        const unsigned value = (unsigned(bytes[i]) << 16) | (rest == 2 ? unsigned(bytes[i + 1]) << 8 : 0);
        out.push_back(kAlphabet[(value >> 18) & 63]);
        out.push_back(kAlphabet[(value >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(value >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// The first pass checks the whole text before the second writes a byte, so out is empty on any
// failure. Empty or all-whitespace text is kOk with no bytes.
Base64Result Base64Decode(std::u16string_view text, std::vector<unsigned char>& out)
{
    out.clear();
    std::size_t significant = 0;
    std::size_t padding = 0;
    for (char16_t c : text)
    {
        if (IsSkipped(c))
            continue;
        // Padding counts as significant, so "QQ==" has length 4 and passes the multiple-of-four
        // test.
        ++significant;
        if (c == u'=')
            ++padding;
        else if (ValueOf(c) < 0 || padding > 0) // data after padding
            return Base64Result::kBadCharacter;
    }
    if (significant % 4 != 0)
        return Base64Result::kBadLength;
    if (padding > 2)
        return Base64Result::kBadCharacter;
    out.reserve(significant / 4 * 3);
    unsigned accumulator = 0;
    int bits = 0;
    for (char16_t c : text)
    {
        if (IsSkipped(c) || c == u'=')
            continue;
        // Old bits are shifted off the top of the unsigned value harmlessly, as only the low bits
        // are read. For "QQ==", 16 and 16 make 1040 with 12 bits held; 1040 >> 4 is 65, and the 4
        // bits left over are dropped.
        accumulator = (accumulator << 6) | static_cast<unsigned>(ValueOf(c));
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out.push_back(static_cast<unsigned char>((accumulator >> bits) & 0xFF));
        }
    }
    return Base64Result::kOk;
}

String* ConvertToBase64String(Array* bytes)
{
    std::size_t length = 0;
    const unsigned char* data = detail::ByteArrayData(bytes, "inArray", length);
    return EncodeToManaged(data, length);
}

String* ConvertToBase64String(Array* bytes, std::int32_t offset, std::int32_t length)
{
    std::size_t total = 0;
    const unsigned char* data = detail::ByteArrayData(bytes, "inArray", total);
    // The check must come before the pointer is moved and before length is cast, since a negative
    // length would become a huge count.
    detail::CheckRange(offset, length, total, "offset", "length");
    return EncodeToManaged(data + offset, static_cast<std::size_t>(length));
}

Array* ConvertFromBase64String(String* text)
{
    if (text == nullptr)
        RaiseArgumentNull("s");
    std::vector<unsigned char> bytes;
    const std::u16string_view view(StringChars(text), static_cast<std::size_t>(StringLength(text)));
    switch (Base64Decode(view, bytes))
    {
        // Raise does not return, so neither failing case falls through to the next.
        case Base64Result::kBadLength:
            Raise(ExceptionNew(FormatException::ManagedClass(), kBase64LengthMessage));
        case Base64Result::kBadCharacter:
            Raise(ExceptionNew(FormatException::ManagedClass(), kBase64CharacterMessage));
        case Base64Result::kOk:
            break;
    }
    return detail::NewByteArray(bytes.data(), bytes.size());
}
} // namespace scripting
