// Composite formatting and the text of objects.

#include "ClassLibraryInternal.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StringFormat.h"

#include <cstring>
#include <string_view>

namespace scripting
{
namespace
{
[[noreturn]] void RaiseFormat(const char* message)
{
    Raise(ExceptionNew(FormatException::ManagedClass(), message));
}

void AppendAscii(std::u16string& out, const std::string& text)
{
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

std::string AsciiFormat(const std::u16string& format)
{
    std::string text;
    for (char16_t c : format)
    {
        if (c >= 0x80)
            RaiseFormat(kBadFormatSpecifierMessage);
        text.push_back(static_cast<char>(c));
    }
    return text;
}

template <class T>
T Read(Object* box)
{
    T value;
    std::memcpy(&value, ObjectUnbox(box), sizeof(value));
    return value;
}

// Integers of every width, signed or not, as 64-bit values; false for other classes.
bool ReadInteger(Object* box, ClassRecord* klass, std::int64_t& value, int& bits, bool& isUnsigned)
{
    isUnsigned = false;
    if (klass == SByteClass())
        value = Read<std::int8_t>(box), bits = 8;
    else if (klass == Int16Class())
        value = Read<std::int16_t>(box), bits = 16;
    else if (klass == Int32Class())
        value = Read<std::int32_t>(box), bits = 32;
    else if (klass == Int64Class())
        value = Read<std::int64_t>(box), bits = 64;
    else if (klass == ByteClass())
        value = Read<std::uint8_t>(box), bits = 8, isUnsigned = true;
    else if (klass == UInt16Class())
        value = Read<std::uint16_t>(box), bits = 16, isUnsigned = true;
    else if (klass == UInt32Class())
        value = Read<std::uint32_t>(box), bits = 32, isUnsigned = true;
    else if (klass == UInt64Class())
        value = static_cast<std::int64_t>(Read<std::uint64_t>(box)), bits = 64, isUnsigned = true;
    else
        return false;
    return true;
}

// An enum value: the name of its constant, else the number.
bool AppendEnum(std::u16string& out, Object* box, ClassRecord* klass)
{
    std::int64_t value = 0;
    switch (ClassArrayElementSize(klass))
    {
        case 1:
            value = Read<std::int8_t>(box);
            break;
        case 2:
            value = Read<std::int16_t>(box);
            break;
        case 4:
            value = Read<std::int32_t>(box);
            break;
        case 8:
            value = Read<std::int64_t>(box);
            break;
        default:
            return false;
    }
    for (std::size_t i = 0; i < ClassGetFieldCount(klass); ++i)
    {
        FieldRecord* field = ClassGetField(klass, i);
        if ((field->m_Flags & kFieldLiteral) != 0 && field->m_LiteralValue == value)
        {
            AppendAscii(out, field->m_Name);
            return true;
        }
    }
    AppendAscii(out, std::to_string(value));
    return true;
}

bool AppendPrimitive(std::u16string& out, Object* object, ClassRecord* klass, const std::u16string& format)
{
    std::string text;
    std::int64_t integer = 0;
    int bits = 0;
    bool isUnsigned = false;
    if (ReadInteger(object, klass, integer, bits, isUnsigned))
    {
        const std::string spec = AsciiFormat(format);
        const bool ok = isUnsigned ? FormatUnsigned(static_cast<std::uint64_t>(integer), spec, text)
                                   : FormatInteger(integer, bits, spec, text);
        if (!ok)
            RaiseFormat(kBadFormatSpecifierMessage);
    }
    else if (klass == SingleClass() || klass == DoubleClass())
    {
        const std::string spec = AsciiFormat(format);
        const bool ok = klass == SingleClass() ? FormatSingle(Read<float>(object), spec, text)
                                               : FormatDouble(Read<double>(object), spec, text);
        if (!ok)
            RaiseFormat(kBadFormatSpecifierMessage);
    }
    else if (klass == BooleanClass())
        text = Read<unsigned char>(object) != 0 ? "True" : "False";
    else if (klass == CharClass())
    {
        out.push_back(Read<char16_t>(object));
        return true;
    }
    else if (ClassIsEnum(klass))
        return AppendEnum(out, object, klass);
    else
        return false;
    AppendAscii(out, text);
    return true;
}

// The class's own ToString override (not System.Object's), or null.
MethodRecord* ToStringOverride(ClassRecord* klass)
{
    for (ClassRecord* current = klass; current != nullptr && current != ObjectClass();
         current = ClassGetParent(current))
    {
        MethodRecord* method =
            ClassFindMethod(current, "ToString", 0, kFindInstanceOnly | kFindThisClassOnly);
        if (method != nullptr && method->m_Invoker != nullptr && MethodGetReturnType(method) != nullptr &&
            TypeGetClass(MethodGetReturnType(method)) == StringClass())
            return method;
    }
    return nullptr;
}

std::size_t ReadNumber(std::u16string_view text, std::size_t& pos)
{
    std::size_t value = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9')
    {
        value = value * 10 + static_cast<std::size_t>(text[pos++] - u'0');
        if (value >= kMaxFormatItemValue)
            RaiseFormat(kBadFormatMessage);
    }
    return value;
}

void SkipSpaces(std::u16string_view text, std::size_t& pos)
{
    while (pos < text.size() && text[pos] == u' ')
        ++pos;
}

// Reads one item after its "{"; leaves pos after the closing "}".
void AppendItem(std::u16string& out, std::u16string_view text, std::size_t& pos, Object* const* arguments,
                std::size_t count)
{
    if (pos >= text.size() || text[pos] < u'0' || text[pos] > u'9')
        RaiseFormat(kBadFormatMessage);
    const std::size_t index = ReadNumber(text, pos);
    SkipSpaces(text, pos);
    bool leftAlign = false;
    std::size_t width = 0;
    if (pos < text.size() && text[pos] == u',')
    {
        ++pos;
        SkipSpaces(text, pos);
        if (pos < text.size() && text[pos] == u'-')
        {
            leftAlign = true;
            ++pos;
        }
        if (pos >= text.size() || text[pos] < u'0' || text[pos] > u'9')
            RaiseFormat(kBadFormatMessage);
        width = ReadNumber(text, pos);
        SkipSpaces(text, pos);
    }
    std::u16string format;
    if (pos < text.size() && text[pos] == u':')
    {
        for (++pos;; ++pos)
        {
            if (pos >= text.size())
                RaiseFormat(kBadFormatMessage);
            const char16_t c = text[pos];
            if (c == u'}' || c == u'{')
            {
                if (pos + 1 < text.size() && text[pos + 1] == c)
                {
                    format.push_back(c);
                    ++pos;
                    continue;
                }
                if (c == u'{')
                    RaiseFormat(kBadFormatMessage);
                break;
            }
            format.push_back(c);
        }
    }
    if (pos >= text.size() || text[pos] != u'}')
        RaiseFormat(kBadFormatMessage);
    ++pos;
    if (index >= count)
        RaiseFormat(kFormatIndexMessage);
    std::u16string item;
    AppendObjectText(item, arguments[index], format);
    if (item.size() < width && !leftAlign)
        out.append(width - item.size(), u' ');
    out += item;
    if (item.size() < width && leftAlign)
        out.append(width - item.size(), u' ');
}
} // namespace

void AppendObjectText(std::u16string& out, Object* object, const std::u16string& format)
{
    if (object == nullptr)
        return;
    ClassRecord* klass = ObjectGetClass(object);
    if (klass == StringClass())
    {
        const auto* string = static_cast<String*>(object);
        out.append(StringChars(string), static_cast<std::size_t>(StringLength(string)));
        return;
    }
    if (ClassIsValueType(klass) && AppendPrimitive(out, object, klass, format))
        return;
    if (MethodRecord* method = ToStringOverride(klass))
    {
        auto* text = static_cast<String*>(RuntimeInvoke(method, object, nullptr, 0, nullptr));
        out.append(StringChars(text), static_cast<std::size_t>(StringLength(text)));
        return;
    }
    char* name = TypeGetName(ClassGetType(klass));
    if (name != nullptr)
        for (const char* c = name; *c != '\0'; ++c)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    RuntimeFree(name);
}

String* ObjectToString(Object* object, const std::u16string& format)
{
    if (object != nullptr && ObjectGetClass(object) == StringClass())
        return static_cast<String*>(object);
    std::u16string text;
    AppendObjectText(text, object, format);
    return detail::StringOrRaise(text.data(), text.size());
}

void AppendComposite(std::u16string& out, const String* format, Object* const* arguments, std::size_t count)
{
    if (format == nullptr)
        RaiseArgumentNull("format");
    const std::u16string_view text(StringChars(format), static_cast<std::size_t>(StringLength(format)));
    std::size_t pos = 0;
    while (pos < text.size())
    {
        const char16_t c = text[pos++];
        if (c == u'}')
        {
            if (pos < text.size() && text[pos] == u'}')
            {
                out.push_back(u'}');
                ++pos;
                continue;
            }
            RaiseFormat(kBadFormatMessage);
        }
        if (c == u'{')
        {
            if (pos < text.size() && text[pos] == u'{')
            {
                out.push_back(u'{');
                ++pos;
                continue;
            }
            AppendItem(out, text, pos, arguments, count);
            continue;
        }
        out.push_back(c);
    }
}

String* StringFormat(String* format, Array* arguments)
{
    std::size_t count = 0;
    Object* const* items = nullptr;
    if (arguments != nullptr)
    {
        ClassRecord* element = ClassGetElementClass(ObjectGetClass(arguments));
        if (ClassGetRank(ObjectGetClass(arguments)) != 1 || element == nullptr || ClassIsValueType(element))
            Raise(ExceptionNewArgument("The arguments must be an array of objects.", "args"));
        count = ArrayLength(arguments);
        items = static_cast<Object* const*>(ArrayElementAddress(arguments, 0));
    }
    std::u16string out;
    AppendComposite(out, format, items, count);
    return detail::StringOrRaise(out.data(), out.size());
}

String* StringFormat(String* format, std::initializer_list<Object*> arguments)
{
    std::u16string out;
    AppendComposite(out, format, arguments.begin(), arguments.size());
    return detail::StringOrRaise(out.data(), out.size());
}
} // namespace scripting
