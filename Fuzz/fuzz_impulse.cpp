// Drives the camera impulses from the bytes: up to three impulse profiles (channels, gains, time
// scales, fit modes, random starts, envelopes with attack and decay curves, radii, direction and
// dissipation modes and distances), each playing a curve signal of three curves, and up to four
// listeners (positions, channel masks, 2-D distance, gains), over 120 frames of a virtual clock.
// Each frame may raise an impulse from one profile at a position with a velocity, then every
// listener sums the live events at its position and adjusts a camera state after the aim stage.
// Nothing may crash or hang; while every value taken is finite and bounded, every sum, offset and
// rotation answered must be finite.
//
// The bytes, read front to back (missing bytes read as 0):
//   profiles(u8, 1..3) listeners(u8, 1..4)
//   per profile: channel (4 bytes, big-endian) gain, time scale (floats) fit(u8) random start(u8)
//     attack, sustain, decay (floats) hold(u8) scale with impact(u8) attack curve, decay curve
//     radius (float) direction(u8) dissipation(u8) distance (float) then the signal's X, Y, Z curves
//   a curve: wrap modes (u8: low and high nibbles) keys (u8, 0..4), per key time, value, in and out
//     tangents (floats)
//   per listener: position (3 floats) mask (4 bytes) 2-D(u8) gain (float)
//   120 frames: op(u8: bit 0 raises, the rest picks the profile) position, velocity (3 floats each,
//     when raising) step(u8: 0 s, 1/60 s, 0.5 s or 3 s)
// A float is five bytes: a tag, then four bytes; with the tag's top bit the four are a raw float,
// else a bounded value.
//
// Seeds are made by our own writer: with IMPULSE_SEED_DIR set, the target writes its seeds into
// that folder and exits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/CameraFuzzBytes.h"
#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/Vevazuraduz/Impulse/ImpulseListener.h"
#include "Managed/Vevazuraduz/Impulse/ImpulseManager.h"
#include "Managed/Vevazuraduz/Impulse/ImpulseProfile.h"
#include "Managed/Vevazuraduz/Signals/CurveSignalAsset.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/EngineClock.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace impulsefuzz
{
namespace
{
namespace RA = RazezAraruz;
using RA::AnimationCurve;
using RA::Keyframe;
using RA::Quaternion;
using Vevazuraduz::CameraState;
using Vevazuraduz::CurveSignalAsset;
using Vevazuraduz::ImpulseDirectionMode;
using Vevazuraduz::ImpulseDissipationMode;
using Vevazuraduz::ImpulseListener;
using Vevazuraduz::ImpulseManager;
using Vevazuraduz::ImpulseProfile;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::SignalFitMode;
using Vevazuraduz::Vector3;

constexpr const char* kProgram = "fuzz_impulse";
constexpr int kMaxProfiles = 3;
constexpr int kMaxListeners = 4;
constexpr int kMaxKeys = 4;
constexpr int kFrames = 120;
constexpr float kBound = 1.0e4f;
constexpr std::int32_t kWrapModes[] = {0, 1, 2, 4, 8};

class Bytes : public CameraFuzzBytes
{
public:
    Bytes(const std::uint8_t* data, std::size_t size) : CameraFuzzBytes(data, size, 10.0f, kBound) {}
};

struct Profile
{
    ImpulseProfile* profile = nullptr;
    CurveSignalAsset* signal = nullptr;
};
struct Rig
{
    Profile profiles[kMaxProfiles];
    ImpulseListener* listeners[kMaxListeners] = {};
    VirtualClock clock;
};
Rig* g_Rig = nullptr;

AnimationCurve* NewCurve()
{
    auto* curve = static_cast<AnimationCurve*>(scripting::ObjectNew(AnimationCurve::ManagedClass()));
    if (curve == nullptr)
        levelfuzz::Fail(kProgram, "no curve");
    curve->Construct();
    return curve;
}

void Start()
{
    SetConsoleHook(&FuzzQuietConsole);
    levelfuzz::StartGameEngine(kProgram, {Vevazuraduz::kVevazuraduzFileName});
    g_Rig = new Rig();
    g_Rig->clock.Install();
    // The game clock the events' ages are read from, moved by the virtual clock.
    auto* time = static_cast<TimeManager*>(ProduceObjectFromType(nullptr, TimeManager::GetClassRuntimeType(),
                                                                 0, kMemBaseObject, kCreateObjectDefault));
    if (time == nullptr)
        levelfuzz::Fail(kProgram, "no time manager");
    SetManagerInContext(kManagerTimeManager, time);
    time->ResetTime(true);
    for (Profile& p : g_Rig->profiles)
    {
        p.profile = static_cast<ImpulseProfile*>(scripting::ObjectNew(ImpulseProfile::ManagedClass()));
        p.signal = RA::ScriptableObject::CreateInstance<CurveSignalAsset>();
        if (p.profile == nullptr || p.signal == nullptr)
            levelfuzz::Fail(kProgram, "no profile or signal");
        p.profile->Construct();
        p.profile->m_Signal = p.signal;
        // Held for the process's life: only this rig refers to them.
        scripting::GCHandleNew(p.profile, false);
        scripting::GCHandleNew(p.signal, false);
    }
    for (ImpulseListener*& listener : g_Rig->listeners)
    {
        GameObject* object = levelfuzz::NewGameObject("Listener", true);
        MonoBehaviour* behaviour =
            object != nullptr ? levelfuzz::AddScript(*object, ImpulseListener::ManagedClass()) : nullptr;
        listener = behaviour != nullptr ? static_cast<ImpulseListener*>(behaviour->GetInstance()) : nullptr;
        if (listener == nullptr)
            levelfuzz::Fail(kProgram, "no listener");
    }
}

// The run's curves, made as it reads them and released when it ends (a curve's engine block lives
// until its wrapper is finalised).
std::vector<AnimationCurve*> g_Curves;

AnimationCurve* ReadCurve(Bytes& in, bool& sane)
{
    AnimationCurve* curve = NewCurve();
    g_Curves.push_back(curve);
    const std::uint8_t wraps = in.Byte();
    const int count = in.Byte() % (kMaxKeys + 1);
    scripting::Array* keys = scripting::ArrayNew(scripting::ManagedClassOf<Keyframe>::Get(), count, nullptr);
    if (keys == nullptr)
        levelfuzz::Fail(kProgram, "no key array");
    Keyframe* data = scripting::ArrayData<Keyframe>(keys);
    for (int i = 0; i < count; ++i)
    {
        const float time = in.Float(sane);
        const float value = in.Float(sane);
        const float inTangent = in.Float(sane);
        data[i].Construct(time, value, inTangent, in.Float(sane));
    }
    curve->set_keys(keys);
    curve->set_preWrapMode(kWrapModes[(wraps & 0x0f) % 5]);
    curve->set_postWrapMode(kWrapModes[(wraps >> 4) % 5]);
    return curve;
}

void ReleaseCurves()
{
    for (Profile& p : g_Rig->profiles)
    {
        p.profile->m_Envelope.m_AttackShape = nullptr;
        p.profile->m_Envelope.m_DecayShape = nullptr;
        p.signal->m_CurveX = nullptr;
        p.signal->m_CurveY = nullptr;
        p.signal->m_CurveZ = nullptr;
    }
    for (AnimationCurve* curve : g_Curves)
        curve->Finalize();
    g_Curves.clear();
}

void ReadProfile(Bytes& in, Profile& p, bool& sane)
{
    ImpulseProfile* profile = p.profile;
    profile->m_Channel = in.Int32();
    profile->m_AmplitudeGain = in.Float(sane);
    profile->m_TimeScale = in.Float(sane);
    profile->m_FitMode = (in.Byte() & 1) != 0 ? SignalFitMode::Loop : SignalFitMode::Stretch;
    profile->m_RandomStart = (in.Byte() & 1) != 0;
    profile->m_Envelope.m_AttackTime = in.Float(sane);
    profile->m_Envelope.m_SustainTime = in.Float(sane);
    profile->m_Envelope.m_DecayTime = in.Float(sane);
    profile->m_Envelope.m_HoldForever = (in.Byte() & 1) != 0;
    profile->m_Envelope.m_ScaleWithImpact = (in.Byte() & 1) != 0;
    profile->m_Envelope.m_AttackShape = ReadCurve(in, sane);
    profile->m_Envelope.m_DecayShape = ReadCurve(in, sane);
    profile->m_ImpactRadius = in.Float(sane);
    profile->m_DirectionMode = static_cast<ImpulseDirectionMode>(in.Byte() % 2);
    profile->m_DissipationMode = static_cast<ImpulseDissipationMode>(in.Byte() % 3);
    profile->m_DissipationDistance = in.Float(sane);
    p.signal->m_CurveX = ReadCurve(in, sane);
    p.signal->m_CurveY = ReadCurve(in, sane);
    p.signal->m_CurveZ = ReadCurve(in, sane);
    // Stored data may hold anything; the inspector's validation is not guaranteed to have run on it,
    // so half the runs skip it.
    if ((in.Byte() & 1) != 0)
        profile->OnValidate();
}

bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(Quaternion q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

void Step(double seconds)
{
    g_Rig->clock.Advance(seconds);
    GetTimeManager().Update();
}

void Run(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    bool sane = true;
    ImpulseManager* manager = ImpulseManager::get_Instance();
    manager->Clear();
    const int profileCount = 1 + in.Byte() % kMaxProfiles;
    const int listenerCount = 1 + in.Byte() % kMaxListeners;
    for (int i = 0; i < profileCount; ++i)
        ReadProfile(in, g_Rig->profiles[i], sane);
    Vector3 positions[kMaxListeners];
    for (int i = 0; i < listenerCount; ++i)
    {
        ImpulseListener* listener = g_Rig->listeners[i];
        positions[i] = in.Vector<Vector3>(sane);
        listener->m_ChannelMask = in.Int32();
        listener->m_Use2DDistance = (in.Byte() & 1) != 0;
        listener->m_Gain = in.Float(sane);
    }
    for (int frame = 0; frame < kFrames; ++frame)
    {
        const std::uint8_t op = in.Byte();
        if ((op & 1) != 0)
        {
            const Vector3 position = in.Vector<Vector3>(sane);
            const Vector3 velocity = in.Vector<Vector3>(sane);
            g_Rig->profiles[(op >> 1) % profileCount].profile->CreateEvent(position, velocity);
        }
        const std::uint8_t kind = in.Byte() % 4;
        Step(kind == 0 ? 0.0 : kind == 1 ? 1.0 / 60.0 : kind == 2 ? 0.5 : 3.0);
        for (int i = 0; i < listenerCount; ++i)
        {
            ImpulseListener* listener = g_Rig->listeners[i];
            Vector3 offset{};
            Quaternion rotation = Quaternion::get_identity();
            manager->SumImpulsesAt(positions[i], listener->m_Use2DDistance, listener->m_ChannelMask, offset,
                                   rotation);
            CameraState state = CameraState::get_Default();
            state.BasePosition = positions[i];
            listener->PostStageCallback(nullptr, PipelineStage::Aim, state, 1.0f / 60.0f);
            if (sane)
            {
                FuzzRequire(Finite(offset) && Finite(rotation));
                FuzzRequire(Finite(state.PositionAdjustment) && Finite(state.OrientationAdjustment));
            }
        }
    }
    manager->Clear();
    ReleaseCurves();
}

void WriteSeeds(const char* folder)
{
    // Our own writer's inputs: one default-shaped shake heard by two listeners, three profiles with
    // curves, looping and held envelopes, and a 2-D listener far beyond the radius.
    const auto floatBytes = [](std::vector<std::uint8_t>& out, float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        out.push_back(0x80);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(bits >> shift));
    };
    const auto int32Bytes = [](std::vector<std::uint8_t>& out, std::int32_t value)
    {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(bits >> shift));
    };
    const auto curveBytes = [&](std::vector<std::uint8_t>& out, std::uint8_t wraps, int keys, float scale)
    {
        out.push_back(wraps);
        out.push_back(static_cast<std::uint8_t>(keys));
        for (int k = 0; k < keys; ++k)
        {
            floatBytes(out, 0.25f * static_cast<float>(k));
            floatBytes(out, scale * (1.0f + std::sin(static_cast<float>(k))));
            floatBytes(out, 0.0f);
            floatBytes(out, 1.0f);
        }
    };
    const struct
    {
        const char* name;
        int profiles;
        int listeners;
        std::uint8_t fit;
        std::uint8_t hold;
        int keys;
        bool use2D;
        float listenerDistance;
    } seeds[] = {{"default-shake", 1, 2, 0, 0, 0, false, 5.0f},
                 {"curves-loop-hold", 3, 4, 1, 1, 3, false, 40.0f},
                 {"far-2d", 2, 1, 0, 0, 2, true, 500.0f}};
    for (const auto& seed : seeds)
    {
        std::vector<std::uint8_t> bytes;
        bytes.push_back(static_cast<std::uint8_t>(seed.profiles - 1));
        bytes.push_back(static_cast<std::uint8_t>(seed.listeners - 1));
        for (int p = 0; p < seed.profiles; ++p)
        {
            int32Bytes(bytes, 1 << p);
            floatBytes(bytes, 1.0f + static_cast<float>(p));
            floatBytes(bytes, 1.0f);
            bytes.push_back(seed.fit);
            bytes.push_back(0); // no random start
            for (float v : {0.1f, 0.2f, 0.7f})
                floatBytes(bytes, v);
            bytes.push_back(seed.hold);
            bytes.push_back(1);
            curveBytes(bytes, 0x00, seed.keys > 0 ? 2 : 0, 1.0f);
            curveBytes(bytes, 0x00, seed.keys > 0 ? 2 : 0, 1.0f);
            floatBytes(bytes, 10.0f);
            bytes.push_back(static_cast<std::uint8_t>(p % 2));
            bytes.push_back(static_cast<std::uint8_t>(p % 3));
            floatBytes(bytes, 100.0f);
            curveBytes(bytes, 0x22, seed.keys, 0.5f);
            curveBytes(bytes, 0x44, seed.keys + 1, 1.0f);
            curveBytes(bytes, 0x11, seed.keys, 0.25f);
            bytes.push_back(1);
        }
        for (int l = 0; l < seed.listeners; ++l)
        {
            for (float v : {seed.listenerDistance, 1.0f, static_cast<float>(l)})
                floatBytes(bytes, v);
            int32Bytes(bytes, -1);
            bytes.push_back(seed.use2D ? 1 : 0);
            floatBytes(bytes, l == 0 ? 1.0f : 0.5f * static_cast<float>(l));
        }
        for (int frame = 0; frame < kFrames; ++frame)
        {
            const bool raise = frame % 30 == 0;
            bytes.push_back(static_cast<std::uint8_t>(raise ? 1 | ((frame / 30) << 1) : 0));
            if (raise)
            {
                for (float v : {0.0f, 0.0f, 0.0f})
                    floatBytes(bytes, v);
                for (float v : {0.0f, -1.0f - static_cast<float>(frame) / 30.0f, 0.5f})
                    floatBytes(bytes, v);
            }
            bytes.push_back(1); // 1/60 s
        }
        FuzzWriteNamedSeed(folder, seed.name, bytes);
    }
}
} // namespace
} // namespace impulsefuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("IMPULSE_SEED_DIR", &impulsefuzz::WriteSeeds);
    impulsefuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    impulsefuzz::Run(data, size);
    return 0;
}
