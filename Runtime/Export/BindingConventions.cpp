#include "Runtime/Export/BindingConventions.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Scripting/ScriptingDomain.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/RuntimeLayout.h"

namespace
{
// Copies the leading ASCII units as bytes and returns how many there were (at most count). Sixteen
// units at a time where the vector unit allows: a block whose units all lack the bits 0xFF80 is
// packed to bytes in one step (the pack saturates, so it is exact only below 0x80).
size_t CopyLeadingAscii(const char16_t* units, size_t count, char* out)
{
    size_t done = 0;
#if defined(__SSE2__)
    const __m128i nonAsciiBits = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; done + 16 <= count; done += 16)
    {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + done));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + done + 8));
        const __m128i flagged = _mm_and_si128(_mm_or_si128(low, high), nonAsciiBits);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(flagged, zero)) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_packus_epi16(low, high));
    }
#endif
    while (done < count && units[done] < 0x80)
    {
        out[done] = static_cast<char>(units[done]);
        ++done;
    }
    return done;
}
} // namespace

bool MarshalledString::ConvertInline()
{
    // Read through the runtime's published string layout: this runs on every string argument.
    const int32_t length = m_Source->m_Length;
    if (length < 0 || static_cast<size_t>(length) > kMarshalledStringInlineUnits)
        return false;
    const char16_t* units = reinterpret_cast<const char16_t*>(
        reinterpret_cast<const unsigned char*>(m_Source) + scripting::kStringCharsOffset);
    const size_t count = static_cast<size_t>(length);
    // ASCII copies directly; the rest goes through the strict converter, and an unpaired surrogate
    // falls back to the engine's replacing one.
    const size_t ascii = CopyLeadingAscii(units, count, m_Inline);
    size_t written = 0;
    if (ascii < count && !scripting::Utf16ToUtf8(units + ascii, count - ascii, m_Inline + ascii,
                                                 sizeof(m_Inline) - 1 - ascii, &written))
        return false;
    m_InlineSize = ascii + written;
    m_Inline[m_InlineSize] = '\0';
    return true;
}

size_t ManagedArrayElementSize(ScriptingArrayPtr array)
{
    if (array == nullptr)
        return 0;
    const int32_t size =
        ScriptingArrayClassElementSize(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(array)));
    return size > 0 ? static_cast<size_t>(size) : 0;
}

ScriptingArrayPtr NativeBlockToManagedArray(ScriptingClassPtr elementClass, const void* data, size_t count,
                                            size_t elementSize)
{
    if (elementClass == nullptr)
        ThrowArgumentException("%s", kNoElementClassMessage);
    ScriptingArrayPtr array = NewManagedArray(elementClass, elementSize, count);
    if (array != nullptr && count != 0 && data != nullptr)
        std::memcpy(ManagedArrayElementAddress(array, 0, elementSize), data, count * elementSize);
    return array;
}

ScriptingArrayPtr NativeKeyframesToManagedArray(const void* keyframes, size_t count)
{
    ScriptingClassPtr keyframeClass =
        FindManagedClass("RazezAraruz.CoreModule.dll", "RazezAraruz", "Keyframe");
    return NativeBlockToManagedArray(keyframeClass, keyframes, count, kManagedKeyframeSize);
}

ScriptingArrayPtr CoreStringsToManagedStringArray(const core::string* strings, size_t count)
{
    ScriptingClassPtr stringClass = GetCommonScriptingClasses().systemString;
    if (stringClass == nullptr)
        ThrowArgumentException("%s", kNoElementClassMessage);
    ScriptingArrayPtr array = NewManagedArray(stringClass, sizeof(void*), count);
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
        ManagedArraySetReference(array, i,
                                 reinterpret_cast<ScriptingObjectPtr>(
                                     NewManagedStringWithLength(strings[i].data(), strings[i].size())));
    return array;
}
