// frame-run run as a process: the done-when frames at each OpenGL ES version (the device lines,
// the colours printed and the PNG written), bad usage, and an output that cannot be written.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// Runs the frame-run executable as a child that inherits this process's environment, and waits for
// its exit code and both output streams. The two variables stay set in the test process
// afterwards, so later children get them too.
ChildProcessResult RunFrameRun(const std::vector<std::string>& arguments)
{
    // The software rasteriser on two threads with 128-bit vectors, as every GL test (unless the
    // run chose its own, as ThreadSanitizer runs do).
    setenv("LP_NUM_THREADS", "2", 0);
    // The last argument 0 leaves a value that is already set, which is how a run's own choice
    // survives.
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
    return RunChildProcess(FRAME_RUN_PATH, arguments, 240);
}

// A plain, case-sensitive search anywhere in the text. An expected part that ends in a newline
// therefore also fixes where its line ends.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

// Checks one frame in two ways, by the lines the run prints and by the pixels of the PNG, so a
// wrong read-back and a wrong file show up separately.
TEST(FrameRun, ClearsAndScissorsAFrameAtEachVersion)
{
    struct Case
    {
        // Passed to --gles; the two other strings are what the run has to print for it.
        const char* version;
        const char* deviceLine;
        const char* glesLine;
    };
    // The GLES line carries the major version only, so 3.0 and 3.2 expect the same one. The 3.2
    // device reports its context level as 3.1 AEP.
    const Case cases[] = {
        {"2.0", "OPENGL LOG: Creating OpenGL ES 2.0 graphics device ; Context level  <OpenGL ES 2.0>",
         "GLES:     2"},
        {"3.0", "OPENGL LOG: Creating OpenGL ES 3.0 graphics device ; Context level  <OpenGL ES 3.0>",
         "GLES:     3"},
        {"3.2", "OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.1 AEP>",
         "GLES:     3"},
    };
    for (const Case& c : cases)
    {
        // A new folder for each version, so a PNG left by the version before cannot stand in for
        // one that was not written.
        TemporaryDirectory dir("frame-run");
        const std::string png = dir.Path() + "/clear.png";
        const ChildProcessResult run = RunFrameRun({"--gles", c.version, "--clear", "0.1,0.2,0.4",
                                                    "--scissor", "16,16,32,32", "1,0.5,0", "--out", png});
        // Stops here when the child did not start, since its exit code and output would mean
        // nothing.
        ASSERT_TRUE(run.started) << run.error;
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        for (const char* line : {"Renderer: ", "Vendor:   ", "Version:  OpenGL ES "})
            EXPECT_TRUE(Has(run.out, line)) << c.version << ": " << line;
        EXPECT_TRUE(Has(run.out, c.glesLine)) << run.out;
        EXPECT_TRUE(Has(run.out, c.deviceLine)) << run.out;
        // 0.1, 0.2 and 0.4 of 255 are 25.5, 51 and 102, printed as 26, 51 and 102; the alpha left
        // out counts as 1.
        EXPECT_TRUE(Has(run.out, "frame-run: clear at (0, 0): (26, 51, 102, 255)")) << run.out;
        // The centre is 16 + 32 / 2 = 32 on both axes, and the colour's 0.5 becomes 127.5, printed
        // as 128.
        EXPECT_TRUE(Has(run.out, "frame-run: scissor 1 centre at (32, 32): (255, 128, 0, 255)")) << run.out;

        FrameImage image;
        ASSERT_TRUE(ReadFramePNG(png.c_str(), image)) << c.version;
        // No --size was given, so this also fixes the default frame of 64 x 64.
        EXPECT_EQ(image.width, 64);
        EXPECT_EQ(image.height, 64);
        // PixelAt packs red into the top byte and alpha into the lowest: 0xFF8000FF is (255, 128,
        // 0, 255).
        EXPECT_EQ(image.PixelAt(32, 32), 0xFF8000FFu);
        EXPECT_EQ(image.PixelAt(2, 2), 0x1A3366FFu);
        // The scissor covers 16 to 47 on both axes. This is its corner pixel, and (15, 47) below
        // lies one column outside. The rectangle is centred, so counting rows from the top or the
        // bottom gives the same answer.
        EXPECT_EQ(image.PixelAt(16, 16), 0xFF8000FFu);
        EXPECT_EQ(image.PixelAt(15, 47), 0x1A3366FFu);
    }
}

// The triangle alone over the clear. The bytes are read from the pixel array directly here and not
// through PixelAt.
TEST(FrameRun, DrawsATriangleFromProgramTextAtEachVersion)
{
    for (const char* version : {"2.0", "3.0", "3.2"})
    {
        TemporaryDirectory dir("frame-run");
        const std::string png = dir.Path() + "/draw.png";
        const ChildProcessResult run =
            RunFrameRun({"--gles", version, "--clear", "0.1,0.2,0.4", "--triangle", "--out", png});
        ASSERT_TRUE(run.started) << run.error;
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        // The printed y counts from the bottom: row 24 is row 63 - 24 = 39 of the PNG.
        EXPECT_TRUE(Has(run.out, "frame-run: triangle at (32, 24): (255, 204, 51, 255)"))
            << version << run.out;
        FrameImage image;
        ASSERT_TRUE(ReadFramePNG(png.c_str(), image)) << version;
        // Fatal on purpose: the offsets below assume 64 x 64 and would run past a smaller image.
        ASSERT_EQ(image.width, 64);
        ASSERT_EQ(image.height, 64);
        // Rows top first: the triangle's inside, a corner outside it.
        const uint8_t* inside = image.pixels.data() + (size_t(63 - 24) * 64 + 32) * 4;
        // The first pixel in memory is the top left one. The inside pixel above lies at (39 * 64 +
        // 32) * 4 = 10112 bytes from it.
        const uint8_t* corner = image.pixels.data();
        EXPECT_EQ(inside[0], 255);
        EXPECT_EQ(inside[1], 204);
        EXPECT_EQ(inside[2], 51);
        EXPECT_EQ(corner[0], 26);
        EXPECT_EQ(corner[1], 51);
        EXPECT_EQ(corner[2], 102);
    }
}

// The triangle and the quad textured through the device's upload, sampler state and SetTextures:
// each of the four texels lands in its own quarter, the same image at each version.
TEST(FrameRun, DrawsATexturedQuadBesideTheTriangleAtEachVersion)
{
    // One sampled point: the line the run prints for it, its position with y counted from the
    // bottom, and its packed RGBA colour.
    struct Probe
    {
        const char* line;
        int x, y;
        uint32_t rgba;
    };
    // One point in each quarter of the quad. All four colours differ, so a flip or a swap of the
    // axes would put a wrong colour at some probe.
    const Probe probes[] = {
        {"frame-run: quad texel (0, 0) at (46, 46): (255, 0, 0, 255)", 46, 46, 0xFF0000FFu},
        {"frame-run: quad texel (1, 0) at (56, 46): (0, 255, 0, 255)", 56, 46, 0x00FF00FFu},
        {"frame-run: quad texel (0, 1) at (46, 56): (0, 0, 255, 255)", 46, 56, 0x0000FFFFu},
        {"frame-run: quad texel (1, 1) at (56, 56): (255, 255, 255, 255)", 56, 56, 0xFFFFFFFFu},
    };
    // The pixels of the first version, kept across the loop as the reference for the other two.
    std::vector<uint8_t> first;
    for (const char* version : {"2.0", "3.0", "3.2"})
    {
        TemporaryDirectory dir("frame-run");
        const std::string png = dir.Path() + "/draw.png";
        const ChildProcessResult run = RunFrameRun(
            {"--gles", version, "--clear", "0.1,0.2,0.4", "--triangle", "--textured-quad", "--out", png});
        ASSERT_TRUE(run.started) << run.error;
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_TRUE(Has(run.out, "frame-run: triangle at (32, 24): (255, 204, 51, 255)"))
            << version << run.out;
        EXPECT_TRUE(Has(run.out, "frame-run: clear at (0, 0): (26, 51, 102, 255)")) << version << run.out;
        // The printed probes come from the run's own read-back; the same points are looked up in
        // the PNG further down.
        for (const Probe& p : probes)
            EXPECT_TRUE(Has(run.out, p.line)) << version << run.out;
        FrameImage image;
        ASSERT_TRUE(ReadFramePNG(png.c_str(), image)) << version;
        ASSERT_EQ(image.width, 64);
        ASSERT_EQ(image.height, 64);
        // PixelAt counts rows from the top.
        for (const Probe& p : probes)
            EXPECT_EQ(image.PixelAt(p.x, 63 - p.y), p.rgba) << version << " at " << p.x << ", " << p.y;
        // Outside the quad's corner stays the clear.
        EXPECT_EQ(image.PixelAt(62, 1), 0x1A3366FFu) << version;
        // Copied because the image ends with this turn of the loop. The versions are compared byte
        // for byte, with no tolerance.
        const std::vector<uint8_t> pixels(image.pixels.begin(), image.pixels.end());
        if (first.empty())
            first = pixels;
        else
            EXPECT_TRUE(pixels == first) << version << " differs from 2.0";
    }
}

// Two runs: one asks for Metal, the other names no device and has to end up on OpenGL ES with exit
// code 0, since falling back is not an error.
TEST(FrameRun, MetalPresentsTheClearedDrawableAndItsAbsenceFallsBack)
{
    TemporaryDirectory dir("frame-run");
    const std::string png = dir.Path() + "/metal.png";
    // The size is not square, so swapped width and height would show in the checks below.
    const ChildProcessResult run =
        RunFrameRun({"--metal", "--size", "48x32", "--clear", "0.1,0.2,0.4", "--out", png});
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "Initializing Metal device caps: Apple A11 GPU")) << run.out;
    EXPECT_TRUE(Has(run.out, "frame-run: Metal device, renderer 16, profile 'Apple A11 GPU'")) << run.out;
    EXPECT_TRUE(Has(run.out, "frame-run: clear at (0, 0): (26, 51, 102, 255)")) << run.out;
    EXPECT_FALSE(Has(run.err, "refused")) << run.err;
    FrameImage image;
    ASSERT_TRUE(ReadFramePNG(png.c_str(), image));
    EXPECT_EQ(image.width, 48);
    EXPECT_EQ(image.height, 32);
    // The first and the last pixel, (0, 0) and (47, 31), both hold the clear colour, so the clear
    // reached opposite corners.
    EXPECT_EQ(image.PixelAt(0, 0), 0x1A3366FFu);
    EXPECT_EQ(image.PixelAt(47, 31), 0x1A3366FFu);

    const std::string gl = dir.Path() + "/gl.png";
    // Neither --metal nor --gles: the run looks for Metal first and says that it is absent before
    // it goes on.
    const ChildProcessResult fallback = RunFrameRun({"--clear", "0.1,0.2,0.4", "--out", gl});
    EXPECT_EQ(fallback.exitCode, 0) << fallback.out << fallback.err;
    EXPECT_TRUE(Has(fallback.out, "no Metal device (the Metal kit is absent); falling back to OpenGL ES"))
        << fallback.out;
    EXPECT_TRUE(Has(fallback.out, "frame-run: OpenGL ES device, renderer 11")) << fallback.out;
    // No caps line may appear, which shows that no Metal device was set up on the way to the
    // fallback.
    EXPECT_FALSE(Has(fallback.out, "Initializing Metal device caps")) << fallback.out;
}

// The Metal kit records calls and rasterises nothing, so the triangle is checked through the
// recorded pipeline, vertex buffer and draw, and the pixels are expected to stay the clear colour.
TEST(FrameRun, MetalTriangleAndAsynchronousReadback)
{
    TemporaryDirectory dir("frame-run");
    const std::string png = dir.Path() + "/metal.png";
    const ChildProcessResult run =
        RunFrameRun({"--metal", "--triangle", "--readback", "--clear", "0.1,0.2,0.4", "--out", png});
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "frame-run: Metal triangle programs built")) << run.out;
    EXPECT_TRUE(Has(run.out, "frame-run: recorded setRenderPipelineState: (pipeline 'Triangle')")) << run.out;
    EXPECT_TRUE(Has(run.out, "frame-run: recorded setVertexBuffer:offset:atIndex: (0, 0)")) << run.out;
    // In Metal's order: primitive type 3 (triangles), first vertex 0, three vertices, one
    // instance.
    EXPECT_TRUE(Has(run.out, "frame-run: recorded drawPrimitives (3, 0, 3, 1)")) << run.out;
    // The status goes from 1 (pending) to 0 (done), then the pixel read.
    const size_t pending = run.out.find("frame-run: readback status 1");
    const size_t done = run.out.find("frame-run: readback status 0");
    // Both positions are tested before they are compared. npos is the largest size_t, so a done
    // line that was never printed would otherwise pass as coming after the pending one.
    ASSERT_NE(pending, std::string::npos) << run.out;
    ASSERT_NE(done, std::string::npos) << run.out;
    EXPECT_LT(pending, done);
    EXPECT_TRUE(Has(run.out, "frame-run: readback pixel (26, 51, 102, 255)")) << run.out;
    // The kit draws nothing: the drawable shows the clear.
    EXPECT_TRUE(Has(run.out, "frame-run: clear at (0, 0): (26, 51, 102, 255)")) << run.out;
    EXPECT_FALSE(Has(run.err, "refused")) << run.err;
}

// Two scissors side by side fill a frame that is not square. The colours are given with three and
// with four components, so both forms are parsed.
TEST(FrameRun, TheSizeAndSeveralScissors)
{
    TemporaryDirectory dir("frame-run");
    const std::string png = dir.Path() + "/two.png";
    const ChildProcessResult run =
        RunFrameRun({"--gles", "3.0", "--size", "40x20", "--clear", "0,0,0,1", "--scissor", "0,0,20,20",
                     "1,0,0", "--scissor", "20,0,20,20", "0,0,1,1", "--out", png});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The centres are 0 + 20 / 2 = 10 and 20 + 20 / 2 = 30. The numbering starts at 1 and follows
    // the command line.
    EXPECT_TRUE(Has(run.out, "scissor 1 centre at (10, 10): (255, 0, 0, 255)")) << run.out;
    EXPECT_TRUE(Has(run.out, "scissor 2 centre at (30, 10): (0, 0, 255, 255)")) << run.out;
    // The whole frame is covered by the two: no clear line.
    EXPECT_FALSE(Has(run.out, "frame-run: clear at")) << run.out;
    FrameImage image;
    ASSERT_TRUE(ReadFramePNG(png.c_str(), image));
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(image.height, 20);
    // One pixel from each half at opposite corners of the frame: red from the first scissor, blue
    // from the second.
    EXPECT_EQ(image.PixelAt(0, 0), 0xFF0000FFu);
    EXPECT_EQ(image.PixelAt(39, 19), 0x0000FFFFu);
}

// Exit code 64 is the conventional EX_USAGE and keeps a wrong command line apart from a run that
// failed, which exits 1.
TEST(FrameRun, BadUsageExits64WithTheReason)
{
    struct Case
    {
        std::vector<std::string> arguments;
        // Only a part of what is printed to standard error, so the wording around it is free to
        // change.
        const char* reason;
    };
    // Most cases carry --out so that its absence is not the reason reported. The folder 'd' stands
    // for any name: usage is judged before a data folder is looked for, otherwise these would exit
    // 1. A word that begins with two dashes is not taken as a value ('--data --frame' lacks its
    // folder), while '-1,2,3,4' is taken and then refused as a rectangle.
    const Case cases[] = {
        {{"--clear", "0,0,0"}, "--out FILE is required"},
        {{"--gles", "3.1", "--out", "x.png"}, "--gles takes 2.0, 3.0 or 3.2"},
        {{"--gles"}, "--gles needs a version (2.0, 3.0 or 3.2)"},
        {{"--size", "0x64", "--out", "x.png"}, "--size takes WxH"},
        {{"--size", "64x64x", "--out", "x.png"}, "--size takes WxH"},
        {{"--size", "99999x2", "--out", "x.png"}, "--size takes WxH"},
        {{"--clear", "0.1,0.2", "--out", "x.png"}, "--clear takes R,G,B[,A]"},
        {{"--clear", "0.1,0.2,1.5", "--out", "x.png"}, "--clear takes R,G,B[,A]"},
        {{"--clear", "0.1,0.2,0.3,0.4,0.5", "--out", "x.png"}, "--clear takes R,G,B[,A]"},
        {{"--clear", "0.1,,0.3", "--out", "x.png"}, "--clear takes R,G,B[,A]"},
        {{"--scissor", "1,2,3", "1,0,0", "--out", "x.png"}, "--scissor takes X,Y,W,H"},
        {{"--scissor", "1,2,0,4", "1,0,0", "--out", "x.png"}, "--scissor takes X,Y,W,H"},
        {{"--scissor", "-1,2,3,4", "1,0,0", "--out", "x.png"}, "--scissor takes X,Y,W,H"},
        {{"--scissor", "1.5,2,3,4", "1,0,0", "--out", "x.png"}, "--scissor takes X,Y,W,H"},
        {{"--scissor", "1,2,3,4", "red", "--out", "x.png"}, "--scissor takes a colour"},
        {{"--scissor", "1,2,3,4"}, "--scissor needs a rectangle X,Y,W,H and a colour R,G,B[,A]"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--fram", "--data", "d", "--out", "x.png"}, "unknown option '--fram' (did you mean '--frame'?)"},
        {{"--data", "d", "--materail", "Checker", "--out", "x.png"},
         "unknown option '--materail' (did you mean '--material'?)"},
        {{"stray", "--out", "x.png"}, "unknown argument 'stray'"},
        {{"--material", "--out", "x.png"}, "--material needs a name"},
        {{"--data", "--frame", "--out", "x.png"}, "--data needs a folder"},
        {{"--frame", "--data", "d", "--out"}, "--out needs a file"},
        {{"--metal", "--gles", "3.0", "--out", "x.png"}, "--metal and --gles name two devices"},
        {{"--metal", "--textured-quad", "--out", "x.png"}, "--metal takes no --scissor or --textured-quad"},
        {{"--metal", "--scissor", "1,2,3,4", "1,0,0", "--out", "x.png"},
         "--metal takes no --scissor or --textured-quad"},
        {{"--readback", "--out", "x.png"}, "--readback is a --metal run"},
        {{"--frame", "--out", "x.png"}, "--frame and --data DIR go together"},
        {{"--data", "d", "--out", "x.png"}, "--data DIR goes with --list-shaders, --frame or --material"},
        {{"--data", "d", "--frame", "--list-shaders", "--out", "x.png"},
         "--list-shaders and --frame are two runs"},
        {{"--data", "d", "--frame", "--size", "64x64", "--out", "x.png"},
         "--frame draws its own 128 x 128 frame"},
        {{"--data", "d", "--frame", "--triangle", "--out", "x.png"}, "--frame draws its own 128 x 128 frame"},
        {{"--set-float", "Glass", "_DstBlend", "0", "--out", "x.png"},
         "--set-float belongs to a --frame run"},
        {{"--data", "d", "--frame", "--set-float", "Glass", "_DstBlend", "zero", "--out", "x.png"},
         "--set-float takes a number, not 'zero'"},
        {{"--data", "d", "--frame", "--set-float", "Glass", "_DstBlend"},
         "--set-float needs a material, a property and a number"},
        {{"--material", "Checker", "--out", "x.png"}, "--material and --data DIR go together"},
        {{"--data", "d", "--material"}, "--material needs a name"},
        {{"--data", "d", "--material", "Checker", "--frame", "--out", "x.png"},
         "--material, --frame and --list-shaders are three runs"},
        {{"--metal", "--data", "d", "--material", "Checker", "--out", "x.png"},
         "--material draws on OpenGL ES (no --metal)"},
        {{"--data", "d", "--material", "Checker", "--size", "8x8", "--out", "x.png"},
         "--material draws a frame of its texture's size"},
        {{"--data", "d", "--material", "Checker"}, "--out FILE is required"},
        {{"--decode-on-cpu", "--out", "x.png"}, "--decode-on-cpu belongs to a --material run"},
        {{"--data", "d", "--text", "ab", "--size", "32", "--out", "x.png"},
         "--text goes with --data DIR and --font NAME"},
        {{"--data", "d", "--text", "ab", "--font", "Arial.ttf", "--out", "x.png"},
         "--text needs --size N, the font size in pixels from 1 to 500"},
        {{"--data", "d", "--text", "ab", "--font", "Arial.ttf", "--size", "0", "--out", "x.png"},
         "--text needs --size N, the font size in pixels from 1 to 500"},
        {{"--data", "d", "--text", "ab", "--font", "Arial.ttf", "--size", "32", "--material", "Checker",
          "--out", "x.png"},
         "--text, --material, --frame and --list-shaders are four runs"},
        {{"--font", "Arial.ttf", "--out", "x.png"}, "--font belongs to a --text run"},
        {{"--size", "32", "--out", "x.png"}, "a plain number is a --text run's font size"},
    };
    for (const Case& c : cases)
    {
        const ChildProcessResult run = RunFrameRun(c.arguments);
        // Each case is named by its reason in the failure message, since the table has no other
        // labels.
        EXPECT_EQ(run.exitCode, 64) << c.reason;
        EXPECT_TRUE(Has(run.err, c.reason)) << run.err;
        EXPECT_TRUE(Has(run.err, "usage: frame-run")) << run.err;
    }
    // Help that was asked for is a success: exit code 0, and the usage text on standard output
    // instead of standard error.
    const ChildProcessResult help = RunFrameRun({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(Has(help.out, "usage: frame-run"));
}

// The arguments are valid and only the last step fails, so the exit code is 1 and not 64.
TEST(FrameRun, AnOutputThatCannotBeWrittenExits1)
{
    const ChildProcessResult run = RunFrameRun({"--gles", "3.0", "--out", "/nonexistent-folder/frame.png"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_TRUE(Has(run.err, "could not be written")) << run.err;
}

// The tests' sample and broken shaders, built into a data folder by the data builder, listed on the
// device at each version: the sample's programs are made (ES 2.0 from its GLSL ES 1.00 text, type 5;
// 3.0 and 3.2 from its GLSL ES 3.00 text, type 4); the broken one logs the compiler's lines and draws
// with the error shader.
TEST(FrameRun, ListsTheDataFoldersShadersAndTheProgramsMadeAtEachVersion)
{
    TemporaryDirectory dir("frame-run-shaders");
    // The option turns off the builder's own GLSL check, which lets the broken shader be stored so
    // that the device is the one to refuse it.
    const ChildProcessResult built = RunChildProcess(
        PLAYER_DATA_BUILDER_PATH, {"--no-glsl-check", std::string(SHADER_TEST_DATA) + "/shader-scene.json", dir.Path()},
        240);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    // 3.0 and 3.2 share a platform because both use the GLSL ES 3.00 programs.
    const struct
    {
        const char* version;
        const char* platform;
    } cases[] = {{"2.0", "platform 5"}, {"3.0", "platform 9"}, {"3.2", "platform 9"}};
    for (const auto& c : cases)
    {
        // No --out here: a listing writes no picture.
        const ChildProcessResult run =
            RunFrameRun({"--gles", c.version, "--data", dir.Path() + "/Data", "--list-shaders"});
        ASSERT_TRUE(run.started) << run.error;
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        // Searched for as one block, so the order of the lines, their indentation and the active
        // mark are checked together with the numbers.
        const std::string sample = "shader 'Tests/Sample' (resources.assets), " + std::string(c.platform) +
                                   ": supported\n  sub-shader 0: LOD 100, 1 passes (active)\n    pass 0 'FORWARD'\n"
                                   "      vertex: 2 variants, 2 GPU programs made\n"
                                   "      fragment: 2 variants, 2 GPU programs made\n"
                                   "      draws with its own programs\n";
        EXPECT_TRUE(Has(run.out, sample)) << c.version << "\n" << run.out;
        EXPECT_TRUE(Has(run.out, "shader 'Hidden/InternalErrorShader' (durez default resources), " +
                                     std::string(c.platform) + ": supported"))
            << run.out;
        // With no variant left the pass has nothing of its own to draw with, hence the error
        // shader in its last line.
        EXPECT_TRUE(Has(run.out, "    pass 0 'BROKEN'\n      vertex: 0 variants, 0 GPU programs made\n"
                                 "      fragment: 0 variants, 0 GPU programs made\n"
                                 "      draws with the error shader\n"))
            << c.version << "\n" << run.out;
        // Both streams are joined, because the test does not depend on which one the engine log
        // goes to.
        EXPECT_TRUE(Has(run.out + run.err, "GLSL error in vertex program")) << run.out << run.err;
        EXPECT_TRUE(Has(run.out + run.err, "undeclaredMatrix")) << run.out << run.err;
    }
    // Without a data folder there is nothing to list, so this is bad usage and ends before any
    // device work is expected.
    const ChildProcessResult usage = RunFrameRun({"--list-shaders"});
    EXPECT_EQ(usage.exitCode, 64);
    EXPECT_TRUE(Has(usage.err, "--list-shaders and --data DIR go together")) << usage.err;
}

// ---- The batch's frame ---------------------------------------------------------------------------

namespace
{
// Plain ints, so sscanf can write to them with %d and a difference may go below zero.
struct Rgb
{
    int r, g, b;
};

// The colour frame-run printed for a probe ("frame-run: <what> at (x, y): (r, g, b, a)").
bool PrintedProbe(const std::string& out, const std::string& what, Rgb& colour)
{
    // The text after the name belongs to the key: 'overlap at (' cannot match a longer name that
    // merely begins with 'overlap'. The first such line counts.
    const size_t at = out.find("frame-run: " + what + " at (");
    if (at == std::string::npos)
        return false;
    // Skips the probe's coordinates by looking for the end of the first bracket and the start of
    // the second. The alpha is not read, and fewer than three numbers give false.
    const size_t open = out.find("): (", at);
    return open != std::string::npos &&
           std::sscanf(out.c_str() + open, "): (%d, %d, %d", &colour.r, &colour.g, &colour.b) == 3;
}

// Fails the running test when the probe is absent or a channel is off by more than 2, which leaves
// room for rounding in the blend.
void ExpectProbe(const std::string& out, const std::string& what, Rgb want)
{
    Rgb got{};
    // A fatal check in a helper leaves only the helper; the calling test goes on with its next
    // line.
    ASSERT_TRUE(PrintedProbe(out, what, got)) << what << "\n" << out;
    EXPECT_NEAR(got.r, want.r, 2) << what;
    EXPECT_NEAR(got.g, want.g, 2) << what;
    EXPECT_NEAR(got.b, want.b, 2) << what;
}

// Shift 24 is red, 16 green, 8 blue and 0 alpha: for 0x1A3366FF a shift of 16 gives 0x33, which is
// 51.
int Channel(uint32_t pixel, int shift)
{
    return int((pixel >> shift) & 0xFF);
}

// The largest channel difference between two images of one size (-1 when the sizes differ).
int MaxDifference(const FrameImage& a, const FrameImage& b)
{
    // A caller that tests for 'at most 2' has to assert the sizes first, because -1 would pass
    // that test. A caller that tests for exactly 0 needs no such check.
    if (a.width != b.width || a.height != b.height)
        return -1;
    int worst = 0;
    // Visits all four channels of every pixel, so a wrong alpha counts as much as a wrong colour.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(Channel(a.PixelAt(x, y), shift) - Channel(b.PixelAt(x, y), shift)));
    return worst;
}

// Copies files of Tools/Shaders into the folder.
void CopySampleFiles(TemporaryDirectory& dir, std::initializer_list<const char*> files)
{
    // Files keep their names, because the descriptions refer to each other by file name. A file
    // that cannot be opened arrives empty, and the error then appears when the data is built.
    for (const char* file : files)
    {
        std::ifstream in(std::string(SAMPLE_SHADERS) + "/" + file, std::ios::binary);
        dir.Write(file, std::string(std::istreambuf_iterator<char>(in), {}));
    }
}

// The sample frame's data folder, built once per test by the data builder from Tools/Shaders.
// The data builder's options first (--no-glsl-check for data that holds a broken program).
std::string BuildFrameData(TemporaryDirectory& dir, const std::string& description,
                           std::vector<std::string> options = {})
{
    // The builder takes its options first, then the description, then the output folder. The
    // vector is a copy, so the caller's list does not change.
    options.push_back(description);
    options.push_back(dir.Path());
    const ChildProcessResult built = RunChildProcess(PLAYER_DATA_BUILDER_PATH, options, 240);
    // Not a fatal check, because googletest allows those only in functions that return void. After
    // a failed build the test goes on and its frame-run checks fail as well.
    EXPECT_EQ(built.exitCode, 0) << built.err;
    return dir.Path() + "/Data";
}
} // namespace

// At every version the frame from player data shows the four probes and matches the golden image
// within 2 per channel (every pixel, alpha included: the sink writes it opaque).
TEST(FrameRun, DrawsTheBatchFrameFromPlayerDataAtEachVersion)
{
    // One data folder serves all three versions, so it has to hold programs for each of them.
    TemporaryDirectory dir("frame-run-frame");
    const std::string data = BuildFrameData(dir, std::string(SAMPLE_SHADERS) + "/frame.json");
    FrameImage golden;
    ASSERT_TRUE(ReadFramePNG((std::string(SAMPLE_SHADERS) + "/frame-golden.png").c_str(), golden));
    // The golden image's size is fixed first, so that the later comparison against it also fixes
    // the frame's size.
    ASSERT_EQ(golden.width, 128);
    ASSERT_EQ(golden.height, 128);
    for (const char* version : {"2.0", "3.0", "3.2"})
    {
        SCOPED_TRACE(version);
        const std::string png = dir.Path() + "/frame-" + version + ".png";
        const ChildProcessResult run = RunFrameRun({"--gles", version, "--data", data, "--frame", "--out", png});
        ASSERT_TRUE(run.started) << run.error;
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_TRUE(Has(run.out, "frame-run: OpenGL ES device, renderer ")) << run.out;
        // Glass draws at half strength: over the background it gives 26 / 2 = 13, 51 / 2 + 127.5 =
        // 153 and 102 / 2 = 51. Over Orange it gives 255 / 2, about 128, then 0.75 * 255, about
        // 191, and 0. An overlap that differs from both materials shows that blending took place.
        ExpectProbe(run.out, "background", {26, 51, 102});
        ExpectProbe(run.out, "Orange alone", {255, 128, 0});
        ExpectProbe(run.out, "Glass alone", {13, 153, 51});
        ExpectProbe(run.out, "overlap", {128, 191, 0});
        FrameImage image;
        ASSERT_TRUE(ReadFramePNG(png.c_str(), image));
        // Has to come before the difference, which is -1 for unequal sizes and would pass as 'at
        // most 2'.
        ASSERT_EQ(image.width, golden.width);
        ASSERT_EQ(image.height, golden.height);
        EXPECT_LE(MaxDifference(image, golden), 2);
    }
}

// A text in the default resources' built-in font at every version: the font's glyphs packed, the
// frame the golden image within 2 per channel; a font the data lacks fails.
TEST(FrameRun, DrawsATextInTheBuiltinFontAtEachVersion)
{
    // Uses the same sample data as the frame test; the font comes from the default resources that
    // the builder puts beside it.
    TemporaryDirectory dir("frame-run-text");
    const std::string data = BuildFrameData(dir, std::string(SAMPLE_SHADERS) + "/frame.json");
    FrameImage golden;
    ASSERT_TRUE(ReadFramePNG((std::string(SAMPLE_SHADERS) + "/frame-text-golden.png").c_str(), golden));
    for (const char* version : {"2.0", "3.0", "3.2"})
    {
        SCOPED_TRACE(version);
        const std::string png = dir.Path() + "/text-" + version + ".png";
        // The font is asked for as 'Arial.ttf' and found as 'Arial', so this also covers the
        // lookup without the extension.
        const ChildProcessResult run =
            RunFrameRun({"--gles", version, "--data", data, "--text", "Vantorel 2018", "--font", "Arial.ttf",
                         "--size", "32", "--out", png});
        ASSERT_TRUE(run.started) << run.error;
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        // The text has 13 characters, all different and the space included, so the count of packed
        // characters equals its length.
        EXPECT_TRUE(Has(run.out,
                        "frame-run: font 'Arial' (DejaVu Sans): 13 characters packed into a 256 x 256 "
                        "texture"))
            << run.out;
        FrameImage image;
        ASSERT_TRUE(ReadFramePNG(png.c_str(), image));
        // The frame's size follows from the text's bounds, so a change in the layout already shows
        // here, before any pixel is compared.
        ASSERT_EQ(image.width, golden.width);
        ASSERT_EQ(image.height, golden.height);
        EXPECT_LE(MaxDifference(image, golden), 2);
    }
    // Neither 'Missing.ttf' nor 'Missing' exists. The run exits 1, and the message gives the name
    // as it was typed.
    const ChildProcessResult missing =
        RunFrameRun({"--gles", "3.0", "--data", data, "--text", "x", "--font", "Missing.ttf", "--size", "16",
                     "--out", dir.Path() + "/x.png"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(Has(missing.err, "frame-run: the data folder holds no font 'Missing.ttf'")) << missing.err;
}

// Glass's blend factors come from its floats: with "_DstBlend" at Zero its colour replaces what is
// under it, and the overlap shows Glass's own colour times its alpha.
TEST(FrameRun, TheGlassBlendFollowsItsDestinationFactorFloat)
{
    // The counterpart of the batch frame's probes: one float changes, and the results have to
    // follow it.
    TemporaryDirectory dir("frame-run-frame");
    const std::string data = BuildFrameData(dir, std::string(SAMPLE_SHADERS) + "/frame.json");
    const ChildProcessResult run = RunFrameRun(
        {"--data", data, "--frame", "--set-float", "Glass", "_DstBlend", "0", "--out", dir.Path() + "/zero.png"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // Glass's green at half strength is 127.5, shown as 128. Orange's red of 255 is gone, since
    // nothing below is added any more, and the spot over the background gives the same colour.
    ExpectProbe(run.out, "overlap", {0, 128, 0});
    ExpectProbe(run.out, "Glass alone", {0, 128, 0});
    // Orange keeps its colour, so the float was set on the named material only.
    ExpectProbe(run.out, "Orange alone", {255, 128, 0});

    // A float that names no material, or a property its material lacks, is bad usage; nothing is written.
    const ChildProcessResult unknown = RunFrameRun(
        {"--data", data, "--frame", "--set-float", "Ice", "_DstBlend", "0", "--out", dir.Path() + "/ice.png"});
    EXPECT_EQ(unknown.exitCode, 64);
    EXPECT_TRUE(Has(unknown.err, "--set-float names 'Ice', not Orange or Glass")) << unknown.err;
    const std::string nope = dir.Path() + "/nope.png";
    // Whether a property exists is known only from the material itself, yet a wrong one still
    // exits 64 like any other wrong argument.
    const ChildProcessResult property =
        RunFrameRun({"--data", data, "--frame", "--set-float", "Glass", "_Nope", "0", "--out", nope});
    EXPECT_EQ(property.exitCode, 64) << property.out << property.err;
    EXPECT_TRUE(Has(property.err, "the property '_Nope', which the material 'Glass' does not have")) << property.err;
    EXPECT_FALSE(std::filesystem::exists(nope));
}

// On the Metal stand-in the same data records two draws, the second's pipeline state blending, and
// the drawable shows the clear colour only (the kit does not rasterise).
TEST(FrameRun, TheBatchFrameOnMetalRecordsTwoDrawsAndShowsTheClear)
{
    // The pixels cannot show the draws on this device, so the test reads the recorded calls
    // instead.
    TemporaryDirectory dir("frame-run-frame");
    const std::string data = BuildFrameData(dir, std::string(SAMPLE_SHADERS) + "/frame.json");
    const std::string png = dir.Path() + "/metal.png";
    const ChildProcessResult run = RunFrameRun({"--metal", "--data", data, "--frame", "--out", png});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "frame-run: Metal device, renderer 16")) << run.out;
    // One string over two lines, so the draws have to be neighbours and in this order: the opaque
    // material first, the blending one on top of it.
    EXPECT_TRUE(Has(run.out, "frame-run: recorded draw 1: drawPrimitives (pipeline state does not blend)\n"
                             "frame-run: recorded draw 2: drawPrimitives (pipeline state blends)\n"))
        << run.out;
    // Together with the two lines above this makes the count of draws exactly two.
    EXPECT_FALSE(Has(run.out, "recorded draw 3")) << run.out;
    FrameImage image;
    ASSERT_TRUE(ReadFramePNG(png.c_str(), image));
    // Points spread over the 128 x 128 frame, its centre among them; each has to show the clear
    // colour.
    for (const auto& [x, y] : {std::pair{8, 8}, std::pair{32, 96}, std::pair{96, 32}, std::pair{64, 64}})
        EXPECT_EQ(image.PixelAt(x, y), 0x1A3366FFu) << x << ", " << y;
}

// A data folder without the sample shader, or with the shader but without its materials, exits 1
// with the loader's reason.
TEST(FrameRun, AFrameDataFolderWithoutTheShaderOrMaterialsExits1)
{
    // This data is valid and holds shaders, but not the one the frame needs. The option is there
    // because the scene includes a broken program.
    TemporaryDirectory noShader("frame-run-frame");
    const std::string other =
        BuildFrameData(noShader, std::string(SHADER_TEST_DATA) + "/shader-scene.json", {"--no-glsl-check"});
    const ChildProcessResult run = RunFrameRun({"--data", other, "--frame", "--out", noShader.Path() + "/f.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Has(run.err, "holds no usable shader 'Vantorel/Sample Flat'")) << run.err;
    EXPECT_FALSE(std::filesystem::exists(noShader.Path() + "/f.png"));

    TemporaryDirectory noMaterials("frame-run-frame");
    // The shader's files go next to the description, which names them without a folder.
    CopySampleFiles(noMaterials, {"sample-flat.json", "sample-flat-es2.glsl", "sample-flat-es3.glsl", "sample-flat.metal"});
    // Only Orange is described, so the shader is found and the search for the second material is
    // what fails.
    const std::string description = noMaterials.Write(
        "d.json", R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]},
                     "shaders": [{"path": "s", "file": "sample-flat.json"}],
                     "materials": [{"path": "m", "name": "Orange", "shader": "s"}]})");
    const std::string data = BuildFrameData(noMaterials, description);
    const ChildProcessResult missing = RunFrameRun({"--data", data, "--frame", "--out", noMaterials.Path() + "/f.png"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(Has(missing.err, "holds no material 'Glass' of 'Vantorel/Sample Flat'")) << missing.err;
    // A folder that does not exist is reported as missing, and not as a folder without shaders;
    // the last check keeps the two messages apart.
    const ChildProcessResult absent =
        RunFrameRun({"--data", noMaterials.Path() + "/nothing", "--frame", "--out", noMaterials.Path() + "/f.png"});
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_TRUE(Has(absent.err, "the data folder '" + noMaterials.Path() + "/nothing' is missing"))
        << absent.err;
    EXPECT_FALSE(Has(absent.err, "holds no shaders")) << absent.err;
}

// Every mode that reads a data folder stops at a folder that is not there: exit 1, the folder named
// as missing, and nothing started or read after it (no device line, no file the engine could not
// open, no log entry of it).
TEST(FrameRun, EachDataModeStopsAtAMissingFolderBeforeAnythingStarts)
{
    TemporaryDirectory dir("frame-run-absent");
    // The parent exists and this entry is never created, so the path is well formed and only the
    // folder is absent.
    const std::string nothing = dir.Path() + "/nothing";
    const std::string png = dir.Path() + "/f.png";
    // One command line for each mode that takes --data, with --frame once for OpenGL ES and once
    // for Metal.
    const std::vector<std::vector<std::string>> modes = {
        {"--data", nothing, "--list-shaders"},
        {"--data", nothing, "--frame", "--out", png},
        {"--metal", "--data", nothing, "--frame", "--out", png},
        {"--data", nothing, "--material", "Checker", "--out", png},
        {"--data", nothing, "--text", "Hello", "--font", "DejaVu Sans", "--size", "32", "--out", png},
    };
    for (const auto& arguments : modes)
    {
        // The third word names the mode in the trace, except in the Metal case, where it is the
        // folder.
        SCOPED_TRACE(arguments[2]);
        const ChildProcessResult run = RunFrameRun(arguments);
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_TRUE(Has(run.err, "frame-run: the data folder '" + nothing + "' is missing")) << run.err;
        // The line printed once a device is up must not appear, so the folder was checked before
        // the device was started.
        EXPECT_FALSE(Has(run.out + run.err, "device, renderer")) << run.out;
        // The engine's own complaint about a file would mean that it had already begun to read the
        // folder.
        EXPECT_FALSE(Has(run.out + run.err, "Could not open file")) << run.out << run.err;
        EXPECT_FALSE(Has(run.out + run.err, "(Filename:")) << run.out << run.err;
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

// The sample shader's GLSL cut to 10 bytes (stored unchecked): its pass has no stages and cannot
// link, so the run prints the device's link error and its own line, writes no frame and exits 1 at
// every version. The same data with the sample's programs whole draws and exits 0.
TEST(FrameRun, APassThatCannotLinkExits1)
{
    TemporaryDirectory dir("frame-run-frame");
    // The Metal program is copied whole; only the two GLSL files are cut, and those are the ones
    // the OpenGL ES runs use.
    CopySampleFiles(dir, {"sample-flat.json", "sample-flat.metal"});
    for (const char* file : {"sample-flat-es2.glsl", "sample-flat-es3.glsl"})
    {
        std::ifstream in(std::string(SAMPLE_SHADERS) + "/" + file, std::ios::binary);
        // substr keeps the first 10 bytes, so the file exists and is not empty but holds no
        // complete program.
        dir.Write(file, std::string(std::istreambuf_iterator<char>(in), {}).substr(0, 10));
    }
    const std::string description = R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]},
        "shaders": [{"path": "s", "file": "sample-flat.json"}],
        "materials": [{"path": "m1", "name": "Orange", "shader": "s"}, {"path": "m2", "name": "Glass", "shader": "s"}]})";
    // Write gives back the path of the file it wrote, which goes on as the description. Without
    // the option the builder's check would come before the device's link step.
    const std::string data = BuildFrameData(dir, dir.Write("d.json", description), {"--no-glsl-check"});
    for (const char* version : {"2.0", "3.0"})
    {
        const std::string png = dir.Path() + "/f.png";
        const ChildProcessResult run = RunFrameRun({"--gles", version, "--data", data, "--frame", "--out", png});
        EXPECT_EQ(run.exitCode, 1) << version << "\n" << run.out << run.err;
        // The device's message may be in either stream; the run's own line after it is expected on
        // standard error.
        EXPECT_TRUE(Has(run.out + run.err, "GLSL link error")) << run.out << run.err;
        EXPECT_TRUE(Has(run.err, "GLSL program(s) did not compile or link")) << run.err;
        // A frame that lost its programs must not be saved, so both the 'wrote' line and the file
        // have to be absent.
        EXPECT_FALSE(Has(run.out, "wrote")) << run.out;
        EXPECT_FALSE(std::filesystem::exists(png)) << version;
    }

    // The control: the same description with whole programs, and with the builder's check left on.
    // It shows that the failure above comes from the cut files and not from the description.
    TemporaryDirectory whole("frame-run-frame");
    CopySampleFiles(whole, {"sample-flat.json", "sample-flat.metal", "sample-flat-es2.glsl", "sample-flat-es3.glsl"});
    const std::string wholeData = BuildFrameData(whole, whole.Write("d.json", description));
    const ChildProcessResult run =
        RunFrameRun({"--gles", "3.0", "--data", wholeData, "--frame", "--out", whole.Path() + "/f.png"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(Has(run.err, "did not compile or link")) << run.err;
    EXPECT_TRUE(std::filesystem::exists(whole.Path() + "/f.png"));
}

// ---- A material's texture drawn into a render texture --------------------------------------------

namespace
{
// A namespace-scope list keeps its array for the whole program; one returned from a function would
// refer to an array that is gone.
const std::initializer_list<const char*> kTexturedShaderFiles = {
    "sample-textured.json", "sample-textured-es2.glsl", "sample-textured-es3.glsl", "sample-textured.metal"};
} // namespace

// The sample data's material Checker draws its point-filtered, non-readable 256 x 256 texture through
// the textured sample shader; at every version the frame read back equals the builder's source PNG
// pixel for pixel, and the run says what it used.
TEST(FrameRun, TheCheckerMaterialFrameEqualsItsSourceImageAtEachVersion)
{
    // The whole path is under test: builder, data file, upload, sampling and read-back. Point
    // filtering makes an exact match possible.
    TemporaryDirectory dir("frame-run-material");
    const std::string data = BuildFrameData(dir, std::string(SAMPLE_SHADERS) + "/frame.json");
    FrameImage source;
    ASSERT_TRUE(ReadFramePNG((std::string(SAMPLE_SHADERS) + "/checker.png").c_str(), source));
    for (const char* version : {"2.0", "3.0", "3.2"})
    {
        SCOPED_TRACE(version);
        const std::string png = dir.Path() + "/checker-" + version + ".png";
        const ChildProcessResult run = RunFrameRun({"--gles", version, "--data", data, "--material", "Checker", "--out", png});
        ASSERT_TRUE(run.started) << run.error;
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        // States which texture was drawn and how it was uploaded; the newline at the end rules out
        // a further remark such as '(decoded on the CPU)'.
        EXPECT_TRUE(Has(run.out, "frame-run: texture 'checker' (256 x 256, format 4, point filter, not readable), "
                                 "sampled as graphics format 8\n"))
            << run.out;
        EXPECT_TRUE(Has(run.out, "frame-run: material 'Checker', shader 'Vantorel/Sample Textured', sub-shader 0, "
                                 "pass 0 'TEXTURED'\n"))
            << run.out;
        // The run's own comparison. The test repeats it below against the PNG on disk, so the two
        // do not depend on each other.
        EXPECT_TRUE(Has(run.out, "frame-run: max difference 0\n")) << run.out;
        FrameImage image;
        ASSERT_TRUE(ReadFramePNG(png.c_str(), image));
        // Exactly 0 also rejects the -1 for unequal sizes, so the sizes need no check of their
        // own.
        EXPECT_EQ(MaxDifference(image, source), 0);
    }
}

// The same frame over the checker encoded as ASTC by the reference encoder, with the device told it
// cannot sample block formats: the texture is decoded on the CPU at upload, and the frame equals the
// reference decoder's image byte for byte, at a block size that divides the side and one that does not.
TEST(FrameRun, AnAstcTextureDecodedOnTheCpuEqualsTheReferenceDecoding)
{
    // Skipped and not failed, since both the input and the expected image come from that tool.
    if (std::string(ASTCENC_TOOL_PATH).empty())
        GTEST_SKIP() << "the astcenc tool was not found by this build";
    TemporaryDirectory dir("frame-run-astc");
    CopySampleFiles(dir, kTexturedShaderFiles);
    CopySampleFiles(dir, {"checker.png"});
    // The side of 256 takes 64 blocks of 4, but 43 blocks of 6 reach 258, so the last blocks hang
    // 2 texels over the edge and have to be cut.
    for (const char* block : {"4x4", "6x6"})
    {
        SCOPED_TRACE(block);
        const std::string astc = dir.Path() + "/checker-" + block + ".astc";
        const std::string reference = dir.Path() + "/reference-" + block + ".png";
        // The encoder makes the .astc file with -cl, and the next call decodes that same file with
        // -dl. The loss from compression is therefore in both images and does not count as a
        // difference.
        ASSERT_EQ(RunChildProcess(ASTCENC_TOOL_PATH, {"-cl", dir.Path() + "/checker.png", astc, block, "-fast", "-j",
                                                      "1", "-silent"}, 240).exitCode, 0);
        ASSERT_EQ(RunChildProcess(ASTCENC_TOOL_PATH, {"-dl", astc, reference, "-j", "1", "-silent"}, 240).exitCode, 0);
        // The raw string is closed and opened again around the block size, which makes the file
        // name 'checker-4x4.astc' or 'checker-6x6.astc'. Filter 0 is the point filter that an
        // exact comparison needs.
        const std::string description = dir.Write(
            std::string("astc-") + block + ".json",
            R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]},
                "textures": [{"path": "textures/checker-astc", "file": "checker-)" + std::string(block) +
                R"(.astc", "filter": 0}],
                "shaders": [{"path": "s", "file": "sample-textured.json"}],
                "materials": [{"path": "m", "name": "CheckerAstc", "shader": "s",
                               "textures": {"_MainTex": "textures/checker-astc"}}]})");
        // A separate output folder for each block size, so one build does not mix with the other.
        TemporaryDirectory out("frame-run-astc-data");
        const std::string data = BuildFrameData(out, description);
        FrameImage expected;
        ASSERT_TRUE(ReadFramePNG(reference.c_str(), expected));
        // A block file keeps its blocks as they are, in texture order (the first row is v = 0): the
        // encoder's first row, the picture's top, lies at the bottom of the drawn frame.
        const size_t rowBytes = size_t(expected.width) * 4;
        // Swaps row 0 with the last, 1 with the one before it, and so on until the two meet; for
        // 256 rows the last pair is 127 and 128. The expected image is turned, and the drawn frame
        // is compared as it is.
        for (int top = 0, bottom = expected.height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(expected.pixels.begin() + top * rowBytes, expected.pixels.begin() + (top + 1) * rowBytes,
                             expected.pixels.begin() + bottom * rowBytes);
        for (const char* version : {"2.0", "3.2"})
        {
            SCOPED_TRACE(version);
            const std::string png = dir.Path() + "/astc-" + block + "-" + version + ".png";
            // The option makes the device deny block formats, so the CPU path is tested even where
            // the driver could sample ASTC itself.
            const ChildProcessResult run = RunFrameRun({"--gles", version, "--data", data, "--material", "CheckerAstc",
                                                        "--decode-on-cpu", "--out", png});
            ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
            // The remark in brackets and the log line below show that the CPU decoder did run;
            // equal pixels alone would not prove it.
            EXPECT_TRUE(Has(run.out, "sampled as graphics format 8 (decoded on the CPU)\n")) << run.out;
            EXPECT_TRUE(Has(run.out + run.err, "format is not supported, decompressing texture")) << run.out << run.err;
            EXPECT_TRUE(Has(run.out, "frame-run: max difference 0\n")) << run.out;
            FrameImage image;
            ASSERT_TRUE(ReadFramePNG(png.c_str(), image));
            EXPECT_EQ(MaxDifference(image, expected), 0);
        }
    }
}

// Each missing piece exits 1 naming it, and writes no frame: the EGL platform, the data folder, the
// material, its texture and its pass.
TEST(FrameRun, AMaterialFrameWithSomethingMissingExits1NamingIt)
{
    TemporaryDirectory dir("frame-run-material");
    const std::string data = BuildFrameData(dir, std::string(SAMPLE_SHADERS) + "/frame.json");
    // A second data folder, valid except that its shader has no pass, for the last case in the
    // table.
    TemporaryDirectory passless("frame-run-passless");
    CopySampleFiles(passless, kTexturedShaderFiles);
    CopySampleFiles(passless, {"checker.png"});
    {
        std::ifstream in(std::string(SAMPLE_SHADERS) + "/sample-textured.json", std::ios::binary);
        std::string shader(std::istreambuf_iterator<char>(in), {});
        const size_t passes = shader.find("\"passes\": [");
        // Fatal, because with npos the substr below would keep the whole file and append a second
        // ending to it.
        ASSERT_NE(passes, std::string::npos);
        // Keeps everything up to the list of passes, then writes an empty list and closes the
        // brackets that are still open.
        shader = shader.substr(0, passes) + "\"passes\": [] } ] }\n";
        passless.Write("passless.json", shader);
    }
    const std::string passlessData = BuildFrameData(
        passless, passless.Write("d.json", R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]},
            "textures": [{"path": "t", "file": "checker.png", "filter": 0}],
            "shaders": [{"path": "s", "file": "passless.json"}],
            "materials": [{"path": "m", "name": "Passless", "shader": "s", "textures": {"_MainTex": "t"}}]})"));
    // Each case removes one thing and leaves the rest in order, so the reason printed can only be
    // about that thing.
    const struct
    {
        const char* what;
        std::string data;
        const char* material;
        bool noEgl;
        std::string reason;
    } cases[] = {
        {"EGL", data, "Checker", true, "device could not start (EGL gave no surfaceless context)"},
        {"data", dir.Path() + "/nothing", "Checker", false,
         "the data folder '" + dir.Path() + "/nothing' is missing"},
        {"material", data, "Marble", false, "holds no material 'Marble'"},
        {"texture", data, "Orange", false, "the material 'Orange' names no 2D texture in _MainTex"},
        {"pass", passlessData, "Passless", false, "no pass 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string png = dir.Path() + "/" + c.what + ".png";
        // Sends the EGL vendor loader to a file that does not exist, so the child finds no EGL
        // driver. The 1 at the end replaces a value that is already there, unlike in RunFrameRun.
        if (c.noEgl)
            setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vendor.json", 1);
        const ChildProcessResult run = RunFrameRun({"--data", c.data, "--material", c.material, "--out", png});
        // Taken back before the checks, so the cases after this one get a working EGL again.
        unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_TRUE(Has(run.err, c.reason)) << run.err;
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

namespace
{
// A w x h frame of a smooth pattern (every channel differs across the frame, alpha too).
std::vector<uint8_t> PatternFrame(int w, int h)
{
    // Four bytes a pixel in row order with no padding, the layout that WritePattern hands on with
    // a stride of w * 4.
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            // Runs from 40 to 187 over 50 columns, which leaves room to raise it by 49 without
            // passing 255. From column 72 on the value would wrap.
            p[0] = uint8_t(40 + x * 3);
            p[1] = uint8_t(60 + y * 3);
            p[2] = uint8_t(100 + (x + y) % 50);
            p[3] = uint8_t(200 + x % 20);
        }
    return rgba;
}

// Channel `channel` of the first `count` pixels (in row order, every 7th pixel) raised by `by`.
std::vector<uint8_t> Changed(std::vector<uint8_t> rgba, int count, int channel, int by)
{
    // Works on its own copy, so the caller's base stays as it was. Thirteen changes touch pixels
    // 0, 7 and so on up to 84, and 'by' may be negative: alpha 200 with -5 becomes 195.
    for (int i = 0; i < count; ++i)
        rgba[size_t(i) * 7 * 4 + size_t(channel)] =
            uint8_t(int(rgba[size_t(i) * 7 * 4 + size_t(channel)]) + by);
    return rgba;
}

// Writes the pixels as a PNG in the test's folder and gives back its path, ready for the command
// line. A failed write is recorded without stopping the test.
std::string WritePattern(const TemporaryDirectory& dir, const char* name, const std::vector<uint8_t>& rgba,
                         int w, int h)
{
    const std::string path = dir.Path() + "/" + name;
    EXPECT_TRUE(WriteFramePNG(path.c_str(), rgba.data(), w, h, size_t(w) * 4)) << path;
    return path;
}
} // namespace

// The compare mode over frames that differ in known ways: the line printed and the exit status of
// each rule.
TEST(FrameRun, CompareMeasuresTheLargestDifferenceAndAppliesEachRule)
{
    // 2500 * 0.005 is 12.5, and the run allows 12: ten changed pixels are within it, thirteen are
    // not.
    constexpr int kW = 50, kH = 50; // 2500 pixels: 0.4% is 10, the fraction 0.005 allows 12
    TemporaryDirectory dir("frame-run-compare");
    const std::vector<uint8_t> base = PatternFrame(kW, kH);
    const std::string a = WritePattern(dir, "a.png", base, kW, kH);
    // A second file with the same pixels, so equality is found by content and not by comparing a
    // path with itself.
    const std::string same = WritePattern(dir, "same.png", base, kW, kH);
    const std::string oneChannel = WritePattern(dir, "one.png", Changed(base, 1, 2, 3), kW, kH);
    // The only change is in alpha, and it goes down: the difference counts as 5, so the sign is
    // dropped and alpha is included.
    const std::string alpha = WritePattern(dir, "alpha.png", Changed(base, 1, 3, -5), kW, kH);
    const std::string tenPixels = WritePattern(dir, "ten.png", Changed(base, 10, 0, 10), kW, kH);
    const std::string thirteen = WritePattern(dir, "thirteen.png", Changed(base, 13, 1, 10), kW, kH);
    // 49 and 48 lie on the two sides of the largest difference that the outlier rule accepts.
    const std::string far49 = WritePattern(dir, "far49.png", Changed(base, 1, 0, 49), kW, kH);
    const std::string far48 = WritePattern(dir, "far48.png", Changed(base, 1, 0, 48), kW, kH);
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        // The lines that have to appear; a case may leave out others that the run prints as well.
        std::vector<std::string> lines;
    };
    // Without --outliers a single channel above the tolerance fails the comparison, and the
    // default tolerance is 0. With it, the count of pixels above the tolerance is held against the
    // allowed number, and a difference of 49 fails in any case, even with tolerance 60 and every
    // pixel allowed. The last case has no --outliers and passes at 49, so that limit belongs to
    // the outlier rule alone.
    const Case cases[] = {
        {{"--compare", a, same}, 0, {"frame-run: max difference 0 over 50 x 50\n"}},
        {{"--compare", a, oneChannel}, 1, {"frame-run: max difference 3 over 50 x 50\n"}},
        {{"--compare", a, oneChannel, "--tolerance", "3"}, 0, {"frame-run: max difference 3 over 50 x 50\n"}},
        {{"--tolerance", "2", "--compare", oneChannel, a}, 1, {"frame-run: max difference 3 over 50 x 50\n"}},
        {{"--compare", a, alpha, "--tolerance", "4"}, 1, {"frame-run: max difference 5 over 50 x 50\n"}},
        {{"--compare", a, tenPixels, "--tolerance", "4"}, 1, {"frame-run: max difference 10 over 50 x 50\n"}},
        {{"--compare", a, tenPixels, "--tolerance", "4", "--outliers", "0.005"},
         0,
         {"frame-run: max difference 10 over 50 x 50\n",
          "frame-run: 10 pixels above 4, at most 12 allowed\n"}},
        {{"--compare", a, thirteen, "--tolerance", "4", "--outliers", "0.005"},
         1,
         {"frame-run: 13 pixels above 4, at most 12 allowed\n"}},
        {{"--compare", a, tenPixels, "--tolerance", "10", "--outliers", "0"},
         0,
         {"frame-run: 0 pixels above 10, at most 0 allowed\n"}},
        {{"--compare", a, far48, "--tolerance", "4", "--outliers", "0.005"},
         0,
         {"frame-run: max difference 48 over 50 x 50\n",
          "frame-run: 1 pixels above 4, at most 12 allowed\n"}},
        {{"--compare", a, far49, "--tolerance", "4", "--outliers", "0.005"},
         1,
         {"frame-run: max difference 49 over 50 x 50\n",
          "frame-run: 1 pixels above 4, at most 12 allowed\n"}},
        {{"--compare", a, far49, "--tolerance", "60", "--outliers", "1"},
         1,
         {"frame-run: max difference 49"}},
        {{"--compare", a, far49, "--tolerance", "49"}, 0, {"frame-run: max difference 49 over 50 x 50\n"}},
    };
    for (const Case& c : cases)
    {
        const ChildProcessResult run = RunFrameRun(c.arguments);
        ASSERT_TRUE(run.started) << run.error;
        // Every case has at least three arguments, so the third can label the failure.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[2] << " " << run.out << run.err;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Has(run.out, line)) << c.arguments[2] << ": " << line << " in " << run.out;
        // Comparing needs only the two files, so it has to work on a machine without graphics.
        EXPECT_FALSE(Has(run.out, "OpenGL ES device")) << "the compare mode starts no device";
    }
}

TEST(FrameRun, CompareOfFilesThatCannotBeComparedExits1NamingTheCause)
{
    TemporaryDirectory dir("frame-run-compare");
    const std::string a = WritePattern(dir, "a.png", PatternFrame(8, 8), 8, 8);
    // One column wider and of the same height, so a check of the height alone would miss it.
    const std::string wide = WritePattern(dir, "wide.png", PatternFrame(9, 8), 9, 8);
    const std::string text = dir.Path() + "/text.png";
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // child reads it.
    std::ofstream(text) << "not a picture\n";
    const std::string missing = dir.Path() + "/missing.png";
    struct Case
    {
        std::vector<std::string> arguments;
        std::string cause;
    };
    // The missing file is tried in both places, to show that the message names the file at fault
    // and not a fixed one of the two. A folder counts as an unreadable PNG and not as a file that
    // cannot be opened.
    const Case cases[] = {
        {{"--compare", a, missing}, "'" + missing + "' cannot be opened"},
        {{"--compare", missing, a}, "'" + missing + "' cannot be opened"},
        {{"--compare", a, text}, "'" + text + "' is not a readable PNG file"},
        {{"--compare", a, dir.Path()}, "'" + dir.Path() + "' is not a readable PNG file"},
        {{"--compare", a, wide}, "the frames have two sizes: '" + a + "' is 8 x 8, '" + wide + "' is 9 x 8"},
    };
    for (const Case& c : cases)
    {
        const ChildProcessResult run = RunFrameRun(c.arguments);
        ASSERT_TRUE(run.started) << run.error;
        EXPECT_EQ(run.exitCode, 1) << c.cause << run.out << run.err;
        EXPECT_TRUE(Has(run.err, c.cause)) << run.err;
        // No difference may be printed when nothing was compared, or a script that reads that line
        // would take it for a result.
        EXPECT_FALSE(Has(run.out, "max difference")) << run.out;
    }
}

TEST(FrameRun, CompareBadUsageExits64WithTheReason)
{
    TemporaryDirectory dir("frame-run-compare");
    // One valid file given as both A and B: the pictures are equal, so only the arguments can make
    // these runs fail.
    const std::string a = WritePattern(dir, "a.png", PatternFrame(4, 4), 4, 4);
    struct Case
    {
        std::vector<std::string> arguments;
        std::string reason;
    };
    // 256 is the first value above what a channel difference can reach. 'nan' needs its own case
    // because it compares false with both 0 and 1 and slips through a test written as 'below 0 or
    // above 1'. In '--compare A --tolerance 3' the option is not taken for the second file, and a
    // third file is an unknown argument.
    const Case cases[] = {
        {{"--compare", a, a, "--tolerance", "256"},
         "--tolerance takes a whole number from 0 to 255, not '256'"},
        {{"--compare", a, a, "--tolerance", "-1"},
         "--tolerance takes a whole number from 0 to 255, not '-1'"},
        {{"--compare", a, a, "--tolerance", "2.5"},
         "--tolerance takes a whole number from 0 to 255, not '2.5'"},
        {{"--compare", a, a, "--tolerance", "two"},
         "--tolerance takes a whole number from 0 to 255, not 'two'"},
        {{"--compare", a, a, "--tolerance"}, "--tolerance needs a whole number from 0 to 255"},
        {{"--compare", a, a, "--outliers", "1.5"}, "--outliers takes a fraction from 0 to 1, not '1.5'"},
        {{"--compare", a, a, "--outliers", "-0.1"}, "--outliers takes a fraction from 0 to 1, not '-0.1'"},
        {{"--compare", a, a, "--outliers", "nan"}, "--outliers takes a fraction from 0 to 1, not 'nan'"},
        {{"--compare", a, a, "--outliers"}, "--outliers needs a fraction from 0 to 1"},
        {{"--compare", a}, "--compare needs two PNG files A and B"},
        {{"--compare", a, "--tolerance", "3"}, "--compare needs two PNG files A and B"},
        {{"--compare", a, a, "--compare", a, a}, "--compare is given once"},
        {{"--compare", a, a, a}, "unknown argument '" + a + "'"},
        {{"--compare", a, a, "--out", "x.png"},
         "--compare takes only --tolerance N and --outliers F, not '--out'"},
        {{"--compare", a, a, "--tolerence", "3"},
         "unknown option '--tolerence' (did you mean '--tolerance'?)"},
    };
    for (const Case& c : cases)
    {
        const ChildProcessResult run = RunFrameRun(c.arguments);
        ASSERT_TRUE(run.started) << run.error;
        // 64 and not 1, so a script can tell a mistyped option from two frames that differ.
        EXPECT_EQ(run.exitCode, 64) << c.reason << run.err;
        EXPECT_TRUE(Has(run.err, c.reason)) << run.err;
        EXPECT_TRUE(Has(run.err, "usage: frame-run")) << run.err;
    }
}
