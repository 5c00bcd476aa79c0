#pragma once
// Vevazuraduz.ImpulseListener: a camera extension that makes its camera react to impulses. After the
// aim stage it asks the impulse manager for the sum of the live events on m_ChannelMask at the
// state's output position (2-D distance when m_Use2DDistance) and adds it to the state's position
// and orientation adjustments, so the placement and aim underneath are left alone. The gain is
// applied with its sign inverted: with gain 1 the camera moves by the negated signal and turns by
// the inverse of its rotation; gain 0 mutes it. Every other stage leaves the state untouched. It
// keeps nothing between frames; its queries are what retire expired events.
//
// Threads: main thread.

#include "Managed/Vevazuraduz/Core/CameraExtension.h"

namespace Vevazuraduz
{
struct ImpulseListener : CameraExtension
{
    SCRIPTING_OBJECT(ImpulseListener, CameraExtension)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Impulse/ImpulseListener.members.inc"
};
} // namespace Vevazuraduz
