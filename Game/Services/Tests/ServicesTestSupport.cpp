/*
 * Builds the scenes, strings and localisation state that the services tests share, and registers
 * what must exist before the first test. Static initialisers add the game's image as a test
 * assembly and queue the warm-ups, so linking this code is enough to have them run. The scene
 * helpers build on each other: a loader scene needs a game root first, and each helper reports a
 * failure and returns null when a script cannot be added. Localisation tables and the current
 * language are static, so the localised fixture sets them after the base set-up and resets them
 * before the base tear-down.
 */
#include "Game/Services/Tests/ServicesTestSupport.h"

#include "Game/Core/GameAssembly.h"
#include "Game/Core/GameEvent.h"
#include "Game/Services/Localization.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "Tests/Engine/WarmUpRun.h"

namespace servicestests
{
namespace
{
[[maybe_unused]] const bool g_GameAssemblyAdded = enginetests::AddTestAssembly(Game::kGameImageName);

// Declared ahead because the initialiser below takes its address, while the body needs the warm-up
// class defined at the end.
void WarmUpScene();

// One run through what the tests use (WarmUpScene, below), and the first-use metadata of the fixture
// classes of the engine tests' fixture assembly, before the first test (the environment does the
// game's classes).
[[maybe_unused]] const bool g_FixtureMetadataWarmedUp =
    enginetests::AddMetadataWarmUp(enginetests::kExportTestAssembly);
[[maybe_unused]] const bool g_SceneWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpScene);
} // namespace

EventCounter* EventCounter::New()
{
    return static_cast<EventCounter*>(scripting::ObjectNew(ManagedClass()));
}

// Destroys the script assets of the three classes that the scene helpers add, before the base
// class tears the rest down.
void ServicesTest::TearDown()
{
    for (scripting::ClassRecord* klass : {Game::GameRoot::ManagedClass(), Game::LevelSession::ManagedClass(),
                                          Game::LevelLoader::ManagedClass()})
        if (MonoScript* script = FindMonoScriptByClass(klass))
            DestroyObjectImmediately(script, true);
    ScriptedEngineTest::TearDown();
}

scripting::Object* ServicesTest::AddScriptTo(const char* gameObjectName, scripting::ClassRecord* klass)
{
    GameObject* native = NewGameObject(gameObjectName);
    MonoBehaviour* behaviour = native != nullptr ? AddScript(*native, klass) : nullptr;
    if (behaviour == nullptr)
    {
        // ADD_FAILURE is used because the ASSERT macros return without a value and cannot stand in
        // a function that returns a pointer. The test goes on, so callers must check for null.
        ADD_FAILURE() << "AddScriptTo: the script " << scripting::ClassGetName(klass) << " was not added";
        return nullptr;
    }
    return behaviour->GetInstance();
}

Game::GameRoot* ServicesTest::NewGameRoot()
{
    return static_cast<Game::GameRoot*>(
        AddScriptTo(Game::GameRoot::kGameObjectName, Game::GameRoot::ManagedClass()));
}

Game::LevelLoader* ServicesTest::NewLoaderScene()
{
    // The game root is made before the loader, so it is already there when the loader's script is
    // added.
    if (NewGameRoot() == nullptr)
        return nullptr;
    auto* loader = static_cast<Game::LevelLoader*>(AddScriptTo("Level", Game::LevelLoader::ManagedClass()));
    if (loader == nullptr)
        return nullptr;
    // The session goes on the loader's own game object and not on a new one, so the native object
    // is fetched back from the managed loader.
    auto* native = static_cast<GameObject*>(NativePtrFromManagedObject(loader->get_gameObject()));
    MonoBehaviour* session = AddScript(*native, Game::LevelSession::ManagedClass());
    if (session == nullptr)
    {
        ADD_FAILURE() << "NewLoaderScene: no session";
        return nullptr;
    }
    return loader;
}

scripting::String* ServicesTest::Str(const char* text)
{
    // Null stays null and does not become an empty string, so tests can pass a missing string on
    // purpose.
    return text != nullptr ? scripting::StringNew(text) : nullptr;
}

std::string ServicesTest::Utf8(const scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

void LocalizedTextTest::SetUp()
{
    ServicesTest::SetUp();
    // A fatal failure in the base set-up only returns from that function, so it has to be checked
    // here before the localisation is touched.
    if (HasFatalFailure())
        return;
    // Cleared first, so a key left by earlier code cannot answer for one that is missing from this
    // test's table.
    Game::Localization::ClearTables();
    Game::Localization::LoadText(Str(m_Table));
    Game::Localization::SetLanguageUtf8("en");
}

void LocalizedTextTest::TearDown()
{
    Game::Localization::ClearTables();
    Game::Localization::ResetLanguage();
    ServicesTest::TearDown();
}
} // namespace servicestests

namespace servicestests
{
#define SCRIPTING_MEMBERS_DEFINE EventCounter
#include "Game/Services/Tests/EventCounter.members.inc"
} // namespace servicestests

SCRIPTING_CLASS(servicestests::EventCounter, "ServicesFixture", "EventCounter",
                enginetests::kExportTestAssembly)
{
    using servicestests::EventCounter;
    using namespace servicestests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/Tests/EventCounter.members.inc"
}

namespace servicestests
{
namespace
{
// One run through what the tests use, so first-use state exists before the first test.
class ServicesWarmUp : public enginetests::WarmUpRun<ServicesTest>
{
protected:
    // Makes a loader scene with a listener, then drives the console and the rectangle helpers, and
    // ends with two frames.
    void Exercise() override
    {
        Game::LevelLoader* loader = NewLoaderScene();
        if (loader == nullptr)
            return;
        EventCounter* counter = EventCounter::New();
        loader->get_HandChanged()->AddListener(Game::GameEvent::MakeListener<&EventCounter::Call>(counter));
        Game::DevConsole* console = Game::DevConsole::New();
        console->RegisterCommand(Game::AddCardCommand::New(console));
        // Registers a second command of the same kind while the first is still there. The call is
        // wrapped so that an exception from it does not end the warm-up.
        enginetests::CatchManaged([&] { console->RegisterCommand(Game::AddCardCommand::New(console)); });
        // The lines differ in form to reach different parsing paths: two plain numbers, a word
        // where a number stood, a named argument, and a name not registered here.
        for (const char* line : {"addcard 1 2", "addcard x 2", "addcard steps=2 1", "none"})
            console->Execute(Str(line), true);
        console->UnregisterCommand(console->FindCommand(Str("addcard")));
        Game::RectSplit::Columns(RazezAraruz::Rect{0, 0, 1, 1});
        Game::RectSplit::Rows(RazezAraruz::Rect{0, 0, 1, 1}, 0.5f);
        RunFrames(2);
    }
};

void WarmUpScene()
{
    ServicesWarmUp warm;
    warm.Run();
}
} // namespace
} // namespace servicestests
