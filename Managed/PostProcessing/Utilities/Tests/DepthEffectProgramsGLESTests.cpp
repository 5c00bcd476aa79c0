// The programs of depth of field, motion blur and the composite's lens effects
// (Tools/PostProcessing/Shaders) on the driver, compiled straight from their files: every pass links,
// and the composite with each of its lens keywords at GLSL ES 3.00 and 1.00. Pixels read back
// against models written here: the distortion of a coordinate ramp at amounts 50, -50 and an
// off-centre 30 (angles from the amount as the renderer sends them); the aberration along the built-in
// red-green-blue spectrum with 8 and 3 taps; depth of field's circle of confusion from a depth ramp
// (also with an infinite lens coefficient) and its combine; motion blur's velocity packing, its tile
// maxima (2 x 2, then 3 x 3 tiles with their offset, then each tile's neighbourhood) and its
// reconstruction of a still and of a moving edge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Utilities/Tests/PostProcessingGLESFixture.h"

namespace posttests
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// The stage's part of a program file, with keyword defines after its version line (if any). The
// vertex stage ends where the fragment stage's guard begins; the fragment stage at the file's last
// "#endif" (both may hold guards of their own).
std::string Stage(const std::string& program, const char* stage, const std::vector<std::string>& defines = {})
{
    // The guard must stand on a line of its own and end in a bare newline, since the search
    // includes that newline. A stage that isn't found gives an empty string rather than an error.
    const std::string open = std::string("#ifdef ") + stage + "\n";
    const std::size_t start = program.find(open);
    if (start == std::string::npos)
        return {};
    const std::size_t body = start + open.size();
    // The vertex stage is closed by the "#endif" directly followed by the fragment guard, so inner
    // "#endif" lines don't cut it short. The fragment stage has no such follower, so the last
    // "#endif" of the file closes it; anything guarded that is added after the fragment block
    // would be swallowed into it.
    const std::size_t end = std::string(stage) == "VERTEX" ? program.find("#endif\n#ifdef FRAGMENT", body)
                                                           : program.rfind("#endif");
    // If no end is found, or the one found lies before the body, the rest of the file is taken
    // instead of a length that would wrap around.
    std::string text = program.substr(body, end == std::string::npos || end < body ? std::string::npos : end - body);
    std::string lines;
    for (const std::string& d : defines)
        lines += "#define " + d + " 1\n";
    // GLSL wants the version directive before everything else, so the defines go in right after
    // its line. Text that doesn't start with one gets them at the very top.
    if (text.rfind("#version", 0) == 0)
    {
        const std::size_t eol = text.find('\n');
        return text.substr(0, eol + 1) + lines + text.substr(eol + 1);
    }
    return lines + text;
}

// Tests follow one pattern: Program builds a file with its keywords, Bind and Set supply textures
// and uniforms, Draw or DrawHalf renders into a fresh target and reads it back, and the test
// compares the texels with a model computed on the CPU in double precision.
class DepthEffectProgramsOnDriver : public PostProcessingGLESFixture
{
protected:
    void SetUp() override
    {
        // A fatal assertion here keeps the test body from running without a device; the level
        // below can only be asked for once the device has started.
        ASSERT_TRUE(StartDevice(DriverLevel()));
        es3 = device->Api().Level() >= kGLContextLevelES30;
    }
    // The composite's program files this run's driver takes: both at ES 3.0, the GLSL ES 1.00 one
    // on a driver held to ES 2.0.
    std::vector<const char*> CompositeFiles() const
    {
        // An ES 3.0 context also compiles GLSL ES 1.00, so there both files are held to the same
        // expectations.
        if (es3)
            return {"post-composite-es3.glsl", "post-composite-es2.glsl"};
        return {"post-composite-es2.glsl"};
    }
    // The same keywords go to both stages, as a keyword may change what the vertex stage hands
    // over. The empty-text check is an EXPECT because gtest's fatal assertions need a function
    // returning void.
    GLuint Program(const std::string& file, const std::vector<std::string>& defines = {})
    {
        const std::string text = ReadProgram(file);
        EXPECT_FALSE(text.empty()) << file;
        // This local hides the member of the same name on purpose of scope: the position
        // attribute's name follows the language of the file, not the level of the driver. On an ES
        // 3.0 driver the 1.00 composite still needs "_glesVertex".
        const bool es3 = text.find("#version 300 es") != std::string::npos;
        const GLuint vs = CompileShader(GL_VERTEX_SHADER, Stage(text, "VERTEX", defines), true);
        const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, Stage(text, "FRAGMENT", defines), true);
        return LinkProgram({vs, fs}, es3 ? "in_POSITION0" : "_glesVertex", file);
    }
    GLuint Texture(int width, int height, GLenum internal, GLenum format, GLenum type, const void* data, bool linear)
    {
        // Texel rows packed; made on a unit no program reads, so that the units the draws use keep
        // their textures.
        GL().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        return NewTexture2D(width, height, internal, format, type, data, linear ? GL_LINEAR : GL_NEAREST, 7);
    }
    GLuint Rgba8(int width, int height, const std::vector<std::uint8_t>& texels, bool linear)
    {
        return Texture(width, height, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, texels.data(), linear);
    }
    GLuint Float(int width, int height, const std::vector<float>& texels)
    {
        return Texture(width, height, GL_RGBA32F, GL_RGBA, GL_FLOAT, texels.data(), false);
    }
    // A ramp: red x, green y (0 ... 255 across side texels), blue 64, alpha 255.
    GLuint Ramp(int side)
    {
        std::vector<std::uint8_t> texels(std::size_t(side * side * 4));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                std::uint8_t* t = &texels[std::size_t((y * side + x) * 4)];
                t[0] = std::uint8_t(x * 255 / (side - 1));
                t[1] = std::uint8_t(y * 255 / (side - 1));
                t[2] = 64;
                t[3] = 255;
            }
        return Rgba8(side, side, texels, true);
    }
    // The composite multiplies by auto exposure's 1 x 1 texture, white when exposure did not run (as
    // the layer binds it every frame).
    void BindNoExposure(GLuint program, int unit)
    {
        const std::vector<std::uint8_t> white = {255, 255, 255, 255};
        Bind(program, "_AutoExposureTexture", unit, Rgba8(1, 1, white, false));
    }
    void Bind(GLuint program, const char* name, int unit, GLuint texture) { BindSampler(program, name, unit, texture); }
    // The list must hold exactly one or four values: one is set as a float, and for the rest
    // glUniform4fv reads four floats from the list's start.
    void Set(GLuint program, const char* name, std::initializer_list<float> values)
    {
        const GLEntryPoints& gl = GL();
        // glUniform calls act on the program in use, not on one passed to them, so it has to be
        // made current first.
        gl.glUseProgram(program);
        const GLint at = gl.glGetUniformLocation(program, name);
        // GL silently ignores location -1, so without this check a misspelt name, or a uniform the
        // linker dropped as unused, would leave the draw running on a default of zero.
        EXPECT_GE(at, 0) << name;
        const float* v = values.begin();
        if (values.size() == 1)
            gl.glUniform1fv(at, 1, v);
        else
            gl.glUniform4fv(at, 1, v);
    }
    // Draws the screen triangle with `program` into a new RGBA8 target; its pixels.
    std::vector<std::uint8_t> Draw(GLuint program, int width, int height)
    {
        const GLEntryPoints& gl = GL();
        // The target starts as all zeros, so pixels the triangle failed to cover would read as
        // black rather than as undefined content.
        const GLuint target = Rgba8(width, height, std::vector<std::uint8_t>(std::size_t(width * height * 4)), false);
        EXPECT_EQ(BindTarget(target), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl.glViewport(0, 0, width, height);
        // Blending, depth testing and culling are all context state that could alter or drop the
        // triangle's pixels; the models expect the fragment stage's output unchanged.
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        DrawScreenTriangle(program, es3);
        // The pixels are fetched while the target is still bound; the default framebuffer is bound
        // again only afterwards.
        std::vector<std::uint8_t> pixels = ReadRgba8(width, height);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return pixels;
    }

    // Draws into a new half-float RGBA target (as the tile targets are); its texels as floats, or
    // empty when the driver cannot render half floats.
    std::vector<float> DrawHalf(GLuint program, int width, int height)
    {
        const GLEntryPoints& gl = GL();
        // Half floats keep signed velocities in pixels, which an 8-bit target would clamp to 0 ...
        // 1. The storage needs no initial data, since the draw covers it.
        const GLuint target = Texture(width, height, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, nullptr, false);
        // Rendering to half floats is optional in ES 3.0, so an incomplete framebuffer is not a
        // failure here. The empty result tells the caller, which must check the size before
        // indexing.
        if (BindTarget(target) != GL_FRAMEBUFFER_COMPLETE)
        {
            gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return {};
        }
        gl.glViewport(0, 0, width, height);
        gl.glDisable(GL_BLEND);
        // The ES 3.0 path is fixed because the tests that come here skip on lower levels.
        DrawScreenTriangle(program, true);
        std::vector<float> texels(std::size_t(width * height * 4));
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, texels.data());
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return texels;
    }

    // Set once in SetUp from the context's level; CompositeFiles, Draw and the tests' skips read
    // it.
    bool es3 = false;
};

// A bilinear read of the 8-bit ramp's channel at a coordinate (clamped at the edges), in levels.
double RampAt(double u, int side)
{
    // Texel centres lie at half-integers, hence the - 0.5. For side 256, u = 0.5 gives x = 127.5,
    // a blend of half texel 127 and half texel 128, so 127.5 levels.
    const double x = std::clamp(u * side - 0.5, 0.0, double(side - 1));
    // The lower texel stops at side - 2 so that i + 1 stays inside the ramp. At u = 1, x is 255, i
    // is 254 and f is 1, which gives the last texel's 255.
    const int i = std::min(int(x), side - 2);
    const double f = x - i;
    const double a = double(i * 255 / (side - 1));
    const double b = double((i + 1) * 255 / (side - 1));
    return a + (b - a) * f;
}

// The lens: the coordinate the composite reads for uv.
void Distort(double amount, double mx, double my, double cx, double cy, double scale, double& u, double& v)
{
    // The floor of 1 on the amount keeps theta above zero, as it is divided by below; the cap
    // keeps the half angle at 80 degrees or less, where the tangent is finite. Amount 50 gives 80
    // degrees, or 1.396 radians, and a sigma of 2 tan(40) = 1.678.
    const double theta = std::min(160.0, 1.6 * std::max(std::fabs(amount), 1.0)) * kPi / 180.0;
    const double sigma = 2.0 * std::tan(theta * 0.5);
    // Scaling about the middle comes first; the lens then works on the scaled coordinate. A scale
    // above 1 draws the coordinate towards the middle and so enlarges the image.
    u = (u - 0.5) / scale + 0.5;
    v = (v - 0.5) / scale + 0.5;
    // The centre is an offset from the middle, so cx = 0.2 puts it at 0.7. The axis multiplier
    // enters both the radius and the final shift; its floor keeps it from reaching zero.
    const double rx = std::max(mx, 1e-4) * (u - 0.5 - cx);
    const double ry = std::max(my, 1e-4) * (v - 0.5 - cy);
    // The floor avoids 0 / 0 at the exact centre of the lens, where the shift is zero whatever k
    // is.
    const double ru = std::max(std::sqrt(rx * rx + ry * ry), 1e-5);
    // Both branches give k = 1 at a radius of 0.5, so points there stay put. For amount 50, k
    // falls to theta / sigma = 0.83 near the centre, which reads closer to it, and is about 1.28
    // at the corner radius 0.707, which reads further out. Negative amounts use the inverse curve
    // and bend the other way.
    const double k = amount >= 0 ? std::tan(ru * theta) / (ru * sigma) : (1.0 / theta) * std::atan(ru * sigma) / ru;
    u += rx * (k - 1.0);
    v += ry * (k - 1.0);
}

TEST_F(DepthEffectProgramsOnDriver, EveryPassAndLensVariantLinks)
{
    const char* passes[] = {"post-dof-coc-es3.glsl",         "post-dof-coc-temporal-es3.glsl",
                            "post-dof-prefilter-es3.glsl",   "post-dof-bokeh1-es3.glsl",
                            "post-dof-bokeh2-es3.glsl",      "post-dof-bokeh3-es3.glsl",
                            "post-dof-bokeh4-es3.glsl",      "post-dof-postfilter-es3.glsl",
                            "post-dof-combine-es3.glsl",     "post-dof-debug-es3.glsl",
                            "post-motion-velocity-es3.glsl", "post-motion-tile-first-es3.glsl",
                            "post-motion-tile-es3.glsl",     "post-motion-tile-final-es3.glsl",
                            "post-motion-neighbor-es3.glsl", "post-motion-reconstruct-es3.glsl"};
    // Depth of field and motion blur need shader level 35 and motion vectors: ES 3.0 and up.
    for (const char* pass : passes)
    {
        // Leaving the loop, rather than skipping the test, lets the composite's variants below
        // still be checked on ES 2.0.
        if (!es3)
            break;
        SCOPED_TRACE(pass);
        Program(pass);
    }
    // The empty set is the plain composite. The sets with several keywords compile blocks together
    // that the single-keyword programs never combine, where names or varyings could clash.
    const std::vector<std::vector<std::string>> sets = {{},
                                                        {"DISTORT"},
                                                        {"ABERRATION"},
                                                        {"ABERRATION_LOW"},
                                                        {"ABERRATION", "DISTORT", "GRAIN", "FINALPASS"},
                                                        {"ABERRATION_LOW", "DISTORT"}};
    for (const char* file : CompositeFiles())
        for (const auto& set : sets)
        {
            SCOPED_TRACE(testing::Message() << file << " with " << set.size() << " keywords");
            Program(file, set);
        }
}

TEST_F(DepthEffectProgramsOnDriver, TheCompositeBendsTheImageAsTheLensModel)
{
    constexpr int kRamp = 256;
    constexpr int kSide = 48;
    struct Case
    {
        double amount, mx, my, cx, cy, scale;
    };
    // The first two cases differ only in sign, so they cover both branches of the curve. The last
    // two add an uneven axis multiplier, a shifted centre and a scale on either side of 1.
    const Case cases[] = {{50, 1, 1, 0, 0, 1}, {-50, 1, 1, 0, 0, 1}, {30, 1, 0.5, 0.2, -0.1, 1.2}, {-80, 0.7, 1, 0, 0.1, 0.8}};
    const GLuint ramp = Ramp(kRamp);
    for (const char* file : CompositeFiles())
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << file << " amount " << c.amount);
            const GLuint program = Program(file, {"DISTORT"});
            const double theta = std::min(160.0, 1.6 * std::max(std::fabs(c.amount), 1.0)) * kPi / 180.0;
            const double sigma = 2.0 * std::tan(theta * 0.5);
            Bind(program, "_MainTex", 0, ramp);
            BindNoExposure(program, 2);
            Set(program, "_UvTransform", {1, 1, 0, 0});
            Set(program, "_LumaInAlpha", {0});
            Set(program, "_DistortionCenterScale", {float(c.cx), float(c.cy), float(std::max(c.mx, 1e-4)), float(std::max(c.my, 1e-4))});
            // The first component is theta for amounts from zero up and 1 / theta below, matching
            // the factor each branch of Distort uses; the last one carries the sign. Amount 50 at
            // scale 1 sends 1.396, 1.678, 1 and 50; amount -80 at scale 0.8 sends 0.448, 4.10,
            // 1.25 and -80.
            Set(program, "_DistortionAmount", {float(c.amount >= 0 ? theta : 1.0 / theta), float(sigma), float(1.0 / c.scale), float(c.amount)});
            const std::vector<std::uint8_t> pixels = Draw(program, kSide, kSide);
            double worst = 0.0;
            int moved = 0;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                {
                    double u = (x + 0.5) / kSide;
                    double v = (y + 0.5) / kSide;
                    // This must be read before Distort, which overwrites u and v in place.
                    const double plainR = RampAt(u, kRamp);
                    Distort(c.amount, c.mx, c.my, c.cx, c.cy, c.scale, u, v);
                    const std::uint8_t* p = &pixels[std::size_t((y * kSide + x) * 4)];
                    worst = std::max(worst, std::fabs(p[0] - RampAt(u, kRamp)));
                    worst = std::max(worst, std::fabs(p[1] - RampAt(v, kRamp)));
                    if (std::fabs(p[0] - plainR) > 4.0)
                        ++moved;
                }
            // One level is one texel of the ramp, so 1.5 levels hold the coordinate to about 0.006
            // of the image, with room for rounding to 8 bits and for the filter's precision.
            EXPECT_LE(worst, 1.5);
            // Guards against a program that ignores the distortion altogether: more than 48 of the
            // 2304 pixels must differ from the unbent ramp by over 4 levels.
            EXPECT_GT(moved, kSide) << "the image is bent";
        }
}

TEST_F(DepthEffectProgramsOnDriver, TheAberrationSplitsAlongTheSpectrum)
{
    constexpr int kRamp = 256;
    constexpr int kSide = 48;
    const GLuint ramp = Ramp(kRamp);
    const std::vector<std::uint8_t> rgb = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    const GLuint spectrum = Rgba8(3, 1, rgb, true);
    // The composite's amounts for settings of 1 (x 0.05) and of 4, beyond the editor's range.
    for (const double amount : {0.05, 0.2})
    for (const char* file : CompositeFiles())
        for (const bool low : {false, true})
        {
            SCOPED_TRACE(testing::Message() << file << (low ? " low " : " full ") << amount);
            const GLuint program = Program(file, {low ? "ABERRATION_LOW" : "ABERRATION"});
            Bind(program, "_MainTex", 0, ramp);
            Bind(program, "_SpectralLut", 1, spectrum);
            BindNoExposure(program, 2);
            Set(program, "_UvTransform", {1, 1, 0, 0});
            Set(program, "_LumaInAlpha", {0});
            Set(program, "_AberrationAmount", {float(amount)});
            const std::vector<std::uint8_t> pixels = Draw(program, kSide, kSide);
            // The tap count has to agree with the program's, since it sets both the step length
            // and where each tap falls on the spectrum.
            const int taps = low ? 3 : 8;
            double worst = 0.0;
            double split = 0.0;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                {
                    const double u = (x + 0.5) / kSide;
                    const double v = (y + 0.5) / kSide;
                    const double cu = 2 * u - 1, cv = 2 * v - 1;
                    const double d2 = cu * cu + cv * cv;
                    // The shift points towards the middle and grows with the cube of the distance
                    // from it. At the middle of the right edge (cu = 1, cv = 0), amount 0.2 with 8
                    // taps steps by -0.025, so the last tap lies 0.175 further in; tap 0 always
                    // sits on the pixel itself.
                    const double du = -cu * d2 * amount / taps, dv = -cv * d2 * amount / taps;
                    // Each tap's tint: the 3-texel spectrum read bilinearly at its place on the line.
                    double sum[3] = {}, tints[3] = {};
                    for (int i = 0; i < taps; ++i)
                    {
                        // With 3 taps t is exactly 0, 1 and 2, so the taps are pure red, green and
                        // blue. With 8, tap 0 clamps to red, while tap 3 lands at 0.8125 and is 19
                        // percent red and 81 percent green.
                        const double t = std::clamp((i + 0.5) / taps * 3.0 - 0.5, 0.0, 2.0);
                        // The lower texel stops at 1, so that t = 2 becomes texel 1 with f = 1,
                        // which is texel 2, without reading past the spectrum.
                        const int k = std::min(int(t), 1);
                        const double f = t - k;
                        double tint[3];
                        for (int ch = 0; ch < 3; ++ch)
                            tint[ch] = (rgb[std::size_t(k * 4 + ch)] * (1 - f) + rgb[std::size_t((k + 1) * 4 + ch)] * f) / 255.0;
                        // Blue is 64 all over the ramp, so its weighted mean must come out as 64
                        // wherever the taps land, which checks the normalisation by itself.
                        const double sample[3] = {RampAt(u + du * i, kRamp), RampAt(v + dv * i, kRamp), 64.0};
                        for (int ch = 0; ch < 3; ++ch)
                        {
                            sum[ch] += sample[ch] * tint[ch];
                            tints[ch] += tint[ch];
                        }
                    }
                    const std::uint8_t* p = &pixels[std::size_t((y * kSide + x) * 4)];
                    // Dividing by the summed tints, channel by channel, keeps flat areas at their
                    // own colour for either tap count.
                    for (int ch = 0; ch < 3; ++ch)
                        worst = std::max(worst, std::fabs(p[ch] - sum[ch] / std::max(tints[ch], 1e-4)));
                    // Green is the channel measured because its taps lie in the middle of the
                    // line, away from the unshifted tap 0, which is pure red.
                    split = std::max(split, std::fabs(p[1] - RampAt(v, kRamp)));
                }
            EXPECT_LE(worst, 1.5);
            if (amount > 0.1)
            {
                EXPECT_GT(split, 3.0) << "the green moves at the edges";
            }
        }
}

// GL's depth parameters for near 0.3, far 100 (depth 0 near, 1 far).
struct ZParams
{
    // x and y turn a stored depth into a fraction of the far distance, 1 / (x * depth + y): depth
    // 0 gives 1 / 333.3 = 0.003, which is near / far, and depth 1 gives 1.
    double x = 1.0 - 100.0 / 0.3;
    double y = 100.0 / 0.3;
    // z and w are the same pair divided by far, so 1 / (z * depth + w) is the distance itself: 0.3
    // at depth 0 and 100 at depth 1.
    double z = (1.0 - 100.0 / 0.3) / 100.0;
    double w = (100.0 / 0.3) / 100.0;
};

TEST_F(DepthEffectProgramsOnDriver, TheCircleOfConfusionFollowsTheLensAndIsClamped)
{
    if (!es3)
        GTEST_SKIP() << "depth of field and motion blur run from ES 3.0";
    constexpr int kWidth = 32;
    const ZParams zb;
    // A ramp of eye depths from 0.5 to 40 m, stored as the depth buffer holds them.
    std::vector<float> raw(std::size_t(kWidth * 4));
    std::vector<double> eye(kWidth);
    for (int x = 0; x < kWidth; ++x)
    {
        // The depths grow by a constant ratio of about 1.15 per texel, giving near distances as
        // much room as far ones. No sample equals the focus distance of 4 (texels 14 and 15 are
        // about 3.62 and 4.17), so the infinite coefficient is never multiplied by zero, which
        // would be NaN.
        eye[std::size_t(x)] = 0.5 * std::pow(80.0, x / double(kWidth - 1));
        // The inverse of 1 / (z * raw + w). A distance of 4 is stored as about 0.928, and 0.5 as
        // about 0.401. Only red is filled.
        raw[std::size_t(x * 4)] = float((1.0 / eye[std::size_t(x)] - zb.w) / zb.z);
    }
    const GLuint depth = Float(kWidth, 1, raw);
    const GLuint program = Program("post-dof-coc-es3.glsl");
    Bind(program, "_CameraDepthTexture", 0, depth);
    Set(program, "_ZBufferParams", {float(zb.x), float(zb.y), float(zb.z), float(zb.w)});
    const double focus = 4.0;
    const double maxCoc = 10.0 / 1080.0;
    // The first coefficient comes to about 0.00235. It reaches the maximum only on the near side,
    // below roughly 0.81 m, as its far side tends to 0.00235 and the limit is 0.00926. At 0.02
    // both ends are clamped, and at infinity every sample is.
    for (const double coefficient : {0.05 * 0.05 / (5.6 * (focus - 0.05) * 0.024 * 2.0), 0.02,
                                     double(std::numeric_limits<float>::infinity())})
    {
        SCOPED_TRACE(coefficient);
        Set(program, "_DofFocusDistance", {float(focus)});
        Set(program, "_DofLensCoefficient", {float(coefficient)});
        Set(program, "_DofMaxCoc", {float(maxCoc)});
        const std::vector<std::uint8_t> pixels = Draw(program, kWidth, 1);
        int clampedNear = 0, clampedFar = 0;
        for (int x = 0; x < kWidth; ++x)
        {
            const double d = eye[std::size_t(x)];
            // The cap keeps the model's arithmetic finite; the clamp that follows gives the same
            // result as infinity would.
            const double k = std::min(coefficient, 1e30);
            const double coc = std::clamp((d - focus) * k / d, -maxCoc, maxCoc);
            // The signed value is stored around the middle: the largest near blur is 0, perfect
            // focus 127.5 and the largest far blur 255.
            const double expected = (coc * 0.5 / maxCoc + 0.5) * 255.0;
            EXPECT_NEAR(pixels[std::size_t(x * 4)], expected, 1.0) << "at " << d << " m";
            clampedNear += pixels[std::size_t(x * 4)] == 0;
            clampedFar += pixels[std::size_t(x * 4)] == 255;
        }
        // The two counts are added because the first coefficient clamps on the near side alone.
        EXPECT_GT(clampedNear + clampedFar, 0) << "some depths reach the maximum";
    }
}

TEST_F(DepthEffectProgramsOnDriver, TheCombineIsSharpInFocusAndBlurredOutOfIt)
{
    if (!es3)
        GTEST_SKIP() << "depth of field and motion blur run from ES 3.0";
    constexpr int kWidth = 16;
    constexpr int kHeight = 64;
    std::vector<std::uint8_t> source(kWidth * kHeight * 4), half(kWidth * kHeight * 4), coc(kWidth * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const std::size_t at = std::size_t((y * kWidth + x) * 4);
            for (int c = 0; c < 4; ++c)
            {
                source[at + std::size_t(c)] = std::uint8_t(x * 16 + c * 3);
                half[at + std::size_t(c)] = std::uint8_t(200 - c * 20);
            }
            // In focus on the left (128 is 1/255 off the middle: far below a pixel), the largest blur
            // (0.05 of 64 lines, 3.2 pixels) on the right, two pixels (a partial blend) between.
            coc[at] = x < 6 ? 128 : x < 10 ? std::uint8_t(128 + 80) : 255;
        }
    const GLuint program = Program("post-dof-combine-es3.glsl");
    Bind(program, "_MainTex", 0, Rgba8(kWidth, kHeight, source, false));
    Bind(program, "_DofHalfTexture", 1, Rgba8(kWidth, kHeight, half, false));
    Bind(program, "_DofCocTexture", 2, Rgba8(kWidth, kHeight, coc, false));
    Set(program, "_DofMaxCoc", {0.05f});
    const std::vector<std::uint8_t> pixels = Draw(program, kWidth, kHeight);
    for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c)
        {
            // One row is enough, since all three textures depend only on x. Alpha is left out of
            // the comparison.
            const std::size_t at = std::size_t((7 * kWidth + x) * 4 + c);
            // The stored byte is unpacked to a signed fraction of the maximum, and its size turned
            // into pixels of the image's height. Byte 208 gives 0.631 * 0.05 * 64 = 2.02 pixels.
            const double pixelsOfBlur = std::fabs(coc[std::size_t((7 * kWidth + x) * 4)] / 255.0 * 2.0 - 1.0) * 0.05 * kHeight;
            const double s = std::clamp((pixelsOfBlur - 1.0) / 2.0, 0.0, 1.0);
            // A smooth step from 1 to 3 pixels. 2.02 pixels give s = 0.51 and an amount of 0.515,
            // so at x = 7 red goes from 112 towards 200 and ends near 157. The 3.2 pixels on the
            // right exceed the range and take the half image entirely.
            const double amount = s * s * (3.0 - 2.0 * s);
            const double expected = source[at] + (half[at] - double(source[at])) * amount;
            EXPECT_NEAR(pixels[at], expected, 1.0) << x << " " << c;
        }
}

TEST_F(DepthEffectProgramsOnDriver, MotionBlurPacksVelocityAndGathersAlongIt)
{
    if (!es3)
        GTEST_SKIP() << "depth of field and motion blur run from ES 3.0";
    constexpr int kWidth = 64;
    constexpr int kHeight = 4;
    const ZParams zb;
    const float radius = 16.0f;
    // Velocity packing: motion vectors (texture units) of a few sizes, one clamped to the radius.
    std::vector<float> motion(std::size_t(kWidth * kHeight * 4)), depth(std::size_t(kWidth * kHeight * 4), 0.5f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            float* m = &motion[std::size_t((y * kWidth + x) * 4)];
            // Each column adds 0.576 pixels once scaled by the width and 0.75, so columns 0 to 4
            // and 60 to 63 pass the radius of 16 and are clamped, while those between keep their
            // length.
            m[0] = float((x - 32) * 0.012);
            m[1] = float((y - 1.5) * 0.05);
        }
    const GLuint velocity = Program("post-motion-velocity-es3.glsl");
    Bind(velocity, "_CameraMotionVectorsTexture", 0, Float(kWidth, kHeight, motion));
    Bind(velocity, "_CameraDepthTexture", 1, Float(kWidth, kHeight, depth));
    Set(velocity, "_ZBufferParams", {float(zb.x), float(zb.y), float(zb.z), float(zb.w)});
    Set(velocity, "_VelocityScale", {0.75f});
    Set(velocity, "_MaxBlurRadius", {radius});
    Set(velocity, "_MaxBlurRadiusReciprocal", {1.0f / radius});
    std::vector<std::uint8_t> packed = Draw(velocity, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            double vx = (x - 32) * 0.012 * kWidth * 0.75, vy = (y - 1.5) * 0.05 * kHeight * 0.75;
            const double length = std::sqrt(vx * vx + vy * vy);
            if (length > radius)
            {
                // Both components shrink by the same factor, so the direction survives; clamping
                // each by itself would turn the vector.
                vx *= radius / length;
                vy *= radius / length;
            }
            const std::uint8_t* p = &packed[std::size_t((y * kWidth + x) * 4)];
            // Zero velocity is packed at the middle of the range and the radius at its ends.
            // Column 42 moves 5.76 pixels, which is stored as about 173.
            EXPECT_NEAR(p[0], (vx / radius * 0.5 + 0.5) * 255.0, 1.0) << x << "," << y;
            EXPECT_NEAR(p[1], (vy / radius * 0.5 + 0.5) * 255.0, 1.0) << x << "," << y;
            // Blue holds the depth as a fraction of the far distance. A stored depth of 0.5 is
            // only about 0.006 of it, or 1.5 levels.
            EXPECT_NEAR(p[2], std::clamp(1.0 / (zb.x * 0.5 + zb.y), 0.0, 1.0) * 255.0, 1.0);
        }

    // Reconstruction of an edge (dark left, bright right) moving 30 pixels across, everywhere alike,
    // gathered with 32 taps (a blur radius of 32 pixels).
    const float gatherRadius = 32.0f;
    std::vector<std::uint8_t> edge(std::size_t(kWidth * kHeight * 4)), still(std::size_t(kWidth * kHeight * 4));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            std::uint8_t* e = &edge[std::size_t((y * kWidth + x) * 4)];
            e[0] = e[1] = e[2] = x >= kWidth / 2 ? 240 : 16;
            e[3] = 255;
            std::uint8_t* s = &still[std::size_t((y * kWidth + x) * 4)];
            s[0] = 247; // 0.5 + 30 / 64
            s[1] = 128;
            s[2] = 100;
            s[3] = 0;
        }
    // Decoded from the byte, not taken as 30, so that the neighbour texture agrees with the packed
    // velocity: 247 gives 29.99 pixels.
    const double moved = (247.0 / 255.0 * 2.0 - 1.0) * gatherRadius;
    const GLuint reconstruct = Program("post-motion-reconstruct-es3.glsl");
    Bind(reconstruct, "_MainTex", 0, Rgba8(kWidth, kHeight, edge, false));
    Bind(reconstruct, "_MotionVelocity", 1, Rgba8(kWidth, kHeight, still, false));
    Set(reconstruct, "_MaxBlurRadius", {gatherRadius});
    const int count = 16;
    Set(reconstruct, "_LoopCount", {float(count)});
    // The velocity texture reports motion in both rounds; only the neighbour maximum changes. With
    // that at zero the edge has to come back untouched.
    for (const bool moving : {false, true})
    {
        SCOPED_TRACE(moving);
        std::vector<float> neighbours(std::size_t(kWidth * kHeight * 4), 0.0f);
        // The condition includes the flag, so in the still round nothing is written and the
        // texture stays zero. Green remains zero in both rounds.
        for (std::size_t i = 0; moving && i < neighbours.size(); i += 4)
            neighbours[i] = float(moved);
        Bind(reconstruct, "_MotionNeighborMax", 2, Float(kWidth, kHeight, neighbours));
        const std::vector<std::uint8_t> pixels = Draw(reconstruct, kWidth, kHeight);
        for (int x = 0; x < kWidth; ++x)
        {
            double expected = edge[std::size_t(x * 4)];
            if (moving)
            {
                // The pixel and 2 x count taps at (i + 0.5) / count - 1 of half the velocity.
                double sum = expected;
                for (int i = 0; i < 2 * count; ++i)
                {
                    // The taps are spread evenly about the pixel, from -0.969 to 0.969, and reach
                    // about 14.5 pixels to either side after halving.
                    const double t = (i + 0.5) / count - 1.0;
                    const double at = x + 0.5 + moved * t * 0.5;
                    // Taps beyond the image need no case of their own, as they get the colour of
                    // the side they left by. At x = 32, 17 of the 32 taps are bright; with the
                    // pixel itself the mean is (18 * 240 + 15 * 16) / 33 = 138.2.
                    sum += std::floor(at) >= kWidth / 2 ? 240.0 : 16.0;
                }
                expected = sum / (1 + 2 * count);
            }
            EXPECT_NEAR(pixels[std::size_t((1 * kWidth + x) * 4)], expected, 1.0) << "at " << x;
        }
    }
}
// The longer of two velocities, the first kept on a tie (the programs' rule).
void Longest(double& x, double& y, double ox, double oy)
{
    // Squared lengths order the same way as lengths. The strict comparison is what keeps the first
    // on a tie, so the order of the calls matters when two lengths are equal but their directions
    // differ.
    if (x * x + y * y < ox * ox + oy * oy)
    {
        x = ox;
        y = oy;
    }
}

TEST_F(DepthEffectProgramsOnDriver, MotionBlurTilesKeepTheLongestVelocity)
{
    if (!es3)
        GTEST_SKIP() << "motion blur runs from ES 3.0";
    // Packed velocities of 24 x 24 texels (radius 16): each its own length, one long one at (17, 5).
    constexpr int kSide = 24;
    const float radius = 16.0f;
    std::vector<std::uint8_t> packed(std::size_t(kSide * kSide * 4));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            std::uint8_t* p = &packed[std::size_t((y * kSide + x) * 4)];
            // Red stays within 128 ... 167 and green within 99 ... 128, so these lengths are at
            // most about 6 pixels. The one at (17, 5) unpacks to about (-13.5, 14.1), which no
            // other can beat.
            p[0] = std::uint8_t(128 + (x * 7 + y * 3) % 40);
            p[1] = std::uint8_t(128 - (x * 5 + y * 11) % 30);
            if (x == 17 && y == 5)
            {
                p[0] = 20;
                p[1] = 240;
            }
            p[3] = 255;
        }
    const auto unpack = [&](int x, int y, int c) { return (packed[std::size_t((y * kSide + x) * 4 + c)] / 255.0 * 2.0 - 1.0) * radius; };
    const GLuint first = Program("post-motion-tile-first-es3.glsl");
    Bind(first, "_MainTex", 0, Rgba8(kSide, kSide, packed, false));
    Set(first, "_MaxBlurRadius", {radius});
    const std::vector<float> half = DrawHalf(first, kSide / 2, kSide / 2);
    if (half.empty())
        GTEST_SKIP() << "no half-float targets on this driver";
    std::vector<double> model(std::size_t(kSide / 2 * kSide / 2 * 2));
    for (int y = 0; y < kSide / 2; ++y)
        for (int x = 0; x < kSide / 2; ++x)
        {
            // The program's order: (bottom-left, bottom-right) against (top-left, top-right).
            double ax = unpack(2 * x, 2 * y, 0), ay = unpack(2 * x, 2 * y, 1);
            Longest(ax, ay, unpack(2 * x + 1, 2 * y, 0), unpack(2 * x + 1, 2 * y, 1));
            double bx = unpack(2 * x, 2 * y + 1, 0), by = unpack(2 * x, 2 * y + 1, 1);
            Longest(bx, by, unpack(2 * x + 1, 2 * y + 1, 0), unpack(2 * x + 1, 2 * y + 1, 1));
            Longest(ax, ay, bx, by);
            const std::size_t at = std::size_t(y * (kSide / 2) + x);
            model[at * 2] = ax;
            model[at * 2 + 1] = ay;
            // Half floats are 1/128 apart between 8 and 16, so 0.02 leaves room for storage
            // rounding and little else.
            EXPECT_NEAR(half[at * 4], ax, 0.02) << x << "," << y;
            EXPECT_NEAR(half[at * 4 + 1], ay, 0.02) << x << "," << y;
        }
    // Texel (17, 5) halves to (8, 2), so the long velocity must appear in that texel of the 12 x
    // 12 result.
    EXPECT_NEAR(half[std::size_t(2 * (kSide / 2) + 8) * 4], unpack(17, 5, 0), 0.02) << "the long one";

    // The final tiles: 3 x 3 of those per tile (offset -1, loop 3), then each tile's neighbourhood.
    const GLuint final = Program("post-motion-tile-final-es3.glsl");
    std::vector<float> halfRgba(half);
    // The pass is fed the previous pass's own output, while the model continues from its own
    // values, so an error carried along the chain would show.
    Bind(final, "_MainTex", 0, Float(kSide / 2, kSide / 2, halfRgba));
    // The middle of a final tile falls on the central texel of its 3 x 3 block, so an offset of -1
    // starts at the block's first texel. Tile 2 is centred on texel 7 and covers 6, 7 and 8.
    Set(final, "_TileMaxOffset", {-1.0f, -1.0f, 0.0f, 0.0f});
    Set(final, "_TileMaxLoop", {3.0f});
    constexpr int kTiles = kSide / 2 / 3;
    const std::vector<float> tiles = DrawHalf(final, kTiles, kTiles);
    // Fatal, because DrawHalf may return an empty vector and the loops below index it.
    ASSERT_EQ(tiles.size(), std::size_t(kTiles * kTiles * 4));
    std::vector<double> tileModel(std::size_t(kTiles * kTiles * 2));
    for (int y = 0; y < kTiles; ++y)
        for (int x = 0; x < kTiles; ++x)
        {
            double lx = 0.0, ly = 0.0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                {
                    const std::size_t at = std::size_t((3 * y + j) * (kSide / 2) + 3 * x + i);
                    if (model[at * 2] * model[at * 2] + model[at * 2 + 1] * model[at * 2 + 1] > lx * lx + ly * ly)
                    {
                        lx = model[at * 2];
                        ly = model[at * 2 + 1];
                    }
                }
            const std::size_t at = std::size_t(y * kTiles + x);
            tileModel[at * 2] = lx;
            tileModel[at * 2 + 1] = ly;
            EXPECT_NEAR(tiles[at * 4], lx, 0.02) << x << "," << y;
            EXPECT_NEAR(tiles[at * 4 + 1], ly, 0.02) << x << "," << y;
        }
    const GLuint neighbours = Program("post-motion-neighbor-es3.glsl");
    std::vector<float> tilesRgba(tiles);
    Bind(neighbours, "_MainTex", 0, Float(kTiles, kTiles, tilesRgba));
    const std::vector<float> maxima = DrawHalf(neighbours, kTiles, kTiles);
    ASSERT_EQ(maxima.size(), std::size_t(kTiles * kTiles * 4));
    for (int y = 0; y < kTiles; ++y)
        for (int x = 0; x < kTiles; ++x)
        {
            double lx = 0.0, ly = 0.0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    // Beyond the border the edge tile is repeated; counting a tile twice can't
                    // change a maximum. The long velocity sits in tile (2, 0), so it must spread
                    // to columns 1 to 3 of rows 0 and 1.
                    const int tx = std::clamp(x + dx, 0, kTiles - 1), ty = std::clamp(y + dy, 0, kTiles - 1);
                    const std::size_t at = std::size_t(ty * kTiles + tx);
                    if (tileModel[at * 2] * tileModel[at * 2] + tileModel[at * 2 + 1] * tileModel[at * 2 + 1] >
                        lx * lx + ly * ly)
                    {
                        lx = tileModel[at * 2];
                        ly = tileModel[at * 2 + 1];
                    }
                }
            const std::size_t at = std::size_t(y * kTiles + x);
            EXPECT_NEAR(maxima[at * 4], lx, 0.02) << x << "," << y;
            EXPECT_NEAR(maxima[at * 4 + 1], ly, 0.02) << x << "," << y;
        }
}
} // namespace
} // namespace posttests
