// NoiseSettings, NoiseChannel and NoiseLayer (see NoiseSettings.h).

#include "Managed/Vevazuraduz/Signals/NoiseSettings.h"

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
// Computes procedural shake by adding up layers of per-axis noise. GetSignal runs SumLayers once
// over the position layers and once over the orientation layers; SumLayers asks each NoiseLayer
// for a vector, and the layer asks one NoiseChannel per axis. Evaluation changes no stored state,
// so the result depends on the time, the offsets and the channel settings alone, and times may be
// asked in any order.
float NoiseChannel::Evaluate(float time, float timeOffset) const
{
    // The offset is added after the frequency scaling, so it is in noise units and not in seconds:
    // offset 0.25, frequency 2 and time 0.75 give x = 1.75.
    const float x = timeOffset + m_Frequency * time;
    // The amplitude is the full swing, hence the half: amplitude 4 runs from -2 to 2, starting at
    // 2 for x = 0.
    if (m_Constant)
        return std::cos(x * 2.0f * kNoisePi) * m_Amplitude * 0.5f;
    // Subtracting 0.5 centres the noise, which lies around 0 to 1, so the shake has no steady
    // drift to one side.
    return (RazezAraruz::Mathf::PerlinNoise(x, 0.0f) - 0.5f) * m_Amplitude;
}
Vector3 NoiseLayer::Evaluate(float time, Vector3 timeOffsets) const
{
    // Channels with equal settings and equal offsets give equal values, so distinct offsets are
    // what keep such axes from moving in step.
    return Vector3{m_X.Evaluate(time, timeOffsets.x), m_Y.Evaluate(time, timeOffsets.y),
                   m_Z.Evaluate(time, timeOffsets.z)};
}

void NoiseSettings::Construct()
{
    // Both lists start as empty arrays; SumLayers gives zero for an empty array and for null
    // alike.
    m_PositionLayers = scripting::ArrayNew(scripting::ManagedClassOf<NoiseLayer>::Get(), 0, nullptr);
    m_OrientationLayers = scripting::ArrayNew(scripting::ManagedClassOf<NoiseLayer>::Get(), 0, nullptr);
}
Vector3 NoiseSettings::SumLayers(scripting::Array* layers, float time, Vector3 timeOffsets)
{
    Vector3 sum{0.0f, 0.0f, 0.0f};
    if (layers == nullptr)
        return sum;
    const std::size_t count = scripting::ArrayLength(layers);
    const NoiseLayer* entries = scripting::ArrayData<NoiseLayer>(layers);
    for (std::size_t i = 0; i < count; ++i)
        sum = sum + entries[i].Evaluate(time, timeOffsets);
    return sum;
}
float NoiseSettings::get_SignalDuration()
{
    return 0.0f;
}
void NoiseSettings::GetSignal(float timeSinceSignalStart, Vector3& position, Quaternion& rotation)
{
    const Vector3 zero{0.0f, 0.0f, 0.0f};
    position = SumLayers(m_PositionLayers, timeSinceSignalStart, zero);
    // Angles are summed per axis before the one conversion, not composed as rotations: layers
    // giving 3 and -1 degrees about Y make a turn of 2 degrees.
    rotation = Quaternion::Euler(SumLayers(m_OrientationLayers, timeSinceSignalStart, zero));
}

#define SCRIPTING_MEMBERS_DEFINE NoiseChannel
#include "Managed/Vevazuraduz/Signals/NoiseChannel.members.inc"
#define SCRIPTING_MEMBERS_DEFINE NoiseLayer
#include "Managed/Vevazuraduz/Signals/NoiseLayer.members.inc"
#define SCRIPTING_MEMBERS_DEFINE NoiseSettings
#include "Managed/Vevazuraduz/Signals/NoiseSettings.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::NoiseChannel, Vevazuraduz::kVevazuraduzNamespace, "NoiseChannel",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // Stored inside the asset: the serializer steps into its fields.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Signals/NoiseChannel.members.inc"
}
SCRIPTING_VALUE_TYPE(Vevazuraduz::NoiseLayer, Vevazuraduz::kVevazuraduzNamespace, "NoiseLayer",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // A layer holds channels by value, so both types need the serializable flag for the channel
    // fields to be reached.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Signals/NoiseLayer.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::NoiseSettings, Vevazuraduz::kVevazuraduzNamespace, "NoiseSettings",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::NoiseSettings;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Signals/NoiseSettings.members.inc"
}
