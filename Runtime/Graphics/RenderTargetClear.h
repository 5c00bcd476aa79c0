#pragma once
// Clearing the active render target, turning triangle strips into triangle lists, and a texture's
// native pointer.
//
// A clear goes to the device when the viewport covers the whole target (or the device can hold a
// clear to the scissor rectangle, which is then set to the viewport for the clear); in single-pass
// stereo, or when the device asks for it, the target is cleared by drawing a full-screen quad with
// the built-in clear shader instead. The clear shader stands above this layer: the code that owns
// it installs a query for it (without one, or without its eight passes, a drawn clear does nothing).
//
// Threads: the thread that records rendering commands.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/DynamicArray.h"

class Shader;
class GfxDevice;
class Texture;

// Clear flags: colour 1, depth 2, stencil 4.
void ClearRenderTarget(GfxDevice& device, uint32_t clearFlags, const ColorRGBAf& colour, float depth,
                       int stencil);
// The drawing fallback: pass (clearFlags & 7) of the clear shader over a unit quad in the colour.
void ClearWithQuad(GfxDevice& device, uint32_t clearFlags, const ColorRGBAf& colour);
using ClearShaderQuery = Shader* (*)();
void SetClearShaderQuery(ClearShaderQuery query);

// Strips: the triangles at positions 0 .. count - 3 whose three indices differ, the odd positions'
// first two swapped so every triangle keeps its winding.
size_t CountStripTriangles16(const uint16_t* indices, size_t count);
size_t CountStripTriangles32(const uint32_t* indices, size_t count);
// Writes the triangles (three indices each) to out, which holds CountStripTriangles * 3; answers the
// indices written.
size_t DestripifyIndices16(const uint16_t* indices, size_t count, uint16_t* out);
size_t DestripifyIndices32(const uint32_t* indices, size_t count, uint32_t* out);
void AppendDestripified16(const uint16_t* indices, size_t count, dynamic_array<uint16_t>& list);
void AppendDestripified32(const uint32_t* indices, size_t count, dynamic_array<uint32_t>& list);

// The current device's native pointer of the texture's ID (null when the device has none for it).
void* GetNativeTexturePointer(const Texture& texture);
