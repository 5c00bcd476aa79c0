// Procedural-geometry render nodes drawn on the OpenGL ES device (surfaceless EGL, the software
// rasteriser) with the sample sprite shader of Tools/Shaders: two quads of 24-byte vertices drawn as
// one batch give the same pixels as the same nodes drawn one at a time. ctest runs the file at each
// driver level.
//
// Set-up: a 32 x 32 back buffer, an orthographic projection over 8 x 8 units (4 pixels a unit), a
// point-sampled 2 x 2 texture (red, green / blue, white) and unit quads whose corners lie on pixel
// edges, so no pixel centre falls on an edge.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/ProceduralGeometryNodes.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
constexpr int kSide = 32;

struct Vertex
{
    float x, y, z;
    uint8_t rgba[4];
    float u, v;
};
static_assert(sizeof(Vertex) == kProceduralVertexStride);

// A unit quad over [0, 1] x [0, 1] as two triangles, every vertex of the given colour.
std::vector<uint8_t> Quad(const uint8_t rgba[4])
{
    const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    std::vector<uint8_t> bytes(6 * sizeof(Vertex));
    for (int k = 0; k < 6; ++k)
    {
        Vertex v{corners[k][0], corners[k][1], 0.0f, {rgba[0], rgba[1], rgba[2], rgba[3]},
                 corners[k][0], corners[k][1]};
        std::memcpy(bytes.data() + k * sizeof(Vertex), &v, sizeof(v));
    }
    return bytes;
}

class ProceduralNodesOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kSide, kSide);
        if (HasFatalFailure())
            return;
        material = MakeSampleMaterial("sample-sprite.json", "Vantorel/Sample Sprite");
        ASSERT_NE(material, nullptr);
        Texture2D* texture = Make<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1));
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        std::memcpy(texture->GetSharedData()->imageData.data(), texels, sizeof(texels));
        texture->GetSettings().m_FilterMode = kTexFilterPoint;
        texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = kTexWrapClamp;
        texture->UploadTexture(0);
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_MainTex"), texture);
        ShaderPropertySheet& globals = GetGlobalShaderProperties();
        globals.SetVector(FastPropertyNameFromString("_RendererColor"), 1.0f, 1.0f, 1.0f, 1.0f);
        globals.SetVector(FastPropertyNameFromString("_Flip"), 1.0f, 1.0f, 0.0f, 0.0f);
        Matrix4x4f projection;
        Matrix4x4SetOrtho(projection, -4.0f, 4.0f, -4.0f, 4.0f, 0.1f, 100.0f);
        device->SetProjectionMatrix(projection);
        Matrix4x4f view;
        Matrix4x4fSetIdentity(view);
        view.Get(2, 3) = -10.0f;
        device->SetViewMatrix(view);
    }
    void TearDown() override
    {
        for (RenderNode& node : nodes)
            if (node.cleanup != nullptr)
                node.cleanup(&node, 0);
        StopDevice(true);
    }

    // Clears, draws the two quads' nodes batched or one by one, reads the frame back.
    std::vector<uint8_t> Draw(bool batched)
    {
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f), 1.0f, 0);
        ShaderKeywordSet keywords;
        EXPECT_TRUE(MaterialSetPass(*device, *material, 0, keywords, 0));
        const RenderNodeRunItem run[2] = {{0, 0}, {1, 0}};
        RenderNodeRunOptions options;
        options.dynamicBatching = batched;
        ProceduralNodeDrawBatched(*device, nodes.data(), run, 2, 0xFFFFFFFFu, options);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    }
    static const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[size_t(y * kSide + x) * 4];
    }

    Material* material = nullptr;
    PagedBuffer pages;
    std::vector<RenderNode> nodes;
};

TEST_F(ProceduralNodesOnGLES, TwoQuadsInOneBatchMatchTheQuadsDrawnAlone)
{
    LogCapture capture;
    const uint8_t white[4] = {255, 255, 255, 255};
    const uint8_t half[4] = {128, 255, 255, 255};
    const std::vector<uint8_t> first = Quad(white);
    const std::vector<uint8_t> second = Quad(half);
    ProceduralNodeData data[2] = {
        {first.data(), uint32_t(first.size()), kProceduralVertexStride, GfxPrimitiveType::Triangles},
        {second.data(), uint32_t(second.size()), kProceduralVertexStride, GfxPrimitiveType::Triangles}};
    // World (0, 0) is pixel 16; a unit is 4 pixels. The second quad is twice as large.
    Matrix4x4f placement[2];
    Matrix4x4fSetIdentity(placement[0]);
    placement[0].Get(0, 3) = -3.0f;
    placement[0].Get(1, 3) = -3.0f;
    Matrix4x4fSetIdentity(placement[1]);
    placement[1].Get(0, 0) = placement[1].Get(1, 1) = placement[1].Get(2, 2) = 2.0f;
    placement[1].Get(0, 3) = 1.0f;
    placement[1].Get(1, 3) = 1.0f;
    nodes.assign(2, RenderNode());
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(PrepareProceduralNode(nodes[size_t(i)], data[i], placement[i], nullptr, pages));

    const std::vector<uint8_t> batched = Draw(true);
    const std::vector<uint8_t> single = Draw(false);
    int most = 0;
    for (size_t i = 0; i < batched.size(); ++i)
        most = std::max(most, std::abs(int(batched[i]) - int(single[i])));
    EXPECT_EQ(most, 0);

    for (const auto* frame : {&batched, &single})
    {
        // The first quad covers pixels 4 to 7: red lower left, green lower right, white upper right.
        EXPECT_EQ(At(*frame, 4, 4)[0], 255);
        EXPECT_EQ(At(*frame, 4, 4)[1], 0);
        EXPECT_EQ(At(*frame, 7, 4)[1], 255);
        EXPECT_EQ(At(*frame, 7, 7)[2], 255);
        // The second covers pixels 20 to 27; its upper right texel is white tinted by the vertex
        // colour (red halved).
        const uint8_t* tinted = At(*frame, 27, 27);
        EXPECT_NEAR(tinted[0], 128, 2);
        EXPECT_EQ(tinted[1], 255);
        EXPECT_NEAR(At(*frame, 20, 20)[0], 128, 2) << "red texel tinted";
        EXPECT_EQ(At(*frame, 20, 20)[1], 0);
        // Outside both quads: the background.
        EXPECT_EQ(At(*frame, 16, 16)[2], 30);
        EXPECT_EQ(At(*frame, 12, 4)[2], 30);
    }
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
} // namespace
