#pragma once
// RazezAraruz.Graphics and RazezAraruz.GL (CoreModuleGraphics.cpp): the static graphics calls scripts
// make. Texture conversion: one element of a texture drawn into another texture's element in that
// texture's format, refused (false, with the engine's message) where the device or the kinds do not
// allow it. Render targets: refused buffers raise System.ArgumentException with the engine's message
// and leave the target as it was. Blit: the source drawn over the destination (null: the back
// buffer); no source copies the current target into the destination. GL: clearing the current target, the
// pixel matrix and the projection as the device wants it.
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Mesh;
struct Material;

// What Graphics.DrawTexture hands to the engine, in this order: the rectangle in GUI space (origin top
// left), the normalised source rectangle, the texel borders of a nine-slice, the colour, the
// rounded-rect border widths (left, top, right, bottom) and corner radii, the pass (-1 all), the
// texture and the material (null: the built-in GUI texture material).
struct Internal_DrawTextureArguments
{
    Rect screenRect;
    Rect sourceRect;
    std::int32_t leftBorder;
    std::int32_t rightBorder;
    std::int32_t topBorder;
    std::int32_t bottomBorder;
    Color color;
    Vector4 borderWidths;
    Vector4 cornerRadiuses;
    std::int32_t pass;
    Texture* texture;
    Material* mat;
};

struct Graphics : scripting::Object
{
    SCRIPTING_OBJECT(Graphics, scripting::Object)
    // Element 0 of both.
    static bool ConvertTexture(Texture* src, Texture* dst);
    static bool ConvertTexture(Texture* src, std::int32_t srcElement, Texture* dst, std::int32_t dstElement);
    // The most instances one instanced mesh draw takes.
    static std::int32_t get_maxDrawMeshInstanceCount();
    // The texture's buffers at mip 0, all faces, slice 0; null: the back buffer.
    static void SetRenderTarget(RenderTexture* rt);
    static void SetRenderTarget(RenderBuffer colorBuffer, RenderBuffer depthBuffer);
    static void SetRenderTarget(RenderBuffer colorBuffer, RenderBuffer depthBuffer, std::int32_t mipLevel,
                                std::int32_t face, std::int32_t depthSlice);
    // The mesh drawn at once with the pass material.SetPass set last (nothing without one): every
    // sub-mesh for materialIndex -1, else that one. A null or destroyed mesh raises
    // ArgumentNullException for "mesh".
    static void DrawMeshNow(Mesh* mesh, Vector3 position, Quaternion rotation, std::int32_t materialIndex);
    static void DrawMeshNow(Mesh* mesh, Matrix4x4 matrix, std::int32_t materialIndex);
    static void DrawMeshNow(Mesh* mesh, Matrix4x4 matrix);
    // Every slice of a 2D array source into the same slices of an array destination; the
    // destination is active afterwards.
    static void Blit(Texture* source, RenderTexture* dest);
    // The texture over the rectangle (GUI space: the current GUI projection, snapped to pixels during
    // a GUI repaint) in the colour (white by default), with nine-slice borders in texels, through every
    // pass of the material (the built-in GUI texture material by default); a null texture is reported
    // and nothing drawn.
    static void DrawTexture(Rect screenRect, Texture* texture);
    static void DrawTexture(Rect screenRect, Texture* texture, Material* mat);
    static void DrawTexture(Rect screenRect, Texture* texture, std::int32_t leftBorder,
                            std::int32_t rightBorder, std::int32_t topBorder, std::int32_t bottomBorder);
    static void DrawTexture(Rect screenRect, Texture* texture, Rect sourceRect, std::int32_t leftBorder,
                            std::int32_t rightBorder, std::int32_t topBorder, std::int32_t bottomBorder,
                            Color color, Material* mat, std::int32_t pass);
};

struct GL : scripting::Object
{
    SCRIPTING_OBJECT(GL, scripting::Object)
    // Colour (clearColor) and depth and stencil (clearDepth) of the current target; depth 1.
    static void Clear(bool clearDepth, bool clearColor, Color backgroundColor);
    static void Clear(bool clearDepth, bool clearColor, Color backgroundColor, float depth);
    static void LoadPixelMatrix(float left, float right, float bottom, float top);
    static Matrix4x4 GetGPUProjectionMatrix(Matrix4x4 proj, bool renderIntoTexture);
};

// Authoring-time shapes: every member makes its call, which the player answers without drawing.
struct Gizmos : scripting::Object
{
    SCRIPTING_OBJECT(Gizmos, scripting::Object)
    static void DrawWireSphere(Vector3 center, float radius);
    static void DrawSphere(Vector3 center, float radius);
    static void DrawWireCube(Vector3 center, Vector3 size);
    static void DrawCube(Vector3 center, Vector3 size);
    static void DrawMesh(Mesh* mesh, std::int32_t submeshIndex, Vector3 position, Quaternion rotation, Vector3 scale);
    // Submesh -1 (all).
    static void DrawMesh(Mesh* mesh, Vector3 position, Quaternion rotation, Vector3 scale);
    // Submesh -1 at the origin, unrotated, unit scale.
    static void DrawMesh(Mesh* mesh);
    static void DrawWireMesh(Mesh* mesh, std::int32_t submeshIndex, Vector3 position, Quaternion rotation,
                             Vector3 scale);
    static void DrawWireMesh(Mesh* mesh, Vector3 position, Quaternion rotation, Vector3 scale);
    static void set_matrix(Matrix4x4 value);
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Internal_DrawTextureArguments);
