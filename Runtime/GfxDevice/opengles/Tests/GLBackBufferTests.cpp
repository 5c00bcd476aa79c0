// The back buffer on the driver: made at a size, cleared whole and scissored, read back exactly
// (also through a written PNG), its read-back refused outside the target or the image, and bad
// sizes refused.
#include "Runtime/GfxDevice/opengles/GLBackBuffer.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/EAGL/EAGLContext.h"
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// Fills a GLBackBuffer with known colours through clears and compares the pixels read back as
// packed 32-bit values. The fixture makes a context current and loads the GL functions for its
// level; a test then builds its back buffer on those functions as a local object, so the buffer is
// gone before the fixture's context is. Refused calls are checked by their return value and, in
// most cases, by the logged text.
struct ContextDeleter
{
    void operator()(EAGLContext* c) const { delete c; }
};

class BackBufferOnDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The driver's C++ parts allocate through the global operator new and keep caches.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
        // ES 3 is used unless the override starts with 2; the context and the entry points loaded
        // below must be of the same level.
        const bool es3 = override == nullptr || override[0] != '2';
        context.reset(EAGLContext::Create(es3 ? EAGLRenderingAPI::OpenGLES3 : EAGLRenderingAPI::OpenGLES2));
        ASSERT_NE(context, nullptr);
        // GL calls act on the current context, so this comes before the loading and the tests.
        ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
        LoadGLEntryPoints(api, es3 ? kGLContextLevelES30 : kGLContextLevelES20);
    }

    // Packs red into the highest byte and alpha into the lowest, whatever the machine's byte
    // order, to match the constants below.
    uint32_t PixelAt(const std::vector<uint8_t>& image, int width, int x, int y) const
    {
        const uint8_t* p = image.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    GLEntryPointSet api;
    std::unique_ptr<EAGLContext, ContextDeleter> context;
};

// The clear colours as 8-bit values: 0.1 * 255 = 25.5 is stored as 26, 0.2 as 51, 0.4 as 102 and
// 0.5 as 128.
constexpr uint32_t kBlue = 26u << 24 | 51u << 16 | 102u << 8 | 255u;
constexpr uint32_t kOrange = 255u << 24 | 128u << 16 | 0u << 8 | 255u;
}  // namespace

TEST_F(BackBufferOnDriver, ClearedAndScissoredFramesReadBackExactly)
{
    GLBackBuffer back(api);
    ASSERT_TRUE(back.Create(64, 64));
    EXPECT_EQ(back.Width(), 64);
    const float blue[4] = {0.1f, 0.2f, 0.4f, 1.0f};
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    // In the order x, y, width, height: pixels 16 to 47 both ways turn orange, so the checks sit
    // on both sides of the edges, at 15, 16, 47 and 48.
    const int scissor[4] = {16, 16, 32, 32};
    back.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, blue, 1.0f, 0);
    back.Clear(GL_COLOR_BUFFER_BIT, orange, 1.0f, 0, scissor);
    EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));

    std::vector<uint8_t> image(64 * 64 * 4);
    ASSERT_TRUE(back.Readback(0, 0, 64, 64, image.data(), 64, 64, 0, 0));
    EXPECT_EQ(PixelAt(image, 64, 32, 32), kOrange);
    EXPECT_EQ(PixelAt(image, 64, 16, 16), kOrange);
    EXPECT_EQ(PixelAt(image, 64, 47, 47), kOrange);
    EXPECT_EQ(PixelAt(image, 64, 15, 32), kBlue);
    EXPECT_EQ(PixelAt(image, 64, 48, 32), kBlue);
    EXPECT_EQ(PixelAt(image, 64, 4, 60), kBlue);

    // A part of the frame into the middle of a larger image; the rest of the image is untouched.
    std::vector<uint8_t> part(8 * 8 * 4, 0x11);
    // Frame pixel (x, y) lands at (x - 11, y - 10), so (17, 17) goes to (6, 7). The 0x11 filling
    // would show a write outside the 6 x 6 rectangle.
    ASSERT_TRUE(back.Readback(12, 12, 6, 6, part.data(), 8, 8, 1, 2));
    EXPECT_EQ(PixelAt(part, 8, 1, 2), kBlue);        // frame (12, 12)
    EXPECT_EQ(PixelAt(part, 8, 6, 7), kOrange);      // frame (17, 17)
    EXPECT_EQ(PixelAt(part, 8, 0, 0), 0x11111111u);  // outside the copied rectangle
    EXPECT_EQ(PixelAt(part, 8, 7, 7), 0x11111111u);
}

TEST_F(BackBufferOnDriver, TheFrameReadTopFirstSurvivesAPngFile)
{
    GLBackBuffer back(api);
    ASSERT_TRUE(back.Create(64, 32));
    const float blue[4] = {0.1f, 0.2f, 0.4f, 1.0f};
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    const int bottomRows[4] = {0, 0, 64, 8};  // the bottom eight rows
    back.Clear(GL_COLOR_BUFFER_BIT, blue, 1.0f, 0);
    back.Clear(GL_COLOR_BUFFER_BIT, orange, 1.0f, 0, bottomRows);
    dynamic_array<uint8_t> frame;
    // GL counts rows from the bottom. Turned over, image row = 31 - GL row, so the orange rows 0
    // to 7 become 31 to 24.
    ASSERT_TRUE(back.ReadFrameTopFirst(frame));
    ASSERT_EQ(frame.size(), 64u * 32u * 4u);

    TemporaryDirectory dir("gles-back-buffer");
    const std::string path = dir.Path() + "/frame.png";
    ASSERT_TRUE(WriteFramePNG(path.c_str(), frame.data(), 64, 32, 64 * 4));
    FrameImage read;
    ASSERT_TRUE(ReadFramePNG(path.c_str(), read));
    ASSERT_EQ(read.width, 64);
    ASSERT_EQ(read.height, 32);
    EXPECT_EQ(read.PixelAt(10, 0), kBlue);     // top row
    EXPECT_EQ(read.PixelAt(10, 23), kBlue);
    EXPECT_EQ(read.PixelAt(10, 24), kOrange);  // the bottom eight rows, now last
    EXPECT_EQ(read.PixelAt(63, 31), kOrange);
}

TEST_F(BackBufferOnDriver, ReadbackOutsideTheTargetOrTheImageIsRefused)
{
    GLBackBuffer back(api);
    ASSERT_TRUE(back.Create(32, 16));
    struct Case
    {
        int left, bottom, width, height, destWidth, destHeight, destX, destY;
    };
    // The first eight leave the 32 x 16 target or have a negative height; the last four leave the
    // image, as 1 + 8 = 9 > 8 does. The INT_MAX rows would overflow if an edge were computed as a
    // plain int sum.
    const Case cases[] = {
        {-1, 0, 4, 4, 32, 16, 0, 0},        {0, -1, 4, 4, 32, 16, 0, 0},     {30, 0, 4, 4, 32, 16, 0, 0},
        {0, 14, 4, 4, 32, 16, 0, 0},        {0, 0, 33, 1, 64, 16, 0, 0},     {0, 0, 4, -4, 32, 16, 0, 0},
        {INT_MAX, 0, 4, 4, 32, 16, 0, 0},   {1, 0, INT_MAX, 1, 32, 16, 0, 0}, {0, 0, 8, 8, 4, 8, 0, 0},
        {0, 0, 8, 8, 8, 8, 1, 0},           {0, 0, 8, 8, 8, 8, 0, -1},       {0, 0, 8, 8, 8, 8, 0, INT_MAX},
    };
    std::vector<uint8_t> image(64 * 16 * 4);
    for (const Case& c : cases)
    {
        LogCapture capture;
        EXPECT_FALSE(back.Readback(c.left, c.bottom, c.width, c.height, image.data(), c.destWidth, c.destHeight,
                                   c.destX, c.destY))
            << c.left << " " << c.bottom << " " << c.width << " " << c.height;
        EXPECT_TRUE(capture.Contains(kReadbackOutOfBoundsText));
    }
    LogCapture capture;
    // A null destination is refused even though the rectangle fits.
    EXPECT_FALSE(back.Readback(0, 0, 1, 1, nullptr, 1, 1, 0, 0));
    // An empty rectangle may touch the far corner, since 32 + 0 does not pass 32.
    EXPECT_TRUE(back.Readback(32, 16, 0, 0, image.data(), 1, 1, 1, 1));  // empty, at the corner
    EXPECT_TRUE(back.Readback(0, 0, 32, 16, image.data(), 32, 16, 0, 0));
}

TEST_F(BackBufferOnDriver, BadSizesMakeNothing)
{
    GLBackBuffer back(api);
    for (int side : {0, -5, GLBackBuffer::kMaxSide + 1})
    {
        LogCapture capture;
        EXPECT_FALSE(back.Create(side, 16));
        EXPECT_FALSE(back.IsCreated());
        EXPECT_TRUE(capture.Contains("back buffer size"));
    }
    dynamic_array<uint8_t> frame;
    // After the refused sizes no back buffer exists, so both ways of reading fail as well.
    EXPECT_FALSE(back.ReadFrameTopFirst(frame));
    LogCapture capture;
    std::vector<uint8_t> image(16);
    EXPECT_FALSE(back.Readback(0, 0, 1, 1, image.data(), 1, 1, 0, 0));
    // Re-creating replaces the storage.
    ASSERT_TRUE(back.Create(8, 8));
    ASSERT_TRUE(back.Create(16, 4));
    EXPECT_EQ(back.Width(), 16);
    EXPECT_EQ(back.Height(), 4);
    back.Destroy();
    EXPECT_FALSE(back.IsCreated());
}
