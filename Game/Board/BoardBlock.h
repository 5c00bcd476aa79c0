#pragma once
// The block base and the view components: BoardBlock places itself from its cell data, keeps its
// views in step and holds the default rules for a ball that enters, leaves or tries to enter it; the
// sixteen block types (BlockTypes.h) override the rules. BlockView is the base of the components that
// draw a block (BlockViews.h); BlockDecoration carries views of its own.
//
// Virtual members of BoardBlock, in slot order: IsSafeGround (true), IsHole (false), AbsorbsLanding
// (false), OnInit, OnRefresh (empty), OnEnter (arrival move and the ramp rule), OnLeave (exit move),
// ResetState (empty), CanEnter (the height rule). Rules never read visuals: every view, renderer and
// decoration is optional.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Board/Board.h"
#include "Game/Core/GameBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/CollectionTypes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace Game
{
struct Ball;
struct Board;
struct BlockView;
struct BlockDecoration;
struct ColorPalette;

struct BoardBlockVirtuals
{
    bool (*IsSafeGround)(BoardBlock*);
    bool (*IsHole)(BoardBlock*);
    bool (*AbsorbsLanding)(BoardBlock*);
    void (*OnInit)(BoardBlock*);
    void (*OnRefresh)(BoardBlock*);
    void (*OnEnter)(BoardBlock*, Ball*);
    void (*OnLeave)(BoardBlock*, Ball*);
    void (*ResetState)(BoardBlock*);
    bool (*CanEnter)(BoardBlock*, BoardBlock*, std::int32_t);
};

struct BoardBlock : GameBehaviour
{
    SCRIPTING_OBJECT(BoardBlock, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BoardBlock.members.inc"
    // The world position read in the planning pass m_PositionPass (see PlanningPass); not a managed
    // field: no reflection, serialization or copy sees it.
    RazezAraruz::Vector3 m_PassPosition;
    std::uint64_t m_PositionPass;
    // Not managed fields either: the class tests an arrival asks of the block (BlockKinds), worked
    // out once for m_KindsClass; an object's class never changes, so they stay right.
    scripting::ClassRecord* m_KindsClass;
    std::uint8_t m_Kinds;

    // The kinds the arrival rules test for, as bits of m_Kinds.
    enum BlockKinds : std::uint8_t
    {
        kKindIce = 1,   // an IceBlock or a class derived from it
        kKindArrow = 2, // an ArrowBlock or a class derived from it
    };

    // A planning pass: while one is open on the main thread (Ball.Play's loop over the rules), each
    // block's world position is read from its transform once and kept until the pass closes. Rules
    // move no transform while they plan (they only queue steps, which move things when they play),
    // so the kept position is the one a read would give. Passes nest; each has a number of its own,
    // so a position kept in an earlier pass is never taken for a later one.
    class PlanningPass
    {
    public:
        PlanningPass();
        ~PlanningPass();
        PlanningPass(const PlanningPass&) = delete;
        PlanningPass& operator=(const PlanningPass&) = delete;

    private:
        std::uint64_t m_Outer;
    };

    // Dispatchers of the virtual members.
    const BoardBlockVirtuals& Virtuals()
    {
        return scripting::VirtualsOf<BoardBlockVirtuals>(this);
    }
    bool IsSafeGround()
    {
        return Virtuals().IsSafeGround(this);
    }
    bool IsHole()
    {
        return Virtuals().IsHole(this);
    }
    bool AbsorbsLanding()
    {
        return Virtuals().AbsorbsLanding(this);
    }
    void OnInit()
    {
        Virtuals().OnInit(this);
    }
    void OnRefresh()
    {
        Virtuals().OnRefresh(this);
    }
    void OnEnter(Ball* ball)
    {
        Virtuals().OnEnter(this, ball);
    }
    void OnLeave(Ball* ball)
    {
        Virtuals().OnLeave(this, ball);
    }
    void ResetState()
    {
        Virtuals().ResetState(this);
    }
    bool CanEnter(BoardBlock* from, std::int32_t direction)
    {
        return Virtuals().CanEnter(this, from, direction);
    }

    // The transform's world position (kept for the open planning pass, if any).
    RazezAraruz::Vector3 WorldPosition();
};

inline bool BoardBlock::IsSafeGroundBody()
{
    return true;
}
inline bool BoardBlock::IsHoleBody()
{
    return false;
}
inline bool BoardBlock::AbsorbsLandingBody()
{
    return false;
}
inline void BoardBlock::OnInitBody() {}
inline void BoardBlock::OnRefreshBody() {}
inline void BoardBlock::ResetStateBody() {}
inline BlockData BoardBlock::get_Data()
{
    return m_Data;
}
inline void BoardBlock::set_Data(BlockData data)
{
    m_Data = data;
}
inline std::int32_t BoardBlock::get_X()
{
    return m_Data.X;
}
inline std::int32_t BoardBlock::get_Y()
{
    return m_Data.Y;
}
inline std::int32_t BoardBlock::get_Height()
{
    return m_Data.Height;
}
inline std::int32_t BoardBlock::get_Facing()
{
    return m_Data.Facing;
}
inline std::int32_t BoardBlock::get_ColorIndex()
{
    return m_Data.ColorIndex;
}
inline Board* BoardBlock::get_Board()
{
    return m_Board;
}
inline std::int32_t BoardBlock::get_Surface()
{
    return m_Surface;
}
inline bool BoardBlock::get_IsRamp()
{
    return m_IsRamp;
}
inline void BoardBlock::Leave(Ball* ball)
{
    OnLeave(ball);
}
inline void BoardBlock::ResetBlock()
{
    ResetState();
}
inline std::int32_t BoardBlock::TotalHeight()
{
    return SaturatingAdd(m_BaseHeight, m_Data.Height);
}
inline float BoardBlock::SurfaceY()
{
    return static_cast<float>(TotalHeight()) * 0.5f;
}

struct BlockViewVirtuals
{
    void (*Setup)(BlockView*, BoardBlock*);
    void (*Clear)(BlockView*);
};

struct BlockView : GameBehaviour
{
    SCRIPTING_OBJECT(BlockView, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BlockView.members.inc"

    void Setup(BoardBlock* block)
    {
        scripting::VirtualsOf<BlockViewVirtuals>(this).Setup(this, block);
    }
    void Clear()
    {
        scripting::VirtualsOf<BlockViewVirtuals>(this).Clear(this);
    }
};

inline void BlockView::SetupBody(BoardBlock* block)
{
    m_Block = block;
}
inline void BlockView::ClearBody() {}

struct BlockDecoration : GameBehaviour
{
    SCRIPTING_OBJECT(BlockDecoration, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BlockDecoration.members.inc"
};
} // namespace Game
