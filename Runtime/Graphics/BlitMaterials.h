#pragma once
// The built-in blit materials and the blits drawn with them: a full-target quad that samples
// "_MainTex" (scale 1, 1, offset 0, 0) through a material's passes into a render texture (one face
// of a cubemap, one slice of an array or volume, or the whole of any other kind) or into the back
// buffer. Graphics.Blit (GraphicsBlit) and texture conversion draw through them.
//
// The materials are made on first use from the built-in shaders found by name through the script
// mapper, with hide flags 61, and cached per kind by instance ID (a destroyed one is made again). The
// cache is emptied, the materials not destroyed, by the runtime statics' clean-up.
//
// Threads: main thread (the thread recording rendering commands).

#include <cstdint>

#include "Runtime/Math/Vector2.h"

class Material;
struct RectInt;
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
// The kind's material, made on first use; null when its shader is not found, logged as "Unable to
// blit. Shader is not yet initialized!" once per kind until the cache is emptied.
Material* GetBlitMaterial(BlitMaterialKind kind);
// Forgets the cached materials.
void ClearBlitMaterials();

// Every pass of the material's active sub-shader.
inline constexpr int kBlitAllPasses = -1;

// Draws source over the whole target with pass `pass` of the material (kBlitAllPasses: each pass in
// turn), which gets "_MainTex" = source with scale (1, 1) and offset (0, 0). A null target is the
// back buffer. The target is made active at mip 0 with `face` for a cube (else no face) and `slice`
// for an array or volume (else 0), and left active. A source whose texel height is negative is drawn
// upside down. The device's matrices and viewport are saved and restored. False when there is no
// device, the target cannot be made active or no pass could be set up.
bool BlitTextureWithMaterial(Texture& source, RenderTexture* target, int face, int slice, Material& material,
                             int pass);
// Draws one quad over the whole active target (width x height pixels) with pass `pass` of the
// material (kBlitAllPasses: each pass), texture coordinates 0 to 1 (top and bottom swapped when
// flipped), the device's matrices and viewport saved and restored. False without a device or when no
// pass could be set up.
bool DrawFullTargetQuad(Material& material, int pass, int width, int height, bool flipped = false);
// A pass other than kBlitAllPasses outside the material's passes logs "Invalid pass number (%d) for
// Graphics.Blit (Material \"%s\" with %d passes)" and draws nothing (false), in every blit here; a
// material without a name is named "(Unknown material)" in it.

// The immediate quad: the destination (null: the back buffer; `slice` of an array or volume) made
// active and left active; the source, when given and the material has "_MainTex", bound with scale
// (1, 1) and offset (0, 0) for the draw and unbound after it; then every pass of the material draws
// one quad over the whole target at depth 0.1 in colour (1, 1, 1, 1), its texture coordinates
// spanning `texCoords` (x, y, width, height), top and bottom swapped for a source whose texel height
// is negative. Matrices and viewport are saved and restored. False without a device, when the
// destination cannot be made active or no pass could be set up.
bool BlitQuad(Texture* source, const float (&texCoords)[4], RenderTexture* destination, int slice,
              Material& material);
// The same with the built-in material of `kind` (false, logged, when its shader is missing); the
// array-slice kind reads `slice` from "_ArraySliceIndex". The depth kinds write the destination's
// depth through their shaders.
bool BlitQuadBuiltin(BlitMaterialKind kind, Texture* source, const float (&texCoords)[4],
                     RenderTexture* destination, int slice);

// The flag word of GraphicsBlitWithFlags.
inline constexpr uint32_t kBlitFlagSetDestination = 1u << 0; // make the destination active first
inline constexpr uint32_t kBlitFlagBindSource = 1u << 1;     // bind the source as "_MainTex"

// The blit of a recorded command: the material's pass `pass` (kBlitAllPasses: each pass) drawn over
// the whole target, or, without a material, the built-in material of the source's kind (as
// GraphicsBlit picks it) over every pass.
// - kBlitFlagSetDestination: the destination (null: the back buffer) is made active at mip 0 and left
//   active; without it the blit draws into whatever target is active.
// - kBlitFlagBindSource: the source is bound as "_MainTex" with `scale` and `offset` (texture
//   coordinate = uv * scale + offset), drawn upside down when its texel height is negative. Without
//   it the material draws with what it holds.
// - arrayMode: a 2D array destination is drawn slice by slice (as many as an array source has too),
//   each slice made active and named to the material by "_ArraySliceIndex"; any other destination
//   once. A 2D array source drawn with the built-in material is always copied so.
// - No material and no source: the current target copied into the destination, as GraphicsBlit.
// False when nothing could be drawn (no device, a missing material, a source that is the
// destination, the target not made active, an invalid pass).
bool GraphicsBlitWithFlags(Texture* source, RenderTexture* destination, uint32_t flags, bool arrayMode,
                           Material* material, int pass, const Vector2f& scale, const Vector2f& offset);

// Graphics.Blit(source, destination): source into destination (null: the back buffer), scale (1, 1),
// offset (0, 0), through the built-in material of the source's kind, the destination left active.
// - No source (null) and a destination: the current target's rectangle of the destination's size is
//   copied into the destination (RenderTexture::GrabScreen).
// - Source and destination the same (both null among them): nothing.
// - A depth texture: kCopyDepth; a 2D array: kTexArraySlice, slice by slice ("_ArraySliceIndex") into
//   the same slices of an array destination (as many as both have), only slice 0 into any other
//   destination; anything else: kCopy.
// False when nothing could be drawn (no device, missing material, target not made active).
bool GraphicsBlit(Texture* source, RenderTexture* destination);
// The source's whole image into the pixel rectangle of the destination (null: the back buffer), with
// the built-in copy material, the destination left active: a camera's own target into its viewport
// of the screen. False when nothing could be drawn (no device, an empty rectangle, the source being
// the destination, a missing material, the target not made active).
bool GraphicsBlitIntoRect(Texture& source, RenderTexture* destination, const RectInt& rect);
// The part `sourceRect` (x, y, width, height as fractions of the source) into the pixel rectangle of
// the destination in the same way: an eye of a texture holding both eyes into its half of the screen.
// A 2D array source gives its slice `sourceSlice` (0 when below 0) through the slice copy. Also false
// for an empty source part.
bool GraphicsBlitPartIntoRect(Texture& source, const float (&sourceRect)[4], RenderTexture* destination,
                              const RectInt& rect, int sourceSlice = -1);
