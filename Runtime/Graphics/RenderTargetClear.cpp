/*
 * Clears the current target through the device's own clear or by drawing a quad, and turns strip
 * indices into triangle lists. ClearRenderTarget picks the route: a plain clear, a clear held to
 * the viewport by a borrowed scissor rectangle, or ClearWithQuad, which changes matrices and
 * wireframe mode for its draw. The strip helpers are templates behind 16-bit and 32-bit entry
 * points; the triangles have to be counted before they are written, because Destripify does not
 * check the size of its output.
 */
#include "Runtime/Graphics/RenderTargetClear.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
ClearShaderQuery g_ClearShader = nullptr;
constexpr int kClearShaderPasses = 8;
// The device's eye setting that makes stereo not matter.
constexpr int kStereoEyeIgnored = 3;

// Covering means an exact match: origin at zero and the same size. A viewport larger than the
// target, or offset by one pixel, counts as partial.
bool ViewportCoversTarget(GfxDevice& device)
{
    const RectInt viewport = device.GetViewport();
    return viewport.x == 0 && viewport.y == 0 && viewport.width == device.GetCurrentTargetWidth() &&
           viewport.height == device.GetCurrentTargetHeight();
}

template <typename Index>
bool Degenerate(const Index* s, size_t i)
{
    return s[i] == s[i + 1] || s[i] == s[i + 2] || s[i + 1] == s[i + 2];
}

// Uses the same bounds and degenerate test as Destripify, so three times this count is what that
// writes. Comparing i + 2 with count gives no triangles for counts of 0 to 2, where an unsigned
// count - 2 would wrap. Null indices also give zero.
template <typename Index>
size_t CountStrip(const Index* indices, size_t count)
{
    size_t triangles = 0;
    for (size_t i = 0; indices != nullptr && i + 2 < count; ++i)
        triangles += Degenerate(indices, i) ? 0 : 1;
    return triangles;
}

template <typename Index>
size_t Destripify(const Index* indices, size_t count, Index* out)
{
    size_t written = 0;
    for (size_t i = 0; indices != nullptr && i + 2 < count; ++i)
    {
        if (Degenerate(indices, i))
            continue;
        // Parity comes from the strip position, not from the number of triangles written, so a
        // skipped degenerate does not turn the later ones round. The strip 0, 1, 2, 3 gives 0, 1,
        // 2 and then 2, 1, 3.
        const bool odd = (i & 1) != 0;
        out[written++] = odd ? indices[i + 1] : indices[i];
        out[written++] = odd ? indices[i] : indices[i + 1];
        out[written++] = indices[i + 2];
    }
    return written;
}

template <typename Index>
void AppendDestripified(const Index* indices, size_t count, dynamic_array<Index>& list)
{
    // The old size is where the new triangles start. The indices must not point into list, because
    // growing it may move its storage.
    const size_t start = list.size();
    list.resize_uninitialized(start + CountStrip(indices, count) * 3);
    Destripify(indices, count, list.data() + start);
}
} // namespace

void SetClearShaderQuery(ClearShaderQuery query)
{
    g_ClearShader = query;
}

void ClearRenderTarget(GfxDevice& device, uint32_t clearFlags, const ColorRGBAf& colour, float depth,
                       int stencil)
{
    const bool stereo =
        device.GetStereoActiveEye() != kStereoEyeIgnored && device.GetSinglePassStereoMode() != 0;
    const bool full = ViewportCoversTarget(device);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!((full || caps.hasClearScissored) && !stereo && !caps.usesQuadClears))
    {
        ClearWithQuad(device, clearFlags, colour);
        return;
    }
    if (full)
    {
        device.Clear(clearFlags, colour, depth, stencil);
        return;
    }
    // The caller's scissor state is put back as found: its rectangle when it was enabled, disabled
    // when it was not.
    const bool scissored = device.IsScissorEnabled();
    const RectInt saved = device.GetScissorRect();
    device.SetScissorRect(device.GetViewport());
    device.Clear(clearFlags, colour, depth, stencil);
    if (scissored)
        device.SetScissorRect(saved);
    else
        device.DisableScissor();
}

void ClearWithQuad(GfxDevice& device, uint32_t clearFlags, const ColorRGBAf& colour)
{
    Shader* shader = g_ClearShader != nullptr ? g_ClearShader() : nullptr;
    IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr || form->activeSubShader < 0 ||
        size_t(form->activeSubShader) >= form->subShaders.size())
        return;
    ShaderScript::SubShader& subShader = *form->subShaders[size_t(form->activeSubShader)];
    // Eight passes keep the masked index clearFlags & 7 in range; colour and depth together (1 |
    // 2) draw with pass 3.
    if (subShader.passes.size() != size_t(kClearShaderPasses))
        return;
    // The matrices as set, put back through the setters so the device sees them change.
    GfxDeviceState saved;
    device.SaveBuiltinParamsState(saved);
    const Matrix4x4f savedView = saved.builtins.matrices[kBuiltinMatrixView];
    Matrix4x4f identity, ortho;
    Matrix4x4fSetIdentity(identity);
    // Maps 0 to 1 in x and y onto the whole viewport, so the quad's corners need no target size.
    Matrix4x4SetOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetWorldMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetProjectionMatrix(ortho);
    if (device.GetSinglePassStereoMode() != 0)
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetStereoMatrix(eye, kStereoMatrixTypeProjection, ortho);
            device.SetStereoMatrix(eye, kStereoMatrixTypeView, identity);
        }
    const uint32_t key =
        StateKeyForProperties(form->stateProperties, &form->defaultProperties, &GetGlobalShaderProperties());
    PassApply(device, *subShader.passes[clearFlags & 7u], key, shader, ShaderKeywordSet(),
              form->defaultProperties, nullptr);
    // In wireframe mode the quad would touch its edges and leave the inside uncleared.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.ImmediateBegin(GfxPrimitiveType::Quads, (1u << 0) | (1u << 3));
    device.ImmediateColor(colour.r, colour.g, colour.b, colour.a);
    device.ImmediateVertex(0.0f, 0.0f, -100.0f);
    device.ImmediateVertex(0.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 0.0f, -100.0f);
    device.ImmediateEnd();
    device.SetWireframe(wireframe);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(saved.projectionAsSet);
    device.SetWorldMatrix(saved.world);
}

size_t CountStripTriangles16(const uint16_t* indices, size_t count)
{
    return CountStrip(indices, count);
}

size_t CountStripTriangles32(const uint32_t* indices, size_t count)
{
    return CountStrip(indices, count);
}

size_t DestripifyIndices16(const uint16_t* indices, size_t count, uint16_t* out)
{
    return Destripify(indices, count, out);
}

size_t DestripifyIndices32(const uint32_t* indices, size_t count, uint32_t* out)
{
    return Destripify(indices, count, out);
}

void AppendDestripified16(const uint16_t* indices, size_t count, dynamic_array<uint16_t>& list)
{
    AppendDestripified(indices, count, list);
}

void AppendDestripified32(const uint32_t* indices, size_t count, dynamic_array<uint32_t>& list)
{
    AppendDestripified(indices, count, list);
}

void* GetNativeTexturePointer(const Texture& texture)
{
    return GetGfxDevice().GetNativeTexturePointer(texture.GetTextureID());
}
