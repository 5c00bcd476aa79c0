// ImpulseProfile, ImpulseSignalInstance, ImpulseSource and the inspector markers (see
// ImpulseProfile.h).

#include "Managed/Vevazuraduz/Impulse/ImpulseProfile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Signals/CurveSignalAsset.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
using RazezAraruz::Mathf;

// Envelopes shorter than this, in seconds, count as having no length.
constexpr float kProfileEpsilon = 0.0001f;
// Half-width of the random start: an endless signal begins somewhere between −1000 and 1000 on its
// own time line.
constexpr float kRandomStartRange = 1000.0f;

// A reference can be non-null while the asset behind it has been destroyed, so both tests are
// needed before the signal is used.
bool SignalAlive(SignalAsset* signal)
{
    return signal != nullptr && RazezAraruz::Object::IsAlive(static_cast<RazezAraruz::Object*>(signal));
}
// An exact comparison on purpose: even a tiny rotation must still be scaled by the gain.
bool IsIdentity(const Quaternion& q)
{
    return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
}
float NonNegative(float value)
{
    return value > 0.0f ? value : 0.0f; // NaN counts as 0 too
}
} // namespace

// This and the next two builders hand the record back, so a caller can go on adding to the same
// field.
scripting::FieldRecord& ChannelMaskField(scripting::FieldRecord& field, const char* help)
{
    scripting::AddAttribute<ImpulseChannelMaskAttribute>(field);
    return scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(field, help);
}
scripting::FieldRecord& InlineSignalField(scripting::FieldRecord& field, const char* header, const char* help)
{
    scripting::AddAttribute<InlineAssetAttribute>(field, true);
    return HeaderTooltipField(field, header, help);
}
scripting::FieldRecord& EnvelopeField(scripting::FieldRecord& field, const char* help)
{
    scripting::AddAttribute<ImpulseEnvelopeAttribute>(field);
    return scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(field, help);
}

void ImpulseChannelMaskAttribute::Construct() {}
void ImpulseEnvelopeAttribute::Construct() {}
void ImpulseProfileAttribute::Construct() {}

// ---- ImpulseProfile

void ImpulseProfile::Construct()
{
    // A bit mask and not an index: 1 is the first channel, heard by any listener whose mask has
    // bit 0 set.
    m_Channel = 1;
    m_Signal = nullptr;
    m_AmplitudeGain = 1.0f;
    m_TimeScale = 1.0f;
    m_FitMode = SignalFitMode::Stretch;
    m_RandomStart = true;
    m_Envelope = ImpulseEnvelope::get_Default();
    // With the dissipation distance below, an impulse is at full strength up to 100 units, down to
    // 0.1 at 600 with the exponential fall-off, and gone from 1100.
    m_ImpactRadius = 100.0f;
    m_DirectionMode = ImpulseDirectionMode::Fixed;
    m_DissipationMode = ImpulseDissipationMode::ExponentialFalloff;
    m_DissipationDistance = 1000.0f;
}
// Brings edited values back into range on the profile itself. Events do not depend on it having
// run: the manager validates their copy of the envelope, and the fall-off copes with a negative or
// NaN radius.
void ImpulseProfile::OnValidate()
{
    m_ImpactRadius = NonNegative(m_ImpactRadius);
    m_DissipationDistance = NonNegative(m_DissipationDistance);
    m_Envelope.Validate();
}
// The distance, channel and envelope settings are copied into the event, so later edits to the
// profile do not reach impulses already raised. The signal, gain, time scale and fit mode are read
// through the profile at every sample, so edits to those do.
void ImpulseProfile::CreateEvent(Vector3 position, Vector3 velocity)
{
    if (!SignalAlive(m_Signal))
        return;
    const float d = m_Envelope.get_Duration();
    // The absolute value lets a held envelope through, whose duration is −1.
    if (std::fabs(d) < kProfileEpsilon)
        return;
    ImpulseManager* manager = ImpulseManager::get_Instance();
    ImpulseEvent* e = manager->TakeEvent();
    e->m_Envelope = m_Envelope;
    // Changes the event's copy only. At speed 4 a decay of 0.7 s becomes 1.4 s; at speed 0.25 it
    // becomes 0.35 s. Attack and sustain keep their length.
    if (m_Envelope.m_ScaleWithImpact)
        e->m_Envelope.m_DecayTime *= std::sqrt(velocity.get_magnitude());
    auto* signal =
        static_cast<ImpulseSignalInstance*>(scripting::ObjectNew(ImpulseSignalInstance::ManagedClass()));
    if (signal == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    signal->Construct(this, velocity);
    // The cast is unchecked and relies on ImpulseSignalInstance being registered as implementing
    // IImpulseSignal at the end of the file.
    e->m_SignalSource = AsImpulseSignal(signal);
    e->m_Position = position;
    e->m_Radius = m_ImpactRadius;
    e->m_DirectionMode = m_DirectionMode;
    e->m_Channel = m_Channel;
    e->m_DissipationMode = m_DissipationMode;
    e->m_DissipationDistance = m_DissipationDistance;
    // Comes last, since posting starts the event's clock and validates the envelope as it stands
    // at that moment.
    manager->PostEvent(e);
}

// ---- ImpulseSignalInstance

void ImpulseSignalInstance::Construct(ImpulseProfile* profile, Vector3 velocity)
{
    m_Def = profile;
    m_Velocity = velocity;
    // Worked out once, because the velocity of an impulse is fixed. For velocity (3, 0, 0) a
    // signal offset of (0, −1, 0) turns into (1, 0, 0), and the speed then makes it (3, 0, 0).
    m_Turn = Quaternion::FromToRotation(Vector3{0.0f, -1.0f, 0.0f}, velocity);
    m_StartTimeOffset = 0.0f;
    // Only a signal without an end gets a random start, so that impulses sharing one do not all
    // play the same stretch of it. A signal with a length always starts at its beginning.
    if (profile != nullptr && profile->m_RandomStart && SignalAlive(profile->m_Signal) &&
        profile->m_Signal->SignalDuration() <= 0.0f)
        m_StartTimeOffset = RazezAraruz::Random::Range(-kRandomStartRange, kRandomStartRange);
}
// The raw asset's own length, without time scale or fit. With no live signal it returns 0, which
// the interface reads as "no end".
float ImpulseSignalInstance::get_SignalDuration()
{
    if (m_Def == nullptr || !SignalAlive(m_Def->m_Signal))
        return 0.0f;
    return m_Def->m_Signal->SignalDuration();
}
void ImpulseSignalInstance::GetSignal(float timeSinceSignalStart, Vector3& position, Quaternion& rotation)
{
    ImpulseProfile* def = m_Def;
    // Checked at every sample, because the asset can be destroyed while the event is live. The
    // event then stays in the list until it expires but moves nothing.
    if (def == nullptr || !SignalAlive(def->m_Signal))
    {
        position = Vector3{0.0f, 0.0f, 0.0f};
        rotation = Quaternion::get_identity();
        return;
    }
    SignalAsset* raw = def->m_Signal;
    // Both calls go through the asset's class table, looked up once.
    const SignalAssetVirtuals& ops = raw->Virtuals();
    // The time scale applies to the elapsed time and not to the random offset: with scale 2, 0.5 s
    // after the start the signal is read 1.0 past its offset.
    float time = m_StartTimeOffset + timeSinceSignalStart * def->m_TimeScale;
    const float duration = ops.get_SignalDuration(raw);
    // An endless signal skips the fit and is read at the time as it stands.
    if (duration > 0.0f)
    {
        // The remainder wraps the time into one pass: with a duration of 0.4, time 1.0 reads the
        // signal at 0.2.
        if (def->m_FitMode == SignalFitMode::Loop)
            time = std::fmod(time, duration);
        else
        {
            const ImpulseEnvelope& envelope = def->m_Envelope;
            const float e = envelope.m_AttackTime + envelope.m_SustainTime + envelope.m_DecayTime;
            // Over a signal only a few denormals long the ratio overflows a float, and the first
            // sample's time of 0 times that infinity gave NaN offsets: such a stretch is done in
            // double and kept within the float range (past the signal's end, where it holds or
            // wraps).
            if (!envelope.m_HoldForever && e > kProfileEpsilon)
            {
                const float ratio = e / duration;
                if (std::isfinite(ratio))
                    time *= ratio;
                else
                {
                    const double most = std::numeric_limits<float>::max();
                    const double stretched = static_cast<double>(time) * e / duration;
                    time = static_cast<float>(std::clamp(stretched, -most, most));
                }
            }
        }
    }
    // The raw signal writes into locals (from the zero pose, as when it writes nothing); the turned
    // and scaled pose is written to the caller's once.
    Vector3 p{0.0f, 0.0f, 0.0f};
    Quaternion r = Quaternion::get_identity();
    ops.GetSignal(raw, time, p, r);
    // Speed 3 with an amplitude gain of 0.5 gives 1.5: offsets grow by half, and a turn of 10°
    // becomes 15°, which is why the slerp below is unclamped. Zero velocity gives gain 0 and so no
    // movement.
    const float gain = m_Velocity.get_magnitude() * def->m_AmplitudeGain;
    p = p * gain;
    p = m_Turn * p;
    // Any share of no turn is no turn.
    if (!IsIdentity(r))
        r = Quaternion::SlerpUnclamped(Quaternion::get_identity(), r, gain);
    position = p;
    rotation = r;
}

// ---- ImpulseSource

void ImpulseSource::Construct()
{
    // Every source owns its own profile. The methods below test for null, so a source without one
    // simply raises nothing.
    m_Profile = static_cast<ImpulseProfile*>(scripting::ObjectNew(ImpulseProfile::ManagedClass()));
    if (m_Profile != nullptr)
        m_Profile->Construct();
}
void ImpulseSource::OnValidate()
{
    if (m_Profile != nullptr)
        m_Profile->OnValidate();
}
// Both other ways of raising an impulse end here; the position need not be that of the component.
void ImpulseSource::GenerateImpulseAt(Vector3 position, Vector3 velocity)
{
    if (m_Profile != nullptr)
        m_Profile->CreateEvent(position, velocity);
}
void ImpulseSource::GenerateImpulse(Vector3 velocity)
{
    // The position is read once, at the call: an impulse stays where it was raised even if the
    // object moves on.
    GenerateImpulseAt(get_transform()->get_position(), velocity);
}
void ImpulseSource::GenerateUnitImpulse()
{
    // Straight down with length 1 is the push that raw signals are authored for, so the signal
    // plays unturned, at the profile's amplitude gain alone, and the decay keeps its stored length
    // (√1 = 1).
    GenerateImpulse(Vector3{0.0f, -1.0f, 0.0f});
}

// Every type defined here has its member table read again below for registration, so a new type
// needs both entries besides its declaration in the header.
#define SCRIPTING_MEMBERS_DEFINE ImpulseChannelMaskAttribute
#include "Managed/Vevazuraduz/Impulse/ImpulseChannelMaskAttribute.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ImpulseEnvelopeAttribute
#include "Managed/Vevazuraduz/Impulse/ImpulseEnvelopeAttribute.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ImpulseProfileAttribute
#include "Managed/Vevazuraduz/Impulse/ImpulseProfileAttribute.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ImpulseProfile
#include "Managed/Vevazuraduz/Impulse/ImpulseProfile.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ImpulseSignalInstance
#include "Managed/Vevazuraduz/Impulse/ImpulseSignalInstance.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ImpulseSource
#include "Managed/Vevazuraduz/Impulse/ImpulseSource.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::SignalFitMode, Vevazuraduz::kVevazuraduzNamespace, "SignalFitMode",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // Must be kept equal to the numbers of SignalFitMode in the header, as nothing here derives
    // one from the other.
    builder.Value("Stretch", 0);
    builder.Value("Loop", 1);
}
SCRIPTING_CLASS(Vevazuraduz::ImpulseChannelMaskAttribute, Vevazuraduz::kVevazuraduzNamespace,
                "ImpulseChannelMaskAttribute", Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::ImpulseChannelMaskAttribute;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Impulse/ImpulseChannelMaskAttribute.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::ImpulseEnvelopeAttribute, Vevazuraduz::kVevazuraduzNamespace,
                "ImpulseEnvelopeAttribute", Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::ImpulseEnvelopeAttribute;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Impulse/ImpulseEnvelopeAttribute.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::ImpulseProfileAttribute, Vevazuraduz::kVevazuraduzNamespace,
                "ImpulseProfileAttribute", Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::ImpulseProfileAttribute;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Impulse/ImpulseProfileAttribute.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::ImpulseProfile, Vevazuraduz::kVevazuraduzNamespace, "ImpulseProfile",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::ImpulseProfile;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Impulse/ImpulseProfile.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::ImpulseSignalInstance, Vevazuraduz::kVevazuraduzNamespace,
                "ImpulseSignalInstance", Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::ImpulseSignalInstance;
    // Without this row the signal calls made through IImpulseSignal would have no declared
    // implementation on this class; CreateEvent hands its instances to the manager only in that
    // form.
    builder.Implements<Vevazuraduz::IImpulseSignal>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Impulse/ImpulseSignalInstance.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::ImpulseSource, Vevazuraduz::kVevazuraduzNamespace, "ImpulseSource",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::ImpulseSource;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Impulse/ImpulseSource.members.inc"
}
