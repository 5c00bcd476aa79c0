// The board model's planning, step playback and level building against plain C++ baselines, in one
// run.
//
//   BM_BallPlay/Engine/<walk>: Ball.SetBlock on the walk's first block, then Ball.Play on a level
//     built by the level loader (the managed classes of "Game.dll"): the whole walk planned in one
//     call, every step and move queued; then Stop (Play starts the run coroutine, which is ended
//     before the next iteration). BM_BallPlay/Reference/<walk>: a hand-written planner over a flat cell array
//     applying the same rules to the same layout and recording the same step kinds (with the move
//     records' points and air factors). Walks: LongWalk (the launcher turns the steps left into
//     jumps, the ball lands on a ring of ice with one boost on it, arrows turn it at the corners, it
//     rolls over thin ice without breaking it and stops on a portal that sends it to its partner),
//     Loop999 (two arrows facing each other: the walk runs to the 999-pass bound). Goal: within 3x.
//   BM_SequenceTick/Engine: StepSequence.Tick over a sequence of wait steps with the durations of the
//     long walk's steps, until it reports completion; BM_SequenceTick/Reference: the same algorithm over
//     a vector of plain C++ steps with virtual members and the same durations. Both read the frame's
//     delta time from the time manager (the engine through Time.deltaTime). Goal: within 2x.
//   BM_BuildBoard16x16/Engine: LevelLoader.BuildBoard of a 16 x 16 level (18 x 18 = 324 blocks with
//     the border): the layout parsed, 324 clones of the block prefabs, Init, Board.Set, Refresh, the
//     ball; the level is unloaded with the timer paused. BM_BuildBoard16x16/CloneOnly: the 324 native clones
//     of the same prefabs under the same parent alone, destroyed with the timer paused. Goal: within 1.5x.
//
// Before the timed cases run, main checks that the engine and the reference queue the same step kinds
// for every walk (a difference ends the program with exit code 3, naming the first difference), so
// the two sides are known to do the same work.
//
// The engine is set up once as the player has it when scripts run (runtime statics, the engine class
// list, a scripting manager with the core module and "Game.dll", the time and delayed-call managers,
// a scene), with the game root and a level session. main runs every case on the main thread (the
// collector scans its stack); managed objects are kept only on the stack or in registered fields,
// native members hold instance IDs.
//
// Each planned move ends with the managed finalizers run, as the player's frame runs them: the
// finalizers run on demand, so without that run every finalizable object the collector found unreachable
// stayed alive with all it referenced, the live heap grew by a quarter of what the walks allocated (to 70 MB
// in a few seconds) and each collection marked more of it (the collector took 58% of the time; LongWalk's
// ratio was 10.6 by CPU time, Loop999's 3.4).
//
// The reference reads its blocks' world positions as the engine's planner does: composed from a plain
// hierarchy of local positions, rotations and scales (the blocks under the level loader's pose) the
// first time a pass reads a block, kept for the rest of the pass, and read afresh by SetBlock. It had
// read positions laid out once at build time, which the engine cannot do, since a block's transform
// may have moved since the last walk (LongWalk's ratio was 4.58 with that, Loop999's 2.26). main also
// checks that every move ends at the same point on both sides.
//
// Where BallPlay's engine time goes now (perf samples of the engine case, Release, LongWalk; 3.1x to
// 3.3x by CPU time on a loaded machine): the blocks' world positions read through the managed
// Transform 31% (the managed property, its internal call and the cached transform 10%; the hierarchy
// access, slot check and the two job-fence waits 4%; the parent chain itself 16%; each block is read
// once per walk: 61 reads, about 20 ns each), the run coroutine started and stopped 14% (Play starts
// it and runs its first step, which starts the spin; Stop ends both and cancels their delayed calls;
// the record's and the managed Coroutine object's allocation, the enumerator's handle and the
// delayed-call queue about a quarter of it), the managed move objects (taken from the step pool, the
// pool refilled from the previous walk, their construction past the points) about 20%, the blocks'
// leave members 9%, the finalizers run after each walk 2%. The move records must carry the points of
// the blocks' transforms as they are when the walk is planned, each read checked and waited for as
// every managed transform read is, and Play must start the run coroutine: those rules are 45% of the
// engine's time, and the reasons LongWalk stays just above 3x. Keeping ended coroutine records for
// the next start saved no measurable time (the allocation is a small part of a start) and would keep
// memory past a coroutine's end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Game/Board/Ball.h"
#include "Game/Board/BallMoves.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/Board.h"
#include "Game/Board/Cards.h"
#include "Game/Board/GameSteps.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Board/TimedStep.h"
#include "Game/Core/GameAssembly.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/LevelLoader.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ManagedFinalizers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

namespace boardref
{
// ---- The reference planner ----

enum class Kind : std::uint8_t
{
    Start,
    Floor,
    Goal,
    Hole,
    Water,
    Ice,
    ThinIce,
    Boost,
    Arrow,
    Corner,
    Launcher,
    Portal,
    Abyss,
    Count,
};

// Layout type numbers of the bench levels (the block list's order).
inline constexpr const char* kKindNames[] = {
    "StartBlock", "FloorBlock", "GoalBlock",   "HoleBlock",     "WaterBlock",  "IceBlock",  "ThinIceBlock",
    "BoostBlock", "ArrowBlock", "CornerBlock", "LauncherBlock", "PortalBlock", "AbyssBlock"};
static_assert(sizeof(kKindNames) / sizeof(kKindNames[0]) == static_cast<size_t>(Kind::Count));

enum class StepKind : std::uint8_t
{
    WaitStep,
    SoundStep,
    BumpStep,
    ShadowStep,
    BlinkStep,
    EnterMove,
    ExitMove,
    DropInMove,
    HoleFall,
    AbyssFall,
    WaterFall,
    ThinIceFall,
    HopMove,
    PortalTeleportMove,
    PortalExitMove,
    GoalStep,
};

inline const char* StepKindName(StepKind kind)
{
    switch (kind)
    {
        case StepKind::WaitStep:
            return "WaitStep";
        case StepKind::SoundStep:
            return "SoundStep";
        case StepKind::BumpStep:
            return "BumpStep";
        case StepKind::ShadowStep:
            return "ShadowStep";
        case StepKind::BlinkStep:
            return "BlinkStep";
        case StepKind::EnterMove:
            return "EnterMove";
        case StepKind::ExitMove:
            return "ExitMove";
        case StepKind::DropInMove:
            return "DropInMove";
        case StepKind::HoleFall:
            return "HoleFall";
        case StepKind::AbyssFall:
            return "AbyssFall";
        case StepKind::WaterFall:
            return "WaterFall";
        case StepKind::ThinIceFall:
            return "ThinIceFall";
        case StepKind::HopMove:
            return "HopMove";
        case StepKind::PortalTeleportMove:
            return "PortalTeleportMove";
        case StepKind::PortalExitMove:
            return "PortalExitMove";
        case StepKind::GoalStep:
            return "GoalStep";
    }
    return "?";
}

struct Vec3
{
    float x, y, z;
};

struct Quat
{
    float x, y, z, w;
};

// v rotated by the unit quaternion q: v + 2w (u x v) + 2 u x (u x v).
inline Vec3 Rotate(Quat q, Vec3 v)
{
    const Vec3 t = {2.0f * (q.y * v.z - q.z * v.y), 2.0f * (q.z * v.x - q.x * v.z), 2.0f * (q.x * v.y - q.y * v.x)};
    return {v.x + q.w * t.x + (q.y * t.z - q.z * t.y), v.y + q.w * t.y + (q.z * t.x - q.x * t.z),
            v.z + q.w * t.z + (q.x * t.y - q.y * t.x)};
}

inline Vec3 Add(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Vec3 WorldVector(std::int32_t direction)
{
    switch (direction)
    {
        case 0:
            return {-1, 0, 0};
        case 1:
            return {0, 0, 1};
        case 2:
            return {1, 0, 0};
        case 3:
            return {0, 0, -1};
        default:
            return {0, 0, 0};
    }
}

inline std::int32_t Opposite(std::int32_t direction)
{
    switch (direction)
    {
        case 1:
            return 3;
        case 2:
            return 0;
        case 3:
            return 1;
        default:
            return 2;
    }
}

struct Cell
{
    Kind kind = Kind::Floor;
    std::int32_t x = 0, y = 0, height = 0, facing = 0, color = 0;
    std::int32_t baseHeight = 0;
    bool ramp = false;
    bool arrived = false; // portal
    bool broken = false;  // thin ice
    std::int32_t partner = -1;
    std::int32_t pose = -1; // the block's entry of Board::poses
    // The world position, worked out from the poses once per planning pass (Board::Placed).
    mutable Vec3 position{0, 0, 0};
    mutable std::uint64_t positionPass = 0;
};

// A plain transform hierarchy entry: local position, rotation and scale under a parent (-1: none).
struct Pose
{
    Vec3 position{0, 0, 0};
    Quat rotation{0, 0, 0, 1};
    Vec3 scale{1, 1, 1};
    std::int32_t parent = -1;
};

// One queued step with what the engine's move records carry.
struct Step
{
    StepKind kind;
    std::int32_t block = -1;
    std::int32_t value = 0; // sound, bump direction, visibility, destination
    Vec3 start{0, 0, 0}, end{0, 0, 0};
    float startAir = 0, endAir = 0;
    bool wasAirborne = false, rising = false, settle = false, drops = false, landing = false;
    std::int32_t dropHeight = 0, jumpsAtStart = 0;
};

inline constexpr float kUnset = 10000.0f;
inline constexpr std::int32_t kMaxPasses = 999;

struct Board
{
    std::int32_t sizeX = 0, sizeY = 0;
    std::vector<Cell> cells; // index x + y * sizeX
    std::int32_t start = -1;
    // [0] the blocks' parent (the level loader's own pose), then one per block: the blocks' world
    // positions are composed from these when the planner first reads them in a pass, as the engine's
    // planner reads them from the blocks' transforms.
    std::vector<Pose> poses;
    std::uint64_t pass = 0; // the open planning pass (0: none, every read composes)

    Vec3 WorldPosition(std::int32_t pose) const
    {
        const Pose& own = poses[static_cast<size_t>(pose)];
        Vec3 v = own.position;
        for (std::int32_t p = own.parent; p >= 0; p = poses[static_cast<size_t>(p)].parent)
        {
            const Pose& t = poses[static_cast<size_t>(p)];
            v = Add(t.position, Rotate(t.rotation, {t.scale.x * v.x, t.scale.y * v.y, t.scale.z * v.z}));
        }
        return v;
    }
    // The cell with its world position current for the open pass.
    const Cell& Placed(const Cell& c) const
    {
        if (pass == 0 || c.positionPass != pass)
        {
            c.position = WorldPosition(c.pose);
            c.positionPass = pass;
        }
        return c;
    }

    Cell& At(std::int32_t index) { return cells[static_cast<size_t>(index)]; }
    std::int32_t Index(std::int32_t x, std::int32_t y) const { return x + y * sizeX; }
    std::int32_t Neighbour(std::int32_t index, std::int32_t direction) const
    {
        static const std::int32_t dx[] = {-1, 0, 1, 0};
        static const std::int32_t dy[] = {0, -1, 0, 1};
        const Cell& c = cells[static_cast<size_t>(index)];
        std::int32_t x = c.x, y = c.y;
        if (direction >= 0 && direction <= 3)
        {
            x += dx[direction];
            y += dy[direction];
        }
        x = x < 0 ? 0 : (x >= sizeX ? sizeX - 1 : x);
        y = y < 0 ? 0 : (y >= sizeY ? sizeY - 1 : y);
        return Index(x, y);
    }
};

inline std::int32_t TotalHeight(const Cell& c)
{
    return c.baseHeight + c.height;
}

inline Vec3 TopPoint(const Cell& c)
{
    Vec3 p = c.position;
    p.y += 0.1f;
    if (c.ramp)
        p.y -= 0.25f;
    return p;
}

inline Vec3 EdgePoint(const Cell& c, std::int32_t direction)
{
    Vec3 w = WorldVector(direction);
    Vec3 p = {c.position.x + w.x * 0.5f, c.position.y + w.y * 0.5f + 0.1f, c.position.z + w.z * 0.5f};
    if (c.ramp && direction >= 0 && direction <= 3)
    {
        if (direction == Opposite(c.facing))
            p.y -= 0.5f;
        else if (direction != c.facing)
            p.y -= 0.25f;
    }
    return p;
}

inline bool IsSafeGround(const Cell& c)
{
    return c.kind != Kind::Goal && c.kind != Kind::Hole && c.kind != Kind::Water && c.kind != Kind::Abyss;
}

inline bool IsIce(const Cell& c)
{
    return c.kind == Kind::Ice || c.kind == Kind::ThinIce;
}

inline bool CornerOpen(std::int32_t facing, std::int32_t direction)
{
    if (facing < 0 || facing > 3)
        return false;
    return direction == facing || direction == (facing + 1) % 4;
}

inline std::int32_t CornerTurn(std::int32_t facing, std::int32_t d)
{
    switch (facing)
    {
        case 0:
            return d == 0 ? 3 : d == 1 ? 2 : d;
        case 1:
            return d == 1 ? 0 : d == 2 ? 3 : d;
        case 2:
            return d == 2 ? 1 : d == 3 ? 0 : d;
        case 3:
            return d == 0 ? 1 : d == 3 ? 2 : d;
        default:
            return d;
    }
}

class Planner
{
public:
    explicit Planner(Board& board) : m_Board(board) {}

    std::int32_t direction = 0, jumps = 0, steps = 0;
    bool airborne = false, bouncing = false;
    std::int32_t current = -1, previous = -1, moveStart = -1, lastSafe = -1, target = -1;
    std::int32_t maxHeight = 0;
    float airFactor = 0;
    std::vector<Step> sequence;

    Vec3 ballPosition{0, 0, 0};

    void SetBlock(std::int32_t block)
    {
        target = block;
        previous = block;
        current = block;
        airFactor = 0;
        ballPosition = TopPoint(Cur());
    }

    void Play(std::int32_t cardJumps, std::int32_t cardSteps, std::int32_t dir)
    {
        direction = dir;
        jumps = cardJumps;
        steps = cardSteps;
        airborne = bouncing = false;
        sequence.clear();
        maxHeight = TotalHeight(Cur());
        moveStart = lastSafe = current;
        if (jumps >= 1)
            Push(StepKind::SoundStep, -1, 204);
        else if (steps >= 1)
            Push(StepKind::SoundStep, -1, 203);
        Push(StepKind::WaitStep);
        static std::uint64_t lastPass = 0;
        m_Board.pass = ++lastPass;
        for (std::int32_t pass = 0; pass < kMaxPasses && (jumps >= 1 || steps >= 1); ++pass)
        {
            if (jumps <= 0 && !Cur().ramp && IsSafeGround(Cur()))
                lastSafe = current;
            OnLeave(current);
            airborne = jumps > 0;
            if (jumps <= 0 && steps < 1)
                continue;
            std::int32_t next = m_Board.Neighbour(current, direction);
            if (!airborne && !CanEnter(next, current, direction))
            {
                direction = Opposite(direction);
                Push(StepKind::BumpStep, -1, direction);
                bouncing = true;
                next = current;
            }
            Enter(next);
            bouncing = false;
        }
        airborne = false;
        m_Board.pass = 0;
    }

private:
    Vec3 TopPoint(const Cell& c) const { return boardref::TopPoint(m_Board.Placed(c)); }
    Vec3 EdgePoint(const Cell& c, std::int32_t direction) const
    {
        return boardref::EdgePoint(m_Board.Placed(c), direction);
    }
    Cell& Cur() { return m_Board.At(current); }
    Cell& C(std::int32_t index) { return m_Board.At(index); }
    Step& Push(StepKind kind, std::int32_t block = -1, std::int32_t value = 0)
    {
        sequence.push_back(Step{kind, block, value});
        return sequence.back();
    }

    bool CanEnter(std::int32_t next, std::int32_t from, std::int32_t d)
    {
        const Cell& n = C(next);
        const Cell& f = C(from);
        if (n.kind == Kind::Hole || n.kind == Kind::Abyss)
            return true;
        const bool base = n.height <= f.height || (n.ramp && n.height == f.height + 1 && n.facing == d);
        if (n.kind != Kind::Corner || !base)
            return base;
        if (f.height == n.height || (f.ramp && f.height == n.height + 1))
            return CornerOpen(n.facing, d);
        return true;
    }

    void SetCurrent(std::int32_t block)
    {
        previous = current;
        current = block;
    }

    void Enter(std::int32_t next)
    {
        previous = current;
        current = next;
        if (jumps >= 1)
        {
            --jumps;
            if (jumps == 0 && IsSafeGround(Cur()))
                Push(StepKind::SoundStep, -1, 207);
        }
        else
        {
            --steps;
        }
        OnEnter(next);
    }

    // The shared move construction.
    Step& Move(StepKind kind, std::int32_t block)
    {
        Step& s = Push(kind, block);
        target = block;
        s.rising = jumps > 0;
        s.startAir = airFactor;
        s.endAir = s.rising ? 1.0f : 0.0f;
        airFactor = s.endAir;
        if (TotalHeight(C(block)) > maxHeight)
            maxHeight = TotalHeight(C(block));
        s.start = {kUnset, kUnset, kUnset};
        return s;
    }

    Step& ExitMove(StepKind kind, std::int32_t block)
    {
        Step& s = Move(kind, block);
        s.end = EdgePoint(C(block), direction);
        s.wasAirborne = airborne && jumps > 0;
        return s;
    }

    Step& EnterMove(StepKind kind, std::int32_t block)
    {
        Step& s = Move(kind, block);
        const Cell& b = C(block);
        s.start = EdgePoint(b, Opposite(direction));
        s.end = TopPoint(b);
        s.wasAirborne = airborne;
        const Cell& p = C(previous);
        if (p.height > b.height && !(p.ramp && p.facing == b.facing) && jumps == 0)
        {
            s.drops = true;
            s.dropHeight = p.height - b.height;
        }
        s.settle = jumps == 0 && steps == 0 && !(IsIce(b) && !bouncing) && b.kind != Kind::Arrow &&
                   !(b.ramp && b.facing != direction);
        s.jumpsAtStart = jumps;
        s.landing = airborne && jumps <= 0;
        return s;
    }

    Step& DropIn(std::int32_t block)
    {
        Step& s = EnterMove(StepKind::DropInMove, block);
        s.settle = false;
        s.end.y -= 0.2f;
        return s;
    }

    Step& Fall(StepKind kind, std::int32_t block, Vec3 end, std::int32_t returnBlock)
    {
        Step& s = Move(kind, block);
        s.end = end;
        s.wasAirborne = airborne;
        s.startAir = airborne ? 1.0f : 0.0f;
        s.endAir = 0.0f;
        s.value = returnBlock;
        s.jumpsAtStart = jumps;
        s.landing = jumps < 1 && airborne;
        return s;
    }

    Step& Hop(std::int32_t block)
    {
        Step& s = Move(StepKind::HopMove, block);
        s.start = TopPoint(C(block));
        s.end = Add(s.start, {0, 0.3f, 0});
        s.startAir = s.endAir = 0;
        return s;
    }

    void BaseEnter(std::int32_t block)
    {
        EnterMove(StepKind::EnterMove, block);
        const Cell& b = C(block);
        if (!b.ramp)
            return;
        const bool keep = (jumps >= 1 || (steps >= 1 && direction == b.facing)) && (!airborne || jumps >= 1);
        if (keep)
            return;
        direction = Opposite(b.facing);
        if (steps <= 0)
            ++steps;
    }

    bool ShouldSlide() const
    {
        const bool landing = airborne && jumps <= 0;
        return !bouncing && (!airborne || landing) && steps == 0;
    }

    void OnEnter(std::int32_t block)
    {
        Cell& b = C(block);
        switch (b.kind)
        {
            case Kind::Goal:
                if (jumps >= 1)
                    BaseEnter(block);
                else if (!airborne && steps >= 1)
                {
                    BaseEnter(block);
                    Push(StepKind::SoundStep, -1, 205);
                }
                else
                {
                    DropIn(block);
                    jumps = steps = 0;
                    Push(StepKind::GoalStep, block);
                }
                return;
            case Kind::Hole:
                if (jumps >= 1)
                {
                    Push(StepKind::ShadowStep, -1, 0);
                    BaseEnter(block);
                    return;
                }
                SetCurrent(moveStart);
                jumps = steps = 0;
                {
                    Vec3 end = EdgePoint(b, direction);
                    end.y -= 8.0f;
                    Fall(StepKind::HoleFall, block, end, moveStart);
                }
                return;
            case Kind::Abyss:
                Push(StepKind::ShadowStep, -1, 0);
                jumps = steps = 0;
                SetCurrent(moveStart);
                {
                    Vec3 end = EdgePoint(b, direction);
                    end.y -= 8.0f;
                    Fall(StepKind::AbyssFall, block, end, moveStart);
                }
                return;
            case Kind::Water:
                if (airborne && jumps >= 1)
                {
                    BaseEnter(block);
                    return;
                }
                jumps = steps = 0;
                SetCurrent(lastSafe);
                {
                    Vec3 end = TopPoint(b);
                    end.y -= 1.0f;
                    Fall(StepKind::WaterFall, block, end, lastSafe);
                }
                Push(StepKind::BlinkStep);
                return;
            case Kind::Ice:
                BaseEnter(block);
                if (ShouldSlide())
                    ++steps;
                return;
            case Kind::ThinIce:
                BaseEnter(block);
                if (airborne && jumps <= 0)
                {
                    steps = jumps = 0;
                    Vec3 end = TopPoint(b);
                    end.y -= 1.0f;
                    Fall(StepKind::ThinIceFall, block, end, moveStart);
                }
                else if (ShouldSlide())
                    ++steps;
                return;
            case Kind::Boost:
                if (ShouldSlide())
                    ++steps;
                BaseEnter(block);
                return;
            case Kind::Arrow:
                BaseEnter(block);
                if (jumps <= 0 && steps <= 0)
                {
                    steps = 1;
                    direction = b.facing;
                }
                return;
            case Kind::Launcher:
                if (jumps <= 0 && steps > 1)
                {
                    EnterMove(StepKind::EnterMove, block);
                    jumps = steps;
                    steps = 0;
                }
                else
                    BaseEnter(block);
                return;
            case Kind::Portal:
                if (b.partner < 0 || jumps >= 1 || (!airborne && steps >= 1))
                {
                    BaseEnter(block);
                    if (jumps <= 0)
                        Push(StepKind::SoundStep, -1, 205);
                    return;
                }
                DropIn(block);
                {
                    Step& teleport = Move(StepKind::PortalTeleportMove, block);
                    teleport.value = b.partner;
                }
                SetCurrent(b.partner);
                if (steps >= 1)
                    C(b.partner).arrived = true;
                else
                    Hop(b.partner);
                return;
            default:
                BaseEnter(block);
                return;
        }
    }

    void OnLeave(std::int32_t block)
    {
        Cell& b = C(block);
        switch (b.kind)
        {
            case Kind::Hole:
                ExitMove(StepKind::ExitMove, block);
                Push(StepKind::ShadowStep, -1, 1);
                return;
            case Kind::Corner:
                if (jumps <= 0)
                {
                    const std::int32_t turned = CornerTurn(b.facing, direction);
                    if (turned != direction)
                    {
                        direction = turned;
                        Push(StepKind::BumpStep, -1, -1);
                    }
                }
                ExitMove(StepKind::ExitMove, block);
                return;
            case Kind::Portal:
                if (b.arrived)
                {
                    b.arrived = false;
                    Step& s = ExitMove(StepKind::PortalExitMove, block);
                    s.startAir = s.endAir = 0;
                    airFactor = 0;
                    return;
                }
                ExitMove(StepKind::ExitMove, block);
                return;
            default:
                ExitMove(StepKind::ExitMove, block);
                return;
        }
    }

    Board& m_Board;
};

// A board from layout rows ("type,height,facing,colour" cells separated by ';'), with a border of
// `border` cells all around (as the level loader adds it), centred on the origin.
inline Board MakeBoard(const std::vector<std::string>& rows, Kind border)
{
    std::vector<std::vector<Cell>> parsed;
    for (const std::string& row : rows)
    {
        std::vector<Cell> line;
        size_t at = 0;
        for (;;)
        {
            const size_t end = row.find(';', at);
            const std::string text = row.substr(at, end == std::string::npos ? std::string::npos : end - at);
            Cell c;
            int parts[4] = {0, 0, 0, 0};
            std::sscanf(text.c_str(), "%d,%d,%d,%d", &parts[0], &parts[1], &parts[2], &parts[3]);
            c.kind = static_cast<Kind>(parts[0]);
            c.height = parts[1];
            c.facing = parts[2];
            c.color = parts[3];
            line.push_back(c);
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        parsed.push_back(line);
    }
    Board board;
    board.sizeY = static_cast<std::int32_t>(parsed.size()) + 2;
    board.sizeX = static_cast<std::int32_t>(parsed.empty() ? 0 : parsed[0].size()) + 2;
    board.cells.resize(static_cast<size_t>(board.sizeX * board.sizeY));
    board.poses.reserve(board.cells.size() + 1);
    board.poses.push_back(Pose{});
    for (std::int32_t y = 0; y < board.sizeY; ++y)
        for (std::int32_t x = 0; x < board.sizeX; ++x)
        {
            const bool inside = x > 0 && y > 0 && x < board.sizeX - 1 && y < board.sizeY - 1;
            Cell c = inside ? parsed[static_cast<size_t>(y - 1)][static_cast<size_t>(x - 1)] : Cell{};
            if (!inside)
                c.kind = border;
            c.x = x;
            c.y = y;
            Pose pose;
            pose.position = {static_cast<float>(x) - static_cast<float>(board.sizeX - 1) * 0.5f,
                             static_cast<float>(TotalHeight(c)) * 0.5f,
                             static_cast<float>(board.sizeY - 1) * 0.5f - static_cast<float>(y)};
            const float half = static_cast<float>(c.facing) * 45.0f * 3.14159265f / 180.0f;
            pose.rotation = {0.0f, std::sin(half), 0.0f, std::cos(half)};
            pose.parent = 0;
            c.pose = static_cast<std::int32_t>(board.poses.size());
            board.poses.push_back(pose);
            board.At(board.Index(x, y)) = c;
            if (c.kind == Kind::Start && board.start < 0)
                board.start = board.Index(x, y);
        }
    // Portal partners: the first other portal of the same colour, row by row.
    for (Cell& c : board.cells)
        if (c.kind == Kind::Portal)
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(board.cells.size()); ++i)
            {
                const Cell& other = board.cells[static_cast<size_t>(i)];
                if (&other != &c && other.kind == Kind::Portal && other.color == c.color)
                {
                    c.partner = i;
                    break;
                }
            }
    return board;
}
} // namespace boardref

// ---- The bench levels ----

namespace boardbench
{
using boardref::Kind;

inline int T(Kind kind)
{
    return static_cast<int>(kind);
}

// A walk: the interior cell the ball starts on, the card and the direction.
struct Walk
{
    const char* name;
    std::int32_t x, y; // interior cell (the board cell is one more, past the border)
    std::int32_t jumps, steps, direction;
};

// LongWalk: from the start (0,0) East with four steps: the launcher at (2,0) turns the two steps left
// into jumps over (3,0) onto the ice at (4,0); the ball slides along a ring of ice (one boost on it)
// turned by arrows at the corners, crosses the thin ice at (0,2) without breaking it and stops on the
// portal at (0,1), which sends it to its partner at (8,8). Loop999: from (4,4) East onto the arrow
// pair at (5,4) and (6,4), which keep sending the ball back and forth until the pass bound.
inline constexpr Walk kLongWalk{"LongWalk", 0, 0, 0, 4, 2};
inline constexpr Walk kLoop999{"Loop999", 4, 4, 0, 1, 2};
inline constexpr int kSide = 16;

inline std::vector<std::string> LevelRows()
{
    std::vector<std::vector<std::string>> cells(
        kSide, std::vector<std::string>(kSide, std::to_string(T(Kind::Floor))));
    auto set = [&](int x, int y, Kind kind, int facing = 0, int colour = 0)
    {
        cells[static_cast<size_t>(y)][static_cast<size_t>(x)] =
            std::to_string(T(kind)) + ",0," + std::to_string(facing) + "," + std::to_string(colour);
    };
    set(0, 0, Kind::Start);
    set(2, 0, Kind::Launcher);
    for (int x = 4; x < kSide - 1; ++x)
        set(x, 0, Kind::Ice);
    set(kSide - 1, 0, Kind::Arrow, 3);
    for (int y = 1; y < kSide - 1; ++y)
        set(kSide - 1, y, Kind::Ice);
    set(kSide - 1, kSide - 1, Kind::Arrow, 0);
    for (int x = 1; x < kSide - 1; ++x)
        set(x, kSide - 1, x == 8 ? Kind::Boost : Kind::Ice);
    set(0, kSide - 1, Kind::Arrow, 1);
    for (int y = 3; y < kSide - 1; ++y)
        set(0, y, Kind::Ice);
    set(0, 2, Kind::ThinIce);
    set(0, 1, Kind::Portal, 0, 0);
    set(8, 8, Kind::Portal, 0, 0);
    set(5, 4, Kind::Arrow, 2);
    set(6, 4, Kind::Arrow, 0);
    std::vector<std::string> rows;
    for (const auto& line : cells)
    {
        std::string row;
        for (size_t i = 0; i < line.size(); ++i)
            row += (i == 0 ? "" : ";") + line[i];
        rows.push_back(row);
    }
    return rows;
}

inline std::string LevelLayout()
{
    std::string text;
    for (const std::string& row : LevelRows())
        text += (text.empty() ? "" : "\n") + row;
    return text;
}
} // namespace boardbench

// ---- The engine ----

namespace boardbench
{
inline constexpr double kFrameStep = 1.0 / 60.0;

template <class T>
T* Produce()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

int Quiet(int, const char*, va_list)
{
    return 0;
}

template <class T>
T* Wrapper(std::int32_t instanceID)
{
    Object* native = InstanceIDMapFind(instanceID);
    return native != nullptr ? static_cast<T*>(ManagedObjectForNative(native)) : nullptr;
}

// A game object with the script class on it (added, bound, reset and woken); null when it failed.
MonoBehaviour* NewScript(const char* name, scripting::ClassRecord* klass)
{
    GameObject* gameObject = CreateGameObjectWithComponentsFlags(name, true, 0, "Transform", nullptr);
    MonoBehaviour* script = Produce<MonoBehaviour>();
    if (gameObject == nullptr || script == nullptr || klass == nullptr ||
        !GameObjectAddComponentInternal(*gameObject, script))
        return nullptr;
    script->SetScriptClass(klass, nullptr);
    ResetAndAwakeFromScript(*script, true);
    return script->GetInstance() != nullptr ? script : nullptr;
}

RazezAraruz::Transform* NewChild(const char* name, RazezAraruz::Transform* parent)
{
    GameObject* native = CreateGameObjectWithComponentsFlags(name, true, 0, "Transform", nullptr);
    if (native == nullptr)
        return nullptr;
    auto* wrapper = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
    RazezAraruz::Transform* transform = wrapper->get_transform();
    transform->SetParent(parent, false);
    return transform;
}

// The engine, the game root, the session, the prefabs, the level and its loader; native members
// hold instance IDs only.
struct BenchEngine
{
    VirtualClock clock;
    std::int32_t loaderID = 0;
    std::int32_t levelID = 0;
    std::int32_t prefabIDs[static_cast<int>(Kind::Count)] = {};
    std::int32_t boardParentID = 0; // a transform the native clones go under
    std::vector<float> walkDurations;
    std::string error;

    bool Fail(const std::string& what)
    {
        error = what;
        return false;
    }

    bool Start()
    {
        static const char* const kArguments[] = {""};
        if (!StartScriptingRuntime(core::string("Managed"), core::string("Managed"), 1, kArguments))
            return Fail("the scripting runtime did not start");
        InitializeRuntimeStatics();
        if (!InitializeEngineClassList())
            return Fail("the engine classes did not start");
        InstallScriptingObjectLinks();
        clock.Install();
        clock.Advance(100.0);
        TimeManager* time = Produce<TimeManager>();
        SetManagerInContext(kManagerTimeManager, time);
        SetManagerInContext(kManagerDelayedCallManager, Produce<DelayedCallManager>());
        MonoManager* manager = Produce<MonoManager>();
        if (time == nullptr || manager == nullptr)
            return Fail("no time manager or scripting manager");
        for (const char* name : {kEngineAssemblyName, RazezAraruz::kCoreModuleFileName, Game::kGameImageName})
        {
            manager->m_AssemblyNames.push_back(core::string(name));
            manager->m_AssemblyTypes.push_back(name == RazezAraruz::kCoreModuleFileName ? kAssemblyTypeEngine
                                                                                        : 0);
        }
        manager->LoadAssemblies();
        manager->MakeManagedSideCallable();
        CreateRuntimeSceneManager();
        if (!GetSceneManager().CreateEmptySceneAndSetActive())
            return Fail("no scene");
        // Frames of exactly one step: Time.deltaTime is the step from here on.
        time->ResetTime(true);
        for (int i = 0; i < 3; ++i)
        {
            clock.Advance(kFrameStep);
            time->Update();
        }
        std::string failure;
        ScriptingExceptionPtr raised = nullptr;
        try
        {
            if (!MakeLevel(failure))
                return Fail(failure);
        }
        catch (const scripting::Ra2DizExceptionWrapper& carrier)
        {
            raised = carrier.Get();
        }
        if (raised != nullptr)
        {
            core::string message;
            ManagedStringToUtf8(message, scripting::ExceptionGetMessage(raised));
            return Fail(std::string("setting up raised ") +
                        scripting::ClassGetName(ScriptingObjectGetClass(raised)) + ": " + message.c_str());
        }
        return true;
    }

    bool MakeLevel(std::string& failure)
    {
        scripting::ImageRecord* image = scripting::ImageFind(Game::kGameImageName);
        if (image == nullptr)
        {
            failure = "Game.dll is not loaded";
            return false;
        }
        Game::BlockList* list = RazezAraruz::ScriptableObject::CreateInstance<Game::BlockList>();
        for (int kind = 0; kind < static_cast<int>(Kind::Count); ++kind)
        {
            const char* name = boardref::kKindNames[kind];
            MonoBehaviour* prefab =
                NewScript(name, scripting::ClassFromName(image, Game::kGameNamespace, name));
            if (prefab == nullptr)
            {
                failure = std::string("the prefab ") + name + " was not made";
                return false;
            }
            prefabIDs[kind] = prefab->GetInstanceID();
            list->m_Blocks->Add(static_cast<Game::BoardBlock*>(prefab->GetInstance()));
        }
        MonoBehaviour* ballScript = NewScript("Ball", Game::Ball::ManagedClass());
        if (ballScript == nullptr)
        {
            failure = "the ball prefab was not made";
            return false;
        }
        auto* ball = static_cast<Game::Ball*>(ballScript->GetInstance());
        RazezAraruz::Transform* ballTransform = ball->get_transform();
        ball->m_Body = NewChild("Body", ballTransform);
        ball->m_Spinner = NewChild("Spinner", ball->m_Body);
        ball->m_SquashTarget = NewChild("Squash", ball->m_Spinner);
        ball->m_Shadow = NewChild("Shadow", ballTransform);
        ball->m_Parts = scripting::List<RazezAraruz::Component*>::New();
        ball->m_Parts->Add(ball->m_Body);
        ball->m_Parts->Add(ball->m_Shadow);

        Game::LevelData* level = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelData>();
        level->m_Layout = scripting::StringNew(LevelLayout().c_str());
        level->m_Hand = scripting::StringNew("0,4;0,1");
        levelID = level->GetInstanceID();

        if (Game::GameRoot::get_Instance() == nullptr)
        {
            failure = "no game root";
            return false;
        }
        MonoBehaviour* session = NewScript("Session", Game::LevelSession::ManagedClass());
        MonoBehaviour* loaderScript = NewScript("Loader", Game::LevelLoader::ManagedClass());
        if (session == nullptr || loaderScript == nullptr)
        {
            failure = "no level session or loader";
            return false;
        }
        auto* loader = static_cast<Game::LevelLoader*>(loaderScript->GetInstance());
        loader->m_BlockList = list;
        loader->m_BorderBlock = list->get_Item(static_cast<int>(Kind::Abyss));
        loader->m_BallPrefab = ball;
        static_cast<Game::LevelSession*>(session->GetInstance())->set_LevelLoader(loader);
        loaderID = loaderScript->GetInstanceID();
        GameObject* parent =
            CreateGameObjectWithComponentsFlags("CloneParent", true, 0, "Transform", nullptr);
        boardParentID = GameObjectQueryComponent(*parent, Transform::GetClassRuntimeType())->GetInstanceID();
        if (!loader->Load(level))
        {
            failure = "the level was refused";
            return false;
        }
        return true;
    }

    Game::LevelLoader* Loader() { return Wrapper<Game::LevelLoader>(loaderID); }
};

BenchEngine& Engine()
{
    static BenchEngine engine;
    return engine;
}

// The board cell of a walk's interior start cell.
Game::BoardBlock* WalkStart(Game::LevelLoader* loader, const Walk& walk)
{
    return loader->get_Board()->Get(walk.x + 1, walk.y + 1);
}

// Plays the walk once on the engine and answers the kinds of the steps queued (the ball stopped
// again).
// A queued step's kind with its end point when it is a move (the reference's Step::end), else 0s.
struct WalkStep
{
    std::string kind;
    bool move = false;
    boardref::Vec3 end{0, 0, 0};
};

std::vector<WalkStep> EngineWalkSteps(const Walk& walk, std::vector<float>* durations)
{
    Game::LevelLoader* loader = Engine().Loader();
    Game::Ball* ball = loader->get_Ball();
    ball->SetBlock(WalkStart(loader, walk), true);
    ball->Play(Game::CardData::New(0, walk.jumps, walk.steps), walk.direction);
    std::vector<WalkStep> kinds;
    scripting::List<Game::TimedStep*>* steps = ball->get_Sequence()->get_Steps();
    for (std::int32_t i = 0; i < steps->GetCount(); ++i)
    {
        Game::TimedStep* step = steps->GetItem(i);
        WalkStep entry;
        entry.kind = scripting::ClassGetName(step->m_Class);
        if (Game::IsA<Game::BallMove>(step))
        {
            const RazezAraruz::Vector3 end = static_cast<Game::BallMove*>(step)->m_End;
            entry.move = true;
            entry.end = {end.x, end.y, end.z};
        }
        kinds.push_back(entry);
        if (durations != nullptr)
            durations->push_back(step->get_Duration());
    }
    ball->Stop();
    return kinds;
}

struct ReferenceLevel
{
    boardref::Board board = boardref::MakeBoard(LevelRows(), Kind::Abyss);
};

ReferenceLevel& Reference()
{
    static ReferenceLevel level;
    return level;
}

std::vector<boardref::Step> ReferenceWalk(const Walk& walk)
{
    boardref::Board& board = Reference().board;
    boardref::Planner planner(board);
    planner.SetBlock(board.Index(walk.x + 1, walk.y + 1));
    planner.Play(walk.jumps, walk.steps, walk.direction);
    return planner.sequence;
}

bool IsMoveKind(boardref::StepKind kind)
{
    using boardref::StepKind;
    return kind >= StepKind::EnterMove && kind <= StepKind::PortalExitMove;
}

// The first difference of the two sides' step kinds, "" when they agree.
std::string CompareWalk(const Walk& walk)
{
    const std::vector<WalkStep> engine = EngineWalkSteps(walk, nullptr);
    const std::vector<boardref::Step> reference = ReferenceWalk(walk);
    const size_t common = std::min(engine.size(), reference.size());
    for (size_t i = 0; i < common; ++i)
    {
        const std::string kind = boardref::StepKindName(reference[i].kind);
        if (engine[i].kind != kind)
            return std::string(walk.name) + ": step " + std::to_string(i) + " is " + engine[i].kind +
                   " on the engine and " + kind + " on the reference";
        // The moves' end points come from the blocks' world positions on both sides.
        const boardref::Vec3 a = engine[i].end, b = reference[i].end;
        if (engine[i].move != IsMoveKind(reference[i].kind) ||
            (engine[i].move && (std::fabs(a.x - b.x) > 1e-4f || std::fabs(a.y - b.y) > 1e-4f ||
                                std::fabs(a.z - b.z) > 1e-4f)))
            return std::string(walk.name) + ": step " + std::to_string(i) + " (" + kind +
                   ") ends at another point on the engine than on the reference";
    }
    if (engine.size() != reference.size())
        return std::string(walk.name) + ": the engine queues " + std::to_string(engine.size()) +
               " steps, the reference " + std::to_string(reference.size());
    if (engine.size() < 20)
        return std::string(walk.name) + ": only " + std::to_string(engine.size()) + " steps: not a long walk";
    return "";
}

void BallPlayEngine(benchmark::State& state, const Walk& walk)
{
    Game::LevelLoader* loader = Engine().Loader();
    Game::Ball* ball = loader->get_Ball();
    Game::BoardBlock* start = WalkStart(loader, walk);
    Game::CardData* card = Game::CardData::New(0, walk.jumps, walk.steps);
    std::int64_t steps = 0;
    for (auto _ : state)
    {
        ball->SetBlock(start, true);
        ball->Play(card, walk.direction);
        steps += ball->get_Sequence()->get_Steps()->GetCount();
        ball->Stop();
        // As the player's frame does: the objects the collector found unreachable are finalized
        // (the finalizers run on demand), else they and all they reference stay alive.
        RunManagedFinalizers();
    }
    state.SetItemsProcessed(steps);
}

void BallPlayReference(benchmark::State& state, const Walk& walk)
{
    boardref::Board& board = Reference().board;
    boardref::Planner planner(board);
    const std::int32_t start = board.Index(walk.x + 1, walk.y + 1);
    std::int64_t steps = 0;
    for (auto _ : state)
    {
        planner.SetBlock(start);
        planner.Play(walk.jumps, walk.steps, walk.direction);
        steps += static_cast<std::int64_t>(planner.sequence.size());
        benchmark::DoNotOptimize(planner.sequence.data());
    }
    state.SetItemsProcessed(steps);
}
} // namespace boardbench

using namespace boardbench;

static void BM_BallPlay_Engine_LongWalk(benchmark::State& state)
{
    BallPlayEngine(state, kLongWalk);
}
BENCHMARK(BM_BallPlay_Engine_LongWalk)->Name("BM_BallPlay/Engine/LongWalk");

static void BM_BallPlay_Reference_LongWalk(benchmark::State& state)
{
    BallPlayReference(state, kLongWalk);
}
BENCHMARK(BM_BallPlay_Reference_LongWalk)->Name("BM_BallPlay/Reference/LongWalk");

static void BM_BallPlay_Engine_Loop999(benchmark::State& state)
{
    BallPlayEngine(state, kLoop999);
}
BENCHMARK(BM_BallPlay_Engine_Loop999)->Name("BM_BallPlay/Engine/Loop999");

static void BM_BallPlay_Reference_Loop999(benchmark::State& state)
{
    BallPlayReference(state, kLoop999);
}
BENCHMARK(BM_BallPlay_Reference_Loop999)->Name("BM_BallPlay/Reference/Loop999");

// ---- Sequence ticking ----

namespace boardbench
{
// The plain C++ step: the same Tick over virtual members.
class ReferenceStep
{
public:
    virtual ~ReferenceStep() = default;
    virtual float Duration() const { return 0.0f; }
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnFinish() {}

    bool Tick()
    {
        if (!m_Started)
        {
            OnStart();
            m_Started = true;
        }
        m_Progress = m_Elapsed / Duration();
        if (m_Elapsed < Duration())
        {
            OnUpdate();
            const float sum = m_Elapsed + GetTimeManager().GetDeltaTime();
            const float duration = Duration();
            m_Elapsed = sum < 0.0f ? 0.0f : (sum > duration ? duration : sum);
            return false;
        }
        m_Progress = 1.0f;
        OnFinish();
        return true;
    }
    void Reset()
    {
        m_Started = false;
        m_Elapsed = 0.0f;
        m_Progress = 0.0f;
    }

private:
    bool m_Started = false;
    float m_Elapsed = 0.0f;
    float m_Progress = 0.0f;
};

class ReferenceWaitStep final : public ReferenceStep
{
public:
    explicit ReferenceWaitStep(float duration) : m_Duration(duration) {}
    float Duration() const override { return m_Duration; }

private:
    float m_Duration;
};

struct ReferenceSequence
{
    std::vector<std::unique_ptr<ReferenceStep>> steps;
    size_t index = 0;

    bool Tick()
    {
        if (index >= steps.size())
            return true;
        if (steps[index]->Tick())
            ++index;
        return false;
    }
};
} // namespace boardbench

static void BM_SequenceTick_Engine(benchmark::State& state)
{
    Game::StepSequence* sequence = Game::StepSequence::New();
    for (float duration : Engine().walkDurations)
        sequence->Add(Game::WaitStep::New(duration));
    scripting::List<Game::TimedStep*>* steps = sequence->get_Steps();
    std::int64_t ticks = 0;
    for (auto _ : state)
    {
        for (std::int32_t i = 0; i < steps->GetCount(); ++i)
        {
            Game::TimedStep* step = steps->GetItem(i);
            step->m_Started = false;
            step->m_Elapsed = 0.0f;
            step->m_Progress = 0.0f;
        }
        sequence->m_Index = 0;
        do
            ++ticks;
        while (!sequence->Tick());
    }
    state.SetItemsProcessed(ticks);
}
BENCHMARK(BM_SequenceTick_Engine)->Name("BM_SequenceTick/Engine");

static void BM_SequenceTick_Reference(benchmark::State& state)
{
    ReferenceSequence sequence;
    for (float duration : Engine().walkDurations)
        sequence.steps.push_back(std::make_unique<ReferenceWaitStep>(duration));
    std::int64_t ticks = 0;
    for (auto _ : state)
    {
        for (auto& step : sequence.steps)
            step->Reset();
        sequence.index = 0;
        do
            ++ticks;
        while (!sequence.Tick());
    }
    state.SetItemsProcessed(ticks);
}
BENCHMARK(BM_SequenceTick_Reference)->Name("BM_SequenceTick/Reference");

// ---- Building a level ----

static void BM_BuildBoard16x16_Engine(benchmark::State& state)
{
    Game::LevelLoader* loader = Engine().Loader();
    Game::LevelData* level = Wrapper<Game::LevelData>(Engine().levelID);
    loader->Unload(false, true);
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        if (!loader->BuildBoard(level))
        {
            state.SkipWithError("the level was refused");
            break;
        }
        Game::Board* board = loader->get_Board();
        blocks += board->get_SizeX() * board->get_SizeY();
        state.PauseTiming();
        loader->Unload(false, true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(blocks);
    loader->Load(level);
}
BENCHMARK(BM_BuildBoard16x16_Engine)->Name("BM_BuildBoard16x16/Engine");

static void BM_BuildBoard16x16_CloneOnly(benchmark::State& state)
{
    BenchEngine& engine = Engine();
    const boardref::Board& board = Reference().board;
    std::vector<Object*> prefabs;
    for (std::int32_t id : engine.prefabIDs)
    {
        Object* behaviour = InstanceIDMapFind(id);
        prefabs.push_back(behaviour != nullptr ? static_cast<MonoBehaviour*>(behaviour)->GetGameObjectPtr()
                                               : nullptr);
    }
    Transform* parent = static_cast<Transform*>(InstanceIDMapFind(engine.boardParentID));
    std::vector<std::int32_t> made;
    made.reserve(board.cells.size());
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        for (const boardref::Cell& cell : board.cells)
        {
            Object* copy =
                CloneObject(prefabs[static_cast<size_t>(cell.kind)], parent, CloneWorldPose::kKeepLocal);
            made.push_back(copy != nullptr ? copy->GetInstanceID() : 0);
        }
        blocks += static_cast<std::int64_t>(board.cells.size());
        state.PauseTiming();
        for (std::int32_t id : made)
            if (Object* object = InstanceIDMapFind(id))
                DestroyObjectImmediately(object, true);
        made.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(blocks);
}
BENCHMARK(BM_BuildBoard16x16_CloneOnly)->Name("BM_BuildBoard16x16/CloneOnly");

int main(int argc, char** argv)
{
    SetConsoleHook(&Quiet);
    BenchEngine& engine = Engine();
    if (!engine.Start())
    {
        std::fprintf(stderr, "bench_board: %s\n", engine.error.c_str());
        return 2;
    }
    // Both sides must do the same work: the same step kinds for every walk.
    for (const Walk& walk : {kLongWalk, kLoop999})
    {
        const std::string difference = CompareWalk(walk);
        if (!difference.empty())
        {
            std::fprintf(stderr, "bench_board: the planners differ: %s\n", difference.c_str());
            return 3;
        }
    }
    EngineWalkSteps(kLongWalk, &engine.walkDurations);
    return RunSelectedBenchmarks(argc, argv);
}
