// Sprites2000: 2,000 sprites of four sprite meshes and one program drawn on the OpenGL ES driver
// (surfaceless EGL, the software rasteriser) each frame, finished with glFinish; every case ends the
// device's frame after its draw.
// Engine: the sprites as render nodes (custom data, world matrices) drawn through the sprite
// batching callback: the run is baked into world space with each node's colour into one chunk of
// the device's dynamic vertex buffer and drawn at once.
// RawGLES: the same quads, baked once on the CPU, uploaded into one buffer each frame (sprites are
// dynamic geometry) and drawn with plain GLES calls on the same context (program, buffer binds,
// attribute pointers, one glDrawElements). RawGLESStatic: the same without the upload, a floor no
// moving sprite reaches. Goal: Engine within 1.5x of RawGLES. The counter bytes_per_node is a sprite
// node's size with its custom data. Culling and node building are outside every case.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/SpriteRenderNodes.h"
#include "Runtime/Shaders/FastPropertyName.h"

SharedMeshData* BenchSpriteQuad(float width, float height);
void BenchReleaseSpriteQuad(SharedMeshData* mesh);

namespace
{
constexpr int kSprites = 2000;
constexpr int kSide = 256;

const char kProgramText[] = "#ifdef VERTEX\n"
                            "attribute vec4 _glesVertex;\n"
                            "attribute vec4 _glesColor;\n"
                            "varying lowp vec4 vColor;\n"
                            "void main() { gl_Position = _glesVertex; vColor = _glesColor; }\n"
                            "#endif\n"
                            "#ifdef FRAGMENT\n"
                            "varying lowp vec4 vColor;\n"
                            "void main() { gl_FragColor = vColor; }\n"
                            "#endif\n";

struct Fixture
{
    std::unique_ptr<GfxDeviceGLES> device;
    std::unique_ptr<CreateGpuProgramOutput> output;
    std::unique_ptr<GlslGpuProgramGLES> program;
    GfxDeviceGLES::GlslShaderBindGLES bind;
    SharedMeshData* meshes[4] = {};
    std::vector<RenderNode> nodes;
    std::vector<SpriteRenderNodeData> data;
    std::vector<RenderNodeRunItem> run;
    GLuint rawVertices = 0;
    GLuint rawIndices = 0;
    std::vector<float> baked;

    bool Start()
    {
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        CreatePropertyNameRegistry();
        BuildBuiltinParamNameMaps();
        device.reset(new GfxDeviceGLES());
        if (!device->Init(kGLContextLevelES30, kSide, kSide))
            return false;
        output = std::make_unique<CreateGpuProgramOutput>();
        program = std::make_unique<GlslGpuProgramGLES>(*device, kProgramText, *output, "bench");
        if (!program->IsSupported())
            return false;
        // Four sprites of a few pixels each, placed on a grid over the target.
        const float sizes[4][2] = {{0.02f, 0.02f}, {0.03f, 0.015f}, {0.015f, 0.03f}, {0.025f, 0.025f}};
        for (int i = 0; i < 4; ++i)
            meshes[i] = BenchSpriteQuad(sizes[i][0], sizes[i][1]);
        nodes.resize(kSprites);
        data.resize(kSprites);
        std::vector<uint16_t> indices;
        for (int i = 0; i < kSprites; ++i)
        {
            SpriteRenderNodeData& d = data[size_t(i)];
            d.mesh = meshes[i % 4];
            d.color[0] = float(i % 7) / 6.0f;
            d.color[1] = float(i % 5) / 4.0f;
            d.color[2] = 1.0f;
            d.color[3] = 1.0f;
            RenderNode& node = nodes[size_t(i)];
            Matrix4x4fSetIdentity(node.worldMatrix);
            const float x = -0.95f + float(i % 50) * 0.038f, y = -0.95f + float(i / 50) * 0.047f;
            node.worldMatrix.Get(0, 3) = x;
            node.worldMatrix.Get(1, 3) = y;
            node.customData = &d;
            node.draw = &SpriteRenderNodeDraw;
            node.drawBatched = &SpriteRenderNodeDrawBatched;
            run.push_back(RenderNodeRunItem{i, 0});
            // The raw case's copy: the same corners, colour and coordinates.
            const float w = sizes[i % 4][0], h = sizes[i % 4][1];
            const float corners[4][4] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {w, h, 1, 1}, {0, h, 0, 1}};
            const uint32_t color = SpriteVertexColor(d.color, false);
            float colorBits;
            std::memcpy(&colorBits, &color, 4);
            const uint16_t base = uint16_t(baked.size() / 6);
            for (const auto& c : corners)
                baked.insert(baked.end(), {x + c[0], y + c[1], 0.0f, colorBits, c[2], c[3]});
            for (uint16_t k : {0, 1, 2, 0, 2, 3})
                indices.push_back(uint16_t(base + k));
        }
        const GLEntryPoints& gl = device->Api().GL();
        gl.glGenBuffers(1, &rawVertices);
        gl.glBindBuffer(GL_ARRAY_BUFFER, rawVertices);
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(baked.size() * sizeof(float)), baked.data(),
                        GL_STATIC_DRAW);
        gl.glGenBuffers(1, &rawIndices);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, rawIndices);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(),
                        GL_STATIC_DRAW);
        device->InvalidateState();
        device->BeginFrame();
        BindProgram();
        return true;
    }
    void BindProgram()
    {
        bind.parameters = &output->parameters;
        const GpuProgram* programs[1] = {program.get()};
        device->SetShadersThreadable(programs, &bind, 1);
    }
};

Fixture* GetFixture()
{
    return LazyBenchmarkFixture<Fixture>();
}

// Both cases end the frame as the player loop does: the end of the frame's drawing (which recycles
// the dynamic buffer's chunks; without it every frame's chunk would take a new buffer), then the
// device's frame, and begin the next.
void NextFrame(Fixture& f)
{
    EndFrameDrawingOfDevice(*f.device);
    f.device->EndFrame();
    f.device->BeginFrame();
}

void EngineFrame(Fixture& f)
{
    RenderNodeRunOptions options;
    SpriteRenderNodeDrawBatched(*f.device, f.nodes.data(), f.run.data(), f.run.size(), 0xFFFFFFFFu, options);
    NextFrame(f);
}

void RawDraw(Fixture& f, bool upload)
{
    const GLEntryPoints& gl = f.device->Api().GL();
    gl.glUseProgram(f.program->CurrentVariant()->program);
    gl.glBindBuffer(GL_ARRAY_BUFFER, f.rawVertices);
    if (upload)
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(f.baked.size() * sizeof(float)), f.baked.data(),
                        GL_STREAM_DRAW);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    gl.glEnableVertexAttribArray(1);
    gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<const void*>(12));
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.rawIndices);
    gl.glDrawElements(GL_TRIANGLES, kSprites * 6, GL_UNSIGNED_SHORT, nullptr);
    // The device's shadow no longer matches what was bound by hand.
    f.device->InvalidateState();
    f.BindProgram();
    NextFrame(f);
}

void RawStreamedFrame(Fixture& f)
{
    RawDraw(f, true);
}

void RawStaticFrame(Fixture& f)
{
    RawDraw(f, false);
}

void RunCase(benchmark::State& state, void (*frame)(Fixture&))
{
    Fixture* f = GetFixture();
    if (f == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    const GLEntryPoints& gl = f->device->Api().GL();
    frame(*f);
    gl.glFinish();
    for (auto _ : state)
    {
        frame(*f);
        gl.glFinish();
    }
    state.counters["bytes_per_node"] = double(sizeof(RenderNode) + sizeof(SpriteRenderNodeData));
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_Sprites2000_Engine(benchmark::State& state)
{
    GetSpriteBatchStats() = SpriteBatchStats();
    RunCase(state, &EngineFrame);
    state.counters["batches_per_frame"] =
        state.iterations() > 0 ? double(GetSpriteBatchStats().batches) / double(state.iterations() + 1) : 0.0;
}
void BM_Sprites2000_RawGLES(benchmark::State& state)
{
    RunCase(state, &RawStreamedFrame);
}
void BM_Sprites2000_RawGLESStatic(benchmark::State& state)
{
    RunCase(state, &RawStaticFrame);
}
} // namespace

BENCHMARK(BM_Sprites2000_Engine)->Name("BM_Sprites2000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sprites2000_RawGLES)->Name("BM_Sprites2000/RawGLES")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sprites2000_RawGLESStatic)->Name("BM_Sprites2000/RawGLESStatic")->Unit(benchmark::kMicrosecond);
