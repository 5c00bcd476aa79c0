/*
 * Tests the two steps that load global managers, and the context table that holds them by index.
 * The loading code reaches files only through a table of service functions, so the fixture
 * installs fakes that look IDs up in a map and record what was asked for. A test first stores
 * objects in that map, then runs a loading step, then compares the context, the error text and the
 * recorded requests. The fakes are plain functions and find the current test's data through a
 * global pointer, which is set in SetUp and cleared in TearDown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameManagerServices.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/LogCapture.h"

namespace
{
// Stand-ins for the real managers: only their class names matter to the context.
#define TEST_GLOBAL_MANAGER(Name)                                                                            \
    class Name : public GlobalGameManager                                                                    \
    {                                                                                                        \
        DECLARE_OBJECT_CLASS(Name, GlobalGameManager)                                                        \
    public:                                                                                                  \
        Name(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}                  \
    };
// Each use defines a class with nothing but its constructor; the macro is undefined afterwards so
// that it stays local to this list.
TEST_GLOBAL_MANAGER(PlayerSettings)
TEST_GLOBAL_MANAGER(InputManager)
TEST_GLOBAL_MANAGER(BuildSettings)
TEST_GLOBAL_MANAGER(GraphicsSettings)
TEST_GLOBAL_MANAGER(QualitySettings)
TEST_GLOBAL_MANAGER(RuntimeInitializeOnLoadManager)
TEST_GLOBAL_MANAGER(TimeManager)
TEST_GLOBAL_MANAGER(AudioManager)
#undef TEST_GLOBAL_MANAGER

// Build settings whose read refused the stored data.
class RefusedBuildSettings : public BuildSettings
{
    DECLARE_OBJECT_CLASS(RefusedBuildSettings, BuildSettings)
public:
    RefusedBuildSettings(MemLabelId label, ObjectCreationMode mode) : BuildSettings(label, mode) {}
    // Deriving from BuildSettings lets this object stand where build settings are expected, so a
    // load that rejects it does so because of this result and not because of its class.
    bool HasLoadError() const override { return true; }
};

class RenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
public:
    RenderSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
};

class PreloadData : public EditorExtension
{
    DECLARE_OBJECT_CLASS(PreloadData, EditorExtension)
public:
    PreloadData(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // Read back by FakeCollectPreloadAssets, which hands these IDs to the loading code as they
    // are, without checking that they belong to live objects.
    std::vector<int32_t> assets;
};

IMPLEMENT_OBJECT_CLASS(PlayerSettings, 129, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(InputManager, 13, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(BuildSettings, 141, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(GraphicsSettings, 30, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(QualitySettings, 47, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(RuntimeInitializeOnLoadManager, 300, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(TimeManager, 5, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(AudioManager, 11, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(RenderSettings, 104, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(RefusedBuildSettings, 9141, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(PreloadData, 150, "", kObjectClassNone)

constexpr char kManagersPath[] = "globalgamemanagers";
constexpr char kPreloadPath[] = "globalgamemanagers.assets";

// A fake persistent manager: files are maps from local identifier to a live object's ID.
struct FakeFiles
{
    // Keyed by path and local identifier together, so identifier 1 in the managers file and
    // identifier 1 in the preload file are separate entries.
    std::map<std::pair<std::string, int64_t>, int32_t> ids;
    std::vector<int64_t> requested; // local identifiers asked for in the managers file
    std::vector<int32_t> threadedLoads;
    std::vector<std::string> completeLoads;
    // Zero lets the complete load succeed; a test sets another value to make it fail.
    int32_t completeLoadResult = 0;
};
// Shared by the fake services, which take no context argument. It points into the running fixture,
// so it has to be set before a service is called.
FakeFiles* gFiles = nullptr;

int32_t FakeGetInstanceID(const char* path, int64_t localIdentifier)
{
    // Recorded before the lookup, so a request for an object that is not there counts too. The
    // tests rely on this to see where loading stopped.
    if (std::string(path) == kManagersPath)
        gFiles->requested.push_back(localIdentifier);
    auto it = gFiles->ids.find({path, localIdentifier});
    // 0 means that no object is stored under this path and identifier.
    return it != gFiles->ids.end() ? it->second : 0;
}
bool FakeCollectPreloadAssets(Object& preload, dynamic_array<int32_t>& output)
{
    // The cast has no check of its own, so the caller must pass a real PreloadData. The IDs are
    // appended and whatever output already held stays.
    for (int32_t id : static_cast<PreloadData&>(preload).assets)
        output.push_back(id);
    return true;
}
void FakeLoadObjectsThreaded(const int32_t* ids, size_t count)
{
    // Replaces the earlier list, so only the last call can be seen; complete loads, in contrast,
    // add up.
    gFiles->threadedLoads.assign(ids, ids + count);
}
int32_t FakeLoadFileCompletely(const char* path)
{
    gFiles->completeLoads.push_back(path);
    return gFiles->completeLoadResult;
}

// The entries are matched by position, so their order has to follow the fields of
// GameManagerServices.
const GameManagerServices kFakeServices = {&FakeGetInstanceID, &FakeCollectPreloadAssets,
                                           &FakeLoadObjectsThreaded, &FakeLoadFileCompletely};

class GameManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tables come first, base classes are registered before derived ones, and types are
        // initialised once all classes are known. The expected manager types are worked out after
        // that, from the classes registered here: a manager class left out of this list has no
        // expected type.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(PlayerSettings::RegisterClass("Core"));
        ASSERT_TRUE(InputManager::RegisterClass("Core"));
        ASSERT_TRUE(BuildSettings::RegisterClass("Core"));
        ASSERT_TRUE(GraphicsSettings::RegisterClass("Core"));
        ASSERT_TRUE(QualitySettings::RegisterClass("Core"));
        ASSERT_TRUE(RuntimeInitializeOnLoadManager::RegisterClass("Core"));
        ASSERT_TRUE(TimeManager::RegisterClass("Core"));
        ASSERT_TRUE(AudioManager::RegisterClass("Core"));
        ASSERT_TRUE(RenderSettings::RegisterClass("Core"));
        ASSERT_TRUE(RefusedBuildSettings::RegisterClass("Core"));
        ASSERT_TRUE(PreloadData::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        InitializeManagerExpectedTypes();
        gFiles = &files;
        InstallGameManagerServices(&kFakeServices);
    }
    void TearDown() override
    {
        // The services go first, so nothing can call a fake once gFiles is null.
        InstallGameManagerServices(nullptr);
        gFiles = nullptr;
        // Deletes through raw pointers, so a test that destroys an object itself must take it out
        // of created first.
        for (Object* o : created)
            DeleteObjectInternal(o);
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        ClearManagerContext();
        DestroyObjectTablesAndTypeRegistry();
    }

    template <class T>
    T* Make()
    {
        Object* o = ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(), 0,
                                          kMemBaseObject, kCreateObjectDefault);
        created.push_back(o);
        return static_cast<T*>(o);
    }
    // Puts a new T into the managers file as the manager of `index`.
    template <class T>
    T* Store(int32_t index)
    {
        // The local identifier is the manager index plus one: index 0 is stored as 1 and index 10
        // as 11. Storing a second object at the same index replaces the map entry, while the first
        // object stays in created and is still deleted.
        T* o = Make<T>();
        files.ids[{kManagersPath, index + 1}] = o->GetInstanceID();
        return o;
    }
    void StoreFirstManagers()
    {
        Store<PlayerSettings>(kManagerPlayerSettings);
        Store<InputManager>(kManagerInputManager);
        Store<BuildSettings>(kManagerBuildSettings);
        Store<GraphicsSettings>(kManagerGraphicsSettings);
        Store<QualitySettings>(kManagerQualitySettings);
        Store<RuntimeInitializeOnLoadManager>(kManagerRuntimeInitializeOnLoadManager);
    }
    PreloadData* StorePreload()
    {
        PreloadData* preload = Make<PreloadData>();
        // Preload data is looked up at local identifier 1 of its own file; a second call takes the
        // place of whatever was stored there.
        files.ids[{kPreloadPath, 1}] = preload->GetInstanceID();
        return preload;
    }

    FakeFiles files;
    std::vector<Object*> created;
};

std::string FirstStepFailure(const char* className, int index)
{
    // Rebuilds the expected error text from the class name and the manager index, not the local
    // identifier: build settings are reported as #10 although they are requested as 11.
    return std::string("Failed to load ") + className + " (internal index #" + std::to_string(index) +
           ").\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform "
           "support "
           "versions.";
}

TEST_F(GameManagerTest, FirstStepLoadsTheSixManagersInOrder)
{
    StoreFirstManagers();
    // Starts with text in it to show that a successful load empties the error string.
    core::string error("stale");
    EXPECT_TRUE(LoadFirstGlobalManagers(error, kManagersPath));
    EXPECT_TRUE(error.empty());
    // Each request is the manager index plus one, so indices 0, 1, 10, 6, 11 and 16 give this
    // list. The order is that of loading, not of the indices.
    EXPECT_EQ(files.requested, (std::vector<int64_t>{1, 2, 11, 7, 12, 17}));
    for (int32_t index : {0, 1, 10, 6, 11, 16})
    {
        ASSERT_TRUE(HasManagerInContext(index)) << index;
        EXPECT_STREQ(GetManagerFromContext(index)->GetClassName(), GetManagerExpectedClassName(index));
    }
    EXPECT_FALSE(HasManagerInContext(kManagerTimeManager));
}

TEST_F(GameManagerTest, FirstStepFailsAtTheManagerThatIsMissingOrOfAnotherClass)
{
    // The load is expected to fail at the third manager, leaving the two loaded before it in the
    // context.
    StoreFirstManagers();
    // Local identifier 11 holds a time manager instead of the build settings.
    Store<TimeManager>(kManagerBuildSettings);
    core::string error;
    EXPECT_FALSE(LoadFirstGlobalManagers(error, kManagersPath));
    EXPECT_EQ(std::string(error.c_str()), FirstStepFailure("BuildSettings", 10));
    EXPECT_FALSE(HasManagerInContext(kManagerBuildSettings)); // the wrong object is not kept
    EXPECT_TRUE(HasManagerInContext(kManagerInputManager));
    EXPECT_EQ(files.requested, (std::vector<int64_t>{1, 2, 11})); // stops at the failure

    // Now the first lookup returns 0. The player settings kept from the load above must not
    // survive, so a failed load also empties a slot that was filled before.
    files.ids.erase({kManagersPath, 1});
    files.requested.clear();
    EXPECT_FALSE(LoadFirstGlobalManagers(error, kManagersPath));
    EXPECT_EQ(std::string(error.c_str()), FirstStepFailure("PlayerSettings", 0));
    EXPECT_FALSE(HasManagerInContext(kManagerPlayerSettings));
}

TEST_F(GameManagerTest, FirstStepFailsAtAManagerWhoseReadRefusedItsData)
{
    StoreFirstManagers();
    // The object is found and is of a matching class, yet the outcome is the same as for a missing
    // one: same error text, empty slot, no further requests.
    Store<RefusedBuildSettings>(kManagerBuildSettings);
    core::string error;
    EXPECT_FALSE(LoadFirstGlobalManagers(error, kManagersPath));
    EXPECT_EQ(std::string(error.c_str()), FirstStepFailure("BuildSettings", 10));
    EXPECT_FALSE(HasManagerInContext(kManagerBuildSettings));
    EXPECT_EQ(files.requested, (std::vector<int64_t>{1, 2, 11}));
}

TEST_F(GameManagerTest, FirstStepWithoutPersistentManagerFailsAtTheFirstManager)
{
    // Replaces the table from SetUp with none. Loading must then report the first manager as
    // missing instead of calling through a null table.
    InstallGameManagerServices(nullptr);
    core::string error;
    EXPECT_FALSE(LoadFirstGlobalManagers(error, kManagersPath));
    EXPECT_EQ(std::string(error.c_str()), FirstStepFailure("PlayerSettings", 0));
}

TEST_F(GameManagerTest, SecondStepLoadsMaskedRegisteredManagersThenPreloadData)
{
    StoreFirstManagers();
    TimeManager* time = Store<TimeManager>(kManagerTimeManager);
    Store<AudioManager>(kManagerAudioManager);
    // An object at the slot of a class no one registers is never asked for.
    Store<TimeManager>(kManagerNavMeshProjectSettings);
    // 4242 belongs to no object made here; it shows that the preload IDs are passed on to the
    // threaded load unchanged.
    PreloadData* preload = StorePreload();
    preload->assets = {time->GetInstanceID(), 4242};

    // One bit per manager index, all set except the audio manager's. It is stored in the file, so
    // only the mask can keep it out of the context.
    const uint32_t mask = ~(1u << kManagerAudioManager);
    core::string error("stale");
    EXPECT_TRUE(LoadRemainingGlobalManagers(error, kManagersPath, kPreloadPath, mask));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(GetManagerFromContext(kManagerTimeManager), time);
    EXPECT_FALSE(HasManagerInContext(kManagerAudioManager)); // masked out
    // These slots have no registered class. Each must be empty and never requested, even though
    // the mask allows them and one of them may have an object in the file.
    for (int32_t unregistered : {13, 15, 20, 22})
    {
        EXPECT_FALSE(HasManagerInContext(unregistered));
        EXPECT_EQ(std::count(files.requested.begin(), files.requested.end(), unregistered + 1), 0)
            << unregistered;
    }
    EXPECT_EQ(files.threadedLoads, (std::vector<int32_t>{time->GetInstanceID(), 4242}));
    EXPECT_EQ(files.completeLoads, (std::vector<std::string>{kPreloadPath}));
}

TEST_F(GameManagerTest, SecondStepReportsMissingPreloadDataAndFailedPreloadFile)
{
    core::string error;
    // Nothing is stored at all, yet the error concerns the preload data only: managers that are
    // absent do not fail this step.
    EXPECT_FALSE(LoadRemainingGlobalManagers(error, kManagersPath, kPreloadPath, ~0u));
    EXPECT_STREQ(error.c_str(), "PreloadData is missing. It should always be there.");

    // An object of another class at local identifier 1 is not preload data either.
    files.ids[{kPreloadPath, 1}] = Make<TimeManager>()->GetInstanceID();
    EXPECT_FALSE(LoadRemainingGlobalManagers(error, kManagersPath, kPreloadPath, ~0u));
    EXPECT_STREQ(error.c_str(), "PreloadData is missing. It should always be there.");
    // With the preload data missing, the step ends before it tries to load the preload file
    // completely.
    EXPECT_TRUE(files.completeLoads.empty());

    // Replaces the time manager at identifier 1, so the step gets past the preload check and
    // reaches the complete load, which now reports failure.
    StorePreload();
    files.completeLoadResult = 1;
    EXPECT_FALSE(LoadRemainingGlobalManagers(error, kManagersPath, kPreloadPath, ~0u));
    EXPECT_STREQ(error.c_str(), "PlayerInitEngineGraphics: Loading game manager assets failed");
}

TEST_F(GameManagerTest, SecondStepLeavesAManagerOfTheWrongClassOut)
{
    Store<AudioManager>(kManagerTimeManager);
    StorePreload();
    LogCapture capture;
    core::string error;
    // Only the time manager's bit is set. Unlike in the first step, a wrong class here leaves the
    // slot empty and logs a message, but the load still succeeds.
    EXPECT_TRUE(LoadRemainingGlobalManagers(error, kManagersPath, kPreloadPath, 1u << kManagerTimeManager));
    EXPECT_FALSE(HasManagerInContext(kManagerTimeManager));
    EXPECT_TRUE(capture.Contains("TimeManager (internal index #7)"));
}

TEST_F(GameManagerTest, DestroyingAManagerClearsEverySlotThatHoldsIt)
{
    RenderSettings* render = Make<RenderSettings>();
    // The same object is put into two slots, to show that destruction clears both and not just the
    // first match, while the time manager's slot is left alone.
    SetManagerInContext(kManagerRenderSettings, render);
    SetManagerInContext(kManagerLightmapSettings, render);
    TimeManager* time = Make<TimeManager>();
    SetManagerInContext(kManagerTimeManager, time);

    // Taken out of created before the deletion, because TearDown would otherwise delete the same
    // pointer again.
    created.erase(std::find(created.begin(), created.end(), render));
    DeleteObjectInternal(render);
    EXPECT_FALSE(HasManagerInContext(kManagerRenderSettings));
    EXPECT_FALSE(HasManagerInContext(kManagerLightmapSettings));
    EXPECT_EQ(GetManagerFromContext(kManagerTimeManager), time);
}

TEST_F(GameManagerTest, ExpectedTypesAndNamesFollowTheRegisteredClasses)
{
    EXPECT_EQ(GetManagerExpectedType(kManagerTimeManager), TimeManager::GetClassRuntimeType());
    EXPECT_EQ(GetManagerExpectedType(kManagerNavMeshSettings), nullptr);
    EXPECT_EQ(GetManagerExpectedType(kManagerTagManager), nullptr); // not registered in this fixture
    // A name is known even for a slot whose class is not registered in this fixture, so error
    // messages can name a manager without a type.
    EXPECT_STREQ(GetManagerExpectedClassName(kManagerAnalyticsManager), "DurezAnalyticsManager");
    // Managers are named after their class.
    EXPECT_STREQ(Make<TimeManager>()->GetName(), "TimeManager");
    EXPECT_STREQ(Make<RenderSettings>()->GetName(), "RenderSettings");
}

TEST_F(GameManagerTest, IndicesOutsideTheTableAreRefusedWithAnError)
{
    LogCapture capture;
    // One index below the table and two above it. Each pass also makes a time manager that the
    // context refuses; it stays in created and is deleted by TearDown.
    for (int32_t index : {-1, 27, 1000})
    {
        SetManagerInContext(index, Make<TimeManager>());
        EXPECT_EQ(GetManagerFromContext(index), nullptr);
        EXPECT_FALSE(HasManagerInContext(index));
        EXPECT_EQ(GetManagerExpectedClassName(index), nullptr);
    }
    // Three entries for each of the three indices make nine, although each pass makes four calls,
    // so not every refusal logs this text.
    EXPECT_EQ(capture.Count("outside the manager context"), 9u);
}
} // namespace
