// Light culling, the forward light blocks and the light probe search.
//
// ProbeSearch10k/Engine: 10,000 positions moving in small steps through 4,096 cells, each search
// walking from the cell the previous one found. ProbeSearch10k/BruteForce: every cell tested for each
// position.
//
// CullLights256/Engine: the camera's light cull as the engine runs it for 256 point and spot lights
// (half each, scattered in and around a 60-degree frustum): gathering the records with their
// spheres, the batched cull on a job queue of 4 workers with each visible light's screen rectangle
// (its hull clipped against the view), and the culled records in their order.
// CullLights256/ScalarLoop: the sphere-against-planes test and the projected bounds (the same hull
// clipping, ComputeLightScreenRect) in one loop on one thread, without records.
//
// LightBlock1000/Engine: the per-object light blocks of 1,000 objects with 8 lights each (sorted by
// score, then BuildForwardLightsBlock with its roles, fades and SH packing).
// LightBlock1000/PlainSort: std::sort of the pairs and a direct split by the records' types
// (directional lights into the SH, then four per pixel and the rest per vertex), the SH packed the
// same way.
//
// PerObjectLights10k/Engine: the per-object light lists of 10,000 render nodes against 32 point
// lights in jobs on the 4 workers (sized by node-light pairs, merged into one list). AllPairs: every
// node-light pair tested with the same box-sphere tests on one thread, the importance computed and
// each node's pairs sorted with std::sort. Goal: at least 3x. Memory: 8 bytes a pair, 4 an offset.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/LightProbeInterpolation.h"
#include "Runtime/Camera/PerObjectLists.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/LightProbeTestCells.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
constexpr int kLightCount = 256;
constexpr int kObjectCount = 1000;
constexpr int kLightsPerObject = 8;
// The 1,000 objects draw their lights from this pool, so many objects share a record.
constexpr int kBlockRecords = 64;

// The view used by both culling cases. Plane normals point inward: for the point (0, 0, -10) the
// first side plane gives 0.5 * 10 = 5, the near plane 10 - 0.3 = 9.7 and the far plane 100 - 10 =
// 90, all positive and so inside.
LightCullingInput FrustumInput()
{
    LightCullingInput input;
    // Looking down −z from the origin, 60 degrees each way, near 0.3, far 100.
    const float c = std::cos(3.14159265f / 6.0f), s = std::sin(3.14159265f / 6.0f);
    input.planes[0] = Plane(c, 0, -s, 0);
    input.planes[1] = Plane(-c, 0, -s, 0);
    input.planes[2] = Plane(0, c, -s, 0);
    input.planes[3] = Plane(0, -c, -s, 0);
    input.planes[4] = Plane(0, 0, -1, -0.3f);
    input.planes[5] = Plane(0, 0, 1, 100.0f);
    input.planeCount = 6;
    // The projection repeats the field of view and the near and far distances of the planes.
    // Change them together, since visibility is tested against the planes while the screen
    // rectangles come from this matrix.
    Matrix4x4SetPerspective(input.viewProjection[0], 60.0f, 1.0f, 0.3f, 100.0f);
    input.nearDistance = 0.3f;
    input.farDistance = 100.0f;
    input.viewAxis = Vector3f(0, 0, -1);
    input.lightDepthLimit = 100.0f;
    return input;
}

// The lights and their bounding spheres, parallel by index. The fixed seed gives the engine case
// and the scalar loop the same set.
struct LightSet
{
    std::vector<SharedLightData*> lights;
    std::vector<Vector4f> spheres;

    LightSet()
    {
        std::mt19937 random(11);
        // The ranges reach past the frustum on purpose of the test mix: z runs from behind the
        // camera at 5 to beyond the far plane at -110, so some lights are culled and others
        // straddle a plane.
        std::uniform_real_distribution<float> xy(-40.0f, 40.0f), z(-110.0f, 5.0f), range(1.0f, 8.0f),
            axis(-1.0f, 1.0f);
        for (int i = 0; i < kLightCount; ++i)
        {
            SharedLightData* light = NewSharedLightData(kMemRenderer);
            light->ResetToDefaults();
            const bool spot = (i & 1) != 0;
            light->m_Type = int32_t(spot ? LightType::kSpot : LightType::kPoint);
            light->m_Range = range(random);
            light->m_SpotAngle = 45.0f;
            Vector3f forward(axis(random), axis(random), axis(random));
            // A random vector shorter than 0.01 is replaced with the view direction, which avoids
            // dividing by a length near zero.
            forward = Magnitude(forward) > 0.01f ? forward / Magnitude(forward) : Vector3f(0, 0, -1);
            Matrix3x3f rotation;
            // A look rotation needs an up vector that is not parallel to forward. When Y gives no
            // rotation, X is used as up instead.
            if (!LookRotationToMatrix(forward, Vector3f(0, 1, 0), rotation))
                LookRotationToMatrix(forward, Vector3f(1, 0, 0), rotation);
            Matrix4x4f localToWorld;
            Matrix4x4fFromMatrix3x3f(localToWorld, rotation);
            localToWorld.m_Data[12] = xy(random), localToWorld.m_Data[13] = xy(random);
            localToWorld.m_Data[14] = z(random);
            Matrix4x4f worldToLocal;
            // The inverse is computed from the very matrix that is set with it, so the two stay
            // consistent.
            Matrix4x4InvertAffine(localToWorld, worldToLocal);
            light->SetTransformMatrices(localToWorld, worldToLocal);
            // Comes after type, range, angle and matrices are set, because the sphere below reads
            // the derived m_SpotInverseCosine.
            light->RefreshDerivedValues();
            const Vector3f p = localToWorld.GetPosition();
            // The sphere is centred on the light itself. A point light's radius is its range; a
            // spot's is scaled up, since the rim of a flat-ended cone lies farther from the apex
            // than the cone is long.
            spheres.push_back(
                Vector4f(p.x, p.y, p.z, light->m_Range * (spot ? light->m_SpotInverseCosine : 1.0f)));
            lights.push_back(light);
        }
    }
    // Gives back the reference each light was created with.
    ~LightSet()
    {
        for (SharedLightData* light : lights)
            light->Release();
    }
};

// Runs the whole cull once per iteration. Gathering, output and result are built anew each time,
// so their allocations count towards the measured time. The counts are kept outside the loop to be
// reported after it.
void BM_CullLights_Engine(benchmark::State& state)
{
    const LightSet set;
    const LightCullingInput input = FrustumInput();
    size_t records = 0;
    int32_t visible = 0;
    int32_t fading = 0;
    for (auto _ : state)
    {
        GatheredLights gathered;
        for (int i = 0; i < kLightCount; ++i)
            gathered.AddLocal(set.lights[size_t(i)], set.spheres[size_t(i)]);
        LocalLightCullOutput output;
        JobFence fence;
        ScheduleLocalLightCulling(fence, gathered, input, output);
        // The jobs fill output and read gathered, so the record building below may start only
        // after this wait, and both objects have to live until then.
        SyncFence(fence);
        CulledLights result;
        BuildDirectionalLightRecords(gathered, result);
        BuildLocalLightRecords(gathered, input, output, result);
        records = result.lights.size();
        visible = result.visibleSpotCount + result.visiblePointCount;
        fading = result.offScreenSpotCount + result.offScreenPointCount;
        benchmark::DoNotOptimize(result.lights.data());
    }
    // The records are the visible lights and those fading out beyond the frustum (the loop makes none).
    state.counters["records"] = double(records);
    state.counters["visible"] = double(visible);
    state.counters["fading"] = double(fading);
    state.SetItemsProcessed(state.iterations() * kLightCount);
}

// What the plain loop keeps for a visible light: its index in the LightSet and its screen
// rectangle.
struct ScalarRecord
{
    int32_t index;
    Rectf rect;
};

void BM_CullLights_ScalarLoop(benchmark::State& state)
{
    const LightSet set;
    const LightCullingInput input = FrustumInput();
    std::vector<ScalarRecord> records;
    // At most one record is made per light, so this one reservation is enough and the timed loop
    // does not allocate for the vector.
    records.reserve(kLightCount);
    for (auto _ : state)
    {
        records.clear();
        for (int i = 0; i < kLightCount; ++i)
        {
            const Vector4f& sphere = set.spheres[size_t(i)];
            const Vector3f centre(sphere.x, sphere.y, sphere.z);
            bool inside = true;
            // Stops at the first plane that has the whole sphere behind it. With radius 5, a
            // centre 4 behind a plane passes (-4 > -5), and one exactly 5 behind fails. A sphere
            // near a frustum corner can pass every plane without touching the frustum, so the test
            // errs towards keeping lights.
            for (int p = 0; p < input.planeCount && inside; ++p)
                inside = input.planes[p].GetDistanceToPoint(centre) > -sphere.w;
            if (!inside)
                continue;
            ScalarRecord record{i, Rectf()};
            ComputeLightScreenRect(*set.lights[size_t(i)], input.viewProjection[0], record.rect);
            records.push_back(record);
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["records"] = double(records.size());
    state.SetItemsProcessed(state.iterations() * kLightCount);
}

// The culled records the blocks are built from, and each object's eight lights with their scores.
struct BlockScene
{
    // Holds the creation references. Each culled record retains its light as well, so a light has
    // two holders while the scene lives.
    std::vector<SharedLightData*> made;
    CulledLights culled;
    std::vector<ForwardLightPair> pairs;
    SphericalHarmonicsL2 ambient;

    BlockScene()
    {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f), score(0.0f, 2000.0f);
        for (int i = 0; i < kBlockRecords; ++i)
        {
            SharedLightData* light = NewSharedLightData(kMemRenderer);
            light->ResetToDefaults();
            // Every third light is a spot, starting with the first: 22 spots and 42 points among
            // the 64.
            light->m_Type = int32_t(i % 3 == 0 ? LightType::kSpot : LightType::kPoint);
            Matrix4x4f m = kLightIdentityMatrix;
            m.m_Data[12] = coordinate(random), m.m_Data[13] = coordinate(random),
            m.m_Data[14] = coordinate(random);
            light->SetTransformMatrices(m, kLightIdentityMatrix);
            light->RefreshDerivedValues();
            made.push_back(light);
            CulledLight& record = *culled.lights.emplace_back();
            record.lightData = RetainedPtr<SharedLightData>(light);
            record.type = light->m_Type;
            record.cullingMask = light->m_CullingMask;
        }
        // Both ends of this distribution are included, so the upper one is the last valid record
        // index.
        std::uniform_int_distribution<int> which(0, kBlockRecords - 1);
        // Object o owns the eight pairs from o * 8 on: object 2 has pairs 16 to 23. Records are
        // drawn independently, so one object can hold the same record twice.
        for (int o = 0; o < kObjectCount * kLightsPerObject; ++o)
            pairs.push_back(ForwardLightPair{which(random), score(random)});
        SphericalHarmonicsL2AddAmbient(ambient, ColorRGBAf(0.2f, 0.2f, 0.25f, 1.0f));
    }
    ~BlockScene()
    {
        // Drops the records' references first, then the creation references below.
        culled.lights.clear();
        for (SharedLightData* light : made)
            light->Release();
    }
};

// Highest score first. The strict comparison is what std::sort requires; with >= equal scores
// would break its ordering rules. Pairs with equal scores may end in either order.
bool ByScore(const ForwardLightPair& a, const ForwardLightPair& b)
{
    return a.score > b.score;
}

// Builds the blocks of all objects into one array. The setup points at the sorted buffer once, and
// the loop refills that buffer for each object before the build reads it.
void BM_LightBlock_Engine(benchmark::State& state)
{
    const BlockScene scene;
    ForwardLightBlockArray blocks;
    ForwardLightPair sorted[kLightsPerObject];
    ObjectLightingSetup object;
    object.ambientSH = &scene.ambient;
    object.pixelLightLimit = 4;
    object.pairs = sorted;
    object.pairCount = kLightsPerObject;
    for (auto _ : state)
    {
        // Empties the array, so an iteration does not append to the blocks of the one before.
        blocks.resize_uninitialized(0);
        for (int o = 0; o < kObjectCount; ++o)
        {
            // The sort works on a copy, so every iteration starts from the same unsorted pairs.
            // Sorting the scene's own pairs would leave later iterations with already ordered
            // input.
            std::copy_n(scene.pairs.data() + size_t(o) * kLightsPerObject, kLightsPerObject, sorted);
            std::sort(sorted, sorted + kLightsPerObject, ByScore);
            // Spreads the objects over a 10 by 10 grid that repeats every 100: object 57 lies at
            // (7, 0, 5), and so does object 157.
            object.boundsCenter = Vector3f(float(o % 10), 0.0f, float(o / 10 % 10));
            BuildForwardLightsBlock(scene.culled, object, blocks);
        }
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

// The result of the plain split. Pixel lights fill the first slots of the array and vertex lights
// follow them. The array has eight slots, so kLightsPerObject must not exceed that.
struct PlainBlock
{
    Vector4f sh[kSHPackedVectorCount];
    const CulledLight* lights[8];
    int32_t pixel = 0, vertex = 0;
};

void BM_LightBlock_PlainSort(benchmark::State& state)
{
    const BlockScene scene;
    // Allocated once before timing and overwritten in each iteration, which is why the two counts
    // are reset for every object.
    std::vector<PlainBlock> blocks(kObjectCount);
    ForwardLightPair sorted[kLightsPerObject];
    for (auto _ : state)
    {
        for (int o = 0; o < kObjectCount; ++o)
        {
            std::copy_n(scene.pairs.data() + size_t(o) * kLightsPerObject, kLightsPerObject, sorted);
            std::sort(sorted, sorted + kLightsPerObject, ByScore);
            PlainBlock& block = blocks[size_t(o)];
            // A copy, because light may be added to it and the scene's ambient term has to stay
            // the same for the next object.
            SphericalHarmonicsL2 sh = scene.ambient;
            block.pixel = block.vertex = 0;
            const Vector3f centre(float(o % 10), 0.0f, float(o / 10 % 10));
            for (int i = 0; i < kLightsPerObject; ++i)
            {
                // Directional lights into the SH, the others per pixel and then per vertex.
                const CulledLight& light = scene.culled.lights[size_t(sorted[i].record)];
                if (light.type == int32_t(LightType::kDirectional))
                {
                    AddLightToSH(centre, Vector3f(), *light.lightData, 1.0f, sh);
                    continue;
                }
                // The sum of both counts is the next free slot. For the sixth light pixel is 4 and
                // vertex is 1, so it goes to slot 5. Since pixel stops at 4, the strongest four
                // lights become pixel lights.
                block.lights[block.pixel + block.vertex] = &light;
                if (block.pixel < 4)
                    ++block.pixel;
                else
                    ++block.vertex;
            }
            SphericalHarmonicsL2PackForShaders(sh, block.sh);
        }
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
} // namespace

// Wall time is measured because the cull runs on worker threads, whose work the CPU time of the
// calling thread would leave out. The scalar loop uses the same clock so that the two compare.
BENCHMARK(BM_CullLights_Engine)->Name("BM_CullLights256/Engine")->UseRealTime();
BENCHMARK(BM_CullLights_ScalarLoop)->Name("BM_CullLights256/ScalarLoop")->UseRealTime();
BENCHMARK(BM_LightBlock_Engine)->Name("BM_LightBlock1000/Engine");
BENCHMARK(BM_LightBlock_PlainSort)->Name("BM_LightBlock1000/PlainSort");

namespace
{
constexpr int kPositionCount = 10000;
constexpr size_t kCellCount = 4096;

// The first 4,096 cells of an 8 x 8 x 11 grid of unit cubes (six cells each): ten full layers.
const lightprobetest::Cells& ProbeCells()
{
    // Built on the first call and then shared by both search cases. A layer has 8 * 8 * 6 = 384
    // cells, so ten layers take 3,840 and the remaining 256 fill part of the eleventh.
    static const lightprobetest::Cells cells = lightprobetest::MakeGrid(8, 8, 11, 1.0f, kCellCount);
    return cells;
}

// A random walk of steps up to 0.05 in each axis inside the full layers.
std::vector<Vector3f> MovingPositions()
{
    std::vector<Vector3f> positions;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> step(-0.05f, 0.05f);
    // Starts in the middle of the ten full layers.
    Vector3f p(4.0f, 4.0f, 5.0f);
    for (int i = 0; i < kPositionCount; ++i)
    {
        // The clamp keeps each position slightly inside the outer faces. In z it stops below 10,
        // because the layer above is only partly filled and a position there might have no cell.
        p = Vector3f(std::clamp(p.x + step(random), 0.01f, 7.99f),
                     std::clamp(p.y + step(random), 0.01f, 7.99f),
                     std::clamp(p.z + step(random), 0.01f, 9.99f));
        positions.push_back(p);
    }
    return positions;
}

// Measures the search with a starting hint. Consecutive positions are at most 0.05 apart per axis,
// so the cell found last is the same or a near one for the next position.
void BM_ProbeSearch10k_Engine(benchmark::State& state)
{
    const LightProbeTetrahedralization view = ProbeCells().View();
    const std::vector<Vector3f> positions = MovingPositions();
    for (auto _ : state)
    {
        // Each iteration begins without a known cell, so iterations do the same work. The variable
        // is then passed on from search to search within the pass.
        int32_t cell = -1;
        float sum = 0.0f;
        // Summing one weight per search gives a value that depends on every result, so no search
        // can be left out.
        for (const Vector3f& p : positions)
            sum += FindTetrahedronAndWeights(view, p, cell).x;
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(cell);
    }
    state.SetItemsProcessed(state.iterations() * kPositionCount);
}

void BM_ProbeSearch10k_BruteForce(benchmark::State& state)
{
    const LightProbeTetrahedralization view = ProbeCells().View();
    const std::vector<Vector3f> positions = MovingPositions();
    for (auto _ : state)
    {
        float sum = 0.0f;
        int32_t found = -1;
        for (const Vector3f& p : positions)
        {
            // Every cell is tested; the first that holds the position is kept.
            found = -1;
            Vector4f best;
            for (uint32_t i = 0; i < view.tetrahedronCount; ++i)
            {
                Vector4f w;
                // The weights call stands first in the condition, so it runs for every cell even
                // after a match; only the keeping of the result is skipped. A position lies in a
                // cell when none of its four weights is negative, and on a shared face the lower
                // cell index wins.
                if (LightProbeCellWeights(view, view.tetrahedra[i], p, w) && found < 0 && w.x >= 0.0f &&
                    w.y >= 0.0f && w.z >= 0.0f && w.w >= 0.0f)
                {
                    found = int32_t(i);
                    best = w;
                }
            }
            // best is set only together with found, so it is read only when a cell was found.
            sum += found >= 0 ? best.x : 0.0f;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kPositionCount);
}
constexpr int kPerObjectNodes = 10000;
constexpr int kPerObjectLights = 32;

// Point lights and unit cubes scattered through the same 80-unit volume. Each record is filled by
// hand with the bounds and values that the list building reads, so no cull has to run first.
struct PerObjectScene
{
    RenderNodeQueue queue{kMemTempJobAlloc};
    CulledLights culled;
    std::vector<SharedLightData*> made;

    PerObjectScene()
    {
        std::mt19937 random(21);
        std::uniform_real_distribution<float> position(-40.0f, 40.0f), range(4.0f, 12.0f);
        for (int i = 0; i < kPerObjectLights; ++i)
        {
            SharedLightData* light = NewSharedLightData(kMemRenderer);
            light->ResetToDefaults();
            light->m_Type = int32_t(LightType::kPoint);
            light->m_Range = range(random);
            Matrix4x4f m = kLightIdentityMatrix, inverse = kLightIdentityMatrix;
            const Vector3f p(position(random), position(random), position(random));
            m.m_Data[12] = p.x, m.m_Data[13] = p.y, m.m_Data[14] = p.z;
            // The light is only translated, so the inverse matrix is the negated translation.
            inverse.m_Data[12] = -p.x, inverse.m_Data[13] = -p.y, inverse.m_Data[14] = -p.z;
            light->SetTransformMatrices(m, inverse);
            light->RefreshDerivedValues();
            made.push_back(light);
            CulledLight record;
            record.lightData = RetainedPtr<SharedLightData>(light);
            record.type = light->m_Type;
            record.cullingMask = 0xFFFFFFFFu;
            // Gives each light its own luminance, 1 to 32, so that importance depends on more than
            // distance.
            record.luminance = 1.0f + float(i);
            record.boundingSphere = Vector4f(p.x, p.y, p.z, light->m_Range);
            record.boundsCenter = p;
            // The box encloses the sphere: its half-size on each axis is the range.
            record.boundsExtents = Vector3f(light->m_Range, light->m_Range, light->m_Range);
            culled.lights.push_back(record);
        }
        // Has to agree with the records pushed above, all of them point lights.
        culled.visiblePointCount = kPerObjectLights;
        queue.m_Nodes.resize(kPerObjectNodes);
        for (RenderNode& node : queue.m_Nodes)
        {
            const Vector3f c(position(random), position(random), position(random));
            // The world box is the local one moved to c. It has to match the local box and matrix
            // below, since the all-pairs loop tests both forms.
            node.worldAABB = AABB(c, Vector3f(0.5f, 0.5f, 0.5f));
            node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
            Matrix4x4SetTranslate(node.worldMatrix, c);
        }
    }
    ~PerObjectScene()
    {
        // The records let go of their lights before the creation references are released.
        culled.lights.clear();
        for (SharedLightData* light : made)
            light->Release();
    }
};

// The scene is built on the first call and used by both cases, so they test the same nodes and
// lights and their pair counters can be compared.
PerObjectScene& GetPerObjectScene()
{
    static PerObjectScene scene;
    return scene;
}

void BM_PerObjectLights10k_Engine(benchmark::State& state)
{
    PerObjectScene& scene = GetPerObjectScene();
    // Lives outside the loop, so the lists are filled again in each iteration and are still there
    // for the counter after it.
    PerObjectLightLists lists;
    for (auto _ : state)
    {
        JobFence fence;
        BuildPerObjectLightLists(fence, 1, scene.queue, scene.culled, lists, JobFence());
        // The lists are filled by jobs and may be read only after this wait.
        SyncFence(fence);
        benchmark::DoNotOptimize(lists.pairs.size());
    }
    state.counters["pairs"] = double(lists.pairs.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kPerObjectNodes);
}

// Baseline with one flat pair array and an offset per node, the pairs of a node sorted by falling
// score. Both vectors are reused between iterations, so clearing the pairs keeps their memory.
void BM_PerObjectLights10k_AllPairs(benchmark::State& state)
{
    PerObjectScene& scene = GetPerObjectScene();
    std::vector<ForwardLightPair> pairs;
    // One more than the nodes: node n owns the pairs from offsets[n] up to, but not including,
    // offsets[n + 1], and the extra entry closes the last node.
    std::vector<uint32_t> offsets(kPerObjectNodes + 1);
    for (auto _ : state)
    {
        pairs.clear();
        for (int n = 0; n < kPerObjectNodes; ++n)
        {
            const RenderNode& node = scene.queue.m_Nodes[size_t(n)];
            offsets[size_t(n)] = uint32_t(pairs.size());
            for (int l = 0; l < kPerObjectLights; ++l)
            {
                const CulledLight& light = scene.culled.lights[size_t(l)];
                const Sphere sphere(
                    Vector3f(light.boundingSphere.x, light.boundingSphere.y, light.boundingSphere.z),
                    light.boundingSphere.w);
                // The test on the world box comes first and is the simpler one. The transformed
                // box is tested only for pairs that pass it.
                if (!IntersectAABBSphere(node.worldAABB, sphere) ||
                    !IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, int(node.transformType),
                                                    sphere))
                    continue;
                const Vector3f d = node.worldAABB.m_Center - sphere.center;
                const float range = light.lightData->m_Range;
                // Importance falls with the squared distance relative to the range. Luminance 2,
                // range 10 and distance 2 give 2 / (1 + 25 * 4 / 100) = 1. At a distance equal to
                // the range the luminance is divided by 26.
                pairs.push_back(ForwardLightPair{
                    l, light.luminance /
                           (1.0f + 25.0f * (d.x * d.x + d.y * d.y + d.z * d.z) / (range * range))});
            }
            // Sorts only the pairs added for this node, which are the tail of the array. A node
            // without lights gives an empty range, and nothing happens.
            std::sort(pairs.begin() + offsets[size_t(n)], pairs.end(),
                      [](const ForwardLightPair& a, const ForwardLightPair& b) { return a.score > b.score; });
        }
        offsets[kPerObjectNodes] = uint32_t(pairs.size());
        benchmark::DoNotOptimize(pairs.data());
    }
    state.counters["pairs"] = double(pairs.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kPerObjectNodes);
}
} // namespace

BENCHMARK(BM_ProbeSearch10k_Engine)->Name("BM_ProbeSearch10k/Engine");
BENCHMARK(BM_PerObjectLights10k_Engine)->Name("BM_PerObjectLights10k/Engine")->UseRealTime();
BENCHMARK(BM_PerObjectLights10k_AllPairs)->Name("BM_PerObjectLights10k/AllPairs")->UseRealTime();
BENCHMARK(BM_ProbeSearch10k_BruteForce)->Name("BM_ProbeSearch10k/BruteForce")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The engine's cull runs on a job queue of four workers.
    JobSystemCreateWithWorkers(4);
    // The result is kept so that the job system can be stopped and destroyed after the last
    // benchmark and before main returns.
    const int result = RunSelectedBenchmarks(argc, argv);
    JobSystemStop();
    JobSystemDestroy();
    return result;
}
