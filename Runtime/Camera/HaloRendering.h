#pragma once
// Halo drawing: the glowing discs around lights, each a figure of 21 vertices (a centre and a ring
// of eight points, texture coordinates over the halo falloff texture) in one triangle strip, built
// by geometry jobs of the device's dynamic vertex buffer, 64 halos a job. A halo fades out as the
// camera comes within twice its size and is left out once its sphere reaches behind the camera.
// Without stereo the figures are built in view space (the view matrix is identity while drawing);
// in stereo they face the camera in world space so that each eye's view applies.
//
// Threads: DrawHalos on the device's thread; the vertex jobs read only their own batch record.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class GfxDevice;
class Material;

inline constexpr uint32_t kHaloBatchSize = 64;
inline constexpr uint32_t kHaloVerticesPerHalo = 21;
// Position, colour and the first texture coordinates (the dynamic geometry's channel mask).
inline constexpr uint32_t kHaloVertexChannels = 25;

// One halo as drawn: where it is, in world and view space, its colour, radius and layer bit.
struct HaloInstance
{
    Vector3f worldPosition{0.0f, 0.0f, 0.0f};
    Vector3f viewPosition{0.0f, 0.0f, 0.0f};
    ColorRGBA32 color{0, 0, 0, 255};
    float size = 1.0f;
    uint32_t layerMask = 1;
};

struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(HaloVertex) == 24, "the halo vertex layout");

// What one vertex job builds from.
struct HaloBatch
{
    HaloInstance halos[kHaloBatchSize];
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    uint32_t count = 0;
    bool stereo = false;
    bool linear = false;
};

// What DrawHalos reads of the camera.
struct HaloView
{
    Matrix4x4f viewMatrix;
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    uint32_t cullingMask = 0xFFFFFFFFu;
    bool stereo = false;
};

// The 21 vertices of one halo, from its view position (world position in stereo).
void BuildHaloVertices(const HaloInstance& halo, const Vector3f& cameraPosition, bool stereo, bool linear,
                       HaloVertex out[kHaloVerticesPerHalo]);
// The colour at a view depth: full from 2 x size in front of the camera, down to nothing at size.
ColorRGBA32 HaloFadedColor(ColorRGBA32 color, float viewZ, float size);
// Gamma-encoded r, g, b to linear, repacked to 8 bits (alpha kept).
ColorRGBA32 HaloColorToLinear(ColorRGBA32 color);
// The whole halo sphere in front of the camera and the layer among the camera's.
bool HaloIsVisible(const Vector3f& viewPosition, float size, uint32_t layerMask, uint32_t cullingMask);
// Computes each halo's view position and draws the visible ones with pass 0 of the material; the
// device's view and world matrices are restored afterwards. Answers the halos drawn.
uint32_t DrawHalos(GfxDevice& device, Material& material, HaloInstance* halos, size_t count, const HaloView& view);
