// StringBuilder: growth, editing and its class record.

#include "ClassLibraryInternal.h"

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StringBuilder.h"
#include "ScriptingRuntime/StringFormat.h"

#include <cstring>
#include <string>

namespace scripting
{
std::int32_t StringBuilder::GetLength()
{
    return m_Length;
}

#define SCRIPTING_MEMBERS_DEFINE StringBuilder
#include "ScriptingRuntime/StringBuilder.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::StringBuilder, "System.Text", "StringBuilder", scripting::kCorlibFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/StringBuilder.members.inc"
}

namespace scripting
{
namespace
{
char16_t* Units(StringBuilder* self)
{
    return self->m_ChunkChars != nullptr ? static_cast<char16_t*>(ArrayElementAddress(self->m_ChunkChars, 0))
                                         : nullptr;
}

std::size_t Capacity(const StringBuilder* self)
{
    return ArrayLength(self->m_ChunkChars);
}

Array* NewChars(std::size_t capacity)
{
    Array* chars = ArrayNew(CharClass(), static_cast<std::intptr_t>(capacity), nullptr);
    if (chars == nullptr)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    return chars;
}

// Makes room for `extra` more units.
void Reserve(StringBuilder* self, std::size_t extra)
{
    const std::size_t length = static_cast<std::size_t>(self->m_Length);
    if (extra > kMaxStringLength - length)
        detail::RaiseArgumentOutOfRange("requiredLength", "Capacity exceeds maximum capacity.");
    const std::size_t needed = length + extra;
    const std::size_t capacity = Capacity(self);
    if (needed <= capacity)
        return;
    std::size_t grown = capacity < kMaxStringLength / 2 ? capacity * 2 : kMaxStringLength;
    if (grown < needed)
        grown = needed;
    Array* chars = NewChars(grown);
    if (length > 0)
        std::memcpy(ArrayElementAddress(chars, 0), Units(self), length * sizeof(char16_t));
    self->m_ChunkChars = chars;
}

void CheckIndex(std::int32_t index, std::int32_t limit, const char* name)
{
    if (index < 0 || index > limit)
        detail::RaiseArgumentOutOfRange(name,
                                        "Index was out of range. Must be non-negative and less than the "
                                        "size of the collection.");
}

StringBuilder* AppendAscii(StringBuilder* self, String* text)
{
    self->Append(text);
    return self;
}
} // namespace

StringBuilder* StringBuilderNew(std::int32_t capacity)
{
    if (capacity < 0)
        detail::RaiseArgumentOutOfRange("capacity", "'capacity' must be greater than zero.");
    auto* self = static_cast<StringBuilder*>(ObjectNew(StringBuilder::ManagedClass()));
    if (self == nullptr)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    self->m_ChunkChars = NewChars(static_cast<std::size_t>(capacity));
    return self;
}

void StringBuilder::Construct()
{
    m_ChunkChars = NewChars(kDefaultStringBuilderCapacity);
    m_Length = 0;
}

void StringBuilder::AppendUnits(const char16_t* units, std::size_t count)
{
    if (count == 0)
        return;
    Reserve(this, count);
    std::memcpy(Units(this) + m_Length, units, count * sizeof(char16_t));
    m_Length += static_cast<std::int32_t>(count);
}

StringBuilder* StringBuilder::Append(String* text)
{
    AppendUnits(StringChars(text), static_cast<std::size_t>(StringLength(text)));
    return this;
}

StringBuilder* StringBuilder::AppendChar(char16_t c)
{
    AppendUnits(&c, 1);
    return this;
}

StringBuilder* StringBuilder::AppendRepeated(char16_t c, std::int32_t repeatCount)
{
    if (repeatCount < 0)
        detail::RaiseArgumentOutOfRange("repeatCount", "Count cannot be less than zero.");
    Reserve(this, static_cast<std::size_t>(repeatCount));
    char16_t* units = Units(this);
    for (std::int32_t i = 0; i < repeatCount; ++i)
        units[m_Length + i] = c;
    m_Length += repeatCount;
    return this;
}

StringBuilder* StringBuilder::AppendInt32(std::int32_t value)
{
    return AppendAscii(this, Int32ToString(value));
}

StringBuilder* StringBuilder::AppendInt64(std::int64_t value)
{
    return AppendAscii(this, Int64ToString(value));
}

StringBuilder* StringBuilder::AppendSingle(float value)
{
    return AppendAscii(this, SingleToString(value));
}

StringBuilder* StringBuilder::AppendDouble(double value)
{
    return AppendAscii(this, DoubleToString(value));
}

StringBuilder* StringBuilder::AppendObject(Object* value)
{
    std::u16string text;
    AppendObjectText(text, value, std::u16string());
    AppendUnits(text.data(), text.size());
    return this;
}

StringBuilder* StringBuilder::AppendLine(String* text)
{
    Append(text);
    return AppendChar(u'\n');
}

StringBuilder* StringBuilder::AppendFormat(String* format, Array* arguments)
{
    return Append(StringFormat(format, arguments));
}

StringBuilder* StringBuilder::Insert(std::int32_t index, String* text)
{
    CheckIndex(index, m_Length, "index");
    const std::size_t count = static_cast<std::size_t>(StringLength(text));
    if (count == 0)
        return this;
    Reserve(this, count);
    char16_t* units = Units(this);
    std::memmove(units + index + count, units + index, static_cast<std::size_t>(m_Length - index) * 2);
    std::memcpy(units + index, StringChars(text), count * sizeof(char16_t));
    m_Length += static_cast<std::int32_t>(count);
    return this;
}

StringBuilder* StringBuilder::Remove(std::int32_t startIndex, std::int32_t length)
{
    if (length < 0)
        detail::RaiseArgumentOutOfRange("length", "Length cannot be less than zero.");
    if (startIndex < 0)
        detail::RaiseArgumentOutOfRange("startIndex", "StartIndex cannot be less than zero.");
    if (length > m_Length - startIndex)
        detail::RaiseArgumentOutOfRange("index",
                                        "Index was out of range. Must be non-negative and less than the "
                                        "size of the collection.");
    char16_t* units = Units(this);
    std::memmove(units + startIndex, units + startIndex + length,
                 static_cast<std::size_t>(m_Length - startIndex - length) * 2);
    m_Length -= length;
    return this;
}

StringBuilder* StringBuilder::Replace(String* oldValue, String* newValue)
{
    if (oldValue == nullptr)
        RaiseArgumentNull("oldValue");
    const std::size_t oldCount = static_cast<std::size_t>(StringLength(oldValue));
    if (oldCount == 0)
        detail::RaiseArgumentOutOfRange("oldValue", "String cannot be of zero length.");
    const std::u16string_view current(Units(this), static_cast<std::size_t>(m_Length));
    const std::u16string_view from(StringChars(oldValue), oldCount);
    const std::u16string_view to(StringChars(newValue), static_cast<std::size_t>(StringLength(newValue)));
    std::u16string result;
    std::size_t pos = 0;
    for (std::size_t found; (found = current.find(from, pos)) != std::u16string_view::npos;
         pos = found + oldCount)
    {
        result.append(current.substr(pos, found - pos));
        result.append(to);
    }
    result.append(current.substr(pos));
    m_Length = 0;
    AppendUnits(result.data(), result.size());
    return this;
}

StringBuilder* StringBuilder::Clear()
{
    m_Length = 0;
    return this;
}

String* StringBuilder::ToString()
{
    return detail::StringOrRaise(Units(this), static_cast<std::size_t>(m_Length));
}

void StringBuilder::SetLength(std::int32_t length)
{
    if (length < 0)
        detail::RaiseArgumentOutOfRange("value", "Length cannot be less than zero.");
    if (length > m_Length)
    {
        const std::int32_t grow = length - m_Length;
        Reserve(this, static_cast<std::size_t>(grow));
        std::memset(Units(this) + m_Length, 0, static_cast<std::size_t>(grow) * sizeof(char16_t));
    }
    m_Length = length;
}

std::int32_t StringBuilder::GetCapacity()
{
    return static_cast<std::int32_t>(Capacity(this));
}

char16_t StringBuilder::GetChar(std::int32_t index)
{
    if (index < 0 || index >= m_Length)
        Raise(ExceptionNew(IndexOutOfRangeException::ManagedClass(), nullptr));
    return Units(this)[index];
}

void StringBuilder::SetChar(std::int32_t index, char16_t c)
{
    if (index < 0 || index >= m_Length)
        detail::RaiseArgumentOutOfRange("index",
                                        "Index was out of range. Must be non-negative and less than the "
                                        "size of the collection.");
    Units(this)[index] = c;
}
} // namespace scripting
