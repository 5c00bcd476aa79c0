// DrawMeshes1000: 1,000 cubes, each a game object with a MeshFilter and a MeshRenderer sharing one
// cube mesh and one material, in front of one camera, drawn each frame on the OpenGL ES driver
// (surfaceless EGL, the software rasteriser) and finished with glFinish; every case ends the
// device's frame after its draws.
// Engine: the render manager's walk: the camera culls the scene's renderers, builds their render
// nodes and draws them through the forward loop (pass set-up, per-object matrices, the mesh's
// buffers, one draw per cube).
// RawGLES: the same 1,000 draws with plain GLES calls on the same context: the program, the cube's
// vertex and index buffers and attribute pointer bound once, then per cube its world matrix set
// and one glDrawElements. No culling and no sorting: a floor that a scene renderer does not reach.
// Before the cases run, an engine frame must make 1,000 draws and both cases must draw the same
// pixels (a few may differ at the cubes' edges). Goal: Engine within 1.5x of RawGLES. The counter
// draws_per_frame is the device's draw count of an engine frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchDescribedShader.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

// The cube scene (bench_mesh_draw_scene.cpp): count cubes of the shared cube mesh with material at
// position(i), and one camera at the origin looking down +z over a screen of side x side pixels;
// null when a piece cannot be made.
Camera* BenchMakeCubeScene(Material& material, int count, Vector3f (*position)(int), int side);
extern const Vector3f kBenchCubeCorners[8];
extern const uint16_t kBenchCubeIndices[36];

namespace
{
constexpr int kCubes = 1000;
constexpr int kColumns = 40;
constexpr int kSide = 256;

// A cube's world position: a grid of 40 x 25 in front of the camera (which looks down +z).
Vector3f CubePosition(int i)
{
    return Vector3f(-39.0f + 2.0f * float(i % kColumns), -24.0f + 2.0f * float(i / kColumns), 80.0f);
}

struct Raw
{
    GLuint program = 0, vertices = 0, indices = 0;
    GLint world = -1, viewProjection = -1, color = -1;
    Matrix4x4f viewProjectionMatrix;
};

struct Fixture
{
    std::unique_ptr<GfxDeviceGLES> device;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Camera* camera = nullptr;
    Raw raw;
    uint64_t engineDraws = 0;
    GLint target = 0; // the framebuffer the camera draws into

    bool Start()
    {
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        // The main thread attached to the memory manager, as the player attaches it.
        MemoryManagerAttachThread(0x100000);
        InitializeRuntimeStatics();
        if (!InitializeEngineClassList())
            return Fail("the engine classes could not be registered");
        BuildBuiltinParamNameMaps();
        device.reset(new GfxDeviceGLES());
        if (!device->Init(kGLContextLevelES30, kSide, kSide))
            return Fail("no OpenGL ES 3.0 context");
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        SetShaderTimeSource([] { return ShaderTimeInputs{1.0, 1.0f / 60.0f, 1.0f / 60.0f, 1.0}; });
        device->BeginFrame();
        return MakeShader() && MakeMaterial() && MakeScene() && MakeRaw() && CheckEngineDraws() &&
               SamePixels();
    }

    static bool Fail(const char* what)
    {
        std::fprintf(stderr, "bench_mesh_draw: %s\n", what);
        return false;
    }

    bool MakeShader()
    {
        shader = BenchLoadDescribedShader(std::string(SAMPLE_SHADERS) + "/sample-flat.json");
        if (shader == nullptr)
            return Fail("the flat shader does not build");
        return shader->IsSupported() || Fail("the flat shader is not supported");
    }

    bool MakeMaterial()
    {
        material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        if (material == nullptr)
            return Fail("no material");
        MaterialSetColor(*material, FastPropertyNameFromString("_Color"), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
        return true;
    }

    bool MakeScene()
    {
        camera = BenchMakeCubeScene(*material, kCubes, &CubePosition, kSide);
        return camera != nullptr || Fail("the cube scene could not be made");
    }

    bool MakeRaw()
    {
        const GLEntryPoints& gl = device->Api().GL();
        const char* sources[2] = {
            "#version 300 es\n"
            "in highp vec4 in_POSITION0;\n"
            "uniform highp mat4 durez_ObjectToWorld;\n"
            "uniform highp mat4 durez_MatrixVP;\n"
            "void main() { gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0); }\n",
            "#version 300 es\n"
            "uniform lowp vec4 _Color;\n"
            "layout(location = 0) out mediump vec4 SV_Target0;\n"
            "void main() { SV_Target0 = _Color; }\n"};
        const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
        raw.program = gl.glCreateProgram();
        for (int i = 0; i < 2; ++i)
        {
            const GLuint stage = gl.glCreateShader(kinds[i]);
            gl.glShaderSource(stage, 1, &sources[i], nullptr);
            gl.glCompileShader(stage);
            gl.glAttachShader(raw.program, stage);
            gl.glDeleteShader(stage);
        }
        gl.glBindAttribLocation(raw.program, 0, "in_POSITION0");
        gl.glLinkProgram(raw.program);
        GLint linked = GL_FALSE;
        gl.glGetProgramiv(raw.program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE)
            return Fail("the raw program does not link");
        raw.world = gl.glGetUniformLocation(raw.program, "durez_ObjectToWorld");
        raw.viewProjection = gl.glGetUniformLocation(raw.program, "durez_MatrixVP");
        raw.color = gl.glGetUniformLocation(raw.program, "_Color");
        gl.glGenBuffers(1, &raw.vertices);
        gl.glBindBuffer(GL_ARRAY_BUFFER, raw.vertices);
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(kBenchCubeCorners)), kBenchCubeCorners,
                        GL_STATIC_DRAW);
        gl.glGenBuffers(1, &raw.indices);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw.indices);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof(kBenchCubeIndices)), kBenchCubeIndices,
                        GL_STATIC_DRAW);
        Matrix4x4fMultiply(camera->GetProjectionMatrix(), camera->GetWorldToCameraMatrix(),
                           raw.viewProjectionMatrix);
        device->InvalidateState();
        return true;
    }

    // One engine frame, with the device's draw count of it; the drawn pixels into pixels when given.
    uint64_t EngineFrame(std::vector<uint8_t>* pixels = nullptr)
    {
        device->ResetFrameStats();
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras(0);
        const uint64_t draws = device->GetFrameStats().drawCalls;
        if (pixels != nullptr)
        {
            device->Api().GL().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
            ReadPixels(*pixels);
        }
        NextFrame();
        return draws;
    }

    void ReadPixels(std::vector<uint8_t>& pixels)
    {
        pixels.assign(size_t(kSide) * kSide * 4, 0);
        device->Api().GL().glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    static size_t LitPixels(const std::vector<uint8_t>& pixels)
    {
        size_t lit = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            lit += pixels[i] > 128 ? 1 : 0;
        return lit;
    }

    // Both cases draw the same cubes: the frames agree in every pixel but a few at the cubes' edges.
    bool SamePixels()
    {
        std::vector<uint8_t> engine, plain;
        EngineFrame(&engine);
        RawFrame(&plain);
        size_t differing = 0;
        for (size_t i = 0; i < engine.size(); i += 4)
            differing += std::memcmp(&engine[i], &plain[i], 3) != 0 ? 1 : 0;
        const size_t lit = LitPixels(engine);
        if (lit == 0 || LitPixels(plain) == 0 || differing > lit / 20)
        {
            std::fprintf(stderr, "bench_mesh_draw: the frames differ (%zu and %zu lit pixels, %zu differ)\n",
                         lit, LitPixels(plain), differing);
            return false;
        }
        return true;
    }

    bool CheckEngineDraws()
    {
        engineDraws = EngineFrame();
        if (engineDraws != kCubes)
        {
            std::fprintf(stderr, "bench_mesh_draw: an engine frame made %llu draws, not %d\n",
                         static_cast<unsigned long long>(engineDraws), kCubes);
            return false;
        }
        return true;
    }

    void RawFrame(std::vector<uint8_t>* pixels = nullptr)
    {
        const GLEntryPoints& gl = device->Api().GL();
        gl.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
        gl.glViewport(0, 0, kSide, kSide);
        gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.glClearDepthf(1.0f);
        gl.glDepthMask(GL_TRUE);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glDisable(GL_CULL_FACE);
        gl.glUseProgram(raw.program);
        gl.glUniformMatrix4fv(raw.viewProjection, 1, GL_FALSE, raw.viewProjectionMatrix.m_Data);
        const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
        gl.glUniform4fv(raw.color, 1, color);
        gl.glBindBuffer(GL_ARRAY_BUFFER, raw.vertices);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw.indices);
        for (int i = 0; i < kCubes; ++i)
        {
            Matrix4x4f world;
            Matrix4x4fSetIdentity(world);
            const Vector3f at = CubePosition(i);
            world.Get(0, 3) = at.x;
            world.Get(1, 3) = at.y;
            world.Get(2, 3) = at.z;
            gl.glUniformMatrix4fv(raw.world, 1, GL_FALSE, world.m_Data);
            gl.glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        if (pixels != nullptr)
            ReadPixels(*pixels);
        // The device's shadow no longer matches what was bound by hand.
        device->InvalidateState();
        NextFrame();
    }

    void NextFrame()
    {
        device->EndFrame();
        device->BeginFrame();
    }
};

Fixture* g_Fixture = nullptr;

void BM_DrawMeshes1000_Engine(benchmark::State& state)
{
    if (g_Fixture == nullptr)
    {
        state.SkipWithError("the OpenGL ES device or the cube scene could not be made");
        return;
    }
    Fixture& f = *g_Fixture;
    const GLEntryPoints& gl = f.device->Api().GL();
    f.EngineFrame();
    gl.glFinish();
    uint64_t draws = 0;
    for (auto _ : state)
    {
        draws = f.EngineFrame();
        gl.glFinish();
    }
    state.counters["draws_per_frame"] = double(draws);
    state.SetItemsProcessed(state.iterations() * kCubes);
}

void BM_DrawMeshes1000_RawGLES(benchmark::State& state)
{
    if (g_Fixture == nullptr)
    {
        state.SkipWithError("the OpenGL ES device or the cube scene could not be made");
        return;
    }
    Fixture& f = *g_Fixture;
    const GLEntryPoints& gl = f.device->Api().GL();
    f.RawFrame();
    gl.glFinish();
    for (auto _ : state)
    {
        f.RawFrame();
        gl.glFinish();
    }
    state.counters["draws_per_frame"] = double(kCubes);
    state.SetItemsProcessed(state.iterations() * kCubes);
}
} // namespace

BENCHMARK(BM_DrawMeshes1000_Engine)->Name("BM_DrawMeshes1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawMeshes1000_RawGLES)->Name("BM_DrawMeshes1000/RawGLES")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Without the device or the scene every case is skipped with the reason (the start printed why).
    // The fixture is left to the process's exit, as the lazily made fixtures are.
    auto* fixture = new Fixture();
    if (fixture->Start())
        g_Fixture = fixture;
    return RunSelectedBenchmarks(argc, argv);
}
