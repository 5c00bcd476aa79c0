/*
 * Checks that per-draw values reach the batch when they change enough to matter, and that repeats
 * cost no flush. A tracker is created on a BatchDouble, which puts its starting value in the
 * device block, and later Set calls compare the new value with the last one kept. A change raises
 * the flush count and lands in both the device block and the pending sheet, so the tests read
 * those three places. When the batch reports a value as instanced, it goes to the device block
 * without a flush. Other tests call the direct setters, the proxy volume lookup and the draw state
 * comparison without a tracker. Create has to come before Set, since it ties the tracker to its
 * batch.
 */
#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Camera/RenderLoops/Tests/PerDrawBatchDouble.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/TextureDimensions.h"

using perdrawtest::BatchDouble;
using perdrawtest::ExpectVector;

namespace
{
// Gives the ID under which a builtin vector appears on the pending sheet, so a test can match a
// sheet entry's nameID with a kPerDraw index.
constexpr int32_t VectorID(int index)
{
    return BuiltinParamID(BuiltinParamTable::Vector, index);
}
} // namespace

// The step is the fade times 16, rounded down: 0.50 gives 8 and 0.53 gives 8.48, so both are step
// 8, while 0.57 gives 9.12. The boundary in the last case is 9/16 = 0.5625. Negative fades are not
// compared by step but by their distance from the kept value.
TEST(LodFadeTracker, SendsOnlyWhenTheFadeClassOrStepChanges)
{
    struct Case
    {
        // Fades are given to one tracker in this order, so each result depends on the value kept
        // from earlier ones.
        std::vector<float> fades;
        // The expected number of flushes, and also of sheet entries, because each update appends
        // one.
        int updates;
    };
    const Case cases[] = {
        {{0.50f, 0.53f}, 1},                     // both in step 8
        {{0.50f, 0.57f}, 2},                     // step 8, then 9
        {{0.0f, 0.0f}, 0},                       // the fresh tracker already holds zero
        {{0.50f, 0.0f}, 2},                      // back to zero is a change of class
        {{0.50f, -0.50f}, 2},                    // fading in, then out
        {{-0.30f, -0.3000005f}, 1},              // fading out within 1e-6
        {{-0.30f, -0.3000008f, -0.3000016f}, 2}, // the kept value stays -0.3: the third is 1.6e-6 off
        {{0.50f, 0.53f, 0.5624f, 0.5626f}, 2},   // 0.5626 enters step 9
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "case starting " << c.fades[0] << ", " << c.fades.size() << " fades");
        // A new batch and tracker for each case keep the flush count and the kept fade from
        // leaking into the next one.
        BatchDouble batch;
        LodFadeTracker tracker;
        LodFadeTrackerCreate(tracker, batch);
        // Create writes the zero vector itself. It does not flush, as the case of two zero fades
        // with 0 updates shows.
        ExpectVector(batch.builtins.vectors[kPerDrawLODFade], 0, 0, 0, 0);
        for (float f : c.fades)
            LodFadeTrackerSet(tracker, f);
        EXPECT_EQ(batch.flushes, c.updates);
        // ASSERT rather than EXPECT, because the loop below indexes the entries and must not run
        // past a short list.
        ASSERT_EQ(batch.sheet.GetDynamicProperties().size(), size_t(c.updates));
        for (size_t i = 0; i < size_t(c.updates); ++i)
            EXPECT_EQ(batch.sheet.GetDynamicProperties()[i].nameID, VectorID(kPerDrawLODFade));
    }
}

// x is the size of the fade without its sign, and y is that size rounded down to sixteenths and
// held to 15/16 at most. For example 0.99 * 16 = 15.84 gives 15/16, 0.03 * 16 = 0.48 gives 0, and
// a full fade of 1.0 would be 16/16 but stays at 15/16.
TEST(LodFadeTracker, FadeVectorQuantisesToSixteenths)
{
    struct Case
    {
        float fade;
        float x, y;
    };
    const Case cases[] = {{1.0f, 1.0f, 15.0f / 16.0f},
                          {0.5f, 0.5f, 0.5f},
                          {-0.25f, 0.25f, 0.25f},
                          {0.99f, 0.99f, 15.0f / 16.0f},
                          {0.03f, 0.03f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fade);
        ExpectVector(LodFadeVector(c.fade), c.x, c.y, 0, 0);
    }
    // The tracker sends the quantised vector it computes.
    BatchDouble batch;
    LodFadeTracker tracker;
    LodFadeTrackerCreate(tracker, batch);
    LodFadeTrackerSet(tracker, 1.0f);
    ExpectVector(batch.builtins.vectors[kPerDrawLODFade], 1, 15.0f / 16.0f, 0, 0);
    // The sheet entry must equal the device block's vector, as the two are written separately.
    ExpectVector(batch.DynamicVector(0), 1, 15.0f / 16.0f, 0, 0);
}

// SetLodFade bypasses the tracker: it writes the vector and switches the keyword by the sign of
// the fade. The vector loses the sign, so -0.5 and 0.5 give the same x and y and the keyword is
// what differs.
TEST(LodFadeTracker, DirectSetterAndKeyword)
{
    BuiltinShaderParamValues builtins;
    builtins.Reset();
    ShaderKeywordSet keywords;
    keywords.words[0] = 1u; // another keyword stays
    SetLodFade(builtins, keywords, -0.5f);
    ExpectVector(builtins.vectors[kPerDrawLODFade], 0.5f, 0.5f, 0, 0);
    EXPECT_EQ(keywords.words[0], 1u) << "a negative fade leaves the cross-fade keyword off";
    SetLodFade(builtins, keywords, 0.25f);
    // The bit is added to the word and the unrelated bit 1 survives. Clearing it below must leave
    // that bit alone too.
    EXPECT_EQ(keywords.words[0], 1u | kKeywordLODFadeCrossfadeBit);
    SetLodFadeKeyword(keywords, false);
    EXPECT_EQ(keywords.words[0], 1u);
    // Two SetLodFade calls leave dirty at 1, so it marks that something was written and does not
    // count the writes.
    EXPECT_EQ(builtins.dirty, 1);
}

// Values an instanced pass carries per instance reach the device block only.
TEST(PerDrawTrackers, InstancedPathsWriteTheDeviceBlockOnly)
{
    BatchDouble batch;
    // One flag for each tracker below. The main light follows the spherical harmonics flag because
    // its occlusion travels in the w of SHC when instanced.
    batch.instancingFlags = kInstancedLODFade | kInstancedProbeOcclusion | kInstancedSHMask;
    LodFadeTracker fade;
    LodFadeTrackerCreate(fade, batch);
    ProbeOcclusionTracker occlusion;
    ProbeOcclusionTrackerCreate(occlusion, batch, batch.builtins);
    MainLightColorTracker light;
    MainLightColorTrackerCreate(light, batch, batch.builtins);

    LodFadeTrackerSet(fade, 0.5f);
    LodFadeTrackerSet(fade, 0.75f);
    ProbeOcclusionTrackerSet(occlusion, Vector4f(0.5f, 1, 1, 1));
    ForwardLightsBlock block;
    block.mainLightFactor = 0.25f;
    MainLightColorTrackerSet(light, block);

    // Two fades, an occlusion and a light factor have all changed by now, yet the batch is not
    // broken: instances with different values can share it.
    EXPECT_EQ(batch.flushes, 0);
    EXPECT_FALSE(batch.sheet.HasDynamicProperties());
    ExpectVector(batch.builtins.vectors[kPerDrawLODFade], 0.75f, 0.75f, 0, 0);
    ExpectVector(batch.builtins.vectors[kPerDrawProbesOcclusion], 0.5f, 1, 1, 1);
    EXPECT_EQ(batch.builtins.vectors[kPerDrawSHC].w, 0.25f);
    // The trackers still remember the latest value on the instanced path, although nothing was
    // flushed.
    EXPECT_EQ(fade.lastFade, 0.75f);
    EXPECT_EQ(light.lastOcclusion, 0.25f);
}

// The squared length of the difference is compared with the square of 1e-5, that is 1e-10. A
// difference of 5e-6 squares to 2.5e-11 and is dropped, while 2e-5 squares to 4e-10 and is sent.
TEST(ProbeOcclusionTracker, SendsPastTheSquaredTolerance)
{
    BatchDouble batch;
    ProbeOcclusionTracker tracker;
    ProbeOcclusionTrackerCreate(tracker, batch, batch.builtins);
    ExpectVector(batch.builtins.vectors[kPerDrawProbesOcclusion], 0, 0, 0, 0);
    ProbeOcclusionTrackerSet(tracker, Vector4f(0, 0, 0, 0.000005f)); // within 1e-5
    EXPECT_EQ(batch.flushes, 0);
    ProbeOcclusionTrackerSet(tracker, Vector4f(1, 1, 1, 1));
    // Differs from the kept vector by about 5e-6 in w, so the two calls together cost one flush.
    ProbeOcclusionTrackerSet(tracker, Vector4f(1, 1, 1, 1.000005f));
    EXPECT_EQ(batch.flushes, 1);
    ProbeOcclusionTrackerSet(tracker, Vector4f(1, 1, 1, 1.00002f));
    EXPECT_EQ(batch.flushes, 2);
    ASSERT_EQ(batch.sheet.GetDynamicProperties().size(), 2u);
    EXPECT_EQ(batch.sheet.GetDynamicProperties()[1].nameID, VectorID(kPerDrawProbesOcclusion));
    // ExpectVector allows 1e-5, less than the 2e-5 step between the two sends, so this tells the
    // second vector from the first.
    ExpectVector(batch.DynamicVector(1), 1, 1, 1, 1.00002f);
}

namespace
{
// Owns a light with a known colour and the culled entry that points to it. The pointer from Get is
// into this object, so a ForwardLightsBlock that holds it must not be used after the MainLight is
// gone.
class MainLight
{
public:
    MainLight()
    {
        m_Light = NewSharedLightData(kMemRenderer);
        m_Light->ResetToDefaults();
        // Three different channels, so that a swapped or unscaled component shows up in the
        // expected vectors.
        m_Light->m_GpuLight.color = ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f);
        m_Culled.lightData = RetainedPtr<SharedLightData>(m_Light);
    }
    ~MainLight()
    {
        // The culled entry lets go of the data first, while the reference taken in the constructor
        // still keeps it alive. Release then gives that one up.
        m_Culled.lightData = RetainedPtr<SharedLightData>();
        m_Light->Release();
    }
    const CulledLight* Get() const { return &m_Culled; }

private:
    SharedLightData* m_Light;
    CulledLight m_Culled;
};
} // namespace

// The tracker's change test looks at mainLightFactor and not at the light. A changed light is
// therefore picked up no earlier than the next change of the factor.
TEST(MainLightColorTracker, ComparesTheOcclusionOnly)
{
    MainLight main;
    BatchDouble batch;
    MainLightColorTracker tracker;
    MainLightColorTrackerCreate(tracker, batch, batch.builtins);
    ForwardLightsBlock block;
    block.mainLight = main.Get();
    block.mainLightFactor = 0.5f;
    MainLightColorTrackerSet(tracker, block);
    EXPECT_EQ(batch.flushes, 1);
    // Without instancing the colour is multiplied by the factor, alpha included: 0.8 * 0.5 = 0.4
    // and 1.0 * 0.5 = 0.5.
    ExpectVector(batch.builtins.vectors[kPerDrawLightColor0], 0.4f, 0.3f, 0.2f, 0.5f);

    // A change of 5e-7 is within the tolerance and is not sent.
    block.mainLightFactor = 0.5f + 5e-7f;
    MainLightColorTrackerSet(tracker, block);
    block.mainLight = nullptr; // another light, the same occlusion: not compared
    MainLightColorTrackerSet(tracker, block);
    EXPECT_EQ(batch.flushes, 1);

    block.mainLightFactor = 0.75f;
    MainLightColorTrackerSet(tracker, block);
    EXPECT_EQ(batch.flushes, 2);
    // The factor has changed, so the null light set earlier now takes effect. It gives zero in all
    // four components, so w is 0 and not the factor 0.75.
    ExpectVector(batch.builtins.vectors[kPerDrawLightColor0], 0, 0, 0, 0);
    ASSERT_EQ(batch.sheet.GetDynamicProperties().size(), 2u);
    ExpectVector(batch.DynamicVector(1), 0, 0, 0, 0);
}

// With instancing, colour and occlusion part ways: MainLightColorTrackerSet puts the factor in the
// w of SHC, and MainLightColorSetInstanced sends the colour without it.
TEST(MainLightColorTracker, InstancedOcclusionTravelsInTheWOfSHC)
{
    MainLight main;
    BatchDouble batch;
    MainLightColorTracker tracker;
    MainLightColorTrackerCreate(tracker, batch, batch.builtins);
    ForwardLightsBlock block;
    block.mainLight = main.Get();
    block.mainLightFactor = 0.5f;

    // Not instancing the spherical harmonics: SetInstanced does nothing.
    MainLightColorSetInstanced(tracker, block);
    EXPECT_EQ(batch.flushes, 0);
    EXPECT_FALSE(batch.sheet.HasDynamicProperties());

    // The flags are changed after Create and still take effect, so the setters ask the batch for
    // them on each call.
    batch.instancingFlags = kInstancedSHMask;
    MainLightColorTrackerSet(tracker, block);
    MainLightColorSetInstanced(tracker, block);
    MainLightColorSetInstanced(tracker, block);
    // The full colour, 0.8 and not 0.8 * 0.5 = 0.4. The occlusion is carried by SHC, and scaling
    // here as well would apply it twice.
    ExpectVector(batch.builtins.vectors[kPerDrawLightColor0], 0.8f, 0.6f, 0.4f, 1.0f);
    EXPECT_EQ(batch.builtins.vectors[kPerDrawSHC].w, 0.5f);
    // The sheet's setter overwrites: one entry for two calls.
    ASSERT_EQ(batch.sheet.GetDynamicProperties().size(), 1u);
    ExpectVector(batch.DynamicVector(0), 0.8f, 0.6f, 0.4f, 1.0f);
}

// The first row meets all conditions and each later row breaks one of them. A null tier counts as
// not supported, just like a tier with enableLPPV off.
TEST(ProxyVolumes, ListSupportNeedsProbesDeviceAndTier)
{
    TierGraphicsSettings enabled;
    enabled.enableLPPV = true;
    TierGraphicsSettings disabled;
    struct Case
    {
        bool probes, device;
        const TierGraphicsSettings* tier;
        bool supported;
    };
    const Case cases[] = {{true, true, &enabled, true},
                          {false, true, &enabled, false},
                          {true, false, &enabled, false},
                          {true, true, &disabled, false},
                          {true, true, nullptr, false}};
    for (const Case& c : cases)
    {
        ProxyVolumeList list;
        // A leftover record, to show that the reset empties the list whether or not volumes are
        // supported.
        list.records.push_back(ProxyVolumeRecord());
        ResetProxyVolumeList(list, ProxyVolumeSupport{c.probes, c.device, c.tier});
        EXPECT_EQ(list.supported, c.supported);
        EXPECT_TRUE(list.records.empty());
    }
}

// The index comes from the renderer's own volume if it has one, else from the override. The result
// is -1 when the list is unsupported, the renderer's probe usage is not proxy volume, there is no
// volume, or the index is not in the list.
TEST(ProxyVolumes, LookupPrefersTheRenderersOwnVolume)
{
    ProxyVolumeList list;
    list.supported = true;
    // Three records make 0 to 2 the valid indices, so 1 and 2 below are found and 7 is rejected.
    for (int i = 0; i < 3; ++i)
        list.records.push_back(ProxyVolumeRecord());
    LightProbeProxyVolume own, other, stale;
    own.index = 1;
    other.index = 2;
    stale.index = 7; // past the list
    // Probe usage is a field inside the renderer flags, so the enum value has to be shifted into
    // place before the lookup can recognise it.
    const uint32_t proxyUsage = uint32_t(LightProbeUsage::kUseProxyVolume)
                                << kRendererFlagsLightProbeUsageShift;
    const uint32_t blendUsage = 1u << kRendererFlagsLightProbeUsageShift;
    struct Case
    {
        const char* what;
        bool supported;
        uint32_t flags;
        const LightProbeProxyVolume* own;
        const LightProbeProxyVolume* override;
        int16_t index;
    };
    const Case cases[] = {
        {"own and override", true, proxyUsage, &own, &other, 1},
        {"override only", true, proxyUsage, nullptr, &other, 2},
        {"neither", true, proxyUsage, nullptr, nullptr, -1},
        {"another usage", true, blendUsage, &own, &other, -1},
        {"unsupported", false, proxyUsage, &own, &other, -1},
        {"index past the list", true, proxyUsage, &stale, nullptr, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        list.supported = c.supported;
        EXPECT_EQ(FindProxyVolumeIndex(list, ProxyVolumeRendererView{c.flags, c.own, c.override}), c.index);
    }
}

// The default record has infinite extents and the same texture in both slots, so the probe mode
// makes no difference to which texture is bound.
TEST(ProxyVolumes, DefaultRecordAndTrackerStart)
{
    const float inf = std::numeric_limits<float>::infinity();
    ProxyVolumeList list;
    ProxyVolumeRecord record;
    // The list is empty, but kNoProxyVolume does not index it: the default record is filled in
    // instead.
    GetProxyVolumeRecord(list, kNoProxyVolume, record);
    EXPECT_EQ(record.texelSize, 1.0f);
    EXPECT_EQ(record.boundsExtents.x, inf);
    EXPECT_EQ(record.paramsFlag, 1);
    EXPECT_EQ(record.shTextures[0], record.shTextures[1]);

    BatchDouble batch;
    ProxyVolumeTracker tracker;
    ProxyVolumeTrackerCreate(tracker, batch, nullptr);
    // These starting values match what Create has put in the device block, so a first Set with
    // index -1 and mode 4 has nothing to send.
    EXPECT_EQ(tracker.lastIndex, -1);
    EXPECT_EQ(tracker.lastProbeMode, 4);
    // The centre minus infinite extents is -inf. ExpectVector compares infinite components for
    // equality, since the difference of two equal infinities is NaN and a tolerance check would
    // fail.
    ExpectVector(batch.builtins.vectors[kPerDrawProbeVolumeMin], -inf, -inf, -inf, 0);
    // 1 / (2 * inf) would be 0, but an infinite size is given an inverse of 1.
    ExpectVector(batch.builtins.vectors[kPerDrawProbeVolumeSizeInv], 1, 1, 1, 0);
    // x tells whether there is a volume, y is the record's paramsFlag and z its texelSize.
    ExpectVector(batch.builtins.vectors[kPerDrawProbeVolumeParams], 0, 1, 1, 0);
    EXPECT_EQ(batch.builtins.textures[kPerDrawProbeVolumeSH].dimension, kTexDim3D);
    EXPECT_EQ(batch.flushes, 0);

    // A renderer without a volume sends the default record: Params x 0.
    SetProxyVolumeData(batch, record, 2, false);
    EXPECT_EQ(batch.flushes, 1);
    ExpectVector(batch.builtins.vectors[kPerDrawProbeVolumeParams], 0, 1, 1, 0);
    ExpectVector(batch.builtins.vectors[kPerDrawProbeVolumeSizeInv], 1, 1, 1, 0);
}

// The size inverse is 1 / (2 * extent) per axis: extents 2, 4 and 0.5 give 0.25, 0.125 and 1. A
// zero extent gives 1 instead of a division by zero. Probe mode 3 picks shTextures[1], while modes
// 2 and 4 pick shTextures[0].
TEST(ProxyVolumes, SendsTheRecordWithItsTexture)
{
    ProxyVolumeRecord record;
    record.shTextures[0] = 40;
    record.shTextures[1] = 41;
    record.texelSize = 0.125f;
    record.boundsCenter = Vector3f(1, 2, 3);
    record.boundsExtents = Vector3f(2, 4, 0.5f);
    // A marker in one matrix element, enough to recognise this matrix in the device block.
    record.worldToObject.m_Data[12] = 7.0f;
    record.paramsFlag = 0;
    struct Case
    {
        Vector3f extents;
        int32_t probeMode;
        Vector3f sizeInv;
        TextureID texture;
    };
    const Case cases[] = {{Vector3f(2, 4, 0.5f), 2, Vector3f(0.25f, 0.125f, 1.0f), 40},
                          {Vector3f(2, 4, 0.5f), 3, Vector3f(0.25f, 0.125f, 1.0f), 41},
                          {Vector3f(2, 4, 0.5f), 4, Vector3f(0.25f, 0.125f, 1.0f), 40},
                          {Vector3f(0, 0, 0), 2, Vector3f(1, 1, 1), 40}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "probe mode " << c.probeMode << " extents x " << c.extents.x);
        BatchDouble batch;
        // Replaces the extents set above. The other fields of the record are shared by all cases.
        record.boundsExtents = c.extents;
        SetProxyVolumeData(batch, record, c.probeMode, true);
        EXPECT_EQ(batch.flushes, 1);
        // With centre (1, 2, 3) and extents (2, 4, 0.5) this is (-1, -2, 2.5).
        const Vector3f min = record.boundsCenter - c.extents;
        ExpectVector(batch.builtins.vectors[kPerDrawProbeVolumeMin], min.x, min.y, min.z, 0);
        ExpectVector(batch.builtins.vectors[kPerDrawProbeVolumeSizeInv], c.sizeInv.x, c.sizeInv.y,
                     c.sizeInv.z, 0);
        // The true passed to SetProxyVolumeData becomes x = 1, followed by paramsFlag 0 and
        // texelSize 0.125.
        ExpectVector(batch.builtins.vectors[kPerDrawProbeVolumeParams], 1, 0, 0.125f, 0);
        EXPECT_EQ(batch.builtins.matrices[kPerDrawProbeVolumeWorldToObject].m_Data[12], 7.0f);
        EXPECT_EQ(batch.builtins.textures[kPerDrawProbeVolumeSH].textureID, c.texture);
        // Per-draw: three vectors, the matrix and the texture on the pending sheet.
        EXPECT_EQ(batch.sheet.GetDynamicProperties().size(), 3u);
        // The dynamic property list counted above holds the vectors, so the matrix and the texture
        // have to be looked up by their own IDs.
        const int32_t matrixID = BuiltinParamID(BuiltinParamTable::Matrix, kPerDrawProbeVolumeWorldToObject);
        EXPECT_NE(batch.sheet.GetValue(matrixID, ShaderPropertyKind::Matrix, nullptr, nullptr), nullptr);
        const ShaderPropertyTexture* texture =
            batch.sheet.GetTexture(BuiltinParamID(BuiltinParamTable::Texture, kPerDrawProbeVolumeSH));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->textureID, c.texture);
    }
}

// Each probe has four vectors in a row, starting at its HDR index: +1 is BoxMax, +2 is BoxMin and
// +3 the probe position. The w of the first probe's BoxMin carries the blend, which is why it
// starts at 0 where the other box vectors have 1.
TEST(ReflectionProbeTracker, StartsZeroedAndSendsEightVectors)
{
    BatchDouble batch;
    ReflectionProbeTracker tracker;
    ReflectionProbeTrackerCreate(tracker, batch, nullptr);
    ExpectVector(batch.builtins.vectors[kPerDrawSpecCube0HDR + 1], 0, 0, 0, 1); // BoxMax
    ExpectVector(batch.builtins.vectors[kPerDrawSpecCube0HDR + 2], 0, 0, 0, 0); // BoxMin: the blend
    ExpectVector(batch.builtins.vectors[kPerDrawSpecCube1HDR + 1], 0, 0, 0, 1);
    ExpectVector(batch.builtins.vectors[kPerDrawSpecCube1HDR + 2], 0, 0, 0, 1);
    EXPECT_EQ(batch.builtins.textures[kPerDrawSpecCube0].textureID, kNoTextureID);
    EXPECT_EQ(batch.flushes, 0);

    ReflectionProbePair pair;
    // Centre, extents, cubemap, HDR and position. The box is centre plus and minus extents: (1, 1,
    // 1) with (1, 2, 3) gives a maximum of (2, 3, 4) and a minimum of (0, -1, -2).
    pair.probes[0] = {Vector3f(1, 1, 1), Vector3f(1, 2, 3), 50, Vector4f(2, 1, 0, 0), Vector4f(1, 1, 1, 1)};
    pair.probes[1] = {Vector3f(0, 0, 0), Vector3f(1, 1, 1), 51, Vector4f(3, 1, 0, 0), Vector4f(0, 0, 0, 0)};
    pair.blend = 0.25f;
    EXPECT_FALSE(pair == tracker.last);
    // Sends the pair directly. The tracker is not passed, so its kept pair plays no part in this.
    SetReflectionProbes(batch, pair);
    EXPECT_EQ(batch.flushes, 1);
    ExpectVector(batch.builtins.vectors[kPerDrawSpecCube0HDR + 1], 2, 3, 4, 1);
    ExpectVector(batch.builtins.vectors[kPerDrawSpecCube0HDR + 2], 0, -1, -2, 0.25f);
    ExpectVector(batch.builtins.vectors[kPerDrawSpecCube1HDR + 2], -1, -1, -1, 1);
    // Appended as HDR, BoxMin, BoxMax, ProbePosition of probe 0, then of probe 1.
    const int order[8] = {99, 101, 100, 102, 103, 105, 104, 106};
    ASSERT_EQ(batch.sheet.GetDynamicProperties().size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(batch.sheet.GetDynamicProperties()[i].nameID, VectorID(order[i])) << i;
    ExpectVector(batch.DynamicVector(1), 0, -1, -2, 0.25f);
    EXPECT_EQ(batch.builtins.textures[kPerDrawSpecCube0].textureID, 50);
    EXPECT_EQ(batch.builtins.textures[kPerDrawSpecCube1].dimension, kTexDimCube);
    EXPECT_EQ(
        batch.sheet.GetTexture(BuiltinParamID(BuiltinParamTable::Texture, kPerDrawSpecCube1))->textureID, 51);
}

// SHTrackerCreate clears the vectors and the keyword, SetSH writes the device block and the sheet,
// and SetSHInstanced writes the device block alone. The last argument of both setters switches the
// light probe keyword on or off.
TEST(SHTracker, DefaultsAndTheThreeSetters)
{
    BatchDouble batch;
    ShaderKeywordSet keywords;
    keywords.words[0] = kKeywordLightProbeSHBit | 1u;
    SHTracker tracker;
    // Filled with a value other than zero, so the check after Create proves that it was
    // overwritten.
    batch.builtins.vectors[kPerDrawSHC] = Vector4f(5, 5, 5, 5);
    SHTrackerCreate(tracker, batch, batch.builtins, keywords, nullptr);
    EXPECT_TRUE(tracker.lastIsDefault);
    EXPECT_EQ(keywords.words[0], 1u);
    ExpectVector(batch.builtins.vectors[kPerDrawSHC], 0, 0, 0, 0);

    Vector4f sh[kSHPackedVectorCount];
    // x holds the vector's index, so two vectors in the wrong order would be noticed.
    for (size_t i = 0; i < kSHPackedVectorCount; ++i)
        sh[i] = Vector4f(float(i), 0.5f, 0, 1);
    SetSH(batch, keywords, sh, true);
    EXPECT_EQ(keywords.words[0], 1u | kKeywordLightProbeSHBit);
    ASSERT_EQ(batch.sheet.GetDynamicProperties().size(), kSHPackedVectorCount);
    for (size_t i = 0; i < kSHPackedVectorCount; ++i)
    {
        EXPECT_EQ(batch.sheet.GetDynamicProperties()[i].nameID, VectorID(kPerDrawSHAr + int(i)));
        ExpectVector(batch.DynamicVector(i), float(i), 0.5f, 0, 1);
        ExpectVector(batch.builtins.vectors[kPerDrawSHAr + int(i)], float(i), 0.5f, 0, 1);
    }

    sh[6] = Vector4f(9, 9, 9, 9);
    SetSHInstanced(batch.builtins, keywords, sh, false);
    EXPECT_EQ(keywords.words[0], 1u);
    // sh[6] lands in SHC with its w included. That is the same w that carries the main light
    // occlusion when instancing, so the later of the two writes is the one that stays.
    ExpectVector(batch.builtins.vectors[kPerDrawSHC], 9, 9, 9, 9);
    EXPECT_EQ(batch.sheet.GetDynamicProperties().size(), kSHPackedVectorCount) << "the device block only";
}

// Two states are equal if material, pass, draw key and lightmap match. A different shader is
// ignored by both functions, and a different stencil counts in DrawStateEqualsWithStencil but not
// in DrawStateEquals.
TEST(DrawState, ComparesAllButTheShader)
{
    // Just the addresses of these locals are used, as distinct identities for materials, shaders
    // and passes.
    int material, otherMaterial, shader, otherShader, pass, otherPass;
    const DrawState base{&material, &shader, &pass, 3, 0x10002, 1};
    struct Case
    {
        const char* what;
        DrawState next;
        bool equal, equalWithStencil;
    };
    // Each row after the first changes one field of base, so a failure points at the field whose
    // comparison is off.
    const Case cases[] = {
        {"same", base, true, true},
        {"shader", {&material, &otherShader, &pass, 3, 0x10002, 1}, true, true},
        {"stencil", {&material, &shader, &pass, 3, 0x10002, 2}, true, false},
        {"material", {&otherMaterial, &shader, &pass, 3, 0x10002, 1}, false, false},
        {"pass", {&material, &shader, &otherPass, 3, 0x10002, 1}, false, false},
        {"draw key", {&material, &shader, &pass, 3 | kDrawKeyLODFade, 0x10002, 1}, false, false},
        {"lightmap", {&material, &shader, &pass, 3, 0x10003, 1}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DrawStateEquals(base, c.next), c.equal);
        EXPECT_EQ(DrawStateEqualsWithStencil(base, c.next), c.equalWithStencil);
    }
}

// The tracker compares the index and the probe mode as a pair, so a change of either one sends the
// record again. Going from (0, 4) to (0, 3) keeps the volume but switches its texture from 60 to
// 61.
TEST(ProxyVolumes, TrackerSendsOnlyAChangedPair)
{
    ProxyVolumeList list;
    list.supported = true;
    ProxyVolumeRecord found;
    found.shTextures[0] = 60;
    found.shTextures[1] = 61;
    found.boundsExtents = Vector3f(1, 1, 1);
    list.records.push_back(found);
    BatchDouble batch;
    ProxyVolumeTracker tracker;
    ProxyVolumeTrackerCreate(tracker, batch, nullptr);
    struct Step
    {
        int16_t index;
        int32_t mode;
        // A running total, because the steps share one tracker and one batch.
        int flushesAfter;
        float paramsX;
        // Used for steps with a volume. For index -1 the expected texture is taken from the
        // default record below.
        TextureID texture;
    };
    // The fresh tracker holds (-1, 4): the same pair sends nothing.
    const Step steps[] = {{-1, 4, 0, 0, kNoTextureID},
                          {0, 4, 1, 1, 60},
                          {0, 4, 1, 1, 60},
                          {0, 3, 2, 1, 61},
                          {-1, 3, 3, 0, 0},
                          {-1, 3, 3, 0, 0}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "index " << s.index << " mode " << s.mode);
        ProxyVolumeTrackerSet(tracker, list, s.index, s.mode);
        EXPECT_EQ(batch.flushes, s.flushesAfter);
        EXPECT_EQ(batch.builtins.vectors[kPerDrawProbeVolumeParams].x, s.paramsX);
        ProxyVolumeRecord defaults;
        MakeDefaultProxyVolumeRecord(defaults);
        EXPECT_EQ(batch.builtins.textures[kPerDrawProbeVolumeSH].textureID,
                  s.index == kNoProxyVolume ? defaults.shTextures[0] : s.texture);
    }
}

// Any difference in the pair counts, in either probe or in the blend, and then the pair is sent
// with a single flush.
TEST(ReflectionProbeTracker, SendsOnlyAChangedPair)
{
    BatchDouble batch;
    ReflectionProbeTracker tracker;
    ReflectionProbeTrackerCreate(tracker, batch, nullptr);
    ReflectionProbePair pair;
    ReflectionProbeTrackerSet(tracker, pair);
    EXPECT_EQ(batch.flushes, 0) << "equal to the zeroed pair";
    // Changes one field of the second probe and leaves the first untouched. The repeated Set adds
    // no flush.
    pair.probes[1].cubemap = 70;
    ReflectionProbeTrackerSet(tracker, pair);
    ReflectionProbeTrackerSet(tracker, pair);
    EXPECT_EQ(batch.flushes, 1);
    pair.blend = 0.5f;
    ReflectionProbeTrackerSet(tracker, pair);
    EXPECT_EQ(batch.flushes, 2);
    // A change of blend alone is enough to send, and it arrives in the w of the first probe's
    // BoxMin.
    EXPECT_EQ(batch.builtins.vectors[kPerDrawSpecCube0HDR + 2].w, 0.5f);
}
