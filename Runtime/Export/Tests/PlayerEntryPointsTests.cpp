// The engine's per-frame and scene entry points reach the managed side over the real bindings: the
// player loop's "Update/ScriptRunDelayedTasks" system runs the main thread's synchronisation context,
// and completing a scene load raises SceneManager.Internal_SceneLoaded into the managed listeners.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSynchronizationContext.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/RuntimeSceneManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/Threading.h"
#include "Tests/MemoryLabelLeakListener.h"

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
} // namespace entrypoints
} // namespace enginetests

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
} // namespace
} // namespace enginetests
