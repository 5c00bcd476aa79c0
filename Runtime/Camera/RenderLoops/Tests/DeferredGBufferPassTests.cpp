/*
 * Drives the G-buffer loop over a null device with fake shaders and compares an ordered text log
 * of what it did. Pass, stencil and draw lines come from the apply callback, the device override
 * and the node's draw callback, which append to one vector reached through g_Log. A test fills the
 * node queue and the entry list, then Run prepares, syncs and executes the loop. Tests that change
 * the pass type, references or keywords do so between the sync and a direct DeferredGBufferChunk
 * call. Leftover entries are read after the sync.
 */
#include "Runtime/Camera/RenderLoops/DeferredGBufferPass.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/DeferredShading.h"
#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"
#include "Runtime/Camera/RenderLoops/Tests/FakeShaderForms.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderSelection.h"
#include "Runtime/Shaders/ShaderTags.h"

using ShaderScript::IntShader;

namespace
{
// The draw callback gets no user data, so the log is reached through a global. SetUp points it at
// the fixture's vector and TearDown clears it; the callbacks dereference it unchecked, so nothing
// may draw outside that span.
std::vector<std::string>* g_Log = nullptr;

// Records the stencil references the draws are made with and the chunks it is handed.
class StencilDevice final : public GfxDeviceNull
{
public:
    // The test's jobs value is the parallelism the loop sees; with enough entries the same number
    // is expected back as the chunk count.
    int GetAsyncCommandParallelism(int) override { return jobs; }
    void ExecuteAsync(int count, GfxAsyncSetupFunc setup, GfxDeviceAsyncCommand** commands, void* userData,
                      JobFence& dependsOn) override
    {
        chunks.push_back(count);
        GfxDeviceNull::ExecuteAsync(count, setup, commands, userData, dependsOn);
    }
    // Copies the state before the null device makes its object, so a test can check both the masks
    // and how many states were made.
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        created.push_back(state);
        return GfxDeviceNull::CreateStencilState(state);
    }
    // A line is added per call, so a redundant state change breaks an expected log just as a
    // missing one does.
    void SetStencilState(const DeviceStencilState* state, int reference) override
    {
        GfxDeviceNull::SetStencilState(state, reference);
        g_Log->push_back("stencil " + std::to_string(reference));
    }
    int jobs = 1;
    std::vector<int> chunks;
    std::vector<GfxStencilState> created;
};

// AddNode sets the instance ID to the node's index, so "draw 1:0" means node 1, sub-mesh 0.
void DrawNode(GfxDevice&, const RenderNode& node, int32_t subMesh, uint32_t)
{
    g_Log->push_back("draw " + std::to_string(node.rendererInstanceID) + ":" + std::to_string(subMesh));
}

// The fake pass names follow the position in the list given to AddShader: for ForwardBase,
// Deferred the deferred pass logs as "p1".
int32_t ApplyByName(void*, GfxDevice&, SharedMaterialData&, ShaderScript::Pass& pass, ShaderKeywordSet&)
{
    g_Log->push_back("pass " + std::string(pass.name.c_str()));
    return 1;
}

class DeferredGBufferPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Log = &log;
        // The tag registry is made first and destroyed last, so it covers the life of the shaders
        // and the render loop.
        CreateShaderTagRegistry();
        renderLoop = CreateRenderLoop();
        context = CreateRenderLoopContext(*renderLoop, nullptr, 2);
        context->nodes = &queue;
        input.applyPass = &ApplyByName;
        input.shaderLookup = &FakeShaderForms::Lookup;
        input.shaderLookupUserData = &shaders;
    }
    void TearDown() override
    {
        // The fixture owns the queue, so the context drops its pointer before the loop is
        // destroyed.
        context->nodes = nullptr;
        DestroyRenderLoop(renderLoop);
        queue.m_Nodes.clear();
        g_Log = nullptr;
        shaders.Clear();
        DestroyShaderTagRegistry();
    }

    // A shader of one sub-shader with passes of these types; deferred when asked.
    const Shader* AddShader(const std::vector<ShaderPassType>& types, bool deferred)
    {
        const Shader* shader = shaders.Add(types);
        // The shaders number their paths by pass type.
        shaders.LastForm().pathSubShader[ShaderRenderingPathOfPassType(ShaderPassType::ForwardBase)] = 0;
        // LastForm is the form of the shader just added, so its paths are set before another Add.
        // Without this entry the loop hands the shader's queue entries to the leftovers.
        if (deferred)
            shaders.LastForm().pathSubShader[ShaderRenderingPathOfPassType(ShaderPassType::Deferred)] = 0;
        return shader;
    }

    // Returns the node's index, which AddEntry takes and the log shows. A lightmap index of 0xFFFF
    // means not lightmapped.
    uint32_t AddNode(int32_t layer, uint16_t lightmapIndex = 0xFFFF)
    {
        RenderNode& node = *queue.m_Nodes.emplace_back();
        node.rendererInstanceID = int32_t(queue.m_Nodes.size() - 1);
        node.draw = &DrawNode;
        node.layer = uint32_t(layer);
        node.lightmapIndex = lightmapIndex;
        node.lightmapIndexDynamic = 0xFFFF;
        node.worldAABB.m_Extent = Vector3f(1.0f, 1.0f, 1.0f);
        // The node gets a material of its own, so two nodes share a pass only if a test makes
        // their pointers equal. The unique_ptr keeps the address fixed while the vector grows,
        // since the node holds just a raw pointer.
        SharedMaterialData* material = materials.emplace_back(std::make_unique<SharedMaterialData>()).get();
        node.materialCount = 1;
        node.materialEntry.material = material;
        return uint32_t(queue.m_Nodes.size() - 1);
    }

    // The sort key is independent of the node's material pointer: the key places the entry in the
    // order, while the pointer matters for whether neighbours can share a pass.
    void AddEntry(uint32_t node, const Shader* shader, uint32_t materialKey)
    {
        RenderQueueEntry entry;
        entry.shader = shader;
        entry.nodeIndex = node;
        // One value for all entries keeps the render queue from deciding the order.
        entry.renderQueue = 2000;
        entry.materialSortKey = materialKey;
        entries.push_back(entry);
    }

    // The sync must stand between prepare and execute: the sort and the classification may run on
    // worker jobs, and the draws read their results.
    void Run(DeferredGBufferLoop& gbuffer)
    {
        DeferredGBufferPrepare(gbuffer, *context, entries, input);
        DeferredGBufferSync(gbuffer);
        DeferredGBufferExecuteJobs(gbuffer, device);
    }

    StencilDevice device;
    RenderNodeQueue queue{kMemRenderer};
    RenderLoop* renderLoop = nullptr;
    RenderLoopContext* context = nullptr;
    dynamic_array<RenderQueueEntry> entries{kMemTempAlloc};
    DeferredGBufferInput input;
    std::vector<std::string> log;
    FakeShaderForms shaders;
    std::vector<std::unique_ptr<SharedMaterialData>> materials;
};

// Node 0 is on layer 3 without a lightmap, node 1 on layer 5 with one, and node 2 has a
// forward-only shader. Node 1 gets 0x80 | 0x04 = 132, node 0 gets 0x80 | 0x40 | 0x08 = 200, and
// node 2 is not drawn but comes back as the leftover.
TEST_F(DeferredGBufferPassTest, OnlyDeferredPassesDrawEachWithItsStencilReference)
{
    const Shader* deferred = AddShader({ShaderPassType::ForwardBase, ShaderPassType::Deferred}, true);
    const Shader* forwardOnly = AddShader({ShaderPassType::ForwardBase}, false);
    AddEntry(AddNode(3), deferred, 1);
    AddEntry(AddNode(5, 0), deferred, 2); // lightmapped
    AddEntry(AddNode(3), forwardOnly, 3);
    DeferredGBufferLoop gbuffer(kMemTempAlloc);
    Run(gbuffer);
    // Layers 3 and 5 take bits 3 and 2; the lightmapped object has no 0x40 and, by its lightmap
    // index, draws first.
    const std::vector<std::string> expected = {
        "pass p1", "stencil " + std::to_string(0x80 | 0x04),        "draw 1:0",
        "pass p1", "stencil " + std::to_string(0x80 | 0x40 | 0x08), "draw 0:0"};
    EXPECT_EQ(log, expected);
    // One state object serves both draws, because the reference is given when the state is set and
    // not when it is created.
    ASSERT_EQ(device.created.size(), 1u);
    // 0xCF leaves bits 0x30 of the stencil alone; 0x10 of these is the mark that the deferred
    // lights' pre-pass writes.
    EXPECT_EQ(device.created[0].writeMask, 0xCF);

    dynamic_array<RenderQueueEntry> leftovers(kMemTempAlloc);
    DeferredGBufferAppendLeftovers(gbuffer, leftovers);
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(leftovers[0].nodeIndex, 2u);
}

// The legacy deferred passes draw through the same walk: the passes of the type asked for, with the
// references given (an entry of reference 0 is skipped), or with the stencil left alone.
TEST_F(DeferredGBufferPassTest, GivenPassTypeAndReferencesDrawOnlyThoseEntriesWithThem)
{
    // The deferred sub-shader is what gets the entries past the classification, even though
    // neither case draws the Deferred pass.
    const Shader* shader = AddShader(
        {ShaderPassType::PrePassBase, ShaderPassType::Deferred, ShaderPassType::PrePassFinal}, true);
    // Keys 1 to 3 keep the sorted order the same as the order of adding, so references[i] belongs
    // to node i whichever of the two is used as the index.
    for (uint32_t key = 1; key <= 3; ++key)
        AddEntry(AddNode(0), shader, key);
    const uint8_t references[3] = {0xC1, 0, 0x84};
    struct Case
    {
        ShaderPassType type;
        bool setStencil;
        std::vector<std::string> expected;
    };
    // 0xC1 logs as 193 and 0x84 as 132. The second case sets no stencil, yet node 1 is still
    // skipped for its reference of 0.
    const Case cases[] = {
        {ShaderPassType::PrePassBase,
         true,
         {"pass p0", "stencil " + std::to_string(0xC1), "draw 0:0", "pass p0",
          "stencil " + std::to_string(0x84), "draw 2:0"}},
        {ShaderPassType::PrePassFinal, false, {"pass p2", "draw 0:0", "pass p2", "draw 2:0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        log.clear();
        DeferredGBufferLoop gbuffer(kMemTempAlloc);
        DeferredGBufferPrepare(gbuffer, *context, entries, input);
        DeferredGBufferSync(gbuffer);
        // The loop is given a bare pointer to three references, so it must hold exactly three
        // entries.
        ASSERT_EQ(gbuffer.entries.size(), 3u);
        // The type, the references and the stencil switch are read when the chunk draws, so
        // setting them after the sync still takes effect.
        gbuffer.passType = c.type;
        gbuffer.stencilRefs = references;
        gbuffer.setStencil = c.setStencil;
        // The range from 0 to order.size() covers the whole queue as one chunk, called directly
        // instead of through DeferredGBufferExecuteJobs.
        DeferredGBufferChunk(gbuffer, device, 0, gbuffer.order.size());
        EXPECT_EQ(log, c.expected);
    }
}

// Every pass applies with the loop's keywords (the legacy final pass's HDR keyword), for each
// entry anew: a keyword the loop does not hold is never applied.
int32_t ApplyLoggingKeyword(void*, GfxDevice&, SharedMaterialData&, ShaderScript::Pass& pass,
                            ShaderKeywordSet& keywords)
{
    g_Log->push_back("pass " + std::string(pass.name.c_str()) +
                     (ShaderKeywordSetIsEnabled(keywords, kHDROnKeyword) ? " hdr" : " ldr"));
    return 1;
}

TEST_F(DeferredGBufferPassTest, EveryPassAppliesWithTheLoopsKeywords)
{
    const Shader* shader = AddShader({ShaderPassType::PrePassFinal}, true);
    // The two nodes have separate materials, so the pass is applied twice; the second line shows
    // whether the keyword is still there after the first apply.
    for (uint32_t key = 1; key <= 2; ++key)
        AddEntry(AddNode(0), shader, key);
    input.applyPass = &ApplyLoggingKeyword;
    for (bool hdr : {true, false})
    {
        SCOPED_TRACE(hdr ? "HDR" : "LDR");
        log.clear();
        // A new loop for each round keeps the HDR keyword of the first round from reaching the
        // second.
        DeferredGBufferLoop gbuffer(kMemTempAlloc);
        DeferredGBufferPrepare(gbuffer, *context, entries, input);
        DeferredGBufferSync(gbuffer);
        gbuffer.passType = ShaderPassType::PrePassFinal;
        gbuffer.setStencil = false;
        if (hdr)
            ShaderKeywordSetEnable(gbuffer.keywords, kHDROnKeyword);
        DeferredGBufferChunk(gbuffer, device, 0, gbuffer.order.size());
        const std::string applied = hdr ? "pass p0 hdr" : "pass p0 ldr";
        const std::vector<std::string> expected = {applied, "draw 0:0", applied, "draw 1:0"};
        EXPECT_EQ(log, expected);
    }
}

namespace
{
int32_t ApplyLoggingFadeKeyword(void*, GfxDevice&, SharedMaterialData&, ShaderScript::Pass& pass,
                                ShaderKeywordSet& keywords)
{
    g_Log->push_back("pass " + std::string(pass.name.c_str()) +
                     ((keywords.words[0] & kKeywordLODFadeCrossfadeBit) != 0 ? " LOD_FADE_CROSSFADE" : ""));
    return 1;
}

// Reads the fade from the device's built-in values at the moment of the draw, so a fade set too
// late, or left over from the node before, shows up in the log.
void DrawNodeWithFade(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t)
{
    const Vector4f& v = device.GetBuiltinParamValues().vectors[kPerDrawLODFade];
    char fade[64];
    std::snprintf(fade, sizeof(fade), " fade %.4f %.4f", v.x, v.y);
    g_Log->push_back("draw " + std::to_string(node.rendererInstanceID) + ":" + std::to_string(subMesh) +
                     fade);
}
} // namespace

// The G-buffer pass and the legacy loop's final pass draw a cross-fading node with its fade and the
// "LOD_FADE_CROSSFADE" variant; a node that does not fade, or fades out alone, without it.
TEST_F(DeferredGBufferPassTest, EachNodeDrawsWithItsLODFadeAndTheCrossFadeKeyword)
{
    // The second number is the size of the fade rounded down to sixteenths: 0.3 * 16 = 4.8 gives 4
    // / 16 = 0.25, and 0.6 * 16 = 9.6 gives 9 / 16 = 0.5625. A negative fade is written by its
    // size (-0.2 gives 0.2 and 3 / 16 = 0.1875) but takes no keyword. Fading and plain nodes
    // alternate, so a keyword or fade that stuck from one node to the next would be seen.
    const struct
    {
        float fade;
        bool keyword;
        const char* draw;
    } kNodes[] = {
        {0.3f, true, " fade 0.3000 0.2500"},   {0.3f, true, " fade 0.3000 0.2500"},
        {0.0f, false, " fade 0.0000 0.0000"},  {0.6f, true, " fade 0.6000 0.5625"},
        {-0.2f, false, " fade 0.2000 0.1875"}, {0.0f, false, " fade 0.0000 0.0000"},
    };
    input.applyPass = &ApplyLoggingFadeKeyword;
    for (ShaderPassType type : {ShaderPassType::Deferred, ShaderPassType::PrePassFinal})
    {
        SCOPED_TRACE(int(type));
        entries.clear();
        // Clearing the nodes restarts the indices at 0, so the node numbers in the log match the
        // rows of kNodes in both rounds.
        queue.m_Nodes.clear();
        const Shader* shader = AddShader({type}, true);
        for (size_t n = 0; n < std::size(kNodes); ++n)
        {
            const uint32_t node = AddNode(0);
            queue.m_Nodes[node].lodFade = kNodes[n].fade;
            queue.m_Nodes[node].draw = &DrawNodeWithFade;
            AddEntry(node, shader, uint32_t(n + 1));
        }
        log.clear();
        DeferredGBufferLoop gbuffer(kMemTempAlloc);
        DeferredGBufferPrepare(gbuffer, *context, entries, input);
        DeferredGBufferSync(gbuffer);
        gbuffer.passType = type;
        gbuffer.setStencil = false;
        DeferredGBufferChunk(gbuffer, device, 0, gbuffer.order.size());
        std::vector<std::string> expected;
        for (size_t n = 0; n < std::size(kNodes); ++n)
        {
            expected.push_back(std::string("pass p0") + (kNodes[n].keyword ? " LOD_FADE_CROSSFADE" : ""));
            expected.push_back("draw " + std::to_string(n) + ":0" + kNodes[n].draw);
        }
        EXPECT_EQ(log, expected);
    }
}

TEST_F(DeferredGBufferPassTest, WithoutDeferredSubShadersNothingDrawsAndEverythingIsLeftOver)
{
    const Shader* forwardOnly = AddShader({ShaderPassType::ForwardBase}, false);
    for (int i = 0; i < 3; ++i)
        AddEntry(AddNode(0), forwardOnly, uint32_t(i));
    DeferredGBufferLoop gbuffer(kMemTempAlloc);
    Run(gbuffer);
    // rfind with position 0 matches only at the start of the line, so this forbids draws but lets
    // other lines, such as a stencil call, pass.
    for (const std::string& line : log)
        EXPECT_EQ(line.rfind("draw", 0), std::string::npos) << line;
    dynamic_array<RenderQueueEntry> leftovers(kMemTempAlloc);
    DeferredGBufferAppendLeftovers(gbuffer, leftovers);
    EXPECT_EQ(leftovers.size(), 3u);
}

// Both nodes have the same shader and layer and differ in the lightmap index, so with this shadow
// mask mode it is the index of 2 that sends node 1 to the leftovers.
TEST_F(DeferredGBufferPassTest, LightmappedObjectsGoForwardWhenTheShadowMaskDoesNotFit)
{
    const Shader* deferred = AddShader({ShaderPassType::Deferred}, true);
    AddEntry(AddNode(0), deferred, 1);
    AddEntry(AddNode(0, 2), deferred, 2);
    input.shadowMaskMode = DeferredShadowMaskMode::TooFewTargets;
    DeferredGBufferLoop gbuffer(kMemTempAlloc);
    Run(gbuffer);
    EXPECT_EQ(std::count(log.begin(), log.end(), "draw 0:0"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "draw 1:0"), 0) << "sent to the leftovers";
    dynamic_array<RenderQueueEntry> leftovers(kMemTempAlloc);
    DeferredGBufferAppendLeftovers(gbuffer, leftovers);
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(leftovers[0].nodeIndex, 1u);
}

TEST_F(DeferredGBufferPassTest, SameStateDrawsShareOnePassAndTheQueueIsSortedByMaterial)
{
    const Shader* deferred = AddShader({ShaderPassType::Deferred}, true);
    // Node order 0, 1, 2 with material keys 2, 1, 2: the material order draws node 1 first.
    const uint32_t a = AddNode(0);
    const uint32_t b = AddNode(0);
    const uint32_t c = AddNode(0);
    AddEntry(a, deferred, 2);
    AddEntry(b, deferred, 1);
    AddEntry(c, deferred, 2);
    // Nodes a and c share a material: one pass for both. Layer 0 takes stencil bit 3.
    queue.m_Nodes[c].materialEntry.material = queue.m_Nodes[a].materialEntry.material;
    DeferredGBufferLoop gbuffer(kMemTempAlloc);
    Run(gbuffer);
    // 200 is 0x80 | 0x40 | 0x08. Node 2 follows node 0 with no pass or stencil line between them,
    // as material and reference are the same; node 0 cannot join node 1, whose material differs.
    // Nodes 0 and 2 tie on key 2 and keep the order they were added in.
    const std::vector<std::string> expected = {"pass p0",     "stencil 200", "draw 1:0", "pass p0",
                                               "stencil 200", "draw 0:0",    "draw 2:0"};
    EXPECT_EQ(log, expected);
}

// The same entries are drawn with 1, 2 and 3 jobs. A run makes one ExecuteAsync call, and the
// draws over its chunks must add up to 300, so a split that only drops or only repeats entries at
// a border fails.
TEST_F(DeferredGBufferPassTest, ChunksCoverTheQueueOnceAtEveryJobCount)
{
    const Shader* deferred = AddShader({ShaderPassType::Deferred}, true);
    for (int i = 0; i < 300; ++i)
        AddEntry(AddNode(0), deferred, uint32_t(i));
    for (int jobs : {1, 2, 3})
    {
        log.clear();
        device.chunks.clear();
        device.jobs = jobs;
        DeferredGBufferLoop gbuffer(kMemTempAlloc);
        Run(gbuffer);
        ASSERT_EQ(device.chunks.size(), 1u);
        EXPECT_EQ(device.chunks[0], jobs) << "300 entries fill every job";
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& s) { return s.rfind("draw", 0) == 0; }),
                  300)
            << jobs;
    }
}
} // namespace

namespace
{
// A job system of its own for the scope (none may be running).
struct WorkerScope
{
    // Tying the job system to a scope makes the workers go away even when a test returns early.
    explicit WorkerScope(int workers) { JobSystemCreateWithWorkers(workers); }
    ~WorkerScope() { JobSystemDestroy(); }
};

// The sort and the classification on worker jobs draw exactly what they draw on the calling thread.
TEST_F(DeferredGBufferPassTest, WorkerJobsDrawTheSameOrderAsTheCallingThread)
{
    const Shader* deferred = AddShader({ShaderPassType::Deferred}, true);
    const Shader* forwardOnly = AddShader({ShaderPassType::ForwardBase}, false);
    for (int i = 0; i < 300; ++i)
    {
        // Layers run from 0 to 6, and every fifth node is lightmapped with index i % 3. The keys
        // (i * 37) % 13 go through 0 to 12 out of order and come up about 23 times each, so ties
        // must be settled the same way with and without workers.
        const uint32_t node = AddNode(i % 7, i % 5 == 0 ? uint16_t(i % 3) : uint16_t(0xFFFF));
        AddEntry(node, i % 11 == 0 ? forwardOnly : deferred, uint32_t((i * 37) % 13));
    }
    // Kept the same for all runs, so that only the number of workers differs.
    device.jobs = 2;
    std::vector<std::string> inline_;
    {
        // Runs before any WorkerScope exists and gives the order that the worker runs are compared
        // with.
        DeferredGBufferLoop gbuffer(kMemTempAlloc);
        Run(gbuffer);
        inline_ = log;
    }
    for (int workers : {1, 2})
    {
        log.clear();
        // Declared before the loop so that it is destroyed after it: the loop and the leftovers go
        // while the job system still exists.
        WorkerScope scope(workers);
        DeferredGBufferLoop gbuffer(kMemTempAlloc);
        Run(gbuffer);
        EXPECT_EQ(log, inline_) << workers << " workers";
        dynamic_array<RenderQueueEntry> leftovers(kMemTempAlloc);
        DeferredGBufferAppendLeftovers(gbuffer, leftovers);
        // Entries 0, 11, 22 and so on up to 297 use the forward-only shader: 297 / 11 + 1 = 28.
        EXPECT_EQ(leftovers.size(), 28u) << "every eleventh entry has no deferred sub-shader";
    }
}
} // namespace

namespace
{
// An object lit by the ambient alone draws with the frame's packed ambient harmonics; a
// lightmapped one with none.
TEST_F(DeferredGBufferPassTest, ObjectsDrawWithTheSphericalHarmonicsOfTheirProbeMode)
{
    const Shader* deferred = AddShader({ShaderPassType::Deferred}, true);
    AddEntry(AddNode(0), deferred, 1);
    // A different w for each vector (0.25, 0.5, 0.75 and so on) makes a swapped or shifted vector
    // visible.
    for (size_t v = 0; v < size_t(kSHPackedVectorCount); ++v)
        input.lighting.ambientPacked[v] = Vector4f(0.0f, 0.0f, 0.0f, 0.25f * float(v + 1));
    DeferredGBufferLoop gbuffer(kMemTempAlloc);
    Run(gbuffer);
    // These are the values as they stand after the run; with a single node they can only be that
    // node's.
    const BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    // The harmonics fill consecutive built-in slots, starting at kPerDrawSHAr.
    for (size_t v = 0; v < size_t(kSHPackedVectorCount); ++v)
        EXPECT_EQ(builtins.vectors[size_t(kPerDrawSHAr) + v], input.lighting.ambientPacked[v]) << v;
}
} // namespace
