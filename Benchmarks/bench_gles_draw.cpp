// OpenGL ES draw-submission and buffer benchmarks, on the driver (surfaceless EGL, the software
// rasteriser), the baselines hand-written GL in the same run.
// DrawSubmit: 1,000 small indexed draws with one program bound once and one float4 changed per
// draw. Engine: SetShaderPropertiesCopied (ApplyShaderPropertiesCopied) and DrawBuffers, the
// uniform reaching GL through the program's cache. DirectGL: glUniform4fv, the buffer binds, the
// attribute pointers and glDrawElements per draw (the program made current at the frame's start).
// The counter gl_calls_per_draw is counted over
// one frame outside the timing.
// BufferAcquire: 16 per-frame buffers of 4 KiB written once each. Engine: the device's buffer
// pool (acquire, upload, use, release, and the pool's end of frame). GenBuffers: glGenBuffers,
// glBufferData and glDeleteBuffers each time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr int kDraws = 1000;
constexpr int kBuffersPerFrame = 16;
constexpr uint32_t kBufferBytes = 4096;

// Both stages share one text and are picked by the VERTEX and FRAGMENT defines. The name _Tint is
// looked up twice in Start and must match there.
const char kProgramText[] =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesColor;\n"
    "varying lowp vec4 vColor;\n"
    "uniform vec4 _Tint;\n"
    "void main() { gl_Position = _glesVertex; vColor = _glesColor * _Tint; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "varying lowp vec4 vColor;\n"
    "void main() { gl_FragColor = vColor; }\n"
    "#endif\n";

// 24 bytes without padding: position at offset 0, colour at offset 8. The vertex layout in Start
// and the attribute pointers in DirectDraws repeat these offsets.
struct Vertex
{
    float x, y, r, g, b, a;
};

struct Fixture
{
    // Declared ahead of the program built on it, so it is destroyed after the program.
    std::unique_ptr<GfxDeviceGLES> device;
    std::unique_ptr<CreateGpuProgramOutput> output;
    std::unique_ptr<GlslGpuProgramGLES> program;
    GfxDeviceGLES::GlslShaderBindGLES bind;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    ShaderPropertySheet sheet;
    int32_t tintId = -1;
    GLint tintLocation = -1;
    std::vector<uint8_t> data = std::vector<uint8_t>(kBufferBytes, 7);

    // Returns false when the context cannot be created or the program is not supported.
    bool Start()
    {
        // Set before Init so that the software rasteriser can see them when it starts. The last
        // argument 0 keeps a value already present in the environment.
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        CreatePropertyNameRegistry();
        BuildBuiltinParamNameMaps();
        device.reset(new GfxDeviceGLES());
        if (!device->Init(kGLContextLevelES30, 64, 64))
            return false;
        output = std::make_unique<CreateGpuProgramOutput>();
        program = std::make_unique<GlslGpuProgramGLES>(*device, kProgramText, *output, "bench");
        if (!program->IsSupported())
            return false;
        // The one uniform gets two handles: the engine's property id for the sheet, and the GL
        // location in the linked program for glUniform4fv.
        tintId = FastPropertyNameFromString("_Tint");
        tintLocation = device->Api().GL().glGetUniformLocation(program->CurrentVariant()->program, "_Tint");
        // A tiny clockwise triangle in the corner: the rasteriser's work stays small.
        const Vertex v[3] = {{-1, -1, 1, 1, 1, 1}, {-1, -0.9f, 1, 1, 1, 1}, {-0.9f, -1, 1, 1, 1, 1}};
        const uint16_t idx[3] = {0, 1, 2};
        GfxBufferDesc desc;
        desc.target = kGfxBufferTargetVertex;
        desc.size = sizeof(v);
        vertices = device->CreateBuffer(desc);
        device->InitializeBuffer(vertices, v, 0);
        // The descriptor is reused, so each field that differs for indices is set again: target,
        // size (3 × 2 = 6 bytes) and stride.
        desc.target = kGfxBufferTargetIndex;
        desc.size = sizeof(idx);
        desc.stride = 2;
        indices = device->CreateBuffer(desc);
        device->InitializeBuffer(indices, idx, 0);
        VertexChannelsInfo layout;
        // The second byte is the offset in Vertex and the last the component count: two floats at
        // 0 here, four floats at 8 for the colour.
        const uint8_t position[4] = {0, 0, 0, 2};
        const uint8_t color[4] = {0, 8, 0, 4};
        std::memcpy(layout.channels[0], position, 4);
        std::memcpy(layout.channels[3], color, 4);
        declaration = device->GetVertexDeclaration(layout);
        // Called once for the whole run; the frame functions below do not begin device frames
        // themselves.
        device->BeginFrame();
        // The bind keeps a pointer into output, so output has to live as long as the bind is used.
        bind.parameters = &output->parameters;
        const GpuProgram* programs[1] = {program.get()};
        // EngineDraws sets no program and relies on this one staying bound.
        device->SetShadersThreadable(programs, &bind, 1);
        return true;
    }
};

Fixture* GetFixture()
{
    return LazyBenchmarkFixture<Fixture>();
}

// Draws with whatever program the device has bound, so Start, or the end of DirectDraws, must have
// set it.
void EngineDraws(Fixture& f)
{
    GfxDeviceGLES& device = *f.device;
    VertexStreamSource stream{f.vertices, sizeof(Vertex)};
    DrawBuffersRange range;
    range.indexCount = 3;
    range.vertexCount = 3;
    for (int i = 0; i < kDraws; ++i)
    {
        // Red changes at each draw, so a uniform cache cannot drop the upload: draw 255 has 1.0
        // and draw 256 is back at 0. The last draw of a frame (999, giving 231/255) also differs
        // from the first of the next.
        f.sheet.SetVector(f.tintId, float(i & 255) / 255.0f, 0.5f, 0.25f, 1.0f);
        device.ApplyShaderPropertiesCopied(f.sheet);
        device.DrawBuffers(f.indices, &stream, 1, &range, 1, f.declaration);
    }
}

// Sends the state by hand, then hands the context back to the device in the form EngineDraws
// expects.
void DirectDraws(Fixture& f)
{
    const GLEntryPoints& gl = f.device->Api().GL();
    const BufferGLES* vb = static_cast<const BufferGLES*>(f.vertices);
    const BufferGLES* ib = static_cast<const BufferGLES*>(f.indices);
    gl.glUseProgram(f.program->CurrentVariant()->program);
    for (int i = 0; i < kDraws; ++i)
    {
        const GLfloat tint[4] = {float(i & 255) / 255.0f, 0.5f, 0.25f, 1.0f};
        gl.glUniform4fv(f.tintLocation, 1, tint);
        // Must come before the pointers: glVertexAttribPointer records the buffer bound to
        // GL_ARRAY_BUFFER at the time of the call, and its last argument is then an offset into
        // that buffer.
        gl.glBindBuffer(GL_ARRAY_BUFFER, vb->dataBuffer->GetName());
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        gl.glEnableVertexAttribArray(1);
        // Offset 8 skips the two position floats.
        gl.glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(8));
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->dataBuffer->GetName());
        gl.glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
    }
    // The device's shadow no longer matches what was bound by hand.
    f.device->InvalidateState();
    // Binds the program through the device again after the reset. This runs once per frame, within
    // both the count and the timing, spread over 1,000 draws.
    const GpuProgram* programs[1] = {f.program.get()};
    f.device->SetShadersThreadable(programs, &f.bind, 1);
}

// Holds the 16 buffers together before releasing them, so the pool has to supply 16 at once and
// cannot serve the frame by handing out one buffer again and again.
void EngineBuffers(Fixture& f)
{
    DataBufferPoolGLES& pool = *f.device->BufferPool();
    DataBufferGLES* held[kBuffersPerFrame];
    // Iterates by reference, since the loop fills the array that the second loop releases from.
    for (DataBufferGLES*& buffer : held)
    {
        buffer = pool.Acquire(kBufferBytes, 2, false);
        buffer->Upload(0, kBufferBytes, f.data.data());
        buffer->MarkUsed();
    }
    for (DataBufferGLES* buffer : held)
        buffer->Release();
    // Comes after the releases and closes the pool's frame by hand, as no device frame ends here.
    pool.AdvanceFrame();
}

void GenBuffers(Fixture& f)
{
    const GLEntryPoints& gl = f.device->Api().GL();
    GLuint names[kBuffersPerFrame];
    for (GLuint& name : names)
    {
        gl.glGenBuffers(1, &name);
        // This target belongs to neither vertex nor index input, so those bindings stay as they
        // were.
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, name);
        gl.glBufferData(GL_COPY_WRITE_BUFFER, kBufferBytes, f.data.data(), GL_STREAM_DRAW);
    }
    gl.glDeleteBuffers(kBuffersPerFrame, names);
    // The binds and deletes went past the device, so its record of bound buffers is reset.
    f.device->InvalidateState();
}

using FrameFn = void (*)(Fixture&);

// Runs two warm-up frames, one counted frame, then the timed ones. The frame function must leave
// the device ready for another call of itself.
void RunCase(benchmark::State& state, FrameFn frame, int itemsPerFrame, const char* perItemCounter)
{
    Fixture* f = GetFixture();
    if (f == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    const GLEntryPoints& gl = f->device->Api().GL();
    frame(*f);
    frame(*f);
    // Waits for the warm-up work, so that it does not spill into what follows.
    gl.glFinish();
    size_t calls = 0;
    {
        // The inner block ends the recorder's life before the timed loop, so recording costs
        // nothing there. In PassThrough mode the calls still reach GL.
        GLCallRecorder recorder(f->device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        frame(*f);
        calls = recorder.Count();
    }
    gl.glFinish();
    for (auto _ : state)
    {
        frame(*f);
        // Inside the timing, so each iteration pays for its own rendering and no queue builds up.
        gl.glFinish();
    }
    // The direct loop makes 8 GL calls per draw plus one glUseProgram per frame, so it gives 8.001
    // before what the final restore sends. GenBuffers likewise starts from 3 + 1/16 = 3.0625.
    state.counters[perItemCounter] = double(calls) / double(itemsPerFrame);
    state.SetItemsProcessed(state.iterations() * itemsPerFrame);
}

void BM_DrawSubmit_Engine(benchmark::State& state)
{
    RunCase(state, &EngineDraws, kDraws, "gl_calls_per_draw");
}
void BM_DrawSubmit_DirectGL(benchmark::State& state)
{
    RunCase(state, &DirectDraws, kDraws, "gl_calls_per_draw");
}
void BM_BufferAcquire_Engine(benchmark::State& state)
{
    RunCase(state, &EngineBuffers, kBuffersPerFrame, "gl_calls_per_buffer");
}
void BM_BufferAcquire_GenBuffers(benchmark::State& state)
{
    RunCase(state, &GenBuffers, kBuffersPerFrame, "gl_calls_per_buffer");
}
}  // namespace

BENCHMARK(BM_DrawSubmit_Engine)->Name("BM_DrawSubmit/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawSubmit_DirectGL)->Name("BM_DrawSubmit/DirectGL")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BufferAcquire_Engine)->Name("BM_BufferAcquire/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BufferAcquire_GenBuffers)->Name("BM_BufferAcquire/GenBuffers")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
