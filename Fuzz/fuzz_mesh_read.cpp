// Feeds arbitrary bytes to the mesh's readers: the first byte picks the streamed read or the
// type-checked read (bit 0; bit 1 reads the bytes as a file of the other byte order) and, for the
// checked read, the stored version (bits 2-4: 0 the current version 9, 1 to 4 versions 8 down to 5);
// the rest is the stored object. A mesh that loads is uploaded to the null device, its triangles,
// indices, draw ranges and channels read, its bounds, normals and tangents recalculated and it is
// copied under a transformation, so a mesh that slipped past the read's checks would read or write
// outside its buffers. Any crash or sanitizer report is a finding; an emptied mesh is normal.
//
// MESH_SEED_DIR=DIR writes the seed corpus (meshes with normals, colours, coordinates, strips, quads,
// lines, 32-bit indices, blend shapes and skins at compression levels 0 to 3, written by the mesh's
// own writer, and the older stored versions) into DIR and exits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Mesh/MeshStoredForms.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

namespace
{
// A mesh stored in one of its older versions.
class OldMesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(OldMesh, NamedObject)
    DECLARE_OBJECT_TRANSFER(OldMesh)
public:
    OldMesh(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    MeshOldForm form;
};

template <class TransferFunction>
void OldMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    form.Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(OldMesh, 9872, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(OldMesh)

constexpr int kForms = 5; // versions 9, 8, 7, 6, 5
TypeTree* g_Trees[kForms] = {};

template <class T>
T* New()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

void WriteSeed(const char* folder, int& index, Object& object, uint8_t mode)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(object, bytes, 0))
        std::exit(1);
    FuzzWriteSeed(folder, index++, mode, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

Mesh* MakeSeedMesh(int variant)
{
    Mesh* mesh = New<Mesh>();
    mesh->SetName("seed");
    std::vector<Vector3f> positions;
    for (int i = 0; i < 9; ++i)
        positions.push_back(Vector3f(float(i % 3), float(i / 3), float(variant)));
    MeshSetVertices(*mesh, positions.data(), uint32_t(positions.size()));
    if (variant == 1)
        MeshSetIndexFormat(*mesh, IndexFormat::kUInt32);
    MeshSetSubMeshCount(*mesh, 4, false);
    const uint32_t triangles[] = {0, 1, 3, 1, 4, 3};
    const uint32_t strip[] = {0, 1, 3, 4, 6, 7};
    const uint32_t quads[] = {1, 2, 5, 4};
    const uint32_t lines[] = {6, 7, 7, 8};
    MeshSetTriangles(*mesh, triangles, 6, 0, MeshTopology::kTriangles, 0, 0);
    MeshSetTriangles(*mesh, strip, 6, 1, MeshTopology::kTriangleStrip, 0, 0);
    MeshSetTriangles(*mesh, quads, 4, 2, MeshTopology::kQuads, 0, 1);
    MeshSetTriangles(*mesh, lines, 4, 3, MeshTopology::kLines, 0, 0);
    MeshRecalculateNormals(*mesh);
    std::vector<float> uvs;
    std::vector<ColorRGBA32> colors;
    for (int i = 0; i < 9; ++i)
    {
        uvs.push_back(float(i) / 8.0f);
        uvs.push_back(1.0f - float(i) / 8.0f);
        colors.push_back(ColorRGBA32(uint8_t(i * 20), 128, 255, 200));
    }
    MeshSetUv(*mesh, 0, uvs.data(), 2, 9);
    MeshSetColors32(*mesh, colors.data(), 9);
    MeshRecalculateTangents(*mesh);
    if (variant == 2)
    {
        BlendShapeVertex delta;
        delta.vertex = Vector3f(0, 0, 1);
        delta.index = 4;
        mesh->m_Shapes.vertices.push_back(delta);
        mesh->m_Shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
        MeshBlendShapeChannel channel;
        channel.name = "up";
        channel.frameCount = 1;
        mesh->m_Shapes.channels.push_back(channel);
        mesh->m_Shapes.fullWeights.push_back(100.0f);
        MeshAddChannels(*mesh, VertexChannelBit(VertexChannel::kBlendWeight) |
                                   VertexChannelBit(VertexChannel::kBlendIndices));
    }
    MeshRecalculateBounds(*mesh);
    return mesh;
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    for (int variant = 0; variant < 3; ++variant)
    {
        Mesh* mesh = MakeSeedMesh(variant);
        for (uint8_t level = 0; level < 4; ++level)
        {
            mesh->m_MeshCompression = level;
            WriteSeed(folder, index, *mesh, 0);
            WriteSeed(folder, index, *mesh, 1);
        }
        // The older versions of the same mesh.
        OldMesh* old = New<OldMesh>();
        old->SetName("old");
        const SharedMeshData& data = mesh->GetSharedData();
        old->form.subMeshes = data.subMeshes;
        old->form.shapes = mesh->m_Shapes;
        old->form.indexFormat = int32_t(data.indexFormat);
        old->form.indexBuffer = data.indexBuffer;
        old->form.vertexData.Assign(data.vertexData);
        old->form.skin.resize(data.vertexData.GetVertexCount());
        std::vector<Vector3f> positions(mesh->GetVertexCount());
        MeshExtractVertices(*mesh, positions.data());
        old->form.arrays.vertices.assign(positions.data(), positions.data() + positions.size());
        old->form.arrays.uv.resize(positions.size());
        for (int form = 1; form < kForms; ++form)
        {
            old->form.version = int16_t(9 - form);
            WriteSeed(folder, index, *old, uint8_t(1 | (form << 2)));
        }
        DeleteObjectInternal(old);
        DeleteObjectInternal(mesh);
    }
}

void SetUp()
{
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterMeshClass("Core");
    OldMesh::RegisterClass("Core");
    InitializeAllRuntimeTypes();
    SetGfxDevice(new GfxDeviceNull());
    g_Trees[0] = FuzzTypeTreeOf(New<Mesh>());
    OldMesh* old = New<OldMesh>();
    for (int form = 1; form < kForms; ++form)
    {
        g_Trees[form] = new TypeTree();
        old->form.version = int16_t(9 - form);
        BuildObjectTypeTree(*old, *g_Trees[form], 0);
    }
    DeleteObjectInternal(old);
    FuzzWriteSeedsIfAsked("MESH_SEED_DIR", WriteSeeds);
}

void Use(Mesh& mesh)
{
    MeshCreateMesh(mesh);
    dynamic_array<int32_t> indices(kMemTempAlloc);
    for (uint32_t s = 0; s < MeshGetSubMeshCount(mesh) + 1; ++s)
    {
        MeshGetTriangles(mesh, indices, s, true);
        MeshGetIndices(mesh, indices, s, true);
        MeshGetSubMeshDrawRange(mesh, s, 1);
        MeshGetSubMeshIndexData(mesh, s);
    }
    MeshGetPrimitiveCount(mesh);
    const uint32_t count = mesh.GetVertexCount();
    std::vector<Vector3f> positions(count);
    std::vector<ColorRGBA32> colors(count);
    std::vector<float> uvs(size_t(count) * 4u);
    MeshExtractVertices(mesh, positions.data());
    MeshExtractColors32(mesh, colors.data());
    MeshExtractUv(mesh, 0, 4, uvs.data());
    Mesh* copy = New<Mesh>();
    Matrix4x4f matrix;
    Matrix4x4fSetIdentity(matrix);
    matrix.Get(0, 0) = 2.0f;
    MeshCopyTransformed(*copy, mesh, matrix);
    MeshRecalculateBounds(*copy);
    MeshRecalculateNormals(*copy);
    MeshRecalculateTangents(*copy);
    MeshCreateMesh(*copy);
    DeleteObjectInternal(copy);
    MeshUploadMeshData(mesh, true);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int form = (data[0] >> 2) & 7;
    if (form >= kForms)
        return 0;
    FuzzReadUseDelete(data, size, *g_Trees[form], New<Mesh>, [](Mesh& mesh) { Use(mesh); });
    return 0;
}
