#pragma once
// Vevazuraduz.VevazuraduzFreeLook: a camera that orbits its follow target under player control
// through three child rigs ("TopRig", "MiddleRig", "BottomRig"), each a standard camera whose body
// is an OrbitalTransposer and whose aim is by default a Composer. The vertical axis (0..1) picks a
// point on a smooth spline through the three orbits (height and radius of each rig), which becomes
// every rig's follow offset, and the result is the blend of two neighbouring rigs: bottom towards
// middle for the lower half, middle towards top for the upper half. The horizontal axis
// (−180..180) is read through the middle rig's heading hook and handed to all three rigs, so they
// turn around the target together.
//
// Rigs are found by name among the children, or built (with the create hook when it is set) the
// first time anything needs them; a duplicated free-look (rigs under another camera) rebuilds its
// own from the old ones. Children changing, validation and enabling drop the rig cache; "Reset"
// destroys the rigs. After destruction nothing is rebuilt and the rigs are made visible again.
// Older data's heading bias and blend hint are moved into their current fields on validation, and
// the next copy into the rigs takes each old rig's offset as its orbit, once.
//
// Threads: main thread.

#include <cstdint>

#include "Managed/Vevazuraduz/Components/OrbitalTransposer.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Core/CameraBlend.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "Managed/Vevazuraduz/Pipeline/InputAxisState.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
struct VevazuraduzFreeLook;

inline constexpr std::int32_t kFreeLookRigCount = 3;
inline constexpr const char* kFreeLookRigNames[kFreeLookRigCount] = {"TopRig", "MiddleRig", "BottomRig"};
// The vertical screen position of a new rig's composer, top to bottom.
inline constexpr float kFreeLookRigScreenY[kFreeLookRigCount] = {0.35f, 0.4f, 0.45f};
// Ranges at or below this count as none.
inline constexpr float kFreeLookRangeEpsilon = 0.0001f;

struct RigOrbit
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Managers/RigOrbit.members.inc"
};
static_assert(sizeof(RigOrbit) == 8);

// (free-look, rig name, rig to copy or null) → the new rig.
struct CreateRigDelegate : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(CreateRigDelegate, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Managers/CreateRigDelegate.members.inc"
};
// (rig's game object) → nothing.
struct DestroyRigDelegate : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(DestroyRigDelegate, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Managers/DestroyRigDelegate.members.inc"
};

struct VevazuraduzFreeLookStatics
{
    CreateRigDelegate* CreateRigOverride;
    DestroyRigDelegate* DestroyRigOverride;
    // The rig blends' curve, (0, 0) to (1, 1); read only, so one serves every free-look.
    RazezAraruz::AnimationCurve* s_RigBlendCurve;
};

struct VevazuraduzFreeLook : VirtualCameraBase
{
    SCRIPTING_OBJECT(VevazuraduzFreeLook, VirtualCameraBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Managers/VevazuraduzFreeLook.members.inc"

    static VevazuraduzFreeLookStatics* Statics();
    // The rig at 0..2 of m_RigCameras without EnsureRigs, or null.
    VevazuraduzVirtualCamera* StoredRig(std::int32_t index);
    OrbitalTransposer* CachedOrbital(std::int32_t index);
    RigOrbit* Orbits();
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::RigOrbit)
