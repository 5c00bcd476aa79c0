/*
 * Tests object creation, instance IDs, lookup by type, deletion, references, event lists and
 * managed wrappers, using small classes and fake service tables. The ObjectTest fixture creates
 * the object tables and registers the classes before each test, then deletes the recorded objects,
 * checks that none is left and destroys the tables. The fakes log their calls in static vectors
 * that outlive a test, so tests empty them before or after use. The instance-ID counter also
 * outlives the tables, which is why run-time IDs are compared relative to the first one a test
 * receives. One test runs without the fixture to cover calls made before the tables exist.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PPtrDereference.h"
#include "Runtime/Serialize/TransferFunctions.h"
#if __has_include("Runtime/Serialize/TypeTreeBuilder.h")
#include "Runtime/Serialize/TypeTree.h"
// When the header is missing the macro stays undefined, which #if reads as 0, so the type tree
// test drops out and the others still build.
#define OBJECT_TESTS_HAVE_TYPE_TREES 1
#endif
#include "Tests/LogCapture.h"

namespace
{
// Both counters are shared by TestShape and the classes derived from it, and SetUp sets them back
// to zero, so a test can expect exact numbers.
int gResetCalls = 0;
int gCleanupCalls = 0;

// Common base of the concrete test classes. Its two fields give the transfer one plain value and
// one reference to another object.
class TestShape : public EditorExtension
{
    DECLARE_OBJECT_CLASS(TestShape, EditorExtension)
    DECLARE_OBJECT_TRANSFER(TestShape)
public:
    TestShape(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // Counts the call without running the base version, so a test can tell that a rejected object
    // was reset before it was deleted.
    void Reset() override { ++gResetCalls; }
    void MainThreadCleanup() override { ++gCleanupCalls; }

    int32_t m_Value = 0;
    PPtr<TestShape> m_Target;
};

// Declares no transfer of its own, so it is serialized through TestShape's; the type tree test
// relies on that.
class TestCircle : public TestShape
{
    DECLARE_OBJECT_CLASS(TestCircle, TestShape)
public:
    TestCircle(MemLabelId label, ObjectCreationMode mode) : TestShape(label, mode) {}
};

// A sibling of TestCircle: both are TestShapes but neither is the other, which is what the
// class-mismatch tests need.
class TestSquare : public TestShape
{
    DECLARE_OBJECT_CLASS(TestSquare, TestShape)
public:
    TestSquare(MemLabelId label, ObjectCreationMode mode) : TestShape(label, mode) {}
};

// An ordinary C++ class with a usable constructor. It is abstract only through the
// kObjectClassAbstract flag it is registered with, so a refusal to produce it comes from the type
// record.
class TestAbstractShape : public EditorExtension
{
    DECLARE_OBJECT_CLASS(TestAbstractShape, EditorExtension)
public:
    TestAbstractShape(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

// Object is not the first base here, so the object's address differs from its allocation's.
struct Mixin
{
    virtual ~Mixin() = default;
    // Adds distance between the start of the allocation and the object part behind it, so freeing
    // by the object's own address would pass a wrong pointer.
    char padding[40] = {};
};
class TestMixed : public Mixin, public TestShape
{
    DECLARE_OBJECT_CLASS(TestMixed, TestShape)
public:
    TestMixed(MemLabelId label, ObjectCreationMode mode) : TestShape(label, mode) {}
};

// The order of the two fields matters: VirtualTransferRunsTheClassTransfer walks the tree
// expecting m_Value first and m_Target next.
template <class TransferFunction>
void TestShape::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Target, "m_Target");
}

IMPLEMENT_OBJECT_CLASS(TestShape, 9101, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(TestShape)
IMPLEMENT_OBJECT_CLASS(TestCircle, 9102, "", kObjectClassSealed)
IMPLEMENT_OBJECT_CLASS(TestSquare, 9103, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(TestAbstractShape, 9104, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_CLASS(TestMixed, 9105, "", kObjectClassNone)

// A factory that fails, for a class that looks concrete.
RuntimeTypeRecord gFailingType;
// Stands for a creation that yields no object; ProduceObjectFromType has to hand the null on
// instead of using it.
Object* FailingFactory(MemLabelId, ObjectCreationMode)
{
    return nullptr;
}

// Gives each test new object tables with the same registered types. Objects a test leaves in
// created are deleted in TearDown, so a test body needs to delete only those whose deletion it
// examines or which it never recorded.
class ObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        // Each base class is registered ahead of the classes derived from it, and the types are
        // initialized once the last one is in.
        ASSERT_TRUE(TestShape::RegisterClass("Core"));
        ASSERT_TRUE(TestCircle::RegisterClass("Core"));
        ASSERT_TRUE(TestSquare::RegisterClass("Core"));
        ASSERT_TRUE(TestAbstractShape::RegisterClass("Core"));
        ASSERT_TRUE(TestMixed::RegisterClass("Core"));
        RuntimeTypeRegistration failing;
        // Built by hand because the failing type has no C++ class behind it. It names TestShape as
        // its base and FailingFactory as its factory.
        failing.record = RuntimeTypeRecord{
            TestShape::GetClassRuntimeType(), &FailingFactory, "Failing", "", "Core", 9199, 8};
        failing.storage = &gFailingType;
        ASSERT_TRUE(RegisterRuntimeType(failing));
        InitializeAllRuntimeTypes();
        gResetCalls = 0;
        gCleanupCalls = 0;
    }
    void TearDown() override
    {
        for (Object* o : created)
            DeleteObjectInternal(o);
        InstallPersistentObjectServices(nullptr);
        InstallScriptingObjectServices(nullptr);
        // Checked after the recorded objects are gone, so an object that a test created and
        // neither deleted nor recorded fails that test here.
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
    }

    template <class T>
    T* Make()
    {
        // The expected type is Object, which accepts whatever class T is, and ID 0 asks for a
        // newly assigned run-time ID.
        Object* o = ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(), 0,
                                          kMemBaseObject, kCreateObjectDefault);
        // Recording makes TearDown the owner of last resort. A failed production returns null and
        // is not recorded.
        if (o != nullptr)
            created.push_back(o);
        return static_cast<T*>(o);
    }
    void Delete(Object* o)
    {
        // Taken off the list first, so TearDown does not delete the same object a second time.
        created.erase(std::remove(created.begin(), created.end(), o), created.end());
        DeleteObjectInternal(o);
    }
    static std::vector<int32_t> IDsOf(const RuntimeTypeRecord* type,
                                      ObjectSortMode sort = ObjectSortMode::kByInstanceID)
    {
        // Collected in the engine's array and copied into a std::vector, which the tests can
        // compare directly with expected lists.
        dynamic_array<int32_t> ids;
        FindAllObjectIDsOfType(type, ids, sort);
        return std::vector<int32_t>(ids.begin(), ids.end());
    }

    std::vector<Object*> created;
};

// The counter lives as long as the process (IDs are never reused, not even by new object tables), so
// an earlier test of the program has taken IDs already: the first one is -12 in a fresh process.
TEST_F(ObjectTest, RunTimeIDsStartAtMinusTwelveAndStepByTwo)
{
    TestCircle* a = Make<TestCircle>();
    TestSquare* b = Make<TestSquare>();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Taken as the reference point for the other IDs. In a fresh process the sequence is -12, -14
    // and, after the deletion, -16.
    const int32_t first = a->GetInstanceID();
    EXPECT_LE(first, -12);
    EXPECT_EQ(first % 2, 0);
    EXPECT_EQ(b->GetInstanceID(), first - 2);
    Delete(a);
    // The freed ID is not handed out again: the third object gets first - 4 although the first
    // object no longer exists.
    EXPECT_EQ(Make<TestCircle>()->GetInstanceID(), first - 4) << "IDs are never reused";
}

TEST_F(ObjectTest, NewObjectCarriesLabelAndTypeIndex)
{
    TestCircle* c = Make<TestCircle>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetMemoryLabel(), kMemBaseObject);
    EXPECT_EQ(c->GetCachedTypeIndex(), TestCircle::GetClassRuntimeType()->runtimeTypeIndex);
    EXPECT_FALSE(c->IsPersistent());
    EXPECT_EQ(c->GetHideFlags(), 0u);
    EXPECT_EQ(c->GetRuntimeType(), TestCircle::GetClassRuntimeType());
    EXPECT_TRUE(c->Is<TestShape>());
    EXPECT_FALSE(c->Is<TestSquare>());
    EXPECT_EQ(ObjectFromInstanceID(c->GetInstanceID()), c);

    // Sixteen bits are offered but 0x7F comes back, so seven hide flags are kept and the excess
    // bits must not spill into the neighbouring fields of the same word.
    c->SetHideFlags(0xFFFF);
    SetObjectPersistent(c, true);
    EXPECT_EQ(c->GetHideFlags(), 0x7Fu);
    EXPECT_TRUE(c->IsPersistent());
    EXPECT_EQ(c->GetMemoryLabel(), kMemBaseObject) << "flags leave the label bits alone";
    EXPECT_EQ(c->GetCachedTypeIndex(), TestCircle::GetClassRuntimeType()->runtimeTypeIndex);
    c->SetHideFlags(0);
    SetObjectPersistent(c, false);
    // With the type index masked out, just the label's value may remain. This shows that clearing
    // the hide flags and the persistent flag leaves no stray bit behind.
    EXPECT_EQ(c->GetObjectBits() & ~(kObjectTypeIndexMask << kObjectTypeIndexShift),
              uint32_t(kMemBaseObjectId));
}

TEST_F(ObjectTest, ProduceFailures)
{
    // The count is taken up front so that the end of the test can show that no failed production
    // left an object behind.
    const size_t before = GetLiveObjectCount();
    const RuntimeTypeRecord* objectType = Object::GetClassRuntimeType();
    EXPECT_EQ(ProduceObjectFromType(objectType, nullptr, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(ProduceObjectFromType(objectType, TestAbstractShape::GetClassRuntimeType(), 0, kMemBaseObject,
                                    kCreateObjectDefault),
              nullptr);
    EXPECT_EQ(ProduceObjectFromType(objectType, EditorExtension::GetClassRuntimeType(), 0, kMemBaseObject,
                                    kCreateObjectDefault),
              nullptr);
    EXPECT_EQ(ProduceObjectFromType(objectType, &gFailingType, 0, kMemBaseObject, kCreateObjectDefault),
              nullptr);

    // The wrong class for the expected type: reset, deleted, out of every table.
    LogCapture capture;
    // Unlike the four calls above, this one really creates a TestSquare before the mismatch with
    // TestCircle is found. That is why the reset and cleanup counters stand at exactly 1
    // afterwards.
    EXPECT_EQ(ProduceObjectFromType(TestCircle::GetClassRuntimeType(), TestSquare::GetClassRuntimeType(), 0,
                                    kMemBaseObject, kCreateObjectDefault),
              nullptr);
    EXPECT_EQ(gResetCalls, 1);
    EXPECT_EQ(gCleanupCalls, 1);
    EXPECT_EQ(GetLiveObjectCount(), before);
    EXPECT_TRUE(IDsOf(Object::GetClassRuntimeType()).empty());
    // The message names the class that was produced, not the one that was expected.
    EXPECT_TRUE(capture.Contains("TestSquare"));
}

TEST_F(ObjectTest, ProduceWithGivenIDByCreationMode)
{
    // A caller-supplied ID is used as it is; in the default mode the object can be found under it
    // as soon as the call returns.
    Object* entered = ProduceObjectFromType(Object::GetClassRuntimeType(), TestCircle::GetClassRuntimeType(),
                                            2, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(entered, nullptr);
    created.push_back(entered);
    EXPECT_EQ(entered->GetInstanceID(), 2);
    EXPECT_EQ(ObjectFromInstanceID(2), entered);

    // Mode 1: carries its ID and type index but is entered later by the caller.
    Object* pending = ProduceObjectFromType(Object::GetClassRuntimeType(), TestSquare::GetClassRuntimeType(),
                                            4, kMemBaseObject, kCreateObjectFromNonMainThread);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->GetCachedTypeIndex(), TestSquare::GetClassRuntimeType()->runtimeTypeIndex);
    // The object already exists and knows its ID, but a lookup misses it until
    // RegisterObjectWithID enters it in the tables.
    EXPECT_EQ(ObjectFromInstanceID(4), nullptr);
    ASSERT_TRUE(RegisterObjectWithID(pending));
    created.push_back(pending);
    EXPECT_EQ(ObjectFromInstanceID(4), pending);
    // Both ways of entering an object also put it in the sets by type, here under the shared base
    // class.
    EXPECT_EQ(IDsOf(TestShape::GetClassRuntimeType()), (std::vector<int32_t>{2, 4}));

    // This mode is called with the table lock already held by the caller. The lookup that follows
    // comes after the unlock.
    LockObjectTable();
    Object* noLock = ProduceObjectFromType(Object::GetClassRuntimeType(), TestCircle::GetClassRuntimeType(),
                                           0, kMemBaseObject, kCreateObjectDefaultNoLock);
    UnlockObjectTable();
    ASSERT_NE(noLock, nullptr);
    created.push_back(noLock);
    EXPECT_EQ(ObjectFromInstanceID(noLock->GetInstanceID()), noLock);
}

TEST_F(ObjectTest, DeletionRemovesFromEveryBaseSet)
{
    TestCircle* circle = Make<TestCircle>();
    TestSquare* square = Make<TestSquare>();
    TestMixed* mixed = Make<TestMixed>();
    ASSERT_TRUE(circle && square && mixed);
    const int32_t circleID = circle->GetInstanceID();
    // Listed newest first: run-time IDs count downwards, so the object made last has the smallest
    // ID and leads the ascending order.
    const std::vector<int32_t> all = {mixed->GetInstanceID(), square->GetInstanceID(), circleID};
    const RuntimeTypeRecord* bases[] = {Object::GetClassRuntimeType(), EditorExtension::GetClassRuntimeType(),
                                        TestShape::GetClassRuntimeType()};
    // An object belongs to the set of its own class and to that of each base, so the three lists
    // must agree before the deletion and again after it.
    for (const RuntimeTypeRecord* base : bases)
        EXPECT_EQ(IDsOf(base), all) << base->className;
    EXPECT_EQ(IDsOf(TestCircle::GetClassRuntimeType()), std::vector<int32_t>{circleID});

    Delete(circle);
    const std::vector<int32_t> rest = {mixed->GetInstanceID(), square->GetInstanceID()};
    for (const RuntimeTypeRecord* base : bases)
        EXPECT_EQ(IDsOf(base), rest) << base->className;
    EXPECT_TRUE(IDsOf(TestCircle::GetClassRuntimeType()).empty());
    EXPECT_EQ(ObjectFromInstanceID(circleID), nullptr);
    // One object has been deleted by now, so its cleanup must have run exactly once.
    EXPECT_EQ(gCleanupCalls, 1);

    // Freed from the allocation start although Object is not the first base (the sanitizer checks).
    Delete(mixed);
    EXPECT_EQ(IDsOf(Object::GetClassRuntimeType()), std::vector<int32_t>{square->GetInstanceID()});
}

TEST_F(ObjectTest, FindAllAppendsAndSortsByInstanceID)
{
    std::vector<Object*> made;
    // Odd rounds make circles and even rounds squares, six of each. The cast gives both arms of
    // the conditional a common pointer type.
    for (int i = 0; i < 12; ++i)
        made.push_back(i % 2 ? static_cast<Object*>(Make<TestCircle>()) : Make<TestSquare>());
    dynamic_array<Object*> objects;
    // A marker in front of the results, showing that the search appends to the array instead of
    // replacing its contents: 1 + 12 gives the 13 entries checked below.
    objects.push_back(nullptr);
    FindAllObjectsOfType(TestShape::GetClassRuntimeType(), objects, ObjectSortMode::kByInstanceID);
    ASSERT_EQ(objects.size(), 13u);
    EXPECT_EQ(objects[0], nullptr) << "the output keeps what it held";
    // Starts at 2 because entry 0 is the null marker, so entries 1 and 2 form the first pair of
    // real objects.
    for (size_t i = 2; i < objects.size(); ++i)
        EXPECT_LT(objects[i - 1]->GetInstanceID(), objects[i]->GetInstanceID());
    // The unsorted result has no promised order, so it is sorted here before it is compared with
    // the list the search sorted itself.
    std::vector<int32_t> unsorted = IDsOf(TestShape::GetClassRuntimeType(), ObjectSortMode::kUnsorted);
    std::sort(unsorted.begin(), unsorted.end());
    EXPECT_EQ(unsorted, IDsOf(TestShape::GetClassRuntimeType(), ObjectSortMode::kByInstanceID));
    EXPECT_EQ(IDsOf(TestCircle::GetClassRuntimeType()).size(), 6u);
    EXPECT_TRUE(IDsOf(nullptr).empty());
}

TEST_F(ObjectTest, DuplicateIDKeepsTheFirstMapping)
{
    Object* first = ProduceObjectFromType(nullptr, TestCircle::GetClassRuntimeType(), 40, kMemBaseObject,
                                          kCreateObjectDefault);
    ASSERT_NE(first, nullptr);
    created.push_back(first);
    LogCapture capture;
    // The second object is still created and returned although its ID is taken; the ID simply goes
    // on leading to the first one.
    Object* second = ProduceObjectFromType(nullptr, TestSquare::GetClassRuntimeType(), 40, kMemBaseObject,
                                           kCreateObjectDefault);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(capture.Contains("Instance ID 40 is already in use"));
    EXPECT_EQ(ObjectFromInstanceID(40), first);
    // Deleted directly, since it was not added to created and TearDown would otherwise count it as
    // a leftover.
    DeleteObjectInternal(second);
    EXPECT_EQ(ObjectFromInstanceID(40), first) << "deleting the second object leaves the first one's entry";
}

TEST_F(ObjectTest, FilterLoadedInstanceIDs)
{
    TestCircle* c = Make<TestCircle>();
    // A live object's ID is overwritten with 0 in place, while the IDs of objects that are not
    // loaded stay where they were, so the array keeps its length and order.
    int32_t ids[] = {c->GetInstanceID(), -9990, 0, 1234};
    FilterLoadedInstanceIDs(ids, 4);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], -9990);
    EXPECT_EQ(ids[3], 1234);
}

TEST_F(ObjectTest, FindLiveObjectsLockedGivesTheMappedObjectOrNull)
{
    TestCircle* c = Make<TestCircle>();
    TestSquare* s = Make<TestSquare>();
    // Mixes live IDs with none, an unknown one and a repeated one. Each result belongs to the
    // input at the same index, so the repeated ID yields its object twice.
    const int32_t ids[] = {c->GetInstanceID(), 0, -9990, s->GetInstanceID(), c->GetInstanceID()};
    // The slots are first filled with a live object; a miss that merely skipped its slot would
    // then show up as that object instead of null.
    Object* found[std::size(ids)];
    for (Object*& slot : found)
        slot = c; // overwritten, not kept
    FindLiveObjectsLocked(ids, std::size(ids), found);
    EXPECT_EQ(found[0], c);
    EXPECT_EQ(found[1], nullptr);
    EXPECT_EQ(found[2], nullptr);
    EXPECT_EQ(found[3], s);
    EXPECT_EQ(found[4], c);
}

// ---- Persistent manager seam ----

struct FakePersistent
{
    // Static because the service table holds plain function pointers, which carry no object along.
    // A test has to empty the records itself.
    static inline std::vector<int32_t> loads;
    static inline std::vector<std::pair<int32_t, UnpersistMode>> unpersisted;
    static inline Object* toLoad = nullptr;
    static Object* Load(int32_t id)
    {
        loads.push_back(id);
        return toLoad;
    }
    static void Unpersist(int32_t id, UnpersistMode mode) { unpersisted.push_back({id, mode}); }
    static bool ToLocal(int32_t id, int32_t fileIndex, LocalIdentifier& out, PersistentLockFlags)
    {
        // Echoes the file index back as the file ID, so a test can see which index the caller
        // passed in.
        out.fileID = fileIndex;
        // Reversed by FromLocal: ID 8 maps to path 8000, and path 10000 maps back to ID 10.
        out.pathID = int64_t(id) * 1000;
        return true;
    }
    static int32_t FromLocal(const LocalIdentifier& id, int32_t, PersistentLockFlags)
    {
        return int32_t(id.pathID / 1000);
    }
};

TEST_F(ObjectTest, PersistentSeam)
{
    // Without a persistent manager: nothing is found or mapped.
    LocalIdentifier local{3, 4};
    // The outputs start with values other than zero so that the checks show a failed lookup
    // resetting them, not leaving them alone.
    int32_t id = 7;
    EXPECT_FALSE(InstanceIDToLocalIdentifier(2, local));
    EXPECT_EQ(local.pathID, 0);
    EXPECT_FALSE(LocalIdentifierToInstanceID(LocalIdentifier{0, 2000}, id));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(ObjectFromInstanceID(2), nullptr);
    EXPECT_FALSE(IsObjectAvailable(2));

    PersistentObjectServices services;
    services.findOrLoadPersistentObject = &FakePersistent::Load;
    services.makeObjectUnpersistent = &FakePersistent::Unpersist;
    services.instanceIDToLocalIdentifierInFile = &FakePersistent::ToLocal;
    services.localIdentifierToInstanceIDInFile = &FakePersistent::FromLocal;
    // The table is held by pointer, not copied, so services has to stay alive while it is
    // installed.
    InstallPersistentObjectServices(&services);
    FakePersistent::loads.clear();
    FakePersistent::unpersisted.clear();

    // 0 means no object and negative IDs belong to run-time objects, so a load request must stop
    // before it reaches the service.
    for (int32_t nonPersistent : {0, -12, -1})
        EXPECT_EQ(InstanceIDToObjectWithLoad(nonPersistent), nullptr);
    EXPECT_EQ(ObjectFromInstanceID(-12), nullptr);
    EXPECT_TRUE(FakePersistent::loads.empty()) << "IDs below 1 never reach the persistent manager";
    // The fake has nothing to return at this point, so the result is null, but the recorded
    // request proves that a positive ID does reach the service.
    EXPECT_EQ(ObjectFromInstanceID(6), nullptr);
    EXPECT_EQ(FakePersistent::loads, std::vector<int32_t>{6});

    ASSERT_TRUE(InstanceIDToLocalIdentifier(8, local));
    // -1 is the index for "relative to no particular file", which the caller supplies because the
    // function takes no file of its own.
    EXPECT_EQ(local.fileID, -1);
    EXPECT_EQ(local.pathID, 8000);
    ASSERT_TRUE(LocalIdentifierToInstanceID(LocalIdentifier{0, 10000}, id));
    EXPECT_EQ(id, 10);

    // Three deletions are compared: a persistent object, an ordinary one, and a persistent one
    // deleted through DeleteObjectNoNotify. The single record expected below belongs to the first.
    TestCircle* persistent = Make<TestCircle>();
    TestCircle* plain = Make<TestCircle>();
    SetObjectPersistent(persistent, true);
    const int32_t persistentID = persistent->GetInstanceID();
    Delete(persistent);
    Delete(plain);
    TestCircle* quiet = Make<TestCircle>();
    SetObjectPersistent(quiet, true);
    // Just quiet is still recorded here, as Delete removed the other two; the next call deletes
    // it, so TearDown must not.
    created.clear();
    DeleteObjectNoNotify(quiet);
    EXPECT_EQ(FakePersistent::unpersisted, (std::vector<std::pair<int32_t, UnpersistMode>>{
                                               {persistentID, UnpersistMode::kExcludeFromFile}}));
    // The records go with the test.
    std::vector<int32_t>().swap(FakePersistent::loads);
    std::vector<std::pair<int32_t, UnpersistMode>>().swap(FakePersistent::unpersisted);
}

// The bindings' dereference of a stored reference: none, gone and foreign references read as null,
// a live one as its object, and a persistent one that is not in memory is loaded (once per ask).
TEST_F(ObjectTest, PPtrDereferenceResolvesLiveAndLoadsPersistent)
{
    PersistentObjectServices services;
    services.findOrLoadPersistentObject = &FakePersistent::Load;
    services.makeObjectUnpersistent = &FakePersistent::Unpersist;
    services.instanceIDToLocalIdentifierInFile = &FakePersistent::ToLocal;
    services.localIdentifierToInstanceIDInFile = &FakePersistent::FromLocal;
    InstallPersistentObjectServices(&services);
    FakePersistent::loads.clear();

    // One object for each kind of reference. onDisk is an ordinary live object that merely serves
    // as the result of the fake load.
    TestCircle* live = Make<TestCircle>();
    TestSquare* other = Make<TestSquare>();
    TestCircle* gone = Make<TestCircle>();
    TestCircle* onDisk = Make<TestCircle>();
    ASSERT_TRUE(live != nullptr && other != nullptr && gone != nullptr && onDisk != nullptr);
    const int32_t goneID = gone->GetInstanceID();
    // The ID is saved before this call, because the object cannot be asked for it afterwards.
    Delete(gone);
    FakePersistent::toLoad = onDisk;

    struct Case
    {
        // Printed with a failed check, so the message names the case at fault.
        const char* what;
        int32_t instanceID;
        Object* object;     // untyped form
        TestCircle* circle; // typed form, PPtr<TestCircle>
        size_t loads;       // asks that reach the persistent manager, both forms together
    };
    // The destroyed object's ID is negative and so causes no load. ID 40 is positive and not in
    // the table, and the fake does not enter its result under that ID, so the untyped and the
    // typed form each ask once, which makes 2.
    const Case cases[] = {
        {"none", kInstanceIDNone, nullptr, nullptr, 0},
        {"live", live->GetInstanceID(), live, live, 0},
        {"another class", other->GetInstanceID(), other, nullptr, 0},
        {"destroyed run-time object", goneID, nullptr, nullptr, 0},
        {"persistent, loaded on demand", 40, onDisk, onDisk, 2},
    };
    for (const Case& c : cases)
    {
        // The count is per case, so loads caused by the previous case must not carry over.
        FakePersistent::loads.clear();
        EXPECT_EQ(PPtrDereference(&c.instanceID), c.object) << c.what;
        EXPECT_EQ(PPtrDereference(PPtr<TestCircle>::FromInstanceID(c.instanceID)), c.circle) << c.what;
        EXPECT_EQ(FakePersistent::loads.size(), c.loads) << c.what;
    }
    // The cast picks the overload that takes a pointer to a stored ID; a null pointer there reads
    // as no object.
    EXPECT_EQ(PPtrDereference(static_cast<const int32_t*>(nullptr)), nullptr);

    // A persistent reference whose object cannot be loaded reads as null, not as a stale object.
    FakePersistent::toLoad = nullptr;
    FakePersistent::loads.clear();
    const int32_t missing = 42;
    EXPECT_EQ(PPtrDereference(&missing), nullptr);
    EXPECT_EQ(FakePersistent::loads, std::vector<int32_t>{42});
    std::vector<int32_t>().swap(FakePersistent::loads);
}

// ---- PPtr ----

TEST_F(ObjectTest, PPtrChecksTheClass)
{
    TestCircle* circle = Make<TestCircle>();
    const int32_t id = circle->GetInstanceID();
    // The same ID resolves through its own class and through each base, with the class checked at
    // the time of Get.
    EXPECT_EQ(PPtr<TestCircle>::FromInstanceID(id).Get(), circle);
    EXPECT_EQ(PPtr<TestShape>::FromInstanceID(id).Get(), circle);
    EXPECT_EQ(PPtr<Object>::FromInstanceID(id).Get(), circle);
    EXPECT_EQ(PPtr<TestSquare>::FromInstanceID(id).Get(), nullptr) << "a circle is no square";
    EXPECT_EQ(PPtr<TestCircle>().Get(), nullptr);

    PPtr<TestSquare> wrong;
    // Resolves the ID at once and stores it only when the object fits the class. A circle assigned
    // to a square reference therefore leaves none, instead of an ID that would fail later.
    wrong.AssignCheckedForRead(id, ReadProduceMode::kLoad);
    EXPECT_TRUE(wrong.IsNull());
    PPtr<TestShape> right;
    right.AssignCheckedForRead(id, ReadProduceMode::kLoad);
    EXPECT_EQ(right.GetInstanceID(), id);
    // right held a valid ID just before, so this also shows that a failed assignment replaces the
    // old target.
    right.AssignCheckedForRead(-99998, ReadProduceMode::kProduceUnread);
    EXPECT_TRUE(right.IsNull()) << "an unresolvable ID reads as null";

    PPtr<TestShape> fromObject(circle);
    EXPECT_EQ(fromObject->GetInstanceID(), id);
    EXPECT_TRUE(fromObject.IsValid());
    // The reference is kept across the deletion on purpose: it must then resolve to null instead
    // of returning the old address.
    Delete(circle);
    EXPECT_EQ(fromObject.Get(), nullptr);
    EXPECT_FALSE(fromObject.IsValid());

    // The type string is put together from the class name, and it is the type the tree below shows
    // for the m_Target field.
    EXPECT_STREQ(PPtr<TestShape>::GetTypeString(), "PPtr<TestShape>");
    EXPECT_STREQ(PPtr<EditorExtension>::GetTypeString(), "PPtr<EditorExtension>");
    EXPECT_STREQ(PPtr<Object>::GetTypeString(), "PPtr<Object>");
}

#if OBJECT_TESTS_HAVE_TYPE_TREES
TEST_F(ObjectTest, VirtualTransferRunsTheClassTransfer)
{
    TestCircle* circle = Make<TestCircle>();
    TypeTree tree;
    // The tree is built from a live object through its virtual transfer, so the circle is
    // described by the transfer it inherits from TestShape.
    BuildObjectTypeTree(*circle, tree, 0);
    TypeTreeIterator root = TypeTreeRoot(tree);
    EXPECT_STREQ(root.Name(), "Base");
    // The root carries the object's real class, although TestShape's code describes the fields.
    EXPECT_STREQ(root.Type(), "TestCircle");
    // m_Value comes first, so the base class transfer that runs ahead of it adds no field to this
    // tree.
    TypeTreeIterator value = root.FirstChild();
    ASSERT_FALSE(value.IsNull());
    EXPECT_STREQ(value.Name(), "m_Value");
    EXPECT_STREQ(value.Type(), "int");
    TypeTreeIterator target = value.Next();
    ASSERT_FALSE(target.IsNull());
    EXPECT_STREQ(target.Name(), "m_Target");
    EXPECT_STREQ(target.Type(), "PPtr<TestShape>");
    // A reference is stored as a file ID followed by a path ID, the two parts of a
    // LocalIdentifier.
    EXPECT_STREQ(target.FirstChild().Name(), "m_FileID");
    EXPECT_STREQ(target.FirstChild().Next().Name(), "m_PathID");
}
#endif

// ---- Events ----

struct EventRecorder
{
    std::vector<std::pair<int, int32_t>> calls; // (tag, kind)
    ObjectEventList* list = nullptr;
    ObjectEventCallback removeCallback = nullptr;
    void* removeUserData = nullptr;
};
// Passed as the user data of one registration. All registrations share RecordEvent as their
// function, so the address of this struct is what tells them apart when one is removed.
struct EventUser
{
    EventRecorder* recorder;
    int tag;
    bool removeSelf = false;
    EventUser* removeOther = nullptr;
};

void RecordEvent(void* userData, Object*, ObjectEventKind kind)
{
    EventUser* user = static_cast<EventUser*>(userData);
    // Recorded before anything is removed, so a callback that removes itself still shows up once
    // in the calls.
    user->recorder->calls.push_back({user->tag, kind});
    if (user->removeSelf)
        CallbackListRemove(*user->recorder->list, &RecordEvent, user);
    if (user->removeOther != nullptr)
        CallbackListRemove(*user->recorder->list, &RecordEvent, user->removeOther);
}

TEST_F(ObjectTest, EventCallbackMayRemoveItselfOrOthers)
{
    TestCircle* circle = Make<TestCircle>();
    ObjectEventList& list = circle->GetEventList();
    const size_t nodesBefore = GetObjectEventNodeCount();
    // The recorder and the users are locals whose addresses are stored in the event list, so they
    // must stay alive until the object is deleted at the end of the test.
    EventRecorder recorder;
    recorder.list = &list;
    EventUser third{&recorder, 3, true}; // removes itself
    EventUser second{&recorder, 2};
    EventUser first{&recorder, 1, false, &second}; // removes the node right after it, not yet reached
    // Nodes are pushed at the head: list order is first, second, third.
    ASSERT_TRUE(CallbackListAdd(list, &RecordEvent, &third));
    ASSERT_TRUE(CallbackListAdd(list, &RecordEvent, &second));
    ASSERT_TRUE(CallbackListAdd(list, &RecordEvent, &first));
    EXPECT_EQ(GetObjectEventNodeCount(), nodesBefore + 3);

    InvokeObjectEvent(circle, kObjectEventBecameVisible);
    // first removes second before the walk gets there, so second is not called. third is reached,
    // records its call and then removes itself. The kind 0 in both entries is the visible event.
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<int, int32_t>>{{1, 0}, {3, 0}}));
    // Three nodes were added and two removed, leaving one above the starting count.
    EXPECT_EQ(GetObjectEventNodeCount(), nodesBefore + 1)
        << "removed nodes return to the pool after the walk";
    EXPECT_FALSE(CallbackListContains(list, &RecordEvent, &second));
    EXPECT_FALSE(CallbackListContains(list, &RecordEvent, &third));
    EXPECT_TRUE(CallbackListContains(list, &RecordEvent, &first));

    // second is already off the list, so first must not try to remove it again in the next event.
    first.removeOther = nullptr;
    recorder.calls.clear();
    InvokeObjectEvent(circle, kObjectEventBecameInvisible);
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<int, int32_t>>{{1, 1}}));

    // Deletion sends kind 2 and releases the remaining nodes.
    recorder.calls.clear();
    // Called explicitly instead of leaving the object to TearDown, because the callback uses
    // locals of this test. The notice goes to first, the one registration left.
    Delete(circle);
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<int, int32_t>>{{1, kObjectEventWillDestroy}}));
    EXPECT_EQ(GetObjectEventNodeCount(), nodesBefore);
}

TEST_F(ObjectTest, EventListEdgeCases)
{
    // A null list is an empty one, and it can be used without any object behind it.
    ObjectEventList list = nullptr;
    int data = 0;
    LogCapture capture;
    EXPECT_FALSE(CallbackListAdd(list, nullptr, &data));
    EXPECT_TRUE(capture.Contains("callback is null"));
    EXPECT_FALSE(CallbackListRemove(list, &RecordEvent, &data));
    // The same pair is added twice to show that duplicates are kept as separate nodes. The user
    // data is not an EventUser, which is harmless here because this list is not invoked.
    ASSERT_TRUE(CallbackListAdd(list, &RecordEvent, &data));
    ASSERT_TRUE(CallbackListAdd(list, &RecordEvent, &data));
    EXPECT_TRUE(CallbackListRemove(list, &RecordEvent, &data));
    EXPECT_TRUE(CallbackListContains(list, &RecordEvent, &data)) << "only the first match is removed";
    // A match needs both the function and the user data, so the right function with null data is
    // not found.
    EXPECT_FALSE(CallbackListContains(list, &RecordEvent, nullptr));
    CallbackListClear(list);
    EXPECT_EQ(list, nullptr);
    // An absolute zero, not a difference: no other list holds nodes at this point, so the clearing
    // must have returned the remaining one.
    EXPECT_EQ(GetObjectEventNodeCount(), 0u);
}

// ---- Scripting seam ----

struct FakeScripting
{
    static inline std::vector<int32_t> released;
    static inline std::vector<void*> cleared;
    static bool Exists() { return true; }
    static inline int32_t nextHandle = 77;
    // Hands out consecutive numbers, 77 and then 78, so a test can tell which of two handles was
    // released.
    static int32_t Create(void*) { return nextHandle++; }
    static void Release(int32_t h) { released.push_back(h); }
    static void Clear(void* w) { cleared.push_back(w); }
};

TEST_F(ObjectTest, DeletionDetachesTheManagedWrapper)
{
    // The fake's handles start again with every test.
    FakeScripting::nextHandle = 77;
    ScriptingObjectServices services;
    services.isScriptingManagerCreated = &FakeScripting::Exists;
    services.createStrongHandle = &FakeScripting::Create;
    services.releaseHandle = &FakeScripting::Release;
    services.clearNativeObject = &FakeScripting::Clear;
    InstallScriptingObjectServices(&services);
    int wrapper = 0;
    TestCircle* circle = Make<TestCircle>();
    // The same wrapper is set twice. The second call takes a new handle, 78, and gives back 77, so
    // the object ends up holding a single handle.
    circle->SetCachedScriptingObject(&wrapper);
    circle->SetCachedScriptingObject(&wrapper);
    EXPECT_EQ(FakeScripting::released, std::vector<int32_t>{77}) << "a replaced handle is released";
    EXPECT_EQ(circle->GetScriptingReference().gcHandle, 78);
    EXPECT_EQ(circle->GetScriptingReference().kind, uint32_t(kScriptingHandleStrong));
    Delete(circle);
    // Deletion adds 78, the handle still held, to the one released at replacement, so each of the
    // two is released once.
    EXPECT_EQ(FakeScripting::released, (std::vector<int32_t>{77, 78}));
    // The wrapper is cleared once, at deletion; replacing the handle did not touch its native
    // pointer.
    EXPECT_EQ(FakeScripting::cleared, std::vector<void*>{&wrapper});
    // The records go with the test.
    std::vector<int32_t>().swap(FakeScripting::released);
    std::vector<void*>().swap(FakeScripting::cleared);
}

// The wrapper is detached on deletion whatever the scripting manager's state: a wrapper that outlives
// its native object must not keep a dangling native pointer.
TEST_F(ObjectTest, DeletionDetachesTheWrapperWithOrWithoutAScriptingManager)
{
    struct Case
    {
        const char* name;
        bool (*managerCreated)();
    };
    // The lambdas capture nothing and so convert to the plain function pointers the table needs.
    // The last case leaves the query null, and detaching must work without it.
    const Case cases[] = {
        {"manager exists", [] { return true; }},
        {"manager gone", [] { return false; }},
        {"no manager query", nullptr},
    };
    for (const Case& c : cases)
    {
        ScriptingObjectServices services;
        services.isScriptingManagerCreated = c.managerCreated;
        services.createStrongHandle = &FakeScripting::Create;
        services.releaseHandle = &FakeScripting::Release;
        services.clearNativeObject = &FakeScripting::Clear;
        InstallScriptingObjectServices(&services);
        // Restarted for each case so that 5 is the expected handle every time.
        FakeScripting::nextHandle = 5;
        int wrapper = 0;
        TestCircle* circle = Make<TestCircle>();
        circle->SetCachedScriptingObject(&wrapper);
        Delete(circle);
        EXPECT_EQ(FakeScripting::released, std::vector<int32_t>{5}) << c.name;
        EXPECT_EQ(FakeScripting::cleared, std::vector<void*>{&wrapper}) << c.name;
        // Emptied inside the loop, because the next case expects to find just its own release and
        // clear calls.
        std::vector<int32_t>().swap(FakeScripting::released);
        std::vector<void*>().swap(FakeScripting::cleared);
        // The table is a local of the loop body, so it is uninstalled before it goes out of scope.
        InstallScriptingObjectServices(nullptr);
    }
}

TEST_F(ObjectTest, AWrapperWithoutAHandleLeavesTheRecordEmpty)
{
    ScriptingObjectServices services;
    // -1 means that no handle could be made; the manager query and the clearing hook stay null in
    // this test.
    services.createStrongHandle = [](void*) { return int32_t(-1); };
    services.releaseHandle = &FakeScripting::Release;
    InstallScriptingObjectServices(&services);
    int wrapper = 0;
    TestCircle* circle = Make<TestCircle>();
    LogCapture capture;
    // Failing to get a handle is logged once and leaves the record as if no wrapper had been set:
    // no handle, kind none and no wrapper pointer.
    circle->SetCachedScriptingObject(&wrapper);
    EXPECT_EQ(capture.Count("gets no handle on its wrapper"), 1u);
    EXPECT_EQ(circle->GetScriptingReference().gcHandle, -1);
    EXPECT_EQ(circle->GetScriptingReference().kind, uint32_t(kScriptingHandleNone));
    EXPECT_EQ(circle->GetScriptingReference().wrapper, nullptr);
    Delete(circle);
    // Depends on the earlier scripting tests having emptied this shared vector when they finished.
    EXPECT_TRUE(FakeScripting::released.empty()) << "nothing was held, nothing is released";
}

// Uses TEST instead of the fixture, because SetUp would create the tables whose absence is tested
// here.
TEST(ObjectTablesLifecycle, CallsWithoutTablesFailSafely)
{
    // A precondition, not a result: tables left over from an earlier test would make the following
    // checks meaningless.
    ASSERT_FALSE(AreObjectTablesCreated());
    EXPECT_EQ(ObjectFromInstanceID(-12), nullptr);
    EXPECT_EQ(InstanceIDToObjectLocked(-12, InstanceIDLockMode::kLocked), nullptr);
    EXPECT_FALSE(IsObjectAvailable(-12));
    dynamic_array<Object*> out;
    FindAllObjectsOfType(Object::GetClassRuntimeType(), out, ObjectSortMode::kByInstanceID);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(GetLiveObjectCount(), 0u);
    // Deleting null is accepted as doing nothing, and it needs no tables.
    DeleteObjectInternal(nullptr);
    EXPECT_FALSE(AssignNewInstanceID(nullptr));
    ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
    EXPECT_TRUE(CreateObjectTablesAndTypeRegistry()) << "a second creation keeps the tables";
    // No class has been registered by this test, so creating the registry must have registered
    // Object itself, under type ID 0.
    EXPECT_EQ(FindRuntimeTypeByID(0), Object::GetClassRuntimeType());
    EXPECT_STREQ(Object::GetClassRuntimeType()->moduleName, "Core");
    EXPECT_TRUE(Object::GetClassRuntimeType()->isAbstract);
    // One call is enough after two creations, since the second creation did not add a level that
    // would need its own release.
    DestroyObjectTablesAndTypeRegistry();
    EXPECT_FALSE(IsTypeRegistryCreated());
}

// ---- Threads ----

TEST_F(ObjectTest, ObjectTableStressWithEightThreads)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    std::atomic<int> ready{0};
    // The worker threads only count their failures; the count is asserted on the main thread once
    // they have ended.
    std::atomic<int> failures{0};
    // Sized in advance so that each thread appends to its own inner vector and the outer one does
    // not move, which lets them write without a lock.
    std::vector<std::vector<int32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                // A starting gate: each thread reports in and spins until all eight have done so,
                // making them hit the object table at the same time.
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                {
                }
                std::vector<Object*> mine;
                for (int i = 0; i < kRounds; ++i)
                {
                    // Adding the thread number makes neighbouring threads create different classes
                    // in the same round, while over the rounds each thread uses both.
                    const RuntimeTypeRecord* type =
                        (i + t) % 2 ? TestCircle::GetClassRuntimeType() : TestSquare::GetClassRuntimeType();
                    Object* o = ProduceObjectFromType(TestShape::GetClassRuntimeType(), type, 0,
                                                      kMemBaseObject, kCreateObjectDefault);
                    // The object must be found under its new ID right away, whatever the other
                    // threads are adding or removing meanwhile.
                    if (o == nullptr ||
                        InstanceIDToObjectLocked(o->GetInstanceID(), InstanceIDLockMode::kLocked) != o)
                    {
                        failures.fetch_add(1);
                        continue;
                    }
                    ids[size_t(t)].push_back(o->GetInstanceID());
                    mine.push_back(o);
                    // The 16 type IDs from 12000 to 12015 are shared by the threads, so several of
                    // them may ask for the same unregistered type at once.
                    if (GetOrCreateUnregisteredRuntimeType(12000 + i % 16) == nullptr)
                        failures.fetch_add(1);
                    if (i % 3 == 0)
                    {
                        dynamic_array<int32_t> seen;
                        FindAllObjectIDsOfType(Object::GetClassRuntimeType(), seen,
                                               ObjectSortMode::kByInstanceID);
                        // Other threads' objects may come and go during the search, but this
                        // thread's own object is alive throughout and must be in the result.
                        if (std::find(seen.begin(), seen.end(), o->GetInstanceID()) == seen.end())
                            failures.fetch_add(1);
                    }
                    // Even rounds delete the object just made and odd rounds keep theirs, so 150
                    // of a thread's 300 objects remain for the loop after this one. Creation and
                    // deletion thus overlap for the whole run.
                    if (i % 2 == 0)
                    {
                        DeleteObjectInternal(mine.back());
                        mine.pop_back();
                    }
                }
                for (Object* o : mine)
                    DeleteObjectInternal(o);
            });
    }
    // Joining comes before the ID lists are read, because the threads write them without a lock.
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    std::set<int32_t> unique;
    for (const auto& v : ids)
        unique.insert(v.begin(), v.end());
    // 8 threads with 300 rounds give 2400 IDs. Those of objects deleted along the way are
    // included, so a reused ID would make the set smaller.
    EXPECT_EQ(unique.size(), size_t(kThreads * kRounds)) << "every ID handed out once";
    EXPECT_EQ(GetLiveObjectCount(), 0u);
    EXPECT_TRUE(IDsOf(Object::GetClassRuntimeType()).empty());
}
} // namespace
