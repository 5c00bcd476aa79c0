// Internal calls against direct native calls, in one run:
//   BM_IcallStringArg: a managed member passing a 32-unit string to its internal call through the
//     member's InternalCall slot; the binding converts it with MarshalledString and hands the text to
//     a native function (/Engine), against the same native function given the UTF-8 text directly
//     (/Utf8Direct).
//   BM_IcallGetPosition: the managed Transform.position getter through its slot (receiver check, out
//     pointer, the transform's world position) (/Engine), against TransformGetPosition called from C++
//     on the same transform (/DirectCall).
//   BM_IcallGetKey: the managed Input.GetKey through its slot (range check, input manager, two bit
//     tests) (/Engine), against native code testing the same two bits of the input manager's key
//     sets, fetching the manager as engine code does (/DirectBitTest).
//   BM_IcallRaycast: the managed Physics.Raycast with a hit (origin, an unnormalised direction,
//     distance, mask, interaction) through its wrapper (zeroed hit, length, normalising, the slot,
//     the binding, the physics manager's query) (/Engine), against PhysicsQuery::Raycast asked with
//     the same normalised ray from C++ (/DirectCall), over one box collider the ray meets.
//   BM_IcallRaycast2D: the managed legacy Physics2D.Raycast (origin, an unnormalised direction,
//     distance, mask, both depths) building its filter (the trigger setting through its internal call,
//     the consistency check), the slot, the binding and the 2D query (/Engine), against
//     PhysicsQuery2D::Raycast asked from C++ with the same ray and a filter made once (/DirectCall),
//     over one 2D box the ray meets.
//   BM_IcallParticleDuration: the main module's duration set and read back through the managed
//     module's properties and their slots (/Engine), against the same two bindings called directly
//     on the same system's wrapper (/DirectCall).
//   BM_IcallCanvasRendererSetColor: the managed CanvasRenderer.SetColor through its slot, the colour
//     passed by reference (/Engine), against its binding called directly on the same renderer's
//     wrapper (/DirectCall).
// Every case is its own functions; main starts the runtime on the main thread, which runs every
// benchmark (the collector scans its stack). Further cases add their own sections above main.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMainModule.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "Modules/Physics/Public/PhysicsQuery.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

// ---- IcallStringArg ----
namespace stringargbench
{
constexpr const char* kText = "RazezAraruz.Sounds/explosion_01"; // 31 units; the cases append a 32nd
constexpr const char* kName = "IcallBench.Strings::Measure";

// The native function both cases end in: reads every byte of the text.
[[gnu::noinline]] int32_t MeasureText(const char* text)
{
    int32_t sum = 0;
    for (const char* c = text; *c != '\0'; ++c)
        sum += static_cast<unsigned char>(*c);
    return sum;
}

int32_t Strings_Measure(ScriptingStringPtr text)
{
    MarshalledString marshalled(text);
    return MeasureText(marshalled.CStr());
}

scripting::InternalCall<int32_t(scripting::String*)> g_Measure("IcallBench.Strings::Measure(System.String)");

void BM_IcallStringArg_Engine(benchmark::State& state)
{
    std::string text(kText);
    text += 'x';
    scripting::String* managed = scripting::StringNew(text.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(g_Measure(managed));
    benchmark::DoNotOptimize(managed);
}
BENCHMARK(BM_IcallStringArg_Engine)->Name("BM_IcallStringArg/Engine");

void BM_IcallStringArg_Utf8Direct(benchmark::State& state)
{
    std::string text(kText);
    text += 'x';
    const char* utf8 = text.c_str();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(utf8);
        benchmark::DoNotOptimize(MeasureText(utf8));
    }
}
BENCHMARK(BM_IcallStringArg_Utf8Direct)->Name("BM_IcallStringArg/Utf8Direct");

void Register()
{
    scripting::InternalCallRegisterFunction(kName, &Strings_Measure);
}
} // namespace stringargbench

// ---- IcallGetPosition and IcallGetKey: one engine world for both ----
namespace enginebench
{
ScriptingClassPtr ClassForTypes(const RuntimeTypeRecord* type)
{
    if (type == Transform::GetClassRuntimeType())
        return RazezAraruz::Transform::ManagedClass();
    if (type == GameObject::GetClassRuntimeType())
        return RazezAraruz::GameObject::ManagedClass();
    if (type == ParticleSystem::GetClassRuntimeType())
        return RazezAraruz::ParticleSystem::ManagedClass();
    if (type == UI::CanvasRenderer::GetClassRuntimeType())
        return RazezAraruz::CanvasRenderer::ManagedClass();
    return nullptr;
}

// Made once by Register and kept for the process; the wrapper is held by its transform.
Transform* g_Transform = nullptr;
InputManager* g_Input = nullptr;
ParticleSystem* g_Particles = nullptr;
UI::CanvasRenderer* g_CanvasRenderer = nullptr;
constexpr int32_t kKey = 97; // held, so both cases test the held set only

template <class T>
T* Produce(const RuntimeTypeRecord* base)
{
    return static_cast<T*>(
        ProduceObjectFromType(base, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The physics scene of BM_IcallRaycast: one unit box at (0, 0, 5).
PhysicsManager* g_Physics = nullptr;
bool MakePhysicsScene()
{
    JobSystemCreate();
    if (!StartPhysicsKit() ||
        CreatePhysicsScene(false, true, 0, 0, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 1) == nullptr)
        return false;
    g_Physics = Produce<PhysicsManager>(nullptr);
    g_Physics->Reset();
    SetManagerInContext(kManagerPhysicsManager, g_Physics);
    GameObject* gameObject = Produce<GameObject>(Object::GetClassRuntimeType());
    Transform* transform = Produce<Transform>(Object::GetClassRuntimeType());
    transform->Reset();
    GameObjectAddComponentInternal(*gameObject, transform);
    transform->SetPosition(Vector3f(0, 0, 5));
    auto* box = Produce<BoxCollider>(Object::GetClassRuntimeType());
    box->Reset();
    GameObjectAddComponentInternal(*gameObject, box);
    GameObjectSetActive(*gameObject, true);
    RaycastHit hit;
    QueryRay ray;
    return g_Physics->GetPhysicsQuery().Raycast(ray, 100.0f, hit, 0xFFFFFFFBu, 0);
}

// The 2D scene of BM_IcallRaycast2D: one 1 x 1 box at (5, 0).
bool Make2DScene()
{
    if (GetPhysicsManager2DInstance() == nullptr)
        return false;
    auto* settings = Produce<Physics2DSettings>(nullptr);
    settings->Reset();
    SetManagerInContext(kManagerPhysics2DSettings, settings);
    settings->AwakeFromLoad(kAwakeFromCode);
    GameObject* gameObject = Produce<GameObject>(Object::GetClassRuntimeType());
    Transform* transform = Produce<Transform>(Object::GetClassRuntimeType());
    transform->Reset();
    GameObjectAddComponentInternal(*gameObject, transform);
    transform->SetPosition(Vector3f(5, 0, 0));
    auto* box = Produce<BoxCollider2D>(Object::GetClassRuntimeType());
    box->Reset();
    GameObjectAddComponentInternal(*gameObject, box);
    GameObjectSetActive(*gameObject, true);
    box->AwakeFromLoad(kAwakeFromCode);
    ContactFilter filter;
    filter.m_UseLayerMask = 1;
    RaycastHit2D hit;
    const float infinity = std::numeric_limits<float>::infinity();
    const RazezAraruz::Queries2D::RaycastHit2D managed = RazezAraruz::Queries2D::Physics2D::Raycast(
        RazezAraruz::Vector2{0.0f, 0.2f}, RazezAraruz::Vector2{3.0f, 0.0f}, 100.0f, ~(1 << 2), -infinity,
        infinity);
    // Both cases must meet the box, or they would time a miss.
    return PhysicsQuery2D::Raycast(Vector2f(0, 0), Vector2f(1, 0), 100.0f, filter, hit) == 1 &&
           hit.collider == box->GetInstanceID() && managed.m_Collider == box->GetInstanceID();
}

bool Register()
{
    RegisterAllExportIcalls();
    if (!CreateObjectTablesAndTypeRegistry() || !EditorExtension::RegisterClass("Core") ||
        !Component::RegisterClass("Core") || !GameObject::RegisterGameObjectClass("Core") ||
        !Transform::RegisterTransformClass("Core") || !RegisterGameManagerClasses() ||
        !InputManager::RegisterInputManagerClass() || !NamedObject::RegisterClass("Core") ||
        !RegisterMeshClass("Core") || !PhysicsManager::RegisterPhysicsManagerClass("Physics") ||
        !PhysicMaterial::RegisterPhysicMaterialClass("Physics") ||
        !Rigidbody::RegisterRigidbodyClass("Physics") || !Collider::RegisterColliderClass("Physics") ||
        !BoxCollider::RegisterBoxColliderClass("Physics") || !Behaviour::RegisterBehaviourClass("Core") ||
        !PhysicsMaterial2D::RegisterPhysicsMaterial2DClass() || !Rigidbody2D::RegisterRigidbody2DClass() ||
        !Collider2D::RegisterCollider2DClass() || !BoxCollider2D::RegisterBoxCollider2DClass() ||
        !Physics2DSettings::RegisterPhysics2DSettingsClass() || !RegisterParticleSystemClass() ||
        !UI::CanvasRenderer::RegisterCanvasRendererClass())
        return false;
    InitializeAllRuntimeTypes();
    CallRuntimeTypeInitializers();
    ParticleSystemManagerCreate([]() -> uint32_t { return 0; });
    MessageHandler& messages = GetMessageHandler();
    InitializeMessageHandler(messages, Object::GetClassRuntimeType());
    RegisterColliderMessageCallbacks(messages);
    Rigidbody2D::RegisterMessageCallbacks(messages);
    BoxCollider2D::RegisterMessageCallbacks(messages);
    ResolveMessageHandlers(messages);
    InstallScriptingObjectLinks();
    SetScriptingClassForRuntimeTypeLookup(&ClassForTypes);

    GameObject* parent = Produce<GameObject>(Object::GetClassRuntimeType());
    Transform* parentTransform = Produce<Transform>(Object::GetClassRuntimeType());
    parentTransform->Reset();
    GameObjectAddComponentInternal(*parent, parentTransform);
    GameObject* child = Produce<GameObject>(Object::GetClassRuntimeType());
    g_Transform = Produce<Transform>(Object::GetClassRuntimeType());
    g_Transform->Reset();
    GameObjectAddComponentInternal(*child, g_Transform);
    TransformSetParent(*g_Transform, parentTransform, TransformSetParentMode::kLocalPositionStays);
    parentTransform->SetLocalPosition(Vector3f(1, 2, 3));
    g_Transform->SetLocalPosition(Vector3f(4, 5, 6));

    g_Input = Produce<InputManager>(nullptr);
    SetManagerInContext(kManagerInputManager, g_Input);
    g_Input->SetKeyState(kKey, true);
    g_Input->InputEndFrame(); // held, no longer pressed this frame
    // A stopped particle system and a canvas renderer, each on a game object of its own.
    GameObject* effect = Produce<GameObject>(Object::GetClassRuntimeType());
    effect->Reset();
    Transform* effectTransform = Produce<Transform>(Object::GetClassRuntimeType());
    effectTransform->Reset();
    GameObjectAddComponentInternal(*effect, effectTransform);
    GameObjectSetActive(*effect, true);
    g_Particles = Produce<ParticleSystem>(Object::GetClassRuntimeType());
    GameObjectAddComponentInternal(*effect, g_Particles);
    g_Particles->Stop(kParticleStopEmittingAndClear);
    GameObject* panel = Produce<GameObject>(Object::GetClassRuntimeType());
    panel->Reset();
    Transform* panelTransform = Produce<Transform>(Object::GetClassRuntimeType());
    panelTransform->Reset();
    GameObjectAddComponentInternal(*panel, panelTransform);
    g_CanvasRenderer = Produce<UI::CanvasRenderer>(Object::GetClassRuntimeType());
    GameObjectAddComponentInternal(*panel, g_CanvasRenderer);
    return g_Transform != nullptr && g_Input != nullptr && MakePhysicsScene() && Make2DScene() &&
           ManagedObjectForNative(g_Particles) != nullptr && ManagedObjectForNative(g_CanvasRenderer) != nullptr;
}

void BM_IcallGetPosition_Engine(benchmark::State& state)
{
    auto* managed = static_cast<RazezAraruz::Transform*>(ManagedObjectForNative(g_Transform));
    for (auto _ : state)
    {
        RazezAraruz::Vector3 position = managed->get_position();
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(BM_IcallGetPosition_Engine)->Name("BM_IcallGetPosition/Engine");

void BM_IcallGetPosition_DirectCall(benchmark::State& state)
{
    for (auto _ : state)
    {
        Vector3f position = TransformGetPosition(g_Transform->GetAccess());
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(BM_IcallGetPosition_DirectCall)->Name("BM_IcallGetPosition/DirectCall");

void BM_IcallGetKey_Engine(benchmark::State& state)
{
    int32_t key = kKey;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(RazezAraruz::Input::GetKey(key));
    }
}
BENCHMARK(BM_IcallGetKey_Engine)->Name("BM_IcallGetKey/Engine");

void BM_IcallGetKey_DirectBitTest(benchmark::State& state)
{
    int32_t key = kKey;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(key);
        const InputManager* input = GetInputManagerPtr();
        benchmark::DoNotOptimize(input->GetHeldKeys()[key] || input->GetPressedKeys()[key]);
    }
}
BENCHMARK(BM_IcallGetKey_DirectBitTest)->Name("BM_IcallGetKey/DirectBitTest");

void BM_IcallRaycast_Engine(benchmark::State& state)
{
    const RazezAraruz::Vector3 origin{0.1f, 0.2f, 0.0f};
    const RazezAraruz::Vector3 direction{0.0f, 0.0f, 3.0f};
    for (auto _ : state)
    {
        RazezAraruz::RaycastHit hit;
        benchmark::DoNotOptimize(
            RazezAraruz::Physics::Raycast(origin, direction, &hit, 100.0f, RazezAraruz::kDefaultRaycastLayers,
                                          RazezAraruz::QueryTriggerInteraction::UseGlobal));
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_IcallRaycast_Engine)->Name("BM_IcallRaycast/Engine");

void BM_IcallRaycast_DirectCall(benchmark::State& state)
{
    QueryRay ray;
    ray.origin = Vector3f(0.1f, 0.2f, 0.0f);
    ray.direction = Vector3f(0.0f, 0.0f, 1.0f);
    const PhysicsQuery& query = g_Physics->GetPhysicsQuery();
    for (auto _ : state)
    {
        RaycastHit hit;
        benchmark::DoNotOptimize(query.Raycast(ray, 100.0f, hit, 0xFFFFFFFBu, 0));
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_IcallRaycast_DirectCall)->Name("BM_IcallRaycast/DirectCall");

void BM_IcallRaycast2D_Engine(benchmark::State& state)
{
    const RazezAraruz::Vector2 origin{0.0f, 0.2f};
    const RazezAraruz::Vector2 direction{3.0f, 0.0f};
    const float infinity = std::numeric_limits<float>::infinity();
    for (auto _ : state)
    {
        RazezAraruz::Queries2D::RaycastHit2D hit = RazezAraruz::Queries2D::Physics2D::Raycast(
            origin, direction, 100.0f, ~(1 << 2), -infinity, infinity);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_IcallRaycast2D_Engine)->Name("BM_IcallRaycast2D/Engine");

void BM_IcallRaycast2D_DirectCall(benchmark::State& state)
{
    ContactFilter filter;
    filter.m_UseTriggers = GetPhysics2DSettings()->m_QueriesHitTriggers ? 1 : 0;
    filter.m_UseLayerMask = 1;
    filter.m_LayerMask = ~(1 << 2);
    filter.m_UseDepth = 1;
    filter.m_MinDepth = -std::numeric_limits<float>::max();
    filter.m_MaxDepth = std::numeric_limits<float>::max();
    const Vector2f origin(0.0f, 0.2f);
    const Vector2f direction(3.0f, 0.0f);
    for (auto _ : state)
    {
        RaycastHit2D hit;
        benchmark::DoNotOptimize(PhysicsQuery2D::Raycast(origin, direction, 100.0f, filter, hit));
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_IcallRaycast2D_DirectCall)->Name("BM_IcallRaycast2D/DirectCall");

// Durations both cases cycle through, all inside the stored range so every store is kept.
float NextDuration(float value)
{
    return value < 20.0f ? value + 0.5f : 1.0f;
}

void BM_IcallParticleDuration_Engine(benchmark::State& state)
{
    auto* managed = static_cast<RazezAraruz::ParticleSystem*>(ManagedObjectForNative(g_Particles));
    const RazezAraruz::ParticleSystemMainModule main = managed->get_main();
    float value = 1.0f;
    float sum = 0.0f;
    for (auto _ : state)
    {
        main.set_duration(value);
        sum += main.get_duration();
        value = NextDuration(value);
    }
    benchmark::DoNotOptimize(sum);
    if (g_Particles->GetParameters().lengthInSec != main.get_duration())
        state.SkipWithError("the managed duration is not the system's");
}
BENCHMARK(BM_IcallParticleDuration_Engine)->Name("BM_IcallParticleDuration/Engine");

void BM_IcallParticleDuration_DirectCall(benchmark::State& state)
{
    using Set = void (*)(ScriptingObjectPtr, float);
    using Get = float (*)(ScriptingObjectPtr);
    auto set = reinterpret_cast<Set>(
        const_cast<void*>(FindIcallFunction("RazezAraruz.ParticleSystem/MainModule::SetDuration")));
    auto get = reinterpret_cast<Get>(
        const_cast<void*>(FindIcallFunction("RazezAraruz.ParticleSystem/MainModule::GetDuration")));
    if (set == nullptr || get == nullptr)
    {
        state.SkipWithError("the calls are not registered");
        return;
    }
    ScriptingObjectPtr self = ManagedObjectForNative(g_Particles);
    float value = 1.0f;
    float sum = 0.0f;
    for (auto _ : state)
    {
        set(self, value);
        sum += get(self);
        value = NextDuration(value);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_IcallParticleDuration_DirectCall)->Name("BM_IcallParticleDuration/DirectCall");

void BM_IcallCanvasRendererSetColor_Engine(benchmark::State& state)
{
    auto* managed = static_cast<RazezAraruz::CanvasRenderer*>(ManagedObjectForNative(g_CanvasRenderer));
    RazezAraruz::Color color{0.25f, 0.5f, 0.75f, 1.0f};
    for (auto _ : state)
    {
        managed->SetColor(color);
        color.a = color.a > 0.5f ? color.a - 0.125f : 1.0f;
    }
    benchmark::DoNotOptimize(g_CanvasRenderer->GetColor());
}
BENCHMARK(BM_IcallCanvasRendererSetColor_Engine)->Name("BM_IcallCanvasRendererSetColor/Engine");

void BM_IcallCanvasRendererSetColor_DirectCall(benchmark::State& state)
{
    using Set = void (*)(ScriptingObjectPtr, const ColorRGBAf*);
    auto set = reinterpret_cast<Set>(
        const_cast<void*>(FindIcallFunction("RazezAraruz.CanvasRenderer::SetColor_Injected")));
    if (set == nullptr)
    {
        state.SkipWithError("the call is not registered");
        return;
    }
    ScriptingObjectPtr self = ManagedObjectForNative(g_CanvasRenderer);
    ColorRGBAf color(0.25f, 0.5f, 0.75f, 1.0f);
    for (auto _ : state)
    {
        set(self, &color);
        color.a = color.a > 0.5f ? color.a - 0.125f : 1.0f;
    }
    benchmark::DoNotOptimize(g_CanvasRenderer->GetColor());
}
BENCHMARK(BM_IcallCanvasRendererSetColor_DirectCall)->Name("BM_IcallCanvasRendererSetColor/DirectCall");
} // namespace enginebench

int main(int argc, char** argv)
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    stringargbench::Register();
    if (!enginebench::Register())
        return 1;
    return RunSelectedBenchmarks(argc, argv);
}
