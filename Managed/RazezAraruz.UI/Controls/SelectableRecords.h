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

inline constexpr const char* kNormalTriggerName = "Normal";
inline constexpr const char* kHighlightedTriggerName = "Highlighted";
inline constexpr const char* kPressedTriggerName = "Pressed";
inline constexpr const char* kDisabledTriggerName = "Disabled";

struct TransitionColors
{
    Color m_NormalColor;
    Color m_HighlightedColor;
    Color m_PressedColor;
    Color m_DisabledColor;
    float m_ColorMultiplier;
    float m_FadeDuration;

    Color get_normalColor() const { return m_NormalColor; }
    void set_normalColor(Color value) { m_NormalColor = value; }
    Color get_highlightedColor() const { return m_HighlightedColor; }
    void set_highlightedColor(Color value) { m_HighlightedColor = value; }
    Color get_pressedColor() const { return m_PressedColor; }
    void set_pressedColor(Color value) { m_PressedColor = value; }
    Color get_disabledColor() const { return m_DisabledColor; }
    void set_disabledColor(Color value) { m_DisabledColor = value; }
    float get_colorMultiplier() const { return m_ColorMultiplier; }
    void set_colorMultiplier(float value) { m_ColorMultiplier = value; }
    float get_fadeDuration() const { return m_FadeDuration; }
    void set_fadeDuration(float value) { m_FadeDuration = value; }

    // White, (245, 245, 245), (200, 200, 200) and (200, 200, 200, 128) over 255; multiplier 1,
    // fade 0.1 s.
    static TransitionColors get_defaultTransitionColors();
    bool Equals(TransitionColors other) const;
    // False unless `other` is a boxed TransitionColors equal to this one.
    bool Equals(scripting::Object* other) const;
    std::int32_t GetHashCode() const;
    static bool op_Equality(TransitionColors a, TransitionColors b) { return a.Equals(b); }
    static bool op_Inequality(TransitionColors a, TransitionColors b) { return !a.Equals(b); }
};

struct SpriteState
{
    Sprite* m_HighlightedSprite;
    Sprite* m_PressedSprite;
    Sprite* m_DisabledSprite;

    Sprite* get_highlightedSprite() const { return m_HighlightedSprite; }
    void set_highlightedSprite(Sprite* value) { m_HighlightedSprite = value; }
    Sprite* get_pressedSprite() const { return m_PressedSprite; }
    void set_pressedSprite(Sprite* value) { m_PressedSprite = value; }
    Sprite* get_disabledSprite() const { return m_DisabledSprite; }
    void set_disabledSprite(Sprite* value) { m_DisabledSprite = value; }

    bool Equals(SpriteState other) const;
};

struct TransitionTriggers : scripting::Object
{
    SCRIPTING_OBJECT(TransitionTriggers, scripting::Object)

    scripting::String* m_NormalTrigger;
    scripting::String* m_HighlightedTrigger;
    scripting::String* m_PressedTrigger;
    scripting::String* m_DisabledTrigger;

    static TransitionTriggers* New();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/TransitionTriggers.members.inc"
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
    NavigationMode m_Mode;
    Selectable* m_SelectOnUp;
    Selectable* m_SelectOnDown;
    Selectable* m_SelectOnLeft;
    Selectable* m_SelectOnRight;

    NavigationMode get_mode() const { return m_Mode; }
    void set_mode(NavigationMode value) { m_Mode = value; }
    Selectable* get_selectOnUp() const { return m_SelectOnUp; }
    void set_selectOnUp(Selectable* value) { m_SelectOnUp = value; }
    Selectable* get_selectOnDown() const { return m_SelectOnDown; }
    void set_selectOnDown(Selectable* value) { m_SelectOnDown = value; }
    Selectable* get_selectOnLeft() const { return m_SelectOnLeft; }
    void set_selectOnLeft(Selectable* value) { m_SelectOnLeft = value; }
    Selectable* get_selectOnRight() const { return m_SelectOnRight; }
    void set_selectOnRight(Selectable* value) { m_SelectOnRight = value; }

    // Automatic, no neighbours.
    static Navigation get_defaultNavigation();
    // Whether a direction bit is set (never in Explicit mode, which uses the neighbours).
    bool HasMode(NavigationMode bit) const;
    bool Equals(Navigation other) const;
};
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::TransitionColors)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::SpriteState)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::NavigationMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::Navigation)
