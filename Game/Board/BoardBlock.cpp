/*
 * Places a block in the world from its cell data, sets up its views, and supplies the base rules
 * for a ball that arrives, leaves or asks to enter. Init has to run first, since the data and
 * board it stores are what the rules, the geometry and the neighbour lookup read. An arrival goes
 * through Enter, which updates the ball and then calls the virtual OnEnter; the base bodies queue
 * moves on the ball instead of moving it. Planning passes share one open pass number across the
 * blocks, which decides whether a kept world position may be reused.
 */
#include "Game/Board/BoardBlock.h"

#include <cstdint>

#include "Game/Board/Ball.h"
#include "Game/Board/BallMoves.h"
#include "Game/Board/LevelAssets.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Game
{
namespace
{
// The ball rests this far above a block's surface; a ramp's surface is a further quarter unit lower
// at its middle, half a unit at its low end.
constexpr float kRestHeight = 0.1f;
constexpr float kRampMiddleDrop = 0.25f;
// Half a unit is one height level, so a ramp's low end meets the flat block one level down: a ramp
// at level 3 gives 1.5 + 0.1 - 0.5 = 1.1 there, and a flat block at level 2 gives 1.0 + 0.1.
constexpr float kRampLowEndDrop = 0.5f;
constexpr float kHeightLevel = 0.5f;

// The open planning pass (0: none) and the last number given to a pass. Main thread only.
std::uint64_t g_OpenPass = 0;
std::uint64_t g_LastPass = 0;

void RequireBall(Ball* ball)
{
    if (ball == nullptr)
        scripting::RaiseNullReference();
}

template <class F>
void ForEachView(scripting::List<BlockView*>* views, F&& action)
{
    if (views == nullptr)
        return;
    // The count is read on every pass: a view's call may change the list.
    for (std::int32_t i = 0; i < views->GetCount(); ++i)
        if (BlockView* view = views->GetItem(i); RazezAraruz::Object::op_Implicit(view))
            action(view);
}
} // namespace

// ---- Rules ----

void BoardBlock::OnEnterBody(Ball* ball)
{
    RequireBall(ball);
    // Queued before the ramp rule, so the arrival is part of the plan even when the ball is then
    // turned back.
    ball->AddStep(EnterMove::New(this, ball));
    if (!m_IsRamp)
        return;
    const bool hasJumps = ball->m_Jumps >= 1;
    // Enter has already called ConsumeStep, so m_Steps is what that left. A ball with 2 steps and
    // no jumps going West onto a ramp facing North cannot climb: it is turned South and keeps its
    // 2 steps. An airborne ball without a jump is turned back even when its direction is right.
    const bool climbs = hasJumps || (ball->m_Steps >= 1 && ball->m_Direction == m_Data.Facing);
    const bool supported = !ball->m_IsAirborne || hasJumps;
    if (climbs && supported)
        return;
    // The ball cannot go on up the ramp: it rolls back down, with at least one step to do so.
    ball->m_Direction = Directions::Opposite(m_Data.Facing);
    if (ball->m_Steps <= 0)
        ball->m_Steps = ball->m_Steps + 1;
}

void BoardBlock::OnLeaveBody(Ball* ball)
{
    RequireBall(ball);
    ball->AddStep(ExitMove::New(this, ball));
}

bool BoardBlock::CanEnterBody(BoardBlock* from, std::int32_t direction)
{
    if (from == nullptr)
        scripting::RaiseNullReference();
    // Level or downhill is open from each side, however deep the drop. Uphill takes a ramp exactly
    // one level higher, entered the way it faces: from level 1, a ramp at level 2 facing East
    // admits a ball going East but not West. m_BaseHeight plays no part here.
    const std::int64_t height = m_Data.Height;
    const std::int64_t fromHeight = from->m_Data.Height;
    if (height <= fromHeight)
        return true;
    return m_IsRamp && height == fromHeight + 1 && m_Data.Facing == direction;
}

// ---- Set-up ----

void BoardBlock::Init(BlockData data, Board* board)
{
    m_Data = data;
    m_Board = board;
    if (board == nullptr)
        scripting::RaiseNullReference();

    if (LevelData* level = board->get_Level(); RazezAraruz::Object::op_Implicit(level))
        if (WorldPalette* palette = level->GetWorldPalette(); RazezAraruz::Object::op_Implicit(palette))
            m_Palette = palette->GetPalette(m_Surface);

    // Centred grid: the middle cell sits at the parent's origin. Products of data values are taken
    // in 64 bits (and a double), so no crafted value overflows.
    const double x = static_cast<double>(m_Data.X) - (static_cast<double>(board->get_SizeX()) - 1.0) * 0.5;
    const double y = static_cast<double>(TotalHeight()) * kHeightLevel;
    // World z runs against grid y: with 5 rows, Y 0 lands at 2 and Y 4 at -2. An even count puts
    // the origin between cells, so with 4 rows Y 1 lands at 0.5 and Y 2 at -0.5.
    const double z = (static_cast<double>(board->get_SizeY()) - 1.0) * 0.5 - static_cast<double>(m_Data.Y);
    RazezAraruz::Transform* transform = get_CachedTransform();
    transform->set_localPosition({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    const float angle = static_cast<float>(static_cast<std::int64_t>(m_Data.Facing) * 90);
    transform->set_localRotation(RazezAraruz::Quaternion::Euler(0.0f, angle, 0.0f));

    if (RazezAraruz::Object::op_Implicit(m_DecorationPrefab))
    {
        // The copy is then moved to the block's own position, which drops any offset stored in the
        // prefab and is why the block has to be placed first.
        m_Decoration = RazezAraruz::Object::Instantiate<BlockDecoration>(m_DecorationPrefab, transform);
        if (RazezAraruz::Object::op_Implicit(m_Decoration))
            m_Decoration->get_CachedTransform()->set_position(transform->get_position());
    }
    OnInit();
}

void BoardBlock::Refresh()
{
    ForEachView(m_Views, [this](BlockView* view) { view->Setup(this); });
    if (RazezAraruz::Object::op_Implicit(m_Decoration))
        m_Decoration->SetupViews(this);
    OnRefresh();
}

void BoardBlock::Teardown()
{
    if (!RazezAraruz::Object::op_Implicit(m_Decoration))
        return;
    m_Decoration->ClearViews();
    ForEachView(m_Views, [](BlockView* view) { view->Clear(); });
    RazezAraruz::Object::Destroy(m_Decoration);
}

// ---- The ball ----

void BoardBlock::Enter(Ball* ball)
{
    RequireBall(ball);
    // The previous block has to be taken before the current one is overwritten, and the step
    // consumed before OnEnter, whose ramp rule tests the remaining count.
    ball->m_PreviousBlock = ball->m_CurrentBlock;
    ball->m_CurrentBlock = this;
    ball->ConsumeStep();
    OnEnter(ball);
}

// ---- Geometry ----

BoardBlock::PlanningPass::PlanningPass() : m_Outer(g_OpenPass)
{
    // The number comes from g_LastPass, not from the open pass plus one: if pass 1 opens 2 and
    // closes it, the next inner pass is 3, so positions kept under 2 do not match it.
    g_OpenPass = ++g_LastPass;
}

BoardBlock::PlanningPass::~PlanningPass()
{
    g_OpenPass = m_Outer;
}

RazezAraruz::Vector3 BoardBlock::WorldPosition()
{
    // Zero has to be excluded: a read outside a pass stores 0 as its pass number, and without this
    // test the next such read would return that old position.
    if (g_OpenPass != 0 && m_PositionPass == g_OpenPass)
        return m_PassPosition;
    const RazezAraruz::Vector3 position = get_CachedTransform()->get_position();
    m_PassPosition = position;
    m_PositionPass = g_OpenPass;
    return position;
}

RazezAraruz::Vector3 BoardBlock::TopPoint()
{
    RazezAraruz::Vector3 point = WorldPosition();
    point.y += kRestHeight;
    if (m_IsRamp)
        point.y -= kRampMiddleDrop;
    return point;
}

RazezAraruz::Vector3 BoardBlock::EdgePoint(std::int32_t direction)
{
    RazezAraruz::Vector3 point = WorldPosition() + Directions::WorldVector(direction) * 0.5f;
    point.y += kRestHeight;
    // For a block at y 1.0, a ramp facing North gives 1.1 at its North edge, 0.6 at the South one
    // and 0.85 at the sides.
    if (m_IsRamp && direction != m_Data.Facing)
        point.y -= direction == Directions::Opposite(m_Data.Facing) ? kRampLowEndDrop : kRampMiddleDrop;
    return point;
}

BoardBlock* BoardBlock::Neighbour(std::int32_t direction)
{
    if (m_Board == nullptr)
        scripting::RaiseNullReference();
    return m_Board->Neighbour(this, direction);
}

ColorPalette* BoardBlock::GetPalette()
{
    // The default may be missing too, so the result has to be tested before use, as GetColor does.
    return RazezAraruz::Object::op_Implicit(m_Palette) ? m_Palette : m_DefaultPalette;
}

RazezAraruz::Color BoardBlock::GetColor()
{
    // Palettes are visuals and optional: a block without one draws white.
    ColorPalette* palette = GetPalette();
    if (!RazezAraruz::Object::op_Implicit(palette))
        return RazezAraruz::Color::get_white();
    return palette->GetColor(m_Data.ColorIndex);
}

float BoardBlock::HopHeightFactor(bool enabled)
{
    if (!enabled)
        return 0.0f;
    if (m_Board == nullptr || m_Board->m_Ball == nullptr || m_Board->m_Ball->m_TargetBlock == nullptr)
        scripting::RaiseNullReference();
    const std::int64_t difference =
        static_cast<std::int64_t>(m_Board->m_Ball->m_TargetBlock->TotalHeight()) - TotalHeight();
    // A target on the same level gives 0.5, and each level adds or takes 0.5: two up give 1.5, one
    // down gives 0 and two down give -0.5.
    return 0.5f + 0.5f * static_cast<float>(difference);
}

// ---- Decorations ----

void BlockDecoration::SetupViews(BoardBlock* block)
{
    ForEachView(m_Views, [block](BlockView* view) { view->Setup(block); });
}

void BlockDecoration::ClearViews()
{
    ForEachView(m_Views, [](BlockView* view) { view->Clear(); });
}
} // namespace Game

using Game::BlockDecoration;
using Game::BlockView;
using Game::BlockViewVirtuals;
using Game::BoardBlock;
using Game::BoardBlockVirtuals;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE BoardBlock
#include "Game/Board/BoardBlock.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BlockView
#include "Game/Board/BlockView.members.inc"
} // namespace Game

SCRIPTING_CLASS(BoardBlock, Game::kGameNamespace, "BoardBlock", Game::kGameImageName)
{

    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BoardBlock.members.inc"
}

SCRIPTING_CLASS(BlockView, Game::kGameNamespace, "BlockView", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BlockView.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE BlockDecoration
#include "Game/Board/BlockDecoration.members.inc"
} // namespace Game

SCRIPTING_CLASS(BlockDecoration, Game::kGameNamespace, "BlockDecoration", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BlockDecoration.members.inc"
}
