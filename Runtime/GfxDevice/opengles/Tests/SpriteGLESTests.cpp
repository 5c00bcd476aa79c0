// Sprite nodes drawn on the OpenGL ES device (surfaceless EGL, the software rasteriser) with the
// sample sprite shader of Tools/Shaders: a run of sprites batched into one dynamic draw gives the same
// pixels as the same sprites drawn one node at a time, and the mask interactions test the stencil the
// frame was cleared to. ctest runs the file at each driver level (ES 3.2, 3.0, 2.0).
//
// Set-up: a 32 x 32 back buffer, an orthographic projection over 8 x 8 units (4 pixels a unit), a
// point-sampled 2 x 2 texture (red, green / blue, white) and sprites of one unit square whose corners
// lie on pixel edges, so no pixel centre falls on an edge.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Tests/SpriteGLESTestQuad.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SpriteRenderNodes.h"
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

class SpriteOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kSide, kSide);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(MakeMaterial());
        MakeTexture();
        for (int i = 0; i < 3; ++i)
        {
            GfxStencilState description;
            SpriteMaskStencilDescription(i, description);
            stencils[i] = device->CreateStencilState(description);
        }
        SetSpriteMaskStencilStates(stencils);
        Matrix4x4f projection;
        Matrix4x4SetOrtho(projection, -4.0f, 4.0f, -4.0f, 4.0f, 0.1f, 100.0f);
        device->SetProjectionMatrix(projection);
        Matrix4x4f view;
        Matrix4x4fSetIdentity(view);
        view.Get(2, 3) = -10.0f;
        device->SetViewMatrix(view);
        quad = MakeSpriteTestQuad();
    }
    void TearDown() override
    {
        SetSpriteMaskStencilStates(nullptr);
        if (quad != nullptr)
            ReleaseSpriteTestQuad(quad);
        StopDevice(true);
    }
    bool MakeMaterial()
    {
        material = MakeSampleMaterial("sample-sprite.json", "Vantorel/Sample Sprite");
        return material != nullptr;
    }
    void MakeTexture()
    {
        Texture2D* texture = Make<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1));
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        std::memcpy(texture->GetSharedData()->imageData.data(), texels, sizeof(texels));
        texture->GetSettings().m_FilterMode = kTexFilterPoint;
        texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = kTexWrapClamp;
        texture->UploadTexture(0);
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_MainTex"), texture);
    }

    struct Sprite
    {
        float x, y;
        float color[4];
        bool flipX;
        int32_t mask;
    };
    // Clears (colour and stencil), draws the sprites batched or one by one, reads the frame back.
    std::vector<uint8_t> Draw(const std::vector<Sprite>& sprites, bool batched, int stencil = 0)
    {
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f), 1.0f, stencil);
        std::vector<RenderNode> nodes(sprites.size());
        std::vector<SpriteRenderNodeData> data(sprites.size());
        std::vector<RenderNodeRunItem> run;
        for (size_t i = 0; i < sprites.size(); ++i)
        {
            data[i].mesh = quad;
            std::memcpy(data[i].color, sprites[i].color, sizeof(data[i].color));
            data[i].flipX = sprites[i].flipX ? 1 : 0;
            data[i].maskInteraction = sprites[i].mask;
            Matrix4x4fSetIdentity(nodes[i].worldMatrix);
            nodes[i].worldMatrix.Get(0, 3) = sprites[i].x;
            nodes[i].worldMatrix.Get(1, 3) = sprites[i].y;
            nodes[i].customData = &data[i];
            nodes[i].draw = &SpriteRenderNodeDraw;
            run.push_back(RenderNodeRunItem{int32_t(i), 0});
        }
        ShaderKeywordSet keywords;
        EXPECT_TRUE(MaterialSetPass(*device, *material, 0, keywords, 0));
        GetSpriteBatchStats() = SpriteBatchStats();
        RenderNodeRunOptions options;
        options.dynamicBatching = batched;
        SpriteRenderNodeDrawBatched(*device, nodes.data(), run.data(), run.size(), 0xFFFFFFFFu, options);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    }
    static const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[size_t(y * kSide + x) * 4];
    }
    static int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int most = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            most = std::max(most, std::abs(int(a[i]) - int(b[i])));
        return most;
    }

    Material* material = nullptr;
    DeviceStencilState* stencils[3] = {};
    SharedMeshData* quad = nullptr;
};

TEST_F(SpriteOnGLES, BatchedAndSingleDrawsGiveTheSamePixels)
{
    LogCapture capture;
    // World (0, 0) is pixel 16; a unit is 4 pixels.
    const std::vector<Sprite> sprites = {
        {-3.0f, -3.0f, {1, 1, 1, 1}, false, 0},
        {1.0f, -3.0f, {1, 1, 1, 1}, true, 0}, // mirrored: spans x 0 to 1 units
        {-2.0f, 1.0f, {0.5f, 0.5f, 1, 1}, false, 0},
        {2.0f, 2.0f, {1, 1, 1, 0.5f}, false, 0}, // half transparent over the background
    };
    const std::vector<uint8_t> batched = Draw(sprites, true);
    EXPECT_EQ(GetSpriteBatchStats().batches, 1u);
    EXPECT_EQ(GetSpriteBatchStats().batchedNodes, 4u);
    const std::vector<uint8_t> single = Draw(sprites, false);
    EXPECT_EQ(GetSpriteBatchStats().batches, 0u);
    EXPECT_EQ(GetSpriteBatchStats().singleNodes, 4u);
    EXPECT_LE(MaxDifference(batched, single), 0);

    // The first sprite covers pixels 4 to 7: red lower left, green lower right, blue and white above.
    for (const auto* frame : {&batched, &single})
    {
        const uint8_t* lowerLeft = At(*frame, 4, 4);
        EXPECT_EQ(lowerLeft[0], 255);
        EXPECT_EQ(lowerLeft[1], 0);
        const uint8_t* lowerRight = At(*frame, 7, 4);
        EXPECT_EQ(lowerRight[1], 255);
        EXPECT_EQ(lowerRight[0], 0);
        // The mirrored one: its lower left (red) lies at the right, pixels 6 and 7 of x 4 to 8.
        const uint8_t* mirroredRight = At(*frame, 19, 4);
        EXPECT_EQ(mirroredRight[0], 255) << "red at the right of the mirrored sprite";
        // The tinted white texel (upper right of the third sprite, pixels 10 to 11 of y 20 to 23).
        const uint8_t* tinted = At(*frame, 11, 23);
        EXPECT_NEAR(tinted[0], 127, 2);
        EXPECT_NEAR(tinted[2], 255, 2);
        // Half of white over the background.
        const uint8_t* blended = At(*frame, 27, 27);
        EXPECT_NEAR(blended[0], (255 + 10) / 2, 2);
        EXPECT_NEAR(blended[2], (255 + 30) / 2, 2);
        // Outside every sprite: the background.
        EXPECT_EQ(At(*frame, 16, 16)[2], 30);
    }
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(SpriteOnGLES, MaskInteractionsTestTheStencilWrittenFirst)
{
    LogCapture capture;
    struct Case
    {
        int stencil;
        int32_t mask;
        bool visible;
    };
    // Reference 1: inside the mask passes where 1 <= stencil, outside where 1 > stencil.
    const Case cases[] = {{0, 0, true},  {1, 0, true}, {1, 1, true},
                          {0, 1, false}, {0, 2, true}, {1, 2, false}};
    for (const Case& c : cases)
    {
        for (const bool batched : {true, false})
        {
            SCOPED_TRACE(testing::Message()
                         << "stencil " << c.stencil << " mask " << c.mask << " batched " << batched);
            const std::vector<uint8_t> frame =
                Draw({{-3.0f, -3.0f, {1, 1, 1, 1}, false, c.mask}}, batched, c.stencil);
            const uint8_t* lowerLeft = At(frame, 4, 4);
            EXPECT_EQ(lowerLeft[0], c.visible ? 255 : 10);
            EXPECT_EQ(lowerLeft[2], c.visible ? 0 : 30);
        }
    }
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
} // namespace
