#pragma once
// Textured rectangles in GUI space: what Graphics.DrawTexture and the immediate-mode GUI draw every
// box, button and image with. GUI space has its origin at the top left with y growing downwards; the
// GUI projection maps it onto the target.
//
// The GUI drawing state (projection, its inverse and the target size) is set by the GUI clip stack
// while a repaint runs. While the target size is above zero, rectangles are snapped to whole device
// pixels so that edges stay crisp; outside a repaint the size is (0, 0) and nothing is snapped.
//
// A rectangle is either a plain quad (4 vertices, 6 indices) or, when any texel border is set, a
// nine-slice grid (16 vertices, 54 indices) whose borders keep their size while the middle stretches.
// The geometry goes through the device's dynamic vertex buffer and is drawn with the given material
// or the built-in "Hidden/Internal-GUITexture" one.
//
// Threads: main thread only; the drawing state is process-wide.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Material;
class Texture;

inline constexpr char kGUITextureShaderName[] = "Hidden/Internal-GUITexture";
inline constexpr char kGUIRoundedRectShaderName[] = "Hidden/Internal-GUIRoundedRect";

// Position, colour and the first texture coordinates (the dynamic buffer's channel mask).
inline constexpr uint32_t kGUITextureVertexChannels = 25;
inline constexpr uint32_t kGUITextureMaxVertices = 16;
inline constexpr uint32_t kGUITextureMaxIndices = 54;
// Every pass of the material.
inline constexpr int32_t kGUITextureAllPasses = -1;

struct GUITextureVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(GUITextureVertex) == 24, "the GUI vertex layout");

// ---- The GUI drawing state ----

void SetGUIProjection(const Matrix4x4f& projection, const Matrix4x4f& inverse);
const Matrix4x4f& GetGUIProjection();
const Matrix4x4f& GetGUIInverseProjection();
// (0, 0) switches snapping off.
void SetGUITargetSize(const Vector2f& size);
Vector2f GetGUITargetSize();
// Back to identity matrices and a (0, 0) target (tests and shut-down).
void ResetGUIDrawingState();

// A point snapped to the nearest device pixel (0.48 rather than 0.5, so a coordinate just past a
// half pixel still rounds down): the snapped point in GUI points and the pixel it lands on.
struct SnappedGUIPoint
{
    Vector2f gui;
    Vector2f pixel;
};
SnappedGUIPoint SnapGUIPointToPixels(const Vector2f& point);
// A rectangle whose top-left and bottom-right corners are snapped; each result is the first corner
// and the difference of the two.
struct SnappedGUIRect
{
    Rectf gui;
    Rectf pixel;
};
SnappedGUIRect SnapGUIRectToPixels(const Rectf& rect);

// ---- Geometry ----

// Texel borders of a nine-slice rectangle.
struct GUITextureBorders
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    bool IsZero() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
};

struct GUITextureGeometry
{
    GUITextureVertex vertices[kGUITextureMaxVertices];
    uint16_t indices[kGUITextureMaxIndices];
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};

// The geometry of a snapped rectangle (GUI points). uvRect is (uMin, vMin, uMax, vMax); texelSize is
// the texture's texel size, used to place the inner texture coordinates of the borders. The inner
// lines of a nine-slice grid are snapped to pixels themselves.
void BuildGUITextureGeometry(const Rectf& snappedRect, const Vector4f& uvRect, const Vector2f& texelSize,
                             const GUITextureBorders& borders, ColorRGBA32 color, GUITextureGeometry& out);

// The vertex colour: 8-bit, its red, green and blue taken from sRGB to linear first when asked.
ColorRGBA32 GUITextureVertexColor(const ColorRGBAf& color, bool convertToLinear);
// One channel from sRGB to linear (values above 1 keep a power curve).
float GUIGammaToLinear(float channel);

// The rounded-rectangle shader's properties for a snapped rect. borderWidths is (left, top, right,
// bottom), cornerRadii (top left, top right, bottom right, bottom left); each radius is clamped to
// half the smaller side, each width to its side less the radius of the same index.
struct GUIRoundedRectProperties
{
    Vector4f rect;
    Vector4f cornerRadii;
    Vector4f borderWidths;
};
GUIRoundedRectProperties ComputeGUIRoundedRectProperties(const Rectf& snappedRect,
                                                         const Vector4f& borderWidths,
                                                         const Vector4f& cornerRadii);

// ---- Materials ----

// The built-in materials, made on first use from their shaders found by name (hide flags 61) and
// held by instance ID; null while the shader is missing.
Material* GetGUITextureMaterial();
Material* GetGUIRoundedRectMaterial();
// Forgets the cached materials (the runtime statics' clean-up does this too).
void ClearGUITextureMaterials();

// ---- Drawing ----

struct DrawGUITextureArgs
{
    Rectf screenRect;
    // Normalised texture coordinates (x, y, width, height).
    Rectf sourceRect{0.0f, 0.0f, 1.0f, 1.0f};
    GUITextureBorders borders;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4f borderWidths{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4f cornerRadii{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t pass = kGUITextureAllPasses;
    Texture* texture = nullptr;
    // Null: the built-in GUI texture material.
    Material* material = nullptr;
};

// Draws the rectangle on the current device; answers the passes drawn. A null texture logs
// "DrawGUITexture: texture is null"; a pass at or past the material's pass count logs "Invalid pass
// number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d"; both draw nothing. A dynamic
// buffer without room skips the draw silently. The world and view matrices are identity while
// drawing (the GUI projection is the device's projection).
int DrawGUITexture(const DrawGUITextureArgs& args);
