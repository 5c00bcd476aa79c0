// Skinned renderer bounds.
// SkinnedBounds1000: 1,000 skinned renderers that update off-screen, each on its own game object
// with a chain of three bones below it (the middle and last bones turned, the owner scaled), their
// world matrices and bone bounds refreshed for one frame: through the skinned renderer manager's
// record jobs on a job system of four workers (Engine: UpdateFlaggedRenderers over every slot),
// against each renderer's own UpdateSkinnedTransformInfo on the main thread (MainThread). The two
// give the same boxes (checked first, within 1e-4).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBoneWeights.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRendererManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// One item of the reported rate is one renderer, so this count also scales SetItemsProcessed in
// both rows.
constexpr int kRenderers = 1000;
constexpr int kBones = 3;
constexpr int kWorkers = 4;

// The result is dereferenced unchecked, so the game object must have a Transform; the ones made
// here are all created with one.
Transform& TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(GameObjectGetTransform(gameObject));
}

TransformAccess Access(GameObject& gameObject)
{
    return TransformGetTransformAccess(TransformOf(gameObject));
}

Quaternionf RotationZ(float degrees)
{
    // Degrees times pi over 360 is half the angle in radians, as a quaternion needs: 90 degrees
    // gives about (0, 0, 0.707, 0.707).
    const float half = degrees * 3.14159265358979f / 360.0f;
    return Quaternionf(0, 0, std::sin(half), std::cos(half));
}

// A strip along x, one bone a unit of length, each vertex fully on the bone below it; the bind
// poses are the bones' inverses at rest.
Mesh* NewStrip()
{
    auto* mesh = static_cast<Mesh*>(
        ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    std::vector<Vector3f> positions;
    std::vector<BoneWeights4> weights;
    // Seven vertices at x = 0, 0.5 up to 3, with y alternating between 0 and 0.25 so that the
    // triangles have area.
    for (int i = 0; i <= 2 * kBones; ++i)
    {
        const float x = float(i) * 0.5f;
        positions.push_back(Vector3f(x, float(i % 2) * 0.25f, 0));
        BoneWeights4 w;
        w.weight[0] = 1.0f;
        // Truncation picks the bone at or before the vertex: x = 1.5 goes to bone 1. The last
        // vertex, at x = 3, would give bone 3 and is held to bone 2.
        w.boneIndex[0] = std::min(int(x), kBones - 1);
        weights.push_back(w);
    }
    MeshSetVertices(*mesh, positions.data(), uint32_t(positions.size()));
    std::vector<uint32_t> indices;
    // Each vertex starts a triangle with the next two, five in all. Adding 2 to i rather than
    // subtracting from the unsigned size avoids wraparound.
    for (uint32_t i = 0; i + 2 < positions.size(); ++i)
        indices.insert(indices.end(), {i, i + 1, i + 2});
    MeshSetSubMeshCount(*mesh, 1, false);
    if (!MeshSetTriangles(*mesh, indices.data(), uint32_t(indices.size()), 0, MeshTopology::kTriangles, 0,
                          0) ||
        !MeshSetBoneWeights(*mesh, weights.data(), uint32_t(weights.size())))
        return nullptr;
    std::vector<Matrix4x4f> poses(kBones);
    // Bone b rests at x = b, so its inverse moves by -b. This must match the bone spacing in
    // AddRig, where each bone after the first sits one unit beyond its parent.
    for (int b = 0; b < kBones; ++b)
        Matrix4x4SetTranslate(poses[size_t(b)], Vector3f(-float(b), 0, 0));
    MeshSetBindposes(*mesh, poses.data(), uint32_t(poses.size()));
    MeshRecalculateBounds(*mesh);
    return mesh;
}

struct BenchRigs
{
    // SetGfxDevice receives this member's address, so the object must not move or be copied once
    // Start has run.
    GfxDeviceNull device;
    std::vector<SkinnedMeshRenderer*> renderers;
    std::vector<uint32_t> slots; // every registered slot flagged
    // Raised before each job update, so every update passes a frame number one higher than the
    // last, starting at 1.
    int32_t frame = 0;

    GameObject* NewChild(GameObject* parent, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObjectWithComponentsFlags("Bone", true, 0, "Transform", nullptr);
        if (gameObject == nullptr)
            return nullptr;
        if (parent != nullptr)
            TransformSetParent(TransformOf(*gameObject), &TransformOf(*parent), TransformSetParentMode(0));
        // Set after the parenting, so the position is relative to the parent whatever the
        // parenting did to it.
        TransformSetLocalPosition(Access(*gameObject), position);
        return gameObject;
    }

    bool AddRig(Mesh& mesh, int i)
    {
        GameObject* owner =
            CreateGameObjectWithComponentsFlags("Skin", true, 0, "Transform", "SkinnedMeshRenderer", nullptr);
        if (owner == nullptr)
            return false;
        // Rigs stand in rows of 40, 4 apart in x and 2 apart in y: i = 83 lands at (12, 4, 0). The
        // x scale cycles through 1, 1.1 and 1.2.
        TransformSetLocalPosition(Access(*owner), Vector3f(float(i % 40) * 4.0f, float(i / 40) * 2.0f, 0));
        TransformSetLocalScale(Access(*owner), Vector3f(1.0f + 0.1f * float(i % 3), 1, 1));
        std::vector<PPtr<Transform>> bones;
        GameObject* parent = owner;
        for (int b = 0; b < kBones; ++b)
        {
            // Reusing parent makes a chain: each bone hangs below the previous one, and the first
            // sits at the owner's origin.
            parent = NewChild(parent, Vector3f(b == 0 ? 0.0f : 1.0f, 0, 0));
            if (parent == nullptr)
                return false;
            // Angles vary by rig and bone within -45 to 44 degrees: i = 5, b = 1 gives 48 - 45 =
            // 3. The first bone stays unturned.
            if (b > 0)
                TransformSetLocalRotation(Access(*parent), RotationZ(float((i * 7 + b * 13) % 90) - 45.0f));
            bones.push_back(PPtr<Transform>(&TransformOf(*parent)));
        }
        auto* renderer = static_cast<SkinnedMeshRenderer*>(
            GameObjectQueryComponent(*owner, SkinnedMeshRenderer::GetClassRuntimeType()));
        if (renderer == nullptr)
            return false;
        // The order of the bones must match the bind poses and the bone indices in the mesh's
        // weights.
        renderer->SetBones(bones.data(), bones.size());
        renderer->SetSharedMesh(PPtr<Mesh>(&mesh));
        renderer->SetUpdateWhenOffscreen(true);
        renderer->SetLocalAABB(AABB(Vector3f(1.5f, 0, 0), Vector3f(1.5f, 1, 1)));
        renderers.push_back(renderer);
        return true;
    }

    // The order matters: statics and classes come before any object is created, records are
    // rebuilt before they are looked up, and the workers exist before ResultsAgree runs the jobs.
    // False at any step means the rigs must not be benchmarked.
    bool Start()
    {
        InitializeRuntimeStatics();
        if (!InitializeEngineClassList())
            return false;
        SetGfxDevice(&device);
        SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
        Mesh* mesh = NewStrip();
        if (manager == nullptr || mesh == nullptr)
            return false;
        for (int i = 0; i < kRenderers; ++i)
            if (!AddRig(*mesh, i))
                return false;
        manager->RebuildDirtyRecords();
        // The rounding leaves at least one zero word after the last slot's word: 1,000 slots need
        // 32 words and get 33.
        slots.assign(manager->GetSlotCount() / 32 + 2, 0u);
        for (SkinnedMeshRenderer* renderer : renderers)
        {
            const uint32_t slot = uint32_t(renderer->GetManagerIndex());
            if (manager->GetRecord(slot) == nullptr)
                return false; // every renderer must be updatable in jobs
            // Slot 37 sets bit 5 of word 1.
            slots[slot >> 5] |= 1u << (slot & 31u);
        }
        JobSystemCreateWithWorkers(kWorkers);
        return ResultsAgree();
    }

    void UpdateInJobs() { GetSkinnedMeshRendererManager()->UpdateFlaggedRenderers(slots.data(), ++frame); }

    void UpdateOnMainThread()
    {
        for (SkinnedMeshRenderer* renderer : renderers)
            renderer->UpdateSkinnedTransformInfo();
    }

    // Copies the boxes in the order of renderers, so entry i of two results belongs to the same
    // renderer and survives the reset between the passes.
    std::vector<AABB> Boxes() const
    {
        std::vector<AABB> boxes;
        for (const SkinnedMeshRenderer* renderer : renderers)
            boxes.push_back(renderer->m_TransformInfo.worldAABB);
        return boxes;
    }

    // An absolute tolerance on each axis. A NaN fails every comparison and so counts as a
    // difference.
    static bool Near(const Vector3f& a, const Vector3f& b)
    {
        return std::fabs(a.x - b.x) <= 1e-4f && std::fabs(a.y - b.y) <= 1e-4f &&
               std::fabs(a.z - b.z) <= 1e-4f;
    }

    bool ResultsAgree()
    {
        UpdateInJobs();
        const std::vector<AABB> jobs = Boxes();
        // Clears what the jobs wrote, so that the main thread's pass cannot agree merely by
        // leaving the old boxes in place.
        for (SkinnedMeshRenderer* renderer : renderers)
            renderer->m_TransformInfo = RendererTransformInfo();
        UpdateOnMainThread();
        const std::vector<AABB> main = Boxes();
        for (size_t i = 0; i < jobs.size(); ++i)
            if (!Near(jobs[i].m_Center, main[i].m_Center) || !Near(jobs[i].m_Extent, main[i].m_Extent) ||
                main[i].m_Extent.x <= 0.0f)
            {
                std::fprintf(stderr, "renderer %zu: the jobs' box differs from the main thread's\n", i);
                return false;
            }
        return true;
    }
};

// Built on the first call and shared by main and both benchmarks. Start must have succeeded first,
// since the benchmarks read renderers.back(), which needs a non-empty list.
BenchRigs& Rigs()
{
    static BenchRigs rigs;
    return rigs;
}

void BM_SkinnedBounds1000_Engine(benchmark::State& state)
{
    BenchRigs& rigs = Rigs();
    for (auto _ : state)
    {
        rigs.UpdateInJobs();
        benchmark::DoNotOptimize(rigs.renderers.back()->m_TransformInfo.worldAABB);
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}

void BM_SkinnedBounds1000_MainThread(benchmark::State& state)
{
    BenchRigs& rigs = Rigs();
    for (auto _ : state)
    {
        rigs.UpdateOnMainThread();
        benchmark::DoNotOptimize(rigs.renderers.back()->m_TransformInfo.worldAABB);
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
} // namespace

// Wall time is used because the work runs on worker threads, which the main thread's CPU time
// would miss. The other row uses it too, so the two compare directly.
BENCHMARK(BM_SkinnedBounds1000_Engine)->Name("BM_SkinnedBounds1000/Engine")->UseRealTime();
BENCHMARK(BM_SkinnedBounds1000_MainThread)->Name("BM_SkinnedBounds1000/MainThread")->UseRealTime();

int main(int argc, char** argv)
{
    // Both setup and the agreement check run before any timing; if either fails, the program exits
    // with 2 and reports no figures.
    if (!Rigs().Start())
        return 2;
    return RunSelectedBenchmarks(argc, argv);
}
