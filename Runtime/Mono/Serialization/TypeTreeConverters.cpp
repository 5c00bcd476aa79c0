/*
 * Describes the serialized layout of script fields as nodes in a TypeTreeBuilder, with a separate
 * executor for each form of field. The executors are gathered in one table, built on first use and
 * registered for the type-tree kind, and the command loop calls them in field order. An array is
 * described by one sample element, and a nested class hands the builder a callback that runs its
 * child commands. Executors that own children must take them from the shared iterator, or the
 * outer loop would describe them again as fields of the outer class.
 */
#include "Runtime/Mono/Serialization/TypeTreeConverters.h"

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#include "Runtime/Mono/Serialization/ManagedArrayAccess.h"
#include "Runtime/Mono/Serialization/ManagedValueForms.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Serialize/ManagedTypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/CommonStringBuffer.h"

namespace
{
TypeTreeBuilder& BuilderOf(const CommandExecContext& context)
{
    return context.GetTransfer<TypeTreeBuilder>();
}

// The size is set while the node is open, because it applies to the builder's current node. No
// children are added between the two calls, which makes it a leaf.
void EmitLeaf(TypeTreeBuilder& builder, const char* name, const char* typeName, const void* address,
              int32_t size, uint32_t metaFlags)
{
    builder.BeginTransfer(name, typeName, address, metaFlags);
    builder.SetCurrentByteSize(size);
    builder.EndTransfer();
}

// "vector" over "Array" with its "size" and one "data" element that describeElement emits, the
// alignment mark inside; 1- and 2-byte elements are aligned once more after "vector".
template <class DescribeElement>
void EmitVector(TypeTreeBuilder& builder, const char* name, uint32_t metaFlags, bool alignAfter,
                DescribeElement&& describeElement)
{
    // The field's flags go on the outer node only. For an array of a 1-byte type the calls give
    // "vector", "Array", "data" of size 1, an align inside the vector and a second one after it;
    // for a 4-byte type the second one is left out.
    builder.BeginTransfer(name, CommonString::kVector, nullptr, metaFlags);
    builder.BeginArrayTransfer(CommonString::kArray, CommonString::kArray, nullptr, kNoTransferMetaFlags);
    describeElement();
    builder.EndArrayTransfer();
    builder.Align();
    builder.EndTransfer();
    if (alignAfter)
        builder.Align();
}

// ---- Primitives ----

template <ConverterRow kRow>
void TypeTreePrimitiveField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    TypeTreeBuilder& builder = BuilderOf(context);
    const size_t width = GetPrimitiveRowWidth(kRow);
    EmitLeaf(builder, body.fieldName, GetPrimitiveRowTypeName(kRow), ManagedFieldAddress(context, body),
             static_cast<int32_t>(width), body.metaFlags);
    // A value narrower than four bytes would leave the next field unaligned, so an align mark
    // follows it; wider values need none.
    if (width < 4)
        builder.Align();
}

// Arrays, lists and fixed buffers alike: a fixed buffer's node differs only by the flag its command
// already carries.
template <ConverterRow kRow>
void TypeTreePrimitiveArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    TypeTreeBuilder& builder = BuilderOf(context);
    const size_t width = GetPrimitiveRowWidth(kRow);
    EmitVector(builder, body.fieldName, body.metaFlags, width < 4,
               [&]
               {
                   // The sample element stands for every element, so it has no address: no single
                   // offset would be right for it.
                   EmitLeaf(builder, CommonString::kData, GetPrimitiveRowTypeName(kRow), nullptr,
                            static_cast<int32_t>(width), kNoTransferMetaFlags);
               });
}

// ---- Engine value types ----

template <ConverterRow kRow>
void TypeTreeValueField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    EmitManagedValueFormTypeTree(BuilderOf(context), *GetManagedValueForm(kRow), body.fieldName,
                                 ManagedFieldAddress(context, body), body.metaFlags);
}

template <ConverterRow kRow>
void TypeTreeValueArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    TypeTreeBuilder& builder = BuilderOf(context);
    // No extra align after the vector: a form that needs one asks for it through alignInside,
    // within its own node.
    EmitVector(builder, body.fieldName, body.metaFlags, false,
               [&]
               {
                   EmitManagedValueFormTypeTree(builder, *GetManagedValueForm(kRow), CommonString::kData,
                                                nullptr, kNoTransferMetaFlags);
               });
}

// ---- Strings and wrapped classes: described from default temporaries, never from the value ----

template <class Native>
Native MakeDefaultTemporary()
{
    // Strings and curves are constructed with an explicit memory label; the remaining types use
    // their default constructor.
    if constexpr (std::is_same_v<Native, core::string>)
        return core::string(kMemString);
    else if constexpr (std::is_same_v<Native, AnimationCurve>)
        return AnimationCurve(kMemTempAlloc);
    else
        return Native();
}

template <class Native>
void TypeTreeTemporaryField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    // The temporary only has to live through this call, since the builder takes names, types and
    // sizes from it and not the field's contents.
    Native temporary = MakeDefaultTemporary<Native>();
    BuilderOf(context).Transfer(temporary, body.fieldName, body.metaFlags);
}

template <class Native>
void TypeTreeTemporaryArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    TypeTreeBuilder& builder = BuilderOf(context);
    EmitVector(builder, body.fieldName, body.metaFlags, false,
               [&]
               {
                   Native temporary = MakeDefaultTemporary<Native>();
                   builder.Transfer(temporary, CommonString::kData);
               });
}

// ---- References ----

const char* ReferencedClassName(const SerializationFieldDesc& body)
{
    // For arrays the element class is the one the references point to, so it comes first; a field
    // without an element class uses its own type. With neither, the name is left empty.
    ScriptingClassPtr klass = body.elementClass != nullptr ? body.elementClass : body.typeClass;
    return klass != nullptr ? ScriptingClassGetName(klass) : "";
}

void TypeTreeObjectReference(const SerializationFieldDesc& body, CommandExecContext& context)
{
    ManagedFieldTypeTreeInfo info;
    info.fieldName = body.fieldName;
    info.metaFlags = body.metaFlags;
    info.className = ReferencedClassName(body);
    TransferManagedReferenceTypeTree(BuilderOf(context), info);
}

void TypeTreeObjectReferenceArray(const SerializationFieldDesc& body, CommandExecContext& context)
{
    ManagedFieldTypeTreeInfo info;
    info.fieldName = body.fieldName;
    info.metaFlags = body.metaFlags;
    info.className = ReferencedClassName(body);
    TransferManagedReferenceListTypeTree(BuilderOf(context), info);
}

// ---- Structure ----

void TypeTreeSerializationCallback(const SerializationFieldDesc&, CommandExecContext&)
{
    // Describing a layout never calls OnBeforeSerialize or OnAfterDeserialize.
}

// The element executors never read the slot: an array is described by one element whatever its
// length, so the field's array is not looked at (and no list object is made for it).
void TypeTreeArrayField(const SerializationFieldDesc& body, CommandExecContext& context)
{
    // Without an element executor the field adds no node at all.
    if (body.elementExecutor == nullptr)
        return;
    ManagedArraySlot slot;
    slot.elementClass = body.elementClass;
    // The copy keeps the pointer to the local slot out of the caller's context. It still points to
    // the same iterator, so child commands taken by the element executor are skipped by the outer
    // loop too.
    CommandExecContext element = context;
    element.arraySlot = &slot;
    body.elementExecutor(body, element);
}

// State carried through the builder's void pointer to RunChildCommands. It lives on the stack of
// the executor that fills it, so the callback may only be called before that executor returns.
struct ChildRun
{
    CommandIterator range;
    void* transfer;
    ManagedValueLocation location;
};

void RunChildCommands(TypeTreeBuilder&, void* userData)
{
    // Running the commands uses up the range, so a second call with the same ChildRun would
    // describe no fields.
    ChildRun& run = *static_cast<ChildRun*>(userData);
    RunCommandRange(run.range, run.transfer, run.location);
}

void TypeTreeNestedClass(const SerializationFieldDesc& body, CommandExecContext& context)
{
    ChildRun run;
    run.location = LocateNestedValue(body, context);
    // The children are taken here and not in the callback, so the outer loop moves past them
    // whether or not the callback is run.
    run.range = TakeChildCommands(*context.iterator, body.childCommandCount);
    run.transfer = context.transfer;
    ManagedFieldTypeTreeInfo info;
    info.className = body.typeClassName;
    info.describeFields = &RunChildCommands;
    info.userData = &run;
    TransferManagedObjectTypeTree(BuilderOf(context), info, body.fieldName, body.metaFlags);
}

// The element class is described once, on a location without a value; the array's elements are never
// visited.
void TypeTreeClassArrayElements(const SerializationFieldDesc& body, CommandExecContext& context)
{
    TypeTreeBuilder& builder = BuilderOf(context);
    ChildRun run;
    run.range = TakeChildCommands(*context.iterator, body.childCommandCount);
    run.transfer = context.transfer;
    // No base is set, so nested commands take the branch of LocateNestedValue for a missing
    // instance: a class field gets no object and a struct field gets a new box.
    run.location.isObject = false;
    run.location.objectClass = body.elementClass;
    // The node opened below always needs a type name, so a null or empty class name is replaced by
    // the generic one.
    const bool named = body.elementClassName != nullptr && body.elementClassName[0] != '\0';
    ManagedFieldTypeTreeInfo info;
    info.className = body.elementClassName;
    info.describeFields = &RunChildCommands;
    info.userData = &run;
    builder.BeginTransfer(body.fieldName, named ? body.elementClassName : kGenericManagedObjectTypeName,
                          nullptr, body.metaFlags);
    TransferManagedObjectArrayTypeTree(builder, info);
    builder.EndTransfer();
}

// ---- The table ----

template <ConverterRow kRow>
constexpr ConverterRowExecutors PrimitiveRow()
{
    // The array executor fills the third slot as well, because a fixed buffer has the same nodes
    // as an array.
    return {&TypeTreePrimitiveField<kRow>, &TypeTreePrimitiveArray<kRow>, &TypeTreePrimitiveArray<kRow>};
}

template <ConverterRow kRow>
constexpr ConverterRowExecutors ValueRow()
{
    // The third slot stays null: C# fixed buffers hold primitive elements only.
    return {&TypeTreeValueField<kRow>, &TypeTreeValueArray<kRow>, nullptr};
}

template <class Native>
constexpr ConverterRowExecutors TemporaryRow()
{
    return {&TypeTreeTemporaryField<Native>, &TypeTreeTemporaryArray<Native>, nullptr};
}

ConverterKindExecutors FillTypeTreeConverters()
{
    ConverterKindExecutors executors;
    executors.callbackExecutor = &TypeTreeSerializationCallback;
    executors.arrayFieldExecutor = &TypeTreeArrayField;
    executors.nestedClassExecutor = &TypeTreeNestedClass;
    executors.classArrayElementExecutor = &TypeTreeClassArrayElements;
    executors.objectReference = {&TypeTreeObjectReference, &TypeTreeObjectReferenceArray, nullptr};
    auto set = [&](ConverterRow row, const ConverterRowExecutors& rowExecutors)
    { executors.rows[static_cast<size_t>(row)] = rowExecutors; };
// The shared row list drives the table, so a row added there gets its executors without a change
// here. The Size and Form arguments are not used by this kind. Rows for strings and wrapped
// classes are set by hand below.
#define PRIMITIVE_ROW(Row, Size, Form) set(ConverterRow::Row, PrimitiveRow<ConverterRow::Row>());
#define VALUE_ROW(Row, Size, Form) set(ConverterRow::Row, ValueRow<ConverterRow::Row>());
    MANAGED_VALUE_ROWS(PRIMITIVE_ROW, VALUE_ROW)
#undef VALUE_ROW
#undef PRIMITIVE_ROW
    set(ConverterRow::kString, TemporaryRow<core::string>());
    set(ConverterRow::kAnimationCurve, TemporaryRow<AnimationCurve>());
    set(ConverterRow::kGradient, TemporaryRow<Gradient>());
    set(ConverterRow::kRectOffset, TemporaryRow<StoredRectOffset>());
    set(ConverterRow::kGUIStyle, TemporaryRow<GUIStyleValues>());
    return executors;
}
} // namespace

void EmitManagedValueFormTypeTree(TypeTreeBuilder& builder, const ManagedValueForm& form, const char* name,
                                  const void* address, uint32_t metaFlags)
{
    const uint8_t* base = static_cast<const uint8_t*>(address);
    builder.BeginTransfer(name, form.typeName, base, metaFlags | form.nodeFlags);
    // SetVersion is called only for a version other than 1.
    if (form.version != 1)
        builder.SetVersion(form.version);
    for (size_t i = 0; i < form.memberCount; ++i)
    {
        const ManagedFormMember& member = form.members[i];
        // Without a base the member address stays null; adding an offset of 8 to null would
        // otherwise pass for a real address.
        const uint8_t* at = base != nullptr ? base + member.offset : nullptr;
        // A member with a leaf type is a 4-byte value, so three such members describe 12 bytes. A
        // member without one is a nested form and is described by recursion, so a form must never
        // contain itself.
        if (member.leafType != nullptr)
            EmitLeaf(builder, member.name, member.leafType, at, 4, member.metaFlags);
        else
            EmitManagedValueFormTypeTree(builder, *member.form, member.name, at, member.metaFlags);
    }
    // The align comes before the node is closed, so it belongs to this form and not to whatever
    // follows it.
    if (form.alignInside)
        builder.Align();
    builder.EndTransfer();
}

const ConverterKindExecutors& TypeTreeConverterExecutors()
{
    // A function-local static is built once, on the first call, even when several threads arrive
    // together. Its construction therefore does not depend on the order in which other globals are
    // initialized.
    static const ConverterKindExecutors executors = FillTypeTreeConverters();
    return executors;
}

REGISTER_CONVERTER_KIND_EXECUTORS(ManagedTransferKind::kTypeTree, TypeTreeConverterExecutors);
