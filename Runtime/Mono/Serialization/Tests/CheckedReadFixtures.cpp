/*
 * Builds a small managed assembly of test classes and the helpers that push their instances
 * through the serializer. Each fixture type is declared by including its member list twice, once
 * for the C++ members and once to register them with the scripting runtime. StoreInstance turns an
 * instance into a type tree plus the bytes written for it, and SafeReadInstance reads such a pair
 * back into an instance, guided by the stored tree. The two test fixtures at the end prepare the
 * state these helpers need: described classes, the serializable assembly, zeroed callback counts
 * and, for reference tests, native objects with managed wrappers.
 */
#include "Runtime/Mono/Serialization/Tests/CheckedReadFixtures.h"

#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/CommonStringBuffer.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/MemoryLabelLeakListener.h"

using namespace checkedreadfixture;

namespace
{
// Marks the fixture classes Payload, Hollow and Linked as public and serializable. The script
// classes register without it.
constexpr uint32_t kSerializableClass = scripting::kTypePublic | scripting::kTypeSerializable;
// Sealed and sequential layout are the attributes a C# struct normally carries, so the two holder
// structs present themselves to the runtime as ordinary serializable structs.
constexpr uint32_t kSerializableStruct = scripting::kTypePublic | scripting::kTypeSealed |
                                         scripting::kTypeSequentialLayout | scripting::kTypeSerializable;
} // namespace

namespace checkedreadfixture
{
// The same list is included again below with SCRIPTING_MEMBERS_REGISTER, so C++ members and
// registered members come from one source and cannot drift apart; add or reorder a member only in
// the list. The macro is defined anew for the next type with no #undef here, so the included list
// has to leave it undefined.
#define SCRIPTING_MEMBERS_DEFINE ShortBuffer
#include "Runtime/Mono/Serialization/Tests/CheckedReadShortBuffer.members.inc"
} // namespace checkedreadfixture

// The managed name has the form C# gives the hidden struct behind a fixed-size buffer field, here
// one called values. Code that recognises fixed buffers by name depends on this exact spelling.
SCRIPTING_VALUE_TYPE(checkedreadfixture::ShortBuffer, "CheckedReadFixture", "<values>e__FixedBuffer",
                     kCheckedReadAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/CheckedReadShortBuffer.members.inc"
}

namespace checkedreadfixture
{
#define SCRIPTING_MEMBERS_DEFINE IntBuffer
#include "Runtime/Mono/Serialization/Tests/CheckedReadIntBuffer.members.inc"
} // namespace checkedreadfixture

// Differs from the short buffer in its field name, ints, and in its member list; like it, this
// type sets no flags of its own.
SCRIPTING_VALUE_TYPE(checkedreadfixture::IntBuffer, "CheckedReadFixture", "<ints>e__FixedBuffer",
                     kCheckedReadAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/CheckedReadIntBuffer.members.inc"
}

namespace checkedreadfixture
{
#define SCRIPTING_MEMBERS_DEFINE ShortBufferHolder
#include "Runtime/Mono/Serialization/Tests/ShortBufferHolder.members.inc"
} // namespace checkedreadfixture

SCRIPTING_VALUE_TYPE(checkedreadfixture::ShortBufferHolder, "CheckedReadFixture", "ShortBufferHolder",
                     kCheckedReadAssembly)
{
    // Flags belong to the registration only; the C++ struct built from the same list is not
    // affected by them.
    builder.Flags(kSerializableStruct);
    using namespace checkedreadfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/ShortBufferHolder.members.inc"
}

namespace checkedreadfixture
{
#define SCRIPTING_MEMBERS_DEFINE IntBufferHolder
#include "Runtime/Mono/Serialization/Tests/IntBufferHolder.members.inc"
} // namespace checkedreadfixture

SCRIPTING_VALUE_TYPE(checkedreadfixture::IntBufferHolder, "CheckedReadFixture", "IntBufferHolder",
                     kCheckedReadAssembly)
{
    builder.Flags(kSerializableStruct);
    using namespace checkedreadfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/IntBufferHolder.members.inc"
}

namespace checkedreadfixture
{
#define SCRIPTING_MEMBERS_DEFINE Payload
#include "Runtime/Mono/Serialization/Tests/Payload.members.inc"
} // namespace checkedreadfixture

// Registration stands at global scope, which is why the type is written qualified here and the
// body pulls in the namespace before the member list names fixture types.
SCRIPTING_CLASS(checkedreadfixture::Payload, "CheckedReadFixture", "Payload", kCheckedReadAssembly)
{
    builder.Flags(kSerializableClass);
    using namespace checkedreadfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Payload.members.inc"
}

namespace checkedreadfixture
{
#define SCRIPTING_MEMBERS_DEFINE TreeScript
#include "Runtime/Mono/Serialization/Tests/TreeScript.members.inc"
} // namespace checkedreadfixture

// Registered as a class with default flags: unlike Payload, a script is handed to the transfer
// functions directly as the root instance.
SCRIPTING_CLASS(checkedreadfixture::TreeScript, "CheckedReadFixture", "TreeScript", kCheckedReadAssembly)
{
    using namespace checkedreadfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/TreeScript.members.inc"
}

namespace checkedreadfixture
{
#define SCRIPTING_MEMBERS_DEFINE ConvertScript
#include "Runtime/Mono/Serialization/Tests/ConvertScript.members.inc"
} // namespace checkedreadfixture

SCRIPTING_CLASS(checkedreadfixture::ConvertScript, "CheckedReadFixture", "ConvertScript",
                kCheckedReadAssembly)
{
    using namespace checkedreadfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/ConvertScript.members.inc"
}

namespace checkedreadfixture
{
#define SCRIPTING_MEMBERS_DEFINE ExposedTailScript
#include "Runtime/Mono/Serialization/Tests/ExposedTailScript.members.inc"
} // namespace checkedreadfixture

SCRIPTING_CLASS(checkedreadfixture::ExposedTailScript, "CheckedReadFixture", "ExposedTailScript",
                kCheckedReadAssembly)
{
    using namespace checkedreadfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/ExposedTailScript.members.inc"
}

namespace checkedreadfixture
{
#define SCRIPTING_MEMBERS_DEFINE ContainerScript
#include "Runtime/Mono/Serialization/Tests/ContainerScript.members.inc"
} // namespace checkedreadfixture

SCRIPTING_CLASS(checkedreadfixture::ContainerScript, "CheckedReadFixture", "ContainerScript",
                kCheckedReadAssembly)
{
    using namespace checkedreadfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/ContainerScript.members.inc"
}

namespace checkedreadfixture
{
#define SCRIPTING_MEMBERS_DEFINE Hollow
#include "Runtime/Mono/Serialization/Tests/Hollow.members.inc"
} // namespace checkedreadfixture

SCRIPTING_CLASS(checkedreadfixture::Hollow, "CheckedReadFixture", "Hollow", kCheckedReadAssembly)
{
    builder.Flags(kSerializableClass);
    using namespace checkedreadfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Hollow.members.inc"
}

namespace checkedreadfixture
{
#define SCRIPTING_MEMBERS_DEFINE HollowScript
#include "Runtime/Mono/Serialization/Tests/HollowScript.members.inc"
} // namespace checkedreadfixture

SCRIPTING_CLASS(checkedreadfixture::HollowScript, "CheckedReadFixture", "HollowScript", kCheckedReadAssembly)
{
    using namespace checkedreadfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/HollowScript.members.inc"
}

namespace checkedreadfixture
{
#define SCRIPTING_MEMBERS_DEFINE Linked
#include "Runtime/Mono/Serialization/Tests/Linked.members.inc"
} // namespace checkedreadfixture

SCRIPTING_CLASS(checkedreadfixture::Linked, "CheckedReadFixture", "Linked", kCheckedReadAssembly)
{
    builder.Flags(kSerializableClass);
    using namespace checkedreadfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Linked.members.inc"
}

namespace checkedreadfixture
{
#define SCRIPTING_MEMBERS_DEFINE ReferenceScript
#include "Runtime/Mono/Serialization/Tests/ReferenceScript.members.inc"
} // namespace checkedreadfixture

SCRIPTING_CLASS(checkedreadfixture::ReferenceScript, "CheckedReadFixture", "ReferenceScript",
                kCheckedReadAssembly)
{
    // Declares the interface whose callbacks ReferenceScript counts. The streamed write runs
    // OnBeforeSerialize before a class's fields, so storing an instance shows up in the counters.
    builder.Implements<RazezAraruz::ISerializationCallbackReceiver>();
    using namespace checkedreadfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/ReferenceScript.members.inc"
}

namespace checkedreadfixture
{
// One set of counters for the whole process, shared by all ReferenceScript instances; it cannot
// tell which instance was called. CheckedReadTest::SetUp zeroes it, so a test sees only the calls
// made since its own start.
CallbackCounts& Callbacks()
{
    static CallbackCounts counts;
    return counts;
}

void ReferenceScript::OnBeforeSerialize()
{
    ++Callbacks().before;
}

void ReferenceScript::OnAfterDeserialize()
{
    ++Callbacks().after;
}

// Looks only in the fixture assembly and namespace, so the name is passed without a qualifier.
ScriptingClassPtr ClassOf(const char* name)
{
    return serializationtests::FindTestClass(kCheckedReadAssembly, kCheckedReadNamespace, name);
}

ScriptingObjectPtr NewInstance(const char* name)
{
    return ObjectNewApiStub(ClassOf(name));
}

scripting::Array* NewIntArray(const std::vector<int32_t>& values)
{
    // The element size given here must agree with the one used for the copy below: both are four
    // bytes, so {7, 8, 9} makes a three-element array and copies 12 bytes.
    ScriptingArrayPtr array =
        NewManagedArray(GetCommonScriptingClasses().systemInt32, sizeof(int32_t), values.size());
    // An empty vector still yields an array, of length zero, but has no element 0 whose address
    // could be taken. A raw copy is enough because integers hold no references the garbage
    // collector must track.
    if (array != nullptr && !values.empty())
        std::memcpy(ManagedArrayElementAddress(array, 0, sizeof(int32_t)), values.data(),
                    values.size() * sizeof(int32_t));
    return array;
}

std::vector<int32_t> IntArrayValues(scripting::Array* array)
{
    std::vector<int32_t> values(GetArrayLengthSafe(array));
    // With zero elements there is nothing to copy and no first element to address, so the empty
    // vector is returned as it is.
    if (!values.empty())
        std::memcpy(values.data(), ManagedArrayElementAddress(array, 0, sizeof(int32_t)),
                    values.size() * sizeof(int32_t));
    return values;
}

// Returns true when the reader failed, not when it succeeded. The options go to the reader
// unchanged, and the instance is filled in place, so values it already holds can show which fields
// the read left alone.
bool SafeReadInstance(const StoredObject& stored, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                      uint32_t options)
{
    MemoryCacheReader backend(stored.bytes);
    TypeTreeReader reader;
    // The readable range runs from 0 to the size of the stored bytes. A test can shorten or alter
    // the bytes or the tree before calling, and the reader then works against that changed pair.
    reader.Init(TypeTreeRoot(stored.tree), &backend, 0, static_cast<int64_t>(stored.bytes.size()), options,
                kMemTempAlloc);
    // Asks for the root under the type name the stored tree itself carries, instead of a fixed
    // one. If the root is not found, the instance stays untouched and EndTransfer is skipped,
    // since no transfer was opened.
    if (reader.BeginTransfer(CommonString::kBase, TypeTreeRoot(stored.tree).Type(), nullptr, true) !=
        kTypeTreeReaderNotFound)
    {
        TransferManagedObjectSafeRead(reader, instance, klass, nullptr);
        reader.EndTransfer();
    }
    // Checks that each transfer opened during the read was closed again, on failed reads too.
    // EXPECT lets the function carry on and still return the failure state.
    EXPECT_EQ(reader.GetFrameDepth(), 0u);
    return reader.IsFailed();
}

// Replaces whatever the tree held. The instance may be null, in which case the tree is built from
// the class alone and no object range is set.
void BuildManagedTypeTree(TypeTree& tree, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    tree.Reset();
    TypeTreeBuilder builder(tree, kNoTransferInstructionFlags);
    // Tells the builder which memory belongs to the instance: as many bytes from its start as the
    // class's instance size.
    if (instance != nullptr)
        builder.SetObjectRange(instance, static_cast<size_t>(ScriptingClassInstanceSize(klass)));
    // The script's fields become children of this root, which is why DescribeField searches the
    // root's children.
    builder.BeginTransfer(CommonString::kBase, "MonoBehaviour", nullptr, kNoTransferMetaFlags);
    TransferManagedObjectTypeTree(builder, instance, klass, nullptr);
    builder.EndTransfer();
}

// Tree and bytes are made from the same instance and class with the same flags, because a later
// read uses the tree to find its way through the bytes. Storing is not free of side effects: the
// write runs serialization callbacks and puts a constructed instance into a null field of a
// serializable class.
StoredObject StoreInstance(ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    StoredObject stored;
    BuildManagedTypeTree(stored.tree, instance, klass);
    MemoryCacheWriter backend(stored.bytes);
    StreamedBinaryWrite writer(kNoTransferInstructionFlags);
    writer.GetCachedWriter().Init(&backend);
    TransferManagedObjectStreamedWrite(writer, instance, klass, nullptr);
    // Ends the cached writer before the bytes are handed back, as data may still sit in its cache
    // until then.
    writer.GetCachedWriter().End();
    return stored;
}

namespace
{
// Walks depth first, parent before children, one line per node: level, type, name, byte size, meta
// flags in hex, version. An int field called count at level 1 with no flags and version 1 reads "1
// int count 4 0x0 v1". Text beyond the 512-byte buffer is cut off, not overrun.
void DescribeSubtree(TypeTreeIterator node, int level, std::vector<std::string>& out)
{
    const TypeTreeNode& stored = node.GetNode();
    char line[512];
    std::snprintf(line, sizeof(line), "%d %s %s %d 0x%x v%d", level, node.Type(), node.Name(),
                  stored.m_ByteSize, stored.m_MetaFlag, stored.m_Version);
    out.push_back(line);
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        DescribeSubtree(child, level + 1, out);
}
} // namespace

// Searches only the root's direct children, so a field inside a nested class is not found by its
// name. The loop does not stop at a match: a name stored twice gives both subtrees in order, and
// an unknown name gives an empty list.
std::vector<std::string> DescribeField(const TypeTree& tree, const char* fieldName)
{
    std::vector<std::string> out;
    for (TypeTreeIterator child = TypeTreeRoot(tree).FirstChild(); !child.IsNull(); child = child.Next())
    {
        if (std::strcmp(child.Name(), fieldName) == 0)
            DescribeSubtree(child, 1, out);
    }
    return out;
}

// ---- Native objects with wrappers ----

class ReferencedNode : public EditorExtension
{
    DECLARE_OBJECT_CLASS(ReferencedNode, EditorExtension)
public:
    ReferencedNode(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
} // namespace checkedreadfixture

// The ID 9381 must equal the one ReferenceObjectsTest::SetUp looks up. The unqualified class name
// resolves at global scope through the using directive near the top.
IMPLEMENT_OBJECT_CLASS(ReferencedNode, 9381, "", kObjectClassNone)

namespace checkedreadfixture
{
// The runtime keeps a class's members and array classes for the process once the class is first
// described; the first test of a run describes every fixture class and leaves that memory out of its
// check, so the later tests' checks see only what they themselves keep.
void CheckedReadTest::SetUp()
{
    static bool s_Described = false;
    if (!s_Described)
    {
        s_Described = true;
        // Must come before the classes are described, so that the memory they keep falls in the
        // test that is exempt.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        if (scripting::ImageRecord* image = scripting::ImageFind(kCheckedReadAssembly))
            for (scripting::ClassRecord* klass : image->m_Classes)
                scripting::EnsureClassDescribed(klass);
    }
    ManagedSerializationTest::SetUp();
    AddSerializableAssembly(kCheckedReadAssembly);
    // The counters outlive a test, so without this reset a test would start from the calls of the
    // one before it.
    Callbacks() = CallbackCounts{};
}

void ReferenceObjectsTest::SetUp()
{
    CheckedReadTest::SetUp();
    ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
    // Registered types outlast a test, so only the first test to get here registers them. The base
    // class goes first because ReferencedNode derives from it, and the runtime types are
    // initialised once both are known.
    if (FindRuntimeTypeByID(9381) == nullptr)
    {
        EditorExtension::RegisterClass("Core");
        ASSERT_TRUE(ReferencedNode::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
    }
    InstallScriptingObjectLinks();
}

// Deletes the native objects while the state set up by the base fixture still exists; the base
// teardown runs last.
void ReferenceObjectsTest::TearDown()
{
    for (Object* object : m_Created)
        DeleteObjectInternal(object);
    m_Created.clear();
    ManagedSerializationTest::TearDown();
}

// Creates a native object and a managed wrapper of the given class for it. The fixture owns the
// object, so tests must not delete it themselves. Null means creation failed and nothing was
// recorded.
Object* ReferenceObjectsTest::MakeWrapped(ScriptingClassPtr wrapperClass)
{
    Object* object =
        ProduceObjectFromType(Object::GetClassRuntimeType(), ReferencedNode::GetClassRuntimeType(), 0,
                              kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    // Recorded before the wrapper is made, so TearDown deletes the object whatever happens to the
    // wrapper. The wrapper itself is not returned; WrapperOf gets it back from the native object.
    m_Created.push_back(object);
    NewManagedWrapperObject(wrapperClass, object);
    return object;
}

ScriptingObjectPtr ReferenceObjectsTest::WrapperOf(Object* object)
{
    return ManagedObjectForNative(object);
}
} // namespace checkedreadfixture
