// The particle renderer's stored part: its defaults, the stored form in order and its round trip,
// the older versions brought forward by the checked read, the mesh count and bounds, the hooks that
// do nothing yet, and the renderer a new particle system adds to its game object.
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleOptionalArrays.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
class ParticleRendererTest : public enginetests::EngineTest
{
protected:
    ParticleSystemRenderer* NewRenderer(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        auto* renderer = static_cast<ParticleSystemRenderer*>(
            AddComponent(*gameObject, ParticleSystemRenderer::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(renderer, nullptr) << error.c_str();
        return renderer;
    }

    Mesh* NewMesh(const Vector3f& center, const Vector3f& extent)
    {
        auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
        DestroyAtTearDown(mesh->GetInstanceID());
        mesh->m_LocalAABB = AABB(center, extent);
        return mesh;
    }
};

TEST_F(ParticleRendererTest, ANewRendererHasTheDefaults)
{
    ParticleSystemRenderer* r = NewRenderer("Defaults");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetRendererType(), RendererType::kParticleSystemRenderer);
    EXPECT_EQ(r->GetRenderMode(), ParticleRenderMode::kBillboard);
    EXPECT_EQ(r->GetSortMode(), 0);
    EXPECT_EQ(r->GetMinParticleSize(), 0.0f);
    EXPECT_EQ(r->GetMaxParticleSize(), 0.5f);
    EXPECT_EQ(r->GetVelocityScale(), 0.0f);
    EXPECT_EQ(r->GetLengthScale(), 2.0f);
    EXPECT_EQ(r->GetNormalDirection(), 1.0f);
    EXPECT_EQ(r->GetPivot().x, 0.0f);
    EXPECT_FALSE(r->GetUseCustomVertexStreams());
    EXPECT_TRUE(r->GetEnableGPUInstancing());
    EXPECT_TRUE(r->GetApplyActiveColorSpace());
    ASSERT_EQ(r->GetVertexStreamCount(), 4);
    const uint8_t streams[] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r->GetVertexStream(i), streams[i]);
    EXPECT_EQ(ParticleSystemRendererMeshCount(*r), 0);
    EXPECT_EQ(r->GetMeshBoundsMin().x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(r->GetMeshBoundsMax().z, -std::numeric_limits<float>::infinity());
}

TEST_F(ParticleRendererTest, TheStoredFormListsTheFieldsInOrderAndKeepsEveryValue)
{
    ParticleSystemRenderer* source = NewRenderer("Stored");
    TypeTree tree;
    BuildObjectTypeTree(*source, tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_EQ(root.GetNode().m_Version, kParticleSystemRendererVersion);
    std::vector<std::string> fields;
    bool own = false;
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
    {
        own = own || std::string(it.Name()) == "m_RenderMode";
        if (own)
            fields.push_back(std::string(it.Name()) + " " + it.Type());
    }
    const std::vector<std::string> expected = {"m_RenderMode UInt16",
                                               "m_SortMode UInt16",
                                               "m_MinParticleSize float",
                                               "m_MaxParticleSize float",
                                               "m_CameraVelocityScale float",
                                               "m_VelocityScale float",
                                               "m_LengthScale float",
                                               "m_SortingFudge float",
                                               "m_NormalDirection float",
                                               "m_RenderAlignment int",
                                               "m_Pivot Vector3f",
                                               "m_UseCustomVertexStreams bool",
                                               "m_EnableGPUInstancing bool",
                                               "m_ApplyActiveColorSpace bool",
                                               "m_VertexStreams vector",
                                               "m_Mesh PPtr<Mesh>",
                                               "m_Mesh1 PPtr<Mesh>",
                                               "m_Mesh2 PPtr<Mesh>",
                                               "m_Mesh3 PPtr<Mesh>",
                                               "m_MaskInteraction int"};
    EXPECT_EQ(fields, expected);

    Mesh* mesh = NewMesh(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    source->SetRenderMode(ParticleRenderMode::kStretch);
    source->SetSortMode(2);
    source->SetMaxParticleSize(0.75f);
    source->SetVelocityScale(0.25f);
    source->SetLengthScale(-3.0f);
    source->SetRenderAlignment(3);
    source->SetPivot(Vector3f(0.5f, -1.0f, 2.0f));
    source->SetEnableGPUInstancing(false);
    const uint8_t streams[] = {0, 3, 4, 10, 11};
    source->SetVertexStreams(streams, 5);
    source->SetMesh(2, PPtr<Mesh>(mesh));
    source->SetMaskInteraction(1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));

    ParticleSystemRenderer* read = NewRenderer("Read");
    read->SetVertexLayoutWord(0x1234u);
    ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
    read->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(read->GetVertexLayoutWord(), 0u) << "a read rebuilds the layout";
    EXPECT_EQ(read->GetRenderMode(), ParticleRenderMode::kStretch);
    EXPECT_EQ(read->GetSortMode(), 2);
    EXPECT_EQ(read->GetMaxParticleSize(), 0.75f);
    EXPECT_EQ(read->GetVelocityScale(), 0.25f);
    EXPECT_EQ(read->GetLengthScale(), -3.0f);
    EXPECT_EQ(read->GetRenderAlignment(), 3);
    EXPECT_EQ(read->GetPivot().y, -1.0f);
    EXPECT_FALSE(read->GetEnableGPUInstancing());
    ASSERT_EQ(read->GetVertexStreamCount(), 5);
    EXPECT_EQ(read->GetVertexStream(4), 11);
    EXPECT_EQ(read->GetMesh(2), PPtr<Mesh>(mesh));
    EXPECT_EQ(read->GetMaskInteraction(), 1);
    EXPECT_EQ(read->GetMaterialCount(), 2) << "the second material draws trails";
    EXPECT_EQ(ParticleSystemRendererMeshCount(*read), 1);
}

// Data of older versions: the checked read turns instancing and the colour-space conversion off,
// aligns mesh particles to the local space, halves stretched pivots and rebuilds the stream list
// from the older stream mask.
TEST_F(ParticleRendererTest, TheCheckedReadBringsOlderVersionsForward)
{
    struct Case
    {
        int16_t version;
        ParticleRenderMode mode;
        bool instancing;
        bool colorSpace;
        int32_t alignment;
        float pivotX;
        int streamCount;
    };
    const Case cases[] = {
        {6, ParticleRenderMode::kStretch, true, true, 1, 2.0f, 2},
        {5, ParticleRenderMode::kStretch, true, false, 1, 2.0f, 2},
        {4, ParticleRenderMode::kMesh, false, false, 1, 2.0f, 2},
        {3, ParticleRenderMode::kMesh, false, false, 2, 2.0f, 2},
        {3, ParticleRenderMode::kStretch, false, false, 1, 1.0f, 2},
        // No stored stream mask: the default mask 27 (bits 0, 1, 3, 4) gives 0, 1, 3, 4, 5.
        {2, ParticleRenderMode::kBillboard, false, false, 1, 2.0f, 5},
    };
    for (const Case& c : cases)
    {
        ParticleSystemRenderer* source = NewRenderer("Old");
        source->SetRenderMode(c.mode);
        source->SetRenderAlignment(1);
        source->SetPivot(Vector3f(2.0f, 0.0f, 0.0f));
        const uint8_t streams[] = {7, 8};
        source->SetVertexStreams(streams, 2);
        TypeTree tree;
        BuildObjectTypeTree(*source, tree, 0);
        tree.m_Nodes[0].m_Version = c.version;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));

        ParticleSystemRenderer* read = NewRenderer("Read");
        MemoryCacheReader backend(bytes);
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
        TypeTreeReaderTransferObject(reader, *read);
        EXPECT_EQ(read->GetEnableGPUInstancing(), c.instancing) << c.version;
        EXPECT_EQ(read->GetApplyActiveColorSpace(), c.colorSpace) << c.version;
        EXPECT_EQ(read->GetRenderAlignment(), c.alignment) << c.version;
        EXPECT_EQ(read->GetPivot().x, c.pivotX) << c.version;
        ASSERT_EQ(read->GetVertexStreamCount(), c.streamCount) << c.version;
        const uint8_t fromMask[] = {0, 1, 3, 4, 5};
        for (int i = 0; c.streamCount == 5 && i < 5; ++i)
            EXPECT_EQ(read->GetVertexStream(i), fromMask[i]) << i;
    }
}

// The inline stream list holds 45 identifiers and its end marker: a longer list (a stored count
// beyond it, say) keeps its first 45 and never writes past the list.
TEST_F(ParticleRendererTest, AStreamListKeepsAtMostFortyFiveIdentifiers)
{
    ParticleSystemRenderer* r = NewRenderer("Streams");
    uint8_t many[60];
    for (int i = 0; i < 60; ++i)
        many[i] = uint8_t(i % 40);
    r->SetVertexStreams(many, 60);
    ASSERT_EQ(r->GetVertexStreamCount(), 45);
    EXPECT_EQ(r->GetVertexStream(44), uint8_t(44 % 40));
    EXPECT_EQ(r->GetVertexStream(45), kParticleVertexStreamEnd);
    r->SetVertexStreams(many, -3);
    EXPECT_EQ(r->GetVertexStreamCount(), 0);

    r->SetVertexStreams(many, 60);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*r, bytes, 0));
    ParticleSystemRenderer* read = NewRenderer("Read");
    ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
    EXPECT_EQ(read->GetVertexStreamCount(), 45);
}

TEST_F(ParticleRendererTest, MeshCountAndBoundsFollowTheLiveMeshesInAnySlot)
{
    ParticleSystemRenderer* r = NewRenderer("Meshes");
    Mesh* a = NewMesh(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    Mesh* b = NewMesh(Vector3f(10, 0, 0), Vector3f(1, 1, 1));
    r->SetMesh(1, PPtr<Mesh>(a));
    r->SetMesh(3, PPtr<Mesh>(b));
    r->SetMesh(7, PPtr<Mesh>(b));
    EXPECT_EQ(ParticleSystemRendererMeshCount(*r), 2);
    EXPECT_EQ(r->GetMeshBoundsMin().x, -1.0f);
    EXPECT_EQ(r->GetMeshBoundsMax().x, 11.0f);
    EXPECT_EQ(r->GetMeshBoundsMin().z, -3.0f);
    EXPECT_EQ(r->GetMeshBoundsMax().y, 2.0f);

    // A slot whose mesh is gone no longer counts; the bounds follow at the next refresh.
    const int32_t gone = b->GetInstanceID();
    DestroyObjectImmediately(b);
    EXPECT_EQ(ObjectFromInstanceID(gone), nullptr);
    EXPECT_EQ(ParticleSystemRendererMeshCount(*r), 1);
    r->RefreshMeshBounds();
    EXPECT_EQ(r->GetMeshBoundsMax().x, 1.0f);
}

TEST_F(ParticleRendererTest, ConsistencyOrdersTheSizesAndClampsTheNormalBlend)
{
    struct Case
    {
        float minSize, maxSize, normal;
        float expectedMin, expectedMax, expectedNormal;
    };
    const Case cases[] = {
        {-1.0f, 0.5f, 2.0f, 0.0f, 0.5f, 1.0f},
        {0.8f, 0.5f, -0.5f, 0.8f, 0.8f, 0.0f},
        {0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f},
    };
    ParticleSystemRenderer* r = NewRenderer("Checked");
    for (const Case& c : cases)
    {
        r->SetMinParticleSize(c.minSize);
        r->SetMaxParticleSize(c.maxSize);
        r->SetNormalDirection(c.normal);
        r->CheckConsistency();
        EXPECT_EQ(r->GetMinParticleSize(), c.expectedMin);
        EXPECT_EQ(r->GetMaxParticleSize(), c.expectedMax);
        EXPECT_EQ(r->GetNormalDirection(), c.expectedNormal);
    }
}

TEST_F(ParticleRendererTest, ItDrawsNothingYetAndAsksOnlyForMeshAxes)
{
    ParticleSystemRenderer* r = NewRenderer("Hooks");
    EXPECT_TRUE(r->IsInScene()) << "an enabled renderer on an active object is in the scene";
    EXPECT_FALSE(r->TakesPartInParticleCulling());
    r->OnParticleSystemUpdated(true);
    r->OnParticleSystemUpdated(false);
    r->RefreshParticleData();
    ParticleArrayRequests requests;
    requests.noiseSumStream = true;
    r->FillArrayRequests(requests);
    EXPECT_FALSE(requests.meshRenderMode);
    EXPECT_FALSE(requests.noiseSumStream);
    r->SetRenderMode(ParticleRenderMode::kMesh);
    r->FillArrayRequests(requests);
    EXPECT_TRUE(requests.meshRenderMode);
}

TEST_F(ParticleRendererTest, AParticleSystemAddedToAGameObjectBringsOneRenderer)
{
    GameObject* gameObject = NewGameObject("System");
    core::string error;
    LogCapture capture;
    ASSERT_NE(AddComponent(*gameObject, ParticleSystem::GetClassRuntimeType(), nullptr, &error), nullptr)
        << error.c_str();
    const RuntimeTypeRecord* rendererType = ParticleSystemRenderer::GetClassRuntimeType();
    auto* renderer =
        static_cast<ParticleSystemRenderer*>(GameObjectQueryComponent(*gameObject, rendererType));
    ASSERT_NE(renderer, nullptr);
    // A second system's reset finds the renderer and adds none.
    auto* other = static_cast<ParticleSystem*>(NewObjectOfType(ParticleSystem::GetClassRuntimeType()));
    ASSERT_TRUE(GameObjectAddComponentInternal(*gameObject, other));
    other->Reset();
    size_t renderers = 0;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        renderers += GameObjectGetComponentAt(*gameObject, i)->Is<ParticleSystemRenderer>() ? 1 : 0;
    EXPECT_EQ(renderers, 1u);
    EXPECT_EQ(capture.entries().size(), 0u);
}
} // namespace
