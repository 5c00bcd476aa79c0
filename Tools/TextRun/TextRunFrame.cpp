/*
 * Turns a laid-out text's mesh buffers into one PNG. DrawTextFrame takes the buffers in index
 * order: Triangles expands the quads of each into a plain vertex list, BufferMaterial finds the
 * native material, and one MaterialFrame gathers the draws. The first buffer that has something to
 * draw also brings the clear colour, and later ones draw over it. The file is written only after
 * the loop ends, so a failing buffer returns before any image is written.
 */
#include "Tools/TextRun/TextRunFrame.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/TextMesh/Assets/MaterialReferences.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tools/FrameRun/MaterialFrame.h"

namespace
{
// The members pack to 32 bytes: position at 0, colour at 12, the two coordinate pairs at 16 and
// 24. FrameLayout repeats these offsets by hand and sizeof(FrameVertex) is passed as the stride,
// so a change here needs the same change there.
struct FrameVertex
{
    float x, y, z;
    std::uint8_t color[4];
    float u0, v0;
    float u1, v1;
};

// The message is itself the printf format, so it may hold at most one %d and no other conversion;
// without one, value is ignored. The constant false lets callers report and return in one
// statement.
bool Fail(const char* message, int value = 0)
{
    std::fprintf(stderr, message, value);
    std::fputc('\n', stderr);
    return false;
}

// A null array counts as length 0, so Triangles rejects absent and short arrays with the same
// comparison.
template <class T>
std::size_t LengthOf(scripting::Array* array)
{
    return array != nullptr ? scripting::ArrayLength(array) : 0;
}

// The buffer's triangles in the frame's pixels: x from the rectangle's left, y down from its top,
// so that the read-back's first row (the frame's bottom) is the rectangle's top row.
std::vector<FrameVertex> Triangles(const TextMesh::TMP_MeshInfo& buffer, const RazezAraruz::Rect& rect)
{
    std::vector<FrameVertex> out;
    const std::size_t vertices = LengthOf<RazezAraruz::Vector3>(buffer.vertices);
    // The position count governs the loop below, so each other array must be at least that long.
    // An empty result makes DrawTextFrame skip the buffer, not fail.
    if (vertices == 0 || LengthOf<RazezAraruz::Vector2>(buffer.texCoords0) < vertices ||
        LengthOf<RazezAraruz::Vector2>(buffer.texCoords1) < vertices ||
        LengthOf<RazezAraruz::Color32>(buffer.vertexColors) < vertices)
        return out;
    const auto* positions = scripting::ArrayData<RazezAraruz::Vector3>(buffer.vertices);
    const auto* uv0 = scripting::ArrayData<RazezAraruz::Vector2>(buffer.texCoords0);
    const auto* uv1 = scripting::ArrayData<RazezAraruz::Vector2>(buffer.texCoords1);
    const auto* colors = scripting::ArrayData<RazezAraruz::Color32>(buffer.vertexColors);
    // With xMin -50 and yMax 20, a corner at (-40, 15) lands on pixel position (10, 5).
    const float left = rect.get_xMin();
    const float top = rect.get_yMax();
    // Quads of four corners (bottom left, top left, top right, bottom right); unused ones are at the
    // origin and left out.
    for (std::size_t q = 0; q + 4 <= vertices; q += 4)
    {
        // One corner with a non-zero x or y keeps the whole quad; z is not looked at.
        bool used = false;
        for (std::size_t k = q; k < q + 4; ++k)
            used = used || positions[k].x != 0.0f || positions[k].y != 0.0f;
        if (!used)
            continue;
        // Two triangles share the diagonal from corner 0 to corner 2. There is no index buffer, so
        // a quad gives six vertices.
        for (std::size_t k : {q, q + 1, q + 2, q + 2, q + 3, q})
        {
            const RazezAraruz::Color32 c = colors[k];
            out.push_back(FrameVertex{positions[k].x - left,
                                      top - positions[k].y,
                                      0.0f,
                                      {c.r, c.g, c.b, c.a},
                                      uv0[k].x,
                                      uv0[k].y,
                                      uv1[k].x,
                                      uv1[k].y});
        }
    }
    return out;
}

// In each entry the second value is the byte offset in FrameVertex and the last is the component
// count.
VertexChannelsInfo FrameLayout()
{
    VertexChannelsInfo channels;
    const std::uint8_t position[4] = {0, 0, 0, 3};
    const std::uint8_t color[4] = {0, 12, 2, 4};
    const std::uint8_t uv0[4] = {0, 16, 0, 2};
    const std::uint8_t uv1[4] = {0, 24, 0, 2};
    std::copy(position, position + 4, channels.channels[0]);
    std::copy(color, color + 4, channels.channels[3]);
    std::copy(uv0, uv0 + 4, channels.channels[4]);
    std::copy(uv1, uv1 + 4, channels.channels[5]);
    return channels;
}

// The native material of buffer k's material reference (the text's own material for buffer 0).
::Material* BufferMaterial(TextMesh::TMP_UIText& text, std::int32_t k)
{
    RazezAraruz::Material* managed = nullptr;
    if (k == 0)
        managed = text.m_SharedMaterial;
    // Buffer 0 also comes here when the text has no shared material. The length test must precede
    // the indexing.
    if (managed == nullptr && text.m_MaterialReferences != nullptr &&
        static_cast<std::size_t>(k) < scripting::ArrayLength(text.m_MaterialReferences))
        managed = scripting::ArrayData<TextMesh::MaterialReference>(text.m_MaterialReferences)[k].material;
    // The managed object can outlast its native material, so m_CachedPtr is read only after this
    // check.
    if (!RazezAraruz::Object::IsAlive(managed))
        return nullptr;
    return static_cast<::Material*>(managed->m_CachedPtr);
}
} // namespace

bool DrawTextFrame(GfxDevice& device, TextMesh::TMP_UIText& text, int width, int height,
                   const std::uint8_t clear[4], const std::string& path)
{
    TextMesh::TMP_TextInfo* info = text.m_TextInfo;
    if (info == nullptr || info->meshInfo == nullptr)
        return Fail("text-run: the text has no mesh buffers to draw");
    const RazezAraruz::Rect rect = text.get_rectTransform()->get_rect();
    // The mesh array may be longer than the materials in use: a count of 2 with 4 entries draws
    // buffers 0 and 1.
    const std::int32_t buffers =
        std::min(info->materialCount, static_cast<std::int32_t>(scripting::ArrayLength(info->meshInfo)));
    MaterialFrame frame;
    if (!frame.Prepare(device, width, height))
        return false;
    // Bytes become fractions of one: 255 gives 1.0 and 51 gives 0.2.
    const float background[4] = {clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f, clear[3] / 255.0f};
    const VertexChannelsInfo layout = FrameLayout();
    bool cleared = false;
    for (std::int32_t k = 0; k < buffers; ++k)
    {
        // Empty buffers are passed over before the material lookup, so one without a material does
        // not fail the frame.
        const std::vector<FrameVertex> triangles = Triangles(info->MeshBuffers()[k], rect);
        if (triangles.empty())
            continue;
        ::Material* material = BufferMaterial(text, k);
        Shader* shader = material != nullptr ? static_cast<Shader*>(material->m_Shader) : nullptr;
        if (shader == nullptr || !shader->IsSupported() || shader->GetCompiledForm() == nullptr)
            return Fail("text-run: mesh buffer %d has no material with a usable shader", k);
        MaterialEnsureBuilt(*material);
        // The background goes with the first buffer actually drawn, which need not be buffer 0;
        // passing it again would wipe the earlier draws.
        if (!frame.DrawTriangles(*material, shader->GetCompiledForm()->activeSubShader, triangles.data(),
                                 static_cast<std::uint32_t>(triangles.size()), sizeof(FrameVertex), layout,
                                 cleared ? nullptr : background))
            return false;
        cleared = true;
    }
    if (!cleared)
    {
        // Nothing to draw: the frame is the clear colour alone.
        std::vector<std::uint8_t> empty(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                        4);
        // Four bytes per pixel, in the same channel order as clear.
        for (std::size_t p = 0; p < empty.size(); p += 4)
            std::copy(clear, clear + 4, empty.begin() + static_cast<std::ptrdiff_t>(p));
        if (!WriteFramePNG(path.c_str(), empty.data(), width, height, static_cast<std::size_t>(width) * 4))
            return Fail("text-run: the frame could not be written");
        return true;
    }
    if (!WriteFramePNG(path.c_str(), frame.Pixels(), width, height, static_cast<std::size_t>(width) * 4))
        return Fail("text-run: the frame could not be written");
    return true;
}
