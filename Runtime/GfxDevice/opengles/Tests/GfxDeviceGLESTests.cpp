// The OpenGL ES device on the driver: Init and its start-up line at each level, clears and
// scissored clears read back exactly (also through the frame sink's PNG), don't-care loads, the
// refusal of read-back outside the target, a simulated context loss that recovers, and a start-up
// without an EGL driver failing with the EGL error.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/EAGL/GLContextServices.h"
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Color.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
int DriverMajor()
{
    return DriverHeldToES2() ? 2 : 3;
}

constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return r << 24 | g << 16 | b << 8 | a;
}
constexpr uint32_t kBlue = Rgba(26, 51, 102);
constexpr uint32_t kOrange = Rgba(255, 128, 0);
constexpr uint32_t kBlack = Rgba(0, 0, 0);

struct DeviceDeleter
{
    void operator()(GfxDeviceGLES* d) const { delete d; }
};
using DevicePtr = std::unique_ptr<GfxDeviceGLES, DeviceDeleter>;

class GfxDeviceGLESOnDriver : public ::testing::Test
{
protected:
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }

    DevicePtr Make(GLContextLevel level, int width = 64, int height = 64)
    {
        DevicePtr device(new GfxDeviceGLES());
        if (!device->Init(level, width, height))
            return nullptr;
        return device;
    }

    // The pixel at (x, y) from the bottom left of the current target.
    uint32_t Pixel(GfxDeviceGLES& device, int x, int y)
    {
        uint8_t p[4] = {};
        if (!device.ReadbackPixels(x, y, 1, 1, p, 1, 1, 0, 0))
            return 0;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    void ClearBlueWithOrangeSquare(GfxDeviceGLES& device)
    {
        device.BeginFrame();
        device.Clear(kGLClearAll, ColorRGBAf(0.1f, 0.2f, 0.4f, 1.0f), 1.0f, 0);
        device.SetScissorRect(RectInt{16, 16, 32, 32});
        device.Clear(kGLClearColor, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
        device.DisableScissor();
        device.EndFrame();
    }
};
}  // namespace

TEST_F(GfxDeviceGLESOnDriver, InitLogsTheDeviceLineAndReadsTheCaps)
{
    LogCapture capture;
    DevicePtr device = Make(DriverLevel());
    ASSERT_NE(device, nullptr);
    const bool es2 = DriverMajor() == 2;
    // The version is the driver's; the level is the one asked for.
    char expected[160];
    std::snprintf(expected, sizeof(expected),
                  "OPENGL LOG: Creating OpenGL ES %s graphics device ; Context level  <OpenGL ES %s> ; "
                  "Context handle %u",
                  es2 ? "2.0" : DriverIsES32() ? "3.2" : "3.0", es2 ? "2.0" : "3.0", device->Api().ContextId());
    EXPECT_EQ(capture.Count(expected), 1u) << expected;
    EXPECT_EQ(capture.Count("Renderer: "), 1u);
    EXPECT_EQ(capture.Count("GLES:     "), 1u);
    EXPECT_EQ(device->GetRenderer(), es2 ? GfxDeviceRenderer::OpenGLES20 : GfxDeviceRenderer::OpenGLES3);
    EXPECT_EQ(GetGraphicsCaps().renderer, device->GetRenderer());
    EXPECT_EQ(device->Api().Caps().maxTexUnits, 32);
    EXPECT_EQ(device->Api().Caps().maxVertexAttribs, 15);
    // The context id is the layer's serial of the master context.
    ASSERT_NE(GetMasterGLContext(), nullptr);
    EXPECT_EQ(device->Api().ContextId(), GetMasterGLContext()->Serial());
    EXPECT_EQ(capture.Count("GL error"), 0u);
    EXPECT_EQ(device->GetBackBufferColorSurface()->width, 64);

    // The shared record carries what the rest of the engine reads, and the context passes the
    // player's requirement check.
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.rendererString, device->Api().Caps().rendererString);
    EXPECT_FALSE(caps.rendererString.empty());
    EXPECT_EQ(caps.gles.level, int(DriverLevel()));
    EXPECT_EQ(caps.gles.majorVersion, device->Api().Caps().majorVersion);
    EXPECT_EQ(caps.maxTexUnits, 32);
    EXPECT_TRUE(caps.isGLES);
    EXPECT_EQ(caps.isGLES2, es2);
    EXPECT_GE(caps.maxRenderTargets, es2 ? 1 : 4);
    EXPECT_EQ(GraphicsCapsCheckRequirements(caps, false), "");
    if (!es2)
    {
        EXPECT_EQ(GraphicsCapsCheckRequirements(caps, true), "");
    }
}

TEST_F(GfxDeviceGLESOnDriver, HigherLevelsOnlyWhereTheDriverHasThem)
{
    // Asking for ES 3.1 and 3.1 with the extension pack gives them on a 3.2 driver; a 3.0 driver
    // gives what it has, and a 2.0 driver makes no ES 3 context at all.
    for (GLContextLevel asked : {kGLContextLevelES31, kGLContextLevelES31AEP})
    {
        LogCapture capture;
        DevicePtr device = Make(asked);
        if (DriverMajor() == 2)
        {
            EXPECT_EQ(device, nullptr);
            EXPECT_TRUE(capture.Contains("EGL: "));
            EXPECT_EQ(GetMasterGLContext(), nullptr);
            continue;
        }
        ASSERT_NE(device, nullptr);
        if (DriverIsES32())
            EXPECT_EQ(device->Api().Level(), asked);
        else
            EXPECT_EQ(device->Api().Level(), DriverLevel());
        EXPECT_EQ(device->GetApiLevel(), int(device->Api().Level()));
        EXPECT_EQ(device->GetDeviceLevel(), int(device->Api().Level()));
    }
}

TEST_F(GfxDeviceGLESOnDriver, RefusesLevelsThatDoNotExist)
{
    LogCapture capture;
    for (int level : {0, 13, -1})
    {
        GfxDeviceGLES device;
        EXPECT_FALSE(device.Init(GLContextLevel(level), 64, 64));
    }
    EXPECT_EQ(capture.Count("no context level"), 3u);
    EXPECT_EQ(GetMasterGLContext(), nullptr);
}

TEST_F(GfxDeviceGLESOnDriver, ClearedAndScissoredFramesReadBackExactly)
{
    DevicePtr device = Make(DriverLevel());
    ASSERT_NE(device, nullptr);
    ClearBlueWithOrangeSquare(*device);
    EXPECT_EQ(Pixel(*device, 32, 32), kOrange);
    EXPECT_EQ(Pixel(*device, 16, 16), kOrange);
    EXPECT_EQ(Pixel(*device, 47, 47), kOrange);
    EXPECT_EQ(Pixel(*device, 15, 32), kBlue);
    EXPECT_EQ(Pixel(*device, 48, 32), kBlue);
    EXPECT_EQ(Pixel(*device, 2, 61), kBlue);

    std::vector<uint8_t> shot(64 * 64 * 4);
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, 64, 64, shot.data()));
    const uint8_t* centre = shot.data() + (32 * 64 + 32) * 4;
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 128);
    EXPECT_EQ(centre[2], 0);
}

TEST_F(GfxDeviceGLESOnDriver, PresentHandsTheFrameToTheSinkAndItsPng)
{
    TemporaryDirectory dir("gles-device");
    FrameSink sink(2);
    const std::string png = dir.Path() + "/frame-%llu.png";
    sink.SetPngPath(png.c_str());
    DevicePtr device = Make(DriverLevel());
    ASSERT_NE(device, nullptr);
    device->SetFrameSink(&sink);
    ClearBlueWithOrangeSquare(*device);
    device->PresentFrame();
    EXPECT_EQ(device->PresentedFrameCount(), 1u);
    ASSERT_EQ(sink.FrameCount(), 1u);
    const FrameImage* frame = sink.Recent();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->width, 64);
    // Rows top first: (32, 32) from the top is in the square, (4, 2) from the top is not.
    EXPECT_EQ(frame->PixelAt(32, 32), kOrange);
    EXPECT_EQ(frame->PixelAt(4, 2), kBlue);

    FrameImage read;
    ASSERT_TRUE(ReadFramePNG((dir.Path() + "/frame-1.png").c_str(), read));
    EXPECT_EQ(read.width, 64);
    EXPECT_EQ(read.height, 64);
    ASSERT_EQ(read.pixels.size(), frame->pixels.size());
    EXPECT_EQ(std::memcmp(read.pixels.data(), frame->pixels.data(), read.pixels.size()), 0);
}

TEST_F(GfxDeviceGLESOnDriver, DontCareLoadsClearToBlackAtFirstUse)
{
    DevicePtr device = Make(DriverLevel());
    ASSERT_NE(device, nullptr);
    ClearBlueWithOrangeSquare(*device);
    ASSERT_EQ(Pixel(*device, 32, 32), kOrange);

    // A target whose colour contents are don't care on load is cleared to black when first used.
    device->SetRenderTargets(BackBufferTarget(*device, kLoadActionDontCare));
    device->BeforeDrawCall();
    EXPECT_EQ(Pixel(*device, 32, 32), kBlack);

    // Loaded contents stay.
    device->Clear(kGLClearColor, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
    device->SetRenderTargets(BackBufferTarget(*device, kLoadActionLoad));
    device->BeforeDrawCall();
    EXPECT_EQ(Pixel(*device, 5, 5), kOrange);
}

TEST_F(GfxDeviceGLESOnDriver, ReadbackOutsideTheTargetOrTheImageIsRefused)
{
    DevicePtr device = Make(DriverLevel());
    ASSERT_NE(device, nullptr);
    ClearBlueWithOrangeSquare(*device);
    struct Case
    {
        int left, bottom, width, height, destWidth, destHeight, destX, destY;
    };
    const Case cases[] = {
        {60, 0, 8, 8, 8, 8, 0, 0},             // leaves the target on the right
        {0, -1, 4, 4, 4, 4, 0, 0},             // below the target
        {0, 0, 65, 1, 65, 1, 0, 0},            // wider than the target
        {0, 0, 4, 4, 4, 4, 1, 0},              // leaves the image
        {0, 0, 4, 4, 4, 4, 0, -2},             // before the image
        {1, 1, 0x7FFFFFFF, 1, 8, 8, 0, 0},     // a width that would overflow
        {0, 0, 2, 2, 0x7FFFFFFF, 2, 0x7FFFFFFE, 0},  // a destination offset that would overflow
    };
    std::vector<uint8_t> image(16 * 16 * 4, 0x5A);
    for (const Case& c : cases)
    {
        LogCapture capture;
        EXPECT_FALSE(device->ReadbackPixels(c.left, c.bottom, c.width, c.height, image.data(), c.destWidth,
                                            c.destHeight, c.destX, c.destY));
        EXPECT_EQ(capture.Count(kReadbackOutOfBoundsText), 1u) << c.left << "," << c.bottom;
    }
    for (uint8_t byte : image)
        ASSERT_EQ(byte, 0x5A);
}

TEST_F(GfxDeviceGLESOnDriver, ASimulatedLossRecovers)
{
    DevicePtr device = Make(DriverLevel());
    ASSERT_NE(device, nullptr);
    ClearBlueWithOrangeSquare(*device);
    const uint32_t before = device->Api().ContextId();
    EXPECT_TRUE(device->IsDeviceValid());

    SimulateGLContextLoss();
    EXPECT_FALSE(device->IsDeviceValid());
    EXPECT_FALSE(device->IsValidState());
    {
        LogCapture capture;
        ASSERT_TRUE(device->HandleInvalidState());
    }
    EXPECT_TRUE(device->IsDeviceValid());
    EXPECT_NE(device->Api().ContextId(), before);
    EXPECT_EQ(device->Api().ContextId(), GetMasterGLContext()->Serial());

    // The new context has a back buffer of its own that renders and reads back.
    ClearBlueWithOrangeSquare(*device);
    EXPECT_EQ(Pixel(*device, 32, 32), kOrange);
    EXPECT_EQ(Pixel(*device, 2, 2), kBlue);
    EXPECT_EQ(device->GetBackBufferColorSurface()->width, 64);
}

TEST_F(GfxDeviceGLESOnDriver, CreationMakesTheLevelOfTheRenderer)
{
    SetGLESBackBufferSize(32, 16);
    GfxDevice* made = CreateGfxDeviceGLES(DriverMajor() == 2 ? GfxDeviceRenderer::OpenGLES20 : GfxDeviceRenderer::OpenGLES3);
    SetGLESBackBufferSize(0, 0);
    ASSERT_NE(made, nullptr);
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(made);
    // The driver's own 3.2 (whose vertex shaders read storage blocks) runs the OpenGL ES 3 entry at
    // ES 3.1; held to 3.0 or 2.0 the level is the API's.
    const GLContextLevel expected = DriverIsES32() ? kGLContextLevelES31 : DriverLevel();
    EXPECT_EQ(device->Api().Level(), expected);
    EXPECT_EQ(GetGraphicsCaps().gles.level, expected);
    EXPECT_EQ(GetGraphicsCaps().maxVertexProgramBuffers > 0, DriverIsES32());
    EXPECT_EQ(device->GetBackBufferColorSurface()->width, 32);
    EXPECT_EQ(device->GetBackBufferColorSurface()->height, 16);
    DeleteWithLabel(device, kMemGfxDevice);
    EXPECT_EQ(GetMasterGLContext(), nullptr);
}

// What the context says of itself before a device runs on it: its version as the driver is held,
// and storage blocks in vertex shaders only from 3.1 on; an ES 2.0 context has no version query.
TEST_F(GfxDeviceGLESOnDriver, TheCurrentContextReportsItsVersionAndVertexStorageBlocks)
{
    ASSERT_TRUE(CreateMasterGLContext(DriverMajor()));
    const GLESContextReport report = ReportCurrentGLESContext();
    if (DriverHeldToES2())
    {
        EXPECT_EQ(report.majorVersion, 0);
        EXPECT_EQ(report.vertexStorageBlocks, 0);
    }
    else if (DriverIsES32())
    {
        EXPECT_EQ(report.majorVersion, 3);
        EXPECT_EQ(report.minorVersion, 2);
        EXPECT_GT(report.vertexStorageBlocks, 0);
    }
    else
    {
        EXPECT_EQ(report.majorVersion, 3);
        EXPECT_EQ(report.minorVersion, 0);
        EXPECT_EQ(report.vertexStorageBlocks, 0);
    }
    DestroyMasterGLContext();
    // Without a current context nothing is reported.
    EXPECT_EQ(ReportCurrentGLESContext().majorVersion, 0);
}

TEST(GfxDeviceGLESLevels, TheHostRaisesES30ToES31WhereTheContextReadsBuffersInVertexShaders)
{
    struct Case
    {
        GLContextLevel level;
        int major, minor, vertexBlocks;
        GLContextLevel expected;
    };
    const Case cases[] = {
        {kGLContextLevelES30, 3, 2, 16, kGLContextLevelES31},
        {kGLContextLevelES30, 3, 1, 1, kGLContextLevelES31},
        {kGLContextLevelES30, 4, 0, 8, kGLContextLevelES31},
        {kGLContextLevelES30, 3, 1, 0, kGLContextLevelES30},
        {kGLContextLevelES30, 3, 0, 16, kGLContextLevelES30},
        {kGLContextLevelES30, 0, 0, 0, kGLContextLevelES30},
        {kGLContextLevelES20, 3, 2, 16, kGLContextLevelES20},
        {kGLContextLevelES31AEP, 3, 2, 0, kGLContextLevelES31AEP},
        {kGLContextLevelCore45, 4, 5, 16, kGLContextLevelCore45},
    };
    for (const Case& c : cases)
    {
        GLESContextReport report;
        report.majorVersion = c.major;
        report.minorVersion = c.minor;
        report.vertexStorageBlocks = c.vertexBlocks;
        EXPECT_EQ(GLESHostContextLevel(c.level, report), c.expected)
            << int(c.level) << " " << c.major << "." << c.minor << " blocks " << c.vertexBlocks;
    }
}

TEST(GfxDeviceGLESLevels, TheRendererAndTheSelectedAPIGiveTheLevel)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        int selected;
        GLContextLevel level;
    };
    const Case cases[] = {
        {GfxDeviceRenderer::OpenGLES3, 3, kGLContextLevelES30},   {GfxDeviceRenderer::OpenGLES3, 2, kGLContextLevelES20},
        {GfxDeviceRenderer::OpenGLES3, 5, kGLContextLevelES31AEP}, {GfxDeviceRenderer::OpenGLES3, 7, kGLContextLevelES31AEP},
        {GfxDeviceRenderer::OpenGLES3, 9, kGLContextLevelES31AEP}, {GfxDeviceRenderer::OpenGLES3, 1, kGLContextLevelES31AEP},
        {GfxDeviceRenderer::OpenGLES20, 3, kGLContextLevelES20},  {GfxDeviceRenderer::OpenGLCore, 0, kGLContextLevelCore45},
        {GfxDeviceRenderer::Metal, 3, kGLContextLevelNone},       {GfxDeviceRenderer::Null, 3, kGLContextLevelNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GLContextLevelForRenderer(c.renderer, c.selected), c.level)
            << int(c.renderer) << " / " << c.selected;
}

TEST(GfxDeviceGLESWithoutDriver, CreationFailsWithTheEGLErrorLogged)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vendor.json", 1);
            LogCapture capture;
            GfxDevice* device = CreateGfxDeviceGLES(GfxDeviceRenderer::OpenGLES3);
            const bool logged = capture.Contains("EGL: ") &&
                                capture.Contains("the OpenGL ES context could not be created or made current");
            std::_Exit(device == nullptr && logged && GetMasterGLContext() == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(GfxDeviceGLESOnDriver, EachContextHasItsOwnRecordAndBackBuffer)
{
    DevicePtr device = Make(DriverLevel());
    ASSERT_NE(device, nullptr);
    GLContextRegistry& registry = device->ContextRegistry();
    // The first activation (handle 1, the current context) registered the main record; the cache's
    // context id is the layer's serial.
    EXPECT_EQ(registry.Count(), 1u);
    EXPECT_EQ(registry.CurrentHandle(), GLContextRegistry::kCurrentContextHandle);
    EXPECT_EQ(registry.Current(), registry.MainRecord());
    EXPECT_EQ(device->Api().ContextId(), GetMasterGLContext()->Serial());

    // Another context: a record of its own, with a back buffer made in that context.
    EAGLContext* other = EAGLContext::Create(DriverHeldToES2() ? EAGLRenderingAPI::OpenGLES2 : EAGLRenderingAPI::OpenGLES3);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(other));
    ASSERT_TRUE(device->SetActiveContext(other->Serial()));
    EXPECT_EQ(registry.Count(), 2u);
    EXPECT_NE(registry.Current(), registry.MainRecord());
    EXPECT_EQ(device->Api().ContextId(), other->Serial());
    // Its default framebuffer is its own back buffer's, and activation bound it.
    const GLuint otherDefault = registry.GetContextDefaultFramebuffer();
    EXPECT_NE(otherDefault, 0u);
    EXPECT_EQ(otherDefault, registry.Current()->framebuffer->BackBuffer().Framebuffer());
    EXPECT_EQ(device->Api().GetFramebufferBinding(GLFramebufferTarget::Draw), otherDefault);
    ClearBlueWithOrangeSquare(*device);
    EXPECT_EQ(Pixel(*device, 32, 32), kOrange);

    // Activating the current handle again makes nothing new but resets the state cache.
    {
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        ASSERT_TRUE(device->SetActiveContext(other->Serial()));
        EXPECT_GT(recorder.Count(GLEntryPointId::glDisable), 0u);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glGenFramebuffers), 0u);
    }
    EXPECT_EQ(registry.Count(), 2u);

    // Back on the master context, handle 1 returns to the main record and its back buffer.
    ASSERT_TRUE(MakeMainGLContextCurrent());
    ASSERT_TRUE(device->SetActiveContext(GLContextRegistry::kCurrentContextHandle));
    EXPECT_EQ(registry.Current(), registry.MainRecord());
    EXPECT_EQ(registry.Count(), 2u);
    EXPECT_EQ(registry.GetContextDefaultFramebuffer(), registry.MainRecord()->framebuffer->DefaultFramebuffer());
    device->BeginFrame();
    device->Clear(kGLClearColor, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
    EXPECT_EQ(Pixel(*device, 1, 1), kOrange);
    // The other context's objects go with it; the device keeps only the master's.
    delete other;
}

TEST_F(GfxDeviceGLESOnDriver, EachContextHasItsOwnVertexArray)
{
    // Vertex-array objects from ES 3.1 on; ES 3.0 and 2.0 draw with the context's default arrays.
    const GLContextLevel level = DriverIsES32() ? kGLContextLevelES31AEP : DriverLevel();
    DevicePtr device = Make(level);
    ASSERT_NE(device, nullptr);
    GLContextRegistry& registry = device->ContextRegistry();
    const GLEntryPoints& gl = device->Api().GL();
    auto bound = [&gl] {
        GLint name = -1;
        gl.glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &name);
        return GLuint(name);
    };
    if (!device->Api().Caps().hasVertexArrayObject)
    {
        EXPECT_EQ(registry.MainRecord()->vertexArray.name, 0u);
        EXPECT_EQ(registry.GetContextVertexArray(device->Api()).name, 0u);
        return;
    }
    const GLuint mainArray = registry.MainRecord()->vertexArray.name;
    ASSERT_NE(mainArray, 0u);
    EXPECT_EQ(registry.GetContextVertexArray(device->Api()).name, mainArray);
    EXPECT_EQ(bound(), mainArray);

    // Another context gets a vertex array made in that context, bound on activation.
    EAGLContext* other = EAGLContext::Create(EAGLRenderingAPI::OpenGLES3);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(other));
    ASSERT_TRUE(device->SetActiveContext(other->Serial()));
    const GLuint otherArray = registry.Current()->vertexArray.name;
    EXPECT_EQ(registry.Current()->vertexArray.contextId, other->Serial());
    ASSERT_NE(otherArray, 0u);
    EXPECT_EQ(registry.GetContextVertexArray(device->Api()).name, otherArray);
    EXPECT_EQ(bound(), otherArray);
    EXPECT_EQ(gl.glIsVertexArray(otherArray), GL_TRUE);

    // A vertex array GL no longer knows is made again on the next ask.
    gl.glDeleteVertexArrays(1, &otherArray);
    ASSERT_EQ(gl.glIsVertexArray(otherArray), GL_FALSE);
    const GLuint remade = registry.GetContextVertexArray(device->Api()).name;
    EXPECT_NE(remade, 0u);
    EXPECT_EQ(gl.glIsVertexArray(remade), GL_TRUE);
    EXPECT_EQ(registry.Current()->vertexArray.name, remade);

    // Back on the main context its own vertex array is bound again, and draws still work.
    ASSERT_TRUE(MakeMainGLContextCurrent());
    ASSERT_TRUE(device->SetActiveContext(GLContextRegistry::kCurrentContextHandle));
    EXPECT_EQ(registry.MainRecord()->vertexArray.name, mainArray);
    EXPECT_EQ(bound(), mainArray);
    ClearBlueWithOrangeSquare(*device);
    EXPECT_EQ(Pixel(*device, 32, 32), kOrange);
    delete other;

    // After a context loss the new main context has a vertex array of its own.
    SimulateGLContextLoss();
    {
        LogCapture capture;
        ASSERT_TRUE(device->HandleInvalidState());
    }
    const GLuint rebuilt = registry.MainRecord()->vertexArray.name;
    ASSERT_NE(rebuilt, 0u);
    EXPECT_EQ(device->Api().GL().glIsVertexArray(rebuilt), GL_TRUE);
    EXPECT_EQ(bound(), rebuilt);
    ClearBlueWithOrangeSquare(*device);
    EXPECT_EQ(Pixel(*device, 32, 32), kOrange);
}

// The eye buffers of a stereo back buffer: none on an ES context, so nothing reaches GL there; with a
// stereo back buffer (desktop contexts) the right buffer for a non-zero eye, the left one for eye 0.
TEST_F(GfxDeviceGLESOnDriver, StereoDrawBuffersNeedAStereoBackBuffer)
{
    DevicePtr device = Make(DriverLevel());
    ASSERT_NE(device, nullptr);
    GLApi& api = device->Api();
    ASSERT_FALSE(api.Caps().hasStereoscopic);
    {
        GLCallRecorder recorder(api.Entry().gl, GLCallRecorder::Mode::PassThrough);
        device->SetStereoDrawBuffer(1);
        device->SetStereoTarget(0);
        EXPECT_EQ(recorder.Count(), 0u);
    }
    GraphicsCapsGLES& caps = api.Caps();
    const GraphicsCapsGLES saved = caps;
    caps.hasStereoscopic = true;
    const GLContextLevel level = api.Entry().level;
    {
        // Recorded only: the ES driver has no stereo buffers.
        GLCallRecorder recorder(api.Entry().gl, GLCallRecorder::Mode::Record);
        device->SetStereoDrawBuffer(1);
        EXPECT_EQ(std::string(recorder.Joined().c_str()), "glDrawBuffers(1, ptr)");
        recorder.Clear();
        api.Entry().level = kGLContextLevelCore45;
        device->SetStereoDrawBuffer(1);
        device->SetStereoTarget(0);
        EXPECT_EQ(std::string(recorder.Joined().c_str()), "glDrawBuffer(1027)\nglDrawBuffer(1026)");
    }
    api.Entry().level = level;
    caps = saved;
    EXPECT_TRUE(CheckGLError(api.GL(), "stereo draw buffers"));
}

// The default formats are set from the context at start-up and follow the colour-space setting,
// which the player gives the device after it started.
TEST_F(GfxDeviceGLESOnDriver, DefaultFormatsComeFromTheBackBufferAndTheColourSpace)
{
    DevicePtr device = Make(DriverLevel());
    ASSERT_NE(device, nullptr);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t hdr = GraphicsCapsIsFormatSupported(caps, 48, 3, 0) ? 48 : 8;
    EXPECT_EQ(caps.defaultFormats[0], 8);  // the back buffer is 8 bits a channel
    EXPECT_EQ(caps.defaultFormats[1], 8);
    EXPECT_EQ(caps.defaultFormats[2], hdr);
    const int32_t attenuation = GraphicsCapsIsFormatSupported(caps, 21, 0, 0)   ? 9
                                : GraphicsCapsIsFormatSupported(caps, 45, 0, 0) ? 15
                                                                                : 63;
    EXPECT_EQ(caps.attenuationFormat, attenuation);
    device->SetUsesLinearColorSpace(true);
    EXPECT_TRUE(device->UsesLinearColorSpace());
    EXPECT_EQ(caps.defaultFormats[0], 4);
    EXPECT_EQ(caps.defaultFormats[1], 8);
    EXPECT_EQ(caps.defaultFormats[2], hdr == 48 ? 48 : 4);
    device->SetUsesLinearColorSpace(false);
    EXPECT_EQ(caps.defaultFormats[0], 8);
    EXPECT_TRUE(CheckGLError(device->Api().GL(), "default formats"));
}
