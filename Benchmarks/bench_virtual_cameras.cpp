// The standard virtual camera's stages through the engine against the same maths over plain arrays:
//   BM_Brain100: one frame of the camera registry with one brain listed over 100 standard cameras,
//   each with a transposer body (world-up offset (0, 2, -6), damping 1), a composer aim (dead zone
//   0.1, soft zone 0.8, damping 0.5) and a noise stage (a two-layer cosine profile), standby mode
//   Always so each is computed every frame, each following its own moving target (/Engine); against
//   the three stages' maths for 100 states in a plain loop over arrays (/PlainLoop): the same damped
//   follow of the offset, the same composition of the aim through the same angular zones and
//   damping (the zones converted every frame, the pitch margin), and the same noise layers, without
//   the registry, components or managed objects.
// Expected: /Engine within 1.5 times /PlainLoop.
//
// The engine is set up as the player has it when scripts run (runtime statics, the engine class
// list, a scripting manager with the core module and the camera package, the time and delayed-call
// managers).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Components/Composer.h"
#include "Managed/Vevazuraduz/Components/MultiChannelNoise.h"
#include "Managed/Vevazuraduz/Components/Transposer.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Signals/NoiseSettings.h"
#include "Managed/Vevazuraduz/Utilities/Damper.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace virtualcamerabench
{
namespace
{
using Vevazuraduz::Damper;
using Vevazuraduz::NoiseLayer;
using Vevazuraduz::Quaternion;
using Vevazuraduz::Rect;
using Vevazuraduz::Vector2;
using Vevazuraduz::Vector3;
using Vevazuraduz::VectorHelpers;

constexpr int kCameras = 100;
constexpr float kStep = 1.0f / 60.0f;
const Vector3 kUp{0.0f, 1.0f, 0.0f};
const Vector3 kOffset{0.0f, 2.0f, -6.0f};
constexpr float kDamping = 1.0f, kAimDamping = 0.5f, kDead = 0.1f, kSoft = 0.8f;

template <class T>
T* Produce()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

NoiseLayer CosineLayer(float frequency, float amplitude)
{
    NoiseLayer layer{};
    for (Vevazuraduz::NoiseChannel* channel : {&layer.m_X, &layer.m_Y, &layer.m_Z})
    {
        channel->m_Frequency = frequency;
        channel->m_Amplitude = amplitude;
        channel->m_Constant = true;
    }
    return layer;
}
const NoiseLayer kLayers[2] = {CosineLayer(0.3f, 0.1f), CosineLayer(2.0f, 0.02f)};
const Vector3 kNoiseOffsets{13.5f, -42.25f, 77.125f};

// Where target i is at frame f: each moves along x at its own speed.
Vector3 TargetAt(int i, std::int32_t frame)
{
    return Vector3{static_cast<float>(i) * 3.0f + 0.02f * (1 + i % 7) * static_cast<float>(frame), 0.5f,
                   static_cast<float>(i % 10)};
}

// The engine with its managers, 100 standard cameras with three stages each, and one brain.
struct CameraEngine
{
    std::vector<RazezAraruz::Transform*> targets;
    std::int32_t frame = 0;

    static MonoBehaviour* AddScript(GameObject& object, ScriptingClassPtr klass)
    {
        MonoBehaviour* script = Produce<MonoBehaviour>();
        if (script == nullptr || !GameObjectAddComponentInternal(object, script))
            return nullptr;
        script->SetScriptClass(klass, nullptr);
        ResetAndAwakeFromScript(*script, true);
        return script->GetInstance() != nullptr ? script : nullptr;
    }
    static RazezAraruz::Transform* TransformOf(GameObject& object)
    {
        return static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(&object))->get_transform();
    }
    bool Start()
    {
        if (!StartManagedBenchmarkScene({Vevazuraduz::kVevazuraduzFileName}))
            return false;
        TimeManager* time = Produce<TimeManager>();
        SetManagerInContext(kManagerTimeManager, time);
        SetManagerInContext(kManagerDelayedCallManager, Produce<DelayedCallManager>());
        if (time == nullptr)
            return false;
        GameObject* brainObject = CreateGameObjectWithComponentsFlags("brain", true, 0, "Transform", nullptr);
        if (brainObject == nullptr ||
            AddScript(*brainObject, Vevazuraduz::RedarudizedAdude::ManagedClass()) == nullptr)
            return false;
        auto* profile = RazezAraruz::ScriptableObject::CreateInstance<Vevazuraduz::NoiseSettings>();
        if (profile == nullptr)
            return false;
        scripting::GCHandleNew(profile, false);
        for (scripting::Array** side : {&profile->m_PositionLayers, &profile->m_OrientationLayers})
        {
            *side = scripting::ArrayNew(scripting::ManagedClassOf<NoiseLayer>::Get(), 2, nullptr);
            if (*side == nullptr)
                return false;
            scripting::ArrayData<NoiseLayer>(*side)[0] = kLayers[0];
            scripting::ArrayData<NoiseLayer>(*side)[1] = kLayers[1];
        }
        for (int i = 0; i < kCameras; ++i)
        {
            GameObject* targetObject =
                CreateGameObjectWithComponentsFlags("target", true, 0, "Transform", nullptr);
            GameObject* object = CreateGameObjectWithComponentsFlags("camera", true, 0, "Transform", nullptr);
            MonoBehaviour* script =
                object != nullptr ? AddScript(*object, Vevazuraduz::VevazuraduzVirtualCamera::ManagedClass())
                                  : nullptr;
            if (targetObject == nullptr || script == nullptr)
                return false;
            RazezAraruz::Transform* target = TransformOf(*targetObject);
            target->set_position(TargetAt(i, 0));
            auto* camera = static_cast<Vevazuraduz::VevazuraduzVirtualCamera*>(script->GetInstance());
            camera->m_StandbyUpdateMode = Vevazuraduz::StandbyUpdateMode::Always;
            camera->set_Follow(target);
            camera->set_LookAt(target);
            auto* body = camera->AddPipelineComponentOf<Vevazuraduz::Transposer>();
            auto* aim = camera->AddPipelineComponentOf<Vevazuraduz::Composer>();
            auto* noise = camera->AddPipelineComponentOf<Vevazuraduz::MultiChannelNoise>();
            if (body == nullptr || aim == nullptr || noise == nullptr)
                return false;
            body->m_OffsetSpace = Vevazuraduz::OffsetSpace::World;
            body->m_OffsetFromTarget = kOffset;
            aim->m_DeadZoneWidth = aim->m_DeadZoneHeight = kDead;
            aim->m_SoftZoneWidth = aim->m_SoftZoneHeight = kSoft;
            noise->m_NoiseProfile = profile;
            noise->mNoiseOffsets = kNoiseOffsets;
            targets.push_back(target);
        }
        Vevazuraduz::VirtualCameraRegistry::get_Instance()->set_CurrentUpdateFilter(
            Vevazuraduz::kUpdateFilterLate);
        return Vevazuraduz::VirtualCameraRegistry::get_Instance()->get_BrainCount() == 1;
    }
};

CameraEngine& Cameras()
{
    static CameraEngine engine;
    return engine;
}

void BM_Brain100_Engine(benchmark::State& state)
{
    CameraEngine& engine = Cameras();
    Vevazuraduz::VirtualCameraRegistry* registry = Vevazuraduz::VirtualCameraRegistry::get_Instance();
    for (auto _ : state)
    {
        ++engine.frame;
        for (int i = 0; i < kCameras; ++i)
            engine.targets[static_cast<std::size_t>(i)]->set_position(TargetAt(i, engine.frame));
        registry->UpdateActiveCamerasAt(~0, kUp, kStep, static_cast<float>(engine.frame) * kStep,
                                        engine.frame);
    }
    state.SetItemsProcessed(state.iterations() * kCameras);
}
BENCHMARK(BM_Brain100_Engine)->Name("BM_Brain100/Engine");

// One camera's stages over plain data: the damped follow, the composed aim and the noise.
struct PlainCamera
{
    Vector3 target{0, 0, 0};
    Vector3 previousTarget{0, 0, 0};
    Vector3 position{0, 0, 0};
    Quaternion orientation = Quaternion{0, 0, 0, 1};
    Vector3 previousLookAt{0, 0, 0}, previousPosition{0, 0, 0};
    Vector2 previousOffset{0, 0};
    Quaternion previousOrientation = Quaternion{0, 0, 0, 1};
    float noiseTime = 0;
    bool started = false;
};

void Clamp(const Vector3& target, const Vector3& position, Rect rect, Quaternion& rig, float fovH, float fovV,
           float deltaTime)
{
    const Vector3 dir = target - position;
    Vector2 rot = VectorHelpers::GetPitchYawToTarget(rig, dir, kUp);
    // The pitch kept a degree from straight up or down.
    const float angle = VectorHelpers::AngleBetween(dir, kUp);
    const float margin = 1.0f + fovV / 2.0f;
    if (angle < margin)
    {
        const float limit = 1.0f - (margin - angle) / fovV;
        if (rect.get_yMax() > limit)
        {
            rect.set_yMin(std::fmin(rect.get_yMin(), limit));
            rect.set_yMax(std::fmin(rect.get_yMax(), limit));
        }
    }
    else if (angle > 180.0f - margin)
    {
        const float limit = (angle - (180.0f - margin)) / fovV;
        if (limit > rect.get_yMin())
        {
            rect.set_yMin(std::fmax(rect.get_yMin(), limit));
            rect.set_yMax(std::fmax(rect.get_yMax(), limit));
        }
    }
    const auto beyond = [](float angle, float low, float high) {
        return angle < low ? angle - low : angle > high ? angle - high : 0.0f;
    };
    rot.x = beyond(rot.x, (rect.get_yMin() - 0.5f) * fovV, (rect.get_yMax() - 0.5f) * fovV);
    rot.y = beyond(rot.y, (rect.get_xMin() - 0.5f) * fovH, (rect.get_xMax() - 0.5f) * fovH);
    if (deltaTime >= 0.0f)
    {
        rot.x = Damper::Damp(rot.x, kAimDamping, deltaTime);
        rot.y = Damper::Damp(rot.y, kAimDamping, deltaTime);
    }
    rig = VectorHelpers::ApplyPitchYaw(rig, rot, kUp);
}

void StepPlain(PlainCamera& c, float deltaTime, const Rect& dead, const Rect& soft, float fovH, float fovV,
               float aspect)
{
    // The zones as fractions of the angular field, as the aim converts them every frame.
    const Rect deadFov = Vevazuraduz::Composer::ScreenRectToFov(dead, fovV, fovH, aspect);
    const Rect softFov = Vevazuraduz::Composer::ScreenRectToFov(soft, fovV, fovH, aspect);
    // Body: the target's move damped per axis in the offset's frame.
    const Quaternion axes = Quaternion::LookRotation(Vector3::Normalize(kOffset), kUp);
    Vector3 local = Quaternion::Inverse(axes) * (c.target - c.previousTarget);
    local = Damper::Damp(local, Vector3{kDamping, kDamping, kDamping}, deltaTime);
    c.previousTarget = c.previousTarget + axes * local;
    c.position = c.previousTarget + kOffset;
    // Aim: last frame's aim rebuilt, the soft zone as a limit, the dead zone damped.
    Quaternion rig =
        VectorHelpers::ApplyPitchYaw(Quaternion::LookRotation(c.previousLookAt - c.previousPosition, kUp),
                                     Vector2{-c.previousOffset.x, -c.previousOffset.y}, kUp);
    Clamp(c.target, c.position, softFov, rig, fovH, fovV, -1.0f);
    Clamp(c.target, c.position, deadFov, rig, fovH, fovV, deltaTime);
    c.previousPosition = c.position;
    c.previousLookAt = c.target;
    c.previousOrientation = rig;
    c.previousOffset = VectorHelpers::GetPitchYawToTarget(rig, c.target - c.position, kUp);
    // Noise: the layers' sums in the camera's axes and as Euler angles.
    c.noiseTime += deltaTime;
    Vector3 shake{0, 0, 0};
    Vector3 angles{0, 0, 0};
    for (const NoiseLayer& layer : kLayers)
    {
        shake = shake + layer.Evaluate(c.noiseTime, kNoiseOffsets);
        angles = angles + layer.Evaluate(c.noiseTime, kNoiseOffsets);
    }
    c.position = c.position + rig * shake;
    c.orientation = rig * Quaternion::Euler(angles);
}

void BM_Brain100_PlainLoop(benchmark::State& state)
{
    std::vector<PlainCamera> cameras(kCameras);
    const float fovV = 40.0f;
    const float aspect = 1.0f;
    const float fovH = static_cast<float>(
        2.0 * std::atan(std::tan(fovV * 0.017453292519943295 / 2.0) * aspect) * 57.29577951308232);
    Rect dead{};
    dead.Construct(0.5f - kDead / 2.0f, 0.5f - kDead / 2.0f, kDead, kDead);
    Rect soft{};
    soft.Construct(0.5f - kSoft / 2.0f, 0.5f - kSoft / 2.0f, kSoft, kSoft);
    for (int i = 0; i < kCameras; ++i)
    {
        PlainCamera& c = cameras[static_cast<std::size_t>(i)];
        c.target = c.previousTarget = c.previousLookAt = TargetAt(i, 0);
        c.previousPosition = c.target + kOffset;
    }
    std::int32_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int i = 0; i < kCameras; ++i)
        {
            PlainCamera& c = cameras[static_cast<std::size_t>(i)];
            c.target = TargetAt(i, frame);
            StepPlain(c, kStep, dead, soft, fovH, fovV, aspect);
        }
        benchmark::DoNotOptimize(cameras.data());
    }
    state.SetItemsProcessed(state.iterations() * kCameras);
}
BENCHMARK(BM_Brain100_PlainLoop)->Name("BM_Brain100/PlainLoop");
} // namespace
} // namespace virtualcamerabench

int main(int argc, char** argv)
{
    RegisterAllExportIcalls();
    if (!virtualcamerabench::Cameras().Start())
        return 2;
    return RunSelectedBenchmarks(argc, argv);
}
