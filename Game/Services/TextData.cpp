#include "Game/Services/TextData.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StringBuilder.h"
#include "ScriptingRuntime/StringFormat.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Game
{
namespace
{
std::u16string_view View(const scripting::String* text)
{
    return text != nullptr ? std::u16string_view(scripting::StringChars(text),
                                                 static_cast<std::size_t>(scripting::StringLength(text)))
                           : std::u16string_view();
}

// ---- The default string order ----
//
// The order the class library's default string comparison gives Latin text under the culture the
// game runs in, in three levels: first the characters' kinds and base letters (punctuation, spaces
// and symbols before digits before letters; letters without their case or accents; other scripts
// after, by code unit), then accents (the plain letter first), then case (lower case first). Texts
// equal on all three are put in code-unit order, so the order is total.

// Base letters of U+00C0 to U+017F ('\0': not a letter, ordered as a symbol).
constexpr char kLatinBases[] =
    "AAAAAAACEEEEIIIIDNOOOOO\0OUUUUYTs" // U+00C0 .. U+00DF
    "aaaaaaaceeeeiiiidnooooo\0ouuuuyty" // U+00E0 .. U+00FF
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkk"
    "LlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs"; // U+0100 .. U+017F
static_assert(sizeof(kLatinBases) - 1 == 0x180 - 0xC0);

struct Weights
{
    std::uint32_t primary;   // kind << 16 | value
    std::uint16_t secondary; // 0 for a plain letter, else the accented letter's code unit
    std::uint16_t tertiary;  // 0 lower case (and what has no case), 1 upper case
};

Weights WeightsOf(char16_t unit)
{
    enum : std::uint32_t
    {
        kSymbol = 0,
        kDigit = 1,
        kLetter = 2,
        kOther = 3,
    };
    auto letter = [](char base, std::uint16_t accent)
    {
        const bool upper = base >= 'A' && base <= 'Z';
        const auto lower = static_cast<std::uint32_t>(upper ? base - 'A' + 'a' : base);
        return Weights{kLetter << 16 | lower, accent, static_cast<std::uint16_t>(upper ? 1 : 0)};
    };
    if (unit < 0x80)
    {
        if (unit >= '0' && unit <= '9')
            return {kDigit << 16 | unit, 0, 0};
        if ((unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z'))
            return letter(static_cast<char>(unit), 0);
        return {kSymbol << 16 | unit, 0, 0};
    }
    if (unit >= 0xC0 && unit < 0x180 && kLatinBases[unit - 0xC0] != '\0')
        return letter(kLatinBases[unit - 0xC0], unit);
    if (unit < 0xC0)
        return {kSymbol << 16 | unit, 0, 0};
    return {kOther << 16 | unit, 0, 0};
}

// Whether a comes before b in the default order.
bool DefaultOrderLess(std::u16string_view a, std::u16string_view b)
{
    for (int level = 0; level < 3; ++level)
    {
        const std::size_t common = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < common; ++i)
        {
            const Weights wa = WeightsOf(a[i]);
            const Weights wb = WeightsOf(b[i]);
            const std::uint32_t x = level == 0 ? wa.primary : level == 1 ? wa.secondary : wa.tertiary;
            const std::uint32_t y = level == 0 ? wb.primary : level == 1 ? wb.secondary : wb.tertiary;
            if (x != y)
                return x < y;
        }
        if (a.size() != b.size())
            return a.size() < b.size();
    }
    return a < b;
}

// The entries in stored order, or ordered by the key (stable, in the default string order) when
// sorted.
template <class Entry, class Key>
std::vector<Entry> Ordered(scripting::List<Entry>* entries, bool sorted, Key key)
{
    std::vector<Entry> out;
    if (entries != nullptr)
        out.assign(entries->Data(), entries->Data() + entries->GetCount());
    if (sorted)
        std::stable_sort(out.begin(), out.end(),
                         [&](const Entry& a, const Entry& b)
                         { return DefaultOrderLess(View(key(a)), View(key(b))); });
    return out;
}

scripting::String* Text(const char* utf8)
{
    return scripting::StringNew(utf8);
}

[[noreturn]] void RaiseFormat(const char* message)
{
    scripting::Raise(scripting::ExceptionNew(scripting::FormatException::ManagedClass(), message));
}
} // namespace

scripting::String* TextSection::GetTextBody()
{
    return scripting::StringNew("");
}

scripting::String* TextListBuilder::GetTextBody()
{
    scripting::StringBuilder* out = scripting::StringBuilderNew();
    for (const TextListEntry& entry :
         Ordered(m_Entries, m_Sorted, [](const TextListEntry& e) { return e.name; }))
    {
        out->Append(Text(kEntryPrefix));
        out->Append(entry.name);
        if (scripting::StringLength(entry.detail) > 0)
            out->Append(scripting::StringFormat(Text(kDetailFormat),
                                                {Text(kDetailOpen), Text(kDetailSeparator),
                                                 Text(kDetailClose), entry.detail, Text(kDetailEnd)}));
        out->Append(Text(kEntryEnd));
        out->AppendLine(Text(""));
    }
    return out->ToString();
}

scripting::String* TextLines::GetTextBody()
{
    scripting::StringBuilder* out = scripting::StringBuilderNew();
    for (const TextLineEntry& entry :
         Ordered(m_Entries, m_Sorted, [](const TextLineEntry& e) { return e.text; }))
        out->AppendLine(entry.text);
    return out->ToString();
}

TextSection*& TextData::Section(std::int32_t index)
{
    TextSection** sections[kSectionCount] = {&m_Section1, &m_Section2, &m_Section3, &m_Section4, &m_Section5,
                                             &m_Section6, &m_Section7, &m_Section8, &m_Section9};
    return *sections[index];
}

scripting::String* TextData::GetText()
{
    scripting::StringBuilder* out = scripting::StringBuilderNew();
    for (std::int32_t i = 0; i < kSectionCount; ++i)
    {
        TextSection* section = Section(i);
        if (section == nullptr)
            scripting::RaiseNullReference();
        out->Append(section->GetText());
    }
    return out->ToString();
}

IntPair IntPair::Parse(scripting::String* text)
{
    if (text == nullptr)
        scripting::RaiseArgumentNull("text");
    const std::u16string_view all = View(text);
    const std::size_t comma = all.find(u',');
    if (comma == std::u16string_view::npos)
        RaiseFormat("IntPair: the text does not hold two integers separated by a comma.");
    const std::size_t next = all.find(u',', comma + 1);
    const std::u16string_view parts[2] = {
        all.substr(0, comma),
        all.substr(comma + 1, next == std::u16string_view::npos ? next : next - comma - 1)};
    std::int64_t values[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
    {
        switch (scripting::ParseInteger(parts[i], INT32_MIN, INT32_MAX, values[i]))
        {
            case scripting::NumberParseResult::kOk:
                break;
            case scripting::NumberParseResult::kOverflow:
                scripting::Raise(scripting::ExceptionNew(scripting::OverflowException::ManagedClass(),
                                                         "IntPair: a number is outside the 32-bit range."));
            default:
                RaiseFormat(scripting::kBadFormatMessage);
        }
    }
    return IntPair{static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1])};
}

scripting::String* IntPair::ToString()
{
    return scripting::StringFormat(Text(kFormat), {scripting::Int32ToString(x), scripting::Int32ToString(y)});
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE TextListEntry
#include "Game/Services/TextListEntry.members.inc"
} // namespace Game

SCRIPTING_VALUE_TYPE(Game::TextListEntry, Game::kGameNamespace, "TextListEntry", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/TextListEntry.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE TextLineEntry
#include "Game/Services/TextLineEntry.members.inc"
} // namespace Game

SCRIPTING_VALUE_TYPE(Game::TextLineEntry, Game::kGameNamespace, "TextLineEntry", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/TextLineEntry.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE IntPair
#include "Game/Services/IntPair.members.inc"
} // namespace Game

SCRIPTING_VALUE_TYPE(Game::IntPair, Game::kGameNamespace, "IntPair", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/IntPair.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE TextSection
#include "Game/Services/TextSection.members.inc"
#define SCRIPTING_MEMBERS_DEFINE TextListBuilder
#include "Game/Services/TextListBuilder.members.inc"
#define SCRIPTING_MEMBERS_DEFINE TextLines
#include "Game/Services/TextLines.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::TextSection, Game::kGameNamespace, "TextSection", Game::kGameImageName)
{
    using Game::TextSection;
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/TextSection.members.inc"
}

SCRIPTING_CLASS(Game::TextListBuilder, Game::kGameNamespace, "TextListBuilder", Game::kGameImageName)
{
    using Game::TextListBuilder;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/TextListBuilder.members.inc"
}

SCRIPTING_CLASS(Game::TextLines, Game::kGameNamespace, "TextLines", Game::kGameImageName)
{
    using Game::TextLines;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/TextLines.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE TextData
#include "Game/Services/TextData.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::TextData, Game::kGameNamespace, "TextData", Game::kGameImageName)
{
    using Game::TextData;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/TextData.members.inc"
}
