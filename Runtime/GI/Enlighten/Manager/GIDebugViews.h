#pragma once
// GI debug views: immediate-mode draws made on top of the current frame for inspecting the realtime
// GI runtime. DrawGITextureDebugView shows one GI system texture near the viewport's origin corner,
// framed, scaled to the screen, decoded by its kind and (for a mesh renderer's texture) overlaid
// with the renderer's lightmap UV layout in wireframe; DrawWireBounds outlines a box.
//
// Three debug materials are made on first use from shaders found by name through the script
// mapper, with hide flags 61, and kept for the process (held by instance id, so a material that
// was destroyed is made again; a shader that is not found leaves its slot empty and the lookup is
// retried on the next call):
//   "Hidden/GIDebug/TextureUV"       "_MainTex", "_StaticUV1", "_Decode_HDR", "_ConvertToLinearSpace"
//   "Unlit/Color"                    "_Color"
//   "Hidden/GIDebug/UV1sAsPositions" "_Color", "_StaticUV1"
// A missing material skips its part of the view, without a message.
//
// Main thread only: it drives the graphics device.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Material;
class MeshRenderer;
class Object;
class Texture;

// The debug colours.
inline constexpr ColorRGBAf kGIDebugOverlayColor{125.0f / 255.0f, 176.0f / 255.0f, 250.0f / 255.0f,
                                                 95.0f / 255.0f};
inline constexpr ColorRGBAf kGIDebugFrameColor{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr ColorRGBAf kGIDebugNativeSizeFrameColor{242.0f / 255.0f, 184.0f / 255.0f, 68.0f / 255.0f,
                                                         1.0f};

// The shader names of the three debug materials.
inline constexpr const char* kGIDebugTextureUVShader = "Hidden/GIDebug/TextureUV";
inline constexpr const char* kGIDebugUnlitColorShader = "Unlit/Color";
inline constexpr const char* kGIDebugUV1sAsPositionsShader = "Hidden/GIDebug/UV1sAsPositions";
inline constexpr uint32_t kGIDebugMaterialHideFlags = 61;

// The three debug materials, and the one of a slot when it has been made (null otherwise; this
// never makes it).
enum class GIDebugMaterial : int32_t
{
    kTextureUV = 0,
    kUnlitColor = 1,
    kUV1sAsPositions = 2,
};
Material* GetGIDebugMaterialIfMade(GIDebugMaterial which);

// The device's viewport and its view, world and projection matrices.
struct DeviceViewState
{
    RectInt viewport;
    Matrix4x4f view;
    Matrix4x4f world;
    Matrix4x4f projection;
};
void SaveDeviceViewState(DeviceViewState& state);
// Sets the viewport, then the projection, view and world matrices back.
void RestoreDeviceViewState(const DeviceViewState& state);

// The view's texture and frame rectangles, in device viewport units, for a w0 x h0 texture on a
// W x H screen at scale (native size when scale <= 0).
struct GIDebugViewLayout
{
    RectInt texture;
    RectInt frame;
};
GIDebugViewLayout ComputeGIDebugViewLayout(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth,
                                           int32_t screenHeight, float scale);

// The shader of the name through the script mapper, and a new material for it with hide flags 61;
// null when the shader is not found.
Material* FindShaderAndCreateMaterial(const char* shaderName);

// Each writes the pass's input channels to pass, or -1 when its material is missing or the pass
// cannot be set up.
// kind: a GITextureType; lightmapST the scale-offset set into the lightmap built-ins; bakedDecode
// the decode vector used for the baked kind (5).
void SetupTextureUVPass(int32_t& pass, Texture* texture, int32_t kind, const Vector4f& lightmapST,
                        const Vector4f& bakedDecode);
void SetupUnlitColorPass(int32_t& pass, const ColorRGBAf& color);
// realtimeLayout 0: the vertices are placed at their first UVs ("_StaticUV1" 1), 1: at their second.
void SetupUV1sAsPositionsPass(int32_t& pass, const ColorRGBAf& color, const Vector4f& lightmapST,
                              int32_t realtimeLayout);

// The renderer's lightmap UV layout (baked or realtime, by the kind) in wireframe, in the overlay
// colour, into the current viewport.
void DrawRendererUVLayout(int32_t kind, MeshRenderer& renderer);

// Draws texture (nothing without one, no device state touched); the second argument is not read;
// object: the renderer the texture belongs to, or null; kind: its GITextureType.
void DrawGITextureDebugView(Texture* texture, Texture* unused, Object* object, int32_t kind, float scale);

// The twelve edges of the box (centre, extents), grown by 1 % of the extents, in the overlay
// colour, in world space.
void DrawWireBounds(const Vector3f& center, const Vector3f& extents);
