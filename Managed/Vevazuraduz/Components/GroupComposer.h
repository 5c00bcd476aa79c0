#pragma once
// Vevazuraduz.GroupComposer: a composer that, when its look-at target carries a target group, frames
// the whole group: it moves the camera towards or away from the group (a position adjustment of the
// state) and/or zooms (field of view and orthographic size) so that the group's box fills
// m_GroupFramingSize of the screen, within its dolly, distance, field-of-view and orthographic-size
// limits, and then composes the group's centre on screen as a plain composer does. Without a group
// it is exactly a composer with the same composer fields.
//
// For a perspective lens that may move, the group is measured from where its unscaled box would
// fill the view (a better angular measurement), and the box is re-centred on the axis towards the
// group's angular centre. The framed height and the position correction are damped with
// m_FrameDamping; both are reset whenever the component is invalid or has no look-at point, and a
// reset frame (deltaTime < 0) takes them at once.
//
// Threads: main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/Vevazuraduz/Body/FramingBody.h"
#include "Managed/Vevazuraduz/Components/Composer.h"

namespace Vevazuraduz
{
struct GroupComposer : Composer
{
    SCRIPTING_OBJECT(GroupComposer, Composer)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/GroupComposer.members.inc"
};
} // namespace Vevazuraduz
