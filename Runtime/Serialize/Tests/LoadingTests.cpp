/*
 * Runs the persistent manager end to end on serialized files that the tests write into a temporary
 * directory. A load produces objects and reads their fields, possibly on a loading thread, and
 * leaves them as activation records; integration then puts each one into the instance-ID map and
 * awakens it. The test classes report awakes, reads and reference checks through globals, which
 * the fixture or the test itself resets. Hooks, latches and a condition variable hold a read at a
 * chosen point, so that the threaded cases do not depend on lucky timing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <latch>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameManagerServices.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/AssetReference.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
constexpr int32_t kLoadedThingClassID = 9331;
constexpr int32_t kLoadedManagerClassID = 9332;

struct AwakeCall
{
    int32_t instanceID;
    AwakeFromLoadMode mode;
    bool mainThread;
};

// What the loaded objects report; guarded by its mutex (AwakeFromLoad runs on whichever thread
// integrates, which is what the tests check).
struct AwakeLog
{
    std::mutex mutex;
    std::vector<AwakeCall> calls;

    void Add(int32_t id, AwakeFromLoadMode mode)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The thread is noted at the moment of the call, since it cannot be told afterwards.
        calls.push_back({id, mode, IsMainThread()});
    }
    std::vector<AwakeCall> Snapshot()
    {
        // Returns a copy, so a caller can go through the calls without holding the mutex.
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
};
AwakeLog g_Awake;
// Counted apart from g_Awake and without its mutex. The count is atomic because the threaded step
// may run on a loading thread.
std::atomic<int> g_ThreadedAwakes{0};

// While set, a LoadedThing dereferences its reference as soon as it has read it.
bool g_DereferenceWhileReading = false;
// Kept beside the result because the expected result is null: the flag tells a dereference that
// gave null from one that did not take place.
bool g_DereferenceDone = false;
Object* g_DereferenceResult = nullptr;

// While set, the read of the LoadedThing whose value is `value` stops inside its transfer (after its
// reference is resolved) until the test opens `release`.
struct TransferGate
{
    // Must occur in just one object that is read while the gate is set. A second match would count
    // `entered` down below zero, which a latch does not allow.
    int32_t value = 0;
    // The reading thread opens `entered` and then blocks on `release`; the test does the reverse.
    // Latches cannot be closed again, so each gate serves one stop.
    std::latch entered{1};
    std::latch release{1};
};
// A plain pointer is enough: the tests set it before they start the loading thread and clear it
// after joining, which orders the accesses.
TransferGate* g_Gate = nullptr;

// Set by the persistent manager's hook when a release on another thread starts waiting for a read in
// progress to end.
struct ReleaseWaitSignal
{
    std::mutex mutex;
    std::condition_variable changed;
    bool waiting = false;

    void Set()
    {
        // The flag stays set, so a signal that comes before the test calls Wait is not lost.
        std::lock_guard<std::mutex> lock(mutex);
        waiting = true;
        changed.notify_all();
    }
    // A generous bound: the release only has to reach the read mutex.
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Returns false if the time runs out. The callers turn that into a failed expectation and
        // still open the gate, so the threads can end.
        return changed.wait_for(lock, std::chrono::seconds(60), [this] { return waiting; });
    }
};
ReleaseWaitSignal* g_ReleaseWait = nullptr;

void SignalReleaseWaits(PersistentManager&)
{
    if (g_ReleaseWait != nullptr)
        g_ReleaseWait->Set();
}

// While set, a LoadedThing's awake records whether its reference is available, as a game object's
// consistency check asks about its components.
bool g_CheckReferenceOnAwake = false;
// Gets one entry for each awakened thing whose reference is non-zero, in awake order.
std::vector<bool> g_ReferenceAvailableOnAwake;

class LoadedThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(LoadedThing, EditorExtension)
    DECLARE_OBJECT_TRANSFER(LoadedThing)
public:
    LoadedThing(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        if (g_CheckReferenceOnAwake && m_Ref.GetInstanceID() != 0)
            g_ReferenceAvailableOnAwake.push_back(IsObjectAvailable(m_Ref.GetInstanceID()));
        g_Awake.Add(GetInstanceID(), mode);
    }
    void AwakeFromLoadThreaded() override { ++g_ThreadedAwakes; }
    int32_t m_Value = 0;
    PPtr<Object> m_Ref;
};

template <class TransferFunction>
void LoadedThing::Transfer(TransferFunction& transfer)
{
    // These two transfers fix the stored layout on which WriteFile depends: 4 bytes of value, then
    // 4 of file ID and 8 of path ID for the reference, 16 in all. A change here has to be matched
    // there.
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Ref, "m_Ref");
    // The test hooks are compiled into the reading transfer alone. Other uses of this function,
    // such as building the type tree in TypeOf, neither dereference anything nor stop at the gate.
    if constexpr (std::is_same_v<TransferFunction, StreamedBinaryRead>)
    {
        if (g_DereferenceWhileReading && m_Ref.GetInstanceID() != 0)
        {
            g_DereferenceResult = InstanceIDToObjectWithLoad(m_Ref.GetInstanceID());
            g_DereferenceDone = true;
        }
        // Checked after both fields have been read, so the value can be compared and the reference
        // is already resolved when the thread stops.
        if (g_Gate != nullptr && m_Value == g_Gate->value)
        {
            g_Gate->entered.count_down();
            g_Gate->release.wait();
        }
    }
}

class LoadedManager : public GameManager
{
    DECLARE_OBJECT_CLASS(LoadedManager, GameManager)
    DECLARE_OBJECT_TRANSFER(LoadedManager)
public:
    LoadedManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override { g_Awake.Add(GetInstanceID(), mode); }
    int32_t m_Value = 0;
};

template <class TransferFunction>
void LoadedManager::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Value, "m_Value");
}

IMPLEMENT_OBJECT_CLASS(LoadedThing, kLoadedThingClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(LoadedThing)
IMPLEMENT_OBJECT_CLASS(LoadedManager, kLoadedManagerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(LoadedManager)

// One stored object: a manager holds only its value, a thing also its reference.
struct Stored
{
    int64_t pathID;
    int32_t value;
    // 0 means the object's own file, and n the n-th external name given to WriteFile, counted from
    // 1. A reference with path ID 0 is null.
    int32_t refFileID = 0;
    int64_t refPathID = 0;
    bool manager = false;
};

class LoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared without the mutex, because no loading thread is running between tests.
        g_Awake.calls.clear();
        g_ThreadedAwakes = 0;
        g_DereferenceWhileReading = false;
        g_DereferenceDone = false;
        g_DereferenceResult = nullptr;
        g_Gate = nullptr;
        g_CheckReferenceOnAwake = false;
        // The classes are registered with each base before the classes derived from it. The type
        // hierarchy is initialised after the last registration, and the persistent manager comes
        // after the types and the class ID table.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameManager::RegisterClass("Core"));
        ASSERT_TRUE(LoadedThing::RegisterClass("Core"));
        ASSERT_TRUE(LoadedManager::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        BuildClassIDRemapTable();
        InitPersistentManager();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the live objects go first, while the manager and the tables
        // still exist, and the tables go last.
        for (const RuntimeTypeRecord* type :
             {LoadedThing::GetClassRuntimeType(), LoadedManager::GetClassRuntimeType()})
        {
            // The objects are gathered into a list of their own first, so that deleting them does
            // not disturb the search that finds them.
            dynamic_array<Object*> live(kMemTempAlloc);
            FindAllObjectsOfType(type, live, ObjectSortMode::kUnsorted);
            for (Object* object : live)
                DeleteObjectInternal(object);
        }
        CleanupPersistentManager();
        ClearClassIDRemapTable();
        DestroyObjectTablesAndTypeRegistry();
        std::vector<AwakeCall>().swap(g_Awake.calls); // the records go with the test
        std::vector<bool>().swap(g_ReferenceAvailableOnAwake);
    }

    PersistentManager& Manager() { return GetPersistentManager(); }

    template <class T>
    SerializedFileWriterType TypeOf(int32_t classID)
    {
        // A throwaway object supplies the type tree, so the written file describes the same fields
        // in the same order as the class's Transfer. The model is dropped once the tree is built.
        Object* model =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault);
        SerializedFileWriterType type;
        type.classID = classID;
        BuildObjectTypeTree(*model, type.tree, 0);
        DeleteObjectNoNotify(model);
        return type;
    }

    std::string WriteFile(const std::string& name, const std::vector<Stored>& objects,
                          const std::vector<std::string>& externals = {})
    {
        SerializedFileWriter writer;
        // The order of these two calls defines the type indices used below: 0 for things and 1 for
        // managers.
        writer.AddType(TypeOf<LoadedThing>(kLoadedThingClassID));
        writer.AddType(TypeOf<LoadedManager>(kLoadedManagerClassID));
        for (const Stored& o : objects)
        {
            SerializedFileWriterObject object;
            object.pathID = o.pathID;
            object.typeIndex = o.manager ? 1 : 0;
            // A manager stores its 4-byte value alone. Its refFileID and refPathID are ignored, so
            // a test may fill them in without effect.
            object.data.resize(o.manager ? 4 : 16);
            std::memcpy(object.data.data(), &o.value, 4);
            if (!o.manager)
            {
                std::memcpy(object.data.data() + 4, &o.refFileID, 4);
                std::memcpy(object.data.data() + 8, &o.refPathID, 8);
            }
            writer.AddObject(object);
        }
        const uint32_t guid[4] = {0, 0, 0, 0};
        // The position in this list gives the file ID that references use: the first external name
        // is file 1.
        for (const std::string& external : externals)
            writer.AddExternal(external, guid, 0);
        const std::vector<uint8_t> bytes = writer.Build();
        return dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }

    int32_t IDOf(const std::string& path, int64_t pathID)
    {
        // Asking for a pair that has no instance ID yet gives it one, so a call can raise the
        // highest ID in use. The file need not be open, or even exist.
        return Manager().GetInstanceIDFromPathAndPathID(path.c_str(), pathID);
    }

    // The object in the instance-ID map; unlike ObjectFromInstanceID it never loads.
    static Object* Mapped(int32_t instanceID)
    {
        // The filter writes into its argument, so it gets a copy. It replaces the ID of a loaded
        // object with 0, which is why a probe of 0 is the case in which the object is looked up.
        int32_t probe = instanceID;
        FilterLoadedInstanceIDs(&probe, 1);
        return probe == 0 ? InstanceIDToObjectLocked(instanceID, InstanceIDLockMode::kLocked) : nullptr;
    }
    template <class T>
    T* Live(int32_t instanceID)
    {
        // An object of another class gives null just as an unmapped ID does, so the static cast is
        // reached with a matching type only.
        Object* object = Mapped(instanceID);
        return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
    }

    static size_t AwakeCount(const std::vector<AwakeCall>& calls, int32_t id)
    {
        return size_t(std::count_if(calls.begin(), calls.end(),
                                    [id](const AwakeCall& c) { return c.instanceID == id; }));
    }
    static size_t AwakePosition(const std::vector<AwakeCall>& calls, int32_t id)
    {
        // An ID that was not awakened gives calls.size(), which sorts after each real position.
        return size_t(std::find_if(calls.begin(), calls.end(),
                                   [id](const AwakeCall& c) { return c.instanceID == id; }) -
                      calls.begin());
    }

    TemporaryDirectory dir{"loading"};
};

// ---- Whole files -----------------------------------------------------------------------------------------

TEST_F(LoadingTest, WrittenFileLoadsIntoLiveObjectsWithIDsAndReferences)
{
    // The other file is written first, as its path is needed as an external name. It is not loaded
    // here, so the reference into it begins as an ID without an object.
    const std::string other = WriteFile("other", {{5, 55}});
    const std::string path =
        WriteFile("main", {{1, 11, 0, 2}, {2, 22, 1, 5}, {3, 33, 0, 0, true}, {4, 44, 2, 9}}, {other});
    // 0 means success. This call both reads and integrates on the calling thread, so no activation
    // records are left afterwards.
    ASSERT_EQ(LoadFileCompletely(Manager(), path.c_str()), 0);

    LoadedThing* first = Live<LoadedThing>(IDOf(path, 1));
    LoadedThing* second = Live<LoadedThing>(IDOf(path, 2));
    LoadedManager* manager = Live<LoadedManager>(IDOf(path, 3));
    LoadedThing* dangling = Live<LoadedThing>(IDOf(path, 4));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(dangling, nullptr);
    EXPECT_EQ(first->m_Value, 11);
    EXPECT_EQ(manager->m_Value, 33);
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_EQ(first->m_Ref.GetInstanceID(), second->GetInstanceID());
    EXPECT_EQ(second->m_Ref.GetInstanceID(), IDOf(other, 5));
    EXPECT_EQ(dangling->m_Ref.GetInstanceID(), 0); // file ID 2 is not listed
    EXPECT_EQ(GetActivationRecordCount(Manager()), 0u);

    // The reference into the other file loads it on demand.
    Object* target = second->m_Ref;
    // Converting the PPtr to a pointer goes through the load on demand, which also awakens the
    // target; that accounts for the fourth thing in the counts below.
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(static_cast<LoadedThing*>(target)->m_Value, 55);

    const std::vector<AwakeCall> calls = g_Awake.Snapshot();
    for (int32_t id :
         {first->GetInstanceID(), second->GetInstanceID(), manager->GetInstanceID(), IDOf(other, 5)})
        EXPECT_EQ(AwakeCount(calls, id), 1u) << id;
    for (const AwakeCall& call : calls)
    {
        EXPECT_EQ(call.mode, kAwakeAfterLoading);
        EXPECT_TRUE(call.mainThread);
    }
    // Game managers before other objects, whatever the file order.
    EXPECT_LT(AwakePosition(calls, manager->GetInstanceID()), AwakePosition(calls, first->GetInstanceID()));
    EXPECT_EQ(g_ThreadedAwakes.load(), 4); // the four things; managers have no threaded step
}

TEST_F(LoadingTest, MissingAndCorruptFilesGiveOneAndLeaveNothingBehind)
{
    const std::string missing = dir.Path() + "/missing";
    LogCapture capture;
    // The result 1 is the failure for an absent file as well as for one that cannot be parsed. The
    // two differ in the log: nothing for the first, one error for the second.
    EXPECT_EQ(LoadFileCompletely(Manager(), missing.c_str()), 1);
    // IDOf hands out an ID although the file does not exist, so this checks that loading such an
    // ID gives null, again without a message.
    EXPECT_EQ(InstanceIDToObjectWithLoad(IDOf(missing, 1)), nullptr);
    EXPECT_EQ(capture.entries().size(), 0u); // absent files are silent

    const std::string corrupt = dir.Write("corrupt", std::string(19, '\0'));
    EXPECT_EQ(LoadFileCompletely(Manager(), corrupt.c_str()), 1);
    EXPECT_EQ(capture.Count("Unknown error occurred while loading"), 1u);
    EXPECT_EQ(GetActivationRecordCount(Manager()), 0u);
}

// ---- Preallocated ranges -------------------------------------------------------------------------------

void RecordReported(Object* object, void* userData)
{
    // userData is the vector that the test registered together with this callback.
    static_cast<std::vector<int32_t>*>(userData)->push_back(object->GetInstanceID());
}

TEST_F(LoadingTest, PreallocationGivesContiguousUnmappedIDs)
{
    const std::string path = WriteFile("scene", {{1, 1}, {2, 2, 0, 5}, {5, 5}});
    const std::string other = dir.Path() + "/later";
    PersistentManager& pm = Manager();
    // Fixes the starting point, so the IDs can be worked out: the range starts from 10 + 2 = 12
    // and a path ID p gets 12 + 2p, so 1, 2 and 5 become 14, 16 and 22.
    pm.GetRemapper().SetHighestInstanceID(10);
    const size_t mappedBefore = pm.GetRemapper().GetMappedCount();

    std::vector<int32_t> reported;
    LoadProgress progress;
    progress.callbacks.push_back({&RecordReported, &reported});
    const int64_t pathIDs[] = {1, 2, 5};
    int32_t ids[3] = {};
    ASSERT_EQ(LoadFileCompletelyThreaded(pm, path.c_str(), pathIDs, ids, 3, LoadFileFlags::kPreallocateIDs,
                                         progress, PersistentLockFlags::kLockNone),
              0);
    EXPECT_EQ(ids[0], 14);
    EXPECT_EQ(ids[1], 16);
    EXPECT_EQ(ids[2], 22);
    EXPECT_EQ(reported, (std::vector<int32_t>{14, 16, 22}));
    // The highest ID follows the largest path ID in the range. IDs in the range do not enter the
    // remapper's table, hence the unchanged count, and the range itself is gone once the load
    // returns.
    EXPECT_EQ(pm.GetRemapper().GetHighestInstanceID(), 22);
    EXPECT_EQ(pm.GetRemapper().GetMappedCount(), mappedBefore);
    EXPECT_FALSE(pm.GetRemapper().HasPreallocatedRange());
    // The next ordinary ID comes right after the range, at 22 + 2, so it cannot collide with the
    // objects just loaded.
    EXPECT_EQ(IDOf(other, 1), 24);

    IntegrateAllThreadedObjects(pm);
    // Object 2 of the file has ID 16, and its reference to path ID 5 must give 22, the ID the
    // range assigned and not a newly mapped one.
    LoadedThing* second = Live<LoadedThing>(16);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_Ref.GetInstanceID(), 22); // references inside the file use the range
    EXPECT_FALSE(second->IsPersistent());
}

TEST_F(LoadingTest, EmptyPreallocationStillRaisesTheHighestIDByTwo)
{
    const std::string path = WriteFile("scene", {{1, 1}});
    PersistentManager& pm = Manager();
    pm.GetRemapper().SetHighestInstanceID(10);
    LoadProgress progress;
    // A count of 0 asks for no objects at all. The tests further down pass -1 with null arrays to
    // load the whole file.
    ASSERT_EQ(LoadFileCompletelyThreaded(pm, path.c_str(), nullptr, nullptr, 0,
                                         LoadFileFlags::kPreallocateIDs, progress,
                                         PersistentLockFlags::kLockNone),
              0);
    // With no path IDs to cover, just the range's base of 10 + 2 remains.
    EXPECT_EQ(pm.GetRemapper().GetHighestInstanceID(), 12);
    EXPECT_FALSE(pm.GetRemapper().HasPreallocatedRange());
    EXPECT_EQ(GetActivationRecordCount(pm), 0u);
}

TEST_F(LoadingTest, PathIDsBeyondARangeGetDistinctIDsThroughTheRemapper)
{
    // 2^32 + 1 has the low word of path ID 1: 32-bit range arithmetic would give both one ID.
    const int64_t huge = (int64_t(1) << 32) + 1;
    const std::string path = WriteFile("scene", {{1, 100}, {huge, 200}});
    PersistentManager& pm = Manager();
    LogCapture capture;
    LoadProgress progress;
    const int64_t pathIDs[] = {1, huge};
    int32_t ids[2] = {};
    ASSERT_EQ(LoadFileCompletelyThreaded(pm, path.c_str(), pathIDs, ids, 2, LoadFileFlags::kPreallocateIDs,
                                         progress, PersistentLockFlags::kLockNone),
              0);
    EXPECT_EQ(capture.Count("do not fit one instance-ID range"), 1u);
    // The differing values 100 and 200 further down also prove that each ID leads to its own
    // object and that the two were not swapped.
    ASSERT_NE(ids[0], ids[1]);
    IntegrateAllThreadedObjects(pm);
    ASSERT_NE(Live<LoadedThing>(ids[0]), nullptr);
    ASSERT_NE(Live<LoadedThing>(ids[1]), nullptr);
    EXPECT_EQ(Live<LoadedThing>(ids[0])->m_Value, 100);
    EXPECT_EQ(Live<LoadedThing>(ids[1])->m_Value, 200);
}

TEST_F(LoadingTest, SparsePathIDsTakeIDsOneByOneAndLeaveTheHighestIDAlone)
{
    // One object at path ID 2^28 would move the highest instance ID by 2^29 for good: a few such
    // files would use up the instance IDs.
    const int64_t sparse = int64_t(1) << 28;
    const std::string path = WriteFile("scene", {{sparse, 7}});
    PersistentManager& pm = Manager();
    pm.GetRemapper().SetHighestInstanceID(10);
    LogCapture capture;
    LoadProgress progress;
    const int64_t pathIDs[] = {sparse};
    int32_t ids[1] = {};
    ASSERT_EQ(LoadFileCompletelyThreaded(pm, path.c_str(), pathIDs, ids, 1, LoadFileFlags::kPreallocateIDs,
                                         progress, PersistentLockFlags::kLockNone),
              0);
    EXPECT_EQ(capture.Count("too sparse for one instance-ID range"), 1u);
    // Single IDs stay close to the starting 10, whereas a range would have ended at 12 + 2^29.
    EXPECT_LT(pm.GetRemapper().GetHighestInstanceID(), 100);
    IntegrateAllThreadedObjects(pm);
    ASSERT_NE(Live<LoadedThing>(ids[0]), nullptr);
    EXPECT_EQ(Live<LoadedThing>(ids[0])->m_Value, 7);
}

TEST(LoadProgressTest, StepsReportTheScaledFraction)
{
    struct Case
    {
        float total;
        std::vector<float> reported;
    };
    // A step reports steps / total * maximum, with the step count held at total - 1. For a total
    // of 4 that gives 1/4, 2/4 and 3/4 of 0.9, and the fourth step stays at 0.675. A total of 1
    // therefore stays at 0, and a total of 0 reports 1 without scaling or a division by zero.
    const Case cases[] = {{4, {0.225f, 0.45f, 0.675f, 0.675f}}, {0, {1.0f, 1.0f}}, {1, {0.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        // Starts outside the reported range, so a step that writes nothing is noticed.
        float output = -1;
        LoadProgress progress;
        progress.output = &output;
        progress.maximum = 0.9f;
        progress.total = c.total;
        for (float expected : c.reported)
        {
            progress.Step();
            EXPECT_FLOAT_EQ(output, expected) << "total " << c.total;
        }
    }
}

// ---- Leaving the persistent manager ----------------------------------------------------------------------

TEST_F(LoadingTest, BatchUnpersistTreatsEachIDAsTheSingleFormDoes)
{
    for (UnpersistMode mode : {UnpersistMode::kKeepInFile, UnpersistMode::kExcludeFromFile})
    {
        // Each mode gets files of its own, because the mappings and exclusions left by the first
        // pass would change the second.
        const std::string tag = std::to_string(int(mode));
        const std::string other = WriteFile("other" + tag, {{5, 55}});
        const std::string path = WriteFile("main" + tag, {{1, 11}, {2, 22}, {3, 33}});
        PersistentManager& pm = Manager();
        ASSERT_EQ(LoadFileCompletely(pm, path.c_str()), 0);
        const int32_t fileIndex = pm.InsertPathName(path.c_str(), PathInsertMode::kFindOnly);
        const int32_t first = IDOf(path, 1);
        const int32_t second = IDOf(path, 2);
        const int32_t third = IDOf(path, 3);
        // This pair has an instance ID but no object: the batch must drop its mapping all the
        // same.
        const int32_t unloaded = IDOf(other, 5);
        LoadedThing* firstObject = Live<LoadedThing>(first);
        LoadedThing* secondObject = Live<LoadedThing>(second);
        ASSERT_NE(firstObject, nullptr);
        ASSERT_NE(secondObject, nullptr);
        ASSERT_EQ(Mapped(unloaded), nullptr);
        // Already scene-owned: the single form leaves such an object's mapping alone.
        SetObjectPersistent(secondObject, false);

        // One entry for each special case: a duplicate, an ID whose object is not loaded, an
        // object that is no longer persistent, 0 and an ID that nobody has.
        const int32_t ids[] = {first, first, unloaded, second, 0, 999999};
        pm.MakeObjectsUnpersistent(ids, std::size(ids), mode);

        EXPECT_FALSE(firstObject->IsPersistent()) << tag;
        EXPECT_EQ(Mapped(first), firstObject) << tag; // still live under its ID
        EXPECT_NE(IDOf(path, 1), first) << tag;       // the pair gets a new ID
        EXPECT_NE(IDOf(other, 5), unloaded) << tag;
        EXPECT_EQ(IDOf(path, 2), second) << tag;
        EXPECT_EQ(IDOf(path, 3), third) << tag; // not in the batch
        EXPECT_TRUE(Live<LoadedThing>(third)->IsPersistent()) << tag;
        // Keeping the object in its file leaves path ID 1 available for loading again under a new
        // instance ID; excluding it hides just that path ID, and 2 and 3 stay available in both
        // modes.
        const bool excluded = mode == UnpersistMode::kExcludeFromFile;
        EXPECT_EQ(pm.GetSerializedFileIfObjectAvailable(fileIndex, 1) == nullptr, excluded) << tag;
        EXPECT_NE(pm.GetSerializedFileIfObjectAvailable(fileIndex, 2), nullptr) << tag;
        EXPECT_NE(pm.GetSerializedFileIfObjectAvailable(fileIndex, 3), nullptr) << tag;
        pm.MakeObjectsUnpersistent(nullptr, 3, mode); // nothing to do
        EXPECT_EQ(IDOf(path, 3), third) << tag;
    }
}

// ---- Records that cannot be read -------------------------------------------------------------------------

TEST_F(LoadingTest, UnreadableRecordIsTriedOnceLoggedAndDeleted)
{
    // Two ways in which a record becomes unreadable after its object was produced: the path ID is
    // excluded from the file, or the file itself disappears.
    enum Damage
    {
        kExcluded,
        kFileDeleted
    };
    for (Damage damage : {kExcluded, kFileDeleted})
    {
        const std::string path = WriteFile("file" + std::to_string(int(damage)), {{1, 1}, {2, 2}});
        PersistentManager& pm = Manager();
        const int32_t id = IDOf(path, 2);
        // Produces the object and its activation record without reading the fields, which leaves
        // room for the damage before the read.
        ASSERT_NE(FindOrProduceObject(pm, id, PersistentLockFlags::kLockNone), nullptr);
        ASSERT_EQ(GetActivationRecordCount(pm), 1u);
        if (damage == kExcluded)
            pm.MakeObjectUnpersistent(id, UnpersistMode::kExcludeFromFile);
        else
        {
            // The file is released before it is removed, so the read has to open it again and
            // fails.
            pm.UnloadUnusedStreams();
            std::filesystem::remove(path);
        }

        LogCapture capture;
        // The second call must not try the record again: the failure is remembered, so the message
        // appears once and not with each pass.
        ReadUnreadActivationObjects(pm, PersistentLockFlags::kLockNone);
        ReadUnreadActivationObjects(pm, PersistentLockFlags::kLockNone);
        EXPECT_EQ(capture.Count("could not be read"), 1u) << damage;
        // Integration discards the failed record and deletes its half-made object, so nothing with
        // unread fields reaches the map.
        LoadRemainingAndIntegrate(pm, PersistentLockFlags::kLockNone);
        EXPECT_EQ(GetActivationRecordCount(pm), 0u);
        EXPECT_EQ(Mapped(id), nullptr); // deleted, never awakened
        EXPECT_EQ(AwakeCount(g_Awake.Snapshot(), id), 0u);
    }
}

// ---- Load on demand --------------------------------------------------------------------------------------

TEST_F(LoadingTest, DereferencingDuringAReadIsARecursionError)
{
    const std::string path = WriteFile("file", {{1, 1, 0, 2}, {2, 2}});
    const int32_t target = IDOf(path, 2);
    // Only object 1 has a reference, so one dereference takes place, from inside the read of
    // object 1.
    g_DereferenceWhileReading = true;
    LogCapture capture;
    ASSERT_EQ(LoadFileCompletely(Manager(), path.c_str()), 0);
    g_DereferenceWhileReading = false;
    EXPECT_TRUE(g_DereferenceDone);
    // The nested load is refused with null and one error, and the outer load carries on, as its
    // result of 0 shows.
    EXPECT_EQ(g_DereferenceResult, nullptr);
    EXPECT_EQ(capture.Count("Recursive Serialization is not supported."), 1u);
    EXPECT_NE(Live<LoadedThing>(target), nullptr); // the target still loads with its file
}

TEST_F(LoadingTest, IntegratingAnUnreadRecordReleasesTheMutexAndWaits)
{
    const std::string path = WriteFile("file", {{1, 7}});
    PersistentManager& pm = Manager();
    const int32_t id = IDOf(path, 1);
    ASSERT_NE(FindOrProduceObject(pm, id, PersistentLockFlags::kLockNone), nullptr);
    // IntegrateThreadedObject is entered with the integration mutex held and gives it back itself,
    // even when there is nothing to integrate yet.
    ASSERT_TRUE(pm.TryLockIntegrationMutex());
    IntegrateThreadedObject(pm, id);
    bool otherThreadLocked = false;
    // The attempt is made from another thread because a try by a thread that may still hold the
    // mutex would prove nothing.
    std::thread(
        [&]
        {
            otherThreadLocked = pm.TryLockIntegrationMutex();
            if (otherThreadLocked)
                pm.UnlockIntegrationMutex();
        })
        .join();
    EXPECT_TRUE(otherThreadLocked);
    // An object whose fields have not been read must not be awakened. The record stays queued
    // until the next call reads and integrates it.
    EXPECT_EQ(Mapped(id), nullptr);
    EXPECT_TRUE(g_Awake.Snapshot().empty());

    LoadRemainingAndIntegrate(pm, PersistentLockFlags::kLockNone);
    ASSERT_NE(Live<LoadedThing>(id), nullptr);
    EXPECT_EQ(Live<LoadedThing>(id)->m_Value, 7);
    EXPECT_EQ(AwakeCount(g_Awake.Snapshot(), id), 1u);
}

TEST_F(LoadingTest, LoadOnDemandOffTheMainThreadReadsButNeverAwakens)
{
    const std::string path = WriteFile("file", {{1, 7, 0, 2}, {2, 8}});
    const int32_t id = IDOf(path, 1);
    Object* loaded = nullptr;
    Object* again = nullptr;
    // Joined at once, so both pointers can be read here without a lock.
    std::thread(
        [&]
        {
            loaded = InstanceIDToObjectWithLoad(id);
            again = InstanceIDToObjectWithLoad(id); // now a completed record
        })
        .join();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(again, loaded);
    EXPECT_EQ(static_cast<LoadedThing*>(loaded)->m_Value, 7);
    EXPECT_TRUE(g_Awake.Snapshot().empty());
    // The pointer is valid, but the object is held by its activation record and the map does not
    // know it yet.
    EXPECT_EQ(Mapped(id), nullptr); // not integrated yet

    // The main thread's load on demand integrates it together with what is pending.
    EXPECT_EQ(InstanceIDToObjectWithLoad(id), loaded);
    EXPECT_EQ(Mapped(id), loaded);
    const std::vector<AwakeCall> calls = g_Awake.Snapshot();
    ASSERT_EQ(AwakeCount(calls, id), 1u);
    EXPECT_TRUE(calls[AwakePosition(calls, id)].mainThread);
}

TEST_F(LoadingTest, ReloadFromDiskOverwritesFieldsAndKeepsIdentity)
{
    const std::string path = WriteFile("file", {{1, 7}, {2, 8}});
    ASSERT_EQ(LoadFileCompletely(Manager(), path.c_str()), 0);
    LoadedThing* thing = Live<LoadedThing>(IDOf(path, 1));
    ASSERT_NE(thing, nullptr);
    thing->m_Value = 1000;
    EXPECT_TRUE(PersistentManagerReloadFromDisk(Manager(), *thing));
    EXPECT_EQ(thing->m_Value, 7);
    EXPECT_EQ(Live<LoadedThing>(IDOf(path, 1)), thing);
    // Once for the load and once for the reload, which awakens the object again in place.
    EXPECT_EQ(AwakeCount(g_Awake.Snapshot(), thing->GetInstanceID()), 2u);

    LogCapture capture;
    // Made in memory with no file behind it, so there is nothing to reload from. This has a
    // message of its own, apart from the case of a mapped object whose file is missing.
    Object* runtime = ProduceObjectFromType(nullptr, LoadedThing::GetClassRuntimeType(), 0, kMemDefault,
                                            kCreateObjectDefault);
    EXPECT_FALSE(PersistentManagerReloadFromDisk(Manager(), *runtime));
    EXPECT_EQ(capture.Count("Trying to reload asset from disk that is not stored on disk"), 1u);
    LoadedThing* other = Live<LoadedThing>(IDOf(path, 2));
    ASSERT_NE(other, nullptr);
    const int32_t otherID = other->GetInstanceID();
    // Still mapped, but its file is gone.
    std::filesystem::remove(path);
    // Drops the open file as well, so the reload cannot be served from it after the removal.
    Manager().UnloadUnusedStreams();
    EXPECT_FALSE(PersistentManagerReloadFromDisk(Manager(), *other));
    EXPECT_EQ(capture.Count("Trying to reload asset but can't find object on disk"), 1u);
    // The error carries the object's instance ID, so the log entry can be traced to the object.
    EXPECT_EQ(capture.entries().back().instanceId, otherID);
    DeleteObjectInternal(runtime);
}

TEST_F(LoadingTest, PendingRecordsAreCollectedInAwakeOrderAndExtractedIntoAQueue)
{
    const std::string path = WriteFile("file", {{1, 1}, {2, 2, 0, 0, true}, {3, 3}});
    PersistentManager& pm = Manager();
    LoadProgress progress;
    // With -1 each object of the file is loaded, so the total counts all three. Nothing is
    // integrated, and the records stay until they are extracted or integrated.
    ASSERT_EQ(LoadFileCompletelyThreaded(pm, path.c_str(), nullptr, nullptr, -1, LoadFileFlags::kNone,
                                         progress, PersistentLockFlags::kLockNone),
              0);
    EXPECT_FLOAT_EQ(progress.total, 3.0f);
    dynamic_array<int32_t> order(kMemTempAlloc);
    CollectActivationInstanceIDs(pm, order, PersistentLockFlags::kLockNone);
    ASSERT_EQ(order.size(), 3u);
    // The manager is second in the file but comes first here. Collecting only lists the records,
    // so all three are still there afterwards.
    EXPECT_EQ(order[0], IDOf(path, 2)); // the game manager first
    EXPECT_EQ(GetActivationRecordCount(pm), 3u);

    AwakeFromLoadQueue queue(kMemTempAlloc);
    // 424242 has no record and is passed over, so two of the three IDs end up in the queue.
    const int32_t extract[] = {IDOf(path, 1), IDOf(path, 2), 424242};
    ExtractActivationObjects(pm, extract, 3, queue, PersistentLockFlags::kLockNone);
    EXPECT_EQ(queue.GetItemCount(), 2u);
    EXPECT_EQ(GetActivationRecordCount(pm), 1u);
    // An extracted object belongs to the queue, whose user has to register and awaken it;
    // integration would no longer find a record for it.
    queue.RegisterAll();
    queue.SortAndAwakeAll();
    EXPECT_NE(Live<LoadedManager>(IDOf(path, 2)), nullptr);
    EXPECT_EQ(Mapped(IDOf(path, 3)), nullptr);
    IntegrateAllThreadedObjects(pm);
    EXPECT_NE(Live<LoadedThing>(IDOf(path, 3)), nullptr);
}

TEST_F(LoadingTest, PreloadListThroughTheGameManagerSeamSkipsLoadedObjects)
{
    const std::string path = WriteFile("file", {{1, 1}, {2, 2}, {3, 3}});
    PersistentManager& pm = Manager();
    const GameManagerServices* services = GetGameManagerServices();
    // The table of functions through which game managers reach the loader. It is there because
    // SetUp initialised the persistent manager.
    ASSERT_NE(services, nullptr);
    ASSERT_EQ(services->getInstanceIDFromPathAndPathID(path.c_str(), 2), IDOf(path, 2));
    const int32_t ids[] = {IDOf(path, 3), IDOf(path, 1)};
    // Leaves two activation records; the objects are not awakened before the whole file is loaded
    // below.
    services->loadObjectsThreaded(ids, 2);
    EXPECT_EQ(GetActivationRecordCount(pm), 2u);

    std::vector<int32_t> reported;
    LoadProgress progress;
    progress.callbacks.push_back({&RecordReported, &reported});
    // A queued object, a new one and a null ID: the callback must be called for the new one alone.
    const int32_t again[] = {IDOf(path, 1), IDOf(path, 2), 0};
    LoadObjectsThreaded(pm, again, 3, progress, true);
    EXPECT_EQ(reported, (std::vector<int32_t>{IDOf(path, 2)})); // 1 is queued already
    EXPECT_EQ(services->loadFileCompletely(path.c_str()), 0);
    // Three load requests overlapped, yet each object must have been awakened a single time.
    for (int64_t pathID : {1, 2, 3})
        EXPECT_EQ(AwakeCount(g_Awake.Snapshot(), IDOf(path, pathID)), 1u);
}

// ---- Threaded loading with per-frame integration ----------------------------------------------------------

struct ReportQueue
{
    // Guards the IDs: the loading thread appends them through the callback while the main thread
    // takes them from the front.
    std::mutex mutex;
    std::deque<int32_t> ids;
};

void QueueReported(Object* object, void* userData)
{
    ReportQueue* queue = static_cast<ReportQueue*>(userData);
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->ids.push_back(object->GetInstanceID());
}

TEST_F(LoadingTest, LoadingThreadAndTryLockIntegrationAwakeEachObjectOnceOnTheMainThread)
{
    constexpr int kObjects = 300;
    std::vector<Stored> streamed;
    std::vector<Stored> batch;
    for (int i = 1; i <= kObjects; ++i)
    {
        // Even numbers are managers, which store no reference. A thing whose number is a multiple
        // of 7 refers to the object before it, so 7 refers to manager 6.
        streamed.push_back({i, i, 0, i % 7 == 0 ? int64_t(i - 1) : 0, i % 2 == 0});
        batch.push_back({i, -i, 0, 0, i % 3 == 0});
    }
    const std::string streamedPath = WriteFile("streamed", streamed);
    const std::string batchPath = WriteFile("batch", batch);
    PersistentManager& pm = Manager();

    ReportQueue reported;
    std::atomic<bool> done{false};
    std::thread loader(
        [&]
        {
            LoadProgress progress;
            progress.callbacks.push_back({&QueueReported, &reported});
            LoadFileCompletelyThreaded(pm, streamedPath.c_str(), nullptr, nullptr, -1, LoadFileFlags::kNone,
                                       progress, PersistentLockFlags::kLockNone);
            // No callback is registered for the second file, so the frame loop does not hear of
            // its objects and they wait for the integration of everything at the end.
            LoadProgress silent;
            LoadFileCompletelyThreaded(pm, batchPath.c_str(), nullptr, nullptr, -1, LoadFileFlags::kNone,
                                       silent, PersistentLockFlags::kLockNone);
            done = true;
        });
    // Frames: integrate reported objects while the integration mutex is free; never wait for it.
    size_t integrated = 0;
    for (;;)
    {
        // Read before the queue is looked at. The loader sets the flag after its last report, so a
        // true value followed by an empty queue means that no more IDs will come; the other order
        // could miss the last ones.
        const bool finished = done.load();
        for (;;)
        {
            int32_t id = 0;
            {
                std::lock_guard<std::mutex> lock(reported.mutex);
                if (reported.ids.empty())
                    break;
                // The ID is only copied here and is removed after integration. If the mutex turns
                // out to be taken, it is still at the front for the next frame.
                id = reported.ids.front();
            }
            if (!pm.TryLockIntegrationMutex())
                break;
            // Called without the queue's mutex, so the loading thread can go on reporting while an
            // object is awakened. The call also releases the integration mutex taken above.
            IntegrateThreadedObject(pm, id);
            std::lock_guard<std::mutex> lock(reported.mutex);
            reported.ids.pop_front();
            ++integrated;
        }
        bool empty;
        {
            std::lock_guard<std::mutex> lock(reported.mutex);
            empty = reported.ids.empty();
        }
        if (finished && empty)
            break;
        std::this_thread::yield();
    }
    loader.join();
    EXPECT_EQ(integrated, size_t(kObjects));
    const size_t afterFrames = g_Awake.Snapshot().size();
    // The first file's 300 objects and nothing else: no object of the silent file may have been
    // awakened by the frames.
    EXPECT_EQ(afterFrames, size_t(kObjects));
    IntegrateAllThreadedObjects(pm); // the second file's objects, all at once
    EXPECT_EQ(GetActivationRecordCount(pm), 0u);

    const std::vector<AwakeCall> calls = g_Awake.Snapshot();
    ASSERT_EQ(calls.size(), size_t(2 * kObjects));
    std::set<int32_t> seen;
    for (const AwakeCall& call : calls)
    {
        EXPECT_TRUE(call.mainThread);
        EXPECT_TRUE(seen.insert(call.instanceID).second) << "awakened twice: " << call.instanceID;
    }
    // The batch is awakened in class order: every manager before every other object.
    bool otherSeen = false;
    // Starts at the first awake of the batch. The streamed objects before it were awakened one by
    // one as reported, so no class order holds for them.
    for (size_t i = afterFrames; i < calls.size(); ++i)
    {
        const bool isManager = Live<LoadedManager>(calls[i].instanceID) != nullptr;
        EXPECT_FALSE(isManager && otherSeen) << "manager after another object at " << i;
        otherSeen = otherSeen || !isManager;
    }
    for (int i = 1; i <= kObjects; ++i)
        ASSERT_NE(Mapped(IDOf(streamedPath, i)), nullptr) << i;
}

// A read stopped inside a transfer holds no table lock: look-ups and file opens on this thread go
// through, and the record being read is left alone by extraction. An unload of the file waits for it.
TEST_F(LoadingTest, AReadStoppedInsideATransferLeavesTheTableLocksFree)
{
    constexpr int32_t kGated = 4242;
    const std::string other = WriteFile("other", {{5, 55}});
    const std::string third = WriteFile("third", {{7, 77}});
    const std::string path = WriteFile("gated", {{1, 11, 0, 3}, {2, kGated, 1, 5}, {3, 33}}, {other});
    PersistentManager& pm = Manager();
    TransferGate gate;
    gate.value = kGated;
    // Set before the loading thread starts. Object 2 holds the gated value, so the read stops with
    // object 1 done and object 3 still to come.
    g_Gate = &gate;
    ReleaseWaitSignal releaseWait;
    g_ReleaseWait = &releaseWait;
    SetReleaseWaitsForReadHookForTests(&SignalReleaseWaits);
    std::thread unloader;
    int32_t result = -1;
    std::thread loader(
        [&]
        {
            LoadProgress progress;
            result = LoadFileCompletelyThreaded(pm, path.c_str(), nullptr, nullptr, -1, LoadFileFlags::kNone,
                                                progress, PersistentLockFlags::kLockNone);
        });
    gate.entered.wait();
    const bool mainFree = pm.GetMainMutex().TryLock();
    if (mainFree)
        pm.GetMainMutex().Unlock();
    const bool integrationFree = pm.TryLockIntegrationMutex();
    if (integrationFree)
        pm.UnlockIntegrationMutex();
    EXPECT_TRUE(mainFree);
    EXPECT_TRUE(integrationFree);
    // If a lock were held, the calls below would wait for a read that is itself waiting for this
    // thread. Skipping them lets the test fail instead of hang.
    if (mainFree && integrationFree)
    {
        const int32_t gatedID = IDOf(path, 2);
        GlobalIdentifier global;
        EXPECT_TRUE(pm.InstanceIDToGlobalIdentifier(gatedID, global));
        EXPECT_EQ(global.pathID, 2);
        EXPECT_TRUE(pm.IsPersistentObjectAvailable(IDOf(path, 3)));
        EXPECT_EQ(Mapped(gatedID), nullptr);
        // The object exists but its read has not ended, so it is not offered as completed.
        EXPECT_EQ(FindCompletedActivationObject(pm, gatedID), nullptr);
        // A file not open yet opens while the read waits.
        EXPECT_NE(pm.GetSerializedFileForPath(third.c_str()), nullptr);
        // The record being read stays where it is.
        AwakeFromLoadQueue queue(kMemTempAlloc);
        // Extraction has to pass over this record; handing it out would give the queue an object
        // that another thread is still filling.
        ExtractActivationObjects(pm, &gatedID, 1, queue, PersistentLockFlags::kLockNone);
        EXPECT_EQ(queue.GetItemCount(), 0u);
        // Unloading the file under the read (from another thread) waits for the read to end.
        unloader =
            std::thread([&] { pm.UnloadStreamByPath(path.c_str(), StreamUnloadMode::kKeepExcludedPathIDs); });
        // Holds until the unload has reached the point where it waits. It runs on its own thread
        // because this one must stay free to open the gate.
        EXPECT_TRUE(releaseWait.Wait());
    }
    // Placed outside the block above, so the loader can finish even if a check failed.
    gate.release.count_down();
    loader.join();
    // The unloading thread was started only if both locks were free.
    if (unloader.joinable())
        unloader.join();
    // The hook refers to the local signal through a global, so both are reset after the last
    // thread that could use them has been joined.
    SetReleaseWaitsForReadHookForTests(nullptr);
    g_ReleaseWait = nullptr;
    g_Gate = nullptr;
    EXPECT_EQ(result, 0);

    IntegrateAllThreadedObjects(pm);
    LoadedThing* first = Live<LoadedThing>(IDOf(path, 1));
    LoadedThing* gated = Live<LoadedThing>(IDOf(path, 2));
    LoadedThing* last = Live<LoadedThing>(IDOf(path, 3));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(gated, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(first->m_Ref.GetInstanceID(), last->GetInstanceID());
    EXPECT_EQ(gated->m_Ref.GetInstanceID(), IDOf(other, 5));
    // Object 3 was read after the gate opened, with an unload of its file waiting, and still has
    // its value.
    EXPECT_EQ(last->m_Value, 33);
    EXPECT_EQ(GetActivationRecordCount(pm), 0u);
}
} // namespace

namespace
{
TEST(AssetReferenceStorageStatic, ExistsWithTheRuntimeStaticsAndCountsHandles)
{
    InitializeRuntimeStatics();
    AssetReferenceStorage* storage = GetAssetReferenceStorage();
    ASSERT_NE(storage, nullptr);
    {
        AssetReference first(77);
        // Copying a handle adds a reference of its own. Both end with the scope, which takes the
        // count from 2 back to 0.
        AssetReference second(first);
        EXPECT_EQ(storage->GetReferenceCount(77), 2);
    }
    EXPECT_EQ(storage->GetReferenceCount(77), 0);
    ReleaseRuntimeStatics();
}
} // namespace

namespace
{
// Releases every unused file once, at the point where a look-up has opened one and not yet locked it.
int g_UnloadsOnOpen = 0;
void UnloadUnusedFilesOnOpen(PersistentManager& manager, int32_t)
{
    if (g_UnloadsOnOpen == 0)
        return;
    // Counted down before the unload, so a file opened while it runs does not start another one.
    --g_UnloadsOnOpen;
    manager.UnloadUnusedStreams();
}

TEST_F(LoadingTest, AnObjectAwaitingIntegrationStaysAvailableWhenItsFileIsUnloaded)
{
    // A threaded load leaves both objects awaiting integration; the unload of unused files (the next
    // operation on the loading thread) releases their file while the main thread integrates them one
    // by one, the first asking whether the second is available, as a game object asks about its
    // components.
    const std::string path = WriteFile("file", {{1, 10, 0, 2}, {2, 20}});
    PersistentManager& pm = Manager();
    const int32_t first = IDOf(path, 1);
    const int32_t second = IDOf(path, 2);
    const int32_t ids[] = {first, second};
    LoadProgress progress;
    LoadObjectsThreaded(pm, ids, 2, progress, true);
    ASSERT_EQ(GetActivationRecordCount(pm), 2u);

    g_CheckReferenceOnAwake = true;
    g_UnloadsOnOpen = 1;
    SetStreamOpenedHookForTests(&UnloadUnusedFilesOnOpen);
    // IntegrateThreadedObject gives the mutex back, so it has to be taken again before each
    // object.
    ASSERT_TRUE(pm.TryLockIntegrationMutex());
    IntegrateThreadedObject(pm, first);
    SetStreamOpenedHookForTests(nullptr);
    // A count of 0 shows that the hook ran, so the look-up really did open the file and lose it
    // again. Without this check the test could pass without meeting the case.
    EXPECT_EQ(g_UnloadsOnOpen, 0) << "the file was released inside the look-up";
    // One entry, from the first object; the second has no reference and records nothing.
    ASSERT_EQ(g_ReferenceAvailableOnAwake.size(), 1u);
    // The answer has to be yes even though the file was released during the look-up and the second
    // object is not in the map yet.
    EXPECT_TRUE(g_ReferenceAvailableOnAwake[0]) << "the second object is loaded and still in its file";

    ASSERT_TRUE(pm.TryLockIntegrationMutex());
    IntegrateThreadedObject(pm, second);
    LoadedThing* one = Live<LoadedThing>(first);
    LoadedThing* two = Live<LoadedThing>(second);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->m_Ref.GetInstanceID(), second);
    EXPECT_EQ(two->m_Value, 20);
    EXPECT_EQ(GetActivationRecordCount(pm), 0u);
}
} // namespace

namespace
{
TEST_F(LoadingTest, AnUnloadOfUnusedFilesWaitsForAReadInProgressOnAnotherThread)
{
    // The loading thread reads a file whose objects refer into another file; the unload of unused
    // files comes from another thread while the read is stopped after its first object. The objects
    // read after it must still resolve their references through the file's maps.
    constexpr int32_t kGated = 4343;
    const std::string other = WriteFile("other", {{5, 55}});
    // The gated object is the first one, so objects 2 and 3 are read after the unload has been
    // requested. Object 2 needs the list of external files, and object 3 refers back into its own
    // file.
    const std::string path = WriteFile("main", {{1, kGated, 1, 5}, {2, 22, 1, 5}, {3, 33, 0, 1}}, {other});
    PersistentManager& pm = Manager();
    TransferGate gate;
    gate.value = kGated;
    g_Gate = &gate;
    ReleaseWaitSignal releaseWait;
    g_ReleaseWait = &releaseWait;
    SetReleaseWaitsForReadHookForTests(&SignalReleaseWaits);
    int32_t result = -1;
    std::thread loader(
        [&]
        {
            LoadProgress progress;
            result = LoadFileCompletelyThreaded(pm, path.c_str(), nullptr, nullptr, -1, LoadFileFlags::kNone,
                                                progress, PersistentLockFlags::kLockNone);
        });
    gate.entered.wait();
    size_t unloaded = 0;
    std::thread unloader([&] { unloaded = pm.UnloadUnusedStreams(); });
    const bool waited = releaseWait.Wait();
    // Opened whether or not the unload was seen waiting, so both threads end and the outcome is
    // checked after the joins.
    gate.release.count_down();
    loader.join();
    unloader.join();
    SetReleaseWaitsForReadHookForTests(nullptr);
    g_ReleaseWait = nullptr;
    g_Gate = nullptr;
    // Checked only now, because a failure before the joins must not leave the threads running.
    EXPECT_TRUE(waited) << "the unload went ahead under the read";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(unloaded, 2u) << "the read file and the one its references produced from, once the read ended";

    IntegrateAllThreadedObjects(pm);
    // The ID for a path and path ID outlives the unloading of the file, so it can still be
    // compared with the references that were resolved during the read.
    const int32_t target = IDOf(other, 5);
    for (int64_t pathID : {1, 2})
    {
        LoadedThing* thing = Live<LoadedThing>(IDOf(path, pathID));
        ASSERT_NE(thing, nullptr) << pathID;
        EXPECT_EQ(thing->m_Ref.GetInstanceID(), target) << pathID;
    }
    LoadedThing* last = Live<LoadedThing>(IDOf(path, 3));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_Ref.GetInstanceID(), IDOf(path, 1));
}
} // namespace
