/*
 * Drives the streaming manager frame by frame with fake renderers, cameras and level requests, and
 * checks which level each texture ends up at. Scene hooks feed cameras and existing renderers to
 * the manager, while the texture operations record its requests and report them finished when the
 * test allows it. Those callbacks reach their state through globals, which the fixture sets before
 * the manager can call them and clears after it is gone. Most tests change settings or
 * registrations, let several frames pass, then read the state after the job has been waited for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <vector>

#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Streaming/TextureStreamingManager.h"

namespace
{
// A scene renderer whose answers are plain fields. The manager keeps track of it between calls, so
// it has to stay at its address until it is removed.
class FakeRenderer : public TextureStreamingRenderer
{
public:
    bool IsStreamingActive() const override { return active; }
    AABB GetStreamingWorldBounds() const override { return bounds; }
    void GatherStreamingTextures(dynamic_array<TextureStreamingTextureUse>& out) const override
    {
        for (const TextureStreamingTextureUse& use : uses)
            out.push_back(use);
    }

    bool active = true;
    AABB bounds{Vector3f(0, 0, 0), Vector3f(1, 1, 1)};
    std::vector<TextureStreamingTextureUse> uses;
};

// Level requests recorded by texture; a request finishes when the test says so.
struct FakeLoads
{
    std::map<const Texture2D*, int> pending;
    std::vector<std::pair<const Texture2D*, int>> requests;
    bool finishAtOnce = true;
};
// The request and poll callbacks receive only a texture, with no pointer to the fixture, so their
// state has to be reachable from here.
FakeLoads* g_Loads = nullptr;
std::vector<TextureStreamingCamera> g_Cameras;
std::vector<FakeRenderer*> g_SceneRenderers;

bool FakeRequest(Texture2D& texture, int level)
{
    g_Loads->requests.push_back({&texture, level});
    if (!g_Loads->finishAtOnce)
        g_Loads->pending[&texture] = level;
    return true;
}

bool FakeComplete(const Texture2D& texture)
{
    return g_Loads->pending.count(&texture) == 0;
}

class TextureStreamingManagerTest : public TextureTest
{
protected:
    // Hooks are installed before the manager is created, and the texture operations before its
    // first update, so no real load is started. The settings are only prepared here; streaming
    // starts when a test calls Update.
    void SetUp() override
    {
        TextureTest::SetUp();
        GetGraphicsCaps().hasMipStreaming = true;
        g_Loads = &loads;
        g_Cameras.clear();
        g_SceneRenderers.clear();
        TextureStreamingSceneHooks hooks;
        hooks.gatherCameras = [](dynamic_array<TextureStreamingCamera>& cameras)
        {
            for (const TextureStreamingCamera& camera : g_Cameras)
                cameras.push_back(camera);
        };
        hooks.forEachRenderer = [](TextureStreamingRendererVisitor visit, void* userData)
        {
            for (FakeRenderer* renderer : g_SceneRenderers)
                visit(*renderer, userData);
        };
        SetTextureStreamingSceneHooks(hooks);
        CreateTextureStreamingManager();
        manager = GetTextureStreamingManagerPtr();
        TextureStreamingTextureOps ops;
        ops.requestLevel = &FakeRequest;
        ops.isRequestComplete = &FakeComplete;
        manager->SetTextureOps(ops);
        settings.active = true;
        settings.memoryBudget = 512.0f;
        settings.maxLevelReduction = 3;
        settings.maxFileIORequests = 1024;
    }
    // Renderers are removed while the manager still exists. Removing one that a test already took
    // out does nothing, so the loop needs no check.
    void TearDown() override
    {
        for (FakeRenderer& renderer : renderers)
            manager->RemoveRenderer(renderer);
        DestroyTextureStreamingManager();
        SetTextureStreamingSceneHooks(TextureStreamingSceneHooks());
        // Cleared only after the manager is destroyed, because both fake callbacks dereference it.
        g_Loads = nullptr;
        // Swapping with an empty vector frees the storage too, which clear() would keep in the
        // global after the test.
        std::vector<TextureStreamingCamera>().swap(g_Cameras);
        std::vector<FakeRenderer*>().swap(g_SceneRenderers);
        TextureTest::TearDown();
    }
    // A texture with a mip chain whose pixels are said to lie in a resource file.
    Texture2D* MakeStreamed(int side, int priority = 0, bool streaming = true)
    {
        Texture2D* texture = MakeFilled(side, side, kTexFormatRGBA32, true, "streamed");
        // Once streaming has started, making a texture registers it at once, before it has its
        // streaming settings. It is taken out, set up, and added again so that it is sorted into
        // the right list.
        manager->RemoveTexture(*texture);
        texture->SetStreamingMipmaps(streaming);
        texture->SetStreamingMipmapsPriority(priority);
        texture->GetStreamData().path = "resources.resS";
        texture->GetStreamData().size = uint32_t(texture->GetCompleteImageSize());
        manager->AddTexture(*texture);
        return texture;
    }
    // The uses and the position are filled in before the update, which registers the renderer and
    // reads them. The returned reference stays valid as more are added, since a deque does not
    // move its elements when it grows at the end.
    FakeRenderer& AddRenderer(std::initializer_list<Texture2D*> textures, float x)
    {
        renderers.emplace_back();
        FakeRenderer& renderer = renderers.back();
        for (Texture2D* texture : textures)
            renderer.uses.push_back({texture, 1.0f});
        renderer.bounds.m_Center = Vector3f(x, 0, 0);
        manager->UpdateRenderer(renderer);
        return renderer;
    }
    static void AddCamera(float x)
    {
        TextureStreamingCamera camera;
        camera.position = Vector3f(x, 0, 0);
        camera.viewportHeight = 1080.0f;
        g_Cameras.push_back(camera);
    }
    // Frames until every streamed texture has loaded what it was asked for and no change is left.
    void Settle(int frames = 12)
    {
        for (int i = 0; i < frames; ++i)
            manager->Update(settings);
        manager->SyncJob();
    }
    // Megabytes for a byte count, one byte over so that the float's rounding cannot fall short.
    static float Megabytes(int64_t bytes) { return float(double(bytes + 1) / (1024.0 * 1024.0)); }
    // Gives the bytes of the chain from the given level on, as the streaming budget counts them;
    // ChainSize gives the whole chain, as for a texture that does not stream.
    static int64_t LevelSize(int side, int level)
    {
        int64_t sizes[kStreamingLevelCount];
        ComputeStreamingLevelSizes(side, side, kTexFormatRGBA32, sizes);
        return sizes[level];
    }
    static int64_t ChainSize(int side) { return int64_t(ComputeFullMipChainSize(side, side, kTexFormatRGBA32)); }

    FakeLoads loads;
    TextureStreamingManager* manager = nullptr;
    TextureStreamingSettings settings;
    std::deque<FakeRenderer> renderers;
};

TEST(TextureStreamingBudgetTest, MegabytesAreClampedBeforeTheyBecomeBytes)
{
    struct Case
    {
        float megabytes;
        int64_t bytes;
    };
    // Limiting must come first, as converting 1e30 or an infinity to a 64-bit integer is
    // undefined. Negative values and NaN end at 0, large ones at 2^62, which leaves headroom below
    // the integer's limit.
    const Case cases[] = {
        {512.0f, int64_t(512) << 20},
        {0.5f, int64_t(1) << 19},
        {0.0f, 0},
        {-1.0f, 0},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e30f, int64_t(1) << 62},
        {std::numeric_limits<float>::infinity(), int64_t(1) << 62},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StreamingBudgetBytes(c.megabytes), c.bytes) << c.megabytes;
}

TEST(TextureStreamingBudgetTest, TheMetricFallsBackToOneForDegenerateTilingOrTinyResults)
{
    // The tiling factors of the first case multiply to 1, so the result is plainly 2 * 3 = 6. In
    // the third they give 1e-7, which is not zero but small enough to use the fallback.
    EXPECT_FLOAT_EQ(ComputeStreamingMetric(2.0f, 3.0f, 2.0f, 0.5f), 6.0f);
    EXPECT_FLOAT_EQ(ComputeStreamingMetric(2.0f, 3.0f, 0.0f, 4.0f), 1.0f);
    EXPECT_FLOAT_EQ(ComputeStreamingMetric(2.0f, 3.0f, 1e-4f, 1e-3f), 1.0f);
    EXPECT_FLOAT_EQ(ComputeStreamingMetric(1e-8f, 1.0f, 1.0f, 1.0f), 1.0f);
}

// Objects made before streaming is first switched on carry no index. The first active update
// collects them, renderers through the scene hook, and sorts textures into streamed and
// non-streamed.
TEST_F(TextureStreamingManagerTest, NothingRegistersBeforeTheFirstActivationWhichRegistersWhatExists)
{
    TextureStreamingSettings off = settings;
    off.active = false;
    manager->Update(off);
    EXPECT_FALSE(manager->IsStarted());
    Texture2D* streamed = MakeStreamed(64);
    Texture2D* plain = MakeFilled(16, 16, kTexFormatRGBA32, false, "plain");
    EXPECT_EQ(streamed->GetStreamingIndex(), -1);
    FakeRenderer scene;
    scene.uses.push_back({streamed, 1.0f});
    g_SceneRenderers.push_back(&scene);

    manager->Update(settings);
    EXPECT_TRUE(manager->IsStarted());
    EXPECT_GE(streamed->GetStreamingIndex(), 0);
    EXPECT_GE(plain->GetNonStreamedIndex(), 0);
    EXPECT_EQ(manager->GetStreamedCount(), 1);
    EXPECT_EQ(scene.GetTextureStreamingIndex(), 0);
    EXPECT_EQ(manager->GetData().GetRenderer(0).GetSlotCount(), 1u);
    manager->SyncJob();
    // This renderer is a local and not in the fixture's list, so it must be removed before it goes
    // out of scope.
    manager->RemoveRenderer(scene);
}

// The full chain counts for a texture that has mips but streaming switched off, and 32 * 32 * 4 =
// 4096 bytes for the one with a single mip.
TEST_F(TextureStreamingManagerTest, TexturesThatCannotStreamCountAsNonStreamedMemory)
{
    manager->Update(settings);
    Texture2D* oneMip = MakeFilled(32, 32, kTexFormatRGBA32, false, "one mip");
    oneMip->SetStreamingMipmaps(true);
    Texture2D* switchedOff = MakeStreamed(64, 0, false);
    Texture2D* streamed = MakeStreamed(64);
    EXPECT_EQ(manager->GetNonStreamedCount(), 2);
    EXPECT_EQ(manager->GetNonStreamedMemory(), int64_t(32 * 32 * 4) + ChainSize(64));
    EXPECT_EQ(manager->GetStreamedCount(), 1);
    EXPECT_EQ(streamed->GetNonStreamedIndex(), -1);

    manager->AddTexture(*oneMip); // already registered: ignored
    EXPECT_EQ(manager->GetNonStreamedCount(), 2);
    manager->RemoveTexture(*oneMip);
    EXPECT_EQ(manager->GetNonStreamedMemory(), ChainSize(64));
    // Removal fills the gap with the last entry and must correct the index stored in the moved
    // texture, here from 1 to 0. With a stale index a later removal would hit the wrong entry.
    EXPECT_EQ(switchedOff->GetNonStreamedIndex(), 0) << "the last entry moved into the freed place";
    manager->RemoveTexture(*streamed);
    EXPECT_EQ(manager->GetStreamedCount(), 0);
    // A texture that is no longer registered reports level 0.
    EXPECT_EQ(manager->GetLoadedLevel(*streamed), 0);
}

// New textures come in at the coarsest permitted level and are refined later, so registration does
// not load full chains the budget may not hold. Once streaming is off they load from level 0
// again.
TEST_F(TextureStreamingManagerTest, TexturesRegisteredWhileStreamingRunsStartAtTheMaximumReduction)
{
    manager->Update(settings);
    Texture2D* texture = MakeStreamed(256);
    EXPECT_EQ(manager->GetLoadedLevel(*texture), 3);
    EXPECT_EQ(GetTextureStreamingLoadLevelForNewTextures(), 3);
    settings.active = false;
    manager->Update(settings);
    EXPECT_EQ(GetTextureStreamingLoadLevelForNewTextures(), 0);
}

TEST_F(TextureStreamingManagerTest, LevelsFollowTheCamerasAndTheBudgetThroughTheChangeList)
{
    settings.maxLevelReduction = 7;
    manager->Update(settings);
    Texture2D* high = MakeStreamed(256, 5);
    Texture2D* low = MakeStreamed(256, -5);
    AddRenderer({high, low}, 0.0f);
    AddCamera(0.0f);
    Settle();
    EXPECT_EQ(manager->GetLoadedLevel(*high), 0);
    EXPECT_EQ(manager->GetLoadedLevel(*low), 0);

    // Room for the high-priority texture whole and the other at level 2.
    settings.memoryBudget = Megabytes(LevelSize(256, 0) + LevelSize(256, 2));
    Settle();
    EXPECT_EQ(manager->GetLoadedLevel(*high), 0);
    EXPECT_EQ(manager->GetLoadedLevel(*low), 2);
    EXPECT_EQ(manager->GetRequestsInFlight(), 0);
}

TEST_F(TextureStreamingManagerTest, ABudgetOfZeroSendsEveryTextureBackToTheMasterLimit)
{
    manager->Update(settings);
    Texture2D* a = MakeStreamed(128);
    Texture2D* b = MakeStreamed(64);
    AddRenderer({a, b}, 1000.0f); // far away: both at the maximum reduction
    AddCamera(0.0f);
    Settle();
    ASSERT_EQ(manager->GetLoadedLevel(*a), 3);
    ASSERT_EQ(manager->GetLoadedLevel(*b), 3);

    settings.memoryBudget = 0.0f;
    // A single update stops streaming and only marks the reset as needed; the textures return to
    // full detail over the following frames.
    manager->Update(settings);
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_TRUE(manager->IsResetNeeded());
    Settle();
    EXPECT_EQ(manager->GetLoadedLevel(*a), 0);
    EXPECT_EQ(manager->GetLoadedLevel(*b), 0);
    EXPECT_FALSE(manager->IsResetNeeded());

    // Switching streaming off does the same; with a master texture limit it is the way back.
    SetMasterTextureLimit(1, false);
    settings.memoryBudget = 512.0f;
    settings.active = false;
    Settle();
    EXPECT_EQ(manager->GetLoadedLevel(*a), 1);
    EXPECT_EQ(manager->GetLoadedLevel(*b), 1);
    // The limit is global and would change the levels expected by later tests.
    SetMasterTextureLimit(0, false);
}

// Five textures need one load each, two at a time, so the total of requests grows 2, 4, 5. A slot
// becomes free only after the poll reports the earlier request finished.
TEST_F(TextureStreamingManagerTest, RequestsInFlightAreBoundedByTheFileRequestLimit)
{
    loads.finishAtOnce = false;
    settings.maxFileIORequests = 2;
    manager->Update(settings);
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 5; ++i)
        textures.push_back(MakeStreamed(64));
    FakeRenderer& renderer = AddRenderer({}, 0.0f);
    for (Texture2D* texture : textures)
        renderer.uses.push_back({texture, 1.0f});
    // The renderer was registered with no textures and got its uses afterwards, so the update with
    // true has to gather them again.
    manager->UpdateRenderer(renderer, true);
    AddCamera(0.0f);
    Settle(6);
    EXPECT_EQ(manager->GetRequestsInFlight(), 2);
    EXPECT_EQ(loads.requests.size(), 2u);
    for (const auto& request : loads.requests)
        EXPECT_EQ(request.second, 0);

    loads.pending.clear(); // both finish
    Settle(6);
    EXPECT_EQ(loads.requests.size(), 4u);
    loads.pending.clear();
    Settle(6);
    loads.pending.clear();
    // Two frames are enough to notice the last completion, as no further load is to be started.
    Settle(2);
    for (Texture2D* texture : textures)
        EXPECT_EQ(manager->GetLoadedLevel(*texture), 0);
}

TEST_F(TextureStreamingManagerTest, InactiveRenderersAskForNothingAndARebuildFollowsAMaterialChange)
{
    // Room for one 128 texture whole and the other at the maximum reduction.
    settings.memoryBudget = Megabytes(LevelSize(128, 0) + LevelSize(128, 3));
    manager->Update(settings);
    Texture2D* first = MakeStreamed(128);
    Texture2D* second = MakeStreamed(128);
    FakeRenderer& renderer = AddRenderer({first}, 0.0f);
    renderer.active = false;
    manager->UpdateRenderer(renderer);
    AddCamera(0.0f);
    Settle();
    // The budget has room for this texture at level 0, yet spare memory alone does not refine a
    // texture that no active renderer uses.
    EXPECT_EQ(manager->GetLoadedLevel(*first), 3);
    EXPECT_EQ(manager->GetLoadedLevel(*second), 3);

    // No update call follows: the manager picks up the changed state by itself within the settled
    // frames.
    renderer.active = true;
    Settle();
    EXPECT_EQ(manager->GetLoadedLevel(*first), 0);
    EXPECT_EQ(manager->GetLoadedLevel(*second), 3);

    renderer.uses = {{second, 1.0f}};
    // The budget holds only one texture at level 0, so the first cannot keep its level once the
    // second wants it. Both ending right shows that the old slot is gone and the new one in place.
    manager->OnMaterialTexturesChanged(renderer);
    Settle();
    EXPECT_EQ(manager->GetLoadedLevel(*first), 3);
    EXPECT_EQ(manager->GetLoadedLevel(*second), 0);
}

TEST_F(TextureStreamingManagerTest, RemovingARendererMovesTheLastOneIntoItsRecord)
{
    manager->Update(settings);
    Texture2D* texture = MakeStreamed(64);
    FakeRenderer& a = AddRenderer({texture}, 0.0f);
    FakeRenderer& b = AddRenderer({}, 5.0f);
    FakeRenderer& c = AddRenderer({texture, texture}, 9.0f);
    manager->RemoveRenderer(a);
    EXPECT_EQ(a.GetTextureStreamingIndex(), -1);
    // Records start as a, b, c at 0, 1, 2. The last one, c, fills place 0 and b keeps its index,
    // so the manager has to correct just the moved renderer.
    EXPECT_EQ(c.GetTextureStreamingIndex(), 0);
    EXPECT_EQ(b.GetTextureStreamingIndex(), 1);
    // The two uses of the same texture keep a slot each; they are not merged.
    EXPECT_EQ(manager->GetData().GetRenderer(0).GetSlotCount(), 2u);
    EXPECT_FLOAT_EQ(manager->GetData().GetRenderer(0).bounds.m_Center.x, 9.0f);
    manager->RemoveRenderer(a); // again: nothing
    EXPECT_EQ(manager->GetData().GetRendererCount(), 2);
}

// Registrations and removals on the main thread while the job reads its snapshot on a worker: the
// records are copied before each change, so the job never sees one change half made. The checks are
// on the final state only; nothing depends on when the job runs.
TEST_F(TextureStreamingManagerTest, StressRegistrationsWhileTheJobRuns)
{
    // Workers must exist before the first update, so that the jobs run beside the main thread from
    // the start.
    JobSystemCreateWithWorkers(2);
    settings.maxLevelReduction = 5;
    settings.renderersPerFrame = 16;
    manager->Update(settings);
    std::vector<Texture2D*> textures;
    // Sides cycle through 32, 64 and 128 and priorities through -3 to 3, which gives the sort and
    // the budget something to decide.
    for (int i = 0; i < 24; ++i)
        textures.push_back(MakeStreamed(32 << (i % 3), i % 7 - 3));
    AddCamera(0.0f);
    std::deque<FakeRenderer> own;
    uint32_t seed = 12345;
    auto next = [&seed]()
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int frame = 0; frame < 300; ++frame)
    {
        manager->Update(settings);
        // The job of this frame may be running now.
        for (int step = 0; step < 8; ++step)
        {
            const uint32_t roll = next();
            // Three rolls in four add a renderer and the fourth removes the oldest, or adds one if
            // there is none. The fixed seed repeats the same sequence in each run; only the timing
            // of the job varies.
            if (roll % 4 != 0 || own.empty())
            {
                own.emplace_back();
                FakeRenderer& renderer = own.back();
                renderer.bounds.m_Center = Vector3f(float(roll % 500), 0, 0);
                renderer.uses.push_back({textures[roll % textures.size()], 1.0f + float(roll % 3)});
                renderer.uses.push_back({textures[(roll / 7) % textures.size()], 1.0f});
                manager->UpdateRenderer(renderer);
            }
            else
            {
                // Removed from the manager before it is destroyed; the other way round the manager
                // would be left with a dead renderer.
                manager->RemoveRenderer(own.front());
                own.pop_front();
            }
        }
        Texture2D* texture = textures[next() % textures.size()];
        // Taking a texture out and adding it back while renderers use it also exercises its record
        // being freed and filled again.
        manager->RemoveTexture(*texture);
        manager->AddTexture(*texture);
        // Happens at frames 25, 75 and so on up to 275, with a budget of 0, 0.05 or 0.1 megabytes.
        // A 0 stops streaming and brings in the reset path among the registrations.
        if (frame % 50 == 25)
            settings.memoryBudget = float(next() % 3) * 0.05f;
    }
    manager->SyncJob();
    EXPECT_EQ(manager->GetData().GetRendererCount(), int(own.size()));
    for (const FakeRenderer& renderer : own)
    {
        const int index = renderer.GetTextureStreamingIndex();
        ASSERT_GE(index, 0);
        // The positions come from the rolls, so a wrong index after the many moves on removal
        // would usually show up as another renderer's position. The value is a plain copy, so
        // exact comparison is right.
        EXPECT_EQ(manager->GetData().GetRenderer(index).bounds.m_Center.x, renderer.bounds.m_Center.x);
    }
    EXPECT_EQ(manager->GetStreamedCount(), int(textures.size()));
    for (FakeRenderer& renderer : own)
        manager->RemoveRenderer(renderer);
    // The manager goes before the job system it scheduled on; the fixture gets a fresh one.
    DestroyTextureStreamingManager();
    CreateTextureStreamingManager();
    // TearDown goes through this pointer, so it must follow the new manager and not keep the
    // destroyed one.
    manager = GetTextureStreamingManagerPtr();
    JobSystemDestroy();
}
} // namespace
