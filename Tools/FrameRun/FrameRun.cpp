// frame-run: makes an OpenGL ES device on the surfaceless EGL platform, clears one frame (whole,
// then any scissored rectangles), optionally draws a triangle from built-in GLSL text over it,
// presents it into a PNG file and prints the colour read back in each cleared region (and inside
// the triangle), and a quad textured with a 2 x 2 texture through a sampler (the colour read back
// inside each texel's quarter). The device's start-up lines (driver strings, the device line) go to standard
// output with the rest.
//
// The Metal device is tried first, as the player's selection does: without --metal the Metal kit is
// absent, so the run says so and falls back to OpenGL ES. With --metal the kit is on and the Metal
// device clears the frame (through its pass's load actions) and presents its drawable into the PNG
// file. The kit records draws without running them: --triangle builds the triangle's Metal programs,
// draws it and prints the pass's recorded commands (the drawable shows the clear); --readback clears
// a render texture and reads it back asynchronously, printing the status as it goes from 1 to 0 and
// the pixel read. --metal takes no --scissor or --textured-quad.
//
//     frame-run [--metal | --gles 2.0|3.0|3.2] [--size WxH] [--clear R,G,B[,A]]
//               [--scissor X,Y,W,H R,G,B[,A]]... [--triangle] [--textured-quad] [--readback] --out FILE
//     frame-run [--gles 2.0|3.0|3.2] --data DIR --list-shaders
//     frame-run [--metal | --gles 2.0|3.0|3.2] --data DIR --frame [--set-float MATERIAL NAME VALUE]...
//               --out FILE
//     frame-run [--gles 2.0|3.0|3.2] --data DIR --material NAME [--decode-on-cpu] --out FILE
//     frame-run [--gles 2.0|3.0|3.2] --data DIR --text TEXT --font NAME --size N --out FILE
//     frame-run --compare A.png B.png [--tolerance N] [--outliers F]
//
// --compare starts no device: it compares two PNG frames and says whether they match under the
// tolerance and outlier rule (FrameCompare.h, which gives its exit statuses).
//
// With --list-shaders the OpenGL ES device loads the shaders of the data folder DIR and lists each
// one's platform, sub-shaders, passes, variants and GPU programs made (FrameRunShaders.h); no frame
// is written. With --frame the device draws the batch's frame from DIR's sample shader and its
// materials Orange and Glass (FrameRunFrame.h), 128 x 128, and prints four probes (background,
// Orange alone, Glass alone, the overlap); --set-float changes a material's float first. On Metal
// the kit records the draws without running them: the run prints the recorded draws and whether
// each one's pipeline state blends, and the drawable shows the clear colour. With --material the
// OpenGL ES device draws DIR's material NAME over its "_MainTex" texture into a render texture of the
// texture's size, reads it back through Texture2D.ReadPixels into the PNG file and prints the largest
// difference from the texture's stored pixels (FrameRunMaterial.h); --decode-on-cpu takes every
// block-compressed format out of the device's capabilities first, so such a texture is decoded on
// the CPU when it is uploaded. With --text the device lays TEXT out in DIR's font NAME at N pixels
// and draws it with the font's material and glyph texture (FrameRunText.h).
//
// Exit status: 0 the frame was written; 1 the device could not start, the data, material, texture or
// pass is missing, the file could not be written or a --material frame differs from its texture, or
// (--frame, --material) a GLSL program did not compile or link or the device logged a GL error
// during the run (a --frame frame is then not written); 64 bad usage.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Modules/TextRendering/FontFaces.h"
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalAsyncReadback.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/UnknownOption.h"
#include "Tools/FrameRun/FrameCompare.h"
#include "Tools/FrameRun/FrameRunFrame.h"
#include "Tools/FrameRun/FrameRunMaterial.h"
#include "Tools/FrameRun/FrameRunShaders.h"
#include "Tools/FrameRun/FrameRunText.h"

namespace
{
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 64;
constexpr int kMaxSide = 4096;

constexpr char kUsage[] =
    "usage: frame-run [--metal | --gles 2.0|3.0|3.2] [--size WxH] [--clear R,G,B[,A]] "
    "[--scissor X,Y,W,H R,G,B[,A]]... [--triangle] [--textured-quad] [--readback] --out FILE\n"
    "       frame-run [--gles 2.0|3.0|3.2] --data DIR --list-shaders\n"
    "       frame-run [--metal | --gles 2.0|3.0|3.2] --data DIR --frame [--set-float MATERIAL NAME VALUE]... "
    "--out FILE\n"
    "       frame-run [--gles 2.0|3.0|3.2] --data DIR --material NAME [--decode-on-cpu] --out FILE\n"
    "       frame-run [--gles 2.0|3.0|3.2] --data DIR --text TEXT --font NAME --size N --out FILE\n"
    "       frame-run --compare A.png B.png [--tolerance N] [--outliers F]\n";

// The triangle of --triangle: one colour, clockwise (the front faces), over the middle of the frame.
constexpr char kTriangleText[] = "#ifdef VERTEX\n"
                                 "attribute vec4 _glesVertex;\n"
                                 "attribute vec4 _glesColor;\n"
                                 "varying lowp vec4 vColor;\n"
                                 "void main() { gl_Position = _glesVertex; vColor = _glesColor; }\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "varying lowp vec4 vColor;\n"
                                 "void main() { gl_FragColor = vColor; }\n"
                                 "#endif\n";
struct TriangleVertex
{
    float x, y, r, g, b, a;
};
constexpr TriangleVertex kTriangle[3] = {
    {-0.75f, -0.75f, 1.0f, 0.8f, 0.2f, 1.0f},
    {0.0f, 0.75f, 1.0f, 0.8f, 0.2f, 1.0f},
    {0.75f, -0.75f, 1.0f, 0.8f, 0.2f, 1.0f},
};

// The quad of --textured-quad: a 2 x 2 texture, point-sampled and clamped, over the top right of
// the frame (clear of the triangle), clockwise like the triangle.
constexpr char kTexturedQuadText[] =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesMultiTexCoord0;\n"
    "varying mediump vec2 vUV;\n"
    "void main() { gl_Position = _glesVertex; vUV = _glesMultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp sampler2D _MainTex;\n"
    "varying mediump vec2 vUV;\n"
    "void main() { gl_FragColor = texture2D(_MainTex, vUV); }\n"
    "#endif\n";
struct QuadVertex
{
    float x, y, u, v;
};
constexpr float kQuadMin = 0.3f;
constexpr float kQuadMax = 0.9f;
constexpr QuadVertex kQuad[6] = {
    {kQuadMin, kQuadMin, 0.0f, 0.0f}, {kQuadMin, kQuadMax, 0.0f, 1.0f}, {kQuadMax, kQuadMax, 1.0f, 1.0f},
    {kQuadMin, kQuadMin, 0.0f, 0.0f}, {kQuadMax, kQuadMax, 1.0f, 1.0f}, {kQuadMax, kQuadMin, 1.0f, 0.0f},
};
// Texels bottom row first: red, green; blue, white.
constexpr uint8_t kQuadTexels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
constexpr int kFormatRGBA8 = 8;
constexpr int kDimension2D = 2;
constexpr int kFragmentStage = 1;

struct Region
{
    RectInt rect;
    ColorRGBAf color{0.0f, 0.0f, 0.0f, 1.0f};
};

struct Options
{
    std::string version = "3.2";
    int width = 64;
    int height = 64;
    ColorRGBAf clear{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<Region> scissors;
    std::string out;
    std::string error;
    bool help = false;
    bool triangle = false;
    bool texturedQuad = false;
    bool readback = false;
    bool metal = false;
    bool glesAsked = false;
    bool listShaders = false;
    bool frame = false;
    bool sizeGiven = false;
    std::vector<FrameMaterialFloat> floats;
    std::string data;
    std::string material; // --material NAME
    bool decodeOnCpu = false;
    bool textGiven = false;
    std::string text; // --text TEXT
    std::string font; // --font NAME
    int fontSize = 0; // --size N of a --text run
};

// Splits "a,b,c" into exactly `min`..`max` numbers; false for anything else.
bool ParseNumbers(const char* text, int min, int max, std::vector<double>& out)
{
    out.clear();
    const char* p = text;
    while (true)
    {
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(p, &end);
        if (end == p || errno != 0 || int(out.size()) >= max)
            return false;
        out.push_back(value);
        if (*end == '\0')
            break;
        if (*end != ',')
            return false;
        p = end + 1;
    }
    return int(out.size()) >= min;
}

bool ParseColor(const char* text, ColorRGBAf& color)
{
    std::vector<double> v;
    if (!ParseNumbers(text, 3, 4, v))
        return false;
    for (double c : v)
        if (!(c >= 0.0 && c <= 1.0))
            return false;
    color = ColorRGBAf(float(v[0]), float(v[1]), float(v[2]), v.size() == 4 ? float(v[3]) : 1.0f);
    return true;
}

bool IsWhole(double value, int min, int max)
{
    return value >= min && value <= max && double(int(value)) == value;
}

// Why a --material run cannot go with the other options given; empty when it can.
std::string MaterialRunConflict(const Options& options)
{
    if (options.listShaders || options.frame)
        return "--material, --frame and --list-shaders are three runs";
    if (options.data.empty())
        return "--material and --data DIR go together";
    if (options.metal)
        return "--material draws on OpenGL ES (no --metal)";
    if (options.sizeGiven || !options.scissors.empty() || options.triangle || options.texturedQuad ||
        options.readback || !options.floats.empty())
        return "--material draws a frame of its texture's size (no --size, --scissor, --triangle, "
               "--textured-quad, "
               "--readback or --set-float)";
    return std::string();
}

// Why the --text, --font and --size N options cannot go together as given; empty when they can.
std::string TextRunConflict(const Options& options)
{
    if (!options.textGiven)
    {
        if (!options.font.empty())
            return "--font belongs to a --text run";
        if (options.fontSize != 0)
            return "--size takes WxH with sides 1 to 4096 (a plain number is a --text run's font size)";
        return std::string();
    }
    if (options.listShaders || options.frame || !options.material.empty())
        return "--text, --material, --frame and --list-shaders are four runs";
    if (options.data.empty() || options.font.empty())
        return "--text goes with --data DIR and --font NAME";
    if (options.metal || options.sizeGiven || !options.scissors.empty() || options.triangle ||
        options.texturedQuad || options.readback || !options.floats.empty() || options.decodeOnCpu)
        return "--text draws on OpenGL ES a frame of the text's size (no --metal, --size WxH, --scissor, "
               "--triangle, --textured-quad, --readback, --set-float or --decode-on-cpu)";
    if (options.fontSize < 1 || options.fontSize > 500)
        return "--text needs --size N, the font size in pixels from 1 to 500";
    if (options.text.empty())
        return "--text needs a text that is not empty";
    return std::string();
}

// Every option frame-run knows.
const char* const kOptionNames[] = {
    "--help",          "--metal",    "--gles",          "--size",         "--clear", "--scissor",
    "--triangle",      "--readback", "--textured-quad", "--list-shaders", "--frame", "--set-float",
    "--decode-on-cpu", "--material", "--data",          "--out",          "--text",  "--font"};

bool IsKnownOption(const std::string& argument)
{
    for (const char* option : kOptionNames)
    {
        if (argument == option)
            return true;
    }
    return false;
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    // The option at i takes the next `count` arguments (`what` names them); a missing one, or one
    // that is itself an option ("--material --out x.png"), is bad usage.
    auto need = [&](int i, int count, const char* what)
    {
        for (int k = 1; k <= count; ++k)
        {
            if (i + k >= argc || LooksLikeOption(argv[i + k]))
            {
                options.error = std::string(argv[i]) + " needs " + what;
                return false;
            }
        }
        return true;
    };
    for (int i = 1; i < argc && options.error.empty(); ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help")
            options.help = true;
        else if (arg == "--metal")
            options.metal = true;
        else if (arg == "--gles" && need(i, 1, "a version (2.0, 3.0 or 3.2)"))
        {
            options.glesAsked = true;
            options.version = argv[++i];
            if (options.version != "2.0" && options.version != "3.0" && options.version != "3.2")
                options.error = "--gles takes 2.0, 3.0 or 3.2, not '" + options.version + "'";
        }
        else if (arg == "--size" && need(i, 1, "a size WxH"))
        {
            int w = 0, h = 0;
            char extra = 0;
            // A plain number is a --text run's font size (checked once every option is read).
            if (std::sscanf(argv[i + 1], "%d%c", &w, &extra) == 1)
            {
                options.fontSize = w;
                ++i;
                continue;
            }
            if (std::sscanf(argv[++i], "%dx%d%c", &w, &h, &extra) != 2 || w < 1 || h < 1 || w > kMaxSide ||
                h > kMaxSide)
                options.error = std::string("--size takes WxH with sides 1 to 4096, not '") + argv[i] + "'";
            options.width = w;
            options.height = h;
            options.sizeGiven = true;
        }
        else if (arg == "--clear" && need(i, 1, "a colour R,G,B[,A]"))
        {
            if (!ParseColor(argv[++i], options.clear))
                options.error = std::string("--clear takes R,G,B[,A] from 0 to 1, not '") + argv[i] + "'";
        }
        else if (arg == "--scissor" && need(i, 2, "a rectangle X,Y,W,H and a colour R,G,B[,A]"))
        {
            std::vector<double> r;
            Region region;
            const char* rect = argv[++i];
            const char* color = argv[++i];
            if (!ParseNumbers(rect, 4, 4, r) || !IsWhole(r[0], 0, kMaxSide) || !IsWhole(r[1], 0, kMaxSide) ||
                !IsWhole(r[2], 1, kMaxSide) || !IsWhole(r[3], 1, kMaxSide))
                options.error = std::string("--scissor takes X,Y,W,H in pixels, not '") + rect + "'";
            else if (!ParseColor(color, region.color))
                options.error =
                    std::string("--scissor takes a colour R,G,B[,A] from 0 to 1, not '") + color + "'";
            region.rect = RectInt{int(r.size() == 4 ? r[0] : 0), int(r.size() == 4 ? r[1] : 0),
                                  int(r.size() == 4 ? r[2] : 0), int(r.size() == 4 ? r[3] : 0)};
            options.scissors.push_back(region);
        }
        else if (arg == "--triangle")
            options.triangle = true;
        else if (arg == "--readback")
            options.readback = true;
        else if (arg == "--textured-quad")
            options.texturedQuad = true;
        else if (arg == "--list-shaders")
            options.listShaders = true;
        else if (arg == "--frame")
            options.frame = true;
        else if (arg == "--set-float" && need(i, 3, "a material, a property and a number"))
        {
            FrameMaterialFloat f;
            f.material = argv[++i];
            f.property = argv[++i];
            std::vector<double> v;
            if (!ParseNumbers(argv[++i], 1, 1, v) || !std::isfinite(v[0]))
                options.error = std::string("--set-float takes a number, not '") + argv[i] + "'";
            f.value = v.empty() ? 0.0f : float(v[0]);
            options.floats.push_back(f);
        }
        else if (arg == "--decode-on-cpu")
            options.decodeOnCpu = true;
        else if (arg == "--material" && need(i, 1, "a name"))
            options.material = argv[++i];
        else if (arg == "--text" && need(i, 1, "a text"))
        {
            options.textGiven = true;
            options.text = argv[++i];
        }
        else if (arg == "--font" && need(i, 1, "a font name"))
            options.font = argv[++i];
        else if (arg == "--data" && need(i, 1, "a folder"))
            options.data = argv[++i];
        else if (arg == "--out" && need(i, 1, "a file"))
            options.out = argv[++i];
        else if (IsKnownOption(arg))
            break; // a known option whose values are missing: need() said so
        else if (arg.rfind("--", 0) == 0)
            options.error = UnknownOptionMessage(arg, kOptionNames);
        else
            options.error = "unknown argument '" + arg + "'";
    }
    if (options.error.empty())
        options.error = TextRunConflict(options);
    if (options.error.empty() && options.listShaders && options.frame)
        options.error = "--list-shaders and --frame are two runs";
    if (options.error.empty() && !options.material.empty())
        options.error = MaterialRunConflict(options);
    if (options.error.empty() && options.decodeOnCpu && options.material.empty())
        options.error = "--decode-on-cpu belongs to a --material run";
    if (options.error.empty() && options.listShaders && options.data.empty())
        options.error = "--list-shaders and --data DIR go together";
    if (options.error.empty() && options.frame && options.data.empty())
        options.error = "--frame and --data DIR go together";
    if (options.error.empty() && !options.data.empty() && !options.listShaders && !options.frame &&
        options.material.empty() && !options.textGiven)
        options.error = "--data DIR goes with --list-shaders, --frame or --material";
    if (options.error.empty() && !options.floats.empty() && !options.frame)
        options.error = "--set-float belongs to a --frame run";
    if (options.error.empty() && options.frame &&
        (options.sizeGiven || !options.scissors.empty() || options.triangle || options.texturedQuad ||
         options.readback))
        options.error = "--frame draws its own 128 x 128 frame (no --size, --scissor, --triangle, "
                        "--textured-quad or --readback)";
    if (options.frame)
        options.width = options.height = kFrameRunFrameSide;
    if (options.error.empty() && options.listShaders && (options.metal || !options.out.empty()))
        options.error = "--list-shaders runs on OpenGL ES and writes no frame (no --metal, no --out)";
    if (options.error.empty() && !options.help && options.out.empty() && !options.listShaders)
        options.error = "--out FILE is required";
    if (options.error.empty() && options.metal && options.glesAsked)
        options.error = "--metal and --gles name two devices";
    if (options.error.empty() && options.metal && (!options.scissors.empty() || options.texturedQuad))
        options.error = "--metal takes no --scissor or --textured-quad";
    if (options.error.empty() && options.readback && !options.metal)
        options.error = "--readback is a --metal run";
    return options;
}

// Where the driver is held to the asked version (3.2 is the driver's own).
GLContextLevel SelectVersion(const std::string& version)
{
    if (version == "2.0")
    {
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
        return kGLContextLevelES20;
    }
    if (version == "3.0")
    {
        setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 1);
        return kGLContextLevelES30;
    }
    unsetenv("MESA_GLES_VERSION_OVERRIDE");
    return kGLContextLevelES31AEP;
}

bool Inside(const RectInt& r, int x, int y)
{
    return x >= r.x && y >= r.y && x - r.x < r.width && y - r.y < r.height;
}

// Whether the centre of pixel (x, y) may be covered by the triangle (its bounding box, to be safe).
bool InsideTriangle(int x, int y, int width, int height)
{
    const float nx = (float(x) + 0.5f) / float(width) * 2.0f - 1.0f;
    const float ny = (float(y) + 0.5f) / float(height) * 2.0f - 1.0f;
    return nx >= -0.8f && nx <= 0.8f && ny >= -0.8f && ny <= 0.8f;
}

// The pixel of a normalised device coordinate along a side of `size` pixels.
int PixelOf(float ndc, int size)
{
    return int((ndc + 1.0f) * 0.5f * float(size));
}

// Whether pixel (x, y) may be covered by the textured quad (one pixel of margin).
bool InsideQuad(int x, int y, int width, int height)
{
    return x >= PixelOf(kQuadMin, width) - 1 && x <= PixelOf(kQuadMax, width) + 1 &&
           y >= PixelOf(kQuadMin, height) - 1 && y <= PixelOf(kQuadMax, height) + 1;
}

void PrintPixel(GfxDeviceGLES& device, const char* what, int x, int y)
{
    uint8_t p[4] = {};
    if (device.ReadbackPixels(x, y, 1, 1, p, 1, 1, 0, 0))
        std::printf("frame-run: %s at (%d, %d): (%d, %d, %d, %d)\n", what, x, y, p[0], p[1], p[2], p[3]);
}

// The colours read back: the whole clear where no scissored clear covers it (its centre when
// uncovered, else the first uncovered pixel from the bottom left), and each scissored rectangle's
// centre (inside the frame).
void PrintRegions(GfxDeviceGLES& device, const Options& options)
{
    auto covered = [&](int x, int y)
    {
        for (const Region& r : options.scissors)
            if (Inside(r.rect, x, y))
                return true;
        return (options.triangle && InsideTriangle(x, y, options.width, options.height)) ||
               (options.texturedQuad && InsideQuad(x, y, options.width, options.height));
    };
    int cx = options.width / 2, cy = options.height / 2;
    bool found = !covered(cx, cy);
    for (int y = 0; y < options.height && !found; ++y)
        for (int x = 0; x < options.width && !found; ++x)
            if (!covered(x, y))
            {
                cx = x;
                cy = y;
                found = true;
            }
    if (found)
        PrintPixel(device, "clear", cx, cy);
    for (size_t i = 0; i < options.scissors.size(); ++i)
    {
        const RectInt& r = options.scissors[i].rect;
        const int x = r.x + r.width / 2, y = r.y + r.height / 2;
        if (x < options.width && y < options.height)
        {
            char what[48]; // room for any size_t
            std::snprintf(what, sizeof(what), "scissor %zu centre", i + 1);
            PrintPixel(device, what, x, y);
        }
    }
}

// Draws the built-in triangle; false (logged) when its program cannot be built.
// Draws `vertexCount` vertices of one stream through a vertex buffer made for the draw: a 2-float
// position at offset 0 and an attribute of `attributeDims` floats at offset 8 in `attributeChannel`.
void DrawVertices(GfxDeviceGLES& device, const void* data, uint32_t size, uint32_t stride,
                  int attributeChannel, uint8_t attributeDims, int vertexCount)
{
    GfxBufferDesc desc;
    desc.target = kGfxBufferTargetVertex;
    desc.size = size;
    GfxBuffer* vertices = device.CreateBuffer(desc);
    device.InitializeBuffer(vertices, data, 0);
    VertexChannelsInfo layout;
    const uint8_t position[4] = {0, 0, 0, 2};
    const uint8_t attribute[4] = {0, 8, 0, attributeDims};
    std::memcpy(layout.channels[0], position, 4);
    std::memcpy(layout.channels[attributeChannel], attribute, 4);
    VertexStreamSource stream{vertices, stride};
    DrawBuffersRange range;
    range.vertexCount = vertexCount;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, device.GetVertexDeclaration(layout));
    device.DeleteBuffer(vertices);
}

bool DrawTriangle(GfxDeviceGLES& device)
{
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program(device, kTriangleText, output, "frame-run triangle");
    if (!program.IsSupported())
        return false;
    GfxDeviceGLES::GlslShaderBindGLES bind;
    bind.parameters = &output.parameters;
    const GpuProgram* programs[1] = {&program};
    device.SetShadersThreadable(programs, &bind, 1);
    DrawVertices(device, kTriangle, uint32_t(sizeof(kTriangle)), uint32_t(sizeof(TriangleVertex)), 3, 4, 3);
    return true;
}

// Draws the textured quad: the texture uploaded through the device, its sampler state set, the
// program's sampler bound to it with SetTextures. False (logged) when the program or the texture
// cannot be made.
bool DrawTexturedQuad(GfxDeviceGLES& device)
{
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program(device, kTexturedQuadText, output, "frame-run textured quad");
    if (!program.IsSupported() || output.parameters.textures.size() != 1)
        return false;
    const TextureID texture = device.CreateTextureID();
    device.UploadTexture2D(texture, kDimension2D, kQuadTexels, int(sizeof(kQuadTexels)), 2, 2, kFormatRGBA8,
                           1, 0);
    const bool uploaded = device.GetNativeTexturePointer(texture) != nullptr;
    if (uploaded)
    {
        GfxTextureSamplerParams sampler;
        sampler.dimension = kDimension2D;
        sampler.filterMode = 0;                            // point
        sampler.wrapU = sampler.wrapV = sampler.wrapW = 1; // clamp
        sampler.anisoLevel = 0;
        device.SetTextureParams(texture, sampler);

        GfxDeviceGLES::GlslShaderBindGLES bind;
        bind.parameters = &output.parameters;
        const GpuProgram* programs[1] = {&program};
        device.SetShadersThreadable(programs, &bind, 1);
        GfxTextureParam binding;
        binding.index = output.parameters.textures[0].index;
        binding.textureID = texture;
        device.SetTextures(kFragmentStage, 1, &binding);

        DrawVertices(device, kQuad, uint32_t(sizeof(kQuad)), uint32_t(sizeof(QuadVertex)), 4, 2, 6);
    }
    device.DeleteTexture(texture);
    device.FreeTextureID(texture);
    return uploaded;
}

// The colour inside each texel's quarter of the quad.
void PrintQuad(GfxDeviceGLES& device, const Options& options)
{
    const float quarter = (kQuadMax - kQuadMin) / 4.0f;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
        {
            const int x = PixelOf(kQuadMin + quarter * float(1 + 2 * i), options.width);
            const int y = PixelOf(kQuadMin + quarter * float(1 + 2 * j), options.height);
            char what[48];
            std::snprintf(what, sizeof(what), "quad texel (%d, %d)", i, j);
            PrintPixel(device, what, x, y);
        }
}

bool WriteFrame(const Options& options, const FrameSink& sink)
{
    const FrameImage* frame = sink.Recent();
    const bool written =
        frame != nullptr && WriteFramePNG(options.out.c_str(), frame->pixels.data(), frame->width,
                                          frame->height, size_t(frame->width) * 4);
    if (!written)
    {
        std::fprintf(stderr, "frame-run: '%s' could not be written\n", options.out.c_str());
        return false;
    }
    std::printf("frame-run: wrote '%s' (%d x %d)\n", options.out.c_str(), frame->width, frame->height);
    return true;
}

// The triangle's Metal programs: positions from buffer 0 in clip space, one colour.
constexpr char kMetalTriangleSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct VertexIn { float3 position [[attribute(0)]]; };\n"
    "struct VertexOut { float4 position [[position]]; };\n"
    "vertex VertexOut triangleVertex(VertexIn in [[stage_in]])\n"
    "{ VertexOut out; out.position = float4(in.position, 1.0); return out; }\n"
    "fragment half4 triangleFragment(VertexOut in [[stage_in]]) { return half4(1.0, 0.5, 0.0, 1.0); }\n";

void PrintCommand(const mtl::RecordedCommand& c)
{
    std::string arguments;
    for (int64_t a : c.arguments)
        arguments += (arguments.empty() ? "" : ", ") + std::to_string(a);
    std::printf("frame-run: recorded %s (%s)\n", c.selector.c_str(), arguments.c_str());
}

// Builds the triangle's programs from their blobs, draws the triangle in the open pass and prints what
// the pass recorded. False when a program or the draw could not be made.
bool DrawMetalTriangle(GfxDeviceMetal& device)
{
    const std::string vertexBlob = MetalWriteShaderBlob("triangleVertex", kMetalTriangleSource);
    const std::string fragmentBlob = MetalWriteShaderBlob("triangleFragment", kMetalTriangleSource);
    GpuProgramMetal* vertex = CreateGpuProgramMetal(
        kGpuProgramTypeMetalVertex, reinterpret_cast<const uint8_t*>(vertexBlob.data()), vertexBlob.size());
    GpuProgramMetal* fragment =
        CreateGpuProgramMetal(kGpuProgramTypeMetalFragment,
                              reinterpret_cast<const uint8_t*>(fragmentBlob.data()), fragmentBlob.size());
    bool ok = vertex->IsSupported() && fragment->IsSupported() && vertex->first == 1 && fragment->first == 2;
    std::printf("frame-run: Metal triangle programs %s\n", ok ? "built" : "failed");
    vertex->slotIndices[0] = 0; // the position channel reads attribute 0
    fragment->name = "Triangle";
    GfxBufferDesc desc;
    desc.size = 36;
    desc.stride = 12;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* vertices = device.CreateBuffer(desc);
    const float positions[9] = {-0.5f, -0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f, -0.5f, 0.0f};
    device.InitializeBuffer(vertices, positions, 0);
    VertexChannelsInfo layout;
    layout.channels[0][3] = 3; // position: stream 0, offset 0, float, 3 components
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    GpuParameterLayout vertexLayout, fragmentLayout;
    const GpuProgram* programs[2] = {vertex, fragment};
    MetalShaderBind binds[2];
    binds[0].parameters = &vertexLayout;
    binds[1].parameters = &fragmentLayout;
    if (ok)
    {
        device.SetShadersThreadable(programs, binds, 2);
        const size_t before = device.CommandState().renderEncoder.recordedCommands().size();
        VertexStreamSource stream{vertices, 12};
        DrawBuffersRange range;
        range.vertexCount = 3;
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration);
        const std::vector<mtl::RecordedCommand> commands =
            device.CommandState().renderEncoder.recordedCommands();
        bool drew = false;
        for (size_t i = before; i < commands.size(); ++i)
        {
            const mtl::RecordedCommand& c = commands[i];
            if (c.selector == "setRenderPipelineState:" && !c.objects.empty())
                std::printf("frame-run: recorded setRenderPipelineState: (pipeline '%s')\n",
                            mtl::RenderPipelineState::FromNative(c.objects[0]).label().c_str());
            else if (c.selector.rfind("draw", 0) == 0 || c.selector.find("Buffer") != std::string::npos)
                PrintCommand(c);
            drew = drew || c.selector.rfind("draw", 0) == 0;
        }
        ok = drew;
        device.SetShadersThreadable(nullptr, nullptr, 0);
    }
    device.DeleteBuffer(vertices);
    delete vertex;
    delete fragment;
    return ok;
}

// Clears a render texture, reads it back asynchronously and prints the status and the pixel.
bool ReadBackMetal(GfxDeviceMetal& device, const Options& options)
{
    const TextureID id = AllocTextureID();
    RenderSurfaceBase* target = device.CreateRenderColorSurface(
        id, 4, 4, 1, 1, 2, GetGraphicsFormatForRenderTextureFormat(7, false), 0);
    if (target == nullptr)
        return false;
    RenderTargetSetup setup;
    setup.color[0] = target;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device.SetRenderTargets(setup);
    device.Clear(kGfxClearColor, options.clear, 1.0f, 0);
    GfxAsyncReadbackData* data = device.CreateAsyncReadbackData();
    auto* record = static_cast<AsyncReadbackDataMetal*>(data);
    GfxAsyncReadbackRequest request;
    request.textureID = id;
    request.dimension = 1; // a 2D texture
    request.width = request.height = request.depth = 1;
    request.format = kTexFormatRGBA32;
    mtl::KitHoldGPU(true); // the copy waits until the status was seen pending
    device.RequestAsyncReadbackData(data, request);
    std::printf("frame-run: readback status %d\n", record->Status());
    mtl::KitHoldGPU(false);
    const int32_t status = MetalWaitReadback(record, true);
    std::printf("frame-run: readback status %d\n", status);
    const bool ok = status == 0 && record->data.size() >= 4;
    if (ok)
        std::printf("frame-run: readback pixel (%u, %u, %u, %u)\n", record->data[0], record->data[1],
                    record->data[2], record->data[3]);
    device.DeleteAsyncReadbackData(data);
    device.SetRenderTargets(RenderTargetSetup());
    device.DestroyRenderSurface(target);
    ReleaseTextureID(id);
    return ok;
}

// The batch's frame on the Metal device: drawn from the data folder, then the pass's recorded draws
// printed, each with whether its pipeline state blends.
bool DrawMetalFrame(GfxDeviceMetal& device, const Options& options, bool& badUsage)
{
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    if (!DrawFrameOfDataFolder(device, options.data, options.floats, &badUsage))
        return false;
    bool blends = false;
    int draws = 0;
    for (const mtl::RecordedCommand& c : device.CommandState().renderEncoder.recordedCommands())
    {
        if (c.selector == "setRenderPipelineState:" && !c.objects.empty())
        {
            const mtl::RenderPipelineSettings* settings =
                mtl::RenderPipelineState::FromNative(c.objects[0]).settings();
            blends = settings != nullptr && settings->colorAttachments[0].blendingEnabled;
        }
        else if (c.selector.rfind("draw", 0) == 0)
            std::printf("frame-run: recorded draw %d: %s (pipeline state %s)\n", ++draws, c.selector.c_str(),
                        blends ? "blends" : "does not blend");
    }
    return draws == 2;
}

// The Metal device on the kit: one cleared frame presented through the drawable into the sink.
int RunMetal(const Options& options)
{
    if (!InitMetalRendering(options.width, options.height, true))
    {
        std::fprintf(stderr, "frame-run: the Metal device could not start\n");
        return kExitFailed;
    }
    GfxDeviceMetal* device = MakeMetalDevice();
    if (device == nullptr)
    {
        std::fprintf(stderr, "frame-run: the Metal device could not start\n");
        ShutdownMetalRendering();
        return kExitFailed;
    }
    const mtl::DeviceProfile& profile = *device->Device().profile();
    std::string featureSets;
    for (int f : profile.featureSets)
        featureSets += (featureSets.empty() ? "" : ",") + std::to_string(f);
    std::printf("frame-run: Metal device, renderer %d, profile '%s' (feature sets %s, system %d), %d x %d\n",
                int(device->GetRenderer()), profile.name.c_str(), featureSets.c_str(), profile.systemVersion,
                options.width, options.height);
    FrameSink sink(1);
    SetMetalFrameSink(&sink);
    device->BeginFrame();
    bool drawn = true;
    bool badUsage = false;
    if (options.frame)
        drawn = DrawMetalFrame(*device, options, badUsage);
    else
        device->Clear(kGfxClearAll, options.clear, 1.0f, 0);
    if (options.triangle)
        drawn = DrawMetalTriangle(*device);
    if (options.readback)
        drawn = ReadBackMetal(*device, options) && drawn;
    device->EndFrame();
    device->PresentFrame();
    mtl::KitWaitIdle();
    SetMetalFrameSink(nullptr);
    const FrameImage* frame = sink.Recent();
    if (frame != nullptr)
    {
        const uint32_t p = frame->PixelAt(0, frame->height - 1); // (0, 0) from the bottom left
        std::printf("frame-run: clear at (0, 0): (%u, %u, %u, %u)\n", p >> 24, (p >> 16) & 0xFF,
                    (p >> 8) & 0xFF, p & 0xFF);
    }
    const int refusals = mtl::KitRefusalCount();
    if (refusals != 0)
        std::fprintf(stderr, "frame-run: the Metal kit refused %d request(s): %s\n", refusals,
                     mtl::KitLastRefusal().c_str());
    const bool written = WriteFrame(options, sink);
    StopDataFolderEngine();
    SetRealGfxDevice(nullptr);
    SetGfxDevice(nullptr);
    DeleteWithLabel(device, kMemGfxDevice);
    ShutdownMetalRendering();
    if (badUsage)
        return kExitUsage;
    return written && drawn ? 0 : kExitFailed;
}

// Whether the device logged no GL error and built every GLSL program since `before` (pending GL
// errors are read first); each kind of problem is one line on standard error.
bool DeviceRanClean(GfxDeviceGLES& device, const GLProblemCounts& before)
{
    CheckGLError(device.Api().GL(), "frame-run: after the frame");
    const GLProblemCounts now = GetGLProblemCounts();
    if (now.programFailures != before.programFailures)
        std::fprintf(stderr,
                     "frame-run: %llu GLSL program(s) did not compile or link (the device's GLSL lines above "
                     "say why)\n",
                     static_cast<unsigned long long>(now.programFailures - before.programFailures));
    if (now.glErrors != before.glErrors)
        std::fprintf(stderr, "frame-run: the device logged %llu GL error(s) during the frame\n",
                     static_cast<unsigned long long>(now.glErrors - before.glErrors));
    return now.programFailures == before.programFailures && now.glErrors == before.glErrors;
}

// The batch's frame on the OpenGL ES device: drawn from the data folder, presented, probed and written.
int RunFrame(GfxDeviceGLES* device, const Options& options)
{
    SetGfxDevice(device);
    SetRealGfxDevice(device);
    FrameSink sink(1);
    device->SetFrameSink(&sink);
    const GLProblemCounts before = GetGLProblemCounts();
    device->BeginFrame();
    bool badUsage = false;
    const bool drawn = DrawFrameOfDataFolder(*device, options.data, options.floats, &badUsage);
    device->EndFrame();
    device->PresentFrame();
    if (drawn)
        for (const FrameProbe& probe : kFrameProbes)
            PrintPixel(*device, probe.what, probe.x, probe.y);
    const bool clean = DeviceRanClean(*device, before);
    const bool written = drawn && clean && WriteFrame(options, sink);
    StopDataFolderEngine();
    SetRealGfxDevice(nullptr);
    SetGfxDevice(nullptr);
    delete device;
    if (badUsage)
        return kExitUsage;
    return written ? 0 : kExitFailed;
}

// The data folder's material drawn into a render texture and read back (FrameRunMaterial.h).
int RunMaterial(GfxDeviceGLES* device, const Options& options)
{
    if (options.decodeOnCpu)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        for (int format = 1; format < kGraphicsFormatCount; ++format)
            if (GraphicsFormatIsCompressed(format))
                caps.formatCaps[format] = 0;
    }
    SetGfxDevice(device);
    SetRealGfxDevice(device);
    const GLProblemCounts before = GetGLProblemCounts();
    device->BeginFrame();
    const bool drawn = DrawMaterialFrameOfDataFolder(*device, options.data, options.material, options.out);
    device->EndFrame();
    const bool clean = DeviceRanClean(*device, before);
    StopDataFolderEngine();
    SetRealGfxDevice(nullptr);
    SetGfxDevice(nullptr);
    delete device;
    return drawn && clean ? 0 : kExitFailed;
}

// A text of the data folder's font drawn into a render texture and read back (FrameRunText.h).
int RunText(GfxDeviceGLES* device, const Options& options)
{
    SetGfxDevice(device);
    SetRealGfxDevice(device);
    const GLProblemCounts before = GetGLProblemCounts();
    device->BeginFrame();
    const bool drawn = DrawTextFrameOfDataFolder(*device, options.data, options.text, options.font,
                                                 options.fontSize, options.out);
    device->EndFrame();
    const bool clean = DeviceRanClean(*device, before);
    StopDataFolderEngine();
    ShutdownFontEngine();
    SetRealGfxDevice(nullptr);
    SetGfxDevice(nullptr);
    delete device;
    return drawn && clean ? 0 : kExitFailed;
}

int Run(const Options& options)
{
    // A data folder that is not there ends the run before any device starts or file is read.
    if (!options.data.empty() && !DataFolderPresent(options.data))
        return kExitFailed;
    if (options.metal)
        return RunMetal(options);
    // The selection's order: Metal first; the kit is absent without --metal.
    if (GfxDeviceMetal* metal = MakeMetalDevice())
    {
        DeleteWithLabel(metal, kMemGfxDevice);
        ShutdownMetalRendering();
    }
    else
        std::printf("frame-run: no Metal device (the Metal kit is absent); falling back to OpenGL ES\n");
    const GLContextLevel level = SelectVersion(options.version);
    GfxDeviceGLES* device = new GfxDeviceGLES();
    if (!device->Init(level, options.width, options.height))
    {
        std::fprintf(stderr,
                     "frame-run: the OpenGL ES %s device could not start (EGL gave no surfaceless context)\n",
                     options.version.c_str());
        delete device;
        return kExitFailed;
    }
    std::printf("frame-run: OpenGL ES device, renderer %d, context level %d, %d x %d\n",
                int(device->GetRenderer()), int(device->Api().Level()), options.width, options.height);
    if (options.listShaders)
    {
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        const bool listed = ListShadersOfDataFolder(options.data);
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        delete device;
        return listed ? 0 : kExitFailed;
    }
    if (options.frame)
        return RunFrame(device, options);
    if (!options.material.empty())
        return RunMaterial(device, options);
    if (options.textGiven)
        return RunText(device, options);
    FrameSink sink(1);
    device->SetFrameSink(&sink);
    device->BeginFrame();
    device->Clear(kGLClearAll, options.clear, 1.0f, 0);
    for (const Region& region : options.scissors)
    {
        device->SetScissorRect(region.rect);
        device->Clear(kGLClearColor, region.color, 1.0f, 0);
    }
    device->DisableScissor();
    if (options.triangle && !DrawTriangle(*device))
    {
        std::fprintf(stderr, "frame-run: the triangle's program could not be built\n");
        delete device;
        return kExitFailed;
    }
    if (options.texturedQuad && !DrawTexturedQuad(*device))
    {
        std::fprintf(stderr, "frame-run: the textured quad's program or texture could not be made\n");
        delete device;
        return kExitFailed;
    }
    device->EndFrame();
    device->PresentFrame();
    PrintRegions(*device, options);
    if (options.triangle)
        PrintPixel(*device, "triangle", options.width / 2, options.height * 3 / 8);
    if (options.texturedQuad)
        PrintQuad(*device, options);
    const bool written = WriteFrame(options, sink);
    delete device;
    return written ? 0 : kExitFailed;
}
} // namespace

int main(int argc, char** argv)
{
    if (IsFrameCompareRun(argc, argv))
    {
        MemoryManagerAttachThread(0x100000);
        const int status = RunFrameCompare(argc, argv, kUsage);
        std::fflush(stdout);
        MemoryManagerDetachThread();
        return status;
    }
    const Options options = ParseOptions(argc, argv);
    if (options.help)
    {
        std::printf("%s", kUsage);
        return 0;
    }
    if (!options.error.empty())
    {
        std::fprintf(stderr, "frame-run: %s\n%s", options.error.c_str(), kUsage);
        return kExitUsage;
    }
    MemoryManagerAttachThread(0x100000);
    const int status = Run(options);
    std::fflush(stdout);
    MemoryManagerDetachThread();
    return status;
}
