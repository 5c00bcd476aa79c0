#pragma once
// Every text the console shows, by id (ConsoleText), for one language. The table is comma-separated
// text (TextTable) whose header names the key column ("Key") and one column per language; a load
// may add to and replace what an earlier one loaded. A text that no load supplied is its key in
// lower case, so a missing text is visible and never fails.
//
// Texts are composite formats: {0} takes the first value, {1} the second; {{ and }} are braces. A
// placeholder without a value, or one that does not close, is kept as written.
//
// Threads: main thread only.

#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>

#include "Game/Console/ConsoleText.h"
#include "Game/TextData/TextTokenizer.h"

namespace scripting
{
struct Object;
}

namespace Game
{
class ConsoleStringTable
{
public:
    static constexpr std::u16string_view kKeyColumn = u"Key";
    // Where load errors go; by default the game's error log (Debug.LogError).
    using ErrorSink = std::function<void(const std::string& message)>;

    ConsoleStringTable();
    explicit ConsoleStringTable(ErrorSink errors) : m_Errors(std::move(errors)) {}

    // Reads the table and takes the language's column. A text without tokens loads nothing and
    // succeeds; a table that does not read, or lacks the key or the language column, logs one error,
    // loads nothing and answers false.
    bool Load(std::u16string_view language, std::u16string_view tableText);
    // The stored text, or the key in lower case.
    std::u16string Get(ConsoleText id) const;
    std::u16string Format(ConsoleText id, std::initializer_list<std::u16string_view> values) const;
    // "<enumeration type>.<member>" for a boxed enumeration value (the member's number when no member
    // has it). A value of another type raises NotSupportedException, null ArgumentNullException.
    static std::u16string EnumValueText(scripting::Object* value);
    // The loaded texts by key.
    const std::unordered_map<std::u16string, std::u16string>& Texts() const { return m_Texts; }

private:
    void Fail(const std::string& message) const;

    ErrorSink m_Errors;
    std::unordered_map<std::u16string, std::u16string> m_Texts;
};

// Composite formatting over texts: {n} is the n-th value.
std::u16string FormatComposite(std::u16string_view format, std::initializer_list<std::u16string_view> values);
std::u16string ToText(long long value);
} // namespace Game
