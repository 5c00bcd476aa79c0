// The player's life-cycle functions driven in-process: the pause rules (what changes, who hears it),
// focus, the quit request, the target frame rate, the cached data folder, and a start-up that
// fails half-way being cleaned up to nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformDependent/Linux/HostLoop.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Interfaces/Tests/NullTextRendering.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/EngineSequences.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// The global callback is a plain function with no object of its own, so it reaches the running
// fixture through this pointer. It is set only between SetUp and TearDown.
std::vector<bool>* g_PauseHeard = nullptr;

void OnPauseChanged(bool paused)
{
    if (g_PauseHeard != nullptr)
        g_PauseHeard->push_back(paused);
}

// An XR device that answers pause changes as told and records what it hears.
class RecordingVRDevice : public IVRDevice
{
public:
    // Read again at each offer, so a test can flip it between two calls.
    bool allowPause = true;
    std::vector<bool> heard;
    // Counts refused offers as well as accepted ones.
    int offered = 0;

    bool AllowPauseChange(PlayerPauseState, PlayerPauseState) override
    {
        ++offered;
        return allowPause;
    }
    void OnPauseChanged(bool paused) override { heard.push_back(paused); }
    bool TakesOverFirstScene() const override { return false; }
    void StartFirstScene() override {}
    bool AllowPresent() const override { return true; }
};

// Brings up the class list but no player. Each test makes just the managers it needs, so it can
// also show what happens when one is absent.
class PlayerLifeCycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come first, since MakeManager produces its objects from their runtime types.
        ASSERT_TRUE(InitializeEngineClassList());
        g_PauseHeard = &m_Heard;
        ASSERT_TRUE(GlobalCallbacksGet()[kGlobalCallbackPauseChanged].RegisterWith<bool>(&OnPauseChanged));
    }
    void TearDown() override
    {
        // The listener goes before the pointer it reads, and both go before m_Heard dies with the
        // fixture.
        GlobalCallbacksGet()[kGlobalCallbackPauseChanged].UnregisterWith<bool>(&OnPauseChanged);
        g_PauseHeard = nullptr;
        // The device is a local of the test body and no longer exists here, so the stored pointer
        // is dropped before anything else runs.
        SetVRDevice(nullptr);
        // The slots are emptied before their objects are deleted, so no slot is left pointing at a
        // dead manager.
        ClearManagerContext();
        for (Object* object : m_Made)
            DeleteObjectInternal(object);
        // Only some tests create the screen, hence the check.
        if (GetHostScreenPtr() != nullptr)
            DestroyHostScreen();
        // Comes after the deletions, so the classes are still registered while their objects go.
        CleanupEngineClassList();
    }

    // Produces a T, puts it in the given context slot and keeps it in m_Made, so TearDown deletes
    // it. The slot must be the one meant for T, as nothing here checks that they match.
    template <class T>
    T* MakeManager(int32_t slot)
    {
        Object* made =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        // ASSERT_NE would not compile in a function that returns a value, so the failure is
        // recorded here and null is returned below.
        EXPECT_NE(made, nullptr);
        if (made == nullptr)
            return nullptr;
        made->Reset();
        m_Made.push_back(made);
        SetManagerInContext(slot, made);
        return static_cast<T*>(made);
    }

    std::vector<Object*> m_Made;
    std::vector<bool> m_Heard;
};

// One SetPlayerPause call and what must hold after it. The steps run in order and each starts from
// the state the one before left.
struct PauseStep
{
    PlayerPauseState state;
    bool notify;
    // The return value expected from the call.
    bool changes;
    PlayerPauseState after;
    bool directorPaused; // after the step
};

TEST_F(PlayerLifeCycleTest, PauseChangesFollowTheirRules)
{
    // Pause changes are refused while this manager is absent, as the next test shows.
    MakeManager<BuildSettings>(kManagerBuildSettings);
    ASSERT_TRUE(CreateHostScreen());
    using S = PlayerPauseState;
    const PauseStep steps[] = {
        {S::kRunning, true, false, S::kRunning, false}, // the current state
        {S::kPaused, true, true, S::kPaused, true},     // heard by nobody (state 1)
        {S::kPausedInBackground, true, true, S::kPausedInBackground, true},
        {S::kPaused, true, false, S::kPausedInBackground, true}, // 1 while 2 changes nothing
        {S::kPausedInBackground, true, false, S::kPausedInBackground, true},
        {S::kRunning, false, true, S::kRunning, false}, // not notified
        {S::kPausedInBackground, true, true, S::kPausedInBackground, true},
        {S::kRunning, true, true, S::kRunning, false},
    };
    for (const PauseStep& step : steps)
    {
        EXPECT_EQ(SetPlayerPause(step.state, step.notify), step.changes) << static_cast<int>(step.state);
        EXPECT_EQ(GetPlayerPause(), step.after);
        // The director is paused in both pause states, not only in the background one.
        EXPECT_EQ(GetDirectorManager()->IsPaused(), step.directorPaused);
    }
    // Steps three, seven and eight are the ones heard: into the background, into it again, and
    // back to running. The sixth step also resumes but with notify false, so no other false
    // appears between the two trues.
    EXPECT_EQ(m_Heard, (std::vector<bool>{true, true, false}));
    // Leaving the background pause lifts the cursor-lock suspension it set.
    EXPECT_EQ(GetHostScreen().GetCursorLockSuspension() & CursorLockSuspension::Paused,
              CursorLockSuspension::None);
}

TEST_F(PlayerLifeCycleTest, BeforeTheManagersAreLoadedPauseAndFocusChangeNothing)
{
    // No manager was made, so the call returns false and the state stays running.
    EXPECT_FALSE(SetPlayerPause(PlayerPauseState::kPausedInBackground, true));
    EXPECT_EQ(GetPlayerPause(), PlayerPauseState::kRunning);
    // The request is dropped and not kept for later: focus still reads true.
    SetPlayerFocus(false);
    EXPECT_TRUE(GetPlayerFocus());
    EXPECT_TRUE(m_Heard.empty());
}

TEST_F(PlayerLifeCycleTest, AnXRDeviceMayRefuseAPauseAndHearsTheOthers)
{
    MakeManager<BuildSettings>(kManagerBuildSettings);
    RecordingVRDevice device;
    SetVRDevice(&device);
    device.allowPause = false;
    // A refusal stops the change before the state is touched, and the device is not told of it:
    // its heard list below has no entry for this call.
    EXPECT_FALSE(SetPlayerPause(PlayerPauseState::kPausedInBackground, true));
    EXPECT_EQ(GetPlayerPause(), PlayerPauseState::kRunning);
    device.allowPause = true;
    // With notify false the global callback stays silent, but the device is still told. That is
    // why device.heard gets two entries while m_Heard stays empty.
    EXPECT_TRUE(SetPlayerPause(PlayerPauseState::kPausedInBackground, false));
    EXPECT_TRUE(SetPlayerPause(PlayerPauseState::kRunning, false));
    // One refused offer and two accepted ones.
    EXPECT_EQ(device.offered, 3);
    EXPECT_EQ(device.heard, (std::vector<bool>{true, false}));
    EXPECT_TRUE(m_Heard.empty());
}

TEST_F(PlayerLifeCycleTest, FocusSuspendsTheCursorLockAndIsStored)
{
    MakeManager<BuildSettings>(kManagerBuildSettings);
    ASSERT_TRUE(CreateHostScreen());
    SetPlayerFocus(false);
    EXPECT_FALSE(GetPlayerFocus());
    // Masked, so that only the focus bit is tested here. After focus returns the whole value is
    // compared with None, which shows that no other bit was left set.
    EXPECT_EQ(GetHostScreen().GetCursorLockSuspension() & CursorLockSuspension::Unfocused,
              CursorLockSuspension::Unfocused);
    SetPlayerFocus(true);
    EXPECT_TRUE(GetPlayerFocus());
    EXPECT_EQ(GetHostScreen().GetCursorLockSuspension(), CursorLockSuspension::None);
}

TEST_F(PlayerLifeCycleTest, AQuitWithoutPlayerSettingsGoesAheadAtOnce)
{
    InputManager* input = MakeManager<InputManager>(kManagerInputManager);
    ASSERT_NE(input, nullptr);
    // True means the quit may go ahead. Without player settings the request is not even recorded
    // in the input manager, although one exists.
    EXPECT_TRUE(PlayerTryQuit(PlayerQuitMode::kAskFirst));
    EXPECT_FALSE(input->IsQuitRequested());
}

TEST_F(PlayerLifeCycleTest, AQuitSetsTheQuitBytesAndResetsTheCursor)
{
    MakeManager<PlayerSettings>(kManagerPlayerSettings);
    InputManager* input = MakeManager<InputManager>(kManagerInputManager);
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(CreateHostScreen());
    // Locked first, so that the reset to None can be seen.
    GetHostScreen().SetRequestedCursorLockMode(CursorLockMode::Locked);
    // Nothing managed runs here, so nothing can veto the quit.
    EXPECT_TRUE(PlayerTryQuit(PlayerQuitMode::kAskFirst));
    EXPECT_TRUE(input->IsQuitRequested());
    EXPECT_TRUE(input->IsQuitConfirmed());
    // Both the requested mode and the mode in force must be released.
    EXPECT_EQ(GetHostScreen().GetRequestedCursorLockMode(), CursorLockMode::None);
    EXPECT_EQ(GetHostScreen().GetCursorLockMode(), CursorLockMode::None);
}

TEST_F(PlayerLifeCycleTest, RunInBackgroundComesFromThePlayerSettings)
{
    // With no settings manager in the context the answer is false.
    EXPECT_FALSE(PlayerSettingsGetRunInBackground());
    PlayerSettings* settings = MakeManager<PlayerSettings>(kManagerPlayerSettings);
    ASSERT_NE(settings, nullptr);
    settings->runInBackground = true;
    EXPECT_TRUE(PlayerSettingsGetRunInBackground());
}

// Runs without the fixture, so the value is stored and passed on with no manager in place.
TEST(PlayerTargetFrameRate, IsStoredAndReachesTheHostLoop)
{
    SetTargetFrameRate(30);
    EXPECT_EQ(GetTargetFrameRate(), 30);
    EXPECT_EQ(GetHostLoop().GetTargetFrameRate(), 30);
    // A negative rate reaches the host loop as it is, neither clamped nor replaced.
    SetTargetFrameRate(-1);
    EXPECT_EQ(GetTargetFrameRate(), -1);
    EXPECT_EQ(GetHostLoop().GetTargetFrameRate(), -1);
}

TEST(PlayerDataFolderChoice, IsBuiltOnceAndHandedOutAsCopies)
{
    const core::string first = GetDataFolder();
    ASSERT_FALSE(first.empty());
    // The path must end in "/Data", which has five characters. For "/a/Data", seven long, the last
    // match is at 2, which is 7 - 5.
    EXPECT_EQ(std::string(first.c_str()).rfind("/Data"), first.size() - 5) << first.c_str();
    EXPECT_EQ(first.c_str()[0], '/');
    core::string second = GetDataFolder();
    EXPECT_EQ(second, first);
    // Changing the caller's copy must not reach the cached text, so the next call still equals the
    // first.
    second.assign("changed");
    EXPECT_EQ(GetDataFolder(), first);
    // The clean-up frees the cached text.
    EXPECT_TRUE(PlayerCleanup(PlayerQuitMode::kForce));
}

// The clean-up empties the text-rendering module's mesh cache while the objects are still alive.
TEST(PlayerCleanUp, ClearsTheTextMeshCacheOfTheTextModule)
{
    // Overrides only the call being counted; the rest comes from the null module.
    struct CountingTextRendering final : NullTextRendering
    {
        int clears = 0;
        void ClearTextMeshCache() override { ++clears; }
    } module;
    // The counting module lives on this stack frame, so the previous one is put back before the
    // test returns.
    TextRendering::ITextRendering* previous = GetTextRenderingModule();
    SetTextRenderingModule(&module);
    EXPECT_TRUE(PlayerCleanup(PlayerQuitMode::kForce));
    SetTextRenderingModule(previous);
    EXPECT_EQ(module.clears, 1);
}

TEST(PlayerScene, WithoutAnActiveSceneNothingIsDumped)
{
    // Starts empty, so the second check shows that a failed dump adds no text.
    core::string out;
    EXPECT_FALSE(DumpActiveScene(out));
    EXPECT_TRUE(out.empty());
}

// A data folder without its managers fails the first phase; the clean-up then takes down
// everything the phase brought up (the engine steps, the job system the engine started, the scene
// manager, the persistent manager).
TEST(PlayerStartUpFailure, IsCleanedUpToNothing)
{
    TemporaryDirectory folder("player-empty");
    ASSERT_FALSE(folder.Path().empty());
    // These three must be null beforehand, or finding them set after the failed start would prove
    // nothing about that start.
    ASSERT_EQ(GetPersistentManagerPtr(), nullptr);
    ASSERT_EQ(GetSceneManagerPtr(), nullptr);
    ASSERT_EQ(GetJobQueue(), nullptr);
    // The folder exists but is empty, so the phase fails at the managers, after the earlier steps
    // are done.
    EXPECT_FALSE(PlayerInitEngineNoGraphics(core::string(folder.Path().c_str()), core::string("/")));
    // A failed phase does not undo its own work. The steps stay marked as done until PlayerCleanup
    // is called.
    EXPECT_TRUE(IsEngineStepDone(EngineStep::EngineClasses));
    EXPECT_TRUE(IsEngineStepDone(EngineStep::JobSystem));
    EXPECT_NE(GetJobQueue(), nullptr);
    EXPECT_NE(GetSceneManagerPtr(), nullptr);
    // The folder passed in is the one handed out, even though the start failed.
    EXPECT_EQ(GetDataFolder(), core::string(folder.Path().c_str()));
    EXPECT_TRUE(PlayerCleanup(PlayerQuitMode::kForce));
    EXPECT_FALSE(IsEngineStepDone(EngineStep::EngineClasses));
    EXPECT_FALSE(IsEngineStepDone(EngineStep::PlayerLoopCallbacks));
    EXPECT_EQ(GetJobQueue(), nullptr);
    EXPECT_EQ(GetSceneManagerPtr(), nullptr);
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
    EXPECT_EQ(GetPlayerPause(), PlayerPauseState::kRunning);
}
} // namespace
