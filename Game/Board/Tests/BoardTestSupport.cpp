/*
 * Makes boards, blocks and balls from code on the running engine, and drives frames until a
 * condition holds. BuildBoard splits layout text into cells, parses them into plain block data,
 * and then creates the board, its blocks and, if one is given, places the ball. Objects are made
 * through the base fixture's NewGameObject and AddScript, and callers get the managed instance
 * back. The board root is shared between calls through an instance ID, which SetUp and TearDown
 * reset to 0. TearDown sweeps the scene before the base tear-down, which then destroys what the
 * sweep marked.
 */
#include "Game/Board/Tests/BoardTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

#include "Game/Board/LevelAssets.h"
#include "Game/Core/GameAssembly.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace gametests
{
namespace
{
// The variable exists for the side effect of its initialiser, which registers the game's assembly
// during static initialisation; its value is not read, hence maybe_unused.
[[maybe_unused]] const bool g_GameAssemblyAdded = enginetests::AddTestAssembly(Game::kGameImageName);

// The fixture classes some suites register in the engine tests' fixture assembly make their first-use
// metadata before the first test too (the environment does it for the game's classes).
[[maybe_unused]] const bool g_FixtureMetadataWarmedUp =
    enginetests::AddMetadataWarmUp(enginetests::kExportTestAssembly);

// Keeps empty pieces, because a piece's position is its column: "1;1;2,1" split at ';' gives "1",
// "1" and "2,1", and ";1" gives "" and "1". Text without the separator, even empty text, comes
// back as one piece, so the result is never empty.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;)
    {
        const std::string::size_type end = text.find(separator, start);
        if (end == std::string::npos)
        {
            // When the text ends with the separator, start equals text.size() here; substr allows
            // that and gives an empty last piece.
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The parts of a cell as a managed string[] (on the caller's stack only).
scripting::Array* PartsArray(const std::string& cell)
{
    // The cell "2,1" becomes the two elements "2" and "1". Parts left out of a cell are not
    // padded, so the array's length tells the parser how many were given.
    const std::vector<std::string> parts = Split(cell, ',');
    scripting::Array* array =
        scripting::ArrayNew(scripting::StringClass(), static_cast<std::intptr_t>(parts.size()), nullptr);
    for (std::size_t i = 0; i < parts.size(); ++i)
        scripting::ArraySetReference(array, i, scripting::StringNew(parts[i].c_str()));
    return array;
}

std::string Describe(ScriptingExceptionPtr exception)
{
    return enginetests::ExceptionClassName(exception) + ": " + enginetests::ExceptionMessage(exception);
}

// Linear search in which the first entry wins if a type number is listed twice. Null means that
// there is no class for the type.
scripting::ClassRecord* ClassForType(std::initializer_list<BlockTypeEntry> types, std::int32_t type)
{
    for (const BlockTypeEntry& entry : types)
        if (entry.type == type)
            return entry.klass;
    return nullptr;
}
} // namespace

void BoardTest::SetUp()
{
    ScriptedEngineTest::SetUp();
    // Zero stands for "no root yet"; BoardRoot makes one on first use.
    m_BoardRootID = 0;
}

void BoardTest::TearDown()
{
    m_BoardRootID = 0;
    // The sweep only marks objects through Track, so it has to come before the base tear-down.
    SweepSceneObjects();
    ScriptedEngineTest::TearDown();
}

void BoardTest::SweepSceneObjects()
{
    // As unloading the scene would: every game object still alive goes, including those game code
    // made (copies, trails, singletons), and every script object without a game object (assets made
    // with CreateInstance). Destroyed at tear-down with the fixture's own objects.
    dynamic_array<int32_t> ids;
    // IDs are collected first and looked up one at a time, so an object that can no longer be
    // found is skipped.
    FindAllObjectIDsOfType(GameObject::GetClassRuntimeType(), ids, ObjectSortMode::kByInstanceID);
    for (int32_t id : ids)
        if (Object* object = InstanceIDMapFind(id))
            Track(object);
    ids.clear();
    FindAllObjectIDsOfType(MonoBehaviour::GetClassRuntimeType(), ids, ObjectSortMode::kByInstanceID);
    // Scripts that sit on a game object are left out, because they go with the game object tracked
    // above.
    for (int32_t id : ids)
        if (auto* behaviour = static_cast<MonoBehaviour*>(InstanceIDMapFind(id)))
            if (behaviour->GetGameObjectPtr() == nullptr)
                Track(behaviour);
}

RazezAraruz::GameObject* BoardTest::NewManagedGameObject(const char* name)
{
    GameObject* native = NewGameObject(name);
    if (native == nullptr)
        return nullptr;
    return static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
}

Game::BoardBlock* BoardTest::NewBlock(scripting::ClassRecord* klass, const char* name)
{
    // The cast at the end is unchecked, so a class outside the BoardBlock family has to be refused
    // here, before a game object is made for it.
    if (klass == nullptr || !scripting::ClassHasParent(klass, Game::BoardBlock::ManagedClass()))
    {
        ADD_FAILURE() << "NewBlock: " << (klass != nullptr ? scripting::ClassGetName(klass) : "null")
                      << " is not a block class";
        return nullptr;
    }
    GameObject* gameObject = NewGameObject(name);
    if (gameObject == nullptr)
    {
        ADD_FAILURE() << "NewBlock: no game object";
        return nullptr;
    }
    MonoBehaviour* behaviour = AddScript(*gameObject, klass);
    if (behaviour == nullptr)
    {
        ADD_FAILURE() << "NewBlock: the script " << scripting::ClassGetName(klass) << " was not added";
        return nullptr;
    }
    return static_cast<Game::BoardBlock*>(behaviour->GetInstance());
}

RazezAraruz::Transform* BoardTest::BoardRoot()
{
    // The remembered ID counts only while its object can still be found. If a test destroyed the
    // root, the lookup gives null and a new root is made below.
    if (m_BoardRootID != 0)
        if (Object* existing = InstanceIDMapFind(m_BoardRootID))
            return static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(existing))->get_transform();
    RazezAraruz::GameObject* root = NewManagedGameObject("Board");
    if (root == nullptr)
        return nullptr;
    m_BoardRootID = root->GetInstanceID();
    return root->get_transform();
}

// Works in two passes, so a layout error is reported before any block or board is created. If the
// second pass fails, the blocks made so far stay alive until tear-down and the caller gets null.
Game::Board* BoardTest::BuildBoard(const std::vector<std::string>& rows,
                                   std::initializer_list<BlockTypeEntry> types, Game::Ball* ball,
                                   Game::LevelData* level)
{
    if (rows.empty())
    {
        ADD_FAILURE() << "BuildBoard: no rows";
        return nullptr;
    }
    // Parse every cell first: the block data are plain ints, so a native list may hold them.
    std::vector<Game::BlockData> cells;
    std::size_t width = 0;
    for (std::size_t y = 0; y < rows.size(); ++y)
    {
        const std::vector<std::string> texts = Split(rows[y], ';');
        // Row 0 fixes the width: with rows "1;1;2,1" and "0;3" the width is 3, and row 1 is
        // refused for having two cells.
        if (y == 0)
            width = texts.size();
        else if (texts.size() != width)
        {
            ADD_FAILURE() << "BuildBoard: row " << y << " has " << texts.size() << " cells, row 0 has "
                          << width;
            return nullptr;
        }
        for (std::size_t x = 0; x < texts.size(); ++x)
        {
            Game::BlockData data{};
            // Construct may raise a managed exception on bad text. CatchManaged turns it into a
            // value, so the failure can name the cell.
            ScriptingExceptionPtr error = enginetests::CatchManaged(
                [&] {
                    data.Construct(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                   PartsArray(texts[x]));
                });
            if (error != nullptr)
            {
                ADD_FAILURE() << "BuildBoard: cell (" << x << ", " << y << ") \"" << texts[x]
                              << "\" was refused: " << Describe(error);
                return nullptr;
            }
            // The type number is known only after parsing. The second pass relies on this check to
            // find a class for each cell.
            if (ClassForType(types, data.Type) == nullptr)
            {
                ADD_FAILURE() << "BuildBoard: cell (" << x << ", " << y << ") has type " << data.Type
                              << ", which the type table lacks";
                return nullptr;
            }
            cells.push_back(data);
        }
    }

    Game::Board* board = nullptr;
    RazezAraruz::Transform* root = BoardRoot();
    ScriptingExceptionPtr error = enginetests::CatchManaged(
        [&]
        {
            board =
                Game::Board::New(static_cast<std::int32_t>(width), static_cast<std::int32_t>(rows.size()));
            // Stored before the first Init, so a block that reads the board's level there finds
            // it.
            board->set_Level(level);
            for (const Game::BlockData& data : cells)
            {
                const std::string name = "Block " + std::to_string(data.X) + "," + std::to_string(data.Y);
                Game::BoardBlock* block = NewBlock(ClassForType(types, data.Type), name.c_str());
                if (block == nullptr)
                {
                    // The lambda returns nothing, so a null in the captured variable carries the
                    // failure out; NewBlock has already added the test failure.
                    board = nullptr;
                    return;
                }
                if (root != nullptr)
                    block->get_transform()->SetParent(root, false);
                block->Init(data, board);
                board->Set(block, data.X, data.Y);
            }
            // A separate loop after the last Set, so that a block's Refresh can look at neighbours
            // that are already in place. Equal row widths guarantee a block in each cell.
            for (std::int32_t y = 0; y < board->get_SizeY(); ++y)
                for (std::int32_t x = 0; x < board->get_SizeX(); ++x)
                    board->Get(x, y)->Refresh();
            // Last, because SetBall looks for the start block, which has to be on the board by
            // then.
            if (ball != nullptr)
                board->SetBall(ball);
        });
    if (error != nullptr)
    {
        ADD_FAILURE() << "BuildBoard: building raised " << Describe(error);
        return nullptr;
    }
    return board;
}

Game::BoardBlock* BoardTest::BlockAt(Game::Board* board, std::int32_t x, std::int32_t y)
{
    return board != nullptr ? board->Get(x, y) : nullptr;
}

// Parts are made from the outside in, so each one's parent exists before it. If a parent was not
// asked for, the next one up takes its place: kBallSpinner | kBallSquashTarget gives Spinner under
// the ball and Squash under Spinner.
Game::Ball* BoardTest::NewBall(unsigned parts, const char* name)
{
    GameObject* gameObject = NewGameObject(name);
    if (gameObject == nullptr)
    {
        ADD_FAILURE() << "NewBall: no game object";
        return nullptr;
    }
    MonoBehaviour* behaviour = AddScript(*gameObject, Game::Ball::ManagedClass());
    if (behaviour == nullptr)
    {
        ADD_FAILURE() << "NewBall: the Ball script was not added";
        return nullptr;
    }
    auto* ball = static_cast<Game::Ball*>(behaviour->GetInstance());
    RazezAraruz::Transform* ballTransform = ball->get_transform();
    auto child = [&](const char* childName, RazezAraruz::Transform* parent) -> RazezAraruz::Transform*
    {
        RazezAraruz::GameObject* made = NewManagedGameObject(childName);
        if (made == nullptr)
            return nullptr;
        RazezAraruz::Transform* transform = made->get_transform();
        transform->SetParent(parent, false);
        return transform;
    };
    if ((parts & kBallBody) != 0)
        ball->m_Body = child("Body", ballTransform);
    if ((parts & kBallSpinner) != 0)
        ball->m_Spinner = child("Spinner", ball->m_Body != nullptr ? ball->m_Body : ballTransform);
    if ((parts & kBallSquashTarget) != 0)
    {
        RazezAraruz::Transform* parent = ball->m_Spinner != nullptr ? ball->m_Spinner
                                         : ball->m_Body != nullptr  ? ball->m_Body
                                                                    : ballTransform;
        ball->m_SquashTarget = child("Squash", parent);
    }
    if ((parts & kBallShadow) != 0)
        ball->m_Shadow = child("Shadow", ballTransform);
    if (ball->m_Body != nullptr || ball->m_Shadow != nullptr)
    {
        // A list that the script has already made is kept and added to.
        if (ball->m_Parts == nullptr)
            ball->m_Parts = scripting::List<RazezAraruz::Component*>::New();
        if (ball->m_Body != nullptr)
            ball->m_Parts->Add(ball->m_Body);
        if (ball->m_Shadow != nullptr)
            ball->m_Parts->Add(ball->m_Shadow);
    }
    return ball;
}

// With maxFrames 0 only the first check is made, and the answer is 0 or -1.
int BoardTest::RunFramesUntil(const std::function<bool()>& done, int maxFrames, double step)
{
    if (done())
        return 0;
    for (int frame = 1; frame <= maxFrames; ++frame)
    {
        RunFrame(step);
        if (done())
            return frame;
    }
    return -1;
}

void BoardTest::RunFixedFrames(int count, double step)
{
    RunFrames(count, step);
}

std::vector<QueuedStep> BoardTest::QueuedSteps(Game::StepSequence* sequence)
{
    std::vector<QueuedStep> steps;
    if (sequence == nullptr || sequence->m_Steps == nullptr)
        return steps;
    scripting::List<Game::TimedStep*>* list = sequence->m_Steps;
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
    {
        Game::TimedStep* step = list->GetItem(i);
        // A null entry keeps its place in the result, with an empty kind and a NaN duration. NaN
        // equals no number, so comparing it with an expected duration fails.
        steps.push_back({ClassNameOf(step), step != nullptr ? step->get_Duration() : std::nanf("")});
    }
    return steps;
}

std::vector<QueuedStep> BoardTest::QueuedSteps(Game::Ball* ball)
{
    return QueuedSteps(ball != nullptr ? ball->m_Sequence : nullptr);
}

std::vector<std::string> BoardTest::StepKinds(Game::Ball* ball)
{
    std::vector<std::string> kinds;
    for (const QueuedStep& step : QueuedSteps(ball))
        kinds.push_back(step.kind);
    return kinds;
}

// Reads the queue anew, so its entries line up with those of StepKinds only if no frame ran
// between the two calls.
std::vector<float> BoardTest::StepDurations(Game::Ball* ball)
{
    std::vector<float> durations;
    for (const QueuedStep& step : QueuedSteps(ball))
        durations.push_back(step.duration);
    return durations;
}

// Goes by the object's run-time class, not the pointer's type: a TimedStep pointer to an EnterMove
// gives "EnterMove".
std::string BoardTest::ClassNameOf(const scripting::Object* object)
{
    if (object == nullptr)
        return "";
    return scripting::ClassGetName(object->m_Class);
}
} // namespace gametests
