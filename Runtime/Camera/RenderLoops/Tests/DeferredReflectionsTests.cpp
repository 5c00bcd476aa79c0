/*
 * Checks how deferred reflection probes are ordered, measured, classified against the depth range
 * and stencilled, and then how a whole probe pass runs. The first tests call the calculating
 * functions directly on small hand-made probes. The pass tests give a probe list and a camera to
 * RenderDeferredReflectionProbes, which reports to a recording host; the host's text log shows the
 * order of the steps and its copies of the draws show their contents.
 */
#include "Runtime/Camera/RenderLoops/DeferredReflections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace
{
DeferredProbeInfo Probe(int16_t importance, float size)
{
    DeferredProbeInfo probe;
    probe.importance = importance;
    probe.boxSize = Vector3f(size, size, size);
    return probe;
}

// Sorting moves indexes, not probes: the list starts as 0, 1, 2 and so on, and entry i of the
// result is the index of the probe drawn i-th.
std::vector<uint32_t> Sorted(const std::vector<DeferredProbeInfo>& probes)
{
    std::vector<uint32_t> order(probes.size());
    std::iota(order.begin(), order.end(), 0u);
    SortDeferredProbes(probes.data(), order.data(), order.size());
    return order;
}

TEST(DeferredProbeOrder, EqualImportanceDrawsTheLargerBoxFirst)
{
    EXPECT_EQ(Sorted({Probe(1, 2), Probe(1, 8), Probe(1, 4)}), (std::vector<uint32_t>{1, 2, 0}));
}

TEST(DeferredProbeOrder, LowerImportanceComesFirstWhateverTheSize)
{
    // The two probes of importance 0 lead, size 3 before size 1; importance 1 and then 2 follow
    // although their boxes are far larger.
    EXPECT_EQ(Sorted({Probe(1, 100), Probe(0, 1), Probe(2, 50), Probe(0, 3)}),
              (std::vector<uint32_t>{3, 1, 0, 2}));
}

TEST(DeferredProbeOrder, AMissingProbeCountsAsImportanceOneWithoutExtents)
{
    DeferredProbeInfo missing = Probe(0, 100);
    missing.exists = false;
    // The missing probe still holds importance 0 and size 100, which would put it first. Ranked as
    // importance 1 with no size, it falls behind index 2 (importance 0) and index 1 (importance 1,
    // size 1).
    EXPECT_EQ(Sorted({missing, Probe(1, 1), Probe(0, 1)}), (std::vector<uint32_t>{2, 1, 0}));
    // Negative sizes describe the same box.
    DeferredProbeInfo negative = Probe(1, 3);
    negative.boxSize = Vector3f(-6, 6, -6);
    EXPECT_EQ(Sorted({Probe(1, 5), negative}), (std::vector<uint32_t>{1, 0}));
}

TEST(DeferredProbeValues, BoxAndBlendValues)
{
    DeferredProbeInfo probe;
    probe.position = Vector3f(1, 2, 3);
    probe.boxOffset = Vector3f(1, 0, 0);
    probe.boxSize = Vector3f(-4, 2, 6);
    probe.blendDistance = 0.0f;
    probe.boxProjection = true;
    const DeferredProbeValues values = ComputeDeferredProbeValues(probe);
    // The centre is position plus offset, (2, 2, 3), and the half sizes are (2, 1, 3) once the
    // sign of -4 is dropped, which gives the corners (4, 3, 6) and (0, 1, 0).
    EXPECT_EQ(values.boxMax, Vector4f(4, 3, 6, 1));
    EXPECT_EQ(values.boxMin, Vector4f(0, 1, 0, 1));
    EXPECT_EQ(values.probePosition, Vector4f(1, 2, 3, 1));
    EXPECT_EQ(values.probe1Position.w, 0.001f) << "a blend distance of 0 still writes 0.001";
    // The unit cube spans the box.
    EXPECT_EQ(values.world.MultiplyPoint3(Vector3f(0.5f, 0.5f, 0.5f)), Vector3f(4, 3, 6));

    probe.blendDistance = 1.0f;
    probe.boxProjection = false;
    const DeferredProbeValues blended = ComputeDeferredProbeValues(probe);
    EXPECT_EQ(blended.probe1Position.w, 1.0f);
    EXPECT_EQ(blended.probePosition.w, 0.0f);
    EXPECT_EQ(blended.boxMax, values.boxMax) << "the box itself does not grow";
    EXPECT_EQ(blended.world.MultiplyPoint3(Vector3f(0.5f, 0.5f, 0.5f)), Vector3f(5, 4, 7))
        << "the volume grows by the blend distance";
    // Each half size grows by the blend distance of 1, from (2, 1, 3) to (3, 2, 4); the radius is
    // the length of that grown half diagonal, about 5.39.
    EXPECT_FLOAT_EQ(blended.radius, std::sqrt(3.0f * 3.0f + 2.0f * 2.0f + 4.0f * 4.0f));
}

TEST(DeferredProbeVolumes, QuadNearAndInsideProbes)
{
    struct Case
    {
        const char* what;
        float depth;
        float radius;
        bool nearPlane;
        bool farPlane;
        bool asQuad;
        bool twoPass;
    };
    // With the planes at 0.3 and 100, the volumes span depth minus radius to depth plus radius:
    // -50 to 150, -1 to 3, 97 to 101 and 45 to 55. The one that passes both planes becomes a quad,
    // and the one that touches neither takes two passes.
    const Case cases[] = {
        {"whole depth range", 50.0f, 100.0f, true, true, true, false},
        {"crossing the near plane", 1.0f, 2.0f, true, false, false, false},
        {"crossing the far plane", 99.0f, 2.0f, false, true, false, false},
        {"wholly inside", 50.0f, 5.0f, false, false, false, true},
    };
    const Vector3f camera(0, 0, 0);
    const Vector3f forward(0, 0, 1);
    for (const Case& c : cases)
    {
        const DeferredVolumeTest test =
            TestDeferredVolume(Vector3f(0, 0, c.depth), c.radius, camera, forward, 0.3f, 100.0f);
        EXPECT_EQ(test.reachesNear, c.nearPlane) << c.what;
        EXPECT_EQ(test.reachesFar, c.farPlane) << c.what;
        EXPECT_EQ(test.asQuad, c.asQuad) << c.what;
        EXPECT_EQ(test.twoPass, c.twoPass) << c.what;
    }
}

TEST(DeferredProbeVolumes, ViewDirectionIsTheNegativeZAxis)
{
    Matrix4x4f m;
    Matrix4x4fSetScale(m, Vector3f(1, 1, 3));
    EXPECT_EQ(DeferredViewDirection(m), Vector3f(0, 0, -1));
    // The scale of 3 was divided out above; an axis of length zero has no direction, so the result
    // is the zero vector.
    Matrix4x4fSetScale(m, Vector3f(1, 1, 0));
    EXPECT_EQ(DeferredViewDirection(m), Vector3f(0, 0, 0)) << "a degenerate camera matrix";
}

TEST(DeferredProbeStencil, ThePrepassVariantTestsAndClearsTheMark)
{
    uint8_t reference = 0;
    const GfxStencilState single = DeferredProbeStencilState(false, reference);
    EXPECT_EQ(reference, 0x80);
    EXPECT_EQ(single.readMask, 0x80);
    EXPECT_EQ(single.writeMask, 0xFF);
    EXPECT_EQ(single.func, 3);
    EXPECT_EQ(single.passOp, 0);
    // This call overwrites reference. 0x90 is 0x80 plus the mark bit 0x10, so both bits are
    // compared, while the write mask of 0x10 keeps the stencil operations off the other bits.
    const GfxStencilState twoPass = DeferredProbeStencilState(true, reference);
    EXPECT_EQ(reference, 0x90);
    EXPECT_EQ(twoPass.readMask, 0x90);
    EXPECT_EQ(twoPass.writeMask, 0x10);
    EXPECT_EQ(twoPass.passOp, 1);
    EXPECT_EQ(twoPass.zFailOp, 1);
    EXPECT_EQ(twoPass.backFailOp, 1);
}

TEST(DeferredReflectionsComposite, AOnePassShaderSkipsTheComposite)
{
    EXPECT_FALSE(DeferredReflectionsComposite(true, 1));
    EXPECT_TRUE(DeferredReflectionsComposite(true, 2));
    EXPECT_FALSE(DeferredReflectionsComposite(false, 2));
}
} // namespace

namespace
{
// Logs the pass's calls in one list, so that their order across different methods can be compared.
// DrawProbe also keeps the whole draw, because the text holds only the probe index.
class RecordingReflections final : public DeferredReflectionsHost
{
public:
    void FireCameraEvent(int32_t event) override { calls.push_back("event " + std::to_string(event)); }
    bool HasDefaultReflection() override { return hasDefault; }
    void SetBlend(const DeferredBlendFactors& blend) override
    {
        calls.push_back("blend " + std::to_string(int(blend.src)) + "," + std::to_string(int(blend.dst)));
    }
    void BindDefaultLighting(bool hasDefaultReflection) override
    {
        calls.push_back(hasDefaultReflection ? "default lighting" : "black cube lighting");
    }
    void DrawProbe(const DeferredProbeDraw& draw) override
    {
        draws.push_back(draw);
        calls.push_back("probe " + std::to_string(draw.probe));
    }
    bool hasDefault = true;
    std::vector<std::string> calls;
    std::vector<DeferredProbeDraw> draws;
};

DeferredProbeInfo ProbeAt(float z, float size, int16_t importance = 1)
{
    DeferredProbeInfo probe = Probe(importance, size);
    probe.position = Vector3f(0, 0, z);
    probe.blendDistance = 0.0f;
    return probe;
}

TEST(DeferredReflectionPass, TheDefaultReflectionThenTheProbesInOrder)
{
    // A small box inside the depth range, one around the camera, and one that holds the whole range.
    const DeferredProbeInfo probes[] = {ProbeAt(50, 4), ProbeAt(0, 6), ProbeAt(50, 400, 0)};
    DeferredReflectionsCamera camera;
    camera.farPlane = 100.0f;
    RecordingReflections host;
    // With no blend distance the radii are half the box diagonals, about 3.5, 5.2 and 346. Probe 2
    // goes first for its importance of 0, then probe 1 before probe 0 because size 6 beats 4.
    RenderDeferredReflectionProbes(probes, 3, camera, host);
    // Probe -1 is the default reflection. It has a blend of its own, and the second blend is set
    // once for the whole run of probes.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"event 21", "blend 1,0", "default lighting", "probe -1", "blend 5,10",
                                        "probe 2", "probe 1", "probe 0", "event 22"}));
    ASSERT_EQ(host.draws.size(), 4u);
    EXPECT_TRUE(host.draws[0].test.asQuad) << "the default reflection covers the screen";
    EXPECT_EQ(host.draws[0].stencilRef, 0x80);
    EXPECT_TRUE(host.draws[1].test.asQuad) << "a box holding the whole depth range";
    EXPECT_EQ(host.draws[1].lightAsQuad, 1.0f);
    EXPECT_TRUE(host.draws[2].fromInside) << "a box around the camera: front faces culled, depth greater";
    EXPECT_FALSE(host.draws[2].test.twoPass);
    EXPECT_TRUE(host.draws[3].test.twoPass) << "a box inside the range takes the pre-pass";
    EXPECT_EQ(host.draws[3].stencilRef, 0x90);
    EXPECT_EQ(host.draws[3].prepass.stencilRef, 0x80);
    EXPECT_EQ(host.draws[3].lightAsQuad, 0.0f);
    EXPECT_EQ(host.draws[3].values.probe1Position.w, 0.001f);
}

TEST(DeferredReflectionPass, WithoutADefaultReflectionTheProbesStillDraw)
{
    const DeferredProbeInfo probes[] = {ProbeAt(50, 4)};
    RecordingReflections host;
    host.hasDefault = false;
    RenderDeferredReflectionProbes(probes, 1, DeferredReflectionsCamera(), host);
    // The default draw drops out, yet its blend and lighting are still set before the probes get
    // theirs.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"event 21", "blend 1,0", "black cube lighting",
                                                    "blend 5,10", "probe 0", "event 22"}));
    RecordingReflections none;
    // A null list overrides the count of 5, which must not be used to read probes.
    RenderDeferredReflectionProbes(nullptr, 5, DeferredReflectionsCamera(), none);
    EXPECT_EQ(none.draws.size(), 1u) << "no list: the default reflection alone";
}
} // namespace
