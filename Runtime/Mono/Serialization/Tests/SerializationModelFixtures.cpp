/*
 * Registers the managed classes, structs and enums that the serialization model tests run on, and
 * supplies a transfer kind whose executors append text lines to a FixtureRecorder. Types with
 * members include the same row file twice, once to define the members and once inside the
 * registration body to register them. FixtureKindTest::SetUp fills a converter table from the
 * executors and registers it under kFixtureKind, so commands built for that kind carry these
 * function addresses. Array fields go through ArrayFieldExecutor, which reads the slot and passes
 * it to an element executor, while nested values and class arrays run their child commands between
 * "{" and "}" lines. ShapeOf turns a command's executor address back into a shape.
 */
#include "Runtime/Mono/Serialization/Tests/SerializationModelFixtures.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Mono/Serialization/ManagedArrayAccess.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

using namespace modelfixture;

namespace
{
// The image and namespace are fixed, so the name is the bare class name. The lookup is made on
// each call and callers here use the result unchecked, so the name has to be one the core module
// registers.
scripting::ClassRecord* CoreModuleClass(const char* name)
{
    return scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz",
                                    name);
}

// An attribute is represented by its class record alone, so a mark carries no constructor
// arguments.
void MarkField(scripting::FieldRecord& field, const char* attributeName)
{
    field.m_Attributes.push_back(CoreModuleClass(attributeName));
}

// The initializer runs for its side effect during static initialization, and the bool exists only
// to give that call a place to run.
[[maybe_unused]] const bool s_WarmedUp = serializationtests::RegisterWarmUpAssembly(kModelFixtureAssembly);

// Serializable is a type flag here, not an entry in m_Attributes as the marks from MarkField are.
// The script classes below never call Flags; the helper classes and structs that carry it set it
// explicitly.
constexpr uint32_t kSerializableClass = scripting::kTypePublic | scripting::kTypeSerializable;
// Sealed and sequential layout are what C# gives an ordinary struct, added here to the public and
// serializable flags.
constexpr uint32_t kSerializableStruct = scripting::kTypePublic | scripting::kTypeSealed |
                                         scripting::kTypeSequentialLayout | scripting::kTypeSerializable;
} // namespace

namespace modelfixture
{
// The define pass sits in the class's own namespace, and the register pass repeats the include
// inside the SCRIPTING_CLASS body. The include has to leave this macro undefined, because the next
// block defines it again with another class name and there is no #undef in between.
#define SCRIPTING_MEMBERS_DEFINE SelectionScript
#include "Runtime/Mono/Serialization/Tests/SelectionScript.members.inc"
} // namespace modelfixture

SCRIPTING_CLASS(modelfixture::SelectionScript, "ModelFixture", "SelectionScript", kModelFixtureAssembly)
{
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/SelectionScript.members.inc"
    // This must come after the register pass: the lookup searches the record being built, and the
    // result is dereferenced at once, so the field has to be on it already.
    MarkField(*scripting::ClassGetFieldFromName(&builder.Record(), "staticMarked"), "SerializeField");
}

namespace modelfixture
{
#define SCRIPTING_MEMBERS_DEFINE PrivateVariablesScript
#include "Runtime/Mono/Serialization/Tests/PrivateVariablesScript.members.inc"
} // namespace modelfixture

SCRIPTING_CLASS(modelfixture::PrivateVariablesScript, "ModelFixture", "PrivateVariablesScript",
                kModelFixtureAssembly)
{
    // The attribute goes on the class record itself, so it applies to the type and not to one
    // field as MarkField's does.
    builder.Record().m_Attributes.push_back(CoreModuleClass("SerializePrivateVariables"));
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/PrivateVariablesScript.members.inc"
}

namespace modelfixture
{
#define SCRIPTING_MEMBERS_DEFINE SelfNode
#include "Runtime/Mono/Serialization/Tests/SelfNode.members.inc"
} // namespace modelfixture

SCRIPTING_CLASS(modelfixture::SelfNode, "ModelFixture", "SelfNode", kModelFixtureAssembly)
{
    builder.Flags(kSerializableClass);
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/SelfNode.members.inc"
}

#define SCRIPTING_MEMBERS_DEFINE ModelFixtureFourInts
#include "Runtime/Mono/Serialization/Tests/ModelFixtureFourInts.members.inc"

// C# backs a fixed-size buffer field called values with a struct whose name has this form. The
// type is at global scope, so its body needs no using directive, and it sets no serializable flag,
// unlike the structs below.
SCRIPTING_VALUE_TYPE(ModelFixtureFourInts, "ModelFixture", "<values>e__FixedBuffer", kModelFixtureAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/ModelFixtureFourInts.members.inc"
}

#define SCRIPTING_MEMBERS_DEFINE ModelFixtureBufferStruct
#include "Runtime/Mono/Serialization/Tests/ModelFixtureBufferStruct.members.inc"

SCRIPTING_VALUE_TYPE(ModelFixtureBufferStruct, "ModelFixture", "BufferStruct", kModelFixtureAssembly)
{
    builder.Flags(kSerializableStruct);
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/ModelFixtureBufferStruct.members.inc"
}

#define SCRIPTING_MEMBERS_DEFINE ModelFixtureInner
#include "Runtime/Mono/Serialization/Tests/ModelFixtureInner.members.inc"

SCRIPTING_VALUE_TYPE(ModelFixtureInner, "ModelFixture", "Inner", kModelFixtureAssembly)
{
    builder.Flags(kSerializableStruct);
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/ModelFixtureInner.members.inc"
}

#define SCRIPTING_MEMBERS_DEFINE ModelFixtureOuter
#include "Runtime/Mono/Serialization/Tests/ModelFixtureOuter.members.inc"

SCRIPTING_VALUE_TYPE(ModelFixtureOuter, "ModelFixture", "Outer", kModelFixtureAssembly)
{
    builder.Flags(kSerializableStruct);
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/ModelFixtureOuter.members.inc"
}

SCRIPTING_VALUE_TYPE(ModelFixtureSmallEnum, "ModelFixture", "SmallEnum", kModelFixtureAssembly)
{
    builder.Value("kOne", 1);
}

SCRIPTING_VALUE_TYPE(ModelFixtureBigEnum, "ModelFixture", "BigEnum", kModelFixtureAssembly)
{
    // The value is 1,099,511,627,776, which does not fit in 32 bits. The ll suffix is needed
    // because shifting a plain 32-bit int by 40 is undefined.
    builder.Value("kHuge", 1ll << 40);
}

namespace modelfixture
{
#define SCRIPTING_MEMBERS_DEFINE BufferScript
#include "Runtime/Mono/Serialization/Tests/BufferScript.members.inc"
} // namespace modelfixture

SCRIPTING_CLASS(modelfixture::BufferScript, "ModelFixture", "BufferScript", kModelFixtureAssembly)
{
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/BufferScript.members.inc"
}

namespace modelfixture
{
#define SCRIPTING_MEMBERS_DEFINE Element
#include "Runtime/Mono/Serialization/Tests/Element.members.inc"
} // namespace modelfixture

SCRIPTING_CLASS(modelfixture::Element, "ModelFixture", "Element", kModelFixtureAssembly)
{
    builder.Flags(kSerializableClass);
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Element.members.inc"
}

namespace modelfixture
{
#define SCRIPTING_MEMBERS_DEFINE ShapeBase
#include "Runtime/Mono/Serialization/Tests/ShapeBase.members.inc"
} // namespace modelfixture

SCRIPTING_CLASS(modelfixture::ShapeBase, "ModelFixture", "ShapeBase", kModelFixtureAssembly)
{
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/ShapeBase.members.inc"
}

namespace modelfixture
{
#define SCRIPTING_MEMBERS_DEFINE ShapeDerived
#include "Runtime/Mono/Serialization/Tests/ShapeDerived.members.inc"
} // namespace modelfixture

SCRIPTING_CLASS(modelfixture::ShapeDerived, "ModelFixture", "ShapeDerived", kModelFixtureAssembly)
{
    // The callback interface is declared on this class and not on ShapeBase, so only the derived
    // type's own description brings it in.
    builder.Implements<RazezAraruz::ISerializationCallbackReceiver>();
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/ShapeDerived.members.inc"
}

// This is the open generic type; the `1 suffix is the .NET notation for one type parameter. It
// registers no members, and GenericHolderOfInt below registers under the same namespace and name
// as the int instance.
SCRIPTING_CLASS(modelfixture::GenericHolderDefinition, "ModelFixture", "GenericHolder`1",
                kModelFixtureAssembly)
{
    builder.Flags(kSerializableClass);
    builder.GenericDefinition();
}

namespace
{
// Describes the closed type: its generic argument list holds Int32, which is what sets it apart
// from the definition of the same name. It stands before ManagedClass because its address is a
// template argument there.
void DescribeGenericHolderOfInt(scripting::ClassBuilder<GenericHolderOfInt>& builder)
{
    builder.Flags(kSerializableClass);
    builder.GenericArguments({scripting::Int32Class()});
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/GenericHolderOfInt.members.inc"
}
} // namespace

namespace modelfixture
{
#define SCRIPTING_MEMBERS_DEFINE GenericHolderOfInt
#include "Runtime/Mono/Serialization/Tests/GenericHolderOfInt.members.inc"
} // namespace modelfixture

// Written out by hand where the other classes use SCRIPTING_CLASS. The function-local static
// registers the record on the first call, and later calls return the same pointer.
scripting::ClassRecord* GenericHolderOfInt::ManagedClass()
{
    static scripting::ClassRecord* const record =
        scripting::ClassBuilder<GenericHolderOfInt>::RegisterObjectClass(
            "ModelFixture", "GenericHolder`1", kModelFixtureAssembly, nullptr, scripting::ClassKind::kClass,
            &scripting::ClassBuilder<GenericHolderOfInt>::DescribeThunk<&DescribeGenericHolderOfInt>);
    return record;
}

namespace modelfixture
{
#define SCRIPTING_MEMBERS_DEFINE GenericScript
#include "Runtime/Mono/Serialization/Tests/GenericScript.members.inc"
} // namespace modelfixture

SCRIPTING_CLASS(modelfixture::GenericScript, "ModelFixture", "GenericScript", kModelFixtureAssembly)
{
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/GenericScript.members.inc"
}

namespace modelfixture
{
#define SCRIPTING_MEMBERS_DEFINE CycleA
#include "Runtime/Mono/Serialization/Tests/CycleA.members.inc"
} // namespace modelfixture

SCRIPTING_CLASS(modelfixture::CycleA, "ModelFixture", "CycleA", kModelFixtureAssembly)
{
    builder.Flags(kSerializableClass);
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/CycleA.members.inc"
}

namespace modelfixture
{
#define SCRIPTING_MEMBERS_DEFINE CycleB
#include "Runtime/Mono/Serialization/Tests/CycleB.members.inc"
} // namespace modelfixture

SCRIPTING_CLASS(modelfixture::CycleB, "ModelFixture", "CycleB", kModelFixtureAssembly)
{
    builder.Flags(kSerializableClass);
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/CycleB.members.inc"
}

namespace modelfixture
{
#define SCRIPTING_MEMBERS_DEFINE CycleScript
#include "Runtime/Mono/Serialization/Tests/CycleScript.members.inc"
} // namespace modelfixture

SCRIPTING_CLASS(modelfixture::CycleScript, "ModelFixture", "CycleScript", kModelFixtureAssembly)
{
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/CycleScript.members.inc"
}

namespace modelfixture
{
#define SCRIPTING_MEMBERS_DEFINE PlainScript
#include "Runtime/Mono/Serialization/Tests/PlainScript.members.inc"
} // namespace modelfixture

SCRIPTING_CLASS(modelfixture::PlainScript, "ModelFixture", "PlainScript", kModelFixtureAssembly)
{
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/PlainScript.members.inc"
}

namespace modelfixture
{
// This row file has a longer name than its siblings' pattern suggests. The define and register
// passes must both name it, or the defined and registered members would come from different rows.
#define SCRIPTING_MEMBERS_DEFINE ReferenceScript
#include "Runtime/Mono/Serialization/Tests/SerializationModelFixturesReferenceScript.members.inc"
} // namespace modelfixture

SCRIPTING_CLASS(modelfixture::ReferenceScript, "ModelFixture", "ReferenceScript", kModelFixtureAssembly)
{
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/SerializationModelFixturesReferenceScript.members.inc"
}

namespace modelfixture
{
#define SCRIPTING_MEMBERS_DEFINE ExposedScript
#include "Runtime/Mono/Serialization/Tests/ExposedScript.members.inc"
} // namespace modelfixture

SCRIPTING_CLASS(modelfixture::ExposedScript, "ModelFixture", "ExposedScript", kModelFixtureAssembly)
{
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/ExposedScript.members.inc"
}

namespace modelfixture
{
// The row test compares the type of the "gradient" field by pointer with the type of this same
// class lookup, so both have to resolve to one class record.
const scripting::TypeRecord* GradientType()
{
    return scripting::ClassGetType(CoreModuleClass("Gradient"));
}
// Plays the same part for the "curve" field of WrappedScript.
const scripting::TypeRecord* AnimationCurveType()
{
    return scripting::ClassGetType(CoreModuleClass("AnimationCurve"));
}

#define SCRIPTING_MEMBERS_DEFINE WrappedScript
#include "Runtime/Mono/Serialization/Tests/WrappedScript.members.inc"
} // namespace modelfixture

SCRIPTING_CLASS(modelfixture::WrappedScript, "ModelFixture", "WrappedScript", kModelFixtureAssembly)
{
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/WrappedScript.members.inc"
}

namespace modelfixture
{
#define SCRIPTING_MEMBERS_DEFINE Unspaced
#include "Runtime/Mono/Serialization/Tests/Unspaced.members.inc"
} // namespace modelfixture

// Registered without a namespace, which is why the member table suite selects its rows by the
// plain prefix "Unspaced" and not through "ModelFixture.".
SCRIPTING_CLASS(modelfixture::Unspaced, "", "Unspaced", kModelFixtureAssembly)
{
    using namespace modelfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Unspaced.members.inc"
}

// The empty body registers the type by name with no member rows.
SCRIPTING_CLASS(modelfixture::FixtureStyle, "ModelFixture", "FixtureStyle", kModelFixtureAssembly) {}

// ---- The fixture kind's executors ----

namespace
{
// The context does not fix the transfer's type, so fixture commands must be run with a
// FixtureRecorder as their transfer.
FixtureRecorder& Recorder(const CommandExecContext& context)
{
    return context.GetTransfer<FixtureRecorder>();
}

// A null field name becomes an empty string, since building a std::string from a null pointer is
// undefined.
std::string Name(const SerializationFieldDesc& body)
{
    return body.fieldName != nullptr ? body.fieldName : "";
}

// Logs one line in one of three forms. An int field "count" holding 5 gives "count=5", a float
// "size" holding 1.259 gives "size=125%" because the cast truncates 125.9, and other types or a
// null address give "name:value".
void ValueExecutor(const SerializationFieldDesc& body, CommandExecContext& context)
{
    std::string line = Name(body);
    void* address = ManagedFieldAddress(context, body);
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptingClassPtr klass = body.typeClass;
    // Enums are reduced to their underlying type first, so an int-based enum logs its number,
    // while one with a 64-bit base falls through to ":value".
    if (klass != nullptr && ScriptingClassIsEnum(klass))
        klass = ScriptingClassFromType(ScriptingClassEnumBaseType(klass));
    if (address != nullptr && klass == common.systemInt32)
    {
        int32_t value;
        // Copying the bytes reads the raw field address without relying on its alignment or on
        // aliasing rules.
        std::memcpy(&value, address, sizeof(value));
        line += "=" + std::to_string(value);
    }
    else if (address != nullptr && klass == common.systemSingle)
    {
        float value;
        std::memcpy(&value, address, sizeof(value));
        line += "=" + std::to_string(static_cast<int>(value * 100.0f)) + "%";
    }
    else
        line += ":value";
    Recorder(context).lines.push_back(line);
}

// Derives the element count from sizes without reading the buffer: a 16-byte buffer struct with
// 4-byte elements logs "name#4". A zero element size logs "#0" and avoids dividing by zero.
void FixedBufferExecutor(const SerializationFieldDesc& body, CommandExecContext& context)
{
    const size_t elementSize = static_cast<size_t>(ScriptingClassArrayElementSize(body.elementClass));
    const size_t bufferSize = static_cast<size_t>(ScriptingClassArrayElementSize(body.typeClass));
    Recorder(context).lines.push_back(Name(body) + "#" +
                                      std::to_string(elementSize ? bufferSize / elementSize : 0));
}

// The reference itself is not read, so a null field and a set one log the same line.
void ReferenceExecutor(const SerializationFieldDesc& body, CommandExecContext& context)
{
    Recorder(context).lines.push_back(Name(body) + "->ref");
}

// Needs context.arraySlot, which ArrayFieldExecutor sets. An int array of 1, 2, 3 logs
// "name[3]=1,2,3" and an empty one "name[0]=". A null array or another element type logs only the
// length; enum elements are not unwrapped here as they are in ValueExecutor.
void RowArrayExecutor(const SerializationFieldDesc& body, CommandExecContext& context)
{
    ManagedArraySlot& slot = *context.arraySlot;
    std::string line = Name(body) + "[" + std::to_string(slot.length) + "]";
    if (slot.array != nullptr && body.elementClass == GetCommonScriptingClasses().systemInt32)
    {
        line += "=";
        for (int32_t i = 0; i < slot.length; ++i)
        {
            int32_t value;
            std::memcpy(&value,
                        ManagedArrayElementPointer(slot.array, static_cast<size_t>(i), sizeof(int32_t)),
                        sizeof(value));
            line += (i == 0 ? "" : ",") + std::to_string(value);
        }
    }
    Recorder(context).lines.push_back(line);
}

// Logs the length alone, as in "name[2]->refs", whatever the elements refer to.
void ReferenceArrayExecutor(const SerializationFieldDesc& body, CommandExecContext& context)
{
    Recorder(context).lines.push_back(Name(body) + "[" + std::to_string(context.arraySlot->length) +
                                      "]->refs");
}

// Handles the field around the array, while body.elementExecutor handles its contents: read the
// slot, run the element executor on it, then write the slot back.
void ArrayFieldExecutor(const SerializationFieldDesc& body, CommandExecContext& context)
{
    ManagedArrayAccessor accessor;
    // When no accessor can be set up, the element executor does not run and no line is logged.
    if (!InitManagedArrayAccessor(accessor, context.Location(), body.field))
        return;
    ManagedArraySlot slot;
    ReadManagedArraySlot(slot, accessor);
    // The slot is a local, so its address goes into a copy of the context and the caller's context
    // never points at it. The copy still refers to the same command iterator, so child commands
    // taken by the element executor also advance the caller's position.
    CommandExecContext elementContext = context;
    elementContext.arraySlot = &slot;
    body.elementExecutor(body, elementContext);
    // A length of -1 leaves the field as it was; for other lengths, zero included, the slot is
    // written back.
    if (slot.length != -1)
        WriteManagedArraySlot(accessor, slot);
}

// Runs the same child commands once per element. Two elements log "name[2]{", the child lines
// twice, then "}"; an empty array logs just the opening and closing lines.
void ClassArrayElementExecutor(const SerializationFieldDesc& body, CommandExecContext& context)
{
    // The children are taken before the length is looked at, so the outer run moves past them even
    // when there are no elements. Otherwise they would run next as commands of the enclosing
    // object.
    CommandIterator children = TakeChildCommands(*context.iterator, body.childCommandCount);
    ManagedArraySlot& slot = *context.arraySlot;
    FixtureRecorder& recorder = Recorder(context);
    recorder.lines.push_back(Name(body) + "[" + std::to_string(slot.length) + "]{");
    ManagedArrayCursor cursor;
    InitManagedArrayCursor(cursor, slot, body.elementClass, children);
    // The sign test comes before the cast because a length of -1 converted to size_t would be a
    // huge bound.
    for (cursor.index = 0; slot.length > 0 && cursor.index < static_cast<size_t>(slot.length); ++cursor.index)
    {
        // Points cursor.element at the element for the current index, so it has to come before the
        // children run.
        AdvanceElementLocation(cursor);
        RunCommandRange(cursor.children, context.transfer, cursor.element);
    }
    recorder.lines.push_back("}");
}

// Like the class array executor, but the children run once, at the location of the nested value
// and not of the enclosing object.
void NestedExecutor(const SerializationFieldDesc& body, CommandExecContext& context)
{
    CommandIterator children = TakeChildCommands(*context.iterator, body.childCommandCount);
    FixtureRecorder& recorder = Recorder(context);
    recorder.lines.push_back(Name(body) + "{");
    ManagedValueLocation nested = LocateNestedValue(body, context);
    RunCommandRange(children, context.transfer, nested);
    recorder.lines.push_back("}");
}

// The method is not called; the line records only which callback the command stands for and where
// it falls among the field lines.
void CallbackExecutor(const SerializationFieldDesc& body, CommandExecContext& context)
{
    Recorder(context).lines.push_back(body.isBeforeSerialize ? "before" : "after");
}

// Builds the full executor set for the fixture kind.
ConverterKindExecutors MakeFixtureExecutors()
{
    ConverterKindExecutors executors;
    executors.callbackExecutor = &CallbackExecutor;
    executors.arrayFieldExecutor = &ArrayFieldExecutor;
    executors.nestedClassExecutor = &NestedExecutor;
    executors.classArrayElementExecutor = &ClassArrayElementExecutor;
    executors.objectReference = {&ReferenceExecutor, &ReferenceArrayExecutor, nullptr};
    // Every converter row gets the same three executors, so the table lookup does not tell value
    // types apart; ValueExecutor does that at run time from body.typeClass.
    for (ConverterRowExecutors& row : executors.rows)
        row = {&ValueExecutor, &RowArrayExecutor, &FixedBufferExecutor};
    return executors;
}
} // namespace

namespace modelfixture
{
// Recognizes commands by function address, so it works only on those built from the fixture
// executors. Array element executors are not checked: a command whose own executor is one of them
// gives kUnknown, and an array command gives kArrayField whatever its elements are.
Shape ShapeOf(const SerializationCommand& command)
{
    if (command.executor == &ValueExecutor)
        return Shape::kValue;
    if (command.executor == &ArrayFieldExecutor)
        return Shape::kArrayField;
    if (command.executor == &FixedBufferExecutor)
        return Shape::kFixedBuffer;
    if (command.executor == &ReferenceExecutor)
        return Shape::kReference;
    if (command.executor == &NestedExecutor)
        return Shape::kNested;
    if (command.executor == &CallbackExecutor)
        return Shape::kCallback;
    return Shape::kUnknown;
}

// The executors have internal linkage, so tests get the addresses of the array element ones
// through this function and the two below, for instance to compare with a command's
// elementExecutor.
CommandExecutor FixtureRowArrayExecutor()
{
    return &RowArrayExecutor;
}

CommandExecutor FixtureReferenceArrayExecutor()
{
    return &ReferenceArrayExecutor;
}

CommandExecutor FixtureClassArrayElementExecutor()
{
    return &ClassArrayElementExecutor;
}

// Built once on first use and kept for the rest of the program, so the returned reference stays
// valid across tests.
const ConverterKindExecutors& FixtureKindExecutors()
{
    static const ConverterKindExecutors executors = MakeFixtureExecutors();
    return executors;
}

// The base setup runs first, before the scripting classes are fetched to fill the table. The table
// is filled completely before it is registered, so a lookup by kind cannot find it half built.
void FixtureKindTest::SetUp()
{
    ManagedSerializationTest::SetUp();
    AddSerializableAssembly(kModelFixtureAssembly);
    TransferConverterTable* table = NEW_WITH_LABEL(TransferConverterTable, kMemSerialization)();
    FillConverterTable(*table, FixtureKindExecutors(), GetCommonScriptingClasses(),
                       GetCoreScriptingClasses());
    RegisterConverterTable(kFixtureKind, table);
}

// Undoes SetUp in reverse: the kind is unregistered while the base fixture is still up, and it
// does not stay registered for the next test's SetUp.
void FixtureKindTest::TearDown()
{
    UnregisterConverterTable(kFixtureKind);
    ManagedSerializationTest::TearDown();
}

// Takes the bare class name; the assembly and namespace are fixed to those of the fixtures.
ScriptingClassPtr FixtureClass(const char* name)
{
    return serializationtests::FindTestClass(kModelFixtureAssembly, kModelFixtureNamespace, name);
}
} // namespace modelfixture
