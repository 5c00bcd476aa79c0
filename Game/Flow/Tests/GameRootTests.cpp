// The game root and the level session: find-or-create with the instance in a managed static, the
// second root that destroys itself, the in-memory completed-levels record, the sound requests that
// do nothing without audio volumes, the links from the root to the running loader and console, and
// the board's hooks and the haptics query, which the flow fills when its code starts.

#include <gtest/gtest.h>

#include "Game/Board/BoardHooks.h"
#include "Game/Core/SingletonBehaviour.h"
#include "Game/Flow/Registry.h"
#include "Game/Flow/SaveSystem.h"
#include "Game/Flow/Tests/FlowTestSupport.h"
#include "Game/Services/HapticFeedback.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"

namespace flowtests
{
namespace
{
// Checks how the game root, the closed singleton bases and the level session find, create or
// replace their single instance, and what the static entry points answer with and without one.
// Most cases assert the empty state first and only then build a root or a level scene through the
// flow fixture's helpers, because an instance made earlier would answer every later lookup. Static
// calls such as PlaySoundIndex and RunningLoader go through the instance they find, so their
// effects are read back from the root's counters and slots. Object::Destroy shows its result after
// RunFrame, while DestroyImmediate shows it at once.
class GameRootTest : public FlowTest
{
};

// The order carries the test: the lookups and sound calls that must not create anything run before
// get_Instance, the one call here that may create the root.
TEST_F(GameRootTest, FindInstanceNeverCreatesAndGetInstanceCreatesOnce)
{
    EXPECT_EQ(Game::GameRoot::FindInstance(), nullptr);
    Game::GameRoot::PlaySoundIndex(5); // no root: nothing, and no root made
    Game::GameRoot::StopSoundIndex(5);
    EXPECT_EQ(Game::GameRoot::FindInstance(), nullptr);

    Game::GameRoot* root = Game::GameRoot::get_Instance();
    ASSERT_NE(root, nullptr);
    // get_Instance made this object, not one of the fixture's helpers, so the test hands it to
    // Track itself.
    Track(root->get_gameObject());
    EXPECT_EQ(Utf8(root->get_gameObject()->get_name()), "GameRoot");
    EXPECT_EQ(Game::GameRoot::get_Instance(), root);
    EXPECT_EQ(Game::GameRoot::FindInstance(), root);
    EXPECT_FALSE(root->get_HapticsEnabled());
    EXPECT_FALSE(root->get_UnlockAll());
    EXPECT_TRUE(root->get_IsInitialized()) << "a created root runs its set-up";
    EXPECT_EQ(root->get_LevelSession(), nullptr);

    // Destroy takes effect when the frame runs, so RunFrame has to come before the lookup. The
    // managed static may still hold the old reference, and FindInstance must answer null all the
    // same.
    RazezAraruz::Object::Destroy(root->get_gameObject());
    RunFrame();
    EXPECT_EQ(Game::GameRoot::FindInstance(), nullptr) << "a destroyed root reads as missing";
}

// Here the root stands in the scene before anyone asks for it, so get_Instance has to return that
// one instead of creating another.
TEST_F(GameRootTest, ARootInTheSceneIsFoundAndASecondOneDestroysItself)
{
    Game::GameRoot* first = NewGameRoot();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Game::GameRoot::get_Instance(), first);
    // Capturing starts after the first root exists, so the count of 1 belongs to the second root's
    // waking alone.
    LogCapture capture;
    Game::GameRoot* second = NewGameRoot();
    EXPECT_EQ(capture.Count("GameRoot: an instance exists already; the second one is destroyed."), 1u);
    RunFrame();
    // The C++ pointer stays non-null after destruction; op_Implicit is the engine's test for an
    // object that is still alive, which a comparison with nullptr would not replace.
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(second));
    EXPECT_EQ(Game::GameRoot::FindInstance(), first);
}

// The singleton base is one closed class per type ("SingletonBehaviour`1" over it), and each closed
// class keeps its own instance: a scene singleton's second copy destroys itself, the registry
// initialises itself on waking, and neither touches the game root's.
// The singleton base reads its table inside the class template: each closed class registers its
// field, its static instance and its members, static or not as the rows say.
TEST_F(GameRootTest, EachClosedSingletonBaseRegistersItsTableRows)
{
    // Both closed classes go through the same checks, so a table that registers for one type
    // argument and not for the other fails here.
    for (scripting::ClassRecord* klass : {Game::SingletonBehaviour<Game::GameRoot>::ManagedClass(),
                                          Game::SingletonBehaviour<Game::SceneSingleton>::ManagedClass()})
    {
        for (const char* field : {"initialized", "instance"})
            EXPECT_NE(scripting::ClassGetFieldFromName(klass, field), nullptr) << field;
        // The instance-only filter makes this more than a check by name: a member registered as
        // static by mistake is not found and reads as null.
        for (const char* name :
             {"Awake", "KeepAcrossScenes", "Initialize", "Deinitialize", "get_IsInitialized"})
            EXPECT_NE(scripting::ClassFindMethod(klass, name, 0, scripting::kFindInstanceOnly), nullptr)
                << name;
        // The setter takes one parameter, and the lookup matches on the parameter count, so it
        // cannot share the loop above.
        EXPECT_NE(scripting::ClassFindMethod(klass, "set_IsInitialized", 1, scripting::kFindInstanceOnly),
                  nullptr);
        for (const char* name : {"get_Instance", "FindInstance"})
            EXPECT_NE(scripting::ClassFindMethod(klass, name, 0, scripting::kFindStaticOnly), nullptr)
                << name;
    }
}

// Looks at the class side first (parent, generic definition, type argument), then at live
// instances of two other singleton classes, while the root's own slot has to stay empty.
TEST_F(GameRootTest, EachSingletonClassKeepsOneInstanceOfItsOwn)
{
    using scripting::ClassRecord;
    ClassRecord* rootBase = Game::SingletonBehaviour<Game::GameRoot>::ManagedClass();
    ClassRecord* sceneBase = Game::SingletonBehaviour<Game::SceneSingleton>::ManagedClass();
    EXPECT_EQ(scripting::ClassGetParent(Game::GameRoot::ManagedClass()), rootBase);
    EXPECT_NE(rootBase, sceneBase);
    // Each pair holds a closed base and the class expected as its single type argument.
    for (auto [closed, argument] : {std::pair{rootBase, Game::GameRoot::ManagedClass()},
                                    std::pair{sceneBase, Game::SceneSingleton::ManagedClass()}})
    {
        EXPECT_TRUE(scripting::ClassIsInflated(closed));
        EXPECT_EQ(scripting::ClassGetGenericDefinition(closed),
                  Game::SingletonBehaviourDefinition::ManagedClass());
        // This one is an ASSERT because the next line reads argument 0, which needs the list to
        // have an entry.
        ASSERT_EQ(scripting::ClassGetGenericArgumentCount(closed), 1u);
        EXPECT_EQ(scripting::ClassGetGenericArgument(closed, 0), argument);
    }

    EXPECT_EQ(Game::SceneSingleton::FindInstance(), nullptr);
    auto* first = AddScriptTo<Game::SceneSingleton>(NewObject("Keeper"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Game::SceneSingleton::FindInstance(), first);
    LogCapture capture;
    auto* second = AddScriptTo<Game::SceneSingleton>(NewObject("Spare"));
    EXPECT_EQ(capture.Count("SceneSingleton: an instance exists already; the second one is destroyed."), 1u);
    RunFrame();
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(second));
    EXPECT_EQ(Game::SceneSingleton::get_Instance(), first) << "found, not made";
    EXPECT_FALSE(first->get_IsInitialized()) << "a singleton found in the scene is not set up by finding it";
    // Two calls to Initialize followed by a single Deinitialize leave the flag false, so the state
    // is a plain on or off and not a count of calls.
    first->Initialize();
    first->Initialize();
    EXPECT_TRUE(first->get_IsInitialized());
    first->Deinitialize();
    EXPECT_FALSE(first->get_IsInitialized());
    EXPECT_EQ(Game::GameRoot::FindInstance(), nullptr) << "the root's instance is its own";

    // Unlike SceneSingleton, the registry needs no call to Initialize, and its behaviour list
    // exists and is empty from then on.
    auto* registry = AddScriptTo<Game::Registry>(NewObject("Registry"));
    ASSERT_NE(registry, nullptr);
    EXPECT_TRUE(registry->get_IsInitialized()) << "it initialises itself when it wakes";
    EXPECT_EQ(Game::Registry::get_Instance(), registry);
    ASSERT_NE(registry->get_Behaviours(), nullptr);
    EXPECT_EQ(registry->get_Behaviours()->GetCount(), 0);
}

// The sound calls are static and find the root themselves. Plays of 2 and 225 give two requests
// with 225 as the last; the stop of 7 has its own counter and leaves the play counter at 2.
TEST_F(GameRootTest, SoundsAreCountedButPlayNothingWithoutAudioVolumes)
{
    Game::GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    // Before any request the last sound reads -1.
    EXPECT_EQ(root->get_LastSound(), -1);
    Game::GameRoot::PlaySoundIndex(2);
    Game::GameRoot::PlaySoundIndex(225);
    Game::GameRoot::StopSoundIndex(7);
    EXPECT_EQ(root->get_SoundRequests(), 2);
    EXPECT_EQ(root->get_LastSound(), 225);
    EXPECT_EQ(root->get_StopRequests(), 1);
    EXPECT_EQ(root->get_LastStoppedSound(), 7);
}

// Two separate level assets share the name World1-1 and a third has another name, which shows that
// the record belongs to the key and not to the object.
TEST_F(GameRootTest, CompletedLevelsAreKeptByTheirSaveIdentifier)
{
    Game::GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->get_SaveSystem(), nullptr) << "the services are made on first need";
    // The save system is null until this call, so it must come before get_SaveSystem is used.
    ASSERT_TRUE(root->EnsureInitialized());
    Game::SaveSystem* save = root->get_SaveSystem();
    ASSERT_NE(save, nullptr);
    Game::LevelData* first = NewLevel("World1-1", "1;0", "1");
    Game::LevelData* other = NewLevel("World1-2", "1;0", "1");
    Game::LevelData* sameKey = NewLevel("World1-1", "1;0", "1");
    EXPECT_FALSE(save->IsLevelCompleted(nullptr));
    EXPECT_FALSE(save->IsLevelCompleted(first));
    // A result of 0 already counts as completed; what matters is that a result was recorded. The
    // null level on the next line is accepted and must not disturb the record.
    save->SetLevelResult(first, 0);
    save->SetLevelResult(nullptr, 3);
    EXPECT_TRUE(save->IsLevelCompleted(first));
    EXPECT_TRUE(save->IsLevelCompleted(sameKey))
        << "without a list or a stored identifier the key is the name";
    EXPECT_FALSE(save->IsLevelCompleted(other));
    // The level assets ask the root's save system, and the unlock-all switch opens every level.
    EXPECT_TRUE(first->IsCompleted());
    EXPECT_FALSE(other->IsCompleted());
    EXPECT_FALSE(other->IsUnlocked());
    // The switch changes IsUnlocked and not IsCompleted, so opening every level does not pretend
    // that it was played.
    root->set_UnlockAll(true);
    EXPECT_TRUE(other->IsUnlocked());
    EXPECT_FALSE(other->IsCompleted());

    // The key was recorded above, yet the destroyed asset reads as not completed: the liveness
    // check wins over the record.
    RazezAraruz::Object::DestroyImmediate(first);
    EXPECT_FALSE(save->IsLevelCompleted(first)) << "a destroyed level is a null level";
}

// Both static lookups go from the root to its session, so they are null before the scene exists
// and null again once the session is gone.
TEST_F(GameRootTest, TheSessionLinksTheRootToItsLoaderAndConsole)
{
    EXPECT_EQ(Game::LevelSession::RunningLoader(), nullptr);
    EXPECT_EQ(Game::LevelSession::RunningConsole(), nullptr);
    Game::LevelLoader* loader = NewLevelScene(true);
    ASSERT_NE(loader, nullptr);
    Game::GameRoot* root = Game::GameRoot::FindInstance();
    ASSERT_NE(root, nullptr);
    Game::LevelSession* session = root->get_LevelSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->get_LevelLoader(), loader);
    EXPECT_EQ(Game::LevelSession::RunningLoader(), loader);
    EXPECT_EQ(Game::LevelSession::RunningConsole(), session->get_Console());
    EXPECT_NE(Game::LevelSession::RunningConsole(), nullptr);

    // Only the session component is destroyed. The root lives on, and its slot has to read as null
    // at once, without a frame in between.
    RazezAraruz::Object::DestroyImmediate(session);
    EXPECT_EQ(root->get_LevelSession(), nullptr);
    EXPECT_EQ(Game::LevelSession::RunningLoader(), nullptr);
    EXPECT_EQ(Game::LevelSession::RunningConsole(), nullptr);
}

TEST_F(GameRootTest, TheBoardsHooksAreAnsweredByTheRootAndTheRunningLevel)
{
    // Filled when the flow's code started, before any root exists.
    const Game::BoardHooks& hooks = Game::GetBoardHooks();
    // Comparing the function addresses shows that the board's calls further down end in exactly
    // these functions.
    EXPECT_EQ(hooks.playSound, &Game::GameRoot::PlaySoundIndex);
    EXPECT_EQ(hooks.stopSound, &Game::GameRoot::StopSoundIndex);
    EXPECT_EQ(hooks.console, &Game::LevelSession::RunningConsole);
    Game::PlayBoardSound(5); // no root: nothing, and no root made
    // With no running level the report has to pass without effect, and like the sound call it must
    // not create a root.
    Game::ReportLevelSolved();
    EXPECT_EQ(Game::GameRoot::FindInstance(), nullptr);
    EXPECT_EQ(Game::RunningBoard(), nullptr);
    EXPECT_EQ(Game::RunningConsole(), nullptr);
    EXPECT_FALSE(Game::IsUnlockAllOn());
    EXPECT_FALSE(Game::HapticFeedback::IsEnabled());

    Game::LevelLoader* loader = NewLevelScene(true);
    ASSERT_NE(loader, nullptr);
    // The level is loaded so that the loader has a board for RunningBoard to return.
    ASSERT_TRUE(loader->Load(NewLevel("Hooks", "1;0;0;0", "0,1")));
    Game::GameRoot* root = Game::GameRoot::FindInstance();
    ASSERT_NE(root, nullptr);
    // The counters below show that both calls reached the root. The request count is 1 and not 2,
    // because the earlier sound 5 was asked for when there was no root to count it.
    Game::PlayBoardSound(203);
    Game::StopBoardSound(7);
    EXPECT_EQ(root->get_SoundRequests(), 1);
    EXPECT_EQ(root->get_LastSound(), 203);
    EXPECT_EQ(root->get_StopRequests(), 1);
    EXPECT_EQ(root->get_LastStoppedSound(), 7);
    ASSERT_NE(loader->get_Board(), nullptr);
    EXPECT_EQ(Game::RunningBoard(), loader->get_Board());
    EXPECT_EQ(Game::RunningConsole(), root->get_LevelSession()->get_Console());
    // Read just before the report, so the change to solved can only come from ReportLevelSolved.
    EXPECT_FALSE(loader->get_Board()->get_Solved());
    Game::ReportLevelSolved();
    EXPECT_TRUE(loader->get_Board()->get_Solved()) << "the running loader's board is marked solved";
    root->set_UnlockAll(true);
    EXPECT_TRUE(Game::IsUnlockAllOn());
    root->set_HapticsEnabled(true);
    EXPECT_TRUE(Game::HapticFeedback::IsEnabled());
}
} // namespace
} // namespace flowtests
