// The scalable occlusion program (Tools/PostProcessing/Shaders, GLSL ES 3.00 and 1.00) on the
// driver: a wall with a box standing out of it, given as a depth buffer computed here (a 60-degree
// camera facing the wall at eye depth 5, the box's face 0.3 in front of it), run through the
// estimate, the two blurs and the composite as the standard method records them, at half size
// (Medium) and full size (High). The read-back visibility must be dark in the crease beside the box
// and white on the open wall and the box's face; the composite multiplies the image by it, and the
// forward-fog keyword fades it beyond the fog's end. The multi-scale composite multiplies by a
// tinted visibility map. The programs are compiled straight from their files, so these tests check
// the programs themselves.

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
constexpr int kWidth = 128;
constexpr int kHeight = 96;
constexpr float kNear = 0.5f;
constexpr float kFar = 100.0f;
constexpr float kWall = 5.0f;
constexpr float kBoxFace = 4.7f;
constexpr float kBoxHalf = 0.5f;
// The sample radius: the box's 0.3 step reaches about a radius across the wall.
constexpr float kRadius = 1.0f;

std::string Stage(const std::string& program, const char* stage)
{
    const std::string open = std::string("#ifdef ") + stage + "\n";
    const std::size_t start = program.find(open);
    if (start == std::string::npos)
        return {};
    const std::size_t body = start + open.size();
    const std::size_t end = program.find("\n#endif\n#ifdef", body);
    const std::size_t last = program.rfind("\n#endif");
    const std::size_t stop = std::string(stage) == "VERTEX" ? end : last;
    return program.substr(body, stop == std::string::npos ? std::string::npos : stop - body + 1);
}

struct Camera
{
    float p00, p11;
};
Camera MakeCamera()
{
    const float p11 = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    return {p11 * float(kHeight) / float(kWidth), p11};
}

// Eye depth seen through pixel centre (x, y) of a w x h frame: the box's face where the ray meets it
// inside the box's square, else the wall.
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

class OcclusionProgramsOnDriver : public PostProcessingGLESFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartDevice(DriverLevel()));
        if (DriverHeldToES2())
            GTEST_SKIP() << "the depth buffer here is a single-channel float texture (ES 3.0)";
    }
    // `define`: a keyword the fragment stage is compiled with (as the engine defines it).
    GLuint Program(const std::string& file, const char* define = nullptr)
    {
        const std::string text = ReadProgram(file);
        EXPECT_FALSE(text.empty()) << file;
        const GLuint vs = CompileShader(GL_VERTEX_SHADER, Stage(text, "VERTEX"), true);
        std::string fragment = Stage(text, "FRAGMENT");
        if (define != nullptr)
        {
            // After the version line where there is one (it must come first), else at the top.
            const std::size_t version = fragment.find("#version");
            const std::size_t at = version == std::string::npos ? 0 : fragment.find('\n', version) + 1;
            fragment.insert(at, std::string("#define ") + define + "\n");
        }
        const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, true);
        return LinkProgram({vs, fs}, file.find("-es2.") != std::string::npos ? "_glesVertex" : "in_POSITION0");
    }
    // Made on whichever texture unit is active.
    GLuint Texture(int w, int h, GLenum internal, GLenum format, GLenum type, const void* data, GLenum filter)
    {
        return NewTexture2D(w, h, internal, format, type, data, filter, -1);
    }
    GLuint Target(int w, int h)
    {
        return Texture(w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, GL_LINEAR);
    }
    GLuint DepthBuffer()
    {
        const Camera camera = MakeCamera();
        std::vector<float> depth(std::size_t(kWidth * kHeight));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                depth[std::size_t(y * kWidth + x)] =
                    RawDepth(SceneDepth(camera, (float(x) + 0.5f) / kWidth, (float(y) + 0.5f) / kHeight));
        return Texture(kWidth, kHeight, GL_R32F, GL_RED, GL_FLOAT, depth.data(), GL_NEAREST);
    }
    void Bind(GLuint program, const char* name, int unit, GLuint texture) { BindSampler(program, name, unit, texture); }
    void Vector(GLuint program, const char* name, const float* v) { SetVector4(program, name, v); }
    // The camera's uniforms: the depth linearisation and the projection.
    void CameraUniforms(GLuint program, bool projected)
    {
        const Camera camera = MakeCamera();
        const float zbuffer[4] = {1.0f - kFar / kNear, kFar / kNear, (1.0f - kFar / kNear) / kFar,
                                  (kFar / kNear) / kFar};
        Vector(program, "_ZBufferParams", zbuffer);
        const float projection[16] = {camera.p00, 0, 0,  0,  0, camera.p11, 0,          0,
                                      0,          0, -1, -1, 0, 0,          -2 * kNear, 0};
        const GLint at = GL().glGetUniformLocation(program, "durez_CameraProjection");
        // The blurs only linearise depth.
        EXPECT_EQ(at >= 0, projected);
        if (at >= 0)
            GL().glUniformMatrix4fv(at, 1, GL_FALSE, projection);
    }
    // One full-screen triangle into `target` (w x h); its red channel as 0 to 1.
    std::vector<float> Draw(GLuint program, GLuint target, int w, int h, bool multiply = false)
    {
        const GLEntryPoints& gl = GL();
        EXPECT_EQ(BindTarget(target), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl.glViewport(0, 0, w, h);
        if (multiply)
        {
            gl.glEnable(GL_BLEND);
            gl.glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_DST_COLOR, GL_ZERO);
            gl.glBlendEquation(GL_FUNC_ADD);
        }
        else
        {
            gl.glDisable(GL_BLEND);
        }
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        DrawScreenTriangle(program, true);
        const std::vector<std::uint8_t> pixels = ReadRgba8(w, h);
        gl.glDisable(GL_BLEND);
        std::vector<float> red(std::size_t(w * h));
        for (std::size_t i = 0; i < red.size(); ++i)
            red[i] = pixels[i * 4] / 255.0f;
        return red;
    }
    // The standard method's chain: estimate (size ew x eh), first blur to full size, second blur.
    std::vector<float> Occlusion(int ew, int eh, float count, const std::string& level)
    {
        const GLuint depth = DepthBuffer();
        const GLuint estimateTarget = Target(ew, eh);
        const GLuint blurTarget = Target(kWidth, kHeight);
        const GLuint resultTarget = Target(kWidth, kHeight);
        const GLuint estimate = Program("post-ao-estimate-" + level + ".glsl");
        const GLuint first = Program("post-ao-blur-h-" + level + ".glsl");
        const GLuint second = Program("post-ao-blur-v-" + level + ".glsl");
        const float params[4] = {1.0f, kRadius, ew < kWidth ? 0.5f : 1.0f, count};
        CameraUniforms(estimate, true);
        Vector(estimate, "_AoParams", params);
        Bind(estimate, "_CameraDepthTexture", 0, depth);
        estimated = Draw(estimate, estimateTarget, ew, eh);
        CameraUniforms(first, false);
        if (level == "es2")
            Vector(first, "_AoParams", params);
        Bind(first, "_CameraDepthTexture", 0, depth);
        Bind(first, "_MainTex", 1, estimateTarget);
        (void)Draw(first, blurTarget, kWidth, kHeight);
        CameraUniforms(second, false);
        Bind(second, "_CameraDepthTexture", 0, depth);
        Bind(second, "_MainTex", 1, blurTarget);
        result = resultTarget;
        return Draw(second, resultTarget, kWidth, kHeight);
    }

    std::vector<float> estimated;
    GLuint result = 0;
};

// Pixel columns and rows of the frame: the box's right edge on the wall, and the open wall.
struct Probe
{
    int x0, x1, y0, y1;
};
// The wall just beside the box's right face, at the box's mid height; the wall near the frame's left edge;
// the box's centre.
Probe CreaseProbe(int w, int h)
{
    const Camera camera = MakeCamera();
    const float edge = (kBoxHalf / kBoxFace * camera.p00) * 0.5f + 0.5f;
    // The first pixel whose centre lies beyond the edge, and the next.
    const int x = int(std::ceil(edge * float(w) - 0.5f));
    return {x, x + 1, h / 2 - h / 12, h / 2 + h / 12};
}
// The darkest column of the probe (its mean over the probe's rows).
float DarkestColumn(const std::vector<float>& v, int w, Probe p)
{
    float darkest = 1.0f;
    for (int x = p.x0; x <= p.x1; ++x)
    {
        double sum = 0;
        for (int y = p.y0; y <= p.y1; ++y)
            sum += v[std::size_t(y * w + x)];
        darkest = std::min(darkest, float(sum / (p.y1 - p.y0 + 1)));
    }
    return darkest;
}
float Mean(const std::vector<float>& v, int w, Probe p)
{
    double sum = 0;
    int n = 0;
    for (int y = p.y0; y <= p.y1; ++y)
        for (int x = p.x0; x <= p.x1; ++x, ++n)
            sum += v[std::size_t(y * w + x)];
    return float(sum / n);
}

TEST_F(OcclusionProgramsOnDriver, TheCreaseBesideTheBoxIsDarkAndTheOpenWallWhite)
{
    struct Case
    {
        const char* name;
        int ew, eh;
        float count;
        const char* level;
    };
    for (const Case& c : {Case{"Medium, half size", kWidth / 2, kHeight / 2, 10.0f, "es3"},
                          Case{"High, full size", kWidth, kHeight, 16.0f, "es3"},
                          Case{"Medium, half size", kWidth / 2, kHeight / 2, 10.0f, "es2"},
                          Case{"High, full size", kWidth, kHeight, 16.0f, "es2"}})
    {
        SCOPED_TRACE(std::string(c.name) + " " + c.level);
        const std::vector<float> blurred = Occlusion(c.ew, c.eh, c.count, c.level);
        ASSERT_EQ(estimated.size(), std::size_t(c.ew * c.eh));
        ASSERT_EQ(blurred.size(), std::size_t(kWidth * kHeight));
        const float crease = DarkestColumn(estimated, c.ew, CreaseProbe(c.ew, c.eh));
        const float open = Mean(estimated, c.ew, Probe{1, c.ew / 8, c.eh / 3, 2 * c.eh / 3});
        const float face =
            Mean(estimated, c.ew, Probe{c.ew / 2 - 1, c.ew / 2 + 1, c.eh / 2 - 1, c.eh / 2 + 1});
        std::string row;
        for (int x = 0; x < c.ew; ++x)
            row += std::to_string(int(estimated[std::size_t((c.eh / 2) * c.ew + x)] * 99)) + " ";
        EXPECT_LT(crease, 0.8f) << "the estimate in the crease; the middle row (x 99): " << row;
        EXPECT_GT(open, 0.97f) << "the estimate on the open wall";
        EXPECT_GT(face, 0.97f) << "the estimate on the box's face";
        const float blurredCrease = DarkestColumn(blurred, kWidth, CreaseProbe(kWidth, kHeight));
        const float blurredOpen = Mean(blurred, kWidth, Probe{1, kWidth / 8, kHeight / 3, 2 * kHeight / 3});
        EXPECT_LT(blurredCrease, 0.85f) << "after the blurs";
        EXPECT_GT(blurredOpen, 0.97f) << "after the blurs";

        // The composite multiplies a grey image by the visibility (a black tint: white minus it).
        std::vector<std::uint8_t> grey(std::size_t(kWidth * kHeight * 4), 200);
        const GLuint image =
            Texture(kWidth, kHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, grey.data(), GL_NEAREST);
        const GLuint composite = Program(std::string("post-ao-composite-") + c.level + ".glsl");
        const float tint[4] = {1.0f, 1.0f, 1.0f, 0.0f};
        Vector(composite, "_AoColor", tint);
        Bind(composite, "_AoResult", 0, result);
        const std::vector<float> shaded = Draw(composite, image, kWidth, kHeight, true);
        double worst = 0;
        for (std::size_t i = 0; i < shaded.size(); ++i)
            worst = std::max(worst, std::fabs(double(shaded[i]) - 200.0 / 255.0 * blurred[i]));
        EXPECT_LT(worst, 2.5 / 255.0) << "image x visibility";
    }
}
// The multi-scale composite over a grey image from a visibility ramp, with a tint: each channel is
// multiplied by 1 - occlusion x (white minus the tint) of that channel.
TEST_F(OcclusionProgramsOnDriver, TheMultiScaleCompositeMultipliesByTheTintedVisibility)
{
    std::vector<std::uint8_t> ramp(std::size_t(kWidth * kHeight * 4));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ramp[std::size_t((y * kWidth + x) * 4)] = std::uint8_t(x * 255 / (kWidth - 1));
    const GLuint map = Texture(kWidth, kHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, ramp.data(), GL_NEAREST);
    std::vector<std::uint8_t> grey(std::size_t(kWidth * kHeight * 4), 200);
    const GLuint image =
        Texture(kWidth, kHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, grey.data(), GL_NEAREST);
    const GLuint composite = Program("post-msvo-composite-es3.glsl");
    // A tint of (0.5, 0, 0.25): white minus it.
    const float aoColor[4] = {0.5f, 1.0f, 0.75f, 0.0f};
    Vector(composite, "_AoColor", aoColor);
    Bind(composite, "_MsvoResult", 0, map);
    (void)Draw(composite, image, kWidth, kHeight, true);
    std::vector<std::uint8_t> pixels(std::size_t(kWidth * kHeight * 4));
    GL().glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    double worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
            {
                const double visibility = double(x * 255 / (kWidth - 1)) / 255.0;
                const double expected = 200.0 * (1.0 - (1.0 - visibility) * aoColor[c]);
                worst = std::max(worst, std::fabs(pixels[std::size_t((y * kWidth + x) * 4 + c)] - expected));
            }
    EXPECT_LT(worst, 2.5) << "levels";
}
// The multi-scale depth copies into a single-channel float target: pass 4 copies the draw's source
// (a depth map given to the generation) exactly as pass 0 copies the camera's depth, value for value.
TEST_F(OcclusionProgramsOnDriver, TheSourceDepthCopyHoldsTheSourcesDepthAsTheCameraCopyDoes)
{
    const GLEntryPoints& gl = GL();
    const GLuint depth = DepthBuffer();
    const auto copy = [&](const char* file, const char* sampler)
    {
        const GLuint program = Program(file);
        // The target first: a texture is made on the active unit, which the sampler then takes.
        const GLuint target = Texture(kWidth, kHeight, GL_R32F, GL_RED, GL_FLOAT, nullptr, GL_NEAREST);
        EXPECT_EQ(BindTarget(target), GLenum(GL_FRAMEBUFFER_COMPLETE)) << file;
        Bind(program, sampler, 0, depth);
        gl.glViewport(0, 0, kWidth, kHeight);
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        DrawScreenTriangle(program, true);
        std::vector<float> rgba(std::size_t(kWidth * kHeight * 4));
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_FLOAT, rgba.data());
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR)) << file;
        std::vector<float> red(std::size_t(kWidth * kHeight));
        for (std::size_t i = 0; i < red.size(); ++i)
            red[i] = rgba[i * 4];
        return red;
    };
    const std::vector<float> fromSource = copy("post-msvo-copy-source-es3.glsl", "_MainTex");
    const std::vector<float> fromCamera = copy("post-msvo-copy-es3.glsl", "_CameraDepthTexture");
    const Camera camera = MakeCamera();
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const float expected =
                RawDepth(SceneDepth(camera, (float(x) + 0.5f) / kWidth, (float(y) + 0.5f) / kHeight));
            const std::size_t i = std::size_t(y * kWidth + x);
            if (std::fabs(fromSource[i] - expected) > 1.0e-6f || fromSource[i] != fromCamera[i])
                ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "texels not the source's depth (or not the camera copy's)";
}
// The forward-fog keyword: with linear fog ending before the wall, the crease fades to white; with
// the fog ending far behind it, the crease stays as dark as without fog.
TEST_F(OcclusionProgramsOnDriver, ForwardFogFadesTheOcclusionWithDistance)
{
    for (const char* level : {"es3", "es2"})
    {
        SCOPED_TRACE(level);
        const GLuint depth = DepthBuffer();
        struct Case
        {
            float end;
            bool faded;
        };
        for (const Case& c : {Case{4.0f, true}, Case{1000.0f, false}})
        {
            SCOPED_TRACE(c.end);
            const GLuint target = Target(kWidth, kHeight);
            const GLuint estimate =
                Program(std::string("post-ao-estimate-") + level + ".glsl", "APPLY_FORWARD_FOG");
            const float params[4] = {1.0f, kRadius, 1.0f, 16.0f};
            const float fog[4] = {0.01f, 0.0f, c.end, 0.0f};
            CameraUniforms(estimate, true);
            Vector(estimate, "_AoParams", params);
            Vector(estimate, "_FogParams", fog);
            Bind(estimate, "_CameraDepthTexture", 0, depth);
            const std::vector<float> shaded = Draw(estimate, target, kWidth, kHeight);
            const float crease = DarkestColumn(shaded, kWidth, CreaseProbe(kWidth, kHeight));
            if (c.faded)
                EXPECT_GT(crease, 0.99f) << "beyond the fog's end";
            else
                EXPECT_LT(crease, 0.8f) << "well inside the fog";
        }
    }
}
} // namespace
} // namespace posttests
