// Filling render nodes from renderers: the copied blocks, material entries and per-material data
// from page memory, the fallback material, probe data and the dropped node when pages run out.
#include "Runtime/Camera/RenderNodes.h"

#include <gtest/gtest.h>

#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// Each test fills nodes by hand, without a queue: the allocator and the paged buffer stand in for
// what a queue and a job's cursor would provide.
class RenderNodesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PagedAllocatorInit(allocator, "RenderNodeQueue", kMemRenderer);
        // The buffer holds a plain pointer to the allocator, which must be set before the first
        // request for page memory.
        pages.m_Allocator = &allocator;
    }
    void TearDown() override { SetRenderNodeFallbackMaterialData(nullptr); }
    // Whether p lies in the cursor's current page.
    bool InPage(const void* p) const
    {
        // Knows only the page that is open now, so a pointer into an earlier page gives false once
        // a new page has been opened.
        const uint8_t* base = static_cast<const uint8_t*>(pages.m_Data);
        return p >= base && p < base + pages.m_Capacity;
    }

    PageAllocator allocator;
    PagedBuffer pages;
    std::atomic<int> destroyed{0};
};

bool FakeInterpolate(const void* probes, const Vector3f& position, int32_t& hint,
                     RenderNodeLightProbeSample& sample)
{
    const Vector3f* seen = static_cast<const Vector3f*>(probes);
    // Allowed because the object behind the pointer is the test's own non-const vector.
    const_cast<Vector3f*>(seen)[0] = position;
    sample.weights[0] = 0.25f;
    hint = hint + 10;
    return true;
}
} // namespace

TEST_F(RenderNodesTest, InitCopiesTheRendererBlocksAndSetsTheNodeWords)
{
    TestRenderer renderer(RendererType::kMeshRenderer);
    renderer.layer = 9;
    renderer.m_TransformInfo.worldMatrix.m_Data[12] = 5.0f;
    renderer.m_TransformInfo.previousWorldMatrix.m_Data[13] = 6.0f;
    renderer.m_TransformInfo.worldAABB = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    renderer.m_TransformInfo.transformType = 5;
    renderer.m_RendererData.sortingKey = MakeRendererSortingKey(0, -1);
    renderer.m_RendererData.staticBatchSubMeshCount = 2;
    renderer.m_RendererData.lightmapIndex = 7;
    renderer.m_RenderingLayerMask = 0x10;

    // The node is filled with odd values first, as if it came from an earlier frame. Defaults in a
    // fresh node would hide a word that the init does not write.
    RenderNode node;
    node.geometryID = 99;
    node.flags = 3;
    node.lodFadeMode = 2;
    node.lodMask = 0x5;
    node.projectorNode = 1;
    node.reflectionProbes[0] = 4;
    node.reflectionProbes[1] = 8;
    RenderNodeInitFromRenderer(renderer, 0.75f, node);
    EXPECT_EQ(node.worldMatrix.m_Data[12], 5.0f);
    EXPECT_EQ(node.previousWorldMatrix.m_Data[13], 6.0f);
    EXPECT_EQ(node.worldAABB.m_Extent.z, 6.0f);
    EXPECT_EQ(node.transformType, 5u);
    // Both halves are offset by 0x8000 so that they sort as unsigned numbers: 0 becomes 0x8000 in
    // the upper half and -1 becomes 0x7FFF in the lower, just below order 0.
    EXPECT_EQ(node.sortingKey, 0x80007FFFu) << "sorting order -1 on layer 0";
    EXPECT_EQ(node.staticBatchSubMeshCount, 2u);
    EXPECT_EQ(node.lightmapIndex, 7u);
    // The renderer's dynamic index was not set above, so this is its default.
    EXPECT_EQ(node.lightmapIndexDynamic, 0xFFFFu);
    EXPECT_EQ(node.rendererFlags, renderer.m_Flags);
    EXPECT_EQ(node.RendererKind(), 1);
    EXPECT_EQ(node.renderingLayerMask, 0x10u);
    EXPECT_EQ(node.lodFade, 0.75f);
    EXPECT_EQ(node.layer, 9u);
    EXPECT_EQ(node.renderer, &renderer);
    EXPECT_EQ(node.geometryID, 0u);
    EXPECT_EQ(node.flags, 0u);
    EXPECT_EQ(node.lodFadeMode, 0u);
    EXPECT_EQ(node.lodMask, 0u) << "a node reused from an earlier frame keeps no LOD mask";
    EXPECT_EQ(node.projectorNode, 0u);
    // 0xFFFF means that the node has no proxy volume.
    EXPECT_EQ(node.lightProbeProxyVolumeIndex, 0xFFFFu);
    EXPECT_EQ(node.reflectionProbes[0], -1);
    EXPECT_EQ(node.reflectionProbes[1], 8) << "the second reflection probe is left as it was";
}

TEST_F(RenderNodesTest, NoMaterialGivesAZeroEntryAndNoMaterialData)
{
    TestRenderer renderer(RendererType::kMeshRenderer);
    RenderNode node;
    RenderNodeInitFromRenderer(renderer, 0.0f, node);
    // No materials is a valid case and not a failure, so both calls answer true. A false would
    // make a renderer drop its node.
    EXPECT_TRUE(RenderNodeSetMaterials(nullptr, 0, pages, node));
    EXPECT_TRUE(RenderNodeSetMaterialData(renderer, pages, node));
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.materialData, nullptr);
    EXPECT_EQ(node.materialEntry.material, nullptr);
    EXPECT_EQ(node.materialEntry.word0, 0u);
    EXPECT_EQ(node.materialEntry.word1, 0u);
    EXPECT_EQ(PageAllocatorGetPageCount(allocator), 0u) << "nothing taken from page memory";
}

TEST_F(RenderNodesTest, OneMaterialEntryHoldsTheRecordAndItsDrawValues)
{
    SharedMaterialData* record = NewCountingMaterialData(&destroyed);
    record->variantStateCache = 0x1234;
    record->stateValuesHash = 0xABCD;
    RenderNode node;
    EXPECT_TRUE(RenderNodeSetMaterials(&record, 1, pages, node));
    EXPECT_EQ(node.materialEntry.material, record);
    EXPECT_FALSE(node.materialEntry.IsArray());
    // The lowest bit of word0 marks an array, so the cached state is stored shifted up by one:
    // 0x1234 becomes 0x2468 and the mark stays clear.
    EXPECT_EQ(node.materialEntry.word0, 0x1234u << 1);
    EXPECT_EQ(node.materialEntry.word1, 0xABCDu);
    // One reference is the test's and one the node's.
    EXPECT_EQ(record->refCount.load(), 2);
    RenderNodeReleaseReferences(node);
    EXPECT_EQ(record->refCount.load(), 1);
    record->Release();
    EXPECT_EQ(destroyed.load(), 1);
}

TEST_F(RenderNodesTest, TwoMaterialsTakeEntriesAndMaterialDataFromPageMemory)
{
    SharedMaterialData* fallback = NewCountingMaterialData(&destroyed);
    SetRenderNodeFallbackMaterialData(fallback);
    // The missing second record checks that a null in the list gives a zero entry and keeps its
    // place, so that the entries still match the materials by index.
    SharedMaterialData* records[2] = {NewCountingMaterialData(&destroyed), nullptr};
    TestRenderer renderer(RendererType::kMeshRenderer);
    renderer.materials = {1001, 1002}; // not loaded: both resolve to the fallback record

    RenderNode node;
    ASSERT_TRUE(RenderNodeSetMaterials(records, 2, pages, node));
    ASSERT_TRUE(RenderNodeSetMaterialData(renderer, pages, node));
    EXPECT_TRUE(node.materialEntry.IsArray());
    // For an array word0 holds just the mark. The state and hash of each record are in the
    // entries.
    EXPECT_EQ(node.materialEntry.word0, 1u);
    EXPECT_EQ(node.materialEntry.word1, 0u);
    ASSERT_NE(node.materialEntry.entries, nullptr);
    EXPECT_TRUE(InPage(node.materialEntry.entries));
    EXPECT_EQ(node.materialEntry.entries[0].material, records[0]);
    EXPECT_EQ(node.materialEntry.entries[1].material, nullptr);
    EXPECT_EQ(node.materialEntry.entries[1].word0, 0u);
    EXPECT_EQ(node.materialCount, 2);
    ASSERT_NE(node.materialData, nullptr);
    EXPECT_TRUE(InPage(node.materialData));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(node.materialData[i].material, fallback) << i;
        // -1 stands for no custom queue, as the fallback record comes without a material that
        // could set one.
        EXPECT_EQ(node.materialData[i].renderQueue, -1) << i;
    }
    EXPECT_EQ(pages.m_Capacity, kRenderNodePageSize);
    // Entries and material data lie in the same page with no padding between them.
    EXPECT_EQ(pages.m_UsedSize, 2 * sizeof(RenderNodeMaterialEntry) + 2 * sizeof(RenderNodeMaterialData));
    EXPECT_EQ(PageAllocatorGetPageCount(allocator), 1u);
    EXPECT_EQ(records[0]->refCount.load(), 2);
    // The test's own reference and one for each of the two material data.
    EXPECT_EQ(fallback->refCount.load(), 3);

    RenderNodeReleaseReferences(node);
    EXPECT_EQ(records[0]->refCount.load(), 1);
    EXPECT_EQ(fallback->refCount.load(), 1);
    records[0]->Release();
    fallback->Release();
    EXPECT_EQ(destroyed.load(), 2);
}

TEST_F(RenderNodesTest, ARequestOverAPageOpensAPageOfExactlyThatSize)
{
    // Room for the first request, then one that the default page cannot hold.
    ASSERT_NE(RenderNodePagesAllocate(pages, 64), nullptr);
    // Just over what a default page holds. At 16 bytes an entry, for example, this would be 2,148
    // entries and 34,368 bytes against 32,768.
    const int32_t count = 0x8000 / int32_t(sizeof(RenderNodeMaterialEntry)) + 100;
    // Null records are enough, as only the size of the request matters here and no references need
    // to be given back.
    std::vector<SharedMaterialData*> none(static_cast<size_t>(count), nullptr);
    RenderNode node;
    ASSERT_TRUE(RenderNodeSetMaterials(none.data(), count, pages, node));
    const size_t bytes = size_t(count) * sizeof(RenderNodeMaterialEntry);
    ASSERT_GT(bytes, 0x8000u);
    EXPECT_EQ(pages.m_Capacity, bytes);
    EXPECT_EQ(pages.m_UsedSize, bytes);
    EXPECT_EQ(static_cast<void*>(node.materialEntry.entries), pages.m_Data);
    // The first page stays allocated although there was room left in it, since earlier pointers
    // lead into it.
    EXPECT_EQ(PageAllocatorGetPageCount(allocator), 2u);
    // The next small request does not fit the full page: a fresh default page.
    ASSERT_NE(RenderNodePagesAllocate(pages, 8), nullptr);
    // The large page was filled to its last byte, so even 8 bytes need a new one, and its size is
    // back at the default.
    EXPECT_EQ(pages.m_Capacity, kRenderNodePageSize);
}

TEST_F(RenderNodesTest, WithoutPagesTheNodeTakesNoReferenceAndTheMessageIsLoggedOnce)
{
    // Every slot of the page table taken.
    for (size_t i = 0; i < kPageAllocatorMaxPages; ++i)
        ASSERT_NE(PageAllocatorAllocatePage(allocator, 64), nullptr);
    SharedMaterialData* records[2] = {NewCountingMaterialData(&destroyed),
                                      NewCountingMaterialData(&destroyed)};
    LogCapture capture;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        RenderNode node;
        // The memory is requested before any reference is taken, so a failure has nothing to undo
        // on the records.
        EXPECT_FALSE(RenderNodeSetMaterials(records, 2, pages, node));
        EXPECT_EQ(node.materialEntry.material, nullptr);
        // The entry is empty after the failure, and releasing such a node must leave both records'
        // counts alone.
        RenderNodeReleaseReferences(node);
    }
    EXPECT_EQ(capture.Count("RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: 256.0 MB"),
              1u);
    EXPECT_EQ(records[0]->refCount.load(), 1);
    EXPECT_EQ(records[1]->refCount.load(), 1);
    records[0]->Release();
    records[1]->Release();
    // After the pages are released the allocator serves again.
    PageAllocatorFreeAll(allocator);
    // The failed requests left the buffer usable: once the table has free slots again it opens a
    // page as usual.
    EXPECT_NE(RenderNodePagesAllocate(pages, 8), nullptr);
}

TEST_F(RenderNodesTest, ProbeDataByLightProbeUsage)
{
    TestRenderer renderer(RendererType::kMeshRenderer);
    renderer.m_TransformInfo.worldAABB = AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
    // Serves as the probe data and as the place where FakeInterpolate notes the sampled position.
    Vector3f sampledAt(0, 0, 0);
    LightProbeContext context;
    context.probes = &sampledAt;
    context.interpolate = &FakeInterpolate;
    // Each row gives a usage, a proxy volume and a context, then what the node must hold. A
    // tetrahedron of 13 means the fake ran from hint 3, -1 that nothing was sampled, and a hint
    // left at 3 that the caller's value was not touched.
    const struct
    {
        LightProbeUsage usage;
        uint16_t proxyVolume;
        const LightProbeContext* context;
        LightProbeUsage stored;
        int32_t tetrahedron;
        uint8_t interpolated;
        int32_t hintAfter;
    } kCases[] = {
        {LightProbeUsage::kOff, 0xFFFF, &context, LightProbeUsage::kOff, -1, 0, 3},
        // No proxy volume: stored as blend probes and sampled like them.
        {LightProbeUsage::kUseProxyVolume, 0xFFFF, &context, LightProbeUsage::kBlendProbes, 13, 1, 13},
        {LightProbeUsage::kUseProxyVolume, 0xFFFF, nullptr, LightProbeUsage::kBlendProbes, -1, 0, 3},
        {LightProbeUsage::kUseProxyVolume, 4, &context, LightProbeUsage::kUseProxyVolume, -1, 0, 3},
        {LightProbeUsage::kBlendProbes, 0xFFFF, &context, LightProbeUsage::kBlendProbes, 13, 1, 13},
        {LightProbeUsage::kCustomProvided, 0xFFFF, &context, LightProbeUsage::kCustomProvided, 13, 1, 13},
        // The explicit index comes from the hint and is never interpolated.
        {LightProbeUsage::kExplicitIndex, 0xFFFF, &context, LightProbeUsage::kExplicitIndex, 3, 0, 3},
    };
    for (const auto& c : kCases)
    {
        // Replaces just the light probe usage bits, so the other flags stay the same from row to
        // row.
        renderer.m_Flags = (renderer.m_Flags & ~kRendererFlagsLightProbeUsageMask) |
                           (static_cast<uint32_t>(c.usage) << kRendererFlagsLightProbeUsageShift);
        RenderNode node;
        // An old weight from an earlier use of the node, to show that the sample is reset.
        node.lightProbeSample.weights[1] = 9.0f;
        RenderNodeInitFromRenderer(renderer, 0.0f, node);
        int32_t hint = 3;
        // Set back for each row, so a position noted in an earlier row cannot satisfy the check of
        // a later one.
        sampledAt = Vector3f(0, 0, 0);
        RenderNodeSetProbeData(0, &hint, c.proxyVolume, c.context, node);
        const int usage = int(c.usage);
        // The usage is read from the node's flags and not the renderer's: the change from proxy
        // volume to blend probes is made in the node's copy.
        EXPECT_EQ(LightProbeUsageFromFlags(node.rendererFlags), c.stored) << usage;
        EXPECT_EQ(node.lightProbeProxyVolumeIndex, c.proxyVolume) << usage;
        EXPECT_EQ(node.lightProbeSample.tetrahedronIndex, c.tetrahedron) << usage;
        EXPECT_EQ(node.lightProbeSample.interpolated, c.interpolated) << usage;
        EXPECT_EQ(hint, c.hintAfter) << usage;
        EXPECT_EQ(node.reflectionProbes[0], -1) << usage;
        EXPECT_EQ(node.reflectionProbes[1], -1) << usage;
        EXPECT_EQ(node.probeBlendBounds.m_Center.y, 2.0f) << "no anchor: the world bounds";
        if (c.interpolated != 0)
        {
            EXPECT_EQ(sampledAt.z, 3.0f) << "sampled at the bounds' centre";
        }
        if (c.usage == LightProbeUsage::kExplicitIndex)
        {
            EXPECT_EQ(node.lightProbeSample.weights[1], 0.0f) << "the sample's weights are zeroed";
        }
    }
}

TEST_F(RenderNodesTest, ClearProbeUsageClearsBothUsagesAndProbes)
{
    RenderNode node;
    // Bits 13 and 14 hold one usage and bits 15 to 17 the other, all set here. Bits 0 and 18 lie
    // outside the two fields and show that the mask does not reach too far.
    node.rendererFlags = 1u | (3u << 13) | (7u << 15) | (1u << 18);
    node.reflectionProbes[0] = 2;
    node.reflectionProbes[1] = 5;
    RenderNodeClearProbeUsage(node);
    EXPECT_EQ(node.rendererFlags, 1u | (1u << 18));
    EXPECT_EQ(node.reflectionProbes[0], -1);
    EXPECT_EQ(node.reflectionProbes[1], -1);
}

// A loaded material hands its own record, brought up to date, and its custom queue.
class RenderNodeMaterialTest : public ShaderTest
{
protected:
    bool RegisterMoreClasses() override { return Material::RegisterMaterialClass("Core"); }
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        // The global device pointer leads to a member of this fixture, so TearDown has to reset it
        // before the fixture is destroyed.
        SetGfxDevice(&device);
        PagedAllocatorInit(allocator, "RenderNodeQueue", kMemRenderer);
        pages.m_Allocator = &allocator;
    }
    void TearDown() override
    {
        SetRenderNodeFallbackMaterialData(nullptr);
        // The pages hold material data of the nodes; by now the test has released the references
        // in them, because freeing pages by itself gives none back.
        PageAllocatorFreeAll(allocator);
        CallRuntimeTypeCleanups();
        ShaderTest::TearDown();
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }

    GfxDeviceNull device;
    PageAllocator allocator;
    PagedBuffer pages;
};

TEST_F(RenderNodeMaterialTest, LoadedMaterialGivesItsRecordAndQueue)
{
    Shader* shader = MakeShader("Tests/NodeMaterial");
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Tests/NodeMaterial";
    SerializedSubShader subShader;
    subShader.m_Passes.push_back(MakeVertexFragmentPass());
    parsed.m_SubShaders.push_back(subShader);
    shader->AwakeFromLoad(kAwakeFromCode);
    Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    ASSERT_NE(material, nullptr);
    produced.push_back(material);
    material->m_CustomRenderQueue = 2450;
    // Marks the material as changed, so that the record has to be built or refreshed when the node
    // asks for it.
    MaterialMarkStateChanged(*material);
    // Without this check the test could pass on a record that was already prepared, and would not
    // show that filling the node prepares it.
    ASSERT_EQ(MaterialPeekForRendering(*material), nullptr) << "the record is not prepared yet";
    std::atomic<int> destroyed{0};
    SharedMaterialData* fallback = NewCountingMaterialData(&destroyed);
    SetRenderNodeFallbackMaterialData(fallback);

    TestRenderer renderer(RendererType::kMeshRenderer);
    // The second ID belongs to no loaded material, so one node covers both the material's own
    // record and the fallback.
    renderer.materials = {material->GetInstanceID(), material->GetInstanceID() + 1000};
    RenderNode node;
    ASSERT_TRUE(RenderNodeSetMaterialData(renderer, pages, node));
    ASSERT_EQ(node.materialCount, 2);
    SharedMaterialData* own = node.materialData[0].material;
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own, material->sharedData);
    // One reference is held by the material and one by the node.
    EXPECT_EQ(own->refCount.load(), 2);
    SharedMaterialData* peeked = MaterialPeekForRendering(*material);
    EXPECT_EQ(peeked, own) << "brought up to date";
    // A successful peek hands out a reference of its own, which has to be given back or the count
    // of 1 below would not hold.
    if (peeked != nullptr)
        peeked->Release();
    EXPECT_EQ(node.materialData[0].renderQueue, 2450);
    EXPECT_EQ(node.materialData[1].material, fallback);
    EXPECT_EQ(node.materialData[1].renderQueue, -1);
    RenderNodeReleaseReferences(node);
    EXPECT_EQ(own->refCount.load(), 1);
    fallback->Release();
    // The node had already returned its reference to the fallback, so the test's release was the
    // last one.
    EXPECT_EQ(destroyed.load(), 1);
}

// Per-material sheets: one stays inline as the node's sheet; more go into page memory and are read
// per submesh, counted from the first submesh of a static batch. Each entry holds a reference, and
// replacing or releasing the node's sheets gives every one back.
TEST_F(RenderNodesTest, PerMaterialSheetsAreReadPerSubMeshWithAReferenceEach)
{
    ShaderPropertySheet* a = ShaderPropertySheet::Create(kMemShader);
    ShaderPropertySheet* b = ShaderPropertySheet::Create(kMemShader);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A value and an updated hash let the key of a single sheet be compared with the hash below.
    a->SetFloat(3, 1.0f);
    a->UpdateHash();
    struct Case
    {
        const char* what;
        uint16_t batchFirst, batchCount;
        // The batch start counts only when the batch has submeshes: start 4 with count 2 gives 4,
        // but start 4 with count 0 gives 0.
        int32_t firstDrawn; // the submesh material 0 is drawn as
    };
    const Case cases[] = {
        {"not batched", 0, 0, 0},
        {"statically batched from submesh 4", 4, 2, 4},
        {"a batch start without a batch", 4, 0, 0},
    };
    // The sheets are shared by all cases, so every round must end with both at one reference or
    // the next round's counts are off.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderNode node;
        node.staticBatchFirstSubMesh = c.batchFirst;
        node.staticBatchSubMeshCount = c.batchCount;
        const ShaderPropertySheet* three[] = {a, b, nullptr};
        ASSERT_TRUE(RenderNodeSetCustomProperties(three, 3, pages, node));
        EXPECT_TRUE(InPage(node.subMeshProperties));
        EXPECT_EQ(node.properties, nullptr);
        // The key describes one inline sheet. With a sheet per submesh there is no single hash to
        // give, so it is zero.
        EXPECT_EQ(node.propertiesKey, 0u);
        // In the batched case submesh 4 reads a, 5 reads b and 6 the null entry. 7 and 3 lie
        // outside the sheets and give null, not a neighbour's memory.
        EXPECT_EQ(node.PropertiesFor(c.firstDrawn), a);
        EXPECT_EQ(node.PropertiesFor(c.firstDrawn + 1), b);
        EXPECT_EQ(node.PropertiesFor(c.firstDrawn + 2), nullptr);
        EXPECT_EQ(node.PropertiesFor(c.firstDrawn + 3), nullptr) << "past the sheets";
        EXPECT_EQ(node.PropertiesFor(c.firstDrawn - 1), nullptr) << "before the sheets";
        EXPECT_EQ(a->GetRefCount(), 2);
        EXPECT_EQ(b->GetRefCount(), 2);

        // A single sheet in their place (a kind's own sheet) gives the array's references back.
        RenderNodeSetCustomProperties(a, node);
        EXPECT_EQ(node.subMeshProperties, nullptr);
        EXPECT_EQ(node.PropertiesFor(c.firstDrawn + 1), a) << "one sheet serves every submesh";
        EXPECT_EQ(node.propertiesKey, uint64_t(a->GetHash()));
        // Still 2, but by another path: the array's reference to a was given back and the inline
        // one taken, while b lost the only one the node had.
        EXPECT_EQ(a->GetRefCount(), 2);
        EXPECT_EQ(b->GetRefCount(), 1);

        // A list of one is kept inline, with no page memory.
        const size_t used = pages.m_UsedSize;
        const ShaderPropertySheet* one[] = {b};
        ASSERT_TRUE(RenderNodeSetCustomProperties(one, 1, pages, node));
        EXPECT_EQ(pages.m_UsedSize, used);
        EXPECT_EQ(node.properties, b);
        EXPECT_EQ(a->GetRefCount(), 1);

        // Goes back from an inline sheet to an array, so that the final release is tested on the
        // array form too.
        ASSERT_TRUE(RenderNodeSetCustomProperties(three, 3, pages, node));
        RenderNodeReleaseReferences(node);
        EXPECT_EQ(node.subMeshProperties, nullptr);
        // The count goes to zero with the pointer, so a node released twice finds no entries to
        // release again.
        EXPECT_EQ(node.subMeshPropertyCount, 0);
        EXPECT_EQ(a->GetRefCount(), 1);
        EXPECT_EQ(b->GetRefCount(), 1);
    }
    a->Release();
    b->Release();
}

TEST_F(RenderNodesTest, PerMaterialSheetsWithoutPagesLeaveTheNodeWithoutSheets)
{
    for (size_t i = 0; i < kPageAllocatorMaxPages; ++i)
        ASSERT_NE(PageAllocatorAllocatePage(allocator, 64), nullptr);
    ShaderPropertySheet* a = ShaderPropertySheet::Create(kMemShader);
    ASSERT_NE(a, nullptr);
    RenderNode node;
    // An inline sheet needs no page memory, so this works with a full page table and gives the
    // node something to lose.
    RenderNodeSetCustomProperties(a, node);
    ASSERT_EQ(a->GetRefCount(), 2);
    // The same sheet twice would show as two extra references if the failed call had taken any.
    const ShaderPropertySheet* two[] = {a, a};
    LogCapture capture;
    // The old sheet is released even though the new ones cannot be stored: the node ends up with
    // none, rather than keeping properties that no longer apply.
    EXPECT_FALSE(RenderNodeSetCustomProperties(two, 2, pages, node));
    EXPECT_EQ(node.properties, nullptr);
    EXPECT_EQ(node.subMeshProperties, nullptr);
    EXPECT_EQ(node.PropertiesFor(0), nullptr);
    EXPECT_EQ(a->GetRefCount(), 1) << "no reference taken, the earlier one released";
    // Nothing is left in the node, so this must not lower the count below the test's own
    // reference.
    RenderNodeReleaseReferences(node);
    EXPECT_EQ(a->GetRefCount(), 1);
    a->Release();
    PageAllocatorFreeAll(allocator);
}
