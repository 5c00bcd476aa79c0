#pragma once
// The meta pass: the albedo and emission of a GI system's objects rendered on the graphics device
// into the system's lightmap UV space. Every object is drawn with the "META" pass (pass type 11) of
// its materials into a temporary render texture whose raster is the objects' lightmap UV layout
// (each object placed by its lightmap scale-offset, read by the pass through the built-in vectors
// durez_LightmapST and durez_DynamicLightmapST), once filled and once in wireframe so thin
// triangles still cover their texels. The result is read back into a CPU image and finished
// (dilation and downsampling, GIImageFinishing.h) into the caller's buffer.
//
// The pass reads two control vectors: durez_MetaVertexControl (1, 0, 0, 0) lays the objects out by
// their baked lightmap UVs, (0, 1, 0, 0) by their realtime ones; durez_MetaFragmentControl (x, y,
// 0, 0) asks for albedo (x) or emission (y). durez_OneOverOutputBoost, durez_MaxOutputValue and
// durez_UseLinearSpace keep their last values after a pass; the two control vectors are zero.
//
// Main thread only: it drives the graphics device and the global shader state.

#include <cstdint>

#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

class Material;
namespace ShaderScript
{
struct SubShader;
}

// One object to draw: a MeshRenderer by instance id, placed by lightmapST (scale x, y; offset z,
// w) in the system's UV space. The second scale-offset is the caller's ((1, 1, 0, 0)); the meta
// pass does not read it.
struct MetaPassObject
{
    int32_t instanceID = 0;
    Vector4f lightmapST{1.0f, 1.0f, 0.0f, 0.0f};
    Vector4f secondST{1.0f, 1.0f, 0.0f, 0.0f};
};

// What a capture wants.
enum MetaPassFlags : uint32_t
{
    kMetaPassAlbedo = 1u << 0,
    kMetaPassRealtimeEmission = 1u << 1,
    kMetaPassBakedEmission = 1u << 2,
    kMetaPassBakedLightmapUVs = 1u << 3, // clear: the realtime lightmap UVs
};

enum class MetaPassMode : int32_t
{
    kAlbedo = 0,
    kEmission = 1,
};

// The pass type of a meta pass ("META" light mode).
inline constexpr int32_t kMetaPassType = 11;
// The built-in vector indices of the two lightmap scale-offsets.
inline constexpr int32_t kBuiltinVectorLightmapST = 65;
inline constexpr int32_t kBuiltinVectorDynamicLightmapST = 66;
// The largest image side a capture takes.
inline constexpr int32_t kMetaPassMaxSize = 8192;

// Renders the objects' albedo into width x height RGBA32 texels (bytes R, G, B, A) and finishes
// them into destination (finish 1: dilationCount rings, downsampleCount halvings, ids from
// texelIdMap when given; otherwise a plain copy). False, destination untouched, without a graphics
// device (or on the null device, with "Error: Global Illumination requires a graphics device to
// render albedo."), for sizes outside 1..kMetaPassMaxSize or no destination, and when the render
// or its read-back fails.
bool RenderAlbedoImage(int32_t width, int32_t height, const dynamic_array<MetaPassObject>& objects,
                       uint8_t* destination, int32_t downsampleCount, int32_t dilationCount, uint32_t flags,
                       int32_t finish, const uint32_t* texelIdMap);
// The same for emission: four half floats a texel, mode 1, no device-kind test.
bool RenderEmissionImage(int32_t width, int32_t height, const dynamic_array<MetaPassObject>& objects,
                         uint16_t* destination, int32_t downsampleCount, int32_t dilationCount,
                         uint32_t flags, int32_t finish, const uint32_t* texelIdMap);

struct ImageReference;
// Draws the objects into a temporary target of the image's size and reads it back into image;
// swizzle 1 turns the read-back texels from bytes A, R, G, B into R, G, B, A. The device's frame,
// sRGB-write, matrices and wireframe states are restored and no render texture is left active.
// The read-back's result (false without a temporary target).
bool RenderMetaPassImage(MetaPassMode mode, const dynamic_array<MetaPassObject>& objects, uint32_t flags,
                         ImageReference& image, int32_t swizzle);
// Draws the objects with their materials' meta passes into the active render target (see the
// header text); a material without a meta pass draws with the default material's, or prints
// "GI: material '…' does not have Meta pass, and could not find default material. …" when that has
// none; a pass that cannot be set up logs "GI: Setting up material '…' failed. …". Renderers that
// do not resolve are skipped.
void DrawMetaPassObjects(uint32_t flags, const dynamic_array<MetaPassObject>& objects, MetaPassMode mode);

// The index of the last pass of type 11 in the active subshader of the material's shader (the
// error shader's when it has none), -1 when none. FindMetaPassInSubShader scans a given subshader.
int32_t GetMetaPassIndex(const Material& material);
int32_t FindMetaPassInSubShader(const ShaderScript::SubShader& subShader);

// Sets both durez_LightmapST and durez_DynamicLightmapST of the device's built-in values.
void SetLightmapSTBuiltins(const Vector4f& scaleOffset);

// The property ids of the five shader values (registered on first use).
int32_t MetaVertexControlID();
int32_t MetaFragmentControlID();
int32_t OneOverOutputBoostID();
int32_t MaxOutputValueID();
int32_t UseLinearSpaceID();
