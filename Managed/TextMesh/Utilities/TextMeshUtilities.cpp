/*
 * Holds the untemplated half of the helpers: the array growth rule, the style counters and the
 * alignment conversion. The growth templates in the header get their lengths from here, and the
 * counters' Add and Remove both find their byte through CounterOf.
 */
#include "Managed/TextMesh/Utilities/TextMeshUtilities.h"

#include "Managed/TextMesh/Utilities/TextMeshPools.h"
#include "ScriptingRuntime/Registration.h"

#include <bit>
#include <limits>

namespace TextMesh
{
namespace utilitiesdetail
{
std::int32_t RoundUpToPowerOfTwo(std::int32_t value)
{
    if (value <= 1)
        return 1;
    constexpr std::int32_t kLargest = 1 << 30;
    // Keeps bit_ceil within what an int32 can hold. 1000 gives 1024, and 1024 stays 1024.
    if (value > kLargest)
        return kLargest;
    return static_cast<std::int32_t>(std::bit_ceil(static_cast<std::uint32_t>(value)));
}
} // namespace utilitiesdetail

std::int32_t TMP_ArrayGrowth::GrownLength(std::int32_t size)
{
    if (size < 0)
        size = 0;
    // 1025 gives 1281, while 1024 itself goes to the rounding below and stays 1024. Sizes within
    // 256 of the int32 limit are returned as they are, because the addition would overflow.
    if (size > 1024)
        return size > std::numeric_limits<std::int32_t>::max() - 256 ? size : size + 256;
    return utilitiesdetail::RoundUpToPowerOfTwo(size);
}

void TMP_FontStyleStack::Clear()
{
    bold = italic = underline = strikethrough = highlight = 0;
    superscript = subscript = uppercase = lowercase = smallcaps = 0;
}

std::uint8_t* TMP_FontStyleStack::CounterOf(std::int32_t style)
{
    switch (style)
    {
        case kFontStyleBold:
            return &bold;
        case kFontStyleItalic:
            return &italic;
        case kFontStyleUnderline:
            return &underline;
        case kFontStyleStrikethrough:
            return &strikethrough;
        case kFontStyleSuperscript:
            return &superscript;
        case kFontStyleSubscript:
            return &subscript;
        case kFontStyleHighlight:
            return &highlight;
        // Lowercase, uppercase and small caps end here, and so do combined flags: bold with italic
        // is 3, which matches no case.
        default:
            return nullptr;
    }
}

std::uint8_t TMP_FontStyleStack::Add(std::int32_t style)
{
    std::uint8_t* counter = CounterOf(style);
    if (counter == nullptr)
        return 0;
    *counter = static_cast<std::uint8_t>(*counter + 1);
    return *counter;
}

std::uint8_t TMP_FontStyleStack::Remove(std::int32_t style)
{
    // A closing tag without an opening one finds 0 and leaves it there, so the count doesn't wrap
    // to 255.
    std::uint8_t* counter = CounterOf(style);
    if (counter == nullptr)
        return 0;
    *counter = *counter <= 1 ? 0 : static_cast<std::uint8_t>(*counter - 1);
    return *counter;
}

std::int32_t ConvertLegacyAlignment(std::int32_t legacy)
{
    if (legacy < 1 || legacy > 23)
        return 257;
    // Index 6 is row 1, column 2: 512 | 4 = 516. The last index, 23, gives 8192 | 8 = 8200.
    const std::int32_t row = legacy / 4;
    const std::int32_t column = legacy % 4;
    return (256 << row) | (1 << column);
}
} // namespace TextMesh

SCRIPTING_CLASS(TextMesh::TMP_ObjectPoolDefinition, TextMesh::kTextMeshUtilityNamespace, "TMP_ObjectPool`1",
                TextMesh::kTextMeshUtilityFileName)
{
    builder.GenericDefinition();
}
