// The application layer's OpenGL ES hooks on a device over the driver: the extension question
// against the context's own list, framebuffer binds reaching the device's state cache, a deleted
// texture forgotten on every unit; and without an OpenGL ES device nothing answers yes or changes.
#include "PlatformDependent/iPhonePlayer/SurfacesGLES/SurfaceEntryPointsGLES.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"
#include "PlatformDependent/iPhonePlayer/Displays/Tests/BlitTextureTestSupport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureObjectsGLES.h"
#include "Runtime/Math/Color.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// Picks the context level the driver can give: an override starting with '2', such as "2.0",
// selects ES 2.0; any other value, or none, selects ES 3.0.
GLContextLevel DriverLevel()
{
    const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    return override != nullptr && override[0] == '2' ? kGLContextLevelES20 : kGLContextLevelES30;
}

// Puts a 64 x 64 OpenGL ES device in place as the real graphics device, which is where the Durez
// functions look for it, and keeps the previous one to put back.
class SurfaceEntryPointsGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        m_Previous = RealGfxDevicePtr();
        m_Device = std::make_unique<GfxDeviceGLES>();
        // A failed Init ends the set-up here, before the device becomes the real one. TearDown
        // still runs then, and putting back the previous pointer changes nothing.
        ASSERT_TRUE(m_Device->Init(DriverLevel(), 64, 64));
        SetRealGfxDevice(m_Device.get());
    }
    void TearDown() override
    {
        // The previous device goes back first, so the global pointer does not name a destroyed
        // device while m_Device is torn down.
        SetRealGfxDevice(m_Previous);
        m_Device.reset();
    }

    GfxDevice* m_Previous = nullptr;
    std::unique_ptr<GfxDeviceGLES> m_Device;
};
} // namespace

TEST_F(SurfaceEntryPointsGLES, ExtensionsAreTheContextsOwn)
{
    // The extension names are separated by spaces, so stream extraction yields the first whole
    // name. An empty list makes the extraction fail and stops the test.
    std::istringstream list(GetGLExtensionsString(m_Device->Api().Entry()).c_str());
    std::string first;
    ASSERT_TRUE(list >> first) << "the driver reports extensions";
    EXPECT_TRUE(DurezHasGLExtension(first.c_str())) << first;
    EXPECT_FALSE(DurezHasGLExtension("GL_VANTOREL_no_such_extension"));
    // Without its last character the name still occurs inside the list's text, so a plain
    // substring search would find it. The answer has to come from comparing whole names.
    EXPECT_FALSE(DurezHasGLExtension(first.substr(0, first.size() - 1).c_str())) << "a prefix is no match";
    EXPECT_FALSE(DurezHasGLExtension(nullptr));
}

TEST_F(SurfaceEntryPointsGLES, BindsAndForgottenTexturesReachTheStateCache)
{
    GLApi& api = m_Device->Api();
    // The name bound after Init is kept for two uses: as the value for the read target, and to put
    // the draw target back after it was set to 0.
    const GLuint backBuffer = api.GetFramebufferBinding(GLFramebufferTarget::Draw);
    DurezBindFramebuffer(0, 0);
    EXPECT_EQ(api.GetFramebufferBinding(GLFramebufferTarget::Draw), 0u);
    DurezBindFramebuffer(1, backBuffer);
    EXPECT_EQ(api.GetFramebufferBinding(GLFramebufferTarget::Read), backBuffer);
    DurezBindFramebuffer(0, backBuffer);
    EXPECT_EQ(api.GetFramebufferBinding(GLFramebufferTarget::Draw), backBuffer);

    LogCapture capture;
    // Target 2 is neither draw nor read. Asking for framebuffer 0, while the draw binding is
    // backBuffer, makes a bind that slipped through visible in the check below.
    DurezBindFramebuffer(2, 0);
    EXPECT_EQ(capture.Count("DurezBindFramebuffer: unknown framebuffer target 2"), 1u);
    EXPECT_EQ(api.GetFramebufferBinding(GLFramebufferTarget::Draw), backBuffer);

    GLuint texture = 0;
    api.GL().glGenTextures(1, &texture);
    ASSERT_NE(texture, 0u);
    // The same texture is bound on units 1 and 0, and unit 0 is left active. Forgetting it must
    // therefore clear a unit that is not the active one too.
    api.ActivateTextureUnit(1);
    api.BindTexture(texture, GL_TEXTURE_2D);
    api.ActivateTextureUnit(0);
    api.BindTexture(texture, GL_TEXTURE_2D);
    // GL may hand out a deleted name again. A cache that still listed the old name as bound could
    // then take the new texture for bound and skip a bind it needs.
    DurezForgetGLTexture(texture);
    EXPECT_EQ(api.BoundTexture(0), 0u);
    EXPECT_EQ(api.BoundTexture(1), 0u);
    api.GL().glDeleteTextures(1, &texture);
}

// Covers both ways of having no OpenGL ES device: a real device of another kind, then no real
// device. m_Device stays alive throughout, so its state cache can show that the hooks left it
// alone.
TEST_F(SurfaceEntryPointsGLES, WithoutAnOpenGLESDeviceNothingAnswers)
{
    GfxDeviceNull other;
    SetRealGfxDevice(&other);
    const GLuint before = m_Device->Api().GetFramebufferBinding(GLFramebufferTarget::Draw);
    EXPECT_FALSE(DurezHasGLExtension("GL_OES_rgb8_rgba8"));
    // before + 1 differs from the name that is bound, so a bind that reached the cache would
    // change the value compared at the end.
    DurezBindFramebuffer(0, before + 1);
    DurezForgetGLTexture(1);
    // This also takes the local `other` out of the global pointer before it goes out of scope.
    SetRealGfxDevice(nullptr);
    EXPECT_FALSE(DurezHasGLExtension("GL_OES_rgb8_rgba8"));
    EXPECT_EQ(m_Device->Api().GetFramebufferBinding(GLFramebufferTarget::Draw), before);
}

// ---- The application layer's buffers as surfaces ----

namespace
{
// A colour renderbuffer and its framebuffer, made as the application layer makes a display's.
struct LayerFramebuffer
{
    // Both are plain GL names, owned by the test that made them. Destroying the surface around
    // them does not delete them, so the test has to.
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
};

// Allocates RGBA8 storage and attaches it as colour attachment 0. The new framebuffer is still the
// draw binding on return.
LayerFramebuffer MakeLayerFramebuffer(GLApi& api, int width, int height)
{
    LayerFramebuffer out;
    auto& gl = api.GL();
    gl.glGenRenderbuffers(1, &out.renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, out.renderbuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.glGenFramebuffers(1, &out.framebuffer);
    // Bound through the hook and not by a raw GL call, so that the device's cached draw binding
    // agrees with GL. The attachment call below acts on this binding.
    DurezBindFramebuffer(0, out.framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, out.renderbuffer);
    return out;
}

// Every pixel of the layer's framebuffer as RGBA bytes.
std::vector<uint8_t> ReadLayerPixels(GfxDeviceGLES& device, GLuint framebuffer, int width, int height)
{
    // The device's pending work is finished first, so that the pixels read include what it has
    // drawn.
    device.FinishCommands();
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    // glReadPixels takes its pixels from the read target, hence target 1. Rows come bottom first,
    // and at 4 bytes a pixel they are packed without padding.
    DurezBindFramebuffer(1, framebuffer);
    device.Api().GL().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Alpha is not compared, and a channel may be off by 2. The bytes are promoted to int before the
// subtraction, so 0 - 255 is -255 and does not wrap. An empty vector counts as a match.
bool AllPixels(const std::vector<uint8_t>& pixels, uint8_t r, uint8_t g, uint8_t b)
{
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (std::abs(pixels[i] - r) > 2 || std::abs(pixels[i + 1] - g) > 2 || std::abs(pixels[i + 2] - b) > 2)
            return false;
    return true;
}

// The listener is a free function with no object to write to, so it leaves the pairs it heard
// here. The list outlives a test, so it is cleared before use.
std::vector<std::pair<RenderSurfaceBase*, RenderSurfaceBase*>> g_Disconnected;
void RecordDisconnect(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    g_Disconnected.emplace_back(color, depth);
}
} // namespace

TEST_F(SurfaceEntryPointsGLES, TheLayersFramebufferIsDrawnThroughAsTheBackBuffer)
{
    GLApi& api = m_Device->Api();
    const LayerFramebuffer layer = MakeLayerFramebuffer(api, 16, 16);
    DurezSurfaceDescription description{16, 16, false};
    // Exactly one GL object may be given: the texture is 0 here, so the surface wraps the
    // renderbuffer.
    RenderSurfaceBase* color =
        DurezCreateGLESSurface(nullptr, description, true, 0, layer.renderbuffer, 1, GL_RGBA8);
    ASSERT_NE(color, nullptr);
    // Registered before the surface becomes the main one, so that the device already has a
    // framebuffer on record for this pair when it first draws to it.
    DurezRegisterFramebuffer(color, nullptr, layer.framebuffer);
    DurezRecreateMainSurface(color, nullptr);
    EXPECT_EQ(m_Device->GetBackBufferColorSurface(), color);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), color);

    // The clear makes the device bind its target, so the binding checked next is the one the
    // device chose for the pair.
    m_Device->Clear(kGLClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    EXPECT_EQ(api.GetFramebufferBinding(GLFramebufferTarget::Draw), layer.framebuffer)
        << "drawn through the layer's own framebuffer";
    EXPECT_TRUE(AllPixels(ReadLayerPixels(*m_Device, layer.framebuffer, 16, 16), 0, 255, 0));

    // The surface going away drops the record but leaves the layer's framebuffer alone.
    DurezSetBackBufferTarget(nullptr, nullptr);
    // The context is back on its own back buffer, so the surface is no longer in use as one when
    // it is destroyed on the next line.
    EXPECT_NE(m_Device->GetBackBufferColorSurface(), color);
    DurezDestroySurface(color);
    // The status query looks at the draw binding, so the layer's framebuffer is bound for it. A
    // complete status also shows that the renderbuffer survived, since it is the sole attachment.
    DurezBindFramebuffer(0, layer.framebuffer);
    EXPECT_EQ(api.GL().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE))
        << "still the layer's framebuffer with its renderbuffer";
    api.GL().glDeleteFramebuffers(1, &layer.framebuffer);
    api.GL().glDeleteRenderbuffers(1, &layer.renderbuffer);
}

// ---- The presentation blit through the screen manager's lower-resolution blit texture ----

namespace
{
// Colours by quadrant of a source texture, in GL's row order (row 0 at the bottom).
struct Quadrants
{
    // Three channels without alpha; MakeSource writes 255 for that. The tests fill the struct by
    // position, so the order of the fields matters: bottom left, bottom right, top left, top
    // right.
    uint8_t bottomLeft[3];
    uint8_t bottomRight[3];
    uint8_t topLeft[3];
    uint8_t topRight[3];
};

// Adds what a blit needs to the device: a screen manager holding the blit texture, and a 32 x 32
// display made of a renderbuffer, its framebuffer and the surface registered for them. Tests make
// sources with MakeSource, blit, then read the display back.
class BlitToBackbufferGLES : public SurfaceEntryPointsGLES
{
protected:
    void SetUp() override
    {
        SurfaceEntryPointsGLES::SetUp();
        ASSERT_TRUE(StartBlitTextureObjects(m_Device.get(), m_Screen));
        m_Display = MakeLayerFramebuffer(m_Device->Api(), 32, 32);
        // The last argument, internal format 0, stands for GL_RGBA8, which is what
        // MakeLayerFramebuffer allocated.
        m_DisplaySurface = DurezCreateGLESSurface(nullptr, DurezSurfaceDescription{32, 32, false}, true, 0,
                                                  m_Display.renderbuffer, 1, 0);
        ASSERT_NE(m_DisplaySurface, nullptr);
        DurezRegisterFramebuffer(m_DisplaySurface, nullptr, m_Display.framebuffer);
    }
    void TearDown() override
    {
        // The helper's program and buffers are deleted with the device's context current, so this
        // comes before the base tear-down destroys the device. The same goes for the GL deletes
        // below.
        DurezReleaseGLESBlitHelper();
        StopBlitTextureObjects(m_Screen);
        auto& gl = m_Device->Api().GL();
        // The surface goes before the texture it wraps. It does not own that texture, so the GL
        // name is deleted here.
        for (const auto& [surface, texture] : m_Sources)
        {
            DurezDestroySurface(surface);
            gl.glDeleteTextures(1, &texture);
        }
        if (m_DisplaySurface != nullptr)
            DurezDestroySurface(m_DisplaySurface);
        gl.glDeleteFramebuffers(1, &m_Display.framebuffer);
        gl.glDeleteRenderbuffers(1, &m_Display.renderbuffer);
        SurfaceEntryPointsGLES::TearDown();
        // Texture IDs come from the process-wide generator and records go through the global
        // texture map, whose storage stays for the process.
        ClearGlobalTextureMap();
        // Comes after the map is cleared, so that no old record is left under an ID the generator
        // gives out again.
        ResetTextureIDPool();
    }

    // A width x height source texture of the layer in four colours, sampled without filtering, and
    // the surface around it. Both go at tear-down.
    RenderSurfaceBase* MakeSource(int width, int height, const Quadrants& colours,
                                  GLuint* textureOut = nullptr)
    {
        GLApi& api = m_Device->Api();
        auto& gl = api.GL();
        std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // The halves split at width / 2 and height / 2: in a 16 x 4 source, x from 8 is
                // right and y from 2 is top.
                const bool right = x >= width / 2;
                const uint8_t* rgb = y < height / 2 ? (right ? colours.bottomRight : colours.bottomLeft)
                                                    : (right ? colours.topRight : colours.topLeft);
                // Rows follow each other without gaps: in an 8 wide source, pixel (5, 2) starts at
                // byte (2 * 8 + 5) * 4 = 84.
                uint8_t* out = &bytes[(size_t(y) * size_t(width) + size_t(x)) * 4];
                out[0] = rgb[0], out[1] = rgb[1], out[2] = rgb[2], out[3] = 255;
            }
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);
        // Bound through the device's cache, so that it knows which texture the active unit now
        // has.
        api.BindTexture(texture, GL_TEXTURE_2D);
        // GL's default minifying filter needs mipmaps, and with level 0 alone the texture would be
        // incomplete. Nearest filtering also keeps the quadrant edges sharp, so that pixels beside
        // an edge have exact colours.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        RenderSurfaceBase* source = DurezCreateGLESSurface(
            nullptr, DurezSurfaceDescription{width, height, false}, true, texture, 0, 1, GL_RGBA8);
        if (source != nullptr)
            m_Sources.emplace_back(source, texture);
        if (textureOut != nullptr)
            *textureOut = texture;
        return source;
    }
    // The display's pixel (x, y), x and y from the bottom left.
    const uint8_t* DisplayPixel(const std::vector<uint8_t>& pixels, int x, int y) const
    {
        // The row length is the display's 32 pixels: (28, 20) starts at byte (20 * 32 + 28) * 4 =
        // 2672. The pointer goes into the caller's vector and is valid as long as that is.
        return &pixels[(size_t(y) * 32 + size_t(x)) * 4];
    }
    // Paints the display a known colour directly through GL, so a test can tell pixels the blit
    // wrote from those it left. The bind still goes through the hook to keep the state cache
    // right.
    void ClearDisplay(float r, float g, float b)
    {
        DurezBindFramebuffer(0, m_Display.framebuffer);
        auto& gl = m_Device->Api().GL();
        gl.glViewport(0, 0, 32, 32);
        gl.glClearColor(r, g, b, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
    }
    std::vector<uint8_t> ReadDisplay() { return ReadLayerPixels(*m_Device, m_Display.framebuffer, 32, 32); }

    // The same size as the display framebuffer made in SetUp.
    BlitTestScreen m_Screen{32, 32};
    LayerFramebuffer m_Display;
    RenderSurfaceBase* m_DisplaySurface = nullptr;
    // Each surface with the GL texture it wraps, for the tear-down to destroy both.
    std::vector<std::pair<RenderSurfaceBase*, GLuint>> m_Sources;
};

// Within 2 of each 8-bit channel: the blit samples without filtering, so only the driver's
// conversion to and from its own formats can move a value.
constexpr int kChannelTolerance = 2;

::testing::AssertionResult PixelIs(const uint8_t* pixel, const uint8_t (&rgb)[3])
{
    // Alpha is left out. An expected 137 accepts 135 to 139; the first channel outside that range
    // ends the comparison and reports the whole pixel.
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(pixel[c]) - int(rgb[c])) > kChannelTolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2])
                   << ") expected (" << int(rgb[0]) << ", " << int(rgb[1]) << ", " << int(rgb[2]) << ")";
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_F(BlitToBackbufferGLES, TheSourceIsDrawnOverTheDisplayThroughTheBlitTexture)
{
    LogCapture capture;
    // Four different colours, so a picture that is upside down or mirrored fails: flipped
    // vertically, blue would appear where red is expected.
    const Quadrants colours{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    GLuint sourceTexture = 0;
    RenderSurfaceBase* source = MakeSource(8, 8, colours, &sourceTexture);
    ASSERT_NE(source, nullptr);
    ClearDisplay(0.0f, 0.0f, 0.0f);
    DurezBlitToBackbuffer(source, m_DisplaySurface, nullptr);

    // Each 4 x 4 quadrant of the source covers 16 x 16 display pixels, the right way up.
    const std::vector<uint8_t> pixels = ReadDisplay();
    struct Probe
    {
        int x, y;
        const uint8_t (&rgb)[3];
    };
    // Two opposite corners of each quadrant are probed, so its edges are checked as well. Display
    // column 15 samples the source at 15.5 / 4 = 3.875, texel 3 on the left; column 16 samples at
    // 4.125, texel 4 on the right.
    for (const Probe& probe : {Probe{0, 0, colours.bottomLeft}, Probe{15, 15, colours.bottomLeft},
                               Probe{16, 0, colours.bottomRight}, Probe{31, 15, colours.bottomRight},
                               Probe{0, 16, colours.topLeft}, Probe{15, 31, colours.topLeft},
                               Probe{16, 16, colours.topRight}, Probe{31, 31, colours.topRight}})
        EXPECT_TRUE(PixelIs(DisplayPixel(pixels, probe.x, probe.y), probe.rgb)) << probe.x << ", " << probe.y;

    // The blit texture now stands for the source: its size, texel size and its device record,
    // which names the source's GL texture without owning it.
    LowerResBlitTexture* blit = ScreenManagerGetLowerResBlitTexture(m_Screen);
    ASSERT_NE(blit, nullptr);
    ExpectBlitTextureStandsFor(*blit, 8, 8, 1.0f);
    const auto* record =
        static_cast<const TextureRecordGLES*>(GetGlobalTextureMap().GetResource(blit->GetTextureID()));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, sourceTexture);
    EXPECT_EQ(record->target, GLenum(GL_TEXTURE_2D));
    EXPECT_TRUE(record->native);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), m_DisplaySurface) << "the display is the target";
    EXPECT_EQ(capture.Count("DurezBlitToBackbuffer"), 0u);
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

// The presentation blit draws with the blit helper, made for the colour space: in linear colour
// space (with sRGB capabilities) it writes sRGB, and it is made again when the space changes;
// released, the record is zeroed and the next blit makes it anew.
TEST_F(BlitToBackbufferGLES, TheBlitHelperFollowsTheColourSpace)
{
    // One grey throughout, so a single probe is enough. A middle value is needed: 0 and 255 stay
    // the same in the sRGB encoding and could not show whether it took place.
    const Quadrants grey{{64, 64, 64}, {64, 64, 64}, {64, 64, 64}, {64, 64, 64}};
    RenderSurfaceBase* source = MakeSource(8, 8, grey);
    ASSERT_NE(source, nullptr);
    m_Device->SetUsesLinearColorSpace(false);
    ClearDisplay(0.0f, 0.0f, 0.0f);
    DurezBlitToBackbuffer(source, m_DisplaySurface, nullptr);
    // The vector from ReadDisplay is a temporary that lives to the end of the full expression, so
    // the pointer into it is still valid while PixelIs reads it.
    EXPECT_TRUE(PixelIs(DisplayPixel(ReadDisplay(), 5, 5), grey.topLeft)) << "gamma space: drawn as it is";
    // This pointer is used again after the release: the record is zeroed in place and filled again
    // by a later blit, so it stays valid throughout.
    const BlitProgramGLES* helper = DurezGetGLESBlitHelper();
    ASSERT_NE(helper, nullptr);
    EXPECT_NE(helper->program, 0u);

    // Without sRGB capabilities the helper does not convert even in linear colour space, so the
    // encoded value could not be expected.
    if (GetGraphicsCaps().hasSRGBReadWrite)
    {
        m_Device->SetUsesLinearColorSpace(true);
        ClearDisplay(0.0f, 0.0f, 0.0f);
        DurezBlitToBackbuffer(source, m_DisplaySurface, nullptr);
        // 64 / 255 linear is 137 / 255 in sRGB.
        const uint8_t encoded[3] = {137, 137, 137};
        EXPECT_TRUE(PixelIs(DisplayPixel(ReadDisplay(), 5, 5), encoded)) << "linear space: encoded to sRGB";
        // Back to gamma space, so that the blit after the release is again expected to leave 64 as
        // it is.
        m_Device->SetUsesLinearColorSpace(false);
    }

    DurezReleaseGLESBlitHelper();
    EXPECT_EQ(helper->program, 0u);
    EXPECT_EQ(helper->vertexBuffer, 0u);
    EXPECT_EQ(helper->indexBuffer, 0u);
    ClearDisplay(0.0f, 0.0f, 0.0f);
    // Nothing is prepared by hand after the release: the blit itself has to make the program
    // again, which the nonzero name below confirms.
    DurezBlitToBackbuffer(source, m_DisplaySurface, nullptr);
    EXPECT_TRUE(PixelIs(DisplayPixel(ReadDisplay(), 5, 5), grey.topLeft)) << "made again on the next blit";
    EXPECT_NE(helper->program, 0u);
}

TEST_F(BlitToBackbufferGLES, ASecondSourceOfAnotherSizeRebindsTheSameRecord)
{
    LogCapture capture;
    GLuint firstTexture = 0, secondTexture = 0;
    RenderSurfaceBase* first =
        MakeSource(8, 8, Quadrants{{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}}, &firstTexture);
    // Differs from the first source in width, height and colours, so a size or texture left over
    // from the first blit would show. Its left half is blue and its right half green.
    RenderSurfaceBase* second =
        MakeSource(16, 4, Quadrants{{0, 0, 255}, {0, 255, 0}, {0, 0, 255}, {0, 255, 0}}, &secondTexture);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    DurezBlitToBackbuffer(first, m_DisplaySurface, nullptr);
    LowerResBlitTexture* blit = ScreenManagerGetLowerResBlitTexture(m_Screen);
    ASSERT_NE(blit, nullptr);
    const TextureID blitID = blit->GetTextureID();
    // Kept to compare identity: the second blit must find the same record under the same ID.
    const void* firstRecord = GetGlobalTextureMap().GetResource(blitID);
    ASSERT_NE(firstRecord, nullptr);
    // The ID pool makes its free list on the first ID given back: made now, so the counts below see
    // the records alone.
    ReleaseTextureID(AllocTextureID());
    // The baseline for the two counts below: unchanged when the second blit reuses the record, and
    // one less once the cleanup has freed it.
    const int64_t recordsAfterFirst = GetMemoryManager().GetLiveAllocationCount(kMemGfxDevice);

    DurezBlitToBackbuffer(second, m_DisplaySurface, nullptr);
    ExpectBlitTextureStandsFor(*blit, 16, 4, 1.0f);
    EXPECT_EQ(GetGlobalTextureMap().GetResource(blitID), firstRecord) << "the record is reused";
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemGfxDevice), recordsAfterFirst);
    // The native pointer of a GL texture is its name cast to a pointer. Together with the
    // unchanged record, this shows that the record was pointed at the second texture.
    EXPECT_EQ(m_Device->GetNativeTexturePointer(blitID), reinterpret_cast<void*>(uintptr_t(secondTexture)));
    const std::vector<uint8_t> pixels = ReadDisplay();
    // The 16 x 4 source is stretched 2 times across and 8 times up: display (3, 20) falls in texel
    // (1, 2), top left and blue, and (28, 20) in texel (14, 2), top right and green.
    EXPECT_TRUE(PixelIs(DisplayPixel(pixels, 3, 20), {0, 0, 255}));
    EXPECT_TRUE(PixelIs(DisplayPixel(pixels, 28, 20), {0, 255, 0}));

    // Its cleanup frees that record and leaves both sources' textures to their surfaces.
    ScreenManagerReleaseLowerResBlitTexture(m_Screen);
    // Looked up by the ID copied earlier and not through `blit`, which the release has just given
    // up.
    EXPECT_EQ(GetGlobalTextureMap().GetResource(blitID), nullptr);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemGfxDevice), recordsAfterFirst - 1);
    // The source's own ID has a record apart from the blit texture's, and that one still names the
    // texture.
    EXPECT_EQ(m_Device->GetNativeTexturePointer(second->textureID),
              reinterpret_cast<void*>(uintptr_t(secondTexture)));
    // The next blit makes a new blit texture, and the first source's texture still draws.
    ClearDisplay(0.0f, 0.0f, 0.0f);
    DurezBlitToBackbuffer(first, m_DisplaySurface, nullptr);
    LowerResBlitTexture* next = ScreenManagerGetLowerResBlitTexture(m_Screen);
    ASSERT_NE(next, nullptr);
    // The blit texture is fetched afresh, and its record must name the first source's texture, not
    // the one bound last.
    EXPECT_EQ(m_Device->GetNativeTexturePointer(next->GetTextureID()),
              reinterpret_cast<void*>(uintptr_t(firstTexture)));
    EXPECT_TRUE(AllPixels(ReadDisplay(), 255, 0, 0));
    EXPECT_EQ(capture.Count("DurezBlitToBackbuffer"), 0u);
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(BlitToBackbufferGLES, WithoutABlitTextureOrASourceTextureTheDisplayIsLeftAlone)
{
    // A source that is valid as a surface but has no texture the blit could sample.
    LayerFramebuffer bufferOnly = MakeLayerFramebuffer(m_Device->Api(), 8, 8);
    RenderSurfaceBase* renderbufferSource = DurezCreateGLESSurface(
        nullptr, DurezSurfaceDescription{8, 8, false}, true, 0, bufferOnly.renderbuffer, 1, 0);
    ASSERT_NE(renderbufferSource, nullptr);
    RenderSurfaceBase* red = MakeSource(8, 8, Quadrants{{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}});
    ASSERT_NE(red, nullptr);
    struct Case
    {
        const char* name;
        RenderSurfaceBase* source;
        bool withScreenManager;
        const char* error;
    };
    // In each case one thing is missing while the rest is in order, so the error expected can be
    // put down to that one thing.
    const Case cases[] = {
        {"no screen manager", red, false, "DurezBlitToBackbuffer: there is no lower-resolution blit texture"},
        {"a source over a renderbuffer", renderbufferSource, true,
         "DurezBlitToBackbuffer: the source surface has no texture to draw"},
        {"no source", nullptr, true, "DurezBlitToBackbuffer: the source surface has no texture to draw"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that the count of 1 does not include messages from the
        // cases before it.
        LogCapture capture;
        SetScreenManager(c.withScreenManager ? &m_Screen : nullptr);
        // Green, since the one drawable source is red: a blit that went ahead regardless would
        // change the display.
        ClearDisplay(0.0f, 1.0f, 0.0f);
        DurezBlitToBackbuffer(c.source, m_DisplaySurface, nullptr);
        EXPECT_EQ(capture.Count(c.error), 1u);
        EXPECT_TRUE(AllPixels(ReadDisplay(), 0, 255, 0)) << "the display keeps its pixels";
    }
    // Puts the manager back whatever the last case left, for the tear-down that follows.
    SetScreenManager(&m_Screen);
    // This source was not made by MakeSource, so the tear-down does not know it; its surface and
    // GL objects are released here.
    DurezDestroySurface(renderbufferSource);
    m_Device->Api().GL().glDeleteFramebuffers(1, &bufferOnly.framebuffer);
    m_Device->Api().GL().glDeleteRenderbuffers(1, &bufferOnly.renderbuffer);
}

TEST_F(BlitToBackbufferGLES, TheOffscreenRenderingIsBlittedOverTheDisplay)
{
    RenderSurfaceBase* source =
        MakeSource(8, 8, Quadrants{{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}});
    ASSERT_NE(source, nullptr);
    // Wrapping a texture gives the surface an ID, which the blit needs to find the GL texture to
    // draw.
    EXPECT_NE(source->textureID, kNoTextureID);
    RenderSurfaceBase* display = m_DisplaySurface;
    DurezBlitToBackbuffer(source, display, nullptr);
    EXPECT_TRUE(AllPixels(ReadDisplay(), 255, 0, 0));

    // The display goes: the target falls back to the back buffer and the listener hears the pair.
    g_Disconnected.clear();
    DurezSetDisplayDisconnectedListener(&RecordDisconnect);
    // The blit left the display as the active target. This is checked first, so that the change
    // after the disconnection means something.
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), display);
    DurezDisplayDisconnected(display, nullptr);
    EXPECT_NE(m_Device->GetActiveRenderColorSurface(0), display);
    // Exactly one call, with the display as its colour surface.
    ASSERT_EQ(g_Disconnected.size(), 1u);
    EXPECT_EQ(g_Disconnected[0].first, display);
    // The listener is taken off again, so that later disconnections do not add to the list.
    DurezSetDisplayDisconnectedListener(nullptr);
}

TEST_F(SurfaceEntryPointsGLES, BadSurfaceRequestsAndContextMarkersAreRefusedOrIgnored)
{
    LogCapture capture;
    const DurezSurfaceDescription description{4, 4, false};
    // The three refusals in turn: neither object, both objects, and a negative width. The names 5
    // and 6 were never generated, as the arguments alone decide the outcome.
    EXPECT_EQ(DurezCreateGLESSurface(nullptr, description, true, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(DurezCreateGLESSurface(nullptr, description, true, 5, 6, 1, 0), nullptr);
    EXPECT_EQ(DurezCreateGLESSurface(nullptr, DurezSurfaceDescription{-1, 4, false}, true, 0, 6, 1, 0),
              nullptr);
    EXPECT_EQ(capture.Count("DurezCreateGLESSurface:"), 3u);

    const uint32_t handle = m_Device->ContextRegistry().CurrentHandle();
    // The marker for no current context must leave the registry's current handle as it was.
    DurezSetCurrentContextForCache(kDurezNoCurrentContext);
    EXPECT_EQ(m_Device->ContextRegistry().CurrentHandle(), handle);

    // The name 7 is not zero, so the missing colour surface is the reason for the refusal.
    DurezRegisterFramebuffer(nullptr, nullptr, 7);
    EXPECT_EQ(capture.Count("DurezRegisterFramebuffer:"), 1u);
    DurezBlitToBackbuffer(nullptr, nullptr, nullptr);
    // With every argument null the blit still logs one message, not one for each thing it lacks.
    EXPECT_EQ(capture.Count("DurezBlitToBackbuffer:"), 1u);
}
