// The scene-lighting tracker over the engine as the player has it: additive loads merge a scene's
// lightmaps into the current settings and move its renderers' indices past the ones already there,
// unloads take them out again and move the later renderers back, single loads give the scene its
// range, the active-scene change moves the merged data, and the loaded scenes' setups are compared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderers/SceneLightingTracker.h"
#include "Runtime/Graphics/Renderers/Tests/RendererTestKind.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr int32_t kLoadSingle = 0;
constexpr int32_t kLoadAdditive = 1;
constexpr int32_t kLoadWithoutActivation = 4;

class RecordingGI : public IEnlighten
{
public:
    void LoadSceneGI(int32_t scene, int32_t mode) override
    {
        events.push_back("loaded " + Pair(scene, mode));
    }
    void LoadGIData(int32_t scene, bool additive, const char* folder) override
    {
        events.push_back("unloaded " + Pair(scene, additive ? 1 : 0) + " '" + folder + "'");
    }
    static std::string Pair(int32_t a, int32_t b) { return std::to_string(a) + " " + std::to_string(b); }
    std::vector<std::string> events;
};

class SceneLightingTrackerTest : public RendererTestBase
{
protected:
    void SetUp() override
    {
        RendererTestBase::SetUp();
        ASSERT_TRUE(IsSceneLightingTrackerCreated()) << "the engine's start-up makes the tracker";
        ClearSceneLightingTracker();
        current = NewSettings(0);
        SetManagerInContext(kManagerLightmapSettings, current);
    }
    void TearDown() override
    {
        SetIEnlighten(nullptr);
        ClearSceneLightingTracker();
        RendererTestBase::TearDown();
    }
    // A settings object with count lightmaps (textures that do not resolve).
    LightmapSettings* NewSettings(size_t count)
    {
        LightmapSettings* settings = NewManagerObject<LightmapSettings>();
        settings->GetLightmapsForWriting().resize(count);
        RebuildBakedLightmapTextures(*settings);
        return settings;
    }
    // A renderer of a loaded scene with static (and realtime) lightmap indices.
    TestBoxRenderer* NewRenderer(const char* name, uint16_t staticIndex, uint16_t realtimeIndex = 0xFFFF)
    {
        TestBoxRenderer* renderer = AddBoxRenderer(name);
        renderer->m_RendererData.lightmapIndex = staticIndex;
        renderer->m_RendererData.lightmapIndexDynamic = realtimeIndex;
        return renderer;
    }
    // Loads a scene whose managers and renderers are the given objects.
    void Load(int32_t scene, int32_t mode, std::initializer_list<Object*> managers,
              std::initializer_list<Object*> components = {})
    {
        AwakeFromLoadQueue queue(kMemTempAlloc);
        for (Object* object : managers)
            ASSERT_TRUE(queue.Add(object));
        for (Object* object : components)
            ASSERT_TRUE(queue.Add(object));
        GlobalCallbacksGet()[kGlobalCallbackDidAwakeScene]
            .InvokeAllWith<int32_t, AwakeFromLoadQueue&, int32_t>(scene, queue, mode);
    }
    static void Unload(int32_t scene)
    {
        GlobalCallbacksGet()[kGlobalCallbackSceneUnloaded].InvokeAllWith<int32_t>(scene);
    }
    static std::vector<int32_t> Ranges(const LightmapSettings& settings)
    {
        std::vector<int32_t> out;
        for (const SceneLightingRange& range : settings.GetLightmapRanges())
            out.insert(out.end(), {range.scene, range.first, range.count});
        return out;
    }

    LightmapSettings* current = nullptr;
};

TEST_F(SceneLightingTrackerTest, AdditiveLoadsAppendAndUnloadsTakeOutAndShiftBack)
{
    current->GetLightmapsForWriting().resize(2);
    Load(1, kLoadSingle, {current});
    EXPECT_EQ(Ranges(*current), (std::vector<int32_t>{1, 0, 2}));

    LightmapSettings* second = NewSettings(3);
    TestBoxRenderer* a = NewRenderer("a", 0);
    TestBoxRenderer* b = NewRenderer("b", 2);
    TestBoxRenderer* none = NewRenderer("none", 0xFFFF);
    TestBoxRenderer* reserved = NewRenderer("reserved", 0xFFFE);
    Load(2, kLoadAdditive, {second}, {a, b, none, reserved});
    EXPECT_EQ(current->GetLightmaps().size(), 5u);
    EXPECT_EQ(current->GetSharedData()->bakedLightmapTextureCount, 5u);
    EXPECT_EQ(a->m_RendererData.lightmapIndex, 2);
    EXPECT_EQ(b->m_RendererData.lightmapIndex, 4);
    EXPECT_EQ(none->m_RendererData.lightmapIndex, 0xFFFF);
    EXPECT_EQ(reserved->m_RendererData.lightmapIndex, 0xFFFE);
    EXPECT_EQ(second->GetLightmaps().size(), 3u) << "the loaded scene's own list stays";

    LightmapSettings* third = NewSettings(1);
    TestBoxRenderer* c = NewRenderer("c", 0);
    Load(3, kLoadAdditive, {third}, {c});
    EXPECT_EQ(c->m_RendererData.lightmapIndex, 5);
    EXPECT_EQ(Ranges(*current), (std::vector<int32_t>{1, 0, 2, 2, 2, 3, 3, 5, 1}));

    // The middle scene leaves: the later renderer moves down by its three lightmaps, earlier ones stay.
    Unload(2);
    EXPECT_EQ(current->GetLightmaps().size(), 3u);
    EXPECT_EQ(Ranges(*current), (std::vector<int32_t>{1, 0, 2, 3, 2, 1}));
    EXPECT_EQ(c->m_RendererData.lightmapIndex, 2);
    EXPECT_EQ(none->m_RendererData.lightmapIndex, 0xFFFF);
    // The last scene leaves: nothing behind it moves.
    const uint16_t before = a->m_RendererData.lightmapIndex;
    Unload(3);
    EXPECT_EQ(current->GetLightmaps().size(), 2u);
    EXPECT_EQ(c->m_RendererData.lightmapIndex, 2);
    EXPECT_EQ(a->m_RendererData.lightmapIndex, before);
    EXPECT_EQ(GetTrackedLightingSceneCount(), 1u);
}

TEST_F(SceneLightingTrackerTest, ADifferentLightmapsModeWarnsAndKeepsTheCurrentOne)
{
    LightmapSettings* loaded = NewSettings(1);
    loaded->GetSharedData()->m_LightmapsMode = 0;
    LogCapture capture;
    Load(2, kLoadAdditive, {loaded});
    EXPECT_EQ(capture.Count("The loaded level has a different lightmaps mode than the current one. Current: "
                            "Directional. Loaded: Non-Directional. Will use: Directional."),
              1u);
    EXPECT_EQ(current->GetLightmapsMode(), 1);
    EXPECT_EQ(current->GetLightmaps().size(), 1u);
}

TEST_F(SceneLightingTrackerTest, LoadsThatBringNoSettingsOrDoNotActivateChangeNothingButTellTheGIRuntime)
{
    RecordingGI gi;
    SetIEnlighten(&gi);
    TestBoxRenderer* r = NewRenderer("r", 0);
    current->GetLightmapsForWriting().resize(2);
    Load(5, kLoadAdditive, {}, {r});
    LightmapSettings* inactive = NewSettings(4);
    Load(6, kLoadWithoutActivation, {inactive}, {r});
    // The current settings loaded again additively are not merged into themselves.
    Load(7, kLoadAdditive, {current}, {r});
    EXPECT_EQ(current->GetLightmaps().size(), 2u);
    EXPECT_TRUE(current->GetLightmapRanges().empty());
    EXPECT_EQ(r->m_RendererData.lightmapIndex, 0);
    Unload(5);
    EXPECT_EQ(gi.events, (std::vector<std::string>{"loaded 5 1", "loaded 6 4", "loaded 7 1"}))
        << "no mapping range: no unload notice";
}

TEST_F(SceneLightingTrackerTest, TheLimitRefusesTheAppendAndTheShiftedIndicesReadAsNoLightmap)
{
    current->GetLightmapsForWriting().resize(size_t(kMaxLightmapCount));
    RebuildBakedLightmapTextures(*current);
    LightmapSettings* loaded = NewSettings(1);
    TestBoxRenderer* r = NewRenderer("r", 0);
    LogCapture capture;
    Load(2, kLoadAdditive, {loaded}, {r});
    EXPECT_EQ(capture.Count("Can't append 1 lightmaps, since that would exceed the 65533 lightmaps limit. "),
              1u);
    EXPECT_EQ(current->GetLightmaps().size(), size_t(kMaxLightmapCount));
    EXPECT_EQ(r->m_RendererData.lightmapIndex, kMaxLightmapCount);
    EXPECT_EQ(GetBakedLightmapTextures(*current->GetSharedData(), r->m_RendererData.lightmapIndex), nullptr);
}

TEST_F(SceneLightingTrackerTest, ThreeScenesWithTwoAutoBakedWarnOnceWithBothBlocks)
{
    LightmapSettings* scenes[3] = {NewSettings(0), NewSettings(0), NewSettings(0)};
    scenes[0]->GetSharedData()->bakeWorkflow = 0;
    scenes[2]->GetSharedData()->bakeWorkflow = 0;
    LogCapture capture;
    Load(1, kLoadWithoutActivation, {scenes[0]});
    EXPECT_TRUE(capture.entries().empty()) << "one scene never warns";
    Load(2, kLoadWithoutActivation, {scenes[1]});
    Load(3, kLoadWithoutActivation, {scenes[2]});
    EXPECT_EQ(GetTrackedLightingSceneCount(), 3u);
    const std::string expected =
        "Your current multi-scene setup has inconsistent Lighting settings which may lead to different "
        "lighting when loading scenes individually or in a different order! Consider homogenizing the "
        "following:\n2/3 scenes have Auto baking enabled.\n\nYour multi-scene setup may be improved by "
        "tending to the following issues:\nMultiple scenes baked with Auto enabled can appear differently in "
        "Play mode when reloading them. Consider disabling Auto and rebaking.\n";
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().message, expected);
    EXPECT_EQ(entries.back().type, kLogTypeWarning);
    EXPECT_NE(entries.back().mode & kLogModeDontExtractStackTrace, 0u);
    // Unloading one auto scene leaves two that agree on nothing to warn about.
    capture.Clear();
    Unload(3);
    Load(4, kLoadWithoutActivation, {NewSettings(0)});
    EXPECT_EQ(capture.Count("2/3 scenes have Auto baking enabled."), 0u);
    EXPECT_EQ(capture.Count("1/3 scenes have Auto baking enabled."), 1u);
    // The tracking reset empties the maps.
    GlobalCallbacksGet()[kGlobalCallbackSceneTrackingReset].InvokeAll();
    EXPECT_EQ(GetTrackedLightingSceneCount(), 0u);
    EXPECT_EQ(GetTrackedLightmapSettings(1), nullptr);
}

TEST_F(SceneLightingTrackerTest, TheActiveSceneChangeMovesTheMergedDataIntoTheNewScenesSettings)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    DurezScene* first = scenes.GetActiveScene();
    ASSERT_NE(first, nullptr);
    Object* found = InstanceIDMapFind(first->GetLevelManager(2));
    ASSERT_NE(found, nullptr) << "every scene has its lightmap settings";
    ASSERT_TRUE(found->Is<LightmapSettings>());
    LightmapSettings* own = static_cast<LightmapSettings*>(found);
    SetManagerInContext(kManagerLightmapSettings, own);
    own->GetLightmapsForWriting().resize(4);
    own->GetSharedData()->m_GISettings.m_BounceScale = 3.0f;

    ASSERT_TRUE(scenes.CreateEmptySceneAndSetActive());
    LightmapSettings* next = GetLightmapSettings();
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, own);
    EXPECT_EQ(next->GetLightmaps().size(), 4u);
    EXPECT_EQ(next->GetSharedData()->bakedLightmapTextureCount, 4u);
    EXPECT_EQ(next->GetGISettings().m_BounceScale, 1.0f) << "the new scene keeps its own GI settings";
    // Either scene missing: nothing.
    OnLightingActiveSceneChanged(nullptr, first);
    OnLightingActiveSceneChanged(first, nullptr);
    EXPECT_EQ(next->GetLightmaps().size(), 4u);
}
} // namespace
