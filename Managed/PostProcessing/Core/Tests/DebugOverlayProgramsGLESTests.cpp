// The debug-overlays program's passes (Tools/PostProcessing/Shaders) on the driver: every pass
// compiles and links at GLSL ES 1.00 and (where the run's driver has it) 3.00, the normals pass with
// and without its G-buffer keyword; the colour-blindness passes drawn over a small texture match
// their matrices at full and half strength (within 2/255), and the depth pass shows the raw depth or
// the linear 0-to-1 depth as _Params.x asks.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Utilities/Tests/PostProcessingGLESFixture.h"

namespace posttests
{
namespace
{
// The stage's part of a program file ("#ifdef VERTEX" ... "#endif"), without the guard lines, with
// `defines` after the version line (or first, without one).
std::string Stage(const std::string& program, const char* stage, const std::string& defines = {})
{
    const std::string open = std::string("#ifdef ") + stage + "\n";
    const std::size_t start = program.find(open);
    if (start == std::string::npos)
        return {};
    const std::size_t body = start + open.size();
    std::size_t end = program.find("\n#endif\n", body);
    // The last guard closes the stage: inner blocks end in "#endif" too.
    const std::size_t last = program.rfind("\n#endif");
    if (std::string(stage) == "FRAGMENT")
        end = last;
    std::string text = program.substr(body, end == std::string::npos ? std::string::npos : end - body + 1);
    if (defines.empty())
        return text;
    if (text.rfind("#version", 0) == 0)
    {
        const std::size_t line = text.find('\n') + 1;
        return text.substr(0, line) + defines + text.substr(line);
    }
    return defines + text;
}

const char* const kPasses[] = {"depth", "normals", "motion", "nonfinite", "deuteranopia", "protanopia", "tritanopia"};

// Column-major, as the programs write them.
const std::array<float, 9> kMatrices[3] = {
    {0.367322f, 0.280085f, -0.011820f, 0.860646f, 0.672501f, 0.042940f, -0.227968f, 0.047413f, 0.968881f},
    {0.152286f, 0.114503f, -0.003882f, 1.052583f, 0.786281f, -0.048116f, -0.204868f, 0.099216f, 1.051998f},
    {1.255528f, -0.078411f, 0.004733f, -0.076749f, 0.930809f, 0.691367f, -0.178779f, 0.147602f, 0.303900f}};

class DebugOverlaysOnDriver : public PostProcessingGLESFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(StartDevice(DriverLevel())); }
    bool Es3() { return device->Api().Level() >= kGLContextLevelES30; }
    GLuint Program(const std::string& file, const std::string& defines = {})
    {
        const std::string text = ReadProgram(file);
        EXPECT_FALSE(text.empty()) << file;
        return LinkProgram({CompileShader(GL_VERTEX_SHADER, Stage(text, "VERTEX"), true, file),
                            CompileShader(GL_FRAGMENT_SHADER, Stage(text, "FRAGMENT", defines), true, file)},
                           file.find("-es3") != std::string::npos ? "in_POSITION0" : "_glesVertex", file);
    }
    // The target is made before the program's samplers are bound (a new texture takes the active
    // unit).
    GLuint Target(int side) { return NewTexture2D(side, side, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, GL_NEAREST, -1); }
    std::vector<std::uint8_t> Draw(GLuint program, int side, GLuint target)
    {
        const GLEntryPoints& gl = GL();
        EXPECT_EQ(BindTarget(target), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl.glViewport(0, 0, side, side);
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        DrawScreenTriangle(program, Es3());
        return ReadRgba8(side, side);
    }
};

TEST_F(DebugOverlaysOnDriver, EveryPassBuildsAtEachLanguageLevel)
{
    for (const char* pass : kPasses)
    {
        std::vector<std::string> files = {std::string("post-debug-") + pass + "-es2.glsl"};
        if (Es3())
            files.push_back(std::string("post-debug-") + pass + "-es3.glsl");
        for (const std::string& file : files)
        {
            EXPECT_NE(Program(file), 0u) << file;
            if (std::string(pass) == "normals")
            {
                EXPECT_NE(Program(file, "#define SOURCE_GBUFFER 1\n"), 0u) << file << " with the G-buffer";
            }
        }
    }
}

TEST_F(DebugOverlaysOnDriver, TheColourBlindnessPassesApplyTheirMatricesByStrength)
{
    constexpr int kSide = 8;
    std::vector<std::uint8_t> texels(std::size_t(kSide * kSide * 4));
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint8_t>((i * 53 + (i / 4) * 17) % 256);
    const GLuint target = Target(kSide);
    const GLuint source = NewTexture2D(kSide, kSide, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, texels.data(), GL_NEAREST, -1);
    for (int kind = 0; kind < 3; ++kind)
        for (const char* level : {"es2", "es3"})
        {
            if (std::string(level) == "es3" && !Es3())
                continue;
            const std::string file = std::string("post-debug-") + kPasses[4 + kind] + "-" + level + ".glsl";
            const GLuint program = Program(file);
            ASSERT_NE(program, 0u) << file;
            for (float strength : {1.0f, 0.5f})
            {
                SCOPED_TRACE(file + " strength " + std::to_string(strength));
                const float params[4] = {strength, 0, 0, 0};
                SetVector4(program, "_Params", params);
                BindSampler(program, "_MainTex", 0, source);
                const std::vector<std::uint8_t> pixels = Draw(program, kSide, target);
                const std::array<float, 9>& m = kMatrices[kind];
                int worst = 0;
                for (std::size_t p = 0; p < std::size_t(kSide * kSide); ++p)
                {
                    const double c[3] = {texels[p * 4] / 255.0, texels[p * 4 + 1] / 255.0, texels[p * 4 + 2] / 255.0};
                    for (int row = 0; row < 3; ++row)
                    {
                        const double simulated =
                            std::clamp(m[std::size_t(row)] * c[0] + m[std::size_t(3 + row)] * c[1] +
                                           m[std::size_t(6 + row)] * c[2],
                                       0.0, 1.0);
                        const double expected = c[row] + (simulated - c[row]) * strength;
                        worst = std::max(worst, std::abs(int(pixels[p * 4 + std::size_t(row)]) -
                                                         int(std::lround(expected * 255.0))));
                    }
                    EXPECT_EQ(pixels[p * 4 + 3], 255);
                }
                EXPECT_LE(worst, 2);
            }
        }
}

TEST_F(DebugOverlaysOnDriver, TheDepthPassShowsRawOrLinearDepth)
{
    if (!Es3())
        GTEST_SKIP() << "a float depth source needs ES 3";
    constexpr int kSide = 4;
    // Depth values as a single-channel float texture (the program reads its red channel).
    std::vector<float> depths(std::size_t(kSide * kSide));
    for (std::size_t i = 0; i < depths.size(); ++i)
        depths[i] = 0.05f + 0.06f * float(i);
    const GLuint target = Target(kSide);
    const GLuint depth = NewTexture2D(kSide, kSide, GL_R32F, GL_RED, GL_FLOAT, depths.data(), GL_NEAREST, -1);
    const GLuint program = Program("post-debug-depth-es3.glsl");
    ASSERT_NE(program, 0u);
    // Near 0.3 and far 40, as the engine's _ZBufferParams: x = 1 - far / near, y = far / near.
    const float zx = 1.0f - 40.0f / 0.3f, zy = 40.0f / 0.3f;
    const float zbuffer[4] = {zx, zy, zx / 40.0f, zy / 40.0f};
    SetVector4(program, "_ZBufferParams", zbuffer);
    for (float linear : {0.0f, 1.0f})
    {
        SCOPED_TRACE(linear);
        const float params[4] = {linear, 0, 0, 0};
        SetVector4(program, "_Params", params);
        BindSampler(program, "_CameraDepthTexture", 0, depth);
        const std::vector<std::uint8_t> pixels = Draw(program, kSide, target);
        for (std::size_t p = 0; p < depths.size(); ++p)
        {
            const double d = depths[p];
            const double expected = linear > 0.5f ? 1.0 / (double(zx) * d + double(zy)) : d;
            EXPECT_NEAR(pixels[p * 4] / 255.0, expected, 1.5 / 255.0) << p;
            EXPECT_EQ(pixels[p * 4], pixels[p * 4 + 1]);
        }
    }
}
} // namespace
} // namespace posttests
