#pragma once
// The deferred reflection pass's rules: the order the probes are blended in, the box values each
// probe's draw reads, how its box volume is drawn (a screen quad, front faces from inside, or with the
// stencil pre-pass), and when the reflections are composited into the light buffer.
//
// Probe boxes come from scene data: their sizes are used as absolute values, so a negative size
// describes the same box as its positive one.
//
// Threads: plain functions.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RenderLoops/DeferredLights.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// What the pass reads of one reflection probe.
struct DeferredProbeInfo
{
    // False for a probe that no longer exists: it sorts with importance 1 and no extents.
    bool exists = true;
    int16_t importance = 1;
    Vector3f boxSize{10.0f, 10.0f, 10.0f};
    Vector3f boxOffset{0.0f, 0.0f, 0.0f};
    float blendDistance = 1.0f;
    bool boxProjection = false;
    Vector3f position{0.0f, 0.0f, 0.0f};
};
// Half the absolute box size per axis.
Vector3f DeferredProbeExtents(const DeferredProbeInfo& probe);
// "Goes before": lower importance first; at equal importance the larger box first, so that smaller
// boxes blend over it.
bool DeferredProbeLess(const DeferredProbeInfo& a, const DeferredProbeInfo& b);
// Sorts an index array over the probes with that order.
void SortDeferredProbes(const DeferredProbeInfo* probes, uint32_t* order, size_t count);

// The values a probe's draw sets.
struct DeferredProbeValues
{
    Vector4f boxMax{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4f boxMin{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4f probePosition{0.0f, 0.0f, 0.0f, 0.0f};
    // w: the blend distance, at least 0.001.
    Vector4f probe1Position{0.0f, 0.0f, 0.0f, 0.001f};
    // The unit cube scaled to the box grown by the blend distance.
    Matrix4x4f world;
    // |grown extents|: the radius of the volume test.
    float radius = 0.0f;
    Vector3f center{0.0f, 0.0f, 0.0f};
};
DeferredProbeValues ComputeDeferredProbeValues(const DeferredProbeInfo& probe);

// How a volume (a probe box by its bounding sphere) stands against the camera's planes.
struct DeferredVolumeTest
{
    bool reachesNear = false;
    bool reachesFar = false;
    bool asQuad = false;
    bool twoPass = false;
};
DeferredVolumeTest TestDeferredVolume(const Vector3f& center, float radius, const Vector3f& cameraPosition,
                                      const Vector3f& viewDirection, float nearPlane, float farPlane);
// The camera's view direction from its camera-to-world matrix (the zero vector for a degenerate one).
Vector3f DeferredViewDirection(const Matrix4x4f& cameraToWorld);

// The stencil test of a probe draw: deferred pixels only; with the pre-pass, also the pre-pass mark,
// which the draw clears.
GfxStencilState DeferredProbeStencilState(bool twoPass, uint8_t& reference);

// The composite runs only when the reflections shader has its second pass.
bool DeferredReflectionsComposite(bool materialExists, int32_t activeSubShaderPassCount);

// One draw of the reflection pass: the default reflection over the whole screen, or one probe's box.
struct DeferredProbeDraw
{
    // The probe's index in the caller's list; -1 for the default reflection.
    int32_t probe = -1;
    DeferredProbeValues values;
    DeferredVolumeTest test;
    // "_LightAsQuad".
    float lightAsQuad = 1.0f;
    // The box is drawn with front faces culled and the depth test greater (the camera is inside it).
    bool fromInside = false;
    GfxStencilState stencil;
    uint8_t stencilRef = 0x80;
    // With test.twoPass: the pre-pass's states (no layers excluded, reference 0x80).
    DeferredStencilPrepass prepass;
};

// What the reflection pass asks of the camera: its events, the default reflection, the material's
// blend and each draw.
class DeferredReflectionsHost
{
public:
    virtual ~DeferredReflectionsHost() = default;
    virtual void FireCameraEvent(int32_t event) = 0;
    // The scene has a default reflection cube map (else the black cube is bound and its full-screen
    // draw is skipped).
    virtual bool HasDefaultReflection() = 0;
    virtual void SetBlend(const DeferredBlendFactors& blend) = 0;
    // Before the default draw: the default reflection's cube map bound (the black cube when there is
    // none), and the frame's ambient spherical harmonics with "LIGHTPROBE_SH" on for every draw.
    virtual void BindDefaultLighting(bool hasDefaultReflection) = 0;
    virtual void DrawProbe(const DeferredProbeDraw& draw) = 0;
};

struct DeferredReflectionsCamera
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f viewDirection{0.0f, 0.0f, 1.0f};
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
};

// The default reflection (replacing), then every probe blended over it in probe order, between
// camera events 21 and 22.
void RenderDeferredReflectionProbes(const DeferredProbeInfo* probes, size_t count,
                                    const DeferredReflectionsCamera& camera, DeferredReflectionsHost& host);
