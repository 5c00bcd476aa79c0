// CameraBlend (see CameraBlend.h).

#include "Managed/Vevazuraduz/Core/CameraBlend.h"

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/Vevazuraduz/Core/BlendSourceCamera.h"
#include "Managed/Vevazuraduz/Core/CoreTexts.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Vevazuraduz
{
namespace
{
// Mixes the states of two cameras by a weight read from a curve, and describes that mix as text.
// The weight, validity and state are worked out from the five fields on each call and nothing is
// cached, so a change to a field shows at once. UpdateState refreshes the endpoints and get_State
// then combines them, so they are called in that order. An endpoint may itself wrap a blend, in
// which case updates and Uses recurse into it.
void AppendCameraPart(std::string& text, IVirtualCamera* camera)
{
    if (!IsValidCamera(camera))
    {
        text += kNoCameraPlaceholder;
        return;
    }
    std::string name;
    // A null managed name leaves the string empty, so the opening and closing marks are still
    // written with nothing between them.
    if (scripting::String* managed = camera->Name())
        scripting::StringToUtf8(managed, name);
    text += kBlendNameOpening;
    text += name;
    text += kBlendNameClosing;
}
} // namespace

CameraBlend* CameraBlend::New(IVirtualCamera* cameraA, IVirtualCamera* cameraB,
                              RazezAraruz::AnimationCurve* curve, float duration, float elapsed)
{
    auto* blend = static_cast<CameraBlend*>(scripting::ObjectNew(ManagedClass()));
    if (blend == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    blend->Construct(cameraA, cameraB, curve, duration, elapsed);
    return blend;
}

void CameraBlend::Construct(IVirtualCamera* cameraA, IVirtualCamera* cameraB,
                            RazezAraruz::AnimationCurve* curve, float duration, float elapsed)
{
    CameraA = cameraA;
    CameraB = cameraB;
    Curve = curve;
    Duration = duration;
    Elapsed = elapsed;
}

float CameraBlend::get_Weight()
{
    if (Curve == nullptr || Curve->get_length() < 2)
        return 1.0f;
    // This runs before the division: with Duration 0 and Elapsed 0, 0 >= 0 already returns 1. NaN
    // times make the comparison false and are caught by the finite test below.
    if (Elapsed >= Duration || !get_IsValid())
        return 1.0f;
    const float ratio = Elapsed / Duration;
    if (!std::isfinite(ratio))
        return 1.0f;
    // With Elapsed 0.5 and Duration 2 the curve is read at 0.25. A curve that overshoots to 1.1
    // there gives 1, so the blend does not run past CameraB.
    const float weight = RazezAraruz::Mathf::Clamp(Curve->Evaluate(ratio), 0.0f, 1.0f);
    // The ratio was finite, but the curve's own value might not be; a NaN that gets through the
    // clamp ends as a full weight.
    return std::isfinite(weight) ? weight : 1.0f;
}

bool CameraBlend::get_IsValid()
{
    return IsValidCamera(CameraA) || IsValidCamera(CameraB);
}

bool CameraBlend::get_IsComplete()
{
    return Elapsed >= Duration || !get_IsValid();
}

bool CameraBlend::UsesWithin(IVirtualCamera* camera, std::int32_t depth)
{
    // A null camera is refused here, as it would otherwise count as used by any blend with an
    // empty endpoint.
    if (camera != nullptr && (camera == CameraA || camera == CameraB))
        return true;
    // The endpoints are compared before this limit is tested, so a blend at depth 64 still has its
    // own two cameras checked but is not descended into.
    if (depth >= kMaxBlendNesting)
        return false;
    for (IVirtualCamera* side : {CameraA, CameraB})
    {
        if (side == nullptr ||
            scripting::ObjectIsInstance(side, BlendSourceCamera::ManagedClass()) == nullptr)
            continue;
        // The cast checks nothing by itself; the class test above is what makes reading Blend
        // valid.
        CameraBlend* inner = reinterpret_cast<BlendSourceCamera*>(side)->Blend;
        if (inner != nullptr && inner->UsesWithin(camera, depth + 1))
            return true;
    }
    return false;
}

bool CameraBlend::Uses(IVirtualCamera* camera)
{
    return UsesWithin(camera, 0);
}

void CameraBlend::UpdateState(Vector3 worldUp, float deltaTime)
{
    if (IsValidCamera(CameraA))
        CameraA->UpdateState(worldUp, deltaTime);
    if (IsValidCamera(CameraB))
        CameraB->UpdateState(worldUp, deltaTime);
}

CameraState CameraBlend::get_State()
{
    const bool a = IsValidCamera(CameraA);
    const bool b = IsValidCamera(CameraB);
    // Weight 0 gives CameraA's state and 1 gives CameraB's. With a single valid endpoint the
    // weight is not consulted, so that camera's state is returned in full.
    if (a && b)
        return CameraState::Lerp(CameraA->State(), CameraB->State(), get_Weight());
    if (a)
        return CameraA->State();
    if (b)
        return CameraB->State();
    return CameraState::get_Default();
}

scripting::String* CameraBlend::get_Description()
{
    std::string text;
    text.reserve(64);
    AppendCameraPart(text, CameraB);
    text += kBlendWeightSeparator;
    // Truncated, not rounded: a weight of 0.999 shows as 99. get_Weight stays finite and within 0
    // to 1, so the cast to int is in range.
    text += std::to_string(static_cast<int>(std::trunc(get_Weight() * 100.0f)));
    text += kBlendFromSeparator;
    AppendCameraPart(text, CameraA);
    return scripting::StringNew(text.c_str());
}

#define SCRIPTING_MEMBERS_DEFINE CameraBlend
#include "Managed/Vevazuraduz/Core/CameraBlend.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::CameraBlend, Vevazuraduz::kVevazuraduzNamespace, "CameraBlend",
                Vevazuraduz::kVevazuraduzFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/CameraBlend.members.inc"
}
