// OpenGL ES device state benchmarks, on the driver (surfaceless EGL, the software rasteriser).
// A frame of 64 draw slots; per slot the blend, depth, stencil and raster states, the viewport, the
// scissor and a texture unit's binding are set, from four combinations whose every field differs.
// StateChanges: each combination holds for four slots in a row (repeats, as materials sharing
// state give). StateChangesUnique: the combination changes at every slot.
// Engine: the device's state objects and its GL state cache (only what changed reaches GL).
// DirectGL: the same state sent as GL calls every slot, uncached.
// The counter gl_calls is the GL calls of one frame (counted once, outside the timing).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
// 64 slots use each of the 4 combinations 16 times in either order. Both orders end on combination
// 3 and begin on 0, so a new frame also starts with a change.
constexpr int kSlots = 64;
constexpr int kCombinations = 4;

struct Combination
{
    GfxBlendState blend;
    GfxDepthState depth;
    GfxStencilState stencil;
    GfxRasterState raster;
    int stencilRef = 0;
    RectInt viewport;
    RectInt scissor;
    int unit = 0;
    GLuint texture = 0;
};

// Takes i from 0 to 3, the range of the tables below.
Combination MakeCombination(int i)
{
    Combination c;
    static const int kSrc[kCombinations] = {5, 1, 2, 7};
    static const int kDst[kCombinations] = {10, 1, 0, 8};
    static const int kOp[kCombinations] = {0, 1, 2, 0};
    static const int kMask[kCombinations] = {0xF, 0xE, 0x7, 0xB};
    // Every render target gets the same values, and alpha the same as colour, so DirectFrame can
    // read target 0 alone and still send equal state.
    for (int t = 0; t < kMaxSupportedRenderTargets; ++t)
    {
        c.blend.srcBlend[t] = c.blend.srcBlendAlpha[t] = uint8_t(kSrc[i]);
        c.blend.destBlend[t] = c.blend.destBlendAlpha[t] = uint8_t(kDst[i]);
        c.blend.blendOp[t] = c.blend.blendOpAlpha[t] = uint8_t(kOp[i]);
        // Bit 8 is red, 4 green, 2 blue and 1 alpha, as DirectFrame unpacks them: 0xE leaves out
        // alpha, 0x7 red and 0xB green.
        c.blend.writeMask[t] = uint8_t(kMask[i]);
    }
    // Depth writes are on for 0 and 2, the stencil test for 1 and 3, so both flip at each change,
    // also from 3 back to 0.
    c.depth.depthWrite = (i & 1) == 0;
    c.depth.depthFunc = 2 + i;
    c.stencil.enabled = (i & 1) != 0;
    c.stencil.func = 8 - i;
    c.stencil.passOp = i;
    // The read masks run from 0xF0 to 0xF3 and the write masks from 0x0F to 0x3F.
    c.stencil.readMask = uint8_t(0xF0 | i);
    c.stencil.writeMask = uint8_t(0x0F | (i << 4));
    c.stencilRef = i + 1;
    c.raster.cullMode = i % 3;
    // Combination 0 has no bias, the one case where DirectFrame turns polygon offset off.
    c.raster.depthBias = float(i);
    c.raster.slopeDepthBias = float(i) * 0.5f;
    // Both rectangles stay inside the 64 × 64 surface: for i = 3 the viewport covers 3 to 60, and
    // the scissor ends at 47 across and 42 up.
    c.viewport = RectInt{i, i, 60 - i, 60 - i};
    c.scissor = RectInt{i + 1, i + 2, 40 + i, 40 - i};
    c.unit = i;
    // Filled in by Start, once the texture names exist.
    c.texture = GLuint(0);
    return c;
}

// The arrays run in parallel: index i of each belongs to combination i.
struct Fixture
{
    std::unique_ptr<GfxDeviceGLES> device;
    Combination combinations[kCombinations];
    const DeviceBlendState* blend[kCombinations] = {};
    const DeviceDepthState* depth[kCombinations] = {};
    const DeviceStencilState* stencil[kCombinations] = {};
    const DeviceRasterState* raster[kCombinations] = {};
    GLuint textures[kCombinations] = {};

    bool Start()
    {
        // Set before Init, where the rasteriser starts; a value already in the environment is
        // kept.
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        device.reset(new GfxDeviceGLES());
        if (!device->Init(kGLContextLevelES30, 64, 64))
            return false;
        const GLEntryPoints& gl = device->Api().GL();
        gl.glGenTextures(kCombinations, textures);
        for (int i = 0; i < kCombinations; ++i)
        {
            combinations[i] = MakeCombination(i);
            combinations[i].texture = textures[i];
            // State objects are created once here, so a frame measures setting them and not
            // building them.
            blend[i] = device->CreateBlendState(combinations[i].blend);
            depth[i] = device->CreateDepthState(combinations[i].depth);
            stencil[i] = device->CreateStencilState(combinations[i].stencil);
            raster[i] = device->CreateRasterState(combinations[i].raster);
        }
        device->BeginFrame();
        device->BeforeDrawCall();
        return true;
    }
};

Fixture* GetFixture()
{
    return LazyBenchmarkFixture<Fixture>();
}

// Slot 22 gives combination 1 with repeats (22 / 4 = 5, 5 % 4 = 1) and combination 2 without (22 %
// 4).
int CombinationOf(int slot, bool repeats)
{
    return repeats ? (slot / 4) % kCombinations : slot % kCombinations;
}

// Sets state without drawing, so the cost is that of the state calls alone.
void EngineFrame(Fixture& f, bool repeats)
{
    GfxDeviceGLES& device = *f.device;
    GLApi& api = device.Api();
    for (int slot = 0; slot < kSlots; ++slot)
    {
        const int i = CombinationOf(slot, repeats);
        const Combination& c = f.combinations[i];
        device.SetBlendState(f.blend[i]);
        device.SetDepthState(f.depth[i]);
        device.SetStencilState(f.stencil[i], c.stencilRef);
        device.SetRasterState(f.raster[i]);
        device.SetViewport(c.viewport);
        device.SetScissorRect(c.scissor);
        // The unit goes first because a texture is bound to the active unit. Unit i is always
        // paired with texture i, so once the units are filled the binding itself no longer
        // changes, just the active unit.
        api.ActivateTextureUnit(c.unit);
        api.BindTexture(c.texture, GL_TEXTURE_2D);
    }
}

// Sends 20 GL calls for a slot without culling (combinations 0 and 3) and 21 with it (1 and 2).
// Each kind fills 32 slots, which makes 32 × 20 + 32 × 21 = 1,312 calls per frame in either order.
void DirectFrame(Fixture& f, bool repeats)
{
    const GLEntryPoints& gl = f.device->Api().GL();
    for (int slot = 0; slot < kSlots; ++slot)
    {
        const Combination& c = f.combinations[CombinationOf(slot, repeats)];
        const GLenum src = TranslateBlendFactor(c.blend.srcBlend[0]);
        const GLenum dst = TranslateBlendFactor(c.blend.destBlend[0]);
        const GLenum op = TranslateBlendOp(c.blend.blendOp[0]);
        const uint8_t m = c.blend.writeMask[0];
        gl.glEnable(GL_BLEND);
        gl.glColorMask((m & 8) != 0, (m & 4) != 0, (m & 2) != 0, (m & 1) != 0);
        // The same factors serve colour and alpha, since MakeCombination sets them equal.
        gl.glBlendFuncSeparate(src, dst, src, dst);
        gl.glBlendEquationSeparate(op, op);
        gl.glDepthFunc(TranslateCompareFunction(c.depth.depthFunc));
        gl.glDepthMask(c.depth.depthWrite ? GL_TRUE : GL_FALSE);
        c.stencil.enabled ? gl.glEnable(GL_STENCIL_TEST) : gl.glDisable(GL_STENCIL_TEST);
        for (GLenum face : {GLenum(GL_FRONT), GLenum(GL_BACK)})
        {
            // Sent even when the stencil test is off, because this path skips nothing.
            gl.glStencilFuncSeparate(face, TranslateCompareFunction(c.stencil.func), c.stencilRef, c.stencil.readMask);
            gl.glStencilOpSeparate(face, TranslateStencilOp(c.stencil.failOp), TranslateStencilOp(c.stencil.zFailOp),
                                   TranslateStencilOp(c.stencil.passOp));
        }
        gl.glStencilMask(c.stencil.writeMask);
        // Mode 0 is no culling, 1 front and 2 back; the face is sent just when culling is on.
        if (c.raster.cullMode == 0)
            gl.glDisable(GL_CULL_FACE);
        else
        {
            gl.glCullFace(c.raster.cullMode == 1 ? GL_FRONT : GL_BACK);
            gl.glEnable(GL_CULL_FACE);
        }
        // GL takes the slope factor first and the constant units second.
        gl.glPolygonOffset(c.raster.slopeDepthBias, c.raster.depthBias);
        c.raster.depthBias != 0.0f ? gl.glEnable(GL_POLYGON_OFFSET_FILL) : gl.glDisable(GL_POLYGON_OFFSET_FILL);
        gl.glViewport(c.viewport.x, c.viewport.y, c.viewport.width, c.viewport.height);
        gl.glEnable(GL_SCISSOR_TEST);
        gl.glScissor(c.scissor.x, c.scissor.y, c.scissor.width, c.scissor.height);
        gl.glActiveTexture(GL_TEXTURE0 + GLenum(c.unit));
        gl.glBindTexture(GL_TEXTURE_2D, c.texture);
    }
}

using FrameFn = void (*)(Fixture&, bool);

// Items are slots, so the reported rate is slots per second, while gl_calls stays a total for the
// frame.
void RunCase(benchmark::State& state, FrameFn frame, bool repeats)
{
    Fixture* f = GetFixture();
    if (f == nullptr || f->device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    // Two frames to settle the caches, then one counted.
    frame(*f, repeats);
    // By the second frame the state before slot 0 is what a full frame leaves behind, as in the
    // timed loop.
    frame(*f, repeats);
    size_t calls = 0;
    {
        // Destroyed at the end of the block, so the timed frames run without recording.
        GLCallRecorder recorder(f->device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        frame(*f, repeats);
        calls = recorder.Count();
    }
    for (auto _ : state)
        frame(*f, repeats);
    // Outside the timed loop: the figure is the cost of submitting state, and this just empties
    // the queue before the case ends.
    f->device->Api().GL().glFinish();
    state.counters["gl_calls"] = double(calls);
    state.SetItemsProcessed(state.iterations() * kSlots);
}

void BM_StateChanges_Engine(benchmark::State& state)
{
    RunCase(state, &EngineFrame, true);
}
void BM_StateChanges_DirectGL(benchmark::State& state)
{
    RunCase(state, &DirectFrame, true);
}
void BM_StateChangesUnique_Engine(benchmark::State& state)
{
    RunCase(state, &EngineFrame, false);
}
void BM_StateChangesUnique_DirectGL(benchmark::State& state)
{
    RunCase(state, &DirectFrame, false);
}
}  // namespace

BENCHMARK(BM_StateChanges_Engine)->Name("BM_StateChanges/Engine");
BENCHMARK(BM_StateChanges_DirectGL)->Name("BM_StateChanges/DirectGL");
BENCHMARK(BM_StateChangesUnique_Engine)->Name("BM_StateChangesUnique/Engine");
BENCHMARK(BM_StateChangesUnique_DirectGL)->Name("BM_StateChangesUnique/DirectGL");

BENCHMARK_MAIN();
