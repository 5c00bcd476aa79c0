/*
 * Decides which scene nodes may cast a shadow that matters to a camera and to one of its lights.
 * The plane builder turns the camera's frustum and a light's direction or position into planes
 * around the volume where casters can lie. The list functions then shrink a list of node indices
 * in place, running a shared per-node caster test first and the light's own shape test second.
 * Plane tests take normals as pointing inward and drop a box only when it lies wholly outside, so
 * borderline boxes stay. Nothing is remembered between calls: results depend on the context, lists
 * and arrays passed in.
 */
#include "Runtime/Camera/ShadowCasterCulling.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/ShadowCasterCullContext.h"
#include "Runtime/Geometry/AABBLanes.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// s + r < 0: the box lies wholly on the outer side of the plane. A NaN bound is not outside.
inline bool BoxOutsidePlane(const Plane& plane, const Vector3f& center, const Vector3f& extent)
{
    const Vector3f& n = plane.normal;
    const float s = (n.x * center.x + n.y * center.y) + (n.z * center.z + plane.distance);
    // The furthest the box reaches from its centre along the normal. With normal (0.6, 0.8, 0) and
    // extent (1, 2, 0), r is 0.6 + 1.6 = 2.2: a centre at s = -2 still reaches inside, one at s =
    // -3 does not. A box that just touches the plane gives 0 and is not outside.
    const float r = (std::fabs(n.x) * extent.x + std::fabs(n.y) * extent.y) + std::fabs(n.z) * extent.z;
    return s + r < 0.0f;
}

// A lightmap index of -1 stands for no lightmap; a record without a renderer counts as not
// lightmapped, so the bake filter never drops it.
inline bool IsLightmapped(const RendererCullRecord& record)
{
    return record.renderer != nullptr && record.renderer->GetLightmapIndex(0) != -1;
}

// The six light planes as two groups of four (the second holds planes 4 and 5 and repeats 5), with
// their absolute normals, loaded once per list.
struct LightPlaneGroups
{
    __m128 nx[2], ny[2], nz[2], d[2], ax[2], ay[2], az[2];

    explicit LightPlaneGroups(const Plane planes[kShadowLightPlaneCount])
    {
        // Six planes do not fill eight lanes, so plane 5 fills the spare ones. A repeated plane
        // gives the same answer again and cannot change the result, whereas an unset lane could
        // reject boxes at random.
        static constexpr int kOrder[2][4] = {{0, 1, 2, 3}, {4, 5, 5, 5}};
        // -0.0f has only the sign bit set: and-not with it yields the absolute value, xor with it
        // negates.
        const __m128 sign = _mm_set1_ps(-0.0f);
        for (int g = 0; g < 2; ++g)
        {
            const Plane* p[4] = {&planes[kOrder[g][0]], &planes[kOrder[g][1]], &planes[kOrder[g][2]],
                                 &planes[kOrder[g][3]]};
            nx[g] = _mm_setr_ps(p[0]->normal.x, p[1]->normal.x, p[2]->normal.x, p[3]->normal.x);
            ny[g] = _mm_setr_ps(p[0]->normal.y, p[1]->normal.y, p[2]->normal.y, p[3]->normal.y);
            nz[g] = _mm_setr_ps(p[0]->normal.z, p[1]->normal.z, p[2]->normal.z, p[3]->normal.z);
            d[g] = _mm_setr_ps(p[0]->distance, p[1]->distance, p[2]->distance, p[3]->distance);
            ax[g] = _mm_andnot_ps(sign, nx[g]);
            ay[g] = _mm_andnot_ps(sign, ny[g]);
            az[g] = _mm_andnot_ps(sign, nz[g]);
        }
    }

    // s + r per plane of group g for a world box.
    __m128 BoxReach(int g, const AABBLanes& l) const
    {
        const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx[g], l.cx), _mm_mul_ps(ny[g], l.cy)),
                                    _mm_add_ps(_mm_mul_ps(nz[g], l.cz), d[g]));
        const __m128 r =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax[g], l.ex), _mm_mul_ps(ay[g], l.ey)), _mm_mul_ps(az[g], l.ez));
        return _mm_add_ps(s, r);
    }

    // Taking the lane-wise minimum of both groups lets one comparison cover all six planes: a
    // single negative lane means the box is wholly outside that plane.
    bool BoxInside(const AABB& box) const
    {
        const AABBLanes l(box);
        const __m128 reach = _mm_min_ps(BoxReach(0, l), BoxReach(1, l));
        return _mm_movemask_ps(_mm_cmplt_ps(reach, _mm_setzero_ps())) == 0;
    }

    // The oriented box with centre c and half-axes a0, a1, a2: outside a plane when -s > r.
    bool OrientedBoxInside(const Vector3f& c, const Vector3f& a0, const Vector3f& a1,
                           const Vector3f& a2) const
    {
        const __m128 sign = _mm_set1_ps(-0.0f);
        __m128 outside = _mm_setzero_ps();
        for (int g = 0; g < 2; ++g)
        {
            const __m128 s = _mm_add_ps(
                _mm_add_ps(_mm_mul_ps(nx[g], _mm_set1_ps(c.x)), _mm_mul_ps(ny[g], _mm_set1_ps(c.y))),
                _mm_add_ps(_mm_mul_ps(nz[g], _mm_set1_ps(c.z)), d[g]));
            __m128 r = _mm_setzero_ps();
            for (const Vector3f* a : {&a0, &a1, &a2})
            {
                const __m128 dot = _mm_add_ps(
                    _mm_add_ps(_mm_mul_ps(nx[g], _mm_set1_ps(a->x)), _mm_mul_ps(ny[g], _mm_set1_ps(a->y))),
                    _mm_mul_ps(nz[g], _mm_set1_ps(a->z)));
                // Each half-axis adds its absolute projection on the normal, so the box's
                // orientation is accounted for and the axes need not have unit length. With
                // projections 1, -1 and 0.5, r is 2.5: a centre at s = -3 is outside, since 3 >
                // 2.5.
                r = _mm_add_ps(r, _mm_andnot_ps(sign, dot));
            }
            outside = _mm_or_ps(outside, _mm_cmpgt_ps(_mm_xor_ps(s, sign), r));
        }
        return _mm_movemask_ps(outside) == 0;
    }
};

// The renderer's local bounds carried by its world matrix; a record without renderer has none and
// stays with its world box's answer.
bool OrientedBoxInsideLight(const LightPlaneGroups& groups, const RendererCullRecord& record)
{
    if (record.renderer == nullptr)
        return true;
    const RendererTransformInfo& info = record.renderer->m_TransformInfo;
    const Matrix4x4f& m = info.worldMatrix;
    const AABB& local = info.localAABB;
    const Vector3f c = m.MultiplyPoint3(local.m_Center);
    const Vector3f a0 = m.GetAxisX() * local.m_Extent.x;
    const Vector3f a1 = m.GetAxisY() * local.m_Extent.y;
    const Vector3f a2 = m.GetAxisZ() * local.m_Extent.z;
    return groups.OrientedBoxInside(c, a0, a1, a2);
}

// Compacts the list in place. The write position never passes the read position, so no unread
// index is overwritten and the order is kept: {2, 5, 9} with 5 rejected becomes {2, 9} with count
// 2. Records and bounds must be indexed by the same node index. keep runs only for nodes that
// passed the caster test, so it may hold the dearer work.
template <class Keep>
void FilterList(VisibleIndexList& list, const RendererCullRecord* records, const AABB* bounds,
                const ShadowCasterCullingContext& context, Keep keep)
{
    size_t kept = 0;
    for (size_t i = 0; i < list.count; ++i)
    {
        const uint32_t index = list.indices[i];
        if (IsShadowCaster(context, records[index], bounds[index]) && keep(records[index], bounds[index]))
            list.indices[kept++] = index;
    }
    list.count = kept;
}

// The clip-space direction of each frustum plane's side: left -x, right +x, bottom -y, top +y, near
// -z, far +z.
constexpr int kPlaneAxis[kShadowLightPlaneCount] = {0, 0, 1, 1, 2, 2};
constexpr float kPlaneSign[kShadowLightPlaneCount] = {-1, 1, -1, 1, -1, 1};
// The side planes around the frustum: left, bottom, right, top.
constexpr int kSideCycle[4] = {0, 2, 1, 3};
constexpr int kNearPlane = 4;
constexpr int kFarPlane = 5;

// Multiplies by the full matrix and divides by w, as a perspective inverse needs. A w within 1e-7
// of zero yields the world origin in place of a division that would give infinities.
Vector3f ClipToWorldPoint(const Matrix4x4f& m, const float clip[3])
{
    const float x = clip[0], y = clip[1], z = clip[2];
    const float wx = m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 2) * z + m.Get(0, 3);
    const float wy = m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 2) * z + m.Get(1, 3);
    const float wz = m.Get(2, 0) * x + m.Get(2, 1) * y + m.Get(2, 2) * z + m.Get(2, 3);
    const float w = m.Get(3, 0) * x + m.Get(3, 1) * y + m.Get(3, 2) * z + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0, 0, 0);
    return Vector3f(wx / w, wy / w, wz / w);
}

// How one frustum plane stands to the light. facing: the plane can bound the caster volume as it
// is. usable: the light's side is certain enough to build edge planes from this plane.
struct PlaneSide
{
    bool facing = false;
    bool usable = false;
};
} // namespace

// The test shared by all light types: cheap rejections by casting mode, lightmap and layer come
// first, the distance test last. The node's own layer distance applies here, which is why the list
// functions need no distance handling of their own.
bool IsShadowCaster(const ShadowCasterCullingContext& context, const RendererCullRecord& record,
                    const AABB& bounds)
{
    if (GetNodeShadowCastingMode(record) == 0)
        return false;
    if (context.skipLightmappedCasters != 0 && IsLightmapped(record))
        return false;
    // Wraps the layer into the table's range, so the shift and the distance lookup below cannot
    // run past it; this masking relies on the layer count being a power of two.
    const uint32_t layer = record.layer & (kSceneCullingLayerCount - 1);
    if ((context.layerMask & (1u << layer)) == 0)
        return false;
    const float d = context.layerDistances != nullptr ? context.layerDistances[layer] : 0.0f;
    if (d == 0.0f)
        return true;
    // Without the camera's context there is nothing to measure the distance from.
    if (context.cullingContext == nullptr)
        return true;
    const ShadowCullContext& culling = *context.cullingContext;
    // The spherical variant measures to the box's centre and ignores its extent, so a large caster
    // drops out once its centre is beyond d even if part of it is nearer. Comparing squares avoids
    // a root.
    if (culling.camera.layerCullSpherical)
        return SqrMagnitude(bounds.m_Center - culling.camera.position) <= d * d;
    // The base plane passes through the camera; adding d moves it d units along the view. With the
    // camera at the origin, normal (0, 0, -1) and d = 50, a box centred at z = 55 with extent 10
    // gives -55 + 50 + 10 = 5 and stays, while one at z = 65 gives -5 and is dropped.
    const Plane base = GetShadowLayerCullPlane(culling);
    return !BoxOutsidePlane(Plane(base.normal, d + base.distance), bounds.m_Center, bounds.m_Extent);
}

void CullCasterList(VisibleIndexList& list, const RendererCullRecord* records, const AABB* bounds,
                    const ShadowCasterCullingContext& context)
{
    FilterList(list, records, bounds, context, [](const RendererCullRecord&, const AABB&) { return true; });
}

// Keeps the casters whose box comes nearer to the light than its radius. Per axis the gap is the
// centre distance less the extent, clamped to 0 when the light lies within the box's span. A box 5
// away on x with extent 2 has a gap of 3: a radius of 3.5 keeps it, a radius of 3 does not, as the
// comparison is strict.
void CullCasterListBySphere(VisibleIndexList& list, const RendererCullRecord* records, const AABB* bounds,
                            const ShadowCasterCullingContext& context)
{
    const Vector3f center = context.lightSphereCenter;
    const float radiusSquared = context.lightSphereRadius * context.lightSphereRadius;
    FilterList(list, records, bounds, context,
               [&](const RendererCullRecord&, const AABB& box)
               {
                   const Vector3f v = box.m_Center - center;
                   const float x = std::fmax(std::fabs(v.x) - box.m_Extent.x, 0.0f);
                   const float y = std::fmax(std::fabs(v.y) - box.m_Extent.y, 0.0f);
                   const float z = std::fmax(std::fabs(v.z) - box.m_Extent.z, 0.0f);
                   return x * x + y * y + z * z < radiusSquared;
               });
}

void CullCasterListBySpotFrustum(VisibleIndexList& list, const RendererCullRecord* records,
                                 const AABB* bounds, const ShadowCasterCullingContext& context)
{
    // Built once, since the planes are the same for every node. The world box is tested first;
    // only survivors pay for the oriented test, which can still reject a rotated object whose
    // world box is much larger than the object itself.
    const LightPlaneGroups groups(context.lightPlanes);
    FilterList(list, records, bounds, context,
               [&](const RendererCullRecord& record, const AABB& box)
               { return groups.BoxInside(box) && OrientedBoxInsideLight(groups, record); });
}

// A plane through the camera's position, parallel to the far plane and with the same inward
// normal. It carries no distance yet; the caller adds the layer's own.
Plane GetShadowLayerCullPlane(const ShadowCullContext& context)
{
    const Vector3f& n = context.camera.cullingPlanes[kShadowCullFarPlane].normal;
    return Plane(n, -Dot(n, context.camera.position));
}

bool WithinShadowRange(const ShadowCullContext& context, const AABB& box)
{
    if (!context.useCullSphere)
        return !BoxOutsidePlane(context.camera.shadowCullingPlanes[kShadowCullFarPlane], box.m_Center,
                                box.m_Extent);
    // A box whose centre lies in the sphere reaches into it.
    if (SqrMagnitude(box.m_Center - context.cullSphereCenter) < context.cullSphereRadiusSquared)
        return true;
    // Settles boxes whose centre is outside but whose side may still reach in. This uses the
    // radius and the early exit above its square, so the context must keep the two fields in
    // agreement.
    return IntersectAABBSphere(box, Sphere(context.cullSphereCenter, context.cullSphereRadius));
}

void ComputeCasterBounds(MinMaxAABB& out, const AABB* bounds, const VisibleIndexList& list)
{
    // Starts from the empty box, so earlier contents of out do not leak in and an empty list
    // leaves it empty.
    out = MinMaxAABB();
    for (size_t i = 0; i < list.count; ++i)
    {
        const AABB& box = bounds[list.indices[i]];
        out.Encapsulate(box.GetMin());
        out.Encapsulate(box.GetMax());
    }
}

bool LocalLightShadowCasterTest(const SceneCullingParameters& parameters, uint32_t lightCullingMask,
                                const SceneCullingInput& input, const AABB& lightBounds)
{
    // The light's mask is applied to a copy, so the caller's parameters stay as they are for the
    // next light. A node must be on a layer that both masks allow.
    SceneCullingParameters masked = parameters;
    masked.cullingMask &= lightCullingMask;
    for (const CullingNodeList& list : input.lists)
    {
        if (list.nodes == nullptr || list.bounds == nullptr)
            continue;
        // Stops at the first caster touching the light's box; only a light without casters pays
        // for a walk over all nodes.
        for (size_t i = 0; i < list.count; ++i)
            if (GetNodeShadowCastingMode(list.nodes[i]) != 0 && IsRecordVisibleBase(list.nodes[i], masked) &&
                IntersectAABBAABB(list.bounds[i], lightBounds))
                return true;
    }
    return false;
}

void DropLocalShadowsWithoutCasters(const SceneCullingParameters& parameters, const SceneCullingInput& input,
                                    CulledLights& lights)
{
    // Directional lights come first in the array and are left alone. Clamping at 0 matters because
    // a negative count turned into size_t would become huge and skip every light.
    for (size_t i = size_t(std::max(lights.directionalCount, 0)); i < lights.lights.size(); ++i)
    {
        CulledLight& light = lights.lights[i];
        // The flag can only be cleared here: a light that did not ask for shadows is not tested
        // and never gains them.
        if (light.needsShadows)
            light.needsShadows = LocalLightShadowCasterTest(parameters, light.cullingMask, input,
                                                            AABB(light.boundsCenter, light.boundsExtents));
    }
}

// Builds the plane that holds the edge shared by two frustum planes and runs along the light's
// direction or through its position. thirdAxis is the clip axis the edge runs along. On false
// outPlane is left untouched, so the caller can offer the same slot again.
bool BuildShadowCasterEdgePlane(const ShadowCasterPlaneInput& input, int planeA, int planeB, int thirdAxis,
                                Plane& outPlane)
{
    // The two planes fix two clip coordinates and the third spans the edge. For left and bottom
    // with thirdAxis 2 the ends are (-1, -1, -1) and (-1, -1, 1).
    float start[3] = {0, 0, 0};
    start[kPlaneAxis[planeA]] += kPlaneSign[planeA];
    start[kPlaneAxis[planeB]] += kPlaneSign[planeB];
    float end[3] = {start[0], start[1], start[2]};
    start[thirdAxis] = -1.0f;
    end[thirdAxis] = 1.0f;
    if (input.orthographic && thirdAxis == 2)
    {
        // Relative depths are turned into clip depths, which works because depth is linear in an
        // orthographic projection. nearDepth 1 and farDepth 0.25 give -1 and -0.5.
        start[2] = -input.nearDepth;
        end[2] = 2.0f * input.farDepth - 1.0f;
    }
    const Vector3f p0 = ClipToWorldPoint(*input.clipToWorld, start);
    const Vector3f p1 = ClipToWorldPoint(*input.clipToWorld, end);
    const Vector3f edge = p1 - p0;

    Vector3f normal;
    if (input.isDirectional)
    {
        const float edgeLength = Magnitude(edge);
        const Vector3f direction = edgeLength < 1e-5f ? Vector3f(0, 0, 0) : edge / edgeLength;
        normal = Cross(direction, input.lightDirectionOrPosition);
        const float length = Magnitude(normal);
        // An edge parallel to the light, or one of no length, spans no plane and yields a normal
        // near zero. The negated comparison also rejects NaN.
        if (!(length >= 0.001f))
            return false;
        normal = normal / length;
    }
    else
    {
        normal = Cross(edge, input.lightDirectionOrPosition - p0);
        const float length = Magnitude(normal);
        // The edge is not normalized here, so this length grows with both the edge and the light's
        // distance from its line; it is near zero when the light sits on that line.
        if (!(length >= 1e-5f))
            return false;
        normal = normal / length;
    }
    // The cross product's sign depends on the edge's direction. The sum of the two inward normals
    // points into the frustum, so the flip makes the new plane face inward too.
    const Vector3f facing = input.frustumPlanes[planeA].normal + input.frustumPlanes[planeB].normal;
    if (Dot(normal, facing) < 0.0f)
        normal = -normal;
    outPlane = Plane(normal, -Dot(normal, p0));
    return true;
}

// Writes the planes bounding frustum and light together and returns their count. First come the
// frustum planes that bound this volume unchanged, then a plane for each edge where such a plane
// meets one that does not. An orthographic view along +z lit straight down keeps only its bottom
// plane and adds edge planes at left, right, near and far: five in all, open towards the light.
// frustumPlanes must be ordered left, right, bottom, top, near, far.
int ComputeShadowCasterCullPlanes(const ShadowCasterPlaneInput& input,
                                  Plane outPlanes[kMaxShadowCasterCullPlanes])
{
    if (input.frustumPlanes == nullptr || input.clipToWorld == nullptr)
    {
        ErrorString("ComputeShadowCasterCullPlanes: no frustum planes or clip-to-world matrix given");
        return 0;
    }
    const auto skipped = [&](int i) { return input.skipPlane != nullptr && input.skipPlane[i]; };
    int count = 0;
    PlaneSide sides[kShadowLightPlaneCount];
    for (int i = 0; i < kShadowLightPlaneCount; ++i)
    {
        const Plane& plane = input.frustumPlanes[i];
        if (input.isDirectional)
        {
            // The light crosses a plane that faces away from it; one along it (s = 0) does not.
            const float s = Dot(plane.normal, input.lightDirectionOrPosition);
            // The side is recorded even for a skipped plane, because its neighbours still compare
            // themselves with it when the edges are chosen.
            sides[i].facing = s < 0.0f;
            sides[i].usable = true;
            if (sides[i].facing && !skipped(i))
                outPlanes[count++] = plane;
            continue;
        }
        // Three cases: at or beyond the margin inside, the plane is kept; at or beyond it outside,
        // the plane is left out, because casters between the light and the frustum lie past it; in
        // between, it is neither kept nor used for edges.
        const float s = plane.GetDistanceToPoint(input.lightDirectionOrPosition);
        // Within the margin the light's side is unknown: facing, but no edge is built on the plane.
        sides[i].facing = s > -kShadowCasterPlaneMargin;
        sides[i].usable = !(s > -kShadowCasterPlaneMargin && s < kShadowCasterPlaneMargin);
        // A plane with the light on its inner side bounds the volume of frustum and light as it
        // is. Moved in to pass through the light it would cut away every caster between the plane
        // and the light: a light inside the view would keep only casters reaching its own position.
        if (s >= kShadowCasterPlaneMargin && !skipped(i))
            outPlanes[count++] = plane;
    }
    if (count >= kMaxShadowCasterCullPlanes)
        return count;

    // An edge belongs to the outline seen from the light when exactly one of its two planes faces.
    // Between two planes of the same kind no edge plane is needed.
    const auto silhouette = [&](int a, int b)
    { return !skipped(a) && sides[a].usable && sides[b].usable && sides[a].facing != sides[b].facing; };
    // Walks the four edges between neighbouring side planes, all running along depth. The count is
    // checked before each step because the edge plane is written straight into the next free slot,
    // which is claimed only on success.
    for (int k = 0; k < 4 && count < kMaxShadowCasterCullPlanes; ++k)
    {
        const int a = kSideCycle[k];
        const int b = kSideCycle[(k + 1) % 4];
        if (silhouette(a, b) && BuildShadowCasterEdgePlane(input, a, b, 2, outPlanes[count]))
            ++count;
    }
    for (const int cap : {kNearPlane, kFarPlane})
    {
        for (int k = 0; k < 4 && count < kMaxShadowCasterCullPlanes; ++k)
        {
            const int side = kSideCycle[k];
            // The edge between a cap and a side runs along the axis of the next side in the cycle:
            // near with left is followed by bottom, whose axis is 1, so that edge runs along y.
            const int along = kPlaneAxis[kSideCycle[(k + 1) % 4]];
            if (silhouette(cap, side) &&
                BuildShadowCasterEdgePlane(input, cap, side, along, outPlanes[count]))
                ++count;
        }
    }
    return count;
}
