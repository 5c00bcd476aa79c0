/*
 * Maps text ids to the strings of one language and fills values into them. Load copies one
 * language column into a map by key; Get looks up an id's name there and falls back to the name in
 * lower case; Format passes what Get finds to FormatComposite. Load errors go through Fail to the
 * sink the table was built with.
 */
#include "Game/Console/ConsoleStringTable.h"

#include <memory>
#include <vector>

#include "Game/Console/CommandSignature.h"
#include "Game/TextData/TextTable.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace Game
{
namespace
{
void LogToGame(const std::string& message)
{
    RazezAraruz::Debug::LogError(scripting::StringNew(message.c_str()));
}

// Lowers ASCII letters only, whatever the locale: LineTooLong becomes linetoolong.
std::u16string LowerKey(const char* name)
{
    std::u16string key;
    for (const char* c = name; *c != '\0'; ++c)
        key.push_back(static_cast<char16_t>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c));
    return key;
}
} // namespace

ConsoleStringTable::ConsoleStringTable() : m_Errors(&LogToGame) {}

void ConsoleStringTable::Fail(const std::string& message) const
{
    // An empty sink is allowed and drops the message.
    if (m_Errors)
        m_Errors("Console string table: " + message);
}

bool ConsoleStringTable::Load(std::u16string_view language, std::u16string_view tableText)
{
    std::unique_ptr<TextTable> table;
    try
    {
        table = TableParser::ParseText(tableText);
    }
    catch (const std::exception& error)
    {
        Fail(std::string("the table does not read: ") + error.what());
        return false;
    }
    if (table == nullptr)
        return true;
    // Both columns are looked up before the first row is stored, so a table that lacks one leaves
    // earlier texts untouched.
    const std::int32_t keyColumn = table->Header().TableRowIndexOf(kKeyColumn);
    const std::int32_t languageColumn = table->Header().TableRowIndexOf(language);
    if (keyColumn < 0 || languageColumn < 0)
    {
        Fail("the table has no '" + ToUtf8(keyColumn < 0 ? kKeyColumn : language) +
             "' column; nothing was loaded");
        return false;
    }
    for (std::int32_t i = 0; i < table->RowCount(); ++i)
    {
        const TableRow& row = table->GetRow(i);
        // Assignment replaces: the last row with a repeated key wins, within one table and across
        // loads.
        m_Texts[row[keyColumn]] = row[languageColumn];
    }
    return true;
}

std::u16string ConsoleStringTable::Get(ConsoleText id) const
{
    const char* name = EnumName(id);
    // An id outside the enumeration has no name and is shown by its number, 99 as "text 99".
    if (name == nullptr)
        return u"text " + ToText(static_cast<long long>(id));
    const std::u16string key = FromUtf8(name);
    const auto found = m_Texts.find(key);
    return found != m_Texts.end() ? found->second : LowerKey(name);
}

std::u16string ConsoleStringTable::Format(ConsoleText id,
                                          std::initializer_list<std::u16string_view> values) const
{
    return FormatComposite(Get(id), values);
}

// Scans once from left to right and does not rescan inserted values, so braces inside a value stay
// as they are. With the value x, {{{0}}} gives {x}: a doubled brace, the placeholder, a doubled
// brace.
std::u16string FormatComposite(std::u16string_view format, std::initializer_list<std::u16string_view> values)
{
    const std::vector<std::u16string_view> args(values);
    std::u16string out;
    out.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        const char16_t c = format[i];
        if ((c == u'{' || c == u'}') && i + 1 < format.size() && format[i + 1] == c)
        {
            out.push_back(c);
            ++i;
            continue;
        }
        if (c == u'{')
        {
            std::size_t end = i + 1;
            std::size_t index = 0;
            // At most six digits are read, so index stays below 1000000 and cannot overflow. With
            // a seventh digit, end does not stand on the closing brace and the placeholder is kept
            // as written.
            while (end < format.size() && format[end] >= u'0' && format[end] <= u'9' && end - i <= 6)
                index = index * 10 + (format[end++] - u'0');
            if (end > i + 1 && end < format.size() && format[end] == u'}' && index < args.size())
            {
                out.append(args[index]);
                // The loop's ++i then steps past the closing brace.
                i = end;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

std::u16string ToText(long long value)
{
    return FromUtf8(std::to_string(value));
}
std::u16string ConsoleStringTable::EnumValueText(scripting::Object* value)
{
    // Checked first, as the class is read from the object itself.
    if (value == nullptr)
        scripting::RaiseArgumentNull("value");
    scripting::ClassRecord* klass = value->m_Class;
    if (!scripting::ClassIsEnum(klass))
    {
        const std::string message =
            std::string("the value of type ") + scripting::ClassGetName(klass) + " is no enumeration member";
        scripting::RaiseByName(scripting::CorlibImage(), "System", "NotSupportedException", message.c_str());
    }
    return FromUtf8(scripting::ClassGetName(klass)) + u"." + EnumMemberText(klass, EnumBoxedValue(value));
}
} // namespace Game
