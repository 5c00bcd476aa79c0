#pragma once
// Lens-flare drawing: each visible flare becomes one quad per element of its asset, laid along the
// line from the flare's place on the screen through the screen centre, built by one vertex job per
// flare in the device's dynamic vertex buffer (4 vertices and 6 indices an element) and drawn with
// pass 0 of the lens-flare material, in runs of consecutive flares that share a texture.
// Without stereo the quads are built in view space (the view matrix is identity while drawing); in
// stereo they face the camera in world space so that each eye's view applies.
//
// Also here, for the flare manager's visibility jobs: the candidate test and the fade step.
//
// Threads: DrawFlares on the device's thread; the vertex jobs read only their own record.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class Material;
class Texture;

// Position, colour and the first texture coordinates (the dynamic geometry's channel mask).
inline constexpr uint32_t kFlareVertexChannels = 25;
inline constexpr uint32_t kFlareVerticesPerElement = 4;
inline constexpr uint32_t kFlareIndicesPerElement = 6;
// The quads of one draw are indexed with 16 bits: the elements drawn in one call stop at this count
// (the flares past it are left out and reported).
inline constexpr uint32_t kFlareMaxElementsDrawn = 65536 / kFlareVerticesPerElement;

// One sprite of a flare. Stored in this order.
struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    // 0 at the flare, 1 at the screen centre.
    float m_Position = 0.0f;
    // In hundredths of the view depth.
    float m_Size = 0.5f;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 0.0f};
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    // Scales the colour by the brightness (with m_UseLightColor only).
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The texture rectangle of one image: u from uMin to uMax, v from vTop down to vBottom (v = 1 at the
// top of the texture).
struct FlareImageRect
{
    float uMin = 0.0f;
    float uMax = 1.0f;
    float vTop = 1.0f;
    float vBottom = 0.0f;
};
// The image `index` of texture layout `layout`, inset by the half-texel sizes tx, ty. Layouts 0 and 1
// are the fixed arrangements of one large, two middle and several small images; n >= 2 is a grid
// of (n - 1) x (n - 1) cells. A negative layout is taken as 0.
FlareImageRect FlareTextureRect(int32_t layout, uint32_t index, float tx, float ty);

struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(FlareVertex) == 24, "the flare vertex layout");

// What one vertex job builds from: one flare seen by one camera view.
struct FlareDrawRecord
{
    Matrix4x4f viewMatrix;
    Matrix4x4f inverseViewMatrix;
    // The camera's value times the entry's strength.
    float brightness = 0.0f;
    ColorRGBAf color{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t textureLayout = 0;
    float fogDensity = 0.0f;
    float nearClip = 0.3f;
    bool directional = false;
    bool useFog = false;
    bool stereo = false;
    bool linear = false;
    // World position, or the direction the light shines along for a directional flare.
    Vector3f position{0.0f, 0.0f, 0.0f};
    float halfTexelX = 0.0f;
    float halfTexelY = 0.0f;
    Texture* texture = nullptr;
    dynamic_array<FlareElement> elements{kMemTempJobAlloc};
};

// A linear brightness to gamma (the flare's colour scale).
float FlareBrightnessToGamma(float brightness);
// The 8-bit colour of an element (channels clamped to 0..1; in linear colour space r, g and b are
// converted from gamma to linear).
ColorRGBA32 FlareElementColor(const FlareElement& element, const ColorRGBAf& flareColor, float gamma,
                              bool linear);
// The view-space point the flare's line starts from: the position through the view matrix, or for a
// directional flare the direction towards the light at the near clip distance (no translation).
Vector3f FlareViewPoint(const FlareDrawRecord& record);
// The quads of the record's first `count` elements (4 vertices and 6 indices each, the indices
// counted from firstVertex).
void BuildFlareGeometry(const FlareDrawRecord& record, uint32_t count, FlareVertex* vertices,
                        uint16_t* indices, uint32_t firstVertex = 0);
// Draws the records with pass 0 of the material, setting "_FlareTexture" for each run of records
// sharing a texture; the device's view and world matrices are restored afterwards. Answers the
// flares drawn. Takes the records (they are freed once the vertex jobs ran).
uint32_t DrawFlares(GfxDevice& device, Material& material, dynamic_array<FlareDrawRecord>&& records);

// A flare is a candidate for being seen when its viewport point is strictly inside the viewport,
// in front of the camera and (not directional) nearer than the far clip distance.
bool FlareIsVisibleCandidate(const Vector3f& viewportPoint, bool directional, float farClip);
// One fade step towards the target: up by `step` (capped at 1), down by half of it (floored at 0).
float FlareFadeStep(float current, float target, float step);
