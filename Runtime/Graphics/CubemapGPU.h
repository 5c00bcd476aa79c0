#pragma once
// GPU routines over cube render textures for the reflection probes: CubeBlend mixes two cube
// textures into a third, level by level; CubeConvolve builds the blurred mip chain of freshly
// rendered faces. Both draw one screen-aligned quad per face and mip level through the device's
// immediate mode (DrawCubeFace), with the faces' corner directions as texture coordinates, no
// vertex buffers.
//
// Shaders are found by name through the script mapper the first time they are needed and wrapped
// in materials (hide flags 61) that live for the program: "Hidden/CubeBlend" ("_TexA", "_TexB",
// "_value", "_Level"), "Hidden/CubeCopy" ("_MainTex", "_Level") and "Hidden/CubeBlur" ("_MainTex",
// "_Level", "_Texel", "_Scale", "_Radius"). A material whose shader is missing makes its routine do
// nothing.
//
// Threads: main thread (the thread recording rendering commands).

#include <cstdint>

class GfxDevice;
class Material;
class RenderTexture;
class Texture;

// The last level argument that stands for "every level".
inline constexpr int32_t kCubeConvolveAllLevels = 0x7FFFFFFF;
inline constexpr int32_t kCubeAllFaces = 63;

// The cube directions at the quad corners (0, 0), (1, 0), (1, 1), (0, 1) of each face.
extern const float kCubeFaceCorners[6][4][3];

// Blends A and B (blend clamped to 0..1, the weight of B) into every face of the destination, level
// 0 and, when the destination has mip maps it does not generate itself, each smaller level.
void CubeBlend(Texture* a, Texture* b, float blend, RenderTexture* destination);
// Blurs the levels first..last (kCubeConvolveAllLevels: down to 1 x 1) of the masked faces of first
// into its mip chain, ping-ponging with second (the same layout); see the source for the steps.
// Nothing when either texture is missing or a shader is not there.
void CubeConvolve(RenderTexture* first, RenderTexture* second, bool skipCopy, int32_t faceMask,
                  int32_t firstLevel, int32_t lastLevel, bool finalCopy);
// Makes face and mip of the destination the render target, clears it first on devices that keep a
// target's previous contents otherwise, sets pass 0 of the material and draws the face's quad at
// the depth.
void DrawCubeFace(float depth, GfxDevice& device, Material& material, RenderTexture* destination,
                  int32_t mipLevel, int32_t face);

// Forgets the cached materials (they are not destroyed).
void ClearCubemapGPUMaterials();
// Destroys the cached materials and forgets them (at shutdown, and for tests).
void DestroyCubemapGPUMaterials();
// The draws made since the program started (for tests): quads drawn by DrawCubeFace.
int32_t GetCubeFaceDrawCount();
