// The engine's per-frame, scene and life-cycle entry points reach the managed side over the real
// bindings: the player loop's "Update/ScriptRunDelayedTasks" system runs the main thread's
// synchronisation context, completing a scene load raises SceneManager.Internal_SceneLoaded into the
// managed listeners and the load operation's completed event, and the player's focus, pause, quit
// and low-memory events reach the scripts' messages and the Application handlers.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSynchronizationContext.h"
#include "PlatformDependent/Linux/Foundation/UserDefaults.h"
#include "PlatformDependent/Linux/HostInput.h"
#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ManagedLogCallback.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/Threading.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace enginetests
{
namespace entrypoints
{
using RazezAraruz::SceneManagement::LoadSceneMode;
using RazezAraruz::SceneManagement::Scene;

struct Seen
{
    std::vector<std::int32_t> posted;
    std::vector<std::int32_t> loadedHandles;
    std::vector<LoadSceneMode> loadedModes;
};
inline Seen g_Seen;

struct Callbacks : scripting::Object
{
    SCRIPTING_OBJECT(Callbacks, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/EntryPointCallbacks.members.inc"
};
#define SCRIPTING_MEMBERS_DEFINE Callbacks
#include "Runtime/Export/Tests/EntryPointCallbacks.members.inc"
void Callbacks::Posted(scripting::Object* state)
{
    g_Seen.posted.push_back(*static_cast<std::int32_t*>(scripting::ObjectUnbox(state)));
}
void Callbacks::Loaded(Scene scene, LoadSceneMode mode)
{
    g_Seen.loadedHandles.push_back(scene.m_Handle);
    g_Seen.loadedModes.push_back(mode);
}
struct SceneLoadedHandler : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(SceneLoadedHandler, scripting::MulticastDelegate)
};

// The completion event of a scene load: each call records the operation it was given.
struct LoadCompletions
{
    static constexpr int kCapacity = 4;
    RazezAraruz::AsyncOperation* operations[kCapacity] = {};
    int count = 0;
};
inline LoadCompletions g_Completions;
struct LoadListener : scripting::Object
{
    SCRIPTING_OBJECT(LoadListener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/LoadListener.members.inc"
};
#define SCRIPTING_MEMBERS_DEFINE LoadListener
#include "Runtime/Export/Tests/LoadListener.members.inc"
void LoadListener::Completed(RazezAraruz::AsyncOperation* operation)
{
    if (g_Completions.count < LoadCompletions::kCapacity)
        g_Completions.operations[g_Completions.count++] = operation;
}
struct LoadCompletedHandler : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(LoadCompletedHandler, scripting::MulticastDelegate)
};

// What the player's life-cycle events reached, in order ("<tag> focus false", "low memory native",
// "wants to quit", ...).
inline std::vector<std::string> g_LifeCycle;
inline bool g_AgreeToQuit = true;

// A script that hears the application messages; m_Tag names it in the records.
struct LifeCycleScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(LifeCycleScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/LifeCycleScript.members.inc"
    std::string Name(const char* what) const
    {
        return std::to_string(m_Tag) + " " + what;
    }
};
#define SCRIPTING_MEMBERS_DEFINE LifeCycleScript
#include "Runtime/Export/Tests/LifeCycleScript.members.inc"
void LifeCycleScript::OnApplicationFocus(bool focus)
{
    g_LifeCycle.push_back(Name(focus ? "focus true" : "focus false"));
}
void LifeCycleScript::OnApplicationPause(bool paused)
{
    g_LifeCycle.push_back(Name(paused ? "pause true" : "pause false"));
}
void LifeCycleScript::OnApplicationQuit()
{
    g_LifeCycle.push_back(Name("quit"));
}

// The Application handlers the tests subscribe.
struct LifeCycleHandlers : scripting::Object
{
    SCRIPTING_OBJECT(LifeCycleHandlers, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/LifeCycleHandlers.members.inc"
};
#define SCRIPTING_MEMBERS_DEFINE LifeCycleHandlers
#include "Runtime/Export/Tests/LifeCycleHandlers.members.inc"
void LifeCycleHandlers::LowMemory()
{
    g_LifeCycle.push_back("low memory managed");
}
bool LifeCycleHandlers::WantsToQuit()
{
    g_LifeCycle.push_back("wants to quit");
    return g_AgreeToQuit;
}
void LifeCycleHandlers::Quitting()
{
    g_LifeCycle.push_back("quitting");
}

// What the log handlers heard: "<slot> <message> <type>".
inline std::vector<std::string> g_Heard;
// The main-thread handler logs a line of its own when set.
inline bool g_HandlerLogs = false;
// A handle the main-thread handler reads, so that a call from under the kit's handle-table lock
// would deadlock.
inline scripting::GCHandle g_HandlerHandle = 0;
struct LogHandlers : scripting::Object
{
    SCRIPTING_OBJECT(LogHandlers, scripting::Object)
    static void Record(const char* slot, scripting::String* text, RazezAraruz::LogType type)
    {
        std::string message;
        scripting::StringToUtf8(text, message);
        g_Heard.push_back(std::string(slot) + " " + message + " " + std::to_string(static_cast<int>(type)));
    }
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/LogHandlers.members.inc"
};
#define SCRIPTING_MEMBERS_DEFINE LogHandlers
#include "Runtime/Export/Tests/LogHandlers.members.inc"
void LogHandlers::Main(scripting::String* text, scripting::String*, RazezAraruz::LogType type)
{
    Record("main", text, type);
    if (g_HandlerHandle != 0)
        scripting::GCHandleGetTarget(g_HandlerHandle);
    if (g_HandlerLogs)
        LogString("said by the handler");
}
void LogHandlers::Threaded(scripting::String* text, scripting::String*, RazezAraruz::LogType type)
{
    Record("threaded", text, type);
}
} // namespace entrypoints
} // namespace enginetests

SCRIPTING_CLASS(enginetests::entrypoints::LogHandlers, "ExportTests", "LogHandlers",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests::entrypoints;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/LogHandlers.members.inc"
}

SCRIPTING_CLASS(enginetests::entrypoints::LifeCycleScript, "ExportTests", "LifeCycleScript",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests::entrypoints;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/LifeCycleScript.members.inc"
}
SCRIPTING_CLASS(enginetests::entrypoints::LifeCycleHandlers, "ExportTests", "LifeCycleHandlers",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests::entrypoints;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/LifeCycleHandlers.members.inc"
}

SCRIPTING_CLASS(enginetests::entrypoints::Callbacks, "ExportTests", "EntryPointCallbacks",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests::entrypoints;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/EntryPointCallbacks.members.inc"
}
SCRIPTING_CLASS(enginetests::entrypoints::SceneLoadedHandler, "ExportTests", "SceneLoadedHandler",
                enginetests::kExportTestAssembly)
{
}
SCRIPTING_CLASS(enginetests::entrypoints::LoadListener, "ExportTests", "LoadListener",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests::entrypoints;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/LoadListener.members.inc"
}
SCRIPTING_CLASS(enginetests::entrypoints::LoadCompletedHandler, "ExportTests", "LoadCompletedHandler",
                enginetests::kExportTestAssembly)
{
}

namespace enginetests
{
namespace
{
using entrypoints::g_Seen;
using RazezAraruz::DurezSynchronizationContext;
using RazezAraruz::SceneManagement::LoadSceneMode;
using RazezAraruz::SceneManagement::SceneManager;

scripting::MethodRecord* CallbackMethod(const char* name, int parameters)
{
    return scripting::ClassGetMethodFromName(entrypoints::Callbacks::ManagedClass(), name, parameters);
}

class PlayerEntryPoints : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        g_Seen = entrypoints::Seen{};
        m_Saved = scripting::GCHandleNew(scripting::SynchronizationContext::GetCurrent(), false);
    }
    void TearDown() override
    {
        SceneManager::Statics()->s_SceneLoaded = nullptr;
        scripting::SynchronizationContext::SetSynchronizationContext(
            static_cast<scripting::SynchronizationContext*>(scripting::GCHandleGetTarget(m_Saved)));
        scripting::GCHandleFree(m_Saved);
        EngineTest::TearDown();
    }
    scripting::GCHandle m_Saved = scripting::kInvalidGCHandle;
};

TEST_F(PlayerEntryPoints, TheDelayedTasksSystemRunsThePostedWorkOncePerFrame)
{
    RegisterPlayerLoopCallbacks();
    ASSERT_TRUE(IsPlayerLoopScriptingAvailable());
    PlayerLoopCallback system = PlayerLoopSlot(PlayerLoopSystem::Update_ScriptRunDelayedTasks);
    ASSERT_NE(system, nullptr);

    scripting::SynchronizationContext::SetSynchronizationContext(nullptr);
    InitializeSynchronizationContextEntry();
    auto* context =
        static_cast<DurezSynchronizationContext*>(scripting::SynchronizationContext::GetCurrent());
    ASSERT_NE(context, nullptr) << "the domain's entry point installs the context";
    ASSERT_EQ(scripting::ObjectGetClass(context), DurezSynchronizationContext::ManagedClass());

    auto* callback = static_cast<scripting::SendOrPostCallback*>(scripting::DelegateNew(
        scripting::SendOrPostCallback::ManagedClass(), nullptr, CallbackMethod("Posted", 1), nullptr));
    for (std::int32_t value : {1, 2})
        context->Post(callback, scripting::ValueBox(scripting::Int32Class(), &value));
    system();
    EXPECT_EQ(g_Seen.posted, (std::vector<std::int32_t>{1, 2}));
    std::int32_t three = 3;
    context->Post(callback, scripting::ValueBox(scripting::Int32Class(), &three));
    EXPECT_EQ(g_Seen.posted.size(), 2u) << "posted work waits for the frame";
    system();
    EXPECT_EQ(g_Seen.posted, (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(PlayerEntryPoints, CompletingASceneLoadRaisesSceneLoadedInManagedCode)
{
    ASSERT_NE(GetScriptingClassTableIfBuilt(GetCoreScriptingClassesModule()), nullptr);
    RuntimeSceneManager* manager = GetSceneManagerPtr();
    ASSERT_NE(manager, nullptr);
    DurezScene* scene = nullptr;
    for (size_t i = 0; i < manager->GetSceneCount() && scene == nullptr; ++i)
        if (manager->GetSceneAt(i)->GetHandle() == SceneManagerGetActiveSceneHandle())
            scene = manager->GetSceneAt(i);
    ASSERT_NE(scene, nullptr);

    scripting::Delegate* listener = scripting::DelegateNew(entrypoints::SceneLoadedHandler::ManagedClass(),
                                                           nullptr, CallbackMethod("Loaded", 2), nullptr);
    SceneManager::AddSceneLoaded(listener);
    manager->CompleteSceneLoad(scene, SceneLoadMode::kAdditive);
    ASSERT_EQ(g_Seen.loadedHandles.size(), 1u);
    EXPECT_EQ(g_Seen.loadedHandles[0], scene->GetHandle());
    EXPECT_EQ(g_Seen.loadedModes[0], LoadSceneMode::Additive);

    SceneManager::RemoveSceneLoaded(listener);
    manager->CompleteSceneLoad(scene, SceneLoadMode::kSingle);
    EXPECT_EQ(g_Seen.loadedHandles.size(), 1u) << "a removed listener hears nothing";
}

// A scene in the build list whose level and shared-assets files are empty serialized files in a
// temporary folder (the persistent manager maps the build's file names onto them).
class SceneLoadCompletion : public PlayerEntryPoints
{
protected:
    void SetUp() override
    {
        PlayerEntryPoints::SetUp();
        if (HasFatalFailure())
            return;
        entrypoints::g_Completions = entrypoints::LoadCompletions{};
        m_OwnsPersistentManager = GetPersistentManagerPtr() == nullptr;
        if (m_OwnsPersistentManager)
            InitPersistentManager();
        BuildSettings* settings = NewManagerObject<BuildSettings>();
        ASSERT_NE(settings, nullptr);
        settings->scenes.push_back(core::string("Assets/Loaded.durez", kMemString));
        settings->AwakeFromLoad(kAwakeFromCode);
        SetManagerInContext(kManagerBuildSettings, settings);
        for (const char* name : {"level0", "sharedassets0.assets"})
        {
            const std::string path = m_Folder.Path() + "/" + name;
            ASSERT_TRUE(SerializedFileWriter().WriteFile(path));
            GetPersistentManager().SetPathRemap(name, path.c_str());
        }
    }
    void TearDown() override
    {
        // The operations hold scene records: they go before the scene manager does.
        DestroyPreloadManager();
        if (PersistentManager* persistent = GetPersistentManagerPtr())
        {
            for (const char* name : {"level0", "sharedassets0.assets"})
                persistent->SetPathRemap(name, nullptr);
        }
        if (m_OwnsPersistentManager)
            CleanupPersistentManager();
        PlayerEntryPoints::TearDown();
    }

    static scripting::Delegate* Listener()
    {
        return scripting::DelegateNew(
            entrypoints::LoadCompletedHandler::ManagedClass(), nullptr,
            scripting::ClassGetMethodFromName(entrypoints::LoadListener::ManagedClass(), "Completed", 1),
            nullptr);
    }

    TemporaryDirectory m_Folder{"scene-load-completion"};
    bool m_OwnsPersistentManager = false;
};

TEST_F(SceneLoadCompletion, TheLoadOperationsCompletedEventRunsWhenTheEngineFinishesTheLoad)
{
    RazezAraruz::AsyncOperation* operation =
        SceneManager::LoadSceneAsync(scripting::StringNew("Loaded"), LoadSceneMode::Additive);
    ASSERT_NE(operation, nullptr);
    ASSERT_NE(operation->m_Ptr, nullptr);
    EXPECT_FALSE(operation->get_isDone());
    operation->add_completed(Listener());
    EXPECT_EQ(entrypoints::g_Completions.count, 0) << "the load has not finished";

    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(operation->get_isDone());
    ASSERT_EQ(entrypoints::g_Completions.count, 1);
    EXPECT_EQ(entrypoints::g_Completions.operations[0], operation);

    // Finished: a callback added now runs at once; nothing runs twice.
    operation->add_completed(Listener());
    EXPECT_EQ(entrypoints::g_Completions.count, 2);
    GetPreloadManager().UpdatePreloading();
    EXPECT_EQ(entrypoints::g_Completions.count, 2);

    // The wrapper's reference goes back as its finaliser would hand it.
    operation->Finalize();
    EXPECT_EQ(operation->m_Ptr, nullptr);
}

// The player's life cycle (Player.h) as scripts hear it: the focus, pause and quit messages on the
// scripts of active game objects, and the Application handlers behind the low-memory notice and the
// quit.
class PlayerLifeCycleEvents : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        entrypoints::g_LifeCycle.clear();
        entrypoints::g_AgreeToQuit = true;
        // The player acts on focus and quits only once its managers are loaded.
        BuildSettings* settings = NewManagerObject<BuildSettings>();
        ASSERT_NE(settings, nullptr);
        SetManagerInContext(kManagerBuildSettings, settings);
    }
    void TearDown() override
    {
        // The focus is process state: every test starts focused.
        if (!GetPlayerFocus())
            SetPlayerFocus(true);
        ScriptedEngineTest::TearDown();
        std::vector<std::string>().swap(entrypoints::g_LifeCycle);
    }

    // A game object with the listening script, tagged; inactive when asked.
    void AddListener(std::int32_t tag, bool active = true)
    {
        GameObject* gameObject = NewGameObject(("Listener " + std::to_string(tag)).c_str());
        ASSERT_NE(gameObject, nullptr);
        MonoBehaviour* behaviour = AddScript(*gameObject, entrypoints::LifeCycleScript::ManagedClass());
        ASSERT_NE(behaviour, nullptr);
        static_cast<entrypoints::LifeCycleScript*>(behaviour->GetInstance())->m_Tag = tag;
        if (!active)
            GameObjectSetActive(*gameObject, false);
    }
    static scripting::Delegate* Handler(scripting::ClassRecord* delegateClass, const char* method)
    {
        return scripting::DelegateNew(
            delegateClass, nullptr,
            scripting::ClassGetMethodFromName(entrypoints::LifeCycleHandlers::ManagedClass(), method, 0),
            nullptr);
    }
    static const MessageIdentifier* MessageNamed(const char* name)
    {
        const MessageHandler& handler = GetMessageHandler();
        for (size_t id = 0; id < handler.GetMessageCount(); ++id)
        {
            const MessageIdentifier* message = handler.GetIdentifierByID(static_cast<int32_t>(id));
            if (message != nullptr && message->messageName != nullptr &&
                std::string_view(message->messageName) == name)
                return message;
        }
        return nullptr;
    }
    using Records = std::vector<std::string>;
};

TEST_F(PlayerLifeCycleEvents, FocusChangesReachTheScriptsOfActiveGameObjectsOncePerChange)
{
    AddListener(1);
    AddListener(2, false);
    ASSERT_TRUE(GetPlayerFocus());
    SetPlayerFocus(false);
    EXPECT_EQ(entrypoints::g_LifeCycle, Records{"1 focus false"});
    SetPlayerFocus(false);
    EXPECT_EQ(entrypoints::g_LifeCycle, Records{"1 focus false"}) << "no change, no message";
    SetPlayerFocus(true);
    EXPECT_EQ(entrypoints::g_LifeCycle, (Records{"1 focus false", "1 focus true"}));
}

TEST_F(PlayerLifeCycleEvents, ThePauseMessageCarriesItsFlagToTheScripts)
{
    AddListener(1);
    AddListener(2, false);
    // The host's pause entry points send it; the engine declares it with its one bool argument.
    const MessageIdentifier* pause = MessageNamed("OnApplicationPause");
    ASSERT_NE(pause, nullptr);
    for (bool paused : {true, false})
    {
        MessageData data(paused ? 1 : 0, GetMessageParameterType(MessageParameterType::kBool));
        SendMessageToActiveGameObjects(*pause, data);
    }
    EXPECT_EQ(entrypoints::g_LifeCycle, (Records{"1 pause true", "1 pause false"}));
}

void RecordNativeLowMemory()
{
    entrypoints::g_LifeCycle.push_back("low memory native");
}

TEST_F(PlayerLifeCycleEvents, LowMemoryRunsTheEngineCallbacksThenTheManagedHandlers)
{
    ASSERT_TRUE(GlobalCallbacksGet()[kGlobalCallbackLowMemory].RegisterWith<>(&RecordNativeLowMemory));
    scripting::Delegate* handler = Handler(RazezAraruz::LowMemoryCallback::ManagedClass(), "LowMemory");
    RazezAraruz::Application::add_lowMemory(handler);
    PlayerLowMemory();
    RazezAraruz::Application::remove_lowMemory(handler);
    PlayerLowMemory();
    GlobalCallbacksGet()[kGlobalCallbackLowMemory].UnregisterWith<>(&RecordNativeLowMemory);
    EXPECT_EQ(entrypoints::g_LifeCycle,
              (Records{"low memory native", "low memory managed", "low memory native"}));
}

TEST_F(PlayerLifeCycleEvents, AQuitTellsTheScriptsAsksTheGameAndRunsTheQuittingHandlersOnlyWhenAgreed)
{
    PlayerSettings* player = NewManagerObject<PlayerSettings>();
    InputManager* input = NewManagerObject<InputManager>();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(input, nullptr);
    SetManagerInContext(kManagerPlayerSettings, player);
    SetManagerInContext(kManagerInputManager, input);
    AddListener(1);
    scripting::Delegate* wants = Handler(RazezAraruz::WantsToQuitPredicate::ManagedClass(), "WantsToQuit");
    scripting::Delegate* quitting = Handler(scripting::Action::ManagedClass(), "Quitting");
    RazezAraruz::Application::add_wantsToQuit(wants);
    RazezAraruz::Application::add_quitting(quitting);

    entrypoints::g_AgreeToQuit = false;
    EXPECT_FALSE(PlayerTryQuit(PlayerQuitMode::kAskFirst));
    EXPECT_EQ(entrypoints::g_LifeCycle, (Records{"1 quit", "wants to quit"}));
    EXPECT_FALSE(input->IsQuitRequested()) << "the refusal takes the request back";

    entrypoints::g_LifeCycle.clear();
    entrypoints::g_AgreeToQuit = true;
    EXPECT_TRUE(PlayerTryQuit(PlayerQuitMode::kAskFirst));
    RazezAraruz::Application::remove_wantsToQuit(wants);
    RazezAraruz::Application::remove_quitting(quitting);
    EXPECT_EQ(entrypoints::g_LifeCycle, (Records{"1 quit", "wants to quit", "quitting"}));
}
// ---- The host's pause protocol ----

// DurezPause without an announcement tells the scripts itself, every time; an announced pause is
// told by the next frame's platform-event delivery and DurezPause stays silent.
TEST_F(PlayerLifeCycleEvents, AnUnannouncedPauseTellsTheScriptsAtOnceEachTime)
{
    AddListener(1);
    AddListener(2, false);
    DurezPause(true);
    EXPECT_TRUE(DurezQueryPaused());
    DurezPause(true);
    EXPECT_EQ(entrypoints::g_LifeCycle, (Records{"1 pause true", "1 pause true"}));
    DurezPause(false);
    EXPECT_FALSE(DurezQueryPaused());
    EXPECT_EQ(entrypoints::g_LifeCycle, (Records{"1 pause true", "1 pause true", "1 pause false"}));
}

// The pause entry point raises the application's life-cycle list when the pause state changes:
// suspended as the player pauses in the background, resumed as it runs again; a call that changes
// nothing raises nothing.
std::vector<int32_t> g_LifecycleHeard;
void HearLifecycle(int32_t event)
{
    g_LifecycleHeard.push_back(event);
}

TEST_F(PlayerLifeCycleEvents, APauseThatChangesTheStateRaisesTheApplicationsLifeCycle)
{
    CallbackArray& lifecycle = GlobalCallbacksGet()[kGlobalCallbackApplicationLifecycle];
    g_LifecycleHeard.clear();
    ASSERT_TRUE(lifecycle.RegisterWith<int32_t>(&HearLifecycle));
    struct Unregister
    {
        CallbackArray& array;
        ~Unregister() { array.UnregisterWith<int32_t>(&HearLifecycle); }
    } unregister{lifecycle};
    struct Step
    {
        int32_t pause;
        std::vector<int32_t> heard; // after the call
    };
    const Step steps[] = {
        {0, {}},                        // already running
        {1, {1}},                       // suspended
        {1, {1}},                       // still paused
        {2, {1}},                       // another pause value: paused already
        {0, {1, 0}},                    // resumed
        {2, {1, 0, 1}},                 // any non-zero value pauses
        {0, {1, 0, 1, 0}},
    };
    for (const Step& step : steps)
    {
        DurezPause(step.pause);
        EXPECT_EQ(g_LifecycleHeard, step.heard) << "after DurezPause(" << step.pause << ")";
    }
}

TEST_F(PlayerLifeCycleEvents, AnAnnouncedPauseAndResumeReachTheScriptsInTheNextFrame)
{
    RegisterPlayerLoopCallbacks();
    PlayerLoopCallback deliver = PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_DeliverIosPlatformEvents);
    ASSERT_EQ(deliver, &DeliverPlatformEvents);
    AddListener(1);
    DurezSetFocus(false);
    DurezAnnouncePause();
    EXPECT_EQ(entrypoints::g_LifeCycle, Records{"1 focus false"}) << "queued, not sent";
    deliver();
    EXPECT_EQ(entrypoints::g_LifeCycle, (Records{"1 focus false", "1 pause true"}));
    DurezPause(true);
    EXPECT_TRUE(DurezQueryPaused());
    EXPECT_EQ(entrypoints::g_LifeCycle.size(), 2u) << "an announced pause is not told twice";

    DurezAnnounceResume();
    DurezPause(false);
    DurezSetFocus(true);
    EXPECT_FALSE(DurezQueryPaused());
    EXPECT_EQ(entrypoints::g_LifeCycle, (Records{"1 focus false", "1 pause true", "1 focus true"}));
    deliver();
    deliver();
    EXPECT_EQ(entrypoints::g_LifeCycle,
              (Records{"1 focus false", "1 pause true", "1 focus true", "1 pause false"}));
}

// The announcements' refusals: a resume is not announced while running, a pause not while paused,
// and neither while the other's message is still queued; DurezPause then tells the scripts itself.
TEST_F(PlayerLifeCycleEvents, AnnouncementsThatCannotBeQueuedLeaveTheMessageToDurezPause)
{
    AddListener(1);
    DurezAnnounceResume(); // running: nothing to resume
    DeliverPlatformEvents();
    EXPECT_TRUE(entrypoints::g_LifeCycle.empty());

    DurezPause(true);
    DurezAnnouncePause(); // paused already
    DeliverPlatformEvents();
    EXPECT_EQ(entrypoints::g_LifeCycle, Records{"1 pause true"});

    DurezAnnounceResume();
    DurezPause(false);    // announced: silent
    DurezAnnouncePause(); // refused: the resume is still queued
    DurezPause(true);     // so this one tells
    EXPECT_EQ(entrypoints::g_LifeCycle, (Records{"1 pause true", "1 pause true"}));
    DeliverPlatformEvents(); // the queued resume, late
    EXPECT_EQ(entrypoints::g_LifeCycle, (Records{"1 pause true", "1 pause true", "1 pause false"}));

    entrypoints::g_LifeCycle.clear();
    DurezPause(false);
    DurezAnnouncePause();
    DurezPause(true);      // announced: silent
    DurezAnnounceResume(); // refused: the pause is still queued
    DurezPause(false);     // so this one tells
    DeliverPlatformEvents();
    EXPECT_EQ(entrypoints::g_LifeCycle, (Records{"1 pause false", "1 pause false", "1 pause true"}));
}

// Any pause value but 0 pauses; only 1 tells the scripts "true".
TEST_F(PlayerLifeCycleEvents, APauseValueOtherThanOneStillPausesButTellsFalse)
{
    AddListener(1);
    DurezPause(2);
    EXPECT_TRUE(DurezQueryPaused());
    DurezPause(0);
    EXPECT_FALSE(DurezQueryPaused());
    EXPECT_EQ(entrypoints::g_LifeCycle, (Records{"1 pause false", "1 pause false"}));
}

// Calls from another thread change nothing there: they wait for the main thread's next platform-event
// delivery, which applies them in call order before the queued messages.
TEST_F(PlayerLifeCycleEvents, PauseCallsFromAnotherThreadWaitForTheMainThreadInCallOrder)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    AddListener(1);
    std::thread other(
        []
        {
            DurezPause(1);
            DurezPause(0);
            DurezAnnouncePause();
            DurezPause(2);
        });
    other.join();
    EXPECT_FALSE(DurezQueryPaused()) << "nothing is applied off the main thread";
    EXPECT_TRUE(entrypoints::g_LifeCycle.empty());
    DeliverPlatformEvents();
    EXPECT_TRUE(DurezQueryPaused()) << "the last call paused";
    EXPECT_EQ(entrypoints::g_LifeCycle, (Records{"1 pause true", "1 pause false", "1 pause true"}))
        << "the announced pause is silent and its message follows the calls";
    DeliverPlatformEvents();
    EXPECT_EQ(entrypoints::g_LifeCycle.size(), 3u) << "applied once";
    DurezPause(0);
}

// Every pause and resume writes the preferences to their file.
TEST_F(PlayerLifeCycleEvents, APauseWritesThePreferences)
{
    TemporaryDirectory folder;
    const std::string path = folder.Path() + "/preferences.json";
    ASSERT_TRUE(SetStandardUserDefaultsPath(path));
    PlayerPrefsSetInt(core::string("level"), 3);
    DurezPause(1);
    UserDefaults reread;
    ASSERT_EQ(reread.Open(path), UserDefaultsOpenResult::kLoaded);
    EXPECT_TRUE(reread.HasKey("level"));
    PlayerPrefsSetInt(core::string("level"), 4);
    DurezPause(0);
    ASSERT_EQ(reread.Open(path), UserDefaultsOpenResult::kLoaded);
    UserDefaultsValue value;
    ASSERT_TRUE(reread.Get("level", value));
    EXPECT_EQ(value.integer, 4);
}

// Focus loss drops the platform's touches before the scripts hear it.
TEST_F(PlayerLifeCycleEvents, FocusLossDropsTheTouches)
{
    Touch touch;
    touch.phase = TouchPhase::kMoved;
    ASSERT_TRUE(GetHostInput().SetScriptedTouches(&touch, 1));
    DurezSetFocus(true);
    EXPECT_EQ(GetHostInput().TouchCount(), 1) << "no change of focus, nothing dropped";
    DurezSetFocus(false);
    EXPECT_EQ(GetHostInput().TouchCount(), 0);
    GetHostInput().ClearScriptedTouches();
}

// ---- The game's log handlers ----

class ManagedLogForwarding : public PlayerLifeCycleEvents
{
protected:
    void SetUp() override
    {
        PlayerLifeCycleEvents::SetUp();
        if (HasFatalFailure())
            return;
        entrypoints::g_Heard.clear();
        // Each handler is added before the next is made: the fixture lives on the native heap, which
        // the collector does not scan, so only the event's static field keeps a handler alive.
        m_Main = LogHandler("Main");
        RazezAraruz::Application::add_logMessageReceived(m_Main);
        m_Threaded = LogHandler("Threaded");
        RazezAraruz::Application::add_logMessageReceivedThreaded(m_Threaded);
    }
    void TearDown() override
    {
        RazezAraruz::Application::remove_logMessageReceived(m_Main);
        RazezAraruz::Application::remove_logMessageReceivedThreaded(m_Threaded);
        entrypoints::g_HandlerLogs = false;
        if (entrypoints::g_HandlerHandle != 0)
            scripting::GCHandleFree(entrypoints::g_HandlerHandle);
        entrypoints::g_HandlerHandle = 0;
        PlayerLifeCycleEvents::TearDown();
        std::vector<std::string>().swap(entrypoints::g_Heard);
    }
    static scripting::Delegate* LogHandler(const char* method)
    {
        return scripting::DelegateNew(
            RazezAraruz::LogCallback::ManagedClass(), nullptr,
            scripting::ClassGetMethodFromName(entrypoints::LogHandlers::ManagedClass(), method,
                                              scripting::kAnyParameterCount),
            nullptr);
    }
    scripting::Delegate* m_Main = nullptr;
    scripting::Delegate* m_Threaded = nullptr;
};

TEST_F(ManagedLogForwarding, MainThreadEntriesReachBothHandlersWithTheirType)
{
    LogString("plain");
    WarningString("careful");
    EXPECT_EQ(entrypoints::g_Heard,
              (Records{"main plain 3", "threaded plain 3", "main careful 2", "threaded careful 2"}));
}

// A thread not attached to the runtime may not run managed code: its entries wait and reach only the
// threaded handler, on the main thread, before the main thread's next entry (or at the frame's end).
TEST_F(ManagedLogForwarding, EntriesOfUnattachedThreadsReachTheThreadedHandlerLaterInOrder)
{
    std::thread worker(
        []
        {
            LogString("one");
            LogString("two");
        });
    worker.join();
    EXPECT_TRUE(entrypoints::g_Heard.empty());
    EXPECT_EQ(GetQueuedManagedLogEntryCount(), 2u);
    LogString("three");
    EXPECT_EQ(entrypoints::g_Heard,
              (Records{"threaded one 3", "threaded two 3", "main three 3", "threaded three 3"}));

    entrypoints::g_Heard.clear();
    std::thread again([] { ErrorString("four"); });
    again.join();
    EXPECT_EQ(DeliverQueuedManagedLogEntries(), 1u);
    EXPECT_EQ(entrypoints::g_Heard, Records{"threaded four 0"});
    EXPECT_EQ(GetQueuedManagedLogEntryCount(), 0u);
}

// An attached thread's entry goes at once, to the threaded handler only.
TEST_F(ManagedLogForwarding, EntriesOfAttachedThreadsReachOnlyTheThreadedHandlerAtOnce)
{
    std::thread worker(
        []
        {
            scripting::ThreadAttach(scripting::DomainGet());
            WarningString("from a worker");
        });
    worker.join();
    EXPECT_EQ(GetQueuedManagedLogEntryCount(), 0u);
    EXPECT_EQ(entrypoints::g_Heard, Records{"threaded from a worker 2"});
}

// The kit reports a stale handle under its handle-table lock: the handlers (which use that table) hear
// it only afterwards, at the frame's end; a handler run from under the lock would deadlock here.
TEST_F(ManagedLogForwarding, TheKitsOwnLinesWaitUntilItsLocksAreReleased)
{
    entrypoints::g_HandlerHandle = scripting::GCHandleNew(scripting::StringNew("kept"), false);
    LogCapture capture;
    EXPECT_EQ(scripting::GCHandleGetTarget(0x7ffffff0u), nullptr);
    ASSERT_EQ(capture.Count("stale or invalid handle"), 1u);
    EXPECT_TRUE(entrypoints::g_Heard.empty());
    EXPECT_EQ(GetQueuedManagedLogEntryCount(), 1u);
    EXPECT_EQ(DeliverQueuedManagedLogEntries(), 1u);
    ASSERT_EQ(entrypoints::g_Heard.size(), 2u);
    EXPECT_NE(entrypoints::g_Heard[0].find("main GCHandleGetTarget: stale or invalid handle"),
              std::string::npos);
    EXPECT_NE(entrypoints::g_Heard[1].find("threaded GCHandleGetTarget: stale"), std::string::npos);
}

// A handler that logs is not handed its own line (which still reaches the log): one call per entry.
TEST_F(ManagedLogForwarding, AHandlerThatLogsDoesNotHearItself)
{
    entrypoints::g_HandlerLogs = true;
    LogCapture capture;
    LogString("outer");
    EXPECT_EQ(entrypoints::g_Heard, (Records{"main outer 3", "threaded outer 3"}));
    EXPECT_EQ(capture.Count("said by the handler"), 1u);
}

// Full queue: the entries past the bound are dropped and counted; the rest arrive.
TEST_F(ManagedLogForwarding, AFullQueueDropsAndCountsTheRest)
{
    const size_t droppedBefore = GetDroppedManagedLogEntryCount();
    std::thread worker(
        []
        {
            for (size_t i = 0; i < kMaxQueuedManagedLogEntries + 3; ++i)
                LogString("queued");
        });
    worker.join();
    EXPECT_EQ(GetQueuedManagedLogEntryCount(), kMaxQueuedManagedLogEntries);
    EXPECT_EQ(GetDroppedManagedLogEntryCount() - droppedBefore, 3u);
    EXPECT_EQ(DeliverQueuedManagedLogEntries(), kMaxQueuedManagedLogEntries);
    EXPECT_EQ(entrypoints::g_Heard.size(), kMaxQueuedManagedLogEntries);
}
} // namespace
} // namespace enginetests
