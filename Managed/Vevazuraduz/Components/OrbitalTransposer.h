#pragma once
// Vevazuraduz.OrbitalTransposer: a Transposer whose offset is turned about the state's up axis by a
// heading angle. The heading comes from a player axis (m_XAxis, degrees, −180..180, wrapping), and
// can be recentered behind the target after a wait without input, "behind" being defined by the
// target's movement, its rigid body's velocity, its forward axis or the world (m_Heading). Owners
// such as the free-look replace the heading source through m_HeadingUpdater; the default updater,
// shared by every orbital transposer, reads this component's own axis.
//
// Movement-based headings go through a HeadingFilter: a ring of the last 5 × strength projected
// velocities whose weights halve every `strength` seconds of game time. Every filter keeps its own
// decay rate, so one camera's strength never changes another's heading; strength 0 keeps no history
// (the heading is the latest velocity). A stored strength outside 0..10 is held to it before the
// filter is sized.
//
// A camera that is not live takes no input and never starts recentering. In FollowWorldUp the axis
// value is a one-frame turn (consumed each frame), the bias is not applied and the target heading is
// 0. Objects stored with the old radius / height / heading-bias fields are upgraded on validation.
//
// Threads: main thread.

#include <cstdint>

#include "Managed/Vevazuraduz/Components/Transposer.h"
#include "Managed/Vevazuraduz/Pipeline/InputAxisState.h"
#include "ScriptingRuntime/Delegate.h"

namespace Vevazuraduz
{
struct OrbitalTransposer;

enum class HeadingDefinition : std::int32_t
{
    PositionDelta = 0,
    Velocity = 1,
    TargetForward = 2,
    WorldForward = 3,
};

// The separator of GetFullName's hierarchy paths.
inline constexpr const char* kHierarchyPathSeparator = "/";
// The largest stored filter strength; 5 × strength samples are kept.
inline constexpr std::int32_t kMaxVelocityFilterStrength = 10;
// The value of an unset legacy field.
inline constexpr float kLegacyUnset = 3.4028235e38f;

struct OrbitalHeading
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/OrbitalHeading.members.inc"
};

struct HeadingFilterItem
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/HeadingFilterItem.members.inc"
};
static_assert(sizeof(HeadingFilterItem) == 20);

struct HeadingFilter : scripting::Object
{
    SCRIPTING_OBJECT(HeadingFilter, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/HeadingFilter.members.inc"
};

// (orbital transposer, deltaTime, up) → this frame's heading in degrees.
struct HeadingUpdater : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(HeadingUpdater, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/HeadingUpdater.members.inc"
};

struct OrbitalTransposerStatics
{
    HeadingUpdater* s_DefaultHeadingUpdater;
};

struct OrbitalTransposer : Transposer
{
    SCRIPTING_OBJECT(OrbitalTransposer, Transposer)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/OrbitalTransposer.members.inc"

    static OrbitalTransposerStatics* Statics();
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::HeadingDefinition)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::OrbitalHeading)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::HeadingFilterItem)
