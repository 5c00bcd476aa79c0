// The forward loop over hand-made shader forms, nodes and a device double that asks for four jobs:
// the pass filter, the two orders, the job split, the events and what is drawn with which pass.
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/PerObjectLists.h"
#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"
#include "Runtime/Camera/RenderLoops/Tests/FakeShaderForms.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderSelection.h"
#include "Tests/AllocationCounter.h"

namespace
{
std::vector<std::string>* g_Draws = nullptr;

// Asks for `jobs` drawing jobs and records how many chunks it was handed.
class JobsDevice final : public GfxDeviceNull
{
public:
    int GetAsyncCommandParallelism(int) override { return jobs; }
    void ExecuteAsync(int count, GfxAsyncSetupFunc setup, GfxDeviceAsyncCommand** commands, void* userData,
                      JobFence& dependsOn) override
    {
        chunks.push_back(count);
        GfxDeviceNull::ExecuteAsync(count, setup, commands, userData, dependsOn);
    }
    void SetScissorRect(const RectInt& rect) override
    {
        GfxDeviceNull::SetScissorRect(rect);
        if (recordScissor)
            g_Draws->push_back("scissor " + std::to_string(rect.x) + "," + std::to_string(rect.y) + "," +
                               std::to_string(rect.width) + "," + std::to_string(rect.height));
    }
    void DisableScissor() override
    {
        GfxDeviceNull::DisableScissor();
        if (recordScissor)
            g_Draws->push_back("scissor off");
    }
    int jobs = 4;
    bool recordScissor = false;
    std::vector<int> chunks;
};

void DrawNode(GfxDevice&, const RenderNode& node, int32_t subMesh, uint32_t)
{
    g_Draws->push_back("draw " + std::to_string(node.rendererInstanceID) + ":" + std::to_string(subMesh));
}

// Every pass applies; the pass's name goes into the record.
int32_t ApplyByName(void*, GfxDevice&, SharedMaterialData&, ShaderScript::Pass& pass, ShaderKeywordSet&)
{
    g_Draws->push_back("pass " + std::string(pass.name.c_str()));
    return 1;
}

// Every pass applies; the record holds the lightmap keywords set and the lightmap textures the
// device's built-in slots hold as the pass is applied.
int32_t ApplyWithLightmaps(void*, GfxDevice& device, SharedMaterialData&, ShaderScript::Pass& pass,
                           ShaderKeywordSet& keywords)
{
    std::string record = "pass " + std::string(pass.name.c_str());
    for (const auto& [keyword, name] :
         {std::pair{kShaderKeywordLightmapOn, " LIGHTMAP_ON"},
          std::pair{kShaderKeywordDynamicLightmapOn, " DYNAMICLIGHTMAP_ON"},
          std::pair{kShaderKeywordDirLightmapCombined, " DIRLIGHTMAP_COMBINED"}})
    {
        if (ShaderKeywordSetIsEnabled(keywords, keyword))
            record += name;
    }
    const BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    record += " baked " + std::to_string(builtins.textures[kBuiltinTextureLightmap].textureID);
    record += " realtime " + std::to_string(builtins.textures[kBuiltinTextureDynamicLightmap].textureID);
    g_Draws->push_back(record);
    return 1;
}

// A callback node records its queue among the draws.
void RecordCallback(void* userData, const RenderLoopContext&, int32_t renderQueue)
{
    g_Draws->push_back(std::string(static_cast<const char*>(userData)) + " " + std::to_string(renderQueue));
}

RenderLoopCallbackNode CallbackAt(int32_t queue, int32_t kind = kRenderLoopCallbackInQueue)
{
    RenderLoopCallbackNode node;
    node.renderQueue = queue;
    node.kind = kind;
    node.function = &RecordCallback;
    node.userData = const_cast<char*>("callback");
    return node;
}

// A job system of its own for the scope (none may be running).
struct JobSystemScope
{
    explicit JobSystemScope(int workers) { JobSystemCreateWithWorkers(workers); }
    ~JobSystemScope() { JobSystemDestroy(); }
};

struct Recorder final : ForwardLoopHost
{
    void FireCameraEvent(int32_t event) override { calls.push_back("event " + std::to_string(event)); }
    void ClearTarget() override { calls.push_back("clear"); }
    void ApplyFog() override {}
    void LoadViewMatrix() override {}
    std::vector<std::string> calls;
};

class ForwardLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Draws = &draws;
        CreateShaderTagRegistry();
        loop = CreateRenderLoop();
        context = CreateRenderLoopContext(*loop, nullptr, 2);
        context->nodes = &queue;
        input.device = &device;
        input.host = &recorder;
        input.applyPass = &ApplyByName;
        input.shaderLookup = &FakeShaderForms::Lookup;
        input.shaderLookupUserData = &shaders;
    }
    void TearDown() override
    {
        context->nodes = nullptr;
        DestroyRenderLoop(loop);
        // The materials are the test's own: the queue holds no references to release.
        queue.m_Nodes.clear();
        g_Draws = nullptr;
        shaders.Clear();
        DestroyShaderTagRegistry();
    }

    // A shader (referred to as FakeShader(n), n from 1) of one sub-shader with passes of these types.
    const Shader* AddShader(const std::vector<ShaderPassType>& types, bool forwardAdd = true)
    {
        const Shader* shader = shaders.Add(types);
        shaders.LastSubShader().hasForwardAdd = forwardAdd;
        shaders.LastSubShader().hasLightingPasses = true;
        shaders.LastForm().pathSubShader[kRenderingPathVertexLit] = 0;
        return shader;
    }

    // A node with one material (or several slots of it); the node's instance id is its index.
    uint32_t AddNode(float x = 0.0f, int32_t materialCount = 1)
    {
        RenderNode& node = *queue.m_Nodes.emplace_back();
        node.rendererInstanceID = int32_t(queue.m_Nodes.size() - 1);
        node.draw = &DrawNode;
        node.worldAABB.m_Center = Vector3f(x, 0.0f, 0.0f);
        SharedMaterialData* material = materials.emplace_back(std::make_unique<SharedMaterialData>()).get();
        node.materialCount = materialCount;
        if (materialCount == 1)
            node.materialEntry.material = material;
        else
        {
            auto& slots = materialSlots.emplace_back(size_t(materialCount));
            for (RenderNodeMaterialEntry& slot : slots)
                slot.material = material;
            node.materialEntry.entries = slots.data();
            node.materialEntry.word0 = 1;
        }
        return uint32_t(queue.m_Nodes.size() - 1);
    }

    RenderQueueEntry Entry(uint32_t node, const Shader* shader, int16_t renderQueue = 2000)
    {
        RenderQueueEntry entry;
        entry.shader = shader;
        entry.nodeIndex = node;
        entry.renderQueue = renderQueue;
        return entry;
    }

    void Run(bool opaque = true, bool clearFirst = true)
    {
        RenderForwardShaderLoop(*context, entries, input, opaque, false, clearFirst, 0);
    }

    JobsDevice device;
    RenderNodeQueue queue{kMemRenderer};
    RenderLoop* loop = nullptr;
    RenderLoopContext* context = nullptr;
    dynamic_array<RenderQueueEntry> entries{kMemTempAlloc};
    ForwardLoopInput input;
    Recorder recorder;
    std::vector<std::string> draws;
    FakeShaderForms shaders;
    std::vector<std::unique_ptr<SharedMaterialData>> materials;
    std::vector<std::vector<RenderNodeMaterialEntry>> materialSlots;
};
} // namespace

TEST(ForwardPassItem, MemoryGoals)
{
    static_assert(sizeof(ForwardPassItem) == 16);
    ForwardPassItem item;
    item.word =
        3u | (uint32_t(ShaderPassType::ForwardAdd) << kForwardItemPassTypeShift) | kForwardItemFirstPass;
    EXPECT_EQ(item.PassIndex(), 3u);
    EXPECT_EQ(item.PassType(), ShaderPassType::ForwardAdd);
}

TEST(ForwardPassIsUsable, FiltersByPathLightmapAndAdditiveLights)
{
    using T = ShaderPassType;
    struct Case
    {
        T type;
        bool vertexLit, lightmapped, additive, usable;
    };
    const Case cases[] = {
        {T::Always, false, false, false, true},      {T::ForwardBase, false, false, false, true},
        {T::ForwardAdd, false, false, false, false}, {T::ForwardAdd, false, false, true, true},
        {T::Vertex, false, false, false, false},     {T::ShadowCaster, false, false, true, false},
        {T::Deferred, false, false, false, false},   {T::Always, true, false, false, true},
        {T::Vertex, true, false, false, true},       {T::Vertex, true, true, false, false},
        {T::VertexLM, true, true, false, true},      {T::VertexLM, true, false, false, false},
        {T::VertexLMRGBM, true, true, false, false}, {T::ForwardBase, true, false, true, false},
        {T::ForwardAdd, true, false, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForwardPassIsUsable(true, 0, c.type, c.lightmapped, c.vertexLit, c.additive, 7, nullptr, 0),
                  c.usable)
            << int(c.type) << " vertexLit " << c.vertexLit << " lightmapped " << c.lightmapped;
    // Soft vegetation passes need the quality level's soft vegetation; a disabled tag removes a pass.
    EXPECT_FALSE(
        ForwardPassIsUsable(false, kPassFlagSoftVegetation, T::Always, false, false, false, 7, nullptr, 0));
    EXPECT_TRUE(
        ForwardPassIsUsable(true, kPassFlagSoftVegetation, T::Always, false, false, false, 7, nullptr, 0));
    const int32_t disabled[] = {5, 7};
    EXPECT_FALSE(ForwardPassIsUsable(true, 0, T::Always, false, false, false, 7, disabled, 2));
    EXPECT_TRUE(ForwardPassIsUsable(true, 0, T::Always, false, false, false, 6, disabled, 2));
}

TEST(ForwardDistanceSort, FollowsTheModeAndTheDevice)
{
    EXPECT_TRUE(ForwardDistanceSortEnabled(0, false));
    EXPECT_FALSE(ForwardDistanceSortEnabled(0, true));
    EXPECT_TRUE(ForwardDistanceSortEnabled(1, true));
    EXPECT_FALSE(ForwardDistanceSortEnabled(2, false));
}

TEST(ForwardLoopSplitJobs, AtLeast64ItemsPerJobAndOneWithAGrabPass)
{
    JobsDevice device;
    struct Case
    {
        int jobs;
        size_t items;
        bool grab;
        int wantJobs;
        size_t wantPerJob;
    };
    const Case cases[] = {
        {4, 0, false, 0, 64},     {4, 1, false, 1, 64},     {4, 100, false, 2, 64},
        {4, 1000, false, 4, 251}, {4, 1000, true, 1, 1001}, {1, 1000, false, 1, 1001},
    };
    for (const Case& c : cases)
    {
        device.jobs = c.jobs;
        const ForwardJobSplit split = ForwardLoopSplitJobs(device, c.items, c.grab);
        EXPECT_EQ(split.jobs, c.wantJobs) << c.items;
        EXPECT_EQ(split.itemsPerJob, c.wantPerJob) << c.items;
    }
}

TEST_F(ForwardLoopTest, AnEmptyQueueStillFiresTheEvents)
{
    Run(true, true);
    const std::vector<std::string> opaque = {"clear", "event 10", "event 11"};
    EXPECT_EQ(recorder.calls, opaque);
    recorder.calls.clear();
    Run(false, false);
    const std::vector<std::string> transparent = {"event 16", "event 17"};
    EXPECT_EQ(recorder.calls, transparent);
    EXPECT_TRUE(draws.empty());
    EXPECT_TRUE(device.chunks.empty());
}

// A host that records every call the pass makes around its draws.
struct FullRecorder final : ForwardLoopHost
{
    void FireCameraEvent(int32_t event) override { calls.push_back("event " + std::to_string(event)); }
    void ClearTarget() override { calls.push_back("clear"); }
    void ApplyFog() override { calls.push_back("fog"); }
    void LoadViewMatrix() override { calls.push_back("view"); }
    void RestoreTarget() override { calls.push_back("target"); }
    std::vector<std::string> calls;
};

// A pass over an empty queue makes no loop record, yet does around its (absent) draws all that a
// prepared pass whose one entry draws nothing does: the same host calls in the same order, the
// kept surfaces when it does not clear, the shadow fade vector. With a callback node in the context
// the pass is prepared as any other and the node still runs.
TEST_F(ForwardLoopTest, AnEmptyPassDoesAroundItsDrawsWhatAPreparedPassDrawingNothingDoes)
{
    FullRecorder host;
    input.host = &host;
    ShadowCullContext& shadows = context->shadowCullingData;
    shadows.useCullSphere = true;
    shadows.cullSphereCenter = Vector3f(1.0f, 2.0f, 3.0f);
    shadows.cullSphereRadius = 40.0f;
    shadows.shadowRange = 50.0f;
    context->hasShadowCullingData = true;
    struct Outcome
    {
        std::vector<std::string> calls;
        int colorLoad = -1;
        int depthLoad = -1;
        Vector4f fade;
    };
    auto run = [&](bool withEntry, bool opaque, bool clearFirst)
    {
        entries.clear();
        if (withEntry)
            entries.push_back(Entry(AddNode(), nullptr, opaque ? 2000 : 3000)); // no shader: skipped
        host.calls.clear();
        RenderSurfaceBase* color = device.GetActiveRenderColorSurface(0);
        RenderSurfaceBase* depth = device.GetActiveRenderDepthSurface();
        if (color == nullptr || depth == nullptr)
            return Outcome{};
        color->loadAction = kLoadActionDontCare;
        depth->loadAction = kLoadActionDontCare;
        BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        builtins.vectors[kShadowVectorShadowFadeCenterAndType] = Vector4f(-7.0f, -7.0f, -7.0f, -7.0f);
        Run(opaque, clearFirst);
        return Outcome{host.calls, int(color->loadAction), int(depth->loadAction),
                       builtins.vectors[kShadowVectorShadowFadeCenterAndType]};
    };
    for (const auto& [opaque, clearFirst] : {std::pair{true, true}, std::pair{false, false}})
    {
        SCOPED_TRACE(testing::Message() << "opaque " << opaque << " clear " << clearFirst);
        const Outcome empty = run(false, opaque, clearFirst);
        const Outcome prepared = run(true, opaque, clearFirst);
        ASSERT_FALSE(empty.calls.empty()) << "the null device binds its back buffer";
        EXPECT_EQ(empty.calls, prepared.calls);
        const std::vector<std::string> expected =
            clearFirst ? std::vector<std::string>{"view", "clear", "fog", "event 10", "view", "event 11"}
                       : std::vector<std::string>{"view", "fog", "event 16", "view", "event 17"};
        EXPECT_EQ(empty.calls, expected);
        EXPECT_EQ(empty.colorLoad, prepared.colorLoad);
        EXPECT_EQ(empty.depthLoad, prepared.depthLoad);
        EXPECT_EQ(empty.colorLoad, clearFirst ? int(kLoadActionDontCare) : int(kLoadActionLoad));
        EXPECT_EQ(empty.fade.x, 1.0f);
        EXPECT_EQ(empty.fade.w, 1.0f);
        EXPECT_EQ(prepared.fade.x, empty.fade.x);
        EXPECT_EQ(prepared.fade.w, empty.fade.w);
    }
    EXPECT_TRUE(draws.empty());
    EXPECT_TRUE(device.chunks.empty());

    // A callback node in the context: the empty queue is prepared and the node runs between the
    // events.
    const RenderLoopCallbackNode nodes[] = {CallbackAt(2000)};
    SetRenderLoopCallbackNodes(*context, nodes, std::size(nodes));
    entries.clear();
    host.calls.clear();
    Run(true, true);
    EXPECT_EQ(draws, std::vector<std::string>{"callback 2000"});
    const std::vector<std::string> withNode = {"view", "clear", "fog", "event 10", "view", "event 11"};
    EXPECT_EQ(host.calls, withNode);
}

TEST_F(ForwardLoopTest, NoAdditivePassWithoutAdditiveLights)
{
    using T = ShaderPassType;
    const Shader* shader = AddShader({T::ForwardBase, T::ForwardAdd, T::ShadowCaster});
    entries.push_back(Entry(AddNode(), shader));
    Run();
    const std::vector<std::string> want = {"pass p0", "draw 0:0"};
    EXPECT_EQ(draws, want);
}

TEST_F(ForwardLoopTest, VertexLitPathDrawsOnlyAlwaysAndVertexPasses)
{
    using T = ShaderPassType;
    const Shader* shader = AddShader({T::ForwardBase, T::Always, T::Vertex, T::VertexLM, T::ForwardAdd});
    entries.push_back(Entry(AddNode(), shader));
    input.renderingPath = kRenderingPathVertexLit;
    Run();
    // Not lightmapped: VERTEX is drawn, VERTEXLM is not.
    const std::vector<std::string> want = {"pass p1", "draw 0:0", "pass p2", "draw 0:0"};
    EXPECT_EQ(draws, want);

    draws.clear();
    queue.GetNode(0).lightmapIndex = 3;
    Run();
    const std::vector<std::string> lightmapped = {"pass p1", "draw 0:0", "pass p3", "draw 0:0"};
    EXPECT_EQ(draws, lightmapped);
}

// Before its shadow maps the loop loads the shadow fade vector from the camera's shadow-culling
// context: the cull sphere's centre and 1 in stable fit, the fade centre and 0 in close fit. Without
// a context, or on the vertex-lit path (no shadows), the vector is left as it was.
TEST_F(ForwardLoopTest, TheShadowFadeVectorFollowsTheCullSphere)
{
    const Vector4f untouched(-7.0f, -7.0f, -7.0f, -7.0f);
    const struct
    {
        bool hasContext, stableFit, vertexLit;
        Vector4f expected;
    } kCases[] = {
        {true, true, false, Vector4f(1.0f, 2.0f, 3.0f, 1.0f)},
        {true, false, false, Vector4f(4.0f, 5.0f, 6.0f, 0.0f)},
        {true, true, true, untouched},
        {false, true, false, untouched},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "context " << c.hasContext << " stable " << c.stableFit
                                        << " vertex-lit " << c.vertexLit);
        ShadowCullContext& shadows = context->shadowCullingData;
        shadows = ShadowCullContext();
        shadows.useCullSphere = c.stableFit;
        shadows.cullSphereCenter = Vector3f(1.0f, 2.0f, 3.0f);
        shadows.cullSphereRadius = 40.0f;
        shadows.fadeCenter = Vector3f(4.0f, 5.0f, 6.0f);
        shadows.shadowRange = 50.0f;
        context->hasShadowCullingData = c.hasContext;
        input.renderingPath = c.vertexLit ? kRenderingPathVertexLit : kRenderingPathForward;
        BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        builtins.vectors[kShadowVectorShadowFadeCenterAndType] = untouched;
        builtins.dirty = 0;
        Run();
        const Vector4f got = builtins.vectors[kShadowVectorShadowFadeCenterAndType];
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.z, c.expected.z);
        EXPECT_EQ(got.w, c.expected.w);
    }
}

TEST_F(ForwardLoopTest, EntriesWithoutASubShaderAreSkipped)
{
    const Shader* shader = AddShader({ShaderPassType::Always});
    shaders.forms.back()->pathSubShader[kRenderingPathVertexLit] = -1;
    entries.push_back(Entry(AddNode(), shader));
    entries.push_back(Entry(AddNode(), FakeShader(99)));
    input.renderingPath = kRenderingPathVertexLit;
    Run();
    EXPECT_TRUE(draws.empty());
}

TEST_F(ForwardLoopTest, EqualOpaqueKeysKeepEntryOrder)
{
    const Shader* shader = AddShader({ShaderPassType::Always});
    for (int i = 0; i < 40; ++i)
        entries.push_back(Entry(AddNode(), shader));
    ForwardShaderRenderLoop loop(kMemTempAlloc);
    ForwardLoopPrepare(loop, *context, entries, input, true);
    ForwardLoopSyncSort(loop);
    ASSERT_EQ(loop.passItems.size(), 40u);
    for (size_t i = 0; i < loop.passItems.size(); ++i)
        EXPECT_EQ(loop.passItems[i].entryIndex, uint32_t(i));
}

TEST_F(ForwardLoopTest, TransparentTiesOrderBySortingGroupThenMaterialIndex)
{
    const Shader* shader = AddShader({ShaderPassType::Always});
    struct Case
    {
        uint32_t group;
        uint16_t materialIndex;
    };
    // Same distance and queue: group 1 before group 2 before no group; within no group, material
    // index ascending.
    const Case cases[] = {{0xFFFFF000u, 4}, {0x2000u, 0}, {0xFFFFF000u, 2}, {0x1000u, 6}};
    for (const Case& c : cases)
    {
        RenderQueueEntry entry = Entry(AddNode(0.0f, 8), shader, 3000);
        entry.sortingGroupKey = c.group;
        entry.materialIndex = uint16_t(c.materialIndex << 1);
        entry.materialSortKey = uint32_t(entries.size() + 1);
        entries.push_back(entry);
    }
    ForwardShaderRenderLoop loop(kMemTempAlloc);
    ForwardLoopPrepare(loop, *context, entries, input, false);
    ForwardLoopSyncSort(loop);
    ASSERT_EQ(loop.passItems.size(), 4u);
    const std::vector<uint32_t> want = {3, 1, 2, 0};
    std::vector<uint32_t> got;
    for (const ForwardPassItem& item : loop.passItems)
        got.push_back(item.entryIndex);
    EXPECT_EQ(got, want);
}

// Canvas batches share their bounds, queue and sorting data: their nodes' sequence (the emission
// number) orders them, before the material keys that would otherwise decide.
TEST_F(ForwardLoopTest, TransparentTiesOrderByTheNodesSequenceBeforeTheirMaterials)
{
    const Shader* shader = AddShader({ShaderPassType::Always});
    struct Case
    {
        uint16_t sequence;
        uint32_t materialSortKey;
    };
    const Case cases[] = {{3, 1u << 20}, {1, 3u << 20}, {2, 2u << 20}};
    for (const Case& c : cases)
    {
        const uint32_t node = AddNode();
        queue.m_Nodes[node].sequence = c.sequence;
        RenderQueueEntry entry = Entry(node, shader, 3000);
        entry.materialSortKey = c.materialSortKey;
        entries.push_back(entry);
    }
    ForwardShaderRenderLoop loop(kMemTempAlloc);
    ForwardLoopPrepare(loop, *context, entries, input, false);
    ForwardLoopSyncSort(loop);
    std::vector<uint32_t> got;
    for (const ForwardPassItem& item : loop.passItems)
        got.push_back(item.entryIndex);
    EXPECT_EQ(got, (std::vector<uint32_t>{1, 2, 0}));
}

TEST_F(ForwardLoopTest, AGrabPassRunsOneJob)
{
    const Shader* plain = AddShader({ShaderPassType::Always});
    const Shader* grab = AddShader({ShaderPassType::Always, ShaderPassType::Always});
    shaders.passes[2]->kind = ShaderScript::PassKind::kGrabPass;
    for (int i = 0; i < 300; ++i)
        entries.push_back(Entry(AddNode(), i == 150 ? grab : plain));
    Run();
    const std::vector<int> one = {1};
    EXPECT_EQ(device.chunks, one);
    // The grab (the second pass, after every first pass) is applied once, after everything drawn
    // before it, and draws nothing itself.
    ASSERT_GE(draws.size(), 2u);
    EXPECT_EQ(std::count(draws.begin(), draws.end(), "pass p1"), 1);
    EXPECT_EQ(draws.back(), "pass p1");
    EXPECT_EQ(draws[draws.size() - 2], "draw 150:0");

    device.chunks.clear();
    entries[150].shader = plain;
    Run();
    const std::vector<int> four = {4};
    EXPECT_EQ(device.chunks, four);
}

// A named grab texture is made once per queue: only the first pass grabbing into a name makes a new
// one; an unnamed pass grabs anew every time.
TEST_F(ForwardLoopTest, OnlyTheFirstGrabOfANameMakesANewGrabTexture)
{
    const struct
    {
        int32_t grabName;
        bool newGrab;
    } cases[] = {{7, true}, {7, false}, {9, true}, {-1, true}, {-1, true}, {9, false}};
    for (const auto& c : cases)
    {
        const Shader* shader = AddShader({ShaderPassType::Always, ShaderPassType::Always});
        shaders.passes.back()->kind = ShaderScript::PassKind::kGrabPass;
        shaders.passes.back()->grabTextureName = c.grabName;
        entries.push_back(Entry(AddNode(), shader));
    }
    ForwardShaderRenderLoop prepared(kMemTempAlloc);
    ForwardLoopPrepare(prepared, *context, entries, input, true);
    ForwardLoopSyncSort(prepared);
    EXPECT_NE(prepared.flags & kForwardLoopGrabPass, 0u);
    size_t grabs = 0;
    for (const ForwardPassItem& item : prepared.passItems)
    {
        ASSERT_LT(item.entryIndex, std::size(cases));
        const bool isGrab = item.pass->kind == ShaderScript::PassKind::kGrabPass;
        const bool newGrab = (item.word & kForwardItemNewGrab) != 0;
        EXPECT_EQ(newGrab, isGrab && cases[item.entryIndex].newGrab) << "entry " << item.entryIndex;
        grabs += isGrab ? 1 : 0;
    }
    EXPECT_EQ(grabs, std::size(cases));

    // Without grab passes the loop may split its drawing.
    entries.clear();
    entries.push_back(Entry(AddNode(), AddShader({ShaderPassType::Always})));
    ForwardShaderRenderLoop plain(kMemTempAlloc);
    ForwardLoopPrepare(plain, *context, entries, input, true);
    ForwardLoopSyncSort(plain);
    EXPECT_EQ(plain.flags & kForwardLoopGrabPass, 0u);
}

TEST_F(ForwardLoopTest, FourChunksDrawAsOne)
{
    const Shader* a = AddShader({ShaderPassType::Always});
    const Shader* b = AddShader({ShaderPassType::ForwardBase, ShaderPassType::Always});
    for (int i = 0; i < 400; ++i)
        entries.push_back(Entry(AddNode(float(i % 7)), i % 3 == 0 ? b : a, int16_t(2000 + i % 5)));
    Run();
    const std::vector<std::string> four = draws;
    ASSERT_EQ(device.chunks, std::vector<int>{4});
    draws.clear();
    device.jobs = 1;
    Run();
    ASSERT_EQ(device.chunks.back(), 1);
    EXPECT_EQ(draws, four);
    EXPECT_GT(draws.size(), 800u);
}

// With the node's light list, the base pass is followed by one additive pass per pixel light.
TEST_F(ForwardLoopTest, AdditivePassDrawsOncePerPixelLight)
{
    using T = ShaderPassType;
    const Shader* shader = AddShader({T::ForwardBase, T::ForwardAdd});
    entries.push_back(Entry(AddNode(), shader));
    CulledLights lights;
    PerObjectLightLists lists;
    for (int i = 0; i < 3; ++i)
    {
        SharedLightData* data = NewSharedLightData(kMemRenderer);
        data->ResetToDefaults();
        data->m_Type = 2; // point
        data->m_Range = 10.0f;
        data->RefreshDerivedValues();
        CulledLight record;
        record.lightData = RetainedPtr<SharedLightData>(data);
        data->Release();
        record.type = 2;
        record.cullingMask = data->m_CullingMask;
        record.screenRects[0] = Rectf(0.25f * float(i), 0.5f, 0.5f, 0.25f);
        lights.lights.push_back(record);
        lists.pairs.push_back(ForwardLightPair{i, 10.0f - float(i)});
    }
    lists.offsets.push_back(0);
    lists.offsets.push_back(3);
    input.lights = &lights;
    input.lightLists = &lists;
    input.quality.pixelLightCount = 2;
    // Each additive draw is cut to its light's screen rectangle in the camera's pixel rectangle, and
    // the scissor the loop found is put back after it.
    const float pixelRect[4] = {10.0f, 20.0f, 200.0f, 100.0f};
    std::copy(pixelRect, pixelRect + 4, context->targetPixelRect);
    device.recordScissor = true;
    Run();
    const std::vector<std::string> want = {"pass p0",  "draw 0:0",    "pass p1", "scissor 10,70,100,25",
                                           "draw 0:0", "scissor off", "pass p1", "scissor 60,70,100,25",
                                           "draw 0:0", "scissor off"};
    EXPECT_EQ(draws, want);

    device.SetScissorRect(RectInt{1, 2, 3, 4});
    draws.clear();
    Run();
    ASSERT_GE(draws.size(), 6u);
    EXPECT_EQ(draws[5], "scissor 1,2,3,4");
}

// Draws and applied passes counted without allocating (for the allocation test).
int g_CountedDraws = 0;
int g_CountedPasses = 0;
void CountDraw(GfxDevice&, const RenderNode&, int32_t, uint32_t)
{
    ++g_CountedDraws;
}
int32_t CountPass(void*, GfxDevice&, SharedMaterialData&, ShaderScript::Pass&, ShaderKeywordSet&)
{
    ++g_CountedPasses;
    return 1;
}

// Once the first passes have sized what the loop keeps, an opaque pass of 400 entries in four
// chunks, most of them lit by two of three pixel lights, allocates nothing and draws the same each
// time.
TEST_F(ForwardLoopTest, AnOpaquePassAllocatesNothingInTheSteadyState)
{
    using T = ShaderPassType;
    const Shader* lit = AddShader({T::ForwardBase, T::ForwardAdd});
    const Shader* plain = AddShader({T::Always});
    CulledLights lights;
    PerObjectLightLists lists;
    for (int i = 0; i < 3; ++i)
    {
        SharedLightData* data = NewSharedLightData(kMemRenderer);
        data->ResetToDefaults();
        data->m_Type = 2; // point
        data->m_Range = 10.0f;
        data->RefreshDerivedValues();
        CulledLight record;
        record.lightData = RetainedPtr<SharedLightData>(data);
        data->Release();
        record.type = 2;
        record.cullingMask = data->m_CullingMask;
        record.screenRects[0] = Rectf(0.25f * float(i), 0.5f, 0.5f, 0.25f);
        lights.lights.push_back(record);
    }
    constexpr int kEntries = 400;
    for (int i = 0; i < kEntries; ++i)
    {
        const uint32_t node = AddNode(float(i % 7));
        queue.m_Nodes[node].draw = &CountDraw;
        entries.push_back(Entry(node, i % 4 == 0 ? plain : lit, int16_t(2000 + i % 3)));
        lists.offsets.push_back(uint32_t(lists.pairs.size()));
        lists.pairs.push_back(ForwardLightPair{i % 3, 5.0f});
        lists.pairs.push_back(ForwardLightPair{(i + 1) % 3, 4.0f});
    }
    lists.offsets.push_back(uint32_t(lists.pairs.size()));
    input.lights = &lights;
    input.lightLists = &lists;
    input.quality.pixelLightCount = 2;
    input.host = nullptr;
    input.applyPass = &CountPass;
    device.chunks.reserve(64);
    for (int i = 0; i < 3; ++i)
        Run();
    ASSERT_EQ(device.chunks.back(), 4);
    g_CountedDraws = g_CountedPasses = 0;
    Run();
    const int drawsPerPass = g_CountedDraws;
    const int passesPerPass = g_CountedPasses;
    // The plain quarter draws once, the lit rest once for the base and once per light.
    EXPECT_EQ(drawsPerPass, kEntries / 4 + 3 * (kEntries - kEntries / 4));
    g_CountedDraws = g_CountedPasses = 0;
    enginetests::AllocationCounter counter;
    ASSERT_TRUE(counter.IsCounting());
    for (int i = 0; i < 5; ++i)
        Run();
    EXPECT_EQ(counter.Stop(), 0);
    EXPECT_EQ(g_CountedDraws, 5 * drawsPerPass);
    EXPECT_EQ(g_CountedPasses, 5 * passesPerPass);
}

// The base pass sends the light block's spherical harmonics: without probes or lights, the
// ambient probe; a changed ambient reaches the next frame's draws.
TEST_F(ForwardLoopTest, BasePassSendsTheAmbientProbe)
{
    const Shader* shader = AddShader({ShaderPassType::ForwardBase});
    entries.push_back(Entry(AddNode(), shader));
    for (float scale : {0.01f, 0.02f})
    {
        ObjectLightingSources sources;
        for (size_t c = 0; c < size_t(kSHChannelCount); ++c)
            for (size_t k = 0; k < size_t(kSHCoefficientCount); ++k)
                sources.ambient.sh[c][k] = scale * float(c * size_t(kSHCoefficientCount) + k + 1);
        BuildObjectLightingContext(input.lighting, sources);
        Run();
        const BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        for (size_t v = 0; v < size_t(kSHPackedVectorCount); ++v)
        {
            const Vector4f& sent = builtins.vectors[size_t(kPerDrawSHAr) + v];
            const Vector4f& want = input.lighting.ambientPacked[v];
            EXPECT_FLOAT_EQ(sent.x, want.x) << v << " scale " << scale;
            EXPECT_FLOAT_EQ(sent.y, want.y) << v;
            EXPECT_FLOAT_EQ(sent.z, want.z) << v;
            EXPECT_FLOAT_EQ(sent.w, want.w) << v;
        }
    }
}

// Each drawn node is set up with its own lightmap keywords and textures before its pass applies:
// the scene's static and realtime lightmap entries by the node's two indices; a node without
// lightmaps, or a loop without lightmap settings, draws with none of the keywords.
TEST_F(ForwardLoopTest, EachNodeDrawsWithItsLightmapKeywordsAndTextures)
{
    const Shader* shader = AddShader({ShaderPassType::ForwardBase});
    SharedLightmapSettingsData* settings = SharedLightmapSettingsDataCreate(kMemDefault);
    settings->bakedLightmapTextures = new LightmapTextureIDs[2]{{101, 102, 103}, {111, 112, 113}};
    settings->bakedLightmapTextureCount = 2;
    settings->realtimeLightmapTextures = new LightmapTextureIDs[1]{{201, 202, 203}};
    settings->realtimeLightmapTextureCount = 1;
    const struct
    {
        uint16_t staticIndex, dynamicIndex;
        const char* separate; // the keywords with directionality kept apart (mode 2)
        const char* combined; // the keywords in the directional mode
    } kNodes[] = {
        {0xFFFF, 0, " DYNAMICLIGHTMAP_ON", " DYNAMICLIGHTMAP_ON DIRLIGHTMAP_COMBINED"},
        {0xFFFF, 0xFFFF, "", ""},
        {1, 0xFFFF, " LIGHTMAP_ON", " LIGHTMAP_ON DIRLIGHTMAP_COMBINED"},
        {0xFFFE, 0, " DYNAMICLIGHTMAP_ON", " DYNAMICLIGHTMAP_ON DIRLIGHTMAP_COMBINED"},
        {0, 0, " LIGHTMAP_ON DYNAMICLIGHTMAP_ON", " LIGHTMAP_ON DYNAMICLIGHTMAP_ON DIRLIGHTMAP_COMBINED"},
    };
    int32_t x = 0;
    for (const auto& n : kNodes)
    {
        const uint32_t node = AddNode(float(x++));
        queue.m_Nodes[node].lightmapIndex = n.staticIndex;
        queue.m_Nodes[node].lightmapIndexDynamic = n.dynamicIndex;
        entries.push_back(Entry(node, shader));
    }
    input.applyPass = &ApplyWithLightmaps;
    // Each node's draw, preceded by the pass applied for it (every node differs in its lightmaps).
    auto passOfEachNode = [&]
    {
        std::vector<std::string> passes(std::size(kNodes));
        for (size_t d = 1; d < draws.size(); ++d)
        {
            if (draws[d].rfind("draw ", 0) != 0)
                continue;
            EXPECT_EQ(draws[d - 1].rfind("pass ", 0), 0u) << draws[d];
            const size_t node = size_t(std::stoi(draws[d].substr(5)));
            if (node < passes.size())
                passes[node] = draws[d - 1];
        }
        return passes;
    };
    auto keywordsOf = [](const std::string& pass) { return pass.substr(7, pass.find(" baked") - 7); };
    auto textureAfter = [](const std::string& pass, const char* label)
    { return std::stoi(pass.substr(pass.find(label) + std::strlen(label))); };

    input.lightmaps = settings;
    for (int32_t mode : {2, 1})
    {
        SCOPED_TRACE(testing::Message() << "lightmaps mode " << mode);
        settings->m_LightmapsMode = mode;
        draws.clear();
        Run();
        const std::vector<std::string> passes = passOfEachNode();
        for (size_t n = 0; n < std::size(kNodes); ++n)
        {
            SCOPED_TRACE(testing::Message() << "node " << n << ": " << passes[n]);
            ASSERT_FALSE(passes[n].empty());
            EXPECT_EQ(keywordsOf(passes[n]), mode == 2 ? kNodes[n].separate : kNodes[n].combined);
            const uint16_t s = kNodes[n].staticIndex;
            const uint16_t d = kNodes[n].dynamicIndex;
            if (s < 0xFFFE)
            {
                EXPECT_EQ(textureAfter(passes[n], " baked "), settings->bakedLightmapTextures[s].lightmap);
            }
            if (d < 0xFFFE)
            {
                EXPECT_EQ(textureAfter(passes[n], " realtime "),
                          settings->realtimeLightmapTextures[d].lightmap);
            }
        }
    }

    // Without the scene's settings no node is drawn lightmapped and no lightmap is bound.
    input.lightmaps = nullptr;
    for (int slot : {kBuiltinTextureLightmap, kBuiltinTextureDynamicLightmap})
        device.GetBuiltinParamValues().textures[slot].textureID = 0;
    draws.clear();
    Run();
    for (const std::string& pass : passOfEachNode())
        EXPECT_EQ(pass, "pass p0 baked 0 realtime 0");
    ReleaseSharedLightmapData(settings);
}

namespace
{
// Every pass applies; the record says whether the cross-fade keyword is on for it.
int32_t ApplyWithFadeKeyword(void*, GfxDevice&, SharedMaterialData&, ShaderScript::Pass& pass,
                             ShaderKeywordSet& keywords)
{
    g_Draws->push_back("pass " + std::string(pass.name.c_str()) +
                       ((keywords.words[0] & kKeywordLODFadeCrossfadeBit) != 0 ? " LOD_FADE_CROSSFADE" : ""));
    return 1;
}

// The draw records the LOD fade vector the device holds as the node is drawn.
void DrawNodeWithFade(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t)
{
    const Vector4f& v = device.GetBuiltinParamValues().vectors[kPerDrawLODFade];
    char fade[64];
    std::snprintf(fade, sizeof(fade), " fade %.4f %.4f", v.x, v.y);
    g_Draws->push_back("draw " + std::to_string(node.rendererInstanceID) + ":" + std::to_string(subMesh) +
                       fade);
}
} // namespace

// A node of a cross-fading LOD group draws with its fade and its pass with "LOD_FADE_CROSSFADE"; a
// node that does not fade, or fades out alone (a negative fade), draws without the keyword, the
// latter with the fade's size. The base pass and each additive light's pass alike.
TEST_F(ForwardLoopTest, EachNodeDrawsWithItsLODFadeAndTheCrossFadeKeyword)
{
    const Shader* shader = AddShader({ShaderPassType::ForwardBase, ShaderPassType::ForwardAdd});
    const struct
    {
        float fade;
        bool keyword;
        const char* draw;
    } kNodes[] = {
        {0.0f, false, " fade 0.0000 0.0000"},  {0.3f, true, " fade 0.3000 0.2500"},
        {0.7f, true, " fade 0.7000 0.6875"},   {0.0f, false, " fade 0.0000 0.0000"},
        {-0.4f, false, " fade 0.4000 0.3750"}, {0.999f, true, " fade 0.9990 0.9375"},
    };
    for (size_t n = 0; n < std::size(kNodes); ++n)
    {
        const uint32_t node = AddNode(float(n));
        queue.m_Nodes[node].lodFade = kNodes[n].fade;
        queue.m_Nodes[node].draw = &DrawNodeWithFade;
        entries.push_back(Entry(node, shader));
    }
    // One point light for every node: its additive pass follows the base pass.
    CulledLights lights;
    PerObjectLightLists lists;
    SharedLightData* data = NewSharedLightData(kMemRenderer);
    data->ResetToDefaults();
    data->m_Type = 2;
    data->m_Range = 10.0f;
    data->RefreshDerivedValues();
    CulledLight record;
    record.lightData = RetainedPtr<SharedLightData>(data);
    data->Release();
    record.type = 2;
    record.cullingMask = data->m_CullingMask;
    record.screenRects[0] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    lights.lights.push_back(record);
    lists.offsets.push_back(0);
    for (size_t n = 0; n < std::size(kNodes); ++n)
    {
        lists.pairs.push_back(ForwardLightPair{0, 5.0f});
        lists.offsets.push_back(uint32_t(n + 1));
    }
    input.lights = &lights;
    input.lightLists = &lists;
    input.quality.pixelLightCount = 2;
    input.applyPass = &ApplyWithFadeKeyword;
    Run();
    // Each node's draws, each with the pass applied before it (the order among nodes is the sort's).
    std::vector<std::vector<std::string>> drawn(std::size(kNodes));
    for (size_t d = 1; d < draws.size(); ++d)
    {
        if (draws[d].rfind("draw ", 0) != 0)
            continue;
        const size_t node = size_t(std::stoi(draws[d].substr(5)));
        ASSERT_LT(node, drawn.size()) << draws[d];
        drawn[node].push_back(draws[d - 1] + " | " + draws[d]);
    }
    for (size_t n = 0; n < std::size(kNodes); ++n)
    {
        const std::string keyword = kNodes[n].keyword ? " LOD_FADE_CROSSFADE" : "";
        const std::string draw = "draw " + std::to_string(n) + ":0" + kNodes[n].draw;
        const std::vector<std::string> want = {"pass p0" + keyword + " | " + draw,
                                               "pass p1" + keyword + " | " + draw};
        EXPECT_EQ(drawn[n], want) << "node " << n;
    }
}

// Shadow records: the main directional light's, and one per other shadowed light whose nearest
// point lies within the shadow distance; without shadow maps every light draws unshadowed.
TEST_F(ForwardLoopTest, ShadowRecordsStopAtTheShadowDistance)
{
    using T = ShaderPassType;
    const Shader* shader = AddShader({T::ForwardBase, T::ForwardAdd});
    const uint32_t node = AddNode();
    queue.GetNode(node).rendererFlags |= kRendererFlagsReceiveShadows;
    RenderQueueEntry entry = Entry(node, shader);
    entry.cameraDepth = 1.0f;
    entries.push_back(entry);

    struct LightCase
    {
        int32_t type;
        float z, range;
        bool shadows;
    };
    // Depth in front of the camera is -z; the nearest point is that minus the range.
    const LightCase lightCases[] = {
        {1, 0.0f, 0.0f, true},    // directional: the main shadow light
        {2, -10.0f, 5.0f, true},  // nearest at 5
        {2, -40.0f, 5.0f, true},  // nearest at 35, beyond 20
        {0, -22.0f, 4.0f, true},  // spot, nearest at 18
        {2, -10.0f, 5.0f, false}, // casts no shadows
    };
    CulledLights lights;
    PerObjectLightLists lists;
    for (size_t i = 0; i < std::size(lightCases); ++i)
    {
        SharedLightData* data = NewSharedLightData(kMemRenderer);
        data->ResetToDefaults();
        data->m_Type = lightCases[i].type;
        data->m_Range = lightCases[i].range;
        data->RefreshDerivedValues();
        CulledLight record;
        record.lightData = RetainedPtr<SharedLightData>(data);
        data->Release();
        record.type = lightCases[i].type;
        record.cullingMask = data->m_CullingMask;
        record.needsShadows = lightCases[i].shadows;
        record.positionAndRange = Vector4f(0.0f, 0.0f, lightCases[i].z, lightCases[i].range);
        lights.lights.push_back(record);
        lists.pairs.push_back(ForwardLightPair{int32_t(i), 100.0f - float(i)});
    }
    lists.offsets.push_back(0);
    lists.offsets.push_back(uint32_t(std::size(lightCases)));
    input.lights = &lights;
    input.lightLists = &lists;
    input.quality.pixelLightCount = 8;
    input.quality.shadows = 1;
    input.quality.shadowDistance = 20.0f;

    struct Case
    {
        const char* what;
        int32_t shadows;
        bool opaque;
        bool localShadows;
        std::vector<size_t> others;
    };
    const Case cases[] = {
        {"opaque", 1, true, true, {1, 3}},
        {"no local shadows", 1, true, false, {}},
        {"shadows off", 0, true, true, {}},
        {"transparent", 1, false, true, {}},
    };
    for (const Case& c : cases)
    {
        input.quality.shadows = c.shadows;
        input.buildHasLocalLightShadows = c.localShadows;
        ForwardShaderRenderLoop loop(kMemTempAlloc);
        ForwardLoopPrepare(loop, *context, entries, input, c.opaque);
        ForwardLoopSyncSort(loop);
        const bool anyShadows = c.shadows != 0 && c.opaque;
        EXPECT_EQ(loop.mainShadowLight, anyShadows ? &lights.lights[0] : nullptr) << c.what;
        std::vector<size_t> others;
        for (const ShadowedLightEntry& record : loop.otherShadows)
            others.push_back(size_t(record.light - lights.lights.data()));
        EXPECT_EQ(others, c.others) << c.what;
        // No shadow map is rendered: the loop draws without shadows.
        ForwardLoopRenderShadowMaps(loop, input);
        EXPECT_EQ(loop.flags & kForwardLoopShadows, 0) << c.what;
        if (anyShadows)
        {
            EXPECT_FALSE(loop.mainShadow.hasMap);
            EXPECT_FLOAT_EQ(loop.mainShadow.receiverBoundsMin.x, -0.01f) << c.what;
            EXPECT_FLOAT_EQ(loop.mainShadow.receiverBoundsMax.x, 0.01f) << c.what;
        }
    }

    // With the camera's cache handed to the context, a light found there is bound as cached: no
    // margin, no map asked for; the others are asked for as before. Without a cache nothing is
    // looked up.
    struct CacheProbe
    {
        const CulledLight* cachedLight = nullptr;
        std::vector<const CulledLight*> looked;
        std::vector<const CulledLight*> rendered;
    } probe;
    probe.cachedLight = &lights.lights[1];
    input.quality.shadows = 1;
    input.buildHasLocalLightShadows = true;
    input.findCachedShadowMap = [](void* user, const RenderLoopContext&, ShadowedLightEntry& record)
    {
        CacheProbe& p = *static_cast<CacheProbe*>(user);
        p.looked.push_back(record.light);
        return record.light == p.cachedLight;
    };
    input.findCachedShadowMapUserData = &probe;
    input.renderShadowMap = [](void* user, ShadowedLightEntry& record)
    {
        static_cast<CacheProbe*>(user)->rendered.push_back(record.light);
        return false;
    };
    input.renderShadowMapUserData = &probe;
    for (bool withCache : {false, true})
    {
        probe.looked.clear();
        probe.rendered.clear();
        context->shadowMapCache = withCache ? reinterpret_cast<CameraShadowMapCache*>(&probe) : nullptr;
        ForwardShaderRenderLoop loop(kMemTempAlloc);
        ForwardLoopPrepare(loop, *context, entries, input, true);
        ForwardLoopSyncSort(loop);
        ASSERT_EQ(loop.otherShadows.size(), 2u);
        ForwardLoopRenderShadowMaps(loop, input);
        const std::vector<const CulledLight*> all = {&lights.lights[0], &lights.lights[1], &lights.lights[3]};
        EXPECT_EQ(probe.looked, withCache ? all : std::vector<const CulledLight*>{});
        const std::vector<const CulledLight*> rendered = {&lights.lights[0], &lights.lights[3]};
        EXPECT_EQ(probe.rendered, withCache ? rendered : all);
        const ShadowedLightEntry& cached = loop.otherShadows[0];
        ASSERT_EQ(cached.light, &lights.lights[1]);
        EXPECT_EQ(cached.cached, withCache);
        EXPECT_EQ(cached.hasMap, withCache);
        EXPECT_FLOAT_EQ(cached.receiverBoundsMin.x, withCache ? 0.0f : -0.01f);
        EXPECT_EQ((loop.flags & kForwardLoopShadows) != 0, withCache);
        EXPECT_FALSE(loop.otherShadows[1].cached);
    }
    context->shadowMapCache = nullptr;
}

// Callback nodes run once every queue up to theirs is drawn and before any higher queue; kinds other
// than 1 are passed over, and each pass invokes only the nodes of its own range.
TEST_F(ForwardLoopTest, CallbackNodesRunBetweenTheQueuesOfTheirPass)
{
    const Shader* shader = AddShader({ShaderPassType::Always});
    const int16_t queues[] = {2000, 2450, 2500, 3000, 4000};
    for (int16_t q : queues)
        entries.push_back(Entry(AddNode(), shader, q));
    const RenderLoopCallbackNode nodes[] = {CallbackAt(2100), CallbackAt(1000), CallbackAt(2100, 0),
                                            CallbackAt(2500), CallbackAt(3000), CallbackAt(2000),
                                            CallbackAt(4999), CallbackAt(5000)};
    SetRenderLoopCallbackNodes(*context, nodes, std::size(nodes));
    ASSERT_EQ(context->callbackNodes.size(), std::size(nodes));
    for (size_t i = 1; i < context->callbackNodes.size(); ++i)
        EXPECT_LE(context->callbackNodes[i - 1].renderQueue, context->callbackNodes[i].renderQueue);

    dynamic_array<RenderQueueEntry> all = entries;
    entries.clear();
    for (const RenderQueueEntry& e : all)
        if (e.renderQueue <= kLastOpaqueRenderQueue)
            entries.push_back(e);
    Run(true);
    const std::vector<std::string> opaque = {"callback 1000", "callback 2000", "pass p0",  "draw 0:0",
                                             "callback 2100", "pass p0",       "draw 1:0", "callback 2500",
                                             "pass p0",       "draw 2:0"};
    EXPECT_EQ(draws, opaque);

    draws.clear();
    entries.clear();
    for (const RenderQueueEntry& e : all)
        if (e.renderQueue > kLastOpaqueRenderQueue)
            entries.push_back(e);
    Run(false, false);
    const std::vector<std::string> transparent = {"callback 3000", "pass p0",  "draw 3:0",
                                                  "pass p0",       "draw 4:0", "callback 4999"};
    EXPECT_EQ(draws, transparent);

    // A render that skips callback nodes draws the same without them.
    draws.clear();
    context->skipCallbackNodes = true;
    Run(false, false);
    const std::vector<std::string> skipped = {"pass p0", "draw 3:0", "pass p0", "draw 4:0"};
    EXPECT_EQ(draws, skipped);
}

// A queue without draws still runs the callback nodes of its range, in order.
TEST_F(ForwardLoopTest, CallbackNodesOfAnEmptyQueueStillRun)
{
    const RenderLoopCallbackNode nodes[] = {CallbackAt(3000), CallbackAt(2000), CallbackAt(2501)};
    SetRenderLoopCallbackNodes(*context, nodes, std::size(nodes));
    Run(true);
    EXPECT_EQ(draws, std::vector<std::string>{"callback 2000"});
    draws.clear();
    Run(false, false);
    const std::vector<std::string> transparent = {"callback 2501", "callback 3000"};
    EXPECT_EQ(draws, transparent);
    const std::vector<std::string> events = {"clear", "event 10", "event 11", "event 16", "event 17"};
    EXPECT_EQ(recorder.calls, events);
}

// The chunk-start walk leaves each chunk where drawing the items before it would: the cursor past
// the nodes up to the last queue drawn.
TEST_F(ForwardLoopTest, TheChunkStartWalkPlacesEachChunkAmongTheNodes)
{
    const Shader* shader = AddShader({ShaderPassType::Always});
    // 256 items: queues 2000 (0-99), 2100 (100-199), 2200 (200-255).
    for (int i = 0; i < 256; ++i)
        entries.push_back(Entry(AddNode(), shader, int16_t(i < 100 ? 2000 : i < 200 ? 2100 : 2200)));
    const RenderLoopCallbackNode nodes[] = {CallbackAt(10),   CallbackAt(2000), CallbackAt(2050),
                                            CallbackAt(2100), CallbackAt(2150), CallbackAt(3000)};
    SetRenderLoopCallbackNodes(*context, nodes, std::size(nodes));
    ForwardShaderRenderLoop loop(kMemTempAlloc);
    ForwardLoopPrepare(loop, *context, entries, input, true);
    ForwardLoopSyncSort(loop);
    ForwardJobSplit split;
    split.jobs = 4;
    split.itemsPerJob = 64;
    dynamic_array<ForwardChunk> chunks(kMemTempAlloc);
    ForwardLoopMakeChunks(loop, split, chunks);
    ASSERT_EQ(chunks.size(), 4u);
    ForwardLoopAssignChunkStarts(loop, chunks.data(), chunks.size());
    struct Want
    {
        size_t first;
        size_t cursor;
        int32_t queue;
        bool last;
    };
    // Chunk 0 before any draw; 1 (item 64) and 2 (item 128) after queue 2000 and 2100 began; 3 (item
    // 192) still in 2100.
    const Want want[] = {
        {0, 0, -1, false}, {64, 2, 2000, false}, {128, 4, 2100, false}, {192, 4, 2100, true}};
    for (size_t c = 0; c < chunks.size(); ++c)
    {
        EXPECT_EQ(chunks[c].first, want[c].first) << c;
        EXPECT_EQ(chunks[c].callbackCursor, want[c].cursor) << c;
        EXPECT_EQ(chunks[c].currentQueue, want[c].queue) << c;
        EXPECT_EQ(chunks[c].lastChunk, want[c].last) << c;
        EXPECT_EQ(chunks[c].lastQueue, kForwardOpaqueQueueLast) << c;
    }
}

// Four chunks with callback nodes between their queues draw and call exactly as one chunk, with and
// without a job system running the sort and the walk.
TEST_F(ForwardLoopTest, FourChunksWithCallbackNodesDrawAsOne)
{
    const Shader* a = AddShader({ShaderPassType::Always});
    const Shader* b = AddShader({ShaderPassType::ForwardBase, ShaderPassType::Always});
    for (int i = 0; i < 400; ++i)
        entries.push_back(Entry(AddNode(float(i % 7)), i % 3 == 0 ? b : a, int16_t(2000 + 10 * (i % 9))));
    std::vector<RenderLoopCallbackNode> nodes;
    for (int q = 1995; q <= 2500; q += 15)
        nodes.push_back(CallbackAt(q, q % 2 == 0 ? 0 : kRenderLoopCallbackInQueue));
    SetRenderLoopCallbackNodes(*context, nodes.data(), nodes.size());
    device.jobs = 1;
    Run();
    const std::vector<std::string> one = draws;
    ASSERT_EQ(device.chunks.back(), 1);
    EXPECT_GT(std::count_if(one.begin(), one.end(),
                            [](const std::string& d) { return d.rfind("callback", 0) == 0; }),
              10);
    for (bool jobs : {false, true})
    {
        std::unique_ptr<JobSystemScope> scope;
        if (jobs)
        {
            ASSERT_EQ(GetJobQueue(), nullptr);
            scope = std::make_unique<JobSystemScope>(4);
        }
        draws.clear();
        device.jobs = 4;
        Run();
        ASSERT_EQ(device.chunks.back(), 4);
        EXPECT_EQ(draws, one) << (jobs ? "with jobs" : "without jobs");
    }
}

// The sort runs on a job whose fence the loop keeps until drawing; the order it gives is the same
// at one and four workers and without a job system.
TEST_F(ForwardLoopTest, TheSortJobGivesOneOrderAtAnyWorkerCount)
{
    const Shader* shaders[] = {AddShader({ShaderPassType::Always}),
                               AddShader({ShaderPassType::ForwardBase, ShaderPassType::Always}),
                               AddShader({ShaderPassType::Always, ShaderPassType::Always})};
    std::mt19937 random(105);
    for (int i = 0; i < 3000; ++i)
    {
        RenderQueueEntry entry =
            Entry(AddNode(float(random() % 50)), shaders[random() % 3], int16_t(1990 + random() % 30));
        entry.materialSortKey = uint32_t(random() % 40) << 20;
        entry.sortDistance = -float(random() % 1000);
        entry.sortingValue = uint32_t(random() % 3);
        entry.instancingKey = uint32_t(random() % 4);
        entries.push_back(entry);
    }
    auto order = [&](bool opaque, int workers)
    {
        std::unique_ptr<JobSystemScope> scope;
        if (workers > 0)
            scope = std::make_unique<JobSystemScope>(workers);
        ForwardShaderRenderLoop loop(kMemTempAlloc);
        ForwardLoopPrepare(loop, *context, entries, input, opaque);
        EXPECT_EQ(loop.sortFence.group != nullptr, workers > 0)
            << "the sort is scheduled, not run, with jobs";
        ForwardLoopSyncSort(loop);
        EXPECT_EQ(loop.sortFence.group, nullptr);
        std::vector<uint64_t> got;
        for (const ForwardPassItem& item : loop.passItems)
            got.push_back((uint64_t(item.entryIndex) << 8) | item.PassIndex());
        if (opaque)
            EXPECT_TRUE(std::is_sorted(loop.passItems.begin(), loop.passItems.end(),
                                       ForwardOpaqueLess{&loop.sortInput}));
        else
            EXPECT_TRUE(std::is_sorted(loop.passItems.begin(), loop.passItems.end(),
                                       ForwardTransparentLess{&loop.sortInput}));
        return got;
    };
    ASSERT_EQ(GetJobQueue(), nullptr);
    for (bool opaque : {true, false})
    {
        const std::vector<uint64_t> inline_ = order(opaque, 0);
        ASSERT_GT(inline_.size(), 3000u);
        EXPECT_EQ(order(opaque, 1), inline_) << opaque;
        EXPECT_EQ(order(opaque, 4), inline_) << opaque;
    }
}

// What an invoked callback node leaves on the device is not the previous draw's state: the next draw
// applies its pass again. A node passed over (skipped render, other kind) keeps the state.
TEST_F(ForwardLoopTest, AnInvokedCallbackNodeForgetsTheRememberedDrawState)
{
    const Shader* shader = AddShader({ShaderPassType::Always});
    const uint32_t node = AddNode();
    entries.push_back(Entry(node, shader, 2000));
    entries.push_back(Entry(node, shader, 2100));
    struct Case
    {
        const char* what;
        int32_t kind;
        bool skip;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"invoked",
         kRenderLoopCallbackInQueue,
         false,
         {"pass p0", "draw 0:0", "callback 2050", "pass p0", "draw 0:0"}},
        {"skipped", kRenderLoopCallbackInQueue, true, {"pass p0", "draw 0:0", "draw 0:0"}},
        {"other kind", 0, false, {"pass p0", "draw 0:0", "draw 0:0"}},
    };
    for (const Case& c : cases)
    {
        const RenderLoopCallbackNode nodes[] = {CallbackAt(2050, c.kind)};
        SetRenderLoopCallbackNodes(*context, nodes, 1);
        context->skipCallbackNodes = c.skip;
        draws.clear();
        Run();
        EXPECT_EQ(draws, c.want) << c.what;
    }
}

namespace
{
// What each applied pass was drawn with: its name, the shadow keywords, the first element of the
// device's world-to-shadow matrix and the soft-filter taps' first and last offsets.
struct AppliedShadowPass
{
    std::string pass;
    bool depth = false;
    bool screen = false;
    bool cube = false;
    bool soft = false;
    bool singleCascade = false;
    float worldToShadow = 0.0f;
    Vector4f firstOffset;
    Vector4f lastOffset;
};
std::vector<AppliedShadowPass>* g_ShadowPasses = nullptr;

int32_t ApplyRecordingShadows(void*, GfxDevice& device, SharedMaterialData&, ShaderScript::Pass& pass,
                              ShaderKeywordSet& keywords)
{
    AppliedShadowPass applied;
    applied.pass = pass.name.c_str();
    applied.depth = ShaderKeywordSetIsEnabled(keywords, kShadowKeywordDepth);
    applied.screen = ShaderKeywordSetIsEnabled(keywords, kShadowKeywordScreen);
    applied.cube = ShaderKeywordSetIsEnabled(keywords, kShadowKeywordCube);
    applied.soft = ShaderKeywordSetIsEnabled(keywords, kShadowKeywordSoft);
    applied.singleCascade = ShaderKeywordSetIsEnabled(keywords, kShadowKeywordSingleCascade);
    applied.worldToShadow =
        device.GetBuiltinParamValues().matrices[size_t(kShadowMatrixWorldToShadow0)].m_Data[0];
    applied.firstOffset = device.GetBuiltinParamValues().vectors[size_t(kShadowVectorShadowOffsets0)];
    applied.lastOffset = device.GetBuiltinParamValues().vectors[size_t(kShadowVectorShadowOffsets0) + 3];
    g_ShadowPasses->push_back(applied);
    return 1;
}

// The shadow hook: every light but the ones listed gets a map whose world-to-shadow matrix starts
// with 2 + the light's index; a directional light's is resolved on screen into a 64 x 32 mask, the
// others are 256 x 128 maps. The header is the test's, so its references can be counted.
struct ShadowHook
{
    const CulledLight* first = nullptr;
    std::vector<const CulledLight*> refused;
    ShadowMapJobHeader* header = nullptr;
    std::vector<const CulledLight*> asked;
    static bool Render(void* user, ShadowedLightEntry& record)
    {
        ShadowHook& hook = *static_cast<ShadowHook*>(user);
        hook.asked.push_back(record.light);
        if (std::find(hook.refused.begin(), hook.refused.end(), record.light) != hook.refused.end())
            return false;
        record.hasMap = true;
        record.mapTexture = TextureID(90 + (record.light - hook.first));
        record.worldToShadow[0].m_Data[0] = 2.0f + float(record.light - hook.first);
        record.shadowType = record.light->type == int32_t(LightType::kDirectional) ? 2 : 1;
        record.cascadeCount = 1;
        record.screenSpace = record.light->type == int32_t(LightType::kDirectional);
        record.mapWidth = record.screenSpace ? 64 : 256;
        record.mapHeight = record.screenSpace ? 32 : 128;
        hook.header->Retain();
        record.job = hook.header;
        return true;
    }
};
} // namespace

// A directional main light and a spot light with maps shadow their receivers' base and additive
// draws (their keywords, matrices and soft-filter taps of half a texel of the texture read); the
// directional light's receivers read its screen-space mask. A light refused a map and a light
// without shadows draw unshadowed, as does every draw of a node that receives no shadows. The job
// headers are dropped after drawing.
TEST_F(ForwardLoopTest, ReceiversDrawWithTheirLightsShadowMaps)
{
    using T = ShaderPassType;
    const Shader* shader = AddShader({T::ForwardBase, T::ForwardAdd});
    const uint32_t receiver = AddNode(0.0f);
    const uint32_t other = AddNode(1.0f);
    queue.GetNode(receiver).rendererFlags |= kRendererFlagsReceiveShadows;
    for (uint32_t node : {receiver, other})
    {
        RenderQueueEntry entry = Entry(node, shader);
        entry.cameraDepth = 1.0f;
        entries.push_back(entry);
    }
    struct LightCase
    {
        int32_t type;
        float z, range;
        bool shadows;
    };
    const LightCase lightCases[] = {
        {1, 0.0f, 0.0f, true},   // directional: the main shadow light
        {0, -5.0f, 4.0f, true},  // spot with a map
        {2, -6.0f, 4.0f, true},  // point refused a map
        {2, -7.0f, 4.0f, false}, // point without shadows
    };
    CulledLights lights;
    PerObjectLightLists lists;
    lists.offsets.push_back(0);
    for (uint32_t node = 0; node < 2; ++node)
    {
        for (size_t i = 0; i < std::size(lightCases); ++i)
            lists.pairs.push_back(ForwardLightPair{int32_t(i), 100.0f - float(i)});
        lists.offsets.push_back(uint32_t(lists.pairs.size()));
    }
    for (const LightCase& c : lightCases)
    {
        SharedLightData* data = NewSharedLightData(kMemRenderer);
        data->ResetToDefaults();
        data->m_Type = c.type;
        data->m_Range = c.range;
        data->RefreshDerivedValues();
        CulledLight record;
        record.lightData = RetainedPtr<SharedLightData>(data);
        data->Release();
        record.type = c.type;
        record.cullingMask = data->m_CullingMask;
        record.needsShadows = c.shadows;
        record.visible = true;
        record.positionAndRange = Vector4f(0.0f, 0.0f, c.z, c.range);
        lights.lights.push_back(record);
    }
    lights.hasMainLight = true;
    input.lights = &lights;
    input.lightLists = &lists;
    input.quality.pixelLightCount = 8;
    input.quality.shadows = 2;
    input.quality.shadowDistance = 20.0f;
    std::vector<AppliedShadowPass> applied;
    g_ShadowPasses = &applied;
    input.applyPass = &ApplyRecordingShadows;
    ShadowHook hook;
    hook.first = lights.lights.data();
    hook.refused = {&lights.lights[2]};
    hook.header = ShadowMapJobHeader::Create(kMemTempJobAlloc, ShadowCullContext(), nullptr, nullptr);
    input.renderShadowMap = &ShadowHook::Render;
    input.renderShadowMapUserData = &hook;
    device.jobs = 1;
    Run();
    g_ShadowPasses = nullptr;

    // The shadowed lights with receivers are asked for, the one without shadows never.
    EXPECT_EQ(hook.asked,
              (std::vector<const CulledLight*>{&lights.lights[0], &lights.lights[1], &lights.lights[2]}));
    // Both maps' references went back; the test's own is left.
    EXPECT_EQ(hook.header->GetRefCount(), 1);
    hook.header->Release();

    // The base passes of both nodes, then each node's additive passes in importance order (spot,
    // refused point, unshadowed point); only the receiver's are shadowed.
    struct Expected
    {
        const char* pass;
        bool depth;
        bool screen;
        bool soft;
        bool singleCascade;
        float worldToShadow;
        float width, height; // of the texture read
    };
    const Expected expected[] = {
        {"p0", false, true, true, true, 2.0f, 64, 32},     // receiver, directional: its mask, soft
        {"p0", false, false, false, false, 0.0f, 0, 0},    // the other node
        {"p1", true, false, false, false, 3.0f, 256, 128}, // receiver, spot: hard
        {"p1", false, false, false, false, 0.0f, 0, 0},    // receiver, refused point
        {"p1", false, false, false, false, 0.0f, 0, 0},    // receiver, point without shadows
        {"p1", false, false, false, false, 0.0f, 0, 0},    {"p1", false, false, false, false, 0.0f, 0, 0},
        {"p1", false, false, false, false, 0.0f, 0, 0},
    };
    ASSERT_EQ(applied.size(), std::size(expected));
    for (size_t i = 0; i < applied.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "draw " << i);
        const Expected& e = expected[i];
        EXPECT_EQ(applied[i].pass, e.pass);
        EXPECT_EQ(applied[i].depth, e.depth);
        EXPECT_EQ(applied[i].screen, e.screen);
        EXPECT_EQ(applied[i].soft, e.soft);
        EXPECT_EQ(applied[i].singleCascade, e.singleCascade);
        EXPECT_FALSE(applied[i].cube);
        if (e.depth)
        {
            EXPECT_FLOAT_EQ(applied[i].worldToShadow, e.worldToShadow);
        }
        if (e.width > 0.0f)
        {
            EXPECT_FLOAT_EQ(applied[i].firstOffset.x, -0.5f / e.width);
            EXPECT_FLOAT_EQ(applied[i].firstOffset.y, -0.5f / e.height);
            EXPECT_FLOAT_EQ(applied[i].lastOffset.x, 0.5f / e.width);
            EXPECT_FLOAT_EQ(applied[i].lastOffset.y, 0.5f / e.height);
        }
    }
}

// Job headers held by a loop's shadow records are dropped once, by the release or by the loop's end.
TEST(ForwardShadowRecords, JobHeadersAreDroppedOnceByTheReleaseOrTheLoopsEnd)
{
    ShadowMapJobHeader* header =
        ShadowMapJobHeader::Create(kMemTempJobAlloc, ShadowCullContext(), nullptr, nullptr);
    for (bool releaseFirst : {true, false})
    {
        SCOPED_TRACE(releaseFirst ? "released, then ended" : "ended");
        {
            ForwardShaderRenderLoop loop(kMemTempAlloc);
            header->Retain();
            loop.mainShadow.job = header;
            header->Retain();
            loop.otherShadows.push_back(ShadowedLightEntry());
            loop.otherShadows.back().job = header;
            EXPECT_EQ(header->GetRefCount(), 3);
            if (releaseFirst)
            {
                ForwardLoopReleaseShadowMaps(loop);
                EXPECT_EQ(header->GetRefCount(), 1);
                EXPECT_EQ(loop.mainShadow.job, nullptr);
            }
        }
        EXPECT_EQ(header->GetRefCount(), 1);
    }
    header->Release();
}
