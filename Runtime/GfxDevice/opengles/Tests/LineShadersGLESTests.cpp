// The sample line shaders of Tools/Shaders on the OpenGL ES device (surfaceless EGL, the software
// rasteriser): a strip made by the line builder, in 24-byte vertices with "Vantorel/Sample Line" and
// in 52-byte vertices with "Vantorel/Sample Line Lit" lit straight on, covers the same pixels with
// the same colours, reddish at the start and bluish at the end of its gradient. ctest runs the file
// at each driver level.
//
// Set-up: a 32 x 32 back buffer, an orthographic projection over 8 x 8 units (4 pixels a unit).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/ProceduralGeometryNodes.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr int kSide = 32;

class LineShadersOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kSide, kSide);
        if (HasFatalFailure())
            return;
        Matrix4x4f projection;
        Matrix4x4SetOrtho(projection, -4.0f, 4.0f, -4.0f, 4.0f, 0.1f, 100.0f);
        device->SetProjectionMatrix(projection);
        Matrix4x4f view;
        Matrix4x4fSetIdentity(view);
        view.Get(2, 3) = -10.0f;
        device->SetViewMatrix(view);
    }
    void TearDown() override { StopDevice(true); }

    // The strip of a three-point line with rounded corners and caps, red to blue, drawn with the
    // shader into a cleared frame.
    std::vector<uint8_t> DrawLine(const char* file, const char* name, bool lit)
    {
        Material* material = MakeSampleMaterial(file, name);
        EXPECT_NE(material, nullptr);
        if (material == nullptr)
            return {};
        LineParameters* params = CreateLineParameters(kMemDefault);
        params->alignment = LineAlignment::kTransformZ;
        params->numCornerVertices = 2;
        params->numCapVertices = 2;
        params->generateLightingData = lit;
        const GradientColorKey colors[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
        const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
        GradientSetKeys(params->colorGradient, colors, 2, alphas, 2);
        const Vector3f points[3] = {{-3.0f, -2.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {3.0f, -2.0f, 0.0f}};
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        const size_t count = LineGeometryVertexCount(*params, 3, false);
        const uint32_t stride = uint32_t(LineVertexStride(*params));
        std::vector<uint8_t> vertices(count * stride);
        uint8_t* cursor = vertices.data();
        EXPECT_EQ(BuildLineGeometry(cursor, vertices.size(), *params, identity, identity, points, nullptr, 3,
                                    false),
                  count);
        params->Release();

        ProceduralNodeData data{vertices.data(), uint32_t(vertices.size()), stride,
                                GfxPrimitiveType::TriangleStrip};
        RenderNode node;
        PagedBuffer pages;
        EXPECT_TRUE(PrepareProceduralNode(node, data, identity, nullptr, pages));
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f), 1.0f, 0);
        ShaderKeywordSet keywords;
        EXPECT_TRUE(MaterialSetPass(*device, *material, 0, keywords, 0));
        ProceduralNodeDraw(*device, node, 0, 0);
        if (node.cleanup != nullptr)
            node.cleanup(&node, 0);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    }
    static const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[size_t(y * kSide + x) * 4];
    }
    static bool Background(const uint8_t* pixel)
    {
        return pixel[0] == 10 && pixel[1] == 20 && pixel[2] == 30;
    }
};

TEST_F(LineShadersOnGLES, PlainAndLitStripsCoverTheSamePixelsWithTheGradient)
{
    LogCapture capture;
    const std::vector<uint8_t> plain = DrawLine("sample-line.json", "Vantorel/Sample Line", false);
    const std::vector<uint8_t> lit = DrawLine("sample-line-lit.json", "Vantorel/Sample Line Lit", true);
    ASSERT_EQ(plain.size(), size_t(kSide) * kSide * 4);
    ASSERT_EQ(lit.size(), plain.size());
    int covered = 0;
    int most = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const bool a = Background(At(plain, x, y));
            EXPECT_EQ(a, Background(At(lit, x, y))) << x << ", " << y;
            covered += a ? 0 : 1;
            for (int c = 0; c < 3; ++c)
                most = std::max(most, std::abs(int(At(plain, x, y)[c]) - int(At(lit, x, y)[c])));
        }
    EXPECT_LE(most, 2) << "lit straight on, the lit line has the plain line's colours";
    EXPECT_GT(covered, 60);
    EXPECT_LT(covered, 400);
    // World (x, y) is pixel (16 + 4x, 16 + 4y). The start is red, the end blue, the middle between.
    const uint8_t* start = At(plain, 16 - 12, 16 - 8);
    EXPECT_GT(start[0], 200);
    EXPECT_LT(start[2], 60);
    const uint8_t* end = At(plain, 16 + 12 - 1, 16 - 8);
    EXPECT_LT(end[0], 60);
    EXPECT_GT(end[2], 200);
    EXPECT_FALSE(Background(At(plain, 16, 16 + 7))) << "the corner";
    EXPECT_TRUE(Background(At(plain, 16, 4))) << "below the corner, between the legs";
    EXPECT_TRUE(Background(At(plain, 2, 28)));
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
} // namespace
