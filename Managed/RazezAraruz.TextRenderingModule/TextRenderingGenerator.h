#pragma once
// RazezAraruz.TextGenerator and its records: the managed face of the engine's text generator
// (Modules/TextRendering/TextGenerator.h), which lays a string out in a rectangle with a font. The
// generator owns one native block through m_NativeHandle (the first field), made by the constructor and freed
// by the finalizer or Dispose. It populates only when the text or the settings changed since the
// last populate (MarkStale forces the next one) and fills its vertex, character and line lists from
// the block on their first read after a populate. Settings that only dynamic fonts support (a size, a
// style, best fit) are dropped, with a warning, for other fonts.
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
enum class VerticalWrapMode : std::int32_t
{
    Truncate = 0,
    Overflow = 1,
};
enum class HorizontalWrapMode : std::int32_t
{
    Wrap = 0,
    Overflow = 1,
};
// What a populate could not honour, as bits: a size or a style override on a font that is not
// dynamic, or no font at all.
enum class TextGenerationErrorFlags : std::uint32_t
{
    None = 0,
    CustomSizeOnNonDynamicFont = 1,
    CustomStyleOnNonDynamicFont = 2,
    NoFont = 4,
};

// A laid-out character: the top-left of its line at the character, and its advance (generator pixels).
struct UICharInfo
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.TextRenderingModule/UICharInfo.members.inc"
};
// A laid-out line: its first character, height, top and leading (generator pixels).
struct UILineInfo
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.TextRenderingModule/UILineInfo.members.inc"
};
static_assert(sizeof(UICharInfo) == 12 && sizeof(UILineInfo) == 16, "the native record layouts");

struct TextGenerationSettings
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.TextRenderingModule/TextGenerationSettings.members.inc"
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::VerticalWrapMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::HorizontalWrapMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::TextGenerationErrorFlags)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UICharInfo)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UILineInfo)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::TextGenerationSettings)

// Lists of the records compare them field by field.
template <>
struct scripting::collections::EqualityComparer<RazezAraruz::UICharInfo>
{
    static bool Equals(const RazezAraruz::UICharInfo& a, const RazezAraruz::UICharInfo& b)
    {
        return EqualityComparer<RazezAraruz::Vector2>::Equals(a.cursorPos, b.cursorPos) &&
               EqualityComparer<float>::Equals(a.charWidth, b.charWidth);
    }
    static std::int32_t Hash(const RazezAraruz::UICharInfo& value)
    {
        return EqualityComparer<RazezAraruz::Vector2>::Hash(value.cursorPos);
    }
};
template <>
struct scripting::collections::EqualityComparer<RazezAraruz::UILineInfo>
{
    static bool Equals(const RazezAraruz::UILineInfo& a, const RazezAraruz::UILineInfo& b)
    {
        return a.startCharIdx == b.startCharIdx && a.height == b.height &&
               EqualityComparer<float>::Equals(a.topY, b.topY) &&
               EqualityComparer<float>::Equals(a.leading, b.leading);
    }
    static std::int32_t Hash(const RazezAraruz::UILineInfo& value) { return value.startCharIdx; }
};

namespace RazezAraruz
{
struct TextGenerator : scripting::Object
{
    SCRIPTING_OBJECT(TextGenerator, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.TextRenderingModule/TextGenerator.members.inc"
    static TextGenerator* New(std::int32_t initialCapacity = 50);

};
} // namespace RazezAraruz
