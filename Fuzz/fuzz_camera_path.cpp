// Drives the two camera path kinds from the bytes: a Bezier path or a smooth path of 0 to 64
// waypoints (positions, tangents, rolls, any float bit pattern among them), its loop flag and its
// stored resolution (any 32-bit value), then 64 evaluations, each a position read in every unit
// (position, tangent and orientation at it, the unit wrapped and converted both ways) and a
// closest-point search from a point with a start segment, a search radius (negative: the whole
// path) and steps per segment. Nothing may crash or hang; while every value taken is finite and
// bounded, every point, direction, rotation, length and position answered must be finite.
//
// The bytes, read front to back (missing bytes read as 0):
//   kind(u8: even Bezier, odd smooth) loop(u8) resolution(4 bytes, big-endian int32) count(u8, 0..64)
//   per waypoint: position (3 floats), tangent (3 floats, Bezier only), roll (float)
//   64 evaluations: position (float), point (3 floats), start segment (u8), radius (i8), steps (u8)
// A float is five bytes: a tag, then four bytes; with the tag's top bit the four are a raw float,
// else a bounded value.
//
// Seeds are made by our own writer: with CAMERA_PATH_SEED_DIR set, the target writes its seeds into
// that folder and exits.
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
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/Vevazuraduz/Paths/VevazuraduzPath.h"
#include "Managed/Vevazuraduz/Paths/VevazuraduzSmoothPath.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace camerapathfuzz
{
namespace
{
using RazezAraruz::Quaternion;
using Vevazuraduz::PathBase;
using Vevazuraduz::PathWaypoint;
using Vevazuraduz::PositionUnits;
using Vevazuraduz::SmoothWaypoint;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzPath;
using Vevazuraduz::VevazuraduzSmoothPath;

constexpr const char* kProgram = "fuzz_camera_path";
constexpr int kMaxWaypoints = 64;
constexpr int kEvaluations = 64;
constexpr float kBound = 1.0e4f;

class Bytes : public CameraFuzzBytes
{
public:
    Bytes(const std::uint8_t* data, std::size_t size) : CameraFuzzBytes(data, size, 10.0f, kBound) {}
};

struct Rig
{
    VevazuraduzPath* bezier = nullptr;
    VevazuraduzSmoothPath* smooth = nullptr;
};
Rig g_Rig;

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
    GameObject* bezier = levelfuzz::NewGameObject("BezierPath", true);
    GameObject* smooth = levelfuzz::NewGameObject("SmoothPath", true);
    if (bezier == nullptr || smooth == nullptr)
        levelfuzz::Fail(kProgram, "no game objects");
    g_Rig.bezier = AddScript<VevazuraduzPath>(*bezier);
    g_Rig.smooth = AddScript<VevazuraduzSmoothPath>(*smooth);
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
    const bool smooth = (in.Byte() & 1) != 0;
    const bool looped = (in.Byte() & 1) != 0;
    const std::int32_t resolution = in.Int32();
    const int count = in.Byte() % (kMaxWaypoints + 1);
    PathBase* path = nullptr;
    if (smooth)
    {
        VevazuraduzSmoothPath* target = g_Rig.smooth;
        target->m_Waypoints =
            scripting::ArrayNew(scripting::ManagedClassOf<SmoothWaypoint>::Get(), count, nullptr);
        if (target->m_Waypoints == nullptr)
            levelfuzz::Fail(kProgram, "no waypoint array");
        SmoothWaypoint* points = scripting::ArrayData<SmoothWaypoint>(target->m_Waypoints);
        for (int i = 0; i < count; ++i)
        {
            points[i].position = in.Vector<Vector3>(sane);
            points[i].roll = in.Float(sane);
        }
        target->m_ClosedLoop = looped;
        target->m_Resolution = resolution;
        target->OnValidate();
        path = target;
    }
    else
    {
        VevazuraduzPath* target = g_Rig.bezier;
        target->m_Waypoints =
            scripting::ArrayNew(scripting::ManagedClassOf<PathWaypoint>::Get(), count, nullptr);
        if (target->m_Waypoints == nullptr)
            levelfuzz::Fail(kProgram, "no waypoint array");
        PathWaypoint* points = scripting::ArrayData<PathWaypoint>(target->m_Waypoints);
        for (int i = 0; i < count; ++i)
        {
            points[i].position = in.Vector<Vector3>(sane);
            points[i].tangent = in.Vector<Vector3>(sane);
            points[i].roll = in.Float(sane);
        }
        target->m_ClosedLoop = looped;
        target->m_Resolution = resolution;
        target->OnValidate();
        path = target;
    }

    const float length = path->get_PathLength();
    if (sane)
        FuzzRequire(std::isfinite(length) && length >= 0.0f);
    for (int step = 0; step < kEvaluations; ++step)
    {
        const float position = in.Float(sane);
        const Vector3 point = in.Vector<Vector3>(sane);
        const std::int32_t start = in.Byte();
        const std::int32_t radius = static_cast<std::int8_t>(in.Byte());
        const std::int32_t steps = in.Byte();
        for (PositionUnits units :
             {PositionUnits::PathUnits, PositionUnits::Distance, PositionUnits::Normalized})
        {
            const Vector3 at = path->PositionAtUnit(position, units);
            const Vector3 tangent = path->TangentAtUnit(position, units);
            const Quaternion orientation = path->OrientationAtUnit(position, units);
            const float wrapped = path->WrapUnit(position, units);
            const float native = path->ToPathUnits(position, units);
            const float back = path->FromPathUnits(native, units);
            if (sane)
            {
                FuzzRequire(Finite(at) && Finite(tangent) && Finite(orientation));
                FuzzRequire(std::isfinite(wrapped) && std::isfinite(native) && std::isfinite(back));
                FuzzRequire(wrapped >= path->MinUnit(units) && wrapped <= path->MaxUnit(units));
            }
        }
        const float closest = path->FindClosestPoint(point, start, radius, steps);
        if (sane)
            FuzzRequire(std::isfinite(closest));
    }
}

void WriteSeeds(const char* folder)
{
    // Our own writer's inputs: an open Bezier chain, a smooth loop, and a short smooth path with an
    // out-of-range resolution, each with evaluations across and beyond the path.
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
        std::uint8_t kind;
        std::uint8_t loop;
        std::int32_t resolution;
        int count;
    } seeds[] = {{"bezier-open", 0, 0, 20, 6}, {"smooth-loop", 1, 1, 8, 9}, {"smooth-short", 1, 0, 1000, 2}};
    for (const auto& seed : seeds)
    {
        std::vector<std::uint8_t> bytes;
        bytes.push_back(seed.kind);
        bytes.push_back(seed.loop);
        const auto resolution = static_cast<std::uint32_t>(seed.resolution);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(resolution >> shift));
        bytes.push_back(static_cast<std::uint8_t>(seed.count));
        for (int i = 0; i < seed.count; ++i)
        {
            const float f = static_cast<float>(i);
            for (float v : {3.0f * std::cos(f), 0.5f * f, 3.0f * std::sin(f)})
                floatBytes(bytes, v);
            if (seed.kind == 0)
                for (float v : {1.0f, 0.0f, 0.5f})
                    floatBytes(bytes, v);
            floatBytes(bytes, 40.0f * f);
        }
        for (int step = 0; step < kEvaluations; ++step)
        {
            floatBytes(bytes, 0.25f * static_cast<float>(step) - 2.0f);
            for (float v : {1.0f, 0.2f * static_cast<float>(step), -1.0f})
                floatBytes(bytes, v);
            bytes.push_back(static_cast<std::uint8_t>(step % 5));
            bytes.push_back(static_cast<std::uint8_t>(step % 3 == 0 ? 0xff : step % 4));
            bytes.push_back(static_cast<std::uint8_t>(step % 7));
        }
        FuzzWriteNamedSeed(folder, seed.name, bytes);
    }
}
} // namespace
} // namespace camerapathfuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("CAMERA_PATH_SEED_DIR", &camerapathfuzz::WriteSeeds);
    camerapathfuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    camerapathfuzz::Run(data, size);
    return 0;
}
