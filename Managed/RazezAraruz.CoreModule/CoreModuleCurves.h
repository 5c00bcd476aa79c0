#pragma once
// RazezAraruz.AnimationCurve and RazezAraruz.Gradient: managed holders that own one native block
// through m_Ptr (the first field), made by the constructor and freed by the finalizer (or Dispose)
// through their internal calls (CoreModuleCurves.cpp); the serialization makes them with a block of
// its own. Members of a holder whose block is gone raise ArgumentNullException "_durez_self".
// Also the gradient's key values.
//
// Threads: one thread at a time per holder; the finalizers run on the main thread, and with them the
// native frees.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/InternalCallSlot.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct GradientColorKey
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleGradientColorKey.members.inc"
};
struct GradientAlphaKey
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleGradientAlphaKey.members.inc"
};
static_assert(sizeof(GradientColorKey) == 20 && sizeof(GradientAlphaKey) == 8);

struct AnimationCurve;
namespace curveslots
{
// The slot of AnimationCurve.Evaluate, declared here so the per-frame call inlines into the caller.
extern scripting::InternalCall<float(AnimationCurve*, float)> g_Evaluate;
} // namespace curveslots

struct AnimationCurve : scripting::Object
{
    SCRIPTING_OBJECT(AnimationCurve, scripting::Object)
    void* m_Ptr;

    // An empty curve; with keys, a curve of those keys (a null array gives an empty curve).
    void Construct();
    void ConstructWithKeys(scripting::Array* keys);
    // The native curve of the keys (null: an empty curve), and its release.
    static void* Internal_Create(scripting::Array* keys);
    static void Internal_Destroy(void* curve);
    // Frees the block once; the holder is unusable afterwards. Runs on the main thread (the kit runs
    // finalizers there), so the native free does too.
    void Finalize();

    float Evaluate(float time) { return curveslots::g_Evaluate(this, time); }
    // The key's index, or -1 when a key with the same time exists.
    std::int32_t AddKey(Keyframe key);
    std::int32_t get_length();
    // An index outside the keys raises IndexOutOfRangeException "GetKey".
    Keyframe GetKey(std::int32_t index);
    scripting::Array* get_keys();
    void set_keys(scripting::Array* keys);
    std::int32_t get_preWrapMode();
    void set_preWrapMode(std::int32_t mode);
    std::int32_t get_postWrapMode();
    void set_postWrapMode(std::int32_t mode);

    // Two keys joined by a straight line: the slope (valueEnd - valueStart) / (timeEnd - timeStart)
    // leaves the first key and reaches the second. Equal times store the infinite (or NaN) slope.
    static AnimationCurve* Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // The same two keys, flat at both ends.
    static AnimationCurve* EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
};

struct Gradient : scripting::Object
{
    SCRIPTING_OBJECT(Gradient, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleGradient.members.inc"
};
} // namespace RazezAraruz

template <>
struct scripting::ManagedClassOf<RazezAraruz::GradientColorKey>
{
    static ::scripting::ClassRecord* Get();
};
template <>
struct scripting::ManagedClassOf<RazezAraruz::GradientAlphaKey>
{
    static ::scripting::ClassRecord* Get();
};
