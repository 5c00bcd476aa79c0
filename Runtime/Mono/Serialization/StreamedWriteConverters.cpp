#include "Runtime/Mono/Serialization/StreamedWriteConverters.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#include "Runtime/Mono/Serialization/ManagedArrayAccess.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Utilities/CoreString.h"

namespace
{
constexpr size_t kMatrixFloats = 16;
// Boolean runs are normalised through a stack buffer of this many bytes.
constexpr size_t kBooleanChunk = 256;
// Strings up to this many units are converted on the stack.
constexpr size_t kStackStringUnits = 256;

StreamedBinaryWrite& WriterOf(const CommandExecContext& context)
{
    return context.GetTransfer<StreamedBinaryWrite>();
}

// Pads with zero bytes up to the next multiple of 4.
inline void StreamWriteAlign(CachedWriter& cache)
{
    cache.Align();
}

// The field's address in the context's location (inline: it runs once per value); null without a base.
inline void* FieldAddress(const CommandExecContext& context, const SerializationFieldDesc& body)
{
    uint8_t* base = static_cast<uint8_t*>(context.base);
    if (base == nullptr)
        return nullptr;
    if (context.isObject)
        return base + body.fieldOffset;
    return base + static_cast<intptr_t>(body.fieldOffset) + context.valueOffset -
           static_cast<intptr_t>(scripting::kObjectHeaderSize);
}

void WriteMatrixFrom(const void* source, CachedWriter& cache)
{
    const float* in = static_cast<const float*>(source);
    float stored[kMatrixFloats];
    for (size_t row = 0; row < 4; ++row)
        for (size_t column = 0; column < 4; ++column)
            stored[row * 4 + column] = in[column * 4 + row];
    cache.Write(stored, sizeof(stored));
}

void WriteBooleans(const uint8_t* values, size_t count, CachedWriter& cache)
{
    uint8_t chunk[kBooleanChunk];
    while (count != 0)
    {
        const size_t n = count < kBooleanChunk ? count : kBooleanChunk;
        for (size_t i = 0; i < n; ++i)
            chunk[i] = values[i] != 0 ? 1 : 0;
        cache.Write(chunk, n);
        values += n;
        count -= n;
    }
}

// One value of the form from source (zeros when there is no managed memory to take it from).
template <size_t kSize, StreamedValueForm kForm>
void WriteOneValue(const void* source, CachedWriter& cache)
{
    static constexpr uint8_t kZeros[kSize] = {};
    if (source == nullptr)
        source = kZeros;
    if constexpr (kForm == StreamedValueForm::kMatrix)
        WriteMatrixFrom(source, cache);
    else if constexpr (kForm == StreamedValueForm::kBoolean)
        cache.Write(static_cast<uint8_t>(*static_cast<const uint8_t*>(source) != 0 ? 1 : 0));
    else if constexpr (kSize == 4)
    {
        uint32_t value;
        std::memcpy(&value, source, sizeof(value));
        cache.Write(value);
    }
    else
        cache.Write(source, kSize);
}

void WriteCount(CachedWriter& cache, size_t count)
{
    cache.Write(static_cast<int32_t>(count));
}

// The slot's length (0 without an array).
size_t SlotLength(const ManagedArraySlot* slot)
{
    if (slot == nullptr || slot->array == nullptr || slot->length <= 0)
        return 0;
    return static_cast<size_t>(slot->length);
}

// ---- Values ----

template <size_t kSize, StreamedValueForm kForm>
void WriteValueField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    CachedWriter& cache = WriterOf(context).GetCachedWriter();
    const void* address = FieldAddress(context, body);
    // A packed run (SerializationFieldDesc::packedRunCommands) is stored as its memory: one copy, and
    // the iterator steps over the run's other commands.
    if constexpr (kForm == StreamedValueForm::kRaw)
    {
        CommandIterator* iterator = context.iterator;
        if (body.packedRunCommands > 1 && address != nullptr && iterator != nullptr &&
            static_cast<size_t>(iterator->end - iterator->next) >= body.packedRunCommands - 1)
        {
            cache.Write(address, body.packedRunBytes);
            iterator->next += body.packedRunCommands - 1;
            return;
        }
    }
    WriteOneValue<kSize, kForm>(address, cache);
    if constexpr (kSize < 4 || kForm == StreamedValueForm::kPropertyName)
        StreamWriteAlign(cache);
}

template <size_t kSize, StreamedValueForm kForm>
void WriteValueArray(const SerializationFieldDesc&, CommandExecContext& context)
{
    CachedWriter& cache = WriterOf(context).GetCachedWriter();
    const ManagedArraySlot* slot = context.arraySlot;
    size_t count = SlotLength(slot);
    if (count != 0 && ScriptingClassArrayElementSize(slot->elementClass) != static_cast<int32_t>(kSize))
    {
        ErrorStringMsg("Array of %s: elements are not %zu bytes wide; it is written empty",
                       slot->elementClass != nullptr ? ScriptingClassGetName(slot->elementClass) : "?",
                       kSize);
        count = 0;
    }
    WriteCount(cache, count);
    if (count != 0)
    {
        const uint8_t* elements =
            static_cast<const uint8_t*>(ManagedArrayElementAddress(slot->array, 0, kSize));
        if constexpr (kForm == StreamedValueForm::kRaw)
            cache.Write(elements, count * kSize);
        else if constexpr (kForm == StreamedValueForm::kBoolean)
            WriteBooleans(elements, count, cache);
        else
        {
            for (size_t i = 0; i < count; ++i)
            {
                WriteOneValue<kSize, kForm>(elements + i * kSize, cache);
                if constexpr (kForm == StreamedValueForm::kPropertyName)
                    StreamWriteAlign(cache);
            }
        }
    }
    StreamWriteAlign(cache);
}

// Every element of the buffer: its byte size over the element size.
template <size_t kSize, StreamedValueForm kForm>
void WriteFixedBuffer(const SerializationFieldDesc& body, CommandExecContext& context)
{
    CachedWriter& cache = WriterOf(context).GetCachedWriter();
    const int32_t bufferBytes =
        body.typeClass != nullptr ? ScriptingClassArrayElementSize(body.typeClass) : 0;
    const size_t count = bufferBytes > 0 ? static_cast<size_t>(bufferBytes) / kSize : 0;
    const uint8_t* address = static_cast<const uint8_t*>(FieldAddress(context, body));
    WriteCount(cache, count);
    for (size_t i = 0; i < count; ++i)
        WriteOneValue<kSize, kForm>(address != nullptr ? address + i * kSize : nullptr, cache);
    StreamWriteAlign(cache);
}

// ---- Strings ----

// The managed string's UTF-8 text up to its first NUL into out ("" for null).
void CopyManagedStringToEngineString(ScriptingStringPtr string, core::string& out)
{
    out.clear();
    if (string != nullptr)
        ManagedStringToUtf8(out, string);
    if (const void* nul = out.empty() ? nullptr : std::memchr(out.data(), '\0', out.size()))
        out.resize(static_cast<size_t>(static_cast<const char*>(nul) - out.data()));
}

// The UTF-8 text of the managed string up to its first NUL ("" for null): length, bytes, alignment.
void WriteManagedString(ScriptingStringPtr string, CachedWriter& cache, core::string& scratch)
{
    // Short ASCII texts are narrowed on the stack (the common case, with no temporary).
    const int32_t unitCount = string != nullptr ? ScriptingStringLength(string) : 0;
    if (unitCount >= 0 && static_cast<size_t>(unitCount) <= kStackStringUnits)
    {
        const char16_t* units = ScriptingStringChars(string);
        char bytes[kStackStringUnits];
        size_t length = 0;
        bool ascii = true;
        for (; length < static_cast<size_t>(unitCount); ++length)
        {
            const char16_t unit = units[length];
            if (unit == 0)
                break;
            if (unit >= 0x80)
            {
                ascii = false;
                break;
            }
            bytes[length] = static_cast<char>(unit);
        }
        if (ascii)
        {
            WriteCount(cache, length);
            if (length != 0)
                cache.Write(bytes, length);
            StreamWriteAlign(cache);
            return;
        }
    }
    CopyManagedStringToEngineString(string, scratch);
    const size_t length = scratch.size();
    WriteCount(cache, length);
    if (length != 0)
        cache.Write(scratch.data(), length);
    StreamWriteAlign(cache);
}

void WriteStringField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    const void* address = FieldAddress(context, body);
    core::string scratch(kMemTempAlloc);
    WriteManagedString(
        address != nullptr ? reinterpret_cast<ScriptingStringPtr>(LoadManagedReference(address)) : nullptr,
        WriterOf(context).GetCachedWriter(), scratch);
}

void WriteStringArray(const SerializationFieldDesc&, CommandExecContext& context)
{
    CachedWriter& cache = WriterOf(context).GetCachedWriter();
    const ManagedArraySlot* slot = context.arraySlot;
    const size_t count = SlotLength(slot);
    WriteCount(cache, count);
    core::string scratch(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        WriteManagedString(reinterpret_cast<ScriptingStringPtr>(LoadManagedReference(
                               ManagedArrayElementAddress(slot->array, i, sizeof(void*)))),
                           cache, scratch);
    StreamWriteAlign(cache);
}

// ---- Wrapped engine values ----

struct CurveTraits
{
    using Native = AnimationCurve;
    static Native Make()
    {
        Native curve(kMemTempAlloc);
        ResetAnimationCurve(curve);
        return curve;
    }
    static void FromWrapper(ScriptingObjectPtr wrapper, ScriptingClassPtr klass, Native& value)
    {
        AnimationCurveWrapperToNative(wrapper, klass, value);
    }
    static void FromArray(dynamic_array<Native>& out, ScriptingArrayPtr array, size_t length)
    {
        AnimationCurveManagedArrayToList(out, array, length);
    }
    static void Write(Native& value, StreamedBinaryWrite& writer)
    {
        AnimationCurveTransferWrite(value, writer);
    }
};
struct GradientTraits
{
    using Native = Gradient;
    static Native Make() { return Gradient(); }
    static void FromWrapper(ScriptingObjectPtr wrapper, ScriptingClassPtr klass, Native& value)
    {
        GradientWrapperToNative(wrapper, klass, value);
    }
    static void FromArray(dynamic_array<Native>& out, ScriptingArrayPtr array, size_t length)
    {
        GradientManagedArrayToList(out, array, length);
    }
    static void Write(Native& value, StreamedBinaryWrite& writer) { writer.Transfer(value, "gradient"); }
};
struct RectOffsetTraits
{
    using Native = RectOffsetValues;
    static Native Make() { return RectOffsetValues(); }
    static void FromWrapper(ScriptingObjectPtr wrapper, ScriptingClassPtr klass, Native& value)
    {
        RectOffsetWrapperToNative(wrapper, klass, value);
    }
    static void FromArray(dynamic_array<Native>& out, ScriptingArrayPtr array, size_t length)
    {
        RectOffsetManagedArrayToList(out, array, length);
    }
    static void Write(Native& value, StreamedBinaryWrite& writer) { StreamWriteRectOffset(value, writer); }
};

struct GUIStyleTraits
{
    using Native = GUIStyleValues;
    static Native Make() { return GUIStyleValues(); }
    static void FromWrapper(ScriptingObjectPtr wrapper, ScriptingClassPtr klass, Native& value)
    {
        GUIStyleWrapperToNative(wrapper, klass, value);
    }
    static void FromArray(dynamic_array<Native>& out, ScriptingArrayPtr array, size_t length)
    {
        GUIStyleManagedArrayToList(out, array, length);
    }
    static void Write(Native& value, StreamedBinaryWrite& writer) { value.Transfer(writer); }
};

template <class Traits>
void WriteWrappedField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    typename Traits::Native value = Traits::Make();
    const void* address = FieldAddress(context, body);
    ScriptingObjectPtr wrapper = address != nullptr ? LoadManagedReference(address) : nullptr;
    // A null field gives the value of a fresh instance; the field itself is not assigned.
    Traits::FromWrapper(wrapper, body.elementClass != nullptr ? body.elementClass : body.typeClass, value);
    Traits::Write(value, WriterOf(context));
}

template <class Traits>
void WriteWrappedArray(const SerializationFieldDesc&, CommandExecContext& context)
{
    StreamedBinaryWrite& writer = WriterOf(context);
    const ManagedArraySlot* slot = context.arraySlot;
    const size_t count = SlotLength(slot);
    dynamic_array<typename Traits::Native> values(kMemTempAlloc);
    // Null slots keep the default value; no managed object is made for them.
    if (count != 0 && !values.resize(count, Traits::Make()))
        return;
    if (count != 0)
        Traits::FromArray(values, slot->array, count);
    WriteCount(writer.GetCachedWriter(), values.size());
    for (auto& value : values)
        Traits::Write(value, writer);
    StreamWriteAlign(writer.GetCachedWriter());
}

// ---- Object references ----

void WriteObjectReference(const SerializationFieldDesc& body, CommandExecContext& context)
{
    const void* address = FieldAddress(context, body);
    const ScriptingObjectPtr object = address != nullptr ? LoadManagedReference(address) : nullptr;
    PPtrTransferWrite(ScriptingObjectGetInstanceID(object), WriterOf(context));
}

void WriteObjectReferenceArray(const SerializationFieldDesc&, CommandExecContext& context)
{
    StreamedBinaryWrite& writer = WriterOf(context);
    const ManagedArraySlot* slot = context.arraySlot;
    const size_t count = SlotLength(slot);
    WriteCount(writer.GetCachedWriter(), count);
    for (size_t i = 0; i < count; ++i)
        PPtrTransferWrite(ScriptingObjectGetInstanceID(LoadManagedReference(
                              ManagedArrayElementAddress(slot->array, i, sizeof(void*)))),
                          writer);
    StreamWriteAlign(writer.GetCachedWriter());
}

// ---- Structure ----

void WriteSerializationCallback(const SerializationFieldDesc& body, CommandExecContext& context)
{
    if (body.isAfterDeserialize || body.callbackMethod == nullptr || context.base == nullptr)
        return;
    if (body.isBeforeSerialize && WriterOf(context).HasOption(kTransferDontInvokeSerializationCallbacks))
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, body.callbackMethod);
    unsigned char* base = static_cast<unsigned char*>(context.base);
    if (!context.isObject)
        invocation.target = reinterpret_cast<ScriptingObjectPtr>(base + context.valueOffset);
    else if (context.objectClass != nullptr && ScriptingClassIsValueType(context.objectClass))
        invocation.target =
            reinterpret_cast<ScriptingObjectPtr>(base + kScriptingBoxedDataOffset); // a box's data
    else
        invocation.target = static_cast<ScriptingObjectPtr>(context.base);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception); // logged by the invocation; the write goes on
}

void WriteArrayField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    ManagedArrayAccessor accessor;
    ManagedArraySlot slot;
    if (context.base != nullptr && InitManagedArrayAccessor(accessor, context.Location(), body.field))
        ReadManagedArraySlot(slot, accessor);
    if (slot.elementClass == nullptr)
        slot.elementClass = body.elementClass;
    // A null array or list is written as an empty one; the field stays null.
    if (slot.array == nullptr || slot.length < 0)
    {
        slot.array = nullptr;
        slot.length = 0;
    }
    CommandExecContext elementContext = context;
    elementContext.arraySlot = &slot;
    if (body.elementExecutor != nullptr)
        body.elementExecutor(body, elementContext);
}

void WriteNestedClass(const SerializationFieldDesc& body, CommandExecContext& context)
{
    const ManagedValueLocation location = LocateNestedValue(body, context);
    CommandIterator range = TakeChildCommands(*context.iterator, body.childCommandCount);
    RunCommandRange(range, context.transfer, location);
}

void WriteClassArrayElements(const SerializationFieldDesc& body, CommandExecContext& context)
{
    CommandIterator children = TakeChildCommands(*context.iterator, body.childCommandCount);
    ManagedArraySlot* slot = context.arraySlot;
    const size_t count = SlotLength(slot);
    CachedWriter& cache = WriterOf(context).GetCachedWriter();
    WriteCount(cache, count);
    if (count == 0)
        return;
    ManagedArrayCursor cursor;
    InitManagedArrayCursor(cursor, *slot, slot->elementClass, children);
    // Elements that are plain values from end to end are stored as the array's memory.
    if (cursor.elementIsValueType && cursor.elementSize != 0 &&
        PlainElementBytes(children) == cursor.elementSize)
    {
        cache.Write(ManagedArrayElementPointer(slot->array, 0, cursor.elementSize),
                    count * cursor.elementSize);
        return;
    }
    for (size_t i = 0; i < count; ++i)
    {
        cursor.index = i;
        AdvanceElementLocation(cursor);
        RunCommandRange(cursor.children, context.transfer, cursor.element);
    }
    // No alignment after the elements.
}

ConverterKindExecutors FillStreamedWriteConverters()
{
    ConverterKindExecutors e;
    e.callbackExecutor = &WriteSerializationCallback;
    e.arrayFieldExecutor = &WriteArrayField;
    e.nestedClassExecutor = &WriteNestedClass;
    e.classArrayElementExecutor = &WriteClassArrayElements;
    e.objectReference = {&WriteObjectReference, &WriteObjectReferenceArray, nullptr};

    auto row = [&e](ConverterRow r) -> ConverterRowExecutors& { return e.rows[static_cast<size_t>(r)]; };
#define VALUE_ROW(Row, Size, Form)                                                                           \
    row(ConverterRow::Row) = {&WriteValueField<Size, StreamedValueForm::Form>,                               \
                              &WriteValueArray<Size, StreamedValueForm::Form>, nullptr};
#define PRIMITIVE_ROW(Row, Size, Form)                                                                       \
    row(ConverterRow::Row) = {&WriteValueField<Size, StreamedValueForm::Form>,                               \
                              &WriteValueArray<Size, StreamedValueForm::Form>,                               \
                              &WriteFixedBuffer<Size, StreamedValueForm::Form>};
    MANAGED_VALUE_ROWS(PRIMITIVE_ROW, VALUE_ROW)
#undef VALUE_ROW
#undef PRIMITIVE_ROW
    row(ConverterRow::kString) = {&WriteStringField, &WriteStringArray, nullptr};
    row(ConverterRow::kAnimationCurve) = {&WriteWrappedField<CurveTraits>, &WriteWrappedArray<CurveTraits>,
                                          nullptr};
    row(ConverterRow::kGradient) = {&WriteWrappedField<GradientTraits>, &WriteWrappedArray<GradientTraits>,
                                    nullptr};
    row(ConverterRow::kRectOffset) = {&WriteWrappedField<RectOffsetTraits>,
                                      &WriteWrappedArray<RectOffsetTraits>, nullptr};
    row(ConverterRow::kGUIStyle) = {&WriteWrappedField<GUIStyleTraits>, &WriteWrappedArray<GUIStyleTraits>,
                                    nullptr};
    return e;
}
} // namespace

const ConverterKindExecutors& GetStreamedWriteExecutors()
{
    static const ConverterKindExecutors executors = FillStreamedWriteConverters();
    return executors;
}

REGISTER_CONVERTER_KIND_EXECUTORS(ManagedTransferKind::kStreamedWrite, GetStreamedWriteExecutors);

namespace
{
// A reference written through the writer's own conversion (file references).
struct WriteReferenceSource
{
    int32_t instanceID = 0;
    int32_t GetInstanceID() const { return instanceID; }
};
} // namespace

void PPtrTransferWrite(int32_t instanceID, StreamedBinaryWrite& writer)
{
    WriteReferenceSource source{instanceID};
    writer.TransferPPtr(source);
}

void Matrix4x4fTransferWrite(const float matrix[16], StreamedBinaryWrite& writer)
{
    WriteMatrixFrom(matrix, writer.GetCachedWriter());
}

void AnimationCurveTransferWrite(const AnimationCurve& curve, StreamedBinaryWrite& writer)
{
    static_assert(sizeof(Keyframe) == kStoredKeyframeSize, "keys are written as their stored bytes");
    CachedWriter& cache = writer.GetCachedWriter();
    WriteCount(cache, curve.m_Curve.size());
    if (!curve.m_Curve.empty())
        cache.Write(curve.m_Curve.data(), curve.m_Curve.size() * kStoredKeyframeSize);
    StreamWriteAlign(cache);
    cache.Write(curve.m_PreInfinity);
    cache.Write(curve.m_PostInfinity);
    cache.Write(curve.m_RotationOrder);
}

void StreamWriteRectOffset(const RectOffsetValues& offset, StreamedBinaryWrite& writer)
{
    CachedWriter& cache = writer.GetCachedWriter();
    cache.Write(offset.m_Left);
    cache.Write(offset.m_Right);
    cache.Write(offset.m_Top);
    cache.Write(offset.m_Bottom);
}
