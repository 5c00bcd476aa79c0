/*
 * Sends LOD fade, proxy volume, probe occlusion, main light and reflection probe values only when
 * they differ from those last sent. A tracker is created for one batch and remembers the last
 * value, which its setter compares with the next. On a change the setter flushes the batch first,
 * since the draws gathered so far still need the old value, then writes both the built-in block
 * and the pending properties. Values the batch carries per instance go to the block alone, without
 * a flush. The spherical harmonics functions neither compare nor flush, so that is left to their
 * caller.
 */
#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Graphics/BuiltinTextures.h"

namespace
{
// Applies to negative fades only; positive ones are compared by sixteenths.
constexpr float kFadeOutTolerance = 1e-6f;
constexpr float kOcclusionTolerance = 1e-6f;
// A distance over all four channels, compared squared to save the square root.
constexpr float kProbeOcclusionEpsilon = 1e-5f;
constexpr float kExtentsEpsilon = 1e-5f;

// The block is marked dirty with the write; code here that fills `vectors` directly has to set the
// flag itself.
void WriteVector(BuiltinShaderParamValues& builtins, int index, const Vector4f& value)
{
    builtins.vectors[index] = value;
    builtins.dirty = 1;
}

void AppendPerDrawVector(PerDrawBatchTarget& batch, int index, const Vector4f& value)
{
    AppendDynamicVector(batch.GetPendingProperties(), BuiltinParamID(BuiltinParamTable::Vector, index),
                        &value.x);
}

// The texture goes to the block's slot and to the pending properties under the same parameter id,
// so the two agree. It does not flush; callers do that before their first write.
void BindTexture(PerDrawBatchTarget& batch, int slot, TextureID texture, int32_t dimension)
{
    BuiltinShaderParamValues& builtins = batch.GetBuiltins();
    const int32_t id = BuiltinParamID(BuiltinParamTable::Texture, slot);
    SetBuiltinTextureSlot(builtins.textures[slot], texture, dimension, 0, 0, id);
    builtins.dirty = 1;
    batch.GetPendingProperties().SetTextureRaw(id, texture, dimension);
}

// `bit` is a mask, not a bit number, and must belong to the first keyword word. The other bits of
// the word keep their state.
void SetKeywordBit(ShaderKeywordSet& keywords, uint32_t bit, bool on)
{
    keywords.words[0] = on ? (keywords.words[0] | bit) : (keywords.words[0] & ~bit);
}

// The sign decides how two fades are compared, so a change of sign always counts as a change.
enum class FadeClass
{
    Zero,
    Positive,
    Negative,
};
FadeClass ClassifyFade(float f)
{
    return f > 0.0f ? FadeClass::Positive : (f < 0.0f ? FadeClass::Negative : FadeClass::Zero);
}

// Positive fades are equal when they fall in the same sixteenth: 0.50 and 0.55 both give step 8
// and send nothing, while 0.57 gives step 9 and is sent. The exact fade on the device can
// therefore trail the object's by less than 1/16. Negative fades have to match within the
// tolerance.
bool SameFade(float last, float next)
{
    const FadeClass a = ClassifyFade(last);
    if (a != ClassifyFade(next))
        return false;
    switch (a)
    {
        case FadeClass::Zero:
            return true;
        case FadeClass::Positive:
            return std::floor(16.0f * last) == std::floor(16.0f * next);
        case FadeClass::Negative:
            return std::fabs(last - next) <= kFadeOutTolerance;
    }
    return false;
}

// The factor scales alpha as well as the colour. Without a main light, or without its light data,
// the result is zero, so callers need no check of their own.
Vector4f MainLightColor(const ForwardLightsBlock& lights, float factor)
{
    if (lights.mainLight == nullptr || lights.mainLight->lightData == nullptr)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const ColorRGBAf& c = lights.mainLight->lightData->m_GpuLight.color;
    return Vector4f(c.r * factor, c.g * factor, c.b * factor, c.a * factor);
}

Vector4f WithW(const Vector3f& v, float w)
{
    return Vector4f(v.x, v.y, v.z, w);
}

// The pair's blend has no slot of its own: it travels in w of the first probe's BoxMin, and the
// second probe has 1 there. A box with centre 5 and extent 2 on an axis gives a maximum of 7 and a
// minimum of 3.
void ReflectionProbeVectors(const ReflectionProbePair& pair, int probe, Vector4f out[4])
{
    // Order of the device slots: HDR, BoxMax, BoxMin, ProbePosition.
    const ReflectionProbeData& p = pair.probes[probe];
    out[0] = p.hdrDecode;
    out[1] = WithW(p.boxCenter + p.boxExtents, 1.0f);
    out[2] = WithW(p.boxCenter - p.boxExtents, probe == 0 ? pair.blend : 1.0f);
    out[3] = p.probePosition;
}

// Exact comparison without a tolerance; a NaN component never compares equal, so such a vector
// counts as changed.
bool SameVector(const Vector4f& a, const Vector4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

// Updates both places a draw's value is kept. It does not flush, so the caller must do so before
// the first value it changes.
void SendPerDrawVector(PerDrawBatchTarget& batch, int index, const Vector4f& value)
{
    WriteVector(batch.GetBuiltins(), index, value);
    AppendPerDrawVector(batch, index, value);
}

// --- LOD cross-fade

Vector4f LodFadeVector(float fade)
{
    const float a = std::fabs(fade);
    const float steps = std::fmin(std::floor(16.0f * a), 15.0f);
    return Vector4f(a, steps / 16.0f, 0.0f, 0.0f);
}

// The remembered fade 0 matches the zero vector written here, so a first draw without a fade sends
// nothing.
void LodFadeTrackerCreate(LodFadeTracker& tracker, PerDrawBatchTarget& batch)
{
    tracker.batch = &batch;
    tracker.builtins = &batch.GetBuiltins();
    tracker.lastFade = 0.0f;
    WriteVector(*tracker.builtins, kPerDrawLODFade, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

void LodFadeTrackerSet(LodFadeTracker& tracker, float fade)
{
    PerDrawBatchTarget& batch = *tracker.batch;
    // With a per-instance fade the batch may go on, so there is no flush and no comparison.
    // lastFade is still updated, to keep it in step with the block for a later draw without
    // instancing.
    if ((batch.GetInstancingFlags() & kInstancedLODFade) != 0)
    {
        WriteVector(*tracker.builtins, kPerDrawLODFade, LodFadeVector(fade));
        tracker.lastFade = fade;
        return;
    }
    if (SameFade(tracker.lastFade, fade))
        return;
    batch.FlushPendingBatch();
    const Vector4f v = LodFadeVector(fade);
    WriteVector(*tracker.builtins, kPerDrawLODFade, v);
    AppendPerDrawVector(batch, kPerDrawLODFade, v);
    tracker.lastFade = fade;
}

void SetLodFadeKeyword(ShaderKeywordSet& keywords, bool on)
{
    SetKeywordBit(keywords, kKeywordLODFadeCrossfadeBit, on);
}

// Sets the fade without a tracker, and so without a comparison or a flush. The keyword is on for
// positive fades only; a negative fade still writes its size to the vector but turns the keyword
// off.
void SetLodFade(BuiltinShaderParamValues& builtins, ShaderKeywordSet& keywords, float fade)
{
    WriteVector(builtins, kPerDrawLODFade, LodFadeVector(fade));
    SetLodFadeKeyword(keywords, fade > 0.0f);
}

// --- light-probe proxy volumes

void MakeDefaultProxyVolumeRecord(ProxyVolumeRecord& out)
{
    const TextureID defaultTexture = GetDefaultTextureIDForDimension(kTexDim3D);
    const float inf = std::numeric_limits<float>::infinity();
    out.shTextures[0] = out.shTextures[1] = defaultTexture;
    out.texelSize = 1.0f;
    out.boundsCenter = Vector3f(0.0f, 0.0f, 0.0f);
    out.boundsExtents = Vector3f(inf, inf, inf);
    Matrix4x4fSetIdentity(out.worldToObject);
    out.paramsFlag = 1;
    out.secondFlag = 1;
}

// Empties the list and decides once whether volumes can be used at all. FindProxyVolumeIndex then
// answers kNoProxyVolume for every renderer of an unsupported list.
void ResetProxyVolumeList(ProxyVolumeList& list, const ProxyVolumeSupport& support)
{
    list.records.resize_uninitialized(0);
    list.supported = support.hasLightProbeData && support.deviceSupportsVolumes && support.tier != nullptr &&
                     support.tier->enableLPPV;
}

void CopyProxyVolumeList(ProxyVolumeList& destination, const ProxyVolumeList& source)
{
    destination.records.assign(source.records.begin(), source.records.end());
    destination.supported = source.supported;
}

// The renderer's own volume wins over the override, and if its index is unusable the override is
// not tried. The upper limit of 32767 keeps the cast to int16_t from changing the index.
int16_t FindProxyVolumeIndex(const ProxyVolumeList& list, const ProxyVolumeRendererView& renderer)
{
    if (!list.supported ||
        LightProbeUsageFromFlags(renderer.rendererFlags) != LightProbeUsage::kUseProxyVolume)
        return kNoProxyVolume;
    const LightProbeProxyVolume* volume =
        renderer.ownVolume != nullptr ? renderer.ownVolume : renderer.overrideVolume;
    if (volume == nullptr || volume->index < 0 || size_t(volume->index) >= list.records.size() ||
        volume->index > std::numeric_limits<int16_t>::max())
        return kNoProxyVolume;
    return int16_t(volume->index);
}

// An index outside the records gives the default record, so `out` is filled in either case.
void GetProxyVolumeRecord(const ProxyVolumeList& list, int16_t index, ProxyVolumeRecord& out)
{
    if (index < 0 || size_t(index) >= list.records.size())
    {
        MakeDefaultProxyVolumeRecord(out);
        return;
    }
    out = list.records[size_t(index)];
}

// Writes to the block what SetProxyVolumeData would write for the default record without a volume,
// so lastIndex describes the block from the start. The starting mode 4 picks the first texture, as
// bound here. A first draw without a volume but in another mode, such as 2, still sends.
void ProxyVolumeTrackerCreate(ProxyVolumeTracker& tracker, PerDrawBatchTarget& batch, void* other)
{
    tracker.lastIndex = kNoProxyVolume;
    tracker.lastProbeMode = 4;
    tracker.batch = &batch;
    tracker.other = other;
    ProxyVolumeRecord defaults;
    MakeDefaultProxyVolumeRecord(defaults);
    BuiltinShaderParamValues& builtins = batch.GetBuiltins();
    builtins.vectors[kPerDrawProbeVolumeMin] = WithW(defaults.boundsCenter - defaults.boundsExtents, 0.0f);
    builtins.vectors[kPerDrawProbeVolumeSizeInv] = Vector4f(1.0f, 1.0f, 1.0f, 0.0f);
    Matrix4x4fSetIdentity(builtins.matrices[kPerDrawProbeVolumeWorldToObject]);
    builtins.vectors[kPerDrawProbeVolumeParams] = Vector4f(0.0f, 1.0f, 1.0f, 0.0f);
    SetBuiltinTextureSlot(builtins.textures[kPerDrawProbeVolumeSH], defaults.shTextures[0], kTexDim3D, 0, 0,
                          BuiltinParamID(BuiltinParamTable::Texture, kPerDrawProbeVolumeSH));
    builtins.dirty = 1;
}

void SetProxyVolumeData(PerDrawBatchTarget& batch, const ProxyVolumeRecord& record, int32_t probeMode,
                        bool found)
{
    batch.FlushPendingBatch();
    const Vector3f& e = record.boundsExtents;
    Vector3f sizeInv(1.0f, 1.0f, 1.0f);
    // Extents are half sizes, so 0.5 / e is one over the full size: an extent of 2 gives 0.25 for
    // a box 4 wide. Without a volume, or with extents near zero, the inverse size stays 1.
    if (found && e.x * e.x + e.y * e.y + e.z * e.z > kExtentsEpsilon * kExtentsEpsilon)
        sizeInv = Vector3f(0.5f / e.x, 0.5f / e.y, 0.5f / e.z);
    SendPerDrawVector(batch, kPerDrawProbeVolumeMin, WithW(record.boundsCenter - e, 0.0f));
    SendPerDrawVector(batch, kPerDrawProbeVolumeSizeInv, WithW(sizeInv, 0.0f));
    BuiltinShaderParamValues& builtins = batch.GetBuiltins();
    builtins.matrices[kPerDrawProbeVolumeWorldToObject] = record.worldToObject;
    builtins.dirty = 1;
    batch.GetPendingProperties().SetMatrix(
        BuiltinParamID(BuiltinParamTable::Matrix, kPerDrawProbeVolumeWorldToObject),
        record.worldToObject.m_Data);
    // x tells the shader whether a volume was found, y carries the record's flag as 0 or 1, and z
    // is the texel size.
    SendPerDrawVector(
        batch, kPerDrawProbeVolumeParams,
        Vector4f(found ? 1.0f : 0.0f, record.paramsFlag != 0 ? 1.0f : 0.0f, record.texelSize, 0.0f));
    // Probe mode 3 lights with the real-time probes only.
    BindTexture(batch, kPerDrawProbeVolumeSH, probeMode == 3 ? record.shTextures[1] : record.shTextures[0],
                kTexDim3D);
}

// Only the index and the mode are compared, not the record. The list and its records must
// therefore stay the same while the tracker is in use, and the index should come from
// FindProxyVolumeIndex on that list, because "found" is judged from the index alone.
void ProxyVolumeTrackerSet(ProxyVolumeTracker& tracker, const ProxyVolumeList& list, int16_t index,
                           int32_t probeMode)
{
    if (index == tracker.lastIndex && probeMode == tracker.lastProbeMode)
        return;
    tracker.lastIndex = index;
    tracker.lastProbeMode = probeMode;
    ProxyVolumeRecord record;
    GetProxyVolumeRecord(list, index, record);
    SetProxyVolumeData(*tracker.batch, record, probeMode, index != kNoProxyVolume);
}

// --- probe occlusion

void ProbeOcclusionTrackerCreate(ProbeOcclusionTracker& tracker, PerDrawBatchTarget& batch,
                                 BuiltinShaderParamValues& builtins)
{
    tracker.batch = &batch;
    tracker.builtins = &builtins;
    tracker.last = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    WriteVector(builtins, kPerDrawProbesOcclusion, tracker.last);
}

void ProbeOcclusionTrackerSet(ProbeOcclusionTracker& tracker, const Vector4f& occlusion)
{
    PerDrawBatchTarget& batch = *tracker.batch;
    if ((batch.GetInstancingFlags() & kInstancedProbeOcclusion) != 0)
    {
        tracker.last = occlusion;
        WriteVector(*tracker.builtins, kPerDrawProbesOcclusion, occlusion);
        return;
    }
    // The difference is taken from the last value sent, not from the last one asked for, so a slow
    // drift is sent once it adds up to more than the epsilon. A change of 0.00002 in one channel
    // is sent; one of 0.000005 is not.
    const Vector4f d = occlusion - tracker.last;
    if (d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w <= kProbeOcclusionEpsilon * kProbeOcclusionEpsilon)
        return;
    tracker.last = occlusion;
    batch.FlushPendingBatch();
    WriteVector(*tracker.builtins, kPerDrawProbesOcclusion, occlusion);
    AppendPerDrawVector(batch, kPerDrawProbesOcclusion, occlusion);
}

// --- main light colour

void MainLightColorTrackerCreate(MainLightColorTracker& tracker, PerDrawBatchTarget& batch,
                                 BuiltinShaderParamValues& builtins)
{
    tracker.batch = &batch;
    tracker.builtins = &builtins;
    tracker.lastOcclusion = 0.0f;
}

// Only the factor is compared, not the light or its colour, so one tracker should serve draws with
// the same main light. Without instancing the colour is sent already multiplied by the factor.
// With per-instance spherical harmonics the factor travels alone in w of kPerDrawSHC, and
// MainLightColorSetInstanced supplies the colour.
void MainLightColorTrackerSet(MainLightColorTracker& tracker, const ForwardLightsBlock& lights)
{
    PerDrawBatchTarget& batch = *tracker.batch;
    const float occlusion = lights.mainLightFactor;
    if ((batch.GetInstancingFlags() & kInstancedSHMask) != 0)
    {
        tracker.lastOcclusion = occlusion;
        tracker.builtins->vectors[kPerDrawSHC].w = occlusion;
        tracker.builtins->dirty = 1;
        return;
    }
    if (std::fabs(occlusion - tracker.lastOcclusion) <= kOcclusionTolerance)
        return;
    tracker.lastOcclusion = occlusion;
    const Vector4f color = MainLightColor(lights, occlusion);
    batch.FlushPendingBatch();
    WriteVector(*tracker.builtins, kPerDrawLightColor0, color);
    AppendPerDrawVector(batch, kPerDrawLightColor0, color);
}

// The colour is sent with factor 1 because each instance brings its own factor in w of
// kPerDrawSHC; scaling it here too would apply the factor twice. Does nothing unless the batch
// carries spherical harmonics per instance.
void MainLightColorSetInstanced(MainLightColorTracker& tracker, const ForwardLightsBlock& lights)
{
    PerDrawBatchTarget& batch = *tracker.batch;
    if ((batch.GetInstancingFlags() & kInstancedSHMask) == 0)
        return;
    const Vector4f color = MainLightColor(lights, 1.0f);
    WriteVector(*tracker.builtins, kPerDrawLightColor0, color);
    tracker.builtins->vectors[kPerDrawSHC].w = tracker.lastOcclusion;
    batch.FlushPendingBatch();
    DynamicPropertySheetSetVector(batch.GetPendingProperties(),
                                  BuiltinParamID(BuiltinParamTable::Vector, kPerDrawLightColor0), &color.x,
                                  0);
}

// --- reflection probes

bool operator==(const ReflectionProbePair& a, const ReflectionProbePair& b)
{
    for (int i = 0; i < 2; ++i)
    {
        const ReflectionProbeData& p = a.probes[i];
        const ReflectionProbeData& q = b.probes[i];
        if (!(p.boxCenter == q.boxCenter) || !(p.boxExtents == q.boxExtents) || p.cubemap != q.cubemap ||
            !SameVector(p.hdrDecode, q.hdrDecode) || !SameVector(p.probePosition, q.probePosition))
            return false;
    }
    return a.blend == b.blend;
}

// Relies on the four slots of a probe being consecutive, starting at its HDR slot. The cubemaps
// are not written here; SetReflectionProbes binds them.
void WriteReflectionProbes(BuiltinShaderParamValues& builtins, const ReflectionProbePair& pair)
{
    for (int probe = 0; probe < 2; ++probe)
    {
        Vector4f v[4];
        ReflectionProbeVectors(pair, probe, v);
        const int first = probe == 0 ? kPerDrawSpecCube0HDR : kPerDrawSpecCube1HDR;
        for (int i = 0; i < 4; ++i)
            builtins.vectors[first + i] = v[i];
    }
    builtins.dirty = 1;
}

void ReflectionProbeTrackerCreate(ReflectionProbeTracker& tracker, PerDrawBatchTarget& batch, void* other)
{
    tracker.last = ReflectionProbePair();
    tracker.other = other;
    tracker.batch = &batch;
    WriteReflectionProbes(batch.GetBuiltins(), tracker.last);
}

// Flushes and sends without comparing; ReflectionProbeTrackerSet is the entry that skips an
// unchanged pair. The block is filled first because the appended values are read back from it.
void SetReflectionProbes(PerDrawBatchTarget& batch, const ReflectionProbePair& pair)
{
    batch.FlushPendingBatch();
    BuiltinShaderParamValues& builtins = batch.GetBuiltins();
    WriteReflectionProbes(builtins, pair);
    // Appended as HDR, BoxMin, BoxMax, ProbePosition of each probe.
    static const int kAppendOrder[4] = {0, 2, 1, 3};
    for (int probe = 0; probe < 2; ++probe)
    {
        const int first = probe == 0 ? kPerDrawSpecCube0HDR : kPerDrawSpecCube1HDR;
        for (int i : kAppendOrder)
            AppendPerDrawVector(batch, first + i, builtins.vectors[first + i]);
    }
    BindTexture(batch, kPerDrawSpecCube0, pair.probes[0].cubemap, kTexDimCube);
    BindTexture(batch, kPerDrawSpecCube1, pair.probes[1].cubemap, kTexDimCube);
}

void ReflectionProbeTrackerSet(ReflectionProbeTracker& tracker, const ReflectionProbePair& pair)
{
    if (pair == tracker.last)
        return;
    tracker.last = pair;
    SetReflectionProbes(*tracker.batch, pair);
}

// --- spherical harmonics

void SHTrackerCreate(SHTracker& tracker, PerDrawBatchTarget& batch, BuiltinShaderParamValues& builtins,
                     ShaderKeywordSet& keywords, void* other)
{
    for (Vector4f& v : tracker.last)
        v = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    tracker.lastIsDefault = true;
    tracker.batch = &batch;
    tracker.builtins = &builtins;
    tracker.keywords = &keywords;
    tracker.other = other;
    SetSHInstanced(builtins, keywords, tracker.last, false);
}

// Makes room for the seven vectors in one go before they are appended. The pending batch must
// already be flushed when the values or the keyword change.
void SetSH(PerDrawBatchTarget& batch, ShaderKeywordSet& keywords, const Vector4f sh[kSHPackedVectorCount],
           bool keywordOn)
{
    batch.GetPendingProperties().ReserveDynamicProperties(kSHPackedVectorCount);
    SetSHNoReserve(batch, keywords, sh, keywordOn);
}

// For callers that have made the room themselves. The seven vectors go to consecutive slots from
// kPerDrawSHAr, in the order of the packed array.
void SetSHNoReserve(PerDrawBatchTarget& batch, ShaderKeywordSet& keywords,
                    const Vector4f sh[kSHPackedVectorCount], bool keywordOn)
{
    SetKeywordBit(keywords, kKeywordLightProbeSHBit, keywordOn);
    for (size_t i = 0; i < kSHPackedVectorCount; ++i)
        SendPerDrawVector(batch, kPerDrawSHAr + int(i), sh[i]);
}

// Writes the block only and appends nothing to the pending properties, which is why it also serves
// to set the start values in SHTrackerCreate.
void SetSHInstanced(BuiltinShaderParamValues& builtins, ShaderKeywordSet& keywords,
                    const Vector4f sh[kSHPackedVectorCount], bool keywordOn)
{
    SetKeywordBit(keywords, kKeywordLightProbeSHBit, keywordOn);
    for (size_t i = 0; i < kSHPackedVectorCount; ++i)
        builtins.vectors[kPerDrawSHAr + int(i)] = sh[i];
    builtins.dirty = 1;
}

// --- draw-state comparison

bool DrawStateEquals(const DrawState& previous, const DrawState& next)
{
    return previous.sharedMaterial == next.sharedMaterial && previous.pass == next.pass &&
           previous.drawKey == next.drawKey && previous.lightmapIndices == next.lightmapIndices;
}

bool DrawStateEqualsWithStencil(const DrawState& previous, const DrawState& next)
{
    return DrawStateEquals(previous, next) && previous.stencilRef == next.stencilRef;
}
