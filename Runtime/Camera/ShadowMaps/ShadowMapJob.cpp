/*
 * Prepares one light's shadow map: it finds the render nodes that cast shadows, picks the pass
 * each of their materials draws with, and computes the matrices the map is rendered and read with.
 * RunShadowMapJob fixes the order, because the caster search reads the light type copied just
 * before it and the directional fit reads the bounds the search gathered. Every step communicates
 * through the ShadowMapJobHeader, which holds both inputs and results. For a directional light
 * each cascade is fitted first, and only then are the caster ranges marked with the cascades they
 * can shadow. A light with no casters, or a cascade that cannot be fitted, keeps the no-shadow
 * matrix written at the start.
 */
#include "Runtime/Camera/ShadowMaps/ShadowMapJob.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLoopShaderHelpers.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/ShadowMaps/ShadowMapJobSteps.h"
#include "Runtime/Camera/ShadowProjection.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
// Smallest share of the camera's depth range the cascades may reach; at or below it the fit gives
// up and the cascade stays invalid.
constexpr float kMinCascadeRange = 1e-5f;
// Extents below this (a flat caster box seen along its normal) would make the projection divide by
// zero; they are widened to it.
constexpr float kMinShadowExtent = 1e-4f;
// Total widening of a cascade in texels, so about half of it falls on each side.
constexpr float kCascadeMarginTexels = 10.0f;
// Indices of the near and far planes among a camera's six culling planes.
constexpr int kNearPlane = 4;
constexpr int kFarPlane = 5;

// Coordinates of p relative to eye along the light's axes. Depth grows along forward here, whereas
// the view built by ViewFromFrame looks down its -z. Distances survive only if the axes are unit
// length and perpendicular.
Vector3f ToLightSpace(const Vector3f& p, const Vector3f& eye, const Vector3f& right, const Vector3f& up,
                      const Vector3f& forward)
{
    const Vector3f v = p - eye;
    return Vector3f(Dot(right, v), Dot(up, v), Dot(forward, v));
}

// The view of a frame with the given axes at eye looking along forward (the view's -z): rows right,
// up and -forward.
void ViewFromFrame(const Vector3f& eye, const Vector3f& right, const Vector3f& up, const Vector3f& forward,
                   Matrix4x4f& out)
{
    Matrix4x4fFromRowVectors(out, right, up, -forward);
    // Each translation is minus the row dotted with eye, so eye lands on the origin; the third row
    // is already negated, hence its plus sign.
    out.Get(0, 3) = -Dot(right, eye);
    out.Get(1, 3) = -Dot(up, eye);
    out.Get(2, 3) = Dot(forward, eye);
}

// The light's unit axes from its local-to-world matrix (a scaled transform keeps its directions).
void LightAxes(const Matrix4x4f& lightToWorld, Vector3f& right, Vector3f& up, Vector3f& forward)
{
    right = NormalizeSafe(lightToWorld.GetAxisX(), Vector3f(1.0f, 0.0f, 0.0f));
    up = NormalizeSafe(lightToWorld.GetAxisY(), Vector3f(0.0f, 1.0f, 0.0f));
    forward = NormalizeSafe(lightToWorld.GetAxisZ(), Vector3f(0.0f, 0.0f, 1.0f));
}

// A node with a single inline material answers for slot 0 only. The array form does no range
// check, so slot must lie below node.materialCount. Null is a normal answer and the caller skips
// it.
const SharedMaterialData* NodeMaterial(const RenderNode& node, int32_t slot)
{
    if (!node.materialEntry.IsArray())
        return slot == 0 ? node.materialEntry.material : nullptr;
    return node.materialEntry.entries != nullptr ? node.materialEntry.entries[slot].material : nullptr;
}

// The job runs on a worker: objects are looked up under the object-table lock and never loaded.
template <class T>
T* ResolveOnWorker(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return static_cast<T*>(CheckObjectClass(InstanceIDToObjectLocked(instanceID, InstanceIDLockMode::kLocked),
                                            T::GetClassRuntimeType()));
}

void Merge(MinMaxAABB& bounds, const AABB& box)
{
    bounds.Encapsulate(box.m_Center - box.m_Extent);
    bounds.Encapsulate(box.m_Center + box.m_Extent);
}

// The matrix that places a cascade in its atlas tile.
void TileMatrix(int column, int row, int columns, int rows, Matrix4x4f& out)
{
    Matrix4x4fSetIdentity(out);
    // Shrinks the 0 to 1 range to one tile and shifts it there. For column 1, row 0 of a 2 by 2
    // atlas, x becomes 0.5x + 0.5 and y becomes 0.5y, so (0.5, 0.5) lands on (0.75, 0.25). Depth
    // is untouched.
    out.Get(0, 0) = 1.0f / float(columns);
    out.Get(1, 1) = 1.0f / float(rows);
    out.Get(0, 3) = float(column) / float(columns);
    out.Get(1, 3) = float(row) / float(rows);
}

void ComputeDirectionalCascades(ShadowMapJobHeader& header)
{
    const int cascades = header.m_CascadeCount;
    // Four cascades form a 2 by 2 grid, two sit side by side, and any other count gets a single
    // tile. A 2048 by 2048 map with two cascades therefore has tiles of 1024 by 2048.
    header.m_AtlasColumns = cascades == 4 || cascades == 2 ? 2 : 1;
    header.m_AtlasRows = cascades == 4 ? 2 : 1;
    header.m_TileWidth = header.m_Width / header.m_AtlasColumns;
    header.m_TileHeight = header.m_Height / header.m_AtlasRows;

    ShadowCascadeFitInput input;
    input.camera = &header.m_CameraContext;
    input.mode = header.m_ProjectionMode;
    // The saved projection and camera matrix are read by the stable fit only; the other mode works
    // from the culling matrix in the camera context.
    input.standardProjection = header.m_SavedProjection;
    input.cameraToWorld = header.m_SavedCameraToWorld;
    input.casterBounds = header.m_CasterBoundsInLight;
    const Matrix4x4f lightToWorld = header.m_Light->m_LocalToWorld;
    LightAxes(lightToWorld, input.right, input.up, input.forward);
    input.splitFractions = header.m_SplitFractions;
    input.cascadeCount = cascades;
    input.tileWidth = header.m_TileWidth;
    input.tileHeight = header.m_TileHeight;
    input.nearPlaneOffset = header.m_NearPlaneOffset;
    input.reversedDepth = header.m_ReversedDepth;

    int produced = 0;
    for (int row = 0; row < header.m_AtlasRows; ++row)
        for (int column = 0; column < header.m_AtlasColumns; ++column)
        {
            // Cascades are numbered row by row, which the tile lookup further down relies on when
            // it turns an index back into column and row.
            ShadowCascadeRecord& record = header.m_Cascades[produced];
            FitDirectionalShadowCascade(input, produced, record);
            // The radius is stored squared so that a distance test against the sphere needs no
            // square root. Only the stable fit assigns the sphere; in the other mode the record's
            // initial values are passed on.
            const float radius = record.cullSphereRadius;
            header.m_SplitSpheres[produced] = Vector4f(record.cullSphereCenter.x, record.cullSphereCenter.y,
                                                       record.cullSphereCenter.z, radius * radius);
            ++produced;
        }
    header.m_ProducedCascadeCount = produced;

    Matrix4x4f axes;
    Matrix4x4fFromAxesAndPosition(axes, lightToWorld.GetPosition(), input.right, input.up, input.forward);
    // This has to follow the fitting of all cascades, since it reads their spheres and split
    // distances. It takes only the axes from the matrix, not the position.
    AssignCastersToCascades(header.m_CasterRanges, header.m_Cascades, produced, axes, input.forward,
                            header.m_CameraContext, header.m_ProjectionMode);

    for (int c = 0; c < produced; ++c)
    {
        // Skipping leaves the no-shadow matrix from RunShadowMapJob in place for this cascade.
        if (!header.m_Cascades[c].valid)
            continue;
        Matrix4x4f tile;
        TileMatrix(c % header.m_AtlasColumns, c / header.m_AtlasColumns, header.m_AtlasColumns,
                   header.m_AtlasRows, tile);
        // The tile placement is applied last, after worldToShadow has put the point into the
        // cascade's own map coordinates.
        Matrix4x4fMultiply(tile, header.m_Cascades[c].worldToShadow, header.m_WorldToShadow[c]);
    }
}

// Fills a view, a projection and a direction per cube face; the m_WorldToShadow matrices are not
// part of this path and keep their no-shadow values.
void ComputePointFaces(ShadowMapJobHeader& header)
{
    for (int face = 0; face < kShadowCubeFaceCount; ++face)
        GetPointShadowFace(face, header.m_LightPosition, header.m_LightRange, header.m_LightShadowNearPlane,
                           header.m_FaceViews[face], header.m_FaceProjections[face],
                           header.m_FaceDirections[face]);
}

// Also serves every light type that is neither directional nor point. Only the first
// m_WorldToShadow matrix is written.
void ComputeSpotFrustum(ShadowMapJobHeader& header)
{
    const SharedLightData& light = *header.m_Light;
    GetSpotShadowMatrices(light.m_WorldToLocal, header.m_LightRange, header.m_LightShadowNearPlane,
                          light.m_SpotCotangent, header.m_ReversedDepth, header.m_SpotView,
                          header.m_SpotProjection, header.m_WorldToShadow[0]);
}
} // namespace

// Finds the pass that draws a material's shadow and fills out only when every test has passed, so
// a false result leaves out untouched. The sub-mesh index is left to the caller.
bool FindShadowCasterPass(const SharedMaterialData& material, const ReplacementShader& replacement,
                          ShadowCasterMaterialEntry& out)
{
    const Shader* materialShader = ResolveOnWorker<Shader>(material.shader.GetInstanceID());
    if (materialShader == nullptr)
        return false;
    const Shader* shader = replacement.shader != nullptr ? replacement.shader : materialShader;
    // Even with a replacement shader the material's own shader is needed, because the
    // replacement's sub-shader is chosen by matching against it. That is why a material without a
    // resolvable shader is rejected before this point.
    const int32_t subShaderIndex = replacement.shader != nullptr
                                       ? SelectReplacementSubShader(materialShader, replacement.shader,
                                                                    replacement.tagKey, kShaderTagNone)
                                       : ShaderGetActiveSubShaderIndex(materialShader);
    const IntShader* form = shader->GetCompiledForm();
    // The sign is tested before the cast to size_t, which would turn a negative index into a huge
    // one.
    if (form == nullptr || subShaderIndex < 0 || size_t(subShaderIndex) >= form->subShaders.size())
        return false;
    const ShaderScript::SubShader* subShader = form->subShaders[size_t(subShaderIndex)];
    if (subShader == nullptr || subShader->shadowCasterPass < 0 ||
        size_t(subShader->shadowCasterPass) >= subShader->passes.size())
        return false;
    const ShaderScript::Pass* pass = subShader->passes[size_t(subShader->shadowCasterPass)];
    if (pass == nullptr || pass->kind == ShaderScript::PassKind::kGrabPass || pass->programs.unusable)
        return false;
    // The drawing sets the pass up through the material object; a record without one cannot draw.
    Material* owner = ResolveOnWorker<Material>(material.builtByInstanceID);
    if (owner == nullptr)
        return false;
    out.shaderPassIndex = subShader->shadowCasterPass;
    out.shader = const_cast<Shader*>(shader);
    out.material = owner;
    return true;
}

// Later steps read the light's values from the header, but the directional and spot steps also
// dereference m_Light without a test of their own. They rely on this function returning false for
// a missing light, which ends the job.
bool CopyShadowLightValues(ShadowMapJobHeader& header)
{
    const SharedLightData* light = header.m_Light;
    if (light == nullptr)
    {
        ErrorString("ShadowMapJob: the shadow-map header has no light");
        return false;
    }
    header.m_LightType = static_cast<LightType>(light->m_Type);
    // An area light keeps its range in a separate field; from here on the rest of the job sees a
    // single range.
    header.m_LightRange = header.m_LightType == LightType::kArea ? light->m_AreaRange : light->m_Range;
    header.m_LightShadowType = light->m_Shadows.m_Type;
    header.m_LightBias = light->m_Shadows.m_Bias;
    header.m_LightNormalBias = light->m_Shadows.m_NormalBias;
    header.m_LightShadowNearPlane = light->m_Shadows.m_NearPlane;
    header.m_LightPosition = light->m_LocalToWorld.GetPosition();
    header.m_LightDirection = NormalizeSafe(light->m_LocalToWorld.GetAxisZ(), Vector3f(0.0f, 0.0f, 1.0f));
    return true;
}

// Adds one range per node that has at least one drawable material. The range names a contiguous
// run of m_CasterMaterials, from first up to but not including end, so entries of different nodes
// must not be interleaved. A null finder yields no casters.
void CollectShadowCasters(ShadowMapJobHeader& header, ShadowCasterPassFinder finder)
{
    const bool directional = header.m_LightType == LightType::kDirectional;
    const ShadowCullContext& context = header.m_CameraContext;
    MinMaxAABB others;
    const size_t nodeCount = header.m_NodeQueue.GetNodeCount();
    for (size_t i = 0; i < nodeCount; ++i)
    {
        const RenderNode& node = header.m_NodeQueue.GetNode(i);
        // Only directional lights are tested against the view. For the others every box goes to
        // the second bounds and reaches the header through the fallback after the loop.
        const bool inView = directional && IntersectAABBPlanes(node.worldAABB, context.frustumPlanesA,
                                                               kShadowCullFrustumPlaneCount);
        const int32_t first = int32_t(header.m_CasterMaterials.size());
        const int32_t batchCount = node.staticBatchSubMeshCount;
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
        {
            const SharedMaterialData* material = NodeMaterial(node, slot);
            ShadowCasterMaterialEntry entry;
            if (material == nullptr || finder == nullptr || !finder(*material, context.replacement, entry))
                continue;
            // Materials beyond a static batch's sub-meshes draw its last sub-mesh again. With 2
            // sub-meshes starting at index 5, slot 3 becomes sub-mesh 1 and so index 6; without a
            // batch it would simply be the first index plus 3.
            const int32_t subMesh = batchCount > 0 && slot >= batchCount ? batchCount - 1 : slot;
            entry.subMeshIndex = int32_t(node.staticBatchFirstSubMesh) + subMesh;
            header.m_CasterMaterials.push_back(entry);
        }
        const int32_t end = int32_t(header.m_CasterMaterials.size());
        // A node with nothing to draw must not enlarge the bounds either, as that would waste
        // shadow-map resolution.
        if (end == first)
            continue;
        ShadowCasterRange range;
        // The range keeps the address of the node's box, so the node queue must stay in place
        // until AssignCastersToCascades has read it.
        range.nodeBounds = &node.worldAABB;
        range.nodeIndex = int32_t(i);
        // Bit 0 is the first cascade. It is already the final value wherever no cascade assignment
        // takes place.
        range.visibilityMask = 1;
        range.firstMaterialEntry = first;
        range.endMaterialEntry = end;
        header.m_CasterRanges.push_back(range);
        Merge(inView ? header.m_CasterBoundsInLight : others, node.worldAABB);
    }
    // With no caster in view, those outside it are used, since they can still throw shadows into
    // it and empty bounds would make the directional fit fail. As soon as one caster is in view,
    // the others have no influence on the bounds.
    if (header.m_CasterBoundsInLight.IsEmpty() && !others.IsEmpty())
    {
        header.m_CasterBoundsInLight.Encapsulate(others.min);
        header.m_CasterBoundsInLight.Encapsulate(others.max);
    }
}

// Fits one cascade's orthographic projection around what it has to cover. The record is reset
// first and valid is set only at the very end, so each early return leaves a cascade that later
// steps can recognise and skip. The split array needs one entry more than there are cascades,
// because entry cascade + 1 is read as well.
bool FitDirectionalShadowCascade(const ShadowCascadeFitInput& input, int cascade, ShadowCascadeRecord& out)
{
    out = ShadowCascadeRecord();
    Matrix4x4fSetIdentity(out.worldToShadow);
    if (input.camera == nullptr || input.splitFractions == nullptr || cascade < 0 ||
        cascade >= kShadowMaxCascades)
    {
        ErrorString(
            "FitDirectionalShadowCascade: no camera context, no split fractions or a cascade out of range");
        return false;
    }
    if (input.casterBounds.IsEmpty())
    {
        Matrix4x4fSetIdentity(out.lightToWorld);
        Matrix4x4SetOrtho(out.projection, -1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
        return false;
    }
    const ShadowCullContext& context = *input.camera;
    const float projectionNear = context.camera.projectionNear;
    const float projectionFar = context.camera.projectionFar;
    const bool stable = input.mode == ShadowProjection::kStableFit;

    // 1. How far the cascades reach, as a share of the camera's depth range.
    float range = context.shadowRange;
    Matrix4x4f inverseProjection;
    if (stable)
    {
        // The stable fit takes its corners in camera space, where the slice does not depend on
        // where the camera stands or looks. Its sphere therefore keeps its radius while the camera
        // moves and turns.
        if (!Matrix4x4Invert(input.standardProjection, inverseProjection))
            return false;
        const float k = StableFitCornerRatio(input.standardProjection, projectionFar);
        range *=
            StableFitRangeScale(k, StableFitLambda(context.camera.orthographic, context.camera.fieldOfView));
    }
    // The condition is written in negated form so that a NaN also ends the fit.
    if (!(projectionFar > projectionNear))
        return false;
    // The share of the camera's depth range that receives shadows. With near 1, far 101 and a
    // range of 51, q is 50 / 100 = 0.5.
    const float q = (range - projectionNear) / (projectionFar - projectionNear);
    if (!(q > kMinCascadeRange) || !std::isfinite(q))
        return false;

    // 2. The cascade's slice of the camera frustum (world space, or camera space in stable fit).
    Vector3f corners[8];
    GetFrustumCornersFromInverseMatrix(stable ? inverseProjection : context.cullingClipToWorld, corners);
    // Split fractions are relative to the shadowed part, so they are scaled by q. Continuing with
    // q = 0.5, fractions 0 and 0.2 give 0 and 0.1, and the slice runs from depth 1 to depth 11.
    const float f0 = input.splitFractions[cascade] * q;
    const float f1 = input.splitFractions[cascade + 1] * q;
    out.splitNear = projectionNear + (projectionFar - projectionNear) * f0;
    out.splitFar = projectionNear + (projectionFar - projectionNear) * f1;
    Vector3f slice[8];
    GetFrustumSliceCorners(corners, f0, f1, slice);

    // 3. A light frame around the casters.
    const Vector3f& right = input.right;
    const Vector3f& up = input.up;
    const Vector3f& forward = input.forward;
    const Vector3f boxCenter = (input.casterBounds.min + input.casterBounds.max) * 0.5f;
    const float boxRadius = Magnitude(input.casterBounds.max - input.casterBounds.min) * 0.5f;
    // The caster box reaches at most one boxRadius from its centre, so from 1.2 radii back all of
    // it has positive depth. This eye is only a working origin; the final one is computed in step
    // 6.
    const Vector3f eye = boxCenter - forward * (1.2f * boxRadius);

    // 4. The bounds to fit, in light space.
    MinMaxAABB bounds;
    if (stable)
    {
        const ShadowSphere sphere = ComputeShadowSliceSphere(slice);
        // The slice now ends where its sphere ends, capped at the shadow range. The centre's z is
        // negative in camera space, hence fabs. A centre at -20 with radius 15 and a range of 30
        // gives min(30, 35) = 30.
        out.splitFar = std::min(context.shadowRange, std::fabs(sphere.center.z) + sphere.radius);
        out.cullSphereCenter = input.cameraToWorld.MultiplyPoint3(sphere.center);
        out.cullSphereRadius = sphere.radius;
        const Vector3f center = ToLightSpace(out.cullSphereCenter, eye, right, up, forward);
        // A cube around the sphere has the same size from any light direction, which keeps the
        // texel size constant as the view turns.
        const Vector3f extent(sphere.radius, sphere.radius, sphere.radius);
        bounds = MinMaxAABB(center - extent, center + extent);
    }
    else
    {
        dynamic_array<Vector3f> hull(kMemTempJobAlloc);
        CollectShadowCasterVolumePoints(slice, forward, input.casterBounds, hull);
        if (hull.empty())
            return false;
        for (const Vector3f& p : hull)
            bounds.Encapsulate(ToLightSpace(p, eye, right, up, forward));
    }

    // 5. Extents, margin and texel size.
    float ex = std::max(bounds.max.x - bounds.min.x, kMinShadowExtent);
    float ey = std::max(bounds.max.y - bounds.min.y, kMinShadowExtent);
    const float ez = std::max(bounds.max.z - bounds.min.z, kMinShadowExtent);
    // A tile size of zero would otherwise be divided by below.
    const float tileWidth = float(std::max(input.tileWidth, 1));
    const float tileHeight = float(std::max(input.tileHeight, 1));
    if (input.cascadeCount > 1)
    {
        // An extent of 100 on a 1000-texel tile grows by 10 * 100 / 1000 to 101, which is half a
        // unit more on each side.
        ex += kCascadeMarginTexels * ex / tileWidth;
        ey += kCascadeMarginTexels * ey / tileHeight;
    }
    // Taken after the margin so that it is the texel size of the projection actually used;
    // snapping with any other size would not line up with the map's texels.
    out.texelSizeX = ex / tileWidth;
    out.texelSizeY = ey / tileHeight;

    // 6. The bounds' centre in world space, snapped to whole texels, and the eye behind it.
    const Vector3f lightCenter = (bounds.min + bounds.max) * 0.5f;
    // Undoes ToLightSpace: the same eye and axes lead back to world space.
    Vector3f world = eye + right * lightCenter.x + up * lightCenter.y + forward * lightCenter.z;
    // Moving the centre in whole texels keeps still objects on the same texels while the camera
    // moves; otherwise shadow edges would shimmer.
    world = SnapToShadowTexels(world, right, up, out.texelSizeX, out.texelSizeY);
    const float hz = ez * 0.5f;
    // The origin lies 1.2 hz behind the centre, so the bounds span depths 0.2 hz to 2.2 hz and
    // both planes leave 0.1 hz to spare. With hz = 50 the bounds run from 10 to 110 and the planes
    // sit at 5 and 115. An offset of 2 pulls the near plane back to -15, which an orthographic
    // projection allows. A negative offset counts as 0.
    out.orthoNear = 0.1f * hz - 10.0f * std::max(input.nearPlaneOffset, 0.0f);
    out.orthoFar = 2.3f * hz;
    const Vector3f origin = world - forward * (1.2f * hz);
    Matrix4x4fFromAxesAndPosition(out.lightToWorld, origin, right, up, forward);

    // 7. Projection, view and the matrix placing receivers in the cascade.
    Matrix4x4SetOrtho(out.projection, -ex * 0.5f, ex * 0.5f, -ey * 0.5f, ey * 0.5f, out.orthoNear,
                      out.orthoFar);
    ViewFromFrame(origin, right, up, forward, out.view);
    Matrix4x4f reversed;
    // The depth-adjusted projection goes into a matrix of its own; viewProjection and
    // worldToShadow are both built from that one.
    ApplyReversedDepth(input.reversedDepth, out.projection, reversed);
    Matrix4x4fMultiply(reversed, out.view, out.viewProjection);
    Matrix4x4f bias;
    GetShadowBiasMatrix(bias);
    Matrix4x4fMultiply(bias, out.viewProjection, out.worldToShadow);
    out.valid = true;
    return true;
}

// Sets bit c of a range's mask when the caster can shadow cascade c. The stable fit first selects
// cascades by their spheres; with more than one cascade, planes around each slice then remove bits
// in either mode.
void AssignCastersToCascades(dynamic_array<ShadowCasterRange>& ranges, const ShadowCascadeRecord* cascades,
                             int producedCount, const Matrix4x4f& lightToWorld,
                             const Vector3f& lightDirection, const ShadowCullContext& cameraContext,
                             ShadowProjection projectionMode)
{
    producedCount = std::clamp(producedCount, 0, kShadowMaxCascades);
    const bool stable = projectionMode == ShadowProjection::kStableFit;
    // A lone cascade outside the stable fit needs no test, so the mask of 1 from
    // CollectShadowCasters stands.
    if (cascades == nullptr || producedCount == 0 || (producedCount == 1 && !stable))
        return;
    const Vector3f right = lightToWorld.GetAxisX();
    const Vector3f up = lightToWorld.GetAxisY();
    const Vector3f forward = lightToWorld.GetAxisZ();
    // No origin is subtracted here, unlike in ToLightSpace, because only differences between two
    // such points are used.
    const auto toLight = [&](const Vector3f& p)
    { return Vector3f(Dot(right, p), Dot(up, p), Dot(forward, p)); };

    // Per valid cascade: its sphere in light space and the planes of what can cast into it.
    Vector3f sphereCenters[kShadowMaxCascades];
    Plane planes[kShadowMaxCascades][kMaxShadowCasterCullPlanes];
    int planeCounts[kShadowMaxCascades] = {};
    const ShadowCullCameraValues& camera = cameraContext.camera;
    for (int c = 0; c < producedCount; ++c)
    {
        const ShadowCascadeRecord& cascade = cascades[c];
        if (!cascade.valid)
            continue;
        sphereCenters[c] = toLight(cascade.cullSphereCenter);
        // With one cascade only the sphere is needed, as the plane test at the end is left out.
        if (producedCount == 1)
            continue;
        Plane frustum[kShadowCullFrustumPlaneCount];
        std::copy(camera.cullingPlanes, camera.cullingPlanes + kShadowCullFrustumPlaneCount, frustum);
        // Narrows a copy of the camera's planes to the slice, leaving the shared ones intact. With
        // a camera near of 1, a shadow range of 51 and a slice from 11 to 31, the near plane moves
        // 10 deeper and the far plane 20 closer.
        frustum[kNearPlane].distance -= cascade.splitNear - camera.cameraNear;
        frustum[kFarPlane].distance += cascade.splitFar - cameraContext.shadowRange;
        // The four side planes are marked as skipped for every cascade, as are the near plane of
        // the first and the far plane of the last. What remains separates a cascade from its
        // neighbours in depth.
        const bool skip[kShadowCullFrustumPlaneCount] = {true, true,   true,
                                                         true, c == 0, c == producedCount - 1};
        ShadowCasterPlaneInput input;
        input.orthographic = camera.orthographic;
        input.frustumPlanes = frustum;
        input.clipToWorld = &cameraContext.cullingClipToWorld;
        input.cameraPosition = camera.position;
        // The slice depths are handed over as multiples of the projection's near and far; 1 stands
        // in where the division would be by zero.
        input.nearDepth = camera.projectionNear != 0.0f ? cascade.splitNear / camera.projectionNear : 1.0f;
        input.farDepth = camera.projectionFar != 0.0f ? cascade.splitFar / camera.projectionFar : 1.0f;
        input.isDirectional = true;
        input.lightDirectionOrPosition = lightDirection;
        input.skipPlane = skip;
        planeCounts[c] = ComputeShadowCasterCullPlanes(input, planes[c]);
    }

    // One bit per produced cascade: four give 15. The clamp above keeps the shift in range.
    const uint32_t allProduced = (1u << producedCount) - 1u;
    for (ShadowCasterRange& range : ranges)
    {
        if (range.nodeBounds == nullptr)
            continue;
        const AABB& box = *range.nodeBounds;
        uint32_t mask = allProduced;
        if (stable)
        {
            mask = 0;
            const float radius = Magnitude(box.m_Extent);
            const Vector3f center = toLight(box.m_Center);
            // The caster's bounding sphere is swept along the light to form the capsule its shadow
            // fills.
            const float sweep = ShadowSweepDistance(lightDirection, box.m_Center, radius,
                                                    camera.cullingPlanes, kShadowCullFrustumPlaneCount);
            const ShadowCapsule capsule{box.m_Center, box.m_Center + lightDirection * sweep, radius};
            for (int c = 0; c < producedCount; ++c)
            {
                const ShadowCascadeRecord& cascade = cascades[c];
                if (!cascade.valid)
                    continue;
                const float dx = center.x - sphereCenters[c].x;
                const float dy = center.y - sphereCenters[c].y;
                const float reach = radius + cascade.cullSphereRadius;
                // Looks along the light at two spheres. With radii 1 and 4 and a sideways offset
                // of 3, footprint is 25 - 9 = 16, so the caster counts up to 4 units beyond the
                // cascade's centre. Further along the light it lies past the cascade and cannot
                // shadow it. A negative footprint means the shadow passes beside it. There is no
                // limit towards the light, since a distant caster still reaches the cascade.
                const float footprint = reach * reach - dx * dx - dy * dy;
                if (!(footprint >= 0.0f) || center.z > sphereCenters[c].z + std::sqrt(footprint))
                    continue;
                mask |= 1u << c;
                // Once a cascade's sphere holds the whole swept shadow, later cascades are not
                // given this caster. The test must follow the setting of the bit, so that the
                // containing cascade itself keeps it.
                if (CapsuleInsideSphere(capsule,
                                        ShadowSphere{cascade.cullSphereCenter, cascade.cullSphereRadius}))
                    break;
            }
        }
        if (producedCount > 1)
            for (int c = 0; c < producedCount; ++c)
                if ((mask & (1u << c)) != 0 && !IntersectAABBPlanes(box, planes[c], planeCounts[c]))
                    mask &= ~(1u << c);
        // The mask can end up 0: the range stays in the list but belongs to no cascade.
        range.visibilityMask = mask;
    }
}

// Runs the steps in their required order. The finder decides which materials cast and with which
// pass, so the rest of the job does not depend on how passes are looked up.
void RunShadowMapJob(ShadowMapJobHeader& header, ShadowCasterPassFinder finder)
{
    // Until a projection is computed, every cascade places receivers where nothing shadows them.
    for (Matrix4x4f& matrix : header.m_WorldToShadow)
        GetNoShadowMatrix(header.m_ReversedDepth, matrix);
    if (!CopyShadowLightValues(header))
        return;
    CollectShadowCasters(header, finder);
    // Without casters no projection is computed, and the no-shadow matrices written above remain
    // the result.
    if (header.m_CasterRanges.empty())
        return;

    switch (header.m_LightType)
    {
        case LightType::kDirectional:
            ComputeDirectionalCascades(header);
            break;
        case LightType::kPoint:
            ComputePointFaces(header);
            break;
        default:
            ComputeSpotFrustum(header);
            break;
    }
}

void ShadowMapJob(ShadowMapJobHeader* header)
{
    if (header == nullptr)
    {
        ErrorString("ShadowMapJob: no shadow-map header given");
        return;
    }
    RunShadowMapJob(*header, &FindShadowCasterPass);
}

// Takes an untyped pointer and casts it unchecked, so it must really point to a
// ShadowMapJobHeader; null is caught by ShadowMapJob.
void ShadowMapJobEntry(void* header)
{
    ShadowMapJob(static_cast<ShadowMapJobHeader*>(header));
}
