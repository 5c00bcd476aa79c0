/*
 * Checks how a resource manager finds objects by path, preloads what they depend on and comes back
 * from a memory stream. Each test gets a new object table and type registry, a manager and an
 * empty fake store, and the fixture deletes the objects it made. The preload tests pass the
 * manager a table of two plain functions, which reach the running test's store through a global
 * pointer and record the load requests. The streaming tests write a manager to bytes, read them
 * into a second one and compare bytes, order and lookups.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/LogCapture.h"

namespace
{
// Stand-ins under the class names the walk looks at.
class MonoScript : public EditorExtension
{
    DECLARE_OBJECT_CLASS(MonoScript, EditorExtension)
public:
    MonoScript(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
class Texture2D : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Texture2D, EditorExtension)
public:
    Texture2D(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
// Derived from the script class: not a script for the first walk.
class DerivedScript : public MonoScript
{
    DECLARE_OBJECT_CLASS(DerivedScript, MonoScript)
public:
    DerivedScript(MemLabelId label, ObjectCreationMode mode) : MonoScript(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(MonoScript, 115, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Texture2D, 28, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(DerivedScript, 9115, "", kObjectClassNone)

// A fake store: objects by instance ID with their class; loads are recorded, some IDs cannot load.
struct FakeStore
{
    // An ID with no entry has no known class. The preload test leaves 25 out on purpose and still
    // expects it to be requested in the full walk.
    std::map<int32_t, const RuntimeTypeRecord*> classes;
    // Repeated requests are kept, so a test can compare both the order of the loads and how often
    // an object was asked for.
    std::vector<int32_t> loads;
    std::vector<int32_t> unloadable;
};
// Points at the store of the running test. The two callbacks below use it without a null check, so
// they may run only between SetUp and TearDown.
FakeStore* gStore = nullptr;

const RuntimeTypeRecord* FakeClassOf(int32_t id)
{
    auto it = gStore->classes.find(id);
    return it != gStore->classes.end() ? it->second : nullptr;
}
Object* FakeLoad(int32_t id)
{
    gStore->loads.push_back(id);
    return nullptr; // what the walk does with the object is not its concern
}
// The loader is a pair of plain function pointers with no context argument, which is why the store
// has to be reached through a global.
const ResourceDependencyLoader kFakeLoader = {&FakeClassOf, &FakeLoad};

class ResourceManagerTest : public ::testing::Test
{
protected:
    // The order matters: the tables come first, then the classes with bases ahead of derived ones,
    // then the type initialisation, and only then the first object. A failed ASSERT leaves SetUp
    // early and the test body is skipped, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(ResourceManager::RegisterResourceManagerClass());
        ASSERT_TRUE(MonoScript::RegisterClass("Core"));
        ASSERT_TRUE(Texture2D::RegisterClass("Core"));
        ASSERT_TRUE(DerivedScript::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        manager = Make<ResourceManager>();
        gStore = &store;
    }
    void TearDown() override
    {
        gStore = nullptr;
        // The context may still point at an object in the list below, so it is emptied before the
        // deletions.
        ClearManagerContext();
        for (Object* o : created)
            DeleteObjectInternal(o);
        // Comes after the deletions, because the objects were created against these tables.
        DestroyObjectTablesAndTypeRegistry();
    }
    // T must already be registered. The object is put on the created list, so callers never delete
    // what they get.
    template <class T>
    T* Make()
    {
        Object* o =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        created.push_back(o);
        return static_cast<T*>(o);
    }
    // Appends without sorting, so a test decides the record order itself. The tests that walk
    // records without a round trip add them in ascending object ID (10 then 22, 1 then 2).
    void AddRecord(ResourceManager& m, int32_t object, std::initializer_list<int32_t> dependencies)
    {
        ResourceManager_Dependency record;
        record.m_Object = PPtr<Object>::FromInstanceID(object);
        for (int32_t id : dependencies)
            record.m_Dependencies.push_back(PPtr<Object>::FromInstanceID(id));
        m.m_DependentAssets.push_back(record);
    }
    // Equal paths are kept side by side rather than replaced, in the order they were added.
    void Add(ResourceManager& m, const char* path, int32_t id)
    {
        m.m_Container.insert(
            ResourceManager::Container::value_type(core::string(path), PPtr<Object>::FromInstanceID(id)));
    }
    // Flattens a half-open range into instance IDs in iteration order; an empty range gives an
    // empty vector.
    static std::vector<int32_t> IDs(ResourceManager::Range range)
    {
        std::vector<int32_t> ids;
        for (auto it = range.first; it != range.second; ++it)
            ids.push_back(it->second.GetInstanceID());
        return ids;
    }
    // Uses EXPECT rather than ASSERT because it returns a value, so a failed write or read is
    // reported and the copy is still returned. The bytes stay in data for tests that compare the
    // layout.
    ResourceManager* RoundTrip(ResourceManager& source, dynamic_array<uint8_t>& data)
    {
        EXPECT_TRUE(WriteObjectToMemory(source, data, 0));
        ResourceManager* copy = Make<ResourceManager>();
        EXPECT_TRUE(ReadObjectFromMemory(*copy, data, 0));
        return copy;
    }

    ResourceManager* manager = nullptr;
    std::vector<Object*> created;
    FakeStore store;
};

// The entries for one path go in with indices 2, 1, 3, which is neither creation order nor its
// reverse, so only a container that keeps insertion order through the stream passes.
TEST_F(ResourceManagerTest, EqualKeysComeBackInFileOrderAndCaseMatters)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(Make<Texture2D>()->GetInstanceID());
    Add(*manager, "textures/wall", ids[2]);
    Add(*manager, "Textures/Wall", ids[0]);
    Add(*manager, "textures/wall", ids[1]);
    Add(*manager, "textures/wall", ids[3]);
    dynamic_array<uint8_t> data;
    ResourceManager* loaded = RoundTrip(*manager, data);
    EXPECT_EQ(IDs(loaded->GetPathRange(core::string("textures/wall"))),
              (std::vector<int32_t>{ids[2], ids[1], ids[3]}));
    EXPECT_EQ(IDs(loaded->GetPathRange(core::string("Textures/Wall"))), (std::vector<int32_t>{ids[0]}));
    EXPECT_TRUE(IDs(loaded->GetPathRange(core::string("TEXTURES/WALL"))).empty());
    // A key that is one character short finds nothing: the whole path has to match, not a prefix.
    EXPECT_TRUE(IDs(loaded->GetPathRange(core::string("textures/wal"))).empty());
    // Key order: "T" (0x54) sorts before "t" (0x74).
    EXPECT_EQ(IDs(loaded->GetAll()), (std::vector<int32_t>{ids[0], ids[2], ids[1], ids[3]}));
}

TEST_F(ResourceManagerTest, ScriptsLoadInTheFirstWalkAndEverythingElseInTheSecond)
{
    const RuntimeTypeRecord* script = MonoScript::GetClassRuntimeType();
    const RuntimeTypeRecord* texture = Texture2D::GetClassRuntimeType();
    store.classes = {
        {20, texture}, {21, script}, {22, texture}, {23, script}, {24, DerivedScript::GetClassRuntimeType()}};
    // 10 needs a texture, a script and 22; 22 needs another script and a derived script; 25 is unknown.
    AddRecord(*manager, 10, {20, 21, 25, 22});
    AddRecord(*manager, 22, {23, 24});
    manager->PreloadDependencies(10, kFakeLoader);
    // First walk from 10: 21 is a script and loads, 20 and the unknown 25 are passed over, 22 is
    // not loaded but its record is followed and gives 23; the derived 24 does not count as a
    // script. The second walk requests each dependency, scripts included, so 21 and 23 appear
    // again. The starting object 10 is never requested.
    EXPECT_EQ(store.loads, (std::vector<int32_t>{21, 23, 20, 21, 25, 22, 23, 24}));

    // An object without a record has nothing to preload.
    store.loads.clear();
    // 20 is a dependency of 10 but has no record of its own.
    manager->PreloadDependencies(20, kFakeLoader);
    EXPECT_TRUE(store.loads.empty());
}

// Being visited stops an object's record from being followed again, not the object from being
// requested. The three links 1 to 2, 2 to 1 and 2 to 2 therefore give three loads, and 1 is
// requested only because 2 depends on it.
TEST_F(ResourceManagerTest, ADependencyCycleIsWalkedOncePerObjectAndEnds)
{
    store.classes = {{1, Texture2D::GetClassRuntimeType()}, {2, Texture2D::GetClassRuntimeType()}};
    AddRecord(*manager, 1, {2});
    AddRecord(*manager, 2, {1, 2});
    manager->PreloadDependencies(1, kFakeLoader);
    // Full walk only (no scripts): 1 -> 2 (load 2) -> 1 (load 1, already visited) -> 2 (load 2, visited).
    EXPECT_EQ(store.loads, (std::vector<int32_t>{2, 1, 2}));
}

// Copies the value in the machine's own byte order; on a little-endian machine 2 becomes 02 00 00
// 00.
void PutInt(std::vector<uint8_t>& bytes, int32_t value)
{
    uint8_t word[4];
    std::memcpy(word, &value, 4);
    bytes.insert(bytes.end(), word, word + 4);
}
void PutPPtr(std::vector<uint8_t>& bytes, int32_t instanceID)
{
    // Without file references the stored file ID is the instance ID and the path ID 0.
    PutInt(bytes, instanceID);
    // The path ID takes eight bytes, written as two zero words, so a stored pointer is 12 bytes
    // long.
    PutInt(bytes, 0);
    PutInt(bytes, 0);
}

TEST_F(ResourceManagerTest, StreamedLayoutAndRecordsStoredOutOfOrderAreFound)
{
    const int32_t first = Make<Texture2D>()->GetInstanceID();
    const int32_t b = Make<MonoScript>()->GetInstanceID();
    const int32_t second = Make<Texture2D>()->GetInstanceID();
    // a has the smaller instance ID; its record is stored last.
    const int32_t a = std::min(first, second);
    const int32_t c = std::max(first, second);
    Add(*manager, "ab", a);
    Add(*manager, "a", b);
    AddRecord(*manager, c, {a, b});
    AddRecord(*manager, a, {});

    std::vector<uint8_t> expected;
    PutInt(expected, 2);
    PutInt(expected, 1);
    // A string is its length, its characters without a terminator, and zeros up to the next
    // multiple of four. "a" comes before "ab" although it was added second, because the container
    // is written in key order.
    expected.insert(expected.end(), {'a', 0, 0, 0});
    PutPPtr(expected, b);
    PutInt(expected, 2);
    expected.insert(expected.end(), {'a', 'b', 0, 0});
    PutPPtr(expected, a);
    // The records are written in the order they were added, c before a, unlike the sorted
    // container above.
    PutInt(expected, 2);
    PutPPtr(expected, c);
    PutInt(expected, 2);
    PutPPtr(expected, a);
    PutPPtr(expected, b);
    PutPPtr(expected, a);
    PutInt(expected, 0);

    dynamic_array<uint8_t> data;
    ResourceManager* loaded = RoundTrip(*manager, data);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), expected);

    ASSERT_EQ(loaded->m_DependentAssets.size(), 2u);
    // The bytes held c first, yet the copy has a first: reading puts the records in order of
    // object ID.
    EXPECT_EQ(loaded->m_DependentAssets[0].m_Object.GetInstanceID(), a);
    const ResourceManager_Dependency* record = loaded->FindDependencies(c);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->m_Dependencies.size(), 2u);
    EXPECT_EQ(record->m_Dependencies[1].GetInstanceID(), b);
    // A record with no dependencies is still found, while b, which has no record, gives null.
    EXPECT_NE(loaded->FindDependencies(a), nullptr);
    EXPECT_EQ(loaded->FindDependencies(b), nullptr);
    EXPECT_EQ(IDs(loaded->GetPathRange(core::string("a"))), (std::vector<int32_t>{b}));

    // Every truncation of the data is refused (a short read or a refused count, logged), never a crash
    // or a large allocation.
    for (size_t length = 0; length < data.size(); ++length)
    {
        dynamic_array<uint8_t> prefix;
        prefix.assign(data.begin(), data.begin() + length);
        ResourceManager* partial = Make<ResourceManager>();
        LogCapture capture;
        const bool complete = ReadObjectFromMemory(*partial, prefix, 0);
        EXPECT_TRUE(!complete || capture.Count("") > 0) << length;
        // A partial read may leave some entries behind, but never more than the full data holds.
        EXPECT_LE(partial->m_Container.size(), 2u);
        EXPECT_LE(partial->m_DependentAssets.size(), 2u);
    }
}

TEST_F(ResourceManagerTest, CheckedReadMatchesTheStreamedOne)
{
    const int32_t a = Make<Texture2D>()->GetInstanceID();
    Add(*manager, "x", a);
    // The same path and object twice, to show that the reader driven by the type tree keeps
    // duplicates as the streamed read does.
    Add(*manager, "x", a);
    AddRecord(*manager, a, {a});
    TypeTree tree;
    BuildObjectTypeTree(*manager, tree, 0);
    std::vector<std::string> fields;
    // Visits only the direct children of the root, so the list holds the top-level fields in
    // stream order and nothing from inside the map or the vector.
    for (TypeTreeIterator child = TypeTreeRoot(tree).FirstChild(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Container:map", "m_DependentAssets:vector"}));

    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*manager, data, 0));
    ResourceManager* loaded = Make<ResourceManager>();
    MemoryCacheReader backend(data);
    TypeTreeReader reader;
    TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
    TypeTreeReaderTransferObject(reader, *loaded);
    EXPECT_FALSE(reader.IsFailed());
    EXPECT_EQ(IDs(loaded->GetPathRange(core::string("x"))), (std::vector<int32_t>{a, a}));
    ASSERT_NE(loaded->FindDependencies(a), nullptr);
    EXPECT_EQ(loaded->FindDependencies(a)->m_Dependencies.size(), 1u);
}

TEST_F(ResourceManagerTest, TheContextAccessorChecksTheClass)
{
    EXPECT_EQ(GetResourceManager(), nullptr);
    SetManagerInContext(kManagerResourceManager, manager);
    EXPECT_EQ(GetResourceManager(), manager);
    // An object of another class in the slot gives null instead of a wrongly cast pointer.
    SetManagerInContext(kManagerResourceManager, Make<Texture2D>());
    EXPECT_EQ(GetResourceManager(), nullptr);
}
} // namespace
