// The morphological anti-aliasing programs (Tools/PostProcessing/Shaders) on the driver, at GLSL ES
// 1.00 and 3.00, with the committed lookups (Tools/PostProcessing/Lookups): a hard-edged half plane
// under a shallow and a steep line is run through edge detection, blending weights and
// neighbourhood blending at each quality, and the read-back pixels are held against the exact
// coverage of each pixel by the half plane. The programs are compiled straight from their files, so
// these tests check the programs and the lookups, not the engine's loading of them.

#include <gtest/gtest.h>

#include <png.h>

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
// The stage's part of a program file ("#ifdef VERTEX" ... "#endif"), without the guard lines.
std::string StageOf(const std::string& program, const char* stage)
{
    const std::string open = std::string("#ifdef ") + stage + "\n";
    const std::size_t start = program.find(open);
    if (start == std::string::npos)
        return {};
    const std::size_t body = start + open.size();
    const std::size_t end = program.find("\n#endif", body);
    return program.substr(body, end == std::string::npos ? std::string::npos : end - body + 1);
}

struct Image
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // the bottom row first, as the data builder stores a PNG
};

// A lookup PNG as RGBA8, turned over as the data builder turns it; empty when it cannot be read.
Image ReadLookup(const std::string& file)
{
    Image image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    const std::string path = std::string(POST_SHADER_DATA) + "/../Lookups/" + file;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0)
        return image;
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> top(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, top.data(), 0, nullptr) == 0)
    {
        png_image_free(&png);
        return image;
    }
    image.width = int(png.width);
    image.height = int(png.height);
    const std::size_t row = std::size_t(image.width) * 4;
    image.rgba.resize(top.size());
    for (int y = 0; y < image.height; ++y)
        std::copy_n(top.data() + std::size_t(image.height - 1 - y) * row, row,
                    image.rgba.data() + std::size_t(y) * row);
    return image;
}

constexpr int kSide = 48;
constexpr int kMargin = 6;

// The half plane: a pixel's point (x, y) is inside when y < slope * x + offset (or, steep, when
// x < y / slope + offset').
struct Plane
{
    double slope;
    double offset;
    bool steep; // the line runs up the picture: the roles of x and y swap
    bool Inside(double x, double y) const
    {
        return steep ? x < slope * y + offset : y < slope * x + offset;
    }
    // The exact share of pixel (px, py) inside, by integrating the clamped height across it.
    double Coverage(int px, int py) const
    {
        const int along = steep ? py : px;
        const int across = steep ? px : py;
        constexpr int kSlices = 4096;
        double sum = 0.0;
        for (int i = 0; i < kSlices; ++i)
        {
            const double t = along + (i + 0.5) / kSlices;
            sum += std::clamp(slope * t + offset - across, 0.0, 1.0);
        }
        return sum / kSlices;
    }
};

class SmaaProgramsOnDriver : public PostProcessingGLESFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(StartDevice(DriverLevel())); }

    GLuint Program(const std::string& name, bool es3)
    {
        const std::string file = "post-smaa-" + name + (es3 ? "-es3.glsl" : "-es2.glsl");
        const std::string text = ReadProgram(file);
        EXPECT_FALSE(text.empty()) << file;
        return LinkProgram({CompileShader(GL_VERTEX_SHADER, StageOf(text, "VERTEX"), true, file),
                            CompileShader(GL_FRAGMENT_SHADER, StageOf(text, "FRAGMENT"), true, file)},
                           es3 ? "in_POSITION0" : "_glesVertex", file);
    }
    GLuint Target(GLenum filter)
    {
        return NewTexture2D(kSide, kSide, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, filter, 0);
    }
    // Draws `program` into `target`, cleared to 0 first when `clear`; the target's pixels.
    std::vector<std::uint8_t> Draw(GLuint program, GLuint target, bool clear)
    {
        const GLEntryPoints& gl = GL();
        EXPECT_EQ(BindTarget(target), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl.glViewport(0, 0, kSide, kSide);
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        if (clear)
        {
            gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            gl.glClear(GL_COLOR_BUFFER_BIT);
        }
        const float texel[4] = {1.0f / kSide, 1.0f / kSide, float(kSide), float(kSide)};
        SetVector4(program, "_SmaaTexelSize", texel);
        DrawScreenTriangle(program, device->Api().Level() >= kGLContextLevelES30);
        return ReadRgba8(kSide, kSide);
    }
    // The three passes over `source` (kSide x kSide RGBA8) at `quality`; the blended pixels.
    std::vector<std::uint8_t> RunPasses(const std::vector<std::uint8_t>& source, const std::string& quality, bool es3)
    {
        if (area.rgba.empty())
            area = ReadLookup("smaa-area.png");
        if (search.rgba.empty())
            search = ReadLookup("smaa-search.png");
        EXPECT_FALSE(area.rgba.empty()) << "smaa-area.png";
        EXPECT_FALSE(search.rgba.empty()) << "smaa-search.png";
        if (area.rgba.empty() || search.rgba.empty())
            return {};
        const GLuint sourceTexture =
            NewTexture2D(kSide, kSide, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, source.data(), GL_NEAREST, 0);
        const GLuint areaTexture =
            NewTexture2D(area.width, area.height, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, area.rgba.data(), GL_NEAREST, 1);
        const GLuint searchTexture = NewTexture2D(search.width, search.height, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE,
                                                  search.rgba.data(), GL_NEAREST, 2);
        // The engine's two temporaries are bilinear: the search reads two flags in one fetch.
        const GLuint edges = Target(GL_LINEAR);
        const GLuint weights = Target(GL_LINEAR);
        const GLuint result = Target(GL_NEAREST);

        const GLuint edgeProgram = Program("edges-" + quality, es3);
        BindSampler(edgeProgram, "_MainTex", 0, sourceTexture);
        Draw(edgeProgram, edges, true);

        const GLuint weightProgram = Program("weights-" + quality, es3);
        BindSampler(weightProgram, "_MainTex", 0, edges);
        BindSampler(weightProgram, "_SmaaAreaLookup", 1, areaTexture);
        BindSampler(weightProgram, "_SmaaSearchLookup", 2, searchTexture);
        Draw(weightProgram, weights, false);

        const GLuint blendProgram = Program("blend", es3);
        BindSampler(blendProgram, "_MainTex", 0, sourceTexture);
        BindSampler(blendProgram, "_SmaaBlendWeights", 1, weights);
        return Draw(blendProgram, result, false);
    }

    Image area;
    Image search;
};

TEST_F(SmaaProgramsOnDriver, AHardEdgeIsSoftenedTowardsThePixelsCoverage)
{
    struct Level
    {
        const char* name;
        bool es3;
    };
    const Level levels[] = {{"es2", false}, {"es3", true}};
    const char* const qualities[] = {"low", "medium", "high"};
    // Slopes under 1 in both directions (horizontal and vertical edge runs), none through a pixel
    // centre; the runs stay within the low quality's reach (8 pixels a side).
    const Plane planes[] = {{0.3, 9.37, false}, {-0.21, 38.61, false}, {0.27, 11.13, true}};
    for (const Level& level : levels)
    {
        if (level.es3 && DriverHeldToES2())
            continue;
        for (int q = 0; q < 3; ++q)
            for (const Plane& plane : planes)
            {
                SCOPED_TRACE(std::string(level.name) + " " + qualities[q] + " slope " + std::to_string(plane.slope) +
                             (plane.steep ? " steep" : ""));
                std::vector<std::uint8_t> source(std::size_t(kSide * kSide * 4));
                for (int y = 0; y < kSide; ++y)
                    for (int x = 0; x < kSide; ++x)
                    {
                        const std::uint8_t v = plane.Inside(x + 0.5, y + 0.5) ? 255 : 0;
                        std::uint8_t* p = &source[std::size_t((y * kSide + x) * 4)];
                        p[0] = p[1] = p[2] = v;
                        p[3] = 255;
                    }
                const std::vector<std::uint8_t> blended = RunPasses(source, qualities[q], level.es3);
                if (HasFailure() || blended.empty())
                    return;

                // Pixels within six of the border are left out: a run that reaches the border has
                // its end read from the clamped edge, so its pattern is not the line's.
                double worst = 0.0, worstBefore = 0.0, sumAfter = 0.0, sumBefore = 0.0;
                int crossed = 0, softened = 0;
                for (int y = kMargin; y < kSide - kMargin; ++y)
                    for (int x = kMargin; x < kSide - kMargin; ++x)
                    {
                        const double coverage = plane.Coverage(x, y);
                        const std::size_t at = std::size_t((y * kSide + x) * 4);
                        const double got = blended[at] / 255.0;
                        const double before = source[at] / 255.0;
                        worst = std::max(worst, std::abs(got - coverage));
                        worstBefore = std::max(worstBefore, std::abs(before - coverage));
                        if (coverage > 0.0 && coverage < 1.0)
                        {
                            ++crossed;
                            sumAfter += std::abs(got - coverage);
                            sumBefore += std::abs(before - coverage);
                            if (blended[at] != source[at])
                                ++softened;
                        }
                        // Grey stays grey: the three channels blend alike.
                        EXPECT_EQ(blended[at], blended[at + 1]);
                        EXPECT_EQ(blended[at], blended[at + 2]);
                    }
                ASSERT_GT(crossed, 0);
                const double meanAfter = sumAfter / crossed;
                const double meanBefore = sumBefore / crossed;
                // The hard edge is off by up to half a pixel's area. The softened one stands for
                // the line through the middles of the edge's steps, which is up to half a step off
                // the true line: it is held to 0.25 of a pixel's area at any pixel and, over the
                // line's pixels, to half the hard edge's mean error.
                EXPECT_GT(worstBefore, 0.4);
                EXPECT_LE(worst, 0.25) << "mean " << meanAfter << " before " << meanBefore;
                EXPECT_LE(meanAfter, meanBefore / 2.0) << "worst " << worst << " before " << meanBefore;
                EXPECT_GT(softened, crossed / 2);
            }
    }
}
} // namespace
} // namespace posttests

namespace posttests
{
namespace
{
TEST_F(SmaaProgramsOnDriver, SmoothShadingAndAnUprightBoxPassThroughUnchanged)
{
    struct Level
    {
        const char* name;
        bool es3;
    };
    const Level levels[] = {{"es2", false}, {"es3", true}};
    for (const Level& level : levels)
    {
        if (level.es3 && DriverHeldToES2())
            continue;
        for (const char* quality : {"low", "medium", "high"})
            for (const bool box : {false, true})
        {
            SCOPED_TRACE(std::string(level.name) + " " + quality + (box ? " box" : " shading"));
            // A radial highlight falling off by at most a few steps a pixel, with a one-step
            // checker on top: every neighbour differs by far less than the lowest threshold. Or
            // an upright box: its sides are edges, but their ends meet long crossing edges (the
            // other sides), which are corners to keep, not the steps of a line.
            std::vector<std::uint8_t> source(std::size_t(kSide * kSide * 4));
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                {
                    const double r = std::hypot(x - 20.3, y - 27.6);
                    const bool inside = x >= 9 && x < 31 && y >= 14 && y < 40;
                    const int v = box ? (inside ? 230 : 20)
                                      : std::clamp(int(255.0 - 3.5 * r) - ((x + y) & 1), 0, 255);
                    std::uint8_t* p = &source[std::size_t((y * kSide + x) * 4)];
                    p[0] = std::uint8_t(v);
                    p[1] = std::uint8_t(v * 9 / 10);
                    p[2] = std::uint8_t(v * 7 / 10);
                    p[3] = 255;
                }
            const std::vector<std::uint8_t> blended = RunPasses(source, quality, level.es3);
            if (HasFailure() || blended.empty())
                return;
            int changed = 0;
            for (std::size_t i = 0; i < source.size(); ++i)
                changed += blended[i] != source[i] ? 1 : 0;
            EXPECT_EQ(changed, 0);
        }
    }
}
} // namespace
} // namespace posttests
