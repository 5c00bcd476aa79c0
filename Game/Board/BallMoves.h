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

    BoardBlock* m_Block;
    Ball* m_Ball;
    RazezAraruz::Vector3 m_Start;
    RazezAraruz::Vector3 m_End;
    float m_StartAirFactor;
    float m_EndAirFactor;
    bool m_WasAirborne;
    bool m_Rising;

    static constexpr float kUnsetCoordinate = 10000.0f;
    static RazezAraruz::Vector3 UnsetPoint()
    {
        return {kUnsetCoordinate, kUnsetCoordinate, kUnsetCoordinate};
    }

    // The shared construction (block, ball): target block, rising, air factors, max height.
    void Construct(BoardBlock* block, Ball* ball);

    void Apply(float t) { scripting::VirtualsOf<BallMoveVirtuals>(this).Apply(this, t); }
    RazezAraruz::Vector3 GetPosition(float t)
    {
        return scripting::VirtualsOf<BallMoveVirtuals>(this).GetPosition(this, t);
    }
    float GetAirFactor(float t)
    {
        return scripting::VirtualsOf<BallMoveVirtuals>(this).GetAirFactor(this, t);
    }

    float DurationBody() { return 0.15f; }
    void OnStartBody();
    void OnUpdateBody();
    void OnFinishBody();
    void ApplyBody(float t);
    RazezAraruz::Vector3 GetPositionBody(float t);
    float GetAirFactorBody(float t);
};

struct EnterMove : BallMove
{
    SCRIPTING_OBJECT(EnterMove, BallMove)

    bool m_Settle;
    bool m_Drops;
    std::int32_t m_DropHeight;
    std::int32_t m_JumpsAtStart;
    bool m_Landing;

    static EnterMove* New(BoardBlock* block, Ball* ball);
    void Construct(BoardBlock* block, Ball* ball);
    float DurationBody();
    void OnStartBody();
    void ApplyBody(float t);
    RazezAraruz::Vector3 GetPositionBody(float t);
};

struct ExitMove : BallMove
{
    SCRIPTING_OBJECT(ExitMove, BallMove)

    static ExitMove* New(BoardBlock* block, Ball* ball);
    void Construct(BoardBlock* block, Ball* ball);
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

    BoardBlock* m_ReturnBlock;
    std::int32_t m_JumpsAtStart;
    bool m_Landing;

    static FallMove* New(BoardBlock* block, Ball* ball);
    void Construct(BoardBlock* block, Ball* ball);

    float Depth() { return scripting::VirtualsOf<FallMoveVirtuals>(this).Depth(this); }
    float FallTime() { return scripting::VirtualsOf<FallMoveVirtuals>(this).FallTime(this); }
    float WaitTime() { return scripting::VirtualsOf<FallMoveVirtuals>(this).WaitTime(this); }
    float DepthBody() { return 8.0f; }
    float FallTimeBody() { return 0.3f; }
    float WaitTimeBody() { return 0.2f; }

    float DurationBody() { return FallTime() + WaitTime(); }
    void OnUpdateBody();
    RazezAraruz::Vector3 GetPositionBody(float t);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/FallMove.members.inc"
};

struct WobbleMove : BallMove
{
    SCRIPTING_OBJECT(WobbleMove, BallMove)

    static WobbleMove* New(BoardBlock* block, Ball* ball);
    void Construct(BoardBlock* block, Ball* ball);
    void OnStartBody();
    void OnUpdateBody();
    void OnFinishBody();
};

struct HopMove : BallMove
{
    SCRIPTING_OBJECT(HopMove, BallMove)

    static HopMove* New(BoardBlock* block, Ball* ball);
    void Construct(BoardBlock* block, Ball* ball);
    float DurationBody() { return 0.35f; }
    void OnUpdateBody();
    void OnFinishBody();
};

struct TeleportMove : BallMove
{
    SCRIPTING_OBJECT(TeleportMove, BallMove)

    BoardBlock* m_Destination;

    static TeleportMove* New(BoardBlock* block, BoardBlock* destination, Ball* ball);
    void Construct(BoardBlock* block, BoardBlock* destination, Ball* ball);
    float DurationBody() { return 0.0f; }
    void OnStartBody();
    void OnFinishBody();
};
} // namespace Game
