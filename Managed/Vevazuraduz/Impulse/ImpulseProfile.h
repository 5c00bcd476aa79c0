#pragma once
// Vevazuraduz.ImpulseProfile: the stored description of one kind of impulse: its channels, its raw
// signal (a SignalAsset), the amplitude gain and time scale, how the signal fits the envelope
// (stretched to it, or looped), a random start for endless signals, the time envelope and the
// fall-off with distance. CreateEvent turns it, an impact position and an impact velocity into a live
// event for the impulse manager: the raw signal is authored as a unit push straight down and is
// turned onto the velocity and scaled by its length; with m_ScaleWithImpact the decay also lasts
// √|velocity| times longer. No signal, a destroyed one, or an envelope of no length (all times 0,
// not held) create nothing.
//
// ImpulseSignalInstance: the signal an event plays, reading the profile at every sample.
// ImpulseSource: the component that owns a profile and raises impulses from game code.
// ImpulseChannelMaskAttribute, ImpulseEnvelopeAttribute and ImpulseProfileAttribute only tell the
// inspector how to draw fields; nothing reads them at run time.
//
// Threads: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/Vevazuraduz/Impulse/ImpulseManager.h"
#include "Managed/Vevazuraduz/Signals/SignalAsset.h"

namespace Vevazuraduz
{
// How the raw signal is fitted into the envelope's time.
enum class SignalFitMode : std::int32_t
{
    Stretch = 0,
    Loop = 1,
};

struct ImpulseChannelMaskAttribute : RazezAraruz::PropertyAttribute
{
    SCRIPTING_OBJECT(ImpulseChannelMaskAttribute, RazezAraruz::PropertyAttribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Impulse/ImpulseChannelMaskAttribute.members.inc"
};
struct ImpulseEnvelopeAttribute : RazezAraruz::PropertyAttribute
{
    SCRIPTING_OBJECT(ImpulseEnvelopeAttribute, RazezAraruz::PropertyAttribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Impulse/ImpulseEnvelopeAttribute.members.inc"
};
struct ImpulseProfileAttribute : RazezAraruz::PropertyAttribute
{
    SCRIPTING_OBJECT(ImpulseProfileAttribute, RazezAraruz::PropertyAttribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Impulse/ImpulseProfileAttribute.members.inc"
};

// Field builders of the profile's stored fields: an inspector marker and the field's help text (the
// signal's also opens its inspector section).
scripting::FieldRecord& ChannelMaskField(scripting::FieldRecord& field, const char* help);
scripting::FieldRecord& InlineSignalField(scripting::FieldRecord& field, const char* header,
                                          const char* help);
scripting::FieldRecord& EnvelopeField(scripting::FieldRecord& field, const char* help);

struct ImpulseProfile : scripting::Object
{
    SCRIPTING_OBJECT(ImpulseProfile, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Impulse/ImpulseProfile.members.inc"
};

struct ImpulseSignalInstance : scripting::Object
{
    SCRIPTING_OBJECT(ImpulseSignalInstance, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Impulse/ImpulseSignalInstance.members.inc"
};

struct ImpulseSource : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ImpulseSource, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Impulse/ImpulseSource.members.inc"
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::SignalFitMode)
