// The XR frame-callback hub: nothing in the loop before first use, the slots' forwarding to the
// nine lists in their order, the device takeover around a non-empty sync list only, removal inside
// a pass, the list limit and the pause entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"

namespace
{
// What the loop held while the program loaded, before any test could ask for the hub.
struct LoadState
{
    bool hubExisted = XRFrameCallbacks::Exists();
    bool anySlot = PlayerLoopSlot(PlayerLoopSystem::Initialization_XREarlyUpdate) != nullptr ||
                   PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_XRUpdate) != nullptr ||
                   PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_XRFixedUpdate) != nullptr ||
                   GetPlayerLoopCallbacks().E16 != nullptr || GetPlayerLoopCallbacks().E17 != nullptr ||
                   GetPlayerLoopCallbacks().E18 != nullptr;
};
// Built during static initialization, so it holds the state from before any test body ran. Reading
// the slots inside a test would depend on test order, since the first call to Get fills them.
const LoadState g_AtLoad;

// One log for callbacks and device calls alike, so the order between them can be compared
// directly.
std::vector<std::string> g_Calls;

struct Recorder
{
    std::string name;
};

// The user data must be a Recorder that outlives its registration, because the name is read at
// call time.
void Record(void* userData)
{
    g_Calls.push_back(static_cast<Recorder*>(userData)->name);
}

// Adds the argument to the name, giving entries such as "sync 0" or "pause 1".
void RecordValue(void* userData, int32_t value)
{
    g_Calls.push_back(static_cast<Recorder*>(userData)->name + " " + std::to_string(value));
}

class XRFrameCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override { g_Calls.clear(); }
    // The hub outlives the fixture, so an entry left behind would point at a destroyed recorder.
    // Every list is tried with each recorder and both callbacks, 9 * 9 * 2 = 162 removals, and
    // most of them match nothing.
    void TearDown() override
    {
        XRFrameCallbacks& hub = XRFrameCallbacks::Get();
        for (CallbackArray* list : Lists(hub))
            for (Recorder& r : recorders)
            {
                XRFrameCallbacks::Unregister(*list, &Record, &r);
                XRFrameCallbacks::Unregister(*list, &RecordValue, &r);
            }
        std::vector<std::string>().swap(g_Calls);
    }
    // The order here has to match the recorders array, because the tests pair the two by index.
    static std::vector<CallbackArray*> Lists(XRFrameCallbacks& hub)
    {
        return {&hub.onEarlyUpdateFirst, &hub.onEarlyUpdate,  &hub.onUpdate,
                &hub.onFixedUpdate,      &hub.onBeforeRender, &hub.onAfterRender,
                &hub.onAfterPresent,     &hub.onPauseChanged, &hub.onBeforeRenderSync};
    }
    // Entry i names list i of Lists(). Some tests also use fixed indices, such as 4 for
    // beforeRender and 8 for sync.
    Recorder recorders[9] = {{"earlyFirst"}, {"early"},       {"update"}, {"fixed"},   {"beforeRender"},
                             {"afterRender"}, {"afterPresent"}, {"pause"}, {"sync"}};
};

// The first two checks use the snapshot from load time, as another test may already have created
// the hub by now. The rest compare the slots with the hub's static functions.
TEST_F(XRFrameCallbacksTest, NoSlotIsFilledBeforeFirstUse)
{
    EXPECT_FALSE(g_AtLoad.hubExisted);
    EXPECT_FALSE(g_AtLoad.anySlot) << "the loop's XR systems do nothing until the hub is asked for";
    XRFrameCallbacks::Get();
    EXPECT_TRUE(XRFrameCallbacks::Exists());
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::Initialization_XREarlyUpdate), &XRFrameCallbacks::EarlyUpdate);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_XRUpdate), &XRFrameCallbacks::Update);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_XRFixedUpdate), &XRFrameCallbacks::FixedUpdate);
    EXPECT_EQ(GetPlayerLoopCallbacks().E16, &XRFrameCallbacks::BeforeRender);
    EXPECT_EQ(GetPlayerLoopCallbacks().E17, &XRFrameCallbacks::AfterRender);
    EXPECT_EQ(GetPlayerLoopCallbacks().E18, &XRFrameCallbacks::AfterPresent);
}

TEST_F(XRFrameCallbacksTest, EachSlotRunsItsListsInOrder)
{
    XRFrameCallbacks& hub = XRFrameCallbacks::Get();
    const std::vector<CallbackArray*> lists = Lists(hub);
    for (size_t i = 0; i < lists.size(); ++i)
    {
        // These two lists pass an integer to their callbacks, so they need the recorder that takes
        // a value.
        const bool valued = lists[i] == &hub.onPauseChanged || lists[i] == &hub.onBeforeRenderSync;
        ASSERT_TRUE(valued ? XRFrameCallbacks::Register(*lists[i], &RecordValue, &recorders[i])
                           : XRFrameCallbacks::Register(*lists[i], &Record, &recorders[i]));
    }
    struct Case
    {
        const char* slot;
        void (*run)();
        std::vector<std::string> calls;
    };
    // The functions are read from the loop's own slots rather than named, so each case also proves
    // that its slot leads to the right lists. The slot at the start of PostLateUpdate runs the
    // sync list with 0 before the ordinary one.
    const Case cases[] = {
        {"Initialization/XREarlyUpdate", PlayerLoopSlot(PlayerLoopSystem::Initialization_XREarlyUpdate),
         {"earlyFirst", "early"}},
        {"EarlyUpdate/XRUpdate", PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_XRUpdate), {"update"}},
        {"FixedUpdate/XRFixedUpdate", PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_XRFixedUpdate), {"fixed"}},
        {"PostLateUpdate start", GetPlayerLoopCallbacks().E16, {"sync 0", "beforeRender"}},
        {"after rendering", GetPlayerLoopCallbacks().E17, {"afterRender"}},
        {"after present", GetPlayerLoopCallbacks().E18, {"afterPresent"}},
    };
    for (const Case& c : cases)
    {
        g_Calls.clear();
        // Stops the test before an empty slot would be called.
        ASSERT_NE(c.run, nullptr) << c.slot;
        c.run();
        EXPECT_EQ(g_Calls, c.calls) << c.slot;
    }
    g_Calls.clear();
    // Pause has no loop slot: it arrives through the global callback as a bool, and the list
    // receives it as 1 or 0.
    GlobalCallbacksGet()[kGlobalCallbackPauseChanged].InvokeAllWith<bool>(true);
    GlobalCallbacksGet()[kGlobalCallbackPauseChanged].InvokeAllWith<bool>(false);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"pause 1", "pause 0"}));
}

// Logs the ownership calls next to the callbacks, so a test can see that the sync list runs
// between acquire and release.
class ThreadedTestDevice : public GfxDeviceNull
{
public:
    bool IsThreaded() const override { return threaded; }
    void AcquireThreadOwnership() override { g_Calls.push_back("acquire"); }
    void ReleaseThreadOwnership() override { g_Calls.push_back("release"); }
    bool threaded = true;
};

TEST_F(XRFrameCallbacksTest, TheDeviceIsTakenOverOnlyForAThreadedNonEmptySyncList)
{
    XRFrameCallbacks& hub = XRFrameCallbacks::Get();
    ThreadedTestDevice device;
    GfxDevice* previous = GetGfxDevicePtr();
    SetGfxDevice(&device);
    ASSERT_TRUE(XRFrameCallbacks::Register(hub.onBeforeRender, &Record, &recorders[4]));
    struct Case
    {
        bool threaded;
        bool withSync;
        std::vector<std::string> calls;
    };
    // With an empty sync list a threaded device is left alone. With an entry, ownership is
    // released again before the ordinary list runs. A device that is not threaded runs the sync
    // list without any takeover.
    const Case cases[] = {
        {true, false, {"beforeRender"}},
        {true, true, {"acquire", "sync 0", "release", "beforeRender"}},
        {false, true, {"sync 0", "beforeRender"}},
    };
    for (const Case& c : cases)
    {
        device.threaded = c.threaded;
        if (c.withSync)
        {
            ASSERT_TRUE(XRFrameCallbacks::Register(hub.onBeforeRenderSync, &RecordValue, &recorders[8]));
        }
        g_Calls.clear();
        XRFrameCallbacks::BeforeRender();
        EXPECT_EQ(g_Calls, c.calls) << c.threaded << " " << c.withSync;
        // Empties the sync list again so each row decides for itself whether it has an entry. In
        // the first row there is nothing to remove.
        XRFrameCallbacks::Unregister(hub.onBeforeRenderSync, &RecordValue, &recorders[8]);
    }
    SetGfxDevice(previous);
}

void RemoveSelf(void* userData)
{
    g_Calls.push_back("self");
    // Removal goes by function and user data together, so the pair must be the one used at
    // registration.
    XRFrameCallbacks::Unregister(XRFrameCallbacks::Get().onUpdate, &RemoveSelf, userData);
}

// The self-removing entry sits between two others, because the one after it is what a list shifted
// during the pass would skip. The recorders serve only as distinct names here, so "earlyFirst" and
// "early" appear in the update list.
TEST_F(XRFrameCallbacksTest, RemovalInsideACallKeepsThePassGoing)
{
    XRFrameCallbacks& hub = XRFrameCallbacks::Get();
    Recorder self{"self"};
    // The input registry, once another test has made it, keeps its own entry for the process.
    const size_t before = hub.onUpdate.Count();
    ASSERT_TRUE(XRFrameCallbacks::Register(hub.onUpdate, &Record, &recorders[0]));
    ASSERT_TRUE(XRFrameCallbacks::Register(hub.onUpdate, &RemoveSelf, &self));
    ASSERT_TRUE(XRFrameCallbacks::Register(hub.onUpdate, &Record, &recorders[1]));
    XRFrameCallbacks::Update();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"earlyFirst", "self", "early"}));
    // Three were added and one removed itself, which leaves two above the starting count.
    EXPECT_EQ(hub.onUpdate.Count(), before + 2) << "compacted after the pass";
    g_Calls.clear();
    XRFrameCallbacks::Update();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"earlyFirst", "early"}));
}

TEST_F(XRFrameCallbacksTest, AFullListRefusesWithItsError)
{
    XRFrameCallbacks& hub = XRFrameCallbacks::Get();
    // One recorder more than the limit, each with its own address. The vector is sized once, so
    // the registered pointers stay valid.
    std::vector<Recorder> many(kMaxCallback + 1);
    // Filling up to exactly kMaxCallback relies on the list being empty at the start.
    for (size_t i = 0; i < kMaxCallback; ++i)
        ASSERT_TRUE(XRFrameCallbacks::Register(hub.onAfterPresent, &Record, &many[i]));
    LogCapture log;
    // A refused registration returns false, logs one error and leaves the count at the limit.
    EXPECT_FALSE(XRFrameCallbacks::Register(hub.onAfterPresent, &Record, &many[kMaxCallback]));
    EXPECT_EQ(log.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    EXPECT_EQ(hub.onAfterPresent.Count(), kMaxCallback);
    // TearDown only knows the fixture's own recorders, so these locals have to be removed here.
    // The last one was never registered, and removing it changes nothing.
    for (Recorder& r : many)
        XRFrameCallbacks::Unregister(hub.onAfterPresent, &Record, &r);
    EXPECT_EQ(hub.onAfterPresent.Count(), 0u);
}
} // namespace
