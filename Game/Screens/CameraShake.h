#pragma once
// Two camera helpers of the level scene.
//
// - CameraShake: the scene's one shaker (registered as the class's instance when it starts). Shake
//   offsets its target's local position from home by a random point in the unit sphere scaled by a
//   strength that falls linearly to 0 over the duration, per axis bit (1 x, 2 y, 4 z); at the end
//   the target is back home. A second shake while one runs runs beside it.
// - CameraFacing: a billboard; each frame it looks along the camera's forward (or back, facing
//   away) with the chosen up axis (0 up, 1 down, 2 left, 3 right, 4 forward, 5 back; any other
//   value up). It takes the main camera when none is set.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Camera;
}

namespace scripting
{
struct IEnumerator;
}

namespace Game
{
struct CameraShake : GameBehaviour
{
    SCRIPTING_OBJECT(CameraShake, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/CameraShake.members.inc"

    static constexpr std::int32_t kAxisX = 1;
    static constexpr std::int32_t kAxisY = 2;
    static constexpr std::int32_t kAxisZ = 4;
};

struct CameraFacing : GameBehaviour
{
    SCRIPTING_OBJECT(CameraFacing, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/CameraFacing.members.inc"

    // The unit vector of an up-axis value (up for values outside 0..5).
    static RazezAraruz::Vector3 AxisVector(std::int32_t axis);
};
} // namespace Game
