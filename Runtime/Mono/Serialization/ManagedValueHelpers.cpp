/*
 * Copies native values into and out of the managed wrapper objects that own them, and compares or
 * creates managed strings from text bytes. The copies reach the native value through the pointer
 * in a wrapper's first field; the functions for each type are mostly thin instances of shared
 * templates for single values and arrays. Writing to an empty slot creates a wrapper and stores it
 * there, while reading from a null wrapper takes the values of a temporary new one. The string
 * functions work on several characters at once by widening ASCII bytes to UTF-16 units, so some of
 * them depend on the caller knowing that the text is ASCII.
 */
#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "ScriptingRuntime/ManagedString.h"

// A type filter for references: an object of the wrong class becomes null without a log entry. A
// null klass turns the check off and lets the object through unchanged.
ScriptingObjectPtr ManagedReferenceOfClassOrNull(ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    if (object == nullptr || klass == nullptr)
        return object;
    return ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), klass) ? object : nullptr;
}

// Reads the first field as a raw pointer without checking the class, so it may be used only on
// wrappers whose first instance field is their native pointer. Null gives null, which lets callers
// pass on the result of a failed creation untested.
void* ManagedWrapperNativePtr(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    return *reinterpret_cast<void**>(reinterpret_cast<unsigned char*>(wrapper) + kScriptingFirstFieldOffset);
}

namespace
{
// Text is loaded into integers with memcpy, and the low byte is taken as the first character. With
// the other byte order the characters in each group would come out reversed.
static_assert(std::endian::native == std::endian::little, "texts are widened as little-endian units");

// Four ASCII bytes (the first in the low byte) as four UTF-16 units in memory order.
inline uint64_t WidenFourBytes(uint32_t bytes)
{
    uint64_t units = bytes;
    // Spreads the bytes in two steps, first pairs and then single bytes. "abcd" is loaded as
    // 0x64636261, becomes 0x0000646300006261 and then 0x0064006300620061, which is a, b, c, d in
    // memory. Bytes of 0x80 and above are merely zero-extended, not decoded.
    units = (units | (units << 16)) & 0x0000FFFF0000FFFFull;
    units = (units | (units << 8)) & 0x00FF00FF00FF00FFull;
    return units;
}
} // namespace

// Collects all bytes into one word with OR and tests the top bits once at the end. An empty text
// counts as ASCII, and so does a NUL byte.
bool IsAsciiText(const char* text, size_t length)
{
    uint64_t high = 0;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= length; i += sizeof(uint64_t))
    {
        uint64_t word;
        // memcpy is used because the text may start at any address; a direct 64-bit read could be
        // misaligned.
        std::memcpy(&word, text + i, sizeof(word));
        high |= word;
    }
    // The remaining bytes all fall into the lowest byte of the word, where the final mask also has
    // its 0x80 bit.
    for (; i < length; ++i)
        high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080ull) == 0;
}

// Only the part before the NUL decides the ascii flag. For the four bytes 'a', 'b', 0, 0xFF it
// returns 2 with ascii true.
size_t StoredTextLengthBeforeNul(const char* text, size_t length, bool& ascii)
{
    // The length test keeps memchr from being called with a pointer that may be null when the text
    // is empty.
    const void* nul = length != 0 ? std::memchr(text, 0, length) : nullptr;
    const size_t used = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : length;
    ascii = IsAsciiText(text, used);
    return used;
}

// The text must already be known to be ASCII. A byte such as 0xE9 is only widened here, so it
// would match the unit U+00E9 instead of being decoded. Use ManagedStringHoldsPlainAscii when the
// content is unknown.
bool ManagedStringEqualsAscii(ScriptingStringPtr string, const char* text, size_t length)
{
    // The sign is tested before the cast, because a negative length would turn into a huge size_t.
    // Equal lengths also bound all the reads below.
    if (string == nullptr || string->m_Length < 0 || static_cast<size_t>(string->m_Length) != length)
        return false;
    const char16_t* units = scripting::StringChars(string);
    // No early exit: the texts compared are short, and a branch-free loop compares four units a step.
    uint64_t difference = 0;
    size_t i = 0;
    for (; i + 4 <= length; i += 4)
    {
        uint32_t bytes;
        std::memcpy(&bytes, text + i, sizeof(bytes));
        uint64_t stored;
        std::memcpy(&stored, units + i, sizeof(stored));
        difference |= stored ^ WidenFourBytes(bytes);
    }
    // The cast through unsigned char prevents sign extension where char is signed.
    for (; i < length; ++i)
        difference |=
            static_cast<uint64_t>(units[i] ^ static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    return difference == 0;
}

#if defined(__SSE2__)
namespace
{
// Sixteen text bytes against sixteen units: whether each unit is its byte widened and no byte is a NUL
// or 0x80 and above.
inline bool SixteenBytesAreTheirUnits(const char* text, const char16_t* units)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8));
    // Interleaving with zero widens bytes 0 to 7 and 8 to 15 into 16-bit units, which are compared
    // with the two halves of the string. A lane of same is all ones only if both halves match
    // there.
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi16(_mm_unpacklo_epi8(bytes, zero), low),
                                       _mm_cmpeq_epi16(_mm_unpackhi_epi8(bytes, zero), high));
    // The sign bit marks a byte of 0x80 and above; a NUL compares equal to zero.
    const __m128i hazard = _mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, zero));
    // All sixteen mask bits must be set for equality, and none for a hazard.
    return _mm_movemask_epi8(same) == 0xFFFF && _mm_movemask_epi8(hazard) == 0;
}
} // namespace
#endif

// Checks equality and plain ASCII in one pass, so the text needs no earlier scan. False does not
// prove that the strings differ: a text with a NUL or a byte of 0x80 and above is refused even
// when its units match, and the caller has to treat it in the general way.
bool ManagedStringHoldsPlainAscii(ScriptingStringPtr string, const char* text, size_t length)
{
    if (string == nullptr || string->m_Length < 0 || static_cast<size_t>(string->m_Length) != length)
        return false;
#if defined(__SSE2__)
    // Sixteen at a time; a last part shorter than sixteen is compared as the final sixteen, overlapping
    // what was compared already.
    if (length >= 16)
    {
        const auto* chars = reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(string) +
                                                              scripting::kStringCharsOffset);
        size_t i = 0;
        for (; i + 16 <= length; i += 16)
            if (!SixteenBytesAreTheirUnits(text + i, chars + i))
                return false;
        // For length 20 the loop covers 0 to 15 and this compares 4 to 19. The overlap stays
        // inside both buffers only because length is at least 16 on this path.
        return i == length || SixteenBytesAreTheirUnits(text + length - 16, chars + length - 16);
    }
#endif
    constexpr uint64_t kLowBits = 0x0101010101010101ull;
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    const auto* units = reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(string) +
                                                          scripting::kStringCharsOffset);
    uint64_t difference = 0;
    uint64_t hazard = 0; // a NUL or a byte of 0x80 and above
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
    {
        uint64_t word;
        std::memcpy(&word, text + i, sizeof(word));
        // A zero byte is found by the borrow: 0x00 - 0x01 gives 0xFF, whose top bit survives the
        // mask, while 0x41 gives 0x40 and leaves nothing. A borrow can also mark the byte above a
        // zero, which is harmless since only hazard being nonzero matters.
        hazard |= ((word - kLowBits) & ~word & kHighBits) | (word & kHighBits);
        uint64_t stored[2];
        std::memcpy(stored, units + i, sizeof(stored));
        // The low half of the word holds the first four characters and is compared with the first
        // four units, the high half with the next four.
        difference |= (stored[0] ^ WidenFourBytes(static_cast<uint32_t>(word))) |
                      (stored[1] ^ WidenFourBytes(static_cast<uint32_t>(word >> 32)));
    }
    for (; i < length; ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        hazard |= byte == 0 ? 1u : (byte & 0x80u);
        difference |= static_cast<uint64_t>(units[i] ^ static_cast<char16_t>(byte));
    }
    return difference == 0 && hazard == 0;
}

// Short ASCII text is widened on the stack and needs no decoding; other text goes through the
// general conversion. The ascii flag is not checked again, so a wrong true would turn every byte
// of a multi-byte character into a unit of its own.
ScriptingStringPtr NewManagedStringOfText(const char* text, size_t length, bool ascii)
{
    // The length limit is also what keeps both loops below inside the units array.
    if (!ascii || length > kStackWidenedTextBytes)
        return NewManagedStringWithLength(text, length);
    char16_t units[kStackWidenedTextBytes];
    size_t i = 0;
    for (; i + 4 <= length; i += 4)
    {
        uint32_t bytes;
        std::memcpy(&bytes, text + i, sizeof(bytes));
        const uint64_t wide = WidenFourBytes(bytes);
        std::memcpy(units + i, &wide, sizeof(wide));
    }
    for (; i < length; ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    return scripting::StringNewUtf16(units, length);
}

namespace
{
// A new constructed wrapper that owns a native value; null (logged) otherwise.
ScriptingObjectPtr NewOwningWrapper(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = NewManagedObjectLogged(klass);
    // The native value is expected to come from the wrapper's constructor. A wrapper without one
    // is dropped here, so callers never store an object that cannot take the value.
    if (wrapper != nullptr && ManagedWrapperNativePtr(wrapper) == nullptr)
    {
        ErrorStringMsg("A new %s holds no native value; its serialized value is not copied",
                       ScriptingClassGetName(klass));
        return nullptr;
    }
    return wrapper;
}

// Assigns into the native value the wrapper already owns, so the wrapper and its pointer stay the
// same. The cast is unchecked: Native must be the type that wrappers of klass really point to.
// When no wrapper could be had, the pointer is null and nothing is copied.
template <class Native>
void NativeToWrapper(ScriptingClassPtr klass, const Native& native, ScriptingObjectPtr* slot)
{
    ScriptingObjectPtr wrapper = GetOrCreateManagedWrapper(klass, slot);
    if (Native* target = static_cast<Native*>(ManagedWrapperNativePtr(wrapper)))
        *target = native;
}

template <class Native>
void WrapperToNative(ScriptingObjectPtr wrapper, ScriptingClassPtr klass, Native& native)
{
    // The temporary wrapper only supplies the values of a newly constructed object; it is not
    // stored, so the managed field stays null. If its creation fails, native keeps what it held,
    // so callers should pass an initialised value.
    if (wrapper == nullptr)
        wrapper = NewOwningWrapper(klass);
    if (const Native* source = static_cast<const Native*>(ManagedWrapperNativePtr(wrapper)))
        native = *source;
}

template <class Native>
void ManagedArrayToList(dynamic_array<Native>& out, ScriptingArrayPtr array, size_t length)
{
    // Clearing comes before the null test so that a null array gives an empty list, not the
    // previous contents.
    out.clear();
    if (array == nullptr)
        return;
    // The length can be smaller than the array, as with a list whose count is 3 in an item array
    // of 8. A larger one is cut to the array's length.
    if (length > ScriptingArrayLength(array))
        length = ScriptingArrayLength(array);
    if (!out.resize(length))
        return;
    for (size_t i = 0; i < length; ++i)
    {
        ScriptingObjectPtr element =
            LoadManagedReference(ManagedArrayElementAddress(array, i, sizeof(void*)));
        // A null element, or one without a native value, is skipped but keeps its place in the
        // list, so indices still correspond.
        if (const Native* source = static_cast<const Native*>(ManagedWrapperNativePtr(element)))
            out[i] = *source;
    }
}

// The per-type copy is a template argument, so a type that needs extra work, as AnimationCurve
// does, gets it for each element too.
template <class Native, void (*ToWrapper)(ScriptingClassPtr, const Native&, ScriptingObjectPtr*)>
void ListToManagedArray(ScriptingClassPtr elementClass, const dynamic_array<Native>& list, ScriptingArrayPtr array)
{
    if (array == nullptr)
        return;
    // With 5 values and 3 array elements, three are copied; the array is not grown. Elements
    // beyond a shorter list are left as they are.
    const size_t count = std::min(list.size(), static_cast<size_t>(ScriptingArrayLength(array)));
    // The address of the array element itself serves as the slot, so a wrapper created for a null
    // element is stored in the array.
    for (size_t i = 0; i < count; ++i)
        ToWrapper(elementClass, list[i],
                  static_cast<ScriptingObjectPtr*>(ManagedArrayElementAddress(array, i, sizeof(void*))));
}
} // namespace

ScriptingObjectPtr GetOrCreateManagedWrapper(ScriptingClassPtr klass, ScriptingObjectPtr* slot)
{
    if (*slot != nullptr)
    {
        // A wrapper without a native value stays in the slot and is not replaced. The null result
        // makes the caller skip the copy.
        if (ManagedWrapperNativePtr(*slot) == nullptr)
        {
            ErrorStringMsg("A %s holds no native value; its serialized value is not copied",
                           ScriptingClassGetName(ScriptingObjectGetClass(*slot)));
            return nullptr;
        }
        return *slot;
    }
    ScriptingObjectPtr wrapper = NewOwningWrapper(klass);
    // The slot is written only on success, so after a failure it is still null and a later call
    // can try again.
    if (wrapper != nullptr)
        *slot = wrapper;
    return wrapper;
}

// Written out instead of using NativeToWrapper because the target curve's caches must be dropped
// after the assignment.
void AnimationCurveNativeToWrapper(ScriptingClassPtr klass, const AnimationCurve& native,
                                   ScriptingObjectPtr* slot)
{
    ScriptingObjectPtr wrapper = GetOrCreateManagedWrapper(klass, slot);
    if (AnimationCurve* target = static_cast<AnimationCurve*>(ManagedWrapperNativePtr(wrapper)))
    {
        *target = native;
        // Has to follow the assignment, so that later evaluation starts from the copied keys.
        target->InvalidateCaches();
    }
}

void GradientNativeToWrapper(ScriptingClassPtr klass, const Gradient& native, ScriptingObjectPtr* slot)
{
    NativeToWrapper(klass, native, slot);
}

void RectOffsetNativeToWrapper(ScriptingClassPtr klass, const RectOffsetValues& native,
                               ScriptingObjectPtr* slot)
{
    NativeToWrapper(klass, native, slot);
}

void AnimationCurveWrapperToNative(ScriptingObjectPtr wrapper, ScriptingClassPtr klass,
                                   AnimationCurve& native)
{
    WrapperToNative(wrapper, klass, native);
}

void GradientWrapperToNative(ScriptingObjectPtr wrapper, ScriptingClassPtr klass, Gradient& native)
{
    WrapperToNative(wrapper, klass, native);
}

void RectOffsetWrapperToNative(ScriptingObjectPtr wrapper, ScriptingClassPtr klass, RectOffsetValues& native)
{
    WrapperToNative(wrapper, klass, native);
}

void AnimationCurveManagedArrayToList(dynamic_array<AnimationCurve>& out, ScriptingArrayPtr array,
                                      size_t length)
{
    ManagedArrayToList(out, array, length);
}

void GradientManagedArrayToList(dynamic_array<Gradient>& out, ScriptingArrayPtr array, size_t length)
{
    ManagedArrayToList(out, array, length);
}

void RectOffsetManagedArrayToList(dynamic_array<RectOffsetValues>& out, ScriptingArrayPtr array,
                                  size_t length)
{
    ManagedArrayToList(out, array, length);
}

void AnimationCurveListToManagedArray(ScriptingClassPtr elementClass, const dynamic_array<AnimationCurve>& list,
                                      ScriptingArrayPtr array)
{
    ListToManagedArray<AnimationCurve, &AnimationCurveNativeToWrapper>(elementClass, list, array);
}

void GradientListToManagedArray(ScriptingClassPtr elementClass, const dynamic_array<Gradient>& list,
                                ScriptingArrayPtr array)
{
    ListToManagedArray<Gradient, &GradientNativeToWrapper>(elementClass, list, array);
}

void RectOffsetListToManagedArray(ScriptingClassPtr elementClass, const dynamic_array<RectOffsetValues>& list,
                                  ScriptingArrayPtr array)
{
    ListToManagedArray<RectOffsetValues, &RectOffsetNativeToWrapper>(elementClass, list, array);
}

// The style's copies (declared with its record in GUIStyleValues.h).
void GUIStyleNativeToWrapper(ScriptingClassPtr klass, const GUIStyleValues& native, ScriptingObjectPtr* slot)
{
    NativeToWrapper(klass, native, slot);
}

void GUIStyleWrapperToNative(ScriptingObjectPtr wrapper, ScriptingClassPtr klass, GUIStyleValues& native)
{
    WrapperToNative(wrapper, klass, native);
}

void GUIStyleListToManagedArray(ScriptingClassPtr elementClass, const dynamic_array<GUIStyleValues>& list,
                                ScriptingArrayPtr array)
{
    ListToManagedArray<GUIStyleValues, &GUIStyleNativeToWrapper>(elementClass, list, array);
}

void GUIStyleManagedArrayToList(dynamic_array<GUIStyleValues>& out, ScriptingArrayPtr array, size_t length)
{
    ManagedArrayToList(out, array, length);
}

void InvokeStyleAfterDeserialize(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    // The method is looked up by name on the object's own class at each call. A class without it
    // is passed over silently.
    ScriptingMethodPtr method =
        ScriptingFindMethodInClass(ScriptingObjectGetClass(style), "InternalOnAfterDeserialize");
    if (method == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInitWithObject(invocation, style, method);
    // The exception is received here and not passed on, so one failing style does not keep the
    // following array elements from being handled.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception); // logged by the invocation
}

void InvokeStyleAfterDeserializeOnArray(ScriptingArrayPtr array, size_t length)
{
    if (array == nullptr)
        return;
    if (length > ScriptingArrayLength(array))
        length = ScriptingArrayLength(array);
    // Null elements need no test here, since the called function returns at once for them.
    for (size_t i = 0; i < length; ++i)
        InvokeStyleAfterDeserialize(LoadManagedReference(ManagedArrayElementAddress(array, i, sizeof(void*))));
}

// Leaves a curve without keys, clamped on both sides. The caches are invalidated last, after all
// the fields they may depend on have changed.
void ResetAnimationCurve(AnimationCurve& curve)
{
    curve.m_Curve.clear();
    curve.m_PreInfinity = kCurveInfinityClamp;
    curve.m_PostInfinity = kCurveInfinityClamp;
    curve.m_RotationOrder = kCurveDefaultRotationOrder;
    curve.InvalidateCaches();
}
