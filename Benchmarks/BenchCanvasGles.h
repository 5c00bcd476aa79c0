#pragma once
// The OpenGL ES side of the canvas frame benchmarks (bench_canvas_gles.cpp): the device on llvmpipe
// (surfaceless EGL, OpenGL ES 3.0) and a plain GL draw of canvas quads ("UI/Default" compiled by
// hand, one vertex and one index buffer, one glDrawElements per run). Declared apart so that the
// canvas side's mesh headers and the device's never meet in one file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
struct GfxBuffer;
struct BenchRawCanvas;
struct Matrix4x4f;

// A pass's stencil and colour-mask state in the engine's codes (comparison 8 and operation 0: none).
struct BenchRawStencil
{
    int32_t reference = 0, compare = 8, operation = 0, readMask = 255, writeMask = 255, colorMask = 15;
};

// One draw of a plain frame: an index range of the raw canvas's buffers (indices already rebased on
// their run's first vertex), its texture, its texture sample-add and its pass's stencil state.
struct BenchRawRun
{
    uint32_t firstIndex = 0, indexCount = 0;
    TextureID texture = 0;
    float sampleAdd[4] = {0, 0, 0, 0};
    BenchRawStencil stencil;
};

// Where a raw canvas's vertices hold what "UI/Default" reads: the stride and the byte offsets of the
// colour and the first texture coordinate (the position is first). The plain canvas vertex is 24 bytes.
struct BenchRawLayout
{
    uint32_t stride = 24, colour = 12, uv = 16;
};

std::unique_ptr<GfxDevice> BenchMakeCanvasDevice(int side);
BenchRawCanvas* BenchMakeRawCanvas(GfxDevice& device, const std::string& glslText, const void* vertices,
                                   size_t vertexBytes, const uint16_t* indices, size_t indexCount,
                                   BenchRawLayout layout = {});
uint32_t BenchBoundFramebuffer(GfxDevice& device);
void BenchDrawRawCanvas(GfxDevice& device, const BenchRawCanvas& raw, uint32_t framebuffer, int side,
                        TextureID texture, const uint32_t* runs, size_t runCount);
// The runs drawn in order with the projection given (world matrix the identity).
void BenchDrawRawRuns(GfxDevice& device, const BenchRawCanvas& raw, uint32_t framebuffer, int side,
                      const Matrix4x4f& projection, const BenchRawRun* runs, size_t runCount);
// The first `bytes` of a device buffer read back into `out`; false when it cannot be mapped.
bool BenchReadBuffer(GfxDevice& device, GfxBuffer* buffer, size_t bytes, void* out);
void BenchFinishGL(GfxDevice& device);
void BenchReadFramebuffer(GfxDevice& device, uint32_t framebuffer, int side, uint8_t* rgba);
