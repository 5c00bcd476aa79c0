// The motion-vector pass over real shader forms, hand-made render nodes, a recording camera host and a
// null device that records each chunk's draws and the per-draw values: the gates, which objects get
// an item, the target's own depth and camera pass, the chunk layout and the item order.
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// One draw as the device saw it: the node's id and the two per-draw floats in force at that
// moment. The -1 defaults lie outside the 0 and 1 the tests expect, so a value that was not
// applied can't pass for a real one.
struct DrawRecord
{
    int32_t node = -1;
    float forceNoMotion = -1.0f;
    float hasLastPositions = -1.0f;
};
// Points at the running fixture's list, because the node draw callback is a plain function and
// can't reach the fixture. SetUp sets it and TearDown nulls it, so a draw is valid only between
// the two.
std::vector<DrawRecord>* g_Draws = nullptr;
// The values most recently applied to the device. They stay in force until the next property sheet
// is applied, as device state would.
DrawRecord g_Pending;

// Copies the pending values at the time of the draw, so a draw's properties must be applied before
// its node is drawn. The list needs no lock, because the chunks run one after another on a single
// thread.
void DrawNode(GfxDevice&, const RenderNode& node, int32_t, uint32_t)
{
    DrawRecord record = g_Pending;
    record.node = node.rendererInstanceID;
    g_Draws->push_back(record);
}

// Gives -1 when the sheet has no such float, which keeps a missing property distinct from one set
// to 0.
float FloatOf(const ShaderPropertySheet& sheet, const char* name)
{
    const int index = sheet.Find(FastPropertyNameFromString(name), ShaderPropertyKind::Float);
    return index >= 0 ? sheet.GetFloat(index) : -1.0f;
}

// Runs each chunk on the calling thread, counting its draws; keeps the values each draw was given.
class ChunkDevice final : public GfxDeviceNull
{
public:
    // Hands the chunks to the base device one at a time, so the growth of g_Draws around each call
    // is exactly that chunk's draw count. One call with the full count would give just the total.
    void ExecuteAsync(int count, GfxAsyncSetupFunc setup, GfxDeviceAsyncCommand** commands, void* userData,
                      JobFence& dependsOn) override
    {
        // The chunks read the item list that a job may still be sorting. Without this wait the
        // first chunk could draw from a half-sorted list.
        SyncFence(dependsOn);
        for (int i = 0; i < count; ++i)
        {
            const size_t before = g_Draws->size();
            GfxDeviceNull::ExecuteAsync(1, setup, commands + i, userData, dependsOn);
            chunkDraws.push_back(g_Draws->size() - before);
        }
    }
    void ApplyShaderPropertiesCopied(const ShaderPropertySheet& properties) override
    {
        // Both fields are overwritten on each call, so a sheet lacking one of the properties
        // resets that field to -1 instead of leaving the previous draw's value.
        g_Pending.forceNoMotion = FloatOf(properties, "_ForceNoMotion");
        g_Pending.hasLastPositions = FloatOf(properties, "_HasLastPositionData");
        GfxDeviceNull::ApplyShaderPropertiesCopied(properties);
    }
    // Grows over successive passes on the same device. A test that compares the whole list has to
    // render once.
    std::vector<size_t> chunkDraws;
};

class RecordingHost final : public MotionVectorHost
{
public:
    // Returning true lets the pass go on to the camera motion and the items; the argument is kept
    // as text so it can be compared in sequence with the other calls.
    bool BindMotionVectorTarget(bool ownDepth) override
    {
        calls.push_back(ownDepth ? "target own depth" : "target shared depth");
        return true;
    }
    void DrawCameraMotion(SharedMaterialData&, int32_t passIndex, GlobalShaderPassState&) override
    {
        calls.push_back("camera pass " + std::to_string(passIndex));
    }
    void RestoreCameraTarget() override { calls.push_back("restore"); }
    void PublishMotionVectorTexture(GlobalShaderPassState&) override { calls.push_back("publish"); }
    void StorePreviousViewProjections(const Matrix4x4f[2], bool) override { calls.push_back("store"); }
    // One list for all the callbacks, so comparing it checks their order as well as their
    // presence. It is not cleared between passes.
    std::vector<std::string> calls;
};

class MotionVectorTest : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
        g_Draws = &draws;
        // The context is reference counted and starts with the one reference that TearDown
        // releases. A test can therefore check for a count of 1 to see that the pass kept none.
        context = NEW_WITH_LABEL(RenderLoopContext, kMemTempJobAlloc)(kMemTempJobAlloc);
        context->nodes = &nodes;
        // Opens the depth-texture gate for the tests that are about something else.
        frame.depthTextureMode = kMotionVectorDepthBit | kMotionVectorMotionBit;
        // Passes 0 to 2 are camera passes and pass 3 carries the motion-vector tag. The indices
        // matter: the camera draw is expected to use pass 1 or 2, and the per-object fallback pass
        // 3.
        builtin =
            AddMaterial(AddShader("Hidden/Test-MotionVectors", {"CAMERA", "CAMERA", "CAMERA", "OBJECT"}, 3));
    }
    void TearDown() override
    {
        nodes.m_Nodes.clear();
        context->Release();
        g_Draws = nullptr;
        ShaderTest::TearDown();
        ShaderCleanupBuiltins();
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }

    // A shader of one sub-shader with these passes; the pass at motionPass (if any) is a
    // motion-vector pass.
    Shader* AddShader(const char* name, const std::vector<const char*>& passes, int motionPass)
    {
        Shader* shader = MakeShader(name);
        shader->GetParsedForm()->m_Name = name;
        SerializedSubShader subShader;
        for (size_t i = 0; i < passes.size(); ++i)
        {
            SerializedPass pass = MakeVertexFragmentPass();
            pass.m_Name = passes[i];
            pass.m_State.m_Name = passes[i];
            // A motionPass of -1 matches no index, which leaves all the passes untagged;
            // PlainShader relies on this.
            if (int(i) == motionPass)
                pass.m_Tags.tags.emplace(core::string("LIGHTMODE"), core::string("MotionVectors"));
            subShader.m_Passes.push_back(pass);
        }
        shader->GetParsedForm()->m_SubShaders.push_back(subShader);
        // The sub-shader is in the parsed form before the shader is woken, since the pass lookups
        // that follow work on the woken shader.
        shader->AwakeFromLoad(kAwakeFromCode);
        return shader;
    }
    SharedMaterialData* AddMaterial(Shader* shader)
    {
        // The materials are held by unique_ptr so that the raw pointers given to nodes and tests
        // stay valid when the vector grows.
        auto& material = materials.emplace_back(std::make_unique<SharedMaterialData>());
        material->SetShader(shader);
        return material.get();
    }
    Shader* PlainShader() { return AddShader("Test/Plain", {"FORWARD"}, -1); }

    // A node drawn by material with this motion mode; moved shifts its placement since last frame.
    uint32_t AddNode(SharedMaterialData* material, MotionVectorMode mode, bool moved,
                     bool lastPositions = false)
    {
        RenderNode& node = *nodes.m_Nodes.emplace_back();
        // The id is the node's index, so a DrawRecord can be compared directly with the value
        // AddNode returns.
        node.rendererInstanceID = int32_t(nodes.m_Nodes.size() - 1);
        node.draw = &DrawNode;
        node.materialCount = 1;
        node.materialEntry.material = material;
        // Packs three things into one word: the renderer kind, the motion mode shifted to its own
        // bits, and the skinned flag that marks a node as having last frame's positions.
        node.rendererFlags = uint32_t(kRendererKindMesh) |
                             (uint32_t(mode) << kRendererFlagsMotionVectorsShift) |
                             (lastPositions ? kRendererFlagsSkinnedNode : 0u);
        // Element 12 is the x translation. Just the current matrix changes, so it differs from the
        // previous one by half a unit.
        if (moved)
            node.worldMatrix.m_Data[12] = 0.5f;
        RenderQueueEntry entry;
        entry.shader = static_cast<const Shader*>(material->shader);
        entry.nodeIndex = uint32_t(nodes.m_Nodes.size() - 1);
        // The same for all entries, so that sortingValue is what tells them apart in the sort.
        entry.renderQueue = 2000;
        entry.sortingValue = entry.nodeIndex; // keeps the queue's order through the sort
        context->opaqueQueue.push_back(entry);
        return entry.nodeIndex;
    }

    // Host, device and pass state are shared by repeated calls in one test, so a test that renders
    // more than once clears the recorded lists it compares.
    bool Render() { return RenderMotionVectors(*context, frame, builtin, passState, host, device); }

    ChunkDevice device;
    RenderNodeQueue nodes{kMemTempJobAlloc};
    RenderLoopContext* context = nullptr;
    MotionVectorFrame frame;
    GlobalShaderPassState passState;
    RecordingHost host;
    SharedMaterialData* builtin = nullptr;
    std::vector<DrawRecord> draws;
    std::vector<std::unique_ptr<SharedMaterialData>> materials;
};
} // namespace

TEST(MotionVectorChunks, AtLeast128ItemsAChunkOnePerWorker)
{
    struct Case
    {
        size_t items;
        int32_t workers;
        std::vector<size_t> sizes;
    };
    // The sizes fit a chunk length of the larger of 128 and items / workers + 1. For 1000 items on
    // 4 workers that is 251, so three chunks of 251 and a last one of 247. For 256 items on 4
    // workers 65 is raised to 128, which gives two chunks. Zero workers behaves like one, and zero
    // items gives no chunk.
    const Case cases[] = {
        {300, 2, {151, 149}}, {300, 1, {300}},      {300, 0, {300}},
        {100, 4, {100}},      {256, 4, {128, 128}}, {1000, 4, {251, 251, 251, 247}},
        {0, 2, {}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<MotionVectorChunk> chunks(kMemTempAlloc);
        LayoutMotionVectorChunks(c.items, c.workers, chunks);
        ASSERT_EQ(chunks.size(), c.sizes.size()) << c.items << " items, " << c.workers << " workers";
        size_t next = 0;
        for (size_t i = 0; i < chunks.size(); ++i)
        {
            // Each chunk must start where the one before ended. Together with the final sum this
            // proves that no item is skipped or drawn twice.
            EXPECT_EQ(chunks[i].first, next);
            EXPECT_EQ(chunks[i].count, c.sizes[i]) << c.items << " items, chunk " << i;
            next += chunks[i].count;
        }
        EXPECT_EQ(next, c.items);
    }
}

TEST(MotionVectorOrder, TheFirstDifferingKeyDecides)
{
    RenderQueueEntry entries[2];
    MotionVectorItem a, b;
    a.entryIndex = 0;
    b.entryIndex = 1;
    // The comparer reads the entries through the array it was given, so rewriting them below
    // changes its answers without building it again.
    const MotionVectorLess less{entries};
    struct Case
    {
        const char* key;
        void (*make)(RenderQueueEntry& first, RenderQueueEntry& second); // makes first go first
    };
    // The distance takes part twice. 1 and 1e20 differ in their exponent bits, so the coarse
    // comparison puts the nearer first. 1.5 and 1.25 share sign and exponent, so the coarse parts
    // tie and the later, descending comparison puts 1.5 first.
    const Case cases[] = {
        {"sorting value ascending",
         [](RenderQueueEntry& x, RenderQueueEntry& y) { x.sortingValue = 1, y.sortingValue = 2; }},
        {"render queue ascending",
         [](RenderQueueEntry& x, RenderQueueEntry& y) { x.renderQueue = 1000, y.renderQueue = 2000; }},
        {"distance's top bits ascending",
         [](RenderQueueEntry& x, RenderQueueEntry& y) { x.sortDistance = 1.0f, y.sortDistance = 1e20f; }},
        {"instancing key descending",
         [](RenderQueueEntry& x, RenderQueueEntry& y) { x.instancingKey = 9, y.instancingKey = 3; }},
        {"distance descending",
         [](RenderQueueEntry& x, RenderQueueEntry& y) { x.sortDistance = 1.5f, y.sortDistance = 1.25f; }},
    };
    for (const Case& c : cases)
    {
        // Resetting both entries leaves the one key set by the case as their only difference.
        entries[0] = entries[1] = RenderQueueEntry();
        c.make(entries[0], entries[1]);
        EXPECT_TRUE(less(a, b)) << c.key;
        // The reverse must be false too: a sort needs a strict order, and a comparer that is true
        // both ways breaks it.
        EXPECT_FALSE(less(b, a)) << c.key;
    }
    // With equal entries the index breaks the tie, so two different items never compare as equal
    // and the sorted order is fully determined.
    entries[0] = entries[1] = RenderQueueEntry();
    EXPECT_TRUE(less(a, b)) << "entry index ascending";
    EXPECT_FALSE(less(b, a));
}

TEST_F(MotionVectorTest, BothDepthTextureBitsAreNeeded)
{
    AddNode(AddMaterial(PlainShader()), MotionVectorMode::kPerObject, true);
    // No bits, then each bit alone: all three must be refused.
    for (uint32_t mode : {0u, kMotionVectorDepthBit, kMotionVectorMotionBit})
    {
        frame.depthTextureMode = mode;
        EXPECT_FALSE(Render()) << mode;
    }
    // The gate comes before any work on the host, so a refused pass leaves the camera target and
    // the stored matrices untouched.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(draws.empty());
    frame.depthTextureMode = kMotionVectorDepthBit | kMotionVectorMotionBit;
    // The same node draws once both bits are set, which shows that the mode alone held it back
    // before.
    EXPECT_TRUE(Render());
    EXPECT_EQ(draws.size(), 1u);
}

TEST_F(MotionVectorTest, ATwoPassBuiltinShaderDrawsNothing)
{
    // The second pass does carry the motion-vector tag, yet the shader is refused: it has too few
    // passes for the camera pass indices 1 and 2.
    builtin = AddMaterial(AddShader("Hidden/Test-TwoPasses", {"CAMERA", "OBJECT"}, 1));
    AddNode(AddMaterial(PlainShader()), MotionVectorMode::kPerObject, true);
    EXPECT_FALSE(Render());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(draws.empty());
}

TEST_F(MotionVectorTest, OnlyObjectsWithMotionOfTheirOwnGetItems)
{
    SharedMaterialData* plain = AddMaterial(PlainShader());
    SharedMaterialData* own = AddMaterial(AddShader("Test/OwnMotion", {"FORWARD", "MOTION"}, 1));
    AddNode(plain, MotionVectorMode::kCameraOnly, true); // 0: camera only
    AddNode(plain, MotionVectorMode::kPerObject, false); // 1: unmoved
    // Has not moved, but still gets an item, because the draw has to write zero motion; it is
    // drawn with _ForceNoMotion at 1.
    const uint32_t forced = AddNode(plain, MotionVectorMode::kForceNoMotion, false);
    const uint32_t moved = AddNode(plain, MotionVectorMode::kPerObject, true);
    // Its placement is unchanged too. Having last frame's positions is enough, since a skinned
    // mesh can deform in place.
    const uint32_t skinned = AddNode(plain, MotionVectorMode::kPerObject, false, true);
    // Neither moved nor skinned: the motion-vector pass in its own shader is what earns it an
    // item.
    const uint32_t ownPass = AddNode(own, MotionVectorMode::kPerObject, false);
    ASSERT_TRUE(Render());
    ASSERT_EQ(draws.size(), 4u);
    const struct
    {
        uint32_t node;
        float forceNoMotion;
        float hasLastPositions;
    } expected[] = {{forced, 1.0f, 0.0f}, {moved, 0.0f, 0.0f}, {skinned, 0.0f, 1.0f}, {ownPass, 0.0f, 0.0f}};
    // Sorting values equal node indices, so the draws arrive in the order the nodes were added and
    // can be compared by position: nodes 2, 3, 4, 5.
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(draws[i].node, int32_t(expected[i].node)) << i;
        EXPECT_EQ(draws[i].forceNoMotion, expected[i].forceNoMotion) << i;
        EXPECT_EQ(draws[i].hasLastPositions, expected[i].hasLastPositions) << i;
    }
}

TEST_F(MotionVectorTest, ItemsDrawWithTheirOwnPassOrTheBuiltinOne)
{
    SharedMaterialData* own = AddMaterial(AddShader("Test/OwnMotion", {"FORWARD", "MOTION"}, 1));
    AddNode(own, MotionVectorMode::kPerObject, false);
    AddNode(AddMaterial(PlainShader()), MotionVectorMode::kPerObject, true);
    // Built by hand so that the items can be read after collecting and before any sorting or
    // drawing. The loop takes its own reference on the builtin material.
    MotionVectorRenderLoop* loop =
        NEW_WITH_LABEL(MotionVectorRenderLoop, kMemTempJobAlloc)(kMemTempJobAlloc, *context, builtin);
    int32_t builtinPassIndex = -1;
    ShaderScript::Pass* builtinPass =
        FindMotionVectorPass(static_cast<const Shader*>(builtin->shader), builtinPassIndex);
    ASSERT_NE(builtinPass, nullptr);
    EXPECT_EQ(builtinPassIndex, 3);
    CollectMotionVectorItems(*loop, nodes, MotionVectorItem(), static_cast<const Shader*>(builtin->shader),
                             builtinPass, builtinPassIndex);
    ASSERT_EQ(loop->items.size(), 2u);
    EXPECT_EQ(loop->items[0].material, own);
    // Index 1 is the tagged pass of the object's own shader, FORWARD being 0. The plain shader has
    // no such pass, so the next item falls back to the builtin material and pass.
    EXPECT_EQ(loop->items[0].passIndex, 1);
    EXPECT_EQ(loop->items[1].material, builtin);
    EXPECT_EQ(loop->items[1].pass, builtinPass);
    // One reference from creation plus the loop's. The loop must not be used after the release
    // below, which gives its reference back.
    EXPECT_EQ(builtin->refCount.load(), 2); // the loop's own reference
    loop->Release();
    EXPECT_EQ(builtin->refCount.load(), 1);
}

TEST_F(MotionVectorTest, AnAntiAliasedOrMissingTargetTakesItsOwnDepthAndPass2)
{
    struct Case
    {
        bool hasTarget;
        int32_t samples;
        const char* target;
        const char* pass;
    };
    // The first row has one sample and still takes its own depth, so a missing target is enough by
    // itself; the second shows the same for 4 samples on an existing target.
    const Case cases[] = {
        {false, 1, "target own depth", "camera pass 2"},
        {true, 4, "target own depth", "camera pass 2"},
        {true, 1, "target shared depth", "camera pass 1"},
    };
    for (const Case& c : cases)
    {
        host.calls.clear();
        frame.hasTargetTexture = c.hasTarget;
        frame.targetAntiAliasing = c.samples;
        // No node was added: the camera motion is drawn, published and stored even when there are
        // no items.
        ASSERT_TRUE(Render());
        const std::vector<std::string> expected = {c.target, c.pass, "restore", "publish", "store"};
        EXPECT_EQ(host.calls, expected) << c.hasTarget << " " << c.samples;
    }
}

TEST_F(MotionVectorTest, ThreeHundredItemsOnTwoWorkersRunInChunksOf151And149)
{
    SharedMaterialData* plain = AddMaterial(PlainShader());
    for (int i = 0; i < 300; ++i)
        AddNode(plain, MotionVectorMode::kPerObject, true);
    // 300 / 2 + 1 gives chunks of 151, leaving 149 for the second.
    frame.workerCount = 2;
    ASSERT_TRUE(Render());
    EXPECT_EQ(device.chunkDraws, (std::vector<size_t>{151, 149}));
    ASSERT_EQ(draws.size(), 300u);
    // The device runs the chunks in turn, so the draws of both form one sequence, and a gap or
    // overlap at item 151 would show here.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(draws[size_t(i)].node, i);
    // Every chunk's context reference was dropped again.
    EXPECT_EQ(context->GetRefCount(), 1);
}

// The items are sorted on a worker while the chunks wait for the sort: with a job queue the draws
// come in the sorted order on every run, as they do when the sort runs on the calling thread.
TEST_F(MotionVectorTest, ChunksDrawTheItemsInSortedOrderAfterAWorkerSortedThem)
{
    SharedMaterialData* plain = AddMaterial(PlainShader());
    const int count = 300;
    for (int i = 0; i < count; ++i)
        AddNode(plain, MotionVectorMode::kPerObject, true);
    // The queue holds the nodes in reverse sort order.
    for (int i = 0; i < count; ++i)
        context->opaqueQueue[size_t(i)].sortingValue = uint32_t(count - i);
    frame.workerCount = 2;
    // A queue that already exists is used and left running; the test stops and destroys only one
    // it created itself.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        JobSystemCreateWithWorkers(2);
    // A missing wait for the sort would fail just on some timings, so the pass is repeated.
    for (int run = 0; run < 4; ++run)
    {
        // The list grows with each pass, so without this the second run would hold 600 draws.
        draws.clear();
        ASSERT_TRUE(Render()) << "run " << run;
        ASSERT_EQ(draws.size(), size_t(count)) << "run " << run;
        // Node i has sorting value 300 - i, so node 299 has the smallest, 1, and must be drawn
        // first, with node 0 last.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(draws[size_t(i)].node, count - 1 - i) << "run " << run << ", draw " << i;
    }
    if (ownQueue)
    {
        JobSystemStop();
        JobSystemDestroy();
    }
}
