#pragma once
// Vevazuraduz.Transposer: the body stage that keeps the camera at a fixed offset from its follow
// target, measured in a frame chosen by m_OffsetSpace (the target's rotation at assignment, with
// world up, without roll, in full, the world, or the horizontal direction from the camera to the
// target), with per-axis position damping in axes along the offset (Z from the target towards the
// camera, Y as near the reference up as can be) and per-axis damping of the frame's Euler change
// since the previous frame (each angle taken in −180..180, so 350° is −10°).
//
// A reset frame (deltaTime < 0) refreshes the whole history and snaps to target + offset; a change
// of follow target re-captures only the rotation on assignment, so the camera damps from the old
// target to the new one. A warp of the follow target moves the history with it. In FollowWorldUp
// the offset's X is ignored and its Z is always behind (validation stores that form), and X has no
// position damping. Stored damping times beyond 0..20 follow the formulas as read.
//
// Threads: main thread.

#include <cstdint>

#include "Managed/Vevazuraduz/Pipeline/PipelineComponent.h"

namespace Vevazuraduz
{
enum class OffsetSpace : std::int32_t
{
    TargetOnAssign = 0,
    TargetWithWorldUp = 1,
    TargetNoRoll = 2,
    TargetFull = 3,
    World = 4,
    FollowWorldUp = 5,
};

// The squared length below which an offset or a direction counts as zero.
inline constexpr float kTransposerZeroSquared = 9.999999e-9f;

struct Transposer : PipelineComponent
{
    SCRIPTING_OBJECT(Transposer, PipelineComponent)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/Transposer.members.inc"
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::OffsetSpace)
