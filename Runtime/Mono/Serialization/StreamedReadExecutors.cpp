#include "Runtime/Mono/Serialization/StreamedReadExecutors.h"

#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#include "Runtime/Mono/Serialization/ManagedArrayAccess.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Utilities/CoreString.h"
#include "ScriptingRuntime/ManagedString.h"

namespace
{
// Texts up to this many bytes are read on the stack.
constexpr size_t kStackStringBytes = 256;
constexpr size_t kMatrixFloats = 16;

StreamedBinaryRead& ReaderOf(const CommandExecContext& context)
{
    return context.GetTransfer<StreamedBinaryRead>();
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

// CachedReader::Align, without its call when the position is aligned already (as it nearly always is:
// every stored form ends on a multiple of 4).
inline void StreamReadAlign(CachedReader& cache)
{
    if (cache.GetPosition() % 4 != 0)
        cache.Align();
}

// Any non-zero byte is true; a C++ bool holds only 0 or 1.
void NormalizeBooleans(uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        bytes[i] = bytes[i] != 0 ? 1 : 0;
}

void ReadMatrixInto(void* destination, CachedReader& cache)
{
    float stored[kMatrixFloats];
    cache.ReadBulk(stored, sizeof(stored));
    float* out = static_cast<float*>(destination);
    for (size_t row = 0; row < 4; ++row)
        for (size_t column = 0; column < 4; ++column)
            out[column * 4 + row] = stored[row * 4 + column];
}

// One value of the form into destination (scratch when there is no managed memory to fill).
template <size_t kSize, StreamedValueForm kForm>
void ReadOneValue(void* destination, CachedReader& cache)
{
    alignas(8) uint8_t scratch[kSize];
    void* target = destination != nullptr ? destination : scratch;
    if constexpr (kForm == StreamedValueForm::kMatrix)
        ReadMatrixInto(target, cache);
    else
        cache.ReadBulk(target, kSize);
    if constexpr (kForm == StreamedValueForm::kBoolean)
        NormalizeBooleans(static_cast<uint8_t*>(target), 1);
}

// Makes the slot's array hold count elements (a new array only when the length differs). False
// (logged by the resize) when no array could be made.
bool PrepareSlotArray(ManagedArraySlot& slot, const SerializationFieldDesc& body, size_t count)
{
    if (slot.elementClass == nullptr)
        slot.elementClass = body.elementClass;
    if (!ResizeManagedElementArray(slot, static_cast<int32_t>(count)) || slot.array == nullptr)
        return false;
    slot.length = static_cast<int32_t>(count);
    return true;
}

// The element size of the slot's array, checked against the stored one.
bool SlotElementSizeIs(const ManagedArraySlot& slot, const SerializationFieldDesc& body, size_t expected)
{
    const int32_t size = slot.elementClass == body.elementClass && body.elementSize != 0
                             ? static_cast<int32_t>(body.elementSize)
                             : ScriptingClassArrayElementSize(slot.elementClass);
    if (size == static_cast<int32_t>(expected))
        return true;
    ErrorStringMsg("Serialized array of %s: elements of %d bytes where %zu are stored; the array is not read",
                   slot.elementClass != nullptr ? ScriptingClassGetName(slot.elementClass) : "?", size,
                   expected);
    return false;
}

// ---- Values ----

// The packed run the command starts (see SerializationFieldDesc::packedRunCommands) in one copy,
// stepping the iterator over the run's other commands. Only when the object holds all of the run's
// bytes: a short stream is read value by value, so each value reads exactly as it would alone.
bool ReadPackedRun(const SerializationFieldDesc& body, CommandExecContext& context, void* address,
                   CachedReader& cache)
{
    CommandIterator* iterator = context.iterator;
    if (address == nullptr || iterator == nullptr ||
        static_cast<size_t>(iterator->end - iterator->next) < body.packedRunCommands - 1 ||
        cache.GetBytesLeft() < body.packedRunBytes)
        return false;
    cache.ReadBulk(address, body.packedRunBytes);
    iterator->next += body.packedRunCommands - 1;
    return true;
}

template <size_t kSize, StreamedValueForm kForm>
void ReadValueField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    CachedReader& cache = ReaderOf(context).GetCachedReader();
    void* address = FieldAddress(context, body);
    if constexpr (kForm == StreamedValueForm::kRaw)
        if (body.packedRunCommands > 1 && ReadPackedRun(body, context, address, cache))
            return;
    ReadOneValue<kSize, kForm>(address, cache);
    if constexpr (kSize < 4 || kForm == StreamedValueForm::kPropertyName)
        StreamReadAlign(cache);
}

template <size_t kSize, StreamedValueForm kForm>
void ReadValueArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    StreamedBinaryRead& reader = ReaderOf(context);
    CachedReader& cache = reader.GetCachedReader();
    ManagedArraySlot* slot = context.arraySlot;
    size_t count = 0;
    if (slot == nullptr || !reader.ReadCheckedArrayCount(kSize, count))
        return; // the field keeps its array
    // A reload of an unchanged length into an array of the command's own class is read in place: what
    // PrepareSlotArray and SlotElementSizeIs would conclude, without asking.
    const bool inPlace = slot->array != nullptr && slot->length >= 0 &&
                         static_cast<size_t>(slot->length) == count &&
                         slot->elementClass == body.elementClass && body.elementSize == kSize;
    if (!inPlace && (!PrepareSlotArray(*slot, body, count) || !SlotElementSizeIs(*slot, body, kSize)))
    {
        cache.Skip(count * kSize);
        StreamReadAlign(cache);
        return;
    }
    uint8_t* elements = static_cast<uint8_t*>(ManagedArrayElementAddress(slot->array, 0, kSize));
    if constexpr (kForm == StreamedValueForm::kRaw || kForm == StreamedValueForm::kBoolean)
    {
        if (count != 0)
            cache.ReadBulk(elements, count * kSize);
        if constexpr (kForm == StreamedValueForm::kBoolean)
            NormalizeBooleans(elements, count);
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
        {
            ReadOneValue<kSize, kForm>(elements + i * kSize, cache);
            if constexpr (kForm == StreamedValueForm::kPropertyName)
                StreamReadAlign(cache);
        }
    }
    StreamReadAlign(cache);
}

// The buffer receives min(stored count, its capacity) elements; extra stored ones are skipped and
// elements past the stored count keep their values.
template <size_t kSize, StreamedValueForm kForm>
void ReadFixedBuffer(const SerializationFieldDesc& body, CommandExecContext& context)
{
    StreamedBinaryRead& reader = ReaderOf(context);
    CachedReader& cache = reader.GetCachedReader();
    size_t count = 0;
    if (!reader.ReadCheckedArrayCount(kSize, count))
        return;
    const int32_t bufferBytes =
        body.typeClass != nullptr ? ScriptingClassArrayElementSize(body.typeClass) : 0;
    const size_t capacity = bufferBytes > 0 ? static_cast<size_t>(bufferBytes) / kSize : 0;
    void* address = FieldAddress(context, body);
    const size_t kept = address != nullptr ? (count < capacity ? count : capacity) : 0;
    if (kept != 0)
    {
        cache.ReadBulk(address, kept * kSize);
        if constexpr (kForm == StreamedValueForm::kBoolean)
            NormalizeBooleans(static_cast<uint8_t*>(address), kept);
    }
    cache.Skip((count - kept) * kSize);
    StreamReadAlign(cache);
}

// ---- Strings ----

// The stored text (its bytes, then alignment; the count already read) cut at the first NUL as the
// managed string: out keeps its string when that already holds the text, so a reload allocates
// nothing for unchanged text.
void TakeStoredText(const char* text, size_t length, ScriptingStringPtr& out)
{
    if (ManagedStringHoldsPlainAscii(out, text, length))
        return;
    bool ascii = false;
    const size_t used = StoredTextLengthBeforeNul(text, length, ascii);
    if (!ascii || !ManagedStringEqualsAscii(out, text, used))
        out = NewManagedStringOfText(text, used, ascii);
}

// Texts longer than the stack buffer.
void ReadLongManagedString(CachedReader& cache, size_t length, ScriptingStringPtr& out)
{
    core::string heapText(kMemTempAlloc);
    heapText.resize(length);
    cache.ReadBulk(&heapText[0], length);
    StreamReadAlign(cache);
    TakeStoredText(heapText.data(), length, out);
}

// One stored string (count, bytes, alignment) into out (see TakeStoredText). False when the count is
// refused (nothing made).
bool ReadManagedString(StreamedBinaryRead& reader, ScriptingStringPtr& out)
{
    CachedReader& cache = reader.GetCachedReader();
    size_t length = 0;
    if (!reader.ReadCheckedArrayCount(1, length))
        return false;
    if (length > kStackStringBytes)
    {
        ReadLongManagedString(cache, length, out);
        return true;
    }
    char text[kStackStringBytes];
    if (length != 0)
        cache.ReadBulk(text, length);
    StreamReadAlign(cache);
    TakeStoredText(text, length, out);
    return true;
}

void ReadStringField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    void* address = FieldAddress(context, body);
    ScriptingStringPtr string =
        address != nullptr ? reinterpret_cast<ScriptingStringPtr>(LoadManagedReference(address)) : nullptr;
    if (!ReadManagedString(ReaderOf(context), string))
        return;
    if (address != nullptr)
        StoreManagedReference(address, reinterpret_cast<ScriptingObjectPtr>(string));
}

void ReadStringArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    StreamedBinaryRead& reader = ReaderOf(context);
    ManagedArraySlot* slot = context.arraySlot;
    size_t count = 0;
    // Each stored string takes at least its 4-byte length.
    if (slot == nullptr || !reader.ReadCheckedArrayCount(4, count))
        return;
    // The texts are read first, so that a refused inner count leaves the field as it was.
    dynamic_array<core::string> texts(kMemTempAlloc);
    if (!texts.resize(count))
        return;
    CachedReader& cache = reader.GetCachedReader();
    for (size_t i = 0; i < count; ++i)
    {
        size_t length = 0;
        if (!reader.ReadCheckedArrayCount(1, length))
            return;
        texts[i].resize(length);
        if (length != 0)
            cache.ReadBulk(&texts[i][0], length);
        StreamReadAlign(cache);
    }
    StreamReadAlign(cache);
    if (!PrepareSlotArray(*slot, body, count))
        return;
    for (size_t i = 0; i < count; ++i)
    {
        const core::string& text = texts[i];
        bool ascii = false;
        const size_t used = StoredTextLengthBeforeNul(text.data(), text.size(), ascii);
        ManagedArraySetReference(
            slot->array, i,
            reinterpret_cast<ScriptingObjectPtr>(NewManagedStringOfText(text.data(), used, ascii)));
    }
}

// ---- Wrapped engine values ----

bool AnimationCurveTransferRead(StreamedBinaryRead& reader, AnimationCurve& curve)
{
    CachedReader& cache = reader.GetCachedReader();
    if (!StreamReadKeyframeArray(reader, curve.m_Curve))
        return false;
    StreamReadAlign(cache);
    cache.Read(curve.m_PreInfinity);
    cache.Read(curve.m_PostInfinity);
    cache.Read(curve.m_RotationOrder);
    curve.InvalidateCaches();
    return true;
}

bool GradientTransferRead(StreamedBinaryRead& reader, Gradient& gradient)
{
    reader.Transfer(gradient, "gradient");
    return true;
}

bool ReadRectOffset(StreamedBinaryRead& reader, RectOffsetValues& offset)
{
    StreamReadRectOffset(offset, reader);
    return true;
}

struct CurveTraits
{
    using Native = AnimationCurve;
    static constexpr size_t kMinStoredSize = kStoredMinAnimationCurveSize;
    static Native Make()
    {
        Native curve(kMemTempAlloc);
        ResetAnimationCurve(curve);
        return curve;
    }
    static bool Read(StreamedBinaryRead& reader, Native& value)
    {
        return AnimationCurveTransferRead(reader, value);
    }
    static void ToWrapper(ScriptingClassPtr klass, const Native& value, ScriptingObjectPtr* slot)
    {
        AnimationCurveNativeToWrapper(klass, value, slot);
    }
    static void ToArray(ScriptingClassPtr klass, const dynamic_array<Native>& values, ScriptingArrayPtr array)
    {
        AnimationCurveListToManagedArray(klass, values, array);
    }
};
struct GradientTraits
{
    using Native = Gradient;
    static constexpr size_t kMinStoredSize = kStoredGradientSize;
    static Native Make() { return Gradient(); }
    static bool Read(StreamedBinaryRead& reader, Native& value)
    {
        return GradientTransferRead(reader, value);
    }
    static void ToWrapper(ScriptingClassPtr klass, const Native& value, ScriptingObjectPtr* slot)
    {
        GradientNativeToWrapper(klass, value, slot);
    }
    static void ToArray(ScriptingClassPtr klass, const dynamic_array<Native>& values, ScriptingArrayPtr array)
    {
        GradientListToManagedArray(klass, values, array);
    }
};
struct RectOffsetTraits
{
    using Native = RectOffsetValues;
    static constexpr size_t kMinStoredSize = kStoredRectOffsetSize;
    static Native Make() { return RectOffsetValues(); }
    static bool Read(StreamedBinaryRead& reader, Native& value) { return ReadRectOffset(reader, value); }
    static void ToWrapper(ScriptingClassPtr klass, const Native& value, ScriptingObjectPtr* slot)
    {
        RectOffsetNativeToWrapper(klass, value, slot);
    }
    static void ToArray(ScriptingClassPtr klass, const dynamic_array<Native>& values, ScriptingArrayPtr array)
    {
        RectOffsetListToManagedArray(klass, values, array);
    }
};

struct GUIStyleTraits
{
    using Native = GUIStyleValues;
    static constexpr size_t kMinStoredSize = kStoredMinGUIStyleSize;
    static Native Make() { return GUIStyleValues(); }
    static bool Read(StreamedBinaryRead& reader, Native& value)
    {
        value.Transfer(reader);
        return true;
    }
    static void ToWrapper(ScriptingClassPtr klass, const Native& value, ScriptingObjectPtr* slot)
    {
        GUIStyleNativeToWrapper(klass, value, slot);
    }
    static void ToArray(ScriptingClassPtr klass, const dynamic_array<Native>& values, ScriptingArrayPtr array)
    {
        GUIStyleListToManagedArray(klass, values, array);
    }
    static void AfterRead(ScriptingObjectPtr wrapper) { InvokeStyleAfterDeserialize(wrapper); }
};

// Traits with an AfterRead hook have it run on each wrapper once its value is in.
template <class Traits>
void AfterWrappedRead(ScriptingObjectPtr wrapper)
{
    if constexpr (requires { Traits::AfterRead(wrapper); })
        Traits::AfterRead(wrapper);
}

ScriptingClassPtr WrapperClassOf(const SerializationFieldDesc& body)
{
    return body.typeClass != nullptr ? body.typeClass : body.elementClass;
}

template <class Traits>
void ReadWrappedField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    typename Traits::Native value = Traits::Make();
    if (!Traits::Read(ReaderOf(context), value))
        return;
    void* address = FieldAddress(context, body);
    if (address == nullptr)
        return;
    ScriptingObjectPtr wrapper = LoadManagedReference(address);
    Traits::ToWrapper(WrapperClassOf(body), value, &wrapper);
    StoreManagedReference(address, wrapper);
    AfterWrappedRead<Traits>(wrapper);
}

template <class Traits>
void ReadWrappedArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    StreamedBinaryRead& reader = ReaderOf(context);
    ManagedArraySlot* slot = context.arraySlot;
    size_t count = 0;
    if (slot == nullptr || !reader.ReadCheckedArrayCount(Traits::kMinStoredSize, count))
        return;
    dynamic_array<typename Traits::Native> values(kMemTempAlloc);
    if (!values.resize(count, Traits::Make()))
        return;
    for (size_t i = 0; i < count; ++i)
        if (!Traits::Read(reader, values[i]))
            return;
    StreamReadAlign(reader.GetCachedReader());
    if (!PrepareSlotArray(*slot, body, count))
        return;
    Traits::ToArray(slot->elementClass, values, slot->array);
    for (size_t i = 0; i < count; ++i)
        AfterWrappedRead<Traits>(
            LoadManagedReference(ManagedArrayElementAddress(slot->array, i, sizeof(void*))));
}

// ---- Object references ----

void ReadObjectReference(const SerializationFieldDesc& body, CommandExecContext& context)
{
    StreamedBinaryRead& reader = ReaderOf(context);
    int32_t instanceID = 0;
    StreamReadPPtr(instanceID, reader);
    void* address = FieldAddress(context, body);
    if (address == nullptr)
        return;
    if (instanceID == kInstanceIDNone)
    {
        StoreManagedReference(address, nullptr); // the common null reference, without the lookups
        return;
    }
    ScriptingObjectPtr object = InstanceIDToManagedObject(instanceID, body.typeClass, reader.GetOptions());
    StoreManagedReference(address, ManagedReferenceOfClassOrNull(object, body.typeClass));
}

void ReadObjectReferenceArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    StreamedBinaryRead& reader = ReaderOf(context);
    ManagedArraySlot* slot = context.arraySlot;
    size_t count = 0;
    if (slot == nullptr || !reader.ReadCheckedArrayCount(kStoredPPtrSize, count))
        return;
    dynamic_array<int32_t> instanceIDs(kMemTempAlloc);
    if (!instanceIDs.resize(count))
        return;
    for (size_t i = 0; i < count; ++i)
        StreamReadPPtr(instanceIDs[i], reader);
    StreamReadAlign(reader.GetCachedReader());
    if (!PrepareSlotArray(*slot, body, count))
        return;
    IDListToObjectArray(instanceIDs.data(), count, slot->array, slot->elementClass, reader.GetOptions());
}

// ---- Structure ----

void ReadSerializationCallback(const SerializationFieldDesc& body, CommandExecContext& context)
{
    if (body.isBeforeSerialize || body.callbackMethod == nullptr ||
        ReaderOf(context).HasOption(kTransferDontInvokeSerializationCallbacks) || context.base == nullptr)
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
    ScriptingInvocationInvoke(invocation, &exception); // logged by the invocation; the read goes on
}

// An array field (not a list): the slot straight from the field, with no accessor. The element executor
// runs on this context with the slot set (element executors leave the context as they find it).
void ReadPlainArrayField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    void* address = FieldAddress(context, body);
    ManagedArraySlot slot;
    ReadArraySlotAt(slot, address, body.elementClass);
    if (body.elementExecutor != nullptr)
    {
        ManagedArraySlot* const outer = context.arraySlot;
        context.arraySlot = &slot;
        body.elementExecutor(body, context);
        context.arraySlot = outer;
    }
    if (address != nullptr && slot.length != -1)
        StoreManagedReference(address, reinterpret_cast<ScriptingObjectPtr>(slot.array));
}

void ReadArrayField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    if (body.typeKind == kManagedKindSzArray)
    {
        ReadPlainArrayField(body, context);
        return;
    }
    ManagedArrayAccessor accessor;
    const bool bound =
        context.base != nullptr && InitManagedArrayAccessor(accessor, context.Location(), body.field);
    ManagedArraySlot slot;
    if (bound)
        ReadManagedArraySlot(slot, accessor);
    if (slot.elementClass == nullptr)
        slot.elementClass = body.elementClass;
    // The element executor runs even without an object to fill, so the stream stays in step.
    CommandExecContext elementContext = context;
    elementContext.arraySlot = &slot;
    if (body.elementExecutor != nullptr)
        body.elementExecutor(body, elementContext);
    if (bound && slot.length != -1)
        WriteManagedArraySlot(accessor, slot);
}

void ReadNestedClass(const SerializationFieldDesc& body, CommandExecContext& context)
{
    const ManagedValueLocation location = LocateNestedValue(body, context);
    CommandIterator range = TakeChildCommands(*context.iterator, body.childCommandCount);
    RunCommandRange(range, context.transfer, location);
}

// Whether the commands store no byte: callbacks only, and nested classes whose commands store none.
bool CommandsStoreNothing(const SerializationCommand* begin, const SerializationCommand* end)
{
    for (const SerializationCommand* command = begin; command < end;)
    {
        if (command->body.field == nullptr)
        {
            ++command; // a callback
            continue;
        }
        if (command->executor != &ReadNestedClass)
            return false;
        const size_t left = static_cast<size_t>(end - command - 1);
        const SerializationCommand* childrenEnd =
            command + 1 + (command->body.childCommandCount < left ? command->body.childCommandCount : left);
        if (!CommandsStoreNothing(command + 1, childrenEnd))
            return false;
        command = childrenEnd;
    }
    return true;
}

// The count of an array whose elements store nothing: bounded by what is left of the object's
// kMaxStoredEmptyElementCount, as the bytes left cannot bound it. False (logged once, the rest of the
// object refused) past it.
bool ReadEmptyElementCount(StreamedBinaryRead& reader, const SerializationFieldDesc& body, size_t& count)
{
    if (!reader.ReadCheckedArrayCount(0, count)) // a negative count is refused there
        return false;
    if (reader.TakeEmptyElements(count, kMaxStoredEmptyElementCount))
        return true;
    CachedReader& cache = reader.GetCachedReader();
    if (cache.IsFailed() || !cache.IsBound())
        return false;
    ErrorStringMsg("Serialized array of %s: %zu elements of a class that stores nothing exceed the limit of "
                   "%zu %s; the array is not read",
                   body.elementClassName != nullptr ? body.elementClassName : "?", count,
                   reader.EmptyElementLimit(kMaxStoredEmptyElementCount),
                   reader.EmptyElementCapBinds(kMaxStoredEmptyElementCount) ? "left for the object's file"
                                                                            : "for the object");
    cache.Seek(cache.GetRangeEnd());
    return false;
}

void ReadClassArrayElements(const SerializationFieldDesc& body, CommandExecContext& context)
{
    CommandIterator children = TakeChildCommands(*context.iterator, body.childCommandCount);
    StreamedBinaryRead& reader = ReaderOf(context);
    ManagedArraySlot* slot = context.arraySlot;
    size_t count = 0;
    if (slot == nullptr)
        return;
    // An element's size depends on its fields: at least one byte each is demanded, unless the
    // elements store nothing at all.
    if (CommandsStoreNothing(children.begin, children.end))
    {
        if (!ReadEmptyElementCount(reader, body, count))
            return;
    }
    else if (!reader.ReadCheckedArrayCount(1, count))
        return;
    if (!PrepareSlotArray(*slot, body, count))
        return;
    ManagedArrayCursor cursor;
    InitManagedArrayCursor(cursor, *slot, slot->elementClass, children);
    // Elements that are plain values from end to end are stored as the array's memory: one copy, when
    // the object holds all of it (a short stream is read element by element, value by value).
    CachedReader& cache = reader.GetCachedReader();
    if (cursor.elementIsValueType && count != 0 && cursor.elementSize != 0 &&
        PlainElementBytes(children) == cursor.elementSize &&
        count * cursor.elementSize <= cache.GetBytesLeft())
    {
        cache.ReadBulk(ManagedArrayElementPointer(slot->array, 0, cursor.elementSize),
                       count * cursor.elementSize);
        return;
    }
    for (size_t i = 0; i < count; ++i)
    {
        cursor.index = i;
        AdvanceElementLocation(cursor);
        RunCommandRange(cursor.children, context.transfer, cursor.element);
    }
}

ConverterKindExecutors FillStreamedReadConverters()
{
    ConverterKindExecutors e;
    e.callbackExecutor = &ReadSerializationCallback;
    e.arrayFieldExecutor = &ReadArrayField;
    e.nestedClassExecutor = &ReadNestedClass;
    e.classArrayElementExecutor = &ReadClassArrayElements;
    e.objectReference = {&ReadObjectReference, &ReadObjectReferenceArray, nullptr};

    auto row = [&e](ConverterRow r) -> ConverterRowExecutors& { return e.rows[static_cast<size_t>(r)]; };
#define VALUE_ROW(Row, Size, Form)                                                                           \
    row(ConverterRow::Row) = {&ReadValueField<Size, StreamedValueForm::Form>,                                \
                              &ReadValueArray<Size, StreamedValueForm::Form>, nullptr};
#define PRIMITIVE_ROW(Row, Size, Form)                                                                       \
    row(ConverterRow::Row) = {&ReadValueField<Size, StreamedValueForm::Form>,                                \
                              &ReadValueArray<Size, StreamedValueForm::Form>,                                \
                              &ReadFixedBuffer<Size, StreamedValueForm::Form>};
    MANAGED_VALUE_ROWS(PRIMITIVE_ROW, VALUE_ROW)
#undef VALUE_ROW
#undef PRIMITIVE_ROW
    row(ConverterRow::kString) = {&ReadStringField, &ReadStringArray, nullptr};
    row(ConverterRow::kAnimationCurve) = {&ReadWrappedField<CurveTraits>, &ReadWrappedArray<CurveTraits>,
                                          nullptr};
    row(ConverterRow::kGradient) = {&ReadWrappedField<GradientTraits>, &ReadWrappedArray<GradientTraits>,
                                    nullptr};
    row(ConverterRow::kRectOffset) = {&ReadWrappedField<RectOffsetTraits>,
                                      &ReadWrappedArray<RectOffsetTraits>, nullptr};
    row(ConverterRow::kGUIStyle) = {&ReadWrappedField<GUIStyleTraits>, &ReadWrappedArray<GUIStyleTraits>,
                                    nullptr};
    return e;
}
} // namespace

const ConverterKindExecutors& GetStreamedReadExecutors()
{
    static const ConverterKindExecutors executors = FillStreamedReadConverters();
    return executors;
}

REGISTER_CONVERTER_KIND_EXECUTORS(ManagedTransferKind::kStreamedRead, GetStreamedReadExecutors);

ScriptingObjectPtr InstanceIDToManagedObject(int32_t instanceID, ScriptingClassPtr klass,
                                             uint32_t transferFlags)
{
    (void)klass;
    if (instanceID == kInstanceIDNone)
        return nullptr;
    if ((transferFlags & kTransferProduceUnreadTargets) == 0)
        return ManagedObjectFromInstanceID(instanceID);
    // A reading thread: the target may be in the same load and not read yet (an object later in the
    // file, or one only this reference names). It is produced unread, as a native reference's target
    // is, so the reference keeps it and the load reads it before integration; looking up completed
    // objects only would store null and lose the reference.
    return ManagedObjectForNative(InstanceIDToObjectForRead(instanceID, ReadProduceMode::kProduceUnread));
}

void IDListToObjectArray(const int32_t* instanceIDs, size_t count, ScriptingArrayPtr array, ScriptingClassPtr klass,
                         uint32_t transferFlags)
{
    for (size_t i = 0; i < count; ++i)
        ManagedArraySetReference(
            array, i,
            ManagedReferenceOfClassOrNull(InstanceIDToManagedObject(instanceIDs[i], klass, transferFlags), klass));
}

namespace
{
// A reference read through the reader's own resolution (file references, produce mode).
struct ReadReferenceTarget
{
    int32_t instanceID = 0;
    void AssignCheckedForRead(int32_t id, ReadProduceMode) { instanceID = id; }
    int32_t GetInstanceID() const { return instanceID; }
};
} // namespace

void StreamReadPPtr(int32_t& instanceID, StreamedBinaryRead& reader)
{
    ReadReferenceTarget target;
    reader.TransferPPtr(target);
    instanceID = target.instanceID;
}

void StreamReadByte(StreamedBinaryRead& reader, uint8_t& out)
{
    reader.GetCachedReader().Read(out);
}

void StreamReadDouble(StreamedBinaryRead& reader, double& out)
{
    reader.GetCachedReader().Read(out);
}

bool StreamReadFloatArray(StreamedBinaryRead& reader, dynamic_array<float>& out)
{
    size_t count = 0;
    if (!reader.ReadCheckedArrayCount(sizeof(float), count) || !out.resize(count))
        return false;
    if (count != 0)
        reader.GetCachedReader().ReadBulk(out.data(), count * sizeof(float));
    return true;
}

void StreamReadMatrix4x4(float out[16], StreamedBinaryRead& reader)
{
    ReadMatrixInto(out, reader.GetCachedReader());
}

void StreamReadPropertyName(int32_t& out, StreamedBinaryRead& reader)
{
    reader.GetCachedReader().Read(out);
    StreamReadAlign(reader.GetCachedReader());
}

void StreamReadRectOffset(RectOffsetValues& out, StreamedBinaryRead& reader)
{
    CachedReader& cache = reader.GetCachedReader();
    cache.Read(out.m_Left);
    cache.Read(out.m_Right);
    cache.Read(out.m_Top);
    cache.Read(out.m_Bottom);
}

bool StreamReadKeyframeArray(StreamedBinaryRead& reader, dynamic_array<Keyframe>& out)
{
    static_assert(sizeof(Keyframe) == kStoredKeyframeSize, "keys are read as their stored bytes");
    size_t count = 0;
    if (!reader.ReadCheckedArrayCount(kStoredKeyframeSize, count) || !out.resize(count))
        return false;
    if (count != 0)
        reader.GetCachedReader().ReadBulk(out.data(), count * kStoredKeyframeSize);
    return true;
}
