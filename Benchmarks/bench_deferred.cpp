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
// Lights64/Engine: the same camera frame with 64 point lights over the grid, each wholly between the
// camera's planes and small on screen: its volume (the icosahedron the built-in resources hold, made
// here at its identifier) marked by the stencil pre-pass, then lit with the deferred shading
// material into the light buffer; finished with glFinish.
// Lights64/RawGLES: the same G-buffer, the depth copied by a framebuffer blit, then per light the
// same volume drawn twice with plain GL calls and the same states: the pre-pass (no colour, both
// faces, depth-fail inverting the 0x10 mark) and the light (the deferred light program's text,
// blended DstColor/Zero into the light buffer, stencil equal to the mark, which it clears).
// The counter draws_per_frame is each case's draw count; items are frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchDescribedShader.h"
#include "Benchmarks/BenchGlesFrame.h"
#include "Benchmarks/BenchLitCubeScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GlslProgramText.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
constexpr int kCubes = 1000;
constexpr int kColumns = 40;
constexpr int kSide = 256;
constexpr int kWarmUpFrames = 4;
constexpr int kTargets = 4;
// The G-buffer mark of a deferred object that is not lightmapped.
constexpr GLint kStencilMark = 0xC0;
constexpr int kLights = 64;
constexpr float kLightRange = 2.5f;
// The light volumes' pre-pass mark.
constexpr GLint kPrepassMark = 0x10;

// A light over the grid: 8 x 8 of them in front of the cubes.
Vector3f LightPosition(int i)
{
    return Vector3f(-35.0f + 10.0f * float(i % 8), -21.0f + 6.0f * float(i / 8), 78.0f);
}

// The icosahedron around the unit sphere (its faces 1 from the centre), wound outwards.
void IcosahedronAroundUnitSphere(std::vector<Vector3f>& vertices, std::vector<uint16_t>& indices)
{
    const float phi = 1.6180340f;
    const float corners[12][3] = {{-1, phi, 0}, {1, phi, 0}, {-1, -phi, 0}, {1, -phi, 0},
                                  {0, -1, phi}, {0, 1, phi}, {0, -1, -phi}, {0, 1, -phi},
                                  {phi, 0, -1}, {phi, 0, 1}, {-phi, 0, -1}, {-phi, 0, 1}};
    const uint16_t faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                   {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                   {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                   {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    // The inscribed sphere of the icosahedron of circumradius r is 0.7946545 r.
    const float length = std::sqrt(1.0f + phi * phi);
    const float scale = 1.0f / (0.7946545f * length);
    vertices.clear();
    for (const auto& c : corners)
        vertices.push_back(Vector3f(c[0] * scale, c[1] * scale, c[2] * scale));
    indices.clear();
    for (const auto& f : faces)
    {
        const Vector3f& a = vertices[f[0]];
        const Vector3f& b = vertices[f[1]];
        const Vector3f& c = vertices[f[2]];
        const bool outwards = Dot(Cross(b - a, c - a), a + b + c) > 0.0f;
        indices.push_back(f[0]);
        indices.push_back(outwards ? f[1] : f[2]);
        indices.push_back(outwards ? f[2] : f[1]);
    }
}

Vector3f CubePosition(int i)
{
    return Vector3f(-39.0f + 2.0f * float(i % kColumns), -24.0f + 2.0f * float(i / kColumns), 80.0f);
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
    // The lights, enabled for the light case alone.
    Light* lights[kLights] = {};
    std::vector<Vector3f> volumeVertices;
    std::vector<uint16_t> volumeIndices;
    // The plain GL light side.
    GLuint stencilProgram = 0, lightProgram = 0, depthCopy = 0, depthFramebuffer = 0, lightFramebuffer = 0,
           volumeVertexBuffer = 0, volumeIndexBuffer = 0, falloff = 0, white = 0;
    GLint stencilObjectToWorld = -1, stencilViewProjection = -1;
    GLint lightUniforms[16] = {};

    bool Start()
    {
        device = BenchStartGlesDevice("bench_deferred", kSide);
        if (device == nullptr)
            return false;
        // The render paths follow from the finished capabilities, as at the player's start.
        FinishGraphicsCaps();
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
        if (!MakeLights() || !MakeVolumeMeshes() || !MakeMappedShaders())
            return false;
        Matrix4x4fMultiply(camera->GetProjectionMatrix(), camera->GetWorldToCameraMatrix(),
                           viewProjectionMatrix);
        SetLightsEnabled(false);
        return CheckEngineFrame() && MakeRaw() && MakeRawLights() && CheckRawLights();
    }

    // The plain light draws reach the light buffer: each light multiplies the pixels it lights
    // below what the G-buffer left there.
    bool CheckRawLights()
    {
        const uint64_t unlit = LightBufferSum(false);
        const uint64_t lit = LightBufferSum(true);
        std::fprintf(stderr,
                     "bench_deferred: the plain light buffer sums %llu without lights, %llu with them\n",
                     static_cast<unsigned long long>(unlit), static_cast<unsigned long long>(lit));
        return lit < unlit || Fail("the plain light draws do not reach the light buffer");
    }

    uint64_t LightBufferSum(bool withLights)
    {
        RawGBuffer();
        if (withLights)
            RawLights();
        const GLEntryPoints& gl = device->Api().GL();
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, lightFramebuffer);
        gl.glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        device->InvalidateState();
        NextFrame();
        uint64_t sum = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
        return sum;
    }

    bool MakeLights()
    {
        for (int i = 0; i < kLights; ++i)
        {
            GameObject* object =
                CreateGameObjectWithComponentsFlags("Light", true, 0, "Transform", "Light", nullptr);
            Light* light =
                object != nullptr
                    ? static_cast<Light*>(GameObjectQueryComponent(*object, Light::GetClassRuntimeType()))
                    : nullptr;
            if (light == nullptr)
                return Fail("no light");
            static_cast<Transform*>(GameObjectGetTransform(*object))->SetPosition(LightPosition(i));
            light->SetType(LightType::kPoint);
            light->SetColor(ColorRGBAf(1.0f, 0.8f, 0.6f, 1.0f));
            light->SetIntensity(1.0f);
            light->SetRange(kLightRange);
            lights[i] = light;
        }
        return true;
    }

    void SetLightsEnabled(bool on)
    {
        for (Light* light : lights)
            light->SetEnabled(on);
    }

    // The point lights' volumes among the built-in resources: the identifiers the resource table
    // gives, holding an icosahedron made here.
    bool MakeVolumeMeshes()
    {
        InitPersistentManager();
        GetBuiltinResourceManager().RegisterBuiltinResources();
        IcosahedronAroundUnitSphere(volumeVertices, volumeIndices);
        for (const char* name : {"icosahedron.fbx", "icosphere.fbx"})
        {
            const int32_t id =
                GetBuiltinResourceManager().GetBuiltinResourceInstanceID(Mesh::GetClassRuntimeType(), name);
            Mesh* mesh =
                id != 0 ? static_cast<Mesh*>(ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), id,
                                                                   kMemBaseObject, kCreateObjectDefault))
                        : nullptr;
            if (mesh == nullptr)
                return Fail("no light volume mesh");
            MeshSetVertices(*mesh, volumeVertices.data(), uint32_t(volumeVertices.size()));
            if (!MeshSetTriangles(*mesh, volumeIndices.data(), uint32_t(volumeIndices.size()), 0,
                                  MeshTopology::kTriangles,
                                  kMeshSetTrianglesSource16 | kMeshSetTrianglesWholeMesh, 0))
                return Fail("the light volume mesh takes no triangles");
            mesh->AwakeFromLoad(kAwakeFromCode);
        }
        return true;
    }

    // The shaders found by name through the script mapper: the pre-pass's stencil write and the blit
    // copy of the camera's target to the screen.
    bool MakeMappedShaders()
    {
        auto* mapper = static_cast<ScriptMapper*>(ProduceObjectFromType(
            nullptr, ScriptMapper::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        if (mapper == nullptr)
            return Fail("no script mapper");
        SetManagerInContext(kManagerScriptMapper, mapper);
        const struct
        {
            bool (*build)(DescribedShaderAsset&, std::string&);
            const char* failure;
        } shaders[] = {{&BuildInternalStencilWriteShader, "the stencil-write shader does not build"},
                       {&BuildInternalBlitCopyShader, "the blit copy shader does not build"}};
        for (const auto& s : shaders)
        {
            DescribedShaderAsset asset;
            std::string error;
            Shader* shader = s.build(asset, error) ? BenchLoadShaderAsset(asset) : nullptr;
            if (shader == nullptr)
                return Fail(s.failure);
            NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader),
                                  core::string(shader->GetName()));
        }
        NameToObjectMapRebuild(mapper->GetShaders());
        return GetBlitMaterial(BlitMaterialKind::kCopy) != nullptr || Fail("no blit copy material");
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
        return BenchMakeLitCubeMaterials(*shader, materials) || Fail("no material");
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

    GLuint Compile(const std::string& text, const std::vector<std::string>& keywords)
    {
        return BenchCompileGlslProgram(device->Api().GL(), text, keywords);
    }

    bool MakeRaw()
    {
        const GLEntryPoints& gl = device->Api().GL();
        program = Compile(BenchReadText(std::string(SAMPLE_SHADERS) + "/sample-lit-deferred-es3.glsl"), {});
        if (program == 0)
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

        BenchMakeLitCubeBuffers(gl, vertices, indices);
        device->InvalidateState();
        return complete || Fail("the raw G-buffer is not complete");
    }

    enum LightUniform
    {
        kUObjectToWorld,
        kUMatrixVP,
        kUMatrixV,
        kUCameraToWorld,
        kULightAsQuad,
        kUZBufferParams,
        kUProjectionParams,
        kUCameraPos,
        kULightPos,
        kULightColor,
        kUDepth,
        kUGBuffer0,
        kUGBuffer1,
        kUGBuffer2,
        kUFalloff,
        kUCookie,
    };

    bool MakeRawLights()
    {
        const GLEntryPoints& gl = device->Api().GL();
        stencilProgram = Compile(DeferredShaderProgramText("stencil-write-es3.glsl"), {});
        lightProgram = Compile(DeferredShaderProgramText("deferred-light-es3.glsl"), {"POINT"});
        if (stencilProgram == 0 || lightProgram == 0)
            return Fail("the raw light programs do not link");
        stencilObjectToWorld = gl.glGetUniformLocation(stencilProgram, "durez_ObjectToWorld");
        stencilViewProjection = gl.glGetUniformLocation(stencilProgram, "durez_MatrixVP");
        const char* names[16] = {"durez_ObjectToWorld",
                                 "durez_MatrixVP",
                                 "durez_MatrixV",
                                 "durez_CameraToWorld",
                                 "_LightAsQuad",
                                 "_ZBufferParams",
                                 "_ProjectionParams",
                                 "_WorldSpaceCameraPos",
                                 "_LightPos",
                                 "_LightColor",
                                 "_CameraDepthTexture",
                                 "_CameraGBufferTexture0",
                                 "_CameraGBufferTexture1",
                                 "_CameraGBufferTexture2",
                                 "_LightTextureB0",
                                 "_LightTexture0"};
        for (int i = 0; i < 16; ++i)
            lightUniforms[i] = gl.glGetUniformLocation(lightProgram, names[i]);

        // The depth the lights read, copied out of the G-buffer's depth-stencil buffer.
        gl.glGenTextures(1, &depthCopy);
        gl.glBindTexture(GL_TEXTURE_2D, depthCopy);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, kSide, kSide, 0, GL_DEPTH_STENCIL,
                        GL_UNSIGNED_INT_24_8, nullptr);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glGenFramebuffers(1, &depthFramebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, depthFramebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthCopy, 0);
        bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The light buffer (target 3) over the G-buffer's depth and stencil.
        gl.glGenFramebuffers(1, &lightFramebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, lightFramebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colors[3], 0);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                     depthStencil);
        complete = complete && gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

        gl.glGenBuffers(1, &volumeVertexBuffer);
        gl.glBindBuffer(GL_ARRAY_BUFFER, volumeVertexBuffer);
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(volumeVertices.size() * sizeof(Vector3f)),
                        volumeVertices.data(), GL_STATIC_DRAW);
        gl.glGenBuffers(1, &volumeIndexBuffer);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, volumeIndexBuffer);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(volumeIndices.size() * sizeof(uint16_t)),
                        volumeIndices.data(), GL_STATIC_DRAW);
        uint8_t falloffTexels[1024];
        for (int x = 0; x < 1024; ++x)
            WriteAttenuationTexel(kTexFormatR8, x, 1024, &falloffTexels[x]);
        const uint8_t whiteTexel[4] = {255, 255, 255, 255};
        gl.glGenTextures(1, &falloff);
        gl.glBindTexture(GL_TEXTURE_2D, falloff);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1024, 1, 0, GL_RED, GL_UNSIGNED_BYTE, falloffTexels);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glGenTextures(1, &white);
        gl.glBindTexture(GL_TEXTURE_2D, white);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whiteTexel);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        device->InvalidateState();
        return complete || Fail("the raw light targets are not complete");
    }

    // The G-buffer by hand, then with `lights` the depth copy and every light's two draws.
    void RawFrame(bool withLights = false)
    {
        RawGBuffer();
        if (withLights)
            RawLights();
        // The device's shadow no longer matches what was bound by hand.
        device->InvalidateState();
        NextFrame();
    }

    void RawLights()
    {
        const GLEntryPoints& gl = device->Api().GL();
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, depthFramebuffer);
        gl.glBlitFramebuffer(0, 0, kSide, kSide, 0, 0, kSide, kSide,
                             GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, lightFramebuffer);
        const GLenum target = GL_COLOR_ATTACHMENT0;
        gl.glDrawBuffers(1, &target);
        gl.glViewport(0, 0, kSide, kSide);
        gl.glBindBuffer(GL_ARRAY_BUFFER, volumeVertexBuffer);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        gl.glDisableVertexAttribArray(1);
        gl.glDisableVertexAttribArray(2);
        gl.glVertexAttrib4f(2, 0.0f, 0.0f, 0.0f, 0.0f);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, volumeIndexBuffer);
        const GLsizei count = GLsizei(volumeIndices.size());
        // The light program's frame values and textures.
        gl.glUseProgram(lightProgram);
        const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
        // The shaders' camera space looks down +z: the camera's own matrix with z flipped.
        Matrix4x4f cameraToWorld = camera->GetCameraToWorldMatrix();
        for (int r = 0; r < 4; ++r)
            cameraToWorld.Get(r, 2) = -cameraToWorld.Get(r, 2);
        gl.glUniformMatrix4fv(lightUniforms[kUMatrixVP], 1, GL_FALSE, viewProjectionMatrix.m_Data);
        gl.glUniformMatrix4fv(lightUniforms[kUMatrixV], 1, GL_FALSE, view.m_Data);
        gl.glUniformMatrix4fv(lightUniforms[kUCameraToWorld], 1, GL_FALSE, cameraToWorld.m_Data);
        const float zero = 0.0f;
        gl.glUniform1fv(lightUniforms[kULightAsQuad], 1, &zero);
        const float nearPlane = camera->GetNear(), farPlane = camera->GetFar();
        const float zBuffer[4] = {1.0f - farPlane / nearPlane, farPlane / nearPlane, 0.0f, 0.0f};
        const float projection[4] = {1.0f, nearPlane, farPlane, 1.0f / farPlane};
        const float origin[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        gl.glUniform4fv(lightUniforms[kUZBufferParams], 1, zBuffer);
        gl.glUniform4fv(lightUniforms[kUProjectionParams], 1, projection);
        gl.glUniform3fv(lightUniforms[kUCameraPos], 1, origin);
        const GLuint textures[6] = {depthCopy, colors[0], colors[1], colors[2], falloff, white};
        for (int t = 0; t < 6; ++t)
        {
            gl.glActiveTexture(GLenum(GL_TEXTURE0 + t));
            gl.glBindTexture(GL_TEXTURE_2D, textures[t]);
            gl.glUniform1i(lightUniforms[kUDepth + t], t);
        }
        gl.glUseProgram(stencilProgram);
        gl.glUniformMatrix4fv(stencilViewProjection, 1, GL_FALSE, viewProjectionMatrix.m_Data);
        gl.glEnable(GL_STENCIL_TEST);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LEQUAL);
        gl.glDepthMask(GL_FALSE);
        gl.glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_DST_COLOR, GL_ZERO);
        for (int i = 0; i < kLights; ++i)
        {
            Matrix4x4f world = BenchTranslation(LightPosition(i));
            for (int r = 0; r < 3; ++r)
                world.Get(r, r) = kLightRange;
            // The pre-pass: no colour, both faces, the depth-fail faces invert the mark.
            gl.glUseProgram(stencilProgram);
            gl.glUniformMatrix4fv(stencilObjectToWorld, 1, GL_FALSE, world.m_Data);
            gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            gl.glDisable(GL_BLEND);
            gl.glDisable(GL_CULL_FACE);
            gl.glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_ALWAYS, kStencilMark, 0xFF);
            gl.glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_INVERT, GL_KEEP);
            gl.glStencilMask(GLuint(kPrepassMark));
            gl.glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
            // The light: where the mark is, clearing it.
            gl.glUseProgram(lightProgram);
            gl.glUniformMatrix4fv(lightUniforms[kUObjectToWorld], 1, GL_FALSE, world.m_Data);
            const Vector3f at = LightPosition(i);
            const float position[4] = {at.x, at.y, at.z, 1.0f / (kLightRange * kLightRange)};
            const float lightColor[4] = {1.0f, 0.8f, 0.6f, 1.0f};
            gl.glUniform4fv(lightUniforms[kULightPos], 1, position);
            gl.glUniform4fv(lightUniforms[kULightColor], 1, lightColor);
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.glEnable(GL_BLEND);
            gl.glEnable(GL_CULL_FACE);
            gl.glCullFace(GL_BACK);
            const GLint mark = 0x80 | kPrepassMark;
            gl.glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_EQUAL, mark, GLuint(mark));
            gl.glStencilOpSeparate(GL_FRONT_AND_BACK, GL_ZERO, GL_ZERO, GL_ZERO);
            gl.glStencilMask(GLuint(kPrepassMark));
            gl.glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
        }
        gl.glDisable(GL_STENCIL_TEST);
        gl.glDisable(GL_BLEND);
        gl.glStencilMask(0xFF);
        gl.glDepthMask(GL_TRUE);
    }

    void RawGBuffer()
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
                const Matrix4x4f world = BenchTranslation(at);
                const Matrix4x4f inverse = BenchTranslation(Vector3f(0, 0, 0) - at);
                gl.glUniformMatrix4fv(objectToWorld, 1, GL_FALSE, world.m_Data);
                gl.glUniformMatrix4fv(worldToObject, 1, GL_FALSE, inverse.m_Data);
                gl.glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
            }
        }
        gl.glDisable(GL_STENCIL_TEST);
        gl.glStencilMask(0xFF);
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

void RunEngineFrames(benchmark::State& state, bool withLights)
{
    DeferredFixture* f = Frames(state);
    if (f == nullptr)
        return;
    f->SetLightsEnabled(withLights);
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

void RunRawFrames(benchmark::State& state, bool withLights)
{
    DeferredFixture* f = Frames(state);
    if (f == nullptr)
        return;
    const GLEntryPoints& gl = f->device->Api().GL();
    f->RawFrame(withLights);
    gl.glFinish();
    for (auto _ : state)
    {
        f->RawFrame(withLights);
        gl.glFinish();
    }
    state.counters["draws_per_frame"] = double(kCubes + (withLights ? 2 * kLights : 0));
    state.SetItemsProcessed(state.iterations());
}

void BM_GBuffer1000_Engine(benchmark::State& state)
{
    RunEngineFrames(state, false);
}
void BM_GBuffer1000_RawGLES(benchmark::State& state)
{
    RunRawFrames(state, false);
}
void BM_Lights64_Engine(benchmark::State& state)
{
    RunEngineFrames(state, true);
}
void BM_Lights64_RawGLES(benchmark::State& state)
{
    RunRawFrames(state, true);
}
} // namespace

BENCHMARK(BM_GBuffer1000_Engine)->Name("BM_GBuffer1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GBuffer1000_RawGLES)->Name("BM_GBuffer1000/RawGLES")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lights64_Engine)->Name("BM_Lights64/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lights64_RawGLES)->Name("BM_Lights64/RawGLES")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
