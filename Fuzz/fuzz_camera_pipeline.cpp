// Drives one brain and one standard virtual camera whose body (transposer), aim (composer) and noise
// stages, lens and targets come from the bytes: the stage fields (damping, zones, offsets, look-ahead,
// gains, any float bit pattern among them), a noise profile of up to three layers a side, then 60
// steps, each a follow-target position and a time step (negative, 0 and 10 s among them), run as
// the brain's late update runs them (UpdateCameras, then ProcessLiveCamera). Nothing may crash or
// hang; while every value taken is finite and bounded, the engine camera's pose must stay finite.
//
// The bytes, read front to back (missing bytes read as 0):
//   the transposer: space(u8) offset(3 floats) damping(3) angle damping(3)
//   the composer: offset(3) look-ahead time, smoothing, damping x/y, screen x/y, dead w/h, soft w/h,
//                 bias x/y (floats), ignore-y(u8)
//   the noise: gains (2 floats), layer counts (u8 each side, 0..3), per layer 3 channels of
//              frequency, amplitude (floats) and a constant flag (u8)
//   the lens: field of view, orthographic size, near, far (floats), orthographic(u8)
//   60 steps: position (3 floats), time step kind(u8) (0: -1, 1: 0, 2: 10 s, else 1/60 s)
//   then the group rig: member count (u8, 0..64), per member position (3 floats), weight, radius;
//                 the framing body: mode, adjustment (u8 each), framing size, dolly in/out, distance
//                 min/max, field of view min/max, orthographic size min/max, damping x/y/z, camera
//                 distance, depth dead zone (floats), unlimited soft zone (u8); the group composer:
//                 framing size, frame damping, dolly in/out (floats), mode, adjustment (u8 each);
//                 the managers: per child of each (3 per manager) a hold, activation delay, minimum
//                 hold and weight (floats), a state hash (u8) and an instruction's child (u8, 3 or
//                 more is a camera that is not a direct child); clear-shot delay and minimum
//                 (floats); 30 steps of a time step kind(u8) and a state hash (u8)
// A float is five bytes: a tag, then four bytes; with the tag's top bit the four are a raw float,
// else a bounded value.
//
// Seeds are made by our own writer: with CAMERA_PIPELINE_SEED_DIR set, the target writes its seeds
// into that folder and exits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/CameraFuzzBytes.h"
#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Body/FramingBody.h"
#include "Managed/Vevazuraduz/Components/Composer.h"
#include "Managed/Vevazuraduz/Components/GroupComposer.h"
#include "Managed/Vevazuraduz/Components/MultiChannelNoise.h"
#include "Managed/Vevazuraduz/Components/Transposer.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzBlendListCamera.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzClearShot.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzMixingCamera.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzStateDrivenCamera.h"
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.h"
#include "Managed/Vevazuraduz/Signals/NoiseSettings.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace camerapipelinefuzz
{
namespace
{
using RazezAraruz::Quaternion;
using Vevazuraduz::Composer;
using Vevazuraduz::MultiChannelNoise;
using Vevazuraduz::NoiseLayer;
using Vevazuraduz::NoiseSettings;
using Vevazuraduz::Transposer;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzVirtualCamera;

constexpr const char* kProgram = "fuzz_camera_pipeline";
constexpr int kSteps = 60;
constexpr int kMaxLayers = 3;
constexpr float kBound = 1.0e4f;
constexpr int kMaxMembers = 64;
constexpr int kManagerChildren = 3;
constexpr int kManagerSteps = 30;

// The input, with this target's float scale.
class Bytes : public CameraFuzzBytes
{
public:
    Bytes(const std::uint8_t* data, std::size_t size) : CameraFuzzBytes(data, size, 10.0f, kBound) {}
};

struct Rig
{
    RazezAraruz::Transform* target = nullptr;
    VevazuraduzVirtualCamera* camera = nullptr;
    Transposer* body = nullptr;
    Composer* aim = nullptr;
    MultiChannelNoise* noise = nullptr;
    NoiseSettings* profile = nullptr;
    Vevazuraduz::RedarudizedAdude* brain = nullptr;
    RazezAraruz::Transform* output = nullptr;
    // The group rig: a group of up to 64 members framed by a body and a group composer.
    Vevazuraduz::VevazuraduzTargetGroup* group = nullptr;
    RazezAraruz::Transform* members[kMaxMembers] = {};
    VevazuraduzVirtualCamera* framer = nullptr;
    Vevazuraduz::FramingBody* framing = nullptr;
    Vevazuraduz::GroupComposer* groupAim = nullptr;
    // The managers, each with three children, and a camera that is nobody's direct child.
    Vevazuraduz::VevazuraduzBlendListCamera* list = nullptr;
    Vevazuraduz::VevazuraduzClearShot* shot = nullptr;
    Vevazuraduz::VevazuraduzMixingCamera* mix = nullptr;
    Vevazuraduz::VevazuraduzStateDrivenCamera* stage = nullptr;
    VevazuraduzVirtualCamera* children[4][kManagerChildren] = {};
    VevazuraduzVirtualCamera* stranger = nullptr;
};
Rig g_Rig;

RazezAraruz::GameObject* Wrap(GameObject* native)
{
    return static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
}

template <class T>
T* AddScript(GameObject& native)
{
    MonoBehaviour* behaviour = levelfuzz::AddScript(native, T::ManagedClass());
    T* script = behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
    if (script == nullptr)
        levelfuzz::Fail(kProgram, "a script was not added");
    return script;
}

void Start()
{
    SetConsoleHook(&FuzzQuietConsole);
    levelfuzz::StartGameEngine(kProgram, {Vevazuraduz::kVevazuraduzFileName});
    GameObject* target = levelfuzz::NewGameObject("Target", true);
    GameObject* camera = levelfuzz::NewGameObject("Camera", true);
    GameObject* brain = levelfuzz::NewGameObject("Brain", true);
    if (target == nullptr || camera == nullptr || brain == nullptr)
        levelfuzz::Fail(kProgram, "no game objects");
    core::string error(kMemString);
    if (AddComponent(*brain, Camera::GetClassRuntimeType(), nullptr, &error) == nullptr)
        levelfuzz::Fail(kProgram, "no engine camera");
    g_Rig.target = Wrap(target)->get_transform();
    g_Rig.output = Wrap(brain)->get_transform();
    g_Rig.brain = AddScript<Vevazuraduz::RedarudizedAdude>(*brain);
    g_Rig.camera = AddScript<VevazuraduzVirtualCamera>(*camera);
    g_Rig.camera->set_Follow(g_Rig.target);
    g_Rig.camera->set_LookAt(g_Rig.target);
    g_Rig.body = g_Rig.camera->AddPipelineComponentOf<Transposer>();
    g_Rig.aim = g_Rig.camera->AddPipelineComponentOf<Composer>();
    g_Rig.noise = g_Rig.camera->AddPipelineComponentOf<MultiChannelNoise>();
    g_Rig.profile = RazezAraruz::ScriptableObject::CreateInstance<NoiseSettings>();
    if (g_Rig.body == nullptr || g_Rig.aim == nullptr || g_Rig.noise == nullptr || g_Rig.profile == nullptr)
        levelfuzz::Fail(kProgram, "no pipeline");
    scripting::GCHandleNew(g_Rig.profile, false);
    g_Rig.noise->m_NoiseProfile = g_Rig.profile;

    GameObject* group = levelfuzz::NewGameObject("Group", true);
    GameObject* framer = levelfuzz::NewGameObject("Framer", true);
    if (group == nullptr || framer == nullptr)
        levelfuzz::Fail(kProgram, "no group objects");
    g_Rig.group = AddScript<Vevazuraduz::VevazuraduzTargetGroup>(*group);
    for (RazezAraruz::Transform*& member : g_Rig.members)
    {
        GameObject* object = levelfuzz::NewGameObject("Member", true);
        if (object == nullptr)
            levelfuzz::Fail(kProgram, "no member objects");
        member = Wrap(object)->get_transform();
    }
    g_Rig.framer = AddScript<VevazuraduzVirtualCamera>(*framer);
    g_Rig.framer->set_Follow(g_Rig.group->get_transform());
    g_Rig.framer->set_LookAt(g_Rig.group->get_transform());
    g_Rig.framing = g_Rig.framer->AddPipelineComponentOf<Vevazuraduz::FramingBody>();
    g_Rig.groupAim = g_Rig.framer->AddPipelineComponentOf<Vevazuraduz::GroupComposer>();
    if (g_Rig.framing == nullptr || g_Rig.groupAim == nullptr)
        levelfuzz::Fail(kProgram, "no group pipeline");

    const char* managerNames[] = {"List", "Shot", "Mix", "Stage"};
    Vevazuraduz::VirtualCameraBase* managers[4] = {};
    for (int m = 0; m < 4; ++m)
    {
        GameObject* object = levelfuzz::NewGameObject(managerNames[m], true);
        if (object == nullptr)
            levelfuzz::Fail(kProgram, "no manager objects");
        switch (m)
        {
            case 0:
                managers[m] = g_Rig.list = AddScript<Vevazuraduz::VevazuraduzBlendListCamera>(*object);
                break;
            case 1:
                managers[m] = g_Rig.shot = AddScript<Vevazuraduz::VevazuraduzClearShot>(*object);
                break;
            case 2:
                managers[m] = g_Rig.mix = AddScript<Vevazuraduz::VevazuraduzMixingCamera>(*object);
                break;
            default:
                managers[m] = g_Rig.stage = AddScript<Vevazuraduz::VevazuraduzStateDrivenCamera>(*object);
                break;
        }
        for (int c = 0; c < kManagerChildren; ++c)
        {
            GameObject* child = levelfuzz::NewGameObject("Child", true);
            if (child == nullptr)
                levelfuzz::Fail(kProgram, "no child objects");
            Wrap(child)->get_transform()->SetParent(managers[m]->get_transform(), false);
            Wrap(child)->get_transform()->set_localPosition(Vector3{c * 2.0f, 1.0f, -5.0f});
            g_Rig.children[m][c] = AddScript<VevazuraduzVirtualCamera>(*child);
        }
    }
    GameObject* stranger = levelfuzz::NewGameObject("Stranger", true);
    if (stranger == nullptr)
        levelfuzz::Fail(kProgram, "no stranger object");
    g_Rig.stranger = AddScript<VevazuraduzVirtualCamera>(*stranger);
    // The brain keeps showing the first camera: the group rig and the managers rank below it.
    for (Vevazuraduz::VirtualCameraBase* camera :
         {static_cast<Vevazuraduz::VirtualCameraBase*>(g_Rig.framer), managers[0], managers[1], managers[2],
          managers[3], static_cast<Vevazuraduz::VirtualCameraBase*>(g_Rig.stranger)})
        camera->m_Priority = -100;
}

scripting::Array* ReadLayers(Bytes& in, std::uint8_t count, bool& sane)
{
    scripting::Array* layers =
        scripting::ArrayNew(scripting::ManagedClassOf<NoiseLayer>::Get(), count % (kMaxLayers + 1), nullptr);
    for (std::size_t i = 0; layers != nullptr && i < scripting::ArrayLength(layers); ++i)
    {
        NoiseLayer layer{};
        for (Vevazuraduz::NoiseChannel* channel : {&layer.m_X, &layer.m_Y, &layer.m_Z})
        {
            channel->m_Frequency = in.Float(sane);
            channel->m_Amplitude = in.Float(sane);
            channel->m_Constant = (in.Byte() & 1) != 0;
        }
        scripting::ArrayData<NoiseLayer>(layers)[i] = layer;
    }
    return layers;
}

bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(Quaternion q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

float TimeStep(std::uint8_t kind)
{
    kind %= 4;
    return kind == 0 ? -1.0f : kind == 1 ? 0.0f : kind == 2 ? 10.0f : 1.0f / 60.0f;
}

// The group rig: a group of 0 to 64 members from the bytes framed by the body and the group
// composer, then the four managers with children, instructions, weights and state hashes.
void RunGroupAndManagers(Bytes& in, bool& sane)
{
    using Vevazuraduz::VevazuraduzTargetGroup;
    // Each input starts from the same rig: what an earlier input left (an empty group keeps its last
    // transform and box, a manager without a child its last state) is put back first.
    g_Rig.group->get_transform()->set_position(Vector3{0.0f, 0.0f, 0.0f});
    {
        // An empty group keeps its last box: one member at the origin gives it a fresh one first.
        scripting::Array* fresh =
            scripting::ArrayNew(scripting::ManagedClassOf<VevazuraduzTargetGroup::Target>::Get(), 1, nullptr);
        if (fresh != nullptr)
        {
            g_Rig.members[0]->set_position(Vector3{0.0f, 0.0f, 0.0f});
            auto& only = scripting::ArrayData<VevazuraduzTargetGroup::Target>(fresh)[0];
            only.target = g_Rig.members[0];
            only.weight = 1.0f;
            only.radius = 0.0f;
            g_Rig.group->m_Members = fresh;
            g_Rig.group->RefreshGroupTransform();
        }
    }
    g_Rig.framer->get_transform()->set_position(Vector3{0.0f, 0.0f, -10.0f});
    g_Rig.framer->get_transform()->set_rotation(Quaternion::get_identity());
    g_Rig.list->m_State = Vevazuraduz::CameraState::get_Default();
    g_Rig.shot->m_State = Vevazuraduz::CameraState::get_Default();
    g_Rig.mix->m_State = Vevazuraduz::CameraState::get_Default();
    g_Rig.stage->m_State = Vevazuraduz::CameraState::get_Default();
    const int count = in.Byte() % (kMaxMembers + 1);
    scripting::Array* members =
        scripting::ArrayNew(scripting::ManagedClassOf<VevazuraduzTargetGroup::Target>::Get(), count, nullptr);
    for (int i = 0; members != nullptr && i < count; ++i)
    {
        g_Rig.members[i]->set_position(in.Vector<Vector3>(sane));
        auto& member = scripting::ArrayData<VevazuraduzTargetGroup::Target>(members)[i];
        member.target = g_Rig.members[i];
        member.weight = in.Float(sane);
        member.radius = in.Float(sane);
    }
    g_Rig.group->m_Members = members;
    g_Rig.group->OnValidate();
    g_Rig.group->RefreshGroupTransform();

    Vevazuraduz::FramingBody* body = g_Rig.framing;
    body->m_GroupFramingMode = static_cast<Vevazuraduz::FramingMode>(in.Byte() % 4);
    body->m_AdjustmentMode = static_cast<Vevazuraduz::AdjustmentMode>(in.Byte() % 3);
    for (float* field :
         {&body->m_GroupFramingSize, &body->m_MaxDollyIn, &body->m_MaxDollyOut, &body->m_MinimumDistance,
          &body->m_MaximumDistance, &body->m_MinimumFOV, &body->m_MaximumFOV, &body->m_MinimumOrthoSize,
          &body->m_MaximumOrthoSize, &body->m_DampingX, &body->m_DampingY, &body->m_DampingZ,
          &body->m_CameraDistance, &body->m_DeadZoneDepth})
        *field = in.Float(sane);
    body->m_UnlimitedSoftZone = (in.Byte() & 1) != 0;
    body->OnValidate();
    Vevazuraduz::GroupComposer* aim = g_Rig.groupAim;
    for (float* field :
         {&aim->m_GroupFramingSize, &aim->m_FrameDamping, &aim->m_MaxDollyIn, &aim->m_MaxDollyOut})
        *field = in.Float(sane);
    aim->m_FramingMode = static_cast<Vevazuraduz::FramingMode>(in.Byte() % 4);
    aim->m_AdjustmentMode = static_cast<Vevazuraduz::AdjustmentMode>(in.Byte() % 3);
    aim->OnValidate();
    g_Rig.framer->set_PreviousStateValid(false);

    // Instructions from the bytes; a child index of 3 or more names a camera outside the manager.
    scripting::Array* steps = scripting::ArrayNew(
        scripting::ManagedClassOf<Vevazuraduz::VevazuraduzBlendListCamera::Instruction>::Get(),
        kManagerChildren, nullptr);
    scripting::Array* states = scripting::ArrayNew(
        scripting::ManagedClassOf<Vevazuraduz::VevazuraduzStateDrivenCamera::Instruction>::Get(),
        kManagerChildren, nullptr);
    for (int c = 0; steps != nullptr && states != nullptr && c < kManagerChildren; ++c)
    {
        const float hold = in.Float(sane);
        const float delay = in.Float(sane);
        const float minimum = in.Float(sane);
        g_Rig.mix->SetWeightAt(c, in.Float(sane));
        const std::int32_t hash = in.Byte();
        const std::uint8_t pick = in.Byte();
        VevazuraduzVirtualCamera* camera = pick < kManagerChildren ? g_Rig.children[0][pick] : g_Rig.stranger;
        auto& step = scripting::ArrayData<Vevazuraduz::VevazuraduzBlendListCamera::Instruction>(steps)[c];
        step.m_VirtualCamera = camera;
        step.m_Hold = hold;
        step.m_Blend.Construct(static_cast<Vevazuraduz::BlendStyle>(pick % Vevazuraduz::kBlendStyleCount),
                               delay);
        auto& state = scripting::ArrayData<Vevazuraduz::VevazuraduzStateDrivenCamera::Instruction>(states)[c];
        state.m_StateHash = hash;
        state.m_VirtualCamera = pick < kManagerChildren ? g_Rig.children[3][pick] : g_Rig.stranger;
        state.m_ActivationDelay = delay;
        state.m_MinimumHold = minimum;
        g_Rig.children[1][c]->m_Priority = pick;
    }
    g_Rig.list->m_Instructions = steps;
    g_Rig.list->m_ChildCameras = nullptr;
    g_Rig.stage->m_StateInstructions = states;
    g_Rig.stage->ForgetChildren();
    g_Rig.shot->m_ActivateAfter = in.Float(sane);
    g_Rig.shot->m_MinDuration = in.Float(sane);
    g_Rig.shot->m_ChildCameras = nullptr;

    const Vector3 up{0.0f, 1.0f, 0.0f};
    Vevazuraduz::VirtualCameraBase* managers[] = {g_Rig.list, g_Rig.shot, g_Rig.mix, g_Rig.stage};
    for (Vevazuraduz::VirtualCameraBase* manager : managers)
        manager->OnTransitionIn(nullptr, up, -1.0f);
    for (int step = 0; step < kManagerSteps; ++step)
    {
        const float deltaTime = TimeStep(in.Byte());
        (void)in.Byte(); // the observed state: the stage's animator is absent, so it takes its first child
        g_Rig.framer->ComputeState(up, deltaTime);
        for (Vevazuraduz::VirtualCameraBase* manager : managers)
            manager->ComputeState(up, deltaTime);
        if (sane)
        {
            const Vevazuraduz::CameraState state = g_Rig.framer->get_State();
            FuzzRequire(Finite(state.get_OutputPosition()));
            for (Vevazuraduz::VirtualCameraBase* manager : managers)
                FuzzRequire(Finite(manager->State().get_OutputPosition()));
        }
    }
}

void Run(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    bool sane = true;
    Transposer* body = g_Rig.body;
    body->m_OffsetSpace = static_cast<Vevazuraduz::OffsetSpace>(in.Byte() % 6);
    body->m_OffsetFromTarget = in.Vector<Vector3>(sane);
    body->m_DampingX = in.Float(sane);
    body->m_DampingY = in.Float(sane);
    body->m_DampingZ = in.Float(sane);
    body->m_AngleDampingX = in.Float(sane);
    body->m_AngleDampingY = in.Float(sane);
    body->m_AngleDampingZ = in.Float(sane);
    Composer* aim = g_Rig.aim;
    aim->m_TrackedObjectOffset = in.Vector<Vector3>(sane);
    for (float* field : {&aim->m_LookaheadTime, &aim->m_LookaheadSmoothing, &aim->m_HorizontalDamping,
                         &aim->m_VerticalDamping, &aim->m_ScreenX, &aim->m_ScreenY, &aim->m_DeadZoneWidth,
                         &aim->m_DeadZoneHeight, &aim->m_SoftZoneWidth, &aim->m_SoftZoneHeight, &aim->m_BiasX,
                         &aim->m_BiasY})
        *field = in.Float(sane);
    aim->m_LookaheadIgnoreY = (in.Byte() & 1) != 0;
    g_Rig.noise->m_AmplitudeGain = in.Float(sane);
    g_Rig.noise->m_FrequencyGain = in.Float(sane);
    const std::uint8_t positionLayers = in.Byte();
    const std::uint8_t orientationLayers = in.Byte();
    g_Rig.profile->m_PositionLayers = ReadLayers(in, positionLayers, sane);
    g_Rig.profile->m_OrientationLayers = ReadLayers(in, orientationLayers, sane);
    Vevazuraduz::LensProperties& lens = g_Rig.camera->m_Lens;
    lens.FieldOfView = in.Float(sane);
    lens.OrthographicSize = in.Float(sane);
    lens.NearClipPlane = in.Float(sane);
    lens.FarClipPlane = in.Float(sane);
    lens.Orthographic = (in.Byte() & 1) != 0;
    g_Rig.camera->OnValidate();
    g_Rig.camera->set_PreviousStateValid(false);

    for (int step = 0; step < kSteps; ++step)
    {
        const Vector3 position = in.Vector<Vector3>(sane);
        const std::uint8_t kind = in.Byte() % 4;
        const float deltaTime = kind == 0 ? -1.0f : kind == 1 ? 0.0f : kind == 2 ? 10.0f : 1.0f / 60.0f;
        g_Rig.target->set_position(position);
        g_Rig.brain->UpdateCameras(Vevazuraduz::kUpdateFilterLate, deltaTime);
        g_Rig.brain->ProcessLiveCamera(deltaTime);
        if (sane)
        {
            FuzzRequire(Finite(g_Rig.output->get_position()));
            FuzzRequire(Finite(g_Rig.output->get_rotation()));
        }
    }
    RunGroupAndManagers(in, sane);
}

void WriteSeeds(const char* folder)
{
    // Our own writer's inputs: a damped follow with zones and look-ahead, a shaking camera, and a
    // paused and warped run, each with its steps.
    const auto floatBytes = [](std::vector<std::uint8_t>& out, float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        out.push_back(0x80);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(bits >> shift));
    };
    const struct
    {
        const char* name;
        std::uint8_t space;
        float damping, dead, soft, lookahead, gain;
        std::uint8_t layers;
        std::uint8_t stepKind;
    } kSeeds[] = {
        {"follow", 1, 1.0f, 0.1f, 0.8f, 0.2f, 0.0f, 0, 3},
        {"shake", 3, 0.5f, 0.0f, 0.8f, 0.0f, 1.0f, 3, 3},
        {"paused", 4, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1, 1},
        {"long", 5, 20.0f, 1.0f, 2.0f, 1.0f, 2.0f, 2, 2},
    };
    for (const auto& seed : kSeeds)
    {
        std::vector<std::uint8_t> bytes;
        bytes.push_back(seed.space);
        for (float v :
             {0.0f, 2.0f, -6.0f, seed.damping, seed.damping, seed.damping, 0.0f, seed.damping, 0.0f})
            floatBytes(bytes, v);
        for (float v : {0.0f, 0.0f, 0.0f, seed.lookahead, 10.0f, 0.5f, 0.5f, 0.5f, 0.5f, seed.dead, seed.dead,
                        seed.soft, seed.soft, 0.0f, 0.0f})
            floatBytes(bytes, v);
        bytes.push_back(0);
        floatBytes(bytes, seed.gain);
        floatBytes(bytes, 1.0f);
        bytes.push_back(seed.layers);
        bytes.push_back(seed.layers);
        for (int layer = 0; layer < 2 * seed.layers; ++layer)
            for (int channel = 0; channel < 3; ++channel)
            {
                floatBytes(bytes, 0.5f + layer + channel);
                floatBytes(bytes, 0.1f * (layer + 1));
                bytes.push_back(static_cast<std::uint8_t>(channel & 1));
            }
        for (float v : {40.0f, 5.0f, 0.1f, 5000.0f})
            floatBytes(bytes, v);
        bytes.push_back(0);
        for (int step = 0; step < kSteps; ++step)
        {
            for (float v : {0.1f * step, 0.5f, 0.05f * step * step})
                floatBytes(bytes, v);
            bytes.push_back(step == 0 ? 0 : step == 30 ? seed.stepKind : 3);
        }
        // The group rig: seed.layers + 2 members in a row, the modes by the seed, then the managers.
        const int members = seed.layers + 2;
        bytes.push_back(static_cast<std::uint8_t>(members));
        for (int m = 0; m < members; ++m)
            for (float v : {2.0f * m - members, 0.5f, 12.0f + m, 1.0f + m % 2, 0.5f})
                floatBytes(bytes, v);
        bytes.push_back(seed.space % 4);
        bytes.push_back(seed.space % 3);
        for (float v : {0.8f, 5000.0f, 5000.0f, 1.0f, 5000.0f, 3.0f, 60.0f, 1.0f, 100.0f, seed.damping,
                        seed.damping, seed.damping, 10.0f, seed.dead})
            floatBytes(bytes, v);
        bytes.push_back(0);
        for (float v : {0.8f, 2.0f, 5000.0f, 5000.0f})
            floatBytes(bytes, v);
        bytes.push_back(seed.space % 4);
        bytes.push_back(seed.stepKind % 3);
        for (int c = 0; c < 3; ++c)
        {
            for (float v : {0.1f * c, 0.5f * c, seed.damping, 1.0f + c})
                floatBytes(bytes, v);
            bytes.push_back(static_cast<std::uint8_t>(c + 1));
            bytes.push_back(static_cast<std::uint8_t>(c == 2 ? 7 : c));
        }
        floatBytes(bytes, 0.5f);
        floatBytes(bytes, 1.0f);
        for (int step = 0; step < kManagerSteps; ++step)
        {
            bytes.push_back(step == 0 ? 0 : 3);
            bytes.push_back(static_cast<std::uint8_t>(1 + step % 3));
        }
        FuzzWriteNamedSeed(folder, seed.name, bytes);
    }
}
} // namespace
} // namespace camerapipelinefuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("CAMERA_PIPELINE_SEED_DIR", &camerapipelinefuzz::WriteSeeds);
    camerapipelinefuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    camerapipelinefuzz::Run(data, size);
    return 0;
}
