// The engine's per-frame, scene and life-cycle entry points reach the managed side over the real
// bindings: the player loop's "Update/ScriptRunDelayedTasks" system runs the main thread's
// synchronisation context, completing a scene load raises SceneManager.Internal_SceneLoaded into the
// managed listeners and the load operation's completed event, and the player's focus, pause, quit
// and low-memory events reach the scripts' messages and the Application handlers.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSynchronizationContext.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/RuntimeSceneManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/Threading.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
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
    static void Posted(scripting::Object* state)
    {
        g_Seen.posted.push_back(*static_cast<std::int32_t*>(scripting::ObjectUnbox(state)));
    }
    static void Loaded(Scene scene, LoadSceneMode mode)
    {
        g_Seen.loadedHandles.push_back(scene.m_Handle);
        g_Seen.loadedModes.push_back(mode);
    }
};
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
    static void Completed(RazezAraruz::AsyncOperation* operation)
    {
        if (g_Completions.count < LoadCompletions::kCapacity)
            g_Completions.operations[g_Completions.count++] = operation;
    }
};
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
    std::int32_t m_Tag;
    std::string Name(const char* what) const { return std::to_string(m_Tag) + " " + what; }
    void OnApplicationFocus(bool focus) { g_LifeCycle.push_back(Name(focus ? "focus true" : "focus false")); }
    void OnApplicationPause(bool paused)
    {
        g_LifeCycle.push_back(Name(paused ? "pause true" : "pause false"));
    }
    void OnApplicationQuit() { g_LifeCycle.push_back(Name("quit")); }
};

// The Application handlers the tests subscribe.
struct LifeCycleHandlers : scripting::Object
{
    SCRIPTING_OBJECT(LifeCycleHandlers, scripting::Object)
    static void LowMemory() { g_LifeCycle.push_back("low memory managed"); }
    static bool WantsToQuit()
    {
        g_LifeCycle.push_back("wants to quit");
        return g_AgreeToQuit;
    }
    static void Quitting() { g_LifeCycle.push_back("quitting"); }
};
} // namespace entrypoints
} // namespace enginetests

SCRIPTING_CLASS(enginetests::entrypoints::LifeCycleScript, "ExportTests", "LifeCycleScript",
                enginetests::kExportTestAssembly)
{
    builder.Field<&enginetests::entrypoints::LifeCycleScript::m_Tag>("m_Tag");
    builder.Method<&enginetests::entrypoints::LifeCycleScript::OnApplicationFocus>("OnApplicationFocus");
    builder.Method<&enginetests::entrypoints::LifeCycleScript::OnApplicationPause>("OnApplicationPause");
    builder.Method<&enginetests::entrypoints::LifeCycleScript::OnApplicationQuit>("OnApplicationQuit");
}
SCRIPTING_CLASS(enginetests::entrypoints::LifeCycleHandlers, "ExportTests", "LifeCycleHandlers",
                enginetests::kExportTestAssembly)
{
    builder.Method<&enginetests::entrypoints::LifeCycleHandlers::LowMemory>("LowMemory");
    builder.Method<&enginetests::entrypoints::LifeCycleHandlers::WantsToQuit>("WantsToQuit");
    builder.Method<&enginetests::entrypoints::LifeCycleHandlers::Quitting>("Quitting");
}

SCRIPTING_CLASS(enginetests::entrypoints::Callbacks, "ExportTests", "EntryPointCallbacks",
                enginetests::kExportTestAssembly)
{
    builder.Method<&enginetests::entrypoints::Callbacks::Posted>("Posted");
    builder.Method<&enginetests::entrypoints::Callbacks::Loaded>("Loaded");
}
SCRIPTING_CLASS(enginetests::entrypoints::SceneLoadedHandler, "ExportTests", "SceneLoadedHandler",
                enginetests::kExportTestAssembly)
{
}
SCRIPTING_CLASS(enginetests::entrypoints::LoadListener, "ExportTests", "LoadListener",
                enginetests::kExportTestAssembly)
{
    builder.Method<&enginetests::entrypoints::LoadListener::Completed>("Completed");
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
} // namespace
} // namespace enginetests
