#pragma once
// The canvas side of the canvas frame benchmarks: the OpenGL ES device started for the canvases,
// "UI/Default" loaded as the player loads it, and the pixel check (a frame drawn over a cleared
// display and read back, two such frames compared) before the cases time the engine's frame against
// a plain one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchCanvasGles.h"
#include "Benchmarks/BenchDescribedShader.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

// The device of a side x side display made, installed as the engine's device with the built-in
// textures and a frame begun (llvmpipe on two threads); null without an OpenGL ES 3.0 context. The
// caller has set the screen manager.
inline std::unique_ptr<GfxDevice> BenchStartCanvasDevice(int side)
{
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
    BuildBuiltinParamNameMaps();
    std::unique_ptr<GfxDevice> device = BenchMakeCanvasDevice(side);
    if (device == nullptr)
        return nullptr;
    SetGfxDevice(device.get());
    SetRealGfxDevice(device.get());
    InitializeBuiltinTextures();
    device->BeginFrame();
    return device;
}

// "UI/Default" written, stored and read back as the player reads the default resources; null when
// it does not build or is not supported.
inline Shader* BenchLoadUIDefaultShader()
{
    DescribedShaderAsset asset;
    std::string error;
    Shader* shader = BuildInternalUIDefaultShader(asset, error) ? BenchLoadShaderAsset(asset) : nullptr;
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

// The colour the display is cleared to before a checked frame, 8 bits a channel.
inline constexpr uint8_t kBenchCanvasBackground[4] = {10, 20, 30, 0};

// The display (side x side) cleared to kBenchCanvasBackground, `draw` run (it returns the
// framebuffer it drew into), its RGBA pixels read back; the device's state is then dropped and the
// frame ended.
template <class Draw>
std::vector<uint8_t> BenchCanvasPixels(GfxDevice& device, int side, Draw&& draw)
{
    RenderTextureSetActive(nullptr);
    const ColorRGBAf background(kBenchCanvasBackground[0] / 255.0f, kBenchCanvasBackground[1] / 255.0f,
                                kBenchCanvasBackground[2] / 255.0f, kBenchCanvasBackground[3] / 255.0f);
    device.Clear(kGfxClearAll, background, 1.0f, 0);
    const uint32_t framebuffer = draw();
    std::vector<uint8_t> pixels(size_t(side) * size_t(side) * 4);
    BenchReadFramebuffer(device, framebuffer, side, pixels.data());
    device.InvalidateState();
    device.EndFrame();
    device.BeginFrame();
    return pixels;
}

// The engine's frame (drawn by `drawEngine`) or the plain one (drawn by `drawPlain` after the
// device's state is dropped, as plain GL calls leave it unknown) read as BenchCanvasPixels reads
// them; both draw into `framebuffer` (read once the draw is done).
template <class Engine, class Plain>
std::vector<uint8_t> BenchFramePixels(GfxDevice& device, int side, bool engine, const uint32_t& framebuffer,
                                      Engine&& drawEngine, Plain&& drawPlain)
{
    return BenchCanvasPixels(device, side,
                             [&]
                             {
                                 if (engine)
                                 {
                                     drawEngine();
                                 }
                                 else
                                 {
                                     device.InvalidateState();
                                     drawPlain();
                                 }
                                 return framebuffer;
                             });
}

// The pixels of two frames of one size whose channels differ by more than `tolerance`.
inline size_t BenchDifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                   int tolerance)
{
    size_t differ = 0;
    for (size_t p = 0; p + 3 < a.size() && p + 3 < b.size(); p += 4)
    {
        bool same = true;
        for (size_t c = 0; c < 4; ++c)
            same = same && std::abs(int(a[p + c]) - int(b[p + c])) <= tolerance;
        differ += same ? 0 : 1;
    }
    return differ + (a.size() != b.size() ? 1 : 0);
}
