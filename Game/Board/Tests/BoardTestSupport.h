#pragma once
// The shared fixture of Board_tests: boards, blocks and balls made in code on the running engine, and
// a frame driver at a fixed step.
//
// Linking this file into a test program registers "Game.dll" as a test assembly (a static
// initialiser calls enginetests::AddTestAssembly), so the game's classes are described before the
// first test and the scripting manager of every test loads them. Tests derive their fixture from
// BoardTest (or use it directly with TEST_F).
//
// What it offers (all main thread):
//   - NewBlock<T>(name): a game object with a transform and the script behaviour of the BoardBlock
//     subclass T (AddScript: constructed, reset, woken), returned as the managed T. Views, decoration
//     and palettes are left empty. NewBlock(klass, name) is the same for a class record.
//   - BuildBoard(rows, types, ball, level): a board in code. `rows` are layout lines: cells separated
//     by ';', each cell's parts "type,height,facing,colour" separated by ',' (parts after the type
//     may be left out; facing takes "West"/"North"/"East"/"South" or a number). Row i is grid row
//     y = i, cell j is column x = j; every row must have the same number of cells. `types` maps each
//     type number used to a block class, e.g.
//         BuildBoard({"1;1;2,1", "0;3;1"}, {{0, StartBlock::ManagedClass()},
//                                          {1, FloorBlock::ManagedClass()},
//                                          {2, HoleBlock::ManagedClass()}, ...});
//     Each block is made under the board root (a game object at the origin, so a block's world
//     position is its local one), then Init(BlockData parsed from the cell, board) and Board.Set, as
//     the level loader does; then Refresh on every block; then, when a ball is given, Board.SetBall
//     (which places it on the start block, if there is one). `level` (may be null) is stored as the
//     board's Level before any Init. No border is added (the loader adds borders, the fixture does
//     not). A layout error (ragged rows, a type missing from the table, a cell the parser refuses)
//     adds a test failure naming the cell and answers null.
//   - BlockAt(board, x, y): Board.Get.
//   - NewBall(parts, name): a game object with the Ball script; `parts` (BallPart bits) adds child
//     objects and fills the matching fields: kBallBody ("Body", m_Body), kBallSpinner ("Spinner",
//     under the body, m_Spinner), kBallSquashTarget ("Squash", under the spinner or body, m_SquashTarget),
//     kBallShadow ("Shadow", m_Shadow). The body and shadow transforms made are also put in m_Parts.
//   - RunFramesUntil(done, maxFrames, step): runs whole engine frames of `step` seconds (1/60 s by
//     default) and tests `done` after each; answers the number of frames run when `done` first held
//     (0 when it held before any frame), or -1 when maxFrames passed without it. RunFixedFrames(n,
//     step) runs n frames.
//   - QueuedSteps(ball or sequence): the kind (managed class name, e.g. "EnterMove") and Duration of
//     every step queued, in order; StepKinds and StepDurations give either column alone. A missing
//     sequence answers an empty list.
//
// Tear-down: besides the objects the fixture made, every game object still alive (copies, trails
// and singletons that game code made) and every script object without a game object (assets made
// with CreateInstance) is destroyed, as unloading the scene would; tests need not track them.
//
// Timing: Time.deltaTime is exactly the step a frame runs. The engine's clock here is the fixture's
// virtual clock; ScriptedEngineTest::SetUp runs two frames first, so the time manager's first-frame
// and nominal-step rules are behind every test, and each RunFrame(step) moves game time by `step`
// (the time manager re-anchors game time to the clock every frame, so a 1/60 s frame gives
// deltaTime == float(1/60) with no drift). TimedStepTests checks this (DeltaTimeIsTheFrameStep).
//
// Collector rules: the fixture keeps no managed reference in its own (native) members: it remembers
// the board root by instance ID, and every managed result is returned on the stack. Keep the same
// discipline in tests (locals only; no managed pointers in std containers or statics).
//
// Threads: main thread only.

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Game/Board/Ball.h"
#include "Game/Board/Board.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/TimedStep.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace Game
{
struct LevelData;
}

namespace gametests
{
// The frame step the fixture runs by default.
inline constexpr double kFrameStep = 1.0 / 60.0;

// Child parts NewBall makes (bits).
enum BallPart : unsigned
{
    kBallNoParts = 0,
    kBallBody = 1u << 0,
    kBallShadow = 1u << 1,
    kBallSpinner = 1u << 2,
    kBallSquashTarget = 1u << 3,
    kBallAllParts = kBallBody | kBallShadow | kBallSpinner | kBallSquashTarget,
};

// One entry of a board's type table: a layout type number and the block class made for it.
struct BlockTypeEntry
{
    std::int32_t type;
    scripting::ClassRecord* klass;
};

// One queued step: its managed class name and its Duration when read.
struct QueuedStep
{
    std::string kind;
    float duration;
};

class BoardTest : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A block of the class (BoardBlock or a subclass); null (with a test failure) when it cannot be made.
    Game::BoardBlock* NewBlock(scripting::ClassRecord* klass, const char* name = "Block");
    template <class T>
    T* NewBlock(const char* name = "Block")
    {
        return static_cast<T*>(NewBlock(T::ManagedClass(), name));
    }

    Game::Board* BuildBoard(const std::vector<std::string>& rows, std::initializer_list<BlockTypeEntry> types,
                            Game::Ball* ball = nullptr, Game::LevelData* level = nullptr);
    static Game::BoardBlock* BlockAt(Game::Board* board, std::int32_t x, std::int32_t y);
    // The transform the blocks of BuildBoard are under (made on first use).
    RazezAraruz::Transform* BoardRoot();

    Game::Ball* NewBall(unsigned parts = kBallNoParts, const char* name = "Ball");

    int RunFramesUntil(const std::function<bool()>& done, int maxFrames = 600, double step = kFrameStep);
    void RunFixedFrames(int count, double step = kFrameStep);

    static std::vector<QueuedStep> QueuedSteps(Game::StepSequence* sequence);
    static std::vector<QueuedStep> QueuedSteps(Game::Ball* ball);
    static std::vector<std::string> StepKinds(Game::Ball* ball);
    static std::vector<float> StepDurations(Game::Ball* ball);
    // The managed class name of an object ("" for null).
    static std::string ClassNameOf(const scripting::Object* object);

    // Marks every game object still alive, and every script object without a game object, for
    // destruction at tear-down (TearDown calls it; a test may call it early).
    void SweepSceneObjects();

private:
    // A new game object made through NewGameObject, as its managed wrapper.
    RazezAraruz::GameObject* NewManagedGameObject(const char* name);
    std::int32_t m_BoardRootID = 0;
};

// Vectors equal within a tolerance per component, and a vector's text for failure messages.
inline bool Near(RazezAraruz::Vector3 a, RazezAraruz::Vector3 b, float tolerance = 1e-4f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}
inline std::string Text(RazezAraruz::Vector3 v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
} // namespace gametests
