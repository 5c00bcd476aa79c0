#pragma once
// The built-in blit materials and the one blit that texture conversion draws with: a full-target
// quad that samples "_MainTex" (scale 1, 1, offset 0, 0) through a material's pass into a render
// texture (one face of a cubemap, or the whole of any other kind).
//
// The materials are made on first use from the built-in shaders found by name through the script
// mapper, with hide flags 61, and cached per kind by instance ID (a destroyed one is made again). The
// cache is emptied, the materials not destroyed, by the runtime statics' clean-up.
//
// Threads: main thread (the thread recording rendering commands).

#include <cstdint>

class Material;
class RenderTexture;
class Texture;

enum class BlitMaterialKind : int32_t
{
    kCopy = 0,                     // "Hidden/BlitCopy"
    kTexArraySlice = 1,            // "Hidden/VR/BlitTexArraySlice"
    kCopyDepth = 2,                // "Hidden/BlitCopyDepth"
    kConvertTexture = 3,           // "Hidden/ConvertTexture" (reads "_faceIndex" of a cube source)
    kToDepth = 4,                  // "Hidden/BlitToDepth"
    kToDepthMSAA = 5,              // "Hidden/BlitToDepth_MSAA"
    kTexArraySliceToDepth = 6,     // "Hidden/VR/BlitTexArraySliceToDepth"
    kTexArraySliceToDepthMSAA = 7, // "Hidden/VR/BlitTexArraySliceToDepth_MSAA"
};
inline constexpr int32_t kBlitMaterialKindCount = 8;

// The shader name of a kind; null outside the table.
const char* GetBlitShaderName(BlitMaterialKind kind);
// The kind's material, made on first use; null (logged once per kind until the cache is emptied)
// when its shader is not found.
Material* GetBlitMaterial(BlitMaterialKind kind);
// Forgets the cached materials.
void ClearBlitMaterials();

// Draws source over the whole target (face of a cube target when face is 0 to 5, else the texture
// itself) with pass `pass` of the material, which gets "_MainTex" = source. The device's matrices are
// saved and restored; the target is left active. False when there is no device, the target cannot
// be made active or the pass cannot be set up.
bool BlitTextureWithMaterial(Texture& source, RenderTexture& target, int face, Material& material, int pass);
// Draws one quad over the whole active target (width x height pixels) with pass `pass` of the
// material, the device's matrices and viewport saved and restored. False without a device or when
// the pass cannot be set up.
bool DrawFullTargetQuad(Material& material, int pass, int width, int height);
