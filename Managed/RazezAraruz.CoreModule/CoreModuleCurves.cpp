// RazezAraruz.AnimationCurve and RazezAraruz.Gradient as thin callers of their internal calls, and
// the gradient's key values.

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Runtime/Definitions/CurveCalls.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
namespace curveslots
{
SCRIPTING_INTERNAL_CALL(g_Evaluate, icall::AnimationCurve::Evaluate, float(AnimationCurve*, float));
} // namespace curveslots

namespace
{
SCRIPTING_INTERNAL_CALL(g_CurveCreate, icall::AnimationCurve::Internal_Create, void*(scripting::Array*));
SCRIPTING_INTERNAL_CALL(g_CurveDestroy, icall::AnimationCurve::Internal_Destroy, void(void*));
SCRIPTING_INTERNAL_CALL(g_CurveSetKeys, icall::AnimationCurve::SetKeys,
                        void(AnimationCurve*, scripting::Array*));
SCRIPTING_INTERNAL_CALL(g_CurveSetPreWrapMode, icall::AnimationCurve::set_preWrapMode,
                        void(AnimationCurve*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_CurveSetPostWrapMode, icall::AnimationCurve::set_postWrapMode,
                        void(AnimationCurve*, std::int32_t));

SCRIPTING_INTERNAL_CALL(g_GradientSetColorKeys, icall::Gradient::set_colorKeys,
                        void(Gradient*, scripting::Array*));
SCRIPTING_INTERNAL_CALL(g_GradientSetAlphaKeys, icall::Gradient::set_alphaKeys,
                        void(Gradient*, scripting::Array*));
SCRIPTING_INTERNAL_CALL(g_GradientSetMode, icall::Gradient::set_mode, void(Gradient*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_GradientSetKeys, icall::Gradient::SetKeys,
                        void(Gradient*, scripting::Array*, scripting::Array*));
} // namespace

void GradientColorKey::Construct(Color col, float keyTime)
{
    color = col;
    time = keyTime;
}
void GradientAlphaKey::Construct(float keyAlpha, float keyTime)
{
    alpha = keyAlpha;
    time = keyTime;
}

void AnimationCurve::Construct()
{
    m_Ptr = Internal_Create(nullptr);
}
void AnimationCurve::ConstructWithKeys(scripting::Array* keys)
{
    m_Ptr = Internal_Create(keys);
}
void* AnimationCurve::Internal_Create(scripting::Array* keys)
{
    return g_CurveCreate(keys);
}
void AnimationCurve::Internal_Destroy(void* curve)
{
    g_CurveDestroy(curve);
}
void AnimationCurve::Finalize()
{
    if (m_Ptr == nullptr)
        return;
    void* block = m_Ptr;
    m_Ptr = nullptr;
    Internal_Destroy(block);
}
std::int32_t AnimationCurve::AddKey(Keyframe key)
{
    return RazezAraruz::AnimationCurve::s_AddKey_Internal_Injected(this, &key);
}
Keyframe AnimationCurve::GetKey(std::int32_t index)
{
    Keyframe key{};
    RazezAraruz::AnimationCurve::s_GetKey_Injected(this, index, &key);
    return key;
}
void AnimationCurve::set_keys(scripting::Array* keys)
{
    g_CurveSetKeys(this, keys);
}
void AnimationCurve::set_preWrapMode(std::int32_t mode)
{
    g_CurveSetPreWrapMode(this, mode);
}
void AnimationCurve::set_postWrapMode(std::int32_t mode)
{
    g_CurveSetPostWrapMode(this, mode);
}

namespace
{
// A new curve of the two keys; the array lives on this frame while the curve is made.
AnimationCurve* CurveOfTwoKeys(const Keyframe& first, const Keyframe& second)
{
    scripting::Exception* exception = nullptr;
    scripting::Array* keys = scripting::ArrayNew(scripting::ManagedClassOf<Keyframe>::Get(), 2, &exception);
    if (exception != nullptr)
        scripting::Raise(exception);
    *static_cast<Keyframe*>(scripting::ArrayElementAddress(keys, 0)) = first;
    *static_cast<Keyframe*>(scripting::ArrayElementAddress(keys, 1)) = second;
    auto* curve = static_cast<AnimationCurve*>(scripting::ObjectNew(AnimationCurve::ManagedClass()));
    if (curve == nullptr)
        scripting::RaiseByName(scripting::CorlibImage(), "System", "OutOfMemoryException", nullptr);
    curve->ConstructWithKeys(keys);
    return curve;
}
Keyframe KeyOf(float time, float value, float inTangent, float outTangent)
{
    Keyframe key{};
    key.Construct(time, value, inTangent, outTangent);
    return key;
}
} // namespace

AnimationCurve* AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    return CurveOfTwoKeys(KeyOf(timeStart, valueStart, 0.0f, slope), KeyOf(timeEnd, valueEnd, slope, 0.0f));
}
AnimationCurve* AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    return CurveOfTwoKeys(KeyOf(timeStart, valueStart, 0.0f, 0.0f), KeyOf(timeEnd, valueEnd, 0.0f, 0.0f));
}

void Gradient::Construct()
{
    m_Ptr = RazezAraruz::Gradient::s_Init();
}
void Gradient::Finalize()
{
    if (m_Ptr == nullptr)
        return;
    RazezAraruz::Gradient::s_Cleanup(this);
    m_Ptr = nullptr;
}
void Gradient::set_colorKeys(scripting::Array* keys)
{
    g_GradientSetColorKeys(this, keys);
}
void Gradient::set_alphaKeys(scripting::Array* keys)
{
    g_GradientSetAlphaKeys(this, keys);
}
void Gradient::set_mode(std::int32_t mode)
{
    g_GradientSetMode(this, mode);
}
void Gradient::SetKeys(scripting::Array* colorKeys, scripting::Array* alphaKeys)
{
    g_GradientSetKeys(this, colorKeys, alphaKeys);
}
} // namespace RazezAraruz

using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE GradientColorKey
#include "Managed/RazezAraruz.CoreModule/CoreModuleGradientColorKey.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::GradientColorKey, "RazezAraruz", "GradientColorKey", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleGradientColorKey.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE GradientAlphaKey
#include "Managed/RazezAraruz.CoreModule/CoreModuleGradientAlphaKey.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::GradientAlphaKey, "RazezAraruz", "GradientAlphaKey", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleGradientAlphaKey.members.inc"
}

namespace RazezAraruz
{
// Bodies of AnimationCurve's members.
auto AnimationCurve::Evaluate(float time) -> float
{
    return curveslots::g_Evaluate(this, time);
}

#define SCRIPTING_MEMBERS_DEFINE AnimationCurve
#include "Managed/RazezAraruz.CoreModule/CoreModuleAnimationCurve.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::AnimationCurve, "RazezAraruz", "AnimationCurve", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleAnimationCurve.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Gradient
#include "Managed/RazezAraruz.CoreModule/CoreModuleGradient.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Gradient, "RazezAraruz", "Gradient", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleGradient.members.inc"
}
