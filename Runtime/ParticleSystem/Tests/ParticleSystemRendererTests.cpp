// The particle renderer's stored part: its defaults, the stored form in order and its round trip,
// the older versions brought forward by the checked read, the mesh cache with its strip caches and
// user links, the mask interaction with its stencil states, the hooks, and the renderer a new
// particle system adds to its game object.
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleOptionalArrays.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// Builds the renderers and meshes that the tests below drive through setters, memory round trips
// and callbacks, and reads the results back through getters. A renderer comes attached to a game
// object of its own, because the tests need the component in a scene, and a mesh comes with
// hand-set bounds so that the expected extents can be worked out by hand. Tests that need an older
// stored form do not keep old files: they write bytes in memory and pair them with a type tree
// whose version is chosen.
class ParticleRendererTest : public enginetests::EngineTest
{
protected:
    // The check is an EXPECT because a fatal gtest assertion cannot be used in a function that
    // returns a value. A failed creation is therefore recorded and null is returned, so a caller
    // that wants to stop cleanly has to assert on the result itself.
    ParticleSystemRenderer* NewRenderer(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        auto* renderer = static_cast<ParticleSystemRenderer*>(
            AddComponent(*gameObject, ParticleSystemRenderer::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(renderer, nullptr) << error.c_str();
        return renderer;
    }

    // The bounds are written straight into the mesh and no vertices are made, so a box such as
    // centre 4, extent 1 gives a maximum of 5 with no geometry behind it. The mesh is registered
    // for tear-down by instance ID, not by pointer; some tests destroy their mesh earlier
    // themselves.
    Mesh* NewMesh(const Vector3f& center, const Vector3f& extent)
    {
        auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
        DestroyAtTearDown(mesh->GetInstanceID());
        mesh->m_LocalAABB = AABB(center, extent);
        return mesh;
    }

    // A mesh of vertexCount positions and one sub-mesh over the given 16-bit or 32-bit indices;
    // indexCount larger than the indices names indices past the buffer.
    Mesh* NewIndexedMesh(uint32_t vertexCount, const std::vector<uint32_t>& indices, MeshTopology topology,
                         IndexFormat format = IndexFormat::kUInt16, uint32_t indexCount = 0)
    {
        // The unit bounds are a placeholder: the strip test that uses this helper looks at indices
        // alone.
        Mesh* mesh = NewMesh(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        EXPECT_TRUE(MeshResizeVertices(*mesh, vertexCount, VertexChannelBit(VertexChannel::kPosition)));
        SharedMeshData& data = mesh->GetWritableSharedData();
        const uint32_t size = IndexFormatSize(format);
        data.indexFormat = format;
        // The buffer is sized in bytes, so six 16-bit indices take 12 bytes. It is sized from the
        // indices given, not from indexCount, which lets a sub-mesh claim more than the buffer
        // holds.
        EXPECT_TRUE(data.indexBuffer.resize(indices.size() * size, uint8_t(0)));
        // Copies the first two or four bytes of each 32-bit value. For 16-bit indices this takes
        // the low half, which relies on a little-endian machine and on values that fit in 16 bits.
        for (size_t i = 0; i < indices.size(); ++i)
            std::memcpy(data.indexBuffer.data() + i * size, &indices[i], size);
        SubMesh subMesh;
        // Zero stands for "as many as were given". A value such as 1000 with four indices makes a
        // sub-mesh whose declared range runs far past its buffer.
        subMesh.indexCount = indexCount != 0 ? indexCount : uint32_t(indices.size());
        subMesh.topology = topology;
        subMesh.vertexCount = vertexCount;
        data.SetSingleSubMesh(subMesh);
        return mesh;
    }

    // How many of the renderer's links are in the mesh's user list.
    static int LinksIn(const Mesh& mesh, const ParticleSystemRenderer& renderer)
    {
        int links = 0;
        // The list is a ring whose head is the node inside the mesh, so the walk ends when it
        // comes back to that head, and an empty list is a head that points to itself. Counting the
        // matches, rather than stopping at the first, is what reveals a renderer linked twice.
        for (const MeshUserNode* node = mesh.m_Users.next; node != &mesh.m_Users; node = node->next)
            links += node->user == &renderer ? 1 : 0;
        return links;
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
    // Fatal, so that the loop below does not read identifiers past the end of a shorter list.
    ASSERT_EQ(r->GetVertexStreamCount(), 4);
    const uint8_t streams[] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r->GetVertexStream(i), streams[i]);
    EXPECT_EQ(ParticleSystemRendererMeshCount(*r), 0);
    // With no mesh the box is inside out, minimum at plus infinity and maximum at minus infinity.
    // Growing such a box by a real one gives exactly the real one, whereas a zero box would
    // wrongly pull the origin in.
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
    // The tree lists the base class's fields first. The flag stays set once the first field of
    // this class is met, so everything from there on is collected and an added, removed or moved
    // field changes the comparison.
    bool own = false;
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
    {
        own = own || std::string(it.Name()) == "m_RenderMode";
        if (own)
            fields.push_back(std::string(it.Name()) + " " + it.Type());
    }
    // Names, types and order are part of the stored form, so a change here means that existing
    // data reads differently. Note that the render and sort modes are stored in 16 bits, while the
    // alignment and the mask interaction take a full int.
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
    // The values set from here on differ from the defaults checked in the first test where that
    // test covers them, so a field that was not carried over shows up as its default after the
    // read.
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
    // Slot 2 is used with slots 0 and 1 left empty, which shows that the stored references keep
    // their slot and are not packed together.
    source->SetMesh(2, PPtr<Mesh>(mesh));
    source->SetMaskInteraction(1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));

    ParticleSystemRenderer* read = NewRenderer("Read");
    // A non-zero word is planted first; otherwise the zero expected after the read would prove
    // nothing.
    read->SetVertexLayoutWord(0x1234u);
    ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
    // Reading fills the fields, and the awake call then finishes the object as a load would, so
    // the checks below see the renderer in the state it has after loading.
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
    // The mesh set in slot 2 is alive, so the reference that was read back resolves and counts as
    // one.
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
    // Reading down the rows shows where each change starts. Version 6 keeps everything, version 5
    // loses the colour-space conversion, and version 4 loses instancing as well. At version 3 a
    // mesh renderer's alignment goes from 1 to 2 and a stretched pivot from 2.0 to 1.0, while the
    // billboard row at version 2 keeps both and has its two streams replaced.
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
        // Starts from a current renderer, so that instancing and the colour-space conversion are
        // on in the source and a false after the read can come only from the upgrade.
        ParticleSystemRenderer* source = NewRenderer("Old");
        source->SetRenderMode(c.mode);
        source->SetRenderAlignment(1);
        source->SetPivot(Vector3f(2.0f, 0.0f, 0.0f));
        const uint8_t streams[] = {7, 8};
        source->SetVertexStreams(streams, 2);
        TypeTree tree;
        BuildObjectTypeTree(*source, tree, 0);
        // Only the version in the tree's root is changed. The bytes keep the current layout, which
        // the rest of the tree still describes, so the reader finds each field and yet treats the
        // data as older.
        tree.m_Nodes[0].m_Version = c.version;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));

        ParticleSystemRenderer* read = NewRenderer("Read");
        // The reader is given a pointer to this backend, and the backend reads from the byte
        // array, so both have to live until the transfer is done.
        MemoryCacheReader backend(bytes);
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
        TypeTreeReaderTransferObject(reader, *read);
        EXPECT_EQ(read->GetEnableGPUInstancing(), c.instancing) << c.version;
        EXPECT_EQ(read->GetApplyActiveColorSpace(), c.colorSpace) << c.version;
        EXPECT_EQ(read->GetRenderAlignment(), c.alignment) << c.version;
        EXPECT_EQ(read->GetPivot().x, c.pivotX) << c.version;
        // Fatal, because the identifiers are read by index just below.
        ASSERT_EQ(read->GetVertexStreamCount(), c.streamCount) << c.version;
        const uint8_t fromMask[] = {0, 1, 3, 4, 5};
        // The count in the condition limits the comparison to the row whose list is rebuilt from
        // the mask; in the other rows the loop body does not run.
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
    // The values wrap at 40, so the identifier kept at index 44 is 4. That makes the last kept
    // entry different from its own index and shows that the value was copied from the right place.
    for (int i = 0; i < 60; ++i)
        many[i] = uint8_t(i % 40);
    r->SetVertexStreams(many, 60);
    ASSERT_EQ(r->GetVertexStreamCount(), 45);
    EXPECT_EQ(r->GetVertexStream(44), uint8_t(44 % 40));
    // Index 45 is the one just past the last identifier, and it can still be read: a full list
    // leaves room for its end marker there.
    EXPECT_EQ(r->GetVertexStream(45), kParticleVertexStreamEnd);
    // A negative count is taken as an empty list. Used unchecked as a size, it could turn into a
    // huge one.
    r->SetVertexStreams(many, -3);
    EXPECT_EQ(r->GetVertexStreamCount(), 0);

    // Filled again because the negative count above emptied the list. A full list is the edge case
    // for the round trip: 45 identifiers have to come back without the end marker being counted as
    // one more.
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
    // There is no slot 7, and the setting is ignored: the count below stays at 2, where a write
    // outside the four slots would have damaged the renderer.
    r->SetMesh(7, PPtr<Mesh>(b));
    EXPECT_EQ(ParticleSystemRendererMeshCount(*r), 2);
    // The first mesh spans -1 to 1 in x and the second 9 to 11, so the union runs from -1 to 11.
    // The z minimum and y maximum come from the first mesh, whose extents there are larger.
    EXPECT_EQ(r->GetMeshBoundsMin().x, -1.0f);
    EXPECT_EQ(r->GetMeshBoundsMax().x, 11.0f);
    EXPECT_EQ(r->GetMeshBoundsMin().z, -3.0f);
    EXPECT_EQ(r->GetMeshBoundsMax().y, 2.0f);

    // A slot whose mesh is gone no longer counts; the bounds follow at the next refresh.
    const int32_t gone = b->GetInstanceID();
    DestroyObjectImmediately(b);
    EXPECT_EQ(ObjectFromInstanceID(gone), nullptr);
    EXPECT_EQ(ParticleSystemRendererMeshCount(*r), 1);
    // The count is worked out from the live references when asked, but the bounds are stored, so
    // they need this call before the maximum falls from 11 back to 1.
    r->RefreshMeshBounds();
    EXPECT_EQ(r->GetMeshBoundsMax().x, 1.0f);
}

// Slots to cache entries: the usable meshes move to the front in slot order; an unreadable mesh is
// reported and forgotten, a mesh with two sub-meshes is reported and skipped but stays assigned;
// a mesh named twice takes two entries but links the renderer into its list once.
TEST_F(ParticleRendererTest, TheMeshCacheHoldsTheUsableMeshesAtTheFront)
{
    Mesh* a = NewMesh(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    a->SetName("A");
    Mesh* b = NewMesh(Vector3f(4, 0, 0), Vector3f(1, 1, 1));
    b->SetName("B");
    // The meshes meant to be turned away have an extent of 9. If one slipped into the bounds the
    // maximum would read 9 instead of the 1 or 5 that the usable meshes give.
    Mesh* unreadable = NewMesh(Vector3f(0, 0, 0), Vector3f(9, 9, 9));
    unreadable->SetName("Locked");
    unreadable->m_IsReadable = false;
    Mesh* kept = NewMesh(Vector3f(0, 0, 0), Vector3f(9, 9, 9));
    kept->m_IsReadable = false;
    // Keeping the vertices is enough to make a mesh usable even though it is not marked readable,
    // so this one is cached and its 9 does appear in the bounds.
    kept->m_KeepVertices = true;
    Mesh* split = NewMesh(Vector3f(0, 0, 0), Vector3f(9, 9, 9));
    // One more sub-mesh on top of the one the mesh has breaks the rule of exactly one.
    split->GetWritableSharedData().subMeshes.push_back(SubMesh());

    struct Case
    {
        const char* name;
        Mesh* slots[4];
        Mesh* entries[4];
        int meshCount;     // Internal_GetMeshCount's answer after the refresh
        Mesh* clearedSlot; // the slot reference the refresh forgets
        const char* message;
        float maxX;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The mesh count and the number of entries can differ. In the two sub-mesh row both references
    // stay assigned and count as 2, while one entry is filled; in the unreadable row the refused
    // reference is cleared, so 1 is left in both. The last row returns the bounds to their empty,
    // inside-out state.
    const Case cases[] = {
        {"second slot only",
         {nullptr, a, nullptr, nullptr},
         {a, nullptr, nullptr, nullptr},
         1,
         nullptr,
         "",
         1.0f},
        {"gaps", {nullptr, b, nullptr, a}, {b, a, nullptr, nullptr}, 2, nullptr, "", 5.0f},
        {"twice", {a, a, nullptr, nullptr}, {a, a, nullptr, nullptr}, 2, nullptr, "", 1.0f},
        {"unreadable",
         {unreadable, nullptr, b, nullptr},
         {b, nullptr, nullptr, nullptr},
         1,
         unreadable,
         "No mesh data available for mesh Locked on particle system Cache. Make sure Read/Write Enabled is "
         "set in the importer to work on the particle system renderer",
         5.0f},
        {"vertices kept",
         {kept, nullptr, nullptr, nullptr},
         {kept, nullptr, nullptr, nullptr},
         1,
         nullptr,
         "",
         9.0f},
        {"two sub-meshes",
         {split, a, nullptr, nullptr},
         {a, nullptr, nullptr, nullptr},
         2,
         nullptr,
         "Particle system meshes will only work with exactly one (1) sub mesh",
         1.0f},
        {"none",
         {nullptr, nullptr, nullptr, nullptr},
         {nullptr, nullptr, nullptr, nullptr},
         0,
         nullptr,
         "",
         -inf},
    };
    // One renderer serves every row, so a row also checks that links, entries and bounds left by
    // the row before it are replaced.
    ParticleSystemRenderer* r = NewRenderer("Cache");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh capture per row keeps one row's messages from being counted in the next.
        LogCapture capture;
        // Slots are set in rising order and null is set too, which clears what the previous row
        // left. In the last row the mesh with two sub-meshes sits in slot 0 and is removed by the
        // first setting, so no later refresh can report it and the log stays empty.
        for (int slot = 0; slot < 4; ++slot)
            r->SetMesh(slot, PPtr<Mesh>(c.slots[slot]));
        for (int entry = 0; entry < 4; ++entry)
            EXPECT_EQ(r->GetCachedMesh(entry), c.entries[entry]) << entry;
        EXPECT_EQ(ParticleSystemRendererMeshCount(*r), c.meshCount);
        EXPECT_EQ(r->GetMeshBoundsMax().x, c.maxX);
        // The refused mesh's slot has to read as a null reference, while the skipped one must
        // still name its mesh. The extra null test keeps rows without a cleared slot from treating
        // their empty slots as cleared ones.
        for (int slot = 0; slot < 4; ++slot)
            if (c.slots[slot] == c.clearedSlot && c.clearedSlot != nullptr)
                EXPECT_EQ(r->GetMesh(slot), PPtr<Mesh>()) << slot;
            else
                EXPECT_EQ(r->GetMesh(slot), PPtr<Mesh>(c.slots[slot])) << slot;
        // Each cached mesh lists the renderer once; the other meshes not at all.
        for (Mesh* mesh : {a, b, unreadable, kept, split})
        {
            const bool cached =
                std::find(std::begin(c.entries), std::end(c.entries), mesh) != std::end(c.entries);
            // In the row that names one mesh twice it fills two entries and still has one link. A
            // second link would deliver the mesh's messages twice and would have to be removed
            // twice.
            EXPECT_EQ(LinksIn(*mesh, *r), cached ? 1 : 0) << mesh->GetName();
        }
        if (c.message[0] == '\0')
            EXPECT_EQ(capture.entries().size(), 0u);
        else
        {
            // Each of the four settings refreshes: the first message is the one the case is about.
            const std::vector<CapturedLogEntry> entries = capture.entries();
            // Fatal, since the first entry is read next. Further entries are allowed: the mesh
            // with two sub-meshes stays in its slot and is met again by the later refreshes.
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries[0].message, c.message);
            EXPECT_EQ(entries[0].instanceId, r->GetInstanceID());
            // The mode is masked down to the two severity bits, so other flags do not matter. A
            // mesh that is forgotten gives a warning and one that is skipped but kept gives an
            // error, which is why the cleared slot can pick the expected severity.
            EXPECT_EQ(entries[0].mode & (kLogModeWarning | kLogModeError),
                      c.clearedSlot != nullptr ? uint32_t(kLogModeWarning) : uint32_t(kLogModeError));
        }
    }
}

// A strip mesh's cache is its triangle list: degenerate strip triangles dropped, odd ones with their
// first two indices swapped, triangles naming a vertex past the mesh dropped, never an index read
// past the buffer.
TEST_F(ParticleRendererTest, AStripMeshCachesItsTriangleList)
{
    struct Case
    {
        const char* name;
        uint32_t vertexCount;
        std::vector<uint32_t> indices;
        MeshTopology topology;
        IndexFormat format;
        uint32_t indexCount;
        std::vector<uint32_t> expected;
    };
    // In the first row the strip 0 1 2 2 3 4 has four windows. (0,1,2) is kept, (1,2,2) and
    // (2,2,3) repeat an index and are dropped, and (2,3,4) sits at odd position 3, so it becomes
    // (3,2,4). In the row past the vertices, (1,2,3) names vertex 3 of a mesh that has 0 to 2 and
    // is dropped. A declared count of 1000 gives the same two triangles as the four indices
    // present. A plain triangle list needs no conversion, so its cache is empty.
    const Case cases[] = {
        {"degenerates",
         5,
         {0, 1, 2, 2, 3, 4},
         MeshTopology::kTriangleStrip,
         IndexFormat::kUInt16,
         0,
         {0, 1, 2, 3, 2, 4}},
        {"two indices", 5, {0, 1}, MeshTopology::kTriangleStrip, IndexFormat::kUInt16, 0, {}},
        {"one triangle", 3, {2, 0, 1}, MeshTopology::kTriangleStrip, IndexFormat::kUInt16, 0, {2, 0, 1}},
        {"32-bit",
         4,
         {0, 1, 2, 3},
         MeshTopology::kTriangleStrip,
         IndexFormat::kUInt32,
         0,
         {0, 1, 2, 2, 1, 3}},
        {"past the vertices",
         3,
         {0, 1, 2, 3},
         MeshTopology::kTriangleStrip,
         IndexFormat::kUInt16,
         0,
         {0, 1, 2}},
        {"count past the buffer",
         4,
         {0, 1, 2, 3},
         MeshTopology::kTriangleStrip,
         IndexFormat::kUInt16,
         1000,
         {0, 1, 2, 2, 1, 3}},
        {"triangle list", 5, {0, 1, 2, 2, 3, 4}, MeshTopology::kTriangles, IndexFormat::kUInt16, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = NewIndexedMesh(c.vertexCount, c.indices, c.topology, c.format, c.indexCount);
        ParticleSystemRenderer* r = NewRenderer("Strip");
        // The mesh goes into slot 1 but lands in entry 0, so the strip indices are asked for by
        // cache entry, not by slot.
        r->SetMesh(1, PPtr<Mesh>(mesh));
        ASSERT_EQ(r->GetCachedMesh(0), mesh);
        const dynamic_array<uint32_t>& cache = r->GetStripIndices(0);
        // Copied into a vector so that it can be compared with the expected list in one check.
        EXPECT_EQ(std::vector<uint32_t>(cache.begin(), cache.end()), c.expected);
        EXPECT_TRUE(r->GetStripIndices(1).empty());
    }
}

// A cached mesh being destroyed clears its entries (the others stay where they are); refreshing
// moves the links with the cache; the renderer's cleanup leaves every list.
TEST_F(ParticleRendererTest, TheRendererFollowsItsMeshesUserLists)
{
    Mesh* a = NewMesh(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Mesh* b = NewMesh(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Mesh* c = NewMesh(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ParticleSystemRenderer* r = NewRenderer("Users");
    r->SetMesh(0, PPtr<Mesh>(a));
    r->SetMesh(1, PPtr<Mesh>(b));
    // The same mesh in slots 0 and 2, with another between them, means that one destruction has to
    // clear two entries, although the renderer is in the mesh's list once.
    r->SetMesh(2, PPtr<Mesh>(a));
    ASSERT_EQ(r->GetCachedMeshCount(), 3);

    DestroyObjectImmediately(a);
    // Entries are emptied in place. The surviving mesh stays at entry 1 and is not moved forward,
    // so code that walks the cache has to accept null entries before the last used one.
    EXPECT_EQ(r->GetCachedMesh(0), nullptr);
    EXPECT_EQ(r->GetCachedMesh(1), b);
    EXPECT_EQ(r->GetCachedMesh(2), nullptr);
    EXPECT_EQ(LinksIn(*b, *r), 1);

    // b leaves the cache: its list no longer holds the renderer, c's does.
    r->SetMesh(1, PPtr<Mesh>(c));
    EXPECT_EQ(r->GetCachedMesh(0), c);
    EXPECT_EQ(LinksIn(*b, *r), 0);
    EXPECT_EQ(LinksIn(*c, *r), 1);

    // Another mesh message leaves the cache as it was.
    MeshSendToUsers(*c, kDidModifyMesh);
    EXPECT_EQ(r->GetCachedMesh(0), c);

    // Destroying the game object takes its renderer with it, and the mesh outlives both. This is
    // the reverse of the case above, where the mesh went first.
    GameObject* gameObject = r->GetGameObjectPtr();
    DestroyObjectImmediately(gameObject);
    EXPECT_EQ(c->m_Users.next, &c->m_Users) << "the destroyed renderer left the list";
    // Sent to a list that has to be empty by now. A link left behind would make this call reach
    // the destroyed renderer.
    MeshSendToUsers(*c, kDidModifyMeshDelete);
}

// A device whose stencil states are the descriptions it was given.
class StencilRecordingDevice : public GfxDeviceNull
{
public:
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        states.push_back(state);
        return reinterpret_cast<DeviceStencilState*>(&states.back());
    }
    // A deque keeps its elements where they are when more are added at the end. In a vector,
    // growth would move them and leave the handles already given out dangling.
    std::deque<GfxStencilState> states;
};

// Mask interaction: the property and the stencil state follow the drawn interaction, which is the
// stored one from 0 to 2 and 0 (no mask) for any other stored value.
TEST_F(ParticleRendererTest, MaskInteractionSelectsAPropertyAndAStencilState)
{
    StencilRecordingDevice device;
    // The device is started and told to go away however the test ends.
    struct DeviceInUse
    {
        explicit DeviceInUse(GfxDevice& device)
        {
            // The device is set before the event is sent, so that whatever answers the event finds
            // the device in place.
            SetGfxDevice(&device);
            GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].InvokeAllWith(int32_t(0));
        }
        ~DeviceInUse()
        {
            // The reverse order of the start: the event comes first and the device is unset after
            // it, because states are released while their device is still current. At the end of a
            // passing test this is the second such event in a row, so releasing twice has to be
            // harmless.
            GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].InvokeAllWith(int32_t(1));
            SetGfxDevice(nullptr);
        }
    } inUse(device);
    struct Case
    {
        int32_t stored;
        int32_t drawn;
        bool enabled;
        int32_t func;
    };
    // Besides the three accepted values, the rows try the first value above them, one below zero
    // and the largest int. These three all fall back to the drawn value 0 and its disabled state,
    // with the stored value left as it was.
    const Case cases[] = {{0, 0, false, 8}, {1, 1, true, 4},   {2, 2, true, 5},
                          {3, 0, false, 8}, {-1, 0, false, 8}, {0x7FFFFFFF, 0, false, 8}};
    ParticleSystemRenderer* r = NewRenderer("Mask");
    const int32_t name = FastPropertyNameFromString("_MaskInteractionEnabled");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        r->SetMaskInteraction(c.stored);
        EXPECT_EQ(r->GetMaskInteraction(), c.stored);
        EXPECT_EQ(r->GetDrawnMaskInteraction(), c.drawn);
        const ShaderPropertySheet* sheet = r->GetCustomProperties();
        // The property sheet has to exist even without a mask: the shader property is then present
        // with the value 0, not absent.
        ASSERT_NE(sheet, nullptr);
        const int index = sheet->Find(name, ShaderPropertyKind::Float);
        ASSERT_GE(index, 0);
        EXPECT_EQ(sheet->GetFloat(index), c.enabled ? 1.0f : 0.0f);
        // The stored value is passed, not the drawn one, so this also checks that the lookup
        // itself maps values such as -1 or 3 to the state for no mask.
        const auto* state =
            reinterpret_cast<const GfxStencilState*>(GetParticleMaskStencilState(r->GetMaskInteraction()));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->enabled, c.enabled);
        EXPECT_EQ(state->func, c.func);
        // Front and back faces use the same comparison, so which way a particle faces does not
        // change the masking.
        EXPECT_EQ(state->backFunc, c.func);
        EXPECT_EQ(state->readMask, 0xFF);
        // With a mask on, the write mask is 0: particles are tested against the stencil but leave
        // its contents unchanged for what is drawn later.
        EXPECT_EQ(state->writeMask, c.enabled ? 0 : 0xFF);
        EXPECT_EQ(state->passOp, 0);
    }
    // A stored value outside the three is kept as read and drawn as 0 once awake.
    r->SetMaskInteraction(7);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*r, bytes, 0));
    ParticleSystemRenderer* read = NewRenderer("Read");
    ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
    // The shader property is checked after this call, since it has to match the value that was
    // read, not the one the new renderer started with.
    read->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(read->GetMaskInteraction(), 7);
    EXPECT_EQ(read->GetDrawnMaskInteraction(), 0);
    const ShaderPropertySheet* sheet = read->GetCustomProperties();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetFloat(sheet->Find(name, ShaderPropertyKind::Float)), 0.0f);

    // Sent by hand, ahead of the guard's destructor, so that the release can be observed while the
    // test is still running.
    GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].InvokeAllWith(int32_t(1));
    EXPECT_EQ(GetParticleMaskStencilState(1), nullptr) << "released with the device";
}

TEST_F(ParticleRendererTest, ANewRendererCastsNoShadowsAndUsesNoProbes)
{
    ParticleSystemRenderer* r = NewRenderer("Shadows");
    EXPECT_EQ(r->GetCastShadows(), 0u);
    EXPECT_FALSE(r->GetReceiveShadows());
    EXPECT_EQ(r->GetLightProbeUsage(), 0u);
    EXPECT_EQ(r->GetReflectionProbeUsage(), 0u);
    // Three materials are set first so that the reset has something to undo; it brings the count
    // back to one.
    r->SetMaterialCount(3);
    r->SmartReset();
    EXPECT_EQ(r->GetMaterialCount(), 1);
}

// A write never clears the cached layout; a read always does.
TEST_F(ParticleRendererTest, OnlyAReadClearsTheCachedLayout)
{
    ParticleSystemRenderer* r = NewRenderer("Layout");
    r->SetVertexLayoutWord(0x55u);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*r, bytes, 0));
    EXPECT_EQ(r->GetVertexLayoutWord(), 0x55u);
    // Building a type tree goes through the fields as a write does, without loading anything, so
    // it too must leave the layout word alone.
    TypeTree tree;
    BuildObjectTypeTree(*r, tree, 0);
    EXPECT_EQ(r->GetVertexLayoutWord(), 0x55u);
    // The renderer reads back its own bytes. The values do not change, and the word is cleared all
    // the same: the clearing depends on the read, not on a difference in the data.
    ASSERT_TRUE(ReadObjectFromMemory(*r, bytes, 0));
    EXPECT_EQ(r->GetVertexLayoutWord(), 0u);
}

// An older stored renderer: the fields the upgrade reads, under a chosen version.
struct OlderRendererForm
{
    int16_t version = 2;
    bool custom = false;
    bool hasMask = false;
    int32_t mask = 27;
    std::vector<uint8_t> streams;
    // After the list: read in place only when the whole list was consumed.
    int32_t maskInteraction = 2;

    static const char* GetTypeString() { return "ParticleSystemRenderer"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the tree, where the reader finds it and decides which upgrades to
        // apply.
        transfer.SetVersion(version);
        transfer.Transfer(custom, "m_UseCustomVertexStreams");
        // Pads after the one-byte flag, and again after the byte list below, so that the next
        // field starts aligned whatever the list's length.
        transfer.Align();
        transfer.Transfer(streams, "m_VertexStreams");
        transfer.Align();
        transfer.Transfer(maskInteraction, "m_MaskInteraction");
        if (hasMask)
            transfer.Transfer(mask, "m_VertexStreamMask");
    }
};

// The older stream mask rebuilds the list bit by bit; at version 1 a mask other than the default
// turns the custom list on. A stored list of more than 45 identifiers keeps the first 45.
TEST_F(ParticleRendererTest, OlderStreamMasksAndLongListsGiveTheStreamList)
{
    struct Case
    {
        const char* name;
        int16_t version;
        bool hasMask;
        int32_t mask;
        size_t storedStreams;
        std::vector<uint8_t> expected; // empty: the stored identifiers 0, 1, 2, ... cut to 45
        bool custom;
    };
    // Mask 27 is 1 + 2 + 8 + 16, four bits that give five identifiers, so a bit can stand for more
    // than one. With the low 14 bits set, 23 identifiers come out, among them 5 twice: duplicates
    // are kept. In the row with high bits, bits 14 to 31 add nothing and bit 0 gives the single
    // identifier 0. At version 3 the stored list of seven wins and the mask of 3 is ignored.
    const Case cases[] = {
        {"version 1 without a mask", 1, false, 0, 0, {0, 1, 3, 4, 5}, false},
        {"version 1 mask 3", 1, true, 3, 0, {0, 1}, true},
        {"version 1 mask 27", 1, true, 27, 0, {0, 1, 3, 4, 5}, false},
        {"version 2 mask 3", 2, true, 3, 0, {0, 1}, false},
        {"every bit",
         2,
         true,
         0x3FFF,
         0,
         {0, 1, 2, 3, 4, 5, 5, 8, 9, 10, 11, 14, 12, 16, 15, 19, 31, 21, 22, 34, 38, 25, 27},
         false},
        {"high bits ignored", 2, true, int32_t(0xFFFFC000u) | 1, 0, {0}, false},
        {"version 3 list", 3, true, 3, 7, {}, false},
        {"long list", 6, false, 0, 50, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OlderRendererForm stored;
        stored.version = c.version;
        stored.hasMask = c.hasMask;
        stored.mask = c.mask;
        // With 50 stored identifiers the values run from 0 to 44 and start again at 0 for the last
        // five. Those five are the ones cut, so a list that kept the wrong end would show it.
        for (size_t i = 0; i < c.storedStreams; ++i)
            stored.streams.push_back(uint8_t(i % 45));
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteValueToMemory(stored, bytes));
        TypeTree tree;
        BuildTypeTreeOf(stored, "Base", tree, 0);
        ParticleSystemRenderer* read = NewRenderer("Old");
        MemoryCacheReader backend(bytes);
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
        TypeTreeReaderTransferObject(reader, *read);
        std::vector<uint8_t> expected = c.expected;
        // An empty expectation stands for the stored list itself, cut to 45: seven identifiers in
        // one row, and 0 to 44 in the row that stores 50.
        if (expected.empty())
            expected.assign(stored.streams.begin(),
                            stored.streams.begin() + std::min<size_t>(c.storedStreams, 45));
        std::vector<uint8_t> streams;
        for (int i = 0; i < read->GetVertexStreamCount(); ++i)
            streams.push_back(read->GetVertexStream(i));
        EXPECT_EQ(streams, expected);
        // The marker has to follow the last identifier at whatever length, for a list rebuilt from
        // a mask as well as for a full one of 45.
        EXPECT_EQ(read->GetVertexStream(int(expected.size())), kParticleVertexStreamEnd);
        EXPECT_EQ(read->GetUseCustomVertexStreams(), c.custom);
        // This field lies after the list in the bytes. For the list of 50 it reads as 2 only if
        // the five identifiers that were not kept were still consumed.
        EXPECT_EQ(read->GetMaskInteraction(), 2);
    }
}

TEST_F(ParticleRendererTest, ConsistencyOrdersTheSizesAndClampsTheNormalBlend)
{
    struct Case
    {
        float minSize, maxSize, normal;
        float expectedMin, expectedMax, expectedNormal;
    };
    // The minimum is raised to 0 first and the maximum is then raised to the minimum. With -1 and
    // -2 this gives 0 and 0; taking the maximum first would lift it only to -1 and leave it below
    // the minimum. When the two are out of order, as with 0.8 and 0.5, the maximum gives way and
    // becomes 0.8. The normal blend is held between 0 and 1.
    const Case cases[] = {
        {-1.0f, 0.5f, 2.0f, 0.0f, 0.5f, 1.0f}, {0.8f, 0.5f, -0.5f, 0.8f, 0.8f, 0.0f},
        {0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f},  {-1.0f, -2.0f, 0.5f, 0.0f, 0.0f, 0.5f},
        {0.3f, 0.1f, 1.7f, 0.3f, 0.3f, 1.0f},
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

// Seen again, the renderer brings its culled system back; unseen, it culls a system that can be
// culled (and only such a one).
TEST_F(ParticleRendererTest, VisibilityReachesTheParticleSystem)
{
    GameObject* gameObject = NewGameObject("Seen");
    core::string error;
    auto* system = static_cast<ParticleSystem*>(
        AddComponent(*gameObject, ParticleSystem::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(system, nullptr) << error.c_str();
    // The test adds only the particle system; the renderer is found on the same object because the
    // system brought it along.
    auto* r = static_cast<ParticleSystemRenderer*>(
        GameObjectQueryComponent(*gameObject, ParticleSystemRenderer::GetClassRuntimeType()));
    ASSERT_NE(r, nullptr);
    // Set by hand so that the outcome depends on the flags this test controls and not on the
    // system's settings.
    system->GetState().proceduralCapable = true;
    r->BecameVisible();
    EXPECT_TRUE(r->IsVisible());
    r->BecameInvisible();
    EXPECT_FALSE(r->IsVisible());
    EXPECT_TRUE(system->GetState().culled) << "an unseen system in the scene is culled";
    // Brings the system back before the two refusals below; if it were still culled, their checks
    // for false could not pass.
    r->BecameVisible();
    EXPECT_FALSE(system->GetState().culled);
    // A system scripts changed, or one that cannot be simulated in closed form, keeps updating.
    system->GetState().ParticleStateChangedByScript = true;
    r->BecameInvisible();
    EXPECT_FALSE(system->GetState().culled);
    // The script flag is cleared again before the other one is changed, so each of the two
    // conditions is shown to prevent the culling alone.
    system->GetState().ParticleStateChangedByScript = false;
    system->GetState().proceduralCapable = false;
    r->BecameInvisible();
    EXPECT_FALSE(system->GetState().culled);
}

// At the end of a frame's update a playing system whose renderer is in the scene but was seen by
// no camera is culled and leaves the update list; one whose renderer a camera saw, and one whose
// renderer is out of the scene, keep updating.
TEST_F(ParticleRendererTest, TheUpdatesEndCullsOnlyASystemUnseenInTheScene)
{
    struct Played
    {
        ParticleSystem* system = nullptr;
        ParticleSystemRenderer* renderer = nullptr;
    };
    // Adds a system, finds the renderer that came with it and starts playing. If the system could
    // not be made, the pair is returned with null pointers, and the assertions after the four
    // calls stop the test before they are used.
    auto play = [&](const char* name)
    {
        Played p;
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        p.system = static_cast<ParticleSystem*>(
            AddComponent(*gameObject, ParticleSystem::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(p.system, nullptr) << error.c_str();
        if (p.system == nullptr)
            return p;
        p.renderer = static_cast<ParticleSystemRenderer*>(
            GameObjectQueryComponent(*gameObject, ParticleSystemRenderer::GetClassRuntimeType()));
        p.system->Play();
        return p;
    };
    const Played unseen = play("Unseen");
    const Played seen = play("Seen");
    const Played outside = play("Outside");
    // Last in the list: it moves into the culled first system's place and is visited there.
    const Played unseenLast = play("Unseen last");
    ASSERT_NE(unseen.renderer, nullptr);
    ASSERT_NE(unseenLast.renderer, nullptr);
    ASSERT_NE(seen.renderer, nullptr);
    ASSERT_NE(outside.renderer, nullptr);
    for (const Played* p : {&unseen, &seen, &outside, &unseenLast})
    {
        ASSERT_TRUE(p->system->GetState().proceduralCapable)
            << "the defaults can be simulated in closed form";
        // An index of zero or more is a place in the manager's update list, and -1 means that the
        // system is not in it.
        ASSERT_GE(p->system->activeIndex, 0);
    }
    seen.renderer->BecameVisible();
    // Disabling takes this renderer out of the scene. It is as unseen as the first one, so the
    // pair shows that being unseen is not enough for culling.
    outside.renderer->SetEnabled(false);
    ASSERT_FALSE(outside.renderer->IsInScene());

    ParticleFrameTime time;
    time.deltaTime = time.unscaledDeltaTime = 0.1f;
    time.maximumParticleDeltaTime = 0.3f;
    time.playerRunning = true;
    // The time of culling is taken from here. 7.5 is exact in binary, so it can be compared for
    // equality below.
    time.now = 7.5;
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    // Scheduling has to come before finishing, and both get the same frame time. The culling under
    // test belongs to the end of the update.
    ScheduleAll(manager, time, 1.0f);
    FinishSystems(manager, time);

    for (const Played* p : {&unseen, &unseenLast})
    {
        EXPECT_TRUE(p->system->GetState().culled);
        EXPECT_EQ(p->system->GetState().cullTime, 7.5);
        EXPECT_EQ(p->system->activeIndex, -1);
        EXPECT_TRUE(p->system->IsPlaying()) << "a culled looping system counts as playing";
    }
    for (const Played* p : {&seen, &outside})
    {
        EXPECT_FALSE(p->system->GetState().culled);
        EXPECT_GE(p->system->activeIndex, 0) << "still updated";
    }
    // Four systems were playing and two were culled, which leaves the two that keep updating.
    EXPECT_EQ(manager.GetCount(), 2u);
    // Seen again, the culled system is brought back into the update.
    unseen.renderer->BecameVisible();
    EXPECT_FALSE(unseen.system->GetState().culled);
    EXPECT_GE(unseen.system->activeIndex, 0);
}

TEST_F(ParticleRendererTest, ItDrawsNothingYetAndAsksOnlyForMeshAxes)
{
    ParticleSystemRenderer* r = NewRenderer("Hooks");
    EXPECT_TRUE(r->IsInScene()) << "an enabled renderer on an active object is in the scene";
    EXPECT_TRUE(r->TakesPartInParticleCulling());
    // These hooks leave nothing here to compare; the test makes sure that they can be called on a
    // renderer that has drawn nothing.
    r->OnParticleSystemUpdated(true);
    r->OnParticleSystemUpdated(false);
    r->RefreshParticleData();
    ParticleArrayRequests requests;
    // Set to true beforehand so that the false below proves that the request is overwritten.
    // Merely adding to the flags would leave an old request standing.
    requests.noiseSumStream = true;
    r->FillArrayRequests(requests);
    EXPECT_FALSE(requests.meshRenderMode);
    EXPECT_FALSE(requests.noiseSumStream);
    r->SetRenderMode(ParticleRenderMode::kMesh);
    r->FillArrayRequests(requests);
    EXPECT_TRUE(requests.meshRenderMode);
}

TEST_F(ParticleRendererTest, TheBuiltLayoutFollowsTheStreamsAndAsksForNoise)
{
    ParticleSystemRenderer* r = NewRenderer("Layout streams");
    r->BuildVertexLayout(false);
    EXPECT_EQ(r->GetVertexLayout().stride, 36) << "the default billboard vertex";
    EXPECT_NE(r->GetVertexLayoutWord(), 0u);

    // The last two identifiers are the ones that matter for noise: once the list is cut to its
    // first three further down, the request for the noise sum is gone.
    const uint8_t streams[] = {0, 3, 4, 40, 44};
    r->SetVertexStreams(streams, 5);
    r->BuildVertexLayout(false);
    EXPECT_EQ(r->GetVertexLayout().stride, 36) << "custom streams off: the stored list is not drawn";
    r->SetUseCustomVertexStreams(true);
    // The word doubles as the sign that a layout is built: zero means that it has to be built
    // again before drawing. A setter that changes what a vertex holds and left the word alone
    // would let the old layout be used.
    EXPECT_EQ(r->GetVertexLayoutWord(), 0u) << "switching the custom streams asks for a new layout";
    r->BuildVertexLayout(false);
    const ParticleVertexLayout& layout = r->GetVertexLayout();
    EXPECT_EQ(layout.fixedSize, 16);
    // The sum keeps the sizes apart on purpose: 28 bytes of custom data in three parts, on top of
    // the 16 fixed bytes checked above.
    EXPECT_EQ(layout.customSize, 8 + 8 + 12);
    ParticleArrayRequests requests;
    r->FillArrayRequests(requests);
    EXPECT_TRUE(requests.noiseSumStream);
    EXPECT_TRUE(requests.noiseImpulseStream);
    r->SetVertexStreams(streams, 3);
    EXPECT_EQ(r->GetVertexLayoutWord(), 0u) << "new streams ask for a new layout";
    r->BuildVertexLayout(false);
    // The same request object is used again, still holding true from the longer list, so the false
    // below shows that the call clears what is no longer wanted.
    r->FillArrayRequests(requests);
    EXPECT_FALSE(requests.noiseSumStream);

    // Changing the render mode also clears the word, because mesh particles and billboards do not
    // share a vertex.
    r->SetRenderMode(ParticleRenderMode::kMesh);
    EXPECT_EQ(r->GetVertexLayoutWord(), 0u);
    r->SetUseCustomVertexStreams(false);
    r->BuildVertexLayout(false);
    // A stride of 0 is a valid answer here, so code that divides by the stride or sizes a buffer
    // from it has to allow for zero.
    EXPECT_EQ(r->GetVertexLayout().stride, 0) << "mesh particles without a mesh have no vertex";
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
    // Counts the components one by one, since a query returns a single renderer and would not show
    // a second.
    size_t renderers = 0;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        renderers += GameObjectGetComponentAt(*gameObject, i)->Is<ParticleSystemRenderer>() ? 1 : 0;
    EXPECT_EQ(renderers, 1u);
    // Neither adding the system nor resetting the second one may log anything, so finding a
    // renderer already there counts as normal.
    EXPECT_EQ(capture.entries().size(), 0u);
}
} // namespace
