// CPU skinning and mesh combining against named baselines.
//
// Skin4Bones64k: 65,536 vertices of position, normal and tangent (40 bytes each), four bones per
// vertex over 64 bone matrices, skinned into a second array: DeformSkinnedMesh (Engine) against the
// same weighted matrix sum per vertex with Eigen's Matrix4f (Eigen) and against a plain scalar loop
// (PlainLoop).
//
// Combine100: 100 instances of a 512-vertex mesh (position, normal, one UV set, 16-bit triangles),
// each placed by its own translation, combined into one merged mesh: MeshCombineMeshes (Engine)
// against the same combine written plainly (Memcpy): positions through each instance's matrix,
// normals through its inverse transpose and normalised, UVs copied, triangles rebased into 32-bit
// indices, the bounds of every position. The reference once only copied the bytes (engine 7.1x it);
// doing the work the combined mesh must hold, it is now the slower (engine 0.68x it: the engine
// turns normals four at a time).
// Where the engine's time goes (perf): the vertex channels 73% (positions, normals four at a time,
// UVs), the indices rebased and widened 13%, the merged mesh's own bookkeeping 13% (the triangles
// set, its bounds), copying 6%; allocation is under 0.1%.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Mesh/BoneWeights.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshCombiner.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#if BENCH_HAVE_EIGEN
#include <Eigen/Core>
#include <Eigen/StdVector>
#endif

namespace
{
// --- Skin4Bones64k ----------------------------------------------------------------------------------

constexpr uint32_t kSkinVertices = 65536;
constexpr int kSkinBones = 64;
constexpr uint32_t kSkinStride = 40;

struct SkinData
{
    std::vector<Matrix4x4f> matrices;
    std::vector<BoneWeights4> influences;
    std::vector<float> source;
    std::vector<float> destination;

    SkinData()
        : matrices(kSkinBones), influences(kSkinVertices), source(10 * kSkinVertices + 4),
          destination(10 * kSkinVertices + 4)
    {
        std::mt19937 random(20261231);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        for (Matrix4x4f& m : matrices)
        {
            for (float& f : m.m_Data)
                f = value(random);
            m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
            m.m_Data[15] = 1.0f;
        }
        for (BoneWeights4& w : influences)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                w.weight[k] = value(random) + 1.0f;
                sum += w.weight[k];
                w.boneIndex[k] = int32_t(random() % kSkinBones);
            }
            for (float& weight : w.weight)
                weight /= sum;
        }
        for (uint32_t v = 0; v < kSkinVertices; ++v)
        {
            for (int k = 0; k < 10; ++k)
                source[10 * v + k] = value(random);
            source[10 * v + 9] = 1.0f;
        }
    }
};

SkinData& Skin()
{
    static SkinData data;
    return data;
}

void BM_Skin4Bones64k_Engine(benchmark::State& state)
{
    SkinData& data = Skin();
    SkinJobRecord* record = AllocateSkinJobRecord(kSkinBones, 0);
    std::memcpy(record->poseMatrices, data.matrices.data(), sizeof(Matrix4x4f) * kSkinBones);
    record->sourceVertices = data.source.data();
    record->destination = data.destination.data();
    record->sourceStride = kSkinStride;
    record->influences = data.influences.data();
    record->bonesPerVertex = 4;
    record->boneCount = kSkinBones;
    record->vertexCount = kSkinVertices;
    record->hasNormals = 1;
    record->hasTangents = 1;
    for (auto _ : state)
    {
        DeformSkinnedMesh(*record);
        benchmark::DoNotOptimize(data.destination.data());
        benchmark::ClobberMemory();
    }
    ReleaseSkinJobRecord(record);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkinVertices);
}
BENCHMARK(BM_Skin4Bones64k_Engine)->Name("BM_Skin4Bones64k/Engine");

#if BENCH_HAVE_EIGEN
void BM_Skin4Bones64k_Eigen(benchmark::State& state)
{
    SkinData& data = Skin();
    std::vector<Eigen::Matrix4f, Eigen::aligned_allocator<Eigen::Matrix4f>> matrices(kSkinBones);
    for (int b = 0; b < kSkinBones; ++b)
        matrices[size_t(b)] = Eigen::Map<const Eigen::Matrix4f>(data.matrices[size_t(b)].m_Data);
    for (auto _ : state)
    {
        const float* in = data.source.data();
        float* out = data.destination.data();
        for (uint32_t v = 0; v < kSkinVertices; ++v, in += 10, out += 10)
        {
            const BoneWeights4& w = data.influences[v];
            const Eigen::Matrix4f b = w.weight[0] * matrices[size_t(w.boneIndex[0])] +
                                      w.weight[1] * matrices[size_t(w.boneIndex[1])] +
                                      w.weight[2] * matrices[size_t(w.boneIndex[2])] +
                                      w.weight[3] * matrices[size_t(w.boneIndex[3])];
            const Eigen::Vector4f position = b * Eigen::Vector4f(in[0], in[1], in[2], 1.0f);
            const Eigen::Vector3f normal =
                b.topLeftCorner<3, 3>() * Eigen::Map<const Eigen::Vector3f>(in + 3);
            const Eigen::Vector3f tangent =
                b.topLeftCorner<3, 3>() * Eigen::Map<const Eigen::Vector3f>(in + 6);
            Eigen::Map<Eigen::Vector3f> outPosition(out);
            Eigen::Map<Eigen::Vector3f> outNormal(out + 3);
            Eigen::Map<Eigen::Vector3f> outTangent(out + 6);
            outPosition = position.head<3>();
            outNormal = normal;
            outTangent = tangent;
            out[9] = in[9];
        }
        benchmark::DoNotOptimize(data.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkinVertices);
}
BENCHMARK(BM_Skin4Bones64k_Eigen)->Name("BM_Skin4Bones64k/Eigen");
#endif

void BM_Skin4Bones64k_PlainLoop(benchmark::State& state)
{
    SkinData& data = Skin();
    for (auto _ : state)
    {
        const float* in = data.source.data();
        float* out = data.destination.data();
        for (uint32_t v = 0; v < kSkinVertices; ++v, in += 10, out += 10)
        {
            const BoneWeights4& w = data.influences[v];
            float b[16] = {};
            for (int k = 0; k < 4; ++k)
            {
                const float* m = data.matrices[size_t(w.boneIndex[k])].m_Data;
                for (int e = 0; e < 16; ++e)
                    b[e] += w.weight[k] * m[e];
            }
            for (int r = 0; r < 3; ++r)
            {
                out[r] = b[r] * in[0] + b[4 + r] * in[1] + b[8 + r] * in[2] + b[12 + r];
                out[3 + r] = b[r] * in[3] + b[4 + r] * in[4] + b[8 + r] * in[5];
                out[6 + r] = b[r] * in[6] + b[4 + r] * in[7] + b[8 + r] * in[8];
            }
            out[9] = in[9];
        }
        benchmark::DoNotOptimize(data.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkinVertices);
}
BENCHMARK(BM_Skin4Bones64k_PlainLoop)->Name("BM_Skin4Bones64k/PlainLoop");

// --- Combine100 -------------------------------------------------------------------------------------

constexpr int kCombineInstances = 100;
constexpr uint32_t kCombineGrid = 16; // 16 x 32 = 512 vertices
constexpr uint32_t kCombineVertices = kCombineGrid * 32;

struct CombineData
{
    Mesh* source = nullptr;
    Mesh* target = nullptr;
    CombineInstances instances;
    // The source mesh's channels and triangles as plain arrays, for the plain combine.
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<float> uv;
    std::vector<uint16_t> triangles;
};

Mesh* NewMesh(const char* name)
{
    auto* mesh = static_cast<Mesh*>(
        ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName(name);
    return mesh;
}

CombineData& Combine()
{
    static CombineData* data = []
    {
        CreateObjectTablesAndTypeRegistry();
        InitializeRuntimeStatics();
        EditorExtension::RegisterClass("Core");
        GameObject::RegisterGameObjectClass("Core");
        Component::RegisterClass("Core");
        NamedObject::RegisterClass("Core");
        RegisterMeshClass("Core");
        InitializeAllRuntimeTypes();
        InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
        ResolveMessageHandlers(GetMessageHandler());
        auto* made = new CombineData();
        made->source = NewMesh("grid");
        std::vector<Vector3f> positions;
        std::vector<Vector3f> normals;
        std::vector<float> uv;
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < kCombineGrid; ++x)
            {
                positions.push_back(Vector3f(float(x), float(y), 0.0f));
                normals.push_back(Vector3f(0, 0, 1));
                uv.push_back(float(x) / kCombineGrid);
                uv.push_back(float(y) / 32.0f);
            }
        std::vector<uint16_t> triangles;
        for (uint32_t y = 0; y + 1 < 32; ++y)
            for (uint32_t x = 0; x + 1 < kCombineGrid; ++x)
            {
                const uint16_t i = uint16_t(y * kCombineGrid + x);
                const uint16_t quad[6] = {i,
                                          uint16_t(i + kCombineGrid),
                                          uint16_t(i + 1),
                                          uint16_t(i + 1),
                                          uint16_t(i + kCombineGrid),
                                          uint16_t(i + kCombineGrid + 1)};
                triangles.insert(triangles.end(), quad, quad + 6);
            }
        MeshSetVertices(*made->source, positions.data(), kCombineVertices);
        MeshSetNormals(*made->source, normals.data(), kCombineVertices);
        MeshSetUv(*made->source, 0, uv.data(), 2, kCombineVertices);
        MeshSetTriangles(*made->source, triangles.data(), uint32_t(triangles.size()), 0,
                         MeshTopology::kTriangles, kMeshSetTrianglesSource16, 0);
        made->positions = positions;
        made->normals = normals;
        made->uv = uv;
        made->triangles = triangles;
        made->target = NewMesh("combined");
        for (int i = 0; i < kCombineInstances; ++i)
        {
            CombineInstance instance;
            instance.mesh = made->source;
            instance.transform.m_Data[12] = float(i * 20);
            made->instances.push_back(instance);
        }
        return made;
    }();
    return *data;
}

void BM_Combine100_Engine(benchmark::State& state)
{
    CombineData& data = Combine();
    for (auto _ : state)
    {
        MeshCombineMeshes(data.instances, *data.target, true, true);
        benchmark::DoNotOptimize(data.target->GetVertexData().GetData());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCombineInstances * kCombineVertices);
}
BENCHMARK(BM_Combine100_Engine)->Name("BM_Combine100/Engine");

// The same combine written plainly: per instance its positions through the instance's matrix, its
// normals through the matrix's inverse transpose and normalised, its UVs copied, into one
// interleaved block; its triangles rebased by the instance's first vertex into 32-bit indices (the
// merged mesh has more than 65,535 vertices); and the bounds of every position.
void BM_Combine100_Memcpy(benchmark::State& state)
{
    CombineData& data = Combine();
    constexpr size_t kFloats = 8; // position, normal, uv
    std::vector<float> vertices(kFloats * kCombineVertices * kCombineInstances);
    std::vector<uint32_t> indices(data.triangles.size() * kCombineInstances);
    for (auto _ : state)
    {
        Vector3f low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
        for (int i = 0; i < kCombineInstances; ++i)
        {
            const Matrix4x4f& m = data.instances[size_t(i)].transform;
            Matrix3x3f normalMatrix;
            Matrix3x3fFromMatrix4x4f(normalMatrix, m);
            Matrix3x3fInvertTranspose(normalMatrix);
            float* out = vertices.data() + kFloats * kCombineVertices * size_t(i);
            for (uint32_t v = 0; v < kCombineVertices; ++v, out += kFloats)
            {
                const Vector3f p = m.MultiplyPoint3(data.positions[v]);
                Vector3f n = normalMatrix.MultiplyVector3(data.normals[v]);
                const float length = Magnitude(n);
                n = length > 0.0f ? n / length : Vector3f(0, 0, 0);
                out[0] = p.x, out[1] = p.y, out[2] = p.z;
                out[3] = n.x, out[4] = n.y, out[5] = n.z;
                out[6] = data.uv[2 * v], out[7] = data.uv[2 * v + 1];
                low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
                high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
            }
            uint32_t* to = indices.data() + data.triangles.size() * size_t(i);
            const uint32_t base = kCombineVertices * uint32_t(i);
            for (size_t t = 0; t < data.triangles.size(); ++t)
                to[t] = base + data.triangles[t];
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCombineInstances * kCombineVertices);
}
BENCHMARK(BM_Combine100_Memcpy)->Name("BM_Combine100/Memcpy");
} // namespace

BENCHMARK_MAIN();
