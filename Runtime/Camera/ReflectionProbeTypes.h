#pragma once
// The records the reflection probes hand to culling and the render loops: one record per enabled
// cube probe (rebuilt by the probe manager every frame) with its world box beside it, and the
// two-probe blend data a render node binds. Plain values; any thread may copy them.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// One enabled cube probe as the culling and blending code sees it.
struct ReflectionProbeRecord
{
    // The handle to sample: the probe's current texture, the built-in black cube when it has none.
    TextureID texture = kNoTextureID;
    // The texture's decode values scaled by the probe's intensity.
    Vector4f hdrDecode{1.0f, 1.0f, 0.0f, 0.0f};
    Vector3f boxOffset;
    float blendDistance = 1.0f;
    // The probe transform's world rotation and position (no scale).
    Matrix4x4f localToWorld{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    int32_t importance = 1;
    int32_t textureInstanceID = 0;
    bool boxProjection = false;
    bool anchored = false;
    int32_t probeInstanceID = 0;
    uint64_t sceneCullingMask = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
};

// A probe's world box: its centre and half extents.
struct ReflectionProbeBounds
{
    Vector3f center;
    Vector3f extents;
};

// One of the two probes a node blends.
struct ReflectionProbeBlendSlot
{
    Vector3f boxCenter;
    Vector3f boxExtents;
    TextureID texture = kNoTextureID;
    Vector4f hdrDecode{1.0f, 1.0f, 0.0f, 0.0f};
    Vector3f position;
    float boxProjection = 0.0f;
};

// Slot 0 weighs blendFactor, slot 1 the rest.
struct ReflectionProbeBlendData
{
    ReflectionProbeBlendSlot slots[2];
    float blendFactor = 0.0f;
};
