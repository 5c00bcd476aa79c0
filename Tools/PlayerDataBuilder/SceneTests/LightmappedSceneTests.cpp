// The lightmapped scenes (Tools/Scenes/lightmapped.json) written by the data builder, run as a
// process, and played by the player started in this process: "First" (two lightmaps) loads as the
// first scene, "Second" (three) joins it additively at frame 2 and leaves at frame 4. The current
// lightmap settings count 2, then 5 with Second's renderers moved to read lightmaps 2 to 4, then 2
// again, and First's renderers keep their indices throughout.
//
// First's "Scenes" object carries the sample script Samples.AdditiveScene, which makes that load and
// unload from its second and fourth Updates; one test follows the script, the other silences it and
// makes the scene manager's calls itself. Frames are counted by the script's Updates, so how many
// frames the first scene's load took does not matter.
//
// The scenes' cameras are culled by the test after every frame, at 1 and then at 4 job workers: the
// visible nodes, the culled lights and every node's light and reflection-probe lists hash alike.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/Samples/SampleAdditiveScene.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/BuiltDataEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/Player/InProcessPlayer.h"

namespace
{
constexpr int kBuilderDeadlineSeconds = 300;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kLoadFrame = 2;
constexpr int kUnloadFrame = 4;
// The script's Updates the script-driven tests run through.
constexpr int kScriptFrames = 5;

class LightmappedSceneEnvironment : public playertests::BuiltDataEnvironment<LightmappedSceneEnvironment>
{
public:
    void SetUp() override
    {
        MakeFolders("lightmapped-scene");
        if (!Build({"--archive", "none", LIGHTMAPPED_DESCRIPTION}, kBuilderDeadlineSeconds))
            return;
        // Played once, so the engine's first-use state exists before the tests.
        playertests::InProcessPlayer player;
        if (player.Start(DataFolder()).empty() && player.RunUntilSceneActive(kFrameSeconds))
            player.Frame(kFrameSeconds);
        player.Stop();
    }
};
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new LightmappedSceneEnvironment);

// The static lightmap index of every loaded mesh renderer, by its game object's name.
std::map<std::string, int32_t> LightmapIndices()
{
    std::map<std::string, int32_t> indices;
    dynamic_array<Object*> renderers(kMemTempAlloc);
    FindAllObjectsOfType(MeshRenderer::GetClassRuntimeType(), renderers, ObjectSortMode::kByInstanceID);
    for (Object* object : renderers)
    {
        auto* renderer = static_cast<MeshRenderer*>(object);
        if (GameObject* owner = renderer->GetGameObjectPtr())
            indices[owner->GetName()] = renderer->GetLightmapIndex(0);
    }
    return indices;
}

DurezScene* SceneNamed(const char* name)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    for (size_t i = 0; i < scenes.GetSceneCount(); ++i)
        if (DurezScene* scene = scenes.GetSceneAt(i); scene != nullptr && scene->GetName() == name)
            return scene;
    return nullptr;
}

// The current settings' lightmap count, checked against their texture table: each entry is the
// texture of its lightmap (every lightmap of the data has a colour texture).
size_t CheckedLightmapCount()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return 0;
    const SharedLightmapSettingsData* data = settings->GetSharedData();
    const dynamic_array<LightmapData>& lightmaps = settings->GetLightmaps();
    EXPECT_NE(data, nullptr);
    if (data == nullptr)
        return 0;
    EXPECT_EQ(data->bakedLightmapTextureCount, lightmaps.size());
    for (size_t i = 0; i < lightmaps.size() && i < data->bakedLightmapTextureCount; ++i)
    {
        const Texture2D* texture = lightmaps[i].m_Lightmap;
        EXPECT_NE(texture, nullptr) << "lightmap " << i;
        if (texture != nullptr)
        {
            EXPECT_EQ(data->bakedLightmapTextures[i].lightmap, texture->GetTextureID()) << "lightmap " << i;
        }
    }
    return lightmaps.size();
}

// First's scene script, or null.
Samples::AdditiveScene* SceneScript()
{
    GameObject* root = playertests::FindRoot("Scenes");
    MonoBehaviour* behaviour = root != nullptr ? playertests::FindScriptBehaviour(*root) : nullptr;
    scripting::Object* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    if (instance == nullptr || scripting::ObjectGetClass(instance) != Samples::AdditiveScene::ManagedClass())
        return nullptr;
    return static_cast<Samples::AdditiveScene*>(instance);
}

class LightmappedScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(LightmappedSceneEnvironment::Error(), "");
        ASSERT_EQ(m_Player.Start(LightmappedSceneEnvironment::DataFolder()), "");
        ASSERT_TRUE(m_Player.RunUntilSceneActive(kFrameSeconds)) << "the first scene did not load";
    }
    void TearDown() override { m_Player.Stop(); }
    void FramesUntil(int frame)
    {
        while (m_Frame < frame)
        {
            m_Player.Frame(kFrameSeconds);
            ++m_Frame;
        }
    }

    playertests::InProcessPlayer m_Player;
    int m_Frame = 0;
};

TEST_F(LightmappedScene, AdditiveLoadAndUnloadCountTwoFiveAndTwoLightmaps)
{
    // The scene manager's own calls: the script stays out of the way.
    Samples::AdditiveScene* script = SceneScript();
    ASSERT_NE(script, nullptr);
    script->loadAtUpdate = 0;
    script->unloadAtUpdate = 0;
    EXPECT_EQ(CheckedLightmapCount(), 2u);
    const std::map<std::string, int32_t> first = {{"First A", 0}, {"First B", 1}};
    EXPECT_EQ(LightmapIndices(), first);

    FramesUntil(kLoadFrame);
    LoadSceneOperation* operation = GetSceneManager().LoadSceneAsyncByNameOrIndex("Second", -1, true, false);
    ASSERT_NE(operation, nullptr);
    const bool loaded = m_Player.RunFramesUntil(
        kFrameSeconds, [&] { return operation->IsDone(); }, [&] { ++m_Frame; });
    operation->Release();
    ASSERT_TRUE(loaded) << "Second did not load";
    EXPECT_EQ(CheckedLightmapCount(), 5u);
    std::map<std::string, int32_t> both = first;
    both.insert({{"Second A", 2}, {"Second B", 3}, {"Second C", 4}});
    EXPECT_EQ(LightmapIndices(), both);
    ASSERT_EQ(GetLightmapSettings()->GetLightmapRanges().size(), 2u);

    FramesUntil(kUnloadFrame);
    DurezScene* second = SceneNamed("Second");
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(GetSceneManager().UnloadSceneInternal(second));
    m_Player.Frame(kFrameSeconds);
    EXPECT_EQ(CheckedLightmapCount(), 2u);
    EXPECT_EQ(LightmapIndices(), first);
}

// A GI runtime that records the scene load's calls and holds the integration for two slices.
class RecordingGI final : public IEnlighten
{
public:
    void SuspendUpdates() override { suspends.fetch_add(1); }
    bool IntegrateSceneGI(int32_t budgetMs, int32_t sceneHandle, LightmapSettings& sceneSettings,
                          int32_t loadMode) override
    {
        EXPECT_EQ(suspends.load(), 1) << "the load step suspends first";
        (void)budgetMs;
        scenes.push_back(sceneHandle);
        settings = &sceneSettings;
        modes.push_back(loadMode);
        return scenes.size() > 2;
    }
    void LoadSceneGI(int32_t sceneHandle, int32_t) override { loadedScenes.push_back(sceneHandle); }

    std::atomic<int> suspends{0};
    std::vector<int32_t> scenes;
    std::vector<int32_t> modes;
    std::vector<int32_t> loadedScenes;
    LightmapSettings* settings = nullptr;
};

TEST_F(LightmappedScene, ASceneLoadSuspendsTheGIAndWaitsForItsIntegration)
{
    Samples::AdditiveScene* script = SceneScript();
    ASSERT_NE(script, nullptr);
    script->loadAtUpdate = 0;
    script->unloadAtUpdate = 0;
    IEnlighten* previous = GetIEnlighten();
    RecordingGI gi;
    SetIEnlighten(&gi);
    LoadSceneOperation* operation = GetSceneManager().LoadSceneAsyncByNameOrIndex("Second", -1, true, false);
    ASSERT_NE(operation, nullptr);
    const bool loaded = m_Player.RunFramesUntil(
        kFrameSeconds, [&] { return operation->IsDone(); }, [&] { ++m_Frame; });
    operation->Release();
    SetIEnlighten(previous);
    ASSERT_TRUE(loaded) << "Second did not load";
    DurezScene* second = SceneNamed("Second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(gi.suspends.load(), 1);
    // Asked until it answered true, never after.
    ASSERT_EQ(gi.scenes.size(), 3u);
    for (size_t i = 0; i < gi.scenes.size(); ++i)
    {
        EXPECT_EQ(gi.scenes[i], second->GetHandle());
        EXPECT_EQ(gi.modes[i], 1) << "additive";
    }
    ASSERT_NE(gi.settings, nullptr);
    EXPECT_NE(gi.settings, GetLightmapSettings()) << "the loaded scene's own settings";
    EXPECT_EQ(gi.loadedScenes, std::vector<int32_t>{second->GetHandle()});
}

// What the lightmaps read after one of the script's Updates.
struct LightmapStep
{
    size_t lightmaps = 0;
    std::map<std::string, int32_t> indices;
};

TEST_F(LightmappedScene, TheSceneScriptLoadsAndUnloadsSecondCountingTwoFiveAndTwoLightmaps)
{
    Samples::AdditiveScene* script = SceneScript();
    ASSERT_NE(script, nullptr) << "First's scene script is missing";
    EXPECT_EQ(script->loadAtUpdate, kLoadFrame);
    EXPECT_EQ(script->unloadAtUpdate, kUnloadFrame);
    std::map<int, LightmapStep> steps;
    auto record = [&]
    {
        if (Samples::AdditiveScene* current = SceneScript())
            steps[current->m_Updates] = LightmapStep{CheckedLightmapCount(), LightmapIndices()};
    };
    record();
    ASSERT_TRUE(m_Player.RunFramesUntil(
        kFrameSeconds,
        [&]
        {
            Samples::AdditiveScene* current = SceneScript();
            return current == nullptr || current->m_Updates >= kScriptFrames;
        },
        record));
    script = SceneScript();
    ASSERT_NE(script, nullptr) << "the script left with its scene";
    EXPECT_EQ(script->m_UnloadResult, 1) << "the script's unload was refused";

    const std::map<std::string, int32_t> first = {{"First A", 0}, {"First B", 1}};
    std::map<std::string, int32_t> both = first;
    both.insert({{"Second A", 2}, {"Second B", 3}, {"Second C", 4}});
    // Update 1 may have run before the first scene was reported active; 2 asks for the load, which
    // completes by the next frame; 4 unloads.
    struct Expected
    {
        int update;
        size_t lightmaps;
        const std::map<std::string, int32_t>* indices;
    };
    const Expected expected[] = {
        {2, 2, &first},
        {3, 5, &both},
        {4, 2, &first},
        {5, 2, &first},
    };
    for (const Expected& e : expected)
    {
        auto found = steps.find(e.update);
        ASSERT_NE(found, steps.end()) << "no frame ended after update " << e.update;
        EXPECT_EQ(found->second.lightmaps, e.lightmaps) << "after update " << e.update;
        EXPECT_EQ(found->second.indices, *e.indices) << "after update " << e.update;
    }
    EXPECT_EQ(SceneNamed("Second"), nullptr);
}

// The managed unload refuses, with the reason logged, a scene that is not loaded and the last loaded
// scene, and leaves First as it was.
TEST_F(LightmappedScene, AScriptsUnloadOfAMissingOrTheLastSceneIsRefusedAndLogged)
{
    namespace sm = RazezAraruz::SceneManagement;
    Samples::AdditiveScene* script = SceneScript();
    ASSERT_NE(script, nullptr);
    script->loadAtUpdate = 0;
    script->unloadAtUpdate = 0;
    struct Case
    {
        const char* name; // null: by build index
        int32_t buildIndex;
        const char* logged;
    };
    const Case cases[] = {
        {"Second", 0, "Cannot unload the scene 'Second': no such scene is loaded."},
        {"Third", 0, "Cannot unload the scene 'Third': no such scene is loaded."},
        {nullptr, 7, "Cannot unload the scene of build index 7: no such scene is loaded."},
        {nullptr, -1, "Cannot unload the scene of build index -1: no such scene is loaded."},
        {"First", 0, "Unloading the last loaded scene Assets/Scenes/First.durez(build index: 0)"},
        {"Assets/Scenes/First.durez", 0, "Unloading the last loaded scene Assets/Scenes/First.durez"},
        {nullptr, 0, "Unloading the last loaded scene Assets/Scenes/First.durez"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        const bool unloaded = c.name != nullptr ? sm::SceneManager::UnloadScene(scripting::StringNew(c.name))
                                                : sm::SceneManager::UnloadScene(c.buildIndex);
        EXPECT_FALSE(unloaded) << c.logged;
        EXPECT_EQ(capture.Count(c.logged), 1u) << c.logged;
    }
    m_Player.Frame(kFrameSeconds);
    ASSERT_NE(SceneNamed("First"), nullptr);
    EXPECT_TRUE(SceneNamed("First")->IsLoaded());
    EXPECT_EQ(CheckedLightmapCount(), 2u);
}

// FNV-1a over the bytes of plain values.
class Hasher
{
public:
    template <class T>
    void Add(const T& value)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char byte : bytes)
            m_Value = (m_Value ^ byte) * 1099511628211ull;
    }
    void AddText(const std::string& text)
    {
        Add(text.size());
        for (char c : text)
            Add(c);
    }
    uint64_t Value() const { return m_Value; }

private:
    uint64_t m_Value = 14695981039346656037ull;
};

// One frame's culling of every camera: the counts and a hash of the visible nodes (their renderers'
// names, layers, lightmap data and bounds, in queue order), the culled lights, and each node's light
// pairs and probe indices with their offsets.
struct CullingFrame
{
    size_t nodes = 0;
    size_t lights = 0;
    size_t lightPairs = 0;
    size_t probeIndices = 0;
    uint64_t hash = 0;
    bool operator==(const CullingFrame&) const = default;
};

std::string RendererName(const RenderNode& node)
{
    auto* component = dynamic_cast<Component*>(InstanceIDMapFind(node.rendererInstanceID));
    GameObject* owner = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return owner != nullptr ? std::string(owner->GetName()) : std::string("(none)");
}

CullingFrame CullCameras()
{
    CullingFrame frame;
    Hasher hash;
    dynamic_array<Object*> cameras(kMemTempAlloc);
    FindAllObjectsOfType(Camera::GetClassRuntimeType(), cameras, ObjectSortMode::kByInstanceID);
    for (Object* object : cameras)
    {
        auto* camera = static_cast<Camera*>(object);
        CameraCullResults results;
        EXPECT_TRUE(CameraCull(*camera, results, 0));
        if (!results.m_IsComplete)
            continue;
        for (const RenderNodeVisibleList& list : results.m_Visible.lists)
            hash.Add(list.size);
        SharedRendererScene* scene = GetSharedRendererScene(results, results.m_RenderingPath);
        if (scene == nullptr)
            continue;
        RenderNodeQueueSyncFences(scene->m_NodeQueue);
        SyncFence(scene->m_PerObjectLightFence);
        SyncFence(scene->m_PerObjectProbeFence);
        const RenderNode* nodes = scene->m_NodeQueue.GetNodes();
        for (size_t i = 0; i < scene->m_NodeQueue.GetNodeCount(); ++i)
        {
            const RenderNode& node = nodes[i];
            hash.AddText(RendererName(node));
            hash.Add(node.layer);
            hash.Add(node.lightmapIndex);
            hash.Add(node.lightmapST);
            hash.Add(node.worldAABB);
            hash.Add(node.reflectionProbes);
        }
        for (const CulledLight& light : scene->m_CulledLights.lights)
        {
            hash.Add(light.visible);
            hash.Add(light.cullingMask);
            hash.Add(light.boundsCenter);
            hash.Add(light.boundsExtents);
        }
        for (const ForwardLightPair& pair : scene->m_PerObjectLights.pairs)
        {
            hash.Add(pair.record);
            hash.Add(pair.score);
        }
        for (uint32_t offset : scene->m_PerObjectLights.offsets)
            hash.Add(offset);
        for (int32_t index : scene->m_PerObjectProbes.indices)
            hash.Add(index);
        for (uint32_t offset : scene->m_PerObjectProbes.offsets)
            hash.Add(offset);
        frame.nodes += scene->m_NodeQueue.GetNodeCount();
        frame.lights += scene->m_CulledLights.lights.size();
        frame.lightPairs += scene->m_PerObjectLights.pairs.size();
        frame.probeIndices += scene->m_PerObjectProbes.indices.size();
    }
    frame.hash = hash.Value();
    return frame;
}

// Plays the scenes with that many job workers through the script's updates, culling after each
// frame; the frames by the script's update number (empty when the player did not run).
std::map<int, CullingFrame> PlayAndCull(int workers)
{
    std::map<int, CullingFrame> frames;
    playertests::InProcessPlayer player;
    const std::string failure = player.Start(LightmappedSceneEnvironment::DataFolder(), workers);
    EXPECT_EQ(failure, "") << workers << " workers";
    if (!failure.empty())
        return frames;
    EXPECT_NE(GetJobQueue(), nullptr);
    if (GetJobQueue() != nullptr)
    {
        EXPECT_EQ(GetJobQueue()->GetWorkerCount(), workers);
    }
    EXPECT_TRUE(player.RunUntilSceneActive(kFrameSeconds)) << workers << " workers";
    auto record = [&]
    {
        if (Samples::AdditiveScene* script = SceneScript())
            frames[script->m_Updates] = CullCameras();
    };
    record();
    EXPECT_TRUE(player.RunFramesUntil(
        kFrameSeconds,
        [&]
        {
            Samples::AdditiveScene* script = SceneScript();
            return script == nullptr || script->m_Updates >= kScriptFrames;
        },
        record))
        << workers << " workers";
    player.Stop();
    return frames;
}

TEST(LightmappedSceneWorkers, CullingAndPerObjectListsHashTheSameAtOneAndFourWorkers)
{
    ASSERT_EQ(LightmappedSceneEnvironment::Error(), "");
    const std::map<int, CullingFrame> one = PlayAndCull(1);
    const std::map<int, CullingFrame> four = PlayAndCull(4);
    for (int update = kLoadFrame; update <= kScriptFrames; ++update)
    {
        auto a = one.find(update);
        auto b = four.find(update);
        ASSERT_NE(a, one.end()) << "1 worker: no frame after update " << update;
        ASSERT_NE(b, four.end()) << "4 workers: no frame after update " << update;
        EXPECT_EQ(a->second.nodes, b->second.nodes) << "update " << update;
        EXPECT_EQ(a->second.lightPairs, b->second.lightPairs) << "update " << update;
        EXPECT_EQ(a->second.hash, b->second.hash) << "update " << update;
    }
    // The frames compared hold what the scenes put in view: First's two renderers and light, then
    // Second's three and its light as well, then First's again; the lights reach some nodes.
    const CullingFrame& before = one.at(kLoadFrame);
    const CullingFrame& during = one.at(kLoadFrame + 1);
    const CullingFrame& after = one.at(kUnloadFrame);
    EXPECT_EQ(before.nodes, 2u);
    EXPECT_EQ(before.lights, 1u);
    EXPECT_EQ(during.nodes, 5u);
    EXPECT_EQ(during.lights, 2u);
    EXPECT_EQ(after.nodes, 2u);
    EXPECT_EQ(after.lights, 1u);
    EXPECT_GT(before.lightPairs, 0u);
    EXPECT_GT(during.lightPairs, before.lightPairs);
    EXPECT_EQ(after, before) << "after the unload the frame is First's alone again";
    EXPECT_NE(during.hash, before.hash);
}
} // namespace
