// The device client over the OpenGL ES device: the same frames of clears, scissors, viewports,
// render state, texture uploads, a tinted triangle drawn with a GLSL program and read-backs, run
// straight on the device, through a client without a thread and through the render thread, present
// byte-identical frames.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceRenderTargets.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Math/Color.h"
#include "Tests/BytePattern.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
constexpr int kSize = 64;
constexpr int kFrames = 8;

template <class T>
void Zero(T& value)
{
    std::memset(static_cast<void*>(&value), 0, sizeof(value));
}

void Bind(GfxDevice& device, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    setup.colorLoadAction[0] = kLoadActionLoad;
    setup.depthLoadAction = kLoadActionLoad;
    GfxSetRenderTargets(device, setup);
}

// A program made on the device before any client exists; each frame binds it with a tint of its
// own and draws one triangle.
struct TintProgram
{
    CreateGpuProgramOutput output;
    std::unique_ptr<GlslGpuProgramGLES> program;
    int tintIndex = -1;
    explicit TintProgram(GfxDeviceGLES& device)
    {
        program = std::make_unique<GlslGpuProgramGLES>(device, kTintedTriangleGlsl, output, "Tint");
        const int32_t tint = FastPropertyNameFromString("_Tint");
        for (size_t i = 0; i < output.parameters.values.size(); ++i)
            if (output.parameters.values[i].nameId == tint)
                tintIndex = int(i);
    }
};

// The binding in the devices' bind form: the threadable entry on the device itself, the
// main-thread one on a client.
void BindTint(GfxDevice& device, TintProgram& tint, int frame)
{
    ValuesBuilder values;
    values.Record(tint.tintIndex, 1);
    values.Floats({1.0f, 0.125f * float(frame), 0.5f, 1.0f});
    values.EndSection();
    values.Tail();
    const GpuProgram* programs[1] = {tint.program.get()};
    GfxShaderStageBind bind;
    bind.parameters = &tint.output.parameters;
    bind.values = &values.buffer;
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
        threadable->SetShadersThreadable(programs, &bind, 1);
    else
        device.SetShadersMainThread(programs, &bind, 1);
}

std::vector<uint8_t> Shot(GfxDevice& device, int width, int height)
{
    std::vector<uint8_t> shot(size_t(width) * height * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, width, height, shot.data()));
    return shot;
}

// Per frame: a render texture with depth cleared and scissored, then read back while bound; colour
// and scissored clears of the back buffer that move with the frame, state objects, texture work, a
// grab of the back buffer into a second render texture and, every fourth frame, read-backs of the
// frame so far and of the grab.
void RunFrames(GfxDevice& device, TintProgram& tint, std::vector<std::vector<uint8_t>>& shots)
{
    struct Vertex
    {
        float x, y, r, g, b, a;
    };
    const Vertex triangle[3] = {{-1, -1, 1, 1, 1, 1}, {-1, 1, 1, 1, 1, 1}, {1, -1, 1, 1, 1, 1}};
    GfxBufferDesc desc;
    desc.size = sizeof(triangle);
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* vertices = device.CreateBuffer(desc);
    device.InitializeBuffer(vertices, triangle, 0);
    VertexChannelsInfo layout;
    const uint8_t position[4] = {0, 0, 0, 2};
    const uint8_t color[4] = {0, 8, 0, 4};
    std::memcpy(layout.channels[0], position, 4);
    std::memcpy(layout.channels[3], color, 4);
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    const std::vector<uint8_t> texels = BytePattern(16 * 16 * 4, 7);
    RenderSurfaceBase* target = device.CreateRenderColorSurface(120, 32, 32, 1, 1, 2, 8, 0);
    RenderSurfaceBase* depthTarget = device.CreateRenderDepthSurface(kNoTextureID, 32, 32, 1, 2, 92, 0);
    RenderSurfaceBase* grab = device.CreateRenderColorSurface(121, 16, 16, 1, 1, 2, 8, 0);
    const IntPair levels = device.AllocateTexture2DStorage(102, 16, 16, 8, 1);
    EXPECT_EQ(levels.first, 1);
    for (int frame = 0; frame < kFrames; ++frame)
    {
        const std::vector<uint8_t> level = BytePattern(16 * 16 * 4, uint8_t(40 + frame));
        device.BeginFrame();
        Bind(device, target, depthTarget);
        device.SetViewport(RectInt{0, 0, 32, 32});
        device.Clear(7, ColorRGBAf(0.9f, 0.1f * float(frame), 0.3f, 1.0f), 1.0f, 0);
        device.SetScissorRect(RectInt{frame * 2, 4, 8, 8});
        device.Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        device.DisableScissor();
        if (frame % 4 == 1)
            shots.push_back(Shot(device, 32, 32));
        Bind(device, device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface());
        GfxDepthState depth;
        Zero(depth);
        depth.depthWrite = true;
        depth.depthFunc = 4;
        GfxBlendState blend;
        Zero(blend);
        for (int i = 0; i < 8; ++i)
        {
            blend.srcBlend[i] = blend.srcBlendAlpha[i] = 1;
            blend.writeMask[i] = uint8_t(frame % 3 == 2 ? 0x7 : 0xF);
        }
        GfxRasterState raster;
        Zero(raster);
        raster.cullMode = frame % 3;
        GfxStencilState stencil;
        Zero(stencil);
        device.SetDepthState(device.CreateDepthState(depth));
        device.SetBlendState(device.CreateBlendState(blend));
        device.SetRasterState(device.CreateRasterState(raster));
        device.SetStencilState(device.CreateStencilState(stencil), frame);
        device.SetViewport(RectInt{0, 0, kSize, kSize});
        device.Clear(7, ColorRGBAf(0.1f * float(frame), 0.2f, 0.4f, 1.0f), 1.0f, 0);
        device.SetScissorRect(RectInt{frame * 4, 8, 16 + frame, 24});
        device.Clear(1, ColorRGBAf(1.0f, 0.5f, float(frame) / 8.0f, 1.0f), 1.0f, 0);
        device.DisableScissor();
        BindTint(device, tint, frame);
        VertexStreamSource stream{vertices, sizeof(Vertex)};
        DrawBuffersRange range;
        range.vertexCount = 3;
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration);
        device.DisableScissor();
        device.SetViewport(RectInt{32, 32 - frame, 16, 16});
        device.SetScissorRect(RectInt{40, 2, 8, 60});
        device.Clear(1, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
        device.DisableScissor();
        device.UploadTexture2D(100 + frame % 2, 2, texels.data(), int(texels.size()), 16, 16, 8, 1, 0);
        GfxTextureParam textures[2];
        textures[0].index = 0;
        textures[0].textureID = 100;
        textures[1].index = 1;
        textures[1].textureID = 101;
        device.SetTextures(0, 2, textures);
        GfxTextureSamplerParams sampler;
        sampler.filterMode = frame % 3;
        device.SetTextureParams(100, sampler);
        device.GrabIntoRenderTexture(grab, nullptr, frame * 4, 8, 16, 16);
        // A level written this frame, copied into a corner of the grab.
        device.UploadTexture2DLevelData(102, 16, 16, 8, 0, level.data());
        device.CopyTextureRegion(102, 0, 0, 2, 3, 6, 5, 121, 0, 0, 1, 2);
        if (frame % 4 == 3)
        {
            shots.push_back(Shot(device, kSize, kSize));
            Bind(device, grab, nullptr);
            shots.push_back(Shot(device, 16, 16));
            Bind(device, device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface());
        }
        device.EndFrame();
        device.PresentFrame();
    }
    device.DestroyRenderSurface(target);
    device.DestroyRenderSurface(depthTarget);
    device.DestroyRenderSurface(grab);
    device.DeleteTexture(100);
    device.DeleteTexture(101);
    device.DeleteTexture(102);
    device.DeleteBuffer(vertices);
    device.FinishCommands();
}

struct DeviceDeleter
{
    void operator()(GfxDeviceGLES* d) const { delete d; }
};

struct Frames
{
    std::vector<std::vector<uint8_t>> presented;
    std::vector<std::vector<uint8_t>> shots;
    bool copiesImages = false; // the context copies between textures
};

// 0: straight on the device; 1: a client without a thread; 2: the render thread.
Frames RunInMode(int mode)
{
    Frames out;
    FrameSink sink(kFrames);
    std::unique_ptr<GfxDeviceGLES, DeviceDeleter> device(new GfxDeviceGLES());
    if (!device->Init(DriverLevel(), kSize, kSize))
    {
        ADD_FAILURE() << "no device";
        return out;
    }
    device->SetFrameSink(&sink);
    out.copiesImages = GetGraphicsCaps().copyTextureSupport != 0;
    auto tint = std::make_unique<TintProgram>(*device);
    EXPECT_TRUE(tint->program->IsSupported());
    EXPECT_GE(tint->tintIndex, 0);
    if (mode == 0)
        RunFrames(*device, *tint, out.shots);
    else
    {
        auto client = std::make_unique<GfxDeviceClient>(kMemGfxDevice, mode == 2, size_t(256) << 10);
        EXPECT_TRUE(client->Connect(device.get()));
        RunFrames(*client, *tint, out.shots);
        client->AcquireThreadOwnership();
        client.reset();
        device->AcquireThreadOwnership();
    }
    tint.reset();
    EXPECT_EQ(sink.FrameCount(), uint64_t(kFrames));
    for (size_t back = kFrames; back-- > 0;)
        if (const FrameImage* frame = sink.Recent(back))
            out.presented.emplace_back(frame->pixels.begin(), frame->pixels.end());
    device.reset();
    ClearGlobalTextureMap();
    return out;
}
} // namespace

class ThreadedClientOverGLES : public ::testing::Test
{
protected:
    // The id generator's free list, made once per process, is not this test's.
    static void SetUpTestSuite() { ReleaseTextureID(AllocTextureID()); }
    void SetUp() override
    {
        ownsRegistry = CreatePropertyNameRegistry();
        ownsMaps = !AreBuiltinParamNameMapsBuilt();
        BuildBuiltinParamNameMaps();
    }
    void TearDown() override
    {
        if (ownsMaps)
            DestroyBuiltinParamNameMaps();
        if (ownsRegistry)
            DestroyPropertyNameRegistry();
    }
    bool ownsRegistry = false;
    bool ownsMaps = false;
};

TEST_F(ThreadedClientOverGLES, FramesAreByteIdenticalToTheDevicesOwn)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    const Frames direct = RunInMode(0);
    ASSERT_EQ(direct.presented.size(), size_t(kFrames));
    ASSERT_EQ(direct.shots.size(), 6u);
    // The frames differ from one another (the workload moves), so equality below means something;
    // the render texture holds its own clears and the grab the back buffer's part.
    EXPECT_NE(direct.presented[0], direct.presented[1]);
    EXPECT_NE(direct.shots[0], direct.shots[3]);
    ASSERT_EQ(direct.shots[0].size(), size_t(32 * 32 * 4));
    EXPECT_EQ(direct.shots[0][0], uint8_t(230));                    // 0.9 of the render texture's clear
    EXPECT_EQ(direct.shots[0][(6 * 32 + 3) * 4 + 2], uint8_t(255)); // inside the scissored blue clear
    EXPECT_NE(direct.shots[2], direct.shots[5]);
    // The first frame's triangle (no culling, every channel written) covers the lower-left half
    // in the program's tint; the upper right keeps the clear.
    auto pixel = [&](int x, int y)
    {
        const uint8_t* p = direct.presented[0].data() + (size_t(y) * kSize + size_t(x)) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    ASSERT_EQ(direct.presented[0].size(), size_t(kSize * kSize * 4));
    EXPECT_EQ(pixel(2, 10), (std::vector<int>{255, 0, 128, 255}));
    EXPECT_NE(pixel(60, 50), pixel(2, 10));
    // The grab's corner holds the level uploaded in its frame (row 3, column 2 of the level).
    const std::vector<uint8_t> level3 = BytePattern(16 * 16 * 4, 43);
    if (direct.copiesImages)
    {
        EXPECT_EQ(std::vector<uint8_t>(direct.shots[2].begin() + (2 * 16 + 1) * 4,
                                       direct.shots[2].begin() + (2 * 16 + 7) * 4),
                  std::vector<uint8_t>(level3.begin() + (3 * 16 + 2) * 4, level3.begin() + (3 * 16 + 8) * 4));
    }
    for (int mode : {1, 2})
    {
        const Frames through = RunInMode(mode);
        ASSERT_EQ(through.presented.size(), direct.presented.size()) << mode;
        for (size_t i = 0; i < direct.presented.size(); ++i)
            EXPECT_TRUE(through.presented[i] == direct.presented[i]) << "frame " << i << " in mode " << mode;
        ASSERT_EQ(through.shots.size(), direct.shots.size());
        for (size_t i = 0; i < direct.shots.size(); ++i)
            EXPECT_TRUE(through.shots[i] == direct.shots[i]) << "read-back " << i << " in mode " << mode;
    }
}
