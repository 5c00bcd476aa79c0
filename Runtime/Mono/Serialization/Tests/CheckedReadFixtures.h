#pragma once
// Fixture managed classes of the type-tree, checked-read and remapping tests (assembly
// "CheckedReadTests.dll", namespace "CheckedReadFixture"), stored layouts written from native
// structs (a type tree from TypeTreeBuilder, the bytes from StreamedBinaryWrite), and the fixture
// that adds native engine objects with managed wrappers for reference fields.

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/Serialization/Tests/SerializationTestEnvironment.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace checkedreadfixture
{
inline constexpr const char* kCheckedReadAssembly = "CheckedReadTests.dll";
inline constexpr const char* kCheckedReadNamespace = "CheckedReadFixture";

struct ShortBuffer
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/CheckedReadShortBuffer.members.inc"
    int16_t rest[3];
};
struct IntBuffer
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/CheckedReadIntBuffer.members.inc"
    int32_t rest[3];
};
// Serializable structs: one holding a fixed buffer of four 16-bit integers, one of four ints.
struct ShortBufferHolder
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/ShortBufferHolder.members.inc"
};
struct IntBufferHolder
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/IntBufferHolder.members.inc"
};
} // namespace checkedreadfixture

SCRIPTING_DECLARE_VALUE_TYPE(checkedreadfixture::ShortBuffer)
SCRIPTING_DECLARE_VALUE_TYPE(checkedreadfixture::IntBuffer)
SCRIPTING_DECLARE_VALUE_TYPE(checkedreadfixture::ShortBufferHolder)
SCRIPTING_DECLARE_VALUE_TYPE(checkedreadfixture::IntBufferHolder)

namespace checkedreadfixture
{
// A serializable class.
struct Payload : scripting::Object
{
    SCRIPTING_OBJECT(Payload, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Payload.members.inc"
};

// One field of each shape the type tree describes.
struct TreeScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(TreeScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/TreeScript.members.inc"
};

// The conversion table: each field's current type differs from the one stored under its name.
struct ConvertScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ConvertScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/ConvertScript.members.inc"
};

// Arrays, lists, nested classes, class arrays and a fixed buffer.
struct ContainerScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ContainerScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/ContainerScript.members.inc"
};

// An exposed reference followed by other fields.
struct ExposedTailScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ExposedTailScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/ExposedTailScript.members.inc"
};

// A serializable class that stores nothing (its one field is not serialized), and a script holding an
// array of it.
struct Hollow : scripting::Object
{
    SCRIPTING_OBJECT(Hollow, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Hollow.members.inc"
};
struct HollowScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(HollowScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/HollowScript.members.inc"
};

// Object references of two classes, a list of them and a nested class holding one.
struct Linked : scripting::Object
{
    SCRIPTING_OBJECT(Linked, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Linked.members.inc"
};
struct ReferenceScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ReferenceScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/ReferenceScript.members.inc"
};

// How often ReferenceScript's callbacks ran (reset by each test).
struct CallbackCounts
{
    int before = 0;
    int after = 0;
};
CallbackCounts& Callbacks();

ScriptingClassPtr ClassOf(const char* name);
// A new zeroed instance of the fixture class (no constructor runs).
ScriptingObjectPtr NewInstance(const char* name);
// The managed int[] / Payload[] of the given values / length.
scripting::Array* NewIntArray(const std::vector<int32_t>& values);
std::vector<int32_t> IntArrayValues(scripting::Array* array);

// A stored object: the type tree of a native layout (root "Base") and the bytes the streamed write
// of it gives.
struct StoredObject
{
    TypeTree tree;
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
};

template <class Stored>
StoredObject MakeStoredObject(Stored& value)
{
    StoredObject stored;
    BuildTypeTreeOf(value, "Base", stored.tree, kNoTransferInstructionFlags);
    MemoryCacheWriter backend(stored.bytes);
    StreamedBinaryWrite writer(kNoTransferInstructionFlags);
    writer.GetCachedWriter().Init(&backend);
    value.Transfer(writer);
    writer.GetCachedWriter().End();
    return stored;
}

// Reads the instance from the stored object through the checked-read entry point; returns whether
// the reader failed.
bool SafeReadInstance(const StoredObject& stored, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                      uint32_t options = kNoTransferInstructionFlags);

// The managed class's type tree (root "Base" typed "MonoBehaviour") from the type-tree entry point,
// byte offsets recorded inside the instance when one is given.
void BuildManagedTypeTree(TypeTree& tree, ScriptingObjectPtr instance, ScriptingClassPtr klass);

// One line per node of the subtree of the root's child `fieldName`:
// "<level> <type> <name> <byte size> <flags in hex> v<version>", levels relative to the root.
std::vector<std::string> DescribeField(const TypeTree& tree, const char* fieldName);

// The stored object of an instance as a file stores it: the class's type tree from the type-tree entry
// point and the bytes of the streamed write.
StoredObject StoreInstance(ScriptingObjectPtr instance, ScriptingClassPtr klass);

// ManagedSerializationTest with the fixture assembly counted as a loaded one.
class CheckedReadTest : public serializationtests::ManagedSerializationTest
{
protected:
    void SetUp() override;
};

// Native engine objects with bound managed wrappers, for reference fields.
class ReferenceObjectsTest : public CheckedReadTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A native object whose wrapper is a new instance of the managed class (GameObject, Transform).
    Object* MakeWrapped(ScriptingClassPtr wrapperClass);
    ScriptingObjectPtr WrapperOf(Object* object);

private:
    std::vector<Object*> m_Created;
};
} // namespace checkedreadfixture
