// The camera package's state blend against the same formulas written over glm floats:
//   BM_StateLerp: CameraState::Lerp of two states that both look at a point through perspective
//   lenses of different field-of-view values (the full path: lens, up, the frustum-height field of
//   view and its look-at weight, positions, and the orientation that keeps each camera's offset from
//   its target) (/Engine) against that path in glm (/GlmModel), over the same 1,024 state pairs.
// Expected: /Engine within 1.5 times /GlmModel.
//   BM_RegistryPass100: one late update pass of the registry over 100 external cameras (standby mode
//   Always, so each is computed every pass) with one brain listed (/Engine), against the same 100
//   ComputeState calls (through the camera base's dispatcher) in a plain loop (/PlainLoop): the registry's
//   scheduling, liveness and bookkeeping against none. Expected: /Engine within 1.3 times /PlainLoop.
//
// The camera cases run on the engine set up as the player has it when scripts run (runtime statics,
// the engine class list, a scripting manager with the core module and the camera package, the time
// and delayed-call managers).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/Vevazuraduz/Core/CameraState.h"
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.h"
#include "Managed/Vevazuraduz/Core/VevazuraduzExternalCamera.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingHelpers.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Runtime.h"

namespace cameracorebench
{
namespace
{
using Vevazuraduz::CameraState;
using Vevazuraduz::Quaternion;
using Vevazuraduz::Vector3;

constexpr std::size_t kPairs = 1024;
constexpr float kRad2Deg = 57.29578f;

// A fixed pseudo-random sequence (no engine generator: the same pairs on every run).
float Next(std::uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
}

struct Pair
{
    CameraState a;
    CameraState b;
    float t;
};

const std::vector<Pair>& Pairs()
{
    static const std::vector<Pair> pairs = []
    {
        std::vector<Pair> out;
        std::uint32_t seed = 12345;
        for (std::size_t i = 0; i < kPairs; ++i)
        {
            Pair p{CameraState::get_Default(), CameraState::get_Default(), Next(seed)};
            for (CameraState* s : {&p.a, &p.b})
            {
                s->BasePosition = Vector3{Next(seed) * 20 - 10, Next(seed) * 5, Next(seed) * 20 - 10};
                s->LookAtPoint = Vector3{Next(seed) * 4 - 2, Next(seed), Next(seed) * 4 - 2};
                const Vector3 dir = s->LookAtPoint - s->BasePosition;
                // Looking near, not exactly at, the target: an offset for the blend to keep.
                s->BaseOrientation = RazezAraruz::math::LookRotation(dir, Vector3{0, 1, 0}) *
                                     Quaternion::Euler(Next(seed) * 6 - 3, Next(seed) * 6 - 3, 0);
                s->Lens.FieldOfView = 30 + Next(seed) * 50;
            }
            out.push_back(p);
        }
        return out;
    }();
    return pairs;
}

// ---- The glm model of the same path ----

struct GlmState
{
    float fov, ortho, nearPlane, farPlane, roll;
    glm::vec3 up, lookAt, position, positionAdjustment;
    glm::quat orientation, orientationAdjustment;
    float score;
};

glm::vec3 G(Vector3 v)
{
    return glm::vec3(v.x, v.y, v.z);
}
glm::quat G(Quaternion q)
{
    return glm::quat(q.w, q.x, q.y, q.z);
}
GlmState G(const CameraState& s)
{
    return GlmState{s.Lens.FieldOfView,   s.Lens.OrthographicSize,    s.Lens.NearClipPlane,
                    s.Lens.FarClipPlane,  s.Lens.RollAngle,           G(s.UpVector),
                    G(s.LookAtPoint),     G(s.BasePosition),          G(s.PositionAdjustment),
                    G(s.BaseOrientation), G(s.OrientationAdjustment), s.ShotScore};
}

glm::vec3 SlerpVector(glm::vec3 a, glm::vec3 b, float t)
{
    const float la = glm::length(a);
    const float lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f)
        return glm::mix(a, b, t);
    const glm::vec3 na = a / la;
    const glm::vec3 nb = b / lb;
    const float angle = std::acos(glm::clamp(glm::dot(na, nb), -1.0f, 1.0f));
    glm::vec3 dir;
    if (angle < 1e-5f)
        dir = glm::normalize(glm::mix(na, nb, t));
    else
        dir = (std::sin((1 - t) * angle) * na + std::sin(t * angle) * nb) / std::sin(angle);
    return dir * glm::mix(la, lb, t);
}

float AngleBetween(glm::vec3 a, glm::vec3 b)
{
    a = glm::normalize(a);
    b = glm::normalize(b);
    return 2.0f * std::atan2(glm::length(a - b), glm::length(a + b)) * kRad2Deg;
}

float SignedAngle(glm::vec3 from, glm::vec3 to, glm::vec3 normal)
{
    const float angle = AngleBetween(from, to);
    return glm::dot(normal, glm::cross(from, to)) < 0 ? -angle : angle;
}

glm::vec3 Project(glm::vec3 v, glm::vec3 n)
{
    return v - glm::dot(v, n) * n;
}

glm::vec2 PitchYaw(glm::quat orientation, glm::vec3 direction, glm::vec3 worldUp)
{
    const glm::quat toLocal = glm::inverse(orientation);
    const glm::vec3 up = toLocal * worldUp;
    const glm::vec3 dir = toLocal * direction;
    float yaw = 0;
    const glm::vec3 h = Project(dir, up);
    if (glm::dot(h, h) >= 9.999999e-9f)
        yaw = SignedAngle(Project(glm::vec3(0, 0, 1), up), h, up);
    const glm::quat q = glm::angleAxis(glm::radians(yaw), up);
    return glm::vec2(SignedAngle(q * glm::vec3(0, 0, 1), dir, q * glm::vec3(1, 0, 0)), yaw);
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up)
{
    return glm::quatLookAtLH(glm::normalize(forward), up);
}

GlmState GlmLerp(const GlmState& a, const GlmState& b, float t)
{
    t = glm::clamp(t, 0.0f, 1.0f);
    GlmState r{};
    r.fov = glm::mix(a.fov, b.fov, t);
    r.ortho = glm::mix(a.ortho, b.ortho, t);
    r.nearPlane = glm::mix(a.nearPlane, b.nearPlane, t);
    r.farPlane = glm::mix(a.farPlane, b.farPlane, t);
    r.roll = glm::mix(a.roll, b.roll, t);
    r.up = SlerpVector(a.up, b.up, t);
    r.score = glm::mix(a.score, b.score, t);
    r.positionAdjustment = glm::mix(a.positionAdjustment, b.positionAdjustment, t);
    r.orientationAdjustment = glm::slerp(a.orientationAdjustment, b.orientationAdjustment, t);
    float tl = t;
    if (std::fabs(a.fov - b.fov) > 1e-6f)
    {
        const float distA =
            glm::max(glm::length(a.lookAt - (a.position + a.positionAdjustment)), a.nearPlane);
        const float distB =
            glm::max(glm::length(b.lookAt - (b.position + b.positionAdjustment)), b.nearPlane);
        const float hA = 2 * distA * std::tan(a.fov * 0.017453292f * 0.5f);
        const float hB = 2 * distB * std::tan(b.fov * 0.017453292f * 0.5f);
        const float h = glm::mix(hA, hB, t);
        const float d = glm::mix(distA, distB, t);
        float fov = d > 0.0001f ? 2 * std::atan(h / (2 * d)) * kRad2Deg : 179.0f;
        fov = glm::clamp(fov, glm::min(a.fov, b.fov), glm::max(a.fov, b.fov));
        r.fov = fov;
        tl = std::fabs((fov - a.fov) / (b.fov - a.fov));
    }
    r.lookAt = glm::mix(a.lookAt, b.lookAt, tl);
    r.position = glm::mix(a.position, b.position, t);
    const glm::vec3 dir = glm::normalize(r.lookAt - (r.position + r.positionAdjustment));
    const glm::quat q = LookRotation(dir, r.up);
    const glm::vec2 offA = -PitchYaw(a.orientation, a.lookAt - (a.position + a.positionAdjustment), a.up);
    const glm::vec2 offB = -PitchYaw(b.orientation, b.lookAt - (b.position + b.positionAdjustment), b.up);
    const glm::vec2 off = glm::mix(offA, offB, tl);
    r.orientation = glm::angleAxis(glm::radians(off.y), r.up) * q *
                    glm::angleAxis(glm::radians(off.x), glm::vec3(1, 0, 0));
    return r;
}

void BM_StateLerp_Engine(benchmark::State& state)
{
    const std::vector<Pair>& pairs = Pairs();
    std::size_t i = 0;
    for (auto _ : state)
    {
        const Pair& p = pairs[i++ % kPairs];
        CameraState r = CameraState::Lerp(p.a, p.b, p.t);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_StateLerp_Engine)->Name("BM_StateLerp/Engine");

void BM_StateLerp_GlmModel(benchmark::State& state)
{
    std::vector<GlmState> a, b;
    std::vector<float> t;
    for (const Pair& p : Pairs())
    {
        a.push_back(G(p.a));
        b.push_back(G(p.b));
        t.push_back(p.t);
    }
    std::size_t i = 0;
    for (auto _ : state)
    {
        const std::size_t k = i++ % kPairs;
        GlmState r = GlmLerp(a[k], b[k], t[k]);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_StateLerp_GlmModel)->Name("BM_StateLerp/GlmModel");

constexpr int kPassCameras = 100;

template <class T>
T* Produce()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The engine with its managers, 100 external cameras and one brain.
struct CameraEngine
{
    std::vector<Vevazuraduz::VevazuraduzExternalCamera*> cameras;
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
    bool Start()
    {
        // The engine as the player starts it when scripts run, with the camera package; the brain
        // and cameras ask the time and delayed-call managers.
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
        for (int i = 0; i < kPassCameras; ++i)
        {
            GameObject* object = CreateGameObjectWithComponentsFlags("camera", true, 0, "Transform", nullptr);
            MonoBehaviour* script =
                object != nullptr ? AddScript(*object, Vevazuraduz::VevazuraduzExternalCamera::ManagedClass())
                                  : nullptr;
            if (script == nullptr)
                return false;
            auto* camera = static_cast<Vevazuraduz::VevazuraduzExternalCamera*>(script->GetInstance());
            camera->m_StandbyUpdateMode = Vevazuraduz::StandbyUpdateMode::Always;
            camera->get_transform()->set_position(Vector3{static_cast<float>(i), 0.0f, 0.0f});
            cameras.push_back(camera);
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

void BM_RegistryPass100_Engine(benchmark::State& state)
{
    CameraEngine& engine = Cameras();
    Vevazuraduz::VirtualCameraRegistry* registry = Vevazuraduz::VirtualCameraRegistry::get_Instance();
    for (auto _ : state)
    {
        ++engine.frame;
        registry->UpdateActiveCamerasAt(~0, Vector3{0.0f, 1.0f, 0.0f}, 0.02f,
                                        static_cast<float>(engine.frame), engine.frame);
    }
    state.SetItemsProcessed(state.iterations() * kPassCameras);
}
BENCHMARK(BM_RegistryPass100_Engine)->Name("BM_RegistryPass100/Engine");

void BM_RegistryPass100_PlainLoop(benchmark::State& state)
{
    CameraEngine& engine = Cameras();
    for (auto _ : state)
        for (Vevazuraduz::VirtualCameraBase* camera : engine.cameras)
            camera->ComputeState(Vector3{0.0f, 1.0f, 0.0f},
                                 0.02f); // through the base, as any loop over cameras
    state.SetItemsProcessed(state.iterations() * kPassCameras);
}
BENCHMARK(BM_RegistryPass100_PlainLoop)->Name("BM_RegistryPass100/PlainLoop");
} // namespace
} // namespace cameracorebench

int main(int argc, char** argv)
{
    RegisterAllExportIcalls();
    if (!cameracorebench::Cameras().Start())
        return 2;
    return RunSelectedBenchmarks(argc, argv);
}
