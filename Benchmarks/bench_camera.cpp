// Camera benchmarks.
// CameraSetup: the per-render matrix work of one camera whose projection changed: the projection,
// the view from its transform, both set up on the null device with the camera's built-in values,
// world-to-clip and the six culling planes with the culling values (Engine: GetCameraRenderMatrices,
// CameraSetupRender and CameraPrepareCullingParameters), against the same matrices, built-in
// values and planes computed with glm 0.9.9 from the same inputs into a plain store (Glm).
// CameraWalk64: both per-frame walks of the render manager over 64 enabled cameras of an empty scene
// on the null device (each culled and rendered; Engine), against a plain loop over the same cameras
// doing the device work a camera render must do (PlainLoop): the cull's world-to-clip, its planes
// and per-layer distances; then the set-up (back buffer and viewport, view and projection, the
// built-in camera values, the reflection matrix, the time values, the mono eye's stereo slots), the
// opaque pass's view loaded before and after it with the clear inside a scissor between, the
// transparent pass's view loaded around it with the bound surfaces kept, the flush after the render,
// and the set-up again for the final effects stage (with its viewport).
// The reference once only cleared and set the matrices (engine 29x it); then it did the set-up
// twice (5.4x: 130 against 24 us); it now does all three set-ups, the four view loads, the kept
// surfaces and the flush as the render does (3.5x: 133 against 38 us, medians of 5). The reflection
// name's ID kept per property registry and the object lighting context left out of passes with
// nothing queued then took the walk to 123 us (3.2x).
// Where the engine's time went before those two (perf, 64 cameras, per camera about 2.1 us): the
// three set-ups 26% (the work the reference does too; the matrix products 6%, the affine inverses
// 5%, the viewport from the pixel rectangle 4%, the reflection name looked up per set-up 2.6%); the
// two forward loops run on empty queues 21%, of which the loop's per-pass objects (the loop itself,
// the object lighting context and its sources 4.5%, the light textures, the shadow-map hook, the
// prepare over an empty queue) are about 13%; the render loop's context, shadow-data copy and queue build 4%; the
// cull 9% (culling parameters, the scene preparation, the culling groups); the cull results made,
// zeroed and dropped per camera about 9%; the stacks, messages and events the rest. The set-up keeps
// its last few inverses (camera-to-world, inverse projection) keyed by the exact matrix bits, so the
// repeated set-ups of one camera and cameras sharing a projection do not invert again. What keeps
// the walk above 2x is the render loop a camera render runs even with nothing to draw (its per-pass
// objects and the cull results, about 22% of the walk, work the reference has no counterpart for)
// with the device's matrices and built-in values kept exact. The walk allocates nothing in the
// steady state (the walk list, its stacks and the render loop's context are kept).
// Each camera used to make, zero and drop cull results of its own (about 5 KB, and the kept storage
// traded in and out: construction 4.9%, destruction 4.7%, the zeroing inlined in the walk about 5%).
// The walk now culls its cameras into one set, reset after each camera where the results were
// destroyed (the same releases in the same order, then every value as new results hold it): 3.44x
// and 3.34x before, 3.23x and 3.14x after in the same runs (medians of 5: 120 against 35 us and
// 128 against 38 us before, 122 against 38 and 122 against 39 us after; load average about 20).
// Where the walk's time goes now (perf, 64 cameras): the camera render 70%, of which the render loop
// 40% (its two forward loops on empty queues 19%: the loop objects and their preparation 6%, the
// view loads with the device's inverse view 4%; the after-opaque effects stage 11%, nearly all the
// set-up the reference does too; the loop's context, input and shadow-data copy 7%), the first
// set-up 11% and the final effects stage 8%; the cull 10%; the reset of the shared results 8% (the
// camera's culling parameters and shadow-culling record, 2.7 KB, written back to their defaults 3%,
// the base results' values and lists 4%); the stacks 3%. What keeps the walk above 2x: a camera
// render runs its render loop (both forward loops and the after-opaque effects stage, with their
// camera events and view loads) with nothing to draw, about 30% of the walk, and each camera's cull
// starts from results as new as a cull of its own would have (8%).
// Since the cull results borrow the storage kept from the last cull (which makes a populated
// frame's cull allocate nothing), the walk is 3.35x (117 against 35 us, medians of 5, two runs;
// 3.17x and 3.39x before in the same runs). Where its time goes now (perf, 64 cameras): the render loop
// 40% (the two forward loops on empty queues 18%), the three set-ups 24%, the image-effects stages
// 17%, the cull 9%, the cull results made and dropped per camera 14% (their construction 4.8% and
// destruction 4.0%, of which trading the kept storage in and out is 3.5%). The rules that keep the walk
// above 2x are the same: a camera render runs its render loop and its effects stages with nothing to
// draw, and each camera's cull has results of its own.
// A forward pass with nothing to prepare (no entries, no callback nodes) now does only what a pass
// does around its draws, without its loop record or the input its prepare reads; the after-opaque
// effects stage is left out when nothing is registered at it (no filters, no command buffers at its
// events) and nothing since the render's set-up could have moved the device (no entries, nothing at
// the opaque pass's events, no skybox, no depth-texture mode, no deferred path, no render in
// between), since it would only set the same state up again; and the device keeps the inverse of
// the last view it inverted. The reference no longer sets the camera up after the after-opaque stage
// either (that set-up is no longer work the render must do here). Medians of 5, same runs, load
// average 22-34: before 121.5 us against 38.8 us with the old reference (3.13x), and 121.5 us
// against the new reference's 28.6 us (4.25x); after 98.2-99.2 us against 26.6-28.6 us (3.5-3.7x;
// the reference gained from the kept view inverse too). Where the walk's time goes now (perf, 64
// cameras): the camera render 61%, of which the first set-up 12% and the final effects stage's
// set-up 10% (work the reference does too), the two forward passes around their absent draws 6% (the
// view loads and their view-projection products, the clear, fog, the lightmap decode values, four
// camera events), the loop's context, its input and the shadow-data copy 10%; the cull 12%; the
// reset of the walk's results 12%; the stacks 4%. What keeps the walk above 2x: every camera render
// sets the camera up for its final effects stage after its post-render step, halos and flares (the
// stage resolves the camera's target into where its output goes and runs its events, 10%), each
// camera's cull starts from results as new as a cull of its own would have (12%), and the render
// loop's context is made and filled anew for each render (10%).
// CullingGroup100k: one culling group of 100,000 spheres with three distance bands culled for its
// camera on one thread (visibility against the camera's planes, bands four spheres at a time, the
// two event passes; Engine), against a per-sphere, per-plane and per-threshold scalar loop writing
// the same state bytes (ScalarLoop). Goal: at least 2x.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/CullingGroup.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr int kWalkCameras = 64;

Camera* NewCamera(const char* name, float depth)
{
    GameObject* gameObject =
        CreateGameObjectWithComponentsFlags(name, true, 0, "Transform", "Camera", nullptr);
    if (gameObject == nullptr)
        return nullptr;
    auto* camera = static_cast<Camera*>(GameObjectQueryComponent(*gameObject, Camera::GetClassRuntimeType()));
    if (camera == nullptr)
        return nullptr;
    camera->SetDepth(depth);
    camera->SetClearFlags(CameraClearFlags::kSolidColor);
    return camera;
}

struct BenchCameras
{
    GfxDeviceNull device;
    Camera* single = nullptr;
    std::vector<Camera*> walk;

    bool Start()
    {
        InitializeRuntimeStatics();
        if (!InitializeEngineClassList())
            return false;
        SetGfxDevice(&device);
        // The player's time source stands behind the shader time values; a fixed one here.
        SetShaderTimeSource([] { return ShaderTimeInputs{1.0, 1.0f / 60.0f, 1.0f / 60.0f, 1.0}; });
        single = NewCamera("single", 100.0f);
        if (single == nullptr)
            return false;
        auto* transform = static_cast<Transform*>(GameObjectGetTransform(single->GetGameObject()));
        transform->SetPosition(Vector3f(1.0f, 2.0f, -10.0f));
        single->SetEnabled(false); // not part of the walk
        for (int i = 0; i < kWalkCameras; ++i)
        {
            Camera* camera = NewCamera("walk", float(i % 8));
            if (camera == nullptr)
                return false;
            camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f + 0.5f * float(i % 2), 1.0f));
            walk.push_back(camera);
        }
        return GetRenderManager().GetCameraCount() == kWalkCameras;
    }
};

BenchCameras& Cameras()
{
    static BenchCameras cameras;
    return cameras;
}

void BM_CameraSetup_Engine(benchmark::State& state)
{
    Camera& camera = *Cameras().single;
    float fov = 60.0f;
    CameraCullingParameters parameters;
    GlobalShaderPassState context;
    for (auto _ : state)
    {
        fov = fov == 60.0f ? 61.0f : 60.0f;
        camera.SetFov(fov);
        // Projection and view, set up on the device with the camera's built-in values.
        const CameraRenderMatrices matrices = GetCameraRenderMatrices(camera);
        CameraSetupRender(camera, context, matrices, kCameraRenderFlagNone);
        // World-to-clip (the culling matrix) and the culling planes.
        CameraPrepareCullingParameters(camera, 1, kCameraCullShadowCasters, parameters);
        benchmark::DoNotOptimize(parameters.culling.cullingMatrix.m_Data[5]);
        benchmark::DoNotOptimize(parameters.culling.scene.cullingPlanes[5].distance);
    }
}

void GlmPlanes(const glm::mat4& m, glm::vec4 planes[6])
{
    const glm::mat4 t = glm::transpose(m);
    for (int i = 0; i < 6; ++i)
    {
        glm::vec4 plane = t[3] + ((i % 2) == 0 ? 1.0f : -1.0f) * t[i / 2];
        plane /= glm::length(glm::vec3(plane));
        planes[i] = plane;
    }
}

// What the built-in values come to, kept where the shaders would read them.
struct GlmBuiltins
{
    glm::mat4 matrices[8];
    glm::vec4 vectors[12];
};

void BM_CameraSetup_Glm(benchmark::State& state)
{
    Camera& camera = *Cameras().single;
    const Vector3f p = camera.GetPosition();
    const glm::vec3 position(p.x, p.y, p.z);
    const float aspect = camera.GetAspect();
    const float width = 750.0f;
    const float height = 1334.0f;
    const float nearDistance = 0.3f;
    const float farDistance = 1000.0f;
    float fov = 60.0f;
    glm::vec4 planes[6];
    float layerDistances[32];
    GlmBuiltins builtins;
    for (auto _ : state)
    {
        fov = fov == 60.0f ? 61.0f : 60.0f;
        benchmark::DoNotOptimize(fov);
        const glm::mat4 projection = glm::perspective(glm::radians(fov), aspect, nearDistance, farDistance);
        // The view of a camera at `position` looking down +z, as a right-handed view (z flipped).
        const glm::mat4 flipZ = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
        const glm::mat4 view = flipZ * glm::inverse(glm::translate(glm::mat4(1.0f), position));
        const glm::mat4 cameraToWorldView = glm::inverse(view);
        // The built-ins: position, world-to-camera and back, reflection, projection and its inverse,
        // the clip planes of the device's view-projection, depth, screen and orthographic values.
        const glm::mat4 worldToCamera = flipZ * view;
        builtins.vectors[0] = glm::vec4(glm::vec3(cameraToWorldView[3]), 0.0f);
        builtins.matrices[0] = worldToCamera;
        builtins.matrices[1] = glm::inverse(worldToCamera);
        builtins.matrices[2] = worldToCamera * glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f));
        builtins.matrices[3] = projection;
        builtins.matrices[4] = glm::inverse(projection);
        builtins.matrices[5] = projection;
        builtins.matrices[6] = view;
        const glm::mat4 clip = projection * view;
        GlmPlanes(clip, planes);
        for (int i = 0; i < 6; ++i)
            builtins.vectors[1 + i] = planes[i];
        const float r = farDistance / nearDistance;
        builtins.vectors[7] = glm::vec4(1.0f, nearDistance, farDistance, 1.0f / farDistance);
        builtins.vectors[8] = glm::vec4(width, height, 1.0f + 1.0f / width, 1.0f + 1.0f / height);
        builtins.vectors[9] = glm::vec4(1.0f - r, r, (1.0f - r) / farDistance, r / farDistance);
        builtins.vectors[10] = glm::vec4(5.0f * aspect, 5.0f, 0.0f, projection[3][3] == 1.0f ? 1.0f : 0.0f);
        // The culling matrix and planes.
        GlmPlanes(clip, planes);
        const glm::vec3 forward = glm::normalize(glm::vec3(cameraToWorldView[2]));
        const float along = glm::dot(forward, position);
        planes[4] = glm::vec4(-forward, along - nearDistance);
        planes[5] = glm::vec4(forward, -along + farDistance);
        for (float& distance : layerDistances)
            distance = farDistance - along;
        benchmark::DoNotOptimize(builtins);
        benchmark::DoNotOptimize(planes[5].w);
        benchmark::DoNotOptimize(layerDistances[31]);
    }
}

// The six normalised planes of a clip matrix, written out plainly.
void PlainPlanes(const Matrix4x4f& m, Plane planes[6])
{
    for (int i = 0; i < 6; ++i)
    {
        const int row = i / 2;
        const float sign = (i % 2) == 0 ? 1.0f : -1.0f;
        Vector3f normal(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                        m.Get(3, 2) + sign * m.Get(row, 2));
        const float length = Magnitude(normal);
        planes[i] = Plane(normal / length, (m.Get(3, 3) + sign * m.Get(row, 3)) / length);
    }
}

void BM_CameraWalk64_Engine(benchmark::State& state)
{
    RenderManager& manager = GetRenderManager();
    for (auto _ : state)
    {
        manager.RenderOffscreenCameras();
        benchmark::DoNotOptimize(manager.RenderCameras(0));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWalkCameras);
}

// The device set-up a camera render makes, written out plainly: the back buffer bound and the
// viewport, the view and projection, and the camera's built-in values (position, world-to-camera and
// back, projection and its inverse, the six clip planes, depth, screen and orthographic values).
void PlainSetup(GfxDevice& device, Camera& camera, const Matrix4x4f& view, const Matrix4x4f& projection,
                const RectInt& rect, int32_t reflectionName)
{
    RenderTargetSetup targets;
    targets.color[0] = device.GetBackBufferColorSurface();
    targets.depth = device.GetBackBufferDepthSurface();
    targets.colorCount = 1;
    device.SetRenderTargets(targets);
    device.SetViewport(rect);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const Vector3f p = camera.GetPosition();
    values.vectors[kCameraBuiltinWorldSpaceCameraPos] = Vector4f(p.x, p.y, p.z, 0.0f);
    Matrix4x4f flipZ;
    Matrix4x4fSetScale(flipZ, Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f worldToCamera;
    Matrix4x4fMultiply(flipZ, view, worldToCamera);
    Matrix4x4InvertAffine(worldToCamera, values.matrices[kCameraBuiltinCameraToWorld]);
    values.matrices[kCameraBuiltinWorldToCamera] = worldToCamera;
    Matrix4x4f flipY;
    Matrix4x4fSetScale(flipY, Vector3f(1.0f, -1.0f, 1.0f));
    Matrix4x4f reflection;
    Matrix4x4fMultiply(worldToCamera, flipY, reflection);
    GetGlobalShaderProperties().SetMatrix(reflectionName, reflection.m_Data);
    SetShaderTimeValues(-1.0f);
    Matrix4x4f clip;
    Matrix4x4fMultiply(projection, view, clip);
    Plane planes[6];
    PlainPlanes(clip, planes);
    for (int i = 0; i < 6; ++i)
        values.vectors[kCameraBuiltinWorldClipPlanes0 + i] =
            Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance);
    const float nearDistance = camera.GetNear();
    const float farDistance = camera.GetFar();
    const float r = farDistance / nearDistance;
    values.vectors[kCameraBuiltinProjectionParams] =
        Vector4f(1.0f, nearDistance, farDistance, 1.0f / farDistance);
    const float width = float(rect.width);
    const float height = float(rect.height);
    values.vectors[kCameraBuiltinScreenParams] =
        Vector4f(width, height, 1.0f + 1.0f / width, 1.0f + 1.0f / height);
    values.vectors[kCameraBuiltinZBufferParams] =
        Vector4f(1.0f - r, r, (1.0f - r) / farDistance, r / farDistance);
    values.vectors[kCameraBuiltinOrthoParams] =
        Vector4f(camera.GetOrthographicSize() * camera.GetAspect(), camera.GetOrthographicSize(), 0.0f, 0.0f);
    values.matrices[kCameraBuiltinCameraProjection] = projection;
    Matrix4x4Invert(projection, values.matrices[kCameraBuiltinCameraInvProjection]);
    values.dirty = 1;
    // The mono eye's stereo slots.
    device.SetStereoMatrix(2, kStereoMatrixType17, values.matrices[kCameraBuiltinCameraInvProjection]);
    device.SetStereoMatrix(2, kStereoMatrixType4, worldToCamera);
    device.SetStereoMatrix(2, kStereoMatrixTypeCameraToWorld, values.matrices[kCameraBuiltinCameraToWorld]);
}

void BM_CameraWalk64_PlainLoop(benchmark::State& state)
{
    GfxDevice& device = Cameras().device;
    const std::vector<Camera*>& cameras = Cameras().walk;
    Plane planes[6];
    float layerDistances[32];
    const int32_t reflectionName = FastPropertyNameFromString("_Reflection");
    for (auto _ : state)
    {
        for (Camera* camera : cameras)
        {
            // The cull: world-to-clip, its six planes and the per-layer distances.
            const Matrix4x4f view = camera->GetWorldToCameraMatrix();
            const Matrix4x4f& projection = camera->GetProjectionMatrix();
            Matrix4x4f clip;
            Matrix4x4fMultiply(projection, view, clip);
            PlainPlanes(clip, planes);
            const Vector3f position = camera->GetPosition();
            const Vector3f forward(-view.Get(2, 0), -view.Get(2, 1), -view.Get(2, 2));
            const float along = Dot(forward, position);
            for (float& distance : layerDistances)
                distance = camera->GetFar() - along;
            benchmark::DoNotOptimize(planes[5].distance);
            benchmark::DoNotOptimize(layerDistances[31]);
            // The render: set-up; the opaque pass with the view loaded before and after it and
            // the clear inside a scissor; the transparent pass keeping what the surfaces hold, with
            // the view loaded around it (an after-opaque stage with nothing registered at it has
            // nothing to resolve and the device still holds the set-up); the flush after the
            // render; and the set-up again for the final effects stage (the viewport bound once
            // more before it).
            const RectInt rect = RoundViewportRect(camera->GetRenderRectangle());
            PlainSetup(device, *camera, view, projection, rect, reflectionName);
            device.SetViewMatrix(view);
            device.SetScissorRect(rect);
            device.Clear(kGfxClearAll, camera->GetBackgroundColor(), 1.0f, 0);
            device.DisableScissor();
            device.SetViewMatrix(view);
            device.SetViewMatrix(view);
            if (RenderSurfaceBase* color = device.GetActiveRenderColorSurface(0))
                color->loadAction = kLoadActionLoad;
            if (RenderSurfaceBase* depth = device.GetActiveRenderDepthSurface())
                depth->loadAction = kLoadActionLoad;
            device.SetViewMatrix(view);
            device.FlushCommands();
            device.SetViewport(rect);
            PlainSetup(device, *camera, view, projection, rect, reflectionName);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWalkCameras);
}
constexpr int kGroupSpheres = 100000;

struct BenchGroup
{
    std::vector<Sphere> spheres;
    CullingGroup* group = nullptr;
    CameraCullingParameters parameters;
    float bands[3] = {10.0f, 30.0f, 60.0f};

    BenchGroup()
    {
        uint32_t seed = 9;
        auto next = [&seed] { return float((seed = seed * 1664525u + 1013904223u) >> 8) / float(1 << 24); };
        for (int i = 0; i < kGroupSpheres; ++i)
            spheres.push_back(
                Sphere(Vector3f(next() * 100 - 50, next() * 100 - 50, next() * 100 - 60), next() * 2));
        Camera& camera = *Cameras().single;
        CameraPrepareCullingParameters(camera, 1, 0, parameters);
        group = CreateCullingGroup();
        group->SetTargetCamera(&camera);
        group->SetBoundingSpheres(spheres.data(), kGroupSpheres);
        group->SetBoundingDistances(bands, 3);
        group->SetDistanceReferencePoint(Vector3f(1.0f, 2.0f, -10.0f));
    }
    // Out of the list again, so that no other camera's cull meets it.
    ~BenchGroup() { DisposeCullingGroup(group); }
};

void BM_CullingGroup100k_Engine(benchmark::State& state)
{
    BenchGroup bench;
    Camera& camera = *Cameras().single;
    for (auto _ : state)
    {
        CullGroupsForCamera(GetCullingGroups(), JobFence(), camera, bench.parameters.culling.scene, nullptr);
        benchmark::DoNotOptimize(bench.group->GetState(kGroupSpheres - 1));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGroupSpheres);
}

void BM_CullingGroup100k_ScalarLoop(benchmark::State& state)
{
    BenchGroup bench;
    const SceneCullingParameters& p = bench.parameters.culling.scene;
    std::vector<uint8_t> states(kGroupSpheres), previous(kGroupSpheres);
    float squared[3];
    for (int b = 0; b < 3; ++b)
        squared[b] = bench.bands[b] * bench.bands[b];
    const Vector3f reference(1.0f, 2.0f, -10.0f);
    for (auto _ : state)
    {
        for (int i = 0; i < kGroupSpheres; ++i)
        {
            const Sphere& s = bench.spheres[size_t(i)];
            bool inside = true;
            for (int k = 0; k < p.cullingPlaneCount && inside; ++k)
            {
                const Plane& plane = p.cullingPlanes[k];
                inside = plane.normal.x * s.center.x + plane.normal.y * s.center.y +
                             plane.normal.z * s.center.z + plane.distance >=
                         -s.radius;
            }
            const Vector3f d = s.center - reference;
            const float value = d.x * d.x + d.y * d.y + d.z * d.z - s.radius * s.radius;
            uint8_t band = 0;
            for (float threshold : squared)
                band = uint8_t(band + (value > threshold ? 1 : 0));
            if (band >= 3)
                inside = false;
            states[size_t(i)] = uint8_t((inside ? 0x80 : 0) | band);
        }
        // The two event passes' comparisons.
        size_t changed = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < kGroupSpheres; ++i)
                if (states[size_t(i)] != previous[size_t(i)] &&
                    (pass == 1 || (states[size_t(i)] & 0x80) != 0))
                {
                    previous[size_t(i)] = states[size_t(i)];
                    ++changed;
                }
        benchmark::DoNotOptimize(changed);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGroupSpheres);
}
} // namespace

BENCHMARK(BM_CameraSetup_Engine)->Name("BM_CameraSetup/Engine");
BENCHMARK(BM_CameraSetup_Glm)->Name("BM_CameraSetup/Glm");
BENCHMARK(BM_CameraWalk64_Engine)->Name("BM_CameraWalk64/Engine");
BENCHMARK(BM_CameraWalk64_PlainLoop)->Name("BM_CameraWalk64/PlainLoop");
BENCHMARK(BM_CullingGroup100k_Engine)->Name("BM_CullingGroup100k/Engine");
BENCHMARK(BM_CullingGroup100k_ScalarLoop)->Name("BM_CullingGroup100k/ScalarLoop");

int main(int argc, char** argv)
{
    if (!Cameras().Start())
        return 2;
    return RunSelectedBenchmarks(argc, argv);
}
