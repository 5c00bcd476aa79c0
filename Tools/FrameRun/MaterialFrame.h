#pragma once
// A material's frame: pass 0 of a material drawn over the whole of a render texture and read back.
// Prepare makes the render texture (ARGB32 with a depth buffer), a readable RGBA32 texture of the
// same size for Texture2D.ReadPixels, and one quad in a device vertex buffer with its vertex
// declaration (positions in pixels under an orthographic projection, texture coordinates 0 to 1 in
// channel 4). Each Draw makes the render texture active, clears it, sets the matrices, sets the
// pass up with MaterialSetPass, draws the quad, reads the target back and makes the back buffer
// active again. frame-run --material draws one; the textured-quad benchmark draws it per frame.
//
// Main thread; the device stays current and outlives the frame.

#include <cstdint>

class GfxDevice;
class Material;
class RenderTexture;
class Texture2D;
struct GfxBuffer;
struct VertexChannelsInfo;
struct VertexDeclaration;

// Positions in pixels from the bottom left of a width x height target: an orthographic projection
// (depth -1 to 1) with identity view and world matrices.
void SetPixelMatrices(GfxDevice& device, int width, int height);

class MaterialFrame
{
public:
    MaterialFrame() = default;
    ~MaterialFrame();
    MaterialFrame(const MaterialFrame&) = delete;
    MaterialFrame& operator=(const MaterialFrame&) = delete;

    // False, with the reason on standard error, when a piece cannot be made (sides 1 to 4096).
    bool Prepare(GfxDevice& device, int width, int height);
    // False, printed, when the pass cannot be set up or the read-back fails.
    bool Draw(Material& material, int subShader);
    // The same with the caller's triangles (count vertices of stride bytes in the layout, positions in
    // pixels) over a target cleared to `clear` (RGBA) instead of the quad; a null `clear` draws over
    // what the target holds (a frame of several materials).
    bool DrawTriangles(Material& material, int subShader, const void* vertices, uint32_t count,
                       uint32_t stride, const VertexChannelsInfo& layout, const float clear[4]);
    // The last read-back: width x height RGBA8 pixels, bottom row first; null before a Draw.
    const uint8_t* Pixels() const;
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

private:
    bool DrawStream(Material& material, int subShader, GfxBuffer* vertices, uint32_t stride, uint32_t count,
                    VertexDeclaration* declaration, const float clear[4]);

    GfxDevice* m_Device = nullptr;
    RenderTexture* m_Target = nullptr;
    Texture2D* m_ReadBack = nullptr;
    GfxBuffer* m_Vertices = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    bool m_Drawn = false;
};
