// CurveSignalAsset (see CurveSignalAsset.h).

#include "Managed/Vevazuraduz/Signals/CurveSignalAsset.h"

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
void InlineAssetAttribute::Construct(bool enabled)
{
    m_Enabled = enabled;
}

void CurveSignalAsset::Construct() {}

namespace
{
// CurveLength's body, inlined into the duration (read on every sample of an impulse): the key count,
// then the last and the first key, each through the curve's own members.
inline float LengthOfCurve(RazezAraruz::AnimationCurve* curve)
{
    if (curve == nullptr)
        return 0.0f;
    const std::int32_t count = curve->get_length();
    if (count < 2)
        return 0.0f;
    return curve->GetKey(count - 1).get_time() - curve->GetKey(0).get_time();
}
} // namespace

float CurveSignalAsset::CurveLength(RazezAraruz::AnimationCurve* curve)
{
    return LengthOfCurve(curve);
}
// A curve without keys evaluates to 0 itself (its segment cache is dropped whenever its keys
// change), so the value needs no count read before it: one engine call per axis and sample.
float CurveSignalAsset::CurveValue(RazezAraruz::AnimationCurve* curve, float t)
{
    if (curve == nullptr)
        return 0.0f;
    return curve->Evaluate(t);
}

float CurveSignalAsset::get_SignalDuration()
{
    return std::max({LengthOfCurve(m_CurveX), LengthOfCurve(m_CurveY), LengthOfCurve(m_CurveZ)});
}
void CurveSignalAsset::GetSignal(float timeSinceSignalStart, Vector3& position, Quaternion& rotation)
{
    rotation = Quaternion::get_identity();
    position = Vector3{CurveValue(m_CurveX, timeSinceSignalStart), CurveValue(m_CurveY, timeSinceSignalStart),
                       CurveValue(m_CurveZ, timeSinceSignalStart)};
}

#define SCRIPTING_MEMBERS_DEFINE InlineAssetAttribute
#include "Managed/Vevazuraduz/Signals/InlineAssetAttribute.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CurveSignalAsset
#include "Managed/Vevazuraduz/Signals/CurveSignalAsset.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::InlineAssetAttribute, Vevazuraduz::kVevazuraduzNamespace, "InlineAssetAttribute",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::InlineAssetAttribute;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Signals/InlineAssetAttribute.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::CurveSignalAsset, Vevazuraduz::kVevazuraduzNamespace, "CurveSignalAsset",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::CurveSignalAsset;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Signals/CurveSignalAsset.members.inc"
}
