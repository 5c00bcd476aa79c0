// The texture blender's and the grain's programs (Tools/PostProcessing/Shaders) on the driver: the
// 2D blend's two passes at GLSL ES 1.00 and 3.00 drawn over the screen triangle into a small target
// and read back against a lerp model (within 1/255); where the driver has ES 3.1, the two 3D kernels
// over a 32-texel cube dispatched in the blender's group counts (4 and 8 per side) and read back
// layer by layer against the same model (within a half float's step); the grain baking passes'
// grey and coloured noise; the histogram kernels against a CPU histogram. The programs are compiled straight from their files, so these tests
// check the programs themselves, not the engine's loading of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Utilities/BlendProgramNames.h"
#include "Managed/PostProcessing/Utilities/ExposureProgramNames.h"
#include "Managed/PostProcessing/Utilities/HistogramProgramNames.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingGLESFixture.h"

namespace posttests
{
namespace
{
// The stage's part of a program file ("#ifdef VERTEX" ... "#endif"), without the guard lines.
std::string Stage(const std::string& program, const char* stage)
{
    // The newline belongs to the search text, so a guard whose name merely begins with the stage's
    // name does not match. The first #endif ends the part, which suits files whose stage has no
    // conditional blocks of its own; NestedStage handles the others.
    const std::string open = std::string("#ifdef ") + stage + "\n";
    const std::size_t start = program.find(open);
    if (start == std::string::npos)
        return {};
    const std::size_t body = start + open.size();
    const std::size_t end = program.find("\n#endif", body);
    // The + 1 keeps the newline in front of #endif, so the last source line stays terminated. With
    // no closing guard the rest of the file is taken.
    return program.substr(body, end == std::string::npos ? std::string::npos : end - body + 1);
}

// Texel i of a test texture: each channel its own pattern over 0 ... 255.
std::uint8_t Channel(std::size_t i, int c, int seed)
{
    // The multipliers 37, 53, 69 and 85 are odd, so 256 consecutive texels take each byte value
    // once per channel. Raising the seed by one shifts a value by 91 modulo 256: texel 1, channel
    // 0 is 37 + 91 = 128 for seed 1 and 219 for seed 2. The models call this function again
    // instead of keeping the uploaded texels.
    return static_cast<std::uint8_t>((i * (37 + 16 * c) + static_cast<std::size_t>(seed) * 91 + c * 53) % 256);
}

// The common path of the tests: read a program file, compile and link it, set uniforms and
// samplers by name, draw or dispatch, read the result back and compare it with a model computed on
// the CPU. Helpers that return a value can only use EXPECT, since a fatal assertion needs a void
// function, so the tests look at HasFailure before they trust any pixels.
class BlendProgramsOnDriver : public PostProcessingGLESFixture
{
protected:
    // A fatal failure here keeps the test body from running, so the bodies can use the device
    // without checking it. The compute tests still look at the context's level themselves and skip
    // below ES 3.1.
    void SetUp() override
    {
        // ES 3.1 where the run's driver is not held lower: the kernels need it.
        ASSERT_TRUE(StartDevice(DriverIsES32() ? kGLContextLevelES31 : DriverLevel()));
    }

    GLuint Shader(GLenum kind, const std::string& text) { return CompileShader(kind, text, true); }
    // Compute programs pass null for the position, having no vertex attribute to place.
    GLuint Link(std::initializer_list<GLuint> shaders, const char* position) { return LinkProgram(shaders, position); }
    // The draw program of a 2D blend file, its position attribute at location 0.
    GLuint DrawProgram(const std::string& file, bool es3)
    {
        const std::string text = ReadProgram(file);
        // An empty text is recorded as a failure and still goes on to the compiler; the caller
        // stops at its next HasFailure.
        EXPECT_FALSE(text.empty()) << file;
        return Link({Shader(GL_VERTEX_SHADER, Stage(text, "VERTEX")), Shader(GL_FRAGMENT_SHADER, Stage(text, "FRAGMENT"))},
                    es3 ? "in_POSITION0" : "_glesVertex");
    }
    // An RGBA8 square filled from Channel. With nearest filtering and a target of the same side,
    // each pixel centre falls on a texel centre, so a pass reads the stored values unblended.
    GLuint Texture2D(int side, int seed)
    {
        std::vector<std::uint8_t> texels(std::size_t(side * side * 4));
        for (std::size_t i = 0; i < texels.size() / 4; ++i)
            for (int c = 0; c < 4; ++c)
                texels[i * 4 + std::size_t(c)] = Channel(i, c, seed);
        // Made on whichever texture unit is active.
        return NewTexture2D(side, side, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, texels.data(), GL_NEAREST, -1);
    }
    // Leaves the new framebuffer bound and without an attachment; the caller attaches a texture or
    // a layer next. The name goes into the fixture's list.
    GLuint Framebuffer()
    {
        GLuint framebuffer = 0;
        GL().glGenFramebuffers(1, &framebuffer);
        framebuffers.push_back(framebuffer);
        GL().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        return framebuffer;
    }
    // Draws the screen triangle with `program` into `target` (side x side); its pixels.
    std::vector<std::uint8_t> DrawBlend(GLuint program, GLuint target, int side)
    {
        const GLEntryPoints& gl = GL();
        // The target has to be bound before the draw and stay bound until ReadRgba8, which takes
        // the pixels back. The result holds four bytes a pixel, row by row, so pixel (x, y) starts
        // at (y * side + x) * 4.
        EXPECT_EQ(BindTarget(target), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl.glViewport(0, 0, side, side);
        // Blending left on would mix the target's earlier texels into the result, and a depth test
        // or culling could drop the triangle altogether.
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        // The flag follows the context's level and not the program's language: a GLSL ES 1.00
        // program drawn on an ES 3 context passes true.
        DrawScreenTriangle(program, device->Api().Level() >= kGLContextLevelES30);
        return ReadRgba8(side, side);
    }
    // The last two arguments change places on the way: BindSampler takes the texture before its
    // kind. Both are unsigned integers, so a mix-up would compile without a word.
    void Bind(GLuint program, const char* name, int unit, GLenum kind, GLuint texture)
    {
        BindSampler(program, name, unit, texture, kind);
    }
    // Sets a float uniform (width 1) or a vec4 (any other width, with four floats read from
    // `values`). The program is made current first because glUniform writes to the program in use,
    // and it stays current afterwards.
    void Vector(GLuint program, const char* name, const float* values, int width)
    {
        const GLEntryPoints& gl = GL();
        gl.glUseProgram(program);
        const GLint at = gl.glGetUniformLocation(program, name);
        // GL ignores a write to location -1 silently, so a misspelt name, or one the linker
        // dropped as unused, would otherwise only show up as wrong pixels.
        EXPECT_GE(at, 0) << name;
        if (width == 1)
            gl.glUniform1fv(at, 1, values);
        else
            gl.glUniform4fv(at, 1, values);
    }
};

// The lerp of two 8-bit values at t, in [0, 1].
double Lerp(std::uint8_t a, std::uint8_t b, double t)
{
    // For example 128 towards 219 at 0.25 is 150.75, or about 0.591 after the division.
    return (a + (double(b) - a) * t) / 255.0;
}

// Both passes read the same source and amount but draw into targets of their own, so the two
// results can be compared in one loop at the end of each language level.
TEST_F(BlendProgramsOnDriver, TheTwoDimensionalPassesMatchALerpAtBothLanguageLevels)
{
    constexpr int kSide = 8;
    const float amount = 0.25f;
    const float color[4] = {1.0f, 0.5f, 0.0f, 0.25f};
    struct Level
    {
        const char* suffix;
        bool es3;
    };
    const Level levels[] = {{"es2", false}, {"es3", true}};
    for (const Level& level : levels)
    {
        // GLSL ES 3.00 programs do not compile on an ES 2 context, so only the first level runs
        // there.
        if (level.es3 && DriverHeldToES2())
            continue;
        SCOPED_TRACE(level.suffix);
        // Seeds 1 and 2 are the ones the model below passes to Channel; the seeds have to change
        // together.
        const GLuint from = Texture2D(kSide, 1);
        const GLuint to = Texture2D(kSide, 2);
        // Made before any unit is chosen: making a texture binds it on the active unit.
        const GLuint blendTarget = Texture2D(kSide, 0);
        const GLuint tintTarget = Texture2D(kSide, 0);

        const GLuint textures2 = DrawProgram(std::string("post-texture-blend-") + level.suffix + ".glsl", level.es3);
        Bind(textures2, "_MainTex", 0, GL_TEXTURE_2D, from);
        Bind(textures2, "_BlendTargetTexture", 1, GL_TEXTURE_2D, to);
        Vector(textures2, "_BlendAmount", &amount, 1);
        const std::vector<std::uint8_t> blended = DrawBlend(textures2, blendTarget, kSide);

        const GLuint towardsColor = DrawProgram(std::string("post-color-blend-") + level.suffix + ".glsl", level.es3);
        Bind(towardsColor, "_MainTex", 0, GL_TEXTURE_2D, from);
        Vector(towardsColor, "_BlendAmount", &amount, 1);
        Vector(towardsColor, "_BlendTargetColor", color, 4);
        const std::vector<std::uint8_t> tinted = DrawBlend(towardsColor, tintTarget, kSide);
        // Stops before the comparison when a program, a uniform or the target failed, so that one
        // cause does not also bring up a meaningless pixel error.
        if (HasFailure())
            return;

        // One maximum covers both passes: a mismatch then reports a single figure instead of up to
        // 512 messages a level (64 texels, 4 channels, 2 passes).
        double worst = 0.0;
        for (std::size_t i = 0; i < std::size_t(kSide * kSide); ++i)
            for (int c = 0; c < 4; ++c)
            {
                const double texture = Lerp(Channel(i, c, 1), Channel(i, c, 2), amount);
                // The colour is given in 0 ... 1 and is brought to the texels' 0 ... 255 scale
                // first. For texel 1, green: 197 + (127.5 - 197) * 0.25 = 179.625, or about 0.704.
                const double colour = (Channel(i, c, 1) + (color[c] * 255.0 - Channel(i, c, 1)) * amount) / 255.0;
                worst = std::max(worst, std::abs(blended[i * 4 + std::size_t(c)] / 255.0 - texture));
                worst = std::max(worst, std::abs(tinted[i * 4 + std::size_t(c)] / 255.0 - colour));
            }
        // The stored byte is the nearest of 256 steps: at most half a step off, one step allowed.
        EXPECT_LE(worst, 1.0 / 255.0);
    }
}

TEST_F(BlendProgramsOnDriver, TheVolumeKernelsMatchALerpOverTheBlendersGroups)
{
    // Both conditions count: the driver may be capable while the run holds the context to a lower
    // level.
    if (!DriverIsES32() || device->Api().Level() < kGLContextLevelES31)
        GTEST_SKIP() << "the kernels need ES 3.1";
    const GLEntryPoints& gl = GL();
    constexpr int kSide = 32;
    const std::size_t count = std::size_t(kSide) * kSide * kSide;
    // Makes a 32-texel cube, either filled from Channel or left with undefined texels for a kernel
    // to write. Texel i runs along x first, then y, then z, which is the order the read-back loop
    // rebuilds.
    auto volume = [&](int seed, GLenum format, bool data)
    {
        std::vector<std::uint8_t> texels(count * 4);
        for (std::size_t i = 0; i < count; ++i)
            for (int c = 0; c < 4; ++c)
                texels[i * 4 + std::size_t(c)] = Channel(i, c, seed);
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);
        textures.push_back(texture);
        gl.glBindTexture(GL_TEXTURE_3D, texture);
        // Immutable storage is required here: ES 3.1 refuses glBindImageTexture for a texture that
        // was not made with glTexStorage.
        gl.glTexStorage3D(GL_TEXTURE_3D, 1, format, kSide, kSide, kSide);
        if (data)
            gl.glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, kSide, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE,
                               texels.data());
        gl.glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return texture;
    };
    const GLuint from = volume(1, GL_RGBA8, true);
    const GLuint to = volume(2, GL_RGBA8, true);
    // One output for each kernel, so the second kernel's check cannot pass on texels the first one
    // wrote.
    const GLuint outputs[] = {volume(0, GL_RGBA16F, false), volume(0, GL_RGBA16F, false)};
    const float color[4] = {0.25f, 1.0f, 0.5f, 0.0f};

    // One kernel run: `edge` is the side of its thread group in texels, `towardsColor` selects a
    // constant colour instead of a second volume as the end point, and `t` is the blend amount.
    struct Kernel
    {
        const char* file;
        std::uint32_t edge;
        bool towardsColor;
        float t;
    };
    const Kernel kernels[] = {{"post-blend-3d-textures.comp", Vantorel::Post::kBlend3DTextureGroupEdge, false, 0.25f},
                              {"post-blend-3d-color.comp", Vantorel::Post::kBlend3DColorGroupEdge, true, 0.75f}};
    for (std::size_t n = 0; n < std::size(kernels); ++n)
    {
        const Kernel& k = kernels[n];
        SCOPED_TRACE(k.file);
        const GLuint program = Link({Shader(GL_COMPUTE_SHADER, ReadProgram(k.file))}, nullptr);
        if (HasFailure())
            return;
        const GLuint output = outputs[n];
        // The first three components are the cube's size and the fourth is the blend amount, so
        // both kernels take their amount from the same vector.
        const float params[4] = {float(kSide), float(kSide), float(kSide), k.t};
        Vector(program, Vantorel::Post::kBlend3DParams, params, 4);
        Bind(program, Vantorel::Post::kBlend3DFrom, 0, GL_TEXTURE_3D, from);
        // Only the uniform the chosen kernel has is set, because Vector records a failure for a
        // name it cannot find.
        if (k.towardsColor)
            Vector(program, Vantorel::Post::kBlend3DColorParam, color, 4);
        else
            Bind(program, Vantorel::Post::kBlend3DTo, 1, GL_TEXTURE_3D, to);
        // GL_TRUE binds the volume with all its layers. With GL_FALSE the kernel would see a
        // single slice and the other 31 would stay unwritten.
        gl.glBindImageTexture(0, output, 0, GL_TRUE, 0, GL_WRITE_ONLY, GL_RGBA16F);
        // The blender's group count for the side: ceil(32 / edge) in each direction.
        const GLuint groups = GLuint((kSide + k.edge - 1) / k.edge);
        // An edge of 8 gives (32 + 7) / 8 = 4 and an edge of 4 gives (32 + 3) / 4 = 8. Pinning the
        // counts makes a changed group size fail here, ahead of the texel comparison.
        EXPECT_EQ(groups, k.towardsColor ? 8u : 4u);
        gl.glDispatchCompute(groups, groups, groups);
        // Image writes are not ordered against later commands by themselves. The framebuffer bit
        // makes them visible to the glReadPixels calls below, which read through an attachment.
        gl.glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT);

        Framebuffer();
        double worst = 0.0;
        std::vector<float> layer(std::size_t(kSide * kSide * 4));
        for (int z = 0; z < kSide; ++z)
        {
            // ES has no call that reads a texture back directly, so the slices are attached one
            // after another to the same framebuffer and read as floats.
            gl.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, output, 0, z);
            ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
            gl.glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_FLOAT, layer.data());
            ASSERT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
            for (std::size_t j = 0; j < std::size_t(kSide * kSide); ++j)
            {
                // The linear index of the texel in the uploaded volume: layer 1 starts at 1024. It
                // has to match the order `volume` filled, or the model would describe another
                // texel.
                const std::size_t i = std::size_t(z) * kSide * kSide + j;
                for (int c = 0; c < 4; ++c)
                {
                    // Brings either end point to the 0 ... 255 scale, so a single lerp formula
                    // serves both kernels.
                    const double end = k.towardsColor ? color[c] * 255.0 : double(Channel(i, c, 2));
                    const double expected = (Channel(i, c, 1) + (end - Channel(i, c, 1)) * k.t) / 255.0;
                    worst = std::max(worst, std::abs(double(layer[j * 4 + std::size_t(c)]) - expected));
                }
            }
        }
        // A half float near 1 is good to 1/2048.
        EXPECT_LE(worst, 1.0 / 1024.0);
    }
}

// The grain baking program at both language levels: the monochrome pass writes one grey value a
// texel, the coloured pass three different ones, both spread over the range and moved by the phase.
TEST_F(BlendProgramsOnDriver, TheGrainPassesBakeGreyAndColouredNoiseThatMovesWithThePhase)
{
    constexpr int kSide = 16;
    const float noise[4] = {12.9898f, 78.233f, 43758.5453f, 0.0f};
    struct Level
    {
        const char* suffix;
        bool es3;
    };
    const Level levels[] = {{"es2", false}, {"es3", true}};
    for (const Level& level : levels)
    {
        if (level.es3 && DriverHeldToES2())
            continue;
        SCOPED_TRACE(level.suffix);
        std::vector<std::uint8_t> baked[3];
        // Three bakes that differ in one thing at a time: 0 and 1 share the phase and differ in
        // the pass, 0 and 2 share the pass and differ in the phase.
        const char* kinds[] = {"mono", "color", "mono"};
        const float phases[] = {1.5f, 1.5f, 2.5f};
        for (int k = 0; k < 3; ++k)
        {
            // The target's starting pattern can never pass for grey: its red is 37i and its green
            // 53i + 53 modulo 256, and these differ for every i. A pass that draws nothing
            // therefore fails the checks below.
            const GLuint target = Texture2D(kSide, 0);
            const GLuint program = DrawProgram(std::string("post-grain-") + kinds[k] + "-" + level.suffix + ".glsl", level.es3);
            Vector(program, "_GrainPhase", &phases[k], 1);
            Vector(program, "_GrainNoiseParams", noise, 4);
            baked[k] = DrawBlend(program, target, kSide);
        }
        if (HasFailure())
            return;
        // The extremes start at the opposite ends, so the first texel replaces them.
        int low = 255, high = 0, coloured = 0, moved = 0;
        for (std::size_t i = 0; i < std::size_t(kSide * kSide); ++i)
        {
            const std::uint8_t* grey = &baked[0][i * 4];
            const std::uint8_t* colour = &baked[1][i * 4];
            EXPECT_EQ(grey[0], grey[1]);
            EXPECT_EQ(grey[1], grey[2]);
            EXPECT_EQ(grey[3], 255);
            low = std::min(low, int(grey[0]));
            high = std::max(high, int(grey[0]));
            // The comparison adds 0 or 1, so this counts texels with at least two different
            // channels and not the channels themselves.
            coloured += colour[0] != colour[1] || colour[1] != colour[2];
            // Red alone is enough, as the checks above hold the three channels of the monochrome
            // pass equal.
            moved += baked[2][i * 4] != grey[0];
        }
        EXPECT_LT(low, 64) << "noise reaches the dark end";
        EXPECT_GT(high, 192) << "and the bright end";
        // More than 128 of the 256 texels have to differ. Noise values may coincide now and then,
        // so asking for all of them would be too strict.
        EXPECT_GT(coloured, kSide * kSide / 2) << "the coloured pass's channels differ";
        EXPECT_GT(moved, kSide * kSide / 2) << "another phase gives other grain";
    }
}

// The histogram kernels at ES 3.1 over a 64 x 48 source: cleared, then every pixel counted once into
// its log2-luminance bin, against a CPU histogram of the same pixels (within 0.5% of the pixels a bin).
TEST_F(BlendProgramsOnDriver, TheHistogramKernelsCountTheSourceAsACpuHistogramDoes)
{
    if (!DriverIsES32() || device->Api().Level() < kGLContextLevelES31)
        GTEST_SKIP() << "the kernels need ES 3.1";
    const GLEntryPoints& gl = GL();
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    using namespace Vantorel::Post;
    // A source whose luminance spreads over the stops an 8-bit texture can hold.
    std::vector<std::uint8_t> texels(std::size_t(kWidth * kHeight * 4));
    // Runs of seven texels share a divisor: 1 for texels 0 to 6, 2 for 7 to 13, up to 128 for 49
    // to 55, then 1 again. The integer division turns many dim values into 0, so black pixels are
    // part of the test. Alpha stays at 255.
    for (std::size_t i = 0; i < std::size_t(kWidth * kHeight); ++i)
        for (int c = 0; c < 4; ++c)
            texels[i * 4 + std::size_t(c)] = c == 3 ? 255 : Channel(i, c, 3) / std::uint8_t(1u << ((i / 7) % 8));
    GLuint source = 0;
    gl.glGenTextures(1, &source);
    textures.push_back(source);
    gl.glBindTexture(GL_TEXTURE_2D, source);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // The default minifying filter expects mipmaps. Only level 0 is uploaded here, so without this
    // line the texture would be incomplete and would not give its texels.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // The buffer is in none of the fixture's lists, so both ways out of the test from here delete
    // it.
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    // The counters start at a value far above the tolerance, so a bin the clear kernel misses
    // shows in the comparison.
    std::vector<std::uint32_t> garbage(kHistogramBins, 12345u);
    gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
    gl.glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(garbage.size() * 4), garbage.data(), GL_DYNAMIC_COPY);
    gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);

    const GLuint clear = Link({Shader(GL_COMPUTE_SHADER, ReadProgram("post-histogram-clear.comp"))}, nullptr);
    const GLuint gather = Link({Shader(GL_COMPUTE_SHADER, ReadProgram("post-histogram-gather.comp"))}, nullptr);
    if (HasFailure())
    {
        gl.glDeleteBuffers(1, &buffer);
        return;
    }
    gl.glUseProgram(clear);
    // Rounds the group count up, so a bin count that is not a multiple of the group size still has
    // its last bins cleared.
    gl.glDispatchCompute(GLuint((kHistogramBins + kHistogramGroupSize - 1) / kHistogramGroupSize), 1, 1);
    // The gather kernel adds to these counters, so it has to see the zeros. Without the barrier it
    // could count on top of the old contents.
    gl.glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    // Maps log2 luminance onto 0 ... 1 as value * scale + offset, with the lowest EV at 0 and the
    // highest at 1. The model below writes the same mapping as / 18 + 0.5, which is a range of -9
    // to 9, so a change of the constants needs a change there too.
    const float scale = 1.0f / (kHistogramMaxEv - kHistogramMinEv);
    const float params[4] = {scale, -kHistogramMinEv * scale, float(kWidth), float(kHeight)};
    Vector(gather, kHistogramScaleOffsetResParam, params, 4);
    Bind(gather, kHistogramSourceParam, 0, GL_TEXTURE_2D, source);
    // One invocation per 2 x 2 pixels, in the layer's group counts.
    gl.glDispatchCompute(GLuint(std::ceil(kWidth * 0.5 / kHistogramGroupSize)),
                         GLuint(std::ceil(kHeight * 0.5 / kHistogramGroupSize)), 1);
    // The buffer-update bit is the one that covers glMapBufferRange; without it the mapping could
    // show counters from before the dispatch.
    gl.glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT);
    std::vector<std::uint32_t> bins(kHistogramBins, 0);
    gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
    // A failed mapping is recorded and leaves `bins` at zero. The test still runs on to the
    // deletion of the buffer.
    if (const void* mapped = gl.glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(bins.size() * 4), GL_MAP_READ_BIT))
    {
        std::memcpy(bins.data(), mapped, bins.size() * 4);
        gl.glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
    }
    else
        ADD_FAILURE() << "the counters could not be read";
    gl.glDeleteBuffers(1, &buffer);

    std::vector<std::uint32_t> model(kHistogramBins, 0);
    for (std::size_t i = 0; i < std::size_t(kWidth * kHeight); ++i)
    {
        // The floor keeps log2 away from zero. A black texel becomes 1e-10, whose log2 is about
        // -33.2; its position is clamped to 0 and it lands in the first bin.
        const double luminance = std::max(0.2126 * texels[i * 4] / 255.0 + 0.7152 * texels[i * 4 + 1] / 255.0 +
                                              0.0722 * texels[i * 4 + 2] / 255.0,
                                          1.0e-10);
        const double position = std::clamp(std::log2(luminance) / 18.0 + 0.5, 0.0, 1.0);
        // A position of exactly 1 would index one past the last bin, hence the minimum. An 8-bit
        // source stays well below it: white has log2 luminance 0 and position 0.5, the middle of
        // the histogram.
        ++model[std::min(std::size_t(position * kHistogramBins), std::size_t(kHistogramBins - 1))];
    }
    std::uint64_t total = 0;
    std::size_t used = 0;
    for (int b = 0; b < kHistogramBins; ++b)
    {
        total += bins[std::size_t(b)];
        used += model[std::size_t(b)] > 0;
        // 0.5% of 3072 pixels is 15.36, so up to 15 pixels a bin may differ where float and double
        // rounding put a luminance on different sides of a bin's edge.
        EXPECT_LE(std::abs(double(bins[std::size_t(b)]) - double(model[std::size_t(b)])), 0.005 * kWidth * kHeight)
            << "bin " << b;
    }
    // This one is exact. A pixel that rounds into the neighbouring bin leaves the sum alone, while
    // a skipped or doubly counted pixel changes it.
    EXPECT_EQ(total, std::uint64_t(kWidth * kHeight)) << "every pixel once, the clear included";
    // Judges the source and not the kernel: it counts bins of the model, so that a nearly flat
    // image cannot make the comparison trivial.
    EXPECT_GT(used, 20u) << "the source spreads over many bins";
}
// The exposure of a histogram as the kernels define it, in double precision: the mean of each bin's
// centre log2 luminance over the pixels between the two percentiles, clamped to [2^min, 2^max] as a
// luminance, compensation over it.
double ModelExposure(const std::vector<std::uint32_t>& bins, double low, double high, double minEv, double maxEv,
                     double compensation)
{
    double total = 0;
    for (std::uint32_t b : bins)
        total += b;
    double below = 0, weighted = 0, counted = 0;
    for (std::size_t i = 0; i < bins.size(); ++i)
    {
        // The overlap of this bin's pixels [below, below + count] with the window [total * low,
        // total * high]. For bins 10, 20, 10 and percentiles 0.5 and 0.95 the window is 20 to 38,
        // and the bins add 0, 10 and 8. A bin outside the window gives a negative difference,
        // which is raised to 0.
        const double part = std::max(std::min(below + bins[i], total * high) - std::max(below, total * low), 0.0);
        below += bins[i];
        // The centre of bin i as log2 luminance over the range -9 ... 9. In the three-bin example
        // the last two centres are 0 and 6, so the average is 6 * 8 / 18, about 2.67, and the
        // exposure at compensation 1 about 0.157.
        weighted += part * (((double(i) + 0.5) / double(bins.size())) - 0.5) * 18.0;
        counted += part;
    }
    // An empty window counts as log2 luminance 0 and avoids dividing by zero.
    const double average = counted > 0 ? weighted / counted : 0.0;
    return compensation / std::clamp(std::exp2(average), std::exp2(minEv), std::exp2(maxEv));
}

TEST_F(BlendProgramsOnDriver, TheExposureKernelsFollowADoubleModelOfTheReadBackHistogram)
{
    if (!DriverIsES32() || device->Api().Level() < kGLContextLevelES31)
        GTEST_SKIP() << "the kernels need ES 3.1";
    const GLEntryPoints& gl = GL();
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    using namespace Vantorel::Post;
    // Two frames: a dark one (each texel divided by up to 2^7) and a bright one (up to 2^1).
    auto histogramOf = [&](int shift) {
        std::vector<std::uint8_t> texels(std::size_t(kWidth * kHeight * 4));
        // Runs of five texels share a divisor. Shift 1 alternates between 1 and 2; shift 7 goes
        // through 1, 2, 4 ... 128 and starts again at texel 40.
        for (std::size_t i = 0; i < std::size_t(kWidth * kHeight); ++i)
            for (int c = 0; c < 4; ++c)
                texels[i * 4 + std::size_t(c)] =
                    c == 3 ? 255 : std::uint8_t(Channel(i, c, 5) / std::uint8_t(1u << ((i / 5) % std::size_t(shift + 1))));
        GLuint source = 0;
        gl.glGenTextures(1, &source);
        textures.push_back(source);
        gl.glBindTexture(GL_TEXTURE_2D, source);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return source;
    };
    const GLuint dark = histogramOf(7);
    const GLuint bright = histogramOf(1);

    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    std::vector<std::uint32_t> zeros(kHistogramBins, 0u);
    gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
    gl.glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(zeros.size() * 4), zeros.data(), GL_DYNAMIC_COPY);
    gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);
    const GLuint clear = Link({Shader(GL_COMPUTE_SHADER, ReadProgram("post-histogram-clear.comp"))}, nullptr);
    const GLuint gather = Link({Shader(GL_COMPUTE_SHADER, ReadProgram("post-histogram-gather.comp"))}, nullptr);
    const GLuint fixed = Link({Shader(GL_COMPUTE_SHADER, ReadProgram("post-exposure-fixed.comp"))}, nullptr);
    const GLuint progressive = Link({Shader(GL_COMPUTE_SHADER, ReadProgram("post-exposure-progressive.comp"))}, nullptr);
    if (HasFailure())
    {
        gl.glDeleteBuffers(1, &buffer);
        return;
    }
    // The mapping for -9 ... 9, written out: 1 / 18 and 9 / 18. ModelExposure uses the same 18 and
    // 0.5, so the two must agree.
    const float scaleOffsetRes[4] = {1.0f / 18.0f, 0.5f, float(kWidth), float(kHeight)};
    // The histogram of a source, generated as the layer does and read back.
    auto generate = [&](GLuint source) {
        // Besides returning the bins, this leaves them in the shared buffer, where the exposure
        // kernels read them. The last source passed in is therefore the one the next `run`
        // measures.
        gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);
        gl.glUseProgram(clear);
        gl.glDispatchCompute(GLuint((kHistogramBins + kHistogramGroupSize - 1) / kHistogramGroupSize), 1, 1);
        gl.glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
        Vector(gather, kHistogramScaleOffsetResParam, scaleOffsetRes, 4);
        Bind(gather, kHistogramSourceParam, 0, GL_TEXTURE_2D, source);
        gl.glDispatchCompute(GLuint(std::ceil(kWidth * 0.5 / kHistogramGroupSize)),
                             GLuint(std::ceil(kHeight * 0.5 / kHistogramGroupSize)), 1);
        gl.glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT);
        std::vector<std::uint32_t> bins(kHistogramBins, 0);
        gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
        if (const void* mapped = gl.glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(bins.size() * 4), GL_MAP_READ_BIT))
        {
            std::memcpy(bins.data(), mapped, bins.size() * 4);
            gl.glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
        }
        else
            ADD_FAILURE() << "the counters could not be read";
        return bins;
    };
    // The pair of 1 x 1 RFloat exposure targets.
    GLuint pair[2] = {};
    for (GLuint& t : pair)
    {
        gl.glGenTextures(1, &t);
        textures.push_back(t);
        gl.glBindTexture(GL_TEXTURE_2D, t);
        // Immutable storage again, as `run` binds these textures as images.
        gl.glTexStorage2D(GL_TEXTURE_2D, 1, GL_R32F, 1, 1);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    auto readBack = [&](GLuint texture) {
        Framebuffer();
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // Starts at -1, which no exposure here can be, so a read that wrote nothing does not look
        // like a result.
        float pixel[4] = {-1, -1, -1, -1};
        gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, pixel);
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        return double(pixel[0]);
    };
    // Runs an exposure kernel once over the counters now in the buffer and writes one texel of
    // `to`. `from` is the previous exposure for the progressive kernel; the fixed kernel has none
    // and passes 0.
    auto run = [&](GLuint kernel, GLuint from, GLuint to, const float* params1, const float* params2) {
        gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);
        Vector(kernel, kExposureParams1, params1, 4);
        Vector(kernel, kExposureParams2, params2, 4);
        Vector(kernel, kExposureScaleOffsetRes, scaleOffsetRes, 4);
        if (from != 0)
            Bind(kernel, kExposureSourceParam, 0, GL_TEXTURE_2D, from);
        gl.glUseProgram(kernel);
        gl.glBindImageTexture(0, to, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R32F);
        gl.glDispatchCompute(1, 1, 1);
        // The texel written here is read next either as a framebuffer attachment or as the
        // following frame's source texture, so the barrier covers all kinds of access.
        gl.glMemoryBarrier(GL_ALL_BARRIER_BITS);
    };

    // The fixed kernel over several filterings and EV ranges of the dark frame.
    const std::vector<std::uint32_t> darkBins = generate(dark);
    // `low` and `high` are fractions of the pixel count and the EV bounds are log2 values, which
    // become luminances only when the parameters are packed.
    struct Case
    {
        double low, high, minEv, maxEv, compensation;
    };
    // Two windows are very narrow: 0.0001 of 3072 pixels is about a third of a pixel and 0.0006
    // about 1.8, so the kernel has to weigh parts of a bin. With EV 0 to 0 the exposure is 1
    // whatever the histogram holds. With EV 2 to 5 the average lies under the range, so the lower
    // bound 2^2 gives 0.25.
    const Case cases[] = {{0.5, 0.95, -9, 9, 1},   {0.1, 0.99, -9, 9, 1}, {0.01, 0.0101, -9, 9, 2},
                          {0.5, 0.95, 0, 0, 1},    {0.5, 0.95, -2, 3, 0.5}, {0.5994, 0.6, -9, 9, 1},
                          {0.5, 0.95, 2, 5, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high) + " EV " + std::to_string(c.minEv) + " " +
                     std::to_string(c.maxEv));
        const float p1[4] = {float(c.low), float(c.high), std::exp2(float(c.minEv)), std::exp2(float(c.maxEv))};
        // Of these four only the compensation enters the model of the fixed kernel; the two speeds
        // and the frame time matter to the progressive one.
        const float p2[4] = {1, 2, float(c.compensation), 1.0f / 30};
        run(fixed, 0, pair[0], p1, p2);
        const double model = ModelExposure(darkBins, c.low, c.high, c.minEv, c.maxEv, c.compensation);
        EXPECT_NEAR(readBack(pair[0]), model, 1e-4 * model);
    }

    // The first frame: fixed on the dark frame into target 0, copied into 1; then 30 progressive frames
    // of the bright one (speed up 2), then 10 of the dark one again (speed down 1), ping-ponging.
    const float p1[4] = {0.5f, 0.95f, std::exp2(-9.0f), std::exp2(9.0f)};
    const float p2[4] = {1.0f, 2.0f, 1.0f, 1.0f / 30};
    // Both targets get the same starting exposure, so the first progressive frame may read either.
    // This has to come before generate(bright), which replaces the dark counters in the buffer.
    run(fixed, 0, pair[0], p1, p2);
    run(fixed, 0, pair[1], p1, p2);
    double model = ModelExposure(darkBins, 0.5, 0.95, -9, 9, 1);
    ASSERT_NEAR(readBack(pair[0]), model, 1e-4 * model);
    const std::vector<std::uint32_t> brightBins = generate(bright);
    const double brightTarget = ModelExposure(brightBins, 0.5, 0.95, -9, 9, 1);
    // Makes sure there is a wide gap to cross; with similar targets the adaptation below would
    // hardly move and prove little.
    ASSERT_LT(brightTarget, model * 0.5) << "the bright frame needs a much lower exposure";
    int pp = 0;
    for (int frame = 0; frame < 40; ++frame)
    {
        SCOPED_TRACE(frame);
        // The model's bins and the buffer's contents have to switch on the same frame. The bins of
        // the dark source are already known, so the returned copy is dropped and only the refilled
        // buffer matters.
        const std::vector<std::uint32_t>& bins = frame < 30 ? brightBins : darkBins;
        if (frame == 30)
            generate(dark);
        const double target = ModelExposure(bins, 0.5, 0.95, -9, 9, 1);
        // A lower exposure means a brighter image, which is followed at speed 2; the way back to
        // the dark frame uses speed 1.
        const double speed = target < model ? 2.0 : 1.0;
        // Each frame covers a fixed share of the remaining distance: 1 - exp(-2 / 30), about 6.4%,
        // at speed 2. After 30 frames exp(-2), about 13.5%, is left; the 10 dark frames at speed 1
        // then cover about 28% of the way back.
        model += (target - model) * (1.0 - std::exp(-speed / 30.0));
        // Reads one target and writes the other. With pp = 0 the source is pair[1] and the
        // destination pair[0]; pp then becomes 1 and the roles swap, so a frame always starts from
        // what the previous one wrote.
        run(progressive, pair[(pp + 1) % 2], pair[(pp + 2) % 2], p1, p2);
        const double read = readBack(pair[(pp + 2) % 2]);
        pp = (pp + 3) % 2;
        // Wider than the fixed kernel's bound, because the kernel feeds on its own float output
        // while the model runs on in double, and small differences may add up over the frames.
        EXPECT_NEAR(read, model, 1e-3 * model);
        if (frame == 29)
        {
            EXPECT_LT(read, (ModelExposure(darkBins, 0.5, 0.95, -9, 9, 1) + brightTarget) / 2)
                << "a second at speed 2 covers most of the way";
        }
    }
    gl.glDeleteBuffers(1, &buffer);
}
// The stage's part of a program file whose stage holds keyword blocks of its own: up to the #endif
// that closes the stage's guard.
std::string NestedStage(const std::string& program, const char* stage)
{
    const std::string open = std::string("#ifdef ") + stage + "\n";
    const std::size_t start = program.find(open);
    if (start == std::string::npos)
        return {};
    const std::size_t body = start + open.size();
    // Depth 1 stands for the stage's own guard. A block inside it, such as a keyword's #ifdef,
    // raises the depth to 2 and its #endif brings it back to 1; the #endif that reaches 0 ends the
    // stage and is left out.
    int depth = 1;
    std::size_t line = body;
    while (line < program.size())
    {
        const std::size_t end = program.find('\n', line);
        const std::string text = program.substr(line, end == std::string::npos ? std::string::npos : end - line);
        // The prefix matches #if, #ifdef and #ifndef alike, while #else and #elif leave the depth
        // unchanged. Only directives at the very start of a line are seen.
        if (text.rfind("#if", 0) == 0)
            ++depth;
        else if (text.rfind("#endif", 0) == 0 && --depth == 0)
            return program.substr(body, line - body);
        // The last line has no newline after it, so there is no next line to move to.
        if (end == std::string::npos)
            break;
        line = end + 1;
    }
    // Reached when the guard is never closed: the rest of the file counts as the stage.
    return program.substr(body);
}

// A program of a file with keywords defined (after the version line at ES 3.0).
std::string WithKeywords(const std::string& stage, const std::vector<std::string>& keywords)
{
    // Each keyword becomes a define without a value, enough for #ifdef. An empty list gives the
    // stage back unchanged.
    std::string defines;
    for (const std::string& k : keywords)
        defines += "#define " + k + "\n";
    // GLSL ES 3.00 wants #version ahead of everything else, so the defines go behind that line. A
    // stage without one, as in GLSL ES 1.00, can simply have them in front.
    const std::size_t version = stage.find("#version");
    if (version == std::string::npos)
        return defines + stage;
    const std::size_t eol = stage.find('\n', version);
    return stage.substr(0, eol + 1) + defines + stage.substr(eol + 1);
}

// The composite's vignette and bloom, and the bloom program's prefilter and upsample, drawn on the
// driver at GLSL ES 1.00 and 3.00 over the screen triangle and read back against models of their
// formulas (within 2/255).
TEST_F(BlendProgramsOnDriver, TheCompositeAndBloomPassesMatchTheirModels)
{
    // An ES 3 context also runs GLSL ES 1.00, so there both files are tested; a lower context runs
    // only the first.
    const bool es3 = device->Api().Level() >= kGLContextLevelES30;
    constexpr int kSide = 16;
    auto solid = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, int w, int h) {
        std::vector<std::uint8_t> texels(std::size_t(w * h * 4));
        for (std::size_t i = 0; i < texels.size(); i += 4)
        {
            texels[i] = r;
            texels[i + 1] = g;
            texels[i + 2] = b;
            texels[i + 3] = a;
        }
        // A unit no program here samples: making a texture leaves the programs' bindings alone.
        return NewTexture2D(w, h, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, texels.data(), GL_NEAREST, 7);
    };
    for (const bool useEs3 : {false, true})
    {
        if (useEs3 && !es3)
            continue;
        SCOPED_TRACE(useEs3 ? "ES 3.0" : "ES 2.0");
        const char* suffix = useEs3 ? "-es3.glsl" : "-es2.glsl";
        // The keywords are defined in both stages, so that vertex and fragment shader agree on the
        // blocks they compile.
        auto program = [&](const std::string& file, const std::vector<std::string>& keywords) {
            const std::string text = ReadProgram(file);
            EXPECT_FALSE(text.empty()) << file;
            return Link({Shader(GL_VERTEX_SHADER, WithKeywords(NestedStage(text, "VERTEX"), keywords)),
                         Shader(GL_FRAGMENT_SHADER, WithKeywords(NestedStage(text, "FRAGMENT"), keywords))},
                        useEs3 ? "in_POSITION0" : "_glesVertex");
        };
        const GLuint grey = solid(200, 150, 100, 255, kSide, kSide);
        // White reads as 1 in every channel. As the exposure it leaves the source unscaled, which
        // is why the models below have no exposure factor.
        const GLuint white = solid(255, 255, 255, 255, 1, 1);
        const float uvTransform[4] = {1, 1, 0, 0};
        const float zero = 0.0f;

        // Classic vignette: intensity 0.6, smoothness 0.4, roundness 1, not rounded, centre (0.5, 0.5),
        // colour (0.2, 0.1, 0, 1).
        {
            const GLuint vignette = program(std::string("post-composite") + suffix, {"VIGNETTE"});
            if (HasFailure())
                return;
            Bind(vignette, "_MainTex", 0, GL_TEXTURE_2D, grey);
            Bind(vignette, "_AutoExposureTexture", 1, GL_TEXTURE_2D, white);
            Bind(vignette, "_VignetteMask", 2, GL_TEXTURE_2D, white);
            Vector(vignette, "_UvTransform", uvTransform, 4);
            Vector(vignette, "_LumaInAlpha", &zero, 1);
            const float colour[4] = {0.2f, 0.1f, 0.0f, 1.0f};
            const float centre[4] = {0.5f, 0.5f, 0, 0};
            // The packed values are 1.8 and 2: the model scales the distances by the first and
            // uses the second as the exponent of the falloff.
            const float params[4] = {0.6f * 3, 0.4f * 5, 1.0f, 0.0f};
            Vector(vignette, "_VignetteColor", colour, 4);
            Vector(vignette, "_VignetteCenter", centre, 4);
            Vector(vignette, "_VignetteParams", params, 4);
            Vector(vignette, "_VignetteMode", &zero, 1);
            const GLuint target = solid(0, 0, 0, 0, kSide, kSide);
            const std::vector<std::uint8_t> pixels = DrawBlend(vignette, target, kSide);
            double darkest = 1.0;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                {
                    const double u = (x + 0.5) / kSide, v = (y + 0.5) / kSide;
                    const double dx = std::fabs(u - 0.5) * params[0], dy = std::fabs(v - 0.5) * params[0];
                    const double cx = std::min(dx, 1.0), cy = std::min(dy, 1.0);
                    // In the corner texel both distances are 0.46875 * 1.8, about 0.844, and their
                    // squares sum to 1.42, so the clamp gives a factor of 0. Beside the centre the
                    // factor is about 0.987.
                    const double f = std::pow(std::clamp(1.0 - (cx * cx + cy * cy), 0.0, 1.0), double(params[1]));
                    darkest = std::min(darkest, f);
                    const double in[3] = {200 / 255.0, 150 / 255.0, 100 / 255.0};
                    for (int c = 0; c < 3; ++c)
                    {
                        // The factor fades between the tinted and the plain source. Red at factor
                        // 0 is 0.784 * 0.2, about 0.157, and at factor 1 it is unchanged.
                        const double model = in[c] * (colour[c] + (1 - colour[c]) * f);
                        EXPECT_NEAR(pixels[std::size_t((y * kSide + x) * 4 + c)] / 255.0, model, 2.0 / 255)
                            << x << "," << y << " channel " << c;
                    }
                }
            EXPECT_LT(darkest, 0.5) << "the corners darken";
        }

        // Masked vignette at opacity 0.5 with a black mask: half way to the tinted colour.
        {
            const GLuint masked = program(std::string("post-composite") + suffix, {"VIGNETTE"});
            const GLuint black = solid(0, 0, 0, 255, 4, 4);
            Bind(masked, "_MainTex", 0, GL_TEXTURE_2D, grey);
            Bind(masked, "_AutoExposureTexture", 1, GL_TEXTURE_2D, white);
            Bind(masked, "_VignetteMask", 2, GL_TEXTURE_2D, black);
            Vector(masked, "_UvTransform", uvTransform, 4);
            Vector(masked, "_LumaInAlpha", &zero, 1);
            const float colour[4] = {0.5f, 0.0f, 1.0f, 1.0f};
            const float one = 1.0f;
            const float half = 0.5f;
            Vector(masked, "_VignetteColor", colour, 4);
            Vector(masked, "_VignetteMode", &one, 1);
            Vector(masked, "_VignetteOpacity", &half, 1);
            const std::vector<std::uint8_t> pixels = DrawBlend(masked, solid(0, 0, 0, 0, kSide, kSide), kSide);
            const double in[3] = {200 / 255.0, 150 / 255.0, 100 / 255.0};
            // Source and mask are flat, so one pixel of the first row is enough. Red goes from
            // 0.784 half way to 0.392 and ends at about 0.588; blue keeps its value, its tint
            // being 1.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pixels[std::size_t(5 * 4 + c)] / 255.0, in[c] + (in[c] * colour[c] - in[c]) * 0.5, 2.0 / 255)
                    << "channel " << c;
        }

        // Bloom in the composite: a flat bloom texture of 0.25, boost 1, tint (1, 0.5, 0), dirt 0.
        for (const char* keyword : {"BLOOM", "BLOOM_LOW"})
        {
            SCOPED_TRACE(keyword);
            const GLuint composite = program(std::string("post-composite") + suffix, {keyword});
            const GLuint bloomTexture = solid(64, 64, 64, 255, 8, 8);
            const GLuint black = solid(0, 0, 0, 255, 1, 1);
            // Dark enough that the sum stays below 1, where the 8-bit target would cut it off: red
            // 40 + 64 = 104, green 40 + 32 = 72, blue 40.
            const GLuint dark = solid(40, 40, 40, 255, kSide, kSide);
            Bind(composite, "_MainTex", 0, GL_TEXTURE_2D, dark);
            Bind(composite, "_AutoExposureTexture", 1, GL_TEXTURE_2D, white);
            Bind(composite, "_BloomTexture", 2, GL_TEXTURE_2D, bloomTexture);
            Bind(composite, "_DirtTexture", 3, GL_TEXTURE_2D, black);
            Vector(composite, "_UvTransform", uvTransform, 4);
            Vector(composite, "_LumaInAlpha", &zero, 1);
            const float settings[4] = {1.4f, 1.0f, 0.0f, 6.0f};
            const float tint[4] = {1.0f, 0.5f, 0.0f, 1.0f};
            const float tile[4] = {1, 1, 0, 0};
            // The size of the 8 x 8 bloom texture, not of the source. As that texture is flat, the
            // model needs no term for the filter's footprint.
            const float texel[4] = {1.0f / 8, 1.0f / 8, 8, 8};
            Vector(composite, "_BloomSettings", settings, 4);
            Vector(composite, "_BloomColor", tint, 4);
            Vector(composite, "_DirtTileOffset", tile, 4);
            Vector(composite, "_BloomTexelSize", texel, 4);
            const std::vector<std::uint8_t> pixels = DrawBlend(composite, solid(0, 0, 0, 0, kSide, kSide), kSide);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pixels[std::size_t((7 * kSide + 7) * 4 + c)] / 255.0,
                            40 / 255.0 + 64 / 255.0 * tint[c], 2.0 / 255)
                    << "channel " << c;
        }

        // The bloom prefilter (reduced): exposure 0.5, threshold 0.5 with knee 0.5 x 0.5, clamp 10,
        // over a flat source: c' = c x e, then the soft threshold of its brightest channel.
        {
            const GLuint prefilter = program(std::string("post-bloom-prefilter-low") + suffix, {});
            const GLuint source = solid(255, 128, 32, 255, kSide, kSide);
            const GLuint exposure = solid(128, 0, 0, 255, 1, 1);
            Bind(prefilter, "_MainTex", 0, GL_TEXTURE_2D, source);
            Bind(prefilter, "_AutoExposureTexture", 1, GL_TEXTURE_2D, exposure);
            // With these values the vector is about (0.5, 0.25, 0.5, 1). The small addend keeps
            // 0.25 / knee finite for a knee of zero.
            const double t = 0.5, knee = t * 0.5 + 0.00001;
            const float threshold[4] = {float(t), float(t - knee), float(2 * knee), float(0.25 / knee)};
            const float clampTo[4] = {10, 0, 0, 0};
            const float texel[4] = {1.0f / kSide, 1.0f / kSide, kSide, kSide};
            Vector(prefilter, "_BloomThreshold", threshold, 4);
            Vector(prefilter, "_Params", clampTo, 4);
            Vector(prefilter, "_BloomTexelSize", texel, 4);
            const std::vector<std::uint8_t> pixels = DrawBlend(prefilter, solid(0, 0, 0, 0, kSide, kSide), kSide);
            const double e = 128 / 255.0;
            const double in[3] = {1.0 * e, 128 / 255.0 * e, 32 / 255.0 * e};
            // Red is the brightest channel of this source, so the model takes it without
            // comparing.
            const double br = in[0];
            // Just above the threshold the curve does the work: br is about 0.502, so br - t is
            // only 0.002, while the knee gives 0.252 squared, about 0.063. The scale is then about
            // 0.126 and the stored red about 16.
            double rq = std::clamp(br - (t - knee), 0.0, 2 * knee);
            rq = (0.25 / knee) * rq * rq;
            const double scale = std::max(rq, br - t) / std::max(br, 1e-4);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pixels[std::size_t((8 * kSide + 8) * 4 + c)] / 255.0, in[c] * scale, 2.0 / 255)
                    << "channel " << c;
        }

        // The upsample adds the finer level to the filtered coarser one.
        for (const char* file : {"post-bloom-up", "post-bloom-up-low"})
        {
            SCOPED_TRACE(file);
            const GLuint up = program(std::string(file) + suffix, {});
            const GLuint coarse = solid(100, 50, 20, 255, 8, 8);
            const GLuint fine = solid(30, 60, 90, 255, kSide, kSide);
            Bind(up, "_MainTex", 0, GL_TEXTURE_2D, coarse);
            Bind(up, "_BloomTexture", 1, GL_TEXTURE_2D, fine);
            const float texel[4] = {1.0f / 8, 1.0f / 8, 8, 8};
            const float sampleScale = 1.4f;
            Vector(up, "_BloomTexelSize", texel, 4);
            Vector(up, "_SampleScale", &sampleScale, 1);
            const std::vector<std::uint8_t> pixels = DrawBlend(up, solid(0, 0, 0, 0, kSide, kSide), kSide);
            // Coarse plus fine, channel by channel: 100 + 30, 50 + 60 and 20 + 90. Both levels are
            // flat, so the upsampling filter does not change the sum, and no channel reaches 255.
            const int sum[3] = {130, 110, 110};
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pixels[std::size_t((8 * kSide + 8) * 4 + c)], sum[c], 2.0) << "channel " << c;
        }
    }
}

// A rounded classic vignette over a source twice as wide as tall: round on screen at both levels
// (the horizontal distance scaled by the source's aspect, 2); ES 2.0 reads the size from
// _MainTex_TexelSize as ES 3.0 reads textureSize.
TEST_F(BlendProgramsOnDriver, ARoundedVignetteTakesTheSourcesAspectAtBothLevels)
{
    const bool es3 = device->Api().Level() >= kGLContextLevelES30;
    const GLEntryPoints& gl = GL();
    constexpr int kWidth = 32;
    constexpr int kHeight = 16;
    auto solid = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b, int w, int h) {
        std::vector<std::uint8_t> texels(std::size_t(w * h * 4));
        for (std::size_t i = 0; i < texels.size(); i += 4)
        {
            texels[i] = r;
            texels[i + 1] = g;
            texels[i + 2] = b;
            texels[i + 3] = 255;
        }
        // Made on unit 7, so the units 0 to 2 that the vignette samples keep their bindings while
        // later textures are created.
        return NewTexture2D(w, h, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, texels.data(), GL_NEAREST, 7);
    };
    for (const bool useEs3 : {false, true})
    {
        if (useEs3 && !es3)
            continue;
        SCOPED_TRACE(useEs3 ? "ES 3.0" : "ES 2.0");
        const std::string text = ReadProgram(std::string("post-composite") + (useEs3 ? "-es3.glsl" : "-es2.glsl"));
        ASSERT_FALSE(text.empty());
        const GLuint vignette =
            Link({Shader(GL_VERTEX_SHADER, WithKeywords(NestedStage(text, "VERTEX"), {"VIGNETTE"})),
                  Shader(GL_FRAGMENT_SHADER, WithKeywords(NestedStage(text, "FRAGMENT"), {"VIGNETTE"}))},
                 useEs3 ? "in_POSITION0" : "_glesVertex");
        ASSERT_FALSE(HasFailure());
        const GLuint source = solid(200, 150, 100, kWidth, kHeight);
        const GLuint white = solid(255, 255, 255, 1, 1);
        Bind(vignette, "_MainTex", 0, GL_TEXTURE_2D, source);
        Bind(vignette, "_AutoExposureTexture", 1, GL_TEXTURE_2D, white);
        Bind(vignette, "_VignetteMask", 2, GL_TEXTURE_2D, white);
        const float uvTransform[4] = {1, 1, 0, 0};
        const float zero = 0.0f;
        // A black tint reduces the model to the source times the vignette factor, so checking red
        // alone is enough.
        const float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const float centre[4] = {0.5f, 0.5f, 0, 0};
        // Intensity 0.3, smoothness 0.4, roundness 1, rounded.
        const float params[4] = {0.3f * 3, 0.4f * 5, 1.0f, 1.0f};
        Vector(vignette, "_UvTransform", uvTransform, 4);
        Vector(vignette, "_LumaInAlpha", &zero, 1);
        Vector(vignette, "_VignetteColor", colour, 4);
        Vector(vignette, "_VignetteCenter", centre, 4);
        Vector(vignette, "_VignetteParams", params, 4);
        Vector(vignette, "_VignetteMode", &zero, 1);
        // Only the ES 2.0 program takes its size from this uniform; Vector would record a failure
        // for a program that does not have it.
        if (!useEs3)
        {
            const float texel[4] = {1.0f / kWidth, 1.0f / kHeight, kWidth, kHeight};
            Vector(vignette, "_MainTex_TexelSize", texel, 4);
        }
        const GLuint target = solid(0, 0, 0, kWidth, kHeight);
        // Does by hand what DrawBlend does, because that helper takes a single side and this
        // target is not square.
        ASSERT_EQ(BindTarget(target), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl.glViewport(0, 0, kWidth, kHeight);
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        DrawScreenTriangle(vignette, es3);
        const std::vector<std::uint8_t> pixels = ReadRgba8(kWidth, kHeight);
        const double aspect = double(kWidth) / kHeight;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const double u = (x + 0.5) / kWidth, v = (y + 0.5) / kHeight;
                // Multiplying by the aspect turns a share of the width into the same unit as a
                // share of the height: 4 texels are 0.125 of the width and 0.25 of the height, and
                // 0.125 * 2 = 0.25.
                const double dx = std::min(std::fabs(u - 0.5) * params[0] * aspect, 1.0);
                const double dy = std::min(std::fabs(v - 0.5) * params[0], 1.0);
                const double f = std::pow(std::clamp(1.0 - (dx * dx + dy * dy), 0.0, 1.0), double(params[1]));
                EXPECT_NEAR(pixels[std::size_t((y * kWidth + x) * 4)] / 255.0, 200 / 255.0 * f, 2.0 / 255)
                    << x << "," << y;
            }
        // Equal distances on screen darken equally: a texel 4 to the side and 4 up from the centre.
        const int across = pixels[std::size_t((8 * kWidth + 20) * 4)];
        // Texels (20, 8) and (16, 12) mirror each other. With the half-texel centres both have the
        // scaled distances 0.253 and 0.028, only swapped, so the factor is about 0.874 and the red
        // about 175 for both. Without the aspect the first would come out brighter.
        const int up = pixels[std::size_t((12 * kWidth + 16) * 4)];
        EXPECT_NEAR(across, up, 2) << "the vignette is not round on screen";
    }
}
} // namespace
} // namespace posttests
