/*
 * Lays a text out in a font loaded from a data folder, turns the generated quads into a triangle
 * list in pixels, draws the list with the font's own material into an off-screen target and writes
 * the pixels to a PNG. The order is fixed: engine, default resource shaders, font engine, font,
 * layout, then the draw, since each stage uses what the one before it brought up. A stage that
 * fails ends the run with false. Nothing here takes the engine down again, so the caller does that
 * after success and failure alike.
 */
#include "Tools/FrameRun/FrameRunText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Modules/TextRendering/FontFaces.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextMeshGenerator.h"
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Tools/FrameRun/FrameRunShaders.h"
#include "Tools/FrameRun/MaterialFrame.h"

namespace
{
// Used twice and the two uses must agree: Triangles shifts the text by it, and the frame's sides
// grow by twice as much.
constexpr int kMargin = 8;
// The same limit as MaterialFrame::Prepare sets on a side; testing it here first gives a message
// about the text.
constexpr int kMaxTextSide = 4096;

// Uploaded as raw bytes, 24 for each vertex: position at offset 0, colour at 12, texture
// coordinates at 16. The channel tables in DrawTextFrameOfDataFolder repeat these offsets, so
// change both together.
struct TextVertex
{
    float x, y, z;
    uint8_t color[4];
    float u, v;
};

// Both spellings are tried in one file before the next file is opened, so a default resource wins
// over a font of the same name in resources.assets. Null when neither file has it.
Font* FindFont(const std::string& dataFolder, const std::string& name)
{
    // Without a dot rfind gives npos and substr keeps the whole name, so the second candidate
    // merely repeats the first.
    const std::string dot = name.substr(0, name.rfind('.'));
    for (const char* file : {"/durez default resources", "/resources.assets"})
    {
        const std::string path = dataFolder + file;
        for (const std::string& candidate : {name, dot})
            if (Object* found = FindDataFolderObject(path, Font::GetClassRuntimeType(), candidate))
                return static_cast<Font*>(found);
    }
    return nullptr;
}

// The generator's drawn quads as triangles in the frame's pixels: x from the bounds' left, y upward
// from the text's top (the read-back's first row), so the PNG shows the text upright.
std::vector<TextVertex> Triangles(const TextMeshGenerator& layout, const dynamic_array<UIVertex>& vertices,
                                  const Rectf& bounds)
{
    // Indices are expanded into plain vertices because MaterialFrame::DrawTriangles draws without
    // an index buffer.
    std::vector<TextVertex> out;
    for (int32_t m = 0; m < layout.GetMaterialCount() && m < kMaxTextMeshMaterials; ++m)
        for (uint16_t index : layout.GetIndices(m))
        {
            // The bound is the generated count, not the array's size, which is allocated for the
            // largest case.
            if (index >= layout.GetVertexCount())
                continue;
            const UIVertex& v = vertices[index];
            out.push_back(TextVertex{v.position.x - bounds.x + float(kMargin),
                                     v.position.y - bounds.y + float(kMargin),
                                     0.0f,
                                     {v.color.r, v.color.g, v.color.b, v.color.a},
                                     v.uv0.x,
                                     v.uv0.y});
        }
    return out;
}

// The message is a printf format with at most one %s; printf ignores the argument when there is
// none. It returns false so that a caller can return the call itself.
bool Fail(const char* message, const std::string& a = std::string())
{
    std::fprintf(stderr, message, a.c_str());
    std::fputc('\n', stderr);
    return false;
}
} // namespace

bool DrawTextFrameOfDataFolder(GfxDevice& device, const std::string& dataFolder, const std::string& text,
                               const std::string& fontName, int size, const std::string& outPath)
{
    if (!StartDataFolderEngine())
        return false;
    if (LoadDefaultResourceShaders(dataFolder).empty())
        return false;
    InitializeFontEngine();
    Font* font = FindFont(dataFolder, fontName);
    if (font == nullptr)
        return Fail("frame-run: the data folder holds no font '%s'", fontName);
    Material* material = font->GetMaterial();
    Shader* fontShader = material != nullptr ? static_cast<Shader*>(material->m_Shader) : nullptr;
    if (fontShader == nullptr || font->GetTexture() == nullptr)
        return Fail("frame-run: the font '%s' has no material with a shader, or no texture", fontName);

    std::vector<uint16_t> units;
    // Reading through unsigned char keeps bytes above 127 from being sign-extended; every byte
    // becomes one 16-bit unit.
    for (unsigned char c : text)
        units.push_back(c);
    TextMeshSettings settings;
    settings.fontSize = size;
    settings.richText = false;
    settings.box = Vector2f(0.0f, FLT_MAX);
    settings.generateOutOfBounds = true;
    // Four vertices for each character and one quad to spare: 13 characters get 56 vertices, and
    // an empty text still gets 4.
    dynamic_array<UIVertex> vertices(4 * (units.size() + 1), kMemDynamicArray);
    TextMeshGenerator layout(units.data(), int32_t(units.size()), *font, settings, vertices);
    layout.Begin();
    layout.Generate(nullptr);
    const Rectf bounds = layout.GetBounds();

    const FontImpl& impl = font->GetImpl();
    std::printf("frame-run: font '%s' (%s): %zu characters packed into a %u x %u texture\n", font->GetName(),
                impl.m_FontNames.empty() ? "" : impl.m_FontNames[0].c_str(),
                size_t(impl.m_GlyphLookup.size()), impl.m_TextureWidth, impl.m_TextureHeight);
    const std::vector<TextVertex> triangles = Triangles(layout, vertices, bounds);
    // Rounded up so that a partly covered last column is kept: bounds 200.3 wide give 201 + 16 =
    // 217 pixels.
    const int width = int(std::ceil(bounds.width)) + 2 * kMargin;
    const int height = int(std::ceil(bounds.height)) + 2 * kMargin;
    if (triangles.empty() || width > kMaxTextSide || height > kMaxTextSide)
        return Fail("frame-run: the text lays out to no glyphs or to more than 4096 pixels");

    Shader& shader = *fontShader;
    if (!shader.IsSupported() || shader.GetCompiledForm() == nullptr)
        return Fail("frame-run: the font's shader '%s' has no usable sub-shader", shader.GetName());
    MaterialEnsureBuilt(*material);
    VertexChannelsInfo channels;
    // Each table is stream, offset, format, component count; slots 0, 3 and 4 take position,
    // colour and texture coordinates.
    const uint8_t position[4] = {0, 0, 0, 3};
    const uint8_t color[4] = {0, 12, 2, 4};
    const uint8_t uv[4] = {0, 16, 0, 2};
    std::copy(position, position + 4, channels.channels[0]);
    std::copy(color, color + 4, channels.channels[3]);
    std::copy(uv, uv + 4, channels.channels[4]);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // A local, so its buffer and textures are released on return, while the engine is still up.
    MaterialFrame frame;
    if (!frame.Prepare(device, width, height) ||
        !frame.DrawTriangles(*material, shader.GetCompiledForm()->activeSubShader, triangles.data(),
                             uint32_t(triangles.size()), uint32_t(sizeof(TextVertex)), channels, black))
        return false;
    if (!WriteFramePNG(outPath.c_str(), frame.Pixels(), width, height, size_t(width) * 4))
        return Fail("frame-run: '%s' could not be written", outPath);
    std::printf("frame-run: wrote '%s' (%d x %d)\n", outPath.c_str(), width, height);
    return true;
}
