// The asset-bundle glue over records the tests register: paths through the container and its
// companions, scene look-ups and paths, the loaded bundles' objects, dependencies that name each other,
// the interface's slots, and the read lock under a writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Modules/AssetBundle/AssetBundleManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
class AssetBundleGlue : public ::testing::Test
{
protected:
    // The manager is made once, outside any test's memory count.
    static void SetUpTestSuite() { AssetBundleManager::Get(); }
    void TearDown() override
    {
        for (AssetBundleRecord* bundle : m_Registered)
            AssetBundleManager::Get().UnregisterBundle(bundle);
        EXPECT_EQ(AssetBundleManager::Get().GetBundleCount(), 0u);
        EXPECT_EQ(AssetBundleManager::Get().GetLockWord(), 0u);
    }
    void Register(AssetBundleRecord& bundle)
    {
        ASSERT_TRUE(AssetBundleManager::Get().RegisterBundle(&bundle));
        m_Registered.push_back(&bundle);
    }
    // A bundle "textures" (ID 100) with three assets over a preload table of IDs 1 to 6.
    static AssetBundleRecord Textures()
    {
        AssetBundleRecord bundle;
        bundle.name = "textures";
        bundle.instanceID = 100;
        bundle.archiveName = "CAB-textures";
        bundle.preloadTable = {1, 2, 3, 4, 5, 6};
        bundle.AddAsset("assets/art/stone.png", 0, 2);
        bundle.AddAsset("assets/art/wood.tga", 2, 1);
        bundle.AddAsset("assets/ui/stone.mat", 3, 3);
        return bundle;
    }
    std::vector<AssetBundleRecord*> m_Registered;
};

std::vector<int32_t> ObjectsFor(int32_t bundle, const char* path, bool* found = nullptr)
{
    std::vector<int32_t> out;
    const bool any = AssetBundleManager::Get().GetObjectsForPath(bundle, path, out);
    if (found != nullptr)
        *found = any;
    return out;
}

TEST_F(AssetBundleGlue, WithNothingRegisteredEveryAnswerIsFalseOrEmpty)
{
    AssetBundleInterfaceImpl& glue = GetAssetBundleInterface();
    EXPECT_STREQ(glue.GetArchiveProtocol(), "archive:/");
    core::string found, scene, shared;
    for (const char* name : {"Level1", "Assets/Level1.durez", "Scenes/Level1", "", "a\\b"})
        EXPECT_FALSE(glue.GetScenePaths(name, found, scene, shared)) << name;
    EXPECT_FALSE(glue.GetScenePaths(nullptr, found, scene, shared));
    dynamic_array<int32_t> ids;
    glue.CollectLoadedBundleObjects(ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_FALSE(glue.GetObjectsForPath(100, "assets/art/stone.png", ids));
    EXPECT_FALSE(glue.GetObjectsForPath(0, nullptr, ids));
    EXPECT_TRUE(ids.empty());
    glue.CollectDependencies(nullptr, ids, 0);
    EXPECT_TRUE(ids.empty());
    EXPECT_FALSE(glue.IsAssetBundleType(nullptr));
}

// Full paths through the container; a bare name through the file-name map, a bare stem through the
// stem map; a slashed path outside the container finds nothing; a dead bundle answers false.
TEST_F(AssetBundleGlue, PathsFindTheirObjectsThroughTheContainerAndItsCompanions)
{
    AssetBundleRecord textures = Textures();
    Register(textures);
    struct Case
    {
        const char* path;
        std::vector<int32_t> objects;
    };
    const std::vector<Case> cases = {
        {"assets/art/stone.png", {1, 2}},
        {"assets\\art\\wood.tga", {3}}, // backslashes are slashes
        {"wood.tga", {3}},              // the file name
        {"wood", {3}},                  // the stem
        {"stone", {1, 2, 4, 5, 6}},     // a stem two assets share
        {"/wood.tga", {3}},             // a slash only at the first byte
        {"art/wood.tga", {}},           // slashed, outside the container: no fallback
        {"Assets/art/stone.png", {}},   // this bundle matches case exactly
        {"", {}},
        {"nothing", {}},
    };
    for (const Case& c : cases)
    {
        bool found = false;
        EXPECT_EQ(ObjectsFor(100, c.path, &found), c.objects) << c.path;
        EXPECT_EQ(found, !c.objects.empty()) << c.path;
    }
    EXPECT_TRUE(ObjectsFor(101, "wood").empty()) << "a bundle that is not loaded";
    EXPECT_TRUE(ObjectsFor(0, "wood").empty()) << "no bundle";

    // A bundle that asks for lower-case matching finds mixed-case paths.
    AssetBundleRecord lower;
    lower.name = "lower";
    lower.instanceID = 200;
    lower.lowerCasePaths = true;
    lower.preloadTable = {9};
    lower.AddAsset("assets/prefabs/crate.prefab", 0, 1);
    Register(lower);
    EXPECT_EQ(ObjectsFor(200, "Assets/Prefabs/Crate.prefab"), std::vector<int32_t>{9});
    EXPECT_EQ(ObjectsFor(200, "CRATE"), std::vector<int32_t>{9});

    // Ranges that reach outside the preload table add only what lies inside.
    AssetBundleRecord broken;
    broken.name = "broken";
    broken.instanceID = 300;
    broken.preloadTable = {7, 8};
    broken.AddAsset("a/past-the-end", 1, 5);
    broken.AddAsset("a/negative", -3, 4);
    broken.AddAsset("a/huge", 2147483000, 2147483000);
    broken.AddAsset("a/backwards", 1, -2);
    Register(broken);
    EXPECT_EQ(ObjectsFor(300, "a/past-the-end"), std::vector<int32_t>{8});
    EXPECT_EQ(ObjectsFor(300, "a/negative"), std::vector<int32_t>{7});
    // A match whose range holds nothing still matched.
    bool matched = false;
    EXPECT_TRUE(ObjectsFor(300, "a/huge", &matched).empty());
    EXPECT_TRUE(matched);
    EXPECT_TRUE(ObjectsFor(300, "a/backwards", &matched).empty());
    EXPECT_TRUE(matched);
    EXPECT_TRUE(ObjectsFor(300, "a/none", &matched).empty());
    EXPECT_FALSE(matched);

    // Gone from the tables: dead.
    AssetBundleManager::Get().UnregisterBundle(&textures);
    EXPECT_TRUE(ObjectsFor(100, "wood").empty());
}

// Scene strings: a bare name by scene name (any case), "Assets/" paths (any case of the prefix) as
// given, the rest made full; the archive's scene and shared-assets paths, "BuildPlayer-" when the
// scene map lacks the path.
TEST_F(AssetBundleGlue, ScenesResolveToTheirArchivePaths)
{
    AssetBundleRecord levels;
    levels.name = "levels";
    levels.instanceID = 400;
    levels.archiveName = "CAB-levels";
    levels.scenePaths = {"Assets/Scenes/Level1.durez", "Assets/Scenes/Level2.durez"};
    levels.sceneNames = {{"Assets/Scenes/Level1.durez", "level1-data"}};
    Register(levels);
    AssetBundleRecord loading = levels;
    loading.name = "loading";
    loading.instanceID = 401;
    loading.loading = true;
    loading.scenePaths = {"Assets/Later.durez"};
    Register(loading);

    struct Case
    {
        const char* scene;
        bool found;
        const char* foundPath;
        const char* scenePath;
    };
    const Case cases[] = {
        {"Level1", true, "Assets/Scenes/Level1.durez", "archive:/CAB-levels/level1-data"},
        {"level1", false, "", ""}, // the name map is exact; the walk ignores case only once found
        {"Assets/Scenes/Level2.durez", true, "Assets/Scenes/Level2.durez",
         "archive:/CAB-levels/BuildPlayer-Level2"},
        {"assets/Scenes/Level2.durez", false, "", ""}, // the prefix test ignores case, the look-up does not
        {"Scenes/Level2", true, "Assets/Scenes/Level2.durez", "archive:/CAB-levels/BuildPlayer-Level2"},
        {"Scenes/Level2.durez", true, "Assets/Scenes/Level2.durez", "archive:/CAB-levels/BuildPlayer-Level2"},
        {"Scenes\\Level2", false, "", ""},
        {"Later", false, "", ""}, // its bundle is still loading
        {"", false, "", ""},
        {"Level3", false, "", ""},
    };
    for (const Case& c : cases)
    {
        std::string found, scene, shared;
        ASSERT_EQ(AssetBundleManager::Get().GetScenePaths(c.scene, found, scene, shared), c.found) << c.scene;
        if (!c.found)
            continue;
        EXPECT_EQ(found, c.foundPath) << c.scene;
        EXPECT_EQ(scene, c.scenePath) << c.scene;
        EXPECT_EQ(shared, std::string(c.scenePath) + ".sharedAssets") << c.scene;
    }
    // Through the interface, as the scene manager asks.
    core::string found, scene, shared;
    ASSERT_TRUE(GetAssetBundleInterface().GetScenePaths("Level1", found, scene, shared));
    EXPECT_STREQ(shared.c_str(), "archive:/CAB-levels/level1-data.sharedAssets");

    // A bundle without an archive holds no loadable scene.
    AssetBundleRecord bare;
    bare.name = "bare";
    bare.instanceID = 402;
    bare.scenePaths = {"Assets/Bare.durez"};
    Register(bare);
    std::string f, s, sh;
    EXPECT_FALSE(AssetBundleManager::Get().GetScenePaths("Bare", f, s, sh));
}

TEST_F(AssetBundleGlue, LoadedBundlesObjectsComeSortedAndOnce)
{
    AssetBundleRecord a = Textures();
    a.dependencies = {30, 10, 20};
    a.preloadDependencies = {20, 5};
    AssetBundleRecord b;
    b.name = "b";
    b.instanceID = 101;
    b.dependencies = {10, 40};
    AssetBundleRecord pending;
    pending.name = "pending";
    pending.instanceID = 102;
    pending.loading = true;
    pending.dependencies = {99};
    Register(a);
    Register(b);
    Register(pending);
    dynamic_array<int32_t> ids;
    ids.push_back(-1); // what the caller had stays in front
    GetAssetBundleInterface().CollectLoadedBundleObjects(ids);
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), (std::vector<int32_t>{-1, 5, 10, 20, 30, 40}));
}

// Two bundles whose key maps and dependency lists name each other: every ID is seen once and the walk
// ends.
TEST_F(AssetBundleGlue, DependenciesThatNameEachOtherAreEachSeenOnce)
{
    AssetBundleRecord a;
    a.name = "a";
    a.instanceID = 500;
    a.preloadTable = {11, 12, 21};
    a.keyRanges = {{1, {0, 2}}, {12, {2, 1}}};
    a.dependencies = {2};
    AssetBundleRecord b;
    b.name = "b";
    b.instanceID = 501;
    b.preloadTable = {1, 22};
    b.keyRanges = {{2, {0, 2}}, {21, {0, 1}}};
    b.dependencies = {1};
    Register(a);
    Register(b);
    dynamic_array<int32_t> ids;
    ids.push_back(1);
    GetAssetBundleInterface().CollectDependencies(nullptr, ids, 0);
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), (std::vector<int32_t>{1, 2, 11, 12, 21, 22}));

    std::vector<int32_t> none;
    AssetBundleManager::Get().CollectDependencies(none);
    EXPECT_TRUE(none.empty());
    std::vector<int32_t> unknown = {77, 77};
    AssetBundleManager::Get().CollectDependencies(unknown);
    EXPECT_EQ(unknown, std::vector<int32_t>{77});
}

// An ID is asked of the bundle that brought it, then of the bundles that bundle names, before the
// bundles in name order: "a" would answer 50 and 60 first by name, but "z" brought them.
TEST_F(AssetBundleGlue, DependenciesAskTheBundleThatBroughtThemFirst)
{
    AssetBundleRecord a;
    a.name = "a";
    a.instanceID = 700;
    a.preloadTable = {901, 902};
    a.keyRanges = {{50, {0, 1}}, {60, {1, 1}}};
    AssetBundleRecord m;
    m.name = "m";
    m.instanceID = 701;
    m.preloadTable = {961};
    m.keyRanges = {{60, {0, 1}}};
    AssetBundleRecord z;
    z.name = "z";
    z.instanceID = 702;
    z.preloadTable = {50, 951};
    z.keyRanges = {{1, {0, 1}}, {50, {1, 1}}};
    z.dependencies = {60};
    // A name that is not registered is passed over.
    z.dependencyBundleNames = {"gone", "m"};
    Register(a);
    Register(m);
    Register(z);
    std::vector<int32_t> ids = {1};
    AssetBundleManager::Get().CollectDependencies(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 50, 60, 951, 961}));

    // The caller's own IDs have no hint: the bundles in name order answer.
    std::vector<int32_t> direct = {50, 60};
    AssetBundleManager::Get().CollectDependencies(direct);
    EXPECT_EQ(direct, (std::vector<int32_t>{50, 60, 901, 902}));
}

// A preload data's list: its IDs are asked of the bundles its m_Dependencies name (in their order)
// before the bundles in name order; an explicit data layout (the skip flag) or an empty list leaves
// the list as it is. The load mode rides along and changes nothing of the walk.
TEST_F(AssetBundleGlue, APreloadDataAsksItsNamedBundlesFirstUnlessItsLayoutIsExplicit)
{
    ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
    struct Tables
    {
        ~Tables() { DestroyObjectTablesAndTypeRegistry(); }
    } tables;
    ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
    ASSERT_TRUE(NamedObject::RegisterClass("Core"));
    ASSERT_TRUE(PreloadData::RegisterPreloadDataClass("Core"));
    InitializeAllRuntimeTypes();
    Object* object = ProduceObjectFromType(nullptr, PreloadData::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    struct Delete
    {
        Object* object;
        ~Delete() { DeleteObjectInternal(object); }
    } deleteObject{object};
    PreloadData& data = *static_cast<PreloadData*>(object);

    // "a" comes first by name; "m" is the one the preload data names.
    AssetBundleRecord a;
    a.name = "a";
    a.instanceID = 720;
    a.preloadTable = {901};
    a.keyRanges = {{50, {0, 1}}};
    AssetBundleRecord m;
    m.name = "m";
    m.instanceID = 721;
    m.preloadTable = {961, 962};
    m.keyRanges = {{50, {0, 1}}, {961, {1, 1}}};
    Register(a);
    Register(m);
    data.m_Dependencies.push_back(core::string("gone"));
    data.m_Dependencies.push_back(core::string("m"));

    const auto collect = [](const PreloadData* asking, std::vector<int32_t> in, int32_t mode)
    {
        dynamic_array<int32_t> ids;
        for (int32_t id : in)
            ids.push_back(id);
        GetAssetBundleInterface().CollectDependencies(asking, ids, mode);
        return std::vector<int32_t>(ids.begin(), ids.end());
    };
    struct Case
    {
        const char* what;
        bool explicitLayout;
        bool withData;
        std::vector<int32_t> in;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"named bundle first", false, true, {50}, {50, 961, 962}},
        {"no preload data: name order", false, false, {50}, {50, 901}},
        {"explicit layout: left as given", true, true, {60, 50, 50}, {60, 50, 50}},
        {"empty list", false, true, {}, {}},
    };
    for (const Case& c : cases)
        for (int32_t mode : {0, 1, 2, 4, 5})
        {
            data.m_ExplicitDataLayout = c.explicitLayout;
            EXPECT_EQ(collect(c.withData ? &data : nullptr, c.in, mode), c.expected) << c.what << " mode " << mode;
        }
    // Without its names the preload data's IDs fall back to name order like any list.
    data.m_ExplicitDataLayout = false;
    data.m_Dependencies.clear();
    EXPECT_EQ(collect(&data, {50}, 0), (std::vector<int32_t>{50, 901}));
}

// An ID that is already a live object needs nothing loaded: it is passed over, with what its key
// entry would have brought.
TEST_F(AssetBundleGlue, LiveObjectsArePassedOver)
{
    // The object tables for this test alone, with the one class it makes.
    ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
    struct Tables
    {
        ~Tables() { DestroyObjectTablesAndTypeRegistry(); }
    } tables;
    ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
    ASSERT_TRUE(NamedObject::RegisterClass("Core"));
    ASSERT_TRUE(TextAsset::RegisterClass("Core"));
    InitializeAllRuntimeTypes();
    Object* object =
        ProduceObjectFromType(nullptr, TextAsset::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    const int32_t liveID = object->GetInstanceID();
    AssetBundleRecord bundle;
    bundle.name = "live";
    bundle.instanceID = 710;
    bundle.preloadTable = {liveID, 31, 32};
    bundle.keyRanges = {{30, {0, 2}}, {liveID, {2, 1}}};
    Register(bundle);
    std::vector<int32_t> ids = {30};
    AssetBundleManager::Get().CollectDependencies(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{30, 31}));
    std::vector<int32_t> onlyLive = {liveID};
    AssetBundleManager::Get().CollectDependencies(onlyLive);
    EXPECT_TRUE(onlyLive.empty());
    DeleteObjectInternal(object);
    // Once the object is gone its ID is resolved through the bundle again.
    std::vector<int32_t> again = {liveID};
    AssetBundleManager::Get().CollectDependencies(again);
    EXPECT_EQ(again, (std::vector<int32_t>{std::min(liveID, 32), std::max(liveID, 32)}));
}

// A caller that holds the read side already: the call does not take it again, which would wait
// behind the writer queued after the caller's lock and never return.
TEST_F(AssetBundleGlue, DependenciesUnderTheCallersReadLockDoNotWaitForAWriter)
{
    AssetBundleManager& manager = AssetBundleManager::Get();
    AssetBundleRecord bundle;
    bundle.name = "held";
    bundle.instanceID = 720;
    bundle.preloadTable = {41};
    bundle.keyRanges = {{40, {0, 1}}};
    Register(bundle);
    manager.LockRead();
    std::thread writer(
        [&]
        {
            manager.LockWrite();
            manager.UnlockWrite();
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((manager.GetLockWord() >> AssetBundleManager::kWriterShift) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_NE(manager.GetLockWord() >> AssetBundleManager::kWriterShift, 0u) << "the writer never queued";
    std::atomic<bool> done{false};
    std::vector<int32_t> ids = {40};
    std::thread caller(
        [&]
        {
            manager.CollectDependencies(ids, true);
            done = true;
        });
    while (!done.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    const bool returnedUnderTheLock = done.load();
    manager.UnlockRead();
    caller.join();
    writer.join();
    EXPECT_TRUE(returnedUnderTheLock);
    EXPECT_EQ(ids, (std::vector<int32_t>{40, 41}));
}

TEST_F(AssetBundleGlue, RegistrationRefusesWhatWouldShadowAnotherBundle)
{
    AssetBundleRecord first = Textures();
    Register(first);
    AssetBundleRecord sameID = Textures();
    sameID.name = "other";
    AssetBundleRecord sameName = Textures();
    sameName.instanceID = 999;
    AssetBundleRecord noID = Textures();
    noID.name = "x";
    noID.instanceID = 0;
    AssetBundleRecord noName = Textures();
    noName.name.clear();
    noName.instanceID = 998;
    AssetBundleManager& manager = AssetBundleManager::Get();
    EXPECT_FALSE(manager.RegisterBundle(nullptr));
    for (AssetBundleRecord* refused : {&sameID, &sameName, &noID, &noName})
        EXPECT_FALSE(manager.RegisterBundle(refused)) << refused->name;
    EXPECT_EQ(manager.GetBundleCount(), 1u);
    EXPECT_EQ(manager.FindBundleByName("textures"), &first);
}

// Readers on two threads keep reading while a writer registers and removes a bundle: a reader never
// sees half a registration (the bundle's scene and its objects come together), and the lock word
// returns to 0.
TEST_F(AssetBundleGlue, ReadersAndAWriterShareTheManager)
{
    AssetBundleManager& manager = AssetBundleManager::Get();
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    auto reader = [&]
    {
        while (!stop.load())
        {
            std::vector<int32_t> objects;
            std::string found, scene, shared;
            // One read lock over both questions: they agree.
            manager.LockRead();
            const AssetBundleRecord* bundle = manager.FindSceneBundle("Shared", found);
            const bool hasBundle = manager.FindBundleByName("shared") != nullptr;
            manager.UnlockRead();
            if ((bundle != nullptr) != hasBundle)
                ++torn;
            manager.GetObjectsForPath(600, "shared.asset", objects);
            if (!objects.empty() && objects != std::vector<int32_t>{42})
                ++torn;
            ++reads;
        }
    };
    std::thread one(reader), two(reader);
    AssetBundleRecord shared;
    shared.name = "shared";
    shared.instanceID = 600;
    shared.archiveName = "CAB-shared";
    shared.preloadTable = {42};
    shared.scenePaths = {"Assets/Shared.durez"};
    shared.AddAsset("assets/shared.asset", 0, 1);
    for (int round = 0; round < 200; ++round)
    {
        ASSERT_TRUE(manager.RegisterBundle(&shared));
        manager.UnregisterBundle(&shared);
    }
    // Wait for the readers' own progress, not for time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (reads.load() < 100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    stop = true;
    one.join();
    two.join();
    EXPECT_GE(reads.load(), 100);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(manager.GetLockWord(), 0u);
}

// The word's fields as the lock moves: readers count in the low bits; a writer waiting behind a reader
// counts in the high bits and gets in when the reader leaves.
TEST_F(AssetBundleGlue, TheLockWordCountsReadersAndWriters)
{
    AssetBundleManager& manager = AssetBundleManager::Get();
    manager.LockRead();
    manager.LockRead();
    EXPECT_EQ(manager.GetLockWord(), 2u);
    manager.UnlockRead();
    std::atomic<bool> written{false};
    std::thread writer(
        [&]
        {
            manager.LockWrite();
            written = true;
            manager.UnlockWrite();
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((manager.GetLockWord() >> AssetBundleManager::kWriterShift) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(manager.GetLockWord(), (1u << AssetBundleManager::kWriterShift) | 1u);
    EXPECT_FALSE(written.load());
    manager.UnlockRead();
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_EQ(manager.GetLockWord(), 0u);
}
} // namespace
