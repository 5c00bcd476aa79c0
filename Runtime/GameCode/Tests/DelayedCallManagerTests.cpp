/*
 * Checks the delayed-call manager and the end-of-frame callback queues by driving their public
 * calls and looking at what ran. The first fixture builds the object system and a virtual clock
 * for a test, which then schedules calls on a target object, moves the clock and runs passes with
 * Update. Callbacks have no access to the fixture, so they report by name through a shared log;
 * reading it as one string also empties it, so a comparison covers only what ran since the last
 * one. The second fixture needs no object system and just drains the callback queues when a test
 * ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/LogCapture.h"

namespace
{
std::vector<std::string> gLog;
int gCleanups = 0;

// Calls record their user data (a name); clean-ups count and record "<name>~".
bool Record(Object*, void* userData)
{
    gLog.push_back(static_cast<const char*>(userData));
    // False leaves the user data alone: after a single call that returns false, the pass does not
    // run the clean-up.
    return false;
}
bool RecordAndRelease(Object*, void* userData)
{
    gLog.push_back(static_cast<const char*>(userData));
    // True hands the user data back, so the manager runs the clean-up right after a single call:
    // "released" is followed by "released~".
    return true;
}
void Cleanup(void* userData)
{
    ++gCleanups;
    gLog.push_back(std::string(static_cast<const char*>(userData)) + "~");
}

// Entries "b", "d" and "e" give "b d e". An empty log gives an empty string, which is how the
// tests state that nothing ran.
std::string Joined()
{
    std::string joined;
    for (const std::string& entry : gLog)
        joined += (joined.empty() ? "" : " ") + entry;
    gLog.clear();
    return joined;
}

class TestComponent : public Component
{
    DECLARE_OBJECT_CLASS(TestComponent, Component)
public:
    TestComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(TestComponent, 9611, "", kObjectClassNone)

class DelayedCallManagerTest : public ::testing::Test
{
public:
    // Order matters: Component is registered before TestComponent, which derives from it, and
    // registration is complete before the runtime types are initialised, because Produce creates
    // objects from those types.
    void SetUp() override
    {
        clock.Install();
        // Game time does not pick up these 500 s, since the first time manager update below does
        // not advance.
        clock.Advance(500.0);
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(TimeManager::RegisterTimeManagerClass());
        ASSERT_TRUE(DelayedCallManager::RegisterDelayedCallManagerClass());
        ASSERT_TRUE(TestComponent::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        time = Produce<TimeManager>();
        calls = Produce<DelayedCallManager>();
        ASSERT_NE(time, nullptr);
        ASSERT_NE(calls, nullptr);
        // Free functions such as DestroyObjectDelayed, and callbacks that schedule or cancel, find
        // the managers through these context slots, so both are filled before anything is
        // scheduled.
        SetManagerInContext(kManagerTimeManager, time);
        SetManagerInContext(kManagerDelayedCallManager, calls);
        // The first update after a reset does not advance, the second takes the nominal step;
        // from then on game time follows the clock.
        time->Update();
        clock.Advance(kNominalFrameDelta);
        time->Update();
        target = Produce<GameObject>();
        gLog.clear();
        gCleanups = 0;
    }
    void TearDown() override
    {
        // Newest first, so game objects and components go before the managers produced in SetUp.
        // Looking objects up by ID skips those a test has already destroyed, where a stored
        // pointer would dangle.
        for (size_t i = ids.size(); i-- > 0;)
            if (Object* object = ObjectFromInstanceID(ids[i]))
                DestroyObjectForDelayedCall(object);
        ClearManagerContext();
        CallRuntimeTypeCleanups();
        // A record or component that kept an object alive shows up here, so the count is taken
        // before the object tables are destroyed.
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
        clock.Uninstall();
        // Swapping with an empty vector gives up the storage as well, which clear() would keep.
        std::vector<std::string>().swap(gLog);
    }

    template <class T>
    T* Produce()
    {
        // The ID is noted for TearDown, so objects made through here need no explicit destruction
        // in the tests. A failed creation returns null and leaves nothing to clean up.
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        if (object != nullptr)
            ids.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }

    // Advances game time by seconds in frames of at most 0.25 s (below the largest allowed step).
    void Advance(double seconds)
    {
        // The small threshold keeps a rounding remainder from adding a frame of its own, which
        // would matter to tests that count frames. Advance(0.55) makes frames of 0.25, 0.25 and
        // about 0.05 s; zero or less makes none.
        while (seconds > 1e-9)
        {
            const double step = seconds < 0.25 ? seconds : 0.25;
            clock.Advance(step);
            time->Update();
            seconds -= step;
        }
    }

    // Schedules on target with the name itself as user data. Only the pointer is handed over, so
    // the text must live until the call and its clean-up are done; string literals do. The cast is
    // needed because user data is a plain void*, and the callbacks here only read it.
    DelayedCallRecord* Schedule(const char* name, float delay,
                                DelayedCallMode mode = DelayedCallMode::kFrameRate, float rate = 0.0f,
                                DelayedCallFunction call = &Record,
                                DelayedCallCleanupFunction cleanup = nullptr)
    {
        return calls->CallDelayed(call, target, delay, const_cast<char*>(name), rate, cleanup, mode);
    }

    VirtualClock clock;
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    GameObject* target = nullptr;
    // Instance IDs in creation order; an entry stays even after its object has been destroyed.
    std::vector<int32_t> ids;
};

TEST_F(DelayedCallManagerTest, CallsRunInTimeOrderAndEqualTimesInScheduleOrder)
{
    Advance(0.5);
    Schedule("a", 0.5f);
    Schedule("b", 0.2f);
    Schedule("c", 0.5f);
    Schedule("d", 0.2f);
    // Placed on the fixed clock, which is still at 0, this call has time 0.1 and sorts before all
    // the others. The per-frame passes must step over it without losing their place.
    Schedule("f", 0.1f, DelayedCallMode::kFixedStep | DelayedCallMode::kNextFrame);
    Schedule("e", 0.2f);
    calls->Update(DelayedCallMode::kFrameRate);
    EXPECT_EQ(Joined(), "") << "nothing is due yet";
    // 0.3 s passes the 0.2 s calls but not the 0.5 s ones. b, d and e share one time, so only
    // their schedule order can separate them, although c and f were scheduled in between.
    Advance(0.3);
    calls->Update(DelayedCallMode::kFrameRate);
    EXPECT_EQ(Joined(), "b d e");
    // 0.55 s in total, so a and c are now due as well.
    Advance(0.25);
    calls->Update(DelayedCallMode::kStartup);
    EXPECT_EQ(Joined(), "") << "no mode shares a bit with the mask";
    calls->Update(DelayedCallMode::kFrameRate);
    EXPECT_EQ(Joined(), "a c");
    EXPECT_EQ(calls->GetPendingCallCount(), 1u) << "the fixed-step call waits for its pass";
    calls->Update(DelayedCallMode::kFixedStep);
    EXPECT_EQ(Joined(), "f");
    EXPECT_EQ(calls->GetPendingCallCount(), 0u);
}

TEST_F(DelayedCallManagerTest, TheTimeBaseFollowsTheMode)
{
    Advance(0.75); // per-frame time moves; the fixed clock stays at 0 until fixed steps run
    // The two clocks must differ here, otherwise a call placed on the wrong one would go
    // unnoticed.
    ASSERT_GT(time->GetDynamicTime(), 0.5);
    ASSERT_EQ(time->GetFixedTime(), 0.0);
    struct Case
    {
        DelayedCallMode mode;
        double base;
    };
    // The fixed-step bit decides even when the per-frame bit is set too; with neither bit the
    // current time is the base. On the fixed clock at 0, a delay of 1.5 gives the time 1.5.
    const Case cases[] = {
        {DelayedCallMode::kFixedStep, time->GetFixedTime()},
        {DelayedCallMode::kFrameRate, time->GetDynamicTime()},
        {DelayedCallMode::kFixedStep | DelayedCallMode::kFrameRate, time->GetFixedTime()},
        {DelayedCallMode::kStartup, time->GetCurTime()},
    };
    for (const Case& c : cases)
    {
        DelayedCallRecord* record = Schedule("x", 1.5f, c.mode);
        ASSERT_NE(record, nullptr);
        EXPECT_DOUBLE_EQ(record->time, c.base + 1.5) << ToUnderlying(c.mode);
        // A frame of -1 marks a call that is not held for a frame; the next-frame bit below stores
        // the current frame number plus one instead.
        EXPECT_EQ(record->frame, -1);
    }
    DelayedCallRecord* held = Schedule("x", 0.0f, DelayedCallMode::kFrameRate | DelayedCallMode::kNextFrame);
    EXPECT_EQ(held->frame, time->GetFrameCount() + 1);
}

// The placement a call would take is the one CallDelayed gives it, and a record is followed only by
// the next call of the same time, frame and pass stamp with nothing scheduled in between.
TEST_F(DelayedCallManagerTest, PlacementsFollowOnlyTheLatestCallOfTheSameTimeFrameAndPass)
{
    Advance(0.1);
    const DelayedCallMode nextFrame = DelayedCallMode::kFrameRate | DelayedCallMode::kNextFrame;
    // Asking for a placement must not use up a sequence number: the one named here has to be the
    // one the next scheduled call receives.
    const DelayedCallPlacement predicted = calls->GetPlacement(0.0f, nextFrame);
    DelayedCallRecord* first = Schedule("a", 0.0f, nextFrame);
    ASSERT_NE(first, nullptr);
    const DelayedCallPlacement placed = DelayedCallManager::GetPlacement(*first);
    EXPECT_EQ(placed.time, predicted.time);
    EXPECT_EQ(placed.frame, predicted.frame);
    EXPECT_EQ(placed.stamp, predicted.stamp);
    EXPECT_EQ(placed.sequence, predicted.sequence);

    struct Case
    {
        const char* label;
        bool follows;
        // A plain function pointer, so the lambdas below cannot capture anything and get the
        // fixture as an argument.
        void (*between)(DelayedCallManagerTest&);
    };
    const Case cases[] = {
        {"nothing in between", true, [](DelayedCallManagerTest&) {}},
        {"another call in between", false,
         [](DelayedCallManagerTest& t) { t.Schedule("x", 5.0f, DelayedCallMode::kFixedStep); }},
        {"a pass in between", false,
         [](DelayedCallManagerTest& t) { t.calls->Update(DelayedCallMode::kStartup); }},
        {"the time moved on", false, [](DelayedCallManagerTest& t) { t.Advance(0.05); }},
        // The time manager slot changed: another time manager (its clock at zero), none, an object
        // of another class, or another one read and the first put back.
        {"another time manager", false,
         [](DelayedCallManagerTest& t)
         { SetManagerInContext(kManagerTimeManager, t.Produce<TimeManager>()); }},
        {"no time manager", false,
         [](DelayedCallManagerTest&) { SetManagerInContext(kManagerTimeManager, nullptr); }},
        {"an object of another class in the slot", false,
         [](DelayedCallManagerTest& t) { SetManagerInContext(kManagerTimeManager, t.target); }},
        {"the first time manager back", true,
         [](DelayedCallManagerTest& t)
         {
             SetManagerInContext(kManagerTimeManager, t.Produce<TimeManager>());
             // Reading a placement while the other time manager is in the slot makes the manager
             // see the change, so the answer after the swap back cannot depend on the slot having
             // looked the same all along.
             t.calls->GetPlacement(0.0f, DelayedCallMode::kFrameRate);
             SetManagerInContext(kManagerTimeManager, t.time);
         }},
    };
    for (const Case& c : cases)
    {
        // Each round schedules its own record, which is then the latest call until the step in
        // between runs. What earlier rounds left in the queue does not matter.
        DelayedCallRecord* record = Schedule("b", 0.0f, nextFrame);
        ASSERT_NE(record, nullptr);
        const DelayedCallPlacement earlier = DelayedCallManager::GetPlacement(*record);
        c.between(*this);
        EXPECT_EQ(DelayedCallPlacementFollows(earlier, calls->GetPlacement(0.0f, nextFrame)), c.follows)
            << c.label;
        // The quick form answers the same, for the next-frame mode and for another delay and mode.
        EXPECT_EQ(calls->PlacementFollowsNow(earlier, 0.0f, nextFrame), c.follows) << c.label;
        // A delay of 1 s gives a later time than the record has, so this is false even where
        // nothing happened in between.
        EXPECT_FALSE(calls->PlacementFollowsNow(earlier, 1.0f, nextFrame)) << c.label;
        EXPECT_FALSE(calls->PlacementFollowsNow(earlier, 0.0f, DelayedCallMode::kFixedStep)) << c.label;
        // Some cases leave null or another object in the slot; the next round needs the first time
        // manager back.
        SetManagerInContext(kManagerTimeManager, time);
    }
    // A different delay lands elsewhere in the order.
    Schedule("c", 0.0f, nextFrame);
    // The made-up earlier placement below has the sequence just before this one and the same frame
    // and stamp, so only its time, 1 s later, can make the answer false.
    const DelayedCallPlacement latest = calls->GetPlacement(0.0f, nextFrame);
    EXPECT_FALSE(DelayedCallPlacementFollows(
        DelayedCallPlacement{latest.time + 1.0, latest.frame, latest.stamp, latest.sequence - 1}, latest));
}

// Runs inside a pass and adds a call that is due at once. Its time alone would not stop the
// running pass from reaching it, so the manager has to tell new calls from old ones in another
// way.
bool ScheduleFollowUp(Object* object, void* userData)
{
    gLog.push_back(static_cast<const char*>(userData));
    GetDelayedCallManager().CallDelayed(&Record, object, 0.0f, const_cast<char*>("b"), 0.0f, nullptr,
                                        DelayedCallMode::kFrameRate);
    return false;
}

TEST_F(DelayedCallManagerTest, ACallScheduledDuringAPassRunsInTheNextPass)
{
    Schedule("a", 0.0f, DelayedCallMode::kFrameRate, 0.0f, &ScheduleFollowUp);
    calls->Update(DelayedCallMode::kFrameRate);
    EXPECT_EQ(Joined(), "a");
    // The clock has not moved, so only the start of a new pass can make "b" eligible.
    calls->Update(DelayedCallMode::kFrameRate);
    EXPECT_EQ(Joined(), "b") << "the next pass of the same frame runs it";
}

TEST_F(DelayedCallManagerTest, TheNextFrameBitHoldsACallOneFrame)
{
    Advance(0.1);
    Schedule("a", 0.0f, DelayedCallMode::kFrameRate | DelayedCallMode::kNextFrame);
    // With a rate of 0.001 s, a frame of 0.1 s leaves this call about 100 intervals behind.
    // Without the hold it would catch up with many runs in one pass; with it, each run pushes the
    // call to the following frame.
    Schedule("r", 0.0f, DelayedCallMode::kFrameRate | DelayedCallMode::kNextFrame, 0.001f);
    calls->Update(DelayedCallMode::kFrameRate);
    calls->Update(DelayedCallMode::kFrameRate);
    EXPECT_EQ(Joined(), "") << "frame N";
    Advance(0.1);
    calls->Update(DelayedCallMode::kFrameRate);
    EXPECT_EQ(Joined(), "a r") << "frame N + 1; the overdue repeat runs once per frame";
    calls->Update(DelayedCallMode::kFrameRate);
    EXPECT_EQ(Joined(), "");
    Advance(0.1);
    calls->Update(DelayedCallMode::kFrameRate);
    EXPECT_EQ(Joined(), "r");
}

// A repeating call scheduled at time t0, run first when the pass is `overdue` seconds late.
TEST_F(DelayedCallManagerTest, RepeatsCatchUpWithinALimit)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float rate;
        double overdue;
        size_t firstPass;
        bool refused; // logged; the call ran once and is gone
    };
    // The first case comes due at 0, 0.5, 1.0 and 1.5 s, which makes 4 runs, as 2.0 lies beyond
    // 1.9. A rate of 0.0001 over 1 s would ask for about 10000 runs, so there the limit ends the
    // pass. A rate that is negative or not a number is logged and treated as no repeat.
    const Case cases[] = {
        {"0.5 s repeat, 1.9 s overdue", 0.5f, 1.9, 4, false},
        {"not repeating", 0.0f, 1.9, 1, false},
        {"tiny rate after a stall", 0.0001f, 1.0, kDelayedCallMaxRepeatsPerPass, false},
        {"negative rate", -0.5f, 1.9, 1, true},
        {"rate not a number", kNaN, 1.9, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Created anew in each round, so the count below covers this round's schedule only.
        LogCapture capture;
        ASSERT_NE(Schedule("r", 0.0f, DelayedCallMode::kFrameRate, c.rate), nullptr);
        EXPECT_EQ(capture.Count("is not a positive number; the call runs once"), c.refused ? 1u : 0u);
        Advance(c.overdue);
        calls->Update(DelayedCallMode::kFrameRate);
        EXPECT_EQ(gLog.size(), c.firstPass);
        gLog.clear();
        // Also holds for the capped case: what the limit cut off is dropped, not carried over to
        // the next pass.
        calls->Update(DelayedCallMode::kFrameRate);
        EXPECT_EQ(gLog.size(), 0u) << "caught up: nothing is due at the same time";
        // A comparison with a NaN is false, so that rate counts as not repeating, like zero and
        // the negative one.
        const bool repeating = c.rate > 0.0f;
        EXPECT_EQ(calls->GetPendingCallCount(), repeating ? 1u : 0u);
        // 0.55 s is longer than the slowest rate of 0.5 s, so both repeating cases must come due
        // again.
        Advance(0.55);
        calls->Update(DelayedCallMode::kFrameRate);
        EXPECT_EQ(gLog.size() > 0, repeating) << "a repeating call keeps running afterwards";
        EXPECT_LE(gLog.size(), size_t(kDelayedCallMaxRepeatsPerPass));
        gLog.clear();
        // A repeating call stays queued until it is cancelled and would otherwise run during the
        // next case.
        calls->CancelDelayedCalls(target->GetInstanceID(), &Record);
        EXPECT_EQ(calls->GetPendingCallCount(), 0u);
    }
}

// Changes the queue from inside the pass that is walking it. The clean-up of "b" is logged before
// this call's own, and the repeat must not be queued again after the return.
bool CancelOthers(Object* object, void* userData)
{
    gLog.push_back(static_cast<const char*>(userData));
    // Cancels "b", the record the pass visits next, and this repeating call itself.
    GetDelayedCallManager().CancelDelayedCalls(object->GetInstanceID(), &RecordAndRelease);
    GetDelayedCallManager().CancelDelayedCalls(object->GetInstanceID(), &CancelOthers);
    return false;
}

TEST_F(DelayedCallManagerTest, CancellingTheNextRecordMidPassDoesNotDisturbThePass)
{
    Schedule("a", 0.1f, DelayedCallMode::kFrameRate, 0.05f, &CancelOthers, &Cleanup);
    Schedule("b", 0.2f, DelayedCallMode::kFrameRate, 0.0f, &RecordAndRelease, &Cleanup);
    Schedule("c", 0.3f);
    // "a" is due at 0.1 s and repeats every 0.05 s, so it is about 8 intervals behind at 0.5 s.
    // "c" has to run as well, which shows that the pass finds its way on after the record next in
    // line has vanished.
    Advance(0.5);
    calls->Update(DelayedCallMode::kFrameRate);
    EXPECT_EQ(Joined(), "a b~ a~ c") << "a ran once although overdue: it cancelled itself";
    EXPECT_EQ(calls->GetPendingCallCount(), 0u);
    EXPECT_FALSE(calls->HasPendingCall(target->GetInstanceID(), &CancelOthers));
}

// The record's user data comes first, the caller's second. It compares the text and not the
// pointers, so a name held in another buffer matches too.
bool MatchName(void* recordUserData, void* userData)
{
    return std::string(static_cast<const char*>(recordUserData)) == static_cast<const char*>(userData);
}

TEST_F(DelayedCallManagerTest, CancelAndQueryMatchObjectCallAndUserData)
{
    GameObject* other = Produce<GameObject>();
    Schedule("a", 1.0f, DelayedCallMode::kFrameRate, 0.0f, &Record, &Cleanup);
    Schedule("b", 1.0f, DelayedCallMode::kFrameRate, 0.0f, &Record, &Cleanup);
    Schedule("c", 1.0f, DelayedCallMode::kFrameRate, 0.0f, &RecordAndRelease, &Cleanup);
    calls->CallDelayed(&Record, other, 1.0f, const_cast<char*>("a"), 0.0f, &Cleanup,
                       DelayedCallMode::kFrameRate);
    const int32_t id = target->GetInstanceID();
    // An array of its own, at a different address from the literal the records hold.
    char a[] = "a";
    EXPECT_TRUE(calls->HasPendingCall(id, &Record, &MatchName, a));
    // Two records carry the name "a", but the other one belongs to a different object, so exactly
    // one is cancelled and the query on that object still succeeds below.
    EXPECT_EQ(calls->CancelDelayedCalls(id, &Record, &MatchName, a), 1u);
    EXPECT_FALSE(calls->HasPendingCall(id, &Record, &MatchName, a));
    EXPECT_TRUE(calls->HasPendingCall(id, &Record));
    EXPECT_TRUE(calls->HasPendingCall(other->GetInstanceID(), &Record, &MatchName, a));
    // Takes "b" through the first function and "c" through the second. Cancelled calls do not run,
    // yet their clean-ups do, hence the log of three "~" entries.
    EXPECT_EQ(calls->CancelDelayedCallsOfEither(id, &Record, &RecordAndRelease), 2u);
    EXPECT_EQ(Joined(), "a~ b~ c~");
    EXPECT_EQ(calls->GetPendingCallCount(), 1u);
}

TEST_F(DelayedCallManagerTest, CallsWhoseObjectIsGoneAreDroppedWithTheirCleanUp)
{
    GameObject* doomed = Produce<GameObject>();
    calls->CallDelayed(&Record, doomed, 0.1f, const_cast<char*>("gone"), 0.0f, &Cleanup,
                       DelayedCallMode::kFrameRate);
    // A repeating call to a lost object goes for good: its clean-up runs once and nothing is
    // queued again.
    calls->CallDelayed(&Record, doomed, 0.1f, const_cast<char*>("gone-repeat"), 0.1f, &Cleanup,
                       DelayedCallMode::kFrameRate);
    // A call scheduled without an object is treated like one whose object is gone.
    calls->CallDelayed(&Record, nullptr, 0.1f, const_cast<char*>("none"), 0.0f, &Cleanup,
                       DelayedCallMode::kFrameRate);
    Schedule("kept", 0.1f, DelayedCallMode::kFrameRate, 0.0f, &Record, &Cleanup);
    Schedule("released", 0.1f, DelayedCallMode::kFrameRate, 0.0f, &RecordAndRelease, &Cleanup);
    // Deleting an object does not take its calls out of the queue, so the lookup by the manager
    // has to notice the loss.
    DeleteObjectInternal(doomed);
    Advance(0.2);
    LogCapture capture;
    calls->Update(DelayedCallMode::kFrameRate);
    EXPECT_EQ(Joined(), "gone~ gone-repeat~ none~ kept released released~")
        << "a single call's clean-up runs only when it returned true";
    EXPECT_EQ(capture.entries().size(), 0u) << "dropping is silent";
    EXPECT_EQ(calls->GetPendingCallCount(), 0u);
}

// Stands in for the persistent manager: every ID not in the table is "read but not integrated"
// and answers with the standing object, and each question is counted.
Object* gStandIn = nullptr;
int gActivationQuestions = 0;
Object* CountingCompletedActivation(int32_t)
{
    ++gActivationQuestions;
    return gStandIn;
}

TEST_F(DelayedCallManagerTest, RunOnClearLooksPastTheTableOnlyWhenNotDeleting)
{
    PersistentObjectServices services;
    // Only this one service is filled in. The struct is a local whose address is installed, so it
    // is uninstalled again before the test returns.
    services.findCompletedActivationObject = &CountingCompletedActivation;
    gStandIn = target;
    InstallPersistentObjectServices(&services);
    struct Case
    {
        bool deleteManager;
        const char* log;
        int questions;
    };
    // Clearing on request still finds an object the loader has completed; clearing while the manager
    // is deleted (under the object table's lock) must not ask the loader, whose lock ranks above it.
    for (const Case c : {Case{false, "on-clear on-clear~", 1}, Case{true, "on-clear~", 0}})
    {
        GameObject* doomed = Produce<GameObject>();
        calls->CallDelayed(&Record, doomed, 100.0f, const_cast<char*>("on-clear"), 0.0f, &Cleanup,
                           DelayedCallMode::kFrameRate | DelayedCallMode::kRunOnClear);
        // Takes the ID out of the object table, so that only the installed service could still
        // answer for it. The delay of 100 s is never reached, which leaves clearing as the one way
        // the call can run.
        DeleteObjectInternal(doomed);
        // Reset after the deletion, so that only lookups made by the clearing itself are counted.
        gActivationQuestions = 0;
        if (c.deleteManager)
        {
            DeleteObjectInternal(calls);
            calls = nullptr;
        }
        else
        {
            calls->ClearAllDelayedCalls();
        }
        // Record returns false, yet the clean-up follows in both cases: clearing releases the user
        // data whether the call ran or not.
        EXPECT_EQ(Joined(), c.log) << c.deleteManager;
        EXPECT_EQ(gActivationQuestions, c.questions) << c.deleteManager;
    }
    InstallPersistentObjectServices(nullptr);
    gStandIn = nullptr;
}

TEST_F(DelayedCallManagerTest, RefusedSchedulesLogAndReleaseTheirUserData)
{
    LogCapture capture;
    // A refused call returns null and has already run its clean-up, so the caller must not release
    // the user data a second time.
    EXPECT_EQ(Schedule("nan", std::numeric_limits<float>::quiet_NaN(), DelayedCallMode::kFrameRate, 0.0f,
                       &Record, &Cleanup),
              nullptr);
    EXPECT_EQ(calls->CallDelayed(nullptr, target, 0.0f, const_cast<char*>("null"), 0.0f, &Cleanup), nullptr);
    EXPECT_EQ(capture.Count("CallDelayed refused"), 2u);
    EXPECT_EQ(Joined(), "nan~ null~");
    EXPECT_EQ(calls->GetPendingCallCount(), 0u);
    // Infinite delays are ordered like any other time: never and at once.
    Schedule("never", std::numeric_limits<float>::infinity());
    // Adding minus infinity to the current time gives a time before every other, so the call is
    // due at once; plus infinity is never reached and stays pending.
    Schedule("now", -std::numeric_limits<float>::infinity());
    calls->Update(DelayedCallMode::kFrameRate);
    EXPECT_EQ(Joined(), "now");
    EXPECT_EQ(calls->GetPendingCallCount(), 1u);
}

TEST_F(DelayedCallManagerTest, DelayedDestroyRunsWhenDueAndOnClear)
{
    GameObject* soon = Produce<GameObject>();
    TestComponent* part = Produce<TestComponent>();
    ASSERT_TRUE(GameObjectAddComponentInternal(*soon, part));
    GameObject* later = Produce<GameObject>();
    TestComponent* lonely = Produce<TestComponent>();
    ASSERT_TRUE(GameObjectAddComponentInternal(*later, lonely));
    // IDs are read while the objects exist; after the destruction the pointers can no longer be
    // used.
    const int32_t soonID = soon->GetInstanceID();
    const int32_t partID = part->GetInstanceID();
    const int32_t laterID = later->GetInstanceID();
    const int32_t lonelyID = lonely->GetInstanceID();
    DestroyObjectDelayed(soon, 0.1f);
    // 100 s is out of reach of this test, so this object can only go when the manager is cleared.
    DestroyObjectDelayed(later, 100.0f);
    Schedule("plain", 100.0f, DelayedCallMode::kFrameRate, 0.0f, &Record, &Cleanup);
    Schedule("on-clear", 100.0f, DelayedCallMode::kFrameRate | DelayedCallMode::kRunOnClear, 0.0f, &Record,
             &Cleanup);
    Advance(0.2);
    calls->Update(DelayedCallMode::kFixedStep);
    EXPECT_EQ(ObjectFromInstanceID(soonID), nullptr) << "mode 67 runs in the fixed-step pass too";
    EXPECT_EQ(ObjectFromInstanceID(partID), nullptr) << "with its components";
    EXPECT_NE(ObjectFromInstanceID(laterID), nullptr);

    // Removing the manager clears it: run-on-clear calls still run, every clean-up runs.
    const int32_t managerID = calls->GetInstanceID();
    DeleteObjectInternal(calls);
    EXPECT_EQ(ObjectFromInstanceID(managerID), nullptr);
    EXPECT_EQ(GetDelayedCallManagerPtr(), nullptr) << "slot 8 is empty again";
    EXPECT_EQ(ObjectFromInstanceID(laterID), nullptr);
    EXPECT_EQ(ObjectFromInstanceID(lonelyID), nullptr);
    // Both calls have the same time and keep their schedule order. "plain" lacks the run-on-clear
    // bit, so only its clean-up appears.
    EXPECT_EQ(Joined(), "plain~ on-clear on-clear~");

    LogCapture capture;
    // Without a manager the request is logged and dropped; the object is not destroyed on the spot
    // instead.
    DestroyObjectDelayed(target, 0.0f);
    EXPECT_EQ(capture.Count("there is no delayed-call manager"), 1u);
    EXPECT_NE(ObjectFromInstanceID(target->GetInstanceID()), nullptr);
}

TEST_F(DelayedCallManagerTest, DestroyingAComponentDetachesItFirst)
{
    TestComponent* part = Produce<TestComponent>();
    ASSERT_TRUE(GameObjectAddComponentInternal(*target, part));
    ASSERT_EQ(target->GetComponentCount(), 1u);
    // The owner lists its components, so the part has to leave that list before it is destroyed,
    // or the game object would keep a pointer to a dead component. The owner itself survives.
    DestroyObjectDelayed(part, 0.0f);
    calls->Update(DelayedCallMode::kFrameRate);
    EXPECT_EQ(target->GetComponentCount(), 0u);
    EXPECT_NE(ObjectFromInstanceID(target->GetInstanceID()), nullptr);
}

// ---- End-of-frame callbacks ----

class CountingCallback : public EndOfFrameCallback
{
public:
    void OnEndOfFrame() override
    {
        runs.fetch_add(1, std::memory_order_relaxed);
        if (requeue != nullptr)
        {
            // The member is cleared before queueing, so the follow-up is queued on the first run
            // only.
            EndOfFrameCallback* again = requeue;
            requeue = nullptr;
            EnqueueEndOfFrameCallback(again, EndOfFrameQueue::kThisFrame);
        }
    }
    // Atomic, which also makes the class impossible to copy or move; containers of it must be
    // built at their final size.
    std::atomic<int> runs{0};
    EndOfFrameCallback* requeue = nullptr;
};

class EndOfFrameTest : public ::testing::Test
{
protected:
    // The queues are shared by the whole process, so leftovers would reach the next test. A test's
    // local callbacks are already gone at this point, so each test must empty the queues before it
    // ends.
    void TearDown() override { CleanupEndOfFrameCallbacks(); }
};

TEST_F(EndOfFrameTest, CallbacksRunAtTheEndOfTheirFrame)
{
    EXPECT_EQ(TriggerEndOfFrameCallbacks(), 0u) << "no queues yet";
    CountingCallback now;
    CountingCallback next;
    CountingCallback queuedWhileRunning;
    // Makes the first callback queue another one for "this frame" while that frame is being ended.
    now.requeue = &queuedWhileRunning;
    ASSERT_TRUE(EnqueueEndOfFrameCallback(&now, EndOfFrameQueue::kThisFrame));
    ASSERT_TRUE(EnqueueEndOfFrameCallback(&next, EndOfFrameQueue::kNextFrame));
    EXPECT_EQ(TriggerEndOfFrameCallbacks(), 1u);
    EXPECT_EQ(now.runs.load(), 1);
    EXPECT_EQ(next.runs.load(), 0);
    EXPECT_EQ(queuedWhileRunning.runs.load(), 0) << "queued by a running callback: a later frame";
    // One callback was meant for this frame from the start, the other was queued during the
    // previous trigger, which makes 2.
    EXPECT_EQ(TriggerEndOfFrameCallbacks(), 2u);
    EXPECT_EQ(next.runs.load(), 1);
    EXPECT_EQ(queuedWhileRunning.runs.load(), 1);
    EXPECT_EQ(TriggerEndOfFrameCallbacks(), 0u);

    LogCapture capture;
    EXPECT_FALSE(EnqueueEndOfFrameCallback(nullptr));
    EXPECT_EQ(capture.Count("no callback was given"), 1u);

    CountingCallback pending;
    ASSERT_TRUE(EnqueueEndOfFrameCallback(&pending, EndOfFrameQueue::kNextFrame));
    CleanupEndOfFrameCallbacks();
    EXPECT_EQ(pending.runs.load(), 1) << "shutdown drains what is queued";
}

// Eight threads queue callbacks (this frame and next) while the main thread ends frames; every
// callback runs exactly once, whatever the interleaving.
TEST_F(EndOfFrameTest, CallbacksQueuedFromEightThreadsRunExactlyOnce)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    // 8 times 2000 gives 16000 callbacks. The queues refer to the elements by address, so the
    // vector must not grow later.
    std::vector<CountingCallback> callbacks(kThreads * kPerThread);
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPerThread; ++i)
                {
                    const EndOfFrameQueue queue =
                        (i & 1) != 0 ? EndOfFrameQueue::kNextFrame : EndOfFrameQueue::kThisFrame;
                    // Thread 2 at i = 5 uses element 4005; the ranges of the threads do not
                    // overlap, so each element is queued once. Even i go to this frame, odd i to
                    // the next.
                    EXPECT_TRUE(EnqueueEndOfFrameCallback(&callbacks[size_t(t * kPerThread + i)], queue));
                }
                // The release pairs with the acquire in the loop below: once the main thread reads
                // 8, all enqueues have happened.
                finished.fetch_add(1, std::memory_order_release);
            });
    size_t ran = 0;
    while (finished.load(std::memory_order_acquire) < kThreads)
    {
        ran += TriggerEndOfFrameCallbacks();
        std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    // No thread is queueing any more, but a callback for the next frame may need a second trigger
    // before it runs, so one trigger would not be enough.
    for (int frame = 0; frame < 3; ++frame)
        ran += TriggerEndOfFrameCallbacks();
    EXPECT_EQ(ran, callbacks.size());
    // The total alone could hide one lost callback behind another that ran twice.
    for (const CountingCallback& callback : callbacks)
        ASSERT_EQ(callback.runs.load(), 1);
}
} // namespace
