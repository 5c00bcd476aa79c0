#pragma once
// The text package's small shared helpers ("TextMesh" utilities), below every other part of the
// package:
//
// - TMP_TagStack<T>: the value stacks behind rich-text tags. Entry 0 holds the base value; Add and
//   Remove never allocate (Add drops a value once the storage is full, Remove never goes below the
//   base entry); Push and Pop grow the storage by doubling (4 from empty) and empty slots.
// - TMP_ArrayGrowth: resizers of the layout-record arrays. Above 1024 elements growth adds 256,
//   below it rounds up to a power of two.
// - TMP_FontStyleStack: per-style nesting counters of the rich-text parser (wrap at 256, floor 0);
//   the three case styles have no counter (they never nest: Add and Remove answer 0).
// - ConvertLegacyAlignment: a legacy alignment index (4 x row + column) to the alignment flags.
// - SetPropertyUtility: change-detecting setters of the controls; the colour, reference and record
//   forms are the interface framework's.
//
// Storage of the tag stacks and the grown arrays lives on the collector's heap: a stack embedded in
// a managed object is traced through that object's fields, a stack on the native stack through the
// thread-stack scan.
//
// Threads: main thread only.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace TextMesh
{
namespace utilitiesdetail
{
// A new zeroed array of `length` elements of T that starts with as many of `source`'s as fit.
template <class T>
scripting::Array* CopyResized(scripting::Array* source, std::int32_t length)
{
    scripting::Array* resized = scripting::collections::NewStorage(
        scripting::collections::ElementClassOf<T>(), static_cast<std::size_t>(length));
    const std::size_t old = scripting::ArrayLength(source);
    const std::size_t keep = old < static_cast<std::size_t>(length) ? old : static_cast<std::size_t>(length);
    if (keep > 0)
        std::memcpy(scripting::ArrayData<T>(resized), scripting::ArrayData<T>(source), sizeof(T) * keep);
    return resized;
}

// The smallest power of two at least `value` (1 for values below 1; the largest int32 power of two
// for values above it).
std::int32_t RoundUpToPowerOfTwo(std::int32_t value);
} // namespace utilitiesdetail

template <class T>
struct TMP_TagStack
{
    static_assert(std::is_trivially_copyable_v<T>, "tag stacks hold values and references only");

    scripting::Array* items; // array of T
    std::int32_t count;
    std::int32_t capacity;
    T resetItem;

    // Over an existing array (null counts as an empty one).
    static TMP_TagStack Over(scripting::Array* array)
    {
        return TMP_TagStack{array, 0, static_cast<std::int32_t>(scripting::ArrayLength(array)), T{}};
    }
    // Over a new array of `length` entries.
    static TMP_TagStack WithLength(std::int32_t length)
    {
        return Over(scripting::collections::NewStorage(scripting::collections::ElementClassOf<T>(),
                                                       static_cast<std::size_t>(length < 0 ? 0 : length)));
    }

    // Read in place (not through the runtime's call): Add and Remove test it on every tag.
    std::int32_t Length() const { return items != nullptr ? static_cast<std::int32_t>(items->m_Length) : 0; }
    T& At(std::int32_t index) { return scripting::ArrayData<T>(items)[index]; }
    // Entry 0, or zero when there is no storage at all.
    T Base() { return Length() > 0 ? At(0) : T{}; }

    void Clear() { count = 0; }

    void ResetTo(T value)
    {
        if (Length() == 0)
            return; // nowhere to keep a base value
        At(0) = value;
        count = 1;
    }

    void Add(T value)
    {
        if (count < Length())
        {
            At(count) = value;
            count += 1;
        }
    }

    T Remove()
    {
        if (Length() == 0)
        {
            count = 0; // no base entry to fall back to
            return T{};
        }
        count -= 1;
        if (count <= 0)
        {
            count = 1;
            return Base();
        }
        return At(count - 1);
    }

    void Push(T value)
    {
        if (count == capacity || count >= Length())
        {
            capacity = capacity == 0 ? 4 : 2 * capacity;
            if (capacity <= count)
                capacity = count + 1;
            items = utilitiesdetail::CopyResized<T>(items, capacity);
        }
        At(count) = value;
        count += 1;
    }

    T Pop()
    {
        if (count == 0)
            return T{};
        count -= 1;
        T result = At(count);
        At(count) = resetItem;
        return result;
    }

    T Top() { return count > 0 ? At(count - 1) : Base(); }
    T BelowTop() { return count > 1 ? At(count - 2) : Base(); }
};

// Resizers of the layout-record arrays; each keeps the contents up to the new length. A negative
// size counts as 0.
struct TMP_ArrayGrowth
{
    // The rule of GrowTo: size + 256 above 1024, else the next power of two of size.
    static std::int32_t GrownLength(std::int32_t size);

    template <class T>
    static void GrowByOne(scripting::Array*& array)
    {
        const auto length = static_cast<std::int32_t>(scripting::ArrayLength(array));
        array = utilitiesdetail::CopyResized<T>(array, utilitiesdetail::RoundUpToPowerOfTwo(length + 1));
    }

    template <class T>
    static void GrowTo(scripting::Array*& array, std::int32_t size)
    {
        array = utilitiesdetail::CopyResized<T>(array, GrownLength(size));
    }

    template <class T>
    static void ResizeTo(scripting::Array*& array, std::int32_t size, bool round)
    {
        const std::int32_t length = round ? GrownLength(size) : (size < 0 ? 0 : size);
        if (array != nullptr && static_cast<std::int32_t>(scripting::ArrayLength(array)) == length)
            return;
        array = utilitiesdetail::CopyResized<T>(array, length);
    }
};

// Styles a rich-text tag can open (flag values of the font style).
enum TMP_FontStyleFlags : std::int32_t
{
    kFontStyleBold = 1,
    kFontStyleItalic = 2,
    kFontStyleUnderline = 4,
    kFontStyleLowercase = 8,
    kFontStyleUppercase = 16,
    kFontStyleSmallCaps = 32,
    kFontStyleStrikethrough = 64,
    kFontStyleSuperscript = 128,
    kFontStyleSubscript = 256,
    kFontStyleHighlight = 512,
};

struct TMP_FontStyleStack
{
    std::uint8_t bold;
    std::uint8_t italic;
    std::uint8_t underline;
    std::uint8_t strikethrough;
    std::uint8_t highlight;
    std::uint8_t superscript;
    std::uint8_t subscript;
    std::uint8_t uppercase;
    std::uint8_t lowercase;
    std::uint8_t smallcaps;

    void Clear();
    // The style's new count; 0 and no change for a value that is not one style flag.
    std::uint8_t Add(std::int32_t style);
    std::uint8_t Remove(std::int32_t style);

private:
    std::uint8_t* CounterOf(std::int32_t style);
};

// Legacy alignment index 1..23 (4 x row + column) to (256 << row) | (1 << column); anything else is
// top left (257).
std::int32_t ConvertLegacyAlignment(std::int32_t legacy);

namespace SetPropertyUtility
{
using RazezAraruz::UI::SetPropertyUtility::SetClass;
using RazezAraruz::UI::SetPropertyUtility::SetColor;

// Value types (bool, char16_t, int32, float, the input field's enumerations): false when equal as
// boxed values (so NaN over NaN is no change).
template <class T>
bool SetValue(T& field, T value)
{
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "plain values only");
    if (scripting::collections::EqualityComparer<T>::Equals(field, value))
        return false;
    field = value;
    return true;
}

// Records with their own equality.
template <class T>
bool SetEquatable(T& field, T value)
{
    return RazezAraruz::UI::SetPropertyUtility::SetStruct(field, value);
}
} // namespace SetPropertyUtility
} // namespace TextMesh
