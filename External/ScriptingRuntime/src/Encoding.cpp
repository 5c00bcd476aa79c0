// UTF-8 and UTF-16 encodings with replacement of ill-formed data.

#include "ClassLibraryInternal.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

#include <cstring>

namespace scripting
{
namespace
{
// Fits in one UTF-16 unit, so the casts to char16_t below lose nothing. In UTF-8 it takes three
// bytes, EF BF BD.
constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Expects a code point no higher than 0x10FFFF that is not a surrogate. Neither is checked here;
// EncodeUtf8 replaces lone surrogates before calling.
void AppendUtf8(char32_t codePoint, std::string& out)
{
    if (codePoint < 0x80)
        out.push_back(static_cast<char>(codePoint));
    else if (codePoint < 0x800)
    {
        // The lead byte carries the top bits and each following byte six more: U+00E9 gives C3 A9.
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else if (codePoint < 0x10000)
    {
        // U+20AC gives E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// Well-formed UTF-16: unpaired surrogates become U+FFFD.
void Sanitise(std::u16string& units)
{
    // Works in place and never changes the length. A valid pair is stepped over as a whole, so its
    // low half is not then taken for a lone one. In D800 D83D DE00 only the first unit is
    // replaced.
    for (std::size_t i = 0; i < units.size(); ++i)
    {
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1]))
            ++i;
        else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i]))
            units[i] = static_cast<char16_t>(kReplacement);
    }
}

String* ToManaged(const std::u16string& units)
{
    return detail::StringOrRaise(units.data(), units.size());
}

// The count is in UTF-16 units, so a surrogate pair counts as two.
const char16_t* TextArgument(String* text, std::size_t& count)
{
    if (text == nullptr)
        RaiseArgumentNull("s");
    count = static_cast<std::size_t>(StringLength(text));
    return StringChars(text);
}
} // namespace

void EncodeUtf8(const char16_t* units, std::size_t count, std::string& out)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        const char16_t c = units[i];
        if (IsHighSurrogate(c) && i + 1 < count && IsLowSurrogate(units[i + 1]))
        {
            // Each half supplies ten bits above 0x10000. D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600, written as F0 9F 98 80.
            AppendUtf8(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00), out);
            ++i;
        }
        else if (IsHighSurrogate(c) || IsLowSurrogate(c))
            AppendUtf8(kReplacement, out);
        else
            AppendUtf8(c, out);
    }
}

void DecodeUtf16LittleEndian(const unsigned char* bytes, std::size_t count, std::u16string& out)
{
    // Output is appended, so only the part added here is sanitised. Text already in out stays as
    // it was, and a high surrogate at its end is not paired with the first new unit.
    const std::size_t start = out.size();
    // Stopping at i + 1 < count keeps an odd last byte from being read as half of a unit past the
    // end.
    for (std::size_t i = 0; i + 1 < count; i += 2)
        out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    if (count % 2 != 0)
        out.push_back(static_cast<char16_t>(kReplacement)); // a lone trailing byte
    std::u16string tail = out.substr(start);
    Sanitise(tail);
    out.replace(start, std::u16string::npos, tail);
}

// Encodes the whole text just to measure it, which keeps the count equal to the length
// Utf8GetBytes produces, replacements included.
std::int32_t Utf8GetByteCount(String* text)
{
    std::size_t count = 0;
    const char16_t* units = TextArgument(text, count);
    std::string bytes;
    EncodeUtf8(units, count, bytes);
    if (bytes.size() > kMaxArrayLength)
        Raise(ExceptionNew(OverflowException::ManagedClass(), kOverflowMessage));
    return static_cast<std::int32_t>(bytes.size());
}

Array* Utf8GetBytes(String* text)
{
    std::size_t count = 0;
    const char16_t* units = TextArgument(text, count);
    std::string bytes;
    EncodeUtf8(units, count, bytes);
    return detail::NewByteArray(bytes.data(), bytes.size());
}

String* Utf8GetString(Array* bytes)
{
    std::size_t length = 0;
    const unsigned char* data = detail::ByteArrayData(bytes, "bytes", length);
    std::u16string units;
    Utf8ToUtf16(reinterpret_cast<const char*>(data), length, units);
    return ToManaged(units);
}

String* Utf8GetString(Array* bytes, std::int32_t index, std::int32_t count)
{
    std::size_t length = 0;
    const unsigned char* data = detail::ByteArrayData(bytes, "bytes", length);
    // Must come before the pointer is offset, since index is used unchecked below.
    detail::CheckRange(index, count, length, "index", "count");
    std::u16string units;
    // The decoder sees only the slice, so a multi-byte sequence cut by either edge is not
    // completed from the bytes around it.
    Utf8ToUtf16(reinterpret_cast<const char*>(data) + index, static_cast<std::size_t>(count), units);
    return ToManaged(units);
}

Array* UnicodeGetBytes(String* text)
{
    std::size_t count = 0;
    const char16_t* units = TextArgument(text, count);
    // Sanitising writes in place, so it runs on a copy and leaves the managed string unchanged.
    std::u16string clean(units, count);
    Sanitise(clean);
    std::string bytes;
    bytes.reserve(clean.size() * 2);
    for (char16_t c : clean)
    {
        // Low byte first whatever the host's byte order: 0x20AC becomes AC 20.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return detail::NewByteArray(bytes.data(), bytes.size());
}

String* UnicodeGetString(Array* bytes)
{
    std::size_t length = 0;
    const unsigned char* data = detail::ByteArrayData(bytes, "bytes", length);
    std::u16string units;
    DecodeUtf16LittleEndian(data, length, units);
    return ToManaged(units);
}

String* UnicodeGetString(Array* bytes, std::int32_t index, std::int32_t count)
{
    std::size_t length = 0;
    const unsigned char* data = detail::ByteArrayData(bytes, "bytes", length);
    detail::CheckRange(index, count, length, "index", "count");
    std::u16string units;
    // Units are paired from index, not from the start of the array, so an odd index shifts every
    // pair. An odd count ends in U+FFFD.
    DecodeUtf16LittleEndian(data + index, static_cast<std::size_t>(count), units);
    return ToManaged(units);
}

namespace detail
{
// Returns a pointer into the array itself, not a copy, so it is good only while the array is
// alive.
const unsigned char* ByteArrayData(Array* bytes, const char* paramName, std::size_t& length)
{
    length = 0;
    if (bytes == nullptr)
        RaiseArgumentNull(paramName);
    ClassRecord* klass = ObjectGetClass(bytes);
    if (ClassGetElementClass(klass) != ByteClass() || ClassGetRank(klass) != 1)
    {
        auto* exception = ExceptionNewArgument("The array must be a one-dimensional byte array.", paramName);
        Raise(exception);
    }
    length = ArrayLength(bytes);
    return static_cast<const unsigned char*>(ArrayElementAddress(bytes, 0));
}

Array* NewByteArray(const void* bytes, std::size_t count)
{
    // Checked before the count is narrowed to a signed length.
    if (count > kMaxArrayLength)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    // Every byte is copied in, so a large array need not be cleared first.
    Array* array = bytes != nullptr
                       ? ArrayNewForWriting(ByteClass(), static_cast<std::intptr_t>(count), nullptr)
                       : ArrayNew(ByteClass(), static_cast<std::intptr_t>(count), nullptr);
    if (array == nullptr)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    // With a null source the array is left as ArrayNew made it, and for an empty one no element
    // address is asked for.
    if (count > 0 && bytes != nullptr)
        std::memcpy(ArrayElementAddress(array, 0), bytes, count);
    return array;
}

void CheckRange(std::int32_t index, std::int32_t count, std::size_t length, const char* indexName,
                const char* countName)
{
    // The signs are tested first because the casts below would turn a negative value into a huge
    // one.
    if (index < 0)
        RaiseArgumentOutOfRange(indexName, "Non-negative number required.");
    if (count < 0)
        RaiseArgumentOutOfRange(countName, "Non-negative number required.");
    // Subtracting from length avoids the overflow index + count could cause, and the first test
    // keeps the subtraction from wrapping. With length 10, index 8 and count 3 fail because 3 > 2,
    // while index 10 with count 0 passes. An index past the end is also reported under the count's
    // name.
    if (static_cast<std::size_t>(index) > length || static_cast<std::size_t>(count) > length - index)
        RaiseArgumentOutOfRange(countName, "Index and count must refer to a location within the buffer.");
}
} // namespace detail
} // namespace scripting
