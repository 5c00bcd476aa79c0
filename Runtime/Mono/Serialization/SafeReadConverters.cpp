#include "Runtime/Mono/Serialization/SafeReadConverters.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#include "Runtime/Mono/Serialization/ManagedArrayAccess.h"
#include "Runtime/Mono/Serialization/ManagedValueForms.h"
#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"
#include "Runtime/Mono/Serialization/StreamedReadExecutors.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Serialize/ManagedTypeTree.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/CommonStringBuffer.h"
#include "ScriptingRuntime/ManagedString.h"

namespace
{
// Managed fields ask for references without naming the class, so the stored class is not compared.
constexpr const char kManagedPPtrTypeName[] = "PPtr<$>";

TypeTreeReader& ReaderOf(const CommandExecContext& context)
{
    return context.GetTransfer<TypeTreeReader>();
}

// Opens a field with the type check on; reads it, or converts it from the stored type. True when a
// value was written.
template <class T>
bool ReadCheckedLeaf(TypeTreeReader& reader, const char* name, const char* typeName, void* destination)
{
    ConversionFunction conversion = nullptr;
    const int result = reader.BeginTransfer(name, typeName, &conversion, false);
    if (result == kTypeTreeReaderNotFound)
        return false;
    bool written = true;
    if (result == kTypeTreeReaderConverted)
        written = conversion != nullptr && conversion(destination, reader);
    else
        reader.TransferBasicData(*static_cast<T*>(destination));
    reader.EndTransfer();
    return written;
}

// Opens a field with the type check off. False when it is not stored (nothing to close).
bool OpenStructured(TypeTreeReader& reader, const char* name, const char* typeName)
{
    return reader.BeginTransfer(name, typeName, nullptr, true) != kTypeTreeReaderNotFound;
}

void NormalizeBooleans(uint8_t* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        values[i] = values[i] != 0 ? 1 : 0;
}

// The C++ type of a primitive row's stored value (a Boolean is requested as "UInt8").
template <ConverterRow kRow>
struct PrimitiveOf;
#define PRIMITIVE_OF(row, type)                                                                              \
    template <>                                                                                              \
    struct PrimitiveOf<ConverterRow::row>                                                                    \
    {                                                                                                        \
        using Type = type;                                                                                   \
    };
PRIMITIVE_OF(kInt32, int32_t)
PRIMITIVE_OF(kBoolean, uint8_t)
PRIMITIVE_OF(kSingle, float)
PRIMITIVE_OF(kByte, uint8_t)
PRIMITIVE_OF(kInt16, int16_t)
PRIMITIVE_OF(kInt64, int64_t)
PRIMITIVE_OF(kChar, uint16_t)
PRIMITIVE_OF(kSByte, int8_t)
PRIMITIVE_OF(kUInt16, uint16_t)
PRIMITIVE_OF(kUInt32, uint32_t)
PRIMITIVE_OF(kUInt64, uint64_t)
PRIMITIVE_OF(kDouble, double)
#undef PRIMITIVE_OF

// A stored "vector" of T read into a native array (elements converted one by one when stored as
// another type). False when the field is not stored or its data is corrupt (the reader has then
// failed and logged it; the field keeps its value).
template <class T>
bool ReadStoredVector(TypeTreeReader& reader, const char* name, dynamic_array<T>& out)
{
    if (!OpenStructured(reader, name, CommonString::kVector))
        return false;
    reader.TransferSTLStyleArray(out);
    reader.EndTransfer();
    return !reader.IsFailed();
}

// The stored-vector read for engine strings.
bool StringArrayTransferSafeRead(TypeTreeReader& reader, const char* name, dynamic_array<core::string>& out)
{
    return ReadStoredVector(reader, name, out);
}

// The slot's managed array as the reader's array container: resizing to another length puts a new
// array of the element class in the slot (the current one is kept for the same length), and the
// elements are read straight into managed memory.
template <class T>
class SlotElements
{
public:
    using value_type = T;

    SlotElements(ManagedArraySlot& slot, ScriptingClassPtr elementClass)
        : m_Slot(slot), m_ElementClass(elementClass)
    {
    }
    size_t size() const { return m_Slot.array != nullptr && m_Slot.length > 0 ? size_t(m_Slot.length) : 0; }
    bool resize(size_t count)
    {
        if (m_Slot.array != nullptr && m_Slot.length >= 0 && size_t(m_Slot.length) == count)
            return true;
        ScriptingArrayPtr array = NewManagedArray(m_ElementClass, sizeof(T), count);
        if (array == nullptr)
            return false;
        m_Slot.array = array;
        m_Slot.length = static_cast<int32_t>(count);
        return true;
    }
    T& operator[](size_t index)
    {
        return *static_cast<T*>(ManagedArrayElementPointer(m_Slot.array, index, sizeof(T)));
    }

private:
    ManagedArraySlot& m_Slot;
    ScriptingClassPtr m_ElementClass;
};

// Characters of a stored string: short texts stay on the stack.
class StoredText
{
public:
    using value_type = char;

    size_t size() const { return m_Size; }
    bool resize(size_t count)
    {
        if (count > kInlineCapacity)
        {
            if (!m_Heap.resize_uninitialized(count))
                return false;
            m_Data = m_Heap.data();
        }
        else
            m_Data = m_Inline;
        m_Size = count;
        return true;
    }
    char& operator[](size_t index) { return m_Data[index]; }
    const char* data() const { return m_Data; }

private:
    static constexpr size_t kInlineCapacity = 256;
    char m_Inline[kInlineCapacity];
    char* m_Data = m_Inline;
    size_t m_Size = 0;
    dynamic_array<char> m_Heap{kMemString};
};

// A managed string of the stored UTF-8 text; plain ASCII is widened on the stack.
ScriptingStringPtr NewManagedStringFromStored(const char* text, size_t length)
{
    return NewManagedStringOfText(text, length, IsAsciiText(text, length));
}

// Runs readElement(i) for each of the count elements of the open array through one element frame
// (type check off), each with the frame pointed at its stored element. Elements are left alone when
// the array stores no element node, and the rest when one cannot be located (the reader has failed).
template <class ReadElement>
void ForEachStoredElement(TypeTreeReader& reader, const char* elementType, size_t count,
                          ReadElement&& readElement)
{
    if (count == 0 || reader.BeginArrayElementFrame(elementType, nullptr, true) == kTypeTreeReaderNotFound)
        return;
    for (size_t i = 0; i < count && reader.SelectArrayElement(i); ++i)
        readElement(i);
    reader.EndTransfer();
}

// A stored "vector" whose elements readElement reads one by one into a byte buffer of elementSize
// per element (zeroed first, so an absent element reads as zero). False when it is not stored.
template <class ReadElement>
bool StoredArraySafeRead(TypeTreeReader& reader, const char* name, const char* elementType,
                         size_t elementSize, dynamic_array<uint8_t>& out, int32_t& count,
                         ReadElement&& readElement)
{
    if (!OpenStructured(reader, name, CommonString::kVector))
        return false;
    bool read = false;
    count = 0;
    if (reader.BeginArrayTransfer(CommonString::kArray, CommonString::kArray, count) !=
        kTypeTreeReaderNotFound)
    {
        // The reader bounded the count by the bytes left in the object.
        if (out.resize(static_cast<size_t>(count) * elementSize, uint8_t(0)))
        {
            ForEachStoredElement(reader, elementType, static_cast<size_t>(count),
                                 [&](size_t i) { readElement(out.data() + i * elementSize); });
            read = true;
        }
        reader.EndArrayTransfer();
    }
    reader.EndTransfer();
    return read;
}

// Makes the slot hold an array of count elements: the current one when its length is count, else a
// new one. False when none can be made.
bool PrepareSlotArray(ManagedArraySlot& slot, ScriptingClassPtr elementClass, size_t elementSize,
                      size_t count)
{
    if (slot.array != nullptr && slot.length >= 0 && static_cast<size_t>(slot.length) == count)
        return true;
    ScriptingArrayPtr array = NewManagedArray(elementClass, elementSize, count);
    if (array == nullptr)
        return false;
    slot.array = array;
    slot.length = static_cast<int32_t>(count);
    return true;
}

void CopyIntoSlot(ManagedArraySlot& slot, ScriptingClassPtr elementClass, const void* data,
                  size_t elementSize, size_t count)
{
    if (!PrepareSlotArray(slot, elementClass, elementSize, count) || count == 0)
        return;
    std::memcpy(ManagedArrayElementPointer(slot.array, 0, elementSize), data, count * elementSize);
}

// ---- Primitives ----

template <ConverterRow kRow>
void SafeReadPrimitiveField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    void* address = ManagedFieldAddress(context, body);
    if (address == nullptr)
        return;
    using T = typename PrimitiveOf<kRow>::Type;
    static const char* const typeName = GetPrimitiveRowTypeName(kRow);
    if (ReadCheckedLeaf<T>(ReaderOf(context), body.fieldName, typeName, address) &&
        (body.metaFlags & kMetaFlagBooleanValue) != 0)
        NormalizeBooleans(static_cast<uint8_t*>(address), 1);
}

// Read straight into the managed array: the one in the field when the stored length is its length,
// else a new one.
template <ConverterRow kRow>
void SafeReadPrimitiveArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    if (context.arraySlot == nullptr)
        return;
    using T = typename PrimitiveOf<kRow>::Type;
    TypeTreeReader& reader = ReaderOf(context);
    if (!OpenStructured(reader, body.fieldName, CommonString::kVector))
        return;
    ManagedArraySlot& slot = *context.arraySlot;
    SlotElements<T> elements(slot, body.elementClass);
    reader.TransferSTLStyleArray(elements);
    reader.EndTransfer();
    if ((body.metaFlags & kMetaFlagBooleanValue) != 0 && slot.array != nullptr && slot.length > 0)
        NormalizeBooleans(static_cast<uint8_t*>(ManagedArrayElementPointer(slot.array, 0, 1)),
                          size_t(slot.length));
}

// A fixed buffer takes as many stored elements as it holds; the rest of it keeps its contents.
template <ConverterRow kRow>
void SafeReadFixedBuffer(const SerializationFieldDesc& body, CommandExecContext& context)
{
    void* address = ManagedFieldAddress(context, body);
    if (address == nullptr || body.typeClass == nullptr)
        return;
    using T = typename PrimitiveOf<kRow>::Type;
    dynamic_array<T> stored(kMemTempAlloc);
    if (!ReadStoredVector(ReaderOf(context), body.fieldName, stored))
        return;
    const int32_t bufferBytes = ScriptingClassArrayElementSize(body.typeClass);
    const size_t capacity = bufferBytes > 0 ? static_cast<size_t>(bufferBytes) / sizeof(T) : 0;
    const size_t count = std::min(capacity, stored.size());
    if ((body.metaFlags & kMetaFlagBooleanValue) != 0)
        NormalizeBooleans(reinterpret_cast<uint8_t*>(stored.data()), count);
    if (count != 0)
        std::memcpy(address, stored.data(), count * sizeof(T));
}

// ---- Strings ----

// A field stored as another type counts as read: the field becomes the empty string.
void SafeReadStringField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    void* address = ManagedFieldAddress(context, body);
    if (address == nullptr)
        return;
    TypeTreeReader& reader = ReaderOf(context);
    ConversionFunction conversion = nullptr;
    const int result = reader.BeginTransfer(body.fieldName, CommonString::kString, &conversion, false);
    if (result == kTypeTreeReaderNotFound)
        return;
    StoredText text;
    if (result != kTypeTreeReaderConverted)
        reader.TransferSTLStyleArray(text, kMetaStringArray);
    reader.EndTransfer();
    // A string that already holds the text is kept (strings are immutable): a reload of unchanged
    // text allocates nothing.
    auto current = reinterpret_cast<ScriptingStringPtr>(LoadManagedReference(address));
    if (!ManagedStringHoldsPlainAscii(current, text.data(), text.size()))
        StoreManagedReference(address, NewManagedStringFromStored(text.data(), text.size()));
}

void SafeReadStringArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    if (context.arraySlot == nullptr)
        return;
    dynamic_array<core::string> stored(kMemTempAlloc);
    if (!StringArrayTransferSafeRead(ReaderOf(context), body.fieldName, stored))
        return;
    ManagedArraySlot& slot = *context.arraySlot;
    if (!PrepareSlotArray(slot, body.elementClass, kScriptingReferenceSize, stored.size()))
        return;
    for (size_t i = 0; i < stored.size(); ++i)
        ManagedArraySetReference(slot.array, i,
                                 NewManagedStringFromStored(stored[i].c_str(), stored[i].size()));
}

// ---- Engine value types: read in place ----

template <ConverterRow kRow>
void SafeReadValueField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    void* address = ManagedFieldAddress(context, body);
    if (address == nullptr)
        return;
    TypeTreeReader& reader = ReaderOf(context);
    const ManagedValueForm& form = *GetManagedValueForm(kRow);
    if (!OpenStructured(reader, body.fieldName, form.typeName))
        return;
    SafeReadManagedValueForm(reader, form, address);
    reader.EndTransfer();
}

template <ConverterRow kRow>
void SafeReadValueArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    if (context.arraySlot == nullptr)
        return;
    TypeTreeReader& reader = ReaderOf(context);
    const ManagedValueForm& form = *GetManagedValueForm(kRow);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    int32_t count = 0;
    if (!StoredArraySafeRead(reader, body.fieldName, form.typeName, form.valueSize, stored, count,
                             [&](uint8_t* element) { SafeReadManagedValueForm(reader, form, element); }))
        return;
    CopyIntoSlot(*context.arraySlot, body.elementClass, stored.data(), form.valueSize,
                 static_cast<size_t>(count));
}

// ---- Wrapped classes: a default temporary, copied into the field's wrapper when read ----

template <class Native>
struct WrappedTraits;

template <>
struct WrappedTraits<AnimationCurve>
{
    static AnimationCurve MakeDefault()
    {
        AnimationCurve curve(kMemTempAlloc);
        ResetAnimationCurve(curve);
        return curve;
    }
    static void Read(TypeTreeReader& reader, AnimationCurve& value) { value.Transfer(reader); }
    static void ToWrapper(ScriptingClassPtr klass, const AnimationCurve& value, ScriptingObjectPtr* slot)
    {
        AnimationCurveNativeToWrapper(klass, value, slot);
    }
};

// "r", "g", "b" and "a", each expected as "float": read as stored, converted when stored as another
// type, left unchanged when missing.
void ColorRGBAfTransferSafeRead(TypeTreeReader& reader, StoredColorRGBAf& color)
{
    SafeReadManagedValueForm(reader, *GetManagedValueForm(ConverterRow::kColor), &color);
}

// Keys stored by version 1 are packed colours ("rgba", red in the low byte); later versions store
// four floats. Counts below two are repaired and above eight clamped, so they can index the keys.
void GradientTransferSafeRead(TypeTreeReader& reader, Gradient& gradient)
{
    static constexpr const char* kKeyNames[kGradientMaxKeys] = {"key0", "key1", "key2", "key3",
                                                                "key4", "key5", "key6", "key7"};
    static constexpr const char* kColorTimeNames[kGradientMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                                      "ctime4", "ctime5", "ctime6", "ctime7"};
    static constexpr const char* kAlphaTimeNames[kGradientMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                                      "atime4", "atime5", "atime6", "atime7"};
    reader.SetVersion(2);
    const bool packedKeys = reader.StoredVersionAtMost(1);
    for (size_t i = 0; i < kGradientMaxKeys; ++i)
    {
        if (!OpenStructured(reader, kKeyNames[i], CommonString::kColorRGBA))
            continue;
        StoredColorRGBAf& key = gradient.m_Keys[i];
        uint32_t packed = 0;
        if (!packedKeys)
            ColorRGBAfTransferSafeRead(reader, key);
        else if (ReadCheckedLeaf<uint32_t>(reader, "rgba", CommonString::kUnsignedInt, &packed))
            key = StoredColorRGBAf(static_cast<float>(packed & 0xFF) / 255.0f,
                                   static_cast<float>((packed >> 8) & 0xFF) / 255.0f,
                                   static_cast<float>((packed >> 16) & 0xFF) / 255.0f,
                                   static_cast<float>(packed >> 24) / 255.0f);
        reader.EndTransfer();
    }
    for (size_t i = 0; i < kGradientMaxKeys; ++i)
        ReadCheckedLeaf<uint16_t>(reader, kColorTimeNames[i], CommonString::kUInt16,
                                  &gradient.m_ColorTimes[i]);
    for (size_t i = 0; i < kGradientMaxKeys; ++i)
        ReadCheckedLeaf<uint16_t>(reader, kAlphaTimeNames[i], CommonString::kUInt16,
                                  &gradient.m_AlphaTimes[i]);
    ReadCheckedLeaf<int32_t>(reader, "m_Mode", CommonString::kInt, &gradient.m_Mode);
    ReadCheckedLeaf<uint8_t>(reader, "m_NumColorKeys", CommonString::kUInt8, &gradient.m_NumColorKeys);
    ReadCheckedLeaf<uint8_t>(reader, "m_NumAlphaKeys", CommonString::kUInt8, &gradient.m_NumAlphaKeys);
    gradient.ValidateKeyCounts();
}

template <>
struct WrappedTraits<Gradient>
{
    static Gradient MakeDefault() { return Gradient(); }
    static void Read(TypeTreeReader& reader, Gradient& value) { GradientTransferSafeRead(reader, value); }
    static void ToWrapper(ScriptingClassPtr klass, const Gradient& value, ScriptingObjectPtr* slot)
    {
        GradientNativeToWrapper(klass, value, slot);
    }
};

// A rectangle offset's four members (the node is open); absent members keep their values.
void RectOffsetTransferSafeRead(TypeTreeReader& reader, StoredRectOffset& offset)
{
    offset.Transfer(reader);
}

// A rectangle offset stored under the name, opened as "RectOffset" (the stored type is not checked).
void RectOffsetFieldSafeRead(TypeTreeReader& reader, const char* name, StoredRectOffset& offset)
{
    if (!OpenStructured(reader, name, StoredRectOffset::GetTypeString()))
        return;
    RectOffsetTransferSafeRead(reader, offset);
    reader.EndTransfer();
}

template <>
struct WrappedTraits<StoredRectOffset>
{
    static StoredRectOffset MakeDefault() { return StoredRectOffset(); }
    static void Read(TypeTreeReader& reader, StoredRectOffset& value) { RectOffsetTransferSafeRead(reader, value); }
    static void ToWrapper(ScriptingClassPtr klass, const StoredRectOffset& value, ScriptingObjectPtr* slot)
    {
        RectOffsetNativeToWrapper(klass, value, slot);
    }
};

// A stored engine reference into a native one: the stored class is not compared (a style's texture
// references have been stored under more than one class name); the object must exist and be an engine
// object, as a native reference read requires.
template <class PPtrType>
void SafeReadNativePPtr(TypeTreeReader& reader, const char* name, const char* typeName, PPtrType& out)
{
    if (!OpenStructured(reader, name, typeName))
        return;
    out.AssignCheckedForRead(PPtrTransferSafeRead(reader), PPtrReadProduceMode(reader.GetOptions()));
    reader.EndTransfer();
}

bool SafeReadBool(TypeTreeReader& reader, const char* name, bool& out)
{
    uint8_t stored = out ? 1 : 0;
    if (!ReadCheckedLeaf<uint8_t>(reader, name, CommonString::kBool, &stored))
        return false;
    out = stored != 0;
    return true;
}

// The style member by member: the name, numbers and flags with the type check, the states, offsets, font
// and content offset without it. Members the stored style lacks keep the temporary's defaults.
// One state's background and text colour (the state's node is open).
void GUIStyleStateTransferSafeRead(TypeTreeReader& reader, GUIStyleStateValues& state)
{
    SafeReadNativePPtr(reader, "m_Background", PPtr<GUIStyleTextureTarget>::GetTypeString(), state.m_Background);
    if (OpenStructured(reader, "m_TextColor", CommonString::kColorRGBA))
    {
        SafeReadManagedValueForm(reader, *GetManagedValueForm(ConverterRow::kColor), &state.m_TextColor);
        reader.EndTransfer();
    }
}

void GUIStyleTransferSafeRead(TypeTreeReader& reader, GUIStyleValues& style)
{
    reader.Transfer(style.m_Name, "m_Name");
    for (size_t i = 0; i < kGUIStyleStateCount; ++i)
    {
        if (!OpenStructured(reader, kGUIStyleStateNames[i], "GUIStyleState"))
            continue;
        GUIStyleStateTransferSafeRead(reader, style.m_States[i]);
        reader.EndTransfer();
    }
    StoredRectOffset* offsets[] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    const char* const offsetNames[] = {"m_Border", "m_Margin", "m_Padding", "m_Overflow"};
    for (size_t i = 0; i < 4; ++i)
        RectOffsetFieldSafeRead(reader, offsetNames[i], *offsets[i]);
    SafeReadNativePPtr(reader, "m_Font", PPtr<GUIStyleFontTarget>::GetTypeString(), style.m_Font);
    ReadCheckedLeaf<int32_t>(reader, "m_FontSize", CommonString::kInt, &style.m_FontSize);
    ReadCheckedLeaf<int32_t>(reader, "m_FontStyle", CommonString::kInt, &style.m_FontStyle);
    ReadCheckedLeaf<int32_t>(reader, "m_Alignment", CommonString::kInt, &style.m_Alignment);
    SafeReadBool(reader, "m_WordWrap", style.m_WordWrap);
    SafeReadBool(reader, "m_RichText", style.m_RichText);
    ReadCheckedLeaf<int32_t>(reader, "m_TextClipping", CommonString::kInt, &style.m_TextClipping);
    ReadCheckedLeaf<int32_t>(reader, "m_ImagePosition", CommonString::kInt, &style.m_ImagePosition);
    if (OpenStructured(reader, "m_ContentOffset", Vector2f::GetTypeString()))
    {
        SafeReadManagedValueForm(reader, *GetManagedValueForm(ConverterRow::kVector2), &style.m_ContentOffset);
        reader.EndTransfer();
    }
    ReadCheckedLeaf<float>(reader, "m_FixedWidth", CommonString::kFloat, &style.m_FixedWidth);
    ReadCheckedLeaf<float>(reader, "m_FixedHeight", CommonString::kFloat, &style.m_FixedHeight);
    SafeReadBool(reader, "m_StretchWidth", style.m_StretchWidth);
    SafeReadBool(reader, "m_StretchHeight", style.m_StretchHeight);
}

template <>
struct WrappedTraits<GUIStyleValues>
{
    static GUIStyleValues MakeDefault() { return GUIStyleValues(); }
    static void Read(TypeTreeReader& reader, GUIStyleValues& value) { GUIStyleTransferSafeRead(reader, value); }
    static void ToWrapper(ScriptingClassPtr klass, const GUIStyleValues& value, ScriptingObjectPtr* slot)
    {
        GUIStyleNativeToWrapper(klass, value, slot);
    }
    static void AfterRead(ScriptingObjectPtr wrapper) { InvokeStyleAfterDeserialize(wrapper); }
};

// Traits with an AfterRead hook have it run on each wrapper once its value is in.
template <class Native>
void AfterWrappedRead(ScriptingObjectPtr wrapper)
{
    if constexpr (requires { WrappedTraits<Native>::AfterRead(wrapper); })
        WrappedTraits<Native>::AfterRead(wrapper);
}

template <class Native>
void SafeReadWrappedField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    void* address = ManagedFieldAddress(context, body);
    if (address == nullptr)
        return;
    TypeTreeReader& reader = ReaderOf(context);
    if (!OpenStructured(reader, body.fieldName, SerializeTraits<Native>::GetTypeString()))
        return;
    // The wrapper's current value is not used: what the stored data lacks takes the defaults.
    Native temporary = WrappedTraits<Native>::MakeDefault();
    WrappedTraits<Native>::Read(reader, temporary);
    reader.EndTransfer();
    WrappedTraits<Native>::ToWrapper(body.typeClass, temporary, static_cast<ScriptingObjectPtr*>(address));
    AfterWrappedRead<Native>(LoadManagedReference(address));
}

template <class Native>
void SafeReadWrappedArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    if (context.arraySlot == nullptr)
        return;
    TypeTreeReader& reader = ReaderOf(context);
    if (!OpenStructured(reader, body.fieldName, CommonString::kVector))
        return;
    // Each element starts from the defaults, as a single value does.
    dynamic_array<Native> stored(kMemTempAlloc);
    bool read = false;
    int32_t count = 0;
    if (reader.BeginArrayTransfer(CommonString::kArray, CommonString::kArray, count) !=
        kTypeTreeReaderNotFound)
    {
        if (stored.resize(static_cast<size_t>(count), WrappedTraits<Native>::MakeDefault()))
        {
            ForEachStoredElement(reader, SerializeTraits<Native>::GetTypeString(), stored.size(),
                                 [&](size_t i) { WrappedTraits<Native>::Read(reader, stored[i]); });
            read = true;
        }
        reader.EndArrayTransfer();
    }
    reader.EndTransfer();
    if (!read)
        return;
    ManagedArraySlot& slot = *context.arraySlot;
    if (!PrepareSlotArray(slot, body.elementClass, kScriptingReferenceSize, stored.size()))
        return;
    for (size_t i = 0; i < stored.size(); ++i)
    {
        auto* element = static_cast<ScriptingObjectPtr*>(
            ManagedArrayElementPointer(slot.array, i, kScriptingReferenceSize));
        WrappedTraits<Native>::ToWrapper(body.elementClass, stored[i], element);
    }
    for (size_t i = 0; i < stored.size(); ++i)
        AfterWrappedRead<Native>(
            LoadManagedReference(ManagedArrayElementPointer(slot.array, i, kScriptingReferenceSize)));
}

// ---- Object references ----

ScriptingObjectPtr ResolveReference(int32_t instanceID, ScriptingClassPtr klass, uint32_t options)
{
    return ManagedReferenceOfClassOrNull(InstanceIDToManagedObject(instanceID, klass, options), klass);
}

// A managed field's reference stored under the name: opened as "PPtr<$>" (the stored class name is not
// compared), its instance ID read. False (instanceID unchanged) when the field is not stored.
bool TransferManagedPPtrSafeRead(TypeTreeReader& reader, const char* name, int32_t& instanceID)
{
    if (!OpenStructured(reader, name, kManagedPPtrTypeName))
        return false;
    instanceID = PPtrTransferSafeRead(reader);
    reader.EndTransfer();
    return true;
}

void SafeReadObjectReference(const SerializationFieldDesc& body, CommandExecContext& context)
{
    void* address = ManagedFieldAddress(context, body);
    if (address == nullptr)
        return;
    TypeTreeReader& reader = ReaderOf(context);
    int32_t instanceID = kInstanceIDNone;
    if (!TransferManagedPPtrSafeRead(reader, body.fieldName, instanceID))
        return;
    StoreManagedReference(address, ResolveReference(instanceID, body.typeClass, reader.GetOptions()));
}

void SafeReadObjectReferenceArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    if (context.arraySlot == nullptr)
        return;
    TypeTreeReader& reader = ReaderOf(context);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    int32_t count = 0;
    if (!StoredArraySafeRead(reader, body.fieldName, kManagedPPtrTypeName, sizeof(int32_t), stored, count,
                             [&](uint8_t* element)
                             {
                                 const int32_t instanceID = PPtrTransferSafeRead(reader);
                                 std::memcpy(element, &instanceID, sizeof(instanceID));
                             }))
        return;
    dynamic_array<int32_t> instanceIDs(kMemTempAlloc);
    if (!instanceIDs.resize(static_cast<size_t>(count)))
        return;
    ManagedArraySlot& slot = *context.arraySlot;
    if (!PrepareSlotArray(slot, body.elementClass, kScriptingReferenceSize, static_cast<size_t>(count)))
        return;
    if (count > 0)
        std::memcpy(instanceIDs.data(), stored.data(), static_cast<size_t>(count) * sizeof(int32_t));
    IDListToObjectArray(instanceIDs.data(), instanceIDs.size(), slot.array, body.elementClass, reader.GetOptions());
}

// ---- Structure ----

void SafeReadSerializationCallback(const SerializationFieldDesc& body, CommandExecContext& context)
{
    if (!body.isAfterDeserialize)
        return;
    if (ReaderOf(context).HasOption(kTransferDontInvokeSerializationCallbacks))
        return;
    InvokeSerializationCallback(body, context);
}

void SafeReadArrayField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    if (body.elementExecutor == nullptr || context.base == nullptr)
        return;
    if (body.typeKind == kManagedKindSzArray)
    {
        // A plain array: the slot straight from the field, with no accessor.
        void* address = ManagedFieldAddress(context, body);
        ManagedArraySlot slot;
        ReadArraySlotAt(slot, address, body.elementClass);
        CommandExecContext element = context;
        element.arraySlot = &slot;
        body.elementExecutor(body, element);
        if (address != nullptr && slot.length != -1)
            StoreManagedReference(address, reinterpret_cast<ScriptingObjectPtr>(slot.array));
        return;
    }
    ManagedArrayAccessor accessor;
    if (!InitManagedArrayAccessor(accessor, context.Location(), body.field))
        return;
    ManagedArraySlot slot;
    ReadManagedArraySlot(slot, accessor);
    if (slot.elementClass == nullptr)
        slot.elementClass = accessor.elementClass != nullptr ? accessor.elementClass : body.elementClass;
    CommandExecContext element = context;
    element.arraySlot = &slot;
    body.elementExecutor(body, element);
    if (slot.length != -1)
        WriteManagedArraySlot(accessor, slot);
}

// A null class field gets its instance before the stored data is consulted.
void SafeReadNestedClass(const SerializationFieldDesc& body, CommandExecContext& context)
{
    const ManagedValueLocation location = LocateNestedValue(body, context);
    CommandIterator children = TakeChildCommands(*context.iterator, body.childCommandCount);
    TypeTreeReader& reader = ReaderOf(context);
    if (!OpenStructured(reader, body.fieldName, body.typeClassName != nullptr ? body.typeClassName : ""))
        return;
    if (location.base != nullptr)
        RunCommandRange(children, context.transfer, location);
    reader.EndTransfer();
}

// The stored "Array" of a class or struct list into the context's slot (the field's node is open):
// the slot is resized to the stored count and every element's commands run on its stored element.
void GenericMonoArraySafeRead(TypeTreeReader& reader, const char* elementType,
                              const SerializationFieldDesc& body, CommandIterator& children,
                              CommandExecContext& context)
{
    // Elements of a class that stores nothing leave only the array's count, which the bytes left cannot
    // bound: such counts are held to the streamed read's limit.
    int32_t count = 0;
    if (reader.BeginArrayTransfer(CommonString::kArray, CommonString::kArray, count,
                                  kMaxStoredEmptyElementCount) != kTypeTreeReaderNotFound)
    {
        ManagedArraySlot& slot = *context.arraySlot;
        if (slot.elementClass == nullptr)
            slot.elementClass = body.elementClass;
        if (ResizeManagedElementArray(slot, count) && slot.length > 0)
        {
            // Every element gets its instance, also where its stored data cannot be had.
            ManagedArrayCursor cursor;
            InitManagedArrayCursor(cursor, slot, body.elementClass, children);
            const bool framed =
                reader.BeginArrayElementFrame(elementType, nullptr, true) != kTypeTreeReaderNotFound;
            for (; cursor.index < static_cast<size_t>(slot.length); ++cursor.index)
            {
                AdvanceElementLocation(cursor);
                if (framed && reader.SelectArrayElement(cursor.index) && cursor.element.base != nullptr)
                    RunCommandRange(cursor.children, context.transfer, cursor.element);
            }
            if (framed)
                reader.EndTransfer();
        }
        reader.EndArrayTransfer();
    }
}

void SafeReadClassArrayElements(const SerializationFieldDesc& body, CommandExecContext& context)
{
    CommandIterator children = TakeChildCommands(*context.iterator, body.childCommandCount);
    if (context.arraySlot == nullptr)
        return;
    TypeTreeReader& reader = ReaderOf(context);
    const bool named = body.elementClassName != nullptr && body.elementClassName[0] != '\0';
    const char* elementType = named ? body.elementClassName : kGenericManagedObjectTypeName;
    if (!OpenStructured(reader, body.fieldName, elementType))
        return;
    GenericMonoArraySafeRead(reader, elementType, body, children, context);
    reader.EndTransfer();
}

// ---- The table ----

template <ConverterRow kRow>
constexpr ConverterRowExecutors PrimitiveRow()
{
    return {&SafeReadPrimitiveField<kRow>, &SafeReadPrimitiveArray<kRow>, &SafeReadFixedBuffer<kRow>};
}

template <ConverterRow kRow>
constexpr ConverterRowExecutors ValueRow()
{
    return {&SafeReadValueField<kRow>, &SafeReadValueArray<kRow>, nullptr};
}

template <class Native>
constexpr ConverterRowExecutors WrappedRow()
{
    return {&SafeReadWrappedField<Native>, &SafeReadWrappedArray<Native>, nullptr};
}

ConverterKindExecutors FillSafeReadConverters()
{
    ConverterKindExecutors executors;
    executors.callbackExecutor = &SafeReadSerializationCallback;
    executors.arrayFieldExecutor = &SafeReadArrayField;
    executors.nestedClassExecutor = &SafeReadNestedClass;
    executors.classArrayElementExecutor = &SafeReadClassArrayElements;
    executors.objectReference = {&SafeReadObjectReference, &SafeReadObjectReferenceArray, nullptr};
    auto set = [&](ConverterRow row, const ConverterRowExecutors& rowExecutors)
    { executors.rows[static_cast<size_t>(row)] = rowExecutors; };
#define PRIMITIVE_ROW(Row, Size, Form) set(ConverterRow::Row, PrimitiveRow<ConverterRow::Row>());
#define VALUE_ROW(Row, Size, Form) set(ConverterRow::Row, ValueRow<ConverterRow::Row>());
    MANAGED_VALUE_ROWS(PRIMITIVE_ROW, VALUE_ROW)
#undef VALUE_ROW
#undef PRIMITIVE_ROW
    set(ConverterRow::kString, {&SafeReadStringField, &SafeReadStringArray, nullptr});
    set(ConverterRow::kAnimationCurve, WrappedRow<AnimationCurve>());
    set(ConverterRow::kGradient, WrappedRow<Gradient>());
    set(ConverterRow::kRectOffset, WrappedRow<StoredRectOffset>());
    set(ConverterRow::kGUIStyle, WrappedRow<GUIStyleValues>());
    return executors;
}
} // namespace

void SafeReadManagedValueForm(TypeTreeReader& reader, const ManagedValueForm& form, void* address)
{
    uint8_t* base = static_cast<uint8_t*>(address);
    for (size_t i = 0; i < form.memberCount; ++i)
    {
        const ManagedFormMember& member = form.members[i];
        if (member.leafType != nullptr)
            ReadCheckedLeaf<uint32_t>(reader, member.name, member.leafType, base + member.offset);
        else if (OpenStructured(reader, member.name, member.form->typeName))
        {
            SafeReadManagedValueForm(reader, *member.form, base + member.offset);
            reader.EndTransfer();
        }
    }
}

int32_t PPtrTransferSafeRead(TypeTreeReader& reader)
{
    LocalIdentifier identifier;
    ReadCheckedLeaf<int32_t>(reader, "m_FileID", CommonString::kInt, &identifier.fileID);
    ReadCheckedLeaf<int64_t>(reader, "m_PathID", CommonString::kSInt64, &identifier.pathID);
    if (!reader.NeedsInstanceIDRemapping())
        return identifier.fileID;
    int32_t instanceID = kInstanceIDNone;
    if (!LocalIdentifierToInstanceID(identifier, instanceID))
        instanceID = kInstanceIDNone;
    return instanceID;
}

const ConverterKindExecutors& SafeReadConverterExecutors()
{
    static const ConverterKindExecutors executors = FillSafeReadConverters();
    return executors;
}

REGISTER_CONVERTER_KIND_EXECUTORS(ManagedTransferKind::kSafeRead, SafeReadConverterExecutors);
