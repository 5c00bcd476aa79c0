// RazezAraruz.SceneManagement.Scene and SceneManager through their managed members: every call goes
// through the member's internal-call slot, so the signature texts and function types are exercised
// with the behaviour.

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/BindingHelpers.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using RazezAraruz::SceneManagement::LoadSceneMode;
using RazezAraruz::SceneManagement::Scene;
using RazezAraruz::SceneManagement::SceneManager;
using GameObjectList = scripting::List<RazezAraruz::GameObject*>;

// The text is copied through c_str(), so it ends at the first zero character; that is enough for
// comparing scene names.
std::string Utf8(ScriptingStringPtr string)
{
    core::string text;
    ManagedStringToUtf8(text, string);
    return std::string(text.c_str());
}

// List items are managed wrappers, so a test that holds native pointers has to unwrap an item
// before comparing identities.
Object* NativeItem(GameObjectList* list, int32_t index)
{
    return NativePtrFromManagedObject(list->GetItem(index));
}

// Adds nothing to EngineTest; it names the suite and serves as the base of the parameterised
// SceneLoadIcalls.
class SceneIcalls : public EngineTest
{
};

TEST_F(SceneIcalls, HandleZeroAndAMissingHandleNameNoScene)
{
    // The offset keeps this handle away from the active scene's: with an active handle of 5 the
    // loop tries 0, 1005 and -1.
    const int32_t missing = SceneManagerGetActiveSceneHandle() + 1000;
    for (int32_t handle : {0, missing, -1})
    {
        // The struct is filled straight from the number with no lookup, so each member below has
        // to cope with the bad handle by itself.
        const Scene scene{handle};
        EXPECT_FALSE(scene.IsValid()) << handle;
        EXPECT_EQ(scene.get_name(), nullptr) << handle;
        EXPECT_FALSE(scene.get_isLoaded()) << handle;
        EXPECT_EQ(scene.get_buildIndex(), -1) << handle;
        EXPECT_EQ(scene.get_rootCount(), 0) << handle;
        // No scene: asking for its roots is an argument error, not an empty answer.
        ScriptingExceptionPtr raised = CatchManaged([&] { scene.GetRootGameObjects(); });
        EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentException") << handle;
    }
}

TEST_F(SceneIcalls, TheActiveSceneAnswersThroughItsHandle)
{
    // Both objects become roots of the active scene, and the count of 2 at the end relies on that
    // scene having no other roots.
    NewGameObject("first");
    NewGameObject("second");
    const Scene active = SceneManager::GetActiveScene();
    // Fatal on zero, because the checks below would otherwise compare two answers about no scene
    // and pass without testing anything.
    ASSERT_NE(active.get_handle(), 0);
    EXPECT_EQ(active.get_handle(), SceneManagerGetActiveSceneHandle());
    EXPECT_TRUE(active.IsValid());
    ScriptingStringPtr name = active.get_name();
    ASSERT_NE(name, nullptr);
    // The managed answers are held against the native functions for the same handle, so the test
    // does not depend on what the scene is called or on its build index.
    EXPECT_EQ(Utf8(name), SceneGetNameByHandle(active.get_handle()));
    EXPECT_EQ(active.get_isLoaded(), SceneGetIsLoadedByHandle(active.get_handle()));
    EXPECT_EQ(active.get_buildIndex(), SceneGetBuildIndexByHandle(active.get_handle()));
    EXPECT_EQ(active.get_rootCount(), 2);
}

TEST_F(SceneIcalls, NoSceneManagerMeansNoActiveScene)
{
    // With the manager gone the managed getter still returns a Scene, one with handle 0, instead
    // of raising.
    DestroyRuntimeSceneManager();
    EXPECT_EQ(SceneManager::GetActiveScene().get_handle(), 0);
    EXPECT_FALSE(SceneManager::GetActiveScene().IsValid());
}

TEST_F(SceneIcalls, RootGameObjectsFillAShortListFromTheStart)
{
    GameObject* first = NewGameObject("first");
    GameObject* second = NewGameObject("second");
    const Scene active = SceneManager::GetActiveScene();

    // A list with room for one and a stale element: cleared, then grown to hold both roots.
    GameObjectList* list = GameObjectList::New(1);
    // The stale element is one of the real roots. Were the list not cleared, the count would be 3
    // (1 stale + 2 roots) and not 2.
    list->Add(static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(second)));
    active.GetRootGameObjects(list);
    ASSERT_EQ(list->GetCount(), 2);
    ASSERT_GE(list->GetCapacity(), 2);
    const Object* a = NativeItem(list, 0);
    const Object* b = NativeItem(list, 1);
    // The order of the roots is not part of the contract tested here, so both orders are accepted.
    EXPECT_TRUE((a == first && b == second) || (a == second && b == first));

    scripting::Array* fresh = active.GetRootGameObjects();
    ASSERT_EQ(scripting::ArrayLength(fresh), 2u);
    // With a length of 2, two different native objects rule out one root having been written into
    // both slots.
    EXPECT_NE(NativePtrFromManagedObject(scripting::ArrayData<ScriptingObjectPtr>(fresh)[0]),
              NativePtrFromManagedObject(scripting::ArrayData<ScriptingObjectPtr>(fresh)[1]));

    // A missing scene raises, and leaves the list empty rather than holding the old roots.
    ScriptingExceptionPtr missing = CatchManaged([&] { Scene{0}.GetRootGameObjects(list); });
    EXPECT_EQ(ExceptionClassName(missing), "System.ArgumentException");
    EXPECT_EQ(list->GetCount(), 0);

    // The public member raises on a null list and names its parameter, while the internal call in
    // the next test takes null and does nothing.
    ScriptingExceptionPtr raised = CatchManaged([&] { active.GetRootGameObjects(nullptr); });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException");
    EXPECT_EQ(ExceptionParamName(raised), "rootGameObjects");
}

// The internal call takes the list as System.Object; a list of another element type would get
// game-object references written into storage typed for something else.
TEST_F(SceneIcalls, ARootListOfAnotherElementTypeIsRefusedUntouched)
{
    // The scene needs a root, otherwise a wrongly accepted list would have nothing written into it
    // and the test could not tell.
    NewGameObject("root");
    const int32_t handle = SceneManager::GetActiveScene().get_handle();
    // Capacity 4 with one item leaves room for the root, so the refusal cannot come from a lack of
    // space.
    auto* numbers = scripting::List<std::int32_t>::New(4);
    numbers->Add(7);
    // Read after the Add. A list's version moves when its content is changed, so an equal version
    // afterwards shows that the list was not even cleared before the refusal.
    const int32_t version = numbers->m_Version;
    ScriptingExceptionPtr raised = CatchManaged([&] { Scene::GetRootGameObjectsInternal(handle, numbers); });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentException");
    EXPECT_EQ(numbers->GetCount(), 1);
    EXPECT_EQ(numbers->GetItem(0), 7);
    EXPECT_EQ(numbers->m_Version, version);

    // Not a list at all, and null: the same refusal, and nothing.
    raised = CatchManaged([&] { Scene::GetRootGameObjectsInternal(handle, scripting::StringNew("x")); });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentException");
    EXPECT_EQ(CatchManaged([&] { Scene::GetRootGameObjectsInternal(handle, nullptr); }), nullptr);
}

// One pair of arguments for the internal load call, which takes a name and a build index together.
struct LoadCase
{
    const char* name; // null: the managed null string
    int32_t buildIndex;
};

class SceneLoadIcalls : public SceneIcalls, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(SceneLoadIcalls, AnUnknownSceneStartsNothingAndRaisesNothing)
{
    // Has to exist before the load, so that the scene manager's message lands in it.
    LogCapture capture;
    const LoadCase& c = GetParam();
    // A null name stays a null managed string and an empty name becomes a real empty string; the
    // cases cover both, as {nullptr, 57} and {"", 1000000}.
    ScriptingStringPtr name = c.name != nullptr ? scripting::StringNew(c.name) : nullptr;
    ScriptingObjectPtr operation = nullptr;
    ScriptingExceptionPtr raised = CatchManaged(
        [&] { operation = SceneManager::LoadSceneAsyncNameIndexInternal(name, c.buildIndex, false, false); });
    EXPECT_EQ(raised, nullptr) << ExceptionMessage(raised);
    EXPECT_EQ(operation, nullptr);
    EXPECT_FALSE(capture.entries().empty()) << "the scene manager says what it could not load";
    EXPECT_NE(SceneManager::GetActiveScene().get_handle(), 0) << "the active scene stays";
}

// Test names are built from the index, Case0 to Case3, because a null or empty scene name could
// not serve as one.
INSTANTIATE_TEST_SUITE_P(Cases, SceneLoadIcalls,
                         ::testing::Values(LoadCase{"NoSuchScene", -1}, LoadCase{nullptr, 57},
                                           LoadCase{"", 1000000}, LoadCase{nullptr, -5}),
                         [](const ::testing::TestParamInfo<LoadCase>& info)
                         { return "Case" + std::to_string(info.index); });

TEST_F(SceneIcalls, AnUnloadOfNoLoadedSceneIsRefusedLoggedAndRaisesNothing)
{
    const int32_t active = SceneManagerGetActiveSceneHandle();
    // The expected log text is written out in full, so the cases also fix whether the scene was
    // looked for by name or by build index.
    struct Case
    {
        const char* name; // null: by build index
        // Used only when the name is null; the 0 beside "NoSuchScene" and "" is never passed on.
        int32_t buildIndex;
        const char* logged;
    };
    const Case cases[] = {
        {"NoSuchScene", 0, "Cannot unload the scene 'NoSuchScene': no such scene is loaded."},
        // An empty name is no name: the overload's build index -1 is looked for.
        {"", 0, "Cannot unload the scene of build index -1: no such scene is loaded."},
        {nullptr, 1000000, "Cannot unload the scene of build index 1000000: no such scene is loaded."},
        {nullptr, -5, "Cannot unload the scene of build index -5: no such scene is loaded."},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps the count of 1 below to that case's own message.
        LogCapture capture;
        // Starts as true, so a false afterwards can only have come from the call.
        bool unloaded = true;
        ScriptingExceptionPtr raised = CatchManaged(
            [&]
            {
                unloaded = c.name != nullptr ? SceneManager::UnloadScene(scripting::StringNew(c.name))
                                             : SceneManager::UnloadScene(c.buildIndex);
            });
        EXPECT_EQ(raised, nullptr) << ExceptionMessage(raised);
        EXPECT_FALSE(unloaded) << c.logged;
        EXPECT_EQ(capture.Count(c.logged), 1u) << c.logged;
    }
    EXPECT_EQ(SceneManagerGetActiveSceneHandle(), active) << "the active scene stays";
}

// These overloads take a LoadSceneMode in place of the internal call's flags, and they end the
// same way for an unknown scene: a null operation, no exception and a log entry.
TEST_F(SceneIcalls, TheShorterLoadOverloadsReachTheSameCall)
{
    LogCapture capture;
    EXPECT_EQ(SceneManager::LoadSceneAsync(scripting::StringNew("Missing"), LoadSceneMode::Additive),
              nullptr);
    EXPECT_EQ(SceneManager::LoadSceneAsync(99, LoadSceneMode::Single), nullptr);
    EXPECT_EQ(
        CatchManaged([] { SceneManager::LoadScene(scripting::StringNew("Missing"), LoadSceneMode::Single); }),
        nullptr);
    // Three failed loads with at least one entry each; a load that logs more than one line still
    // passes.
    EXPECT_GE(capture.entries().size(), 3u);
}
} // namespace
} // namespace enginetests
