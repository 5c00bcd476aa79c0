// The depth and replacement passes over real shader forms, hand-made render nodes and a null device
// that asks for four jobs: which pairs enter (queues, shadow-caster passes, tag matching), the packed
// keys and their orders, the chunks, the keywords a chunk draws with, the LOD-fade flushes and the
// driver's step that adds a late queue to both depth textures.
#include "Runtime/Camera/RenderLoops/DepthPass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderQueueIntoDepthTextures.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// The draw functions are plain function pointers with no room for user data, so they reach the log
// of the running test through this pointer. The fixture sets it in SetUp and clears it in
// TearDown. The device and the host below share the log, so the order between their calls and the
// draws can be checked.
std::vector<std::string>* g_Draws = nullptr;

void DrawNode(GfxDevice&, const RenderNode& node, int32_t subMesh, uint32_t)
{
    // The instance ID is the node's index in the queue, so the text names the node and the
    // sub-mesh.
    g_Draws->push_back("draw " + std::to_string(node.rendererInstanceID) + ":" + std::to_string(subMesh));
}

void DrawRun(GfxDevice&, const RenderNode*, const RenderNodeRunItem*, size_t count, uint32_t,
             const RenderNodeRunOptions&)
{
    // A run logs one line however many items it draws, so the length of the log counts calls and
    // not objects.
    g_Draws->push_back("run " + std::to_string(count));
}

// Asks for `jobs` jobs; records the draws each chunk made.
class JobsDevice final : public GfxDeviceNull
{
public:
    int GetAsyncCommandParallelism(int) override { return jobs; }
    // Runs the chunks one after another to learn how many draws each made. The fence comes first
    // because the entries may still be being sorted by a job, and the chunks read them.
    void ExecuteAsync(int count, GfxAsyncSetupFunc setup, GfxDeviceAsyncCommand** commands, void* userData,
                      JobFence& dependsOn) override
    {
        SyncFence(dependsOn);
        executions.push_back(count);
        for (int i = 0; i < count; ++i)
        {
            const size_t before = g_Draws->size();
            // A count of 1 and the advanced command pointer make the base class handle just chunk
            // i, so the growth of the log around the call belongs to that chunk.
            GfxDeviceNull::ExecuteAsync(1, setup, commands + i, userData, dependsOn);
            chunkDraws.push_back(g_Draws->size() - before);
        }
    }
    int jobs = 4;
    std::vector<int> executions;
    std::vector<size_t> chunkDraws;
};

class DepthPassTest : public ShaderTest
{
protected:
    // The tag registry must exist before a shader with tags is made, and the device before a pass
    // runs. The scene starts with one reference, held by the test, which is why tests later expect
    // a count of 1.
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
        g_Draws = &draws;
        scene = NEW_WITH_LABEL(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
        frame.device = &device;
    }
    // The order matters: the nodes go before the scene is released, and the device and the tag
    // registry stay in place until the base class has torn down its shaders.
    void TearDown() override
    {
        // The materials are the test's own: the queue holds no references to release.
        scene->m_NodeQueue.m_Nodes.clear();
        scene->Release();
        g_Draws = nullptr;
        ShaderTest::TearDown();
        ShaderCleanupBuiltins();
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }

    // A pass with caster set gets the light mode tag that the depth pass looks for; the others are
    // plain colour passes.
    struct PassSpec
    {
        const char* name;
        bool caster;
    };
    // A shader of one sub-shader per entry of `subShaders`: its tags (key, value pairs) and passes.
    Shader* AddShader(const char* name,
                      const std::vector<std::vector<std::pair<const char*, const char*>>>& tags,
                      const std::vector<std::vector<PassSpec>>& subShaders)
    {
        Shader* shader = MakeShader(name);
        shader->GetParsedForm()->m_Name = name;
        for (size_t s = 0; s < subShaders.size(); ++s)
        {
            SerializedSubShader subShader;
            // The tag list may be shorter than the list of sub-shaders. A sub-shader past its end
            // has no tags, which is how the untagged shaders are made.
            if (s < tags.size())
                for (const auto& [key, value] : tags[s])
                    subShader.m_Tags.tags[key] = value;
            for (const PassSpec& spec : subShaders[s])
            {
                SerializedPass pass = MakeVertexFragmentPass();
                pass.m_Name = spec.name;
                pass.m_State.m_Name = spec.name;
                if (spec.caster)
                    pass.m_Tags.tags.emplace(core::string("LIGHTMODE"), core::string("ShadowCaster"));
                subShader.m_Passes.push_back(pass);
            }
            shader->GetParsedForm()->m_SubShaders.push_back(subShader);
        }
        // The parsed form is complete, with name, tags and passes, before the shader wakes from
        // it.
        shader->AwakeFromLoad(kAwakeFromCode);
        return shader;
    }
    // An opaque shader with a colour pass and a shadow-caster pass.
    Shader* CasterShader(const char* name = "Test/Caster", const char* renderType = "Opaque")
    {
        // The caster is the second pass, so finding it takes a search by tag and not just the
        // first pass.
        return AddShader(name, {{{"RenderType", renderType}}}, {{{"COLOR", false}, {"CASTER", true}}});
    }

    // Each material is held by its own pointer, so the address returned stays good while the
    // vector grows. The fixture keeps ownership, and nodes only point at it.
    SharedMaterialData* AddMaterial(Shader* shader)
    {
        auto& material = materials.emplace_back(std::make_unique<SharedMaterialData>());
        material->SetShader(shader);
        return material.get();
    }

    // A node of one material (custom queue `queue`, -1 for the shader's) in front of the camera.
    uint32_t AddNode(SharedMaterialData* material, int32_t queue = -1, float z = 5.0f)
    {
        RenderNode& node = *scene->m_NodeQueue.m_Nodes.emplace_back();
        // The ID equals the node's position, which lets a test map a logged draw back to the node
        // that made it.
        node.rendererInstanceID = int32_t(scene->m_NodeQueue.m_Nodes.size() - 1);
        node.draw = &DrawNode;
        // With the identity camera this z is the camera-space depth that goes into the sorting
        // key.
        node.worldAABB.m_Center = Vector3f(0.0f, 0.0f, z);
        node.materialCount = 1;
        // The material is set both in the node's own entry and in the separate material data
        // below, which also carries the custom queue. The two must agree.
        node.materialEntry.material = material;
        auto& data = materialData.emplace_back(std::make_unique<RenderNodeMaterialData>());
        data->material = material;
        data->renderQueue = queue;
        node.materialData = data.get();
        // An index is returned because the node list keeps growing; Node turns it back into a
        // reference when one is needed.
        return uint32_t(scene->m_NodeQueue.m_Nodes.size() - 1);
    }
    RenderNode& Node(uint32_t index) { return scene->m_NodeQueue.m_Nodes[index]; }

    // Creates and fills a pass but neither sorts nor draws it, so the entries can be inspected as
    // the fill left them.
    size_t FillDepth(const ReplacementShader& replacement = ReplacementShader())
    {
        DepthPass* pass = CreateDepthPass(*scene, frame, false);
        FillDepthPassFromScene(*pass, replacement);
        // The entries are copied out first, since they belong to the pass and are gone once it is
        // released.
        depthEntries.assign(pass->entries.begin(), pass->entries.end());
        pass->Release();
        return depthEntries.size();
    }
    // The counterpart for the replacement pass; both fills write to separate vectors, so a test
    // can compare them side by side.
    size_t FillReplacement(const ReplacementShader& replacement)
    {
        ReplacementPass* pass = CreateReplacementPass(*scene, frame);
        FillReplacementPassFromScene(*pass, replacement);
        replacementEntries.assign(pass->entries.begin(), pass->entries.end());
        pass->Release();
        return replacementEntries.size();
    }

    // The device and the log are members of the fixture, so TearDown has to drop the global
    // pointers to them before they are destroyed.
    JobsDevice device;
    SharedRendererScene* scene = nullptr;
    DepthPassFrame frame;
    GlobalShaderPassState passState;
    std::vector<std::string> draws;
    // The nodes point into these two vectors. Clearing the node list between cases leaves the old
    // materials alive until the fixture ends, which is harmless to the next case.
    std::vector<std::unique_ptr<SharedMaterialData>> materials;
    std::vector<std::unique_ptr<RenderNodeMaterialData>> materialData;
    std::vector<DepthPassEntry> depthEntries;
    std::vector<ReplacementPassEntry> replacementEntries;
};

// Copies the bytes because reading a float through an integer pointer is undefined. The keys keep
// the top ten bits: the sign, the exponent and one bit of the mantissa. For 5.0 that is 0x40A00000
// shifted right by 22, or 0x102, so the depths from 4 up to 6 share one bucket.
uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}
} // namespace

TEST(DepthPassConstants, TheShadowBiasSlotIsTheBuiltInOfThatName)
{
    // The keyword test further down reads and writes the bias by this slot, while a shader finds
    // it by name, so the two have to match.
    EXPECT_STREQ(GetBuiltinVectorParamName(kBuiltinVectorLightShadowBias), "durez_LightShadowBias");
}

// The number of chunks is the entries divided by 256, rounded down, plus one, limited by the jobs
// the device offers and never below one. So 255 entries make one chunk and 256 already make two.
TEST(DepthPassChunks, AtMostOneChunkPer256EntriesAndTheLastTakesTheRest)
{
    struct Case
    {
        size_t entries;
        int deviceJobs;
        std::vector<size_t> sizes;
    };
    // Each chunk gets the rounded-down share and the last also takes the remainder: 601 entries in
    // three chunks are 200, 200 and 201. For 1000 entries the formula gives four, and a device
    // with two jobs cuts that to two.
    const Case cases[] = {
        {600, 4, {200, 200, 200}},
        {601, 4, {200, 200, 201}},
        {255, 4, {255}},
        {256, 4, {128, 128}},
        {1000, 4, {250, 250, 250, 250}},
        {1000, 2, {500, 500}},
        {600, 1, {600}},
        {600, 0, {600}}, // a device without jobs still runs one chunk
        {0, 4, {0}},
    };
    for (const Case& c : cases)
    {
        const int count = PassChunkCount(c.entries, c.deviceJobs);
        // Must hold before the loop, which indexes the expected sizes by chunk.
        ASSERT_EQ(size_t(count), c.sizes.size()) << c.entries << " entries, " << c.deviceJobs << " jobs";
        size_t next = 0;
        for (int i = 0; i < count; ++i)
        {
            const PassChunk chunk = PassChunkAt(c.entries, count, i);
            // Each chunk starts where the one before it ended, so no entry is skipped or drawn by
            // two chunks.
            EXPECT_EQ(chunk.first, next) << c.entries << " entries, chunk " << i;
            EXPECT_EQ(chunk.count, c.sizes[size_t(i)]) << c.entries << " entries, chunk " << i;
            next += chunk.count;
        }
        EXPECT_EQ(next, c.entries);
    }
}

// Depth entries compare by depth key, then material key, then material index. Replacement entries
// put the sorting value in front and end with the batch order, where the larger value comes first.
TEST(DepthPassOrders, TheFirstDifferingKeyDecides)
{
    DepthPassEntry a, b;
    struct DepthCase
    {
        uint32_t shaderDepthKey[2];
        uint32_t materialKey[2];
        uint32_t materialIndex[2];
        bool aFirst;
        bool bFirst;
    };
    // The second row is the one that would fail with signed keys: 0x80000000 would then be
    // negative and sort before 1.
    const DepthCase depthCases[] = {
        {{1, 2}, {9, 0}, {9, 0}, true, false}, // depth key first, unsigned
        {{0x80000000u, 1}, {0, 0}, {0, 0}, false, true},
        {{5, 5}, {1, 2}, {9, 0}, true, false},  // then the material key
        {{5, 5}, {2, 2}, {0, 1}, true, false},  // then the material index
        {{5, 5}, {2, 2}, {1, 1}, false, false}, // equal
    };
    for (const DepthCase& c : depthCases)
    {
        a.shaderDepthKey = c.shaderDepthKey[0];
        b.shaderDepthKey = c.shaderDepthKey[1];
        a.materialKey = c.materialKey[0];
        b.materialKey = c.materialKey[1];
        a.materialIndex = c.materialIndex[0];
        b.materialIndex = c.materialIndex[1];
        EXPECT_EQ(DepthPassEntryLess()(a, b), c.aFirst);
        // Asked both ways, so the row with equal keys must give false twice. The sort needs that,
        // as an entry may not precede its equal.
        EXPECT_EQ(DepthPassEntryLess()(b, a), c.bFirst);
    }
    ReplacementPassEntry r, s;
    struct ReplacementCase
    {
        uint32_t sortingValue[2];
        uint32_t shaderDepthKey[2];
        uint32_t materialKey[2];
        uint16_t batchOrder[2];
        bool rFirst;
    };
    const ReplacementCase replacementCases[] = {
        {{1, 2}, {9, 0}, {9, 0}, {0, 9}, true}, // the sorting value first
        {{2, 2}, {1, 2}, {9, 0}, {0, 9}, true}, // then the depth key
        {{2, 2}, {2, 2}, {1, 2}, {0, 9}, true}, // then the material key
        {{2, 2}, {2, 2}, {2, 2}, {9, 1}, true}, // then the batch order, larger first
        {{2, 2}, {2, 2}, {2, 2}, {1, 9}, false},
    };
    for (const ReplacementCase& c : replacementCases)
    {
        r.sortingValue = c.sortingValue[0];
        s.sortingValue = c.sortingValue[1];
        r.shaderDepthKey = c.shaderDepthKey[0];
        s.shaderDepthKey = c.shaderDepthKey[1];
        r.materialKey = c.materialKey[0];
        s.materialKey = c.materialKey[1];
        // The batch order is the last key tried. With the others equal, 9 comes before 1.
        r.batchOrder = c.batchOrder[0];
        s.batchOrder = c.batchOrder[1];
        EXPECT_EQ(ReplacementPassEntryLess()(r, s), c.rFirst);
    }
}

// Queue 2500 is the last the depth pass takes; a transparent shader's own queue keeps it out, and so
// does a shader without a shadow-caster pass.
TEST_F(DepthPassTest, OpaqueQueuesWithAShadowCasterPassEnter)
{
    Shader* caster = CasterShader();
    // It has a caster pass like the first shader, so only its queue can keep it out. The row that
    // puts it at queue 2000 shows that a material's custom queue takes the place of the shader's
    // own.
    Shader* transparent =
        AddShader("Test/Transparent", {{{"RenderType", "Transparent"}, {"Queue", "Transparent"}}},
                  {{{"COLOR", false}, {"CASTER", true}}});
    Shader* noCaster = AddShader("Test/NoCaster", {{{"RenderType", "Opaque"}}}, {{{"COLOR", false}}});
    struct Case
    {
        const char* what;
        Shader* shader;
        int32_t customQueue;
        bool enters;
    };
    const Case cases[] = {
        {"shader's own opaque queue", caster, -1, true},
        {"custom queue 2500", caster, 2500, true},
        {"custom queue 2501", caster, 2501, false},
        {"transparent shader's queue", transparent, -1, false},
        {"transparent shader at custom queue 2000", transparent, 2000, true},
        {"no shadow-caster pass", noCaster, -1, false},
    };
    for (const Case& c : cases)
    {
        // Each case starts from an empty node list, so the count of entries answers for one node.
        scene->m_NodeQueue.m_Nodes.clear();
        AddNode(AddMaterial(c.shader), c.customQueue);
        EXPECT_EQ(FillDepth(), c.enters ? 1u : 0u) << c.what;
        // The second condition keeps a failed count above from turning into an access to an empty
        // vector.
        if (c.enters && !depthEntries.empty())
        {
            EXPECT_EQ(depthEntries[0].shader, c.shader) << c.what;
            EXPECT_EQ(depthEntries[0].subShaderIndex, 0u) << c.what;
        }
    }
}

// The material key holds, from the top, the sort ID without its lowest bit, the first sub-mesh in
// 8 bits and the low 16 bits of the mesh ID. The depth key holds 14 mesh bits above 10 depth bits.
TEST_F(DepthPassTest, KeysPackTheBatchingValues)
{
    Shader* caster = CasterShader();
    struct Case
    {
        uint16_t sortID;
        uint16_t firstSubMesh;
        uint16_t subMeshCount;
        uint32_t meshID;
        float z;
        uint32_t materialKey;
        uint32_t meshBits; // bits 10-23 of the depth key
    };
    // In the first row 0x1FE becomes 0xFF, and the material key is 0xFF032345. Its sub-mesh count
    // is 0, so the node is not in a static batch and its mesh bits are all ones, giving a depth
    // key of 0x00FFFD02. With a count of 2 the mesh ID's low 14 bits, 0x2345, are used and the key
    // is 0x008D1502.
    const Case cases[] = {
        {0x1FE, 3, 0, 0x12345, 5.0f, (0xFFu << 24) | (3u << 16) | 0x2345u, 0x3FFFu << 10},
        {0x1FE, 3, 2, 0x12345, 5.0f, (0xFFu << 24) | (3u << 16) | 0x2345u, (0x12345u & 0x3FFFu) << 10},
        {0x002, 0x1FF, 4, 0xFFFF, 1.0f, (0x01u << 24) | (0xFFu << 16) | 0xFFFFu, 0x3FFFu << 10},
        {0x001, 0, 1, 0x4001, 9.0f, 0x4001u, 0x0001u << 10},
    };
    for (const Case& c : cases)
    {
        scene->m_NodeQueue.m_Nodes.clear();
        // A new material for each case, since the sort ID is stored on the material.
        SharedMaterialData* material = AddMaterial(caster);
        material->sortID = c.sortID;
        RenderNode& node = Node(AddNode(material, -1, c.z));
        node.staticBatchFirstSubMesh = c.firstSubMesh;
        node.staticBatchSubMeshCount = c.subMeshCount;
        node.geometryID = c.meshID;
        ASSERT_EQ(FillDepth(), 1u);
        EXPECT_EQ(depthEntries[0].materialKey, c.materialKey);
        // The identity camera: the camera-space z is the centre's z.
        EXPECT_EQ(depthEntries[0].shaderDepthKey, c.meshBits | (FloatBits(c.z) >> 22));
        // Without a tag the material takes the replacement's first sub-shader, so the node always
        // enters. The keys still come from the node's own material and mesh.
        ASSERT_EQ(FillReplacement(ReplacementShader{caster, kShaderTagNone}), 1u);
        EXPECT_EQ(replacementEntries[0].materialKey, c.materialKey);
        EXPECT_EQ(replacementEntries[0].shaderDepthKey, c.meshBits | (FloatBits(c.z) >> 22));
    }
}

// A replacement sub-shader is found by the material's tag value: its own override first, then its
// shader's; without a tag every material takes the first sub-shader.
TEST_F(DepthPassTest, TagMatchingChoosesTheReplacementSubShader)
{
    // The second sub-shader has two passes, yet a matching material makes one entry, not two: the
    // fill records the sub-shader, and its passes are expanded when drawing. The passes are
    // casters so that the depth pass can use the same shader.
    Shader* replacement =
        AddShader("Test/Replacement", {{{"RenderType", "Opaque"}}, {{"RenderType", "TransparentCutout"}}},
                  {{{"R0", true}}, {{"R1a", true}, {"R1b", true}}});
    Shader* opaque = CasterShader("Test/Opaque", "Opaque");
    Shader* cutout = CasterShader("Test/Cutout", "TransparentCutout");
    Shader* untagged = AddShader("Test/Untagged", {}, {{{"COLOR", false}, {"CASTER", true}}});
    const ShaderTagID renderType = ShaderTagFromString("RenderType");
    struct Case
    {
        const char* what;
        Shader* shader;
        const char* override; // the material's own RenderType, null for none
        ShaderTagID tag;
        int32_t subShader; // -1: left out
    };
    const Case cases[] = {
        {"opaque", opaque, nullptr, renderType, 0},
        {"cutout", cutout, nullptr, renderType, 1},
        {"no tag on the shader", untagged, nullptr, renderType, -1},
        {"no tag on the shader, the material's own", untagged, "TransparentCutout", renderType, 1},
        {"the material's own over its shader's", opaque, "TransparentCutout", renderType, 1},
        {"a value the replacement lacks", opaque, "Water", renderType, -1},
        {"no tag: the first sub-shader", cutout, nullptr, kShaderTagNone, 0},
        {"no tag, untagged shader", untagged, nullptr, kShaderTagNone, 0},
    };
    for (const Case& c : cases)
    {
        scene->m_NodeQueue.m_Nodes.clear();
        // A fresh material for each case keeps an override set in one row from reaching the next.
        SharedMaterialData* material = AddMaterial(c.shader);
        if (c.override != nullptr)
            material->SetTag(renderType, ShaderTagFromString(c.override));
        AddNode(material);
        const ReplacementShader pair{replacement, c.tag};
        EXPECT_EQ(FindReplacementSubShader(*material, pair), c.subShader) << c.what;
        // Stops the test if the count is wrong, since the checks below read the first entry.
        ASSERT_EQ(FillReplacement(pair), c.subShader < 0 ? 0u : 1u) << c.what;
        if (c.subShader >= 0)
        {
            EXPECT_EQ(replacementEntries[0].subShaderIndex, uint32_t(c.subShader)) << c.what;
            EXPECT_EQ(replacementEntries[0].shader, replacement) << c.what;
        }
        // The depth pass with the same pair draws the replacement's caster pass.
        ASSERT_EQ(FillDepth(pair), c.subShader < 0 ? 0u : 1u) << c.what;
        if (c.subShader >= 0)
        {
            EXPECT_EQ(depthEntries[0].shader, replacement) << c.what;
        }
    }
}

// The camera's queues with a replacement shader: the render nodes' source answers each material's
// replacement sub-shader by the same tag rule and the replacement's queue for it; a material that
// does not match is left out of the queues, and without a replacement nothing matches.
TEST_F(DepthPassTest, TheNodeSourceChoosesReplacementSubShadersByTag)
{
    // The second sub-shader names a queue of its own and the first does not, so the answers are
    // 3000 and the default 2000.
    Shader* replacement = AddShader("Test/NodeReplacement",
                                    {{{"Kind", "A"}}, {{"Kind", "B"}, {"Queue", "Transparent"}}},
                                    {{{"R0", false}}, {{"R1", false}}});
    Shader* a = AddShader("Test/KindA", {{{"Kind", "A"}}}, {{{"COLOR", false}}});
    Shader* b = AddShader("Test/KindB", {{{"Kind", "B"}}}, {{{"COLOR", false}}});
    Shader* untagged = AddShader("Test/NoKind", {}, {{{"COLOR", false}}});
    const ShaderTagID kind = ShaderTagFromString("Kind");
    struct Case
    {
        const char* what;
        Shader* shader;
        const char* override;
        int32_t subShader;
        int32_t queue;
    };
    const Case cases[] = {
        {"kind A", a, nullptr, 0, 2000},
        {"kind B, the sub-shader's own queue", b, nullptr, 1, 3000},
        {"untagged", untagged, nullptr, -1, 0},
        {"the material's own value", a, "B", 1, 3000},
    };
    for (const Case& c : cases)
    {
        scene->m_NodeQueue.m_Nodes.clear();
        SharedMaterialData* material = AddMaterial(c.shader);
        if (c.override != nullptr)
            material->SetTag(kind, ShaderTagFromString(c.override));
        AddNode(material);
        // The source is given a pointer to the nodes and a count of one, so it is made after the
        // node is added.
        const RenderNodeQueueSource source(scene->m_NodeQueue.m_Nodes.data(), 1,
                                           ReplacementShader{replacement, kind});
        RenderQueueMaterialInput input;
        // The sub-shader lookup below works on the input filled here, so the test cannot go on
        // without it.
        ASSERT_TRUE(source.GetMaterial(0, 0, input)) << c.what;
        EXPECT_EQ(input.data, material) << c.what;
        EXPECT_EQ(source.FindReplacementSubShader(input), c.subShader) << c.what;
        // A material that matches nothing has no sub-shader to ask about, so the queue column of
        // that row goes unused.
        if (c.subShader >= 0)
        {
            EXPECT_EQ(source.GetReplacementRenderQueue(c.subShader), c.queue) << c.what;
        }
        const RenderNodeQueueSource plain(scene->m_NodeQueue.m_Nodes.data(), 1);
        // The same material may match above, but a source made without a replacement has nothing
        // to match against and answers -1.
        EXPECT_EQ(plain.FindReplacementSubShader(input), -1) << c.what;
    }
}

// The replacement pass has no queue test and ignores the culling bits; it draws every pass of the
// sub-shader. The depth pass leaves out a node with both culling bits set.
TEST_F(DepthPassTest, ReplacementDrawsEveryPassOfItsSubShader)
{
    // None of these passes is a shadow caster, so drawing all three shows that the replacement
    // pass does not look for that tag.
    Shader* replacement = AddShader("Test/Replacement", {{{"RenderType", "Opaque"}}},
                                    {{{"R0", false}, {"R1", false}, {"R2", false}}});
    Shader* opaque = CasterShader();
    AddNode(AddMaterial(opaque), 2501);
    // The node is in an opaque queue and has a caster pass, so for the depth pass the culling bits
    // are the sole reason to leave it out.
    Node(AddNode(AddMaterial(opaque))).flags = kRenderNodeCulledBothBits;
    RenderReplacementPassForScene(scene, replacement, "RenderType", passState, frame);
    // An entry draws its passes one after another before the next entry starts, hence three lines
    // of node 0 and then three of node 1.
    EXPECT_EQ(draws, (std::vector<std::string>{"draw 0:0", "draw 0:0", "draw 0:0", "draw 1:0", "draw 1:0",
                                               "draw 1:0"}));
    draws.clear();
    RenderDepthPassForScene(scene, ReplacementShader(), false, passState, frame);
    EXPECT_TRUE(draws.empty()) << draws.size(); // one past the opaque queues, one culled
}

TEST_F(DepthPassTest, EmptyInputsRunNothing)
{
    dynamic_array<RenderQueueEntry> queue(kMemTempAlloc);
    Shader* replacement = CasterShader();
    RenderDepthPassForScene(scene, ReplacementShader(), false, passState, frame);
    RenderReplacementPassForScene(scene, replacement, "RenderType", passState, frame);
    // From here on the scene is not empty, so the two queue calls draw nothing because their queue
    // is empty.
    AddNode(AddMaterial(replacement));
    RenderDepthPassForQueue(queue, scene, ReplacementShader(), false, passState, frame);
    RenderReplacementPassForQueue(queue, scene, ReplacementShader{replacement, kShaderTagNone}, passState,
                                  frame);
    RenderDepthPassForScene(nullptr, ReplacementShader(), false, passState, frame);
    // The chunk count for zero entries is one, so an empty pass must return before it reaches the
    // device; otherwise an execution would be recorded here.
    EXPECT_TRUE(device.executions.empty());
    EXPECT_TRUE(draws.empty());
    // The scene's only reference is the test's again.
    EXPECT_EQ(scene->m_RefCount.load(), 1);
}

TEST_F(DepthPassTest, ChunksOf600And601EntriesOnFourJobs)
{
    Shader* caster = CasterShader();
    SharedMaterialData* material = AddMaterial(caster);
    struct Case
    {
        size_t entries;
        int jobs;
        std::vector<size_t> chunkDraws;
    };
    // 130 chunks: past the chunks whose pointers stay on the stack.
    const Case cases[] = {{600, 4, {200, 200, 200}},
                          {601, 4, {200, 200, 201}},
                          {130 * 256, 130, std::vector<size_t>(130, 256)}};
    for (const Case& c : cases)
    {
        scene->m_NodeQueue.m_Nodes.clear();
        device.executions.clear();
        device.chunkDraws.clear();
        device.jobs = c.jobs;
        draws.clear();
        for (size_t i = 0; i < c.entries; ++i)
            AddNode(material, -1, 1.0f + float(i));
        RenderDepthPassForScene(scene, ReplacementShader(), false, passState, frame);
        // One execution carries all the chunks; the number recorded is the chunk count passed to
        // it.
        EXPECT_EQ(device.executions, std::vector<int>{int(c.chunkDraws.size())}) << c.entries;
        EXPECT_EQ(device.chunkDraws, c.chunkDraws) << c.entries;
        // The pass took its own reference to the scene and has given it back by the time the call
        // returns.
        EXPECT_EQ(scene->m_RefCount.load(), 1);
    }
}

// The pass's memory is the job label's, grown on the main thread, sorted in a job and drawn by the
// device's chunks: at every size and worker count every entry is drawn once and the label is back
// where it was after each pass.
TEST_F(DepthPassTest, EverySizeOnEveryWorkerCountDrawsEachEntryOnceAndReturnsTheJobLabel)
{
    SharedMaterialData* material = AddMaterial(CasterShader());
    for (const int workers : {1, 4, 8})
    {
        // The workers live for one turn of the outer loop, so the next count starts with a new job
        // system.
        JobSystemScope jobs(workers);
        for (const size_t entries : {size_t(600), size_t(601), size_t(4096)})
        {
            SCOPED_TRACE(testing::Message() << entries << " entries, " << workers << " workers");
            scene->m_NodeQueue.m_Nodes.clear();
            device.executions.clear();
            device.chunkDraws.clear();
            device.jobs = workers;
            draws.clear();
            for (size_t i = 0; i < entries; ++i)
                AddNode(material, -1, 1.0f + float(i));
            // Counted after the nodes have been added, so the difference covers only what the pass
            // allocates.
            const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemTempJobAlloc);
            RenderDepthPassForScene(scene, ReplacementShader(), false, passState, frame);
            // With 8 workers 600 entries still make 3 chunks, while 4096 would make 17 and are
            // held to 8, of 512 each.
            const int chunks = PassChunkCount(entries, workers);
            EXPECT_EQ(device.executions, std::vector<int>{chunks});
            size_t drawn = 0;
            for (const size_t chunk : device.chunkDraws)
                drawn += chunk;
            // The sum over the chunks and the length of the log must both match, so no draw
            // happens outside a chunk.
            EXPECT_EQ(drawn, entries);
            EXPECT_EQ(draws.size(), entries);
            EXPECT_EQ(scene->m_RefCount.load(), 1);
            EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemTempJobAlloc), before);
        }
    }
}

// The queue form takes each entry's node and material index (bits 1-15) and carries the bits of its
// sort distance in the depth key.
TEST_F(DepthPassTest, TheQueueFormKeysBySortDistance)
{
    Shader* caster = CasterShader();
    const uint32_t node = AddNode(AddMaterial(caster), -1, 5.0f);
    dynamic_array<RenderQueueEntry> queue(kMemTempAlloc);
    RenderQueueEntry entry;
    entry.nodeIndex = node;
    // The shift binds tighter than the or, so the value is 1: material index 0 with the loop's own
    // bit set. A fill that forgot to shift the bit out would look for material 1.
    entry.materialIndex = 0 << 1 | 1; // bit 0 belongs to the loop
    entry.sortDistance = -42.0f;
    queue.push_back(entry);
    RenderQueueEntry outside = entry;
    // The scene has one node, so index 7 is out of range, and the fill has to skip the entry
    // without touching the node list.
    outside.nodeIndex = 7; // no such node
    queue.push_back(outside);
    DepthPass* pass = CreateDepthPass(*scene, frame, false);
    FillDepthPassFromQueue(*pass, queue, ReplacementShader());
    ASSERT_EQ(pass->entries.size(), 1u);
    // The top ten bits of -42.0 are 0x308. The node's own z of 5.0 would have given 0x102, so the
    // check tells the two sources apart.
    EXPECT_EQ(pass->entries[0].shaderDepthKey & 0x3FFu, FloatBits(-42.0f) >> 22);
    EXPECT_EQ(pass->entries[0].materialIndex, 0u);
    pass->Release();
    // The same queue again by the whole route of fill, sort and chunks; the entry with the bad
    // node index adds no draw here either.
    RenderDepthPassForQueue(queue, scene, ReplacementShader(), false, passState, frame);
    EXPECT_EQ(draws, std::vector<std::string>{"draw 0:0"});
}

// A chunk draws as the casters of a hard directional light: "SHADOWS_DEPTH" on, the split-sphere
// keyword with the stable-fit projection only, instancing keywords off afterwards; the shadow bias is
// cleared and the view matrix is the pass's.
TEST_F(DepthPassTest, AChunkSetsTheShadowKeywordsOfAHardDirectionalLight)
{
    Shader* caster = CasterShader();
    AddNode(AddMaterial(caster));
    const int32_t depth = ShaderKeywordGetOrCreate("SHADOWS_DEPTH");
    const int32_t screen = ShaderKeywordGetOrCreate("SHADOWS_SCREEN");
    const int32_t cube = ShaderKeywordGetOrCreate("SHADOWS_CUBE");
    const int32_t soft = ShaderKeywordGetOrCreate("SHADOWS_SOFT");
    const int32_t split = ShaderKeywordGetOrCreate("SHADOWS_SPLIT_SPHERES");
    const int32_t instancing = ShaderKeywordGetOrCreate("INSTANCING_ON");
    // The split-sphere keyword is the one that depends on the projection: off for 0 and on for 1.
    for (const int32_t projection : {0, 1})
    {
        frame.shadowProjection = projection;
        Matrix4x4SetTranslate(frame.worldToCameraMatrix, Vector3f(1.0f, 2.0f, 3.0f));
        DepthPass* pass = CreateDepthPass(*scene, frame, false);
        FillDepthPassFromScene(*pass, ReplacementShader());
        // The keywords that must end up off are switched on first, so the chunk has to disable
        // them and cannot pass by leaving the set as it found it.
        ShaderKeywordSet keywords;
        for (const int32_t on : {screen, cube, soft, instancing})
            ShaderKeywordSetEnable(keywords, on);
        // Filled with non-zero values so that the clearing done by the chunk can be seen.
        device.GetBuiltinParamValues().vectors[kBuiltinVectorLightShadowBias] =
            Vector4f(1.0f, 2.0f, 3.0f, 4.0f);
        // Calls the chunk's function directly on this thread over the whole range, so the keyword
        // set can be read afterwards. The pass must stay alive until it returns, as the job reads
        // its entries and frame.
        DepthPassJob(device, keywords, *pass, 0, pass->entries.size());
        pass->Release();
        EXPECT_TRUE(ShaderKeywordSetIsEnabled(keywords, depth));
        EXPECT_FALSE(ShaderKeywordSetIsEnabled(keywords, screen));
        EXPECT_FALSE(ShaderKeywordSetIsEnabled(keywords, cube));
        EXPECT_FALSE(ShaderKeywordSetIsEnabled(keywords, soft));
        EXPECT_FALSE(ShaderKeywordSetIsEnabled(keywords, instancing));
        EXPECT_EQ(ShaderKeywordSetIsEnabled(keywords, split), projection == 1) << projection;
        const Vector4f bias = device.GetBuiltinParamValues().vectors[kBuiltinVectorLightShadowBias];
        EXPECT_EQ(bias.x + bias.y + bias.z + bias.w, 0.0f);
        // The matrix is stored by columns, so the translation sits in elements 12 to 14, and 1 and
        // 3 are the x and z set above.
        EXPECT_EQ(device.GetViewMatrix().m_Data[12], 1.0f);
        EXPECT_EQ(device.GetViewMatrix().m_Data[14], 3.0f);
    }
}

// Consecutive pairs of one material, pass and flags join one batch unless their LOD fades fall in
// different sixteenths: the LOD-fade tracker then flushes between them.
TEST_F(DepthPassTest, LodFadeStepsFlushTheBatch)
{
    Shader* caster = CasterShader();
    SharedMaterialData* material = AddMaterial(caster);
    struct Case
    {
        float fades[2];
        std::vector<std::string> draws;
    };
    // The fades are compared in steps of one sixteenth: 0.30 and 0.31 give 4.8 and 4.96, both step
    // 4, so the nodes join; 0.60 gives 9.6, step 9, and forces a flush. A batch left with one node
    // goes through the plain draw function, which is why no run of 1 appears.
    const Case cases[] = {
        {{0.30f, 0.31f}, {"run 2"}},
        {{0.30f, 0.60f}, {"draw 0:0", "draw 1:0"}},
        {{0.0f, 0.0f}, {"run 2"}},
    };
    for (const Case& c : cases)
    {
        scene->m_NodeQueue.m_Nodes.clear();
        draws.clear();
        for (int i = 0; i < 2; ++i)
        {
            // Depths 2 and 3 fall in different depth buckets, so node 0 is sorted before node 1
            // and the expected lines have a fixed order.
            RenderNode& node = Node(AddNode(material, -1, 2.0f + float(i)));
            // A node needs this function to be drawn as part of a run.
            node.drawBatched = &DrawRun;
            node.lodFade = c.fades[i];
        }
        RenderDepthPassForScene(scene, ReplacementShader(), false, passState, frame);
        EXPECT_EQ(draws, c.draws) << c.fades[0] << " then " << c.fades[1];
    }
}

namespace
{
// Records what the step asked of the camera, between the passes' draws.
class RecordingDepthTexturesHost final : public DepthTexturesHost
{
public:
    uint32_t GetDepthTextureMode() const override { return mode; }
    bool SupportsDepthStencilTextures() const override { return depthStencil; }
    void SetDepthTarget(RenderTexture* depth, bool ownBuffer) override
    {
        // An unknown pointer logs a question mark instead of failing here, so a wrong target shows
        // up in the comparison of the whole log.
        g_Draws->push_back(std::string(depth == kDepth ? "target depth" : "target ?") +
                           (ownBuffer ? " alone" : ""));
    }
    void SetDepthNormalsTarget(RenderTexture* normals) override
    {
        g_Draws->push_back(normals == kNormals ? "target normals" : "target ?");
    }
    void SetupCameraRender(uint32_t flags) override { g_Draws->push_back("setup " + std::to_string(flags)); }
    const Shader* GetDepthNormalsShader() const override { return shader; }

    // The host compares these pointers and does not read through them. They are const and not
    // constexpr because a reinterpret_cast is not allowed in a constant expression.
    static inline RenderTexture* const kDepth = reinterpret_cast<RenderTexture*>(uintptr_t(0x100));
    static inline RenderTexture* const kNormals = reinterpret_cast<RenderTexture*>(uintptr_t(0x200));
    // By default each condition for both textures is met except the shader; a null shader leaves
    // the depth-normals part out.
    uint32_t mode = kDepthTexturesModeDepth | kDepthTexturesModeDepthNormals;
    bool depthStencil = true;
    const Shader* shader = nullptr;
};
} // namespace

// The late queue goes into the depth texture with the depth pass and into the depth-normals texture
// with the replacement by "RenderType", each followed by the set-up (4 for leftovers, 36 otherwise);
// a missing texture, mode bit, capability or shader leaves its part out.
TEST_F(DepthPassTest, TheDriversLateQueueGoesIntoBothDepthTextures)
{
    Shader* opaque = CasterShader();
    // Its sub-shader carries the same RenderType value as the opaque shader, so the node matches.
    // Its pass is no caster, which the replacement pass does not mind.
    Shader* normals = AddShader("Test/Normals", {{{"RenderType", "Opaque"}}}, {{{"N", false}}});
    const uint32_t node = AddNode(AddMaterial(opaque));
    dynamic_array<RenderQueueEntry> queue(kMemTempAlloc);
    RenderQueueEntry entry;
    entry.nodeIndex = node;
    queue.push_back(entry);
    const dynamic_array<RenderQueueEntry> empty(kMemTempAlloc);
    // The context is made from the loop, and at the end of the test only the loop is destroyed.
    RenderLoop* loop = CreateRenderLoop();
    RenderLoopContext* context = CreateRenderLoopContext(*loop, scene, 2);
    struct Case
    {
        const char* what;
        bool depthTexture;
        bool normalsTexture;
        uint32_t mode;
        bool depthStencil;
        bool shader;
        bool skipDepth;
        bool leftovers;
        bool emptyQueue;
        std::vector<std::string> calls;
    };
    // The depth part runs first, and each part sets its target, draws and then sets up the camera
    // again, so the second part starts from a restored state.
    const std::vector<std::string> both = {"target depth alone", "draw 0:0", "setup 36",
                                           "target normals",     "draw 0:0", "setup 36"};
    // The reasons differ in reach. A missing depth texture or an empty queue stops the whole step,
    // normals included, while skipDepth or missing depth-stencil support drops just the depth
    // part, and a missing normals texture, mode bit or shader drops just the normals part.
    const Case cases[] = {
        {"both", true, true, 3, true, true, false, false, false, both},
        {"leftovers skip the depth",
         true,
         true,
         3,
         true,
         true,
         true,
         true,
         false,
         {"target normals", "draw 0:0", "setup 4"}},
        {"no depth texture", false, true, 3, true, true, false, false, false, {}},
        {"an empty queue", true, true, 3, true, true, false, false, true, {}},
        {"depth only by the mode",
         true,
         true,
         1,
         true,
         true,
         false,
         false,
         false,
         {"target depth alone", "draw 0:0", "setup 36"}},
        {"no depth-stencil textures",
         true,
         true,
         3,
         false,
         true,
         false,
         false,
         false,
         {"target normals", "draw 0:0", "setup 36"}},
        {"no depth-normals shader",
         true,
         true,
         3,
         true,
         false,
         false,
         false,
         false,
         {"target depth alone", "draw 0:0", "setup 36"}},
        {"no depth-normals texture",
         true,
         false,
         3,
         true,
         true,
         false,
         false,
         false,
         {"target depth alone", "draw 0:0", "setup 36"}},
    };
    for (const Case& c : cases)
    {
        draws.clear();
        // A new host for each row, so no setting carries over from the row before.
        RecordingDepthTexturesHost host;
        host.mode = c.mode;
        host.depthStencil = c.depthStencil;
        host.shader = c.shader ? normals : nullptr;
        DepthTexturesTargets targets;
        targets.depth = c.depthTexture ? RecordingDepthTexturesHost::kDepth : nullptr;
        targets.depthNormals = c.normalsTexture ? RecordingDepthTexturesHost::kNormals : nullptr;
        // The same in each row, which is why the expected depth target is logged as standing
        // alone.
        targets.depthHasOwnBuffer = true;
        targets.skipDepth = c.skipDepth;
        targets.isLeftovers = c.leftovers;
        RenderQueueIntoDepthTextures(*context, targets, c.emptyQueue ? empty : queue, passState, host, frame);
        // Comparing the whole log checks the order of the calls as well as which of them were
        // made.
        EXPECT_EQ(draws, c.calls) << c.what;
    }
    DestroyRenderLoop(loop);
}

// The entries are sorted on a worker when the job system runs: the draws come out in the same order
// as when the sort runs on the calling thread, nearest depth-key bucket first.
TEST_F(DepthPassTest, TheSortOnAWorkerDrawsInTheSameOrder)
{
    Shader* caster = CasterShader();
    SharedMaterialData* material = AddMaterial(caster);
    uint32_t seed = 12345u;
    std::vector<float> depths;
    for (int i = 0; i < 1000; ++i)
    {
        // The product wraps round modulo 2 to the power of 32, which is well defined for unsigned
        // numbers, so the depths are the same on each run.
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly, and the division brings them
        // below 1. The depths therefore lie between 0.5 and 100.5.
        depths.push_back(0.5f + float(seed >> 8) / float(1u << 24) * 100.0f);
        AddNode(material, -1, depths.back());
    }
    RenderDepthPassForScene(scene, ReplacementShader(), false, passState, frame);
    // The first result is kept as the reference. If no job system was running, its sort took place
    // on the calling thread.
    const std::vector<std::string> alone = draws;
    ASSERT_EQ(alone.size(), depths.size());
    float previousBucket = 0.0f;
    for (const std::string& draw : alone)
    {
        // Skips the five characters of "draw " to reach the node's ID, and the conversion stops at
        // the colon. The ID is the position in the list of depths.
        const float depth = depths[size_t(std::stoi(draw.substr(5)))];
        // For positive floats the bit patterns rise with the value, so a nearer depth never has a
        // larger bucket. Depths inside one bucket may come in any order, which is why buckets are
        // compared and not depths.
        const float bucket = float(FloatBits(depth) >> 22);
        EXPECT_LE(previousBucket, bucket) << draw;
        previousBucket = bucket;
    }
    // A job system that is already running is used as it is; one started here is also stopped
    // here, so the state found at the start is left behind.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        JobSystemCreateWithWorkers(2);
    // Repeated because the timing of the workers can change from run to run. The 1000 depths fall
    // into at most 16 buckets, so many entries have equal keys, and their order has to stay the
    // same too.
    for (int run = 0; run < 4; ++run)
    {
        draws.clear();
        RenderDepthPassForScene(scene, ReplacementShader(), false, passState, frame);
        EXPECT_EQ(draws, alone) << "run " << run;
    }
    if (ownQueue)
    {
        JobSystemStop();
        JobSystemDestroy();
    }
}
