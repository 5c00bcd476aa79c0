#include "Runtime/Export/BindingConventions.h"

#include "Runtime/Scripting/ScriptingDomain.h"
#include "ScriptingRuntime/ManagedString.h"

bool MarshalledString::ConvertInline()
{
    const int32_t length = ScriptingStringLength(m_Source);
    if (length < 0 || static_cast<size_t>(length) > kMarshalledStringInlineUnits)
        return false;
    const char16_t* units = ScriptingStringChars(m_Source);
    const size_t count = static_cast<size_t>(length);
    // ASCII copies unit by unit; the rest goes through the strict converter, and an unpaired
    // surrogate falls back to the engine's replacing one.
    size_t ascii = 0;
    while (ascii < count && units[ascii] < 0x80)
    {
        m_Inline[ascii] = static_cast<char>(units[ascii]);
        ++ascii;
    }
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
