/*
 * Works out the light-probe, occlusion and lightmap values of single objects and sends them to the
 * device ahead of their draws. A context built once from the scene's sources holds the ambient
 * values and borrowed pointers to the probe arrays. An object's anchor, found from its position,
 * names a tetrahedron and weights, by which the probe functions blend coefficients and occlusion.
 * The setters then work on trackers tied to a draw batch, which remember earlier values so that
 * several redundant sends, and the batch flushes they cost, are skipped. The context must be built
 * before any lookup, and a lightmap record created before its setters run.
 */
#include "Runtime/Camera/RenderLoops/ObjectLighting.h"

#include <cstring>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/LightmapSettings.h"

namespace
{
// The probes of an anchor with their weights; count 0 when the anchor names nothing usable.
struct AnchorProbes
{
    // Only the first count entries of both arrays may be read; they have no initial values.
    int32_t probes[4];
    float weights[4];
    int count = 0;
};

// Turns both kinds of anchor into one list of probes and weights. A plain anchor is a single probe
// of weight 1, or nothing when its index is negative; a tetrahedron index outside the cells also
// gives nothing.
AnchorProbes ProbesOfAnchor(const ObjectLightingContext& context, const ProbeAnchor& anchor)
{
    AnchorProbes out;
    if (!anchor.isTetrahedron)
    {
        out.probes[0] = anchor.index;
        out.weights[0] = 1.0f;
        out.count = anchor.index >= 0 ? 1 : 0;
        return out;
    }
    if (anchor.index < 0 || uint32_t(anchor.index) >= context.cells.tetrahedronCount)
        return out;
    const LightProbeTetrahedron& cell = context.cells.tetrahedra[anchor.index];
    const float w[4] = {anchor.weights.x, anchor.weights.y, anchor.weights.z, anchor.weights.w};
    // An outer cell has three probes: its fourth index is negative.
    for (int v = 0; v < 4; ++v)
    {
        if (cell.indices[v] < 0)
            continue;
        // Kept probes are packed to the front together with their own weights. Indices {4, 7, 9,
        // -1} with weights {0.5, 0.3, 0.2, w} give count 3, and w is dropped.
        out.probes[out.count] = cell.indices[v];
        out.weights[out.count] = w[v];
        ++out.count;
    }
    return out;
}

// BakedAndRealtime answers true both here and in IsRealtime, which is how ProbeSHAtProbe comes to
// add the two contributions.
bool IsBaked(ObjectProbeMode mode)
{
    return mode == ObjectProbeMode::BakedProbes || mode == ObjectProbeMode::BakedAndRealtime;
}

bool IsRealtime(ObjectProbeMode mode)
{
    return mode == ObjectProbeMode::RealtimeProbes || mode == ObjectProbeMode::BakedAndRealtime;
}

// False for Custom, so SetObjectProbeOcclusion has to test for that mode separately.
bool UsesProbes(ObjectProbeMode mode)
{
    return IsBaked(mode) || IsRealtime(mode);
}

const Vector4f kNoOcclusion(1.0f, 1.0f, 1.0f, 1.0f);
const Vector4f kIdentityST(1.0f, 1.0f, 0.0f, 0.0f);
constexpr uint16_t kNoLightmapIndex = 0xFFFE; // this and above: none

// The low 16 bits hold the static index and the high 16 the dynamic one; either is enough. For
// example, 0xFFFF0002 has static lightmap 2 and no dynamic one, so the result is true with
// hasDynamic false.
bool HasLightmap(const ObjectLightmapInput& object, bool& hasDynamic)
{
    const uint16_t staticIndex = uint16_t(object.lightmapIndices & 0xFFFFu);
    const uint16_t dynamicIndex = uint16_t(object.lightmapIndices >> 16);
    hasDynamic = dynamicIndex < kNoLightmapIndex;
    return staticIndex < kNoLightmapIndex || hasDynamic;
}

void SendLightmapST(LightmapSTRecord& record, const Vector4f& st, const Vector4f& dynamicST)
{
    PerDrawBatchTarget& batch = *record.batch;
    if ((batch.GetInstancingFlags() & kInstancedLightmapST) != 0)
    {
        // The batch renderer copies the device values into each instance.
        record.builtins->vectors[kPerDrawLightmapST] = st;
        record.builtins->vectors[kPerDrawDynamicLightmapST] = dynamicST;
        record.builtins->dirty = 1;
        return;
    }
    // Draws already waiting in the batch belong to the old values, so they must go out before the
    // new ones are sent.
    batch.FlushPendingBatch();
    SendPerDrawVector(batch, kPerDrawLightmapST, st);
    SendPerDrawVector(batch, kPerDrawDynamicLightmapST, dynamicST);
}
} // namespace

// The context copies pointers, not arrays: the probe data must outlive it, and it must be built
// again after those arrays are reallocated.
void BuildObjectLightingContext(ObjectLightingContext& context, const ObjectLightingSources& sources)
{
    // Resetting first matters because of the early return below: without probes, no pointer or
    // count of an earlier build may remain, while the ambient values are still filled in.
    context = ObjectLightingContext();
    context.ambient = sources.ambient;
    SphericalHarmonicsL2PackForShaders(sources.ambient, context.ambientPacked);
    context.realtimeProbeIntensity = sources.realtimeProbeIntensity;
    context.probesPresent = sources.probesPresent;
    context.probesWithOcclusion = sources.probesWithOcclusion;
    const LightProbeData* probes = sources.probes;
    if (probes == nullptr || probes->GetProbeCount() == 0)
        return;
    context.cells = probes->GetTetrahedralization();
    context.baked = probes->GetBakedCoefficients().data();
    context.bakedCount = uint32_t(probes->GetBakedCoefficients().size());
    if (!probes->GetOcclusion().empty())
    {
        context.occlusion = probes->GetOcclusion().data();
        context.occlusionCount = uint32_t(probes->GetOcclusion().size());
    }
    if (!probes->GetRealtimeCoefficients().empty())
    {
        context.realtime = probes->GetRealtimeCoefficients().data();
        context.realtimeCount = uint32_t(probes->GetRealtimeCoefficients().size());
    }
}

// Each argument may be null; the fields it would have supplied then keep their defaults.
ObjectLightingSources MakeObjectLightingSources(const SharedLightmapSettingsData* lightmaps,
                                                const RenderSettings* renderSettings,
                                                const LightProbeData* probes)
{
    ObjectLightingSources sources;
    if (renderSettings != nullptr)
        sources.ambient = renderSettings->GetFinalAmbientProbe();
    if (lightmaps != nullptr)
        sources.realtimeProbeIntensity = lightmaps->m_GISettings.m_IndirectOutputScale;
    sources.probes = probes;
    sources.probesPresent = probes != nullptr && probes->GetProbeCount() != 0;
    sources.probesWithOcclusion = sources.probesPresent && !probes->GetOcclusion().empty();
    return sources;
}

// Baked coefficients are taken as they are, realtime ones are added scaled by the context's
// intensity. Each array is checked against its own count, so a probe missing from one still gives
// the other's part, and a negative index gives a default-constructed result.
SphericalHarmonicsL2 ProbeSHAtProbe(const ObjectLightingContext& context, int32_t probeIndex,
                                    ObjectProbeMode mode)
{
    SphericalHarmonicsL2 sh;
    if (probeIndex < 0)
        return sh;
    if (IsBaked(mode) && uint32_t(probeIndex) < context.bakedCount)
        sh = context.baked[probeIndex];
    if (IsRealtime(mode) && uint32_t(probeIndex) < context.realtimeCount)
        SphericalHarmonicsL2AddWeighted(sh, context.realtime[probeIndex], context.realtimeProbeIntensity);
    return sh;
}

SphericalHarmonicsL2 ProbeSHAtAnchor(const ObjectLightingContext& context, const ProbeAnchor& anchor,
                                     ObjectProbeMode mode)
{
    if (!anchor.isTetrahedron)
        return ProbeSHAtProbe(context, anchor.index, mode);
    SphericalHarmonicsL2 sum;
    const AnchorProbes probes = ProbesOfAnchor(context, anchor);
    for (int i = 0; i < probes.count; ++i)
        SphericalHarmonicsL2AddWeighted(sum, ProbeSHAtProbe(context, probes.probes[i], mode),
                                        probes.weights[i]);
    return sum;
}

// Sums each of the four channels over the anchor's probes by weight. Full visibility (all ones) is
// the answer when there is no occlusion data or no probe of the anchor has any.
Vector4f ProbeOcclusionAtAnchor(const ObjectLightingContext& context, const ProbeAnchor& anchor)
{
    if (context.occlusion == nullptr)
        return kNoOcclusion;
    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool received = false;
    const AnchorProbes probes = ProbesOfAnchor(context, anchor);
    for (int i = 0; i < probes.count; ++i)
    {
        if (uint32_t(probes.probes[i]) >= context.occlusionCount)
            continue;
        const Vector4f& o = context.occlusion[probes.probes[i]];
        for (int c = 0; c < 4; ++c)
            sum[c] += probes.weights[i] * o[c];
        received = true;
    }
    return received ? Vector4f(sum[0], sum[1], sum[2], sum[3]) : kNoOcclusion;
}

float ShadowMaskOcclusionForLight(const ObjectLightingContext& context, const ProbeAnchor& anchor,
                                  int32_t channel)
{
    // A light without one of the four channels counts as unoccluded.
    if (channel < 0 || channel > 3)
        return 1.0f;
    return ProbeOcclusionAtAnchor(context, anchor)[channel];
}

void FindProbeAnchor(const ObjectLightingContext& context, const Vector3f& position, ProbeAnchor& anchor)
{
    if (context.cells.tetrahedronCount == 0)
    {
        anchor.index = -1;
        anchor.isTetrahedron = false;
        return;
    }
    // The search starts at the cell found last time, so the anchor should be kept between calls
    // for a moving object; an anchor that was not a tetrahedron starts at cell 0.
    int32_t cell = anchor.isTetrahedron ? anchor.index : 0;
    anchor.weights = FindTetrahedronAndWeights(context.cells, position, cell);
    anchor.index = cell;
    anchor.isTetrahedron = true;
}

// Chooses the packed coefficients by mode, then sends them if they differ from the tracker's.
// Objects with a proxy volume or mode None stay at the default, which turns the probe keyword off;
// the other modes turn it on, even Custom with null customSH.
void SetObjectSH(SHTracker& cache, const ObjectLightingContext& context, const ObjectLightingObject& object)
{
    Vector4f packed[kSHPackedVectorCount] = {};
    bool isDefault = true;
    if (!object.usesProxyVolume)
    {
        switch (object.mode)
        {
            case ObjectProbeMode::BakedProbes:
            case ObjectProbeMode::RealtimeProbes:
            case ObjectProbeMode::BakedAndRealtime:
                SphericalHarmonicsL2PackForShaders(ProbeSHAtAnchor(context, object.anchor, object.mode),
                                                   packed);
                isDefault = false;
                break;
            case ObjectProbeMode::Custom:
                if (object.customSH != nullptr)
                    std::memcpy(packed, object.customSH, sizeof(packed));
                isDefault = false;
                break;
            case ObjectProbeMode::AmbientOnly:
                std::memcpy(packed, context.ambientPacked, sizeof(packed));
                isDefault = false;
                break;
            case ObjectProbeMode::None:
                break;
        }
    }
    PerDrawBatchTarget& batch = *cache.batch;
    const bool keywordOn = !isDefault;
    if ((batch.GetInstancingFlags() & kInstancedSHMask) != 0)
    {
        // With instanced coefficients there is neither a comparison nor a flush here, so differing
        // objects do not split the batch at this point.
        SetSHInstanced(*cache.builtins, *cache.keywords, packed, keywordOn);
    }
    else
    {
        // A default object compares by the flag alone; others compare bit for bit with the last
        // packed vectors.
        const bool unchanged =
            isDefault ? cache.lastIsDefault : std::memcmp(packed, cache.last, sizeof(packed)) == 0;
        if (unchanged)
        {
            // The keyword belongs to the pass being drawn, which may have changed since.
            const uint32_t bit = kKeywordLightProbeSHBit;
            cache.keywords->words[0] =
                keywordOn ? (cache.keywords->words[0] | bit) : (cache.keywords->words[0] & ~bit);
            return;
        }
        batch.FlushPendingBatch();
        SetSH(batch, *cache.keywords, packed, keywordOn);
    }
    std::memcpy(cache.last, packed, sizeof(packed));
    cache.lastIsDefault = isDefault;
}

// The tracker is called in every case, so an object that needs no occlusion puts the value back to
// all ones instead of inheriting the previous object's. Custom prefers its own value and falls
// back to the anchor's probes when that is null.
void SetObjectProbeOcclusion(ProbeOcclusionTracker& cache, const ObjectLightingContext& context, bool needed,
                             const ObjectLightingObject& object)
{
    Vector4f occlusion = kNoOcclusion;
    if (needed && int32_t(object.mode) >= int32_t(ObjectProbeMode::BakedProbes))
    {
        if (object.mode == ObjectProbeMode::Custom && object.customOcclusion != nullptr)
            occlusion = *object.customOcclusion;
        else if (UsesProbes(object.mode) || object.mode == ObjectProbeMode::Custom)
            occlusion = ProbeOcclusionAtAnchor(context, object.anchor);
    }
    ProbeOcclusionTrackerSet(cache, occlusion);
}

void LightmapSTRecordCreate(LightmapSTRecord& record, PerDrawBatchTarget& batch)
{
    // Starting as true makes the first object without a lightmap send the identity, since nothing
    // is known yet of what the device holds.
    record.holdsObjectValues = true;
    record.batch = &batch;
    record.builtins = &batch.GetBuiltins();
}

// Lightmapped objects send their values each time, while a run of others sends the identity only
// once. For a lit object followed by two unlit ones, the second call sends the identity and the
// third sends nothing. Statically batched objects count as unlit here.
void SetObjectLightmapST(LightmapSTRecord& record, const ObjectLightmapInput& object)
{
    bool hasDynamic = false;
    if (HasLightmap(object, hasDynamic) && !object.staticallyBatched)
    {
        // The system's dynamic transform replaces the object's own only when all three conditions
        // hold; the static transform is the same either way.
        const bool fromSystem = hasDynamic && object.rendererKind == 1 && object.systemState == 2;
        SendLightmapST(record, object.staticST, fromSystem ? object.systemDynamicST : object.dynamicST);
        record.holdsObjectValues = true;
        return;
    }
    if (!record.holdsObjectValues)
        return;
    SendLightmapST(record, kIdentityST, kIdentityST);
    record.holdsObjectValues = false;
}

// Carries the static scale and offset as a matrix, with the scale in elements 0 and 5 and the
// offset in 12 and 13. An st of (0.5, 0.25, 0.1, 0.2) maps u to 0.5u + 0.1 and v to 0.25v + 0.2.
void SetObjectLightmapMatrix(LightmapSTRecord& record, const ObjectLightmapInput& object)
{
    bool hasDynamic = false;
    const Vector4f st =
        HasLightmap(object, hasDynamic) && !object.staticallyBatched ? object.staticST : kIdentityST;
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    m.m_Data[0] = st.x;
    m.m_Data[5] = st.y;
    m.m_Data[12] = st.z;
    m.m_Data[13] = st.w;
    Matrix4x4f& current = record.builtins->matrices[kPerDrawLightmapMatrix];
    // The comparison is with the device's own current matrix, not with holdsObjectValues, so this
    // function and SetObjectLightmapST do not disturb each other's skipping.
    if (std::memcmp(current.m_Data, m.m_Data, sizeof(m.m_Data)) == 0)
        return;
    // The flush has to precede the write to current, which the waiting draws still rely on.
    record.batch->FlushPendingBatch();
    current = m;
    record.builtins->dirty = 1;
    record.batch->GetPendingProperties().SetMatrix(
        BuiltinParamID(BuiltinParamTable::Matrix, kPerDrawLightmapMatrix), m.m_Data);
}

// Returns the layers that at least one light leaves out: the complement of the masks'
// intersection. Masks 0xFFFFFFFD and 0xFFFFFFFB intersect to 0xFFFFFFF9, giving 0x00000006. Lights
// with mask 0 are ignored, and if there are no others the result is 0, as for an empty list.
uint32_t LightsCullingMaskUnion(const CulledLight* lights, size_t count)
{
    if (lights == nullptr || count == 0)
        return 0;
    uint32_t all = ~0u;
    for (size_t i = 0; i < count; ++i)
    {
        if (lights[i].cullingMask != 0)
            all &= lights[i].cullingMask;
    }
    return ~all;
}
