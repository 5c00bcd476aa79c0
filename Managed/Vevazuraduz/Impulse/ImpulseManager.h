#pragma once
// Vevazuraduz.ImpulseManager: the one place impulses (short camera shakes raised by events in the
// world) live between their source and the listening cameras. A source fills an ImpulseEvent taken
// from the manager and posts it; each listener asks every frame for the sum of the live events on its
// channels at its camera's position. Events are grouped in 32 channels by a bit mask.
//
// ImpulseEnvelope: the event's time envelope. An attack (its curve scaled to the attack time, or the
// damped rise 1 − e^(−k t) with k = ln 100 / attack when there is no curve of two keys or more), a
// sustain at 1 and a decay (its curve, running from 1 to 0, or 1 minus the damped rise); held for ever
// it stays at 1 after the attack. Duration is −1 when held, else the sum of the three times.
//
// ImpulseEvent: a live impulse. Its value at a listener is the envelope at the time since its start
// times the distance fall-off (1 within the radius, then linear, smooth (a half cosine) or
// exponential over the dissipation distance), applied to the raw signal; turned towards the listener
// when asked (the turn fades in within the radius). An event expires once its envelope has run out,
// never when held for ever, and never when its duration is not positive.
//
// Expired events are retired (cleared and kept for TakeEvent) when a listener's query meets them and
// also whenever a new event is posted, so sources that no camera listens to do not grow the active
// list without bound. The stored envelope is validated on the event's copy (negative times become 0)
// so that no stored data gives an event that never ends.
//
// Threads: main thread only; the lists are not guarded.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace Vevazuraduz
{
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;

// A raw impulse signal: its duration (0 or less: no end) and its pose at a time since its start.
// Implementations fill ImpulseSignalVirtuals with MEMBER_OVERRIDE rows and say Implements.
struct ImpulseSignalVirtuals
{
    float (*get_SignalDuration)(scripting::Object*);
    void (*GetSignal)(scripting::Object*, float, Vector3&, Quaternion&);
};

struct IImpulseSignal : scripting::Object
{
    SCRIPTING_OBJECT(IImpulseSignal, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Impulse/IImpulseSignal.members.inc"

    const ImpulseSignalVirtuals& Ops() const
    {
        return scripting::VirtualsOf<ImpulseSignalVirtuals>(this);
    }
    float SignalDuration()
    {
        return Ops().get_SignalDuration(this);
    }
    void Signal(float timeSinceSignalStart, Vector3& position, Quaternion& rotation)
    {
        Ops().GetSignal(this, timeSinceSignalStart, position, rotation);
    }
};
// The interface of an object whose class implements it.
template <class T>
IImpulseSignal* AsImpulseSignal(T* object)
{
    return reinterpret_cast<IImpulseSignal*>(static_cast<scripting::Object*>(object));
}

// How the signal's direction behaves away from the impact.
enum class ImpulseDirectionMode : std::int32_t
{
    Fixed = 0,
    TowardListener = 1,
};
// The fall-off beyond the impact radius.
enum class ImpulseDissipationMode : std::int32_t
{
    LinearFalloff = 0,
    SmoothFalloff = 1,
    ExponentialFalloff = 2,
};

struct ImpulseEnvelope
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Impulse/ImpulseEnvelope.members.inc"
};

struct ImpulseEvent : scripting::Object
{
    SCRIPTING_OBJECT(ImpulseEvent, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Impulse/ImpulseEvent.members.inc"
};

using ImpulseEventList = scripting::List<ImpulseEvent*>;
struct ImpulseManager;

struct ImpulseManagerStatics
{
    ImpulseManager* s_Instance;
};

struct ImpulseManager : scripting::Object
{
    SCRIPTING_OBJECT(ImpulseManager, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Impulse/ImpulseManager.members.inc"

private:
    // Clears the expired events of the active list and moves them to the pool.
    void RetireExpired();
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::ImpulseDirectionMode)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::ImpulseDissipationMode)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::ImpulseEnvelope)
