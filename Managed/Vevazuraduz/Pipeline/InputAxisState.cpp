// InputAxisState and AxisRecentering (see InputAxisState.h).

#include "Managed/Vevazuraduz/Pipeline/InputAxisState.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Vevazuraduz
{
namespace
{
float Sign(float v)
{
    return v >= 0.0f ? 1.0f : -1.0f;
}
float Clamp(float v, float lo, float hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}
// The signed shortest turn from current to target in degrees, −180..180.
float DeltaAngle(float current, float target)
{
    float turn = target - current;
    turn = turn - std::floor(turn / 360.0f) * 360.0f;
    if (turn > 180.0f)
        turn -= 360.0f;
    return turn;
}
bool IsEmpty(scripting::String* text)
{
    if (text == nullptr)
        return true;
    std::string utf8;
    scripting::StringToUtf8(text, utf8);
    return utf8.empty();
}
} // namespace

void InputAxisState::Construct(float minValue, float maxValue, bool wrap, bool rangeLocked, float maxSpeed,
                               float accelTime, float decelTime, scripting::String* inputAxisName,
                               bool invertInput)
{
    m_MinValue = minValue;
    m_MaxValue = maxValue;
    m_Wrap = wrap;
    m_RangeLocked = rangeLocked;
    m_MaxSpeed = maxSpeed;
    m_AccelTime = accelTime;
    m_DecelTime = decelTime;
    m_InputAxisName = inputAxisName;
    m_InvertInput = invertInput;
    m_Value = (minValue + maxValue) * 0.5f;
    m_InputAxisValue = 0.0f;
    m_CurrentSpeed = 0.0f;
}
bool InputAxisState::get_RangeLocked() const
{
    return m_RangeLocked;
}
void InputAxisState::Validate()
{
    m_MaxSpeed = std::max(0.0f, m_MaxSpeed);
    m_AccelTime = std::max(0.0f, m_AccelTime);
    m_DecelTime = std::max(0.0f, m_DecelTime);
    m_MaxValue = Clamp(m_MaxValue, m_MinValue, m_MaxValue);
}

bool InputAxisState::Update(float deltaTime)
{
    if (!IsEmpty(m_InputAxisName))
    {
        InputAxisReader* reader = VirtualCameraRegistry::get_ReadInputAxis();
        if (reader != nullptr)
        {
            void* arguments[] = {m_InputAxisName};
            scripting::Exception* failure = nullptr;
            scripting::Object* result = scripting::DelegateInvoke(reader, arguments, 1, &failure);
            if (failure != nullptr)
            {
                // A name the input system lacks: say so in full and keep the previous input. Other
                // failures go on to the runtime as they came.
                scripting::ClassRecord* kind = scripting::ObjectGetClass(failure);
                if (!scripting::ClassIsSubclassOf(kind, scripting::ArgumentException::ManagedClass(),
                                                  false) &&
                    kind != scripting::ArgumentException::ManagedClass())
                    scripting::Raise(failure);
                std::string text = scripting::ClassGetName(kind);
                std::string message;
                scripting::StringToUtf8(scripting::ExceptionGetMessage(failure), message);
                text += ": " + message;
                RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
            }
            else if (result != nullptr)
            {
                m_InputAxisValue = *static_cast<float*>(scripting::ObjectUnbox(result));
            }
        }
    }
    const float input = m_InvertInput ? -m_InputAxisValue : m_InputAxisValue;
    if (m_MaxSpeed > kAxisInputEpsilon)
    {
        const float target = m_MaxSpeed * input;
        const bool sameSign = (target >= 0.0f) == (m_CurrentSpeed >= 0.0f);
        if (std::fabs(target) < kAxisInputEpsilon ||
            (sameSign && std::fabs(target) < std::fabs(m_CurrentSpeed)))
        {
            const float a =
                std::fabs(target - m_CurrentSpeed) / std::max(m_DecelTime, kAxisInputEpsilon) * deltaTime;
            m_CurrentSpeed -= Sign(m_CurrentSpeed) * std::min(a, std::fabs(m_CurrentSpeed));
        }
        else
        {
            const float a = std::fabs(target - m_CurrentSpeed) / std::max(m_AccelTime, kAxisInputEpsilon);
            m_CurrentSpeed += Sign(target) * a * deltaTime;
            if ((m_CurrentSpeed >= 0.0f) == (target >= 0.0f) && std::fabs(m_CurrentSpeed) > std::fabs(target))
                m_CurrentSpeed = target;
        }
    }
    const float limit = GetMaxSpeed();
    m_CurrentSpeed = Clamp(m_CurrentSpeed, -limit, limit);
    m_Value += m_CurrentSpeed * deltaTime;
    if (m_Value > m_MaxValue || m_Value < m_MinValue)
    {
        if (m_Wrap)
        {
            if (m_Value > m_MaxValue)
                m_Value = m_MinValue + (m_Value - m_MaxValue);
            else
                m_Value = m_MaxValue + (m_Value - m_MinValue);
        }
        else
        {
            m_Value = Clamp(m_Value, m_MinValue, m_MaxValue);
            m_CurrentSpeed = 0.0f;
        }
    }
    return std::fabs(input) > kAxisInputEpsilon;
}
float InputAxisState::GetMaxSpeed()
{
    const float range = m_MaxValue - m_MinValue;
    if (m_Wrap || !(range > 0.0f))
        return m_MaxSpeed;
    const float threshold = range / 10.0f;
    float f;
    if (m_CurrentSpeed > 0.0f && m_MaxValue - m_Value < threshold)
        f = (m_MaxValue - m_Value) / threshold;
    else if (m_CurrentSpeed < 0.0f && m_Value - m_MinValue < threshold)
        f = (m_Value - m_MinValue) / threshold;
    else
        return m_MaxSpeed;
    return m_MaxSpeed * Clamp(f, 0.0f, 1.0f);
}

void AxisRecentering::Construct(bool enabled, float waitTime, float recenteringTime)
{
    m_Enabled = enabled;
    m_RecenterWaitTime = waitTime;
    m_RecenteringTime = recenteringTime;
    m_LegacyHeadingDefinition = -1;
    m_LegacyVelocityFilterStrength = -1;
    mLastAxisInputTime = 0.0f;
    mRecenteringVelocity = 0.0f;
}
void AxisRecentering::Validate()
{
    m_RecenterWaitTime = std::max(0.0f, m_RecenterWaitTime);
    m_RecenteringTime = std::max(0.0f, m_RecenteringTime);
}
void AxisRecentering::CancelRecentering()
{
    mLastAxisInputTime = RazezAraruz::Time::get_time();
    mRecenteringVelocity = 0.0f;
}
void AxisRecentering::DoRecentering(float& value, float deltaTime, float recenterTarget)
{
    if (!m_Enabled)
        return;
    const float now = RazezAraruz::Time::get_time();
    if (deltaTime < 0.0f)
    {
        mRecenteringVelocity = 0.0f;
        mLastAxisInputTime = now;
        value = recenterTarget;
        return;
    }
    if (now <= mLastAxisInputTime + m_RecenterWaitTime)
        return;
    const float t = m_RecenteringTime / 3.0f;
    if (t <= deltaTime)
    {
        value = recenterTarget;
        return;
    }
    const float delta = DeltaAngle(value, recenterTarget);
    if (std::fabs(delta) < kAxisInputEpsilon)
    {
        value = recenterTarget;
        mRecenteringVelocity = 0.0f;
        return;
    }
    const float r = deltaTime / t;
    float step = Sign(delta) * std::min(std::fabs(delta), std::fabs(delta) * r);
    // Ease in: the step grows from the last frame's only gradually.
    if ((step < 0.0f && step - mRecenteringVelocity < 0.0f) ||
        (step > 0.0f && step - mRecenteringVelocity > 0.0f))
        step = mRecenteringVelocity + step * r;
    value += step;
    mRecenteringVelocity = step;
}
bool AxisRecentering::TakeLegacyValues(std::int32_t& headingDefinition, std::int32_t& velocityFilterStrength)
{
    if (m_LegacyHeadingDefinition == -1 || m_LegacyVelocityFilterStrength == -1)
        return false;
    headingDefinition = m_LegacyHeadingDefinition;
    velocityFilterStrength = m_LegacyVelocityFilterStrength;
    m_LegacyHeadingDefinition = -1;
    m_LegacyVelocityFilterStrength = -1;
    return true;
}

#define SCRIPTING_MEMBERS_DEFINE InputAxisState
#include "Managed/Vevazuraduz/Pipeline/InputAxisState.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AxisRecentering
#include "Managed/Vevazuraduz/Pipeline/AxisRecentering.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::InputAxisState, Vevazuraduz::kVevazuraduzNamespace, "InputAxisState",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // Stored inside its owner: the serializer steps into its fields.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Pipeline/InputAxisState.members.inc"
}
SCRIPTING_VALUE_TYPE(Vevazuraduz::AxisRecentering, Vevazuraduz::kVevazuraduzNamespace, "AxisRecentering",
                     Vevazuraduz::kVevazuraduzFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Pipeline/AxisRecentering.members.inc"
}
