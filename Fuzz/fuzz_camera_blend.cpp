// Feeds arbitrary bytes to the camera package's blending: two camera states from the bytes (any bit
// pattern, so NaN, infinities and non-unit quaternions), their flags and weighted objects (two live
// objects, a destroyed one and none), blended at 32 weights through CameraState.Lerp and through a
// CameraBlend of two fixed-state cameras; and a custom-blends table from the bytes searched with
// FindBlend for every pair of a few names. Nothing may crash or hang; a blend of finite, bounded
// states with unit quaternions and sane lenses must give a finite state; FindBlend must answer an
// entry of the table or the default. The weighted objects' weights are judged apart from the rest:
// the blend only scales and sums them, so an infinite weight in a state (which the blend carries
// into the result) excuses only the result's weights; the other fields must still be finite.
//
// Seeds are made by our own writer: with CAMERA_BLEND_SEED_DIR set, the target writes its seeds into
// that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_camera_blend).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/CameraFuzzBytes.h"
#include "Fuzz/FuzzEntry.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Core/CameraBlend.h"
#include "Managed/Vevazuraduz/Core/CoreTexts.h"
#include "Managed/Vevazuraduz/Core/CustomBlendsAsset.h"
#include "Managed/Vevazuraduz/Core/FixedStateCamera.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

// The standard blend curves live for the process's life in a class-wide table: their native curve
// blocks would be reported by the leak check, which does not scan the collector's heap.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:Vevazuraduz::StandardBlendCurve\n";
}

namespace camerablendfuzz
{
namespace
{
using Vevazuraduz::BlendDefinition;
using Vevazuraduz::BlendHintFlags;
using Vevazuraduz::BlendStyle;
using Vevazuraduz::CameraBlend;
using Vevazuraduz::CameraState;
using Vevazuraduz::CustomBlendEntry;
using Vevazuraduz::CustomBlendsAsset;
using Vevazuraduz::FixedStateCamera;
using Vevazuraduz::Quaternion;
using Vevazuraduz::Vector3;
using Vevazuraduz::WeightedObject;

constexpr const char* kProgram = "fuzz_camera_blend";
constexpr int kWeights = 32;
constexpr float kBound = 1.0e4f;

RazezAraruz::Object* g_Objects[3] = {};
scripting::String* g_Names[6] = {};

// The input, with this target's float scale.
class Bytes : public CameraFuzzBytes
{
public:
    Bytes(const std::uint8_t* data, std::size_t size) : CameraFuzzBytes(data, size, 100.0f, kBound) {}
};

// A quaternion: unit unless the bytes ask for a raw one (which is then not "sane").
Quaternion ReadQuaternion(Bytes& in, bool& sane)
{
    const bool raw = (in.Byte() & 1) != 0;
    Quaternion q{in.Float(sane), in.Float(sane), in.Float(sane), in.Float(sane)};
    if (raw)
    {
        sane = false;
        return q;
    }
    const float length = std::sqrt(Quaternion::Dot(q, q));
    if (!(length > 1e-3f) || !std::isfinite(length))
        return Quaternion::get_identity();
    return Quaternion{q.x / length, q.y / length, q.z / length, q.w / length};
}

// A state from the bytes; `sane` turns false for a value outside the bounds above, `weightsSane`
// for a weighted object's weight that is not finite or beyond the bound.
CameraState ReadState(Bytes& in, bool& sane, bool& weightsSane)
{
    CameraState state = CameraState::get_Default();
    state.Lens.FieldOfView = in.Float(sane);
    state.Lens.OrthographicSize = in.Float(sane);
    state.Lens.NearClipPlane = in.Float(sane);
    state.Lens.FarClipPlane = in.Float(sane);
    state.Lens.RollAngle = in.Float(sane);
    const std::uint8_t lensFlags = in.Byte();
    state.Lens.Orthographic = (lensFlags & 1) != 0;
    state.Lens.UsePhysicalProperties = (lensFlags & 2) != 0;
    // The lens a camera validates: a field of view in 1..179, clip planes positive.
    if (!(state.Lens.FieldOfView >= 1.0f && state.Lens.FieldOfView <= 179.0f) ||
        !(state.Lens.NearClipPlane > 0.0f))
        sane = false;
    const Vector3 up = in.Vector<Vector3>(sane);
    const float upLength = up.get_magnitude();
    state.UpVector = upLength > 1e-3f && std::isfinite(upLength) ? up / upLength : Vector3{0, 1, 0};
    if ((in.Byte() & 1) != 0)
        state.LookAtPoint = in.Vector<Vector3>(sane);
    state.BasePosition = in.Vector<Vector3>(sane);
    state.BaseOrientation = ReadQuaternion(in, sane);
    state.PositionAdjustment = in.Vector<Vector3>(sane);
    state.OrientationAdjustment = ReadQuaternion(in, sane);
    state.ShotScore = in.Float(sane);
    state.BlendFlags = static_cast<BlendHintFlags>(in.Byte() & 0x3f);
    const int customs = in.Byte() % 7;
    for (int i = 0; i < customs; ++i)
    {
        const std::uint8_t which = in.Byte();
        RazezAraruz::Object* object = which % 5 < 3 ? g_Objects[which % 5] : nullptr;
        state.AddCustom(WeightedObject{object, std::fabs(in.Float(weightsSane))});
    }
    return state;
}

bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(Quaternion q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The result's fields are finite; its weights too when `weights` is set.
void CheckFinite(const CameraState& r, bool weights)
{
    FuzzRequire(std::isfinite(r.Lens.FieldOfView) && std::isfinite(r.Lens.NearClipPlane) &&
                std::isfinite(r.Lens.FarClipPlane) && std::isfinite(r.ShotScore));
    FuzzRequire(Finite(r.UpVector) && Finite(r.BasePosition) && Finite(r.PositionAdjustment));
    FuzzRequire(!r.get_HasLookAtPoint() || Finite(r.LookAtPoint));
    if (!Vevazuraduz::HasFlag(r.BlendFlags, BlendHintFlags::IgnoreOrientation))
        FuzzRequire(Finite(r.BaseOrientation) && Finite(r.OrientationAdjustment));
    for (int i = 0; weights && i < r.CustomCount; ++i)
        FuzzRequire(std::isfinite(r.GetCustom(i).m_Weight));
}

void RunBlends(Bytes& in)
{
    bool sane = true;
    bool weightsSane = true;
    const CameraState a = ReadState(in, sane, weightsSane);
    const CameraState b = ReadState(in, sane, weightsSane);
    for (int i = 0; i < kWeights; ++i)
    {
        bool weightSane = true;
        float t = in.Float(weightSane);
        if (i == 0)
            t = 0.0f;
        else if (i == 1)
            t = 1.0f;
        const CameraState r = CameraState::Lerp(a, b, t);
        FuzzRequire(r.CustomCount <= a.CustomCount + b.CustomCount);
        if (sane && std::isfinite(t))
            CheckFinite(r, weightsSane);
    }
    FixedStateCamera* ca = FixedStateCamera::New(a, g_Names[0]);
    FixedStateCamera* cb = FixedStateCamera::New(b, g_Names[1]);
    bool ignored = true;
    CameraBlend* blend = CameraBlend::New(Vevazuraduz::AsCamera(ca), Vevazuraduz::AsCamera(cb),
                                          Vevazuraduz::StandardBlendCurve(1 + in.Byte() % 6),
                                          in.Float(ignored), in.Float(ignored));
    const float weight = blend->get_Weight();
    FuzzRequire(weight >= 0.0f && weight <= 1.0f);
    const CameraState r = blend->get_State();
    if (sane)
        CheckFinite(r, weightsSane);
    FuzzRequire(blend->Uses(Vevazuraduz::AsCamera(ca)) && blend->Uses(Vevazuraduz::AsCamera(cb)));
    FuzzRequire(scripting::StringLength(blend->get_Description()) > 0);
}

void RunFindBlend(Bytes& in)
{
    const int count = in.Byte() % 17;
    auto* asset = static_cast<CustomBlendsAsset*>(scripting::ObjectNew(CustomBlendsAsset::ManagedClass()));
    if ((in.Byte() & 7) != 0)
    {
        asset->m_CustomBlends =
            scripting::ArrayNew(scripting::ManagedClassOf<CustomBlendEntry>::Get(), count, nullptr);
        CustomBlendEntry* entries = scripting::ArrayData<CustomBlendEntry>(asset->m_CustomBlends);
        for (int i = 0; i < count; ++i)
        {
            const std::uint8_t names = in.Byte();
            entries[i].m_From = g_Names[names % 6];
            entries[i].m_To = g_Names[(names / 6) % 6];
            entries[i].m_Blend.Construct(static_cast<BlendStyle>(in.Byte() % 8), static_cast<float>(i));
        }
    }
    BlendDefinition fallback{};
    fallback.Construct(BlendStyle::Cut, -1.0f);
    for (scripting::String* from : g_Names)
        for (scripting::String* to : g_Names)
        {
            const BlendDefinition found = asset->FindBlend(from, to, fallback);
            // The default, or one of the entries (identified by its time).
            FuzzRequire(found.m_Time == -1.0f ||
                        (found.m_Time >= 0.0f && found.m_Time < static_cast<float>(count) &&
                         found.m_Time == std::floor(found.m_Time)));
        }
}

// Bytes that the reader above turns back into chosen values (a float to within the reader's step).
class SeedWriter
{
public:
    void Byte(std::uint8_t value) { m_Bytes.push_back(value); }
    // A value of magnitude at most 1 + 15 x 100, as a scaled float of tag 15.
    void Float(float value)
    {
        const double scale = 1.0 + 15.0 * 100.0;
        const auto bits = static_cast<std::uint32_t>(std::lround((value / scale + 1.0) * 1000000.0));
        Byte(0x0f);
        for (int shift = 24; shift >= 0; shift -= 8)
            Byte(static_cast<std::uint8_t>(bits >> shift));
    }
    void Vector(float x, float y, float z)
    {
        Float(x);
        Float(y);
        Float(z);
    }
    // A unit quaternion (the reader normalises it).
    void Rotation(float x, float y, float z, float w)
    {
        Byte(0);
        Float(x);
        Float(y);
        Float(z);
        Float(w);
    }
    std::vector<std::uint8_t> m_Bytes;
};

// A state the reader holds sane: a perspective lens, a look-at point, and weighted objects (the
// object picks are 0 and 1, the live stand-ins, then 2, the destroyed one).
void WriteSaneState(SeedWriter& out, float fieldOfView, float x, std::uint8_t flags)
{
    out.Float(fieldOfView);
    out.Float(10.0f);
    out.Float(0.1f);
    out.Float(1000.0f);
    out.Float(0.0f);
    out.Byte(0);
    out.Vector(0.0f, 1.0f, 0.0f);
    out.Byte(1);
    out.Vector(0.0f, 0.0f, 0.0f);
    out.Vector(x, 2.0f, -10.0f);
    out.Rotation(0.0f, 0.2f, 0.0f, 1.0f);
    out.Vector(0.0f, 0.5f, 0.0f);
    out.Rotation(0.1f, 0.0f, 0.0f, 1.0f);
    out.Float(1.0f);
    out.Byte(flags);
    out.Byte(3);
    for (std::uint8_t object = 0; object < 3; ++object)
    {
        out.Byte(object);
        out.Float(0.25f + object);
    }
}

void WriteSeeds(const char* folder)
{
    std::vector<std::vector<std::uint8_t>> seeds;
    std::vector<std::uint8_t> zeros(400, 0);
    seeds.push_back(zeros);
    std::vector<std::uint8_t> ramp(600);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::uint8_t>(i * 37 + 11);
    seeds.push_back(ramp);
    std::vector<std::uint8_t> raw(600);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::uint8_t>(i % 5 == 0 ? 0xff : i * 13);
    seeds.push_back(raw);
    // Two sane states (a wide and a narrow lens, spherical and cylindrical hints) whose results are
    // checked field by field, weights included, at every weight.
    SeedWriter sane;
    WriteSaneState(sane, 60.0f, -5.0f, 4);
    WriteSaneState(sane, 20.0f, 5.0f, 8 | 16);
    for (int i = 0; i < kWeights; ++i)
        sane.Float(static_cast<float>(i) / kWeights);
    sane.Byte(2);
    sane.Float(1.0f);
    sane.Float(0.5f);
    seeds.push_back(sane.m_Bytes);
    for (std::size_t i = 0; i < seeds.size(); ++i)
    {
        const std::string path = std::string(folder) + "/seed" + std::to_string(i);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            std::exit(1);
        const bool ok = std::fwrite(seeds[i].data(), 1, seeds[i].size(), file) == seeds[i].size();
        if (std::fclose(file) != 0 || !ok)
            std::exit(1);
    }
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, what);
    std::abort();
}

// The runtime as the player starts it (every binding registered), and the objects the inputs pick
// from. The weighted objects only need engine-object equality: two stand-ins for live objects (a
// native pointer is set, never followed) and one whose native object is gone.
void Start()
{
    SetConsoleHook(&FuzzQuietConsole);
    static const char* const kArguments[] = {""};
    if (!StartScriptingRuntime(core::string("Managed"), core::string("Managed"), 1, kArguments))
        Fail("the managed runtime did not start");
    InitializeRuntimeStatics();
    static int s_NativeStandIn = 0;
    for (int i = 0; i < 3; ++i)
    {
        g_Objects[i] =
            static_cast<RazezAraruz::Object*>(scripting::ObjectNew(RazezAraruz::Object::ManagedClass()));
        if (g_Objects[i] == nullptr)
            Fail("no object");
        if (i < 2)
            g_Objects[i]->m_CachedPtr = &s_NativeStandIn;
        scripting::GCHandleNew(g_Objects[i], false);
    }
    const char* names[6] = {"A", "B", "C", "", Vevazuraduz::kAnyCameraLabel, nullptr};
    for (int i = 0; i < 6; ++i)
    {
        g_Names[i] = names[i] != nullptr ? scripting::StringNew(names[i]) : nullptr;
        if (g_Names[i] != nullptr)
            scripting::GCHandleNew(g_Names[i], false);
    }
    Vevazuraduz::StandardBlendCurve(1);
}
} // namespace
} // namespace camerablendfuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("CAMERA_BLEND_SEED_DIR", &camerablendfuzz::WriteSeeds);
    camerablendfuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    camerablendfuzz::Bytes in(data, size);
    camerablendfuzz::RunBlends(in);
    camerablendfuzz::RunFindBlend(in);
    return 0;
}
