#pragma once
// The records that configure a selectable ("RazezAraruz.UI"):
//
// - TransitionColors (value): the colour-tint transition's four colours, a multiplier and the fade
//   time. Properties store what they are given (the multiplier's 1..5 is an inspector range only).
//   Equality: the colours by the engine's tolerant colour equality, the multiplier and the fade
//   time exactly; the untyped test is false for anything but a boxed TransitionColors.
// - SpriteState (value): the sprite-swap transition's three sprites; equal when each pair is equal
//   by engine-object equality (a destroyed sprite equals null).
// - TransitionTriggers (reference, shared by whoever holds it): the animation transition's trigger
//   names, one per state, "Normal", "Highlighted", "Pressed" and "Disabled" unless set.
// - Navigation (value): how a move finds the next selectable, a NavigationMode bit set, and the four
//   neighbours used in Explicit mode only. Equality: the mode, then up, down, left and right by
//   engine-object equality.
//
// Every serialized field also reads data stored under its former names.
//
// Threads: main thread only.

#include <cstdint>
#include <initializer_list>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace scripting
{
struct FieldRecord;
struct String;
} // namespace scripting

namespace RazezAraruz::UI
{
struct Selectable;

// Marks a field of a control or record as serialized, also read from data stored under each of the
// former names.
scripting::FieldRecord& StoredField(scripting::FieldRecord& field,
                                    std::initializer_list<const char*> formerNames);
// The same, carrying the tooltip the authoring tool shows over the field.
scripting::FieldRecord& StoredFieldWithTooltip(scripting::FieldRecord& field, const char* tooltip,
                                               std::initializer_list<const char*> formerNames);

inline constexpr const char* kNormalTriggerName = "Normal";
inline constexpr const char* kHighlightedTriggerName = "Highlighted";
inline constexpr const char* kPressedTriggerName = "Pressed";
inline constexpr const char* kDisabledTriggerName = "Disabled";

struct TransitionColors
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/TransitionColors.members.inc"
};

inline Color TransitionColors::get_normalColor() const
{
    return m_NormalColor;
}
inline void TransitionColors::set_normalColor(Color value)
{
    m_NormalColor = value;
}
inline Color TransitionColors::get_highlightedColor() const
{
    return m_HighlightedColor;
}
inline void TransitionColors::set_highlightedColor(Color value)
{
    m_HighlightedColor = value;
}
inline Color TransitionColors::get_pressedColor() const
{
    return m_PressedColor;
}
inline void TransitionColors::set_pressedColor(Color value)
{
    m_PressedColor = value;
}
inline Color TransitionColors::get_disabledColor() const
{
    return m_DisabledColor;
}
inline void TransitionColors::set_disabledColor(Color value)
{
    m_DisabledColor = value;
}
inline float TransitionColors::get_colorMultiplier() const
{
    return m_ColorMultiplier;
}
inline void TransitionColors::set_colorMultiplier(float value)
{
    m_ColorMultiplier = value;
}
inline float TransitionColors::get_fadeDuration() const
{
    return m_FadeDuration;
}
inline void TransitionColors::set_fadeDuration(float value)
{
    m_FadeDuration = value;
}
inline bool TransitionColors::op_Equality(TransitionColors a, TransitionColors b)
{
    return a.Equals(b);
}
inline bool TransitionColors::op_Inequality(TransitionColors a, TransitionColors b)
{
    return !a.Equals(b);
}

struct SpriteState
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/SpriteState.members.inc"
};

inline Sprite* SpriteState::get_highlightedSprite() const
{
    return m_HighlightedSprite;
}
inline void SpriteState::set_highlightedSprite(Sprite* value)
{
    m_HighlightedSprite = value;
}
inline Sprite* SpriteState::get_pressedSprite() const
{
    return m_PressedSprite;
}
inline void SpriteState::set_pressedSprite(Sprite* value)
{
    m_PressedSprite = value;
}
inline Sprite* SpriteState::get_disabledSprite() const
{
    return m_DisabledSprite;
}
inline void SpriteState::set_disabledSprite(Sprite* value)
{
    m_DisabledSprite = value;
}

struct TransitionTriggers : scripting::Object
{
    SCRIPTING_OBJECT(TransitionTriggers, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/TransitionTriggers.members.inc"

    static TransitionTriggers* New();
};

// Bits: Horizontal and Vertical are tested outside Explicit only; Automatic is both.
enum class NavigationMode : std::int32_t
{
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    Automatic = 3,
    Explicit = 4,
};

struct Navigation
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Navigation.members.inc"

    // Whether a direction bit is set (never in Explicit mode, which uses the neighbours).
    bool HasMode(NavigationMode bit) const;
};

inline NavigationMode Navigation::get_mode() const
{
    return m_Mode;
}
inline void Navigation::set_mode(NavigationMode value)
{
    m_Mode = value;
}
inline Selectable* Navigation::get_selectOnUp() const
{
    return m_SelectOnUp;
}
inline void Navigation::set_selectOnUp(Selectable* value)
{
    m_SelectOnUp = value;
}
inline Selectable* Navigation::get_selectOnDown() const
{
    return m_SelectOnDown;
}
inline void Navigation::set_selectOnDown(Selectable* value)
{
    m_SelectOnDown = value;
}
inline Selectable* Navigation::get_selectOnLeft() const
{
    return m_SelectOnLeft;
}
inline void Navigation::set_selectOnLeft(Selectable* value)
{
    m_SelectOnLeft = value;
}
inline Selectable* Navigation::get_selectOnRight() const
{
    return m_SelectOnRight;
}
inline void Navigation::set_selectOnRight(Selectable* value)
{
    m_SelectOnRight = value;
}
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::TransitionColors)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::SpriteState)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::NavigationMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::Navigation)
