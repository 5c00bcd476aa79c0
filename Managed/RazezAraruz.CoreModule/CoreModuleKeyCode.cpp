/*
 * Turns key codes into the member names of the KeyCode enumeration and such names back into codes.
 * NameOfNamed works out one name from fixed cases, number ranges and small tables;
 * KeyCodeMemberName puts the zero code and the bounds in front of it. The reverse lookup and the
 * enum registration at the end both walk the codes upward through KeyCodeMemberName, so a name is
 * defined in one place only. A code with an empty name can be neither found by text nor
 * registered. The tables are constant, so calls share no changing state.
 */
#include "Managed/RazezAraruz.CoreModule/CoreModuleKeyCode.h"

#include <cctype>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"

namespace RazezAraruz
{
namespace
{
// The input manager's numbering: codes 0-669, mouse buttons from 323, joystick buttons from 330 in
// rows of 20 (row 0 any joystick).
constexpr std::int32_t kKeyCodeCount = 670;
constexpr std::int32_t kKeyCodeMouse0 = 323;
constexpr std::int32_t kJoystickButtonKeyCodeBase = 330;
// Codes 330-669 are 340 buttons, which makes 17 rows: row 0 and the numbered joysticks 1 to 16.
constexpr std::int32_t kJoystickButtonsPerRow = 20;

// The printable keys 33-64 and 91-96 by their character.
const char* PunctuationName(std::int32_t code)
{
    // The digits also lie in 33-64 and get null here; NameOfNamed has already answered for them
    // before it asks.
    switch (code)
    {
        case '!':
            return "Exclaim";
        case '"':
            return "DoubleQuote";
        case '#':
            return "Hash";
        case '$':
            return "Dollar";
        case '&':
            return "Ampersand";
        case '\'':
            return "Quote";
        case '(':
            return "LeftParen";
        case ')':
            return "RightParen";
        case '*':
            return "Asterisk";
        case '+':
            return "Plus";
        case ',':
            return "Comma";
        case '-':
            return "Minus";
        case '.':
            return "Period";
        case '/':
            return "Slash";
        case ':':
            return "Colon";
        case ';':
            return "Semicolon";
        case '<':
            return "Less";
        case '=':
            return "Equals";
        case '>':
            return "Greater";
        case '?':
            return "Question";
        case '@':
            return "At";
        case '[':
            return "LeftBracket";
        case '\\':
            return "Backslash";
        case ']':
            return "RightBracket";
        case '^':
            return "Caret";
        case '_':
            return "Underscore";
        case '`':
            return "BackQuote";
        default:
            return nullptr;
    }
}

// Indexed by code - 266, so the order is the code order: KeypadEnter is entry 5, code 271.
const char* const kKeypadOperators[] = {"KeypadPeriod", "KeypadDivide", "KeypadMultiply", "KeypadMinus",
                                        "KeypadPlus",   "KeypadEnter",  "KeypadEquals"};
// Indexed by code - 273; Insert is entry 4, code 277.
const char* const kNavigation[] = {"UpArrow", "DownArrow", "RightArrow", "LeftArrow", "Insert",
                                   "Home",    "End",       "PageUp",     "PageDown"};
// Indexed by code - 300. The 23 entries fill 300-322 exactly, so the range test in NameOfNamed and
// this table must change together.
const char* const kModifiers[] = {"Numlock",      "CapsLock",    "ScrollLock",   "RightShift", "LeftShift",
                                  "RightControl", "LeftControl", "RightAlt",     "LeftAlt",    "RightCommand",
                                  "LeftCommand",  "LeftWindows", "RightWindows", "AltGr",      "Compose",
                                  "Help",         "Print",       "SysReq",       "Break",      "Menu",
                                  "Power",        "Euro",        "Undo"};

// The name of a code the input manager names; empty for the others.
std::string NameOfNamed(std::int32_t code)
{
    switch (code)
    {
        case 8:
            return "Backspace";
        case 9:
            return "Tab";
        case 12:
            return "Clear";
        case 13:
            return "Return";
        case 19:
            return "Pause";
        case 27:
            return "Escape";
        case 32:
            return "Space";
        case 127:
            return "Delete";
        default:
            break;
    }
    if (code >= '0' && code <= '9')
        return "Alpha" + std::to_string(code - '0');
    // A letter key has the code of its lower-case character but an upper-case name: 97 gives "A".
    // Codes 65-90 match nothing and stay unnamed.
    if (code >= 'a' && code <= 'z')
        return std::string(1, static_cast<char>(code - 'a' + 'A'));
    if (const char* punctuation = PunctuationName(code))
        return punctuation;
    if (code >= 160 && code <= 255)
        return "World" + std::to_string(code - 160);
    if (code >= 256 && code <= 265)
        return "Keypad" + std::to_string(code - 256);
    if (code >= 266 && code <= 272)
        return kKeypadOperators[code - 266];
    if (code >= 273 && code <= 281)
        return kNavigation[code - 273];
    // Function keys count from 1, hence 281 and not 282: code 282 is "F1" and 296 is "F15".
    if (code >= 282 && code <= 296)
        return "F" + std::to_string(code - 281);
    if (code >= 300 && code <= 322)
        return kModifiers[code - 300];
    // Seven mouse buttons, 323-329, end just below the first joystick code.
    if (code >= kKeyCodeMouse0 && code < kKeyCodeMouse0 + 7)
        return "Mouse" + std::to_string(code - kKeyCodeMouse0);
    if (code >= kJoystickButtonKeyCodeBase && code < kKeyCodeCount)
    {
        // Code 395 has offset 65, so row 3 and button 5: "Joystick3Button5". Code 335 has offset 5
        // and row 0: "JoystickButton5".
        const std::int32_t offset = code - kJoystickButtonKeyCodeBase;
        const std::int32_t row = offset / kJoystickButtonsPerRow;
        const std::int32_t button = offset % kJoystickButtonsPerRow;
        return row == 0 ? "JoystickButton" + std::to_string(button)
                        : "Joystick" + std::to_string(row) + "Button" + std::to_string(button);
    }
    return std::string();
}
} // namespace

std::string KeyCodeMemberName(std::int32_t code)
{
    // Zero is answered here because NameOfNamed has no case for it and would return an empty name.
    if (code == 0)
        return "None";
    if (code < 0 || code >= kKeyCodeCount)
        return std::string();
    return NameOfNamed(code);
}

bool KeyCodeFromMemberName(const std::string& text, KeyCode& out)
{
    // A linear search that builds a name per code, so it suits occasional lookups. The lowest
    // matching code wins, and out is left untouched when nothing matches.
    for (std::int32_t code = 0; code < kKeyCodeCount; ++code)
    {
        const std::string name = KeyCodeMemberName(code);
        // Unnamed codes are skipped, so an empty text never matches. Equal sizes also make it
        // valid to index both strings with i below.
        if (name.empty() || name.size() != text.size())
            continue;
        bool same = true;
        // The casts to unsigned char are needed because tolower is undefined for negative values,
        // which a plain char can hold for non-ASCII text.
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) ==
                   std::tolower(static_cast<unsigned char>(text[i]));
        if (same)
        {
            out = KeyCode(code);
            return true;
        }
    }
    return false;
}
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::KeyCode, "RazezAraruz", "KeyCode", RazezAraruz::kCoreModuleFileName)
{
    // The bound repeats kKeyCodeCount and must follow it. Members are added in ascending code
    // order, starting with None.
    for (std::int32_t code = 0; code < 670; ++code)
    {
        const std::string name = RazezAraruz::KeyCodeMemberName(code);
        if (!name.empty())
            builder.Value(name.c_str(), code);
    }
}
