#pragma once
// The text pages' data (credits and notes): a TextData asset joins the texts of its nine sections in
// order; a TextListBuilder section lists names with optional details, a TextLines section plain
// lines, each optionally sorted (a sorted copy in the default string order: letters without regard
// to case or accents after digits and symbols; the stored order stays). IntPair is a pair of
// integers with a text form its text constructor reads back ("x,y").
//
// Sections are scriptable assets with one virtual member, GetText.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameAssembly.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Game
{
struct TextSection;

struct TextSectionVirtuals
{
    scripting::String* (*GetText)(TextSection*);
};

struct TextSection : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(TextSection, RazezAraruz::ScriptableObject)

    scripting::String* GetText() { return scripting::VirtualsOf<TextSectionVirtuals>(this).GetText(this); }
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/TextSection.members.inc"
};

struct TextListEntry
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/TextListEntry.members.inc"
};

struct TextLineEntry
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/TextLineEntry.members.inc"
};
} // namespace Game

SCRIPTING_DECLARE_VALUE_TYPE(Game::TextListEntry)
SCRIPTING_DECLARE_VALUE_TYPE(Game::TextLineEntry)

namespace Game
{
struct TextListBuilder : TextSection
{
    SCRIPTING_OBJECT(TextListBuilder, TextSection)

    static constexpr const char* kEntryPrefix = "<b>";
    // {0} {1} around the detail {2}, then {3} {4}.
    static constexpr const char* kDetailFormat = "{0}{1}{2}{3}{4}";
    static constexpr const char* kDetailOpen = "</b>";
    static constexpr const char* kDetailSeparator = " - ";
    static constexpr const char* kDetailClose = "<i>";
    static constexpr const char* kDetailEnd = "</i><b>";
    static constexpr const char* kEntryEnd = "</b>";

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/TextListBuilder.members.inc"
};

struct TextLines : TextSection
{
    SCRIPTING_OBJECT(TextLines, TextSection)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/TextLines.members.inc"
};

struct TextData : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(TextData, RazezAraruz::ScriptableObject)

    static constexpr std::int32_t kSectionCount = 9;
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/TextData.members.inc"

    // Section 1..9 (index 0..8).
    TextSection*& Section(std::int32_t index);
};

struct IntPair
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/IntPair.members.inc"

    static constexpr const char* kFormat = "{0},{1}";

    static IntPair Make(std::int32_t x, std::int32_t y)
    {
        return IntPair{x, y};
    }
};
} // namespace Game

SCRIPTING_DECLARE_VALUE_TYPE(Game::IntPair)
