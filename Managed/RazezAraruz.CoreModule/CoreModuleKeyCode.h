#pragma once
// RazezAraruz.KeyCode: one member per key code the input manager names (Runtime/Input/
// InputManagerKeyCodes.h), in CamelCase ("A", "Alpha1", "Keypad0", "UpArrow", "LeftControl",
// "Joystick3Button5", ...), plus None. C++ code names the few members it uses; the rest are the
// managed enum's alone.
//
// Threads: any (the names are constant).

#include <cstdint>
#include <string>

#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
enum class KeyCode : std::int32_t
{
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    A = 97,
    Delete = 127,
    Keypad0 = 256,
    KeypadEnter = 271,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Insert = 277,
    Home = 278,
    End = 279,
    PageUp = 280,
    PageDown = 281,
    F1 = 282,
    F15 = 296,
};

// The member name of a code (0-669); empty for a code the input manager leaves unnamed.
std::string KeyCodeMemberName(std::int32_t code);
// The code whose member name equals the text ignoring ASCII case; false when none does.
bool KeyCodeFromMemberName(const std::string& text, KeyCode& out);
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::KeyCode)
