#pragma once
// The shared fixture of Services_tests: a game root and a level session with a level loader (no level
// built), made in code on the running engine, and a console command of the fixture assembly whose
// handler takes one parameter of every type the console converts.
//
// Linking this file registers "Game.dll" as a test assembly (a static initialiser calls
// enginetests::AddTestAssembly), so the game's classes are described before the first test.
//
// Collector rules: no managed reference in the fixture's own members; helpers return managed
// results on the stack.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

#include "Game/Board/BoardCommand.h"
#include "Game/Board/Cards.h"
#include "Game/Console/DevConsole.h"
#include "Game/Flow/AddCardCommand.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/LevelLoader.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace servicestests
{
// A game-event listener object that counts its calls.
struct EventCounter : scripting::Object
{
    SCRIPTING_OBJECT(EventCounter, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/Tests/EventCounter.members.inc"

    static EventCounter* New();
};

inline void EventCounter::Call()
{
    ++m_Calls;
}

class ServicesTest : public enginetests::ScriptedEngineTest
{
protected:
    void TearDown() override;

    scripting::Object* AddScriptTo(const char* gameObjectName, scripting::ClassRecord* klass);
    Game::GameRoot* NewGameRoot();
    // A game root and a "Level" object with a LevelSession and a LevelLoader (nothing built).
    Game::LevelLoader* NewLoaderScene();

    static scripting::String* Str(const char* text);
    static std::string Utf8(const scripting::String* text);
};

// A services test over localisation tables: the tables of `table` (comma-separated text) in English
// at set-up; no tables and English again at tear-down.
class LocalizedTextTest : public ServicesTest
{
protected:
    explicit LocalizedTextTest(const char* table) : m_Table(table) {}
    void SetUp() override;
    void TearDown() override;

private:
    const char* m_Table;
};
} // namespace servicestests
