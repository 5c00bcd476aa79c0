/*
 * Checks how an object's probe lighting, probe occlusion and lightmap scale-offsets are worked out
 * and sent to a draw batch. A small probe scene is loaded and turned into a lighting context, and
 * objects are then passed with it to trackers bound to a batch double. The tests read the double
 * afterwards: the values written, the number of flushes and the properties queued. The trackers
 * remember what they sent last, so the order of calls within a test decides the expected counts.
 * The context refers to the scene's probes, so the scene has to outlive it.
 */
#include "Runtime/Camera/RenderLoops/ObjectLighting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"
#include "Runtime/Camera/RenderLoops/Tests/PerDrawBatchDouble.h"
#include "Runtime/Camera/Tests/LightProbeTestCells.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Graphics/LightmapSettings.h"

using perdrawtest::BatchDouble;
using perdrawtest::ExpectVector;

namespace
{
// A probe whose every coefficient of every channel is value.
SphericalHarmonicsL2 Flat(float value)
{
    // A weighted sum of flat probes is flat again, so one number describes the result of any
    // interpolation in these tests.
    SphericalHarmonicsL2 sh;
    for (auto& channel : sh.sh)
        for (float& c : channel)
            c = value;
    return sh;
}

// The tolerance allows for rounding in the weighted sums; an exact comparison could fail on a
// correct result.
void ExpectFlat(const SphericalHarmonicsL2& sh, float value)
{
    for (size_t ch = 0; ch < kSHChannelCount; ++ch)
        for (size_t c = 0; c < kSHCoefficientCount; ++c)
            EXPECT_NEAR(sh.sh[ch][c], value, 1e-5f) << "channel " << ch << " coefficient " << c;
}

// Five probes: the corner tetrahedron (cell 0: probes 1, 2, 3, 0) and an outer cell on the face
// 1, 2, 3 (cell 1), baked values 1..5, real-time values 10..50, occlusion per probe.
class ProbeScene
{
public:
    // Positions and hull rays are filled before the cells, because the helpers that make the cells
    // read them.
    ProbeScene()
    {
        // Probe 0 is the origin, 1 to 3 lie one unit along the axes, and 4 sits beyond the face
        // that those three form. Probe 4 belongs to neither cell, so it is reached by naming it
        // directly.
        cells.positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1),
                           Vector3f(1, 1, 1)};
        cells.hullRays = std::vector<Vector3f>(5, Vector3f(1, 1, 1));
        // The push order fixes the cell indices used by the anchors: 0 is the inner cell, 1 the
        // outer. The origin probe comes last in the inner cell, so the fourth weight is its own.
        cells.tetrahedra.push_back(lightprobetest::MakeInnerCell(cells.positions, 1, 2, 3, 0));
        cells.tetrahedra.push_back(lightprobetest::MakeOuterCell(cells, 1, 2, 3, kLightProbeOuterCubic));
        for (int i = 0; i < 5; ++i)
        {
            // Values start at 1, so even probe 0 differs from the zero that a missing probe gives.
            // The real-time values are ten times larger, so a sum shows which sets went into it.
            baked.push_back(Flat(float(i + 1)));
            realtime.push_back(Flat(float(10 * (i + 1))));
            // Just x differs by probe. The other channels are the same everywhere, so weights that
            // sum to 1 must leave them at 1, 0.5 and 0.
            occlusion.push_back(Vector4f(0.1f * float(i + 1), 1.0f, 0.5f, 0.0f));
        }
    }
    // Has to succeed before Context is used. Returns false if either the probe set or the
    // real-time data is rejected.
    bool Load(bool withOcclusion, bool withRealtime)
    {
        LightProbeSetData data;
        data.positions = cells.positions.data();
        data.coefficients = baked.data();
        // A null pointer stands for a probe set baked without occlusion.
        data.occlusion = withOcclusion ? occlusion.data() : nullptr;
        data.probeCount = cells.positions.size();
        data.tetrahedra = cells.tetrahedra.data();
        data.tetrahedronCount = cells.tetrahedra.size();
        data.hullRays = cells.hullRays.data();
        data.hullRayCount = cells.hullRays.size();
        if (!probes.SetProbes(data))
            return false;
        // The real-time coefficients go in second, as they belong to probes that are already set.
        return !withRealtime || SetLightProbesRealtimeData(probes, realtime.data(), realtime.size());
    }
    // The default ambient is zero, so a test that needs to tell the ambient probe from zero
    // lighting passes its own.
    ObjectLightingContext Context(float intensity = 1.0f, const SphericalHarmonicsL2& ambient = Flat(0.0f))
    {
        ObjectLightingSources sources;
        sources.ambient = ambient;
        sources.realtimeProbeIntensity = intensity;
        sources.probes = &probes;
        sources.probesPresent = true;
        ObjectLightingContext context;
        BuildObjectLightingContext(context, sources);
        return context;
    }

    lightprobetest::Cells cells;
    std::vector<SphericalHarmonicsL2> baked, realtime;
    std::vector<Vector4f> occlusion;
    LightProbeData probes;
};

// The weights follow the cell's probe order, not the probe numbers: in cell 0, x belongs to probe
// 1 and w to probe 0.
ProbeAnchor TetrahedronAnchor(int32_t cell, Vector4f weights)
{
    ProbeAnchor anchor;
    anchor.index = cell;
    anchor.weights = weights;
    anchor.isTetrahedron = true;
    return anchor;
}

// isTetrahedron keeps its default, so the index is read as a probe and the weights play no part.
ProbeAnchor ProbeAnchorAt(int32_t probe)
{
    ProbeAnchor anchor;
    anchor.index = probe;
    return anchor;
}

// The state one stream of draws carries from object to object. The trackers write to the batch and
// keywords of the same Job, so those members are declared first and a Job should stay where it was
// built. Each new Job starts with nothing sent.
struct Job
{
    BatchDouble batch;
    ShaderKeywordSet keywords;
    SHTracker sh;
    ProbeOcclusionTracker occlusion;
    Job()
    {
        SHTrackerCreate(sh, batch, batch.builtins, keywords, nullptr);
        ProbeOcclusionTrackerCreate(occlusion, batch, batch.builtins);
    }
};
} // namespace

TEST(ObjectLighting, WithoutProbesEveryProbeLitObjectGetsZeroSHAndNoOcclusion)
{
    // The probe pointer is left unset, so the context gets no coefficient, occlusion or cell
    // tables.
    ObjectLightingSources sources;
    sources.ambient = Flat(0.5f);
    ObjectLightingContext context;
    BuildObjectLightingContext(context, sources);
    EXPECT_EQ(context.baked, nullptr);
    EXPECT_EQ(context.occlusion, nullptr);
    EXPECT_EQ(context.cells.tetrahedronCount, 0u);

    for (ObjectProbeMode mode :
         {ObjectProbeMode::BakedProbes, ObjectProbeMode::RealtimeProbes, ObjectProbeMode::BakedAndRealtime})
    {
        SCOPED_TRACE(int(mode));
        Job job;
        // The previous object was lit by the ambient probe.
        ObjectLightingObject ambientLit;
        // Puts non-zero lighting in the batch first. Otherwise the zeros checked below could
        // simply be what the batch started with.
        SetObjectSH(job.sh, context, ambientLit);
        ASSERT_EQ(job.batch.flushes, 1);
        ASSERT_NE(job.batch.builtins.vectors[kPerDrawSHAr].x, 0.0f);
        ObjectLightingObject object;
        object.mode = mode;
        // A cell index and weights that would be valid in a loaded scene; with no cell table they
        // must not be looked up.
        object.anchor = TetrahedronAnchor(0, Vector4f(0.25f, 0.25f, 0.25f, 0.25f));
        ExpectFlat(ProbeSHAtAnchor(context, object.anchor, mode), 0.0f);
        SetObjectSH(job.sh, context, object);
        EXPECT_EQ(job.batch.flushes, 2);
        // Zero coefficients in their packed form.
        Vector4f zero[kSHPackedVectorCount];
        // The expected vectors come from packing zero coefficients with the same function, so the
        // test does not depend on the packed layout.
        SphericalHarmonicsL2PackForShaders(SphericalHarmonicsL2(), zero);
        for (int i = 0; i < int(kSHPackedVectorCount); ++i)
            ExpectVector(job.batch.builtins.vectors[kPerDrawSHAr + i], zero[i].x, zero[i].y, zero[i].z,
                         zero[i].w);
        // All ones means unoccluded in each of the four channels. Zeros would shadow the object
        // fully.
        ExpectVector(ProbeOcclusionAtAnchor(context, object.anchor), 1, 1, 1, 1);
        SetObjectProbeOcclusion(job.occlusion, context, true, object);
        ExpectVector(job.batch.builtins.vectors[kPerDrawProbesOcclusion], 1, 1, 1, 1);
    }
}

TEST(ObjectLighting, ProbeCoefficientsByMode)
{
    ProbeScene scene;
    ASSERT_TRUE(scene.Load(true, true));
    // The intensity of 2 scales the real-time part and leaves the baked part alone.
    const ObjectLightingContext context = scene.Context(2.0f);
    struct Case
    {
        ObjectProbeMode mode;
        int32_t probe;
        float value;
    };
    // Probe 2: baked 3, real-time 30 at intensity 2.
    const Case cases[] = {
        {ObjectProbeMode::BakedProbes, 2, 3.0f},       {ObjectProbeMode::RealtimeProbes, 2, 60.0f},
        {ObjectProbeMode::BakedAndRealtime, 2, 63.0f}, {ObjectProbeMode::AmbientOnly, 2, 0.0f},
        {ObjectProbeMode::BakedAndRealtime, 5, 0.0f},  {ObjectProbeMode::BakedProbes, -1, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " probe " << c.probe);
        // The direct lookup and the lookup through an anchor must agree. With five probes, index 5
        // is one past the end and -1 names none; both give zero instead of reading outside the
        // table. AmbientOnly takes nothing from the probes.
        ExpectFlat(ProbeSHAtProbe(context, c.probe, c.mode), c.value);
        ExpectFlat(ProbeSHAtAnchor(context, ProbeAnchorAt(c.probe), c.mode), c.value);
    }
}

TEST(ObjectLighting, AnOuterCellInterpolatesWithThreeWeights)
{
    ProbeScene scene;
    ASSERT_TRUE(scene.Load(true, false));
    const ObjectLightingContext context = scene.Context();
    // Cell 1 is probes 1, 2, 3 (baked 2, 3, 4); its fourth weight names no probe.
    const ProbeAnchor outer = TetrahedronAnchor(1, Vector4f(0.2f, 0.3f, 0.5f, 0.9f));
    // 0.4 + 0.9 + 2.0 = 3.3. The weight of 0.9 is there to be ignored: using it would change the
    // sum or read a probe that does not exist.
    ExpectFlat(ProbeSHAtAnchor(context, outer, ObjectProbeMode::BakedProbes), 0.2f * 2 + 0.3f * 3 + 0.5f * 4);
    // Occlusion x of probes 1..3 is 0.2, 0.3, 0.4.
    const Vector4f o = ProbeOcclusionAtAnchor(context, outer);
    // x is 0.04 + 0.09 + 0.2 = 0.33. The three weights used sum to 1, so the constant channels
    // come through unchanged.
    ExpectVector(o, 0.2f * 0.2f + 0.3f * 0.3f + 0.5f * 0.4f, 1.0f, 0.5f, 0.0f);
    // The last argument picks the occlusion channel of a light. Channel 0 is x, and -1 means the
    // light has none, which leaves it unoccluded.
    EXPECT_NEAR(ShadowMaskOcclusionForLight(context, outer, 0), o.x, 1e-6f);
    EXPECT_EQ(ShadowMaskOcclusionForLight(context, outer, -1), 1.0f);

    // An inner cell takes all four: probes 1, 2, 3, 0.
    const ProbeAnchor inner = TetrahedronAnchor(0, Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
    // 0.2 + 0.6 + 1.2 + 0.4 = 2.4, the last term being probe 0 with baked value 1.
    ExpectFlat(ProbeSHAtAnchor(context, inner, ObjectProbeMode::BakedProbes),
               0.1f * 2 + 0.2f * 3 + 0.3f * 4 + 0.4f);
    // A cell outside the table gives zero SH and no occlusion.
    const ProbeAnchor outside = TetrahedronAnchor(2, Vector4f(1, 0, 0, 0));
    ExpectFlat(ProbeSHAtAnchor(context, outside, ObjectProbeMode::BakedProbes), 0.0f);
    ExpectVector(ProbeOcclusionAtAnchor(context, outside), 1, 1, 1, 1);
}

TEST(ObjectLighting, IdenticalSHIsSentOnce)
{
    ProbeScene scene;
    ASSERT_TRUE(scene.Load(false, false));
    // A non-zero ambient makes the ambient probe differ from the default lighting, so changing
    // between them has to send again.
    const ObjectLightingContext context = scene.Context(1.0f, Flat(0.25f));
    Job job;
    ObjectLightingObject object;
    object.mode = ObjectProbeMode::BakedProbes;
    object.anchor = TetrahedronAnchor(0, Vector4f(0.25f, 0.25f, 0.25f, 0.25f));

    SetObjectSH(job.sh, context, object);
    SetObjectSH(job.sh, context, object);
    // The tracker compares with what it sent last and skips the second, equal call, so the batch
    // is not broken between objects with the same lighting.
    EXPECT_EQ(job.batch.flushes, 1);
    EXPECT_EQ(job.batch.sheet.GetDynamicProperties().size(), kSHPackedVectorCount);
    // Real probe lighting switches the keyword on; the default lighting further down switches it
    // off.
    EXPECT_NE(job.keywords.words[0] & kKeywordLightProbeSHBit, 0u);
    Vector4f expected[kSHPackedVectorCount];
    SphericalHarmonicsL2PackForShaders(ProbeSHAtAnchor(context, object.anchor, object.mode), expected);
    for (int i = 0; i < int(kSHPackedVectorCount); ++i)
    {
        const Vector4f& e = expected[i];
        ExpectVector(job.batch.builtins.vectors[kPerDrawSHAr + i], e.x, e.y, e.z, e.w);
    }

    // Another place sends again; the ambient probe, the default and a proxy-volume object too.
    object.anchor = ProbeAnchorAt(4);
    SetObjectSH(job.sh, context, object);
    // The cell average was (2 + 3 + 4 + 1) / 4 = 2.5 and probe 4 holds 5, so the values differ and
    // must be sent.
    EXPECT_EQ(job.batch.flushes, 2);
    object.mode = ObjectProbeMode::AmbientOnly;
    SetObjectSH(job.sh, context, object);
    EXPECT_EQ(job.batch.flushes, 3);
    // The ambient probe is packed once in the context and sent as it is; index 6 matches
    // kPerDrawSHC, as kPerDrawSHAr is index 0.
    const Vector4f& ambientC = context.ambientPacked[6];
    ExpectVector(job.batch.builtins.vectors[kPerDrawSHC], ambientC.x, ambientC.y, ambientC.z, ambientC.w);
    // The flag outranks the mode: the object still says AmbientOnly but gets the default lighting.
    // The second call finds the default cached, so the pair costs one flush.
    object.usesProxyVolume = true;
    SetObjectSH(job.sh, context, object);
    SetObjectSH(job.sh, context, object);
    EXPECT_EQ(job.batch.flushes, 4);
    EXPECT_TRUE(job.sh.lastIsDefault);
    EXPECT_EQ(job.keywords.words[0] & kKeywordLightProbeSHBit, 0u);
    object.usesProxyVolume = false;
    // Mode None leads to the same default as the proxy volume, so the cache covers the change from
    // one to the other.
    object.mode = ObjectProbeMode::None;
    SetObjectSH(job.sh, context, object);
    EXPECT_EQ(job.batch.flushes, 4) << "the cache already holds the default";
    // Sent properties add up in the sheet: four sends, each with the full set of packed vectors.
    EXPECT_EQ(job.batch.sheet.GetDynamicProperties().size(), 4 * kSHPackedVectorCount);
}

TEST(ObjectLighting, InstancedSHAndCustomValues)
{
    ProbeScene scene;
    ASSERT_TRUE(scene.Load(true, false));
    const ObjectLightingContext context = scene.Context();
    Job job;
    // With SH held per instance, a change must not flush the batch or queue properties, or
    // instances could not share a draw. The values are still written to the builtins.
    job.batch.instancingFlags = kInstancedSHMask;
    Vector4f custom[kSHPackedVectorCount];
    // The x of each vector is its own index, so a vector written to the wrong slot would show:
    // slot 5 must read 5, 1, 2, 3.
    for (size_t i = 0; i < kSHPackedVectorCount; ++i)
        custom[i] = Vector4f(float(i), 1, 2, 3);
    const Vector4f customOcclusion(0.5f, 0.25f, 0.125f, 1.0f);
    ObjectLightingObject object;
    object.mode = ObjectProbeMode::Custom;
    object.customSH = custom;
    object.customOcclusion = &customOcclusion;
    SetObjectSH(job.sh, context, object);
    EXPECT_EQ(job.batch.flushes, 0);
    EXPECT_FALSE(job.batch.sheet.HasDynamicProperties());
    ExpectVector(job.batch.builtins.vectors[kPerDrawSHAr + 5], 5, 1, 2, 3);

    // Back to the path without instancing for the occlusion checks.
    job.batch.instancingFlags = 0;
    SetObjectProbeOcclusion(job.occlusion, context, true, object);
    ExpectVector(job.batch.builtins.vectors[kPerDrawProbesOcclusion], 0.5f, 0.25f, 0.125f, 1.0f);
    // Custom mode without a block vector reads the probes; not needed gives no occlusion.
    object.customOcclusion = nullptr;
    // Probe 1 has occlusion x of 0.1 * 2 = 0.2.
    object.anchor = ProbeAnchorAt(1);
    SetObjectProbeOcclusion(job.occlusion, context, true, object);
    ExpectVector(job.batch.builtins.vectors[kPerDrawProbesOcclusion], 0.2f, 1.0f, 0.5f, 0.0f);
    // The flag says that no occlusion is needed, and it wins over the anchor, which still names a
    // valid probe.
    SetObjectProbeOcclusion(job.occlusion, context, false, object);
    ExpectVector(job.batch.builtins.vectors[kPerDrawProbesOcclusion], 1, 1, 1, 1);
    // Custom mode without block SH: zero.
    object.customSH = nullptr;
    // Unlike occlusion, SH in custom mode does not fall back to the probes: the anchor names probe
    // 1, yet the result is zero.
    SetObjectSH(job.sh, context, object);
    ExpectVector(job.batch.builtins.vectors[kPerDrawSHAr + 5], 0, 0, 0, 0);
}

TEST(ObjectLighting, FindProbeAnchor)
{
    ProbeScene scene;
    ASSERT_TRUE(scene.Load(false, false));
    const ObjectLightingContext context = scene.Context();
    ProbeAnchor anchor;
    // Inside the corner cell the coordinates are themselves the weights of probes 1 to 3, and the
    // origin takes the rest: 1 - 3 * 0.2 = 0.4. That cell lists the origin last, so it is in w.
    FindProbeAnchor(context, Vector3f(0.2f, 0.2f, 0.2f), anchor);
    EXPECT_TRUE(anchor.isTetrahedron);
    EXPECT_EQ(anchor.index, 0);
    EXPECT_NEAR(anchor.weights.x + anchor.weights.y + anchor.weights.z + anchor.weights.w, 1.0f, 1e-5f);
    EXPECT_NEAR(anchor.weights.w, 0.4f, 1e-5f) << "the origin probe's weight";

    ObjectLightingContext empty;
    BuildObjectLightingContext(empty, ObjectLightingSources());
    // The anchor still holds cell 0 from the search above, so -1 shows that a search without cells
    // overwrites the old result.
    FindProbeAnchor(empty, Vector3f(0.2f, 0.2f, 0.2f), anchor);
    EXPECT_EQ(anchor.index, -1);
}

TEST(ObjectLighting, LightsCullingMaskUnion)
{
    struct Case
    {
        std::vector<uint32_t> masks;
        uint32_t expected;
    };
    // The result collects the layers that some light leaves out, the complements of the masks
    // joined by OR. For 0xF0 and 0x30 that is ~0xF0 | ~0x30 = ~0x30. A mask of 0 adds nothing: the
    // last row gives just the low half that the second light excludes, not all bits. No lights
    // gives 0.
    const Case cases[] = {
        {{}, 0u}, {{~0u}, 0u}, {{~0u, ~1u}, 1u}, {{0xF0u, 0x30u}, ~0x30u}, {{0u, 0xFFFF0000u}, 0x0000FFFFu}};
    for (const Case& c : cases)
    {
        std::vector<CulledLight> lights(c.masks.size());
        for (size_t i = 0; i < c.masks.size(); ++i)
            lights[i].cullingMask = c.masks[i];
        EXPECT_EQ(LightsCullingMaskUnion(lights.data(), lights.size()), c.expected) << c.masks.size();
    }
}

TEST(ObjectLighting, SourcesFromTheSettings)
{
    ProbeScene scene;
    ASSERT_TRUE(scene.Load(true, false));
    SharedLightmapSettingsData lightmaps;
    // A value other than the fallback of 1, so the intensity below must have come from the
    // settings.
    lightmaps.m_GISettings.m_IndirectOutputScale = 3.0f;
    ObjectLightingSources sources = MakeObjectLightingSources(&lightmaps, nullptr, &scene.probes);
    EXPECT_EQ(sources.realtimeProbeIntensity, 3.0f);
    EXPECT_TRUE(sources.probesPresent);
    EXPECT_TRUE(sources.probesWithOcclusion);
    // The second argument is null here, so there is no ambient to take and it stays zero.
    ExpectFlat(sources.ambient, 0.0f);
    // With nothing to read, the intensity falls back to the neutral 1, not to 0, which would
    // switch real-time probes off.
    sources = MakeObjectLightingSources(nullptr, nullptr, nullptr);
    EXPECT_EQ(sources.realtimeProbeIntensity, 1.0f);
    EXPECT_FALSE(sources.probesPresent);
}

TEST(ObjectLighting, LightmapScaleOffsets)
{
    // Three distinct scale-offsets, none of them the identity, so each expected vector shows which
    // source was taken.
    const Vector4f st(0.5f, 0.25f, 0.1f, 0.2f);
    const Vector4f dynamicST(2, 2, 0.5f, 0.5f);
    const Vector4f systemST(4, 4, 0, 0);
    struct Case
    {
        const char* what;
        uint32_t indices;
        bool staticallyBatched;
        int32_t kind, systemState;
        Vector4f expectedST, expectedDynamic;
    };
    const Vector4f identity(1, 1, 0, 0);
    // The low 16 bits are the static lightmap index and the high 16 the dynamic one; 0xFFFF means
    // none and 0xFFFE is reserved. So 0xFFFF0003 is static map 3 alone, and 0x0002FFFF dynamic map
    // 2 alone. One usable index is enough for both scale-offsets to be sent. The system's own
    // replaces the dynamic one for kind 1 with state 2, and static batching forces the identity
    // for both.
    const Case cases[] = {
        {"static lightmap", 0xFFFF0003u, false, 0, 0, st, dynamicST},
        {"dynamic lightmap, system ready", 0x0002FFFFu, false, 1, 2, st, systemST},
        {"dynamic lightmap, system not ready", 0x0002FFFFu, false, 1, 1, st, dynamicST},
        {"dynamic lightmap, another kind", 0x0002FFFFu, false, 0, 2, st, dynamicST},
        {"statically batched", 0xFFFF0003u, true, 0, 0, identity, identity},
        {"no lightmap", 0xFFFFFFFFu, false, 0, 0, identity, identity},
        {"reserved index", 0xFFFEFFFEu, false, 0, 0, identity, identity},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh batch and record for each case; a default cached from the case before would
        // suppress a send and break the flush count.
        BatchDouble batch;
        LightmapSTRecord record;
        LightmapSTRecordCreate(record, batch);
        ObjectLightmapInput object;
        object.lightmapIndices = c.indices;
        object.staticST = st;
        object.dynamicST = dynamicST;
        object.staticallyBatched = c.staticallyBatched;
        object.rendererKind = c.kind;
        object.systemState = c.systemState;
        object.systemDynamicST = systemST;
        SetObjectLightmapST(record, object);
        const Vector4f& a = batch.builtins.vectors[kPerDrawLightmapST];
        const Vector4f& b = batch.builtins.vectors[kPerDrawDynamicLightmapST];
        ExpectVector(a, c.expectedST.x, c.expectedST.y, c.expectedST.z, c.expectedST.w);
        ExpectVector(b, c.expectedDynamic.x, c.expectedDynamic.y, c.expectedDynamic.z, c.expectedDynamic.w);
        // One flush covers both vectors. The identity cases flush too, since a new record has sent
        // nothing yet.
        EXPECT_EQ(batch.flushes, 1);
        EXPECT_EQ(batch.sheet.GetDynamicProperties().size(), 2u);
    }
}

TEST(ObjectLighting, DefaultScaleOffsetsAreSentOnceAndInstancesKeepTheirs)
{
    BatchDouble batch;
    LightmapSTRecord record;
    LightmapSTRecordCreate(record, batch);
    ObjectLightmapInput plain;
    SetObjectLightmapST(record, plain);
    SetObjectLightmapST(record, plain);
    // The record remembers that the default is in force, so the second plain object sends nothing.
    EXPECT_EQ(batch.flushes, 1) << "sent once";
    ObjectLightmapInput lightmapped;
    lightmapped.lightmapIndices = 0xFFFF0000u;
    lightmapped.staticST = Vector4f(0.5f, 0.5f, 0.25f, 0);
    SetObjectLightmapST(record, lightmapped);
    SetObjectLightmapST(record, plain);
    // Three sends so far: the default, the lightmapped object and the default again. The object in
    // between must clear the remembered state, or the plain object would be drawn with its
    // scale-offset.
    EXPECT_EQ(batch.flushes, 3) << "the default again after an object changed it";
    ExpectVector(batch.builtins.vectors[kPerDrawLightmapST], 1, 1, 0, 0);

    batch.instancingFlags = kInstancedLightmapST;
    SetObjectLightmapST(record, lightmapped);
    EXPECT_EQ(batch.flushes, 3);
    // Still the three sends of two vectors each; the instanced call queued nothing, though the
    // builtins below show that its value was written.
    EXPECT_EQ(batch.sheet.GetDynamicProperties().size(), 6u);
    ExpectVector(batch.builtins.vectors[kPerDrawLightmapST], 0.5f, 0.5f, 0.25f, 0);

    // The vertex-lit matrix: scale and offset of the static scale-offset; unchanged sends nothing.
    batch.instancingFlags = 0;
    SetObjectLightmapMatrix(record, lightmapped);
    SetObjectLightmapMatrix(record, lightmapped);
    // The first call sends the matrix and the second finds it unchanged. Its cache is separate
    // from that of the vectors: the same object's scale-offset was set just before, and the matrix
    // is still sent.
    EXPECT_EQ(batch.flushes, 4);
    const Matrix4x4f& m = batch.builtins.matrices[kPerDrawLightmapMatrix];
    // Elements 0 and 5 are the x and y scale, 10 stays 1 because z is not scaled, and 12 is the x
    // offset, all taken from (0.5, 0.5, 0.25, 0).
    EXPECT_EQ(m.m_Data[0], 0.5f);
    EXPECT_EQ(m.m_Data[5], 0.5f);
    EXPECT_EQ(m.m_Data[10], 1.0f);
    EXPECT_EQ(m.m_Data[12], 0.25f);
    // An object without a lightmap goes back to scale 1 and offset 0, which differs from the
    // matrix in force and so costs one more flush.
    SetObjectLightmapMatrix(record, plain);
    EXPECT_EQ(batch.flushes, 5);
    EXPECT_EQ(batch.builtins.matrices[kPerDrawLightmapMatrix].m_Data[0], 1.0f);
    EXPECT_EQ(batch.builtins.matrices[kPerDrawLightmapMatrix].m_Data[12], 0.0f);
}
