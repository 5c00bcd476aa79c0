// Camera benchmarks.
// CameraSetup: the per-render matrix work of one camera whose projection changed: the projection,
// the view from its transform, world-to-clip and the six culling planes with the culling values
// (Engine: the camera's projection and CameraPrepareCullingParameters), against the same matrices
// and planes computed with glm 0.9.9 from the same inputs (Glm).
// CameraWalk64: both per-frame walks of the render manager over 64 enabled cameras of an empty scene
// on the null device (each culled and rendered: clear, viewport, view and projection; Engine),
// against a plain loop over the same cameras doing the same clears and matrix setups (view,
// projection, world-to-clip and its planes, viewport; PlainLoop).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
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
    for (auto _ : state)
    {
        fov = fov == 60.0f ? 61.0f : 60.0f;
        camera.SetFov(fov);
        const Matrix4x4f& projection = camera.GetProjectionMatrix();
        // The view, world-to-clip (the culling matrix) and the planes.
        CameraPrepareCullingParameters(camera, 1, kCameraCullShadowCasters, parameters);
        benchmark::DoNotOptimize(projection.m_Data[0]);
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

void BM_CameraSetup_Glm(benchmark::State& state)
{
    Camera& camera = *Cameras().single;
    const Vector3f p = camera.GetPosition();
    const glm::vec3 position(p.x, p.y, p.z);
    const float aspect = camera.GetAspect();
    float fov = 60.0f;
    glm::vec4 planes[6];
    float layerDistances[32];
    for (auto _ : state)
    {
        fov = fov == 60.0f ? 61.0f : 60.0f;
        benchmark::DoNotOptimize(fov);
        const glm::mat4 projection = glm::perspective(glm::radians(fov), aspect, 0.3f, 1000.0f);
        // The view of a camera at `position` looking down +z, as a right-handed view (z flipped).
        const glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) *
                               glm::inverse(glm::translate(glm::mat4(1.0f), position));
        const glm::mat4 clip = projection * view;
        GlmPlanes(clip, planes);
        const glm::vec3 forward = glm::normalize(glm::vec3(glm::inverse(view)[2]));
        const float along = glm::dot(forward, position);
        planes[4] = glm::vec4(-forward, along - 0.3f);
        planes[5] = glm::vec4(forward, -along + 1000.0f);
        for (float& distance : layerDistances)
            distance = 1000.0f - along;
        benchmark::DoNotOptimize(projection[0][0]);
        benchmark::DoNotOptimize(view[3][0]);
        benchmark::DoNotOptimize(clip[1][1]);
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

void BM_CameraWalk64_PlainLoop(benchmark::State& state)
{
    GfxDevice& device = Cameras().device;
    const std::vector<Camera*>& cameras = Cameras().walk;
    Plane planes[6];
    for (auto _ : state)
    {
        for (Camera* camera : cameras)
        {
            // The matrices a render sets up: view, projection, world-to-clip and its six planes.
            const Matrix4x4f view = camera->GetWorldToCameraMatrix();
            const Matrix4x4f& projection = camera->GetProjectionMatrix();
            Matrix4x4f clip;
            Matrix4x4fMultiply(projection, view, clip);
            PlainPlanes(clip, planes);
            benchmark::DoNotOptimize(planes[5].distance);
            const RectInt rect = RoundViewportRect(camera->GetRenderRectangle());
            device.SetViewport(rect);
            device.SetViewMatrix(view);
            device.SetProjectionMatrix(projection);
            device.SetScissorRect(rect);
            device.Clear(kGfxClearAll, camera->GetBackgroundColor(), 1.0f, 0);
            device.DisableScissor();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWalkCameras);
}
} // namespace

BENCHMARK(BM_CameraSetup_Engine)->Name("BM_CameraSetup/Engine");
BENCHMARK(BM_CameraSetup_Glm)->Name("BM_CameraSetup/Glm");
BENCHMARK(BM_CameraWalk64_Engine)->Name("BM_CameraWalk64/Engine");
BENCHMARK(BM_CameraWalk64_PlainLoop)->Name("BM_CameraWalk64/PlainLoop");

int main(int argc, char** argv)
{
    if (!Cameras().Start())
        return 2;
    return RunSelectedBenchmarks(argc, argv);
}
