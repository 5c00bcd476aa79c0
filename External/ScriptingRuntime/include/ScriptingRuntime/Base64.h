#pragma once

// Base64 for managed code (System.Convert.ToBase64String and FromBase64String): the standard
// alphabet with "=" padding. Decoding skips white space (space, tab, CR, LF) anywhere and raises
// FormatException for a bad length, a character outside the alphabet or misplaced padding; null
// arguments raise ArgumentNullException. Callable from any attached thread.

#include "ScriptingRuntime/ObjectTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scripting
{
inline constexpr const char* kBase64LengthMessage = "Invalid length for a Base-64 char array or string.";
inline constexpr const char* kBase64CharacterMessage =
    "The input is not a valid Base-64 string as it contains a non-base 64 character, more than two padding "
    "characters, or an illegal character among the padding characters.";

enum class Base64Result
{
    kOk,
    kBadLength,
    kBadCharacter,
};

// Native forms.
std::string Base64Encode(const unsigned char* bytes, std::size_t count);
Base64Result Base64Decode(std::u16string_view text, std::vector<unsigned char>& out);

String* ConvertToBase64String(Array* bytes);
String* ConvertToBase64String(Array* bytes, std::int32_t offset, std::int32_t length);
Array* ConvertFromBase64String(String* text);
} // namespace scripting
