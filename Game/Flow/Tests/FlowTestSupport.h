#pragma once
// The shared fixture of Flow_tests: the game root, a level scene (a level session and a level loader
// with a block list of prefabs and a ball prefab), level assets and event probes, made in code on the
// running engine.
//
// Linking this file registers "Game.dll" as a test assembly (a static initialiser calls
// enginetests::AddTestAssembly), so the game's classes are described before the first test.
//
// The standard block list: slot kFloor a FloorBlock prefab, kStart a StartBlock prefab, kBorder a
// FloorBlock prefab that is the loader's border block. Prefabs are inactive game objects (so they
// never wake); the loader's copies are activated. The ball prefab is inactive too.
//
// Collector rules: the fixture keeps no managed reference in its own members (they live in native
// memory); helpers return managed results on the stack, and tests keep them in locals.
//
// Threads: main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Game/Board/Ball.h"
#include "Game/Board/Board.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/Cards.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Console/DevConsole.h"
#include "Game/Core/GameEvent.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/LevelLoader.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace flowtests
{
inline constexpr std::int32_t kFloor = 0;
inline constexpr std::int32_t kStart = 1;
inline constexpr std::int32_t kBorder = 2;
inline constexpr double kFrameStep = 1.0 / 60.0;

// A listener object for game events: Call counts and records the order of calls across all
// counters; it may unsubscribe itself or subscribe another listener while it runs.
struct CallCounter : scripting::Object
{
    SCRIPTING_OBJECT(CallCounter, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/CallCounter.members.inc"

    static std::int32_t s_CallNumber; // plain int: no managed reference
};

inline void CallCounter::CallWithRecord(Game::UndoData* record)
{
    m_LastRecord = record;
    Call();
}
inline void CallCounter::CallWithBoard(Game::Board* board)
{
    m_LastBoard = board;
    Call();
}
inline void CallCounter::CallWithMove(Game::CardData*, std::int32_t)
{
    Call();
}

class FlowTest : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // No save file, saved game, haptics switch or plug-in left by an earlier test of the process;
    // the mobile services stopped with no answer pending.
    static void ResetGameState();

    // A new game object (tracked), as its managed wrapper.
    RazezAraruz::GameObject* NewObject(const char* name, bool active = true);
    // A script of the class on the game object, as its managed instance; null with a failure.
    scripting::Object* AddScriptTo(RazezAraruz::GameObject* gameObject, scripting::ClassRecord* klass);
    template <class T>
    T* AddScriptTo(RazezAraruz::GameObject* gameObject)
    {
        return static_cast<T*>(AddScriptTo(gameObject, T::ManagedClass()));
    }

    Game::BoardBlock* NewBlockPrefab(scripting::ClassRecord* klass, const char* name);
    Game::Ball* NewBallPrefab();
    Game::BlockList* NewBlockList();
    Game::LevelData* NewLevel(const char* name, const char* layout, const char* hand);
    Game::GameRoot* NewGameRoot();
    // A game root, a "Level" object with a LevelSession and a LevelLoader (the standard block list,
    // the border block and the ball prefab set) and, when asked, a console in the session.
    Game::LevelLoader* NewLevelScene(bool withConsole = true);

    static CallCounter* NewCounter();
    static scripting::Delegate* ListenerOf(CallCounter* counter);
    // A listener of an undo-record event (the loader's Undone).
    static scripting::Delegate* RecordListenerOf(CallCounter* counter)
    {
        return Game::GameEventOf<Game::UndoData*>::MakeListener<&CallCounter::CallWithRecord>(counter);
    }
    // A listener of a board event (the loader's LevelLoaded).
    static scripting::Delegate* BoardListenerOf(CallCounter* counter)
    {
        return Game::GameEventOf<Game::Board*>::MakeListener<&CallCounter::CallWithBoard>(counter);
    }

    static std::vector<std::int32_t> HandIds(Game::LevelLoader* loader);
    static std::int32_t ChildCount(Game::LevelLoader* loader);
    // Frames of `step` until done() holds: the frames run, or -1 after maxFrames.
    int RunFramesUntil(const std::function<bool()>& done, int maxFrames = 600, double step = kFrameStep);
    // The managed exception's class name and message (empty for none).
    static std::string Describe(scripting::Exception* exception);
    static std::string Utf8(const scripting::String* text);
};
} // namespace flowtests
