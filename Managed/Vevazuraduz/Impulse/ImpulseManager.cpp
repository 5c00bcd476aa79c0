// ImpulseManager, ImpulseEnvelope, ImpulseEvent and the IImpulseSignal interface (see
// ImpulseManager.h).

#include "Managed/Vevazuraduz/Impulse/ImpulseManager.h"

#include <algorithm>
#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Vevazuraduz/Utilities/Damper.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
using RazezAraruz::Mathf;

// Times, distances and radii at or below this count as none, so the code never divides by a sliver
// of an attack, decay or radius.
constexpr float kEnvelopeEpsilon = 0.0001f;
constexpr float kPi = 3.14159265358979323846f;

ImpulseManagerStatics* Statics()
{
    return scripting::StaticsOf<ImpulseManager, ImpulseManagerStatics>();
}
// A curve with a single key has no shape to follow, so it counts as missing and the damped form is
// used instead.
bool HasShape(RazezAraruz::AnimationCurve* curve)
{
    return curve != nullptr && curve->get_length() > 1;
}
} // namespace

// ---- ImpulseEnvelope

ImpulseEnvelope ImpulseEnvelope::get_Default()
{
    // Full strength at once (no attack), held for 0.2 s, then 0.7 s of decay: 0.9 s in all. The
    // null shapes select the damped form.
    ImpulseEnvelope envelope{};
    envelope.m_AttackShape = nullptr;
    envelope.m_DecayShape = nullptr;
    envelope.m_AttackTime = 0.0f;
    envelope.m_SustainTime = 0.2f;
    envelope.m_DecayTime = 0.7f;
    envelope.m_ScaleWithImpact = true;
    envelope.m_HoldForever = false;
    return envelope;
}
float ImpulseEnvelope::get_Duration() const
{
    // The −1 stands for "no end" and is not a length. A caller must test for it before adding it
    // to a time; CreateEvent compares the absolute value, so a held envelope passes its check for
    // an empty one.
    if (m_HoldForever)
        return -1.0f;
    return m_AttackTime + m_SustainTime + m_DecayTime;
}
namespace
{
// GetValueAt's body, inlined into every sample.
inline float EnvelopeValue(const ImpulseEnvelope& envelope, float offset)
{
    // With the default envelope (0, 0.2, 0.7): offset 0.1 gives 1. Offset 0.55 is 0.35 into the
    // decay, half of it, and the damped form gives 0.1. Offset 0.9 gives 0.
    const float attack = envelope.m_AttackTime;
    if (offset < 0.0f)
        return 0.0f;
    // An attack too short to divide by falls through. The offset less the attack is then still
    // negative, so the sustain test below answers 1.
    if (offset < attack && attack > kEnvelopeEpsilon)
    {
        // Curves are read over 0 to 1 whatever the real time is: 0.05 s into a 0.2 s attack reads
        // the curve at 0.25. The value is not clamped, so a curve may overshoot 1.
        if (HasShape(envelope.m_AttackShape))
            return envelope.m_AttackShape->Evaluate(offset / attack);
        return Damper::DampInline(1.0f, attack, offset);
    }
    // Tested after the attack, so a held envelope still rises before it stays at 1.
    if (envelope.m_HoldForever)
        return 1.0f;
    offset -= attack;
    if (offset < envelope.m_SustainTime)
        return 1.0f;
    offset -= envelope.m_SustainTime;
    const float decay = envelope.m_DecayTime;
    // The end is exclusive, which agrees with the expiry test: at the moment an event counts as
    // expired its envelope is already 0. The damped decay is still at about 0.01 just before this
    // cut.
    if (offset >= decay || decay <= kEnvelopeEpsilon)
        return 0.0f;
    if (HasShape(envelope.m_DecayShape))
        return envelope.m_DecayShape->Evaluate(offset / decay);
    return 1.0f - Damper::DampInline(1.0f, decay, offset);
}
} // namespace

float ImpulseEnvelope::GetValueAt(float offset) const
{
    return EnvelopeValue(*this, offset);
}
// Moves the start of the decay to the given offset, counted from the event's start. With attack
// 0.1, an offset of 1 makes the sustain 0.9, and the decay then runs its usual length unless
// forceNoDecay drops it.
void ImpulseEnvelope::SetStopTime(float offset, bool forceNoDecay)
{
    offset = Mathf::Max(offset, 0.0f);
    // A stop inside the attack drops the attack altogether; otherwise the sustain below would come
    // out negative. With attack 0.5 and offset 0.3 the result is attack 0, sustain 0.3.
    if (offset < m_AttackTime)
        m_AttackTime = 0.0f;
    m_SustainTime = offset - m_AttackTime;
    if (forceNoDecay)
        m_DecayTime = 0.0f;
}
void ImpulseEnvelope::Clear()
{
    m_AttackShape = nullptr;
    m_DecayShape = nullptr;
    m_AttackTime = 0.0f;
    m_SustainTime = 0.0f;
    m_DecayTime = 0.0f;
}
void ImpulseEnvelope::Validate()
{
    // NaN times count as 0 as well (max keeps its first argument when the second is NaN).
    m_AttackTime = Mathf::Max(0.0f, std::isnan(m_AttackTime) ? 0.0f : m_AttackTime);
    m_SustainTime = Mathf::Max(0.0f, std::isnan(m_SustainTime) ? 0.0f : m_SustainTime);
    m_DecayTime = Mathf::Max(0.0f, std::isnan(m_DecayTime) ? 0.0f : m_DecayTime);
}

// ---- ImpulseEvent

void ImpulseEvent::Construct()
{
    Clear();
}
bool ImpulseEvent::get_Expired()
{
    if (m_Envelope.m_HoldForever)
        return false;
    // Posted at time 10 with the default envelope, an event expires at 10.9.
    const float d = m_Envelope.m_AttackTime + m_Envelope.m_SustainTime + m_Envelope.m_DecayTime;
    // Written as a negated test so that a NaN sum lands here too, along with zero and negative
    // ones.
    if (!(d > 0.0f))
        return false;
    return m_StartTime + d <= RazezAraruz::Time::get_time();
}
void ImpulseEvent::Cancel(float time, bool forceNoDecay)
{
    m_Envelope.SetStopTime(time - m_StartTime, forceNoDecay);
}
namespace
{
// DistanceFalloff's body, inlined into every sample.
inline float Falloff(const ImpulseEvent& e, float distance)
{
    const float radius = e.m_Radius > 0.0f ? e.m_Radius : 0.0f; // Mathf.Max (r, 0): NaN gives 0
    if (distance < radius)
        return 1.0f;
    // With radius 100 and dissipation distance 1000, a listener at 600 has x = 500, half way:
    // linear and smooth both give 0.5, exponential gives 0.1. From 1100 on the result is 0.
    const float x = distance - radius;
    const float dissipation = e.m_DissipationDistance;
    // Also catches a dissipation distance of 0 or NaN, so the divisions below always have a
    // positive divisor. Such an event is heard only inside its radius.
    if (!(x < dissipation))
        return 0.0f;
    switch (e.m_DissipationMode)
    {
        case ImpulseDissipationMode::SmoothFalloff:
            return (std::cos(x / dissipation * kPi) + 1.0f) * 0.5f;
        case ImpulseDissipationMode::ExponentialFalloff:
            return 1.0f - Damper::DampInline(1.0f, dissipation, x);
        // Linear, and also the fallback for a stored mode that is none of the named ones.
        default:
            return Mathf::Lerp(1.0f, 0.0f, x / dissipation);
    }
}
// get_Expired and SampleAt at a game time the caller read: SumImpulsesAt reads the clock once for all
// its events (it does not move during the call); the public members read it themselves.
inline bool ExpiredAt(const ImpulseEvent& e, float now)
{
    if (e.m_Envelope.m_HoldForever)
        return false;
    const float d = e.m_Envelope.m_AttackTime + e.m_Envelope.m_SustainTime + e.m_Envelope.m_DecayTime;
    if (!(d > 0.0f))
        return false;
    return e.m_StartTime + d <= now;
}
[[gnu::always_inline]] inline bool SampleAtTime(const ImpulseEvent& e, float now, Vector3 listener,
                                                bool use2D, Vector3& position, Quaternion& rotation)
{
    IImpulseSignal* source = e.m_SignalSource;
    // False tells the sum that this event gave nothing, while the pose is still set to "no change"
    // so the caller can use it as it is.
    if (source == nullptr)
    {
        position = Vector3{0.0f, 0.0f, 0.0f};
        rotation = Quaternion::get_identity();
        return false;
    }
    const float t = now - e.m_StartTime;
    float distance;
    if (use2D)
    {
        const float dx = listener.x - e.m_Position.x;
        const float dy = listener.y - e.m_Position.y;
        distance = std::sqrt(dx * dx + dy * dy);
    }
    else
        distance = (listener - e.m_Position).get_magnitude();
    // Both factors are plain multipliers: an envelope at 0.5 heard where the fall-off is 0.5
    // leaves a quarter of the signal. A time before the start gives 0 through the envelope.
    const float scale = EnvelopeValue(e.m_Envelope, t) * Falloff(e, distance);
    // The signal writes into locals (from the zero pose, as when it writes nothing), read back whole
    // as it wrote them, and the result is written to the caller's pose once.
    Vector3 p{0.0f, 0.0f, 0.0f};
    Quaternion r = Quaternion::get_identity();
    source->Signal(t, p, r);
    // The scale can pass 1 when an envelope curve overshoots, hence the unclamped slerp below: the
    // rotation then overshoots in step with the position.
    p = p * scale;
    // Any share of no turn is no turn.
    if (r.x != 0.0f || r.y != 0.0f || r.z != 0.0f || r.w != 1.0f)
        r = Quaternion::SlerpUnclamped(Quaternion::get_identity(), r, scale);
    // At the impact point itself there is no direction towards the listener, so the signal is left
    // unturned there.
    if (distance > kEnvelopeEpsilon && e.m_DirectionMode == ImpulseDirectionMode::TowardListener)
    {
        // Carries the signal's up axis onto the line from the impact to the listener. For a
        // listener straight along +x and outside the radius, an offset of (0, 1, 0) becomes (1, 0,
        // 0).
        Quaternion turn = Quaternion::FromToRotation(Vector3{0.0f, 1.0f, 0.0f}, listener - e.m_Position);
        if (e.m_Radius > kEnvelopeEpsilon)
        {
            // The cosine is the share of "no turn": 1 at the centre, 0 at the radius and beyond.
            // At half the radius it is cos 45° ≈ 0.71, so about 29% of the turn is applied. This
            // keeps the direction from flipping as a listener passes through the impact point.
            const float s = Mathf::Clamp01(distance / e.m_Radius);
            turn = Quaternion::Slerp(turn, Quaternion::get_identity(), std::cos(s * kPi * 0.5f));
        }
        p = turn * p;
        r = Quaternion::Inverse(turn) * r * turn;
    }
    position = p;
    rotation = r;
    return true;
}
} // namespace

float ImpulseEvent::DistanceFalloff(float distance) const
{
    return Falloff(*this, distance);
}
// Expiry is not tested here: a finished event with a signal still returns true, with a signal
// scaled to nothing by its envelope.
bool ImpulseEvent::SampleAt(Vector3 listener, bool use2D, Vector3& position, Quaternion& rotation)
{
    if (m_SignalSource == nullptr)
    {
        position = Vector3{0.0f, 0.0f, 0.0f};
        rotation = Quaternion::get_identity();
        return false;
    }
    return SampleAtTime(*this, RazezAraruz::Time::get_time(), listener, use2D, position, rotation);
}
void ImpulseEvent::Clear()
{
    // Dropping the signal matters for pooled events: otherwise the pool would keep the signal, and
    // the profile it refers to, reachable. With no source the event also adds nothing to a sum.
    m_SignalSource = nullptr;
    m_StartTime = 0.0f;
    m_Envelope.Clear();
    m_Position = Vector3{0.0f, 0.0f, 0.0f};
    m_Channel = 0;
    m_Radius = 0.0f;
    m_DissipationDistance = 100.0f;
    m_DissipationMode = ImpulseDissipationMode::ExponentialFalloff;
}

// ---- ImpulseManager

void ImpulseManager::Construct() {}

ImpulseManager* ImpulseManager::get_Instance()
{
    ImpulseManagerStatics* statics = Statics();
    // Created on first use and kept in the type's statics. There is no lock, so the first call
    // must also come from the main thread.
    if (statics->s_Instance == nullptr)
    {
        auto* manager = static_cast<ImpulseManager*>(scripting::ObjectNew(ManagedClass()));
        if (manager == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        manager->Construct();
        statics->s_Instance = manager;
    }
    return statics->s_Instance;
}

// Leaves the active list holding only non-null, unexpired events. PostEvent relies on it;
// SumImpulsesAt does the same work inside its own loop.
void ImpulseManager::RetireExpired()
{
    if (m_ActiveEvents == nullptr)
        return;
    // Walked from the end so that RemoveAt shifts only entries already visited; going forwards
    // would skip the one after each removal.
    for (std::int32_t i = m_ActiveEvents->GetCount() - 1; i >= 0; --i)
    {
        ImpulseEvent* e = m_ActiveEvents->GetItem(i);
        if (e == nullptr)
        {
            m_ActiveEvents->RemoveAt(i);
            continue;
        }
        if (e->get_Expired())
        {
            m_ActiveEvents->RemoveAt(i);
            if (m_ExpiredEvents == nullptr)
                m_ExpiredEvents = ImpulseEventList::New();
            // Must follow the expiry test, since it wipes the start time and envelope that the
            // test reads.
            e->Clear();
            m_ExpiredEvents->Add(e);
        }
    }
}

bool ImpulseManager::SumImpulsesAt(Vector3 listener, bool use2D, std::int32_t mask, Vector3& position,
                                   Quaternion& rotation)
{
    // Set before the early return below, so the caller gets a "no change" pose whatever the result
    // is.
    position = Vector3{0.0f, 0.0f, 0.0f};
    rotation = Quaternion::get_identity();
    bool result = false;
    if (m_ActiveEvents == nullptr || m_ActiveEvents->GetCount() == 0)
        return false;
    // Summed in locals and written to the caller's pose once at the end.
    Vector3 sum = position;
    Quaternion turn = rotation;
    // The clock does not move during the sum: read once for every event.
    const float now = RazezAraruz::Time::get_time();
    // Backwards because entries are removed on the way. The direction also fixes the order in
    // which the rotations are multiplied, newest event first; rotations do not commute, so walking
    // the other way could give a different turn.
    for (std::int32_t i = m_ActiveEvents->GetCount() - 1; i >= 0; --i)
    {
        ImpulseEvent* e = m_ActiveEvents->GetItem(i);
        if (e == nullptr)
        {
            m_ActiveEvents->RemoveAt(i);
            continue;
        }
        // Tested before the channel, so a query retires expired events on every channel and not
        // just the ones it listens to.
        if (ExpiredAt(*e, now))
        {
            m_ActiveEvents->RemoveAt(i);
            if (m_ExpiredEvents == nullptr)
                m_ExpiredEvents = ImpulseEventList::New();
            e->Clear();
            m_ExpiredEvents->Add(e);
            continue;
        }
        // Both sides are bit masks, and one shared bit is enough: channel 1 is heard by mask 5
        // (bits 0 and 2), channel 2 is not.
        if ((e->m_Channel & mask) == 0)
            continue;
        Vector3 p{};
        Quaternion r{};
        if (SampleAtTime(*e, now, listener, use2D, p, r))
        {
            sum = sum + p;
            turn = turn * r;
            result = true;
        }
    }
    position = sum;
    rotation = turn;
    return result;
}

// The event returned is in neither list until it is posted; one that is taken and never posted
// does not go back to the pool.
ImpulseEvent* ImpulseManager::TakeEvent()
{
    if (m_ExpiredEvents == nullptr || m_ExpiredEvents->GetCount() == 0)
    {
        auto* e = static_cast<ImpulseEvent*>(scripting::ObjectNew(ImpulseEvent::ManagedClass()));
        if (e == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        e->Construct();
        return e;
    }
    // Taken from the end so that nothing has to shift. Only events that went through Clear are
    // added to this list.
    const std::int32_t last = m_ExpiredEvents->GetCount() - 1;
    ImpulseEvent* e = m_ExpiredEvents->GetItem(last);
    m_ExpiredEvents->RemoveAt(last);
    return e;
}

void ImpulseManager::PostEvent(ImpulseEvent* e)
{
    if (m_ActiveEvents == nullptr)
        m_ActiveEvents = ImpulseEventList::New();
    // Events nobody listens to are retired here too, so the list does not grow for ever; expired
    // events contribute nothing to a sum, so no listener sees a difference.
    RetireExpired();
    if (e != nullptr)
    {
        // Stamped here and not when the event is taken, so a caller fills the other fields and
        // posts last; a start time set earlier is overwritten.
        e->m_StartTime = RazezAraruz::Time::get_time();
        e->m_Envelope.Validate();
        m_ActiveEvents->Add(e);
    }
}

// Drops all live events without pooling them. Each is cleared first, so code that still holds one
// gets no signal from it.
void ImpulseManager::Clear()
{
    if (m_ActiveEvents == nullptr)
        return;
    for (std::int32_t i = 0; i < m_ActiveEvents->GetCount(); ++i)
        if (ImpulseEvent* e = m_ActiveEvents->GetItem(i))
            e->Clear();
    m_ActiveEvents->Clear();
}

// Needs no work per frame, because SumImpulsesAt and PostEvent do the retiring.
void ImpulseManager::Update() {}

// Can include events that have run out but have not yet been met by a query or a post.
std::int32_t ImpulseManager::get_ActiveEventCount()
{
    return m_ActiveEvents != nullptr ? m_ActiveEvents->GetCount() : 0;
}

// Each member table is read in three modes: declared in the header, defined here and registered
// below. A change to a .inc file therefore reaches all three places.
#define SCRIPTING_MEMBERS_DEFINE IImpulseSignal
#include "Managed/Vevazuraduz/Impulse/IImpulseSignal.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ImpulseEnvelope
#include "Managed/Vevazuraduz/Impulse/ImpulseEnvelope.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ImpulseEvent
#include "Managed/Vevazuraduz/Impulse/ImpulseEvent.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ImpulseManager
#include "Managed/Vevazuraduz/Impulse/ImpulseManager.members.inc"
} // namespace Vevazuraduz

SCRIPTING_INTERFACE(Vevazuraduz::IImpulseSignal, Vevazuraduz::kVevazuraduzNamespace, "IImpulseSignal",
                    Vevazuraduz::kVevazuraduzFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Impulse/IImpulseSignal.members.inc"
} SCRIPTING_VALUE_TYPE(Vevazuraduz::ImpulseDirectionMode, Vevazuraduz::kVevazuraduzNamespace,
                       "ImpulseDirectionMode", Vevazuraduz::kVevazuraduzFileName)
{
    // Names and numbers are written out by hand and must be kept equal to the enum in the header;
    // the same goes for the next enum.
    builder.Value("Fixed", 0);
    builder.Value("TowardListener", 1);
}
SCRIPTING_VALUE_TYPE(Vevazuraduz::ImpulseDissipationMode, Vevazuraduz::kVevazuraduzNamespace,
                     "ImpulseDissipationMode", Vevazuraduz::kVevazuraduzFileName)
{
    builder.Value("LinearFalloff", 0);
    builder.Value("SmoothFalloff", 1);
    builder.Value("ExponentialFalloff", 2);
}
SCRIPTING_VALUE_TYPE(Vevazuraduz::ImpulseEnvelope, Vevazuraduz::kVevazuraduzNamespace, "ImpulseEnvelope",
                     Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::ImpulseEnvelope;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Impulse/ImpulseEnvelope.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::ImpulseEvent, Vevazuraduz::kVevazuraduzNamespace, "ImpulseEvent",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::ImpulseEvent;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Impulse/ImpulseEvent.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::ImpulseManager, Vevazuraduz::kVevazuraduzNamespace, "ImpulseManager",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::ImpulseManager;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Impulse/ImpulseManager.members.inc"
}
