/*
 * Tests renderer records and their world boxes against a view and writes the indices of the
 * survivors. CullRecords walks a range of records in a loop compiled for the number of plane
 * groups and the layer distance mode, and appends to the output. Other functions narrow an
 * existing index list through FilterList, which keeps its order, so they can be chained. Records
 * and bounds are parallel arrays, and a list entry indexes both. The only shared state is the
 * atomic pointer to the occlusion function.
 */
#include "Runtime/Camera/SceneCulling.h"

#include <immintrin.h>

#include <atomic>

#include "Runtime/Geometry/AABBLanes.h"
#include "Runtime/Geometry/Frustum.h"

namespace
{
std::atomic<OcclusionCullListFunc> g_OcclusionCullList{nullptr};

// One group of four planes held in registers: normals, their absolute values and distances.
struct PlaneGroup
{
    // The absolute normals are worked out in advance because PlaneReach needs them for every box,
    // while the planes stay fixed for the whole loop.
    __m128 nx, ny, nz, d, ax, ay, az;
};

struct PlaneGroups
{
    // Only the first count entries are loaded; the rest hold no defined values.
    PlaneGroup group[3];
    int count = 0;
};

// Rearranges the planes once per cull, four to a group: six planes, padded to eight, give two
// groups. Groups past maxGroups are dropped, so the caller's value has to suit the plane count.
PlaneGroups LoadPlaneGroups(const SceneCullingParameters& parameters, int maxGroups)
{
    PlanesSoA soa;
    const int padded = PreparePlanesSoA(parameters.cullingPlanes, parameters.cullingPlaneCount, soa);
    PlaneGroups groups;
    groups.count = padded / 4 < maxGroups ? padded / 4 : maxGroups;
    // -0.0f has only the sign bit set, so the and-not below clears the sign and leaves the
    // absolute value.
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (int k = 0; k < groups.count; ++k)
    {
        const float* b = soa.blocks[k];
        PlaneGroup& g = groups.group[k];
        g.nx = _mm_load_ps(b);
        g.ny = _mm_load_ps(b + 4);
        g.nz = _mm_load_ps(b + 8);
        g.d = _mm_load_ps(b + 12);
        g.ax = _mm_andnot_ps(sign, g.nx);
        g.ay = _mm_andnot_ps(sign, g.ny);
        g.az = _mm_andnot_ps(sign, g.nz);
    }
    return groups;
}

// s + r of the four planes of a group: negative in a lane whose plane the box lies wholly outside of.
inline __m128 PlaneReach(const PlaneGroup& g, const AABBLanes& l)
{
    const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(g.nx, l.cx), _mm_mul_ps(g.ny, l.cy)),
                                _mm_add_ps(_mm_mul_ps(g.nz, l.cz), g.d));
    // Half the box's size as seen along each normal. With normal (1, 0, 0), d = 0 and extent 1, a
    // centre at x = -2 gives -2 + 1 = -1, outside; at x = -1 the sum is 0, still inside.
    const __m128 r =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(g.ax, l.ex), _mm_mul_ps(g.ay, l.ey)), _mm_mul_ps(g.az, l.ez));
    return _mm_add_ps(s, r);
}

// The groups' lanes joined by their minimum, then one sign test.
template <int Groups>
inline bool BoxInsideGroups(const PlaneGroups& groups, const AABB& box)
{
    const AABBLanes l(box);
    __m128 reach = PlaneReach(groups.group[0], l);
    if constexpr (Groups > 1)
        reach = _mm_min_ps(reach, PlaneReach(groups.group[1], l));
    if constexpr (Groups > 2)
        reach = _mm_min_ps(reach, PlaneReach(groups.group[2], l));
    // Taking the minimum first lets one compare serve up to twelve planes. The compare is strict
    // and false for NaN, so a lane of zero or NaN does not reject the box.
    return _mm_movemask_ps(_mm_cmplt_ps(reach, _mm_setzero_ps())) == 0;
}

// Picks the width at run time, for list filters that have no loop of their own per group count.
// With no group loaded nothing can reject a box.
bool BoxInsideAllGroups(const PlaneGroups& groups, const AABB& box)
{
    switch (groups.count)
    {
        case 0:
            return true;
        case 1:
            return BoxInsideGroups<1>(groups, box);
        case 2:
            return BoxInsideGroups<2>(groups, box);
        default:
            return BoxInsideGroups<3>(groups, box);
    }
}

// Borrows the normal of one culling plane but takes the distance from the layer's entry, which
// shifts that plane layer by layer. The plane is read whatever the plane count.
inline bool PlanarLayerDistance(const RendererCullRecord& record, const AABB& box,
                                const SceneCullingParameters& parameters)
{
    const Vector3f& n = parameters.cullingPlanes[kLayerDistancePlane].normal;
    // The mask keeps the index inside the table even for an out-of-range layer, since
    // CullRecordsVariant runs this test on records that have already failed the layer test.
    const float d = parameters.layerCullDistances[record.layer & (kSceneCullingLayerCount - 1)];
    // Summed in the plane groups' order, so a box on the boundary is judged the same way by both.
    const float s = (n.x * box.m_Center.x + n.y * box.m_Center.y) + (n.z * box.m_Center.z + d);
    const float r = ((n.x < 0 ? -n.x : n.x) * box.m_Extent.x + (n.y < 0 ? -n.y : n.y) * box.m_Extent.y) +
                    (n.z < 0 ? -n.z : n.z) * box.m_Extent.z;
    // Kept unless wholly outside, as the plane groups decide: a box with a NaN bound is not outside.
    return !(s + r < 0.0f);
}

// Measures to the box centre only; the extent plays no part. With a distance of 10, a centre 6 and
// 8 away on two axes gives 36 + 64 = 100 and is kept.
inline bool SphericalLayerDistance(const RendererCullRecord& record, const AABB& box,
                                   const SceneCullingParameters& parameters)
{
    const float d = parameters.layerCullDistances[record.layer & (kSceneCullingLayerCount - 1)];
    // Zero means no limit for the layer; without this exit it would keep only boxes centred on the
    // viewer.
    if (d == 0.0f)
        return true;
    const float x = box.m_Center.x - parameters.viewPosition.x;
    const float y = box.m_Center.y - parameters.viewPosition.y;
    const float z = box.m_Center.z - parameters.viewPosition.z;
    return x * x + y * y + z * z <= d * d;
}

template <LayerCullMode Mode>
inline bool LayerDistance(const RendererCullRecord& record, const AABB& box,
                          const SceneCullingParameters& parameters)
{
    if constexpr (Mode == LayerCullMode::kPlanar)
        return PlanarLayerDistance(record, box, parameters);
    else if constexpr (Mode == LayerCullMode::kSpherical)
        return SphericalLayerDistance(record, box, parameters);
    else
        return true;
}

// The base test without branches on the common path (a node in no LOD group); the LOD look-up only
// for nodes in one.
inline bool BaseTestFast(const RendererCullRecord& record, const SceneCullingParameters& parameters,
                         uint64_t layerMask, uint64_t sceneMask)
{
    const uint32_t layer = record.layer;
    // A single & evaluates both sides, so the shift runs even for a bad layer. Masking with 63
    // keeps the shift defined for a 64-bit value.
    const bool layerOn =
        (layer < uint32_t(kSceneCullingLayerCount)) & (((layerMask >> (layer & 63u)) & 1u) != 0);
    const bool pass = layerOn & ((record.sceneCullingMask & sceneMask) != 0) & (record.renderer != nullptr) &
                      ((record.flags & kRegistryNodeNoRenderNode) == 0);
    if ((record.flags & kRegistryNodeLODIndexMask) == 0)
        return pass;
    return pass && IsRecordVisibleBase(record, parameters);
}

// Groups must match what the plane count gives, because BoxInsideGroups reads that many groups
// without looking at count.
template <int Groups, LayerCullMode Mode>
void CullRecordsVariant(VisibleIndexList& output, const SceneCullingParameters& parameters,
                        const RendererCullRecord* records, const AABB* bounds, size_t first, size_t end)
{
    const PlaneGroups groups = LoadPlaneGroups(parameters, Groups);
    // Held in locals: the index stores below could otherwise alias the parameters' masks.
    const uint64_t layerMask = parameters.cullingMask;
    const uint64_t sceneMask = parameters.sceneCullingMask;
    uint32_t* out = output.indices + output.count;
    for (size_t i = first; i < end; ++i)
    {
        // Every test runs (no branch to mispredict); the index is written and kept only when all pass.
        const unsigned visible = unsigned(BaseTestFast(records[i], parameters, layerMask, sceneMask)) &
                                 unsigned(LayerDistance<Mode>(records[i], bounds[i], parameters)) &
                                 unsigned(BoxInsideGroups<Groups>(groups, bounds[i]));
        *out = uint32_t(i);
        // Rejected records are stored too, then overwritten: with 5 and 7 visible and 6 not, 6
        // lands in the second slot and 7 replaces it. The list therefore needs room for end -
        // first entries past its count, even if few are visible.
        out += visible;
    }
    output.count = size_t(out - output.indices);
}

template <int Groups>
void CullRecordsForGroups(VisibleIndexList& output, const SceneCullingParameters& parameters,
                          const RendererCullRecord* records, const AABB* bounds, size_t first, size_t end)
{
    // The three cases suffice because CullRecords has already turned away other modes.
    switch (parameters.layerCullMode)
    {
        case LayerCullMode::kNone:
            return CullRecordsVariant<Groups, LayerCullMode::kNone>(output, parameters, records, bounds,
                                                                    first, end);
        case LayerCullMode::kPlanar:
            return CullRecordsVariant<Groups, LayerCullMode::kPlanar>(output, parameters, records, bounds,
                                                                      first, end);
        case LayerCullMode::kSpherical:
            return CullRecordsVariant<Groups, LayerCullMode::kSpherical>(output, parameters, records, bounds,
                                                                         first, end);
    }
}

// Keeps the list entries for which keep(index) holds, in order.
template <class Keep>
void FilterList(VisibleIndexList& list, Keep keep)
{
    // kept never exceeds i, so a write cannot overtake the reads. keep runs once per entry and in
    // order, which PartitionByFlag relies on to fill its second list.
    size_t kept = 0;
    for (size_t i = 0; i < list.count; ++i)
    {
        const uint32_t index = list.indices[i];
        list.indices[kept] = index;
        kept += keep(index) ? 1 : 0;
    }
    list.count = kept;
}
} // namespace

bool IsRecordVisibleBase(const RendererCullRecord& record, const SceneCullingParameters& parameters)
{
    // The range check has to come first: shifting a 32-bit value by 32 or more is undefined.
    if (record.layer >= uint32_t(kSceneCullingLayerCount) ||
        (parameters.cullingMask & (1u << record.layer)) == 0)
        return false;
    if ((record.sceneCullingMask & parameters.sceneCullingMask) == 0 || record.renderer == nullptr ||
        (record.flags & kRegistryNodeNoRenderNode) != 0)
        return false;
    const uint32_t lodGroup = record.flags & kRegistryNodeLODIndexMask;
    if (lodGroup == 0)
        return true;
    // Without LOD data a record that belongs to a LOD group is hidden, while one outside any group
    // has been accepted above.
    if (parameters.lodVisibility == nullptr)
        return false;
    const uint8_t* masks = parameters.lodVisibility[record.lodGroupIndex].masks;
    // lodGroupIndex picks the table of masks, and the index from the flags picks the mask within
    // it. One shared bit is enough: a record mask of 2 passes against 3 but not against 1.
    return masks != nullptr && (GetNodeLODMask(record) & masks[lodGroup]) != 0;
}

bool PassesLayerDistance(const RendererCullRecord& record, const AABB& bounds,
                         const SceneCullingParameters& parameters)
{
    switch (parameters.layerCullMode)
    {
        case LayerCullMode::kPlanar:
            return PlanarLayerDistance(record, bounds, parameters);
        case LayerCullMode::kSpherical:
            return SphericalLayerDistance(record, bounds, parameters);
        // An unlisted mode passes here, whereas CullRecords appends nothing for it.
        default:
            return true;
    }
}

void CullRecords(VisibleIndexList& output, const SceneCullingParameters& parameters,
                 const RendererCullRecord* records, const AABB* bounds, size_t first, size_t end)
{
    const int32_t mode = int32_t(parameters.layerCullMode);
    // Without planes the loops would read a group that was never loaded, and an unknown mode has
    // no loop at all.
    if (parameters.cullingPlaneCount <= 0 || mode < 0 || mode > 2 || first >= end)
        return;
    if (parameters.cullingPlaneCount <= 4)
        CullRecordsForGroups<1>(output, parameters, records, bounds, first, end);
    else if (parameters.cullingPlaneCount <= 8)
        CullRecordsForGroups<2>(output, parameters, records, bounds, first, end);
    else
        CullRecordsForGroups<3>(output, parameters, records, bounds, first, end);
}

void CullRecordsWithoutShadowOnly(const SceneCullingParameters& parameters, const RendererCullRecord* records,
                                  const AABB* bounds, VisibleIndexList& list)
{
    FilterList(list,
               [&](uint32_t i)
               {
                   // The box is read last, so records rejected on their own fields cost no access
                   // to bounds.
                   return GetNodeShadowCastingMode(records[i]) != kShadowCastingShadowsOnly &&
                          IsRecordVisibleBase(records[i], parameters) &&
                          PassesLayerDistance(records[i], bounds[i], parameters);
               });
}

void CullListByLayerDistance(const SceneCullingParameters& parameters, const RendererCullRecord* records,
                             const AABB* bounds, VisibleIndexList& list)
{
    FilterList(list,
               [&](uint32_t i)
               {
                   return IsRecordVisibleBase(records[i], parameters) &&
                          PassesLayerDistance(records[i], bounds[i], parameters);
               });
}

void CullListByPlanes(const SceneCullingParameters& parameters, const AABB* bounds, VisibleIndexList& list)
{
    // Up to three groups, twelve planes, take part. If none is loaded the list is kept whole,
    // unlike CullRecords, which appends nothing without planes.
    const PlaneGroups groups = LoadPlaneGroups(parameters, 3);
    FilterList(list, [&](uint32_t i) { return BoxInsideAllGroups(groups, bounds[i]); });
}

void FilterListByLayerDistance(VisibleIndexList& list, const RendererCullRecord* records, const AABB* bounds,
                               const SceneCullingParameters& parameters)
{
    FilterList(list, [&](uint32_t i) { return PassesLayerDistance(records[i], bounds[i], parameters); });
}

void CollectRecordsInRange(const SceneCullingParameters& parameters, const RendererCullRecord* records,
                           size_t first, size_t end, VisibleIndexList& output)
{
    // Appends in rising index order behind the entries already there; the caller provides room for
    // up to end - first more.
    for (size_t i = first; i < end; ++i)
        if (GetNodeShadowCastingMode(records[i]) != kShadowCastingShadowsOnly &&
            IsRecordVisibleBase(records[i], parameters))
            output.indices[output.count++] = uint32_t(i);
}

void RemoveShadowOnlyRecords(const RendererCullRecord* records, VisibleIndexList& list)
{
    FilterList(list,
               [&](uint32_t i) { return GetNodeShadowCastingMode(records[i]) != kShadowCastingShadowsOnly; });
}

void PartitionByFlag(const RendererCullRecord* records, VisibleIndexList& list, VisibleIndexList& second)
{
    FilterList(list,
               [&](uint32_t i)
               {
                   if (records[i].occlusionTest != 0)
                       return true;
                   // second is appended to, not cleared, and may receive every entry of list. It
                   // needs storage of its own, since list is being compacted at the same time.
                   second.indices[second.count++] = i;
                   return false;
               });
}

void SetOcclusionCullListFunc(OcclusionCullListFunc function)
{
    // The release pairs with the acquire in CullListByOcclusion, so a thread that sees the pointer
    // also sees what was written before it was set. Null turns the step off.
    g_OcclusionCullList.store(function, std::memory_order_release);
}

void CullListByOcclusion(const RendererCullRecord* records, size_t count, VisibleIndexList& list)
{
    // Loaded once into a local, so the pointer tested is the one called even if another thread
    // replaces it in between.
    if (OcclusionCullListFunc function = g_OcclusionCullList.load(std::memory_order_acquire))
        function(records, count, list);
}
