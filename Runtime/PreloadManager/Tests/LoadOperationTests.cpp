/*
 * Checks load operations end to end: small serialized files are written to a temporary directory,
 * operations on them are queued, the loading thread reads them, and the main thread integrates
 * them through UpdatePreloading or one of the manager's waits. The fixtures build on each other,
 * from ID look-ups to a written scene to a recorder for the scene manager's calls. Upload look-ups
 * and scene services are plain function pointers, so they reach the test's data through globals,
 * which must be set before an operation uses them. Most checks compare the state before and after
 * one update, so the number of updates matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/Graphics/TextureAsyncUpload.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/LoadOperation.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/UnloadUnusedAssetsOperation.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Tests/LogCapture.h"
#include "Tests/Scene/PreloadTestSupport.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// ---- The integration queues ----

TEST(IntegrationQueue, RecordsComeOutInOrderAcrossGrowingBlocks)
{
    IntegrationQueue<IntegrationObjectRecord> queue;
    IntegrationObjectRecord record;
    // An empty queue answers Peek with false, which is how a consumer tells that it has caught up.
    EXPECT_FALSE(queue.Peek(record));
    EXPECT_TRUE(queue.IsEmpty());
    // 1,024 + 2,048 + 4,096 records fill three blocks; one more needs a fourth.
    const int32_t count = 1024 + 2048 + 4096 + 1;
    // The count is 7,169, so the last record lands alone in the fourth block and the reads below
    // must cross three block boundaries.
    for (int32_t i = 1; i <= count; ++i)
        ASSERT_TRUE(queue.Push(IntegrationObjectRecord{i}));
    // Produced and consumed are running totals: popping does not lower the first, and the second
    // reaches the same 7,169 once the queue is drained.
    EXPECT_EQ(queue.GetProduced(), size_t(count));
    for (int32_t i = 1; i <= count; ++i)
    {
        ASSERT_TRUE(queue.Peek(record));
        ASSERT_EQ(record.instanceID, i);
        ASSERT_TRUE(queue.Peek(record)); // peeking does not take it
        ASSERT_EQ(record.instanceID, i);
        queue.Pop();
    }
    EXPECT_FALSE(queue.Peek(record));
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetConsumed(), size_t(count));
    // Interleaved use after the consumer caught up.
    ASSERT_TRUE(queue.Push(IntegrationObjectRecord{77}));
    // A drained queue must go on from where it stopped: the new record is the next one seen, not a
    // leftover of the first 7,169.
    ASSERT_TRUE(queue.Peek(record));
    EXPECT_EQ(record.instanceID, 77);
}

TEST(IntegrationQueue, OneProducerThreadAndOneConsumerSeeEveryRecordOnceInOrder)
{
    IntegrationQueue<IntegrationObjectRecord> queue;
    // Many times the 1,024 records of the first block, so new blocks can be added while the other
    // thread is reading.
    const int32_t count = 20000;
    std::thread producer(
        [&]
        {
            for (int32_t i = 1; i <= count; ++i)
                queue.Push(IntegrationObjectRecord{i});
        });
    int32_t expected = 1;
    IntegrationObjectRecord record;
    // The queue does not block its consumer. A failed Peek means only that the producer is behind,
    // so the loop yields and tries again. Comparing with a running number catches a lost, repeated
    // or reordered record at once.
    while (expected <= count)
    {
        if (!queue.Peek(record))
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(record.instanceID, expected);
        queue.Pop();
        ++expected;
    }
    // The producer uses the queue by reference, so it has to end before the queue goes out of
    // scope.
    producer.join();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetConsumed(), size_t(count));
}

// Adds to the preload fixture the look-ups needed to name an object before and after it is loaded.
// Objects of asset files are found by path and path ID; objects of a scene file are found by their
// place in the operation's own ID range.
class LoadOperationTest : public PreloadFixture
{
protected:
    int32_t IDOf(const std::string& path, int64_t pathID)
    {
        // The ID can be had before the object is loaded, so a test takes it first and then uses
        // Mapped to show that the object appears only at integration.
        return GetPersistentManager().GetInstanceIDFromPathAndPathID(path.c_str(), pathID);
    }
    static Object* Mapped(int32_t instanceID) { return InstanceIDMapFind(instanceID); }
    // A scene file's objects take one preallocated range of instance IDs, first + 2 x path ID, and
    // are not entered in the remapper: path ID 1's is the lowest ID the operation queued for awake.
    static int32_t FirstSceneObjectID(const LoadSceneOperation& operation)
    {
        // Zero means nothing was found yet, and it is also the result for an empty queue, so
        // callers check for it. The answer is path ID 1's object only if that object waits in the
        // awake queue, as the probes at path ID 1 do here. Callers ask between loading and
        // activation.
        int32_t lowest = 0;
        for (size_t list = 0; list < kAwakeQueueListCount; ++list)
        {
            for (const AwakeQueueItem& item : operation.GetAwakeQueue().GetList(list))
                lowest = lowest == 0 ? item.instanceID : std::min(lowest, item.instanceID);
        }
        return lowest;
    }
    static int32_t SceneObjectID(int32_t firstID, int64_t pathID)
    {
        // firstID is already path ID 1's, hence the minus one: with a firstID of 1000, path ID 2
        // gives 1002 and path ID 3 gives 1004.
        return int32_t(firstID + 2 * (pathID - 1));
    }
    static size_t LiveProbeCount()
    {
        // Counts every live probe, including those a test made itself or left from an earlier row,
        // so callers compare against a count taken beforehand.
        dynamic_array<Object*> live(kMemTempAlloc);
        FindAllObjectsOfType(PreloadProbe::GetClassRuntimeType(), live, ObjectSortMode::kUnsorted);
        return live.size();
    }
    template <class T>
    T* Own(T* operation)
    {
        // The fixture's list keeps the pointer. A test that drops this reference itself must also
        // take the entry off the list, as the tests calling m_Owned.pop_back() do, or a dangling
        // pointer stays behind.
        m_Owned.push_back(operation);
        return operation;
    }
    static size_t AwakeCount(const std::vector<ProbeAwake>& awakes, int32_t id)
    {
        return size_t(std::count_if(awakes.begin(), awakes.end(),
                                    [id](const ProbeAwake& a) { return a.instanceID == id; }));
    }

    TemporaryDirectory dir{"loadops"};
};

// ---- The loaded-object rule ----

const std::atomic<uint64_t>* g_UploadRecord = nullptr;
// The value the record had when the upload was queued. While the record still holds it, the upload
// counts as pending.
uint64_t g_UploadValue = 0;
// Replaces the graphics layer's look-up with one that reports the same global record for every
// texture. It is passed as a plain function pointer, so the record and value come from globals.
// For other objects it returns false and leaves both outputs alone.
bool PendingUpload(Object& object, const std::atomic<uint64_t>*& record, uint64_t& value)
{
    if (!object.Is<Texture2D>())
        return false;
    record = g_UploadRecord;
    value = g_UploadValue;
    return true;
}

// Feeds objects straight to the queueing rule, with no file or thread involved, first without any
// upload and then with one that is pending.
TEST_F(LoadOperationTest, LoadedObjectRuleQueuesAssetsAndPendingUploads)
{
    Object* texture = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemDefault,
                                            kCreateObjectDefault);
    Object* mesh =
        ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault);
    Object* probe = ProduceObjectFromType(nullptr, PreloadProbe::GetClassRuntimeType(), 0, kMemDefault,
                                          kCreateObjectDefault);
    {
        PreloadIntegrationQueues queues;
        queues.ResolveClasses();
        // The probe goes in between the two assets. Two records come out, texture then mesh, which
        // shows both that the probe was passed over and that the assets kept their order.
        for (Object* object : {texture, probe, mesh})
            QueueLoadedObjectForIntegration(object, &queues);
        // A texture with no upload command counts as an ordinary asset.
        EXPECT_TRUE(queues.uploads.IsEmpty());
        EXPECT_EQ(queues.objects.GetProduced(), 2u);
        IntegrationObjectRecord record;
        ASSERT_TRUE(queues.objects.Peek(record));
        EXPECT_EQ(record.instanceID, texture->GetInstanceID());
        queues.objects.Pop();
        ASSERT_TRUE(queues.objects.Peek(record));
        EXPECT_EQ(record.instanceID, mesh->GetInstanceID());
    }

    std::atomic<uint64_t> upload{5};
    g_UploadRecord = &upload;
    g_UploadValue = 5;
    SetAsyncUploadRecordFunction(&PendingUpload);
    PreloadIntegrationQueues queues;
    queues.ResolveClasses();
    QueueLoadedObjectForIntegration(texture, &queues);
    // The look-up is needed only while queueing, because the queued record carries the pointer and
    // the value itself. The regular look-up goes back at once so that later tests do not get this
    // one.
    SetAsyncUploadRecordFunction(&GetTextureAsyncUploadRecord);
    EXPECT_EQ(queues.uploads.GetProduced(), 1u);
    EXPECT_TRUE(queues.objects.IsEmpty());
    // The device has not taken the upload yet: integration waits, whatever the budget.
    EXPECT_FALSE(IntegrateQueuedObjects(queues, 1000));
    EXPECT_EQ(queues.uploads.GetConsumed(), 0u);
    // Integration compares the record with the value noted at queueing: 5 against 5 means wait, 6
    // against 5 means the device has moved on.
    upload.store(6);
    EXPECT_TRUE(IntegrateQueuedObjects(queues, 1000));
    EXPECT_EQ(queues.uploads.GetConsumed(), 1u);
}

// The graphics layer's records, installed with the preload manager: a texture with a command in
// flight waits for its version to change; one without a command, or one whose command has finished,
// is integrated with the other assets.
TEST_F(LoadOperationTest, TexturesWaitForTheirOwnUploadCommands)
{
    auto* waiting = static_cast<Texture2D*>(ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(),
                                                                  0, kMemDefault, kCreateObjectDefault));
    auto* finished = static_cast<Texture2D*>(ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(),
                                                                   0, kMemDefault, kCreateObjectDefault));
    auto* plain = static_cast<Texture2D*>(ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0,
                                                                kMemDefault, kCreateObjectDefault));
    // A handle pairs a command with the version it had when issued. The first command is still at
    // 3, the version in its handle, so it is pending. The second has gone from 7 to 8, so it is
    // finished.
    AsyncUploadCommand inFlight, done;
    inFlight.version.store(3);
    done.version.store(8);
    waiting->SetUploadHandle(&inFlight, 3);
    finished->SetUploadHandle(&done, 7);

    PreloadIntegrationQueues queues;
    queues.ResolveClasses();
    for (Texture2D* texture : {waiting, finished, plain})
        QueueLoadedObjectForIntegration(texture, &queues);
    // A texture with a finished command still goes through the upload queue. Its record already
    // differs from the noted value, so it passes as soon as it reaches the front.
    EXPECT_EQ(queues.uploads.GetProduced(), 2u) << "both textures with a command";
    EXPECT_EQ(queues.objects.GetProduced(), 1u);
    IntegrationUploadRecord record;
    ASSERT_TRUE(queues.uploads.Peek(record));
    EXPECT_EQ(record.uploadRecord, &inFlight.version);
    EXPECT_EQ(record.valueWhenQueued, 3u);
    EXPECT_EQ(record.instanceID, waiting->GetInstanceID());
    EXPECT_FALSE(IntegrateQueuedObjects(queues, 1000)) << "the first upload is still on its way";
    // The upload queue is taken strictly from the front: the finished texture could go, but it
    // stands behind the waiting one, so nothing is consumed.
    EXPECT_EQ(queues.uploads.GetConsumed(), 0u);
    inFlight.version.store(4);
    EXPECT_TRUE(IntegrateQueuedObjects(queues, 1000));
    EXPECT_EQ(queues.uploads.GetConsumed(), 2u);
    const std::atomic<uint64_t>* none = nullptr;
    uint64_t value = 0;
    Object* mesh =
        ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault);
    // The result separates two cases: false means the object is not a texture, while true with a
    // null record means a texture that has no upload to wait for.
    EXPECT_FALSE(GetTextureAsyncUploadRecord(*mesh, none, value)) << "not a texture";
    EXPECT_TRUE(GetTextureAsyncUploadRecord(*plain, none, value));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(value, 0u);
    // The commands are locals of this test, so the textures let go of them before they go out of
    // scope.
    waiting->SetUploadHandle(nullptr, 0);
    finished->SetUploadHandle(nullptr, 0);
}

// ---- LoadOperation ----

TEST_F(LoadOperationTest, ObjectsAreReadOnTheLoadingThreadAndIntegratedOnTheMainThread)
{
    // Probe 1 has the value 11 and refers to path ID 2 of the same file, probe 2 has the value 22,
    // and the texture takes path ID 3.
    const std::string path =
        FileBuilder().Probe(1, 11, 0, 2).Probe(2, 22).Texture(3, "tex").Write(dir, "objects");
    const int32_t ids[] = {IDOf(path, 1), IDOf(path, 2), IDOf(path, 3)};
    LoadOperation* operation = Own(CreateLoadOperation(ids, 3));
    StartLoadingThread();
    WaitUntilLoaded(*operation);
    // A plain load reports full progress once its loading step ends, before any integration. A
    // scene load stops at an upper bound instead, since activation is still to come.
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    // There is one entry per probe read, and false means the read was not on the main thread.
    EXPECT_EQ(GetProbeLog().Reads(), (std::vector<bool>{false, false}));
    for (int32_t id : ids)
        EXPECT_EQ(Mapped(id), nullptr) << id;

    // One update is enough here: it integrates the three objects and completes the operation in
    // the same pass, unlike a scene load, which takes two.
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    for (int32_t id : ids)
        ASSERT_NE(Mapped(id), nullptr) << id;
    EXPECT_EQ(static_cast<PreloadProbe*>(Mapped(ids[0]))->m_Value, 11);
    // The reference was stored as a path ID and must come back as the instance ID of the second
    // probe.
    EXPECT_EQ(static_cast<PreloadProbe*>(Mapped(ids[0]))->m_Ref.GetInstanceID(), ids[1]);
    EXPECT_STREQ(Mapped(ids[2])->GetName(), "tex");
    const std::vector<ProbeAwake> awakes = GetProbeLog().Awakes();
    // Only the two probes write to the log, so the texture adds no entry.
    EXPECT_EQ(awakes.size(), 2u);
    for (const ProbeAwake& awake : awakes)
    {
        EXPECT_EQ(awake.mode, kAwakeAfterLoading);
        EXPECT_TRUE(awake.mainThread);
    }
    // Integration has to use up every activation record of the loaded objects; one left behind
    // would mean an object that was read but never taken over.
    EXPECT_EQ(GetActivationRecordCount(GetPersistentManager()), 0u);
}

TEST_F(LoadOperationTest, ZeroBudgetIntegratesNothingAndTheNextUpdateFinishes)
{
    const std::string path = FileBuilder().Texture(1, "a").MeshAsset(2, "b").Write(dir, "assets");
    const int32_t ids[] = {IDOf(path, 1), IDOf(path, 2)};
    LoadOperation* operation = Own(CreateLoadOperation(ids, 2));
    StartLoadingThread();
    WaitUntilLoaded(*operation);
    // Called directly, without the manager, so the budget can be exactly zero. The operation
    // reports that it is unfinished and keeps its objects for the next call.
    EXPECT_FALSE(operation->IntegrateTimeSliced(0));
    EXPECT_EQ(Mapped(ids[0]), nullptr);
    // The update's budget is wall time: the high priority's 50 ms holds two small objects however
    // loaded the machine is (the normal priority's 10 ms did not always, under a full test run).
    const ThreadPriority priority = GetPreloadManager().GetThreadPriority();
    // UpdatePreloading picks its budget from the loading thread's priority when it starts, so the
    // priority is raised before the call and put back afterwards.
    GetPreloadManager().SetThreadPriority(kHighPriority);
    GetPreloadManager().UpdatePreloading();
    GetPreloadManager().SetThreadPriority(priority);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_NE(Mapped(ids[0]), nullptr);
    EXPECT_NE(Mapped(ids[1]), nullptr);
}

TEST_F(LoadOperationTest, MissingFileCompletesWithNothingLoaded)
{
    // Nothing is written under this name, so the operation is given an ID whose file cannot be
    // opened.
    const std::string missing = dir.Path() + "/missing";
    const int32_t id = IDOf(missing, 1);
    LoadOperation* operation = Own(CreateLoadOperation(&id, 1));
    // The wait starts the loading thread itself, so no explicit start is needed. It loops until
    // both lists are empty, which means a missing file must still carry the operation through to
    // done, or the wait would not return.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(Mapped(id), nullptr);
}

// ---- LoadSceneOperation ----

struct SceneFiles
{
    std::string preloaded, shared, scene;
};

// Writes a three-file scene and queues operations on it. The objects are spread so that each way
// into memory has its own witness: the scene file, the shared assets file and the preload list.
class LoadSceneOperationTest : public LoadOperationTest
{
protected:
    // The scene's two probes (1 references 2), a texture in the scene, a mesh in the shared
    // assets, and a texture that only the shared assets' PreloadData names.
    SceneFiles WriteScene(const std::string& tag = "")
    {
        SceneFiles files;
        // Written first, because the shared assets file needs its path as an external reference.
        files.preloaded = FileBuilder().Texture(7, "preloaded").Write(dir, "preloaded" + tag);
        // The preload entry {1, 7} means path ID 7 in the first external file, which is the
        // preloaded texture. The PreloadData itself sits at path ID 1, where a scene load looks
        // for it.
        files.shared = FileBuilder()
                           .Preload(1, {{1, 7}})
                           .MeshAsset(2, "shared mesh")
                           .External(files.preloaded)
                           .Write(dir, "sharedassets0.assets" + tag);
        files.scene = FileBuilder()
                          .Probe(1, 100, 0, 2)
                          .Probe(2, 200)
                          .Texture(3, "scene tex")
                          .Write(dir, "level0" + tag);
        return files;
    }
    LoadSceneOperation* Queue(const SceneFiles& files, SceneLoadMode mode, int32_t buildIndex = 0)
    {
        // The operation returned is already queued. The tag given to WriteScene keeps file names
        // apart when one test writes several scenes.
        return Own(CreateLoadSceneOperation(files.scene.c_str(), files.shared.c_str(), buildIndex, mode));
    }
};

TEST_F(LoadSceneOperationTest, DoneOneUpdateAfterIntegrationWithTheSceneAwokenAtActivation)
{
    const SceneFiles files = WriteScene();
    LoadSceneOperation* operation = Queue(files, SceneLoadMode::kAdditive);
    StartLoadingThread();
    WaitUntilLoaded(*operation);
    // A loaded scene stays at the upper bound until it is activated; only then does its progress
    // reach 1.
    EXPECT_FLOAT_EQ(operation->GetProgress(), kLoadingProgressUpperBound);
    EXPECT_EQ(GetProbeLog().Reads(), (std::vector<bool>{false, false}));
    // Taken now, while the objects still wait in the awake queue, because the scene's IDs cannot
    // be asked for by path.
    const int32_t sceneFirst = FirstSceneObjectID(*operation);
    ASSERT_NE(sceneFirst, 0);

    PreloadManager& manager = GetPreloadManager();
    manager.UpdatePreloading();
    // Integrated, but completion is reported one update later; the scene objects wait for it.
    EXPECT_EQ(operation->GetState(), AsyncOperationState::kLoaded);
    EXPECT_NE(Mapped(IDOf(files.preloaded, 7)), nullptr);
    EXPECT_NE(Mapped(IDOf(files.shared, 2)), nullptr);
    // The scene's own texture is integrated with the assets.
    EXPECT_NE(Mapped(SceneObjectID(sceneFirst, 3)), nullptr);
    // Scene objects are not entered in the instance ID map until activation, so a look-up by ID
    // finds nothing yet although the object has been read.
    EXPECT_EQ(Mapped(sceneFirst), nullptr);
    EXPECT_TRUE(GetProbeLog().Awakes().empty());

    // The first update left the operation at the head of the integration list. This one completes
    // it, and with that the two probes are mapped and awoken.
    manager.UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    PreloadProbe* first = static_cast<PreloadProbe*>(Mapped(sceneFirst));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(Mapped(SceneObjectID(sceneFirst, 2)), nullptr);
    EXPECT_EQ(first->m_Value, 100);
    // The reference inside the scene file resolves into the scene's own ID range: path ID 2 is two
    // above the first object.
    EXPECT_EQ(first->m_Ref.GetInstanceID(), SceneObjectID(sceneFirst, 2));
    // Scene objects: not persistent, and the remapper holds nothing of them.
    EXPECT_FALSE(first->IsPersistent());
    GlobalIdentifier global;
    EXPECT_FALSE(GetPersistentManager().InstanceIDToGlobalIdentifier(sceneFirst, global));
    const std::vector<ProbeAwake> awakes = GetProbeLog().Awakes();
    ASSERT_EQ(awakes.size(), 2u);
    for (const ProbeAwake& awake : awakes)
    {
        EXPECT_EQ(awake.mode, kAwakeAfterLoading);
        EXPECT_TRUE(awake.mainThread);
    }
    EXPECT_EQ(GetActivationRecordCount(GetPersistentManager()), 0u);
}

// The asset-bundle module, when present, is asked to add to the preload list what the shared
// assets' PreloadData needs from the bundles it names, with the operation's load mode; an explicit
// data layout is not asked. What the module adds is loaded with the preload assets.
class RecordingBundles : public IAssetBundle
{
public:
    bool GetScenePaths(const char*, core::string&, core::string&, core::string&) override { return false; }
    void CollectDependencies(const PreloadData* object, dynamic_array<int32_t>& instanceIDs,
                             int32_t mode) override
    {
        ++calls;
        // Copied before anything is added, so it shows just what the PreloadData listed.
        asked.assign(instanceIDs.begin(), instanceIDs.end());
        names.clear();
        // The names are copied rather than the pointer kept, since the PreloadData belongs to the
        // load and need not outlive this call.
        if (object != nullptr)
            for (const core::string& name : object->m_Dependencies)
                names.emplace_back(name.c_str());
        this->mode = mode;
        // Zero adds nothing. Any other ID joins the list that the operation goes on to load.
        if (add != 0)
            instanceIDs.push_back(add);
    }
    int calls = 0;
    std::vector<int32_t> asked;
    std::vector<std::string> names;
    // Starts at -1, which is not the number of a load mode used here, so a call that never came
    // cannot look like one with mode 0.
    int32_t mode = -1;
    int32_t add = 0;
};

TEST_F(LoadSceneOperationTest, ThePreloadListGoesThroughTheBundleModuleUnlessItsLayoutIsExplicit)
{
    struct Unset
    {
        // A failed ASSERT returns from the test body early. The destructor then still clears the
        // global pointer, which would otherwise keep pointing at a local object.
        ~Unset() { SetIAssetBundle(nullptr); }
    } unset;
    // Runs the same scene twice, differing only in the explicit layout flag. The tag gives each
    // pass its own files, so nothing loaded in the first pass can answer for the second.
    for (const bool explicitLayout : {false, true})
    {
        const std::string tag = explicitLayout ? "-explicit" : "-plain";
        // No external list mentions this file, so its texture can be loaded only if the module
        // adds its ID.
        const std::string extra = FileBuilder().Texture(9, "from a bundle").Write(dir, "bundled" + tag);
        const std::string preloaded = FileBuilder().Texture(7, "preloaded").Write(dir, "preloaded" + tag);
        const std::string shared = FileBuilder()
                                       .Preload(1, {{1, 7}}, {"textures", "ui"}, explicitLayout)
                                       .External(preloaded)
                                       .Write(dir, "sharedassets0.assets" + tag);
        const std::string scene = FileBuilder().Probe(1, 100).Write(dir, "level0" + tag);
        RecordingBundles bundles;
        bundles.add = IDOf(extra, 9);
        ASSERT_NE(bundles.add, 0);
        SetIAssetBundle(&bundles);
        LoadSceneOperation* operation = Own(
            CreateLoadSceneOperation(scene.c_str(), shared.c_str(), 0, SceneLoadMode::kAdditive));
        StartLoadingThread();
        WaitUntilLoaded(*operation);
        // The module is asked during the loading step, so it can be removed before the main thread
        // integrates anything.
        SetIAssetBundle(nullptr);
        GetPreloadManager().UpdatePreloading();
        EXPECT_NE(Mapped(IDOf(preloaded, 7)), nullptr) << tag;
        if (explicitLayout)
        {
            // With an explicit layout the listed texture is still loaded, as checked above, but
            // the module is not called and its extra texture stays out of memory.
            EXPECT_EQ(bundles.calls, 0);
            EXPECT_EQ(Mapped(bundles.add), nullptr);
            continue;
        }
        EXPECT_EQ(bundles.calls, 1);
        // The module sees the preload list already turned into instance IDs: the entry {1, 7} has
        // become the ID of the preloaded texture.
        EXPECT_EQ(bundles.asked, std::vector<int32_t>{IDOf(preloaded, 7)});
        EXPECT_EQ(bundles.names, (std::vector<std::string>{"textures", "ui"}));
        EXPECT_EQ(bundles.mode, static_cast<int32_t>(SceneLoadMode::kAdditive));
        // The ID the module added was loaded with the preload assets.
        EXPECT_NE(Mapped(bundles.add), nullptr);
    }
}

TEST_F(LoadSceneOperationTest, DisallowedActivationHoldsTheSceneUntilItIsAllowed)
{
    const SceneFiles files = WriteScene();
    LoadSceneOperation* operation = Queue(files, SceneLoadMode::kAdditive);
    // Has to be set before the first update, since an update is what activates a scene.
    operation->SetAllowSceneActivation(false);
    StartLoadingThread();
    WaitUntilLoaded(*operation);
    const int32_t sceneFirst = FirstSceneObjectID(*operation);
    ASSERT_NE(sceneFirst, 0);
    PreloadManager& manager = GetPreloadManager();
    // Two updates would finish a scene that is allowed to activate, so four without a change show
    // that the flag is what holds it.
    for (int update = 0; update < 4; ++update)
    {
        manager.UpdatePreloading();
        EXPECT_EQ(operation->GetState(), AsyncOperationState::kLoaded);
    }
    EXPECT_EQ(Mapped(sceneFirst), nullptr);
    operation->SetAllowSceneActivation(true);
    // The assets were integrated while the scene was held, so a single update is left to do once
    // activation is allowed.
    manager.UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_NE(Mapped(sceneFirst), nullptr);
    EXPECT_EQ(GetProbeLog().Awakes().size(), 2u);
}

// The frame-exact wait that keeps held activations: a held scene is loaded but not activated, however
// often the wait runs; once allowed, the next wait finishes it. The forcing wait activates it at once.
TEST_F(LoadSceneOperationTest, TheLoadingWaitLeavesAHeldSceneLoadedAndFinishesItOnceAllowed)
{
    const SceneFiles files = WriteScene();
    LoadSceneOperation* operation = Queue(files, SceneLoadMode::kAdditive);
    operation->SetAllowSceneActivation(false);
    PreloadManager& manager = GetPreloadManager();
    // The loading thread is started by the first wait. Each wait returns even though the operation
    // is still listed, because the manager's loop ends when the head is loaded but not allowed to
    // activate. Otherwise this thread would wait for itself to allow it.
    for (int wait = 0; wait < 3; ++wait)
    {
        manager.WaitForAllAsyncOperationsToLoad();
        EXPECT_EQ(operation->GetState(), AsyncOperationState::kLoaded);
    }
    const int32_t sceneFirst = FirstSceneObjectID(*operation);
    ASSERT_NE(sceneFirst, 0);
    EXPECT_EQ(Mapped(sceneFirst), nullptr);
    EXPECT_TRUE(GetProbeLog().Awakes().empty());
    operation->SetAllowSceneActivation(true);
    manager.WaitForAllAsyncOperationsToLoad();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_NE(Mapped(sceneFirst), nullptr);
    EXPECT_EQ(GetProbeLog().Awakes().size(), 2u);

    // The same files are loaded a second time, again with activation held. The complete wait
    // passes the flag that forces activation, so the operation's own setting does not stop it.
    LoadSceneOperation* forced = Queue(files, SceneLoadMode::kAdditive);
    forced->SetAllowSceneActivation(false);
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(forced->IsDone());
}

// The scene file's read holds no table lock: stopped inside a scene object's transfer, main-thread
// look-ups go through, a file not open yet is opened for them, and the scene then loads as usual.
TEST_F(LoadSceneOperationTest, ASceneReadStoppedInsideATransferLeavesTheMainLockFree)
{
    const SceneFiles files = WriteScene();
    const std::string other = FileBuilder().Probe(5, 500).Write(dir, "other");
    ProbeReadGate gate;
    // The gate picks its probe by value, so the loading thread stops in the middle of the scene
    // file, after the first probe.
    gate.value = 200; // the scene's second probe
    g_ProbeReadGate = &gate;
    LoadSceneOperation* operation = Queue(files, SceneLoadMode::kAdditive);
    StartLoadingThread();
    // Returns once the loading thread is inside the transfer. From here until the release below,
    // that thread is known to be standing still in the read.
    gate.entered.wait();
    PersistentManager& pm = GetPersistentManager();
    // A try, not a plain lock: if the read did hold the mutex, locking would never return, because
    // the loading thread goes on only after this thread releases the gate.
    const bool mainFree = pm.GetMainMutex().TryLock();
    if (mainFree)
        pm.GetMainMutex().Unlock();
    EXPECT_TRUE(mainFree);
    if (mainFree)
    {
        GlobalIdentifier global;
        // These IDs come from the path and path ID, so the persistent manager can resolve them.
        // They are not the IDs the scene's objects get in their preallocated range.
        EXPECT_TRUE(pm.InstanceIDToGlobalIdentifier(IDOf(files.scene, 2), global));
        EXPECT_EQ(global.pathID, 2);
        EXPECT_EQ(pm.GetSerializedClassOfInstanceID(IDOf(files.scene, 1)),
                  PreloadProbe::GetClassRuntimeType());
        // The file behind this ID has no part in the scene load, so these look-ups have to open it
        // while the scene's read stands still.
        const int32_t otherID = IDOf(other, 5);
        dynamic_array<const RuntimeTypeRecord*> types(kMemTempAlloc);
        dynamic_array<GlobalIdentifier> identifiers(kMemTempAlloc);
        pm.GetSerializedClassesOfInstanceIDs(&otherID, 1, types, identifiers);
        ASSERT_EQ(types.size(), 1u);
        EXPECT_EQ(types[0], PreloadProbe::GetClassRuntimeType());
        EXPECT_EQ(identifiers[0].pathID, 5);
        EXPECT_TRUE(pm.IsPersistentObjectAvailable(otherID));
    }
    gate.release.count_down();
    WaitUntilLoaded(*operation);
    // Cleared only after the loading step has ended, when the loading thread no longer needs the
    // gate, which is a local of this test.
    g_ProbeReadGate = nullptr;
    const int32_t sceneFirst = FirstSceneObjectID(*operation);
    PreloadManager& manager = GetPreloadManager();
    // The first update integrates the assets and the second activates the scene, as without the
    // gate.
    manager.UpdatePreloading();
    manager.UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    const PreloadProbe* second = static_cast<PreloadProbe*>(Mapped(SceneObjectID(sceneFirst, 2)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_Value, 200);
    EXPECT_EQ(GetProbeLog().Awakes().size(), 2u);
}

// The scene manager's side, recorded.
struct SceneRecorder
{
    // One entry per service call in the order the calls came, so a single comparison checks both
    // which steps ran and their sequence.
    std::vector<std::string> events;
    // The object handed out as surviving a scene change; null hands out none.
    Object* dontDestroy = nullptr;
    bool keptDuringUnload = false;
    // Stays at -1 unless the service is called, which tells a call that did not happen from one
    // with build index 0.
    int32_t levelWasLoaded = -1;
    int32_t timingsBuildIndex = -1;
};
// The services are lambdas without captures, so this pointer is their only way to the running
// test's recorder. It must be set before any of them can be called.
SceneRecorder* g_Recorder = nullptr;

const LoadSceneServices kRecordingServices = []
{
    LoadSceneServices services;
    services.releaseScene = [](DurezScene*) { g_Recorder->events.push_back("release"); };
    services.sceneLoadStarted = [](DurezScene*) { g_Recorder->events.push_back("started"); };
    services.completeSceneLoad = [](DurezScene*, SceneLoadMode mode)
    { g_Recorder->events.push_back("complete " + std::to_string(int(mode))); };
    // Records whether the level managers were installed or kept, and how many objects were still
    // waiting in the awake queue, which shows that this step comes before the objects awake.
    services.registerSceneLevelManagers = [](DurezScene*, AwakeFromLoadQueue& queue, bool install)
    {
        g_Recorder->events.push_back(std::string("level managers ") + (install ? "installed " : "kept ") +
                                     std::to_string(queue.GetItemCount()));
    };
    services.collectDontDestroyOnLoadObjects = [](dynamic_array<Object*>& output)
    {
        if (g_Recorder->dontDestroy != nullptr)
            output.push_back(g_Recorder->dontDestroy);
    };
    services.unloadSceneObjects = []
    {
        // The flag bit is sampled inside the unload because the operation sets it just for that
        // time. Looking after the load would find it cleared again.
        g_Recorder->events.push_back("unload");
        g_Recorder->keptDuringUnload =
            g_Recorder->dontDestroy != nullptr && (g_Recorder->dontDestroy->GetHideFlags() & 4) != 0;
    };
    services.cleanupAfterSceneLoad = [] { g_Recorder->events.push_back("cleanup"); };
    services.sceneActivating = [] { g_Recorder->events.push_back("activating"); };
    services.resetInput = [] { g_Recorder->events.push_back("reset input"); };
    services.sendLevelWasLoaded = [](int32_t buildIndex) { g_Recorder->levelWasLoaded = buildIndex; };
    services.reportSceneLoadTimings = [](int32_t buildIndex, float, float, float, float, const char*)
    { g_Recorder->timingsBuildIndex = buildIndex; };
    return services;
}();

class SceneServicesTest : public LoadSceneOperationTest
{
protected:
    void SetUp() override
    {
        LoadSceneOperationTest::SetUp();
        g_Recorder = &recorder;
        InstallLoadSceneServices(&kRecordingServices);
    }
    void TearDown() override
    {
        // The recorder stays set until the base has finished, because releasing an operation that
        // has a scene record calls releaseScene, which writes through g_Recorder.
        LoadSceneOperationTest::TearDown();
        g_Recorder = nullptr;
    }
    // Releases and completions are counted apart, since an abandoned operation gives one release
    // and no completion.
    struct CallbackCounts
    {
        int releases = 0;
        int completions = 0;
    };
    // The operation keeps the address of counts, so the counts must live until its callbacks have
    // run.
    static void CountCallbacks(LoadSceneOperation& operation, CallbackCounts& counts)
    {
        operation.SetCompletionCallback(
            [](Object*, void* data) { ++static_cast<CallbackCounts*>(data)->completions; },
            [](void* data) { ++static_cast<CallbackCounts*>(data)->releases; }, &counts, 0);
    }
    SceneRecorder recorder;
};

TEST_F(SceneServicesTest, ActivationStepsFollowTheLoadMode)
{
    // Each row gives the exact call sequence for one mode. Single and first-scene loads unload the
    // old objects and install the level managers, but only a single load announces the build
    // index. An additive load keeps the managers, and a load without activation skips them
    // altogether.
    const struct
    {
        SceneLoadMode mode;
        std::vector<std::string> events;
        int32_t levelWasLoaded;
    } kRows[] = {
        {SceneLoadMode::kSingle,
         {"started", "activating", "unload", "reset input", "level managers installed 2", "cleanup",
          "complete 0"},
         5},
        {SceneLoadMode::kFirstScene,
         {"started", "activating", "unload", "reset input", "level managers installed 2", "cleanup",
          "complete 2"},
         -1},
        {SceneLoadMode::kAdditive, {"started", "level managers kept 2", "complete 1"}, -1},
        {SceneLoadMode::kWithoutActivation, {"started", "complete 4"}, -1},
    };
    for (const auto& row : kRows)
    {
        // Starts each row with an empty recorder at the same address, so g_Recorder remains valid.
        recorder = SceneRecorder();
        GetProbeLog().Clear();
        Object* kept = ProduceObjectFromType(nullptr, PreloadProbe::GetClassRuntimeType(), 0, kMemDefault,
                                             kCreateObjectDefault);
        recorder.dontDestroy = kept;
        // Taken after the kept probe is made, so the difference checked below is just the scene's
        // two probes, whatever earlier rows left alive.
        const size_t probesBefore = LiveProbeCount();
        // Each row loads its own copy of the files.
        const SceneFiles files = WriteScene(std::to_string(int(row.mode)));
        LoadSceneOperation* operation = Queue(files, row.mode, 5);
        // An opaque record as far as the operation is concerned; the table releases it.
        operation->SetScene(reinterpret_cast<DurezScene*>(&recorder));
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        ASSERT_TRUE(operation->IsDone()) << int(row.mode);
        EXPECT_EQ(recorder.events, row.events) << int(row.mode);
        EXPECT_EQ(recorder.levelWasLoaded, row.levelWasLoaded) << int(row.mode);
        // Timings are reported in every mode, unlike the level-was-loaded message.
        EXPECT_EQ(recorder.timingsBuildIndex, 5);
        const bool activates = row.mode == SceneLoadMode::kSingle || row.mode == SceneLoadMode::kFirstScene;
        // Only the two modes that unload the old scene put the flag on the kept object.
        EXPECT_EQ(recorder.keptDuringUnload, activates) << int(row.mode);
        EXPECT_EQ(kept->GetHideFlags() & 4u, 0u); // cleared again after the unload
        // Without activation the objects are entered, not awoken.
        EXPECT_EQ(LiveProbeCount() - probesBefore, 2u) << int(row.mode);
        EXPECT_EQ(GetProbeLog().Awakes().size(), row.mode == SceneLoadMode::kWithoutActivation ? 0u : 2u);
        // Cleared so that the comparison below sees only what dropping the last reference causes.
        recorder.events.clear();
        operation->Release();
        // The operation was the last one added, so this takes its entry off now that the reference
        // is gone.
        m_Owned.pop_back();
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"release"}));
        // The test created this object and no operation takes it over, so it is deleted here
        // before the next row.
        DeleteObjectInternal(kept);
    }
}

TEST_F(SceneServicesTest, StopWithAQueuedSceneRunsOnlyItsReleaseCallbackAndReadsNothing)
{
    const SceneFiles files = WriteScene();
    LoadSceneOperation* operation = Queue(files, SceneLoadMode::kSingle);
    CallbackCounts counts;
    CountCallbacks(*operation, counts);
    // The loading thread was never started, so the operation is still in the queue. The stop takes
    // it out, runs its release callback and drops the list's reference without performing it.
    StopPreloadManager();
    EXPECT_EQ(counts.releases, 1);
    EXPECT_EQ(counts.completions, 0);
    EXPECT_TRUE(GetProbeLog().Reads().empty());
    EXPECT_TRUE(recorder.events.empty());
    // The state never moved on, which confirms that the loading step did not run.
    EXPECT_EQ(operation->GetState(), AsyncOperationState::kQueued);
}

// The fault: a first scene still loading when the frames ended was integrated and activated by the
// stop, so its objects awoke (and the scene's completion steps ran) during shutdown. The stop now
// abandons it: nothing of its activation runs, and releasing it frees the objects it held.
TEST_F(SceneServicesTest, StopWithALoadedSceneAbandonsItWithoutActivation)
{
    const SceneFiles files = WriteScene();
    LoadSceneOperation* operation = Queue(files, SceneLoadMode::kFirstScene);
    // With a scene record set, the release of the operation shows up as a recorded event at the
    // end.
    operation->SetScene(reinterpret_cast<DurezScene*>(&recorder));
    CallbackCounts counts;
    CountCallbacks(*operation, counts);
    StartLoadingThread();
    WaitUntilLoaded(*operation);
    // One update integrates the assets; activation would come with the next.
    GetPreloadManager().UpdatePreloading();
    ASSERT_EQ(operation->GetState(), AsyncOperationState::kLoaded);
    // The two probes are still waiting to be awoken; the scene's texture was integrated by the
    // update and is not among them.
    ASSERT_EQ(operation->GetAwakeQueue().GetItemCount(), 2u);
    StopPreloadManager();
    EXPECT_EQ(counts.releases, 1);
    EXPECT_EQ(counts.completions, 0);
    // The stop does not mark an abandoned operation as done, so its owner can tell that it was
    // never completed.
    EXPECT_EQ(operation->GetState(), AsyncOperationState::kLoaded);
    EXPECT_TRUE(recorder.events.empty()); // not started, activated nor completed
    EXPECT_TRUE(GetProbeLog().Awakes().empty());
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    // The manager has dropped the reference its list held, so the one left belongs to the test.
    EXPECT_EQ(operation->GetRefCount(), 1);
    // The last reference frees the scene objects that were never registered (the leak check sees
    // them otherwise) and gives the scene record back.
    operation->Release();
    m_Owned.pop_back();
    // Giving back the scene record is the only service call in the whole run: no start, no
    // activation and no completion came before it.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"release"}));
    EXPECT_TRUE(GetProbeLog().Awakes().empty());
}

TEST_F(LoadSceneOperationTest, MissingSceneFileIsReportedAndTheOperationStillCompletes)
{
    SceneFiles files = WriteScene();
    // Only the scene file is missing. The shared assets and the preloaded texture are still there
    // to be read.
    files.scene = dir.Path() + "/level9";
    LogCapture capture;
    LoadSceneOperation* operation = Queue(files, SceneLoadMode::kAdditive);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(operation->IsDone());
    // The missing file is logged exactly once, and the operation still ends as done, so whatever
    // waits for it is not blocked.
    EXPECT_EQ(capture.Count("could not be opened"), 1u);
    EXPECT_TRUE(GetProbeLog().Awakes().empty());
}

TEST_F(LoadSceneOperationTest, AnOperationReleasedBeforeActivationFreesTheObjectsItHeld)
{
    const SceneFiles files = WriteScene();
    // Not queued: its loading step runs here and it is released without ever being integrated.
    LoadSceneOperation* operation = NEW_WITH_LABEL(LoadSceneOperation, kMemFile)(kMemFile);
    operation->SetScenePath(files.scene.c_str());
    operation->SetSharedAssetsPath(files.shared.c_str());
    // Runs the loading step on this thread. The probes are read into the awake queue, but with no
    // manager involved nothing will ever integrate them.
    operation->Perform();
    EXPECT_EQ(operation->GetAwakeQueue().GetItemCount(), 2u);
    const int32_t sceneFirst = FirstSceneObjectID(*operation);
    EXPECT_EQ(Mapped(sceneFirst), nullptr);
    // The scene's objects are owned by nobody else: the release frees them (the leak check of
    // every test sees it otherwise).
    operation->Release();
    EXPECT_EQ(Mapped(sceneFirst), nullptr);
    EXPECT_TRUE(GetProbeLog().Awakes().empty());
}

// ---- Load order ----

TEST_F(LoadOperationTest, SortObjectsForLoadingPutsScriptsFirstThenFileThenPosition)
{
    // The expected order puts this file ahead of the other, which needs the lower file index; its
    // IDs are therefore asked for first.
    const std::string first = FileBuilder().Probe(1, 1).Probe(2, 2).Write(dir, "first");
    const std::string second = FileBuilder().Probe(5, 5).Script(6, "script").Write(dir, "second");
    const int32_t a1 = IDOf(first, 1);
    const int32_t a2 = IDOf(first, 2);
    const int32_t b5 = IDOf(second, 5);
    const int32_t b6 = IDOf(second, 6);
    const int32_t unsorted[] = {b5, a2, b6, a1};
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.assign(unsorted, unsorted + 4);
    SortObjectsForLoading(ids, false);
    // b6 leads because it is a script, although it is last in the second file. Then come a1 and a2
    // in file order, and b5 follows because its file index is higher.
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), (std::vector<int32_t>{b6, a1, a2, b5}));
    // The sort works in place and may shorten the list, so it is filled again before the second
    // call.
    ids.assign(unsorted, unsorted + 4);
    SortObjectsForLoading(ids, true);
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), (std::vector<int32_t>{b6}));
}
} // namespace

// ---- UnloadUnusedAssetsOperation ----

namespace
{
using UnloadUnusedAssetsOperationTest = PreloadFixture;

TEST_F(UnloadUnusedAssetsOperationTest, CollectionRunsOnTheMainThreadWithTheOperationsFlags)
{
    // The texture is made at run time and nothing refers to it, so whether it survives depends on
    // the flag alone.
    const struct
    {
        bool keepRunTimeObjects;
        bool survives;
    } kRows[] = {{false, false}, {true, true}};
    for (const auto& row : kRows)
    {
        Object* texture = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject,
                                                kCreateObjectDefault);
        const int32_t id = texture->GetInstanceID();
        UnloadUnusedAssetsOperation* operation =
            CreateUnloadUnusedAssetsOperation(false, row.keepRunTimeObjects);
        m_Owned.push_back(operation);
        // This makes the loading thread wait, after the operation's loading step, until the main
        // thread has run the collection.
        EXPECT_FALSE(operation->CanLoadObjectsThreaded());
        // Nothing of its own to integrate in slices; activation requests are ignored.
        EXPECT_TRUE(operation->IntegrateTimeSliced(0));
        operation->SetAllowSceneActivation(false);
        // A collection cannot be held back: a request to disallow activation leaves the flag as it
        // was.
        EXPECT_TRUE(operation->GetAllowSceneActivation());
        EXPECT_EQ(operation->GetKeepRunTimeObjects(), row.keepRunTimeObjects);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation->IsDone());
        EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
        EXPECT_EQ(InstanceIDMapFind(id) != nullptr, row.survives) << row.keepRunTimeObjects;
        // A texture that was kept has no other owner, so the test deletes it before the next row.
        if (Object* survivor = InstanceIDMapFind(id))
            DeleteObjectInternal(survivor);
    }
}

TEST_F(UnloadUnusedAssetsOperationTest, LoadsQueuedBehindWaitForTheCollection)
{
    // The collection is queued between two recorded operations, so the events on each side show
    // what it lets through and what it holds up.
    RecordingOperation* before = MakeOperation("before");
    GetPreloadManager().AddToQueue(before);
    UnloadUnusedAssetsOperation* unload = CreateUnloadUnusedAssetsOperation(false, true);
    m_Owned.push_back(unload);
    RecordingOperation* after = MakeOperation("after");
    GetPreloadManager().AddToQueue(after);
    StartLoadingThread();
    // The collection reaches the loaded state only after the first operation has been performed,
    // as the loading thread takes operations of equal priority in queue order.
    WaitUntilLoaded(*unload);
    // The loading thread holds until the collection's main-thread step ran.
    EXPECT_EQ(after->GetState(), AsyncOperationState::kQueued);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(unload->IsDone());
    EXPECT_TRUE(after->IsDone());
    // The second load is performed only after the first operation's main-thread step. Without the
    // hold, the loading thread could have performed it right after the collection's loading step,
    // ahead of "before:main".
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"before:perform", "before:main", "after:perform", "after:main"}));
}
} // namespace
