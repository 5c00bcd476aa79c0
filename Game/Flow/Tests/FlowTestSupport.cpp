#include "Game/Flow/Tests/FlowTestSupport.h"
#include "Game/Flow/Tests/SaveFileCleanup.h"

#include "Game/Board/BlockTypes.h"
#include "Game/Core/GameAssembly.h"
#include "Game/Flow/GameInput.h"
#include "Game/Flow/SaveSystem.h"
#include "Game/Services/HapticFeedback.h"
#include "Game/Services/Haptics.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "PlatformDependent/Linux/UIKit/Feedback/FeedbackGenerator.h"
#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/MemoryLabelLeakListener.h"

#include "MobileServices/MobileServices.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

#include <string>

namespace flowtests
{
namespace
{
[[maybe_unused]] const bool g_GameAssemblyAdded = enginetests::AddTestAssembly(Game::kGameImageName);

void WarmUpScene();

// One run through what the tests use (WarmUpScene, below), and the first-use metadata of the fixture
// classes of the engine tests' fixture assembly, before the first test (the environment does the
// game's classes).
[[maybe_unused]] const bool g_FixtureMetadataWarmedUp =
    enginetests::AddMetadataWarmUp(enginetests::kExportTestAssembly);
[[maybe_unused]] const bool g_SceneWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpScene);
} // namespace

std::int32_t CallCounter::s_CallNumber = 0;

void CallCounter::Call()
{
    ++m_Calls;
    m_LastOrder = ++s_CallNumber;
    if (m_Event != nullptr && m_UnsubscribeMe != nullptr)
    {
        m_Event->RemoveListener(m_UnsubscribeMe);
        m_UnsubscribeMe = nullptr;
    }
    if (m_Event != nullptr && m_SubscribeOther != nullptr)
    {
        m_Event->AddListener(m_SubscribeOther);
        m_SubscribeOther = nullptr;
    }
}

void FlowTest::SetUp()
{
    ScriptedEngineTest::SetUp();
    // The ball's squash curve is an engine curve (Default and DynamicArray memory) that its managed
    // wrapper's finaliser releases once the conservative collector finds the wrapper unreachable; a
    // stale word can delay that into a later test, so these two labels are not compared per test.
    ExemptMemoryLabelFromThisTest(kMemDefault);
    ExemptMemoryLabelFromThisTest(kMemDynamicArray);
    CallCounter::s_CallNumber = 0;
    ResetGameState();
}

void FlowTest::ResetGameState()
{
    // Answers still queued are delivered (as not available), so no callback outlives its test.
    mobileservices::GetServices().Shutdown();
    mobileservices::GetServices().Update();
    Game::HapticFeedback::set_Enabled(false);
    // A host without the generator classes unless a test asks for them.
    uikit::SetFeedbackGeneratorClassesAvailable(false);
    uikit::ClearRecordedFeedback();
    RemoveSaveFiles();
    // Preferences an earlier test stored (the saves kept there among them).
    PlayerPrefsDeleteAll();
}

void FlowTest::TearDown()
{
    mobileservices::GetServices().Shutdown();
    mobileservices::GetServices().Update();
    // Scripts that managed AddComponent made for game classes (the game root and the input
    // diagnostic made by their get_Instance).
    for (scripting::ClassRecord* klass :
         {Game::GameRoot::ManagedClass(), Game::LevelSession::ManagedClass(),
          Game::LevelLoader::ManagedClass(), Game::VirtualInput::ManagedClass()})
        if (MonoScript* script = FindMonoScriptByClass(klass))
            DestroyObjectImmediately(script, true);
    ScriptedEngineTest::TearDown();
}

RazezAraruz::GameObject* FlowTest::NewObject(const char* name, bool active)
{
    GameObject* native = NewGameObject(name);
    if (native == nullptr)
    {
        ADD_FAILURE() << "NewObject: no game object";
        return nullptr;
    }
    auto* wrapper = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
    if (!active)
        wrapper->SetActive(false);
    return wrapper;
}

scripting::Object* FlowTest::AddScriptTo(RazezAraruz::GameObject* gameObject, scripting::ClassRecord* klass)
{
    auto* native = static_cast<GameObject*>(NativePtrFromManagedObject(gameObject));
    if (native == nullptr)
    {
        ADD_FAILURE() << "AddScriptTo: no game object";
        return nullptr;
    }
    MonoBehaviour* behaviour = AddScript(*native, klass);
    if (behaviour == nullptr)
    {
        ADD_FAILURE() << "AddScriptTo: the script " << scripting::ClassGetName(klass) << " was not added";
        return nullptr;
    }
    return behaviour->GetInstance();
}

Game::BoardBlock* FlowTest::NewBlockPrefab(scripting::ClassRecord* klass, const char* name)
{
    return static_cast<Game::BoardBlock*>(AddScriptTo(NewObject(name, false), klass));
}

Game::Ball* FlowTest::NewBallPrefab()
{
    return AddScriptTo<Game::Ball>(NewObject("Ball", false));
}

Game::BlockList* FlowTest::NewBlockList()
{
    auto* list = RazezAraruz::ScriptableObject::CreateInstance<Game::BlockList>();
    Track(list);
    if (list != nullptr && list->m_Blocks == nullptr)
        list->m_Blocks = scripting::List<Game::BoardBlock*>::New();
    return list;
}

Game::LevelData* FlowTest::NewLevel(const char* name, const char* layout, const char* hand)
{
    auto* level = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelData>();
    Track(level);
    if (level == nullptr)
    {
        ADD_FAILURE() << "NewLevel: no level";
        return nullptr;
    }
    level->set_name(scripting::StringNew(name));
    level->m_Layout = layout != nullptr ? scripting::StringNew(layout) : nullptr;
    level->m_Hand = hand != nullptr ? scripting::StringNew(hand) : nullptr;
    return level;
}

Game::GameRoot* FlowTest::NewGameRoot()
{
    return AddScriptTo<Game::GameRoot>(NewObject(Game::GameRoot::kGameObjectName));
}

Game::LevelLoader* FlowTest::NewLevelScene(bool withConsole)
{
    if (NewGameRoot() == nullptr)
        return nullptr;
    RazezAraruz::GameObject* holder = NewObject("Level");
    auto* loader = AddScriptTo<Game::LevelLoader>(holder);
    if (loader == nullptr)
        return nullptr;
    Game::BlockList* list = NewBlockList();
    if (list == nullptr)
        return nullptr;
    list->m_Blocks->Add(NewBlockPrefab(Game::FloorBlock::ManagedClass(), "Floor"));
    list->m_Blocks->Add(NewBlockPrefab(Game::StartBlock::ManagedClass(), "Start"));
    Game::BoardBlock* border = NewBlockPrefab(Game::FloorBlock::ManagedClass(), "Border");
    list->m_Blocks->Add(border);
    loader->m_BlockList = list;
    loader->m_BorderBlock = border;
    loader->m_BallPrefab = NewBallPrefab();
    // The session wakes after the loader is set, so it finds it on its own game object.
    auto* session = AddScriptTo<Game::LevelSession>(holder);
    if (session == nullptr)
        return nullptr;
    if (withConsole)
        session->set_Console(Game::DevConsole::New());
    return loader;
}

CallCounter* FlowTest::NewCounter()
{
    return static_cast<CallCounter*>(scripting::ObjectNew(CallCounter::ManagedClass()));
}

scripting::Delegate* FlowTest::ListenerOf(CallCounter* counter)
{
    return Game::GameEvent::MakeListener<&CallCounter::Call>(counter);
}

std::vector<std::int32_t> FlowTest::HandIds(Game::LevelLoader* loader)
{
    std::vector<std::int32_t> ids;
    scripting::List<Game::CardData*>* hand = loader->get_Hand();
    for (std::int32_t i = 0; hand != nullptr && i < hand->GetCount(); ++i)
        ids.push_back(hand->Data()[i]->Id);
    return ids;
}

std::int32_t FlowTest::ChildCount(Game::LevelLoader* loader)
{
    return loader->get_transform()->get_childCount();
}

int FlowTest::RunFramesUntil(const std::function<bool()>& done, int maxFrames, double step)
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

std::string FlowTest::Utf8(const scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

std::string FlowTest::Describe(scripting::Exception* exception)
{
    if (exception == nullptr)
        return std::string();
    return enginetests::ExceptionClassName(exception) + ": " + enginetests::ExceptionMessage(exception);
}
} // namespace flowtests

namespace flowtests
{
#define SCRIPTING_MEMBERS_DEFINE CallCounter
#include "Game/Flow/Tests/CallCounter.members.inc"
} // namespace flowtests

SCRIPTING_CLASS(flowtests::CallCounter, "FlowFixture", "CallCounter", enginetests::kExportTestAssembly)
{
    using flowtests::CallCounter;
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/CallCounter.members.inc"
}

namespace flowtests
{
namespace
{
// One run through what the tests use (a root made by get_Instance, a level scene, a load, a play to
// its end, undo, the console, unload and reload), so the engine's and the runtime's first-use state
// (script caches, generic lists, coroutine and delegate machinery) exists before the first test.
class SceneWarmUp : public enginetests::WarmUpRun<FlowTest>
{
protected:
    void Exercise() override
    {
        if (Game::GameRoot* made = Game::GameRoot::get_Instance())
            RazezAraruz::Object::DestroyImmediate(made->get_gameObject());
        Game::LevelLoader* loader = NewLevelScene(true);
        if (loader == nullptr)
            return;
        CallCounter* counter = NewCounter();
        loader->get_HandChanged()->AddListener(ListenerOf(counter));
        loader->get_MoveFinished()->AddListener(ListenerOf(counter));
        loader->get_Undone()->AddListener(RecordListenerOf(counter));
        loader->get_LevelLoaded()->AddListener(BoardListenerOf(counter));
        Game::LevelData* level = NewLevel("WarmUp", "1;0;0", "0,1;0,1");
        if (!loader->Load(level))
            return;
        loader->PlayCard(loader->get_Hand()->Data()[0], 2);
        RunFramesUntil([&] { return !loader->IsMoveRunning(); }, 300);
        loader->Undo();
        loader->Undo();
        if (Game::DevConsole* console = Game::LevelSession::RunningConsole())
        {
            console->Execute(scripting::StringNew("ball 2 1"), false);
            console->Execute(scripting::StringNew("ball x 1"), false);
        }
        enginetests::CatchManaged([&] { loader->ParseLayout(scripting::StringNew("1;x")); });
        enginetests::CatchManaged([&] { loader->ParseHand(scripting::StringNew("y")); });
        loader->Unload();
        loader->Load(level);
        loader->Restart();
        loader->Unload(false, true);
        Game::SaveSystem* save = Game::GameRoot::FindInstance()->get_SaveSystem();
        save->SetLevelResult(level, 0);
        save->IsLevelCompleted(level);
        save->DeleteAll();
        RunFrames(2);
    }
};

void WarmUpScene()
{
    SceneWarmUp warm;
    warm.Run();
}
} // namespace
} // namespace flowtests
