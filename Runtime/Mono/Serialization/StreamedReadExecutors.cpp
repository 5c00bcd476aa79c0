#include "Runtime/Mono/Serialization/StreamedReadExecutors.h"

#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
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
bool SlotElementSizeIs(const ManagedArraySlot& slot, size_t expected)
{
    const int32_t size = ScriptingClassArrayElementSize(slot.elementClass);
    if (size == static_cast<int32_t>(expected))
        return true;
    ErrorStringMsg("Serialized array of %s: elements of %d bytes where %zu are stored; the array is not read",
                   slot.elementClass != nullptr ? ScriptingClassGetName(slot.elementClass) : "?", size,
                   expected);
    return false;
}

// ---- Values ----

template <size_t kSize, StreamedValueForm kForm>
void ReadValueField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    CachedReader& cache = ReaderOf(context).GetCachedReader();
    ReadOneValue<kSize, kForm>(FieldAddress(context, body), cache);
    if constexpr (kSize < 4 || kForm == StreamedValueForm::kPropertyName)
        cache.Align();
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
    if (!PrepareSlotArray(*slot, body, count) || !SlotElementSizeIs(*slot, kSize))
    {
        cache.Skip(count * kSize);
        cache.Align();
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
                cache.Align();
        }
    }
    cache.Align();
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
    cache.Align();
}

// ---- Strings ----

// The length of the text up to its first NUL, and whether that part is ASCII.
size_t TextLengthBeforeNul(const char* text, size_t length, bool& ascii)
{
    unsigned char high = 0;
    size_t used = 0;
    for (; used < length && text[used] != '\0'; ++used)
        high |= static_cast<unsigned char>(text[used]);
    ascii = high < 0x80;
    return used;
}

// A managed string of the UTF-8 text. Short ASCII texts are widened on the stack (the common case,
// with no temporary); anything else goes through the bridge's converter.
ScriptingStringPtr MakeManagedString(const char* text, size_t length, bool ascii)
{
    if (ascii && length <= kStackStringBytes)
    {
        char16_t units[kStackStringBytes];
        for (size_t i = 0; i < length; ++i)
            units[i] = static_cast<char16_t>(text[i]);
        return scripting::StringNewUtf16(units, length);
    }
    return NewManagedStringWithLength(text, length);
}

// Whether the managed string holds exactly the ASCII text (then it can be kept: strings are immutable).
bool ManagedStringEqualsAscii(ScriptingStringPtr string, const char* text, size_t length)
{
    if (string == nullptr || static_cast<size_t>(ScriptingStringLength(string)) != length)
        return false;
    const char16_t* units = ScriptingStringChars(string);
    for (size_t i = 0; i < length; ++i)
        if (units[i] != static_cast<char16_t>(text[i]))
            return false;
    return true;
}

// One stored string (count, bytes, alignment) as a managed string cut at the first NUL; out keeps its
// string when that already holds the text (a reload allocates nothing for unchanged text). False when
// the count is refused (nothing made).
bool ReadManagedString(StreamedBinaryRead& reader, ScriptingStringPtr& out)
{
    CachedReader& cache = reader.GetCachedReader();
    size_t length = 0;
    if (!reader.ReadCheckedArrayCount(1, length))
        return false;
    char stackText[kStackStringBytes];
    core::string heapText(kMemTempAlloc);
    char* text = stackText;
    if (length > sizeof(stackText))
    {
        heapText.resize(length);
        text = &heapText[0];
    }
    if (length != 0)
        cache.ReadBulk(text, length);
    cache.Align();
    bool ascii = false;
    const size_t used = TextLengthBeforeNul(text, length, ascii);
    if (!ascii || !ManagedStringEqualsAscii(out, text, used))
        out = MakeManagedString(text, used, ascii);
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
        cache.Align();
    }
    cache.Align();
    if (!PrepareSlotArray(*slot, body, count))
        return;
    for (size_t i = 0; i < count; ++i)
    {
        const core::string& text = texts[i];
        bool ascii = false;
        const size_t used = TextLengthBeforeNul(text.data(), text.size(), ascii);
        ManagedArraySetReference(
            slot->array, i,
            reinterpret_cast<ScriptingObjectPtr>(MakeManagedString(text.data(), used, ascii)));
    }
}

// ---- Wrapped engine values ----

bool ReadAnimationCurve(StreamedBinaryRead& reader, AnimationCurve& curve)
{
    CachedReader& cache = reader.GetCachedReader();
    if (!StreamReadKeyframeArray(reader, curve.m_Curve))
        return false;
    cache.Align();
    cache.Read(curve.m_PreInfinity);
    cache.Read(curve.m_PostInfinity);
    cache.Read(curve.m_RotationOrder);
    curve.InvalidateCaches();
    return true;
}

bool ReadGradient(StreamedBinaryRead& reader, Gradient& gradient)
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
    static bool Read(StreamedBinaryRead& reader, Native& value) { return ReadAnimationCurve(reader, value); }
    static void ToWrapper(ScriptingClassPtr klass, const Native& value, ScriptingObjectPtr* slot)
    {
        AnimationCurveNativeToWrapper(klass, value, slot);
    }
};
struct GradientTraits
{
    using Native = Gradient;
    static constexpr size_t kMinStoredSize = kStoredGradientSize;
    static Native Make() { return Gradient(); }
    static bool Read(StreamedBinaryRead& reader, Native& value) { return ReadGradient(reader, value); }
    static void ToWrapper(ScriptingClassPtr klass, const Native& value, ScriptingObjectPtr* slot)
    {
        GradientNativeToWrapper(klass, value, slot);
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
};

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
    reader.GetCachedReader().Align();
    if (!PrepareSlotArray(*slot, body, count))
        return;
    for (size_t i = 0; i < count; ++i)
    {
        auto* element =
            static_cast<ScriptingObjectPtr*>(ManagedArrayElementAddress(slot->array, i, sizeof(void*)));
        Traits::ToWrapper(slot->elementClass, values[i], element);
    }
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
    reader.GetCachedReader().Align();
    if (!PrepareSlotArray(*slot, body, count))
        return;
    for (size_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr object =
            InstanceIDToManagedObject(instanceIDs[i], slot->elementClass, reader.GetOptions());
        ManagedArraySetReference(slot->array, i, ManagedReferenceOfClassOrNull(object, slot->elementClass));
    }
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

void ReadArrayField(const SerializationFieldDesc& body, CommandExecContext& context)
{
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

void ReadClassArrayElements(const SerializationFieldDesc& body, CommandExecContext& context)
{
    CommandIterator children = TakeChildCommands(*context.iterator, body.childCommandCount);
    StreamedBinaryRead& reader = ReaderOf(context);
    ManagedArraySlot* slot = context.arraySlot;
    size_t count = 0;
    // An element's size depends on its fields: at least one byte each is demanded.
    if (slot == nullptr || !reader.ReadCheckedArrayCount(1, count))
        return;
    if (!PrepareSlotArray(*slot, body, count))
        return;
    ManagedArrayCursor cursor;
    InitManagedArrayCursor(cursor, *slot, slot->elementClass, children);
    for (size_t i = 0; i < count; ++i)
    {
        cursor.index = i;
        AdvanceElementLocation(cursor);
        RunCommandRange(cursor.children, context.transfer, cursor.element);
    }
}

ConverterKindExecutors MakeStreamedReadExecutors()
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
    return e;
}
} // namespace

const ConverterKindExecutors& GetStreamedReadExecutors()
{
    static const ConverterKindExecutors executors = MakeStreamedReadExecutors();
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
    return ManagedObjectForNative(InstanceIDToObjectLocked(instanceID, InstanceIDLockMode::kLocked));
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
    reader.GetCachedReader().Align();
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
