/*
 * Turns the opaque queue, the lights and the camera's settings into the decisions of a deferred
 * frame; results go back through return values and output arguments, and no state is kept between
 * calls. Sorting permutes an array of indices, classification walks the entries in that order, and
 * whatever cannot stay in the G-buffer becomes a forward leftover. The layers of the entries that
 * stay shape the light-layer stencil table. That table has to exist before object references and
 * light exclusion bits are computed, because both must read the same bit for a layer. The
 * remaining functions describe targets, clears, light order, depth needs and screen-quad rays from
 * their arguments alone.
 */
#include "Runtime/Camera/RenderLoops/DeferredShading.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/RenderLoops/PassSort.h"
#include "Runtime/Logging/LogAssert.h"

// With layers 1, 2 and 5 in the mask, bits[1] becomes 3, bits[2] becomes 2 and bits[5] becomes 1.
// layerCount also counts the layers that got no bit, so a value above 4 tells that the bits ran
// out.
void BuildLightLayerStencilTable(uint32_t layerMask, LightLayerStencilTable& table)
{
    // The reset puts every layer back to -1, so a reused table carries no bits over from an
    // earlier mask.
    table = LightLayerStencilTable();
    table.layerMask = layerMask;
    int32_t next = kDeferredLightLayerBitCount - 1;
    for (int32_t layer = 0; layer < 32; ++layer)
    {
        if ((layerMask & (1u << layer)) == 0)
            continue;
        ++table.layerCount;
        if (next >= 0)
            table.bits[layer] = int8_t(next--);
    }
}

// If layer 5 holds bit 1 and the light's mask lacks only layer 5, the result is 1 << 1 = 0x02. A
// left-out layer without a bit adds nothing.
uint8_t GetExcludedLayerStencilBits(uint32_t lightCullingMask, const LightLayerStencilTable& table)
{
    if (lightCullingMask == 0xFFFFFFFFu)
        return 0;
    uint8_t excluded = 0;
    for (int32_t layer = 0; layer < 32; ++layer)
    {
        if ((lightCullingMask & (1u << layer)) == 0 && table.bits[layer] >= 0)
            excluded = uint8_t(excluded | (1u << table.bits[layer]));
    }
    return excluded;
}

DeferredShadowMaskMode ChooseDeferredShadowMaskMode(bool directionalShadowMask, bool localShadowMask,
                                                    int32_t maxRenderTargets)
{
    if (!directionalShadowMask && !localShadowMask)
        return DeferredShadowMaskMode::None;
    // The shadow mask is target index 4, the fifth one, so exactly 4 render targets are not
    // enough.
    return maxRenderTargets > 4 ? DeferredShadowMaskMode::InGBuffer : DeferredShadowMaskMode::TooFewTargets;
}

namespace
{
// Keeps the sign and the upper seven exponent bits of the float, a coarse bucket in which
// magnitudes a factor of four apart can be equal. Distances -3 and -5 both give 0xC0, while -8
// gives 0xC1. For negative distances the bucket and the exact comparison at the end of
// CompareDeferredEntries both put the value nearer zero first.
uint32_t TopDistanceBits(float distance)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}
} // namespace

int32_t CompareDeferredEntries(const DeferredSortInput& input, uint32_t a, uint32_t b, bool staticBatchEnds)
{
    const RenderQueueEntry& ea = input.entries[a];
    const RenderQueueEntry& eb = input.entries[b];
    const auto order = [](bool first) { return first ? -1 : 1; };
    if (ea.sortingValue != eb.sortingValue)
        return order(ea.sortingValue < eb.sortingValue);
    if (ea.renderQueue != eb.renderQueue)
        return order(ea.renderQueue < eb.renderQueue);
    // The coarse bucket comes before material and batch, so state changes are grouped only among
    // draws of similar distance. Comparing the exact distance here would leave hardly any equal
    // draws for the later keys to group.
    if (input.distanceSort)
    {
        const uint32_t da = TopDistanceBits(ea.sortDistance);
        const uint32_t db = TopDistanceBits(eb.sortDistance);
        if (da != db)
            return order(da < db);
    }
    const ForwardEntrySortKey& ka = input.keys[a];
    const ForwardEntrySortKey& kb = input.keys[b];
    const bool sa = ka.staticBatchIndex >= 0;
    const bool sb = kb.staticBatchIndex >= 0;
    // Statically batched entries compare by material first, then by batch and first sub-mesh,
    // which brings neighbouring pieces of one batch together. Their lightmap indices are not
    // compared here; only two unbatched entries use them, ahead of the material.
    if (sa && sb)
    {
        if (ea.materialSortKey != eb.materialSortKey)
            return order(ea.materialSortKey < eb.materialSortKey);
        if (ka.staticBatchIndex != kb.staticBatchIndex)
            return order(ka.staticBatchIndex < kb.staticBatchIndex);
        if (ka.staticBatchFirstSubMesh != kb.staticBatchFirstSubMesh)
            return order(ka.staticBatchFirstSubMesh < kb.staticBatchFirstSubMesh);
        if (staticBatchEnds)
            return 0;
    }
    else if (sa != sb)
        return order(sa);
    else
    {
        if (ka.lightmapIndices != kb.lightmapIndices)
            return order(ka.lightmapIndices < kb.lightmapIndices);
        if (ea.materialSortKey != eb.materialSortKey)
            return order(ea.materialSortKey < eb.materialSortKey);
    }
    // This key and the exact distance sort in descending order, unlike the keys above.
    if (ea.instancingKey != eb.instancingKey)
        return order(ea.instancingKey > eb.instancingKey);
    if (ea.sortDistance != eb.sortDistance)
        return order(ea.sortDistance > eb.sortDistance);
    return 0;
}

bool DeferredEntryLess::operator()(uint32_t a, uint32_t b) const
{
    // Passing false lets the instancing key and distance still separate static entries of the same
    // batch and sub-mesh.
    const int32_t compared = CompareDeferredEntries(*input, a, b, false);
    // Equal draws keep one order whatever the partitions did, so frames do not flicker.
    return compared != 0 ? compared < 0 : a < b;
}

void SortDeferredOrder(const DeferredSortInput& input, uint32_t* order, size_t count)
{
    if (order == nullptr || count < 2)
        return;
    SortPassEntries(order, order + count, int(count), DeferredEntryLess{&input});
}

// Projects the box's half extents onto the axis and subtracts that reach from the centre's depth.
// A box from z = 4 to z = 6, seen along (0, 0, 1) from the origin, has centre 5 and reach 1, so
// the result is 4. It is negative when the box extends behind the camera, and it is a true
// distance only for a unit axis.
float DeferredBoundsNearestDepth(const Vector3f& min, const Vector3f& max, const Vector3f& axis,
                                 const Vector3f& cameraPosition)
{
    const Vector3f center = (min + max) * 0.5f;
    const Vector3f extents = (max - min) * 0.5f;
    const float reach =
        std::fabs(axis.x) * extents.x + std::fabs(axis.y) * extents.y + std::fabs(axis.z) * extents.z;
    return Dot(axis, center - cameraPosition) - reach;
}

namespace
{
void MergeReceiver(const DeferredClassifyInput& input, const RenderQueueEntry& entry,
                   const DeferredEntryInfo& info, DeferredClassifyResult& result)
{
    if (!info.receivesShadows)
        return;
    // The entry's own depth is the cheap test; the box is projected only when that fails. With a
    // shadow distance of 50, an entry at depth 60 still counts if its box begins at 45.
    const bool inRange = entry.cameraDepth <= input.shadowDistance ||
                         DeferredBoundsNearestDepth(info.boundsMin, info.boundsMax, input.viewAxis,
                                                    input.cameraPosition) <= input.shadowDistance;
    if (!inRange)
        return;
    result.receiverBoundsMin = Vector3f(std::min(result.receiverBoundsMin.x, info.boundsMin.x),
                                        std::min(result.receiverBoundsMin.y, info.boundsMin.y),
                                        std::min(result.receiverBoundsMin.z, info.boundsMin.z));
    result.receiverBoundsMax = Vector3f(std::max(result.receiverBoundsMax.x, info.boundsMax.x),
                                        std::max(result.receiverBoundsMax.y, info.boundsMax.y),
                                        std::max(result.receiverBoundsMax.z, info.boundsMax.z));
    result.hasReceivers = true;
}

bool SentForward(const DeferredClassifyInput& input, const DeferredEntryInfo& info)
{
    // This condition is the exact opposite of DeferredObjectIsNotLightmapped. With a mixed main
    // light, the entries left in the G-buffer are therefore all ones that
    // DeferredGBufferStencilRef marks with 0x40.
    if (input.mainLightMixed && (info.hasBakedLightmap || int32_t(info.probeMode) > 1))
        return true;
    // hasLightmap is wider than the baked test above: a real-time lightmap alone also sends the
    // entry forward here.
    return input.shadowMaskMode == DeferredShadowMaskMode::TooFewTargets && info.hasLightmap;
}
} // namespace

// The entries and infos arrays are parallel and need count elements each. A null order means queue
// order. The leftovers keep the order in which they are visited, so a sorted order gives sorted
// leftovers.
void ClassifyDeferredEntries(const DeferredClassifyInput& input, DeferredClassifyResult& result)
{
    result.toForward.clear();
    result.leftoverIndices.clear();
    result.hasReceivers = false;
    result.deferredLayerMask = 0;
    // When the memory is missing, the result has no leftovers, no receivers and no deferred
    // layers, and the stencil table is rebuilt empty so that it holds no bits from an earlier
    // call.
    if (!result.toForward.resize(input.count, uint8_t(0)))
    {
        ErrorString("Deferred shading: no memory for the classification of the queue");
        BuildLightLayerStencilTable(0, result.lightLayerStencil);
        return;
    }
    for (size_t k = 0; k < input.count; ++k)
    {
        const uint32_t index = input.order != nullptr ? input.order[k] : uint32_t(k);
        // Guards the reads of entries and infos and the write to toForward against an index from
        // order that lies outside the queue.
        if (index >= input.count)
            continue;
        const RenderQueueEntry& entry = input.entries[index];
        const DeferredEntryInfo& info = input.infos[index];
        if (!info.hasDeferredSubShader || SentForward(input, info))
        {
            // Only an entry that could have been drawn deferred is flagged. One without a deferred
            // sub-shader is listed as a leftover but keeps 0 here.
            if (info.hasDeferredSubShader)
                result.toForward[index] |= 1u;
            result.leftoverIndices.push_back(index);
            MergeReceiver(input, entry, info, result);
            continue;
        }
        // The range check keeps the shift defined, since shifting a 32-bit value by 32 or more, or
        // by a negative count, is undefined.
        if (info.layer >= 0 && info.layer < 32)
            result.deferredLayerMask |= 1u << info.layer;
    }
    // There are only four bits, so none is spent on a layer that all lights reach. With deferred
    // layers 0, 3 and 8 and lights leaving out 8 and 9, only layer 8 gets one, bit 3.
    BuildLightLayerStencilTable(result.deferredLayerMask & input.lightCullingMaskUnion,
                                result.lightLayerStencil);
}

void GrowDeferredReceiverBounds(DeferredClassifyResult& result)
{
    if (!result.hasReceivers)
        return;
    // A flat receiver, such as a ground plane with equal minimum and maximum height, becomes 0.02
    // thick instead of having no volume.
    const Vector3f grow(0.01f, 0.01f, 0.01f);
    result.receiverBoundsMin = result.receiverBoundsMin - grow;
    result.receiverBoundsMax = result.receiverBoundsMax + grow;
}

// An index outside 0 to 4 returns a description whose exists is false. Callers must test exists
// before the other fields, because target 4 has its type filled in even when it is absent.
DeferredGBufferTargetDesc DeferredGBufferTarget(int32_t index, bool hdr, DeferredShadowMaskMode shadowMask,
                                                bool supportsFormat75)
{
    DeferredGBufferTargetDesc desc;
    const int32_t wideFormat = supportsFormat75 ? 8 : 0;
    switch (index)
    {
        case 0:
        case 1:
            desc.exists = true;
            desc.builtinType = 10 + index;
            break;
        case 2:
            desc.exists = true;
            desc.builtinType = 12;
            desc.colorFormat = wideFormat;
            desc.readWrite = 1;
            break;
        case 3:
            desc.exists = true;
            // An HDR camera already owns this target, so it exists but is not one to create;
            // DeferredGBufferBytesPerPixel leaves it out for that reason.
            desc.isCameraTarget = hdr;
            desc.builtinType = 13;
            desc.colorFormat = wideFormat;
            desc.readWrite = 1;
            break;
        case 4:
            desc.exists = shadowMask == DeferredShadowMaskMode::InGBuffer;
            desc.builtinType = 16;
            desc.readWrite = 1;
            break;
        default:
            break;
    }
    return desc;
}

// Without a shadow mask the sum is 16 bytes, or 12 in HDR; a shadow mask in the G-buffer adds 4 to
// either. Passing true for the format support does not affect the sum.
int32_t DeferredGBufferBytesPerPixel(bool hdr, DeferredShadowMaskMode shadowMask)
{
    // Formats 0 (8 bits a channel) and 8 (10-10-10-2) are both 4 bytes a pixel.
    int32_t bytes = 0;
    for (int32_t i = 0; i < kDeferredGBufferMaxTargets; ++i)
    {
        const DeferredGBufferTargetDesc desc = DeferredGBufferTarget(i, hdr, shadowMask, true);
        if (desc.exists && !desc.isCameraTarget)
            bytes += 4;
    }
    return bytes;
}

DeferredGBufferClear DeferredGBufferClearFor(int32_t cameraClearFlags)
{
    DeferredGBufferClear clear;
    if (cameraClearFlags == kCameraClearNothingButColor)
    {
        clear.clearFlags = 1;
        clear.targetFlags = 1u | 4u;
    }
    return clear;
}

// The write mask 0xCF is 0x80 | 0x40 | 0x0F: object, not-lightmapped and layer bits. It leaves out
// 0x10, so drawing objects never touches the light volumes' pre-pass mark. Pixels that pass the
// depth test take the reference, and hidden ones keep what the nearer surface wrote.
GfxStencilState DeferredGBufferStencilState()
{
    GfxStencilState state;
    state.enabled = true;
    state.readMask = 0xFF;
    state.writeMask = 0xCF;
    state.func = state.backFunc = kDeferredCompareAlways;
    state.passOp = state.backPassOp = kDeferredStencilReplace;
    state.failOp = state.backFailOp = kDeferredStencilKeep;
    state.zFailOp = state.backZFailOp = kDeferredStencilKeep;
    return state;
}

// An object that is not lightmapped, on a layer holding bit 3, gets 0x80 | 0x40 | 0x08 = 0xC8
// before the device's own bits are added.
uint8_t DeferredGBufferStencilRef(const DeferredEntryInfo& info, const LightLayerStencilTable& table,
                                  uint8_t deviceGlobalBits)
{
    uint32_t ref = kDeferredStencilObject;
    if (DeferredObjectIsNotLightmapped(info))
        ref |= kDeferredStencilNotLightmapped;
    if (info.layer >= 0 && info.layer < 32 && table.bits[info.layer] >= 0)
        ref |= 1u << table.bits[info.layer];
    return uint8_t(ref | deviceGlobalBits);
}

// The main light is reported through mainLight and is not in order, so the caller has to draw it
// after the list. With four lights, a main light at index 0 and light 2 not visible, order is 1, 3
// and mainLight is 0. Without a main light the scan starts at index 0 and mainLight stays -1.
void BuildDeferredLightList(const CulledLights& lights, dynamic_array<uint32_t>& order, int32_t& mainLight)
{
    order.clear();
    mainLight = -1;
    const bool hasMain = lights.hasMainLight && !lights.lights.empty();
    for (size_t i = hasMain ? 1 : 0; i < lights.lights.size(); ++i)
    {
        if (lights.lights[i].visible)
            order.push_back(uint32_t(i));
    }
    if (hasMain)
        mainLight = 0;
}

bool DeferredDrawsLeftoverDepth(bool deviceSamplesDepth, uint32_t cameraDepthTextureMode,
                                bool mainLightShadows)
{
    // Only the depth bit counts here: a camera asking for depth-normals alone (mode 2) does not
    // cause this step unless the main light casts shadows.
    return deviceSamplesDepth && ((cameraDepthTextureMode & kDepthTextureModeDepth) != 0 || mainLightShadows);
}

bool DeferredLeftoverDrawsDepth(uint32_t cameraDepthTextureMode, const DeferredEntryInfo& info)
{
    if ((cameraDepthTextureMode & kDepthTextureModeDepth) != 0)
        return true;
    // Without the camera's request the depth serves the main light's shadows, so leftovers that
    // receive none are skipped.
    return info.receivesShadows && info.hasShadowCaster;
}

bool DeferredNeedsDepthCopy(int32_t deviceRenderer)
{
    return deviceRenderer == int32_t(GfxDeviceRenderer::OpenGLES3) ||
           deviceRenderer == int32_t(GfxDeviceRenderer::OpenGLCore);
}

// The full rectangle 0, 0, 1, 1 gives (0,0), (0,1), (1,1), (1,0). DeferredScreenQuadRays uses the
// same indices, so ray i belongs to corner i; changing the order here moves both.
void DeferredScreenQuadCorners(const float rect[4], float corners[4][2])
{
    const float x = rect[0];
    const float y = rect[1];
    const float w = rect[2];
    const float h = rect[3];
    const float c[4][2] = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};
    std::memcpy(corners, c, sizeof(c));
}

namespace
{
// The camera-space point (OpenGL convention, -z forwards) of a clip-space point, divided by w.
bool Unproject(const Matrix4x4f& inverse, float x, float y, float z, Vector3f& out)
{
    const float clip[4] = {x, y, z, 1.0f};
    float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            p[row] += inverse.Get(row, column) * clip[column];
    // A w this close to zero is a point at infinity, and the division below would give infinite or
    // undefined coordinates.
    if (std::fabs(p[3]) <= 1e-12f)
        return false;
    out = Vector3f(p[0] / p[3], p[1] / p[3], p[2] / p[3]);
    return true;
}
} // namespace

bool DeferredScreenQuadRays(const Matrix4x4f& projection, const float rect[4], float z, Vector3f rays[4])
{
    // The output is zeroed first and the corners are worked out in a local array, so a failure at
    // a later corner cannot leave some rays filled and others zero.
    for (int i = 0; i < 4; ++i)
        rays[i] = Vector3f(0.0f, 0.0f, 0.0f);
    Matrix4x4f inverse;
    if (!Matrix4x4Invert(projection, inverse))
        return false;
    float corners[4][2];
    DeferredScreenQuadCorners(rect, corners);
    Vector3f result[4];
    for (int i = 0; i < 4; ++i)
    {
        // The viewport point's line between the near and far planes, taken at depth z.
        const float x = corners[i][0] * 2.0f - 1.0f;
        const float y = corners[i][1] * 2.0f - 1.0f;
        Vector3f nearPoint, farPoint;
        // Depths -1 and 1 are the near and far planes of OpenGL clip space, so the projection has
        // to follow that convention.
        if (!Unproject(inverse, x, y, -1.0f, nearPoint) || !Unproject(inverse, x, y, 1.0f, farPoint))
            return false;
        const float span = farPoint.z - nearPoint.z;
        if (std::fabs(span) <= 1e-12f)
            return false;
        // Camera space looks down -z, so the wanted point has z equal to -z of the argument. With
        // planes at 1 and 101 and z = 51, span is -100 and t = (-51 + 1) / -100 = 0.5.
        // Interpolating between two unprojected points, rather than scaling one from the origin,
        // is what makes orthographic projections work too.
        const float t = (-z - nearPoint.z) / span;
        const Vector3f p = nearPoint + (farPoint - nearPoint) * t;
        // Flips the sign so that the ray's z comes out as the positive distance asked for.
        result[i] = Vector3f(p.x, p.y, -p.z);
    }
    for (int i = 0; i < 4; ++i)
        rays[i] = result[i];
    return true;
}
