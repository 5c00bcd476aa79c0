// Group framing and the clear-shot choice through the engine against the same maths over plain
// arrays:
//   BM_GroupFraming32: one update of a screen-framing body (DollyThenZoom, default zones and limits)
//   following a target group of 32 members (/Engine); against the same steps for the same 32 points
//   in a plain loop (/PlainLoop): the view box of the members, the dolly to fill the view, the
//   angular bounds measured twice from the moved observer (pitch and yaw by the camera helpers'
//   formulas), the framing height with its damping, the near-face dolly, the zoom, the depth zone
//   and the dead zone, without components or managed objects.
//   BM_ClearShot16: one frame of a clear-shot camera choosing among 16 children whose shot scores
//   change every frame (/Engine); against the same comparisons of scores and priorities with the
//   same pending and minimum-duration bookkeeping over arrays (/PlainLoop).
// Expected: each /Engine within 1.5 times its /PlainLoop.
//
// The engine is set up as the player has it when scripts run (runtime statics, the engine class
// list, a scripting manager with the core module and the camera package, the time manager).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Body/FramingBody.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzClearShot.h"
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace cameragroupbench
{
namespace
{
using Vevazuraduz::CameraState;
using Vevazuraduz::Vector3;

constexpr int kMembers = 32;
constexpr int kChildren = 16;
constexpr float kStep = 1.0f / 60.0f;
const Vector3 kUp{0.0f, 1.0f, 0.0f};

template <class T>
T* Produce()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}
// Where member i is at frame f: a ring in front of the camera that breathes.
Vector3 MemberAt(int i, std::int32_t frame)
{
    const float angle = 6.2831853f * static_cast<float>(i) / kMembers;
    const float radius = 3.0f + std::sin(0.01f * static_cast<float>(frame));
    return Vector3{radius * std::cos(angle), 0.5f + 0.2f * static_cast<float>(i % 4),
                   20.0f + radius * std::sin(angle)};
}
float ScoreOf(int child, std::int32_t frame)
{
    return 0.5f + 0.5f * std::sin(0.05f * static_cast<float>(frame) + static_cast<float>(child));
}

struct GroupEngine
{
    std::vector<RazezAraruz::Transform*> members;
    std::vector<Vevazuraduz::VevazuraduzVirtualCamera*> children;
    Vevazuraduz::VevazuraduzTargetGroup* group = nullptr;
    Vevazuraduz::FramingBody* body = nullptr;
    Vevazuraduz::VevazuraduzClearShot* shot = nullptr;
    CameraState base;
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
    template <class T>
    static T* NewScript(const char* name)
    {
        GameObject* object = CreateGameObjectWithComponentsFlags(name, true, 0, "Transform", nullptr);
        MonoBehaviour* script = object != nullptr ? AddScript(*object, T::ManagedClass()) : nullptr;
        return script != nullptr ? static_cast<T*>(script->GetInstance()) : nullptr;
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
        group = NewScript<Vevazuraduz::VevazuraduzTargetGroup>("group");
        auto* framer = NewScript<Vevazuraduz::VevazuraduzVirtualCamera>("framer");
        if (group == nullptr || framer == nullptr)
            return false;
        scripting::Array* array = scripting::ArrayNew(
            scripting::ManagedClassOf<Vevazuraduz::VevazuraduzTargetGroup::Target>::Get(), kMembers, nullptr);
        if (array == nullptr)
            return false;
        for (int i = 0; i < kMembers; ++i)
        {
            GameObject* object = CreateGameObjectWithComponentsFlags("member", true, 0, "Transform", nullptr);
            if (object == nullptr)
                return false;
            RazezAraruz::Transform* member = TransformOf(*object);
            member->set_position(MemberAt(i, 0));
            auto& entry = scripting::ArrayData<Vevazuraduz::VevazuraduzTargetGroup::Target>(array)[i];
            entry.target = member;
            entry.weight = 1.0f;
            entry.radius = 0.5f;
            members.push_back(member);
        }
        group->m_Members = array;
        group->RefreshGroupTransform();
        framer->set_Follow(group->get_transform());
        body = framer->AddPipelineComponentOf<Vevazuraduz::FramingBody>();
        if (body == nullptr)
            return false;
        base = CameraState::get_Default();
        base.Lens.SensorSize = RazezAraruz::Vector2{16.0f, 9.0f};
        CameraState first = base;
        body->RunApplyStage(first, -1.0f);

        shot = NewScript<Vevazuraduz::VevazuraduzClearShot>("shot");
        if (shot == nullptr)
            return false;
        shot->m_ActivateAfter = 0.5f;
        shot->m_MinDuration = 1.0f;
        for (int i = 0; i < kChildren; ++i)
        {
            auto* child = NewScript<Vevazuraduz::VevazuraduzVirtualCamera>("child");
            if (child == nullptr)
                return false;
            child->get_transform()->SetParent(shot->get_transform(), false);
            child->m_Priority = i % 3;
            children.push_back(child);
        }
        shot->OnTransitionIn(nullptr, kUp, -1.0f);
        return shot->get_CurrentChild() != nullptr;
    }
};
GroupEngine& Engine()
{
    static GroupEngine engine;
    return engine;
}

void BM_GroupFraming32_Engine(benchmark::State& state)
{
    GroupEngine& engine = Engine();
    // The members stand still: each update measures, dollies and zooms anew all the same.
    for (int i = 0; i < kMembers; ++i)
        engine.members[static_cast<std::size_t>(i)]->set_position(MemberAt(i, 1));
    engine.group->RefreshGroupTransform();
    for (auto _ : state)
    {
        CameraState camera = engine.base;
        engine.body->RunApplyStage(camera, kStep);
        benchmark::DoNotOptimize(camera.BasePosition);
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_GroupFraming32_Engine)->Name("BM_GroupFraming32/Engine");

// The framing of the same members over plain arrays, in the camera's axes (the view looks along +z).
struct PlainFraming
{
    float x[kMembers], y[kMembers], z[kMembers], r[kMembers];
    float camX = 0.0f, camY = 0.0f, camZ = 10.0f;
    float previousHeight = 0.0f;
    float fov = 40.0f;
};
constexpr float kDegrees = 57.29578f;
float DampPlain(float initial, float dampTime, float deltaTime)
{
    const float k = -std::log(0.01f) / dampTime;
    return initial * (1.0f - std::exp(-k * deltaTime));
}
// The angle between two directions as the camera helpers measure it: 2·atan2(|a − b|, |a + b|) of
// the unit vectors, in degrees.
float AnglePlain(const float a[3], const float b[3])
{
    const float la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const float lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    float d2 = 0.0f, s2 = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float ua = a[k] / la, ub = b[k] / lb;
        d2 += (ua - ub) * (ua - ub);
        s2 += (ua + ub) * (ua + ub);
    }
    return 2.0f * std::atan2(std::sqrt(d2), std::sqrt(s2)) * kDegrees;
}
// Pitch and yaw towards a direction from an unturned observer with world up, the helpers' way: the
// yaw of the direction's horizontal part from forward, then the pitch from the yawed forward about
// the yawed right.
void PitchYawPlain(float dx, float dy, float dz, float& pitch, float& yaw)
{
    yaw = 0.0f;
    if (dx * dx + dz * dz >= 9.999999e-9f)
    {
        const float forward[3] = {0.0f, 0.0f, 1.0f}, flat[3] = {dx, 0.0f, dz};
        yaw = AnglePlain(forward, flat);
        if (dx < 0.0f)
            yaw = -yaw;
    }
    const float s = std::sin(yaw / kDegrees), c = std::cos(yaw / kDegrees);
    const float turned[3] = {s, 0.0f, c}, right[3] = {c, 0.0f, -s}, dir[3] = {dx, dy, dz};
    pitch = AnglePlain(turned, dir);
    const float cross[3] = {turned[1] * dir[2] - turned[2] * dir[1], turned[2] * dir[0] - turned[0] * dir[2],
                            turned[0] * dir[1] - turned[1] * dir[0]};
    if (right[0] * cross[0] + right[1] * cross[1] + right[2] * cross[2] < 0.0f)
        pitch = -pitch;
}
void AngularBounds(const PlainFraming& p, float ox, float oy, float oz, float lo[2], float hi[2],
                   float depth[2])
{
    for (int i = 0; i < kMembers; ++i)
    {
        const float dx = p.x[i] - ox, dy = p.y[i] - oy, dz = p.z[i] - oz;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float a = std::atan2(p.r[i], d) * kDegrees;
        float pitch = 0.0f, yaw = 0.0f;
        PitchYawPlain(dx, dy, dz, pitch, yaw);
        const float low[2] = {pitch - a, yaw - a}, high[2] = {pitch + a, yaw + a};
        for (int k = 0; k < 2; ++k)
        {
            lo[k] = i == 0 ? low[k] : std::min(lo[k], low[k]);
            hi[k] = i == 0 ? high[k] : std::max(hi[k], high[k]);
        }
        depth[0] = i == 0 ? dz - p.r[i] : std::min(depth[0], dz - p.r[i]);
        depth[1] = i == 0 ? dz + p.r[i] : std::max(depth[1], dz + p.r[i]);
    }
}
void BM_GroupFraming32_PlainLoop(benchmark::State& state)
{
    PlainFraming p;
    std::int32_t frame = 0;
    const float aspect = 16.0f / 9.0f, size = 0.8f, halfTan = std::tan(p.fov / 2.0f / kDegrees);
    for (int i = 0; i < kMembers; ++i)
    {
        const Vector3 m = MemberAt(i, 1);
        p.x[i] = m.x, p.y[i] = m.y, p.z[i] = m.z, p.r[i] = 0.5f;
    }
    for (auto _ : state)
    {
        ++frame;
        benchmark::DoNotOptimize(p.x);
        // The view box, its centre as the tracked point.
        float mn[3] = {1e30f, 1e30f, 1e30f}, mx[3] = {-1e30f, -1e30f, -1e30f};
        for (int i = 0; i < kMembers; ++i)
        {
            const float v[3] = {p.x[i] - p.camX, p.y[i] - p.camY, p.z[i] - p.camZ};
            for (int k = 0; k < 3; ++k)
                mn[k] = std::min(mn[k], v[k] - p.r[i]), mx[k] = std::max(mx[k], v[k] + p.r[i]);
        }
        const float c[3] = {(mn[0] + mx[0]) / 2, (mn[1] + mx[1]) / 2, (mn[2] + mx[2]) / 2};
        const float e[3] = {(mx[0] - mn[0]) / 2, (mx[1] - mn[1]) / 2, (mx[2] - mn[2]) / 2};
        const float h0 = std::max(2 * e[0] / aspect, 2 * e[1]);
        float dolly = c[2] - (e[2] + std::clamp(h0 / (2 * halfTan), 1.0f, 5000.0f));
        // The angular bounds from the moved observer, twice.
        float lo[2], hi[2], depth[2];
        float ox = p.camX + c[0], oy = p.camY + c[1], oz = p.camZ + dolly;
        AngularBounds(p, ox, oy, oz, lo, hi, depth);
        const float midPitch = (lo[0] + hi[0]) / 2, midYaw = (lo[1] + hi[1]) / 2;
        const float mid = (depth[0] + depth[1]) / 2;
        ox += mid * std::sin(midYaw / kDegrees);
        oy -= mid * std::sin(midPitch / kDegrees);
        AngularBounds(p, ox, oy, oz, lo, hi, depth);
        const float d = (depth[0] + depth[1]) / 2;
        const float half[2] = {std::min(std::max(hi[0], std::fabs(lo[0])), 89.5f),
                               std::min(std::max(hi[1], std::fabs(lo[1])), 89.5f)};
        const float w = 2 * d * std::tan(half[1] / kDegrees) / size;
        const float hgt = 2 * d * std::tan(half[0] / kDegrees) / size;
        float h = std::max(w / aspect, hgt);
        h = p.previousHeight + DampPlain(h - p.previousHeight, 1.0f, kStep);
        p.previousHeight = h;
        const float ez = std::min((depth[1] - depth[0]) / 2, (depth[1] - depth[0]) / 2 / size);
        const float cz = d + dolly - dolly;
        const float cc = std::max(cz, ez + 0.1f);
        dolly = std::clamp(dolly + cz - (ez + std::clamp((cc - ez) * h / cc / (2 * halfTan), 1.0f, 5000.0f)),
                           -5000.0f, 5000.0f);
        const float zoomDepth = d + dolly - dolly;
        p.fov = std::clamp(2 * std::atan(h / (2 * zoomDepth)) * kDegrees, 3.0f, 60.0f);
        // The depth zone and the dead zone: damped moves of the camera.
        const float offsetZ = dolly + (c[2] > 10.0f ? c[2] - 10.0f : 0.0f);
        const float screen = std::tan(p.fov / 2 / kDegrees) * (c[2] - offsetZ);
        const float deadX = 2 * screen * aspect * 0.05f, deadY = 2 * screen * 0.05f;
        const float moveX = c[0] > deadX ? c[0] - deadX : c[0] < -deadX ? c[0] + deadX : 0.0f;
        const float moveY = c[1] > deadY ? c[1] - deadY : c[1] < -deadY ? c[1] + deadY : 0.0f;
        p.camX += DampPlain(moveX, 1.0f, kStep);
        p.camY += DampPlain(moveY, 1.0f, kStep);
        p.camZ += DampPlain(offsetZ, 1.0f, kStep);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_GroupFraming32_PlainLoop)->Name("BM_GroupFraming32/PlainLoop");

void BM_ClearShot16_Engine(benchmark::State& state)
{
    GroupEngine& engine = Engine();
    float now = 0.0f;
    for (auto _ : state)
    {
        ++engine.frame;
        now += kStep;
        for (int i = 0; i < kChildren; ++i)
            engine.children[static_cast<std::size_t>(i)]->m_State.ShotScore = ScoreOf(i, engine.frame);
        engine.shot->ComputeState(kUp, kStep);
        benchmark::DoNotOptimize(engine.shot->get_CurrentChild());
    }
    benchmark::DoNotOptimize(now);
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_ClearShot16_Engine)->Name("BM_ClearShot16/Engine");

void BM_ClearShot16_PlainLoop(benchmark::State& state)
{
    float score[kChildren];
    int priority[kChildren];
    bool active[kChildren];
    for (int i = 0; i < kChildren; ++i)
        priority[i] = i % 3, active[i] = true;
    int current = 0, pending = -1;
    float now = 100.0f, activation = now, pendingSince = 0.0f;
    std::int32_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        now += kStep;
        for (int i = 0; i < kChildren; ++i)
            score[i] = ScoreOf(i, frame);
        int best = current;
        for (int i = 0; i < kChildren; ++i)
        {
            if (!active[i])
                continue;
            if (best < 0 || score[i] > score[best] ||
                (score[i] == score[best] && priority[i] > priority[best]))
                best = i;
        }
        if (best == current)
            pending = -1, pendingSince = 0.0f;
        else if (pending == best && pendingSince != 0.0f)
        {
            if (now - pendingSince > 0.5f && now - activation > 1.0f)
                current = best, activation = now, pending = -1, pendingSince = 0.0f;
        }
        else
            pending = best, pendingSince = now;
        benchmark::DoNotOptimize(current);
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_ClearShot16_PlainLoop)->Name("BM_ClearShot16/PlainLoop");
} // namespace
} // namespace cameragroupbench

int main(int argc, char** argv)
{
    RegisterAllExportIcalls();
    if (!cameragroupbench::Engine().Start())
        return 2;
    return RunSelectedBenchmarks(argc, argv);
}
