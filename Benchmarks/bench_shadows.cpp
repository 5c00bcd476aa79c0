// Shadow-caster culling.
//
// CasterCull100k/Engine: the casters of a directional and a spot light over 100,000 renderer records
// (two lists of 50,000, scattered in and around a 60-degree frustum): each light's caster planes and
// caster test set up from the camera's shadow-culling context, then every list culled in batch jobs
// on a job queue of 4 workers (plane kernel, caster test, the spot light's frustum and oriented-box
// tests), the batches' slices combined and the caster bounds joined.
// CasterCull100k/ScalarLoop: the same tests for both lights in one loop on one thread: the base test,
// a plain loop over the caster planes, the caster test and, for the spot light, its six planes and
// the oriented box, writing the indices and growing the bounds. Goal: at least 2x.
//
// The shadow-map cases draw on llvmpipe (surfaceless EGL, OpenGL ES 3.0) the casters of a
// directional light with two cascades into a 2,048 x 1,024 map (custom resolution 2,048, two tiles of
// 1,024): 1,000 unit cubes (the scene of bench_forward_scene.cpp) in rows of 32 on the ground before
// a camera pitched 30 degrees down, all with a depth-only caster material, shadow distance 40. Every
// cube is a caster range of the map; the few outside both cascades' cull spheres are drawn by
// neither side (the counter casters_drawn).
// ShadowMap1000/Engine: PrepareShadowMap over the 1,000 casters (node preparation, the header, the
// shadow-map job on the job queue: caster ranges, cascade fits, matrices), then RenderShadowMap (the
// pooled map, clears, the tiles' viewports, the caster jobs' sorted records through the batch
// renderer), the map back to the pool and glFinish.
// ShadowMap1000/RawGLES: the same depth-only draws with plain GL calls: a depth texture of the same
// size on a framebuffer, cleared, per cascade its tile's viewport and the engine's view-projection of
// the cascade, per caster visible in the cascade its world matrix and one glDrawElements; glFinish.
// Before the cases both sides must make the same number of draws, in both cascades. The engine's
// row also shows the size of its per-draw sort record (record_bytes; the goal is 16).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Benchmarks/BenchDescribedShader.h"
#include "Benchmarks/BenchGlesFrame.h"
#include "Benchmarks/BenchLitCubeScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/ShadowCasterCullContext.h"
#include "Runtime/Camera/ShadowCasterCullJobs.h"
#include "Runtime/Camera/ShadowMaps/ShadowMapJob.h"
#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GlslProgramText.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr size_t kRecordsPerList = 50000;

void ExtractPlanes(const Matrix4x4f& m, Plane planes[6])
{
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            const float s = side == 0 ? 1.0f : -1.0f;
            const Vector3f n(m.Get(3, 0) + s * m.Get(axis, 0), m.Get(3, 1) + s * m.Get(axis, 1),
                             m.Get(3, 2) + s * m.Get(axis, 2));
            const float length = Magnitude(n);
            planes[axis * 2 + side] = Plane(n / length, (m.Get(3, 3) + s * m.Get(axis, 3)) / length);
        }
}

struct Scene
{
    Scene()
    {
        // The camera at (0, 5, 20) looking down -z, 60 degrees, far 100, shadow range 50.
        const Vector3f position(0, 5, 20);
        ShadowCullCameraValues values;
        Matrix4x4SetTranslate(values.cameraToWorld, position);
        Matrix4x4f worldToCamera, projection;
        Matrix4x4SetTranslate(worldToCamera, -position);
        Matrix4x4SetPerspective(projection, 60.0f, 1.0f, 0.3f, 100.0f);
        Matrix4x4fMultiply(projection, worldToCamera, values.cullingWorldToClip);
        values.worldToClip = values.cullingWorldToClip;
        values.position = position;
        values.fieldOfView = 60.0f;
        values.projectionFar = 100.0f;
        values.cameraFar = 100.0f;
        ExtractPlanes(values.cullingWorldToClip, values.cullingPlanes);
        std::copy(values.cullingPlanes, values.cullingPlanes + 6, values.shadowCullingPlanes);
        BuildShadowCullContext(nullptr, values, {}, results, 50.0f, true);

        std::mt19937 random(109);
        std::uniform_real_distribution<float> x(-120, 120), y(-5, 40), z(-130, 40), e(0.2f, 2.5f);
        for (int l = 0; l < 2; ++l)
        {
            for (size_t i = 0; i < kRecordsPerList; ++i)
            {
                auto renderer = std::make_unique<TestRenderer>(RendererType::kMeshRenderer);
                const float extent = e(random);
                renderer->m_TransformInfo.localAABB =
                    AABB(Vector3f(0, 0, 0), Vector3f(extent, extent, extent));
                Matrix4x4SetTranslate(renderer->m_TransformInfo.worldMatrix,
                                      Vector3f(x(random), y(random), z(random)));
                TransformAABB(renderer->m_TransformInfo.localAABB, renderer->m_TransformInfo.worldMatrix,
                              renderer->m_TransformInfo.worldAABB);
                RegistryNode node;
                node.renderer = renderer.get();
                node.layer = uint32_t(i % 4);
                node.flags = uint32_t(1 + i % 3) << kRegistryNodeCastShadowsShift;
                nodes[l].push_back(node);
                bounds[l].push_back(renderer->m_TransformInfo.worldAABB);
                renderers.push_back(std::move(renderer));
            }
            input.lists[l] = CullingNodeList{nodes[l].data(), bounds[l].data(), nodes[l].size()};
        }

        lights[0].type = ShadowCasterLightType::kDirectional;
        lights[0].direction = Normalize(Vector3f(0.3f, -1.0f, -0.2f));
        lights[0].wantsCasterBounds = true;
        lights[1].type = ShadowCasterLightType::kSpot;
        lights[1].position = Vector3f(5, 15, -10);
        lights[1].range = 40.0f;
        lights[1].spotCotangent = 1.0f;
        // Looking straight down: light +z is world -y.
        Matrix4x4f& m = lights[1].worldToLight;
        Matrix4x4fSetIdentity(m);
        m.Get(1, 1) = 0.0f;
        m.Get(1, 2) = 1.0f;
        m.Get(2, 1) = -1.0f;
        m.Get(2, 2) = 0.0f;
        m.Get(0, 3) = -5.0f;
        m.Get(1, 3) = 10.0f;
        m.Get(2, 3) = 15.0f;
        lights[1].wantsCasterBounds = true;
    }
    const ShadowCullContext& Context() const { return *results.m_ShadowCullContext; }

    CullResults results;
    std::vector<RegistryNode> nodes[2];
    std::vector<AABB> bounds[2];
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    SceneCullingInput input;
    ShadowCasterLight lights[2];
};

// Made on first use and destroyed in main while the job system still runs.
std::unique_ptr<Scene> g_Scene;

Scene& GetScene()
{
    if (g_Scene == nullptr)
        g_Scene = std::make_unique<Scene>();
    return *g_Scene;
}

bool OutsidePlane(const Plane& p, const Vector3f& c, const Vector3f& e)
{
    const float s = Dot(p.normal, c) + p.distance;
    const float r = std::fabs(p.normal.x) * e.x + std::fabs(p.normal.y) * e.y + std::fabs(p.normal.z) * e.z;
    return s + r < 0.0f;
}

bool OrientedOutside(const Plane& p, const RendererTransformInfo& info)
{
    const Matrix4x4f& m = info.worldMatrix;
    const Vector3f c = m.MultiplyPoint3(info.localAABB.m_Center);
    const Vector3f a0 = m.GetAxisX() * info.localAABB.m_Extent.x;
    const Vector3f a1 = m.GetAxisY() * info.localAABB.m_Extent.y;
    const Vector3f a2 = m.GetAxisZ() * info.localAABB.m_Extent.z;
    const float s = Dot(p.normal, c) + p.distance;
    const float r =
        std::fabs(Dot(p.normal, a0)) + std::fabs(Dot(p.normal, a1)) + std::fabs(Dot(p.normal, a2));
    return -s > r;
}

void BM_CasterCull_Engine(benchmark::State& state)
{
    Scene& scene = GetScene();
    LightCasterCullRecord records[2];
    size_t casters = 0;
    for (auto _ : state)
    {
        CullShadowCastersForLights(records, scene.lights, 2, scene.Context(), scene.input);
        casters = 0;
        for (LightCasterCullRecord& record : records)
        {
            SyncFence(record.cullingFence);
            for (const VisibleIndexList& list : record.visible)
                casters += list.count;
        }
        benchmark::DoNotOptimize(records[1].casterBounds);
    }
    state.counters["casters"] = double(casters);
}

void BM_CasterCull_ScalarLoop(benchmark::State& state)
{
    Scene& scene = GetScene();
    // The lights' planes and caster contexts as the engine sets them up (outside the timing).
    LightCasterCullRecord setups[2];
    for (int i = 0; i < 2; ++i)
        SetupLightCasterCulling(setups[i], scene.Context(), scene.lights[i]);
    std::vector<uint32_t> out[2][2];
    for (auto& light : out)
        for (auto& list : light)
            list.reserve(kRecordsPerList);
    size_t casters = 0;
    for (auto _ : state)
    {
        casters = 0;
        for (int li = 0; li < 2; ++li)
        {
            const LightCasterCullRecord& setup = setups[li];
            MinMaxAABB box;
            for (int l = 0; l < 2; ++l)
            {
                std::vector<uint32_t>& kept = out[li][l];
                kept.clear();
                for (size_t i = 0; i < kRecordsPerList; ++i)
                {
                    const RegistryNode& node = scene.nodes[l][i];
                    const AABB& b = scene.bounds[l][i];
                    if (!IsRecordVisibleBase(node, setup.parameters))
                        continue;
                    bool outside = false;
                    for (int p = 0; p < setup.parameters.cullingPlaneCount && !outside; ++p)
                        outside = OutsidePlane(setup.parameters.cullingPlanes[p], b.m_Center, b.m_Extent);
                    if (outside || !IsShadowCaster(setup.casterContext, node, b))
                        continue;
                    if (setup.light.type == ShadowCasterLightType::kSpot)
                    {
                        for (int p = 0; p < kShadowLightPlaneCount && !outside; ++p)
                            outside =
                                OutsidePlane(setup.casterContext.lightPlanes[p], b.m_Center, b.m_Extent);
                        for (int p = 0; p < kShadowLightPlaneCount && !outside; ++p)
                            outside = OrientedOutside(setup.casterContext.lightPlanes[p],
                                                      node.renderer->m_TransformInfo);
                        if (outside)
                            continue;
                    }
                    kept.push_back(uint32_t(i));
                    box.Encapsulate(b.GetMin());
                    box.Encapsulate(b.GetMax());
                }
                casters += kept.size();
            }
            benchmark::DoNotOptimize(box);
        }
    }
    state.counters["casters"] = double(casters);
}

// ---- The shadow-map cases ----

constexpr int kCasters = 1000;
constexpr int kCasterColumns = 32;
constexpr int kMapSize = 2048;
constexpr int kScreenSide = 256;
constexpr int kWarmUpMaps = 4;
constexpr float kCameraPitchDegrees = 30.0f;

// A caster's position: a 40 x 25 grid of unit cubes on the ground before the camera.
Vector3f CasterPosition(int i)
{
    return Vector3f(-15.5f + float(i % kCasterColumns), 0.5f, -1.0f - 1.0f * float(i / kCasterColumns));
}

void JobBody(void* header)
{
    ShadowMapJob(static_cast<ShadowMapJobHeader*>(header));
}

struct ShadowMapFixture
{
    std::unique_ptr<GfxDeviceGLES> device;
    Shader* shader = nullptr;
    Material* material = nullptr;
    CullResults results;
    SharedLightData* light = nullptr;
    MinMaxAABB casterBounds;
    std::vector<int32_t> casterIndices;
    ShadowMapLightInput input;
    ShadowMapSettings settings;
    ShadowMapDeviceCaps caps;
    GlobalShaderPassState passContext;
    uint64_t engineDraws = 0, rawDraws = 0;
    // The plain GL side: the caster program, the cube's buffers, the map, and per cascade its
    // view-projection, tile and the positions of the casters visible in it.
    GLuint program = 0, vertices = 0, indices = 0, depthTexture = 0, framebuffer = 0;
    GLint objectToWorld = -1, viewProjection = -1;
    int cascadeCount = 0;
    size_t casterRanges = 0, drawnCasters = 0;
    Matrix4x4f cascadeViewProjection[kShadowMaxCascades];
    RectInt cascadeTile[kShadowMaxCascades];
    std::vector<Vector3f> cascadeCasters[kShadowMaxCascades];

    static bool Fail(const char* what)
    {
        std::fprintf(stderr, "bench_shadows: %s\n", what);
        return false;
    }

    bool Start()
    {
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        InitializeRuntimeStatics();
        if (!InitializeEngineClassList())
            return Fail("the engine classes could not be registered");
        BuildBuiltinParamNameMaps();
        device.reset(new GfxDeviceGLES());
        if (!device->Init(kGLContextLevelES30, kScreenSide, kScreenSide))
            return Fail("no OpenGL ES 3.0 context");
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        InitializeBuiltinTextures();
        if (GetRenderBufferManagerPtr() == nullptr && !InitRenderBufferManager())
            return Fail("no render-texture pool");
        device->BeginFrame();
        shader = BenchLoadDescribedShader(std::string(BENCH_SHADERS) + "/bench-shadow-caster.json");
        if (shader == nullptr || !shader->IsSupported())
            return Fail("the caster shader does not build");
        material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        if (material == nullptr)
            return Fail("no material");
        if (BenchMakeLitCubeScene(*material, *material, kCasters, &CasterPosition, nullptr, 0, kScreenSide) ==
            nullptr)
            return Fail("the cube scene could not be made");
        return MakeInput() && MakeRaw() && CheckDraws();
    }

    bool MakeInput()
    {
        // The camera at (0, 14, 6) looking down -z and pitched 40 degrees down, 60 degrees, far 100;
        // shadow distance 40.
        const Vector3f position(0, 8, 4);
        const float cameraPitch = -kCameraPitchDegrees * 3.14159265f / 180.0f;
        const Quaternionf rotation(std::sin(cameraPitch / 2), 0, 0, std::cos(cameraPitch / 2));
        ShadowCullCameraValues values;
        Matrix4x4fSetTRS(values.cameraToWorld, position, rotation, Vector3f(1, 1, 1));
        Matrix4x4Invert(values.cameraToWorld, values.worldToCamera);
        Matrix4x4SetPerspective(values.standardProjection, 60.0f, 1.0f, 0.3f, 100.0f);
        Matrix4x4fMultiply(values.standardProjection, values.worldToCamera, values.cullingWorldToClip);
        values.worldToClip = values.cullingWorldToClip;
        values.position = position;
        values.up = values.cameraToWorld.GetAxisY();
        values.right = values.cameraToWorld.GetAxisX();
        values.pixelWidth = float(kScreenSide);
        values.pixelHeight = float(kScreenSide);
        values.fieldOfView = 60.0f;
        values.projectionFar = 100.0f;
        values.cameraFar = 100.0f;
        ExtractPlanes(values.cullingWorldToClip, values.cullingPlanes);
        std::copy(values.cullingPlanes, values.cullingPlanes + 6, values.shadowCullingPlanes);
        settings.shadows = 1;
        settings.shadowResolution = 3;
        settings.shadowCascades = 2;
        settings.shadowDistance = 40.0f;
        settings.useCascadedShadowMaps = true;
        settings.shadowProjection = ShadowProjection::kStableFit;
        if (!BuildShadowCullContext(nullptr, values, {}, results, settings.shadowDistance, true))
            return Fail("no shadow-culling context");

        light = NewSharedLightData(kMemRenderer);
        light->m_Type = int32_t(LightType::kDirectional);
        light->m_Shadows.m_Type = 1;
        light->m_Shadows.m_CustomResolution = kMapSize;
        // Down at 50 degrees, turned 30 degrees about the vertical.
        Matrix4x4f localToWorld, worldToLocal;
        const Quaternionf pitch(std::sin(0.4363f), 0, 0, std::cos(0.4363f));
        const Quaternionf yaw(0, std::sin(0.2618f), 0, std::cos(0.2618f));
        QuaternionToMatrix(yaw * pitch, localToWorld);
        Matrix4x4Invert(localToWorld, worldToLocal);
        light->SetTransformMatrices(localToWorld, worldToLocal);

        // Every renderer of the registry is a caster (the culling has its own cases).
        RendererRegistryPrepareForCull();
        const RendererRegistry& registry = GetRendererRegistry();
        if (registry.GetNodeCount() != size_t(kCasters))
            return Fail("the registry does not hold the casters");
        for (size_t i = 0; i < registry.GetNodeCount(); ++i)
        {
            casterIndices.push_back(int32_t(i));
            casterBounds.Encapsulate(registry.GetBounds()[i].GetMin());
            casterBounds.Encapsulate(registry.GetBounds()[i].GetMax());
        }
        input.light = light;
        input.casterBounds = &casterBounds;
        input.casters.scenes[0] = {registry.GetBounds(), registry.GetNodes(), registry.GetNodeCount()};
        input.casters.lists[0] = {casterIndices.data(), casterIndices.size(), casterIndices.size()};
        input.screenExtent[0][0] = input.screenExtent[0][1] = 1.0f;
        caps = GetShadowMapDeviceCaps(GetGraphicsCaps());
        return true;
    }

    // The engine's map of one frame; the header's cascades copied out for the plain side when asked.
    bool EngineMap(bool keepCascades = false)
    {
        ShadowMapJobHeader* header =
            PrepareShadowMap(*results.m_ShadowCullContext, input, settings, caps, &JobBody);
        if (header == nullptr)
            return false;
        RenderTexture* map = RenderShadowMap(*header, passContext, 0, settings, caps, ShadowMapLightEvents());
        if (keepCascades)
            CopyCascades(*header);
        RenderTextureSetActive(nullptr);
        if (map != nullptr)
            GetRenderBufferManager().ReleaseTemporary(map);
        header->Release();
        return map != nullptr;
    }

    void CopyCascades(const ShadowMapJobHeader& header)
    {
        cascadeCount = 0;
        casterRanges = header.m_CasterRanges.size();
        drawnCasters = 0;
        for (const ShadowCasterRange& range : header.m_CasterRanges)
            drawnCasters += (range.visibilityMask & 3u) != 0 ? 1 : 0;
        for (int c = 0; c < kShadowMaxCascades && c < header.m_AtlasColumns * header.m_AtlasRows; ++c)
        {
            const ShadowCascadeRecord& cascade = header.m_Cascades[c];
            if (!cascade.valid)
                continue;
            // The projection as the device sets it for OpenGL ES.
            device->SetProjectionMatrix(cascade.projection);
            Matrix4x4fMultiply(device->GetDeviceProjectionMatrix(), cascade.view,
                               cascadeViewProjection[cascadeCount]);
            cascadeTile[cascadeCount] = RectInt{(c % 2) * header.m_TileWidth, (c / 2) * header.m_TileHeight,
                                                header.m_TileWidth, header.m_TileHeight};
            std::vector<Vector3f>& casters = cascadeCasters[cascadeCount];
            casters.clear();
            for (const ShadowCasterRange& range : header.m_CasterRanges)
                if ((range.visibilityMask & (1u << c)) != 0 && range.nodeBounds != nullptr)
                    casters.push_back(range.nodeBounds->m_Center);
            ++cascadeCount;
        }
    }

    bool CheckDraws()
    {
        for (int i = 0; i < kWarmUpMaps; ++i)
        {
            if (!EngineMap(i == kWarmUpMaps - 1))
                return Fail("the engine makes no shadow map");
            RawMap();
            NextFrame();
        }
        device->ResetFrameStats();
        EngineMap();
        engineDraws = device->GetFrameStats().drawCalls;
        NextFrame();
        rawDraws = 0;
        for (int c = 0; c < cascadeCount; ++c)
            rawDraws += cascadeCasters[c].size();
        std::fprintf(
            stderr,
            "bench_shadows: %zu caster ranges, %zu drawn; a map of %d cascades makes %llu draws, the "
            "plain calls %llu\n",
            casterRanges, drawnCasters, cascadeCount, static_cast<unsigned long long>(engineDraws),
            static_cast<unsigned long long>(rawDraws));
        // The plain side's matrices put the casters in their tiles: at least nine in ten of a cascade's
        // caster centres land inside its clip volume (those near the cull sphere's rim may not).
        for (int c = 0; c < cascadeCount; ++c)
        {
            size_t inside = 0;
            for (const Vector3f& at : cascadeCasters[c])
            {
                const Matrix4x4f& m = cascadeViewProjection[c];
                float clip[4];
                for (int r = 0; r < 4; ++r)
                    clip[r] = m.Get(r, 0) * at.x + m.Get(r, 1) * at.y + m.Get(r, 2) * at.z + m.Get(r, 3);
                bool within = clip[3] > 0.0f;
                for (int r = 0; r < 3; ++r)
                    within = within && std::fabs(clip[r]) <= clip[3];
                inside += within ? 1 : 0;
            }
            std::fprintf(stderr, "bench_shadows: cascade %d: %zu of %zu caster centres inside its volume\n",
                         c, inside, cascadeCasters[c].size());
            if (inside * 10 < cascadeCasters[c].size() * 9)
                return Fail("the plain draws miss the map");
        }
        if (cascadeCount != 2 || cascadeCasters[0].empty() || cascadeCasters[1].empty() ||
            casterRanges != size_t(kCasters) || engineDraws != rawDraws)
            return Fail("the two sides do not make the same draws");
        return true;
    }

    bool MakeRaw()
    {
        const GLEntryPoints& gl = device->Api().GL();
        const GlslStageSources stages =
            SplitGlslStages(BenchReadText(std::string(BENCH_SHADERS) + "/bench-shadow-caster-es3.glsl"));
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
        gl.glLinkProgram(program);
        GLint linked = GL_FALSE;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE)
            return Fail("the plain caster program does not link");
        objectToWorld = gl.glGetUniformLocation(program, "durez_ObjectToWorld");
        viewProjection = gl.glGetUniformLocation(program, "durez_MatrixVP");
        gl.glGenBuffers(1, &vertices);
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertices);
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(kBenchLitCubeCorners)), kBenchLitCubeCorners,
                        GL_STATIC_DRAW);
        gl.glGenBuffers(1, &indices);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof(kBenchLitCubeIndices)),
                        kBenchLitCubeIndices, GL_STATIC_DRAW);
        // The map as the engine makes it: 16-bit depth, compare mode, bilinear.
        gl.glGenTextures(1, &depthTexture);
        gl.glBindTexture(GL_TEXTURE_2D, depthTexture);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kMapSize, kMapSize / 2, 0, GL_DEPTH_COMPONENT,
                        GL_UNSIGNED_SHORT, nullptr);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
        const GLenum none = GL_NONE;
        gl.glDrawBuffers(1, &none);
        gl.glReadBuffer(GL_NONE);
        const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        device->InvalidateState();
        return complete || Fail("the plain map's framebuffer is not complete");
    }

    void RawMap()
    {
        const GLEntryPoints& gl = device->Api().GL();
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDisable(GL_BLEND);
        gl.glViewport(0, 0, kMapSize, kMapSize / 2);
        gl.glClearDepthf(1.0f);
        gl.glDepthMask(GL_TRUE);
        gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl.glClear(GL_DEPTH_BUFFER_BIT);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LEQUAL);
        gl.glEnable(GL_CULL_FACE);
        gl.glCullFace(GL_BACK);
        gl.glFrontFace(GL_CW);
        gl.glEnable(GL_POLYGON_OFFSET_FILL);
        gl.glPolygonOffset(1.0f, 1.0f);
        gl.glUseProgram(program);
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertices);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        Matrix4x4f world;
        Matrix4x4fSetIdentity(world);
        for (int c = 0; c < cascadeCount; ++c)
        {
            const RectInt& tile = cascadeTile[c];
            gl.glViewport(tile.x, tile.y, tile.width, tile.height);
            gl.glUniformMatrix4fv(viewProjection, 1, GL_FALSE, cascadeViewProjection[c].m_Data);
            for (const Vector3f& at : cascadeCasters[c])
            {
                world.Get(0, 3) = at.x;
                world.Get(1, 3) = at.y;
                world.Get(2, 3) = at.z;
                gl.glUniformMatrix4fv(objectToWorld, 1, GL_FALSE, world.m_Data);
                gl.glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
            }
        }
        gl.glDisable(GL_POLYGON_OFFSET_FILL);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The device's shadow no longer matches what was bound by hand.
        device->InvalidateState();
    }

    void NextFrame()
    {
        device->EndFrame();
        device->BeginFrame();
    }
};

// The shadow-map cases' frames reclaim the temporary job blocks, the caster-cull scene's cull context
// among them: that scene goes before their first frame (a caster-cull case run later makes it again).
ShadowMapFixture* Maps(benchmark::State& state)
{
    g_Scene.reset();
    return LazyBenchmarkFixture<ShadowMapFixture>(
        state, "the OpenGL ES device or the caster scene could not be made");
}

void BM_ShadowMap1000_Engine(benchmark::State& state)
{
    ShadowMapFixture* f = Maps(state);
    if (f == nullptr)
        return;
    const GLEntryPoints& gl = f->device->Api().GL();
    for (auto _ : state)
    {
        if (!f->EngineMap())
        {
            state.SkipWithError("the engine made no map");
            break;
        }
        gl.glFinish();
        state.PauseTiming();
        f->NextFrame();
        state.ResumeTiming();
    }
    state.counters["draws_per_map"] = double(f->engineDraws);
    state.counters["casters_drawn"] = double(f->drawnCasters);
    state.counters["record_bytes"] = double(sizeof(ShadowDrawRecord));
    state.SetItemsProcessed(state.iterations() * int64_t(f->engineDraws));
}

void BM_ShadowMap1000_RawGLES(benchmark::State& state)
{
    ShadowMapFixture* f = Maps(state);
    if (f == nullptr)
        return;
    const GLEntryPoints& gl = f->device->Api().GL();
    for (auto _ : state)
    {
        f->RawMap();
        gl.glFinish();
        state.PauseTiming();
        f->NextFrame();
        state.ResumeTiming();
    }
    state.counters["draws_per_map"] = double(f->rawDraws);
    state.counters["casters_drawn"] = double(f->drawnCasters);
    state.SetItemsProcessed(state.iterations() * int64_t(f->rawDraws));
}
} // namespace

BENCHMARK(BM_CasterCull_Engine)->Name("BM_CasterCull100k/Engine")->UseRealTime();
BENCHMARK(BM_CasterCull_ScalarLoop)->Name("BM_CasterCull100k/ScalarLoop")->UseRealTime();
BENCHMARK(BM_ShadowMap1000_Engine)->Name("BM_ShadowMap1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShadowMap1000_RawGLES)->Name("BM_ShadowMap1000/RawGLES")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The engine's cull runs on a job queue of four workers.
    JobSystemCreateWithWorkers(4);
    const int result = RunSelectedBenchmarks(argc, argv);
    g_Scene.reset();
    // The shadow maps' pool ends while the device and the texture tables still exist.
    if (GetRenderBufferManagerPtr() != nullptr)
        CleanupRenderBufferManager();
    JobSystemStop();
    JobSystemDestroy();
    return result;
}
