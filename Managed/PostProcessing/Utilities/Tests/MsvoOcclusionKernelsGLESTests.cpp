// The multi-scale occlusion kernels (Tools/PostProcessing/Shaders, GLSL ES 3.10) on the driver at ES
// 3.1 or above: a wall facing the camera with a box standing out of it, given as a depth buffer
// computed here, run through the first and second downsample, the occlusion kernel at its four
// scales and the four upsamples in the order and group counts the method records them, every
// temporary in one 32-bit float channel (the format an ES device random-writes for the 16-bit and
// 8-bit single-channel temporaries). The read-back visibility must be dark in the crease beside the
// box and white on the open wall and the box's face (up to its edge: the upsamples do not carry
// occlusion across the depth step), darker with more darkness, and the
// downsampled depth must be the camera's linear depth. The kernels are compiled straight from their
// files, so these tests check the kernels themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Utilities/Tests/PostProcessingGLESFixture.h"

namespace posttests
{
namespace
{
// A wide frame: the coarsest scale reaches about 320 pixels, so the open wall is probed further away.
constexpr int kWidth = 1024;
constexpr int kHeight = 256;
constexpr float kNear = 0.5f;
constexpr float kFar = 100.0f;
constexpr float kWall = 5.0f;
constexpr float kBoxFace = 4.0f;
constexpr float kBoxHalf = 1.0f;
constexpr int kLevels = 7;
constexpr int kSlices = 16;

struct Camera
{
    float p00, p11;
};
Camera MakeCamera()
{
    const float p11 = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    return {p11 * float(kHeight) / float(kWidth), p11};
}
// Eye depth through the pixel centre at (u, v): the box's face inside its square, else the wall.
float SceneDepth(const Camera& camera, float u, float v)
{
    const float rx = (u * 2.0f - 1.0f) / camera.p00;
    const float ry = (v * 2.0f - 1.0f) / camera.p11;
    if (std::fabs(rx * kBoxFace) <= kBoxHalf && std::fabs(ry * kBoxFace) <= kBoxHalf)
        return kBoxFace;
    return kWall;
}
// The depth buffer's value for an eye depth (not reversed).
float RawDepth(float z)
{
    const float zx = (1.0f - kFar / kNear) / kFar, zw = (kFar / kNear) / kFar;
    return (1.0f / z - zw) / zx;
}

// The occlusion tables of one scale of width sx, from the sphere's thickness at each offset: the
// chord's half length sqrt(1 - (0.2 |offset|)^2), weighted by the offset's mirror count where the
// kernel samples it.
void Tables(float tanHalfFov, float sx, float* inverseThickness, float* weights)
{
    const int offsets[12][2] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {1, 1}, {2, 1},
                                {3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}, {3, 3}};
    const bool sampled[12] = {false, true, false, true, true, false, true, false, true, false, true, true};
    const float m = 2.0f * tanHalfFov * 10.0f / sx;
    float sum = 0;
    for (int i = 0; i < 12; ++i)
    {
        const int a = offsets[i][0], b = offsets[i][1];
        const float thickness = std::sqrt(1.0f - 0.04f * float(a * a + b * b));
        inverseThickness[i] = 1.0f / m / thickness;
        const float mirrors = b == 0 || a == b ? 4.0f : 8.0f;
        weights[i] = sampled[i] ? thickness * mirrors : 0.0f;
        sum += weights[i];
    }
    for (int i = 0; i < 12; ++i)
        weights[i] /= sum;
}

class MsvoKernelsOnDriver : public PostProcessingGLESFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartDevice(DriverIsES32() ? kGLContextLevelES31 : DriverLevel()));
        if (!DriverIsES32() || device->Api().Level() < kGLContextLevelES31)
            GTEST_SKIP() << "the kernels need ES 3.1";
        for (int i = 0; i < kLevels; ++i)
        {
            widths[i] = (kWidth + (1 << i) - 1) >> i;
            heights[i] = (kHeight + (1 << i) - 1) >> i;
        }
    }
    GLuint Kernel(const std::string& file)
    {
        const std::string text = ReadProgram(file);
        EXPECT_FALSE(text.empty()) << file;
        return LinkProgram({CompileShader(GL_COMPUTE_SHADER, text, false, file)}, nullptr, file);
    }
    // A single-channel 32-bit float texture (immutable, as image bindings need): 2D, or a 16-slice
    // array.
    GLuint Target(int level, bool array, const float* data = nullptr)
    {
        const GLEntryPoints& gl = GL();
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);
        textures.push_back(texture);
        const GLenum kind = array ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
        gl.glBindTexture(kind, texture);
        if (array)
            gl.glTexStorage3D(kind, 1, GL_R32F, widths[level], heights[level], kSlices);
        else
            gl.glTexStorage2D(kind, 1, GL_R32F, widths[level], heights[level]);
        if (data != nullptr)
            gl.glTexSubImage2D(kind, 0, 0, 0, widths[level], heights[level], GL_RED, GL_FLOAT, data);
        gl.glTexParameteri(kind, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(kind, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(kind, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(kind, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return texture;
    }
    void Sampler(GLuint program, const char* name, int unit, GLuint texture, bool array = false)
    {
        BindSampler(program, name, unit, texture, array ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D);
    }
    void Image(int unit, GLuint texture, bool array = false)
    {
        GL().glBindImageTexture(GLuint(unit), texture, 0, array ? GL_TRUE : GL_FALSE, 0, GL_WRITE_ONLY,
                                GL_R32F);
    }
    void Vector(GLuint program, const char* name, float x, float y, float z = 0, float w = 0)
    {
        const float v[4] = {x, y, z, w};
        SetVector4(program, name, v);
    }
    void Floats(GLuint program, const char* name, const float* values)
    {
        const GLint at = GL().glGetUniformLocation(program, name);
        EXPECT_GE(at, 0) << name;
        GL().glUniform1fv(at, 12, values);
    }
    void Dispatch(GLuint program, int x, int y, int z)
    {
        GL().glUseProgram(program);
        GL().glDispatchCompute(GLuint(x), GLuint(y), GLuint(z));
        GL().glMemoryBarrier(GL_ALL_BARRIER_BITS);
    }
    std::vector<float> Read(GLuint texture, int level)
    {
        const GLEntryPoints& gl = GL();
        EXPECT_EQ(BindTarget(texture), GLenum(GL_FRAMEBUFFER_COMPLETE));
        const int w = widths[level], h = heights[level];
        std::vector<float> rgba(std::size_t(w * h * 4));
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, rgba.data());
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        std::vector<float> red(std::size_t(w * h));
        for (std::size_t i = 0; i < red.size(); ++i)
            red[i] = rgba[i * 4];
        return red;
    }

    // The whole generation with the given darkness and the default levels; the full-size visibility.
    // `otherWay`: the depth buffer runs the other way round (1 minus its value), read with the
    // z-buffer parameters of the reversed buffer, as the generation does for an inverted depth map.
    std::vector<float> Generate(float darkness, bool otherWay = false)
    {
        const Camera camera = MakeCamera();
        std::vector<float> depth(std::size_t(kWidth * kHeight));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const float raw =
                    RawDepth(SceneDepth(camera, (float(x) + 0.5f) / kWidth, (float(y) + 0.5f) / kHeight));
                depth[std::size_t(y * kWidth + x)] = otherWay ? 1.0f - raw : raw;
            }
        const GLuint source = Target(0, false, depth.data());
        linear = Target(0, false);
        GLuint low[5] = {0, Target(1, false), Target(2, false), Target(3, false), Target(4, false)};
        GLuint tiled[4] = {Target(3, true), Target(4, true), Target(5, true), Target(6, true)};
        GLuint occlusion[4] = {Target(1, false), Target(2, false), Target(3, false), Target(4, false)};
        GLuint combined[3] = {Target(1, false), Target(2, false), Target(3, false)};
        const GLuint result = Target(0, false);
        lowDepth1 = low[1];

        const GLuint first = Kernel("post-msvo-downsample1.comp");
        Sampler(first, "_DepthSource", 0, source);
        const float r = kFar / kNear;
        if (otherWay)
            Vector(first, "_ZBufferParams", r - 1.0f, 1.0f);
        else
            Vector(first, "_ZBufferParams", 1.0f - r, r);
        Image(0, linear);
        Image(1, low[1]);
        Image(2, low[2]);
        Image(3, tiled[0], true);
        Image(4, tiled[1], true);
        Dispatch(first, widths[4], heights[4], 1);

        const GLuint second = Kernel("post-msvo-downsample2.comp");
        Sampler(second, "_LowDepth2In", 0, low[2]);
        Image(0, low[3]);
        Image(1, low[4]);
        Image(2, tiled[2], true);
        Image(3, tiled[3], true);
        Dispatch(second, widths[6], heights[6], 1);

        const GLuint scales = Kernel("post-msvo-occlusion.comp");
        for (int s = 0; s < 4; ++s)
        {
            const int level = s + 3;
            float inverseThickness[12], weights[12];
            Tables(1.0f / camera.p00, float(widths[level]), inverseThickness, weights);
            GL().glUseProgram(scales);
            Floats(scales, "_InverseThickness", inverseThickness);
            Floats(scales, "_SampleWeights", weights);
            Vector(scales, "_AdditionalParams", -1.0f, darkness);
            Sampler(scales, "_TiledDepthIn", 0, tiled[s], true);
            Image(0, occlusion[s]);
            Dispatch(scales, (widths[level] + 7) / 8, (heights[level] + 7) / 8, kSlices);
        }

        const GLuint merge = Kernel("post-msvo-upsample-merge.comp");
        const GLuint plain = Kernel("post-msvo-upsample.comp");
        // Default levels: noise 0, blur -4.6, upsample -12.
        const float u = std::pow(10.0f, -12.0f);
        const float n = 1.0f / (u + 1.0f);
        const auto upsample = [&](GLuint program, GLuint lowDepth, GLuint lowOcclusion, GLuint highDepth,
                                  GLuint highOcclusion, GLuint destination, int lowLevel)
        {
            const int highLevel = lowLevel - 1;
            const float step = 1920.0f / float(widths[lowLevel]);
            const float b = (1.0f - std::pow(10.0f, -4.6f) * step) * (1.0f - std::pow(10.0f, -4.6f) * step);
            Vector(program, "_InverseLowSize", 1.0f / float(widths[lowLevel]),
                   1.0f / float(heights[lowLevel]));
            Vector(program, "_InverseHighSize", 1.0f / float(widths[highLevel]),
                   1.0f / float(heights[highLevel]));
            Vector(program, "_AdditionalParams", n, step, b, u);
            Sampler(program, "_LowDepthIn", 0, lowDepth);
            Sampler(program, "_HighDepthIn", 1, highDepth);
            Sampler(program, "_LowOcclusionIn", 2, lowOcclusion);
            if (highOcclusion != 0)
                Sampler(program, "_HighOcclusionIn", 3, highOcclusion);
            Image(0, destination);
            Dispatch(program, (widths[highLevel] + 17) / 16, (heights[highLevel] + 17) / 16, 1);
        };
        upsample(merge, low[4], occlusion[3], low[3], occlusion[2], combined[2], 4);
        upsample(merge, low[3], combined[2], low[2], occlusion[1], combined[1], 3);
        upsample(merge, low[2], combined[1], low[1], occlusion[0], combined[0], 2);
        upsample(plain, low[1], combined[0], linear, 0, result, 1);
        return Read(result, 0);
    }

    int widths[kLevels] = {};
    int heights[kLevels] = {};
    GLuint linear = 0;
    GLuint lowDepth1 = 0;
};

struct Probe
{
    int x0, x1, y0, y1;
};
float Mean(const std::vector<float>& v, int w, Probe p)
{
    double sum = 0;
    int n = 0;
    for (int y = p.y0; y <= p.y1; ++y)
        for (int x = p.x0; x <= p.x1; ++x, ++n)
            sum += v[std::size_t(y * w + x)];
    return float(sum / n);
}
// The darkest column mean over the probe's rows.
float DarkestColumn(const std::vector<float>& v, int w, Probe p)
{
    float darkest = 1.0f;
    for (int x = p.x0; x <= p.x1; ++x)
        darkest = std::min(darkest, Mean(v, w, Probe{x, x, p.y0, p.y1}));
    return darkest;
}
// The wall just right of the box's right face (a few pixels), at the box's mid height.
Probe Crease()
{
    const Camera camera = MakeCamera();
    const float edge = (kBoxHalf / kBoxFace * camera.p00) * 0.5f + 0.5f;
    const int x = int(std::ceil(edge * float(kWidth) - 0.5f));
    return {x, x + 3, kHeight / 2 - kHeight / 12, kHeight / 2 + kHeight / 12};
}

TEST_F(MsvoKernelsOnDriver, TheDownsampledDepthIsTheCamerasLinearDepth)
{
    (void)Generate(1.5f);
    const Camera camera = MakeCamera();
    const std::vector<float> full = Read(linear, 0);
    double worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const float z = SceneDepth(camera, (float(x) + 0.5f) / kWidth, (float(y) + 0.5f) / kHeight);
            worst = std::max(worst, std::fabs(double(full[std::size_t(y * kWidth + x)]) - z / kFar));
        }
    EXPECT_LT(worst, 1.0e-5) << "linear depth (eye depth / far)";
    // Level 1 holds the nearest of each 2 x 2: the box's face wherever one of the four is on it.
    const std::vector<float> half = Read(lowDepth1, 1);
    int wrong = 0;
    for (int y = 0; y < heights[1]; ++y)
        for (int x = 0; x < widths[1]; ++x)
        {
            float nearest = kFar;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    nearest = std::min(nearest, SceneDepth(camera, (float(2 * x + i) + 0.5f) / kWidth,
                                                           (float(2 * y + j) + 0.5f) / kHeight));
            if (std::fabs(half[std::size_t(y * widths[1] + x)] - nearest / kFar) > 1.0e-5f)
                ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "level-1 texels that are not the nearest of their 2 x 2";
}

TEST_F(MsvoKernelsOnDriver, TheCreaseBesideTheBoxIsDarkAndTheOpenWallWhite)
{
    const std::vector<float> visibility = Generate(1.5f);
    ASSERT_EQ(visibility.size(), std::size_t(kWidth * kHeight));
    for (float v : visibility)
        ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v;
    const float crease = DarkestColumn(visibility, kWidth, Crease());
    const float open = Mean(visibility, kWidth, Probe{2, kWidth / 16, kHeight / 3, 2 * kHeight / 3});
    const float face =
        Mean(visibility, kWidth, Probe{kWidth / 2 - 2, kWidth / 2 + 2, kHeight / 2 - 2, kHeight / 2 + 2});
    std::string row;
    for (int x = 0; x < kWidth; x += 8)
        row += std::to_string(int(visibility[std::size_t((kHeight / 2) * kWidth + x)] * 99)) + " ";
    EXPECT_LT(crease, 0.8f) << "the crease; the middle row (every 8th pixel, x 99): " << row;
    EXPECT_GT(open, 0.97f) << "the open wall; the middle row: " << row;
    EXPECT_GT(face, 0.97f) << "the box's face; the middle row: " << row;
    // The upsamples keep the crease's occlusion off the box's face right beside it (a nearer depth).
    const Probe crease1 = Crease();
    const float faceEdge =
        DarkestColumn(visibility, kWidth, Probe{crease1.x0 - 4, crease1.x0 - 1, crease1.y0, crease1.y1});
    EXPECT_GT(faceEdge, 0.97f) << "the box's face at its edge; the middle row: " << row;

    // More darkness darkens the crease and leaves the open wall.
    const std::vector<float> darker = Generate(3.0f);
    EXPECT_LT(DarkestColumn(darker, kWidth, Crease()), crease - 0.05f);
    EXPECT_GT(Mean(darker, kWidth, Probe{2, kWidth / 16, kHeight / 3, 2 * kHeight / 3}), 0.97f);
}

// A depth buffer that runs the other way round, read with the reversed buffer's parameters (what the
// generation sends for an inverted depth map), gives the same linear depth and the same map.
TEST_F(MsvoKernelsOnDriver, DepthTheOtherWayRoundReadWithFlippedParametersGivesTheSameMap)
{
    const std::vector<float> usual = Generate(1.5f);
    const std::vector<float> usualLinear = Read(linear, 0);
    const std::vector<float> flipped = Generate(1.5f, true);
    const std::vector<float> flippedLinear = Read(linear, 0);
    ASSERT_EQ(flipped.size(), usual.size());
    ASSERT_EQ(flippedLinear.size(), usualLinear.size());
    double worstDepth = 0, worstVisibility = 0;
    for (std::size_t i = 0; i < usual.size(); ++i)
    {
        worstDepth = std::max(worstDepth, std::fabs(double(flippedLinear[i]) - usualLinear[i]));
        worstVisibility = std::max(worstVisibility, std::fabs(double(flipped[i]) - usual[i]));
    }
    EXPECT_LT(worstDepth, 1.0e-5) << "linear depth (eye depth / far)";
    EXPECT_LT(worstVisibility, 2.0 / 255.0) << "visibility";
    EXPECT_LT(DarkestColumn(flipped, kWidth, Crease()), 0.8f) << "the crease is still there";
}
} // namespace
} // namespace posttests
