/*
 * Turns key codes into text and text back into codes through one table shared by both directions.
 * Its constructor first writes the names, one code range after another, and then sorts the codes
 * of the non-empty names by the bytes of those names. Code-to-name is therefore an array index,
 * while name-to-code is a binary search over the sorted codes. When the table cannot be had, the
 * lookups answer with the empty text or code 0.
 */
#include "Runtime/Input/InputManagerKeyCodes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// The longest name, "joystick 16 button 19", has 21 characters; the room is that of any two ints,
// so the compiler can see that no formatted name is cut.
constexpr size_t kKeyNameCapacity = 48;

// The position gives the code: entry i names code 271 + i, so "right" at index 4 is code 275. The
// eleven entries end at 281; a twelfth would be overwritten by "f1" at 282.
const char* const kNavigationNames[] = {"enter",  "equals", "up",  "down",    "right",    "left",
                                        "insert", "home",   "end", "page up", "page down"};
// Entry i names code 300 + i. The 23 entries end at 322, right below "mouse 0" at 323.
const char* const kModifierNames[] = {
    "numlock",     "caps lock", "scroll lock", "right shift", "left shift",   "right ctrl",
    "left ctrl",   "right alt", "left alt",    "right cmd",   "left cmd",     "left super",
    "right super", "alt gr",    "compose",     "help",        "print screen", "sys req",
    "break",       "menu",      "power",       "euro",        "undo"};
const char* const kKeypadOperatorNames[] = {"[.]", "[/]", "[*]", "[-]", "[+]"};

// The name table and the names' codes in byte order of the names (the name-to-code map).
struct KeyCodeNames
{
    // The zero fill matters twice: a code that gets no name keeps the empty text, and names
    // written as a single character already have their terminator.
    char names[kKeyCodeCount][kKeyNameCapacity] = {};
    int16_t byName[kKeyCodeCount] = {};
    int32_t namedCount = 0;

    KeyCodeNames()
    {
        FillNames();
        for (int32_t code = 0; code < kKeyCodeCount; ++code)
            if (names[code][0] != '\0')
                byName[namedCount++] = static_cast<int16_t>(code);
        // Find searches with the same strcmp order, so the two comparisons must change together.
        std::sort(byName, byName + namedCount,
                  [this](int16_t a, int16_t b) { return std::strcmp(names[a], names[b]) < 0; });
    }

    void Set(int32_t code, const char* text) { std::snprintf(names[code], kKeyNameCapacity, "%s", text); }

    void FillNames()
    {
        Set(8, "backspace");
        Set(9, "tab");
        Set(12, "clear");
        Set(13, "return");
        Set(19, "pause");
        Set(27, "escape");
        Set(32, "space");
        // These codes are their own ASCII characters. Code 37 stays unnamed, and so do 65-90,
        // which means that capital letters have no code.
        for (int32_t code = 33; code <= 64; ++code)
            if (code != 37)
                names[code][0] = static_cast<char>(code);
        for (int32_t code = 91; code <= 122; ++code)
            names[code][0] = static_cast<char>(code);
        Set(127, "delete");
        for (int32_t i = 0; i < 96; ++i)
            std::snprintf(names[160 + i], kKeyNameCapacity, "world %d", int(i));
        for (int32_t i = 0; i < 10; ++i)
            std::snprintf(names[256 + i], kKeyNameCapacity, "[%d]", int(i));
        for (size_t i = 0; i < std::size(kKeypadOperatorNames); ++i)
            Set(266 + int32_t(i), kKeypadOperatorNames[i]);
        for (size_t i = 0; i < std::size(kNavigationNames); ++i)
            Set(271 + int32_t(i), kNavigationNames[i]);
        for (int32_t i = 0; i < 15; ++i)
            std::snprintf(names[282 + i], kKeyNameCapacity, "f%d", int(i + 1));
        for (size_t i = 0; i < std::size(kModifierNames); ++i)
            Set(300 + int32_t(i), kModifierNames[i]);
        for (int32_t i = 0; i < 7; ++i)
            std::snprintf(names[kKeyCodeMouse0 + i], kKeyNameCapacity, "mouse %d", int(i));
        for (int32_t button = 0; button < kJoystickButtonsPerRow; ++button)
            std::snprintf(names[kJoystickButtonKeyCodeBase + button], kKeyNameCapacity, "joystick button %d",
                          int(button));
        // Row 0 got its names, which carry no joystick number, in the loop above, so this one
        // starts at row 1.
        for (int32_t joystick = 1; joystick < kJoystickRowCount; ++joystick)
            for (int32_t button = 0; button < kJoystickButtonsPerRow; ++button)
                std::snprintf(names[JoystickButtonKeyCode(joystick, button)], kKeyNameCapacity,
                              "joystick %d button %d", int(joystick), int(button));
    }

    int32_t Find(const char* name) const
    {
        const int16_t* end = byName + namedCount;
        const int16_t* at = std::lower_bound(byName, end, name,
                                             [this](int16_t code, const char* wanted)
                                             { return std::strcmp(names[code], wanted) < 0; });
        // The search gives the first name that is not below the wanted one, so equality still has
        // to be tested: "f16" lands on "f2" and must answer 0.
        return at != end && std::strcmp(names[*at], name) == 0 ? *at : kKeyCodeNone;
    }
};

RuntimeStatic<KeyCodeNames> gKeyNames(kMemInput, "Input", "KeyNameToCodeMap");
} // namespace

const char* KeyCodeToName(int32_t code)
{
    if (code < 0 || code >= kKeyCodeCount)
        return "";
    const KeyCodeNames* table = gKeyNames.Get();
    return table != nullptr ? table->names[code] : "";
}

int32_t KeyNameToCode(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return kKeyCodeNone;
    const KeyCodeNames* table = gKeyNames.Get();
    return table != nullptr ? table->Find(name) : kKeyCodeNone;
}

int32_t JoystickButtonKeyCode(int32_t row, int32_t button)
{
    // Without the button check, button 20 of row 0 would give 350, which is button 0 of row 1.
    if (row < 0 || row >= kJoystickRowCount || button < 0 || button >= kJoystickButtonsPerRow)
        return kKeyCodeNone;
    return kJoystickButtonKeyCodeBase + row * kJoystickButtonsPerRow + button;
}

bool BuildKeyNameTable()
{
    return gKeyNames.Get() != nullptr;
}
