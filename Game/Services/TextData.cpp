#include "Game/Services/TextData.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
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

// The entries in stored order, or ordered by the key (stable; ordinal) when sorted.
template <class Entry, class Key>
std::vector<Entry> Ordered(scripting::List<Entry>* entries, bool sorted, Key key)
{
    std::vector<Entry> out;
    if (entries != nullptr)
        out.assign(entries->Data(), entries->Data() + entries->GetCount());
    if (sorted)
        std::stable_sort(out.begin(), out.end(),
                         [&](const Entry& a, const Entry& b) { return View(key(a)) < View(key(b)); });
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

SCRIPTING_VALUE_TYPE(Game::TextListEntry, Game::kGameNamespace, "TextListEntry", Game::kGameImageName)
{
    SCRIPTING_FIELD(name);
    SCRIPTING_FIELD(detail);
}

SCRIPTING_VALUE_TYPE(Game::TextLineEntry, Game::kGameNamespace, "TextLineEntry", Game::kGameImageName)
{
    SCRIPTING_FIELD(text);
}

SCRIPTING_VALUE_TYPE(Game::IntPair, Game::kGameNamespace, "IntPair", Game::kGameImageName)
{
    SCRIPTING_FIELD(x);
    SCRIPTING_FIELD(y);
    SCRIPTING_METHOD(Parse);
    SCRIPTING_METHOD(ToString, scripting::kMethodPublic | scripting::kMethodVirtual);
}

SCRIPTING_CLASS(Game::TextSection, Game::kGameNamespace, "TextSection", Game::kGameImageName)
{
    using Game::TextSection;
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    SCRIPTING_OVERRIDE(Game::TextSectionVirtuals, GetText, GetTextBody);
}

SCRIPTING_CLASS(Game::TextListBuilder, Game::kGameNamespace, "TextListBuilder", Game::kGameImageName)
{
    using Game::TextListBuilder;
    Game::SerializedField<SCRIPTING_MEMBER_POINTER(m_Entries)>(builder, "entries");
    Game::SerializedField<SCRIPTING_MEMBER_POINTER(m_Sorted)>(builder, "sorted");
    SCRIPTING_OVERRIDE(Game::TextSectionVirtuals, GetText, GetTextBody);
}

SCRIPTING_CLASS(Game::TextLines, Game::kGameNamespace, "TextLines", Game::kGameImageName)
{
    using Game::TextLines;
    Game::SerializedField<SCRIPTING_MEMBER_POINTER(m_Entries)>(builder, "entries");
    Game::SerializedField<SCRIPTING_MEMBER_POINTER(m_Sorted)>(builder, "sorted");
    SCRIPTING_OVERRIDE(Game::TextSectionVirtuals, GetText, GetTextBody);
}

SCRIPTING_CLASS(Game::TextData, Game::kGameNamespace, "TextData", Game::kGameImageName)
{
    using Game::TextData;
    Game::SerializedField<SCRIPTING_MEMBER_POINTER(m_Section1)>(builder, "section1");
    Game::SerializedField<SCRIPTING_MEMBER_POINTER(m_Section2)>(builder, "section2");
    Game::SerializedField<SCRIPTING_MEMBER_POINTER(m_Section3)>(builder, "section3");
    Game::SerializedField<SCRIPTING_MEMBER_POINTER(m_Section4)>(builder, "section4");
    Game::SerializedField<SCRIPTING_MEMBER_POINTER(m_Section5)>(builder, "section5");
    Game::SerializedField<SCRIPTING_MEMBER_POINTER(m_Section6)>(builder, "section6");
    Game::SerializedField<SCRIPTING_MEMBER_POINTER(m_Section7)>(builder, "section7");
    Game::SerializedField<SCRIPTING_MEMBER_POINTER(m_Section8)>(builder, "section8");
    Game::SerializedField<SCRIPTING_MEMBER_POINTER(m_Section9)>(builder, "section9");
    SCRIPTING_METHOD(GetText);
}
