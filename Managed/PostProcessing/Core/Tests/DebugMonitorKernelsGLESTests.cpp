// The monitors' kernels (Tools/PostProcessing/Shaders) on the driver at ES 3.1: each clears a
// buffer filled with garbage and gathers a small 8-bit source in the monitor's own group counts, and
// the counters read back must equal a CPU model over the same texels exactly (the kernels work on
// 8-bit levels in integer arithmetic): the channel histogram's 256 bins for each channel, the
// vectorscope's cells at two grid sizes, the waveform's four counters per cell; and the histogram's
// display program drawing those counters as bars as high as each count over the largest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/DebugMonitors.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingGLESFixture.h"

namespace posttests
{
namespace
{
using namespace Vantorel::Post;

// Texel i's channel c: patterns that reach every level region, some pixels saturated or black.
std::uint8_t Texel(std::size_t i, int c)
{
    // Saturation is tested first, so texel 0, a multiple of both 29 and 31, is white rather than
    // black.
    if (i % 29 == 0)
        return 255;
    if (i % 31 == 0)
        return 0;
    // The step and the offset both depend on the channel, so a kernel that mixed up channels would
    // not match the model: texel 1 holds 41, 130 and 219.
    return static_cast<std::uint8_t>((i * (41 + 22 * c) + std::size_t(c) * 67 + (i / 13) * 5) % 256);
}

std::uint32_t Luma(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    // The weights add up to 256 and the 128 rounds to nearest, so white gives exactly 255 and the
    // result can index 256 bins without a clamp.
    return (54u * r + 183u * g + 19u * b + 128u) >> 8u;
}

// The helpers are used in a fixed order: Counters fills and binds the buffer, Run dispatches the
// clear kernel and then the gather kernel, each after its own Params where it takes any, and
// ReadCounters fetches the result for comparison with the model.
class MonitorKernelsOnDriver : public PostProcessingGLESFixture
{
protected:
    // The level is asked for again once the device runs, because the device may have started at a
    // lower one; either way the test is skipped, not failed.
    void SetUp() override
    {
        if (!DriverIsES32())
            GTEST_SKIP() << "the kernels need ES 3.1";
        ASSERT_TRUE(StartDevice(kGLContextLevelES31));
        if (device->Api().Level() < kGLContextLevelES31)
            GTEST_SKIP() << "the kernels need ES 3.1";
    }
    void TearDown() override
    {
        // TearDown also runs after a skip, when there may be no device and no buffer. The delete
        // needs the context, so it comes before the base class's TearDown.
        if (device && buffer != 0)
            GL().glDeleteBuffers(1, &buffer);
        PostProcessingGLESFixture::TearDown();
    }
    GLuint Kernel(const char* file)
    {
        const std::string text = ReadProgram(file);
        // An ASSERT cannot be used in a function that returns a value, so a missing file only
        // records a failure; the tests check HasFailure() before they dispatch anything.
        EXPECT_FALSE(text.empty()) << file;
        return LinkProgram({CompileShader(GL_COMPUTE_SHADER, text, true, file)}, nullptr, file);
    }
    // The 8-bit RGBA source of width x height and its texels.
    GLuint Source(int width, int height, std::vector<std::uint8_t>& texels)
    {
        // The caller keeps these bytes, so the CPU model counts exactly what was uploaded. Alpha
        // is a constant 255 and is not counted by the models.
        texels.resize(std::size_t(width * height * 4));
        for (std::size_t i = 0; i < std::size_t(width * height); ++i)
            for (int c = 0; c < 4; ++c)
                texels[i * 4 + std::size_t(c)] = c == 3 ? 255 : Texel(i, c);
        return NewTexture2D(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, texels.data(), GL_NEAREST, -1);
    }
    // A counter buffer of `count` words of garbage, bound at 0.
    void Counters(std::size_t count)
    {
        const GLEntryPoints& gl = GL();
        if (buffer == 0)
            gl.glGenBuffers(1, &buffer);
        // A word the clear kernel missed would keep this large value and break the exact
        // comparison, which a zero-filled buffer would hide.
        std::vector<std::uint32_t> garbage(count, 0xdeadbeefu);
        gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
        // One buffer name serves the whole test; this call replaces its storage, so the size can
        // change between passes, such as 65536 words and then 1600 for the vectorscope.
        gl.glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(count * 4), garbage.data(), GL_DYNAMIC_COPY);
        gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);
    }
    std::vector<std::uint32_t> ReadCounters(std::size_t count)
    {
        const GLEntryPoints& gl = GL();
        // The shader's writes are not guaranteed to show in a mapping without the buffer update
        // barrier.
        gl.glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT);
        std::vector<std::uint32_t> values(count, 0);
        gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
        if (const void* mapped = gl.glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(count * 4), GL_MAP_READ_BIT))
        {
            // Copied out before the unmap, after which the pointer is no longer valid. If mapping
            // fails, the caller gets zeros along with the recorded failure.
            std::memcpy(values.data(), mapped, count * 4);
            gl.glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
        }
        else
            ADD_FAILURE() << "the counters could not be read";
        return values;
    }
    void Params(GLuint program, const float (&values)[4])
    {
        const GLEntryPoints& gl = GL();
        // glUniform4fv writes to the program in use, so the program must be current first.
        gl.glUseProgram(program);
        const GLint at = gl.glGetUniformLocation(program, kMonitorParamsParam);
        // A failed ASSERT leaves only this helper; the calling test carries on with the failure
        // recorded.
        ASSERT_GE(at, 0);
        gl.glUniform4fv(at, 1, values);
    }
    void Run(GLuint program, int x, int y)
    {
        const GLEntryPoints& gl = GL();
        gl.glUseProgram(program);
        gl.glDispatchCompute(GLuint(x), GLuint(y), 1);
        // Orders storage writes between dispatches: without it the gather kernel could add to
        // counters whose clearing is not yet visible.
        gl.glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    }
    // Rounds up so that a partly filled last group is still dispatched: 300 in groups of 256 gives
    // (300 + 255) / 256 = 2.
    static int Groups(int extent, int size) { return (extent + size - 1) / size; }

    // 0 means not created yet; GL never hands out 0 as a buffer name.
    GLuint buffer = 0;
};

TEST_F(MonitorKernelsOnDriver, TheChannelHistogramCountsEachChannelAsTheCpuModelDoes)
{
    // An odd half copy, so the last groups are partly outside it.
    constexpr int kWidth = 37;
    constexpr int kHeight = 21;
    std::vector<std::uint8_t> texels;
    const GLuint source = Source(kWidth, kHeight, texels);
    const GLuint clear = Kernel("post-monitor-histogram-clear.comp");
    const GLuint gather = Kernel("post-monitor-histogram-gather.comp");
    ASSERT_FALSE(HasFailure());
    for (int channel = 0; channel < 4; ++channel)
    {
        SCOPED_TRACE("channel " + std::to_string(channel));
        Counters(kMonitorHistogramBins);
        // This division does not round up, so it relies on the bin count being a multiple of the
        // group size.
        Run(clear, kMonitorHistogramBins / kMonitorGroupSize, 1);
        // The channel travels in the fourth component; 3 selects luma, as in the model below.
        Params(gather, {float(kWidth), float(kHeight), 0.0f, float(channel)});
        BindSampler(gather, kMonitorSourceParam, 0, source);
        // Rounding up starts invocations past the right and bottom edges. They must count nothing,
        // or the bins would hold more than the model's 777 texels.
        Run(gather, Groups(kWidth, kMonitorGroupSize), Groups(kHeight, kMonitorGroupSize));
        const std::vector<std::uint32_t> bins = ReadCounters(kMonitorHistogramBins);
        std::vector<std::uint32_t> model(kMonitorHistogramBins, 0);
        for (std::size_t i = 0; i < std::size_t(kWidth * kHeight); ++i)
        {
            const std::uint32_t r = texels[i * 4], g = texels[i * 4 + 1], b = texels[i * 4 + 2];
            ++model[channel == 0 ? r : channel == 1 ? g : channel == 2 ? b : Luma(r, g, b)];
        }
        EXPECT_EQ(bins, model);
        std::size_t used = 0;
        for (std::uint32_t count : model)
            used += count > 0;
        // Guards the test itself: a source that fell into a few bins would let a wrong kernel
        // match too easily.
        EXPECT_GT(used, 100u) << "the source spreads over many bins";
    }
}

TEST_F(MonitorKernelsOnDriver, TheVectorscopeCountsChromaCellsAsTheCpuModelDoes)
{
    constexpr int kWidth = 45;
    constexpr int kHeight = 19;
    std::vector<std::uint8_t> texels;
    const GLuint source = Source(kWidth, kHeight, texels);
    const GLuint clear = Kernel("post-monitor-vectorscope-clear.comp");
    const GLuint gather = Kernel("post-monitor-vectorscope-gather.comp");
    ASSERT_FALSE(HasFailure());
    // 40 does not divide 256, so levels share cells unevenly and the kernel's integer rounding is
    // tested as well.
    for (int size : {256, 40})
    {
        SCOPED_TRACE("size " + std::to_string(size));
        const std::size_t cells = std::size_t(size * size);
        Counters(cells);
        const float params[4] = {float(kWidth), float(kHeight), float(size), 0.0f};
        // Uniforms belong to a program, so the same values are set on both the clear and the
        // gather kernel.
        Params(clear, params);
        Run(clear, Groups(size, kMonitorGroupSize), Groups(size, kMonitorGroupSize));
        Params(gather, params);
        BindSampler(gather, kMonitorSourceParam, 0, source);
        Run(gather, Groups(kWidth, kMonitorGroupSize), Groups(kHeight, kMonitorGroupSize));
        const std::vector<std::uint32_t> counts = ReadCounters(cells);
        std::vector<std::uint32_t> model(cells, 0);
        for (std::size_t i = 0; i < std::size_t(kWidth * kHeight); ++i)
        {
            const int r = texels[i * 4], g = texels[i * 4 + 1], b = texels[i * 4 + 2];
            // Each row of weights adds up to 0, so every grey lands in the centre cell: 128 of
            // 256, or 20 of 40.
            const int cb = -43 * r - 85 * g + 128 * b;
            const int cr = 128 * r - 107 * g - 21 * b;
            // With 8-bit input the shifted sum runs from 128 to 65408, so it is never negative and
            // the division rounds down throughout. Pure blue at size 40 gives 65408 * 40 / 65536 =
            // 39, the last cell.
            const int x = std::clamp(((cb + 32768) * size) / 65536, 0, size - 1);
            const int y = std::clamp(((cr + 32768) * size) / 65536, 0, size - 1);
            ++model[std::size_t(y * size + x)];
        }
        EXPECT_EQ(counts, model);
        std::uint64_t total = 0;
        for (std::uint32_t c : counts)
            total += c;
        EXPECT_EQ(total, std::uint64_t(kWidth * kHeight)) << "every pixel once, the garbage cleared";
    }
}

TEST_F(MonitorKernelsOnDriver, TheWaveformCountsEachColumnByLevelAsTheCpuModelDoes)
{
    // The reduced copy is the picture's size; 300 levels take two groups a column.
    struct Case
    {
        // The height is both the number of source rows and the number of levels in the output.
        int width, height;
    };
    // With 256 rows a level equals its 8-bit value; with 300 the 256 values spread out and leave
    // some levels empty.
    for (const Case& c : {Case{23, 256}, Case{9, 300}})
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<std::uint8_t> texels;
        const GLuint source = Source(c.width, c.height, texels);
        const GLuint clear = Kernel("post-monitor-waveform-clear.comp");
        const GLuint gather = Kernel("post-monitor-waveform-gather.comp");
        ASSERT_FALSE(HasFailure());
        const std::size_t words = std::size_t(c.width * c.height) * 4;
        Counters(words);
        const float params[4] = {float(c.width), float(c.height), 0.0f, 0.0f};
        Params(clear, params);
        Run(clear, Groups(c.width, kMonitorGroupSize), Groups(c.height, kMonitorGroupSize));
        Params(gather, params);
        BindSampler(gather, kMonitorSourceParam, 0, source);
        // Dispatches one column of groups for each picture column, each group taking up to 256
        // rows, unlike the clear, which covers the grid in square tiles.
        Run(gather, c.width, Groups(c.height, 256));
        const std::vector<std::uint32_t> counts = ReadCounters(words);
        std::vector<std::uint32_t> model(words, 0);
        const std::uint32_t top = std::uint32_t(c.height - 1);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const std::size_t i = std::size_t(y * c.width + x);
                const std::uint32_t v[4] = {texels[i * 4], texels[i * 4 + 1], texels[i * 4 + 2],
                                            Luma(texels[i * 4], texels[i * 4 + 1], texels[i * 4 + 2])};
                for (int k = 0; k < 4; ++k)
                {
                    // Scales 0 to 255 onto 0 to top, with 127 rounding to nearest: at 300 rows,
                    // 128 gives (128 * 299 + 127) / 255 = 150, and 255 gives 299.
                    const std::uint32_t level = (v[k] * top + 127u) / 255u;
                    // Cells are stored level by level, four counters in each: red, green, blue and
                    // luma. The texel's row y does not enter the index.
                    ++model[(std::size_t(level) * std::size_t(c.width) + std::size_t(x)) * 4 + std::size_t(k)];
                }
            }
        EXPECT_EQ(counts, model);
    }
}

// The histogram display over 256 x 64 pixels: column x shows bin x, lit up to count / largest of the
// height (a pixel row y lit when its centre's v is at most that), dark above.
TEST_F(MonitorKernelsOnDriver, TheHistogramDisplayDrawsEachBinAsABarOfItsShare)
{
    constexpr int kWidth = 256;
    constexpr int kHeight = 64;
    const std::string text = ReadProgram("post-monitor-histogram-display-es31.glsl");
    ASSERT_FALSE(text.empty());
    // Cuts one stage out of the combined source, from after its #ifdef line to the next line
    // starting with #endif, keeping the last newline. Each block must be present and must not
    // contain a nested #endif at a line start.
    auto stage = [&](const char* name)
    {
        const std::string open = std::string("#ifdef ") + name + "\n";
        const std::size_t start = text.find(open) + open.size();
        return text.substr(start, text.find("\n#endif", start) - start + 1);
    };
    const GLuint program = LinkProgram({CompileShader(GL_VERTEX_SHADER, stage("VERTEX"), true, "vertex"),
                                        CompileShader(GL_FRAGMENT_SHADER, stage("FRAGMENT"), true, "fragment")},
                                       "in_POSITION0", "histogram display");
    ASSERT_NE(program, 0u);
    std::vector<std::uint32_t> bins(kMonitorHistogramBins);
    for (std::size_t i = 0; i < bins.size(); ++i)
        bins[i] = std::uint32_t((i * 37) % 101);
    // The other bins hold 0 to 100, so this one is the largest: it fills the full height, and no
    // other bar passes a quarter of it.
    bins[77] = 400;
    Counters(bins.size());
    const GLEntryPoints& gl = GL();
    // Writes through the binding Counters left in place, so it must follow that call; the counts
    // replace the garbage without running a kernel.
    gl.glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(bins.size() * 4), bins.data());
    const GLuint target = NewTexture2D(kWidth, kHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, GL_NEAREST, -1);
    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    framebuffers.push_back(framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    gl.glViewport(0, 0, kWidth, kHeight);
    // Blending or a depth test left on could alter or drop fragments, and the pixels are compared
    // exactly.
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_DEPTH_TEST);
    // The bars follow the texture coordinate; the program reads no size.
    gl.glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    DrawScreenTriangle(program, true);
    const std::vector<std::uint8_t> pixels = ReadRgba8(kWidth, kHeight);
    // Mismatches are tallied so that a broken display gives one failure instead of up to 16384.
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const double v = (y + 0.5) / kHeight;
            // A count of 100 gives 0.25 and lights rows 0 to 15, since row 15's centre is at 15.5
            // / 64. An empty bin lights nothing, because the lowest centre is already above 0.
            const bool lit = v <= double(bins[std::size_t(x)]) / 400.0;
            const std::uint8_t red = pixels[std::size_t(y * kWidth + x) * 4];
            wrong += lit ? red != 217 : red != 0;
        }
    EXPECT_EQ(wrong, 0);
}
} // namespace
} // namespace posttests
