#pragma once
// The skybox's two built-in meshes and their draws. A material whose shader has six passes is drawn
// as a cube, one face a pass (face f is vertices 6f .. 6f + 5); any other material is drawn once per
// usable pass on a tessellated unit sphere (an octahedron split three times, then its triangles
// near the horizon split twice more so the horizon of a gradient sky stays smooth).
//
// Ownership: the cube's vertex table is built at start-up; both vertex buffers and the sphere's
// vertex declaration are made on first use on the device's thread and kept until
// ReleaseSkyboxMeshes (graphics shut-down), after which the next draw makes them again.
//
// A pass is not drawn here when it is a grab pass, or needs soft vegetation while the current
// quality level has it off (as immediate drawing treats it). A material draws as a cube only when
// its own shader's runtime form has six passes: a material whose shader is missing draws with the
// error shader on the sphere.
//
// Threads: the device's thread only; the lazily made buffers are not locked.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class Material;
struct ShaderKeywordSet;

// Position, colour and the first texture coordinates.
inline constexpr uint32_t kSkyboxVertexChannels = 0x19u;
inline constexpr uint32_t kSkyboxCubeFaceCount = 6;
inline constexpr uint32_t kSkyboxCubeVertexCount = 36;
// The triangles of the sphere after the three even splits (before the horizon refinement).
inline constexpr size_t kSkyboxSphereEvenTriangles = 8 * 4 * 4 * 4;

struct SkyboxCubeVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(SkyboxCubeVertex) == 24, "the cube's vertex stride");

struct SkyboxSphereVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector3f uv;
};
static_assert(sizeof(SkyboxSphereVertex) == 28, "the sphere's vertex stride");

// The cube's 36 vertices (static table).
const SkyboxCubeVertex* GetSkyboxCubeVertices();

// The sphere's triangle corners, three a triangle: after the three even splits only, or with the
// two horizon passes (thresholds 0.5 and 0.25) as drawn.
void BuildSkyboxSphereCorners(bool refineHorizon, dynamic_array<Vector3f>& corners);
// One horizon pass over a corner list: triangles whose corners all lie within |y| <= threshold
// are split into three, the others copied.
void RefineSkyboxSphereHorizon(const dynamic_array<Vector3f>& in, float threshold,
                               dynamic_array<Vector3f>& out);

// Whether the material is drawn as the six-sided cube.
bool SkyboxDrawsAsCube(const Material& material);
// Sets pass `face` of the material (its variant chosen with `keywords`) and draws cube face `face`;
// false when nothing was drawn (a face outside 0..5, a pass not drawn here, a pass without usable
// vertex input, no buffer).
bool DrawSkyboxFace(GfxDevice& device, Material& material, int face, ShaderKeywordSet& keywords);
// Draws the sphere once for every usable pass ("ALWAYS", "VERTEX" and "FORWARDBASE" passes);
// answers the passes drawn.
uint32_t DrawSkyboxSphere(GfxDevice& device, Material& material, ShaderKeywordSet& keywords);
// The sphere's vertex count as uploaded (0 before the first sphere draw or after a release).
uint32_t GetSkyboxSphereVertexCount();

// Forgets the sphere's declaration and the buffers, deleting the buffers while the device that made
// them is the current one (the next draw makes them again). A draw on another device than the one
// that made them forgets them too and makes its own.
void ReleaseSkyboxMeshes();

// Pushes the far plane of a projection to infinity: element (2,2) = epsilon - 1, (2,3) =
// nearPlane * (epsilon - 2), (3,2) = -1.
void SkyboxMakeInfiniteFar(Matrix4x4f& projection, float nearPlane, float epsilon);
