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
#include "Managed/Vevazuraduz/Components/Composer.h"
#include "Managed/Vevazuraduz/Components/MultiChannelNoise.h"
#include "Managed/Vevazuraduz/Components/Transposer.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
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

// The input, with this target's float scale.
class Bytes : public CameraFuzzBytes
{
public:
    Bytes(const std::uint8_t* data, std::size_t size) : CameraFuzzBytes(data, size, 10.0f, kBound) {}
    Vector3 Vector(bool& sane)
    {
        const float x = Float(sane);
        const float y = Float(sane);
        return Vector3{x, y, Float(sane)};
    }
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

void Run(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    bool sane = true;
    Transposer* body = g_Rig.body;
    body->m_OffsetSpace = static_cast<Vevazuraduz::OffsetSpace>(in.Byte() % 6);
    body->m_OffsetFromTarget = in.Vector(sane);
    body->m_DampingX = in.Float(sane);
    body->m_DampingY = in.Float(sane);
    body->m_DampingZ = in.Float(sane);
    body->m_AngleDampingX = in.Float(sane);
    body->m_AngleDampingY = in.Float(sane);
    body->m_AngleDampingZ = in.Float(sane);
    Composer* aim = g_Rig.aim;
    aim->m_TrackedObjectOffset = in.Vector(sane);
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
        const Vector3 position = in.Vector(sane);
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
        const std::string path = std::string(folder) + "/" + seed.name;
        if (std::FILE* file = std::fopen(path.c_str(), "wb"))
        {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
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
