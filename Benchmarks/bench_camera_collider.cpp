// The camera collider and the camera impulses through the engine against the same work done directly:
//   Collider20: 20 standard cameras with a camera collider (KeepHeight, radius 0.2) among 100 boxes,
//   each camera's body and aim stages run through the collider every iteration, every line of sight
//   clear, so each camera asks for the line-of-sight ray, the radius overlap and the obstruction ray
//   (/Engine); against the same three scene queries for the same cameras in a plain loop through the
//   managed physics queries (/DirectQueries). Expected: /Engine within 1.3 times /DirectQueries.
//   ImpulseSum: 100 live impulse events (held envelopes with a 0.5 s damped attack, radius 10,
//   exponential fall-off over 100, each playing a curve signal of three linear curves turned and
//   scaled by its impact velocity) summed at 10 listener positions each iteration through
//   ImpulseManager.SumImpulsesAt (/Engine); against the same envelope, fall-off, curve and signal
//   maths for the same events and listeners in a plain loop over arrays (/PlainLoop), without the
//   manager, the events' objects, the signal interface or the engine curves; like the signal, it
//   reads the three curves' lengths from their keys on every sample and evaluates each curve from
//   its keys (a binary search for the segment, then the Hermite of its two keys).
// Expected: /Engine within 1.5 times /PlainLoop.
//
// Where ImpulseSum's engine time goes (Release, g++ -O2; perf, and the engine with one step at a time
// replaced by a constant). Earlier: a key read copied the key through a returned temporary stored in pieces
// and read back whole (92 us against 17.5 us); then 59 us against 20.5 us (2.9x), with the poses written
// through the callers' references (stored, read back and stored again), two class table look-ups per signal
// sample, one clock read per event, the fall-off, the damped attack and the envelope out of line, a zeroed
// key and a framed internal call per key read, and the sum kept in the caller's pose. Now: the manager
// reads the clock once and samples each event through an inline body, adding into locals; the raw signals
// write into locals read back as written; the asset's class table is looked up once per sample; Damp's
// arithmetic, the envelope, the fall-off and the curve length are inline; AnimationCurve.GetKey, Evaluate,
// length and Keyframe.time are inline over their one internal call each, the key read's internal call has
// no frame, and Object.IsAlive is inline. 38 us against 18.9 us (2.0x). Of the 38 us: the signal's duration
// through the signal interface, read from its curves' keys (three key counts and six key reads through the
// curves' internal calls per sample), 12 us (32%): with a constant duration the engine takes 25.9 us
// (1.4x); the raw signal's value (its virtual call and the three curves' evaluations through their internal
// calls) 8 us (21%); the manager and event layer alone (envelope, fall-off, sum) 10 us (26%); the signal
// instance (its dispatch, alive check, fit, gain and turn) the rest. What misses 1.5x is the rule that
// every sample asks the signal for its duration through the signal interface and the curve signal reads it
// from its keys through the engine's curve calls, where the plain loop reads three lengths from its own
// arrays. The duration cannot be kept in the signal between samples: the managed layer sees a curve only
// through its members, and the serialization rewrites a curve's keys in place (same holder, same native
// block) without any of them, so nothing the signal can read without a curve call tells it the keys
// changed. Even one such call per curve (3 in place of 9) would leave about 30 us, 1.6x.
//
// The engine is set up as the player has it when scripts run (runtime statics, the engine class
// list, a scripting manager with the core module and the camera package, the time manager).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Impulse/ImpulseManager.h"
#include "Managed/Vevazuraduz/Impulse/ImpulseProfile.h"
#include "Managed/Vevazuraduz/Physics/CameraCollider.h"
#include "Managed/Vevazuraduz/Signals/CurveSignalAsset.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModuleInterface.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/GCHandle.h"

namespace impulsebench
{
namespace
{
using RazezAraruz::AnimationCurve;
using RazezAraruz::Quaternion;
using Vevazuraduz::ImpulseManager;
using Vevazuraduz::ImpulseProfile;
using Vevazuraduz::Vector3;

constexpr int kEvents = 100;
constexpr int kListeners = 10;
constexpr float kAttack = 0.5f;
constexpr float kRadius = 10.0f;
constexpr float kDissipation = 100.0f;
constexpr float kCurveEnd = 1.0f;
const float kLn100 = std::log(100.0f);
// The three curves run linearly from these values at 0 to the end values at kCurveEnd.
const Vector3 kCurveStart{0.0f, -1.0f, 0.25f};
const Vector3 kCurveFinish{0.5f, -0.5f, -0.25f};

Vector3 EventPosition(int i)
{
    return Vector3{static_cast<float>(i % 10) * 7.0f, 0.0f, static_cast<float>(i / 10) * 7.0f};
}
Vector3 EventVelocity(int i)
{
    return Vector3{0.1f * static_cast<float>(i % 3), -1.0f - 0.05f * static_cast<float>(i % 5), 0.2f};
}
Vector3 ListenerPosition(int j)
{
    return Vector3{static_cast<float>(j) * 6.5f, 2.0f, static_cast<float>(j % 4) * 15.0f};
}

template <class T>
T* Produce()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The engine with a time manager and 100 events raised from one profile.
struct ImpulseEngine
{
    float startTime = 0.0f;
    bool Start()
    {
        if (!StartManagedBenchmarkScene(
                {Vevazuraduz::kVevazuraduzFileName, RazezAraruz::kPhysicsModuleFileName}))
            return false;
        TimeManager* time = Produce<TimeManager>();
        if (time == nullptr)
            return false;
        SetManagerInContext(kManagerTimeManager, time);
        auto* signal = RazezAraruz::ScriptableObject::CreateInstance<Vevazuraduz::CurveSignalAsset>();
        auto* profile = static_cast<ImpulseProfile*>(scripting::ObjectNew(ImpulseProfile::ManagedClass()));
        if (signal == nullptr || profile == nullptr)
            return false;
        scripting::GCHandleNew(signal, false);
        scripting::GCHandleNew(profile, false);
        signal->m_CurveX = AnimationCurve::Linear(0.0f, kCurveStart.x, kCurveEnd, kCurveFinish.x);
        signal->m_CurveY = AnimationCurve::Linear(0.0f, kCurveStart.y, kCurveEnd, kCurveFinish.y);
        signal->m_CurveZ = AnimationCurve::Linear(0.0f, kCurveStart.z, kCurveEnd, kCurveFinish.z);
        profile->Construct();
        profile->m_Signal = signal;
        profile->m_RandomStart = false;
        profile->m_Envelope.m_AttackTime = kAttack;
        profile->m_Envelope.m_HoldForever = true;
        profile->m_ImpactRadius = kRadius;
        profile->m_DissipationMode = Vevazuraduz::ImpulseDissipationMode::ExponentialFalloff;
        profile->m_DissipationDistance = kDissipation;
        ImpulseManager::get_Instance()->Clear();
        startTime = RazezAraruz::Time::get_time();
        for (int i = 0; i < kEvents; ++i)
            profile->CreateEvent(EventPosition(i), EventVelocity(i));
        return ImpulseManager::get_Instance()->get_ActiveEventCount() == kEvents;
    }
};
ImpulseEngine& Impulses()
{
    static ImpulseEngine engine;
    return engine;
}

void BM_ImpulseSum_Engine(benchmark::State& state)
{
    ImpulseManager* manager = ImpulseManager::get_Instance();
    Vector3 total{0.0f, 0.0f, 0.0f};
    for (auto _ : state)
    {
        for (int j = 0; j < kListeners; ++j)
        {
            Vector3 position{};
            Quaternion rotation{};
            manager->SumImpulsesAt(ListenerPosition(j), false, 1, position, rotation);
            total = total + position;
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kEvents * kListeners);
}
BENCHMARK(BM_ImpulseSum_Engine)->Name("BM_ImpulseSum/Engine");

// A curve as plain keys (time, value, in and out slopes), evaluated as the engine evaluates an
// unweighted curve clamped at both ends: the segment found by a binary search over the key times,
// then the cubic Hermite of its two keys.
struct PlainKey
{
    float time, value, inSlope, outSlope;
};
struct PlainCurve
{
    std::vector<PlainKey> keys;
    static PlainCurve Linear(float t0, float v0, float t1, float v1)
    {
        const float slope = (v1 - v0) / (t1 - t0);
        return PlainCurve{{{t0, v0, slope, slope}, {t1, v1, slope, slope}}};
    }
    // The length the signal reads from the keys on every sample.
    float Length() const { return keys.size() < 2 ? 0.0f : keys.back().time - keys.front().time; }
    float Evaluate(float t) const
    {
        if (keys.empty())
            return 0.0f;
        if (t <= keys.front().time)
            return keys.front().value;
        if (t >= keys.back().time)
            return keys.back().value;
        std::size_t lo = 0, hi = keys.size() - 1;
        while (hi - lo > 1)
        {
            const std::size_t mid = (lo + hi) / 2;
            (keys[mid].time <= t ? lo : hi) = mid;
        }
        const PlainKey& a = keys[lo];
        const PlainKey& b = keys[hi];
        const float dt = b.time - a.time;
        const float u = (t - a.time) / dt;
        const float u2 = u * u, u3 = u2 * u;
        return (2.0f * u3 - 3.0f * u2 + 1.0f) * a.value + (u3 - 2.0f * u2 + u) * a.outSlope * dt +
               (u3 - u2) * b.inSlope * dt + (-2.0f * u3 + 3.0f * u2) * b.value;
    }
};

// The same events over plain arrays.
struct PlainEvents
{
    std::vector<float> px, py, pz, vx, vy, vz, start;
    PlainCurve curveX = PlainCurve::Linear(0.0f, kCurveStart.x, kCurveEnd, kCurveFinish.x);
    PlainCurve curveY = PlainCurve::Linear(0.0f, kCurveStart.y, kCurveEnd, kCurveFinish.y);
    PlainCurve curveZ = PlainCurve::Linear(0.0f, kCurveStart.z, kCurveEnd, kCurveFinish.z);
    PlainEvents()
    {
        for (int i = 0; i < kEvents; ++i)
        {
            const Vector3 p = EventPosition(i);
            const Vector3 v = EventVelocity(i);
            px.push_back(p.x);
            py.push_back(p.y);
            pz.push_back(p.z);
            vx.push_back(v.x);
            vy.push_back(v.y);
            vz.push_back(v.z);
            start.push_back(Impulses().startTime);
        }
    }
};

// The rotation taking (0, -1, 0) onto v (normalised), as a quaternion (x, y, z, w).
void FromDown(float x, float y, float z, float q[4])
{
    const float length = std::sqrt(x * x + y * y + z * z);
    x /= length;
    y /= length;
    z /= length;
    // axis = down × v = (-1 * z - 0, 0 * x - 0 * z, 0 - (-1) * x) = (-z, 0, x); cos = -y.
    const float w = 1.0f - y;
    float qx = -z, qy = 0.0f, qz = x, qw = w;
    const float n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    if (n < 1e-6f)
    {
        qx = 1.0f; // straight up: half a turn about X
        qy = qz = qw = 0.0f;
    }
    else
    {
        qx /= n;
        qy /= n;
        qz /= n;
        qw /= n;
    }
    q[0] = qx;
    q[1] = qy;
    q[2] = qz;
    q[3] = qw;
}
void Rotate(const float q[4], float& x, float& y, float& z)
{
    // v + 2 w (u × v) + 2 u × (u × v)
    const float ux = q[0], uy = q[1], uz = q[2], w = q[3];
    const float cx = uy * z - uz * y, cy = uz * x - ux * z, cz = ux * y - uy * x;
    const float ccx = uy * cz - uz * cy, ccy = uz * cx - ux * cz, ccz = ux * cy - uy * cx;
    x += 2.0f * (w * cx + ccx);
    y += 2.0f * (w * cy + ccy);
    z += 2.0f * (w * cz + ccz);
}

void BM_ImpulseSum_PlainLoop(benchmark::State& state)
{
    static const PlainEvents events;
    const float now = RazezAraruz::Time::get_time();
    float tx = 0.0f, ty = 0.0f, tz = 0.0f;
    for (auto _ : state)
    {
        for (int j = 0; j < kListeners; ++j)
        {
            const Vector3 listener = ListenerPosition(j);
            float sx = 0.0f, sy = 0.0f, sz = 0.0f;
            for (int i = 0; i < kEvents; ++i)
            {
                const auto k = static_cast<std::size_t>(i);
                const float t = now - events.start[k];
                // Held envelope: the damped attack, then 1.
                const float envelope =
                    t < 0.0f ? 0.0f : (t < kAttack ? 1.0f - std::exp(-kLn100 * t / kAttack) : 1.0f);
                const float dx = listener.x - events.px[k], dy = listener.y - events.py[k],
                            dz = listener.z - events.pz[k];
                const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
                float falloff = 1.0f;
                if (distance >= kRadius)
                {
                    const float x = distance - kRadius;
                    falloff = x < kDissipation ? std::exp(-kLn100 * x / kDissipation) : 0.0f;
                }
                // The signal's length read from its curves each sample (a held envelope plays the
                // signal at its own time, so it is read and not used), then the three curves at t.
                float length =
                    std::max({events.curveX.Length(), events.curveY.Length(), events.curveZ.Length()});
                benchmark::DoNotOptimize(length);
                float x = events.curveX.Evaluate(t);
                float y = events.curveY.Evaluate(t);
                float z = events.curveZ.Evaluate(t);
                const float vx = events.vx[k], vy = events.vy[k], vz = events.vz[k];
                const float gain = std::sqrt(vx * vx + vy * vy + vz * vz);
                x *= gain;
                y *= gain;
                z *= gain;
                float q[4];
                FromDown(vx, vy, vz, q);
                Rotate(q, x, y, z);
                const float scale = envelope * falloff;
                sx += x * scale;
                sy += y * scale;
                sz += z * scale;
            }
            tx += sx;
            ty += sy;
            tz += sz;
        }
    }
    benchmark::DoNotOptimize(tx + ty + tz);
    state.SetItemsProcessed(state.iterations() * kEvents * kListeners);
}
BENCHMARK(BM_ImpulseSum_PlainLoop)->Name("BM_ImpulseSum/PlainLoop");

// Both sides sum the same: one pass of each at every listener, compared before the runs.
bool SameSums()
{
    const PlainEvents events;
    const float now = RazezAraruz::Time::get_time();
    for (int j = 0; j < kListeners; ++j)
    {
        Vector3 engine{};
        Quaternion rotation{};
        ImpulseManager::get_Instance()->SumImpulsesAt(ListenerPosition(j), false, 1, engine, rotation);
        const Vector3 listener = ListenerPosition(j);
        double sx = 0.0, sy = 0.0, sz = 0.0;
        for (int i = 0; i < kEvents; ++i)
        {
            const auto k = static_cast<std::size_t>(i);
            const float t = now - events.start[k];
            const float envelope =
                t < 0.0f ? 0.0f : (t < kAttack ? 1.0f - std::exp(-kLn100 * t / kAttack) : 1.0f);
            const float dx = listener.x - events.px[k], dy = listener.y - events.py[k],
                        dz = listener.z - events.pz[k];
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            float falloff = 1.0f;
            if (distance >= kRadius)
            {
                const float x = distance - kRadius;
                falloff = x < kDissipation ? std::exp(-kLn100 * x / kDissipation) : 0.0f;
            }
            const float u = t <= 0.0f ? 0.0f : (t >= kCurveEnd ? 1.0f : t / kCurveEnd);
            float x = kCurveStart.x + (kCurveFinish.x - kCurveStart.x) * u;
            float y = kCurveStart.y + (kCurveFinish.y - kCurveStart.y) * u;
            float z = kCurveStart.z + (kCurveFinish.z - kCurveStart.z) * u;
            const float vx = events.vx[k], vy = events.vy[k], vz = events.vz[k];
            const float gain = std::sqrt(vx * vx + vy * vy + vz * vz);
            x *= gain;
            y *= gain;
            z *= gain;
            float q[4];
            FromDown(vx, vy, vz, q);
            Rotate(q, x, y, z);
            sx += x * envelope * falloff;
            sy += y * envelope * falloff;
            sz += z * envelope * falloff;
        }
        const double error = std::fabs(sx - engine.x) + std::fabs(sy - engine.y) + std::fabs(sz - engine.z);
        if (!(error < 1e-3 * (1.0 + std::fabs(sx) + std::fabs(sy) + std::fabs(sz))))
        {
            std::fprintf(stderr, "listener %d: engine (%g, %g, %g), plain loop (%g, %g, %g)\n", j, engine.x,
                         engine.y, engine.z, sx, sy, sz);
            return false;
        }
    }
    return true;
}

// ---- Collider20

constexpr int kColliderCameras = 20;
constexpr int kBoxes = 100;
constexpr float kCameraRadius = 0.2f;

// Camera i and its target: a line of sight along +Z, between rows of boxes.
Vector3 CameraAt(int i)
{
    return Vector3{static_cast<float>(i) * 4.0f, 1.0f, -10.0f};
}
Vector3 TargetOf(int i)
{
    return Vector3{static_cast<float>(i) * 4.0f, 1.0f, 0.0f};
}

struct ColliderScene
{
    std::vector<Vevazuraduz::VevazuraduzVirtualCamera*> cameras;
    std::vector<Vevazuraduz::CameraCollider*> colliders;
    scripting::Array* overlapBuffer = nullptr;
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
        if (GetIPhysics() == nullptr)
            return false;
        auto* physics = Produce<PhysicsManager>();
        if (physics == nullptr)
            return false;
        physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, physics);
        // Boxes in rows beside the lines of sight: the cameras' lanes stay clear.
        for (int b = 0; b < kBoxes; ++b)
        {
            GameObject* box =
                CreateGameObjectWithComponentsFlags("box", true, 0, "Transform", "BoxCollider", nullptr);
            if (box == nullptr)
                return false;
            static_cast<Transform*>(GameObjectGetTransform(*box))
                ->SetPosition(Vector3f(static_cast<float>(b % kColliderCameras) * 4.0f + 2.0f, 1.0f,
                                       -10.0f + static_cast<float>(b / kColliderCameras) * 2.0f));
        }
        for (int i = 0; i < kColliderCameras; ++i)
        {
            GameObject* object = CreateGameObjectWithComponentsFlags("camera", true, 0, "Transform", nullptr);
            MonoBehaviour* camera =
                object != nullptr ? AddScript(*object, Vevazuraduz::VevazuraduzVirtualCamera::ManagedClass())
                                  : nullptr;
            MonoBehaviour* collider =
                camera != nullptr ? AddScript(*object, Vevazuraduz::CameraCollider::ManagedClass()) : nullptr;
            if (collider == nullptr)
                return false;
            auto* extension = static_cast<Vevazuraduz::CameraCollider*>(collider->GetInstance());
            extension->m_Strategy = Vevazuraduz::ObstacleStrategy::KeepHeight;
            extension->m_CameraRadius = kCameraRadius;
            cameras.push_back(static_cast<Vevazuraduz::VevazuraduzVirtualCamera*>(camera->GetInstance()));
            colliders.push_back(extension);
        }
        overlapBuffer = scripting::ArrayNew(RazezAraruz::Collider::ManagedClass(), 5, nullptr);
        if (overlapBuffer == nullptr)
            return false;
        scripting::GCHandleNew(overlapBuffer, false);
        physics->Simulate(0.02f);
        return true;
    }
};
ColliderScene& Colliders()
{
    static ColliderScene scene;
    return scene;
}
Vevazuraduz::CameraState StateOf(int i)
{
    Vevazuraduz::CameraState state = Vevazuraduz::CameraState::get_Default();
    state.BasePosition = CameraAt(i);
    state.LookAtPoint = TargetOf(i);
    return state;
}

void BM_Collider20_Engine(benchmark::State& state)
{
    ColliderScene& scene = Colliders();
    float score = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kColliderCameras; ++i)
        {
            Vevazuraduz::CameraState camera = StateOf(i);
            const auto k = static_cast<std::size_t>(i);
            scene.colliders[k]->PostStageCallback(scene.cameras[k], Vevazuraduz::PipelineStage::Body, camera,
                                                  1.0f / 60.0f);
            scene.colliders[k]->PostStageCallback(scene.cameras[k], Vevazuraduz::PipelineStage::Aim, camera,
                                                  1.0f / 60.0f);
            score += camera.ShotScore;
        }
    }
    benchmark::DoNotOptimize(score);
    state.SetItemsProcessed(state.iterations() * kColliderCameras);
}
BENCHMARK(BM_Collider20_Engine)->Name("BM_Collider20/Engine");

void BM_Collider20_DirectQueries(benchmark::State& state)
{
    ColliderScene& scene = Colliders();
    using RazezAraruz::Physics;
    using RazezAraruz::QueryTriggerInteraction;
    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kColliderCameras; ++i)
        {
            const Vector3 camera = CameraAt(i);
            const Vector3 target = TargetOf(i);
            Vector3 dir = camera - target;
            const float d = dir.get_magnitude();
            dir = dir * (1.0f / d);
            RazezAraruz::RaycastHit hit{};
            RazezAraruz::Ray toCamera{};
            toCamera.Construct(target + dir * 0.1f, dir);
            hits += Physics::Raycast(toCamera, &hit, d - 0.1f + 0.001f, 1, QueryTriggerInteraction::Ignore);
            hits += Physics::OverlapSphereNonAlloc(camera, kCameraRadius, scene.overlapBuffer, 1,
                                                   QueryTriggerInteraction::Ignore);
            RazezAraruz::Ray toTarget{};
            toTarget.Construct(camera, target - camera);
            hits += Physics::Raycast(toTarget, &hit, d - 0.1f, 1, QueryTriggerInteraction::Ignore);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kColliderCameras);
}
BENCHMARK(BM_Collider20_DirectQueries)->Name("BM_Collider20/DirectQueries");
} // namespace
} // namespace impulsebench

int main(int argc, char** argv)
{
    RegisterAllExportIcalls();
    if (!impulsebench::Impulses().Start())
        return 2;
    if (!impulsebench::SameSums())
        return 3;
    if (!impulsebench::Colliders().Start())
        return 4;
    return RunSelectedBenchmarks(argc, argv);
}
