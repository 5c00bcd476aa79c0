/*
 * Creates a render texture on a real OpenGL ES device, optionally clears it to a colour, and
 * optionally saves its pixels as a PNG. RunRenderTarget parses the arguments and attaches the
 * memory manager to the thread, then Render does the work inside a Session that holds the type
 * tables and the device. The order matters: the texture must be deleted before the Session ends,
 * and the Session must end before the thread is detached.
 */
#include "Tools/TextureTool/TextureToolRenderTarget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Tools/TextureTool/TextureTool.h"

namespace texturetool
{
namespace
{
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 64;

struct FormatName
{
    const char* name;
    int format;
};
// The numbers are passed on as the descriptor's colorFormat, so they must agree with the engine's
// values. A number missing here, such as 17, can still be given as digits if it does not exceed
// kRTFormatLast.
constexpr FormatName kFormats[] = {
    {"ARGB32", 0},   {"Depth", 1},   {"ARGBHalf", 2},    {"Shadowmap", 3},  {"RGB565", 4},  {"ARGB4444", 5},
    {"ARGB1555", 6}, {"Default", 7}, {"ARGB2101010", 8}, {"DefaultHDR", 9}, {"ARGB64", 10}, {"ARGBFloat", 11},
    {"RGFloat", 12}, {"RGHalf", 13}, {"RFloat", 14},     {"RHalf", 15},     {"R8", 16},     {"BGRA32", 20},
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: texture-tool render-target <width> <height> <format> [--clear r,g,b,a] [out.png]\n");
    return kExitUsage;
}

// Accepts whole decimal numbers from 0 to 1000000 and leaves out unchanged otherwise.
bool ParseInt(const char* text, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 1000000)
        return false;
    out = int(value);
    return true;
}

bool ParseFormat(const char* text, int& out)
{
    for (const FormatName& f : kFormats)
    {
        if (std::strcmp(f.name, text) == 0)
        {
            out = f.format;
            return true;
        }
    }
    // Text that matches no name exactly, including case, is tried as a number. A number above the
    // last format has already been stored in out when this returns false.
    return ParseInt(text, out) && out <= kRTFormatLast;
}

bool ParseColor(const char* text, ColorRGBAf& out)
{
    float v[4];
    int used = 0;
    // %n stores how many characters were consumed and does not count towards the result, hence 4.
    // The character at that position must end the string, so "1,0,0,1x" is refused.
    if (std::sscanf(text, "%f,%f,%f,%f%n", &v[0], &v[1], &v[2], &v[3], &used) != 4 || text[used] != '\0')
        return false;
    for (float c : v)
    {
        // Written as a negated range test so that NaN, which sscanf can read, fails as well.
        if (!(c >= 0.0f && c <= 1.0f))
            return false;
    }
    out = ColorRGBAf(v[0], v[1], v[2], v[3]);
    return true;
}

// Object tables, the texture classes and the device for the run; undone in reverse by the destructor.
struct Session
{
    GfxDeviceGLES* device = nullptr;
    bool tables = false;

    // On failure the members keep what was reached, and the destructor undoes it; the object must
    // not be used for rendering then.
    bool Start()
    {
        tables = CreateObjectTablesAndTypeRegistry() && EditorExtension::RegisterClass("Core") &&
                 NamedObject::RegisterClass("Core") && RegisterTextureClasses("Core") &&
                 RegisterRenderTextureClass("Core");
        if (!tables)
            return false;
        InitializeAllRuntimeTypes();
        // Stored before Init, so a device that fails to initialise is still deleted.
        device = new GfxDeviceGLES();
        if (!device->Init(kGLContextLevelES30, 16, 16))
            return false;
        SetGfxDevice(device);
        device->BeginFrame();
        return true;
    }
    ~Session()
    {
        if (device != nullptr)
        {
            // The global pointer is cleared first so that it does not refer to a deleted device.
            // The tables go last.
            SetGfxDevice(nullptr);
            delete device;
        }
        if (tables)
            DestroyObjectTablesAndTypeRegistry();
    }
};

int Render(int width, int height, int format, bool clear, const ColorRGBAf& color, const char* output)
{
    // Declared first, so it is destroyed on every return path after the other locals.
    Session session;
    if (!session.Start())
    {
        std::fprintf(stderr, "texture-tool: the OpenGL ES device could not start\n");
        return kExitFailed;
    }
    Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    if (object == nullptr)
        return kExitFailed;
    RenderTexture& texture = *static_cast<RenderTexture*>(object);
    RenderTextureDescriptor desc;
    desc.width = width;
    desc.height = height;
    desc.colorFormat = format;
    desc.depthFormat = kDepthFormat24;
    texture.SetDescriptor(desc);
    // Stays a failure unless Create succeeds, and falls back to one if readback or writing the PNG
    // fails.
    int status = kExitFailed;
    if (texture.Create())
    {
        // Size is reported and read back from the texture's own descriptor after creation, not
        // from the arguments.
        const RenderTextureDescriptor& made = texture.GetDescriptor();
        std::printf("render texture %d x %d, format %d, texture %d\n", made.width, made.height,
                    texture.GetResolvedColorFormat(), int(texture.GetTextureID()));
        // Makes the texture the target of the clear and the readback that follow.
        RenderTextureSetActive(&texture);
        if (clear)
            session.device->Clear(kGLClearAll, color, 1.0f, 0);
        status = 0;
        if (output != nullptr)
        {
            RGBAImage image;
            image.width = made.width;
            image.height = made.height;
            std::vector<uint8_t> rows(size_t(made.width) * size_t(made.height) * 4);
            std::string error;
            if (!session.device->ReadbackPixels(0, 0, made.width, made.height, rows.data(), made.width,
                                                made.height, 0, 0))
                status = kExitFailed;
            else
            {
                // Read back bottom row first; PNG rows go top first.
                image.pixels.resize(rows.size());
                const size_t stride = size_t(made.width) * 4;
                // Row y comes from row height - 1 - y: with 4 rows, row 0 takes row 3.
                for (int y = 0; y < made.height; ++y)
                    std::memcpy(&image.pixels[size_t(y) * stride],
                                &rows[size_t(made.height - 1 - y) * stride], stride);
                if (!WritePng(output, image, error))
                {
                    std::fprintf(stderr, "texture-tool: %s\n", error.c_str());
                    status = kExitFailed;
                }
            }
        }
        // The texture must stop being the active target before it is deleted below.
        RenderTextureSetActive(nullptr);
    }
    // Deleted while the device is alive and the frame begun in Start is still open.
    DeleteObjectInternal(object);
    session.device->EndFrame();
    return status;
}
} // namespace

int RunRenderTarget(int argc, char** argv)
{
    if (argc < 5)
        return Usage();
    int width = 0, height = 0, format = 0;
    if (!ParseInt(argv[2], width) || !ParseInt(argv[3], height) || !ParseFormat(argv[4], format))
        return Usage();
    bool clear = false;
    ColorRGBAf color(0, 0, 0, 1);
    const char* output = nullptr;
    for (int i = 5; i < argc; ++i)
    {
        // "--clear" as the last argument has no colour, fails this test and the next one because
        // of its dash, and ends in the usage text. So does a second output path.
        if (std::strcmp(argv[i], "--clear") == 0 && i + 1 < argc)
        {
            if (!ParseColor(argv[++i], color))
                return Usage();
            clear = true;
        }
        else if (output == nullptr && argv[i][0] != '-')
            output = argv[i];
        else
            return Usage();
    }
    // Attached before Render starts the engine and detached after Render has returned, when its
    // Session has already been destroyed.
    MemoryManagerAttachThread(0x100000);
    const int status = Render(width, height, format, clear, color, output);
    std::fflush(stdout);
    MemoryManagerDetachThread();
    return status;
}
} // namespace texturetool
