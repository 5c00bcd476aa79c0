#pragma once
// Samples.PhysicsPaddle (a MonoBehaviour, in "Samples.dll"): sweeps its object, a kinematic paddle,
// back and forth along -z from where it starts, through its transform in every FixedUpdate (before the
// physics step, which carries the move to the body): after n fixed updates the offset is
// travel * (1 - cos(2 pi n / period)) / 2, so it goes out by `travel` and back once every `period`
// fixed updates. Serialized fields: travel (world units, 0: 1.5), period (fixed updates, 0 or less:
// 100).
//
// Linking: registered from static initialisers like the other samples (area ManagedPhysicsSamples).
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kPhysicsPaddleClassName = "PhysicsPaddle";
inline constexpr float kPaddleDefaultTravel = 1.5f;
inline constexpr std::int32_t kPaddleDefaultPeriod = 100;

struct PhysicsPaddle : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PhysicsPaddle, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Physics/PhysicsPaddle.members.inc"
};
} // namespace Samples
