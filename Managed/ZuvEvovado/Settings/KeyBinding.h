#pragma once
// KeyBinding: an action bound to a key: the action's name, a description, the engine's key code
// (8 backspace, 27 escape, 97-122 the letters) and the event-modifier mask (1 shift, 2 control,
// 4 alt, 8 command, 16 numeric pad, 32 caps lock, 64 function key).
//
// Stored text: action, '-', description, '-', key, '-', modifiers (decimal); a list is the records'
// texts joined with '*'. Writing cleans the two names first, in the record itself: every '-'
// becomes "~" and every '*' is dropped, so a list always reads back record by record. Reading never
// fails: a record text with too few fields keeps what it has and logs one warning ("KeyBinding:
// could not read the stored binding " and the text); a key or mask that is not a decimal 32-bit
// number stays 0. A list text of at most two characters reads as the built-in bindings.
//
// Warnings go to the engine's log, so reading needs the managed runtime; the rest is plain values.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ZuvEvovado
{
inline constexpr const char* kKeyBindingParseWarning = "KeyBinding: could not read the stored binding ";
inline constexpr const char* kKeyBindingDashReplacement = "~";
inline constexpr char kKeyBindingFieldSeparator = '-';
inline constexpr char kKeyBindingRecordSeparator = '*';

struct KeyBinding
{
    std::string action;
    std::string description;
    std::int32_t key = 0;
    std::int32_t modifiers = 0;

    KeyBinding() = default;
    KeyBinding(std::string actionName, std::string descriptionText, std::int32_t keyCode,
               std::int32_t modifierMask)
        : action(std::move(actionName)), description(std::move(descriptionText)), key(keyCode),
          modifiers(modifierMask)
    {
    }
    // One stored record (see above).
    explicit KeyBinding(std::string_view stored);

    bool Matches(std::int32_t keyCode, std::int32_t modifierMask) const
    {
        return key == keyCode && modifiers == modifierMask;
    }
    // Cleans the names in place, then the stored form.
    std::string ToStoredText();
    // "action: key name + modifier names (mask)", e.g. "Grow Selection: G (0)", "Delete: Backspace
    // + Function (64)".
    std::string ToDisplayText() const;

    // The index of the first record with the key and mask, or -1.
    static std::int32_t FindKeyBinding(std::span<const KeyBinding> records, std::int32_t keyCode,
                                       std::int32_t modifierMask);
    static std::vector<KeyBinding> BuiltInKeyBindings();
    static std::vector<KeyBinding> ParseKeyBindings(std::string_view text);
    // Cleans every record's names in place.
    static std::string KeyBindingsToText(std::span<KeyBinding> records);
    // The engine's name of a key code ("A", "Escape", "Backspace"), or its number.
    static std::string KeyName(std::int32_t keyCode);
};
} // namespace ZuvEvovado
