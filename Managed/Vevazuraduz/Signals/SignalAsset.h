#pragma once
// Vevazuraduz.SignalAsset: the abstract asset base of everything that can serve as a raw impulse
// signal. It holds no data; its two virtual slots, in order, are SignalDuration (0 or less: the
// signal has no end) and GetSignal (time since the signal's start → position and rotation). Called
// through an empty slot, they log that the asset kind lacks them and answer 0 and the zero pose.
//
// Threads: main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace Vevazuraduz
{
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;

struct SignalAssetVirtuals
{
    float (*get_SignalDuration)(scripting::Object*);
    void (*GetSignal)(scripting::Object*, float, RazezAraruz::Vector3&, RazezAraruz::Quaternion&);
};

struct SignalAsset : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(SignalAsset, RazezAraruz::ScriptableObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Signals/SignalAsset.members.inc"

    const SignalAssetVirtuals& Virtuals() const
    {
        return scripting::VirtualsOf<SignalAssetVirtuals>(this);
    }
    float SignalDuration()
    {
        return Virtuals().get_SignalDuration(this);
    }
    void Signal(float timeSinceSignalStart, RazezAraruz::Vector3& position, RazezAraruz::Quaternion& rotation)
    {
        Virtuals().GetSignal(this, timeSinceSignalStart, position, rotation);
    }
};
} // namespace Vevazuraduz
