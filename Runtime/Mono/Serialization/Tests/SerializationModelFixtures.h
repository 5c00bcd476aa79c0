#pragma once
// Fixture managed classes of the command-model tests (assembly "SerializationModelTests.dll",
// namespace "ModelFixture") and a fixture transfer kind: a converter table registered at the first
// JSON kind code whose executors record what they see into a FixtureRecorder (the "serializer" of
// the kind), so list shapes and run loops can be checked without any engine serializer.

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Mono/Serialization/Tests/SerializationTestEnvironment.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace modelfixture
{
inline constexpr const char* kModelFixtureAssembly = "SerializationModelTests.dll";
inline constexpr const char* kModelFixtureNamespace = "ModelFixture";

// ---- Field selection ----

// The selection fixture's dictionary field (a type with a comma, named for its table row).
using SelectionDictionary = scripting::Dictionary<int32_t, int32_t>;
// The selection fixture's static field.
struct SelectionScriptStatics
{
    int32_t staticMarked; // public static, SerializeField
};
struct SelectionScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SelectionScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/SelectionScript.members.inc"
};

// [SerializePrivateVariables]
struct PrivateVariablesScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PrivateVariablesScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/PrivateVariablesScript.members.inc"
};

// A serializable plain class with a field of its own type.
struct SelfNode : scripting::Object
{
    SCRIPTING_OBJECT(SelfNode, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/SelfNode.members.inc"
};
} // namespace modelfixture

// A fixed buffer of four 32-bit integers, and the serializable struct holding it.
struct ModelFixtureFourInts
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/ModelFixtureFourInts.members.inc"
    int32_t rest[3];
};
struct ModelFixtureBufferStruct
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/ModelFixtureBufferStruct.members.inc"
};
// Members of a list shape.
struct ModelFixtureInner
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/ModelFixtureInner.members.inc"
};
struct ModelFixtureOuter
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/ModelFixtureOuter.members.inc"
};
// Enums over 32 and 64 bits.
enum class ModelFixtureSmallEnum : int32_t
{
    kOne = 1,
};
enum class ModelFixtureBigEnum : int64_t
{
    kHuge = 1ll << 40,
};
SCRIPTING_DECLARE_VALUE_TYPE(ModelFixtureFourInts)
SCRIPTING_DECLARE_VALUE_TYPE(ModelFixtureBufferStruct)
SCRIPTING_DECLARE_VALUE_TYPE(ModelFixtureInner)
SCRIPTING_DECLARE_VALUE_TYPE(ModelFixtureOuter)
SCRIPTING_DECLARE_VALUE_TYPE(ModelFixtureSmallEnum)
SCRIPTING_DECLARE_VALUE_TYPE(ModelFixtureBigEnum)

namespace modelfixture
{
struct BufferScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(BufferScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/BufferScript.members.inc"
};

// ---- List shapes ----

// A serializable element class.
struct Element : scripting::Object
{
    SCRIPTING_OBJECT(Element, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Element.members.inc"
};

struct ShapeBase : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ShapeBase, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/ShapeBase.members.inc"
};

// Implements ISerializationCallbackReceiver.
struct ShapeDerived : ShapeBase
{
    SCRIPTING_OBJECT(ShapeDerived, ShapeBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/ShapeDerived.members.inc"
};

inline void ShapeDerived::OnBeforeSerialize() {}
inline void ShapeDerived::OnAfterDeserialize() {}

// A user generic class: never serialized.
struct GenericHolderDefinition : scripting::Object
{
    SCRIPTING_OBJECT(GenericHolderDefinition, scripting::Object)
};
struct GenericHolderOfInt : scripting::Object
{
    SCRIPTING_GENERIC_INSTANCE(GenericHolderOfInt, scripting::Object, GenericHolderDefinition)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/GenericHolderOfInt.members.inc"
};
struct GenericScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(GenericScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/GenericScript.members.inc"
};

// ---- The depth cycle ----

struct CycleB;
struct CycleA : scripting::Object
{
    SCRIPTING_OBJECT(CycleA, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/CycleA.members.inc"
};
struct CycleB : scripting::Object
{
    SCRIPTING_OBJECT(CycleB, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/CycleB.members.inc"
};
struct CycleScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(CycleScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/CycleScript.members.inc"
};

// ---- References only ----

struct PlainScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PlainScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/PlainScript.members.inc"
};
struct ReferenceScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ReferenceScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/SerializationModelFixturesReferenceScript.members.inc"
};

// ---- Exposed references ----

struct ExposedScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ExposedScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/ExposedScript.members.inc"
};

// Wrapped engine classes and references: one value command each.
struct WrappedScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(WrappedScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/WrappedScript.members.inc"
};

// A class in the global namespace (no namespace in its field paths).
struct Unspaced : scripting::Object
{
    SCRIPTING_OBJECT(Unspaced, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Unspaced.members.inc"
};

// A class standing in for the immediate-mode GUI module's style class.
struct FixtureStyle : scripting::Object
{
    SCRIPTING_OBJECT(FixtureStyle, scripting::Object)
};

// ---- The fixture kind ----

inline constexpr ManagedTransferKind kFixtureKind = ManagedTransferKind::kJsonWrite;
inline constexpr TransferKindKey kFixtureKey = MakeTransferKindKey(kFixtureKind, false);
inline constexpr TransferKindKey kFixtureReferencesKey = MakeTransferKindKey(kFixtureKind, true);

// What a fixture executor is, recovered from a command.
enum class Shape
{
    kUnknown,
    kValue,      // a single value of a row
    kArrayField, // the array/list field command
    kFixedBuffer,
    kReference,
    kNested,
    kCallback,
};
Shape ShapeOf(const SerializationCommand& command);
// The executor the fixture kind uses for arrays of a row's values / of references / of classes.
CommandExecutor FixtureRowArrayExecutor();
CommandExecutor FixtureReferenceArrayExecutor();
CommandExecutor FixtureClassArrayElementExecutor();

// The fixture kind's "serializer": each executor appends one line.
//   value:    "<field>=<value>" for Int32 and Single, "<field>:value" for other rows
//   arrays:   "<field>[<length>]" then, for Int32 arrays, "=<v>,<v>..." ; class arrays "<field>[<n>]{" ...
//   "}" nested:   "<field>{" ... "}" callback: "before" / "after"; references "<field>->ref"; fixed buffers
//   "<field>#<count>"
struct FixtureRecorder
{
    std::vector<std::string> lines;
};

const ConverterKindExecutors& FixtureKindExecutors();

// ManagedSerializationTest with the fixture kind's table registered (and removed at the end) and the
// fixture assembly treated as loaded.
class FixtureKindTest : public serializationtests::ManagedSerializationTest
{
protected:
    void SetUp() override;
    void TearDown() override;
};

ScriptingClassPtr FixtureClass(const char* name);
} // namespace modelfixture
