/*
 * Converts key bindings between records, stored text and display text, and looks them up by key
 * and mask. Reading splits a list at the record separator and gives each part to the parsing
 * constructor, which splits it again at the field separator. Writing goes the other way through
 * ToStoredText, which first cleans the names so that they contain neither separator. The two
 * directions must therefore agree on separators and field order.
 */
#include "Managed/ZuvEvovado/Settings/KeyBinding.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/ManagedString.h"

namespace ZuvEvovado
{
namespace
{
// Yields one part more than there are separators, so "a--b" gives "a", "" and "b", and empty text
// gives one empty part. The parts are views into the text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the last character so that the final part, which no separator closes, is
    // added too.
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == separator)
        {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

bool IsSpace(char c)
{
    // The cast matters because isspace is undefined for negative values, which a signed char gives
    // for non-ASCII bytes.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A decimal 32-bit number with an optional sign and surrounding white space.
bool TryParseInt32(std::string_view text, std::int32_t& value)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    // from_chars does not accept a leading plus, so it is removed by hand.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return false;
    std::int64_t wide = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), wide);
    // Parsing into 64 bits lets 2147483648 be read and then refused by range. The end check
    // refuses trailing text such as "12x". On each failure, value is left untouched.
    if (error != std::errc() || end != text.data() + text.size() ||
        wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(wide);
    return true;
}

// "A-B*C" becomes "A~BC". A dash left in a name would shift the later fields by one, and a star
// would cut the record in two.
std::string Cleaned(const std::string& name)
{
    std::string out;
    for (const char c : name)
    {
        if (c == kKeyBindingFieldSeparator)
            out += kKeyBindingDashReplacement;
        else if (c != kKeyBindingRecordSeparator)
            out += c;
    }
    return out;
}

void Warn(const std::string& message)
{
    RazezAraruz::Debug::LogWarning(
        reinterpret_cast<scripting::Object*>(scripting::StringNew(message.c_str())));
}
} // namespace

KeyBinding::KeyBinding(std::string_view stored)
{
    const std::vector<std::string_view> parts = Split(stored, kKeyBindingFieldSeparator);
    // Split returns at least one part, so this index is valid even for empty text.
    action = std::string(parts[0]);
    if (parts.size() < 2)
    {
        // Fields are taken from the left, and each early return keeps those already read, so
        // "Grow-Adds" keeps both names and leaves key and modifiers at 0. Parts after the fourth
        // are ignored.
        Warn(kKeyBindingParseWarning + std::string(stored));
        return;
    }
    description = std::string(parts[1]);
    if (parts.size() < 3)
    {
        Warn(kKeyBindingParseWarning + std::string(stored));
        return;
    }
    std::int32_t parsed = 0;
    if (TryParseInt32(parts[2], parsed))
        key = parsed;
    if (parts.size() < 4)
    {
        Warn(kKeyBindingParseWarning + std::string(stored));
        return;
    }
    if (TryParseInt32(parts[3], parsed))
        modifiers = parsed;
}

std::string KeyBinding::ToStoredText()
{
    action = Cleaned(action);
    description = Cleaned(description);
    return action + kKeyBindingFieldSeparator + description + kKeyBindingFieldSeparator +
           std::to_string(key) + kKeyBindingFieldSeparator + std::to_string(modifiers);
}

std::string KeyBinding::KeyName(std::int32_t keyCode)
{
    // Letter codes are the lower-case ones: 103 - 97 + 65 = 71, which is 'G'. Digits keep their
    // own character, so 50 gives "Alpha2".
    if (keyCode >= 'a' && keyCode <= 'z')
        return std::string(1, static_cast<char>(keyCode - 'a' + 'A'));
    if (keyCode >= '0' && keyCode <= '9')
        return "Alpha" + std::string(1, static_cast<char>(keyCode));
    switch (keyCode)
    {
        case 0:
            return "None";
        case 8:
            return "Backspace";
        case 9:
            return "Tab";
        case 13:
            return "Return";
        case 27:
            return "Escape";
        case 32:
            return "Space";
        case 127:
            return "Delete";
        default:
            return std::to_string(keyCode);
    }
}

std::string KeyBinding::ToDisplayText() const
{
    static constexpr struct
    {
        std::int32_t bit;
        const char* name;
    } kModifierNames[] = {{1, "Shift"},    {2, "Control"},   {4, "Alt"},      {8, "Command"},
                          {16, "Numeric"}, {32, "CapsLock"}, {64, "Function"}};
    std::string text = action + ": " + KeyName(key);
    // Names follow the table's order, so a mask of 5 adds " + Shift + Alt". A bit outside the
    // table shows only in the number at the end.
    for (const auto& m : kModifierNames)
        if ((modifiers & m.bit) != 0)
            text += std::string(" + ") + m.name;
    return text + " (" + std::to_string(modifiers) + ")";
}

std::int32_t KeyBinding::FindKeyBinding(std::span<const KeyBinding> records, std::int32_t keyCode,
                                        std::int32_t modifierMask)
{
    // Both key and mask must be equal, so extra modifiers prevent a match. When several records
    // match, the earliest one wins.
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].Matches(keyCode, modifierMask))
            return static_cast<std::int32_t>(i);
    return -1;
}

std::vector<KeyBinding> KeyBinding::BuiltInKeyBindings()
{
    return {
        {"Clear Selection", "Clears the face, edge and vertex selection.", 27, 0},
        {"Grow Selection", "Adds the elements next to the selection.", 103, 0},
        {"Toggle Handles", "Shows or hides the element handles.", 104, 0},
        {"Texture Mode", "Edits the faces' texture coordinates.", 116, 0},
        {"Object Mode", "Edits whole objects.", 111, 0},
        {"Vertex Colors", "Opens the vertex colour palette.", 99, 0},
        {"Merge Vertices", "Joins the selected vertices into one.", 109, 0},
        {"Bridge Edges", "Joins two selected edges with a face.", 98, 0},
        {"Pick Face", "Selects the face under the pointer.", 112, 0},
        {"Join Faces", "Joins the selected faces into one.", 106, 8},
        {"Delete Faces", "Removes the selected faces.", 8, 64},
        {"Hide Selection", "Hides the selected faces.", 104, 0},
        {"Select Loop", "Selects the edge loop through the selection.", 106, 0},
        {"Select Ring", "Selects the edge ring through the selection.", 107, 0},
    };
}

std::vector<KeyBinding> KeyBinding::ParseKeyBindings(std::string_view text)
{
    // The shortest text with all four fields, "--0-0", is already longer than this, so no complete
    // record is taken for an empty setting.
    if (text.size() <= 2)
        return BuiltInKeyBindings();
    std::vector<KeyBinding> records;
    for (const std::string_view part : Split(text, kKeyBindingRecordSeparator))
        records.emplace_back(part);
    return records;
}

std::string KeyBinding::KeyBindingsToText(std::span<KeyBinding> records)
{
    std::string text;
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        text += records[i].ToStoredText();
        // A separator goes between records only; one at the end would read back as an extra, empty
        // record. An empty span gives empty text, which ParseKeyBindings answers with the built-in
        // list.
        if (i + 1 < records.size())
            text += kKeyBindingRecordSeparator;
    }
    return text;
}
} // namespace ZuvEvovado
