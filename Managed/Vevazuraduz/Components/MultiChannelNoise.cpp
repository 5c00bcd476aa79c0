// MultiChannelNoise (see MultiChannelNoise.h).

#include "Managed/Vevazuraduz/Components/MultiChannelNoise.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
// Marks a field as stored with the component but not shown in the inspector, and returns it as a
// member row expects.
scripting::FieldRecord& StoredHidden(scripting::FieldRecord& field)
{
    scripting::AddAttribute<RazezAraruz::SerializeField>(field);
    return scripting::AddAttribute<RazezAraruz::HideInInspector>(field);
}
} // namespace

void MultiChannelNoise::Construct()
{
    m_AmplitudeGain = 1.0f;
    m_FrequencyGain = 1.0f;
}
// The profile is tested for null and then for being alive, since a destroyed object can still be
// referenced.
bool MultiChannelNoise::get_IsValid()
{
    return RazezAraruz::Object::IsAlive(this) && get_enabled() && m_NoiseProfile != nullptr &&
           RazezAraruz::Object::IsAlive(m_NoiseProfile);
}
PipelineStage MultiChannelNoise::get_Stage()
{
    return PipelineStage::Noise;
}
void MultiChannelNoise::ApplyStage(CameraState& state, float deltaTime)
{
    // Leaving before Initialize means a reset frame or an invalid component draws no random
    // offsets.
    if (!get_IsValid() || deltaTime < 0.0f)
        return;
    if (!mInitialized)
        Initialize();
    // Time is accumulated step by step, so a change of m_FrequencyGain alters the speed from here
    // on without a jump in the noise. A gain of 2 and a step of 0.02 advance it by 0.04.
    mNoiseTime += m_FrequencyGain * deltaTime;
    const Quaternion orientation = state.get_AdjustedOrientation();
    const Vector3 position =
        NoiseSettings::SumLayers(m_NoiseProfile->m_PositionLayers, mNoiseTime, mNoiseOffsets);
    state.PositionAdjustment = state.PositionAdjustment + (orientation * position) * m_AmplitudeGain;
    const Vector3 angles =
        NoiseSettings::SumLayers(m_NoiseProfile->m_OrientationLayers, mNoiseTime, mNoiseOffsets) *
        m_AmplitudeGain;
    // Multiplied on the right, the shake turns about the axes left by the adjustments already
    // made; the other order would give a different rotation.
    state.OrientationAdjustment = state.OrientationAdjustment * Quaternion::Euler(angles);
}
// The flag stops later steps from setting the time back to zero.
void MultiChannelNoise::Initialize()
{
    mNoiseTime = 0.0f;
    mInitialized = true;
    if (mNoiseOffsets.x == 0.0f && mNoiseOffsets.y == 0.0f && mNoiseOffsets.z == 0.0f)
        ReSeed();
}
// Leaves the noise time and the initialised flag alone. If it is called before the first step,
// Initialize finds nonzero offsets and keeps them.
void MultiChannelNoise::ReSeed()
{
    mNoiseOffsets = Vector3{RazezAraruz::Random::Range(-kNoiseOffsetRange, kNoiseOffsetRange),
                            RazezAraruz::Random::Range(-kNoiseOffsetRange, kNoiseOffsetRange),
                            RazezAraruz::Random::Range(-kNoiseOffsetRange, kNoiseOffsetRange)};
}

#define SCRIPTING_MEMBERS_DEFINE MultiChannelNoise
#include "Managed/Vevazuraduz/Components/MultiChannelNoise.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::MultiChannelNoise, Vevazuraduz::kVevazuraduzNamespace, "MultiChannelNoise",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    // Hidden from the add-component menu.
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("");
    builder.Attribute<RazezAraruz::RequiresComponents>(PipelineHost::ManagedClass());
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/MultiChannelNoise.members.inc"
}
