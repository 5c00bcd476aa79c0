// Shadow-caster culling.
//
// CasterCull100k/Engine: the casters of a directional and a spot light over 100,000 renderer records
// (two lists of 50,000, scattered in and around a 60-degree frustum): each light's caster planes and
// caster test set up from the camera's shadow-culling context, then every list culled in batch jobs
// on a job queue of 4 workers (plane kernel, caster test, the spot light's frustum and oriented-box
// tests), the batches' slices combined and the caster bounds joined.
// CasterCull100k/ScalarLoop: the same tests for both lights in one loop on one thread: the base test,
// a plain loop over the caster planes, the caster test and, for the spot light, its six planes and
// the oriented box, writing the indices and growing the bounds. Goal: at least 2x.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/ShadowCasterCullContext.h"
#include "Runtime/Camera/ShadowCasterCullJobs.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
constexpr size_t kRecordsPerList = 50000;

void ExtractPlanes(const Matrix4x4f& m, Plane planes[6])
{
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            const float s = side == 0 ? 1.0f : -1.0f;
            const Vector3f n(m.Get(3, 0) + s * m.Get(axis, 0), m.Get(3, 1) + s * m.Get(axis, 1),
                             m.Get(3, 2) + s * m.Get(axis, 2));
            const float length = Magnitude(n);
            planes[axis * 2 + side] = Plane(n / length, (m.Get(3, 3) + s * m.Get(axis, 3)) / length);
        }
}

struct Scene
{
    Scene()
    {
        // The camera at (0, 5, 20) looking down -z, 60 degrees, far 100, shadow range 50.
        const Vector3f position(0, 5, 20);
        ShadowCullCameraValues values;
        Matrix4x4SetTranslate(values.cameraToWorld, position);
        Matrix4x4f worldToCamera, projection;
        Matrix4x4SetTranslate(worldToCamera, -position);
        Matrix4x4SetPerspective(projection, 60.0f, 1.0f, 0.3f, 100.0f);
        Matrix4x4fMultiply(projection, worldToCamera, values.cullingWorldToClip);
        values.worldToClip = values.cullingWorldToClip;
        values.position = position;
        values.fieldOfView = 60.0f;
        values.projectionFar = 100.0f;
        values.cameraFar = 100.0f;
        ExtractPlanes(values.cullingWorldToClip, values.cullingPlanes);
        std::copy(values.cullingPlanes, values.cullingPlanes + 6, values.shadowCullingPlanes);
        BuildShadowCullContext(nullptr, values, {}, results, 50.0f, true);

        std::mt19937 random(109);
        std::uniform_real_distribution<float> x(-120, 120), y(-5, 40), z(-130, 40), e(0.2f, 2.5f);
        for (int l = 0; l < 2; ++l)
        {
            for (size_t i = 0; i < kRecordsPerList; ++i)
            {
                auto renderer = std::make_unique<TestRenderer>(RendererType::kMeshRenderer);
                const float extent = e(random);
                renderer->m_TransformInfo.localAABB =
                    AABB(Vector3f(0, 0, 0), Vector3f(extent, extent, extent));
                Matrix4x4SetTranslate(renderer->m_TransformInfo.worldMatrix,
                                      Vector3f(x(random), y(random), z(random)));
                TransformAABB(renderer->m_TransformInfo.localAABB, renderer->m_TransformInfo.worldMatrix,
                              renderer->m_TransformInfo.worldAABB);
                RegistryNode node;
                node.renderer = renderer.get();
                node.layer = uint32_t(i % 4);
                node.flags = uint32_t(1 + i % 3) << kRegistryNodeCastShadowsShift;
                nodes[l].push_back(node);
                bounds[l].push_back(renderer->m_TransformInfo.worldAABB);
                renderers.push_back(std::move(renderer));
            }
            input.lists[l] = CullingNodeList{nodes[l].data(), bounds[l].data(), nodes[l].size()};
        }

        lights[0].type = ShadowCasterLightType::kDirectional;
        lights[0].direction = Normalize(Vector3f(0.3f, -1.0f, -0.2f));
        lights[0].wantsCasterBounds = true;
        lights[1].type = ShadowCasterLightType::kSpot;
        lights[1].position = Vector3f(5, 15, -10);
        lights[1].range = 40.0f;
        lights[1].spotCotangent = 1.0f;
        // Looking straight down: light +z is world -y.
        Matrix4x4f& m = lights[1].worldToLight;
        Matrix4x4fSetIdentity(m);
        m.Get(1, 1) = 0.0f;
        m.Get(1, 2) = 1.0f;
        m.Get(2, 1) = -1.0f;
        m.Get(2, 2) = 0.0f;
        m.Get(0, 3) = -5.0f;
        m.Get(1, 3) = 10.0f;
        m.Get(2, 3) = 15.0f;
        lights[1].wantsCasterBounds = true;
    }
    const ShadowCullContext& Context() const { return *results.m_ShadowCullContext; }

    CullResults results;
    std::vector<RegistryNode> nodes[2];
    std::vector<AABB> bounds[2];
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    SceneCullingInput input;
    ShadowCasterLight lights[2];
};

// Made on first use and destroyed in main while the job system still runs.
std::unique_ptr<Scene> g_Scene;

Scene& GetScene()
{
    if (g_Scene == nullptr)
        g_Scene = std::make_unique<Scene>();
    return *g_Scene;
}

bool OutsidePlane(const Plane& p, const Vector3f& c, const Vector3f& e)
{
    const float s = Dot(p.normal, c) + p.distance;
    const float r = std::fabs(p.normal.x) * e.x + std::fabs(p.normal.y) * e.y + std::fabs(p.normal.z) * e.z;
    return s + r < 0.0f;
}

bool OrientedOutside(const Plane& p, const RendererTransformInfo& info)
{
    const Matrix4x4f& m = info.worldMatrix;
    const Vector3f c = m.MultiplyPoint3(info.localAABB.m_Center);
    const Vector3f a0 = m.GetAxisX() * info.localAABB.m_Extent.x;
    const Vector3f a1 = m.GetAxisY() * info.localAABB.m_Extent.y;
    const Vector3f a2 = m.GetAxisZ() * info.localAABB.m_Extent.z;
    const float s = Dot(p.normal, c) + p.distance;
    const float r =
        std::fabs(Dot(p.normal, a0)) + std::fabs(Dot(p.normal, a1)) + std::fabs(Dot(p.normal, a2));
    return -s > r;
}

void BM_CasterCull_Engine(benchmark::State& state)
{
    Scene& scene = GetScene();
    LightCasterCullRecord records[2];
    size_t casters = 0;
    for (auto _ : state)
    {
        CullShadowCastersForLights(records, scene.lights, 2, scene.Context(), scene.input);
        casters = 0;
        for (LightCasterCullRecord& record : records)
        {
            SyncFence(record.cullingFence);
            for (const VisibleIndexList& list : record.visible)
                casters += list.count;
        }
        benchmark::DoNotOptimize(records[1].casterBounds);
    }
    state.counters["casters"] = double(casters);
}

void BM_CasterCull_ScalarLoop(benchmark::State& state)
{
    Scene& scene = GetScene();
    // The lights' planes and caster contexts as the engine sets them up (outside the timing).
    LightCasterCullRecord setups[2];
    for (int i = 0; i < 2; ++i)
        SetupLightCasterCulling(setups[i], scene.Context(), scene.lights[i]);
    std::vector<uint32_t> out[2][2];
    for (auto& light : out)
        for (auto& list : light)
            list.reserve(kRecordsPerList);
    size_t casters = 0;
    for (auto _ : state)
    {
        casters = 0;
        for (int li = 0; li < 2; ++li)
        {
            const LightCasterCullRecord& setup = setups[li];
            MinMaxAABB box;
            for (int l = 0; l < 2; ++l)
            {
                std::vector<uint32_t>& kept = out[li][l];
                kept.clear();
                for (size_t i = 0; i < kRecordsPerList; ++i)
                {
                    const RegistryNode& node = scene.nodes[l][i];
                    const AABB& b = scene.bounds[l][i];
                    if (!IsRecordVisibleBase(node, setup.parameters))
                        continue;
                    bool outside = false;
                    for (int p = 0; p < setup.parameters.cullingPlaneCount && !outside; ++p)
                        outside = OutsidePlane(setup.parameters.cullingPlanes[p], b.m_Center, b.m_Extent);
                    if (outside || !IsShadowCaster(setup.casterContext, node, b))
                        continue;
                    if (setup.light.type == ShadowCasterLightType::kSpot)
                    {
                        for (int p = 0; p < kShadowLightPlaneCount && !outside; ++p)
                            outside =
                                OutsidePlane(setup.casterContext.lightPlanes[p], b.m_Center, b.m_Extent);
                        for (int p = 0; p < kShadowLightPlaneCount && !outside; ++p)
                            outside = OrientedOutside(setup.casterContext.lightPlanes[p],
                                                      node.renderer->m_TransformInfo);
                        if (outside)
                            continue;
                    }
                    kept.push_back(uint32_t(i));
                    box.Encapsulate(b.GetMin());
                    box.Encapsulate(b.GetMax());
                }
                casters += kept.size();
            }
            benchmark::DoNotOptimize(box);
        }
    }
    state.counters["casters"] = double(casters);
}
} // namespace

BENCHMARK(BM_CasterCull_Engine)->Name("BM_CasterCull100k/Engine")->UseRealTime();
BENCHMARK(BM_CasterCull_ScalarLoop)->Name("BM_CasterCull100k/ScalarLoop")->UseRealTime();

int main(int argc, char** argv)
{
    // The engine's cull runs on a job queue of four workers.
    JobSystemCreateWithWorkers(4);
    const int result = RunSelectedBenchmarks(argc, argv);
    g_Scene.reset();
    JobSystemStop();
    JobSystemDestroy();
    return result;
}
