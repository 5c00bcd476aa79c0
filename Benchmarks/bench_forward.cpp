// The forward path's building blocks and frames.
//
// PassSort100k/Engine: SortPassEntries over 100,000 depth-pass records (shader key, material key,
// material index; keys drawn from a few hundred shaders and a few thousand materials, as a large
// scene's prepared entries are), the budget the passes give (the record count).
// PassSort100k/StdSort: std::sort of the same records with the same predicate.
// Each iteration sorts a fresh copy of the same shuffled records; the copy is outside the timing.
//
// The frame cases share one scene (bench_forward_scene.cpp): 1,000 cubes in a 40 x 25 grid in front
// of a camera over a 256 x 256 target, two materials of the lit sample shader alternating, one
// directional light and two point lights whose reach covers a few dozen cubes each.
// Opaque1000/Engine: the render manager's camera frame (culling, queues, sorting, per-object
// lights, the passes and draws of the camera's render loop) on the recording device: the OpenGL ES
// device with its entry points recorded and not run (GLCallRecorder, Record mode), so only the
// engine's side of the frame is measured. Both Opaque cases end the device frame on the driver
// (its fences are real objects) with the device's state read anew, outside the measured time, and
// every path runs a few frames on the driver before the cases, so that what a first use makes
// (programs, buffers, ring slots) is never made while recording.
// Opaque1000/DirectDeviceCalls: the same passes on the same recording device without the loop:
// per material the FORWARDBASE pass applied once, then per cube its world matrix and the mesh's
// draw; per point light the light vectors set by hand, the FORWARDADD pass applied per material and
// every cube within the light's reach drawn again, each such draw cut to the light's rectangle on
// the screen (the scissor set before the draw and taken off after it).
// The direct side also makes the loop's per-frame decisions plainly (the cubes culled against the
// camera's planes and, since the camera culls with occlusion, every cube's twelve triangles drawn
// into the occlusion buffer with each corner projected once and the cubes in view tested against
// it; then sorted by material then near first, and per point light the visible cubes in its reach);
// it once used lists made at start-up (engine 5.6x it; 4.7x since), then culled by the planes alone
// while the camera also drew and tested its occlusion buffer (8.7x: 1293 against 148 us; 6.9x
// with the occluders projected once per vertex, 1049 against 151 us); with the same occlusion
// culling and scissors it is 2.4x (1045 against 436 us, medians of 5), and with the last few
// materials' opacity kept while the occluders are drawn 2.4x again (972 against 411 us).
// Where the engine's time goes (perf, Opaque1000/Engine, 1045 us): the occlusion buffer about 31%
// (drawing the occluders' triangles 15%, projecting their corners 8%, the boxes tested 4%, the
// occluder choice per renderer 4%, since cut by the kept opacity; the direct side pays the same
// drawing and tests); drawing the
// sorted items 32% (the pass applied 11%: about 307 applies a frame against the direct side's 6,
// since the base pass is applied again whenever the draw state or the per-object light block
// differs from the previous draw's and every additive draw applies its pass for each light; the
// device's per-draw built-in matrices 5%, which the direct side's draws pay too); preparing the
// passes 12% (the opaque sort by the loop's key 7%); the frame's scene of render nodes 11% (nodes
// built per renderer 8%, the queue finished with the per-node material data). What keeps the frame
// above 1.5x is the pass re-applied on draw-state and light-block changes and per additive light
// (about 10% of the frame), the node queue the render-node rules build for every visible renderer
// each frame (about 11%) and the sort by the loop's full key (about 7%).
// Opaque1000/Engine also reports allocations_per_frame: the allocations of one more camera frame
// after the timing, every memory label counted. It was 91; the forward passes (their queue copy, sort
// keys, light blocks, pass items, chunks and each chunk's batch lists) and the loop's queues came to
// keep their storage from frame to frame, which left 61, all in the cull and the frame's scene. Those
// are kept now too, and the frame allocates nothing: the node preparation with its deferred lists,
// the light culling's gathered lists and job, the per-object light job, the cull results' lists (the
// visible rooms, LOD results, light records and indices, callback lists, the callback gathering's
// job), the scene cull's list jobs, the occlusion query's state and occluder scratch lists, and the
// frame's shared scene with up to 64 of its node pages. With them the frame is 2.34x to 2.39x (985
// against 421 and 1023 against 428 us, medians of 5, two runs; 2.37x and 2.42x before in the same
// runs). Where its time goes now
// (perf, Opaque1000/Engine): the cull 33%, nearly all the occlusion buffer (the occluders drawn 31%:
// their corners projected and their triangles drawn, which the direct side pays too, and the boxes
// tested 5%); the forward loop 46% (the draws 33%, of which the pass applied 11% and the device's
// per-draw built-in matrices 6%; the passes prepared 12%, the sort by the loop's full key 7%); the
// frame's scene of render nodes 11% (the mesh renderers' nodes, which their kind's job step defers
// to the main thread, built there 8%). The rules that keep the frame above 1.5x stay those named above:
// the pass applied again on draw-state and light-block changes and per additive light, the nodes
// built for every visible renderer each frame, the sort by the full key.
// The camera walk's one set of cull results, reset between cameras, leaves this one-camera frame
// where it was: 2.41x and 2.44x before, 2.47x and 2.42x after in the same runs (1126 against 468,
// 1057 against 433 us before; 1134 against 460, 1094 against 453 us after; medians of 5, load about
// 19). The pass application was left as it is: whether a pass may go unapplied when only the light
// block differs depends on what the device uploads at the pass (light textures travel with the
// draw's pending properties) and was not settled here.
// Today (medians of 5, two same-run pairs, load average about 30): 2.43x and 2.38x before (1151
// against 473, 1105 against 466 us), 2.38x and 2.44x after the empty transparent pass stopped
// making its loop record and the device kept its last view inverse (1139 against 478, 1118 against
// 458 us): unchanged within the load's noise. Where the frame goes (perf, Opaque1000/Engine): the
// occlusion buffer 36% (the occluders' triangles 14%, the query state's depth buffer cleared 13%,
// the boxes tested 4%: the direct side does the same occlusion work); the draws 13%; the pass applied
// 11% (the pass's values written from the material and the global sheet 5%, the device binding the
// program's values 5%, each compared with what the program holds before it is sent); the
// world-to-object inverse of each draw 5% (the direct side uploads an inverse it knows beforehand);
// the sort by the full key 6%; the prepare 3%. Each pass application is also a counted pass set-up.
// The rules that keep it above 1.5x: a draw whose material, shader, pass, property block or light
// block differs from the previous one applies its pass again, and each additive light applies it
// once more with that light's values (11%); every visible renderer gets its node each frame; the
// draws are ordered by the loop's full key (6%).
// Frame1000/Engine: the camera frame on llvmpipe (surfaceless EGL), finished with glFinish.
// Frame1000/RawGLES: the same draws with plain GL calls on the context: the lit programs (the
// sample shader's texts with their keywords defined), the cube's buffers bound once, per cube its
// matrices and one glDrawElements, then the additive draws of each point light. Before the cases
// the plain frame must light the cubes' camera-facing faces.
// The counter draws_per_frame is each case's draw count; items are draws, so the per-item rates
// compare when the loop draws other passes than the direct side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/RenderLoops/PassSort.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GlslProgramText.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Renderers/SoftwareOcclusion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/AllocationCounter.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
struct DepthRecord
{
    uint32_t shaderDepthKey;
    uint32_t materialKey;
    int32_t materialIndex;
    int32_t nodeIndex;
};

struct DepthRecordLess
{
    bool operator()(const DepthRecord& a, const DepthRecord& b) const
    {
        if (a.shaderDepthKey != b.shaderDepthKey)
            return a.shaderDepthKey < b.shaderDepthKey;
        if (a.materialKey != b.materialKey)
            return a.materialKey < b.materialKey;
        return a.materialIndex < b.materialIndex;
    }
};

constexpr int kRecordCount = 100000;

const std::vector<DepthRecord>& ShuffledRecords()
{
    static const std::vector<DepthRecord> records = []
    {
        std::mt19937 random(105);
        std::vector<DepthRecord> out(kRecordCount);
        for (int i = 0; i < kRecordCount; ++i)
            out[size_t(i)] = {uint32_t(random() % 300) << 20, uint32_t(random() % 4000) * 2654435761u,
                              int32_t(random() % 4), i};
        return out;
    }();
    return records;
}

template <typename Sort>
void RunSort(benchmark::State& state, Sort sort)
{
    const std::vector<DepthRecord>& source = ShuffledRecords();
    std::vector<DepthRecord> work(source.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        std::copy(source.begin(), source.end(), work.begin());
        state.ResumeTiming();
        sort(work.data(), work.data() + work.size());
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(source.size()));
}

void BM_PassSort100k_Engine(benchmark::State& state)
{
    RunSort(state, [](DepthRecord* first, DepthRecord* last)
            { SortPassEntries(first, last, int(last - first), DepthRecordLess{}); });
}

void BM_PassSort100k_StdSort(benchmark::State& state)
{
    RunSort(state, [](DepthRecord* first, DepthRecord* last) { std::sort(first, last, DepthRecordLess{}); });
}

// ---- The frame cases ----

constexpr int kCubes = 1000;
constexpr int kColumns = 40;
constexpr int kSide = 256;
constexpr int kPointLights = 2;
constexpr int kWarmUpFrames = 4;
constexpr float kSunPitch = 50.0f * 3.14159265f / 180.0f;
// The packed spherical-harmonics vectors in the built-in vector table (SHAr ... SHC).
constexpr int kBuiltinVectorSHAr = 67;
constexpr int kBuiltinVectorWorldSpaceCameraPos = 36;
constexpr float kCubeRadius = 0.8660254f; // half the cube's diagonal

const BenchLitLight kLights[1 + kPointLights] = {
    {1, Vector3f(0, 20, 60), Quaternionf(std::sin(kSunPitch / 2), 0, 0, std::cos(kSunPitch / 2)),
     ColorRGBAf(1.0f, 0.95f, 0.85f, 1.0f), 10.0f},
    {2, Vector3f(-12, 0, 77), Quaternionf(0, 0, 0, 1), ColorRGBAf(1.0f, 0.55f, 0.2f, 1.0f), 9.0f},
    {2, Vector3f(12, 4, 77), Quaternionf(0, 0, 0, 1), ColorRGBAf(0.3f, 0.6f, 1.0f, 1.0f), 9.0f},
};

// A cube's world position: a grid of 40 x 25 in front of the camera (which looks down +z).
Vector3f CubePosition(int i)
{
    return Vector3f(-39.0f + 2.0f * float(i % kColumns), -24.0f + 2.0f * float(i / kColumns), 80.0f);
}

bool Reaches(const BenchLitLight& light, const Vector3f& at)
{
    const Vector3f d = at - light.position;
    const float reach = light.range + kCubeRadius;
    return Dot(d, d) < reach * reach;
}

// A program of plain GL calls: the lit sample's text for a language level with its keywords.
struct RawProgram
{
    GLuint program = 0;
    GLint objectToWorld = -1, worldToObject = -1, viewProjection = -1, lightPosition = -1, lightColor = -1,
          cameraPosition = -1, color = -1, specColor = -1, shininess = -1, worldToLight = -1,
          lightTexture = -1;
    GLint sh[7] = {-1, -1, -1, -1, -1, -1, -1};
};

struct FrameFixture
{
    std::unique_ptr<GfxDeviceGLES> device;
    Shader* shader = nullptr;
    Material* materials[2] = {};
    ShaderScript::Pass* basePass = nullptr;
    ShaderScript::Pass* addPass = nullptr;
    Camera* camera = nullptr;
    std::vector<int> lit[kPointLights]; // per point light the cubes it reaches, by material
    // The direct frame's per-frame decisions (CullSortAndLight).
    std::vector<int> visible, frameLit[kPointLights];
    std::vector<float> depth;
    OcclusionDepthBuffer occlusion;
    OcclusionDepthBuffer::ScreenPoint corners[24];
    uint64_t engineDraws = 0, directDraws = 0;
    GLint target = 0;
    // The plain GL side.
    RawProgram rawBase, rawAdd;
    GLuint vertices = 0, indices = 0, attenuation = 0;
    Matrix4x4f viewProjection;

    bool Start()
    {
        device = BenchStartGlesDevice("bench_forward", kSide);
        if (device == nullptr)
            return false;
        device->BeginFrame();
        if (!MakeShader() || !MakeMaterials())
            return false;
        camera = BenchMakeLitCubeScene(*materials[0], *materials[1], kCubes, &CubePosition, kLights,
                                       1 + kPointLights, kSide);
        if (camera == nullptr)
            return Fail("the cube scene could not be made");
        for (int l = 0; l < kPointLights; ++l)
            for (int m = 0; m < 2; ++m)
                for (int i = m; i < kCubes; i += 2)
                    if (Reaches(kLights[1 + l], CubePosition(i)))
                        lit[l].push_back(i);
        Matrix4x4fMultiply(camera->GetProjectionMatrix(), camera->GetWorldToCameraMatrix(), viewProjection);
        return MakeRaw() && CheckDraws() && CheckRawPixels();
    }

    static bool Fail(const char* what)
    {
        std::fprintf(stderr, "bench_forward: %s\n", what);
        return false;
    }

    bool MakeShader()
    {
        shader = BenchLoadDescribedShader(std::string(SAMPLE_SHADERS) + "/sample-lit.json");
        if (shader == nullptr)
            return Fail("the lit shader does not build");
        if (!shader->IsSupported() || shader->GetCompiledForm() == nullptr ||
            shader->GetCompiledForm()->subShaders.empty() ||
            shader->GetCompiledForm()->subShaders[0]->passes.size() < 2)
            return Fail("the lit shader is not supported");
        basePass = shader->GetCompiledForm()->subShaders[0]->passes[0];
        addPass = shader->GetCompiledForm()->subShaders[0]->passes[1];
        return true;
    }

    bool MakeMaterials() { return BenchMakeLitCubeMaterials(*shader, materials) || Fail("no material"); }

    // One engine frame with the device's draw count of it; with `record`, on the recording device.
    // With `timing` the frame's end (the device's state read anew, the frame ended and begun on the
    // driver) stays out of the measured time.
    uint64_t EngineFrame(bool record, benchmark::State* timing = nullptr)
    {
        device->ResetFrameStats();
        if (record)
        {
            GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::Record, false);
            GetRenderManager().RenderOffscreenCameras();
            GetRenderManager().RenderCameras(0);
        }
        else
        {
            GetRenderManager().RenderOffscreenCameras();
            GetRenderManager().RenderCameras(0);
            device->Api().GL().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
        }
        const uint64_t draws = device->GetFrameStats().drawCalls;
        EndFrame(record, timing);
        return draws;
    }

    // The forward passes by hand on the device; with `record` and `timing` as for EngineFrame.
    // What the loop decides every frame, done plainly: the cubes' bounds culled against the
    // camera's six planes, then (the camera culls with occlusion) every cube's triangles drawn into
    // the occlusion buffer, each corner projected once, and the cubes left in view tested against
    // it; the visible cubes sorted by material then near first, and per point light the visible
    // cubes within its reach (kept in that order). Storage is reused.
    void CullSortAndLight()
    {
        Matrix4x4f clip;
        const Matrix4x4f worldToCamera = camera->GetWorldToCameraMatrix();
        Matrix4x4fMultiply(camera->GetProjectionMatrix(), worldToCamera, clip);
        occlusion.Reset(clip, worldToCamera);
        for (int i = 0; i < kCubes; ++i)
        {
            Vector3f world[24];
            const Vector3f at = CubePosition(i);
            for (int v = 0; v < 24; ++v)
                world[v] = kBenchLitCubeCorners[v] + at;
            occlusion.ProjectPoints(world, 24, corners);
            for (int t = 0; t < 36; t += 3)
                occlusion.AddProjectedTriangle(corners[kBenchLitCubeIndices[t]], corners[kBenchLitCubeIndices[t + 1]],
                                               corners[kBenchLitCubeIndices[t + 2]]);
        }
        Vector4f planes[6];
        for (int p = 0; p < 6; ++p)
        {
            const int row = p / 2;
            const float sign = (p % 2) == 0 ? 1.0f : -1.0f;
            Vector4f plane(clip.Get(3, 0) + sign * clip.Get(row, 0), clip.Get(3, 1) + sign * clip.Get(row, 1),
                           clip.Get(3, 2) + sign * clip.Get(row, 2),
                           clip.Get(3, 3) + sign * clip.Get(row, 3));
            const float length = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
            planes[p] = Vector4f(plane.x / length, plane.y / length, plane.z / length, plane.w / length);
        }
        const Vector3f eye = camera->GetPosition();
        visible.clear();
        depth.resize(kCubes);
        for (int i = 0; i < kCubes; ++i)
        {
            const Vector3f c = CubePosition(i);
            bool inside = true;
            for (int p = 0; p < 6 && inside; ++p)
                inside =
                    planes[p].x * c.x + planes[p].y * c.y + planes[p].z * c.z + planes[p].w >= -kCubeRadius;
            if (!inside || occlusion.IsBoxOccluded(AABB(c, Vector3f(0.5f, 0.5f, 0.5f))))
                continue;
            const Vector3f d = c - eye;
            depth[size_t(i)] = Dot(d, d);
            visible.push_back(i);
        }
        std::sort(visible.begin(), visible.end(),
                  [this](int a, int b)
                  {
                      if (a % 2 != b % 2)
                          return a % 2 < b % 2;
                      return depth[size_t(a)] < depth[size_t(b)];
                  });
        for (int l = 0; l < kPointLights; ++l)
        {
            frameLit[l].clear();
            for (int i : visible)
                if (Reaches(kLights[1 + l], CubePosition(i)))
                    frameLit[l].push_back(i);
        }
    }

    // The pixels a point light's sphere can reach: its bounding box's corners projected, the whole
    // target when a corner is at or behind the eye.
    RectInt LightScreenRect(const BenchLitLight& light) const
    {
        Matrix4x4f clip;
        Matrix4x4fMultiply(camera->GetProjectionMatrix(), camera->GetWorldToCameraMatrix(), clip);
        float x0 = 1.0f, y0 = 1.0f, x1 = -1.0f, y1 = -1.0f;
        for (int k = 0; k < 8; ++k)
        {
            const Vector3f p = light.position + Vector3f((k & 1) ? light.range : -light.range,
                                                         (k & 2) ? light.range : -light.range,
                                                         (k & 4) ? light.range : -light.range);
            const auto row = [&](int r)
            { return clip.Get(r, 0) * p.x + clip.Get(r, 1) * p.y + clip.Get(r, 2) * p.z + clip.Get(r, 3); };
            const float w = row(3);
            if (w <= 1e-5f)
                return RectInt{0, 0, kSide, kSide};
            x0 = std::min(x0, row(0) / w);
            x1 = std::max(x1, row(0) / w);
            y0 = std::min(y0, row(1) / w);
            y1 = std::max(y1, row(1) / w);
        }
        const auto pixel = [](float v) { return int(std::floor((std::clamp(v, -1.0f, 1.0f) * 0.5f + 0.5f) * kSide)); };
        return RectInt{pixel(x0), pixel(y0), pixel(x1) - pixel(x0), pixel(y1) - pixel(y0)};
    }

    uint64_t DirectFrame(bool record, benchmark::State* timing = nullptr)
    {
        device->ResetFrameStats();
        {
            std::unique_ptr<GLCallRecorder> recorder;
            if (record)
                recorder.reset(
                    new GLCallRecorder(device->Api().Entry().gl, GLCallRecorder::Mode::Record, false));
            GfxDevice& gfx = *device;
            gfx.Clear(kGLClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
            gfx.SetProjectionMatrix(camera->GetProjectionMatrix());
            gfx.SetViewMatrix(camera->GetWorldToCameraMatrix());
            BuiltinShaderParamValues& builtins = gfx.GetBuiltinParamValues();
            const float c = std::cos(kSunPitch), s = std::sin(kSunPitch);
            builtins.vectors[kBuiltinVectorWorldSpaceLightPos0] = Vector4f(0, s, -c, 0);
            const ColorRGBAf& sun = kLights[0].color;
            builtins.vectors[kBuiltinVectorLightColor0] = Vector4f(sun.r, sun.g, sun.b, sun.a);
            builtins.vectors[kBuiltinVectorWorldSpaceCameraPos] = Vector4f(0, 0, 0, 1);
            for (size_t v = 0; v < kSHPackedVectorCount; ++v)
                builtins.vectors[kBuiltinVectorSHAr + int(v)] = Vector4f(0, 0, 0, v < 3 ? 0.1f : 0.0f);
            builtins.dirty = 0xFF;
            CullSortAndLight();
            ShaderKeywordSet keywords;
            ShaderKeywordSetEnable(keywords, ShaderKeywordGetOrCreate("DIRECTIONAL"));
            int baseMaterial = -1;
            for (int i : visible)
            {
                if (i % 2 != baseMaterial)
                {
                    baseMaterial = i % 2;
                    ShaderKeywordSet state = keywords;
                    MaterialApplyPass(gfx, *materials[baseMaterial], *basePass, state, shader, 0);
                }
                gfx.SetWorldMatrix(BenchTranslation(CubePosition(i)));
                BenchDrawLitCube(gfx);
            }
            ShaderKeywordSet pointKeywords;
            ShaderKeywordSetEnable(pointKeywords, ShaderKeywordGetOrCreate("POINT"));
            Texture2D* falloff = GetAttenuationTexture();
            GetGlobalShaderProperties().SetTextureObject(FastPropertyNameFromString("_LightTexture0"),
                                                         falloff);
            for (int l = 0; l < kPointLights; ++l)
            {
                const BenchLitLight& light = kLights[1 + l];
                builtins.vectors[kBuiltinVectorWorldSpaceLightPos0] =
                    Vector4f(light.position.x, light.position.y, light.position.z, 1);
                builtins.vectors[kBuiltinVectorLightColor0] =
                    Vector4f(light.color.r, light.color.g, light.color.b, light.color.a);
                Matrix4x4f toLight = BenchTranslation(Vector3f(0, 0, 0) - light.position);
                for (int r = 0; r < 3; ++r)
                    for (int k = 0; k < 4; ++k)
                        toLight.Get(r, k) /= light.range;
                builtins.matrices[kBuiltinMatrixWorldToLight] = toLight;
                builtins.dirty = 0xFF;
                // A local light's draws are cut to its rectangle on the screen.
                const RectInt scissor = LightScreenRect(light);
                int material = -1;
                for (int i : frameLit[l])
                {
                    if (i % 2 != material)
                    {
                        material = i % 2;
                        ShaderKeywordSet state = pointKeywords;
                        MaterialApplyPass(gfx, *materials[material], *addPass, state, shader, 1);
                    }
                    gfx.SetWorldMatrix(BenchTranslation(CubePosition(i)));
                    gfx.SetScissorRect(scissor);
                    BenchDrawLitCube(gfx);
                    gfx.DisableScissor();
                }
            }
        }
        const uint64_t draws = device->GetFrameStats().drawCalls;
        EndFrame(record, timing);
        return draws;
    }

    // Each path runs on the driver first: what a frame makes on first use (programs, buffers, the
    // per-frame rings' slots) is made there, since the recording device makes nothing.
    void ReadPixels(std::vector<uint8_t>& pixels)
    {
        pixels.assign(size_t(kSide) * kSide * 4, 0);
        device->Api().GL().glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    // The plain GL frame draws the lit cubes: most pixels of the grid are lit, and the point lights
    // add to the cubes they reach.
    bool CheckRawPixels()
    {
        std::vector<uint8_t> pixels;
        RawFrame(&pixels);
        // Faces towards the camera take the directional light (at least 0.6 of the diffuse colour,
        // over 150 in the three channels); the far faces only the ambient.
        size_t lit = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 150 ? 1 : 0;
        std::fprintf(stderr, "bench_forward: the plain GL frame lights %zu of %d pixels\n", lit,
                     kSide * kSide);
        return lit > size_t(kSide * kSide / 10) || Fail("the plain GL frame is not lit");
    }

    bool CheckDraws()
    {
        // A few frames each, so that every slot of the device's per-frame rings exists.
        for (int i = 0; i < kWarmUpFrames; ++i)
        {
            EngineFrame(false);
            DirectFrame(false);
        }
        engineDraws = EngineFrame(true);
        directDraws = DirectFrame(true);
        size_t adds = 0;
        for (const std::vector<int>& cubes : lit)
            adds += cubes.size();
        std::fprintf(
            stderr, "bench_forward: an engine frame makes %llu draws, the direct calls %llu (%zu additive)\n",
            static_cast<unsigned long long>(engineDraws), static_cast<unsigned long long>(directDraws), adds);
        if (engineDraws < uint64_t(kCubes) || directDraws != uint64_t(kCubes) + adds || adds == 0)
            return Fail("the frames do not make the draws they should");
        return true;
    }

    // ---- plain GL ----

    bool Compile(RawProgram& raw, const char* file, const char* keyword)
    {
        const GLEntryPoints& gl = device->Api().GL();
        raw.program =
            BenchCompileGlslProgram(gl, BenchReadText(std::string(SAMPLE_SHADERS) + "/" + file), {keyword});
        if (raw.program == 0)
            return Fail("a raw program does not link");
        const auto at = [&](const char* name) { return gl.glGetUniformLocation(raw.program, name); };
        raw.objectToWorld = at("durez_ObjectToWorld");
        raw.worldToObject = at("durez_WorldToObject");
        raw.viewProjection = at("durez_MatrixVP");
        raw.lightPosition = at("_WorldSpaceLightPos0");
        raw.lightColor = at("_LightColor0");
        raw.cameraPosition = at("_WorldSpaceCameraPos");
        raw.color = at("_Color");
        raw.specColor = at("_SpecColor");
        raw.shininess = at("_Shininess");
        raw.worldToLight = at("durez_WorldToLight");
        raw.lightTexture = at("_LightTexture0");
        const char* sh[7] = {"durez_SHAr", "durez_SHAg", "durez_SHAb", "durez_SHBr",
                             "durez_SHBg", "durez_SHBb", "durez_SHC"};
        for (int i = 0; i < 7; ++i)
            raw.sh[i] = at(sh[i]);
        return true;
    }

    bool MakeRaw()
    {
        if (!Compile(rawBase, "sample-lit-base-es3.glsl", "DIRECTIONAL") ||
            !Compile(rawAdd, "sample-lit-add-es3.glsl", "POINT"))
            return false;
        const GLEntryPoints& gl = device->Api().GL();
        BenchMakeLitCubeBuffers(gl, vertices, indices);
        uint8_t falloff[1024];
        for (int x = 0; x < 1024; ++x)
            WriteAttenuationTexel(kTexFormatR8, x, 1024, &falloff[x]);
        gl.glGenTextures(1, &attenuation);
        gl.glBindTexture(GL_TEXTURE_2D, attenuation);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1024, 1, 0, GL_RED, GL_UNSIGNED_BYTE, falloff);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        device->InvalidateState();
        return true;
    }

    static void Uniform4(const GLEntryPoints& gl, GLint location, float x, float y, float z, float w)
    {
        const float v[4] = {x, y, z, w};
        gl.glUniform4fv(location, 1, v);
    }

    void SetMaterial(const GLEntryPoints& gl, const RawProgram& raw, int m)
    {
        const float colors[2][4] = {{0.85f, 0.35f, 0.2f, 1.0f}, {0.25f, 0.45f, 0.8f, 1.0f}};
        const float spec[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        gl.glUniform4fv(raw.color, 1, colors[m]);
        gl.glUniform4fv(raw.specColor, 1, spec);
        const float shininess = 0.25f;
        gl.glUniform1fv(raw.shininess, 1, &shininess);
    }

    void DrawRawCube(const GLEntryPoints& gl, const RawProgram& raw, int i)
    {
        const Vector3f at = CubePosition(i);
        const Matrix4x4f world = BenchTranslation(at);
        const Matrix4x4f inverse = BenchTranslation(Vector3f(0, 0, 0) - at);
        gl.glUniformMatrix4fv(raw.objectToWorld, 1, GL_FALSE, world.m_Data);
        gl.glUniformMatrix4fv(raw.worldToObject, 1, GL_FALSE, inverse.m_Data);
        gl.glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
    }

    void UseRaw(const GLEntryPoints& gl, const RawProgram& raw)
    {
        gl.glUseProgram(raw.program);
        gl.glUniformMatrix4fv(raw.viewProjection, 1, GL_FALSE, viewProjection.m_Data);
        const float origin[3] = {0, 0, 0};
        gl.glUniform3fv(raw.cameraPosition, 1, origin);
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
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LEQUAL);
        gl.glDisable(GL_BLEND);
        // The lit shader culls back faces; the cubes' front faces wind clockwise.
        gl.glEnable(GL_CULL_FACE);
        gl.glCullFace(GL_BACK);
        gl.glFrontFace(GL_CW);
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertices);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        gl.glEnableVertexAttribArray(1);
        gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        UseRaw(gl, rawBase);
        const float c = std::cos(kSunPitch), s = std::sin(kSunPitch);
        Uniform4(gl, rawBase.lightPosition, 0, s, -c, 0);
        Uniform4(gl, rawBase.lightColor, kLights[0].color.r, kLights[0].color.g, kLights[0].color.b, 1);
        for (int v = 0; v < 7; ++v)
            Uniform4(gl, rawBase.sh[v], 0, 0, 0, v < 3 ? 0.1f : 0.0f);
        for (int m = 0; m < 2; ++m)
        {
            SetMaterial(gl, rawBase, m);
            for (int i = m; i < kCubes; i += 2)
                DrawRawCube(gl, rawBase, i);
        }
        gl.glEnable(GL_BLEND);
        gl.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
        gl.glDepthMask(GL_FALSE);
        UseRaw(gl, rawAdd);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, attenuation);
        gl.glUniform1i(rawAdd.lightTexture, 0);
        for (int l = 0; l < kPointLights; ++l)
        {
            const BenchLitLight& light = kLights[1 + l];
            Uniform4(gl, rawAdd.lightPosition, light.position.x, light.position.y, light.position.z, 1);
            Uniform4(gl, rawAdd.lightColor, light.color.r, light.color.g, light.color.b, 1);
            Matrix4x4f toLight = BenchTranslation(Vector3f(0, 0, 0) - light.position);
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 4; ++k)
                    toLight.Get(r, k) /= light.range;
            gl.glUniformMatrix4fv(rawAdd.worldToLight, 1, GL_FALSE, toLight.m_Data);
            int material = -1;
            for (int i : lit[l])
            {
                if (i % 2 != material)
                    SetMaterial(gl, rawAdd, material = i % 2);
                DrawRawCube(gl, rawAdd, i);
            }
        }
        gl.glDepthMask(GL_TRUE);
        if (pixels != nullptr)
            ReadPixels(*pixels);
        // The device's shadow no longer matches what was bound by hand.
        device->InvalidateState();
        NextFrame();
    }

    void EndFrame(bool recorded, benchmark::State* timing)
    {
        if (timing != nullptr)
            timing->PauseTiming();
        if (recorded)
            device->InvalidateState(); // the device's shadow holds what the driver never saw
        NextFrame();
        if (timing != nullptr)
            timing->ResumeTiming();
    }

    // The device's frame ends on the driver in every case: the frame fences are real objects even
    // when the frame's draws were only recorded.
    void NextFrame()
    {
        device->EndFrame();
        device->BeginFrame();
    }
};

FrameFixture* Frames(benchmark::State& state)
{
    return LazyBenchmarkFixture<FrameFixture>(state,
                                              "the OpenGL ES device or the lit cube scene could not be made");
}

void BM_Opaque1000_Engine(benchmark::State& state)
{
    FrameFixture* f = Frames(state);
    if (f == nullptr)
        return;
    uint64_t draws = 0;
    for (auto _ : state)
        draws = f->EngineFrame(true, &state);
    state.counters["draws_per_frame"] = double(draws);
    state.SetItemsProcessed(state.iterations() * int64_t(draws));
    // One more camera frame, outside the timing, with every allocation counted.
    {
        GLCallRecorder recorder(f->device->Api().Entry().gl, GLCallRecorder::Mode::Record, false);
        enginetests::AllocationCounter counter;
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras(0);
        state.counters["allocations_per_frame"] = double(counter.Stop());
    }
    f->EndFrame(true, nullptr);
}

void BM_Opaque1000_DirectDeviceCalls(benchmark::State& state)
{
    FrameFixture* f = Frames(state);
    if (f == nullptr)
        return;
    uint64_t draws = 0;
    for (auto _ : state)
        draws = f->DirectFrame(true, &state);
    state.counters["draws_per_frame"] = double(draws);
    state.SetItemsProcessed(state.iterations() * int64_t(draws));
}

void BM_Frame1000_Engine(benchmark::State& state)
{
    FrameFixture* f = Frames(state);
    if (f == nullptr)
        return;
    const GLEntryPoints& gl = f->device->Api().GL();
    uint64_t draws = f->EngineFrame(false);
    gl.glFinish();
    for (auto _ : state)
    {
        draws = f->EngineFrame(false);
        gl.glFinish();
    }
    state.counters["draws_per_frame"] = double(draws);
    state.SetItemsProcessed(state.iterations() * int64_t(draws));
}

void BM_Frame1000_RawGLES(benchmark::State& state)
{
    FrameFixture* f = Frames(state);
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
    const int64_t draws = int64_t(f->directDraws);
    state.counters["draws_per_frame"] = double(draws);
    state.SetItemsProcessed(state.iterations() * draws);
}
} // namespace

BENCHMARK(BM_PassSort100k_Engine)->Name("BM_PassSort100k/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassSort100k_StdSort)->Name("BM_PassSort100k/StdSort")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Opaque1000_Engine)->Name("BM_Opaque1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Opaque1000_DirectDeviceCalls)
    ->Name("BM_Opaque1000/DirectDeviceCalls")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame1000_Engine)->Name("BM_Frame1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame1000_RawGLES)->Name("BM_Frame1000/RawGLES")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
