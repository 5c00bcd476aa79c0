#include "Runtime/Mono/Serialization/RemapConverters.h"

#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#include "Runtime/Mono/Serialization/ManagedArrayAccess.h"
#include "Runtime/Mono/Serialization/ManagedValueForms.h"
#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"
#include "Runtime/Mono/Serialization/StreamedReadExecutors.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

namespace
{
ReferenceRemapTransfer& RemapperOf(const CommandExecContext& context)
{
    return context.GetTransfer<ReferenceRemapTransfer>();
}

// Pushes the flags for the life of the scope when they are not 0.
class ScopedMetaFlags
{
public:
    ScopedMetaFlags(ReferenceRemapTransfer& transfer, uint32_t flags)
        : m_Transfer(transfer), m_Pushed(flags != 0)
    {
        if (m_Pushed)
            m_Transfer.PushMetaFlag(flags);
    }
    ~ScopedMetaFlags()
    {
        if (m_Pushed)
            m_Transfer.PopMetaFlag();
    }
    ScopedMetaFlags(const ScopedMetaFlags&) = delete;
    ScopedMetaFlags& operator=(const ScopedMetaFlags&) = delete;

private:
    ReferenceRemapTransfer& m_Transfer;
    bool m_Pushed;
};

// The functor's call with the flags already current.
bool RemapWithCurrentFlags(ReferenceRemapTransfer& transfer, int32_t& instanceID)
{
    GenerateIDFunctor* functor = transfer.GetGenerateIDFunctor();
    if (functor == nullptr)
        return false;
    const int32_t result = functor->GenerateInstanceID(instanceID, transfer.GetMetaFlags());
    if (!transfer.IsReadingReferences())
        return false;
    instanceID = result;
    return true;
}

// What a reference slot holds after its remapping: null for ID 0 (also a wrapper whose object is
// gone); the object of a replaced ID (null when its class does not fit); else what it held.
ScriptingObjectPtr RemappedReference(ReferenceRemapTransfer& transfer, ScriptingObjectPtr current,
                                     ScriptingClassPtr klass, bool& changed)
{
    int32_t instanceID = ScriptingObjectGetInstanceID(current);
    const int32_t before = instanceID;
    const bool replaced = RemapWithCurrentFlags(transfer, instanceID);
    changed = true;
    if (instanceID == kInstanceIDNone)
        return nullptr;
    if (replaced && instanceID != before)
        return ManagedReferenceOfClassOrNull(
            InstanceIDToManagedObject(instanceID, klass, transfer.GetOptions()), klass);
    changed = false;
    return current;
}

void RemapObjectReference(const SerializationFieldDesc& body, CommandExecContext& context)
{
    void* address = ManagedFieldAddress(context, body);
    if (address == nullptr)
        return;
    ReferenceRemapTransfer& transfer = RemapperOf(context);
    ScopedMetaFlags flags(transfer, body.metaFlags);
    bool changed = false;
    ScriptingObjectPtr result =
        RemappedReference(transfer, LoadManagedReference(address), body.typeClass, changed);
    if (changed)
        StoreManagedReference(address, result);
}

// visit(transfer, array, index, element) for each element of the slot's array in index order, with the
// command's flags pushed; the length does not change.
template <class Visit>
void VisitArrayReferences(const SerializationFieldDesc& body, CommandExecContext& context, Visit&& visit)
{
    ManagedArraySlot* slot = context.arraySlot;
    if (slot == nullptr || slot->array == nullptr || slot->length <= 0)
        return;
    ReferenceRemapTransfer& transfer = RemapperOf(context);
    ScopedMetaFlags flags(transfer, body.metaFlags);
    for (size_t i = 0; i < static_cast<size_t>(slot->length); ++i)
        visit(transfer, slot->array, i,
              LoadManagedReference(ManagedArrayElementPointer(slot->array, i, kScriptingReferenceSize)));
}

void RemapObjectReferenceArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    VisitArrayReferences(body, context,
                         [&](ReferenceRemapTransfer& transfer, ScriptingArrayPtr array, size_t i,
                             ScriptingObjectPtr element)
                         {
                             bool changed = false;
                             ScriptingObjectPtr result =
                                 RemappedReference(transfer, element, body.elementClass, changed);
                             if (changed)
                                 ManagedArraySetReference(array, i, result);
                         });
}

void RemapNothing(const SerializationFieldDesc&, CommandExecContext&) {}

// A style's references (its eight backgrounds and its font) are remapped in its native value; a null
// style, or one without a value, holds none.
void GUIStyleRemapPPtrs(ReferenceRemapTransfer& transfer, ScriptingObjectPtr style)
{
    if (auto* values = static_cast<GUIStyleValues*>(ManagedWrapperNativePtr(style)))
        values->Transfer(transfer);
}

void RemapStyleField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    void* address = ManagedFieldAddress(context, body);
    if (address == nullptr)
        return;
    ReferenceRemapTransfer& transfer = RemapperOf(context);
    ScopedMetaFlags flags(transfer, body.metaFlags);
    GUIStyleRemapPPtrs(transfer, LoadManagedReference(address));
}

void GUIStyleArrayRemapPPtrs(const SerializationFieldDesc& body, CommandExecContext& context)
{
    VisitArrayReferences(body, context,
                         [](ReferenceRemapTransfer& transfer, ScriptingArrayPtr, size_t, ScriptingObjectPtr style)
                         { GUIStyleRemapPPtrs(transfer, style); });
}

void RemapSerializationCallback(const SerializationFieldDesc& body, CommandExecContext& context)
{
    ReferenceRemapTransfer& transfer = RemapperOf(context);
    if (body.isBeforeSerialize && !transfer.HasOption(kTransferDontInvokeSerializationCallbacks))
        InvokeSerializationCallback(body, context);
    else if (body.isAfterDeserialize && transfer.IsReadingReferences())
        InvokeSerializationCallback(body, context);
}

// A field without an array is handed on as an empty one, which is stored only when the transfer
// writes back.
void RemapArrayField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    if (body.elementExecutor == nullptr || context.base == nullptr)
        return;
    ManagedArrayAccessor accessor;
    if (!InitManagedArrayAccessor(accessor, context.Location(), body.field))
        return;
    ManagedArraySlot slot;
    ReadManagedArraySlot(slot, accessor);
    if (slot.elementClass == nullptr)
        slot.elementClass = accessor.elementClass != nullptr ? accessor.elementClass : body.elementClass;
    if (slot.length == -1)
    {
        const int32_t elementSize = ScriptingClassArrayElementSize(slot.elementClass);
        slot.array = NewManagedArray(slot.elementClass, elementSize > 0 ? size_t(elementSize) : 0, 0);
        if (slot.array != nullptr)
            slot.length = 0;
    }
    CommandExecContext element = context;
    element.arraySlot = &slot;
    body.elementExecutor(body, element);
    if (RemapperOf(context).IsReadingReferences() && slot.length != -1)
        WriteManagedArraySlot(accessor, slot);
}

// There is no stored data to consult: the child commands always run.
void RemapNestedClass(const SerializationFieldDesc& body, CommandExecContext& context)
{
    const ManagedValueLocation location = LocateNestedValue(body, context);
    CommandIterator children = TakeChildCommands(*context.iterator, body.childCommandCount);
    if (location.base == nullptr)
        return;
    ScopedMetaFlags flags(RemapperOf(context), body.metaFlags);
    RunCommandRange(children, context.transfer, location);
}

void RemapClassArrayElements(const SerializationFieldDesc& body, CommandExecContext& context)
{
    CommandIterator children = TakeChildCommands(*context.iterator, body.childCommandCount);
    ManagedArraySlot* slot = context.arraySlot;
    if (slot == nullptr || slot->array == nullptr || slot->length <= 0)
        return;
    ScopedMetaFlags flags(RemapperOf(context), body.metaFlags);
    ManagedArrayCursor cursor;
    InitManagedArrayCursor(cursor, *slot, body.elementClass, children);
    for (; cursor.index < static_cast<size_t>(slot->length); ++cursor.index)
    {
        AdvanceElementLocation(cursor);
        if (cursor.element.base != nullptr)
            RunCommandRange(cursor.children, context.transfer, cursor.element);
    }
}

ConverterKindExecutors FillRemapPPtrConverters()
{
    ConverterKindExecutors executors;
    executors.callbackExecutor = &RemapSerializationCallback;
    executors.arrayFieldExecutor = &RemapArrayField;
    executors.nestedClassExecutor = &RemapNestedClass;
    executors.classArrayElementExecutor = &RemapClassArrayElements;
    executors.objectReference = {&RemapObjectReference, &RemapObjectReferenceArray, nullptr};
    // Values of the entry classes hold no references, so references-only lists give them no command;
    // fixed buffers get one whatever the key, and it does nothing. Only the style's values hold
    // references (its row exists when the immediate-mode GUI module has given its class).
    for (size_t row = 0; row < kConverterRowCount; ++row)
    {
        if (GetConverterRowTraits(static_cast<ConverterRow>(row)).takesFixedBuffer)
            executors.rows[row].fixedBufferExecutor = &RemapNothing;
    }
    executors.rows[static_cast<size_t>(ConverterRow::kGUIStyle)] = {&RemapStyleField, &GUIStyleArrayRemapPPtrs, nullptr};
    return executors;
}
} // namespace

bool RemapManagedPPtr(ReferenceRemapTransfer& transfer, int32_t& instanceID, uint32_t metaFlags)
{
    ScopedMetaFlags flags(transfer, metaFlags);
    return RemapWithCurrentFlags(transfer, instanceID);
}

const ConverterKindExecutors& RemapConverterExecutors()
{
    static const ConverterKindExecutors executors = FillRemapPPtrConverters();
    return executors;
}

REGISTER_CONVERTER_KIND_EXECUTORS(ManagedTransferKind::kRemapPPtr, RemapConverterExecutors);
