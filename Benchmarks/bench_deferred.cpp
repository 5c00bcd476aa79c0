// The deferred shading frame on llvmpipe (surfaceless EGL, OpenGL ES 3.0).
//
// The scene is bench_forward's cube scene (bench_forward_scene.cpp): 1,000 cubes in a 40 x 25 grid
// in front of a camera over a 256 x 256 target, two materials of the lit sample shader alternating,
// here without lights, through a camera whose rendering path is deferred shading. The graphics
// settings name the built-in deferred shading shader.
// GBuffer1000/Engine: the camera frame through the render manager: the cull, the G-buffer of four
// targets over the camera's own target (its depth and stencil), the cubes' "DEFERRED" passes with
// their stencil marks, "Deferred Depth" copied out of the depth, the final copy into the camera's
// target and that target's copy to the screen; finished with glFinish.
// GBuffer1000/RawGLES: the same G-buffer draws with plain GL calls on the context: four colour
// textures and a depth-stencil buffer, the deferred program of the sample shader (its text), the
// cube's buffers bound once, the stencil mark set once, per cube its matrices and one
// glDrawElements; finished with glFinish. Before the cases the engine frame must have drawn through
// the deferred loop (the G-buffer's textures published) with a draw a cube at least.
// The counter draws_per_frame is each case's draw count; items are frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Benchmarks/BenchDescribedShader.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GlslProgramText.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

// The scene (bench_forward_scene.cpp).
struct BenchLitLight
{
    int type;
    Vector3f position;
    Quaternionf rotation;
    ColorRGBAf color;
    float range;
};
Camera* BenchMakeLitCubeScene(Material& a, Material& b, int count, Vector3f (*position)(int),
                              const BenchLitLight* lights, int lightCount, int side);
extern const Vector3f kBenchLitCubeCorners[24];
extern const Vector3f kBenchLitCubeNormals[24];
extern const uint16_t kBenchLitCubeIndices[36];

namespace
{
constexpr int kCubes = 1000;
constexpr int kColumns = 40;
constexpr int kSide = 256;
constexpr int kWarmUpFrames = 4;
constexpr int kTargets = 4;
// The G-buffer mark of a deferred object that is not lightmapped.
constexpr GLint kStencilMark = 0xC0;

Vector3f CubePosition(int i)
{
    return Vector3f(-39.0f + 2.0f * float(i % kColumns), -24.0f + 2.0f * float(i / kColumns), 80.0f);
}

std::string ReadText(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

Matrix4x4f Translation(const Vector3f& at)
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    m.Get(0, 3) = at.x;
    m.Get(1, 3) = at.y;
    m.Get(2, 3) = at.z;
    return m;
}

struct DeferredFixture
{
    std::unique_ptr<GfxDeviceGLES> device;
    Material* materials[2] = {};
    Camera* camera = nullptr;
    uint64_t engineDraws = 0;
    // The plain GL side.
    GLuint program = 0, framebuffer = 0, depthStencil = 0, vertices = 0, indices = 0;
    GLuint colors[kTargets] = {};
    GLint objectToWorld = -1, worldToObject = -1, viewProjection = -1, color = -1, specColor = -1,
          shininess = -1;
    Matrix4x4f viewProjectionMatrix;

    bool Start()
    {
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        InitializeRuntimeStatics();
        if (!InitializeEngineClassList())
            return Fail("the engine classes could not be registered");
        BuildBuiltinParamNameMaps();
        device.reset(new GfxDeviceGLES());
        if (!device->Init(kGLContextLevelES30, kSide, kSide))
            return Fail("no OpenGL ES 3.0 context");
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        // The render paths follow from the finished capabilities, as at the player's start.
        FinishGraphicsCaps();
        SetShaderTimeSource([] { return ShaderTimeInputs{1.0, 1.0f / 60.0f, 1.0f / 60.0f, 1.0}; });
        InitializeBuiltinTextures();
        // The G-buffer's targets come from the temporary-texture pool.
        if (!InitRenderBufferManager())
            return Fail("no temporary-texture pool");
        device->BeginFrame();
        if (!MakeSettings() || !MakeMaterials())
            return false;
        camera =
            BenchMakeLitCubeScene(*materials[0], *materials[1], kCubes, &CubePosition, nullptr, 0, kSide);
        if (camera == nullptr)
            return Fail("the cube scene could not be made");
        camera->SetRenderingPath(3);
        Matrix4x4fMultiply(camera->GetProjectionMatrix(), camera->GetWorldToCameraMatrix(),
                           viewProjectionMatrix);
        return CheckEngineFrame() && MakeRaw();
    }

    static bool Fail(const char* what)
    {
        std::fprintf(stderr, "bench_deferred: %s\n", what);
        return false;
    }

    // The graphics settings with the built-in deferred shading shader, in their manager slot.
    bool MakeSettings()
    {
        DescribedShaderAsset asset;
        std::string error;
        Shader* deferred =
            BuildInternalDeferredShadingShader(asset, error) ? BenchLoadShaderAsset(asset) : nullptr;
        if (deferred == nullptr || !deferred->IsSupported())
            return Fail("the deferred shading shader does not build");
        auto* settings = static_cast<GraphicsSettings*>(ProduceObjectFromType(
            nullptr, GraphicsSettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        if (settings == nullptr)
            return Fail("no graphics settings");
        settings->Reset();
        settings->GetBuiltinShaderSetting(BuiltinShaderType::kDeferred)
            .m_Shader.SetInstanceID(deferred->GetInstanceID());
        SetManagerInContext(kManagerGraphicsSettings, settings);
        return true;
    }

    bool MakeMaterials()
    {
        Shader* shader = BenchLoadDescribedShader(std::string(SAMPLE_SHADERS) + "/sample-lit.json");
        if (shader == nullptr || !shader->IsSupported())
            return Fail("the lit shader does not build");
        const ColorRGBAf tints[2] = {ColorRGBAf(0.85f, 0.35f, 0.2f, 1.0f),
                                     ColorRGBAf(0.25f, 0.45f, 0.8f, 1.0f)};
        for (int m = 0; m < 2; ++m)
        {
            materials[m] = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
            if (materials[m] == nullptr)
                return Fail("no material");
            MaterialSetColor(*materials[m], FastPropertyNameFromString("_Color"), tints[m]);
        }
        return true;
    }

    uint64_t EngineFrame()
    {
        device->ResetFrameStats();
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras(0);
        const uint64_t draws = device->GetFrameStats().drawCalls;
        NextFrame();
        return draws;
    }

    // The deferred loop ran (it alone publishes the G-buffer's textures) and drew every cube.
    bool CheckEngineFrame()
    {
        for (int i = 0; i < kWarmUpFrames; ++i)
            EngineFrame();
        engineDraws = EngineFrame();
        std::fprintf(stderr, "bench_deferred: an engine frame makes %llu draws\n",
                     static_cast<unsigned long long>(engineDraws));
        const bool deferred =
            GetGlobalShaderProperties().HasProperty(FastPropertyNameFromString("_CameraGBufferTexture0"));
        return (deferred && engineDraws >= uint64_t(kCubes)) ||
               Fail("the camera does not draw the deferred frame");
    }

    bool MakeRaw()
    {
        const GLEntryPoints& gl = device->Api().GL();
        const std::string text = ReadText(std::string(SAMPLE_SHADERS) + "/sample-lit-deferred-es3.glsl");
        const GlslStageSources stages = SplitGlslStages(InsertGlslKeywordDefines(text, {}));
        const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
        const std::string* sources[2] = {&stages.stage[kGlslStageVertex], &stages.stage[kGlslStageFragment]};
        program = gl.glCreateProgram();
        for (int i = 0; i < 2; ++i)
        {
            const GLuint stage = gl.glCreateShader(kinds[i]);
            const char* source = sources[i]->c_str();
            gl.glShaderSource(stage, 1, &source, nullptr);
            gl.glCompileShader(stage);
            gl.glAttachShader(program, stage);
            gl.glDeleteShader(stage);
        }
        gl.glBindAttribLocation(program, 0, "in_POSITION0");
        gl.glBindAttribLocation(program, 1, "in_NORMAL0");
        gl.glLinkProgram(program);
        GLint linked = GL_FALSE;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE)
            return Fail("the raw deferred program does not link");
        objectToWorld = gl.glGetUniformLocation(program, "durez_ObjectToWorld");
        worldToObject = gl.glGetUniformLocation(program, "durez_WorldToObject");
        viewProjection = gl.glGetUniformLocation(program, "durez_MatrixVP");
        color = gl.glGetUniformLocation(program, "_Color");
        specColor = gl.glGetUniformLocation(program, "_SpecColor");
        shininess = gl.glGetUniformLocation(program, "_Shininess");

        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glGenTextures(kTargets, colors);
        for (int t = 0; t < kTargets; ++t)
        {
            gl.glBindTexture(GL_TEXTURE_2D, colors[t]);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + t), GL_TEXTURE_2D,
                                      colors[t], 0);
        }
        gl.glGenRenderbuffers(1, &depthStencil);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kSide, kSide);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                     depthStencil);
        const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

        float interleaved[24 * 6];
        for (int v = 0; v < 24; ++v)
        {
            std::memcpy(&interleaved[v * 6], &kBenchLitCubeCorners[v], 12);
            std::memcpy(&interleaved[v * 6 + 3], &kBenchLitCubeNormals[v], 12);
        }
        gl.glGenBuffers(1, &vertices);
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertices);
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(interleaved)), interleaved, GL_STATIC_DRAW);
        gl.glGenBuffers(1, &indices);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof(kBenchLitCubeIndices)),
                        kBenchLitCubeIndices, GL_STATIC_DRAW);
        device->InvalidateState();
        return complete || Fail("the raw G-buffer is not complete");
    }

    void RawFrame()
    {
        const GLEntryPoints& gl = device->Api().GL();
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        const GLenum buffers[kTargets] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                          GL_COLOR_ATTACHMENT3};
        gl.glDrawBuffers(kTargets, buffers);
        gl.glViewport(0, 0, kSide, kSide);
        gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.glClearDepthf(1.0f);
        gl.glClearStencil(0);
        gl.glDepthMask(GL_TRUE);
        gl.glStencilMask(0xFF);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LEQUAL);
        gl.glDisable(GL_BLEND);
        gl.glEnable(GL_CULL_FACE);
        gl.glCullFace(GL_BACK);
        gl.glFrontFace(GL_CW);
        // The G-buffer's stencil mark: always, replace on pass, write mask 0xCF.
        gl.glEnable(GL_STENCIL_TEST);
        gl.glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_ALWAYS, kStencilMark, 0xFF);
        gl.glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_REPLACE);
        gl.glStencilMask(0xCF);
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertices);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        gl.glEnableVertexAttribArray(1);
        gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        gl.glUseProgram(program);
        gl.glUniformMatrix4fv(viewProjection, 1, GL_FALSE, viewProjectionMatrix.m_Data);
        const float tints[2][4] = {{0.85f, 0.35f, 0.2f, 1.0f}, {0.25f, 0.45f, 0.8f, 1.0f}};
        const float spec[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        const float shine = 0.25f;
        gl.glUniform4fv(specColor, 1, spec);
        gl.glUniform1fv(shininess, 1, &shine);
        for (int m = 0; m < 2; ++m)
        {
            gl.glUniform4fv(color, 1, tints[m]);
            for (int i = m; i < kCubes; i += 2)
            {
                const Vector3f at = CubePosition(i);
                const Matrix4x4f world = Translation(at);
                const Matrix4x4f inverse = Translation(Vector3f(0, 0, 0) - at);
                gl.glUniformMatrix4fv(objectToWorld, 1, GL_FALSE, world.m_Data);
                gl.glUniformMatrix4fv(worldToObject, 1, GL_FALSE, inverse.m_Data);
                gl.glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
            }
        }
        gl.glDisable(GL_STENCIL_TEST);
        gl.glStencilMask(0xFF);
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

DeferredFixture* Frames(benchmark::State& state)
{
    return LazyBenchmarkFixture<DeferredFixture>(
        state, "the OpenGL ES device or the deferred scene could not be made");
}

void BM_GBuffer1000_Engine(benchmark::State& state)
{
    DeferredFixture* f = Frames(state);
    if (f == nullptr)
        return;
    const GLEntryPoints& gl = f->device->Api().GL();
    uint64_t draws = f->EngineFrame();
    gl.glFinish();
    for (auto _ : state)
    {
        draws = f->EngineFrame();
        gl.glFinish();
    }
    state.counters["draws_per_frame"] = double(draws);
    state.SetItemsProcessed(state.iterations());
}

void BM_GBuffer1000_RawGLES(benchmark::State& state)
{
    DeferredFixture* f = Frames(state);
    if (f == nullptr)
        return;
    const GLEntryPoints& gl = f->device->Api().GL();
    f->RawFrame();
    gl.glFinish();
    for (auto _ : state)
    {
        f->RawFrame();
        gl.glFinish();
    }
    state.counters["draws_per_frame"] = double(kCubes);
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(BM_GBuffer1000_Engine)->Name("BM_GBuffer1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GBuffer1000_RawGLES)->Name("BM_GBuffer1000/RawGLES")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
