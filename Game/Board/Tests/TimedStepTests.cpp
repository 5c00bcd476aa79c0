// Timed steps and step sequences over real engine frames at 1/60 s: the order of a step's calls and
// its progress, zero-duration steps, sequences that move on one step per frame, the failure of a null
// step, and the general steps (wait, sound, stop sound) with their managed virtual members.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "Game/Board/Ball.h"
#include "Game/Board/GameSteps.h"
#include "Game/Board/Tests/BoardTestSupport.h"
#include "Game/Board/TimedStep.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace gametests
{
// What the probe steps did, in order. Native and fixed-size: the collector never looks at it and it
// allocates nothing.
struct StepEvent
{
    enum Kind
    {
        kStart,
        kUpdate,
        kFinish
    } kind;
    // The id given to ProbeStep::New, not a position in a sequence.
    std::int32_t step;
    // The step's m_Progress at the moment of the call, so a test can check what each callback
    // would have seen.
    float progress;
    // Copied from StepLog::frame. Tests that call Tick directly, without FrameThenTick, leave it
    // at 0.
    std::int32_t frame;
};
struct StepLog
{
    // Only the first count entries are meaningful; the rest are value-initialized and would read
    // as kStart events of step 0.
    std::array<StepEvent, 128> events{};
    int count = 0;
    std::int32_t frame = 0; // set by the test before each tick

    // Once 128 events are stored, further ones are dropped without an error, so a test that logs
    // more than that would see counts that are too low.
    void Record(StepEvent::Kind kind, std::int32_t step, float progress)
    {
        if (count < static_cast<int>(events.size()))
            events[static_cast<std::size_t>(count++)] = {kind, step, progress, frame};
    }
    // A negative step, the default, matches every id. Probe ids must therefore not be negative if
    // they are to be counted on their own.
    int Count(StepEvent::Kind kind, std::int32_t step = -1) const
    {
        int n = 0;
        for (int i = 0; i < count; ++i)
            if (events[static_cast<std::size_t>(i)].kind == kind &&
                (step < 0 || events[static_cast<std::size_t>(i)].step == step))
                ++n;
        return n;
    }
};
// Global because the probe's callbacks take no arguments and hold no link to the test. SetUp
// replaces it, so no events carry over from one test to the next.
StepLog g_StepLog;

// A step of a set duration that records its calls. m_StartDuration, when not negative, replaces the
// duration in OnStart (a step whose length is known only once it starts).
struct ProbeStep : Game::TimedStep
{
    SCRIPTING_OBJECT(ProbeStep, Game::TimedStep)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/Tests/ProbeStep.members.inc"

    static ProbeStep* New(std::int32_t id, float duration, float startDuration = -1.0f)
    {
        auto* step = Game::NewObject<ProbeStep>();
        step->m_Id = id;
        step->m_Duration = duration;
        step->m_StartDuration = startDuration;
        return step;
    }
};

// Reads the field on every call instead of a value fixed at creation, so a change made in OnStart
// shows in the next read.
inline float ProbeStep::DurationBody()
{
    return m_Duration;
}
inline void ProbeStep::OnStartBody()
{
    TimedStep::OnStartBody();
    // Zero counts as a replacement too; only a negative value, such as the default -1, keeps the
    // duration passed to New.
    if (m_StartDuration >= 0.0f)
        m_Duration = m_StartDuration;
    // Recorded after the base body has run, so the logged progress is the one the step starts
    // with.
    g_StepLog.Record(StepEvent::kStart, m_Id, m_Progress);
}
inline void ProbeStep::OnUpdateBody()
{
    g_StepLog.Record(StepEvent::kUpdate, m_Id, m_Progress);
}
inline void ProbeStep::OnFinishBody()
{
    g_StepLog.Record(StepEvent::kFinish, m_Id, m_Progress);
}
} // namespace gametests

namespace gametests
{
// The same member list is expanded three times under different macros: declarations inside the
// struct, definitions here after the bodies, and registration in the block below. A member added
// to the list thus reaches all three.
#define SCRIPTING_MEMBERS_DEFINE ProbeStep
#include "Game/Board/Tests/ProbeStep.members.inc"
} // namespace gametests

SCRIPTING_CLASS(gametests::ProbeStep, "GameTests", "ProbeStep", enginetests::kExportTestAssembly)
{
    using namespace gametests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/Tests/ProbeStep.members.inc"
}

namespace gametests
{
namespace
{
class TimedStepTest : public BoardTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the log is cleared after it, so nothing recorded
        // during that setup could remain.
        BoardTest::SetUp();
        g_StepLog = StepLog{};
    }
    // One engine frame at the fixture's step, then one tick of the step (as the ball's coroutine
    // ticks once per frame, after the time manager has moved).
    bool FrameThenTick(Game::TimedStep* step)
    {
        // The order matters: the engine frame sets the delta time the tick will use, and the
        // counter moves before the tick so that its events carry the new number. The first call in
        // a test therefore logs frame 1.
        RunFrame(kFrameStep);
        ++g_StepLog.frame;
        return step->Tick();
    }
    bool FrameThenTick(Game::StepSequence* sequence)
    {
        RunFrame(kFrameStep);
        ++g_StepLog.frame;
        return sequence->Tick();
    }
};

TEST_F(TimedStepTest, DeltaTimeIsTheFrameStep)
{
    for (int i = 0; i < 5; ++i)
    {
        RunFrame(kFrameStep);
        // Exact equality is intended: the delta is the frame step narrowed to float, with no drift
        // over repeated frames.
        EXPECT_EQ(RazezAraruz::Time::get_deltaTime(), static_cast<float>(kFrameStep)) << "frame " << i;
    }
    // A different step length shows that the delta follows the latest frame and is not a constant.
    RunFrame(0.05);
    EXPECT_EQ(RazezAraruz::Time::get_deltaTime(), 0.05f);
}

TEST_F(TimedStepTest, ZeroDurationStepStartsAndFinishesInItsFirstTick)
{
    ProbeStep* step = ProbeStep::New(1, 0.0f);
    EXPECT_TRUE(FrameThenTick(step));
    EXPECT_EQ(g_StepLog.Count(StepEvent::kStart), 1);
    // With no time to play, the step goes from start to finish without any update.
    EXPECT_EQ(g_StepLog.Count(StepEvent::kUpdate), 0);
    EXPECT_EQ(g_StepLog.Count(StepEvent::kFinish), 1);
    EXPECT_TRUE(step->m_Started);
    // Progress ends at 1 although elapsed time is 0, so finishing sets it directly rather than by
    // a division of zero by zero.
    EXPECT_EQ(step->m_Progress, 1.0f);
    EXPECT_EQ(step->m_Elapsed, 0.0f);
}

TEST_F(TimedStepTest, TenthOfASecondUpdatesWithRisingProgressThenFinishesOnTheNextFrame)
{
    ProbeStep* step = ProbeStep::New(1, 0.1f);
    int frames = 0;
    while (!FrameThenTick(step))
    {
        // Counts the ticks that returned false, and the bound ends the loop if the step never
        // completes.
        ASSERT_LT(++frames, 20) << "the step never finished";
        EXPECT_LE(step->m_Elapsed, 0.1f) << "elapsed time is clamped to the duration";
    }
    // Adds the tick that returned true, which the loop body did not count.
    ++frames;
    const int updates = g_StepLog.Count(StepEvent::kUpdate);
    // Updates see elapsed times of 0, 1/60, 2/60 and so on. Six frames add up to 0.1 s only up to
    // float rounding, so the sum may land just under the duration and allow a seventh update.
    EXPECT_TRUE(updates == 6 || updates == 7) << updates << " updates";
    EXPECT_EQ(frames, updates + 1) << "the step finishes one frame after its last update";
    // One start, the updates and one finish must be in the log before the indexes below can be
    // trusted.
    ASSERT_GE(g_StepLog.count, updates + 2);
    EXPECT_EQ(g_StepLog.events[0].kind, StepEvent::kStart);
    EXPECT_EQ(g_StepLog.events[0].progress, 0.0f) << "OnStart runs before the first progress";
    EXPECT_EQ(g_StepLog.events[1].kind, StepEvent::kUpdate);
    EXPECT_EQ(g_StepLog.events[1].progress, 0.0f) << "the first update sees progress 0";
    for (int i = 2; i <= updates; ++i)
    {
        const StepEvent& event = g_StepLog.events[static_cast<std::size_t>(i)];
        EXPECT_EQ(event.kind, StepEvent::kUpdate);
        EXPECT_GT(event.progress, g_StepLog.events[static_cast<std::size_t>(i - 1)].progress);
        EXPECT_LT(event.progress, 1.0f);
        // The start is event 0, so event i is the i-th update and has i - 1 frames behind it. For
        // example, update 4 has seen three of six frames and reports 0.5.
        EXPECT_NEAR(event.progress, static_cast<float>(i - 1) / 6.0f, 1e-4f) << "update " << i;
    }
    const StepEvent& finish = g_StepLog.events[static_cast<std::size_t>(updates + 1)];
    EXPECT_EQ(finish.kind, StepEvent::kFinish);
    EXPECT_EQ(finish.progress, 1.0f);
    // The finish comes on a tick of its own; the last update and OnFinish do not share a frame.
    EXPECT_EQ(finish.frame, g_StepLog.events[static_cast<std::size_t>(updates)].frame + 1);
    EXPECT_FLOAT_EQ(step->m_Elapsed, 0.1f);
}

TEST_F(TimedStepTest, DurationIsReadAfterOnStart)
{
    // Zero when queued, 1/30 s once started: the step must play, not finish at once.
    ProbeStep* step = ProbeStep::New(1, 0.0f, 1.0f / 30.0f);
    // If the duration were read before OnStart, it would still be 0 and this tick would finish the
    // step and return true.
    EXPECT_FALSE(FrameThenTick(step));
    EXPECT_EQ(g_StepLog.Count(StepEvent::kUpdate), 1);
    int frames = 1;
    while (!FrameThenTick(step))
        ASSERT_LT(++frames, 10);
    // Elapsed times 0 and 1/60 are both below 1/30, giving updates at progress 0 and about 0.5.
    // Rounding may add a third, so only the minimum is checked.
    EXPECT_GE(g_StepLog.Count(StepEvent::kUpdate), 2);
}

TEST_F(TimedStepTest, TickAfterTheEndRunsOnFinishAgain)
{
    ProbeStep* step = ProbeStep::New(1, 0.0f);
    // The start is guarded by m_Started, but the finish is not. A caller that needs OnFinish to
    // run once must stop ticking after the first true.
    EXPECT_TRUE(step->Tick());
    EXPECT_TRUE(step->Tick());
    EXPECT_EQ(g_StepLog.Count(StepEvent::kStart), 1);
    EXPECT_EQ(g_StepLog.Count(StepEvent::kFinish), 2);
}

TEST_F(TimedStepTest, EmptySequenceCompletesOnItsFirstTick)
{
    Game::StepSequence* sequence = Game::StepSequence::New();
    ASSERT_NE(sequence->get_Steps(), nullptr);
    EXPECT_EQ(sequence->get_Steps()->GetCount(), 0);
    // With no step to run, the index already equals the count, so completion is reported at once.
    EXPECT_TRUE(FrameThenTick(sequence));
}

TEST_F(TimedStepTest, ThreeZeroStepsFinishOnFramesOneTwoThreeAndTheSequenceOnFour)
{
    Game::StepSequence* sequence = Game::StepSequence::New();
    for (std::int32_t id = 1; id <= 3; ++id)
        sequence->Add(ProbeStep::New(id, 0.0f));
    // A tick runs one step and returns false even when that step finishes, including the last one.
    // Completion is reported by the following tick, which finds no step left: three steps take
    // four ticks.
    EXPECT_FALSE(FrameThenTick(sequence));
    EXPECT_FALSE(FrameThenTick(sequence));
    EXPECT_FALSE(FrameThenTick(sequence));
    EXPECT_TRUE(FrameThenTick(sequence));
    EXPECT_TRUE(FrameThenTick(sequence)) << "a completed sequence stays complete";
    ASSERT_EQ(g_StepLog.Count(StepEvent::kFinish), 3);
    int finishes = 0;
    for (int i = 0; i < g_StepLog.count; ++i)
    {
        const StepEvent& event = g_StepLog.events[static_cast<std::size_t>(i)];
        if (event.kind != StepEvent::kFinish)
            continue;
        ++finishes;
        // The n-th finish must belong to step n and fall on frame n, which checks both the order
        // and the pace of one step per frame.
        EXPECT_EQ(event.step, finishes);
        EXPECT_EQ(event.frame, finishes) << "step " << event.step;
    }
    // The index stops at the number of steps; the extra fifth tick did not push it further.
    EXPECT_EQ(sequence->m_Index, 3);
}

TEST_F(TimedStepTest, NextStepStartsOnTheFrameAfterItsPredecessorFinished)
{
    Game::StepSequence* sequence = Game::StepSequence::New();
    // If rounding adds no extra update, step 1 updates on frame 1 and finishes on frame 2, step 2
    // runs on frame 3, and the sequence reports completion on frame 4. The test compares the two
    // frames with each other, so an extra update does not matter.
    sequence->Add(ProbeStep::New(1, 1.0f / 60.0f));
    sequence->Add(ProbeStep::New(2, 0.0f));
    int frames = 0;
    while (!FrameThenTick(sequence))
        ASSERT_LT(++frames, 10);
    int finishFrame = -1;
    int startFrame = -1;
    for (int i = 0; i < g_StepLog.count; ++i)
    {
        const StepEvent& event = g_StepLog.events[static_cast<std::size_t>(i)];
        if (event.kind == StepEvent::kFinish && event.step == 1)
            finishFrame = event.frame;
        if (event.kind == StepEvent::kStart && event.step == 2)
            startFrame = event.frame;
    }
    ASSERT_GT(finishFrame, 0);
    EXPECT_EQ(startFrame, finishFrame + 1);
}

TEST_F(TimedStepTest, NullStepRaisesNullReference)
{
    Game::StepSequence* sequence = Game::StepSequence::New();
    // Adding null is accepted; the failure comes when the tick reaches the entry.
    sequence->Add(nullptr);
    ScriptingExceptionPtr error = enginetests::CatchManaged([&] { sequence->Tick(); });
    EXPECT_EQ(enginetests::ExceptionClassName(error), "System.NullReferenceException");
}

TEST_F(TimedStepTest, StepsCanBeReplaced)
{
    Game::StepSequence* sequence = Game::StepSequence::New();
    auto* steps = scripting::List<Game::TimedStep*>::New();
    steps->Add(ProbeStep::New(7, 0.0f));
    sequence->set_Steps(steps);
    // The sequence keeps the given list itself, not a copy, so later changes to either are shared.
    EXPECT_EQ(sequence->get_Steps(), steps);
    EXPECT_FALSE(sequence->Tick());
    EXPECT_EQ(g_StepLog.Count(StepEvent::kFinish, 7), 1);
    EXPECT_TRUE(sequence->Tick());
}

TEST_F(TimedStepTest, GeneralStepsHaveTheirDurations)
{
    Game::WaitStep* wait = Game::WaitStep::New(0.25f);
    Game::SoundStep* sound = Game::SoundStep::New(207);
    Game::StopSoundStep* stop = Game::StopSoundStep::New(218);
    EXPECT_EQ(wait->get_Duration(), 0.25f);
    EXPECT_EQ(sound->get_Duration(), 0.0f);
    EXPECT_EQ(sound->m_Sound, 207);
    EXPECT_EQ(stop->get_Duration(), 0.0f);
    EXPECT_EQ(stop->m_Sound, 218);

    // Without a game root the sounds are skipped: each step still starts and finishes in one tick.
    EXPECT_TRUE(sound->Tick());
    EXPECT_TRUE(sound->m_Started);
    EXPECT_TRUE(stop->Tick());
    EXPECT_TRUE(stop->m_Started);

    int frames = 0;
    while (!FrameThenTick(wait))
        ASSERT_LT(++frames, 30);
    // Only ticks that returned false are counted. Elapsed times 0 to 14/60 give 15 of them, and
    // rounding may leave the sixteenth just short of 0.25; the finishing tick is not included.
    EXPECT_GE(frames, 15) << "a quarter second at 60 frames per second";
    EXPECT_LE(frames, 16);
}

TEST_F(TimedStepTest, ManagedCallersReachTheSameBodies)
{
    Game::WaitStep* wait = Game::WaitStep::New(0.5f);
    // The method is looked up on the base class and then resolved against the object, as a virtual
    // call from managed code would be. The result must be the WaitStep duration of 0.5.
    scripting::MethodRecord* duration =
        scripting::ClassGetMethodFromName(Game::TimedStep::ManagedClass(), "get_Duration", 0);
    ASSERT_NE(duration, nullptr);
    scripting::MethodRecord* resolved = scripting::ObjectGetVirtualMethod(wait, duration);
    ASSERT_NE(resolved, nullptr);
    scripting::Object* boxed = scripting::RuntimeInvoke(resolved, wait, nullptr, 0, nullptr);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(*static_cast<float*>(scripting::ObjectUnbox(boxed)), 0.5f);

    scripting::MethodRecord* tick =
        scripting::ClassGetMethodFromName(Game::StepSequence::ManagedClass(), "Tick", 0);
    ASSERT_NE(tick, nullptr);
    // The object is allocated and its constructor invoked as two separate steps; the tick comes
    // only after both.
    scripting::Object* sequence = scripting::ObjectNew(Game::StepSequence::ManagedClass());
    scripting::MethodRecord* constructor =
        scripting::ClassGetMethodFromName(Game::StepSequence::ManagedClass(), ".ctor", 0);
    ASSERT_NE(constructor, nullptr);
    scripting::RuntimeInvoke(constructor, sequence, nullptr, 0, nullptr);
    scripting::Object* done = scripting::RuntimeInvoke(tick, sequence, nullptr, 0, nullptr);
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(scripting::ObjectUnbox(done))) << "an empty sequence is complete";
}
// ---- StepPool ----

TEST_F(TimedStepTest, APoolHandsARecycledStepOutOnceAndAsANewObject)
{
    Game::StepPool* pool = Game::StepPool::New();
    const std::uint16_t slot = Game::StepPool::SlotOf<Game::WaitStep>();
    EXPECT_NE(slot, 0);
    EXPECT_NE(Game::StepPool::SlotOf<Game::SoundStep>(), slot) << "one slot per class";

    // Take supplies an object that already carries its class's slot, but its duration still has to
    // be set through Construct.
    Game::WaitStep* pooled = pool->Take<Game::WaitStep>();
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(pooled->m_PoolSlot, slot);
    pooled->Construct(0.5f);
    ProbeStep* probe = ProbeStep::New(1, 0.0f); // not from a pool
    // Both steps are given used state, so the checks below can tell the pooled one, which is
    // reset, from the probe, which must keep its values.
    probe->m_Started = true;
    probe->m_Progress = 0.5f;
    pooled->m_Started = true;
    pooled->m_Elapsed = 0.25f;

    Game::StepSequence* finished = Game::StepSequence::New();
    finished->Add(pooled);
    finished->Add(pooled); // twice in one list: pooled once
    finished->Add(probe);
    finished->Add(nullptr);
    Game::StepSequence* next = Game::StepSequence::New();
    // Read before recycling, because the list's storage then passes to the next sequence and this
    // one is left with capacity 0.
    const std::int32_t capacity = finished->m_Steps->GetCapacity();
    ASSERT_TRUE(pool->Recycle(finished, next));
    EXPECT_EQ(finished->m_Steps->GetCount(), 0);
    EXPECT_EQ(finished->m_Steps->GetCapacity(), 0) << "the storage moved on";
    EXPECT_EQ(next->m_Steps->GetCapacity(), capacity);
    EXPECT_EQ(pool->CountFree(slot), 1);
    EXPECT_TRUE(pooled->m_InPool);
    EXPECT_FALSE(probe->m_InPool);
    EXPECT_EQ(probe->m_Progress, 0.5f) << "a step no pool made is left as it is";
    EXPECT_FALSE(pool->Recycle(finished, finished)) << "never into itself";
    EXPECT_EQ(pool->CountFree(slot), 1);

    Game::WaitStep* again = pool->Take<Game::WaitStep>();
    // The same object comes back with its state cleared: elapsed 0.25 and duration 0.5 are both 0
    // again, while the class and the slot survive the reset.
    EXPECT_EQ(again, pooled);
    EXPECT_FALSE(again->m_Started);
    EXPECT_EQ(again->m_Elapsed, 0.0f);
    EXPECT_EQ(again->m_Duration, 0.0f);
    EXPECT_FALSE(again->m_InPool);
    EXPECT_EQ(again->m_PoolSlot, slot);
    EXPECT_EQ(again->m_Class, Game::WaitStep::ManagedClass());
    Game::WaitStep* fresh = pool->Take<Game::WaitStep>();
    EXPECT_NE(fresh, pooled) << "the pool held one";
    EXPECT_EQ(pool->CountFree(slot), 0);
}

TEST_F(TimedStepTest, APoolRefusesNothingAndASequenceBeingTicked)
{
    Game::StepPool* pool = Game::StepPool::New();
    Game::StepSequence* next = Game::StepSequence::New();
    // A missing sequence and a sequence without a list are both refused with false, not with an
    // exception.
    EXPECT_FALSE(pool->Recycle(nullptr, next));
    Game::StepSequence* listless = Game::StepSequence::New();
    listless->set_Steps(nullptr);
    EXPECT_FALSE(pool->Recycle(listless, next));

    Game::StepSequence* ticked = Game::StepSequence::New();
    Game::WaitStep* step = pool->Take<Game::WaitStep>();
    ticked->Add(step);
    ticked->m_TickDepth = 1; // as inside its Tick (the ball's tests reach it through a real tick)
    // A refusal changes nothing: the list keeps its step and the step stays out of the pool. The
    // same call succeeds once the depth is back to 0, so the depth alone caused it.
    EXPECT_FALSE(pool->Recycle(ticked, next));
    EXPECT_EQ(ticked->m_Steps->GetCount(), 1);
    EXPECT_FALSE(step->m_InPool);
    ticked->m_TickDepth = 0;
    EXPECT_TRUE(pool->Recycle(ticked, next));
    EXPECT_TRUE(step->m_InPool);
}

TEST_F(TimedStepTest, AFreeListKeepsAtMostItsBoundAndTheRestIsLeft)
{
    Game::StepPool* pool = Game::StepPool::New();
    Game::StepSequence* finished = Game::StepSequence::New();
    // The inclusive bound makes one step more than the free list may hold, so the step at index
    // kMaxPerClass is the one left over.
    for (std::int32_t i = 0; i <= Game::StepPool::kMaxPerClass; ++i)
        finished->Add(pool->Take<Game::SoundStep>());
    Game::TimedStep* last = finished->m_Steps->GetItem(Game::StepPool::kMaxPerClass);
    // A null next sequence is allowed: the steps are still pooled and the list is still emptied.
    ASSERT_TRUE(pool->Recycle(finished, nullptr));
    EXPECT_EQ(pool->CountFree(Game::StepPool::SlotOf<Game::SoundStep>()), Game::StepPool::kMaxPerClass);
    // The surplus step is not marked as pooled, yet it has left the list like the others, so the
    // pool holds no claim on it.
    EXPECT_FALSE(last->m_InPool);
    EXPECT_EQ(finished->m_Steps->GetCount(), 0);
}

TEST_F(TimedStepTest, ASequenceCountsItsRunningTicksAlsoWhenAStepRaises)
{
    Game::StepSequence* sequence = Game::StepSequence::New();
    sequence->Add(Game::BumpStep::New(nullptr, 0)); // raises NullReferenceException as it starts
    // The managed exception reaches native code as this C++ wrapper type.
    EXPECT_THROW(sequence->Tick(), scripting::Ra2DizExceptionWrapper);
    // The depth must be restored while the exception passes through. If it stayed at 1, Recycle
    // would take the sequence for one still being ticked and keep refusing it.
    EXPECT_EQ(sequence->m_TickDepth, 0);
    Game::StepSequence* plain = Game::StepSequence::New();
    plain->Add(ProbeStep::New(1, 0.0f));
    // The ordinary path must balance the depth as well; false is expected because the tick that
    // finishes the last step does not yet report completion.
    EXPECT_FALSE(plain->Tick());
    EXPECT_EQ(plain->m_TickDepth, 0);
}
} // namespace
} // namespace gametests
