/*
 * Draws the reflections through a host: the default reflection replaces what is there, then each
 * probe's box is blended over it in sorted order. For each probe the box values feed the plane
 * test, and its result picks the quad, inside or two-pass drawing with the matching stencil state.
 * Order matters throughout, since each blend builds on the draws before it. The caller's probe
 * list is only read, and nothing is kept between calls.
 */
#include "Runtime/Camera/RenderLoops/DeferredReflections.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Camera/RenderLoops/DeferredShading.h"
#include "Runtime/Camera/RenderLoops/PassSort.h"

Vector3f DeferredProbeExtents(const DeferredProbeInfo& probe)
{
    // Sizes of -10 and 10 both give 5, so the later maximum and minimum corners cannot swap.
    return Vector3f(std::fabs(probe.boxSize.x) * 0.5f, std::fabs(probe.boxSize.y) * 0.5f,
                    std::fabs(probe.boxSize.z) * 0.5f);
}

bool DeferredProbeLess(const DeferredProbeInfo& a, const DeferredProbeInfo& b)
{
    const int32_t ia = a.exists ? a.importance : 1;
    const int32_t ib = b.exists ? b.importance : 1;
    if (ia != ib)
        return ia < ib;
    const Vector3f ea = a.exists ? DeferredProbeExtents(a) : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f eb = b.exists ? DeferredProbeExtents(b) : Vector3f(0.0f, 0.0f, 0.0f);
    // Size means the squared half diagonal, not the volume: a 20 x 2 x 2 box scores 102 and goes
    // before a 10 x 10 x 10 box, which scores 75. Equal scores return false both ways, as a strict
    // ordering needs.
    return Dot(ea, ea) > Dot(eb, eb);
}

void SortDeferredProbes(const DeferredProbeInfo* probes, uint32_t* order, size_t count)
{
    if (probes == nullptr || order == nullptr || count < 2)
        return;
    // Only the indices move, and the comparison looks each one up, so each entry of order must be
    // a valid index into probes.
    const auto less = [probes](uint32_t a, uint32_t b) { return DeferredProbeLess(probes[a], probes[b]); };
    SortPassEntries(order, order + count, int(count), less);
}

DeferredProbeValues ComputeDeferredProbeValues(const DeferredProbeInfo& probe)
{
    DeferredProbeValues values;
    const Vector3f c = probe.position + probe.boxOffset;
    const Vector3f e = DeferredProbeExtents(probe);
    // The grown box shapes the drawn cube and the radius, while boxMax and boxMin keep the probe's
    // real box. With size 10 and blend distance 1, the box reaches 5 from its centre, the cube is
    // scaled to 12 and the radius is sqrt(108), about 10.39.
    const Vector3f grown = e + Vector3f(probe.blendDistance, probe.blendDistance, probe.blendDistance);
    values.center = c;
    values.boxMax = Vector4f(c.x + e.x, c.y + e.y, c.z + e.z, 1.0f);
    values.boxMin = Vector4f(c.x - e.x, c.y - e.y, c.z - e.z, 1.0f);
    // This is the probe's own position without the box offset; w carries the box projection flag.
    values.probePosition =
        Vector4f(probe.position.x, probe.position.y, probe.position.z, probe.boxProjection ? 1.0f : 0.0f);
    values.probe1Position = Vector4f(0.0f, 0.0f, 0.0f, std::max(probe.blendDistance, 0.001f));
    Matrix4x4SetTranslate(values.world, c);
    Matrix4x4fScale(values.world, grown * 2.0f);
    values.radius = std::sqrt(Dot(grown, grown));
    return values;
}

DeferredVolumeTest TestDeferredVolume(const Vector3f& center, float radius, const Vector3f& cameraPosition,
                                      const Vector3f& viewDirection, float nearPlane, float farPlane)
{
    DeferredVolumeTest test;
    // The view direction must have unit length for this depth to be comparable with the radius. A
    // zero direction gives depth 0, so a sphere then counts as reaching a near plane in front of
    // the camera.
    const float depth = Dot(center - cameraPosition, viewDirection);
    // The factors add a little slack so that a near miss counts as touching. With planes 0.3 and
    // 1000 the limits are 0.3003 and 999: radius 10.39 at depth 20 spans 9.61 to 30.39 and is
    // two-pass, while at depth 5 it reaches the near plane.
    test.reachesFar = depth + radius >= 0.999f * farPlane;
    test.reachesNear = depth - radius <= 1.001f * nearPlane;
    test.asQuad = test.reachesFar && test.reachesNear;
    test.twoPass = !test.reachesFar && !test.reachesNear;
    return test;
}

Vector3f DeferredViewDirection(const Matrix4x4f& cameraToWorld)
{
    const Vector3f axis = -cameraToWorld.GetAxisZ();
    const float length = std::sqrt(Dot(axis, axis));
    // Written as a negated comparison so that a NaN length also returns the zero vector.
    if (!(length > 1e-5f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return axis * (1.0f / length);
}

GfxStencilState DeferredProbeStencilState(bool twoPass, uint8_t& reference)
{
    GfxStencilState stencil;
    stencil.enabled = true;
    // Layer bits are not in the mask, so probes, unlike lights, ignore layer exclusions.
    stencil.readMask = kDeferredStencilObject;
    // Without the pre-pass the operations stay at their default, keep, so the open write mask
    // changes nothing.
    stencil.writeMask = 0xFF;
    stencil.func = stencil.backFunc = kDeferredCompareEqual;
    reference = kDeferredStencilObject;
    if (twoPass)
    {
        stencil.readMask = kDeferredStencilObject | kDeferredStencilPrepass;
        stencil.writeMask = kDeferredStencilPrepass;
        stencil.passOp = stencil.failOp = stencil.zFailOp = kDeferredStencilZero;
        stencil.backPassOp = stencil.backFailOp = stencil.backZFailOp = kDeferredStencilZero;
        reference = kDeferredStencilObject | kDeferredStencilPrepass;
    }
    return stencil;
}

bool DeferredReflectionsComposite(bool materialExists, int32_t activeSubShaderPassCount)
{
    return materialExists && activeSubShaderPassCount > 1;
}

void RenderDeferredReflectionProbes(const DeferredProbeInfo* probes, size_t count,
                                    const DeferredReflectionsCamera& camera, DeferredReflectionsHost& host)
{
    constexpr uint8_t kReflectionsEvent = 21;
    host.FireCameraEvent(kReflectionsEvent);
    DeferredBlendFactors replace;
    replace.src = 1.0f;
    replace.dst = 0.0f;
    host.SetBlend(replace);
    const bool hasDefault = host.HasDefaultReflection();
    // Called even without a default reflection, because the probe draws below rely on the lighting
    // bound here.
    host.BindDefaultLighting(hasDefault);
    if (hasDefault)
    {
        DeferredProbeDraw draw;
        // An infinite box holds every point, so the default reflection has no edge. The probe
        // index stays -1 and the test is set by hand, as there is no volume to measure.
        const float inf = std::numeric_limits<float>::infinity();
        draw.values.boxMax = Vector4f(inf, inf, inf, 1.0f);
        draw.values.boxMin = Vector4f(-inf, -inf, -inf, 1.0f);
        draw.values.probePosition = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        draw.values.probe1Position = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
        draw.test.asQuad = true;
        draw.stencil = DeferredProbeStencilState(false, draw.stencilRef);
        host.DrawProbe(draw);
    }
    // A null probe list leaves this empty whatever the count; both events and the default draw
    // still happen.
    std::vector<uint32_t> order;
    if (probes != nullptr)
        for (size_t i = 0; i < count; ++i)
            order.push_back(uint32_t(i));
    SortDeferredProbes(probes, order.data(), order.size());
    DeferredBlendFactors over;
    over.src = 5.0f;
    over.dst = 10.0f;
    host.SetBlend(over);
    for (uint32_t index : order)
    {
        DeferredProbeDraw draw;
        draw.probe = int32_t(index);
        draw.values = ComputeDeferredProbeValues(probes[index]);
        draw.test = TestDeferredVolume(draw.values.center, draw.values.radius, camera.position,
                                       camera.viewDirection, camera.nearPlane, camera.farPlane);
        draw.lightAsQuad = draw.test.asQuad ? 1.0f : 0.0f;
        // Reaching the near plane alone means inside; reaching both planes has already become a
        // quad.
        draw.fromInside = !draw.test.asQuad && draw.test.reachesNear;
        draw.stencil = DeferredProbeStencilState(draw.test.twoPass, draw.stencilRef);
        if (draw.test.twoPass)
            draw.prepass = DeferredStencilPrepassStates(0, kDeferredStencilObject);
        host.DrawProbe(draw);
    }
    host.FireCameraEvent(kReflectionsEvent + 1);
}
