#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/Scene/PreloadTestSupport.h"

namespace
{
constexpr int32_t kLevelListenerClassID = 9421;

// Records the build index of every "OnLevelWasLoaded" it receives.
class LevelListener : public Component
{
    DECLARE_OBJECT_CLASS(LevelListener, Component)
public:
    LevelListener(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(LevelListener, kLevelListenerClassID, "", kObjectClassNone)

std::vector<int32_t> g_LevelsLoaded;

// The receiving object is ignored and just the integer payload is kept, so two listeners that both
// hear one load add two entries. Tests use that to show that an inactive listener stays silent.
void OnLevelWasLoaded(Object*, int32_t, MessageData& data)
{
    g_LevelsLoaded.push_back(data.GetInt());
}

// A bundle source answering from a table that the test fills. It also notes each name it is asked
// for, found or not, so a test can check that the bundles were consulted.
class ScriptedBundles : public IAssetBundle
{
public:
    bool GetScenePaths(const char* sceneName, core::string& scenePath, core::string& assetPath,
                       core::string& sharedAssetsPath) override
    {
        asked.push_back(sceneName);
        const auto found = scenes.find(sceneName);
        // On a miss the three output strings stay as the caller passed them.
        if (found == scenes.end())
            return false;
        // An entry holds scene path, asset path and shared assets path in that order. They are
        // indexed without a size check, so each entry put into the table needs all three.
        scenePath.assign(found->second[0].c_str());
        assetPath.assign(found->second[1].c_str());
        sharedAssetsPath.assign(found->second[2].c_str());
        return true;
    }
    std::map<std::string, std::vector<std::string>> scenes;
    std::vector<std::string> asked;
};

// One game object of a scene file to be written. The parent is an index into the same list and
// must name an earlier entry; -1 makes a root. So {{"loaded root"}, {"loaded child", 0}} is one
// root with one child.
struct SceneObject
{
    std::string name;
    int parent = -1;
};

class RuntimeSceneManagerTest : public ::testing::Test
{
protected:
    // A failed ASSERT here leaves SetUp at once and googletest skips the test body, but TearDown
    // still runs. The steps build on each other: classes are registered before the runtime types
    // are initialized, and objects are produced only after both.
    void SetUp() override
    {
        // Runtime statics of other test files in this program record into standard containers.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        InitializeRuntimeStatics();
        g_LevelsLoaded.clear();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(RegisterSceneStandInClasses());
        ASSERT_TRUE(PreloadData::RegisterPreloadDataClass("Core"));
        // Two of the four level-manager classes, so that the other two show the unregistered skip.
        ASSERT_TRUE(RegisterLevelManagerStandInClasses((1u << 1) | (1u << 3)));
        ASSERT_TRUE(BuildSettings::RegisterBuildSettingsClass("Core"));
        ASSERT_TRUE(LevelListener::RegisterClass("Core"));
        ASSERT_TRUE(RegisterMessageParameterTypes());
        InitializeAllRuntimeTypes();
        BuildClassIDRemapTable();
        MessageHandler& messages = GetMessageHandler();
        InitializeMessageHandler(messages, Object::GetClassRuntimeType());
        CallRuntimeTypeInitializers();
        // The callback goes in after the message handler is initialized and before
        // ResolveMessageHandlers, so it is already known when the handlers are resolved.
        ASSERT_TRUE(RegisterMessageCallback(messages, LevelListener::GetClassRuntimeType(),
                                            kLevelWasLoadedMessage, &OnLevelWasLoaded,
                                            GetMessageParameterType(MessageParameterType::kInt)));
        ResolveMessageHandlers(messages);
        InitializeManagerExpectedTypes();
        InitPersistentManager();

        m_Settings = static_cast<BuildSettings*>(ProduceObjectFromType(
            nullptr, BuildSettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Settings, nullptr);
        // The position in this list is the build index: Start is 0 and Main is 1. The lookup tests
        // depend on it, expecting "level1" for Main and a refusal for index 2, so adding a scene
        // here changes their numbers.
        m_Settings->scenes.push_back(core::string("Assets/Start.durez", kMemString));
        m_Settings->scenes.push_back(core::string("Assets/Sub/Main.durez", kMemString));
        m_Settings->AwakeFromLoad(kAwakeFromCode);
        SetManagerInContext(kManagerBuildSettings, m_Settings);
        ASSERT_NE(CreateRuntimeSceneManager(), nullptr);
    }

    void TearDown() override
    {
        // Operations first (they hold scene records), then the objects, then the manager.
        DestroyPreloadManager();
        // These are the operations tests passed to Own. The preload manager is already destroyed
        // at this point, so it no longer works on them when they are released.
        for (AsyncOperation* operation : m_Owned)
            operation->Release();
        m_Owned.clear();
        // A test's bundle source is a local of its body, which has ended by now, so the registered
        // pointer has to be dropped.
        SetIAssetBundle(nullptr);
        dynamic_array<Object*> live(kMemTempAlloc);
        FindAllObjectsOfType(GameObject::GetClassRuntimeType(), live, ObjectSortMode::kByInstanceID);
        // Roots are gathered as instance IDs before anything is destroyed, because destroying one
        // object can take others with it and leave the pointers in the live list stale. Children
        // are not listed; they go with their root. A game object without a transform counts as a
        // root, or it would be passed over here.
        dynamic_array<int32_t> roots(kMemTempAlloc);
        for (Object* object : live)
        {
            Transform* transform = TransformOf(*static_cast<GameObject*>(object));
            if (transform == nullptr || transform->GetParent() == nullptr)
                roots.push_back(object->GetInstanceID());
        }
        for (int32_t id : roots)
            DestroyObjectImmediately(InstanceIDMapFind(id));
        live.clear();
        // The context is emptied before the sweep below, so no manager slot is left pointing at a
        // deleted object.
        ClearManagerContext();
        // Deletes whatever is left of any type. This is also where the build settings made in
        // SetUp go, as no other step deletes them by name.
        FindAllObjectsOfType(Object::GetClassRuntimeType(), live, ObjectSortMode::kUnsorted);
        for (Object* object : live)
            DeleteObjectInternal(object);
        live.clear();
        DestroyRuntimeSceneManager();
        InstallLoadSceneServices(nullptr);
        CallRuntimeTypeCleanups();
        CleanupMessageHandler(GetMessageHandler());
        CleanupPersistentManager();
        ClearClassIDRemapTable();
        DestroyObjectTablesAndTypeRegistry();
        // Swapping with an empty temporary gives the memory back, whereas clear() may keep the
        // buffer allocated beyond the end of the test.
        std::vector<int32_t>().swap(g_LevelsLoaded);
        std::vector<std::string>().swap(SceneStandInEvents());
        ReleaseRuntimeStatics();
    }

public:
    // Public because the completion callback reaches the fixture through a plain
    // RuntimeSceneManagerTest pointer. C++ does not let a derived test class use a protected
    // member such as LoadSync through a pointer of the base type.
    DurezScene* LoadSyncFromCallback(const std::string& path)
    {
        return LoadSync(path, SceneLoadMode::kAdditive, 1, "Assets/Second.durez");
    }

protected:
    // Takes over a reference that TearDown releases. Null is passed through without being stored,
    // so a call can be wrapped directly and its result asserted on afterwards.
    template <class T>
    T* Own(T* operation)
    {
        if (operation != nullptr)
            m_Owned.push_back(operation);
        return operation;
    }

    RuntimeSceneManager& Scenes() { return GetSceneManager(); }

    // A game object with its transform made from code; awoken, so a root joins the active scene.
    GameObject* MakeGameObject(const char* name, Transform* parent = nullptr, bool listener = false)
    {
        GameObject* go = static_cast<GameObject*>(ProduceObjectFromType(
            nullptr, GameObject::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        Transform* transform = static_cast<Transform*>(ProduceObjectFromType(
            nullptr, Transform::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        // Both objects are reset before they are named and joined, so the reset cannot wipe out
        // anything set below.
        go->Reset();
        transform->Reset();
        go->SetName(name);
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, transform));
        if (parent != nullptr)
        {
            EXPECT_TRUE(TransformSetParent(*transform, parent, TransformSetParentMode::kLocalPositionStays));
        }
        if (listener)
        {
            Object* component = ProduceObjectFromType(nullptr, LevelListener::GetClassRuntimeType(), 0,
                                                      kMemBaseObject, kCreateObjectDefault);
            EXPECT_TRUE(GameObjectAddComponentInternal(*go, static_cast<Component*>(component)));
        }
        // Waking and activating come last, when name, transform, parent and optional listener are
        // all in place. The transform is woken before the game object that owns it.
        transform->AwakeFromLoad(kAwakeFromCode);
        go->AwakeFromLoad(kAwakeFromCode);
        GameObjectSetActive(*go, true);
        return go;
    }

    // The result can be null for a game object without a transform, which TearDown checks for.
    // Objects from MakeGameObject have one, so the tests use the result directly.
    static Transform* TransformOf(GameObject& go)
    {
        return static_cast<Transform*>(GameObjectGetTransform(go));
    }

    // Writes a scene file of game objects (each with its transform; parents by index) and
    // renderSettings RenderSettings objects after them. Returns the file's path.
    std::string WriteScene(const std::string& name, const std::vector<SceneObject>& objects,
                           int renderSettings = 0)
    {
        // The same string serves as the file's name on disk and as its key in the persistent
        // manager, so tests must pass the returned path on unchanged.
        const std::string path = dir.Path() + "/" + name;
        PersistentManager& manager = GetPersistentManager();
        std::vector<std::pair<int64_t, Object*>> made;
        int64_t pathID = 1;
        // Makes one object for the file and gives it the next path ID, counting from 1. Its
        // instance ID is the one the persistent manager ties to this path and path ID. One game
        // object plus two RenderSettings therefore get path IDs 1 (game object), 2 (transform), 3
        // and 4.
        auto make = [&](const RuntimeTypeRecord* type)
        {
            const int32_t id = manager.GetInstanceIDFromPathAndPathID(path.c_str(), pathID);
            Object* object = ProduceObjectFromType(nullptr, type, id, kMemBaseObject, kCreateObjectDefault);
            object->Reset();
            made.emplace_back(pathID++, object);
            return object;
        };
        // Runs parallel to the described objects, so a parent index can be looked up directly. It
        // holds just the transforms made so far, which is why a parent has to come before its
        // children.
        std::vector<Transform*> transforms;
        for (const SceneObject& described : objects)
        {
            GameObject* go = static_cast<GameObject*>(make(GameObject::GetClassRuntimeType()));
            Transform* transform = static_cast<Transform*>(make(Transform::GetClassRuntimeType()));
            go->SetName(described.name.c_str());
            EXPECT_TRUE(GameObjectAddComponentInternal(*go, transform));
            if (described.parent >= 0)
            {
                EXPECT_TRUE(TransformSetParent(*transform, transforms[size_t(described.parent)],
                                               TransformSetParentMode::kLocalPositionStays));
            }
            transforms.push_back(transform);
            // Unlike MakeGameObject, this does not call AwakeFromLoad. These objects exist to be
            // serialized, not to take part in the active scene.
            GameObjectSetActive(*go, true);
        }
        // Placed after the game objects so that their path IDs follow on from the last transform.
        // The level-manager test computes an instance ID from this layout.
        for (int i = 0; i < renderSettings; ++i)
            make(RenderSettings::GetClassRuntimeType());

        SerializedFileWriterSettings settings;
        settings.transferOptions = kTransferFileReferences;
        SerializedFileWriter writer(settings);
        {
            ActiveWriteFileScope scope(path.c_str());
            // Maps each runtime type to its index in the writer, so a type is added once, for the
            // first object that has it. Two game objects with their transforms give four objects
            // but two type entries.
            std::map<const RuntimeTypeRecord*, size_t> types;
            for (const auto& [id, object] : made)
            {
                auto found = types.find(object->GetRuntimeType());
                if (found == types.end())
                    found = types.emplace(object->GetRuntimeType(), writer.AddTypeForObject(*object)).first;
                writer.AddObject(id, found->second, *object);
            }
        }
        // Components first (children before parents), then the rest; each looked up again, since
        // a deletion may take others with it.
        std::vector<std::pair<int32_t, bool>> ids;
        for (const auto& entry : made)
            ids.emplace_back(entry.second->GetInstanceID(), entry.second->Is<Component>());
        for (int pass = 0; pass < 2; ++pass)
        {
            // Walks backwards through the creation order, once for components and once for the
            // rest. For a parent and a child with path IDs 1 to 4, the transforms 4 and 2 go
            // first, then the game objects 3 and 1.
            for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            {
                if (it->second != (pass == 0))
                    continue;
                if (Object* object = InstanceIDMapFind(it->first))
                    DeleteObjectInternal(object);
            }
        }
        // The source objects are deleted by now, so anything a test finds after loading this path
        // was made from the file.
        EXPECT_TRUE(writer.WriteFile(path));
        return path;
    }

    // The scene comes back through the out parameter and is null if LoadScene sets none, so
    // callers assert on it. The default scene path is where the name "Loaded" in the tests comes
    // from. Called inside a completion callback, it returns a scene that is still loading.
    DurezScene* LoadSync(const std::string& path, SceneLoadMode mode, int32_t buildIndex = -1,
                         const char* scenePath = "Assets/Loaded.durez")
    {
        DurezScene* scene = nullptr;
        Scenes().LoadScene(scenePath, path.c_str(), "", GUID(), buildIndex, mode, false, &scene);
        return scene;
    }

    // Names come in the order GetRoots gives, and the tests compare that order too. A root without
    // a game object shows up as "?" rather than being left out, so the length still equals the
    // number of roots.
    static std::vector<std::string> RootNames(const DurezScene& scene)
    {
        dynamic_array<Transform*> roots(kMemTempAlloc);
        scene.GetRoots(roots);
        std::vector<std::string> names;
        for (Transform* root : roots)
            names.push_back(root->GetGameObjectPtr() != nullptr ? root->GetGameObjectPtr()->GetName() : "?");
        return names;
    }

    TemporaryDirectory dir{"scenes"};
    std::vector<AsyncOperation*> m_Owned;
    // Set in SetUp and not owned here: the final object sweep in TearDown deletes it. One test
    // also passes it as an object that is neither game object nor component.
    BuildSettings* m_Settings = nullptr;
};

// ---- Lookups ----

TEST_F(RuntimeSceneManagerTest, ByNameLookupFallsBackFromTheBundlesToTheBuildSettings)
{
    ScriptedBundles bundles;
    bundles.scenes["Bundled"] = {"Assets/Bundled.durez", "archive:/bundled", "archive:/bundled.sharedAssets"};
    SetIAssetBundle(&bundles);

    // Not in a bundle: the build settings answer, by name or by path.
    for (const char* name : {"Main", "Sub/Main", "Assets/Sub/Main.durez"})
    {
        // Index -1 asks for a lookup by name. The bundle source knows just "Bundled", so these
        // three names miss there and reach the build settings, where each form leads to index 1.
        const SceneLoadInfo info = Scenes().ResolveSceneLoadInfo(name, -1);
        EXPECT_TRUE(info.found) << name;
        EXPECT_EQ(info.buildIndex, 1) << name;
        EXPECT_STREQ(info.scenePath.c_str(), "Assets/Sub/Main.durez") << name;
        EXPECT_STREQ(info.assetPath.c_str(), "level1") << name;
        EXPECT_STREQ(info.sharedAssetsPath.c_str(), "sharedassets1.assets") << name;
    }
    // The bundles were asked even though the build settings know "Main", which shows that they get
    // a say before the fallback.
    EXPECT_EQ(bundles.asked.front(), "Main");

    // A bundle's scene counts only once the persistent manager knows both of its files.
    SceneLoadInfo bundled = Scenes().ResolveSceneLoadInfo("Bundled", -1);
    EXPECT_FALSE(bundled.found);
    // The paths from the bundle are filled in even though the result says not found, so a caller
    // must test the found flag and not whether a path is present.
    EXPECT_STREQ(bundled.assetPath.c_str(), "archive:/bundled");
    {
        PersistentManager& manager = GetPersistentManager();
        // The path names are inserted with the persistent manager's main mutex held, and the inner
        // block releases it before the scene manager is asked again.
        Mutex::AutoLock lock(manager.GetMainMutex());
        manager.InsertPathName("archive:/bundled", PathInsertMode::kCreate);
        manager.InsertPathName("archive:/bundled.sharedAssets", PathInsertMode::kCreate);
    }
    bundled = Scenes().ResolveSceneLoadInfo("Bundled", -1);
    EXPECT_TRUE(bundled.found);
    // A scene known from a bundle alone has no build index, so the value stays -1.
    EXPECT_EQ(bundled.buildIndex, -1);

    // Known nowhere: the bundle message and no operation.
    LogCapture capture;
    EXPECT_EQ(Scenes().LoadSceneAsyncByNameOrIndex("Nowhere", -1, false, false), nullptr);
    EXPECT_EQ(capture.Count("Scene 'Nowhere' couldn't be loaded because it has not been added to the build "
                            "settings or the AssetBundle has not been loaded."),
              1u);
    EXPECT_EQ(Scenes().GetSceneCount(), 0u);
    EXPECT_EQ(GetPreloadManager().GetQueuedCount(), 0u);
}

TEST_F(RuntimeSceneManagerTest, UnknownRequestsAreRefusedWithTheirMessages)
{
    struct Row
    {
        const char* name;
        int32_t buildIndex;
        const char* message;
    };
    // The rows also show which argument wins. {"Main", 7} is refused by index although the name
    // exists, so an index other than -1 takes precedence. A null name with -5 is reported like an
    // empty one, and "Missing" with -1 goes by name. Some rows give just the beginning of the
    // message.
    const Row rows[] = {
        // The scene count itself is one past the last build index.
        {"", 2,
         "Scene with build index: 2 couldn't be loaded because it has not been added to the build settings."},
        {"Main", 7, "Scene with build index: 7 couldn't be loaded"},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
        {nullptr, -5, "Cannot load scene: Invalid scene name (empty string) and invalid build index -5"},
        {"Missing", -1, "Scene 'Missing' couldn't be loaded"},
    };
    for (const Row& row : rows)
    {
        // A fresh capture for each row, so the count of one cannot include a message from an
        // earlier row.
        LogCapture capture;
        EXPECT_EQ(Scenes().LoadSceneAsyncByNameOrIndex(row.name, row.buildIndex, true, false), nullptr)
            << row.message;
        EXPECT_EQ(capture.Count(row.message), 1u) << row.message;
    }
    // A refused request must leave no scene record behind, neither loaded nor loading.
    EXPECT_EQ(Scenes().GetSceneCount(), 0u);
    EXPECT_EQ(Scenes().GetLoadingSceneCount(), 0u);

    // The last index is still valid.
    const SceneLoadInfo last = Scenes().ResolveSceneLoadInfo("", 1);
    EXPECT_TRUE(last.found);
    EXPECT_STREQ(last.assetPath.c_str(), "level1");
}

// ---- Active scene and unloading ----

TEST_F(RuntimeSceneManagerTest, TheLastLoadedSceneCannotBeUnloadedAndUnloadingTheActiveOneMovesOn)
{
    ASSERT_TRUE(Scenes().CreateEmptySceneAndSetActive());
    DurezScene* first = Scenes().GetActiveScene();
    ASSERT_NE(first, nullptr);
    MakeGameObject("in first");

    {
        LogCapture capture;
        EXPECT_FALSE(Scenes().UnloadSceneInternal(first));
        // A scene created empty has no path, so nothing stands between "scene" and the bracket.
        // The same refusal at the end of this test names Assets/Loaded.durez.
        EXPECT_EQ(capture.Count("Unloading the last loaded scene (build index: -1), is not supported."), 1u);
    }
    EXPECT_EQ(RootNames(*first), std::vector<std::string>{"in first"});

    const std::string path = WriteScene("additive", {{"loaded root"}, {"loaded child", 0}});
    DurezScene* second = LoadSync(path, SceneLoadMode::kAdditive);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetLoadingState(), SceneLoadingState::kLoaded);
    EXPECT_STREQ(second->GetName().c_str(), "Loaded");
    // An additive load leaves the active scene alone and keeps the first scene's objects.
    EXPECT_EQ(Scenes().GetActiveScene(), first);
    EXPECT_EQ(RootNames(*second), std::vector<std::string>{"loaded root"});
    EXPECT_EQ(RootNames(*first), std::vector<std::string>{"in first"});

    std::vector<std::pair<int32_t, int32_t>> changes;
    // Stores handles rather than scene pointers, because the previous scene no longer exists when
    // the list is checked.
    auto record = [](void* user, DurezScene* previous, DurezScene* next)
    { static_cast<decltype(changes)*>(user)->emplace_back(previous->GetHandle(), next->GetHandle()); };
    GlobalCallbacksGet()[kGlobalCallbackActiveSceneChanged].RegisterWith<DurezScene*, DurezScene*>(+record,
                                                                                                   &changes);
    // Read before the unload, since the pointer must not be used once the scene is gone.
    const int32_t firstHandle = first->GetHandle();
    EXPECT_TRUE(Scenes().UnloadSceneInternal(first));
    // Unregistering passes the same function pointer and user pointer as registering. It has to
    // happen before the list goes out of scope, or a later scene change would write to a dead
    // local.
    GlobalCallbacksGet()[kGlobalCallbackActiveSceneChanged].UnregisterWith<DurezScene*, DurezScene*>(
        +record, &changes);
    EXPECT_EQ(Scenes().GetActiveScene(), second);
    EXPECT_EQ(SceneManagerGetActiveSceneHandle(), second->GetHandle());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(firstHandle, second->GetHandle()));
    EXPECT_EQ(Scenes().GetSceneByHandle(firstHandle), nullptr);
    EXPECT_EQ(Scenes().GetSceneCount(), 1u);

    LogCapture capture;
    EXPECT_FALSE(Scenes().UnloadSceneInternal(second));
    EXPECT_EQ(capture.Count("Unloading the last loaded scene Assets/Loaded.durez(build index: -1)"), 1u);
}

// ---- Scene files ----

namespace
{
// Tells whether the persistent manager has a reader open for the path. The find-only mode keeps
// the question from adding the path, and the main mutex is held while the entry is read. A missing
// entry counts as not open.
bool IsFileOpen(const std::string& path)
{
    PersistentManager& pm = GetPersistentManager();
    Mutex::AutoLock lock(pm.GetMainMutex());
    const StreamEntry* entry = pm.GetStreamEntry(pm.InsertPathName(path.c_str(), PathInsertMode::kFindOnly));
    return entry != nullptr && entry->reader != nullptr;
}
} // namespace

// A loaded scene's file is tagged with the scene and unloading the scene closes it; a file loaded
// again for a newer scene belongs to that one. (A single load's unused-asset step closes every file
// without exclusions anyway.)
TEST_F(RuntimeSceneManagerTest, UnloadingASceneClosesTheFilesTaggedWithIt)
{
    ASSERT_TRUE(Scenes().CreateEmptySceneAndSetActive());
    PersistentManager& pm = GetPersistentManager();
    const std::string first = WriteScene("tagged", {{"a"}});
    const std::string second = WriteScene("other", {{"b"}});
    DurezScene* one = LoadSync(first, SceneLoadMode::kAdditive);
    DurezScene* two = LoadSync(second, SceneLoadMode::kAdditive);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(pm.GetSceneTagOfFile(first.c_str()), one->GetHandle());
    EXPECT_EQ(pm.GetSceneTagOfFile(second.c_str()), two->GetHandle());
    EXPECT_TRUE(Scenes().UnloadSceneInternal(one));
    EXPECT_FALSE(IsFileOpen(first));
    EXPECT_TRUE(IsFileOpen(second));

    // The same file for two scenes: the older scene's unload leaves it to the newer one.
    DurezScene* three = LoadSync(second, SceneLoadMode::kAdditive);
    ASSERT_NE(three, nullptr);
    // A file carries one scene tag, so loading it again moved the tag from the second scene to the
    // third. That is why unloading the second scene below must not close it.
    EXPECT_EQ(pm.GetSceneTagOfFile(second.c_str()), three->GetHandle());
    EXPECT_TRUE(Scenes().UnloadSceneInternal(two));
    EXPECT_TRUE(IsFileOpen(second));
    EXPECT_EQ(RootNames(*three), std::vector<std::string>{"b"});
}

// ---- DontDestroyOnLoad ----

TEST_F(RuntimeSceneManagerTest, DontDestroyOnLoadObjectsSurviveASingleLoad)
{
    ASSERT_TRUE(Scenes().CreateEmptySceneAndSetActive());
    GameObject* kept = MakeGameObject("kept");
    GameObject* keptChild = MakeGameObject("kept child", TransformOf(*kept));
    GameObject* dropped = MakeGameObject("dropped");
    GameObject* child = MakeGameObject("child", TransformOf(*dropped));
    // IDs are taken up front because the single load destroys some of these objects. Looking an ID
    // up tells whether its object lived on without touching a stale pointer.
    const int32_t keptID = kept->GetInstanceID(), keptChildID = keptChild->GetInstanceID();
    const int32_t droppedID = dropped->GetInstanceID(), childID = child->GetInstanceID();

    {
        LogCapture capture;
        EXPECT_FALSE(Scenes().MoveToDontDestroyOnLoad(child));
        EXPECT_EQ(capture.Count("DontDestroyOnLoad only work for root GameObjects or components on root "
                                "GameObjects."),
                  1u);
    }
    // A component stands for its game object.
    EXPECT_TRUE(Scenes().MoveToDontDestroyOnLoad(TransformOf(*kept)));
    // The child is not listed since it is no root; it moves along with its parent, as the lookup
    // of its ID after the load confirms.
    EXPECT_EQ(RootNames(Scenes().GetDontDestroyOnLoadScene()), std::vector<std::string>{"kept"});

    const std::string path = WriteScene("single", {{"new root"}, {"new child", 0}, {"second root"}});
    DurezScene* loaded = LoadSync(path, SceneLoadMode::kSingle, 1);
    ASSERT_NE(loaded, nullptr);

    EXPECT_NE(InstanceIDMapFind(keptID), nullptr);
    EXPECT_NE(InstanceIDMapFind(keptChildID), nullptr);
    EXPECT_EQ(InstanceIDMapFind(droppedID), nullptr);
    EXPECT_EQ(InstanceIDMapFind(childID), nullptr);
    // The kept objects lost their temporary keep flag again.
    EXPECT_EQ(InstanceIDMapFind(keptID)->GetHideFlags() & 4u, 0u);

    // The old scene is gone; the loaded one is the only scene and active.
    ASSERT_EQ(Scenes().GetSceneCount(), 1u);
    // The DontDestroyOnLoad scene has its own accessor and is not part of the scene count, so one
    // scene remains here even though it still holds an object.
    EXPECT_EQ(Scenes().GetSceneAt(0), loaded);
    EXPECT_EQ(Scenes().GetActiveScene(), loaded);
    EXPECT_EQ(Scenes().GetLoadingSceneCount(), 0u);
    EXPECT_EQ(RootNames(*loaded), (std::vector<std::string>{"new root", "second root"}));
    EXPECT_EQ(RootNames(Scenes().GetDontDestroyOnLoadScene()), std::vector<std::string>{"kept"});

    // The loaded objects belong to the scene: a further single load replaces them too.
    dynamic_array<Transform*> roots(kMemTempAlloc);
    loaded->GetRoots(roots);
    // Remembered as an ID because the next single load destroys this object and its scene.
    const int32_t loadedRootID = roots[0]->GetGameObjectPtr()->GetInstanceID();
    DurezScene* again = LoadSync(path, SceneLoadMode::kSingle, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(InstanceIDMapFind(loadedRootID), nullptr);
    EXPECT_EQ(RootNames(*again), (std::vector<std::string>{"new root", "second root"}));
    EXPECT_NE(InstanceIDMapFind(keptID), nullptr);
}

// ---- "OnLevelWasLoaded" ----

TEST_F(RuntimeSceneManagerTest, LevelWasLoadedCarriesTheBuildIndexAndIsNotSentForTheFirstScene)
{
    struct Row
    {
        SceneLoadMode mode;
        std::vector<int32_t> expected;
    };
    // The build index passed is 6 for all three modes, and a plain single load alone is expected
    // to deliver it. The first-scene and additive modes must leave the list empty.
    const Row rows[] = {
        {SceneLoadMode::kSingle, {6}},
        {SceneLoadMode::kFirstScene, {}},
        {SceneLoadMode::kAdditive, {}},
    };
    ASSERT_TRUE(Scenes().CreateEmptySceneAndSetActive());
    GameObject* listener = MakeGameObject("listener", nullptr, true);
    // The listener has to outlive the single load to hear its message, so it is moved out of the
    // scene that the load replaces.
    ASSERT_TRUE(Scenes().MoveToDontDestroyOnLoad(listener));
    // An inactive listener hears nothing.
    GameObject* inactive = MakeGameObject("inactive listener", nullptr, true);
    ASSERT_TRUE(Scenes().MoveToDontDestroyOnLoad(inactive));
    GameObjectSetActive(*inactive, false);
    const std::string path = WriteScene("level", {{"root"}});
    // Every completed load reports its timings with the build index and the scene name.
    std::vector<std::pair<int32_t, std::string>> timings;
    // Checks just the total time, and only that it is not negative, as real durations vary from
    // run to run. The other three timings are left unnamed.
    auto record = [](void* user, int32_t buildIndex, float, float, float, float total, const char* name)
    {
        EXPECT_GE(total, 0.0f);
        static_cast<decltype(timings)*>(user)->emplace_back(buildIndex, name);
    };
    CallbackArray& timingArray = GlobalCallbacksGet()[kGlobalCallbackSceneLoadTimings];
    timingArray.RegisterWith<int32_t, float, float, float, float, const char*>(+record, &timings);
    for (const Row& row : rows)
    {
        g_LevelsLoaded.clear();
        timings.clear();
        DurezScene* scene = LoadSync(path, row.mode, 6);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->GetLoadingState(), SceneLoadingState::kLoaded);
        // A list of exactly one 6 also proves that the inactive listener was skipped, since it
        // would have added a second entry.
        EXPECT_EQ(g_LevelsLoaded, row.expected) << int(row.mode);
        EXPECT_EQ(timings, (std::vector<std::pair<int32_t, std::string>>{{6, "Loaded"}})) << int(row.mode);
    }
    timingArray.UnregisterWith<int32_t, float, float, float, float, const char*>(+record, &timings);
}

// ---- Level managers ----

TEST_F(RuntimeSceneManagerTest, TwoLevelManagersOfOneTypeLogAndTheFirstStays)
{
    ASSERT_TRUE(Scenes().CreateEmptySceneAndSetActive());
    DurezScene* empty = Scenes().GetActiveScene();
    // Only the registered classes get managers, and they are the game managers of their slots.
    EXPECT_EQ(empty->GetLevelManager(0), 0);
    EXPECT_EQ(empty->GetLevelManager(2), 0);
    // Slots 1 and 3 match the two bits set when the level-manager classes were registered in
    // SetUp, so changing that mask changes which slots are filled here.
    ASSERT_NE(empty->GetLevelManager(1), 0);
    ASSERT_NE(empty->GetLevelManager(3), 0);
    EXPECT_EQ(GetManagerFromContext(kManagerRenderSettings), InstanceIDMapFind(empty->GetLevelManager(1)));
    EXPECT_EQ(GetManagerFromContext(kManagerNavMeshSettings), InstanceIDMapFind(empty->GetLevelManager(3)));
    EXPECT_EQ(GetManagerFromContext(kManagerOcclusionCullingSettings), nullptr);

    // One game object and two RenderSettings give path IDs 1 to 4, the last two being the rival
    // managers.
    const std::string path = WriteScene("managers", {{"root"}}, 2);
    LogCapture capture;
    DurezScene* loaded = LoadSync(path, SceneLoadMode::kSingle, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(capture.Count("Multiple managers are loaded of type: RenderSettings"), 1u);

    // The file's first RenderSettings (path ID 3, after the game object and its transform) stays. A
    // scene file's objects take instance IDs first + 2 x path ID, so it is the root's ID + 4.
    dynamic_array<Transform*> roots(kMemTempAlloc);
    loaded->GetRoots(roots);
    ASSERT_EQ(roots.size(), 1u);
    ASSERT_NE(roots[0]->GetGameObjectPtr(), nullptr);
    // Worked through with F as the file's first ID: the root game object has F + 2, the first
    // RenderSettings F + 6 and the second F + 8. So the first is the root's ID + 4, and the second
    // is 2 above that.
    const int32_t firstID = roots[0]->GetGameObjectPtr()->GetInstanceID() + 4;
    Object* kept = InstanceIDMapFind(loaded->GetLevelManager(1));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetInstanceID(), firstID);
    EXPECT_NE(loaded->GetLevelManager(1), firstID + 2); // not the second one (path ID 4)
    EXPECT_EQ(GetManagerFromContext(kManagerRenderSettings), kept);
    // The missing one is made for the scene; the empty scene's managers went with it.
    ASSERT_NE(loaded->GetLevelManager(3), 0);
    EXPECT_EQ(GetManagerFromContext(kManagerNavMeshSettings), InstanceIDMapFind(loaded->GetLevelManager(3)));
    EXPECT_EQ(loaded->GetLevelManager(0), 0);
}

// ---- Re-entrance ----

TEST_F(RuntimeSceneManagerTest, ASynchronousLoadFromACompletionCallbackRunsAtTheNextUpdate)
{
    ASSERT_TRUE(Scenes().CreateEmptySceneAndSetActive());
    const std::string first = WriteScene("first", {{"first root"}});
    const std::string second = WriteScene("second", {{"second root"}});
    // A lambda that captures nothing can serve as the callback, so the fixture, the path and the
    // resulting scene travel through the user pointer. The struct is a local and has to stay alive
    // until the callback has run.
    struct Context
    {
        RuntimeSceneManagerTest* test;
        std::string path;
        DurezScene* scene = nullptr;
    } context{this, second};
    LoadSceneOperation* operation = Own(Scenes().LoadSceneAsync("Assets/First.durez", first.c_str(), "",
                                                                GUID(), 0, SceneLoadMode::kAdditive, false));
    ASSERT_NE(operation, nullptr);
    GameObject* anchor = MakeGameObject("anchor");
    operation->SetCompletionCallback(
        [](Object*, void* user)
        {
            Context& c = *static_cast<Context*>(user);
            c.scene = c.test->LoadSyncFromCallback(c.path);
        },
        nullptr, &context, anchor->GetInstanceID());

    LogCapture capture;
    PreloadManager& preload = GetPreloadManager();
    // The first update starts the loading thread; once it has read the scene, integration and the
    // delayed activation take a bounded number of updates.
    preload.UpdatePreloading();
    // Waits for the loading thread to take the operation out of the queued state, so the bounded
    // loop below does not use up its updates before loading has begun.
    while (operation->GetState() == AsyncOperationState::kQueued)
        std::this_thread::yield();
    // Ten updates are the limit, so an operation that does not finish fails the assertion below
    // instead of hanging the test.
    for (int i = 0; i < 10 && !operation->IsDone(); ++i)
        preload.UpdatePreloading();
    ASSERT_TRUE(operation->IsDone());
    EXPECT_EQ(capture.Count(kPreloadReentrantCompletionWarning), 1u);
    ASSERT_NE(context.scene, nullptr);
    // Queued, not finished inside the callback; the next update completes it.
    EXPECT_EQ(context.scene->GetLoadingState(), SceneLoadingState::kLoading);
    preload.UpdatePreloading();
    EXPECT_EQ(context.scene->GetLoadingState(), SceneLoadingState::kLoaded);
    EXPECT_EQ(RootNames(*context.scene), std::vector<std::string>{"second root"});
}

// ---- Bad requests and quitting ----

TEST_F(RuntimeSceneManagerTest, BadRequestsAreRefusedAndChangeNothing)
{
    ASSERT_TRUE(Scenes().CreateEmptySceneAndSetActive());
    DurezScene* active = Scenes().GetActiveScene();
    GameObject* root = MakeGameObject("root");
    {
        LogCapture capture;
        EXPECT_EQ(
            Scenes().LoadSceneAsync("Assets/None.durez", "", "", GUID(), 0, SceneLoadMode::kSingle, false),
            nullptr);
        EXPECT_EQ(Scenes().LoadSceneAsync("Assets/None.durez", nullptr, "", GUID(), 0, SceneLoadMode::kSingle,
                                          false),
                  nullptr);
        // The empty and the null path are refused with the same message, hence a count of two.
        EXPECT_EQ(capture.Count("Cannot load scene: the scene has no file to load."), 2u);
    }
    EXPECT_EQ(Scenes().GetSceneCount(), 1u);
    EXPECT_EQ(GetPreloadManager().GetQueuedCount(), 0u);

    EXPECT_FALSE(Scenes().SetActiveScene(nullptr));
    EXPECT_FALSE(Scenes().SetActiveScene(active)); // already active
    EXPECT_FALSE(Scenes().UnloadSceneInternal(nullptr));
    // The DontDestroyOnLoad scene cannot be unloaded, yet it is found by its handle further down
    // although it is not among the counted scenes.
    EXPECT_FALSE(Scenes().CanUnloadScene(&Scenes().GetDontDestroyOnLoadScene()));
    EXPECT_FALSE(Scenes().MoveToDontDestroyOnLoad(nullptr));
    EXPECT_FALSE(Scenes().MoveToDontDestroyOnLoad(m_Settings)); // neither game object nor component
    EXPECT_EQ(Scenes().GetSceneByHandle(0), nullptr);
    EXPECT_EQ(Scenes().GetSceneByHandle(Scenes().GetDontDestroyOnLoadScene().GetHandle()),
              &Scenes().GetDontDestroyOnLoadScene());
    EXPECT_EQ(RootNames(*active), std::vector<std::string>{"root"});
    EXPECT_EQ(TransformOf(*root)->GetSceneInternal(), active);

    // A scene whose load is still pending can be neither unloaded nor made active.
    DurezScene* pending = nullptr;
    // The file name need not exist: no update runs in this test, so the request stays queued and
    // the file is not read. The scene record is handed out at once in the loading state, which is
    // what the checks below need.
    LoadSceneOperation* operation = Own(Scenes().LoadSceneAsync(
        "Assets/Later.durez", "missing-file", "", GUID(), 1, SceneLoadMode::kAdditive, false, &pending));
    ASSERT_NE(operation, nullptr);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->GetLoadingState(), SceneLoadingState::kLoading);
    EXPECT_FALSE(Scenes().CanUnloadScene(pending));
    EXPECT_FALSE(Scenes().SetActiveScene(pending));
    EXPECT_EQ(Scenes().GetSceneByHandle(pending->GetHandle()), pending);
}

TEST_F(RuntimeSceneManagerTest, QuittingAbandonsTheScenesStillLoading)
{
    ASSERT_TRUE(Scenes().CreateEmptySceneAndSetActive());
    const std::string path = WriteScene("pending", {{"never"}});
    DurezScene* pending = nullptr;
    // The returned operation is not used here, but it still goes through Own so that TearDown
    // releases it.
    Own(Scenes().LoadSceneAsync("Assets/Pending.durez", path.c_str(), "", GUID(), 1, SceneLoadMode::kAdditive,
                                false, &pending));
    ASSERT_NE(pending, nullptr);
    const int32_t handle = pending->GetHandle();
    // A scene that is still loading already counts, so this is the empty scene plus the pending
    // one.
    ASSERT_EQ(Scenes().GetSceneCount(), 2u);

    // The engine's single-load unload keeps a scene that is still loading.
    Scenes().UnloadAllScenes();
    ASSERT_EQ(Scenes().GetSceneCount(), 1u);
    EXPECT_EQ(Scenes().GetSceneAt(0), pending);
    // The pending scene is not promoted when the active one goes: a loading scene cannot be
    // active, so there is none for the moment.
    EXPECT_EQ(Scenes().GetActiveScene(), nullptr);

    // Preloading is stopped before the records are dropped, so it is no longer at work on a scene
    // that is being abandoned.
    StopPreloadManager();
    Scenes().AbandonLoadingScenes();
    EXPECT_EQ(Scenes().GetSceneCount(), 0u);
    EXPECT_EQ(Scenes().GetLoadingSceneCount(), 0u);
    EXPECT_EQ(Scenes().GetSceneByHandle(handle), nullptr);
}

// ---- Merging ----

TEST_F(RuntimeSceneManagerTest, MergingMovesTheRootsAndUnloadsTheSource)
{
    ASSERT_TRUE(Scenes().CreateEmptySceneAndSetActive());
    DurezScene* destination = Scenes().GetActiveScene();
    MakeGameObject("a");
    DurezScene* source = LoadSync(WriteScene("merge", {{"b"}, {"c"}}), SceneLoadMode::kAdditive);
    ASSERT_NE(source, nullptr);
    // Taken before the merge, which does away with the source scene; afterwards the handle must
    // lead nowhere.
    const int32_t sourceHandle = source->GetHandle();
    EXPECT_TRUE(Scenes().MergeScenes(source, destination));
    // The destination's own root stays in front and the source's roots follow in their old order.
    EXPECT_EQ(RootNames(*destination), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Scenes().GetSceneByHandle(sourceHandle), nullptr);
    dynamic_array<Transform*> roots(kMemTempAlloc);
    destination->GetRoots(roots);
    // Being listed is not enough: each root must itself name the destination as its scene, or
    // later calls that go by the root's scene would miss.
    for (Transform* root : roots)
        EXPECT_EQ(root->GetSceneInternal(), destination);

    LogCapture capture;
    // Merging a scene into itself and merging from null are both refused with a message, which
    // gives the count of two.
    EXPECT_FALSE(Scenes().MergeScenes(destination, destination));
    EXPECT_FALSE(Scenes().MergeScenes(nullptr, destination));
    EXPECT_EQ(capture.Count("Cannot merge scenes"), 2u);
}

} // namespace
