/*
 * Keeps a list of registered volumes and, once per frame, works out each one's box and grid
 * resolution, refills its probe textures when needed and writes the record that renderers bind.
 * Within an update the box is settled first, then the resolution that depends on it, then the
 * textures that depend on both. Changes gather in the volume's dirty flag, which a refresh clears.
 * The record comes last because it reads the texture pair that a refresh has just made current.
 * Bounds, sample positions and record share one matrix function, so they agree on the space the
 * box lives in.
 */
#include "Runtime/Camera/LightProbeProxyVolume.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
LightProbeProxyVolumeManager* s_Manager = nullptr;

// An infinity on all three axes is the marker for a size not chosen yet; a size with just one or
// two infinite axes counts as set.
bool IsUnset(const Vector3f& v)
{
    return std::isinf(v.x) && std::isinf(v.y) && std::isinf(v.z);
}

// The comparison is exact, with no tolerance, so the smallest movement counts as a change. A NaN
// component is unequal to itself and therefore also reads as a change.
bool SameBox(const AABB& a, const AABB& b)
{
    return a.m_Center.x == b.m_Center.x && a.m_Center.y == b.m_Center.y && a.m_Center.z == b.m_Center.z &&
           a.m_Extent.x == b.m_Extent.x && a.m_Extent.y == b.m_Extent.y && a.m_Extent.z == b.m_Extent.z;
}

AABB ToBox(const MinMaxAABB& box)
{
    return AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f);
}

Vector3f Abs(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

bool IsLocalMode(const LightProbeProxyVolume& volume)
{
    return volume.boundingBoxMode != LightProbeProxyVolumeBoundingBoxMode::kAutomaticWorld;
}

// The new bounds are stored whether or not mayMarkDirty is set; the flag only decides if a changed
// world box also requests a refresh.
void UpdateBounds(LightProbeProxyVolume& volume, bool mayMarkDirty)
{
    LightProbeProxyVolumeScene* scene = volume.scene;
    MinMaxAABB renderers;
    switch (volume.boundingBoxMode)
    {
        case LightProbeProxyVolumeBoundingBoxMode::kCustom:
            // The renderers' box is adopted once. Afterwards the size is finite, so later updates
            // keep it even when the renderers change. With no renderers the size becomes zero,
            // which also counts as set.
            if (IsUnset(volume.customSize))
            {
                if (scene != nullptr && scene->GetRenderersLocalBounds(renderers) && !renderers.IsEmpty())
                {
                    volume.customSize = renderers.max - renderers.min;
                    volume.customOrigin = (renderers.max + renderers.min) * 0.5f;
                }
                else
                {
                    volume.customSize = Vector3f(0, 0, 0);
                    volume.customOrigin = Vector3f(0, 0, 0);
                }
            }
            // The custom box is centred on zero because its origin is already part of the volume
            // matrix; adding it here would apply it twice. Negative sizes are folded, so a size of
            // (-4, 2, 6) gives extents of (2, 1, 3).
            volume.bounds = AABB(Vector3f(0, 0, 0), Abs(volume.customSize) * 0.5f);
            break;
        case LightProbeProxyVolumeBoundingBoxMode::kAutomaticWorld:
            volume.bounds =
                scene != nullptr && scene->GetRenderersWorldBounds(renderers) && !renderers.IsEmpty()
                    ? ToBox(renderers)
                    : AABB();
            break;
        default:
            volume.bounds =
                scene != nullptr && scene->GetRenderersLocalBounds(renderers) && !renderers.IsEmpty()
                    ? ToBox(renderers)
                    : AABB();
            break;
    }
    AABB world;
    // The change test runs on the world box, so moving, rotating or scaling the object can mark
    // the volume dirty even when its local box stays the same.
    TransformAABBSlow(volume.bounds, LightProbeProxyVolumeMatrix(volume), world);
    if (mayMarkDirty && !SameBox(world, volume.worldBounds))
        volume.dirty = true;
    volume.worldBounds = world;
}

void UpdateResolution(LightProbeProxyVolume& volume, bool mayMarkDirty)
{
    Vector3f size = volume.bounds.m_Extent * 2.0f;
    // A local box ignores the object's scale, while density is meant per world unit, so the size
    // is scaled first. An extent of 2 under a scale of 3 gives 2 * 2 * 3 = 12 units. A world box
    // already includes the scale.
    if (IsLocalMode(volume) && volume.scene != nullptr)
    {
        const Vector3f scale = Abs(volume.scene->GetLossyScale());
        size = Vector3f(size.x * scale.x, size.y * scale.y, size.z * scale.z);
    }
    const float sizes[3] = {size.x, size.y, size.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        const int32_t n =
            volume.resolutionMode == LightProbeProxyVolumeResolutionMode::kCustom
                ? std::clamp(volume.customResolution[axis], 1, kLightProbeProxyVolumeMaxResolution)
                : LightProbeProxyVolumeAutomaticResolution(sizes[axis], volume.probeDensity);
        if (n != volume.resolution[axis] && mayMarkDirty)
            volume.dirty = true;
        volume.resolution[axis] = n;
    }
}

// The width is four times the x resolution because each grid point takes four texels along x. A
// null texture never matches, so a slot whose creation failed is tried again at the next refresh.
bool TextureMatches(const Texture3D* texture, const int32_t resolution[3])
{
    return texture != nullptr && texture->GetDataWidth() == 4 * resolution[0] &&
           texture->GetDataHeight() == resolution[1] && texture->GetDepth() == resolution[2];
}

// Takes the slot by reference and clears it, so the volume is not left with a pointer to a deleted
// texture.
void DestroyTexture(Texture3D*& texture)
{
    if (texture != nullptr)
        DeleteObjectInternal(texture);
    texture = nullptr;
}

Texture3D* MakeTexture(const char* name, const int32_t resolution[3])
{
    Object* object = ProduceObjectFromType(nullptr, Texture3D::GetClassRuntimeType(), 0, kMemTexture,
                                           kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    Texture3D* texture = static_cast<Texture3D*>(object);
    texture->SetName(name);
    texture->SetHideFlags(kLightProbeProxyVolumeTextureHideFlags);
    // The object already exists when Init fails, so it has to be deleted here before null is
    // returned to the caller.
    if (!texture->Init(4 * resolution[0], resolution[1], resolution[2], kTexFormatRGBAFloat, false))
    {
        DeleteObjectInternal(texture);
        return nullptr;
    }
    TextureSetFilterMode(*texture, kTexFilterBilinear);
    // Clamping keeps filtering at the border of the box from blending in texels of the opposite
    // side.
    TextureSetWrapMode(*texture, kTexWrapClamp);
    TextureSetWrapModeW(*texture, kTexWrapClamp);
    return texture;
}

// Both textures of a kind (0 combined, 1 realtime) at the volume's resolution, made anew when either
// is missing or of another size.
void EnsurePair(LightProbeProxyVolume& volume, int kind, const char* name)
{
    // Both buffers are checked because the refresh is about to switch to the other one; testing
    // just the current texture could miss a stale size there.
    if (TextureMatches(volume.textures[0][kind], volume.resolution) &&
        TextureMatches(volume.textures[1][kind], volume.resolution))
        return;
    for (auto& pair : volume.textures)
    {
        DestroyTexture(pair[kind]);
        pair[kind] = MakeTexture(name, volume.resolution);
    }
}

void Refresh(LightProbeProxyVolume& volume, bool realtimeGI, bool alphaFirst)
{
    EnsurePair(volume, 0, kLightProbeProxyVolumeCombinedTextureName);
    // Without realtime GI the realtime textures are dropped from both pairs. Their presence is
    // what the update later compares with the frame's setting, so a leftover would trigger a
    // refresh each frame.
    if (realtimeGI)
        EnsurePair(volume, 1, kLightProbeProxyVolumeRealtimeTextureName);
    else
        for (auto& pair : volume.textures)
            DestroyTexture(pair[1]);
    // Flips between 0 and 1 before writing, so the new texels go into the pair that the previous
    // record did not name.
    volume.currentPair ^= 1;
    Texture3D* combined = volume.textures[volume.currentPair][0];
    Texture3D* realtime = volume.textures[volume.currentPair][1];
    if (combined != nullptr && combined->GetData() != nullptr)
    {
        // With no scene or no matching renderer, a default context is used and the textures are
        // still filled.
        const LightProbeEvaluationContext* found =
            volume.scene != nullptr ? volume.scene->FindProbeContext() : nullptr;
        const LightProbeEvaluationContext context = found != nullptr ? *found : LightProbeEvaluationContext();
        // Realtime texels are optional: a null pointer is passed on when that texture or its data
        // is missing, and the combined texture is filled regardless.
        Vector4f* realtimeTexels = realtime != nullptr && realtime->GetData() != nullptr
                                       ? reinterpret_cast<Vector4f*>(realtime->GetData())
                                       : nullptr;
        LightProbeProxyVolumeFillGrid(volume, context, reinterpret_cast<Vector4f*>(combined->GetData()),
                                      realtimeTexels, alphaFirst);
        combined->Apply(false);
        if (realtimeTexels != nullptr)
            realtime->Apply(false);
    }
    volume.dirty = false;
}

void FillRenderData(const LightProbeProxyVolume& volume, LightProbeProxyVolumeRenderData& out)
{
    // Resetting first means a volume without a combined texture leaves here with a default record,
    // which holds no texture ID, instead of stale values.
    out = LightProbeProxyVolumeRenderData();
    const Texture3D* combined = volume.textures[volume.currentPair][0];
    if (combined == nullptr)
        return;
    const Texture3D* realtime = volume.textures[volume.currentPair][1];
    out.combinedTexture = combined->GetTextureID();
    out.combinedInstanceID = combined->GetInstanceID();
    out.realtimeTexture =
        realtime != nullptr ? realtime->GetTextureID() : GetDefaultTextureIDForDimension(kTexDim3D);
    Vector3f size = volume.bounds.m_Extent * 2.0f;
    // Samples on cell corners span n - 1 gaps, but the texture has n texels along that axis, so
    // the size is widened to n gaps. Four samples over a length of 6 are 2 apart, giving 6 * 4 / 3
    // = 8. An axis with one sample is skipped, which also avoids dividing by zero.
    if (volume.probePositionMode == LightProbeProxyVolumeProbePositionMode::kCellCorner)
    {
        float* axes[3] = {&size.x, &size.y, &size.z};
        for (int axis = 0; axis < 3; ++axis)
            if (volume.resolution[axis] > 1)
                *axes[axis] *= float(volume.resolution[axis]) / float(volume.resolution[axis] - 1);
    }
    out.boxOrigin = volume.bounds.m_Center - volume.bounds.m_Extent;
    out.boxSize = size;
    out.localSpace = IsLocalMode(volume);
    // The inverse takes world positions into the space where boxOrigin and boxSize are given. In
    // custom mode it removes the custom origin too, as that is part of the matrix.
    if (out.localSpace)
        Matrix4x4InvertAffine(LightProbeProxyVolumeMatrix(volume), out.worldToVolume);
    else
        Matrix4x4fSetIdentity(out.worldToVolume);
    out.qualityMode = volume.qualityMode;
    out.cellCenterProbes = volume.probePositionMode == LightProbeProxyVolumeProbePositionMode::kCellCenter;
}
} // namespace

int32_t LightProbeProxyVolumeAutomaticResolution(float size, float density)
{
    const float d = std::clamp(density, kLightProbeProxyVolumeMinDensity, kLightProbeProxyVolumeMaxDensity);
    // Bounded before the cast: a huge or non-finite box still yields the largest resolution.
    const float samples = size * d + 0.5f;
    // The added 0.5 makes the cast round to nearest. Negative input fails the comparison and
    // becomes 0, which the final clamp lifts to 1.
    const int32_t n = samples >= 0.0f ? int32_t(std::min(samples, 1024.0f)) : 0;
    // p becomes the smallest power of two not below n, and p / 2 is the candidate beneath it. For
    // n = 5, p is 8; 5 - 4 = 1 is less than 8 - 5 = 3, so the result is 4. For n = 6 both
    // distances are 2 and the strict comparison picks 8.
    int32_t p = 1;
    while (p < n)
        p *= 2;
    const int32_t r = (n - p / 2 < p - n) ? p / 2 : p;
    return std::clamp(r, 1, kLightProbeProxyVolumeMaxResolution);
}

Matrix4x4f LightProbeProxyVolumeMatrix(const LightProbeProxyVolume& volume)
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    // Without a scene there is no transform to apply, so even a local box is then treated as if it
    // were in world space.
    if (!IsLocalMode(volume) || volume.scene == nullptr)
        return m;
    m = volume.scene->GetLocalToWorld();
    // The origin is given in local space, so it joins the local-to-world matrix and follows the
    // object's rotation and scale.
    if (volume.boundingBoxMode == LightProbeProxyVolumeBoundingBoxMode::kCustom)
        Matrix4x4fTranslate(m, volume.customOrigin);
    return m;
}

void LightProbeProxyVolumeGridPositions(const LightProbeProxyVolume& volume, dynamic_array<Vector3f>& out)
{
    out.clear();
    const int32_t* r = volume.resolution;
    // The output stays empty for a resolution below 1 or a failed reservation, and the grid fill
    // takes emptiness as its signal to stop. The factors are widened before multiplying so the
    // product is not formed in 32-bit integers.
    if (r[0] < 1 || r[1] < 1 || r[2] < 1 || !out.reserve(size_t(r[0]) * size_t(r[1]) * size_t(r[2])))
        return;
    const Vector3f min = volume.bounds.m_Center - volume.bounds.m_Extent;
    const Vector3f size = volume.bounds.m_Extent * 2.0f;
    const bool corners = volume.probePositionMode == LightProbeProxyVolumeProbePositionMode::kCellCorner;
    // For four samples over a length of 6 starting at 0, corners give 0, 2, 4 and 6, while centres
    // give 0.75, 2.25, 3.75 and 5.25. A single corner sample sits in the middle of the box, which
    // avoids a division by zero.
    auto coordinate = [&](int32_t i, int32_t n, float from, float length)
    {
        if (corners)
            return n > 1 ? from + length * float(i) / float(n - 1) : from + length * 0.5f;
        return from + length * (float(i) + 0.5f) / float(n);
    };
    const Matrix4x4f matrix = LightProbeProxyVolumeMatrix(volume);
    // This nesting fixes the texel layout, since the grid fill derives texel indices from a
    // position's place in the array. Changing the loop order would put the probes in the wrong
    // texels.
    for (int32_t z = 0; z < r[2]; ++z)
        for (int32_t y = 0; y < r[1]; ++y)
            for (int32_t x = 0; x < r[0]; ++x)
            {
                const Vector3f local(coordinate(x, r[0], min.x, size.x), coordinate(y, r[1], min.y, size.y),
                                     coordinate(z, r[2], min.z, size.z));
                out.push_back(matrix.MultiplyPoint3(local));
            }
}

void LightProbeProxyVolumeFillGrid(const LightProbeProxyVolume& volume,
                                   const LightProbeEvaluationContext& context, Vector4f* combined,
                                   Vector4f* realtime, bool alphaFirst)
{
    dynamic_array<Vector3f> positions(kMemTempJobAlloc);
    LightProbeProxyVolumeGridPositions(volume, positions);
    dynamic_array<LightProbeGridItem> items(kMemTempJobAlloc);
    // On an empty grid or failed allocation the texel arrays are left untouched.
    if (positions.empty() || !items.resize(positions.size()))
        return;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        items[i].position = positions[i];
        // The slots of one point are neighbours along x. With four slots, point 5 writes texels 20
        // to 23.
        for (uint32_t s = 0; s < kLightProbeGridSlotCount; ++s)
            items[i].slots[s] = uint32_t(i) * kLightProbeGridSlotCount + s;
    }
    // The job holds raw pointers into the local arrays and the caller's texels, so its work has to
    // be finished before this function returns.
    LightProbeGridJobData job;
    job.context = context;
    job.items = items.data();
    job.itemCount = uint32_t(items.size());
    job.combined = combined;
    job.realtime = realtime;
    job.texelCount = uint32_t(items.size()) * kLightProbeGridSlotCount;
    job.alphaFirst = alphaFirst;
    LightProbeGridRun(job);
}

// Covers both pairs and both kinds. The slots end up null, so calling it again does nothing.
void LightProbeProxyVolumeReleaseTextures(LightProbeProxyVolume& volume)
{
    for (auto& pair : volume.textures)
        for (Texture3D*& texture : pair)
            DestroyTexture(texture);
}

void LightProbeProxyVolumeUpdate(LightProbeProxyVolume& volume, const LightProbeProxyVolumeFrame& frame,
                                 LightProbeProxyVolumeRenderData& out)
{
    // Outside play mode a change marks the volume dirty in every refresh mode; during play this
    // happens just for automatic volumes.
    const bool mayMarkDirty =
        !frame.playing || volume.refreshMode == int32_t(LightProbeProxyVolumeRefreshMode::kAutomatic);
    UpdateBounds(volume, mayMarkDirty);
    UpdateResolution(volume, mayMarkDirty);
    if (frame.supported)
    {
        const bool hasRealtime = volume.textures[volume.currentPair][1] != nullptr;
        // A difference in realtime GI forces a refresh even for a volume that refreshes on
        // request, because its set of textures no longer fits the frame.
        if (volume.dirty || volume.refreshMode == int32_t(LightProbeProxyVolumeRefreshMode::kEveryFrame) ||
            hasRealtime != frame.realtimeGI)
            Refresh(volume, frame.realtimeGI, LightProbeUsesAlphaFirstTexels());
    }
    FillRenderData(volume, out);
}

// A second call keeps the existing manager. Device support is determined once here and reused in
// later frames.
void LightProbeProxyVolumeManager::Create()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = NEW_WITH_LABEL(LightProbeProxyVolumeManager, kMemRenderer)();
    s_Manager->m_Supported = ComputeSupported();
    GlobalCallbacksGet()[kGlobalCallbackLightProbesChanged].RegisterWith(&OnLightProbesChanged);
}

void LightProbeProxyVolumeManager::Destroy()
{
    if (s_Manager == nullptr)
        return;
    // The callback is removed before the manager is deleted, so a probe change cannot reach a
    // manager that is going away.
    GlobalCallbacksGet()[kGlobalCallbackLightProbesChanged].UnregisterWith(&OnLightProbesChanged);
    DeleteWithLabel(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}

LightProbeProxyVolumeManager* LightProbeProxyVolumeManager::Get()
{
    return s_Manager;
}

bool LightProbeProxyVolumeManager::ComputeSupported()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    static constexpr int32_t kRenderers[] = {2, 18, 17, 14, 13, 21, 16, 23, 22};
    const int32_t renderer = int32_t(caps.renderer);
    if (std::find(std::begin(kRenderers), std::end(kRenderers), renderer) == std::end(kRenderers))
        return false;
    if (!caps.has3DTextures)
        return false;
    return GraphicsCapsIsFormatSupported(caps, kGraphicsFormatA32R32G32B32SFloat, 0, 0) ||
           GraphicsCapsIsFormatSupported(caps, kGraphicsFormatR32G32B32A32SFloat, 0, 0);
}

// Null and repeated pointers are ignored. A duplicate would be updated twice per frame and receive
// two records.
void LightProbeProxyVolumeManager::AddVolume(LightProbeProxyVolume* volume)
{
    if (volume != nullptr && std::find(m_Volumes.begin(), m_Volumes.end(), volume) == m_Volumes.end())
        m_Volumes.push_back(volume);
}

// An unknown pointer is ignored. Indices stored in the remaining volumes are renumbered at the
// next update, not here.
void LightProbeProxyVolumeManager::RemoveVolume(LightProbeProxyVolume* volume)
{
    auto* found = std::find(m_Volumes.begin(), m_Volumes.end(), volume);
    if (found != m_Volumes.end())
        m_Volumes.erase(found);
}

// This only sets flags; the textures are refilled when the next update reaches the volume.
void LightProbeProxyVolumeManager::MarkAllDirty(bool playing)
{
    for (LightProbeProxyVolume* volume : m_Volumes)
        if (!playing || volume->refreshMode == int32_t(LightProbeProxyVolumeRefreshMode::kAutomatic))
            volume->dirty = true;
}

void LightProbeProxyVolumeManager::Update(bool playing, bool realtimeGI)
{
    // Records of volumes that have gone name their textures no more.
    m_RenderData.clear();
    if (m_Volumes.empty())
        return;
    // Room for the whole list is reserved up front, so appending inside the loop needs no further
    // allocation. If it fails, the frame has no records.
    if (!m_RenderData.reserve(m_Volumes.size()))
        return;
    LightProbeProxyVolumeFrame frame;
    frame.playing = playing;
    frame.realtimeGI = realtimeGI;
    frame.supported = m_Supported;
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        // The index equals the position of the volume's record in m_RenderData, as one record is
        // appended per volume in list order.
        m_Volumes[i]->index = int32_t(i);
        LightProbeProxyVolumeRenderData* record = m_RenderData.emplace_back();
        LightProbeProxyVolumeUpdate(*m_Volumes[i], frame, *record);
    }
}

void LightProbeProxyVolumeManager::Update()
{
    if (m_Volumes.empty())
        return;
    // Read only: the settings' shared record is not copied for a query.
    Object* manager = GetManagerFromContext(kManagerLightmapSettings);
    // The type is checked before the cast. When the settings or their shared data are missing,
    // realtime GI counts as off.
    const LightmapSettings* settings = manager != nullptr && manager->Is<LightmapSettings>()
                                           ? static_cast<LightmapSettings*>(manager)
                                           : nullptr;
    const bool realtimeGI = settings != nullptr && settings->GetSharedData() != nullptr &&
                            IsRealtimeGIEnabled(settings->GetGISettings());
    Update(IsPlaying(), realtimeGI);
}

void LightProbeProxyVolumeManager::OnLightProbesChanged()
{
    if (s_Manager != nullptr)
        s_Manager->MarkAllDirty(IsPlaying());
}
