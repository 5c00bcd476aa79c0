/*
 * Moves the fields of managed objects to and from JSON through two tables of executors, one for
 * writing and one for reading, each registered for its transfer kind. An executor finds the
 * managed memory from the command's context, copies it through a native value and hands that to
 * the JSONWrite or JSONRead carried by the context. Arrays take two stages: the array field
 * executor builds a slot and then calls the element executor, which works on that slot. Nested
 * classes take their child commands from the shared iterator and run them while the writer's or
 * reader's current node points at the child, so nodes must be put back in the reverse order.
 */
#include "Modules/JSONSerialize/Public/JSONManagedCommands.h"

#include <cstring>

#include "Modules/JSONSerialize/Public/JSONValueForms.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#include "Runtime/Mono/Serialization/ManagedArrayAccess.h"
#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"
#include "Runtime/Mono/Serialization/StreamedReadExecutors.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/JSONParser.h"
#include "Runtime/Serialize/JSONRead.h"
#include "Runtime/Serialize/JSONWrite.h"

// The style's texture and font references are written in the {"instanceID"} form.
template <>
struct JSONReferenceForm<GUIStyleTextureTarget>
{
    static constexpr bool kInstanceIDForm = true;
};
template <>
struct JSONReferenceForm<GUIStyleFontTarget>
{
    static constexpr bool kInstanceIDForm = true;
};

namespace
{
// The context must carry a JSONWrite. That holds because the functions using this are placed in
// the write table alone; a read executor has to use ReaderOf.
JSONWrite& WriterOf(const CommandExecContext& context)
{
    return context.GetTransfer<JSONWrite>();
}
JSONRead& ReaderOf(const CommandExecContext& context)
{
    return context.GetTransfer<JSONRead>();
}

// A missing slot, a null array and a zero or negative length all count as 0, so the conversion to
// size_t never sees a negative number and a non-zero result means that slot and array can be used.
size_t SlotLength(const ManagedArraySlot* slot)
{
    if (slot == nullptr || slot->array == nullptr || slot->length <= 0)
        return 0;
    return static_cast<size_t>(slot->length);
}

// Whether the slot's elements are kSize bytes wide (logged otherwise).
bool ElementsAre(const ManagedArraySlot& slot, size_t size)
{
    // An unknown element class passes the check, since there is no size to compare. A known one
    // must match exactly, because the elements are copied as raw bytes of the native type.
    if (slot.elementClass == nullptr ||
        ScriptingClassArrayElementSize(slot.elementClass) == static_cast<int32_t>(size))
        return true;
    ErrorStringMsg("Array of %s: elements are not %zu bytes wide; it is not transferred as JSON",
                   ScriptingClassGetName(slot.elementClass), size);
    return false;
}

// Derives the element count from the byte size of the buffer's class: 32 bytes of 4-byte elements
// give 8. A missing class or a size that is not positive gives 0, and callers then touch no
// element.
size_t FixedBufferCount(const SerializationFieldDesc& body, size_t elementSize)
{
    const int32_t bytes = body.typeClass != nullptr ? ScriptingClassArrayElementSize(body.typeClass) : 0;
    return bytes > 0 ? static_cast<size_t>(bytes) / elementSize : 0;
}

// The element class wins when there is one, so the same helper serves a single field and an
// element type.
ScriptingClassPtr WrapperClassOf(const SerializationFieldDesc& body)
{
    return body.elementClass != nullptr ? body.elementClass : body.typeClass;
}

void InvokeCallback(const SerializationFieldDesc& body, const CommandExecContext& context)
{
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, body.callbackMethod);
    unsigned char* base = static_cast<unsigned char*>(context.base);
    // The target depends on what base points at. For a value embedded in other memory it is base
    // plus the value's offset; for a boxed value type it is the data behind the object header; for
    // a class instance it is the object itself. Passing the boxed object where the data is
    // expected would make the method work on the header.
    if (!context.isObject)
        invocation.target = reinterpret_cast<ScriptingObjectPtr>(base + context.valueOffset);
    else if (context.objectClass != nullptr && ScriptingClassIsValueType(context.objectClass))
        invocation.target = reinterpret_cast<ScriptingObjectPtr>(base + kScriptingBoxedDataOffset);
    else
        invocation.target = static_cast<ScriptingObjectPtr>(context.base);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception); // logged by the invocation; the transfer goes on
}

// ---- Value natives ----

// A value row's native: the managed bytes as the engine type with the row's key form.
template <class Native, bool kIsBoolean = false>
struct ValueRow
{
    using Type = Native;
    // Tells StoreValue to reduce the byte to 0 or 1. The boolean row uses uint8_t as its type, so
    // a managed byte other than 0 or 1 can be held without forming an invalid bool.
    static constexpr bool kBoolean = kIsBoolean;
};

// ---- Writing ----

template <class Row>
void WriteValueField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    // Zero-initialised, so a field without an address is still written, with the type's default.
    // The copy below moves sizeof(value) bytes and relies on the size checks made beside the row
    // list.
    typename Row::Type value{};
    if (const void* address = ManagedFieldAddress(context, body))
        std::memcpy(static_cast<void*>(&value), address, sizeof(value));
    WriterOf(context).Transfer(value, body.fieldName, body.metaFlags);
}

template <class Row>
void WriteValueElements(const SerializationFieldDesc& body, JSONWrite& writer, const void* elements,
                        size_t count)
{
    using Native = typename Row::Type;
    dynamic_array<Native> values(kMemTempAlloc);
    // An empty array skips the allocation and is still written as an empty array; when the
    // allocation fails the function returns and the field is not written at all.
    if (count != 0 && !values.resize_uninitialized(count))
        return;
    if (count != 0)
        std::memcpy(static_cast<void*>(values.data()), elements, count * sizeof(Native));
    writer.TransferArray(values, body.fieldName, body.metaFlags);
}

template <class Row>
void WriteValueArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    const ManagedArraySlot* slot = context.arraySlot;
    size_t count = SlotLength(slot);
    // Elements of another width turn the count into 0, so the field appears as an empty array and
    // no bytes are misread.
    if (count != 0 && !ElementsAre(*slot, sizeof(typename Row::Type)))
        count = 0;
    WriteValueElements<Row>(
        body, WriterOf(context),
        count != 0 ? ManagedArrayElementAddress(slot->array, 0, sizeof(typename Row::Type)) : nullptr, count);
}

template <class Row>
void WriteFixedBuffer(const SerializationFieldDesc& body, CommandExecContext& context)
{
    const void* address = ManagedFieldAddress(context, body);
    // The count is 0 when there is no address, which keeps the null pointer from being read in
    // WriteValueElements.
    const size_t count = address != nullptr ? FixedBufferCount(body, sizeof(typename Row::Type)) : 0;
    WriteValueElements<Row>(body, WriterOf(context), address, count);
}

// A null managed string gives empty text, so null and empty strings look the same in the JSON and
// both come back as an empty string.
core::string ManagedText(ScriptingStringPtr string)
{
    core::string text(kMemTempAlloc);
    if (string != nullptr)
        ManagedStringToUtf8(text, string);
    return text;
}

void WriteStringField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    const void* address = ManagedFieldAddress(context, body);
    core::string text = ManagedText(
        address != nullptr ? reinterpret_cast<ScriptingStringPtr>(LoadManagedReference(address)) : nullptr);
    WriterOf(context).Transfer(text, body.fieldName, body.metaFlags);
}

void WriteStringArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    const ManagedArraySlot* slot = context.arraySlot;
    const size_t count = SlotLength(slot);
    dynamic_array<core::string> texts(kMemTempAlloc);
    // Room is made for all texts before the first is converted; if that fails, the field is left
    // out rather than written in part.
    if (count != 0 && !texts.reserve(count))
        return;
    for (size_t i = 0; i < count; ++i)
        texts.push_back(ManagedText(reinterpret_cast<ScriptingStringPtr>(
            LoadManagedReference(ManagedArrayElementAddress(slot->array, i, sizeof(void*))))));
    WriterOf(context).TransferArray(texts, body.fieldName, body.metaFlags);
}

// Wrapped values: a native temporary and its key form.
struct CurveTraits
{
    using Native = AnimationCurve;
    // The curve is reset after construction, so a field or element without a wrapper is written
    // from the reset state.
    static Native Make()
    {
        Native curve(kMemTempAlloc);
        ResetAnimationCurve(curve);
        return curve;
    }
    // Returns the native value itself, as the curve is transferred directly. Other traits return a
    // small form object around the value instead. Reading relies on such a form passing its
    // results through to the value, because the value, not the form, is stored afterwards.
    static Native& Form(Native& value) { return value; }
    static void FromWrapper(ScriptingObjectPtr w, ScriptingClassPtr k, Native& v)
    {
        AnimationCurveWrapperToNative(w, k, v);
    }
    static void ToWrapper(ScriptingClassPtr k, const Native& v, ScriptingObjectPtr* s)
    {
        AnimationCurveNativeToWrapper(k, v, s);
    }
};
struct GradientTraits
{
    using Native = Gradient;
    static Native Make() { return Gradient(); }
    static JSONGradientForm Form(Native& value) { return JSONGradientForm{value}; }
    static void FromWrapper(ScriptingObjectPtr w, ScriptingClassPtr k, Native& v)
    {
        GradientWrapperToNative(w, k, v);
    }
    static void ToWrapper(ScriptingClassPtr k, const Native& v, ScriptingObjectPtr* s)
    {
        GradientNativeToWrapper(k, v, s);
    }
};
struct RectOffsetTraits
{
    using Native = RectOffsetValues;
    static Native Make() { return RectOffsetValues(); }
    static JSONRectOffsetForm Form(Native& value) { return JSONRectOffsetForm{value}; }
    static void FromWrapper(ScriptingObjectPtr w, ScriptingClassPtr k, Native& v)
    {
        RectOffsetWrapperToNative(w, k, v);
    }
    static void ToWrapper(ScriptingClassPtr k, const Native& v, ScriptingObjectPtr* s)
    {
        RectOffsetNativeToWrapper(k, v, s);
    }
};
struct GUIStyleTraits
{
    using Native = GUIStyleValues;
    static Native Make() { return GUIStyleValues(); }
    static Native& Form(Native& value) { return value; }
    static void FromWrapper(ScriptingObjectPtr w, ScriptingClassPtr k, Native& v)
    {
        GUIStyleWrapperToNative(w, k, v);
    }
    static void ToWrapper(ScriptingClassPtr k, const Native& v, ScriptingObjectPtr* s)
    {
        GUIStyleNativeToWrapper(k, v, s);
    }
    // An optional step that only this trait has; AfterWrappedRead finds it by its presence.
    static void AfterRead(ScriptingObjectPtr wrapper) { InvokeStyleAfterDeserialize(wrapper); }
};

template <class Traits>
void AfterWrappedRead(ScriptingObjectPtr wrapper)
{
    // Traits without AfterRead compile to nothing here, so a new trait needs the function only
    // when its wrapper has work to do after a read.
    if constexpr (requires { Traits::AfterRead(wrapper); })
        Traits::AfterRead(wrapper);
}

template <class Traits>
void WriteWrappedField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    typename Traits::Native value = Traits::Make();
    if (void* address = ManagedFieldAddress(context, body))
    {
        // A null field gets a new default instance, stored, whose value is written.
        ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(address);
        ScriptingObjectPtr wrapper = GetOrCreateManagedWrapper(WrapperClassOf(body), slot);
        if (wrapper != nullptr)
            Traits::FromWrapper(wrapper, WrapperClassOf(body), value);
    }
    // auto&& accepts both kinds of Form result: it binds to the native value, or it keeps a
    // returned form object alive until the end of the function.
    auto&& form = Traits::Form(value);
    WriterOf(context).Transfer(form, body.fieldName, body.metaFlags);
}

template <class Traits>
void WriteWrappedArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    JSONWrite& writer = WriterOf(context);
    const ManagedArraySlot* slot = context.arraySlot;
    const size_t count = SlotLength(slot);
    if (!writer.BeginField(body.metaFlags))
        return;
    // The writer is pointed at a local array while the elements are written. The old node is
    // remembered because EndField needs it to attach the finished array under the field's name, so
    // each path past this point must reach EndField.
    JSONValue* parent = writer.GetCurrentNode();
    JSONValue array(rapidjson::kArrayType);
    writer.SetCurrentNode(&array);
    for (size_t i = 0; i < count; ++i)
    {
        // A null element is written as the native default; the array is not changed.
        typename Traits::Native value = Traits::Make();
        ScriptingObjectPtr wrapper =
            LoadManagedReference(ManagedArrayElementAddress(slot->array, i, sizeof(void*)));
        if (wrapper != nullptr)
            Traits::FromWrapper(wrapper, slot->elementClass, value);
        auto&& form = Traits::Form(value);
        writer.Transfer(form, "data");
    }
    writer.EndField(parent, body.fieldName, array);
}

void WriteObjectReference(const SerializationFieldDesc& body, CommandExecContext& context)
{
    const void* address = ManagedFieldAddress(context, body);
    const ScriptingObjectPtr object = address != nullptr ? LoadManagedReference(address) : nullptr;
    // A null reference is written as instance ID 0, which ReferencedObject turns back into null.
    WriterOf(context).TransferReferenceField(object != nullptr ? ScriptingObjectGetInstanceID(object) : 0,
                                             body.fieldName, body.metaFlags);
}

void WriteObjectReferenceArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    JSONWrite& writer = WriterOf(context);
    const ManagedArraySlot* slot = context.arraySlot;
    const size_t count = SlotLength(slot);
    if (!writer.BeginField(body.metaFlags))
        return;
    JSONValue* parent = writer.GetCurrentNode();
    JSONValue array(rapidjson::kArrayType);
    writer.SetCurrentNode(&array);
    for (size_t i = 0; i < count; ++i)
    {
        const ScriptingObjectPtr object =
            LoadManagedReference(ManagedArrayElementAddress(slot->array, i, sizeof(void*)));
        // Elements pass 0 as flags, since the field's own flags were already applied by BeginField
        // for the array as a whole.
        writer.TransferReferenceField(object != nullptr ? ScriptingObjectGetInstanceID(object) : 0, "data",
                                      0);
    }
    writer.EndField(parent, body.fieldName, array);
}

void WriteSerializationCallback(const SerializationFieldDesc& body, CommandExecContext& context)
{
    // After-deserialize callbacks have no place in a write, and without a base there is no object
    // to call.
    if (body.isAfterDeserialize || body.callbackMethod == nullptr || context.base == nullptr)
        return;
    // The option silences before-serialize callbacks only; a callback that carries neither mark
    // still runs.
    if (body.isBeforeSerialize && WriterOf(context).HasOption(kJSONDontInvokeCallbacks))
        return;
    InvokeCallback(body, context);
}

// Array and list fields: the view (null: empty, the field unchanged), then the element command.
void WriteArrayField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    ManagedArrayAccessor accessor;
    ManagedArraySlot slot;
    if (context.base != nullptr && InitManagedArrayAccessor(accessor, context.Location(), body.field))
        ReadManagedArraySlot(slot, accessor);
    // When the field could not be bound or has no array, the class from the field's description
    // stands in, so element executors can still check sizes and create elements.
    if (slot.elementClass == nullptr)
        slot.elementClass = body.elementClass;
    // Null arrays and negative lengths are brought to one form, null with length 0, which the
    // element executors write as an empty array.
    if (slot.array == nullptr || slot.length < 0)
    {
        slot.array = nullptr;
        slot.length = 0;
    }
    // Working on a copy keeps the pointer to the local slot out of the caller's context. The copy
    // still refers to the same command iterator, so children taken by the element executor are
    // also taken for the caller.
    CommandExecContext elementContext = context;
    elementContext.arraySlot = &slot;
    if (body.elementExecutor != nullptr)
        body.elementExecutor(body, elementContext);
}

void WriteNestedClass(const SerializationFieldDesc& body, CommandExecContext& context)
{
    // The children are taken before anything can return. Otherwise a skipped field would leave
    // them in the iterator, and they would run next as if they were fields of the enclosing class.
    CommandIterator range = TakeChildCommands(*context.iterator, body.childCommandCount);
    JSONWrite& writer = WriterOf(context);
    // Tested before the value is located, so a field that is not written does not get a new
    // instance either.
    if (!writer.BeginField(body.metaFlags))
        return;
    // A null class field gets a new default instance, stored into the field.
    const ManagedValueLocation location = LocateNestedValue(body, context);
    JSONValue* parent = writer.GetCurrentNode();
    JSONValue value(rapidjson::kObjectType);
    writer.SetCurrentNode(&value);
    // The children write into the local object, because it is the current node while they run.
    RunCommandRange(range, context.transfer, location);
    writer.EndField(parent, body.fieldName, value);
}

void WriteClassArrayElements(const SerializationFieldDesc& body, CommandExecContext& context)
{
    // Taken once, ahead of the early return and even for an empty array; every element then runs
    // this same range.
    CommandIterator children = TakeChildCommands(*context.iterator, body.childCommandCount);
    JSONWrite& writer = WriterOf(context);
    ManagedArraySlot* slot = context.arraySlot;
    const size_t count = SlotLength(slot);
    if (!writer.BeginField(body.metaFlags))
        return;
    JSONValue* parent = writer.GetCurrentNode();
    JSONValue array(rapidjson::kArrayType);
    array.Reserve(static_cast<rapidjson::SizeType>(count), writer.GetAllocator());
    writer.SetCurrentNode(&array);
    // The cursor is set up only for a non-zero count, which also proves that the slot can be
    // dereferenced.
    if (count != 0)
    {
        ManagedArrayCursor cursor;
        InitManagedArrayCursor(cursor, *slot, slot->elementClass, children);
        for (size_t i = 0; i < count; ++i)
        {
            // The index has to be set first, because AdvanceElementLocation works out the
            // element's location from the cursor.
            cursor.index = i;
            AdvanceElementLocation(cursor); // a null class element is replaced by a new instance
            if (!writer.BeginField(0))
                continue;
            JSONValue element(rapidjson::kObjectType);
            writer.SetCurrentNode(&element);
            RunCommandRange(cursor.children, context.transfer, cursor.element);
            // The parent given here is the array, not the outer node: each element object is added
            // to the array, and the array itself is attached after the loop.
            writer.EndField(&array, "data", element);
        }
    }
    writer.EndField(parent, body.fieldName, array);
}

// ---- Reading ----

template <class Row>
void StoreValue(void* address, typename Row::Type& value)
{
    if constexpr (Row::kBoolean)
    {
        // Any non-zero number counts as true: a 5 in the JSON is stored as 1, so managed code
        // never finds a boolean with another byte value.
        const uint8_t normalised = value != 0 ? 1 : 0;
        std::memcpy(address, &normalised, 1);
    }
    else
        std::memcpy(address, static_cast<const void*>(&value), sizeof(value));
}

template <class Row>
void ReadValueField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    JSONRead& reader = ReaderOf(context);
    void* address = ManagedFieldAddress(context, body);
    // The value starts from the field's current bytes, so whatever the transfer leaves untouched
    // is stored back unchanged.
    typename Row::Type value{};
    if (address != nullptr)
        std::memcpy(static_cast<void*>(&value), address, sizeof(value));
    reader.Transfer(value, body.fieldName, body.metaFlags);
    // Managed memory is written only if the property was found and read; a missing key leaves the
    // field as it was.
    if (reader.DidReadLastProperty() && address != nullptr)
        StoreValue<Row>(address, value);
}

// Reads the elements of the JSON array in the current node into count values at elements, each in
// place from its own node.
template <class Row>
void ReadValueElements(JSONRead& reader, uint8_t* elements, size_t count)
{
    using Native = typename Row::Type;
    // count must not exceed the size of this node's array, because each index is used on it
    // directly. The node and the type name are saved here and restored after the loop, as the
    // caller's EndField expects the state that BeginField left.
    const JSONValue* arrayNode = reader.GetCurrentNode();
    const char* typeName = reader.GetCurrentTypeName();
    for (size_t i = 0; i < count; ++i)
    {
        Native value{};
        std::memcpy(static_cast<void*>(&value), elements + i * sizeof(Native), sizeof(Native));
        reader.SetCurrentNode(&(*arrayNode)[static_cast<rapidjson::SizeType>(i)]);
        // The type name is set by hand because the element's Transfer is called directly and not
        // through a named field.
        reader.SetCurrentTypeName(SerializeTraits<Native>::GetTypeString());
        SerializeTraits<Native>::Transfer(value, reader);
        StoreValue<Row>(elements + i * sizeof(Native), value);
    }
    reader.SetCurrentNode(arrayNode);
    reader.SetCurrentTypeName(typeName);
}

// The field rule around an array read: the element count of the found node (-1: nothing to do).
long BeginArrayField(JSONRead& reader, const SerializationFieldDesc& body, const char* typeName)
{
    // A result of -2 means that the field could not be begun, and callers return without EndField.
    // With any other result the field is open and EndField must follow, even when the count is
    // negative and no element is read.
    if (reader.BeginField(body.fieldName, typeName, body.metaFlags, false) == nullptr)
        return -2;
    return reader.ArrayElementCount();
}

template <class Row>
void ReadValueArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    JSONRead& reader = ReaderOf(context);
    ManagedArraySlot* slot = context.arraySlot;
    // The conditions below depend on their order. The width is checked before the array is
    // resized, so a mismatch changes nothing, and the element address is taken after the resize,
    // which may have put another array into the slot. A count of 0 still resizes, giving an empty
    // array, but reads no element.
    const long count = BeginArrayField(reader, body, "vector");
    if (count == -2)
        return;
    // Arrays of the same length are kept and read in place; others are replaced by new zeroed ones.
    if (count >= 0 && slot != nullptr && ElementsAre(*slot, sizeof(typename Row::Type)) &&
        ResizeManagedElementArray(*slot, static_cast<int32_t>(count)) && count != 0)
        ReadValueElements<Row>(
            reader,
            static_cast<uint8_t*>(ManagedArrayElementAddress(slot->array, 0, sizeof(typename Row::Type))),
            static_cast<size_t>(count));
    reader.EndField();
}

template <class Row>
void ReadFixedBuffer(const SerializationFieldDesc& body, CommandExecContext& context)
{
    JSONRead& reader = ReaderOf(context);
    const long count = BeginArrayField(reader, body, "vector");
    if (count == -2)
        return;
    void* address = ManagedFieldAddress(context, body);
    if (count > 0 && address != nullptr)
    {
        // A fixed buffer cannot grow, so the smaller number wins. With room for 8, a JSON array of
        // 10 fills 8 and drops the last two, while an array of 3 changes the first three and
        // leaves the other five as they are.
        const size_t capacity = FixedBufferCount(body, sizeof(typename Row::Type));
        ReadValueElements<Row>(reader, static_cast<uint8_t*>(address),
                               static_cast<size_t>(count) < capacity ? static_cast<size_t>(count) : capacity);
    }
    reader.EndField();
}

void ReadStringField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    JSONRead& reader = ReaderOf(context);
    core::string text(kMemTempAlloc);
    reader.Transfer(text, body.fieldName, body.metaFlags);
    void* address = ManagedFieldAddress(context, body);
    // A missing property keeps the old string; only text that was really read replaces the
    // reference.
    if (!reader.DidReadLastProperty() || address == nullptr)
        return;
    bool ascii = false;
    // The text is cut at its first NUL. The same call reports whether the kept part is ASCII, and
    // this is passed on to the creation of the string.
    const size_t length = StoredTextLengthBeforeNul(text.data(), text.size(), ascii);
    StoreManagedReference(
        address, reinterpret_cast<ScriptingObjectPtr>(NewManagedStringOfText(text.data(), length, ascii)));
}

void ReadStringArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    JSONRead& reader = ReaderOf(context);
    ManagedArraySlot* slot = context.arraySlot;
    const long count = BeginArrayField(reader, body, "vector");
    if (count == -2)
        return;
    if (count >= 0 && slot != nullptr && ResizeManagedElementArray(*slot, static_cast<int32_t>(count)))
    {
        const JSONValue* arrayNode = reader.GetCurrentNode();
        for (long i = 0; i < count; ++i)
        {
            // A fresh text for each element, so one that yields no text becomes an empty string
            // and does not repeat its predecessor.
            core::string text(kMemTempAlloc);
            reader.SetCurrentNode(&(*arrayNode)[static_cast<rapidjson::SizeType>(i)]);
            reader.ReadText(text);
            bool ascii = false;
            const size_t length = StoredTextLengthBeforeNul(text.data(), text.size(), ascii);
            ManagedArraySetReference(
                slot->array, static_cast<size_t>(i),
                reinterpret_cast<ScriptingObjectPtr>(NewManagedStringOfText(text.data(), length, ascii)));
        }
        // Only the node is restored, since this loop reads the text directly and never changes the
        // type name.
        reader.SetCurrentNode(arrayNode);
    }
    reader.EndField();
}

template <class Traits>
void ReadWrappedField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    JSONRead& reader = ReaderOf(context);
    // Read into a default temporary, which then replaces the wrapper's value as a whole.
    typename Traits::Native value = Traits::Make();
    auto&& form = Traits::Form(value);
    reader.Transfer(form, body.fieldName, body.metaFlags);
    void* address = ManagedFieldAddress(context, body);
    if (!reader.DidReadLastProperty() || address == nullptr)
        return;
    // ToWrapper receives the address of a local holding the current wrapper, which may be null.
    // Whatever the local holds afterwards is stored back, and the after-read step then runs on
    // that same wrapper.
    ScriptingObjectPtr wrapper = LoadManagedReference(address);
    Traits::ToWrapper(WrapperClassOf(body), value, &wrapper);
    StoreManagedReference(address, wrapper);
    AfterWrappedRead<Traits>(wrapper);
}

template <class Traits>
void ReadWrappedArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    JSONRead& reader = ReaderOf(context);
    ManagedArraySlot* slot = context.arraySlot;
    const long count = BeginArrayField(reader, body, "vector");
    if (count == -2)
        return;
    if (count >= 0 && slot != nullptr && ResizeManagedElementArray(*slot, static_cast<int32_t>(count)))
    {
        const JSONValue* arrayNode = reader.GetCurrentNode();
        const char* typeName = reader.GetCurrentTypeName();
        for (long i = 0; i < count; ++i)
        {
            typename Traits::Native value = Traits::Make();
            auto&& form = Traits::Form(value);
            reader.SetCurrentNode(&(*arrayNode)[static_cast<rapidjson::SizeType>(i)]);
            // The name comes from the form rather than the native type, because the form is what
            // is transferred. The reference is stripped first, as a trait may return its value by
            // reference.
            reader.SetCurrentTypeName(std::remove_reference_t<decltype(form)>::GetTypeString());
            SerializeTraits<std::remove_reference_t<decltype(form)>>::Transfer(form, reader);
            // This points at the array's own reference, so ToWrapper updates the element in place
            // and the after-read step sees the result.
            auto* element = static_cast<ScriptingObjectPtr*>(
                ManagedArrayElementAddress(slot->array, static_cast<size_t>(i), sizeof(void*)));
            Traits::ToWrapper(slot->elementClass, value, element);
            AfterWrappedRead<Traits>(*element);
        }
        reader.SetCurrentNode(arrayNode);
        reader.SetCurrentTypeName(typeName);
    }
    reader.EndField();
}

// The object of a read instance ID for a field of the class: null for none, a destroyed or missing
// object, or one of another class.
ScriptingObjectPtr ReferencedObject(int32_t instanceID, ScriptingClassPtr klass, const JSONRead& reader)
{
    // ID 0 is the written form of a null reference and is answered without a lookup.
    if (instanceID == 0)
        return nullptr;
    ScriptingObjectPtr object = InstanceIDToManagedObject(instanceID, klass, reader.GetOptions());
    return ManagedReferenceOfClassOrNull(object, klass);
}

void ReadObjectReference(const SerializationFieldDesc& body, CommandExecContext& context)
{
    JSONRead& reader = ReaderOf(context);
    int32_t instanceID = 0;
    // A missing field leaves the reference alone, whereas an ID that was read as 0, or that leads
    // to no fitting object, sets it to null.
    if (!reader.TransferReferenceField(instanceID, body.fieldName, "PPtr<$>", body.metaFlags))
        return;
    if (void* address = ManagedFieldAddress(context, body))
        StoreManagedReference(address, ReferencedObject(instanceID, body.typeClass, reader));
}

void ReadObjectReferenceArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    JSONRead& reader = ReaderOf(context);
    ManagedArraySlot* slot = context.arraySlot;
    const long count = BeginArrayField(reader, body, "vector");
    if (count == -2)
        return;
    if (count >= 0 && slot != nullptr && ResizeManagedElementArray(*slot, static_cast<int32_t>(count)))
    {
        const JSONValue* arrayNode = reader.GetCurrentNode();
        for (long i = 0; i < count; ++i)
        {
            // Reset for every element, so one that cannot be read becomes null instead of
            // repeating the previous ID.
            int32_t instanceID = 0;
            reader.SetCurrentNode(&(*arrayNode)[static_cast<rapidjson::SizeType>(i)]);
            reader.ReadReference(instanceID);
            ManagedArraySetReference(slot->array, static_cast<size_t>(i),
                                     ReferencedObject(instanceID, slot->elementClass, reader));
        }
        reader.SetCurrentNode(arrayNode);
    }
    reader.EndField();
}

void ReadSerializationCallback(const SerializationFieldDesc& body, CommandExecContext& context)
{
    // Here the option stops every callback, and before-serialize ones are skipped in any case
    // because they belong to writing.
    if (body.isBeforeSerialize || body.callbackMethod == nullptr || context.base == nullptr ||
        ReaderOf(context).HasOption(kJSONDontInvokeCallbacks))
        return;
    InvokeCallback(body, context);
}

void ReadArrayField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    // Plain arrays are read straight from the field's address; other collections, such as lists,
    // go through the accessor further down.
    if (body.typeKind == kManagedKindSzArray)
    {
        void* address = ManagedFieldAddress(context, body);
        ManagedArraySlot slot;
        ReadArraySlotAt(slot, address, body.elementClass);
        if (body.elementExecutor != nullptr)
        {
            // The caller's context is changed in place here, so the slot of an enclosing array is
            // remembered and put back. Otherwise the context would keep pointing at a local that
            // no longer exists.
            ManagedArraySlot* const outer = context.arraySlot;
            context.arraySlot = &slot;
            body.elementExecutor(body, context);
            context.arraySlot = outer;
        }
        // Resizing may have replaced the array inside the slot, so the reference has to be written
        // back to the field. A length of -1 leaves the field untouched.
        if (address != nullptr && slot.length != -1)
            StoreManagedReference(address, reinterpret_cast<ScriptingObjectPtr>(slot.array));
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
    CommandExecContext elementContext = context;
    elementContext.arraySlot = &slot;
    if (body.elementExecutor != nullptr)
        body.elementExecutor(body, elementContext);
    // Written back after the elements, so the collection receives the final array and length; an
    // unbound accessor has nowhere to write.
    if (bound && slot.length != -1)
        WriteManagedArraySlot(accessor, slot);
}

// Prefers the name of the real class, then the name kept in the description, then a general one,
// so BeginField is given a non-null name even for an unresolved class.
const char* NestedTypeName(const SerializationFieldDesc& body)
{
    if (body.typeClass != nullptr)
        return ScriptingClassGetName(body.typeClass);
    return body.typeClassName != nullptr ? body.typeClassName : "Generic Mono";
}

void ReadNestedClass(const SerializationFieldDesc& body, CommandExecContext& context)
{
    CommandIterator range = TakeChildCommands(*context.iterator, body.childCommandCount);
    JSONRead& reader = ReaderOf(context);
    // When the JSON lacks the field, the function returns before the value is located, so a null
    // class field is not given an instance. The children were already taken above and are skipped
    // with it.
    if (reader.BeginField(body.fieldName, NestedTypeName(body), body.metaFlags, false) == nullptr)
        return;
    const ManagedValueLocation location = LocateNestedValue(body, context);
    RunCommandRange(range, context.transfer, location);
    reader.EndField();
}

void ReadClassArrayElements(const SerializationFieldDesc& body, CommandExecContext& context)
{
    // Taken before the field is looked up, so that a missing array does not leave its element
    // commands to run as fields of the enclosing class.
    CommandIterator children = TakeChildCommands(*context.iterator, body.childCommandCount);
    JSONRead& reader = ReaderOf(context);
    ManagedArraySlot* slot = context.arraySlot;
    const long count = BeginArrayField(reader, body, "Array");
    if (count == -2)
        return;
    if (count >= 0 && slot != nullptr && ResizeManagedElementArray(*slot, static_cast<int32_t>(count)) &&
        count != 0)
    {
        const JSONValue* arrayNode = reader.GetCurrentNode();
        const char* typeName = reader.GetCurrentTypeName();
        const char* elementTypeName =
            body.elementClassName != nullptr ? body.elementClassName : "Generic Mono";
        // Set up after the resize, because the cursor has to work on the array that the slot holds
        // now.
        ManagedArrayCursor cursor;
        InitManagedArrayCursor(cursor, *slot, slot->elementClass, children);
        for (long i = 0; i < count; ++i)
        {
            cursor.index = static_cast<size_t>(i);
            AdvanceElementLocation(cursor); // a null class element is replaced by a new instance
            // Both the node and the type name are set for each element before its commands run,
            // since nested reads look up their keys in the current node.
            reader.SetCurrentNode(&(*arrayNode)[static_cast<rapidjson::SizeType>(i)]);
            reader.SetCurrentTypeName(elementTypeName);
            RunCommandRange(cursor.children, context.transfer, cursor.element);
        }
        // Back to the array node that BeginArrayField opened, which EndField then closes.
        reader.SetCurrentNode(arrayNode);
        reader.SetCurrentTypeName(typeName);
    }
    reader.EndField();
}

// ---- The two sets ----

using BooleanRow = ValueRow<uint8_t, true>;

// One list feeds the size checks and both tables, so a type added here is checked, written and
// read alike. The last argument says whether the type can form a fixed buffer, which holds for the
// number-like rows and not for the structures. BooleanRow needs its alias because the comma
// between its template arguments would split the macro argument.
#define JSON_VALUE_ROWS(APPLY)                                                                               \
    APPLY(kInt32, ValueRow<int32_t>, true)                                                                   \
    APPLY(kBoolean, BooleanRow, true)                                                                        \
    APPLY(kSingle, ValueRow<float>, true)                                                                    \
    APPLY(kByte, ValueRow<uint8_t>, true)                                                                    \
    APPLY(kInt16, ValueRow<int16_t>, true)                                                                   \
    APPLY(kInt64, ValueRow<int64_t>, true)                                                                   \
    APPLY(kChar, ValueRow<uint16_t>, true)                                                                   \
    APPLY(kSByte, ValueRow<int8_t>, true)                                                                    \
    APPLY(kUInt16, ValueRow<uint16_t>, true)                                                                 \
    APPLY(kUInt32, ValueRow<uint32_t>, true)                                                                 \
    APPLY(kUInt64, ValueRow<uint64_t>, true)                                                                 \
    APPLY(kDouble, ValueRow<double>, true)                                                                   \
    APPLY(kVector3, ValueRow<Vector3f>, false)                                                               \
    APPLY(kVector3Int, ValueRow<JSONInt3Form>, false)                                                        \
    APPLY(kVector2, ValueRow<Vector2f>, false)                                                               \
    APPLY(kVector2Int, ValueRow<JSONInt2Form>, false)                                                        \
    APPLY(kQuaternion, ValueRow<Quaternionf>, false)                                                         \
    APPLY(kColor, ValueRow<StoredColorRGBAf>, false)                                                         \
    APPLY(kBounds, ValueRow<AABB>, false)                                                                    \
    APPLY(kBoundsInt, ValueRow<JSONBoundsIntForm>, false)                                                    \
    APPLY(kVector4, ValueRow<Vector4f>, false)                                                               \
    APPLY(kRect, ValueRow<JSONRectForm>, false)                                                              \
    APPLY(kRectInt, ValueRow<JSONRectIntForm>, false)                                                        \
    APPLY(kMatrix4x4, ValueRow<Matrix4x4f>, false)                                                           \
    APPLY(kColor32, ValueRow<JSONColor32Form>, false)                                                        \
    APPLY(kLayerMask, ValueRow<JSONBitFieldForm>, false)                                                     \
    APPLY(kPropertyName, ValueRow<JSONPropertyNameForm>, false)

// Each native lies as the managed value does.
#define CHECK_ROW_SIZE(Row, Native, FixedBuffer)                                                             \
    static_assert(sizeof(Native::Type) == kRowSize_##Row, "the native form has the managed value's size");
// Makes one size constant per row from the shared row list, for the assertions that follow. They
// matter because fields and elements are copied as sizeof(Type) raw bytes: a larger native type
// would run over the neighbouring memory.
#define ROW_SIZE(Row, Size, Form) constexpr size_t kRowSize_##Row = Size;
MANAGED_VALUE_ROWS(ROW_SIZE, ROW_SIZE)
JSON_VALUE_ROWS(CHECK_ROW_SIZE)
#undef ROW_SIZE
#undef CHECK_ROW_SIZE

ConverterKindExecutors MakeWriteCommands()
{
    ConverterKindExecutors e;
    e.callbackExecutor = &WriteSerializationCallback;
    e.arrayFieldExecutor = &WriteArrayField;
    e.nestedClassExecutor = &WriteNestedClass;
    e.classArrayElementExecutor = &WriteClassArrayElements;
    // The order is single field, array, fixed buffer; a null means that the row has no such form.
    e.objectReference = {&WriteObjectReference, &WriteObjectReferenceArray, nullptr};
    // Lets the macro below address a row by its name; the enum value serves as the index.
    auto row = [&e](ConverterRow r) -> ConverterRowExecutors& { return e.rows[static_cast<size_t>(r)]; };
#define WRITE_ROW(Row, Native, FixedBuffer)                                                                  \
    row(ConverterRow::Row) = {&WriteValueField<Native>, &WriteValueArray<Native>,                            \
                              FixedBuffer ? &WriteFixedBuffer<Native> : nullptr};
    JSON_VALUE_ROWS(WRITE_ROW)
#undef WRITE_ROW
    row(ConverterRow::kString) = {&WriteStringField, &WriteStringArray, nullptr};
    // Strings and wrapped types are held as references to managed objects, so they cannot be
    // copied as raw bytes and are filled in outside the value list.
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

ConverterKindExecutors MakeReadCommands()
{
    // Has to fill the same rows as MakeWriteCommands, so that what one writes the other can read.
    // A row added by hand outside the value list needs an entry in both.
    ConverterKindExecutors e;
    e.callbackExecutor = &ReadSerializationCallback;
    e.arrayFieldExecutor = &ReadArrayField;
    e.nestedClassExecutor = &ReadNestedClass;
    e.classArrayElementExecutor = &ReadClassArrayElements;
    e.objectReference = {&ReadObjectReference, &ReadObjectReferenceArray, nullptr};
    auto row = [&e](ConverterRow r) -> ConverterRowExecutors& { return e.rows[static_cast<size_t>(r)]; };
#define READ_ROW(Row, Native, FixedBuffer)                                                                   \
    row(ConverterRow::Row) = {&ReadValueField<Native>, &ReadValueArray<Native>,                              \
                              FixedBuffer ? &ReadFixedBuffer<Native> : nullptr};
    JSON_VALUE_ROWS(READ_ROW)
#undef READ_ROW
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

const ConverterKindExecutors& JSONWriteManagedCommands()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid and does not depend on the order of static initialisation.
    static const ConverterKindExecutors executors = MakeWriteCommands();
    return executors;
}

const ConverterKindExecutors& JSONReadManagedCommands()
{
    static const ConverterKindExecutors executors = MakeReadCommands();
    return executors;
}

// The accessor functions are registered, not finished tables. The pairing of kind and table also
// fixes the type of the transfer object that WriterOf and ReaderOf take from the context.
REGISTER_CONVERTER_KIND_EXECUTORS(ManagedTransferKind::kJsonWrite, JSONWriteManagedCommands);
REGISTER_CONVERTER_KIND_EXECUTORS(ManagedTransferKind::kJsonRead, JSONReadManagedCommands);
