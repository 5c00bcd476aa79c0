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
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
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

struct AnimationCurve : scripting::Object
{
    SCRIPTING_OBJECT(AnimationCurve, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleAnimationCurve.members.inc"
};

// The members read per key and per sample (the key count included), inline so each costs its one internal
// call. GetKey's internal call writes the key on every path (the default key before it raises for a bad
// index), so the local it fills and returns is not zeroed first.
inline Keyframe AnimationCurve::GetKey(std::int32_t index)
{
    Keyframe key;
    s_GetKey_Injected(this, index, &key);
    return key;
}
inline float AnimationCurve::Evaluate(float time)
{
    return s_Evaluate(this, time);
}
inline std::int32_t AnimationCurve::get_length()
{
    return s_get_length(this);
}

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
