/*
 * Gathers what the particle geometry writers need for one renderer and camera.
 * PrepareParticleFrameParams copies settings and fills matrices, size limits and sheet values;
 * PrepareParticlesForGeometry then takes the same parameters, orders and colours the particles and
 * finishes the quad values. Between them they share a PreparedParticleData record, which
 * CreatePreparedParticleData has to size for the particle count beforehand and
 * ReleasePreparedParticleData frees afterwards.
 */
#include "Runtime/ParticleSystem/ParticleFrameParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"
#include "Runtime/ParticleSystem/modules/UVModule.h"

namespace
{
constexpr size_t kPreparedBlockAlignment = 16;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kBillboardNormalBend = 0.70710677f;
// Vectors this short or shorter have no usable direction and become zero instead of being divided
// by a tiny length.
constexpr float kAxisLengthEpsilon = 1e-5f;

// The renderer alignment that makes particles follow the system's rotation.
constexpr int32_t kRenderAlignmentLocal = 2;

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > kAxisLengthEpsilon ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Catches infinities and NaN alike, such as those from a division by a zero projection value.
float FiniteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}
} // namespace

bool CreatePreparedParticleData(PreparedParticleData& record, size_t count, bool sheetAnimates, bool sorts)
{
    record = PreparedParticleData();
    if (count == 0)
        return false;
    // Rounds up to a multiple of four: 5 particles give (5 + 3) & ~3 = 8, and 8 stay 8.
    const size_t padded = (count + 3) & ~size_t(3);
    const size_t colorBytes = padded * sizeof(ColorRGBA32);
    const size_t frameBytes = sheetAnimates ? padded * sizeof(float) : 0;
    const size_t pairBytes = sorts ? padded * sizeof(ParticleSortPair) : 0;
    // The colours alone fill 8 bytes a particle; frames and pairs follow them.
    const size_t blockBytes = 2 * colorBytes + frameBytes + pairBytes;
    auto* block =
        static_cast<uint8_t*>(MALLOC_ALIGNED(kMemTempJobAlloc, blockBytes, kPreparedBlockAlignment));
    record.colors = reinterpret_cast<ColorRGBA32*>(block);
    record.framePositions = sheetAnimates ? reinterpret_cast<float*>(block + colorBytes) : nullptr;
    record.sortPairs =
        sorts ? reinterpret_cast<ParticleSortPair*>(block + 2 * colorBytes + frameBytes) : nullptr;
    record.count = count;
    record.paddedCount = padded;
    return true;
}

void ReleasePreparedParticleData(PreparedParticleData& record)
{
    // The colours pointer is the start of the whole block, so this one call also frees the frames
    // and the pairs. Emptying the record afterwards makes a second release do nothing.
    if (record.colors != nullptr)
        FREE_WITH_LABEL(kMemTempJobAlloc, record.colors);
    record = PreparedParticleData();
}

ParticleSheetValues ComputeParticleSheetValues(const UVModule* uv)
{
    ParticleSheetValues values;
    const bool enabled = uv != nullptr && uv->enabled;
    if (enabled)
    {
        // Clamping keeps each count inside its 12 bits, so a large X count cannot spill into the Y
        // field, and keeps the reciprocals below away from a division by zero.
        values.tilesX = std::clamp(uv->tilesX, int32_t(1), kParticleSheetMaxTiles);
        values.tilesY = std::clamp(uv->tilesY, int32_t(1), kParticleSheetMaxTiles);
    }
    // The channel mask is packed even for a disabled module; only the animated and flip bits
    // depend on it being enabled.
    const uint32_t channels = uv != nullptr ? uint32_t(uv->uvChannelMask) & kParticleSheetChannelMask : 0u;
    // With 4 by 2 tiles and channel mask 1 this is 4 + 0x2000 + 0x1000000 = 0x1002004; the
    // animated bit then makes it 0x41002004.
    uint32_t word = (uint32_t(values.tilesX) << kParticleSheetTilesXShift) |
                    (uint32_t(values.tilesY) << kParticleSheetTilesYShift) |
                    (channels << kParticleSheetChannelShift);
    if (enabled && channels != 0)
    {
        // A sprite list counts as animated even on a 1 by 1 grid, because its frames come from the
        // list and not from the tiles.
        const bool spriteList = uv->mode == kUVModeSpriteList;
        if (values.tilesX > 1 || values.tilesY > 1 || spriteList)
            word |= kParticleSheetAnimatedBit;
        if (uv->flipU > 0.0f || uv->flipV > 0.0f)
            word |= kParticleSheetFlipBit;
    }
    values.word = word;
    // An empty sprite list still counts as one frame, so the total is never zero.
    if (enabled && uv->mode == kUVModeSpriteList)
        values.totalFrames = float(std::max<size_t>(uv->spriteFrames.size(), 1));
    else
        values.totalFrames = float(values.tilesX) * float(values.tilesY);
    values.invTilesX = 1.0f / float(values.tilesX);
    values.invTilesY = 1.0f / float(values.tilesY);
    return values;
}

void ComputeParticleSizeLimits(float minSize, float maxSize, const ParticleRenderContext& context,
                               float out[4])
{
    const float a = context.projectionA;
    const float b = context.projectionB;
    float kmin = 0.0f, kmax = 0.0f, cmin = 0.0f, cmax = 0.0f;
    // An orthographic limit is the same at every depth, so only the constants are set. A
    // perspective limit grows with depth, so only the slopes are: with a = 2, b = -1 and maxSize =
    // 0.5, kmax is -(2 * 0.5) / -1 = 1, which allows a size of 10 at depth 10.
    if (context.orthographic)
    {
        cmin = FiniteOr(a * minSize, 0.0f);
        cmax = FiniteOr(a * maxSize, -1.0f);
    }
    else
    {
        kmin = FiniteOr(-(a * minSize) / b, 0.0f);
        // The fallback slope of -1 makes the maximum negative at positive depth, which the writers
        // take as no maximum.
        kmax = FiniteOr(-(a * maxSize) / b, -1.0f);
    }
    out[0] = kmin;
    out[1] = kmax;
    out[2] = cmin;
    out[3] = cmax;
}

void PrepareParticleFrameParams(ParticleSystemRenderer& renderer, const ParticleFrameSource& source,
                                const ParticleRenderContext& context, ParticleFrameParams& params,
                                ParticleRenderSettingsCopy& settings)
{
    if (renderer.GetRenderMode() == ParticleRenderMode::kMesh && source.keepRotationAxes != nullptr)
        *source.keepRotationAxes = true;

    settings.renderMode = renderer.GetStoredRenderMode();
    settings.sortMode = renderer.GetSortMode();
    settings.minParticleSize = renderer.GetMinParticleSize();
    settings.maxParticleSize = renderer.GetMaxParticleSize();
    settings.cameraVelocityScale = renderer.GetCameraVelocityScale();
    settings.velocityScale = renderer.GetVelocityScale();
    settings.lengthScale = renderer.GetLengthScale();
    settings.sortingFudge = renderer.GetSortingFudge();
    settings.normalDirection = renderer.GetNormalDirection();
    // Shape alignment overrides the renderer's own choice, and the copied value also selects the
    // alignment matrix further down.
    settings.renderAlignment =
        source.shapeAlignsToDirection ? kRenderAlignmentLocal : renderer.GetRenderAlignment();
    settings.pivot = renderer.GetPivot();
    const Vector3f& boundsMin = renderer.GetMeshBoundsMin();
    const Vector3f& boundsMax = renderer.GetMeshBoundsMax();
    // Bounds with a minimum above the maximum on some axis enclose nothing and are replaced by
    // zeros, so pivots are not scaled by them.
    const bool boundsSet =
        boundsMin.x <= boundsMax.x && boundsMin.y <= boundsMax.y && boundsMin.z <= boundsMax.z;
    settings.meshBoundsMin = boundsSet ? boundsMin : Vector3f(0.0f, 0.0f, 0.0f);
    settings.meshBoundsMax = boundsSet ? boundsMax : Vector3f(0.0f, 0.0f, 0.0f);
    settings.applyActiveColorSpace = renderer.GetApplyActiveColorSpace();
    // Quads never draw instanced, so their layout is built here when it is missing; the mesh
    // layout depends on the instancing decision and is built with it.
    if (renderer.GetVertexLayoutWord() == 0 && renderer.GetRenderMode() != ParticleRenderMode::kMesh)
        renderer.BuildVertexLayout(false);
    // Read after the build above, so that a quad renderer's first frame copies the new streams and
    // stride.
    const ParticleVertexLayout& layout = renderer.GetVertexLayout();
    settings.useCustomVertexStreams = renderer.GetUseCustomVertexStreams();
    std::memcpy(settings.vertexStreams, layout.streams, sizeof(settings.vertexStreams));
    settings.blockStride = layout.customSize;

    // World-space particles already hold world positions; applying the system's transform would
    // move them a second time.
    if (source.simulatesInWorldSpace)
        Matrix4x4fSetIdentity(params.particleToWorld);
    else
        params.particleToWorld = source.localToWorld;
    if (settings.renderAlignment == kRenderAlignmentLocal)
        QuaternionToMatrix(source.worldRotation, params.alignment);
    else
        Matrix4x4fSetIdentity(params.alignment);

    Matrix4x4f depthFromParticle;
    Matrix4x4fMultiply(context.depthMatrix, params.particleToWorld, depthFromParticle);
    // Keeping just row 2 reduces a particle's depth to one four-component dot product.
    for (int column = 0; column < 4; ++column)
        params.depthPlane[column] = depthFromParticle.Get(2, column);
    ComputeParticleSizeLimits(settings.minParticleSize, settings.maxParticleSize, context, params.sizeLimits);

    params.worldToCamera = context.worldToCamera;
    Matrix4x4InvertAffine(context.worldToCamera, params.cameraToWorld);
    Matrix4x4fMultiplyAffine(context.worldToCamera, params.particleToWorld, params.particleToCamera);

    // Stored in world space here; PrepareParticleQuadValues rotates it later.
    params.cameraVelocity = context.cameraVelocity;
    params.scale = source.scale;
    params.linearColor = settings.applyActiveColorSpace && source.linearColorSpace ? 1 : 0;

    // The sprite table has to be rebuilt first, because the sheet values below take their frame
    // count from its size.
    if (source.uv != nullptr)
        source.uv->UpdateSpriteFrames(renderer);
    SetParticleSheetValues(params, ComputeParticleSheetValues(source.uv));
}

void PrepareParticleQuadValues(const ParticleRenderSettingsCopy& settings, ParticleFrameParams& params)
{
    const Matrix4x4f& c = params.worldToCamera;
    // The velocity is replaced in place, so this function may run only once for each fill of the
    // parameters; a second run would rotate it again.
    params.cameraVelocity = c.MultiplyVector3(params.cameraVelocity);

    const ParticleRenderMode mode = ParticleRenderMode(settings.renderMode);
    // These defaults span the world's horizontal plane; the vertical mode below replaces both
    // axes, with world up as its y.
    Vector3f x(-1.0f, 0.0f, 0.0f);
    Vector3f y(0.0f, 0.0f, 1.0f);
    if (mode == ParticleRenderMode::kVerticalBillboard)
    {
        y = Vector3f(0.0f, 1.0f, 0.0f);
        const Vector3f r = c.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
        x = NormalizedOrZero(Vector3f(r.z, 0.0f, -r.x));
    }
    params.quadAxisX = c.MultiplyVector3(x);
    params.quadAxisY = c.MultiplyVector3(y);

    // A normalDirection of 1 gives 90 degrees, so the bend is about 0 and the base normal has full
    // length. At 0 the bend is k and the base normal vanishes; values between blend the two.
    const float theta = settings.normalDirection * 90.0f * kDegreesToRadians;
    const float k = mode == ParticleRenderMode::kBillboard ? kBillboardNormalBend : 1.0f;
    params.normalBend = k * std::cos(theta);
    Vector3f e(0.0f, 0.0f, 1.0f);
    if (mode == ParticleRenderMode::kVerticalBillboard)
        e = c.MultiplyVector3(NormalizedOrZero(Cross(params.quadAxisX, params.quadAxisY)));
    else if (mode == ParticleRenderMode::kHorizontalBillboard)
        e = c.MultiplyVector3(NormalizedOrZero(Cross(params.quadAxisY, params.quadAxisX)));
    params.baseNormal = params.cameraToWorld.MultiplyVector3(e) * std::sin(theta);
}

void PrepareParticlesForGeometry(const ParticleModuleSet& modules, PreparedParticleData& prepared,
                                 const ParticleStorage& particles, ParticleFrameParams& params,
                                 const ParticleRenderSettingsCopy& settings)
{
    // A missing pair table means the record was made without sorting, and the particles then keep
    // their storage order.
    if (ParticleSortModeSorts(settings.sortMode) && prepared.sortPairs != nullptr)
    {
        Matrix4x4f particleFromCamera;
        // The inverse is derived here because the frame parameters carry only the
        // particle-to-camera direction.
        Matrix4x4InvertAffine(params.particleToCamera, particleFromCamera);
        SortParticles(params.particleToCamera, particleFromCamera, particles, settings.sortMode, prepared);
    }
    // The record is made for this storage's count; another count would write past its block.
    const size_t count = particles.GetParticleCount();
    // Non-null colours also mean at least one particle, since a record for zero particles stays
    // empty; that keeps the index count - 1 below valid.
    if (prepared.colors != nullptr && prepared.count == count)
    {
        // Frame positions are null when the sheet does not animate. The flag is 1 only if the
        // renderer applies the active colour space and that space is linear.
        BuildRenderColors(modules, particles, prepared.colors, prepared.framePositions,
                          params.linearColor == 1);
        // Quad writers read whole groups of four: the padding repeats the last particle's colour.
        for (size_t i = count; i < prepared.paddedCount; ++i)
            prepared.colors[i] = prepared.colors[count - 1];
    }
    // Runs even when no colours were built, and comes last because the steps above do not need its
    // results.
    PrepareParticleQuadValues(settings, params);
}
