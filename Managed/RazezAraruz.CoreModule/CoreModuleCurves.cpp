// RazezAraruz.AnimationCurve and RazezAraruz.Gradient as thin callers of their internal calls, and
// the gradient's key values.

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"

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
// Creates and frees the native blocks behind curves and gradients, and fills in the gradient's key
// values. Each constructor stores the block it gets from an internal call in m_Ptr, and each
// finaliser frees it once, using a null m_Ptr to mean that nothing is held. Linear and EaseInOut
// build two keys with KeyOf and hand them to CurveOfTwoKeys, which makes the managed array and the
// curve object and then runs ConstructWithKeys. The two differ only in the tangents they choose.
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
    // Uses the same internal call as ConstructWithKeys, with null in place of the key array.
    m_Ptr = Internal_Create(nullptr);
}
void AnimationCurve::ConstructWithKeys(scripting::Array* keys)
{
    m_Ptr = Internal_Create(keys);
}
void* AnimationCurve::Internal_Create(scripting::Array* keys)
{
    // The slot works in managed types: the array goes in typed as Keyframe[], and the IntPtr that
    // comes back is unwrapped to a raw pointer.
    return s_Internal_Create(scripting::AsArrayOf<Keyframe>(keys)).m_Value;
}
void AnimationCurve::Internal_Destroy(void* curve)
{
    s_Internal_Destroy(scripting::IntPtr{curve});
}
void AnimationCurve::Finalize()
{
    if (m_Ptr == nullptr)
        return;
    void* block = m_Ptr;
    // Cleared before the block is freed, so a second run finds null and cannot free the block
    // twice. This order works because Internal_Destroy is given the pointer itself.
    m_Ptr = nullptr;
    Internal_Destroy(block);
}
std::int32_t AnimationCurve::AddKey(Keyframe key)
{
    // The injected form of the call takes the struct by address; key is a by-value parameter, so
    // the caller's key is not touched.
    return RazezAraruz::AnimationCurve::s_AddKey_Internal_Injected(this, &key);
}
namespace
{
// A new curve of the two keys; the array lives on this frame while the curve is made.
AnimationCurve* CurveOfTwoKeys(const Keyframe& first, const Keyframe& second)
{
    scripting::Exception* exception = nullptr;
    scripting::Array* keys = scripting::ArrayNew(scripting::ManagedClassOf<Keyframe>::Get(), 2, &exception);
    // ArrayNew reports failure through the out parameter, so this must be checked before the
    // elements are written.
    if (exception != nullptr)
        scripting::Raise(exception);
    *static_cast<Keyframe*>(scripting::ArrayElementAddress(keys, 0)) = first;
    *static_cast<Keyframe*>(scripting::ArrayElementAddress(keys, 1)) = second;
    auto* curve = static_cast<AnimationCurve*>(scripting::ObjectNew(AnimationCurve::ManagedClass()));
    // ObjectNew reports failure by returning null, unlike ArrayNew above.
    if (curve == nullptr)
        scripting::RaiseByName(scripting::CorlibImage(), "System", "OutOfMemoryException", nullptr);
    // ObjectNew only allocates; the curve has no native block until this constructor has run.
    curve->ConstructWithKeys(keys);
    return curve;
}
Keyframe KeyOf(float time, float value, float inTangent, float outTangent)
{
    // Value-initialised first, so nothing in the key is left indeterminate whatever Construct
    // assigns.
    Keyframe key{};
    key.Construct(time, value, inTangent, outTangent);
    return key;
}
} // namespace

AnimationCurve* AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    // From (0, 0) to (2, 1) the slope is 0.5. It becomes the first key's out tangent and the
    // second key's in tangent, the two that shape the segment between them; the outer tangents
    // stay 0. The two times must differ, as their difference is the divisor.
    const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    return CurveOfTwoKeys(KeyOf(timeStart, valueStart, 0.0f, slope), KeyOf(timeEnd, valueEnd, slope, 0.0f));
}
AnimationCurve* AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    // Zero tangents on both keys make the curve level at each end.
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
    // The wrapper is passed here, not the pointer, so m_Ptr is cleared only after the call, the
    // reverse of the order in AnimationCurve::Finalize.
    RazezAraruz::Gradient::s_Cleanup(this);
    m_Ptr = nullptr;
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
// Bodies of AnimationCurve's members (GetKey and Evaluate are inline in the header).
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
