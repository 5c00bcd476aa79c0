#pragma once
// The sixteen block types: each differs from BoardBlock only in overrides of its virtual members and
// in the steps and moves it queues for the ball during Ball.Play. The block-specific steps and moves
// (GoalStep, DropInMove, the falls, the portal moves) are declared after the types.
//
// Words used by the rules: the ball "flies over" a block when it still has jumps after the
// ConsumeStep of its Enter; it "stops" on a block when it has neither jumps nor steps left; it is
// "landing" when it crossed this cell by a jump and has no jumps left (Ball.IsLanding).
//
// Optional parts: every animator, particle system, sprite renderer and surface animator of a type
// is skipped when missing or destroyed (the rules never read visuals), so a prefab without visuals
// plays the same. This holds for the water and quicksand surface animators too: a prefab without
// one still builds and plays. Component members are only called once the component is known to
// exist, so a build without the animator or particle natives never reaches them for bare prefabs.
//
// Sounds are indices played through the board's hooks (the game root's, Game/Board/BoardHooks.h:
// nothing without one) while the sequence plays, or queued as SoundStep during planning.
//
// State that play changes (thin ice broken, a portal's pending arrival, animators, particles, loop
// sounds) is put back by ResetState, which the level loader runs for an undo (Board.ResetBlocks).
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Board/BallMoves.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/TimedStep.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Animator;
struct ParticleSystem;
struct SpriteRenderer;
} // namespace RazezAraruz

namespace Game
{
struct MaterialAnimator;

// Sound indices of the block rules.
namespace BlockSounds
{
inline constexpr std::int32_t kGoalChime = 201;
inline constexpr std::int32_t kGoalBurst = 202;
inline constexpr std::int32_t kRollOver = 205;
inline constexpr std::int32_t kHoleFall = 208;
inline constexpr std::int32_t kGoalDrop = 209;
inline constexpr std::int32_t kSticky = 210;
inline constexpr std::int32_t kStickyRelease = 211;
inline constexpr std::int32_t kQuicksandSink = 212;
inline constexpr std::int32_t kWaterSplash = 213;
inline constexpr std::int32_t kTrampolineHop = 214;
inline constexpr std::int32_t kTrampolineLaunch = 215;
inline constexpr std::int32_t kPortalEnter = 216;
inline constexpr std::int32_t kPortalExit = 217;
} // namespace BlockSounds

// Animator trigger names of the block animations.
inline constexpr const char* kGoalTrigger = "Goal";
inline constexpr const char* kSinkTrigger = "Sink";
inline constexpr const char* kHopTrigger = "Hop";
inline constexpr const char* kLaunchTrigger = "Launch";

// Whether an optional engine component is there to be used (not null and its native object alive).
inline bool IsPartPresent(RazezAraruz::Object* component)
{
    return RazezAraruz::Object::op_Implicit(component);
}

struct StartBlock : BoardBlock
{
    SCRIPTING_OBJECT(StartBlock, BoardBlock)
};

struct FloorBlock : BoardBlock
{
    SCRIPTING_OBJECT(FloorBlock, BoardBlock)
};

// The level's goal: a ball that lands or stops on it drops in and solves the level; one that rolls
// over it with steps left (or flies over it) passes.
struct GoalBlock : BoardBlock
{
    SCRIPTING_OBJECT(GoalBlock, BoardBlock)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/GoalBlock.members.inc"
};

inline bool GoalBlock::IsSafeGroundBody()
{
    return false;
}

// No ground: a ball that rolls in or lands falls and is hidden; a jump over passes with the shadow
// hidden above it.
struct HoleBlock : BoardBlock
{
    SCRIPTING_OBJECT(HoleBlock, BoardBlock)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/HoleBlock.members.inc"
};

inline bool HoleBlock::IsSafeGroundBody()
{
    return false;
}
inline bool HoleBlock::IsHoleBody()
{
    return true;
}
inline bool HoleBlock::CanEnterBody(BoardBlock*, std::int32_t)
{
    return true;
}

// Ends any move that reaches it, a jump over included.
struct AbyssBlock : BoardBlock
{
    SCRIPTING_OBJECT(AbyssBlock, BoardBlock)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/AbyssBlock.members.inc"
};

inline bool AbyssBlock::IsSafeGroundBody()
{
    return false;
}
inline bool AbyssBlock::IsHoleBody()
{
    return true;
}
inline bool AbyssBlock::CanEnterBody(BoardBlock*, std::int32_t)
{
    return true;
}

// The ball sinks, vanishes and comes back blinking on its last safe block.
struct WaterBlock : BoardBlock
{
    SCRIPTING_OBJECT(WaterBlock, BoardBlock)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/WaterBlock.members.inc"
};

inline bool WaterBlock::IsSafeGroundBody()
{
    return false;
}
inline bool WaterBlock::IsHoleBody()
{
    return true;
}

// A ball that stops on quicksand sinks into it.
struct QuicksandBlock : BoardBlock
{
    SCRIPTING_OBJECT(QuicksandBlock, BoardBlock)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/QuicksandBlock.members.inc"
};

inline bool QuicksandBlock::IsSafeGroundBody()
{
    return false;
}

struct IceBlock;
// IceBlock's virtual member (after BoardBlock's).
struct IceBlockVirtuals
{
    void (*Slide)(IceBlock*, Ball*);
};

// The ball cannot stop on ice: one that would stop here slides one more cell in its direction.
struct IceBlock : BoardBlock
{
    SCRIPTING_OBJECT(IceBlock, BoardBlock)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/IceBlock.members.inc"

    void Slide(Ball* ball)
    {
        scripting::VirtualsOf<IceBlockVirtuals>(this).Slide(this, ball);
    }
};

// Ice that breaks under a landing: a ball landing on it from a jump falls through.
struct ThinIceBlock : IceBlock
{
    SCRIPTING_OBJECT(ThinIceBlock, IceBlock)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/ThinIceBlock.members.inc"

    bool get_IsBroken()
    {
        return m_IsBroken;
    }
};

inline bool ThinIceBlock::AbsorbsLandingBody()
{
    return true;
}

// A ball that would stop here gets one more step.
struct BoostBlock : BoardBlock
{
    SCRIPTING_OBJECT(BoostBlock, BoardBlock)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BoostBlock.members.inc"
};

// A ball that would stop here rolls one more step toward the arrow's facing.
struct ArrowBlock : BoardBlock
{
    SCRIPTING_OBJECT(ArrowBlock, BoardBlock)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/ArrowBlock.members.inc"
};

// A curve joining two sides: entered from its own height only through an open side, it turns a
// rolling ball out of the other one.
struct CornerBlock : BoardBlock
{
    SCRIPTING_OBJECT(CornerBlock, BoardBlock)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/CornerBlock.members.inc"
};

// A rolling ball with more than one step left takes off with its steps as jumps.
struct LauncherBlock : BoardBlock
{
    SCRIPTING_OBJECT(LauncherBlock, BoardBlock)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/LauncherBlock.members.inc"
};

// Stops a rolling ball with a wobble; it is left only by jumping.
struct StickyBlock : BoardBlock
{
    SCRIPTING_OBJECT(StickyBlock, BoardBlock)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/StickyBlock.members.inc"
};

// Launches a ball with steps left (its steps become jumps); one without steps hops in place.
struct TrampolineBlock : BoardBlock
{
    SCRIPTING_OBJECT(TrampolineBlock, BoardBlock)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/TrampolineBlock.members.inc"
};

// Portals pair by colour: a ball landing or stopping on one drops in and comes out of its partner.
// A portal without a partner plays as a plain block (an error is logged when it is refreshed).
struct PortalBlock : BoardBlock
{
    SCRIPTING_OBJECT(PortalBlock, BoardBlock)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/PortalBlock.members.inc"

    PortalBlock* get_Partner()
    {
        return m_Partner;
    }
    bool get_Arrived()
    {
        return m_Arrived;
    }
    // Whether the partner is there to travel to.
    bool HasPartner();
};

// A step that belongs to a block. Duration 0.
struct BlockStep : TimedStep
{
    SCRIPTING_OBJECT(BlockStep, TimedStep)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BlockStep.members.inc"

    static BlockStep* New(BoardBlock* block);
};

inline void BlockStep::Construct(BoardBlock* block)
{
    m_Block = block;
}

// The trampoline's animation and sound when the step starts: the hop or the launch.
struct BounceAnimStep : BlockStep
{
    SCRIPTING_OBJECT(BounceAnimStep, BlockStep)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BounceAnimStep.members.inc"

    static BounceAnimStep* New(BoardBlock* block, bool hop);
};

// The goal reached (0.2 s). Its effects run once, when it starts, so the level counts as solved as
// soon as the ball has dropped in: the running level is reported solved through the board's hooks
// (the flow marks its loader's level; nothing without a game root, level session or level loader),
// the ball hidden, sound 209, the goal's animation and effects, a haptic impact of style 2.
struct GoalStep : TimedStep
{
    SCRIPTING_OBJECT(GoalStep, TimedStep)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/GoalStep.members.inc"

    static constexpr float kDuration = 0.2f;
    static constexpr std::int32_t kHapticStyle = 2;

    static GoalStep* New(Ball* ball, GoalBlock* goal);
};

inline float GoalStep::DurationBody()
{
    return kDuration;
}

// The ball sinks into a goal or portal: an enter move that never settles and ends 0.2 lower.
struct DropInMove : EnterMove
{
    SCRIPTING_OBJECT(DropInMove, EnterMove)

    static constexpr float kSinkDepth = 0.2f;

    static DropInMove* New(BoardBlock* block, Ball* ball);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/DropInMove.members.inc"
};

// Into a hole: to the hole's far edge and 8 units down; particles and sound 208 at the start, the
// ball hidden at the end.
struct HoleFall : FallMove
{
    SCRIPTING_OBJECT(HoleFall, FallMove)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/HoleFall.members.inc"

    static HoleFall* New(HoleBlock* owner, Ball* ball);
};

// Into the abyss: as a hole fall, with the abyss's particles.
struct AbyssFall : FallMove
{
    SCRIPTING_OBJECT(AbyssFall, FallMove)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/AbyssFall.members.inc"

    static AbyssFall* New(AbyssBlock* owner, Ball* ball);
};

// Into water: 1 unit down in 0.2 s, the ball vanishes, then comes back on its last safe block.
struct WaterFall : FallMove
{
    SCRIPTING_OBJECT(WaterFall, FallMove)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/WaterFall.members.inc"

    static WaterFall* New(WaterBlock* owner, Ball* ball);
};

inline float WaterFall::DepthBody()
{
    return 1.0f;
}
inline float WaterFall::FallTimeBody()
{
    return 0.2f;
}

// Sinking in quicksand: 1 unit straight down over 1.2 s, then hidden.
struct QuicksandFall : FallMove
{
    SCRIPTING_OBJECT(QuicksandFall, FallMove)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/QuicksandFall.members.inc"

    static QuicksandFall* New(QuicksandBlock* owner, Ball* ball);
};

inline float QuicksandFall::DepthBody()
{
    return 1.0f;
}
inline float QuicksandFall::FallTimeBody()
{
    return 1.2f;
}

// Through broken thin ice: 1 unit straight down over 0.3 s, the ice broken at the start, then hidden.
struct ThinIceFall : FallMove
{
    SCRIPTING_OBJECT(ThinIceFall, FallMove)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/ThinIceFall.members.inc"

    static ThinIceFall* New(ThinIceBlock* owner, Ball* ball);
};

inline float ThinIceFall::DepthBody()
{
    return 1.0f;
}
inline float ThinIceFall::FallTimeBody()
{
    return 0.3f;
}

// Out of a portal the ball arrived on: an exit move with a small hop (air factor up to 0.3).
struct PortalExitMove : ExitMove
{
    SCRIPTING_OBJECT(PortalExitMove, ExitMove)

    static constexpr float kHopAirFactor = 0.3f;

    static PortalExitMove* New(BoardBlock* block, Ball* ball);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/PortalExitMove.members.inc"
};

// From one portal to its partner (0.3 s): sound 216 as the ball vanishes, 217 as it reappears.
struct PortalTeleportMove : TeleportMove
{
    SCRIPTING_OBJECT(PortalTeleportMove, TeleportMove)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/PortalTeleportMove.members.inc"

    static constexpr float kDuration = 0.3f;

    static PortalTeleportMove* New(PortalBlock* from, PortalBlock* to, Ball* ball);
};

inline float PortalTeleportMove::DurationBody()
{
    return kDuration;
}
} // namespace Game
