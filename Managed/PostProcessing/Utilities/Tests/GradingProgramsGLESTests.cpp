// The colour-grading strip baker (Tools/PostProcessing/Shaders/post-lut2d-*) on the driver: each pass
// draws the 1024 x 32 strip over the screen triangle and the read-back is compared texel by texel with
// a double-precision model of the grading chain (white balance in LMS, filter, mixer, lift / gamma /
// gain, hue, saturation and contrast, the curves as the curve texture holds them, the user strip,
// the tonemappers). LDR passes at both language levels into 8-bit targets (within 1/255), the HDR
// pass at ES 3.0 into a half-float target (within 1e-3 relative). The programs are compiled straight
// from their files, so these tests check the programs themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Utilities/Tests/PostProcessingGLESFixture.h"

namespace posttests
{
namespace
{
constexpr int kSide = 32;
constexpr int kWidth = kSide * kSide;
constexpr int kCurveSamples = 128;

std::string Stage(const std::string& program, const char* stage)
{
    const std::string open = std::string("#ifdef ") + stage + "\n";
    const std::size_t start = program.find(open);
    if (start == std::string::npos)
        return {};
    const std::size_t body = start + open.size();
    const std::size_t end = program.rfind("\n#endif");
    return program.substr(body, end == std::string::npos || end < body ? std::string::npos : end - body + 1);
}

using V3 = std::array<double, 3>;

// ---- The model ----

struct Grading
{
    std::array<double, 4> balance{1, 1, 1, 0}, filter{1, 1, 1, 1}, hueSatCon{0, 1, 1, 0};
    std::array<double, 4> mixRed{1, 0, 0, 0}, mixGreen{0, 1, 0, 0}, mixBlue{0, 0, 1, 0};
    std::array<double, 4> lift{0, 0, 0, 0}, invGamma{1, 1, 1, 0}, gain{1, 1, 1, 0};
    double brightness = 1.0;
    // Row 0: hue-vs-hue, hue-vs-sat, sat-vs-sat, lum-vs-sat; row 1: red, green, blue, master.
    std::array<std::array<std::array<double, 4>, kCurveSamples>, 2> curves{};
    std::array<double, 4> user{0, 0, 0, 0}; // 1 / width, 1 / height, height - 1, contribution
    std::vector<std::uint8_t> userTexels;   // RGBA8, user width x height
    int userWidth = 0, userHeight = 0;
    int tonemap = 0; // 0 none, 1 x / (1 + x), 2 the fixed filmic curve, 3 the curve below
    std::array<std::array<double, 4>, 7> tone{};
};

double Curve(const Grading& g, double t, int row, int channel)
{
    // Bilinear at (t * 128 + 0.5) / 128: sample i is met exactly at t = i / 128, and past the last
    // sample the edge clamps.
    const double p = std::clamp(std::clamp(t, 0.0, 1.0) * kCurveSamples, 0.0, double(kCurveSamples - 1));
    const int i = std::min(int(std::floor(p)), kCurveSamples - 1);
    const int j = std::min(i + 1, kCurveSamples - 1);
    const double f = p - i;
    return g.curves[std::size_t(row)][std::size_t(i)][std::size_t(channel)] * (1 - f) +
           g.curves[std::size_t(row)][std::size_t(j)][std::size_t(channel)] * f;
}

double LinearToLogC(double x)
{
    return x > 0.011361 ? 0.244161 * std::log10(5.555556 * x + 0.047996) + 0.386036 : 5.301883 * x + 0.092819;
}
double LogCToLinear(double x)
{
    return x > 0.1530537 ? (std::pow(10.0, (x - 0.386036) / 0.244161) - 0.047996) / 5.555556
                         : (x - 0.092819) / 5.301883;
}

V3 RgbToHsv(V3 c)
{
    const double hi = std::max({c[0], c[1], c[2]});
    const double lo = std::min({c[0], c[1], c[2]});
    const double d = hi - lo;
    double h = 0;
    if (d > 1e-6)
    {
        if (hi == c[0])
            h = (c[1] - c[2]) / d;
        else if (hi == c[1])
            h = 2 + (c[2] - c[0]) / d;
        else
            h = 4 + (c[0] - c[1]) / d;
        h = h / 6 + 1;
        h -= std::floor(h);
    }
    return {h, hi > 1e-6 ? d / hi : 0.0, hi};
}
V3 HsvToRgb(V3 c)
{
    const double offsets[3] = {1.0, 2.0 / 3.0, 1.0 / 3.0};
    V3 out{};
    for (int i = 0; i < 3; ++i)
    {
        double f = c[0] + offsets[i];
        f -= std::floor(f);
        const double k = std::clamp(std::abs(f * 6 - 3) - 1, 0.0, 1.0);
        out[std::size_t(i)] = c[2] * (1 + (k - 1) * c[1]);
    }
    return out;
}

V3 Grade(const Grading& g, V3 c, bool hdr)
{
    const double toLms[3][3] = {
        {0.390405, 0.549941, 0.00892632}, {0.0708416, 0.963172, 0.00135775}, {0.0231082, 0.128021, 0.936245}};
    const double fromLms[3][3] = {
        {2.85847, -1.62879, -0.024891}, {-0.210182, 1.1582, 0.000324281}, {-0.041812, -0.118169, 1.06867}};
    V3 lms{};
    for (int r = 0; r < 3; ++r)
        lms[std::size_t(r)] =
            (toLms[r][0] * c[0] + toLms[r][1] * c[1] + toLms[r][2] * c[2]) * g.balance[std::size_t(r)];
    for (int r = 0; r < 3; ++r)
        c[std::size_t(r)] = fromLms[r][0] * lms[0] + fromLms[r][1] * lms[1] + fromLms[r][2] * lms[2];
    for (int i = 0; i < 3; ++i)
        c[std::size_t(i)] *= g.filter[std::size_t(i)];
    const auto dot = [](V3 a, const std::array<double, 4>& b)
    { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    c = {dot(c, g.mixRed), dot(c, g.mixGreen), dot(c, g.mixBlue)};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const double v = c[i] * g.gain[i] + g.lift[i];
        c[i] = (v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0)) * std::pow(std::abs(v), g.invGamma[i]);
        if (!hdr)
            c[i] = std::clamp(c[i], 0.0, 1.0);
    }
    const V3 hsv = RgbToHsv({std::max(c[0], 0.0), std::max(c[1], 0.0), std::max(c[2], 0.0)});
    double hue = hsv[0] + g.hueSatCon[0] + Curve(g, hsv[0], 0, 0) - 0.5 + 1.0;
    hue -= std::floor(hue);
    c = HsvToRgb({hue, hsv[1], hsv[2]});
    const double luma = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    const double sat = g.hueSatCon[1] * Curve(g, hue, 0, 1) * 2 * Curve(g, hsv[1], 0, 2) * 2 *
                       Curve(g, std::clamp(luma, 0.0, 1.0), 0, 3) * 2;
    for (double& v : c)
        v = luma + sat * (v - luma);
    if (hdr)
    {
        const double mid = LinearToLogC(0.18);
        for (double& v : c)
            v = LogCToLinear((LinearToLogC(v) - mid) * g.hueSatCon[2] + mid);
    }
    else
        for (double& v : c)
            v = (v - 0.5) * g.hueSatCon[2] + 0.5;
    return c;
}

// The tone curve's segments as the engine builds them, in double.
struct Segments
{
    std::array<double, 4> range, ta, tb, ma, mb, sa, sb;
};
double SegmentAt(const std::array<double, 4>& a, const std::array<double, 4>& b, double x)
{
    const double u = (x - a[0]) * a[2];
    const double v = u > 0 ? std::exp(b[0] + b[1] * std::log(u)) : 0.0;
    return v * a[3] + a[1];
}
double Filmic(const Segments& s, double x)
{
    const double n = x * s.range[0];
    if (n < s.range[1])
        return SegmentAt(s.ta, s.tb, n);
    if (n < s.range[2])
        return SegmentAt(s.ma, s.mb, n);
    return SegmentAt(s.sa, s.sb, n);
}
Segments BuildCurve(double ts, double tl, double ss, double sl, double sa, double g)
{
    ts = std::clamp(ts, 0.0, 1.0);
    tl = std::clamp(tl, 0.0, 1.0);
    sa = std::clamp(sa, 0.0, 1.0);
    ss = std::clamp(ss, 0.00001, 0.99999);
    sl = std::max(0.0, sl);
    g = std::max(0.00001, g);
    double x0 = std::pow(tl, 2.2) * 0.5;
    const double y0 = (1 - ts) * x0;
    const double r = 1 - y0;
    const double e = (1 - ss) * r;
    double x1 = x0 + e;
    const double y1 = y0 + e;
    const double w = x0 + r + (std::exp2(sl) - 1);
    double ox = w * 2 * sa * sl;
    const double oy = 0.5 * sa * sl;
    x0 /= w;
    x1 /= w;
    ox /= w;
    const double m = x1 - x0 == 0 ? 1.0 : (y1 - y0) / (x1 - x0);
    const double b = y0 - m * x0;
    Segments s{};
    s.ma = {-(b / m), 0, 1, 1};
    s.mb = {g * std::log(m), g, 0, 0};
    const auto slope = [&](double x) { return g * m * std::pow(m * x + b, g - 1); };
    const auto solve = [](double x, double y, double d, std::array<double, 4>& out)
    {
        if (x <= 0)
            out = {std::log(y), 0, 0, 0};
        else
        {
            const double ex = d * x / y;
            out = {std::log(y) - ex * std::log(x), ex, 0, 0};
        }
    };
    const double y0g = std::max(0.00001, std::pow(y0, g));
    const double y1g = std::max(0.00001, std::pow(y1, g));
    const double oyg = std::pow(1 + oy, g) - 1;
    s.ta = {0, 0, 1, 1};
    solve(x0, y0g, slope(x0), s.tb);
    solve((1 + ox) - x1, (1 + oyg) - y1g, slope(x1), s.sb);
    s.sa = {1 + ox, 1 + oyg, -1, -1};
    const double k = 1 / SegmentAt(s.sa, s.sb, 1.0);
    for (auto* a : {&s.ta, &s.ma, &s.sa})
    {
        (*a)[1] *= k;
        (*a)[3] *= k;
    }
    s.range = {1 / w, x0, x1, 0};
    return s;
}

V3 UserSample(const Grading& g, double u, double v)
{
    // Bilinear with clamp to edge over the RGBA8 user strip.
    const double x = std::clamp(u * g.userWidth - 0.5, 0.0, double(g.userWidth - 1));
    const double y = std::clamp(v * g.userHeight - 0.5, 0.0, double(g.userHeight - 1));
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const int x1 = std::min(x0 + 1, g.userWidth - 1), y1 = std::min(y0 + 1, g.userHeight - 1);
    const double fx = x - x0, fy = y - y0;
    V3 out{};
    for (int c = 0; c < 3; ++c)
    {
        const auto at = [&](int px, int py)
        { return g.userTexels[std::size_t((py * g.userWidth + px) * 4 + c)] / 255.0; };
        out[std::size_t(c)] = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
                              (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
    }
    return out;
}

V3 UserLookup(const Grading& g, V3 c)
{
    const double z = c[2] * g.user[2];
    const double shift = std::floor(z);
    double u = c[0] * g.user[2] * g.user[0] + g.user[0] * 0.5 + shift * g.user[1];
    const double v = c[1] * g.user[2] * g.user[1] + g.user[1] * 0.5;
    const V3 a = UserSample(g, u, v);
    u += g.user[1];
    const V3 b = UserSample(g, u, v);
    V3 out{};
    for (std::size_t i = 0; i < 3; ++i)
        out[i] = a[i] + (b[i] - a[i]) * (z - shift);
    return out;
}

// The lookup texel of input `coord` as a pass bakes it: 0 identity, 1 user strip, 2 HDR (the volume
// kernels bake as pass 2 does).
V3 ModelAt(const Grading& g, int pass, V3 coord)
{
    if (pass == 2)
    {
        V3 c{LogCToLinear(coord[0]), LogCToLinear(coord[1]), LogCToLinear(coord[2])};
        c = Grade(g, c, true);
        for (double& v : c)
            v = std::max(v, 0.0);
        if (g.tonemap == 1)
            for (double& v : c)
                v = v / (1 + v);
        else if (g.tonemap == 2)
        {
            const Segments s = BuildCurve(0.5, 0.5, 0.5, 2, 0.5, 1);
            for (double& v : c)
                v = Filmic(s, v);
        }
        else if (g.tonemap == 3)
        {
            const Segments s{g.tone[0], g.tone[1], g.tone[2], g.tone[3], g.tone[4], g.tone[5], g.tone[6]};
            for (double& v : c)
                v = Filmic(s, v);
        }
        for (double& v : c)
            v = std::max(v, 0.0);
        return c;
    }
    V3 c = coord;
    if (pass == 1)
    {
        const V3 looked = UserLookup(g, c);
        for (std::size_t i = 0; i < 3; ++i)
            c[i] = c[i] + (looked[i] - c[i]) * g.user[3];
    }
    c = Grade(g, c, false);
    for (double& v : c)
        v = std::clamp(v * g.brightness, 0.0, 1.0);
    c = {Curve(g, c[0], 1, 3), Curve(g, c[1], 1, 3), Curve(g, c[2], 1, 3)};
    c = {Curve(g, c[0], 1, 0), Curve(g, c[1], 1, 1), Curve(g, c[2], 1, 2)};
    for (double& v : c)
        v = std::clamp(v, 0.0, 1.0);
    return c;
}

// The strip texel (x, y): slice x / 32, red x mod 32, green y, each / 31.
V3 Model(const Grading& g, int pass, int x, int y)
{
    return ModelAt(
        g, pass, {double(x % kSide) / (kSide - 1), double(y) / (kSide - 1), double(x / kSide) / (kSide - 1)});
}

// ---- The cases ----

// The neutral curves: row 0 at 0.5, row 1 the ramps i / 128.
void NeutralCurves(Grading& g)
{
    for (int i = 0; i < kCurveSamples; ++i)
        for (int c = 0; c < 4; ++c)
        {
            g.curves[0][std::size_t(i)][std::size_t(c)] = 0.5;
            g.curves[1][std::size_t(i)][std::size_t(c)] = double(i) / kCurveSamples;
        }
}

// A grade that moves every operator: warm balance, a filter, a mixer with cross terms, coloured
// wheels, hue, saturation, contrast and brightness, and smooth curves in every channel but hue-vs-hue.
Grading BusyGrading(bool hdr)
{
    Grading g;
    NeutralCurves(g);
    g.balance = {1.04, 0.99, 0.93, 0};
    g.filter = {1.0, 0.92, 0.85, 1};
    g.hueSatCon = {30.0 / 360.0, 1.2, 1.15, 0};
    g.mixRed = {0.9, 0.15, -0.05, 0};
    g.mixGreen = {0.05, 0.95, 0.0, 0};
    g.mixBlue = {0.0, 0.1, 0.9, 0};
    g.lift = {0.02, -0.01, 0.03, 0};
    g.invGamma = {1.0 / 1.1, 1.0, 1.0 / 0.9, 0};
    g.gain = {1.05, 1.0, 0.95, 0};
    g.brightness = hdr ? 1.0 : 1.1;
    for (int i = 0; i < kCurveSamples; ++i)
    {
        const double t = double(i) / kCurveSamples;
        auto& row0 = g.curves[0][std::size_t(i)];
        auto& row1 = g.curves[1][std::size_t(i)];
        row0[1] = 0.5 + 0.05 * std::sin(t * 6.283185307179586);
        row0[2] = 0.45 + 0.1 * t;
        row0[3] = 0.55 - 0.1 * t;
        row1[0] = t * (1.1 - 0.1 * t);
        row1[1] = t;
        row1[2] = 0.9 * t + 0.05 * t * t;
        row1[3] = std::sqrt(t * 0.9 + 0.01) - 0.1;
    }
    return g;
}

class GradingProgramsOnDriver : public PostProcessingGLESFixture
{
protected:
    void SetUp() override
    {
        // ES 3.1 where the run's driver is not held lower: the volume kernels need it.
        ASSERT_TRUE(StartDevice(DriverIsES32() ? kGLContextLevelES31 : DriverLevel()));
    }
    bool Es3() { return device->Api().Level() >= kGLContextLevelES30; }

    // A failure marks the pass `broken`.
    GLuint Shader(GLenum kind, const std::string& text) { return CompileShader(kind, text, false, {}, &broken); }
    // The pass's program with `keyword` defined (none when empty).
    GLuint Program(const std::string& file, const std::string& keyword)
    {
        const std::string text = ReadProgram(file);
        EXPECT_FALSE(text.empty()) << file;
        std::string fragment = Stage(text, "FRAGMENT");
        if (!keyword.empty())
        {
            // After the version line (ES 3) or at the top (ES 1.00).
            const std::size_t at = fragment.rfind("#version", 0) == 0 ? fragment.find('\n') + 1 : 0;
            fragment.insert(at, "#define " + keyword + " 1\n");
        }
        const GLuint vs =
            Shader(GL_VERTEX_SHADER, Stage(text.substr(0, text.find("#ifdef FRAGMENT")), "VERTEX"));
        const GLuint fs = Shader(GL_FRAGMENT_SHADER, fragment);
        return LinkProgram({vs, fs}, Es3() ? "in_POSITION0" : "_glesVertex", {}, &broken);
    }
    GLuint NewTexture(int width, int height, bool half, const void* bytes, const float* floats)
    {
        const GLEntryPoints& gl = GL();
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);
        textures.push_back(texture);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        if (half && !Es3())
        {
            // ES 2 with half-float textures: RGBA of GL_HALF_FLOAT_OES, the values converted here.
            std::vector<std::uint16_t> halves;
            if (floats != nullptr)
                for (std::size_t i = 0; i < std::size_t(width * height * 4); ++i)
                    halves.push_back(Half(floats[i]));
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_HALF_FLOAT_OES,
                            floats != nullptr ? halves.data() : nullptr);
        }
        else if (half)
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_FLOAT, floats);
        else
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return texture;
    }
    // Whether the curve texture is half float, as the engine makes it where the device samples half
    // floats linearly (always at ES 3; at ES 2 with the half-float texture extensions).
    bool HalfCurves()
    {
        if (Es3())
            return true;
        const char* extensions = reinterpret_cast<const char*>(GL().glGetString(GL_EXTENSIONS));
        return extensions != nullptr &&
               std::strstr(extensions, "GL_OES_texture_half_float_linear") != nullptr &&
               std::strstr(extensions, "GL_OES_texture_half_float ") != nullptr;
    }
    // A float of at most 11 significant bits in the half-float range, as a half.
    static std::uint16_t Half(float value)
    {
        if (value == 0.0f)
            return 0;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        const std::uint32_t sign = (bits >> 16) & 0x8000u;
        const std::int32_t exponent = std::int32_t((bits >> 23) & 0xffu) - 127 + 15;
        const std::uint32_t mantissa = (bits >> 13) & 0x3ffu;
        return std::uint16_t(sign | (std::uint32_t(exponent) << 10) | mantissa);
    }
    // The curve texture of `g`, its samples rounded to what the texture stores (the model then reads
    // the stored values): half floats (multiples of 1/1024 here) or bytes.
    GLuint CurveTexture(Grading& g)
    {
        const bool half = HalfCurves();
        std::vector<float> floats;
        std::vector<std::uint8_t> bytes;
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < kCurveSamples; ++i)
                for (int c = 0; c < 4; ++c)
                {
                    double& v = g.curves[std::size_t(row)][std::size_t(i)][std::size_t(c)];
                    if (half)
                    {
                        v = std::round(v * 1024.0) / 1024.0;
                        floats.push_back(float(v));
                    }
                    else
                    {
                        const auto byte = std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
                        v = byte / 255.0;
                        bytes.push_back(byte);
                    }
                }
        return NewTexture(kCurveSamples, 2, half, bytes.data(), floats.data());
    }
    void Vector(GLuint program, const char* name, const std::array<double, 4>& v)
    {
        const float values[4] = {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
        SetVector4(program, name, values);
    }
    void Float(GLuint program, const char* name, double v)
    {
        GL().glUseProgram(program);
        const GLint at = GL().glGetUniformLocation(program, name);
        EXPECT_GE(at, 0) << name;
        const float value = float(v);
        GL().glUniform1fv(at, 1, &value);
    }
    void Sampler(GLuint program, const char* name, int unit, GLuint texture)
    {
        BindSampler(program, name, unit, texture);
    }
    // Sets the pass's values, draws the strip and returns its texels as floats (RGBA).
    std::vector<float> Bake(Grading& g, int pass, const std::string& keyword)
    {
        const char* kinds[] = {"ldr", "user", "hdr"};
        const std::string file =
            std::string("post-lut2d-") + kinds[pass] + (Es3() ? "-es3.glsl" : "-es2.glsl");
        SCOPED_TRACE(file + " " + keyword);
        broken = false;
        const GLuint program = Program(file, keyword);
        if (broken)
            return {};
        // Every texture is made before a unit is chosen: making one binds it on the active unit.
        const bool half = pass == 2;
        const GLuint target = NewTexture(kWidth, kSide, half, nullptr, nullptr);
        const GLuint curves = CurveTexture(g);
        const GLuint user =
            pass == 1 ? NewTexture(g.userWidth, g.userHeight, false, g.userTexels.data(), nullptr) : 0;
        Vector(program, "_Lut2DParams",
               {double(kSide), 0.5f / kWidth, 0.5f / kSide, double(kSide) / (kSide - 1)});
        Common(program, g, pass);
        Sampler(program, "_Curves", 1, curves);
        if (pass == 1)
        {
            Sampler(program, "_MainTex", 0, user);
            Vector(program, "_UserLut2DParams", g.user);
        }
        return Draw(program, target, half);
    }
    // The grading values every pass and kernel reads, and the tone curve's when it has one.
    void Common(GLuint program, Grading& g, int pass)
    {
        Vector(program, "_ColorBalance", g.balance);
        Vector(program, "_ColorFilter", g.filter);
        Vector(program, "_HueSatCon", g.hueSatCon);
        Vector(program, "_MixerRed", g.mixRed);
        Vector(program, "_MixerGreen", g.mixGreen);
        Vector(program, "_MixerBlue", g.mixBlue);
        Vector(program, "_Lift", g.lift);
        Vector(program, "_InvGamma", g.invGamma);
        Vector(program, "_Gain", g.gain);
        if (pass != 2)
            Float(program, "_Brightness", g.brightness);
        if (g.tonemap == 3)
        {
            const char* names[] = {"_ToneCurve",   "_ToeSegmentA",      "_ToeSegmentB",     "_MidSegmentA",
                                   "_MidSegmentB", "_ShoulderSegmentA", "_ShoulderSegmentB"};
            for (std::size_t i = 0; i < 7; ++i)
            {
                // The engine hands the programs single-precision values; so does the model.
                for (double& v : g.tone[i])
                    v = double(float(v));
                Vector(program, names[i], g.tone[i]);
            }
        }
    }
    std::vector<float> Draw(GLuint program, GLuint target, bool half)
    {
        const GLEntryPoints& gl = GL();
        EXPECT_EQ(BindTarget(target), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl.glViewport(0, 0, kWidth, kSide);
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        DrawScreenTriangle(program, Es3());
        std::vector<float> out(std::size_t(kWidth * kSide * 4));
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (half)
            gl.glReadPixels(0, 0, kWidth, kSide, GL_RGBA, GL_FLOAT, out.data());
        else
        {
            std::vector<std::uint8_t> bytes(out.size());
            gl.glReadPixels(0, 0, kWidth, kSide, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
            for (std::size_t i = 0; i < bytes.size(); ++i)
                out[i] = bytes[i] / 255.0f;
        }
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        return out;
    }
    // The largest error over the strip against the model: absolute for LDR, relative (with an absolute
    // floor of 1e-4 near black) for HDR.
    static double Worst(const Grading& g, int pass, const std::vector<float>& texels, bool relative,
                        std::string& where)
    {
        double worst = 0.0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const V3 want = Model(g, pass, x, y);
                for (std::size_t c = 0; c < 3; ++c)
                {
                    const double got = texels[std::size_t((y * kWidth + x) * 4) + c];
                    const double error = relative ? std::abs(got - want[c]) / (std::abs(want[c]) + 0.1)
                                                  : std::abs(got - want[c]);
                    if (error > worst)
                    {
                        worst = error;
                        where = "texel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                                std::to_string(c) + " got " + std::to_string(got) + " want " +
                                std::to_string(want[c]);
                    }
                }
            }
        return worst;
    }

    bool broken = false;
};

// The driver filters 8-bit texels to about 8 bits: at ES 2 the curve texture is 8-bit, and the user
// strip always is. Where a lookup reads such a texture one more step is allowed, and the steep master
// curve (slope 4.5 at black, which would multiply that rounding) gives way to the identity ramps.
void IdentityChannelCurves(Grading& g)
{
    for (int i = 0; i < kCurveSamples; ++i)
        for (int c = 0; c < 4; ++c)
            g.curves[1][std::size_t(i)][std::size_t(c)] = double(i) / kCurveSamples;
}

TEST_F(GradingProgramsOnDriver, TheLdrStripMatchesTheModelFromTheIdentity)
{
    const bool eightBitCurves = !HalfCurves();
    const double tolerance = (eightBitCurves ? 2.0 : 1.0) / 255.0;
    // Default values bake the identity strip (less the curves' half-sample offsets at the top end).
    Grading neutral;
    NeutralCurves(neutral);
    std::vector<float> texels = Bake(neutral, 0, "");
    ASSERT_FALSE(texels.empty());
    std::string where;
    EXPECT_LE(Worst(neutral, 0, texels, false, where), tolerance) << where;
    // The busy grade moves every operator.
    Grading busy = BusyGrading(false);
    if (eightBitCurves)
        IdentityChannelCurves(busy);
    texels = Bake(busy, 0, "");
    ASSERT_FALSE(texels.empty());
    EXPECT_LE(Worst(busy, 0, texels, false, where), tolerance) << where;
    // It is not the identity: the strip moved.
    EXPECT_GT(Worst(neutral, 0, texels, false, where), 8.0 / 255.0);
}

TEST_F(GradingProgramsOnDriver, TheLdrStripStartsFromTheUserStrip)
{
    // A 256 x 16 user strip (16 slices of 16 x 16) that warms its own coordinates, at contribution 0.75,
    // under the busy grade.
    Grading g = BusyGrading(false);
    IdentityChannelCurves(g);
    g.userWidth = 256;
    g.userHeight = 16;
    g.userTexels.resize(std::size_t(g.userWidth * g.userHeight * 4));
    for (int y = 0; y < g.userHeight; ++y)
        for (int x = 0; x < g.userWidth; ++x)
        {
            const double r = double(x % 16) / 15, gg = double(y) / 15, b = double(x / 16) / 15;
            const double out[4] = {std::pow(r, 0.8), gg * 0.95 + 0.02, b * 0.85, 1.0};
            for (int c = 0; c < 4; ++c)
                g.userTexels[std::size_t((y * g.userWidth + x) * 4 + c)] =
                    std::uint8_t(std::lround(out[c] * 255));
        }
    g.user = {1.0 / 256, 1.0 / 16, 15, 0.75};
    const std::vector<float> texels = Bake(g, 1, "");
    ASSERT_FALSE(texels.empty());
    std::string where;
    EXPECT_LE(Worst(g, 1, texels, false, where), 2.0 / 255.0) << where;
    // And the user strip made a difference against the same grade from the identity.
    EXPECT_GT(Worst(g, 0, texels, false, where), 4.0 / 255.0);
}

TEST_F(GradingProgramsOnDriver, TheHdrStripMatchesTheModelForEachTonemapper)
{
    if (!Es3())
        GTEST_SKIP() << "the HDR strip is half float, drawn at ES 3";
    struct Case
    {
        int tonemap;
        const char* keyword;
    };
    const Case cases[] = {
        {0, ""}, {1, "TONEMAPPING_PRESET1"}, {2, "TONEMAPPING_PRESET2"}, {3, "TONEMAPPING_PARAMETRIC"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keyword);
        Grading g = BusyGrading(true);
        g.tonemap = c.tonemap;
        if (c.tonemap == 3)
        {
            const Segments s = BuildCurve(0.3, 0.6, 0.4, 1.5, 0.2, 1.1);
            g.tone = {s.range, s.ta, s.tb, s.ma, s.mb, s.sa, s.sb};
        }
        const std::vector<float> texels = Bake(g, 2, c.keyword);
        ASSERT_FALSE(texels.empty());
        std::string where;
        EXPECT_LE(Worst(g, 2, texels, true, where), 1e-3) << where;
    }
}
// The four volume kernels at ES 3.1: the 33^3 log-encoded volume dispatched in ceil(33 / 4) = 9
// groups a side, read back layer by layer against the model at (x, y, z) / 32 (within 1e-3
// relative), and at the eight corners, where its lattice meets the strip's, equal to the HDR strip
// (within 2e-3).
TEST_F(GradingProgramsOnDriver, TheVolumeKernelsMatchTheModelAndTheHdrStrip)
{
    if (!DriverIsES32() || device->Api().Level() < kGLContextLevelES31)
        GTEST_SKIP() << "the kernels need ES 3.1";
    const GLEntryPoints& gl = GL();
    constexpr int kVolume = 33;
    struct Case
    {
        int tonemap;
        const char* file;
        const char* keyword;
    };
    const Case cases[] = {{0, "post-lut3d-none.comp", ""},
                          {1, "post-lut3d-preset1.comp", "TONEMAPPING_PRESET1"},
                          {2, "post-lut3d-preset2.comp", "TONEMAPPING_PRESET2"},
                          {3, "post-lut3d-parametric.comp", "TONEMAPPING_PARAMETRIC"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Grading g = BusyGrading(true);
        g.tonemap = c.tonemap;
        if (c.tonemap == 3)
        {
            const Segments s = BuildCurve(0.3, 0.6, 0.4, 1.5, 0.2, 1.1);
            g.tone = {s.range, s.ta, s.tb, s.ma, s.mb, s.sa, s.sb};
        }
        const std::vector<float> strip = Bake(g, 2, c.keyword);
        ASSERT_FALSE(strip.empty());

        GLuint volume = 0;
        gl.glGenTextures(1, &volume);
        textures.push_back(volume);
        gl.glBindTexture(GL_TEXTURE_3D, volume);
        gl.glTexStorage3D(GL_TEXTURE_3D, 1, GL_RGBA16F, kVolume, kVolume, kVolume);
        const GLuint curves = CurveTexture(g);
        broken = false;
        const GLuint kernel = gl.glCreateProgram();
        programs.push_back(kernel);
        const GLuint shader = Shader(GL_COMPUTE_SHADER, ReadProgram(c.file));
        gl.glAttachShader(kernel, shader);
        gl.glLinkProgram(kernel);
        gl.glDeleteShader(shader);
        GLint linked = 0;
        gl.glGetProgramiv(kernel, GL_LINK_STATUS, &linked);
        ASSERT_NE(linked, 0);
        ASSERT_FALSE(broken);
        Common(kernel, g, 2);
        Vector(kernel, "_Size", {double(kVolume), 1.0 / (kVolume - 1), 0, 0});
        Sampler(kernel, "_Curves", 1, curves);
        gl.glBindImageTexture(0, volume, 0, GL_TRUE, 0, GL_WRITE_ONLY, GL_RGBA16F);
        const GLuint groups = GLuint((kVolume + 4 - 1) / 4);
        EXPECT_EQ(groups, 9u);
        gl.glUseProgram(kernel);
        gl.glDispatchCompute(groups, groups, groups);
        gl.glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT);

        GLuint framebuffer = 0;
        gl.glGenFramebuffers(1, &framebuffer);
        framebuffers.push_back(framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        std::vector<float> layer(std::size_t(kVolume * kVolume * 4));
        double worst = 0.0, corners = 0.0;
        std::string where;
        for (int z = 0; z < kVolume; ++z)
        {
            gl.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, volume, 0, z);
            ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
            gl.glReadPixels(0, 0, kVolume, kVolume, GL_RGBA, GL_FLOAT, layer.data());
            ASSERT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
            for (int y = 0; y < kVolume; ++y)
                for (int x = 0; x < kVolume; ++x)
                {
                    const V3 want = ModelAt(g, 2, {x / 32.0, y / 32.0, z / 32.0});
                    const float* got = &layer[std::size_t((y * kVolume + x) * 4)];
                    for (std::size_t k = 0; k < 3; ++k)
                    {
                        const double error = std::abs(got[k] - want[k]) / (std::abs(want[k]) + 0.1);
                        if (error > worst)
                        {
                            worst = error;
                            where = "texel (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                                    std::to_string(z) + ") got " + std::to_string(got[k]) + " want " +
                                    std::to_string(want[k]);
                        }
                    }
                    const bool corner = (x == 0 || x == kVolume - 1) && (y == 0 || y == kVolume - 1) &&
                                        (z == 0 || z == kVolume - 1);
                    if (corner)
                    {
                        // The strip texel of the same colour: slice z, red x, green y, each at 0 or 31.
                        const int sx = (z == 0 ? 0 : kSide - 1) * kSide + (x == 0 ? 0 : kSide - 1);
                        const int sy = y == 0 ? 0 : kSide - 1;
                        for (std::size_t k = 0; k < 3; ++k)
                        {
                            const double other = strip[std::size_t((sy * kWidth + sx) * 4) + k];
                            corners = std::max(corners, std::abs(got[k] - other) / (std::abs(other) + 0.1));
                        }
                    }
                }
        }
        EXPECT_LE(worst, 1e-3) << where;
        EXPECT_LE(corners, 2e-3);
    }
}
// The composite's three grading keywords on the driver: a 16 x 16 source through a lookup whose
// texels are a linear function of their colour (the strip's and the volume's filtering then adds no
// error), read back against the model of the addressing: LDR 1 - colour through the strip; HDR the
// log-encoded post-exposed colour through an identity strip, and (ES 3.1 drivers) an identity
// volume of 33^3. Within 2/255 (8-bit source and target).
TEST_F(GradingProgramsOnDriver, TheCompositeMapsEachPixelThroughTheLookup)
{
    const GLEntryPoints& gl = GL();
    constexpr int kImage = 16;
    const bool es3 = Es3();
    std::vector<std::uint8_t> source(std::size_t(kImage * kImage * 4));
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = std::uint8_t((i * 53 + (i / 4) * 17) % 256);
    // Strips as half floats where the driver samples them (as the engine makes its lookups), else bytes.
    const bool half = HalfCurves();
    const auto strip = [&](bool inverted)
    {
        std::vector<float> floats;
        std::vector<std::uint8_t> bytes;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const double c[3] = {double(x % kSide) / (kSide - 1), double(y) / (kSide - 1),
                                     double(x / kSide) / (kSide - 1)};
                for (int k = 0; k < 4; ++k)
                {
                    const double v = k == 3 ? 1.0 : (inverted ? 1.0 - c[k] : c[k]);
                    floats.push_back(float(v));
                    bytes.push_back(std::uint8_t(std::lround(v * 255.0)));
                }
            }
        return NewTexture(kWidth, kSide, half, bytes.data(), floats.data());
    };
    struct Case
    {
        const char* keyword;
        bool inverted;
        bool volume;
    };
    const Case cases[] = {{"COLOR_GRADING_LDR_2D", true, false},
                          {"COLOR_GRADING_HDR_2D", false, false},
                          {"COLOR_GRADING_HDR_3D", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keyword);
        if (c.volume && (!DriverIsES32() || device->Api().Level() < kGLContextLevelES31))
            continue;
        const GLuint target = NewTexture(kImage, kImage, false, nullptr, nullptr);
        const GLuint image = NewTexture(kImage, kImage, false, source.data(), nullptr);
        const GLuint lookup = c.volume ? 0 : strip(c.inverted);
        GLuint volume = 0;
        if (c.volume)
        {
            std::vector<float> texels;
            for (int z = 0; z < 33; ++z)
                for (int y = 0; y < 33; ++y)
                    for (int x = 0; x < 33; ++x)
                        for (const float v : {x / 32.0f, y / 32.0f, z / 32.0f, 1.0f})
                            texels.push_back(v);
            gl.glGenTextures(1, &volume);
            textures.push_back(volume);
            gl.glBindTexture(GL_TEXTURE_3D, volume);
            gl.glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA16F, 33, 33, 33, 0, GL_RGBA, GL_FLOAT, texels.data());
            gl.glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl.glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl.glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gl.glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        }
        broken = false;
        const GLuint program =
            Program(es3 ? "post-composite-es3.glsl" : "post-composite-es2.glsl", c.keyword);
        ASSERT_FALSE(broken);
        const double exposure = 2.0;
        // The composite multiplies by auto exposure's 1 x 1 texture, white when exposure did not run
        // (as the layer binds it every frame). Made before the samplers are bound: making a texture
        // binds it to the active unit.
        const std::uint8_t whiteTexel[4] = {255, 255, 255, 255};
        const GLuint white = NewTexture(1, 1, false, whiteTexel, nullptr);
        Vector(program, "_UvTransform", {1, 1, 0, 0});
        Sampler(program, "_MainTex", 0, image);
        Sampler(program, "_AutoExposureTexture", 2, white);
        if (c.volume)
        {
            gl.glUseProgram(program);
            gl.glActiveTexture(GL_TEXTURE1);
            gl.glBindTexture(GL_TEXTURE_3D, volume);
            gl.glUniform1i(gl.glGetUniformLocation(program, "_GradingLut3d"), 1);
            Vector(program, "_Lut3DParams", {1.0 / 33, 32, 0, 0});
        }
        else
        {
            Sampler(program, "_Lut2D", 1, lookup);
            Vector(program, "_Lut2DParams", {1.0 / kWidth, 1.0 / kSide, kSide - 1, 0});
        }
        if (!c.inverted)
            Float(program, "_PostExposure", exposure);
        gl.glViewport(0, 0, kImage, kImage);
        std::vector<float> pixels;
        {
            ASSERT_EQ(BindTarget(target), GLenum(GL_FRAMEBUFFER_COMPLETE));
            gl.glDisable(GL_BLEND);
            DrawScreenTriangle(program, es3);
            std::vector<std::uint8_t> bytes(std::size_t(kImage * kImage * 4));
            gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
            gl.glReadPixels(0, 0, kImage, kImage, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
            ASSERT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
            for (const std::uint8_t b : bytes)
                pixels.push_back(b / 255.0f);
        }
        double worst = 0.0;
        for (std::size_t i = 0; i < std::size_t(kImage * kImage); ++i)
            for (std::size_t k = 0; k < 3; ++k)
            {
                const double colour = source[i * 4 + k] / 255.0;
                const double want =
                    c.inverted ? 1.0 - colour : std::clamp(LinearToLogC(colour * exposure), 0.0, 1.0);
                worst = std::max(worst, std::abs(pixels[i * 4 + k] - want));
            }
        EXPECT_LE(worst, 2.0 / 255.0);
    }
}
} // namespace
} // namespace posttests
