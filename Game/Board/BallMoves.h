#pragma once
// Ball moves: timed steps that carry the ball along a short path and set its air factor on the way.
// Crossing a cell boundary is an ExitMove (queued by the left block's OnLeave) then an EnterMove
// (queued by the next block's OnEnter); falls, wobbles, hops and teleports are further moves. Moves
// are built during Ball.Play from the ball's state at that moment and play what the rules decided.
//
// Virtual members added by BallMove (after TimedStep's): Apply, GetPosition, GetAirFactor; by
// FallMove: Depth (8), FallTime (0.3), WaitTime (0.2).
//
// A missing block or ball raises NullReferenceException (at construction, or when a move that needs
// it plays). An enter move whose ball has no previous block yet counts as no drop. A fall holds the
// ball at its end point during the wait after the fall. Height differences are taken in 64 bits and
// saturated, so crafted heights cannot overflow.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Board/TimedStep.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace Game
{
struct Ball;
struct BoardBlock;
struct BallMove;
struct FallMove;

struct BallMoveVirtuals
{
    void (*Apply)(BallMove*, float);
    RazezAraruz::Vector3 (*GetPosition)(BallMove*, float);
    float (*GetAirFactor)(BallMove*, float);
};

struct BallMove : TimedStep
{
    SCRIPTING_OBJECT(BallMove, TimedStep)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BallMove.members.inc"

    static constexpr float kUnsetCoordinate = 10000.0f;
    static RazezAraruz::Vector3 UnsetPoint()
    {
        return {kUnsetCoordinate, kUnsetCoordinate, kUnsetCoordinate};
    }

    void Apply(float t)
    {
        scripting::VirtualsOf<BallMoveVirtuals>(this).Apply(this, t);
    }
    RazezAraruz::Vector3 GetPosition(float t)
    {
        return scripting::VirtualsOf<BallMoveVirtuals>(this).GetPosition(this, t);
    }
    float GetAirFactor(float t)
    {
        return scripting::VirtualsOf<BallMoveVirtuals>(this).GetAirFactor(this, t);
    }
};

inline float BallMove::DurationBody()
{
    return 0.15f;
}

struct EnterMove : BallMove
{
    SCRIPTING_OBJECT(EnterMove, BallMove)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/EnterMove.members.inc"

    static EnterMove* New(BoardBlock* block, Ball* ball);
};

struct ExitMove : BallMove
{
    SCRIPTING_OBJECT(ExitMove, BallMove)

    static ExitMove* New(BoardBlock* block, Ball* ball);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/ExitMove.members.inc"
};

struct FallMoveVirtuals
{
    float (*Depth)(FallMove*);
    float (*FallTime)(FallMove*);
    float (*WaitTime)(FallMove*);
};

struct FallMove : BallMove
{
    SCRIPTING_OBJECT(FallMove, BallMove)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/FallMove.members.inc"

    static FallMove* New(BoardBlock* block, Ball* ball);

    float Depth()
    {
        return scripting::VirtualsOf<FallMoveVirtuals>(this).Depth(this);
    }
    float FallTime()
    {
        return scripting::VirtualsOf<FallMoveVirtuals>(this).FallTime(this);
    }
    float WaitTime()
    {
        return scripting::VirtualsOf<FallMoveVirtuals>(this).WaitTime(this);
    }
};

inline float FallMove::DepthBody()
{
    return 8.0f;
}
inline float FallMove::FallTimeBody()
{
    return 0.3f;
}
inline float FallMove::WaitTimeBody()
{
    return 0.2f;
}
inline float FallMove::DurationBody()
{
    return FallTime() + WaitTime();
}

struct WobbleMove : BallMove
{
    SCRIPTING_OBJECT(WobbleMove, BallMove)

    static WobbleMove* New(BoardBlock* block, Ball* ball);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/WobbleMove.members.inc"
};

struct HopMove : BallMove
{
    SCRIPTING_OBJECT(HopMove, BallMove)

    static HopMove* New(BoardBlock* block, Ball* ball);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/HopMove.members.inc"
};

inline float HopMove::DurationBody()
{
    return 0.35f;
}

struct TeleportMove : BallMove
{
    SCRIPTING_OBJECT(TeleportMove, BallMove)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/TeleportMove.members.inc"

    static TeleportMove* New(BoardBlock* block, BoardBlock* destination, Ball* ball);
};

inline float TeleportMove::DurationBody()
{
    return 0.0f;
}
} // namespace Game
