/*
 * Checks the culling kernels directly, without jobs, against slower answers computed record by
 * record. One reference reuses the engine's scalar helpers; the other restates the rules with
 * plain arithmetic and literal bit masks, so that an error in a shared helper cannot hide on both
 * sides. A Scene keeps records and bounds in parallel and renews its index list before a cull,
 * after which Visible reads the result. Seeded random scenes cover the combinations of plane count
 * and layer mode, and small hand-made scenes pin down single rules such as touching boxes, layer
 * distances and the base test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Math/Random.h"

namespace
{
// A small seeded generator over the engine's random state.
struct Random
{
    // A fixed seed repeats the same draws, so a mismatch can be reproduced. All draws share one
    // state: adding or removing one shifts the values after it.
    explicit Random(uint32_t seed) { RandomSeed(state, seed); }
    float GetFloat() { return RandomFloat01(state); }
    float GetSignedFloat() { return RandomRangeFloat(state, -1.0f, 1.0f); }
    RandomState state;
};

BaseRenderer* const kLive = reinterpret_cast<BaseRenderer*>(uintptr_t(0x1000));

struct Scene
{
    std::vector<RendererCullRecord> records;
    std::vector<AABB> bounds;
    std::vector<uint32_t> storage;
    VisibleIndexList list;

    // Records and bounds are matched by index, so both must grow together.
    void Add(const AABB& box, uint32_t layer = 0)
    {
        RendererCullRecord record;
        record.renderer = kLive;
        record.layer = layer;
        records.push_back(record);
        bounds.push_back(box);
    }
    // Returns the member list by reference, so a later Cull or ResetList changes what the caller
    // sees.
    VisibleIndexList& Cull(const SceneCullingParameters& parameters)
    {
        ResetList();
        CullRecords(list, parameters, records.data(), bounds.data(), 0, records.size());
        return list;
    }
    // The list is rebuilt after the storage because assign may move the memory. The fill value
    // marks slots that no kernel has written.
    void ResetList()
    {
        storage.assign(records.size() + 1, 0xFFFFFFFFu);
        list = VisibleIndexList{storage.data(), 0, storage.size()};
    }
    // Needs a Cull or ResetList first, since it follows the list's pointer into the storage.
    std::vector<uint32_t> Visible() const
    {
        return std::vector<uint32_t>(list.indices, list.indices + list.count);
    }
};

SceneCullingParameters OnePlane(const Plane& plane)
{
    SceneCullingParameters parameters;
    parameters.cullingPlanes[0] = plane;
    parameters.cullingPlaneCount = 1;
    return parameters;
}

// The reference: base test, layer distance, then each plane one by one.
std::vector<uint32_t> Reference(const Scene& scene, const SceneCullingParameters& parameters)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < scene.records.size(); ++i)
        if (IsRecordVisibleBase(scene.records[i], parameters) &&
            PassesLayerDistance(scene.records[i], scene.bounds[i], parameters) &&
            IntersectAABBPlanes(scene.bounds[i], parameters.cullingPlanes, parameters.cullingPlaneCount))
            out.push_back(uint32_t(i));
    return out;
}

TEST(SceneCullingKernels, ABoxTouchingAPlaneFromInsideIsVisible)
{
    Scene scene;
    scene.Add(AABB(Vector3f(-1, 0, 0), Vector3f(1, 1, 1)));     // s + r = 0: touching
    scene.Add(AABB(Vector3f(-1.01f, 0, 0), Vector3f(1, 1, 1))); // just outside
    scene.Add(AABB(Vector3f(3, 0, 0), Vector3f(1, 1, 1)));
    // Only a negative sum is outside: box 1 gives -1.01 + 1 = -0.01 and is culled, box 2 gives 3 +
    // 1 = 4.
    EXPECT_EQ(scene.Cull(OnePlane(Plane(1, 0, 0, 0))).count, 2u);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 2}));
}

// Every plane count (one to three groups, padded) and every layer mode gives the plane-by-plane result.
TEST(SceneCullingKernels, EveryVariantMatchesThePlaneByPlaneTest)
{
    Random random(7);
    Scene scene;
    for (int i = 0; i < 400; ++i)
    {
        const Vector3f c(random.GetSignedFloat() * 20, random.GetSignedFloat() * 20,
                         random.GetSignedFloat() * 20);
        const Vector3f e(random.GetFloat() * 3, random.GetFloat() * 3, random.GetFloat() * 3);
        scene.Add(AABB(c, e), uint32_t(i % 32));
    }
    scene.records[5].renderer = nullptr;
    for (int planes = 1; planes <= kMaxSceneCullingPlanes; ++planes)
        for (LayerCullMode mode : {LayerCullMode::kNone, LayerCullMode::kPlanar, LayerCullMode::kSpherical})
        {
            SCOPED_TRACE(testing::Message() << planes << " planes, mode " << int(mode));
            SceneCullingParameters parameters;
            parameters.cullingPlaneCount = planes;
            for (int p = 0; p < planes; ++p)
            {
                Vector3f n(random.GetSignedFloat(), random.GetSignedFloat(), random.GetSignedFloat());
                // The small addend keeps the division defined when all three draws are zero.
                // Distance 12 puts the origin on the inner side of each plane, so boxes near it
                // can survive while distant ones are culled.
                const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) + 1e-3f;
                parameters.cullingPlanes[p] = Plane(n.x / length, n.y / length, n.z / length, 12.0f);
            }
            parameters.layerCullMode = mode;
            // Every third layer gets zero, which means no limit in spherical mode but a plane
            // through the origin in planar mode. The others get 6 + l, so layer 1 has 7.
            for (int l = 0; l < kSceneCullingLayerCount; ++l)
                parameters.layerCullDistances[l] = l % 3 == 0 ? 0.0f : 6.0f + float(l);
            // Bit 15 is clear, so records on layer 15 are hidden.
            parameters.cullingMask = 0xFFFF7FFFu;
            const std::vector<uint32_t> expected = Reference(scene, parameters);
            scene.Cull(parameters);
            EXPECT_EQ(scene.Visible(), expected);
            // An empty or a full result would say little about the kernels, so both are ruled out.
            EXPECT_GT(expected.size(), 0u);
            EXPECT_LT(expected.size(), scene.records.size());
        }
}

// A plain reference written from the rules alone, one record and one plane at a time, with the
// plane sum in the kernels' order (s = (nx cx + ny cy) + (nz cz + d), r = (|nx| ex + |ny| ey) + |nz| ez)
// so that boxes on the boundary give the same answer bit for bit.
float PlainReach(const Plane& p, const AABB& b)
{
    const float s =
        (p.normal.x * b.m_Center.x + p.normal.y * b.m_Center.y) + (p.normal.z * b.m_Center.z + p.distance);
    const float r = (std::fabs(p.normal.x) * b.m_Extent.x + std::fabs(p.normal.y) * b.m_Extent.y) +
                    std::fabs(p.normal.z) * b.m_Extent.z;
    // The plane value of the box corner furthest along the normal. For plane (1, 0, 0, 12), center
    // x -14 and extent x 2 it is -2 + 2 = 0: touching.
    return s + r;
}

// A NaN sum compares false, so a box with NaN bounds counts as inside. Writing this as !(reach >=
// 0) would drop such boxes.
bool PlainOutside(const Plane& p, const AABB& b)
{
    return PlainReach(p, b) < 0.0f;
}

bool PlainBase(const RendererCullRecord& r, const SceneCullingParameters& p)
{
    // The range check comes first because shifting a 32-bit mask by 32 or more is undefined.
    if (r.layer >= 32 || ((p.cullingMask >> r.layer) & 1u) == 0)
        return false;
    // The literal bit is used here in place of the engine's flag name, so a change of the flag
    // layout there shows up as a mismatch.
    if ((r.sceneCullingMask & p.sceneCullingMask) == 0 || r.renderer == nullptr ||
        (r.flags & (1u << 29)) != 0)
        return false;
    // The low 28 bits pick the entry in the LOD masks. Zero means no LOD group, and such a record
    // passes without reading the masks.
    const uint32_t group = r.flags & 0x0FFFFFFFu;
    return group == 0 || (uint8_t(r.lodFadeMode) & p.lodVisibility[r.lodGroupIndex].masks[group]) != 0;
}

bool PlainLayerDistance(const RendererCullRecord& r, const AABB& b, const SceneCullingParameters& p)
{
    // The modulo only keeps the index in bounds: in PlainCull, layers from 32 up have already
    // failed PlainBase.
    const float d = p.layerCullDistances[r.layer % 32];
    // Planar mode takes the normal of plane 5, whatever the plane count, and puts the layer's
    // distance in place of the plane's own. The box's extent counts, and zero is not special here.
    if (p.layerCullMode == LayerCullMode::kPlanar)
        return !PlainOutside(
            Plane(p.cullingPlanes[5].normal.x, p.cullingPlanes[5].normal.y, p.cullingPlanes[5].normal.z, d),
            b);
    if (p.layerCullMode == LayerCullMode::kSpherical)
    {
        if (d == 0.0f)
            return true;
        // Only the center is measured, the extent has no say. A NaN center makes the comparison
        // false and drops the record, the reverse of the plane test.
        const Vector3f v = b.m_Center - p.viewPosition;
        return v.x * v.x + v.y * v.y + v.z * v.z <= d * d;
    }
    return true;
}

// Tests the range from first up to but not including end. The indices count from the start of the
// scene, not from first.
std::vector<uint32_t> PlainCull(const Scene& scene, const SceneCullingParameters& p, size_t first, size_t end)
{
    std::vector<uint32_t> out;
    for (size_t i = first; i < end; ++i)
    {
        bool visible =
            PlainBase(scene.records[i], p) && PlainLayerDistance(scene.records[i], scene.bounds[i], p);
        for (int k = 0; visible && k < p.cullingPlaneCount; ++k)
            visible = !PlainOutside(p.cullingPlanes[k], scene.bounds[i]);
        if (visible)
            out.push_back(uint32_t(i));
    }
    return out;
}

// 10,000 seeded records: random and axis-aligned planes (boxes touching them exactly), every plane
// count and layer mode, the layer and scene masks, LOD masks, hidden and renderer-less records and NaN
// bounds, all against the plain reference, over the whole range and a middle slice.
TEST(SceneCullingKernels, TenThousandSeededRecordsMatchThePlainReference)
{
    Random random(104);
    // Gives 0 to n - 1; n must not be zero.
    auto below = [&](uint32_t n) { return RandomStep(random.state) % n; };
    Scene scene;
    // Groups are drawn from 1 to 7 below and index these masks directly, so a set needs eight
    // entries and entry 0 is not used.
    uint8_t lodMasks[2][8];
    for (auto& set : lodMasks)
        for (uint8_t& m : set)
            m = uint8_t(below(16));
    const LODVisibilitySet lodSets[2] = {{lodMasks[0]}, {lodMasks[1]}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 10000; ++i)
    {
        // Whole-number boxes half the time, so that some touch the axis-aligned planes exactly.
        Vector3f c, e;
        if (below(2) == 0)
        {
            // The cast to int comes before the subtraction: as unsigned numbers, draws below 20
            // would wrap round to huge values. Centers run from -20 to 20.
            c = Vector3f(float(int(below(41)) - 20), float(int(below(41)) - 20), float(int(below(41)) - 20));
            e = Vector3f(float(below(4)), float(below(4)), float(below(4)));
        }
        else
        {
            c = Vector3f(random.GetSignedFloat() * 20, random.GetSignedFloat() * 20,
                         random.GetSignedFloat() * 20);
            e = Vector3f(random.GetFloat() * 3, random.GetFloat() * 3, random.GetFloat() * 3);
        }
        if (below(100) == 0)
            c[below(3)] = nan;
        if (below(100) == 0)
            e[below(3)] = nan;
        scene.Add(AABB(c, e), below(34)); // layers 32 and 33 have no mask bit
        RendererCullRecord& r = scene.records.back();
        // About one record in eight has only bit 0, which the parameters below set at odd plane
        // counts alone. The rest use the top bit, so a mask cut to 32 bits would lose them.
        r.sceneCullingMask = below(8) == 0 ? 0x1ull : 0x8000000000000000ull;
        if (below(30) == 0)
            r.renderer = nullptr;
        if (below(30) == 0)
            r.flags |= kRegistryNodeNoRenderNode;
        if (below(4) == 0)
        {
            r.flags |= 1 + below(7);
            r.lodGroupIndex = uint16_t(below(2));
            r.lodFadeMode = below(16);
        }
        r.flags |= below(4) << kRegistryNodeCastShadowsShift;
    }
    const Plane axisPlanes[6] = {Plane(1, 0, 0, 12),  Plane(-1, 0, 0, 12), Plane(0, 1, 0, 12),
                                 Plane(0, -1, 0, 12), Plane(0, 0, 1, 12),  Plane(0, 0, -1, 12)};
    // Proves that the data holds sums of exactly zero; otherwise the boundary case could go
    // untested without notice.
    int touching = 0;
    for (const AABB& b : scene.bounds)
        for (const Plane& p : axisPlanes)
            touching += PlainReach(p, b) == 0.0f ? 1 : 0;
    ASSERT_GT(touching, 0);
    for (int planes = 1; planes <= kMaxSceneCullingPlanes; ++planes)
        for (LayerCullMode mode : {LayerCullMode::kNone, LayerCullMode::kPlanar, LayerCullMode::kSpherical})
            for (bool axisAligned : {true, false})
            {
                SCOPED_TRACE(testing::Message()
                             << planes << " planes, mode " << int(mode) << ", axis-aligned " << axisAligned);
                SceneCullingParameters parameters;
                parameters.cullingPlaneCount = planes;
                for (int p = 0; p < planes; ++p)
                {
                    // The normal is drawn even when an axis plane replaces it, so both settings
                    // use up the same number of draws. Planes past the sixth are random in both.
                    Vector3f n(random.GetSignedFloat(), random.GetSignedFloat(), random.GetSignedFloat());
                    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) + 1e-3f;
                    parameters.cullingPlanes[p] =
                        axisAligned && p < 6 ? axisPlanes[p]
                                             : Plane(n.x / length, n.y / length, n.z / length, 12.0f);
                }
                parameters.layerCullMode = mode;
                // Away from the origin, so that a spherical test ignoring the view position would
                // give other distances.
                parameters.viewPosition = Vector3f(1, -2, 3);
                for (int l = 0; l < kSceneCullingLayerCount; ++l)
                    parameters.layerCullDistances[l] = l % 3 == 0 ? 0.0f : float(l % 11);
                // Bits 2 and 15 are clear, so those two layers are hidden.
                parameters.cullingMask = 0xFFFF7FFBu;
                parameters.sceneCullingMask = 0x8000000000000000ull | (planes % 2);
                parameters.lodVisibility = lodSets;
                const std::vector<uint32_t> expected = PlainCull(scene, parameters, 0, scene.records.size());
                scene.Cull(parameters);
                EXPECT_EQ(scene.Visible(), expected);
                EXPECT_GT(expected.size(), 0u);
                EXPECT_LT(expected.size(), scene.records.size());

                // CullRecords is called directly here, so the list has to be cleared by hand.
                // Neither end of the slice is a multiple of four.
                scene.ResetList();
                CullRecords(scene.list, parameters, scene.records.data(), scene.bounds.data(), 3001, 6999);
                EXPECT_EQ(scene.Visible(), PlainCull(scene, parameters, 3001, 6999));
            }
}

TEST(SceneCullingKernels, FivePlanesAreTwoGroupsWithTheLastPlaneRepeated)
{
    Plane planes[5] = {Plane(1, 0, 0, 5), Plane(-1, 0, 0, 5), Plane(0, 1, 0, 5), Plane(0, -1, 0, 5),
                       Plane(0, 0, 1, 5)};
    PlanesSoA soa;
    // Five planes fill two groups of four. A repeated plane only asks the same question again, so
    // the padding cannot change a result.
    ASSERT_EQ(PreparePlanesSoA(planes, 5, soa), 8);
    // A block holds four x normals, then four y, then four z, so z starts at 8. Lane 0 is plane 4
    // itself, lanes 1 to 3 are its copies.
    for (int lane = 1; lane < 4; ++lane)
        EXPECT_EQ(soa.blocks[1][8 + lane], 1.0f); // normal z of plane 4 in every lane
    Scene scene;
    // Plane 4 wants z + 5 + 1 >= 0: -7 gives -1 and is culled, -5.5 gives 0.5 and stays.
    for (float z : {-7.0f, -5.5f, 0.0f, 6.0f})
        scene.Add(AABB(Vector3f(0, 0, z), Vector3f(1, 1, 1)));
    SceneCullingParameters parameters;
    std::copy(planes, planes + 5, parameters.cullingPlanes);
    parameters.cullingPlaneCount = 5;
    scene.Cull(parameters);
    EXPECT_EQ(scene.Visible(), Reference(scene, parameters));
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{1, 2, 3}));
}

TEST(SceneCullingKernels, SphericalLayerDistances)
{
    Scene scene;
    scene.Add(AABB(Vector3f(0, 0, 100), Vector3f(0, 0, 0)), 1); // layer 1: no limit
    scene.Add(AABB(Vector3f(0, 0, 10), Vector3f(0, 0, 0)), 2);  // exactly at the distance: kept
    // 10.5 squared is 110.25, above 100, so this box is dropped although its extent reaches back
    // to z = 5.5.
    scene.Add(AABB(Vector3f(0, 0, 10.5f), Vector3f(5, 5, 5)), 2);
    SceneCullingParameters parameters = OnePlane(Plane(0, 0, 1, 1000));
    parameters.layerCullMode = LayerCullMode::kSpherical;
    parameters.layerCullDistances[2] = 10.0f;
    scene.Cull(parameters);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 1}));
}

TEST(SceneCullingKernels, PlanarLayerDistanceUsesTheFarPlaneNormal)
{
    Scene scene;
    scene.Add(AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)), 3);
    scene.Add(AABB(Vector3f(0, 0, 12), Vector3f(1, 1, 1)), 3);
    scene.Add(AABB(Vector3f(0, 0, 12), Vector3f(1, 1, 1)), 4); // another layer's term
    SceneCullingParameters parameters;
    parameters.cullingPlaneCount = 6;
    // These planes accept the boxes by a wide margin, so only the layer distance can reject one.
    // On layer 3, z = 5 gives -5 + 8 + 1 = 4 and z = 12 gives -3; on layer 4, z = 12 gives 39.
    for (int p = 0; p < 6; ++p)
        parameters.cullingPlanes[p] = Plane(0, 0, 1, 100);
    parameters.cullingPlanes[kLayerDistancePlane] = Plane(0, 0, -1, 100);
    parameters.layerCullMode = LayerCullMode::kPlanar;
    parameters.layerCullDistances[3] = 8.0f; // -z + 8 >= 0 up to z = 8 (+ the box's reach)
    parameters.layerCullDistances[4] = 50.0f;
    scene.Cull(parameters);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 2}));
}

TEST(SceneCullingKernels, TheBaseTestComesBeforeGeometry)
{
    Scene scene;
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Seven equal boxes well inside the plane: whatever is missing from the result was rejected by
    // the base test.
    for (int i = 0; i < 7; ++i)
        scene.Add(box);
    scene.records[0].layer = 31; // bit 31 set in the mask: passes
    scene.records[1].layer = 32; // no bit
    scene.records[2].renderer = nullptr;
    scene.records[3].flags |= kRegistryNodeNoRenderNode;
    scene.records[4].sceneCullingMask = 1;
    uint8_t lodMasks[3] = {0, 0x2, 0x4};
    // Set 0 has no masks at all, so a record outside any LOD group must pass without reading them.
    LODVisibilitySet lodSets[2] = {{nullptr}, {lodMasks}};
    scene.records[5].flags |= 2; // LOD group 2 shows level mask 0x4
    // Group 2 needs bit 0x4, but fade mode 0x3 has only the two bits below it: 0x3 & 0x4 is 0, so
    // record 5 is hidden.
    scene.records[5].lodGroupIndex = 1;
    scene.records[5].lodFadeMode = 0x3;
    scene.records[6].flags |= 1; // LOD group 1 shows 0x2
    scene.records[6].lodGroupIndex = 1;
    scene.records[6].lodFadeMode = 0x2;
    SceneCullingParameters parameters = OnePlane(Plane(1, 0, 0, 10));
    parameters.lodVisibility = lodSets;
    scene.Cull(parameters);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 6}));
    // Clears bit 31, which takes record 0 out. Record 6 is on layer 0 and stays.
    parameters.cullingMask = 0x7FFFFFFFu;
    scene.Cull(parameters);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{6}));
}

TEST(SceneCullingKernels, NoPlanesOrAnUnknownModeLeaveTheListUntouched)
{
    Scene scene;
    scene.Add(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    SceneCullingParameters parameters;
    // Zero planes gives an empty result, not a scene that is all visible. The first slot keeps its
    // fill value, so there was not even an uncounted write.
    EXPECT_EQ(scene.Cull(parameters).count, 0u);
    EXPECT_EQ(scene.storage[0], 0xFFFFFFFFu);
    parameters = OnePlane(Plane(1, 0, 0, 10));
    // A value outside the three known modes also yields nothing, though the plane alone would keep
    // the box.
    parameters.layerCullMode = LayerCullMode(3);
    EXPECT_EQ(scene.Cull(parameters).count, 0u);
    EXPECT_EQ(scene.storage[0], 0xFFFFFFFFu);
}

TEST(SceneCullingKernels, ListFiltersAndPartition)
{
    Scene scene;
    for (int i = 0; i < 6; ++i)
        scene.Add(AABB(Vector3f(float(i) * 10, 0, 0), Vector3f(1, 1, 1)), uint32_t(i));
    scene.records[1].flags |= kShadowCastingShadowsOnly << kRegistryNodeCastShadowsShift;
    scene.records[2].occlusionTest = 0;
    scene.records[4].occlusionTest = 0;
    SceneCullingParameters parameters = OnePlane(Plane(-1, 0, 0, 35)); // x <= 35 (+1)
    parameters.layerCullMode = LayerCullMode::kSpherical;
    parameters.layerCullDistances[3] = 5.0f; // node 3 at 30 is too far from the origin
    // The filters shrink the list in place, so a check of a filter starts again from all six
    // indices.
    auto all = [&]()
    {
        scene.ResetList();
        for (uint32_t i = 0; i < 6; ++i)
            scene.list.indices[scene.list.count++] = i;
    };
    // Shadow-only nodes count for the plain cull, not for the shadow-only filter.
    scene.Cull(parameters);
    // Nodes 4 and 5 fail the plane (40 - 1 is above 35), and node 3 passes it but fails its layer
    // distance.
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 1, 2}));
    all();
    // Drops node 1 as shadow-only and node 3 by layer distance. Nodes 4 and 5 stay, so the planes
    // play no part.
    CullRecordsWithoutShadowOnly(parameters, scene.records.data(), scene.bounds.data(), scene.list);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 2, 4, 5}));
    all();
    CullListByLayerDistance(parameters, scene.records.data(), scene.bounds.data(), scene.list);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 1, 2, 4, 5}));
    all();
    // Planes alone: node 3 at x = 30 passes, as its layer distance is not looked at.
    CullListByPlanes(parameters, scene.bounds.data(), scene.list);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 1, 2, 3}));
    all();
    FilterListByLayerDistance(scene.list, scene.records.data(), scene.bounds.data(), parameters);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 1, 2, 4, 5}));
    scene.ResetList();
    // This collects instead of filtering, so it starts from an empty list. The end is exclusive;
    // node 1 falls out as shadow-only, while 3 and 4 stay because no geometry is tested.
    CollectRecordsInRange(parameters, scene.records.data(), 1, 5, scene.list);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{2, 3, 4}));

    all();
    // Room for all six, whatever the split. Nodes with occlusionTest 0 move to the second list,
    // and both lists keep their order.
    std::vector<uint32_t> secondStorage(6);
    VisibleIndexList second{secondStorage.data(), 0, 6};
    PartitionByFlag(scene.records.data(), scene.list, second);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 1, 3, 5}));
    EXPECT_EQ(std::vector<uint32_t>(second.indices, second.indices + second.count),
              (std::vector<uint32_t>{2, 4}));

    // Without an occlusion module the list is handed over to nothing and stays.
    all();
    CullListByOcclusion(scene.records.data(), scene.records.size(), scene.list);
    EXPECT_EQ(scene.list.count, 6u);
}
} // namespace
