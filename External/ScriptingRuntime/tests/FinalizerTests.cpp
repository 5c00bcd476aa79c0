#include "TestSupport.h"
#include "Tests/DeadStack.h"

#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace scripting;

namespace mortal
{
inline constexpr const char* kImage = "FinalizerFixture.dll";
inline constexpr int kObjects = 64;

struct Mortal : Object
{
    SCRIPTING_OBJECT(Mortal, Object)
    std::int32_t m_Id;
    void Finalize();
};
// Inherits the finalizer.
struct Child : Mortal
{
    SCRIPTING_OBJECT(Child, Mortal)
};
struct Thrower : Object
{
    SCRIPTING_OBJECT(Thrower, Object)
    void Finalize() { Raise(ExceptionNew(InvalidOperationException::ManagedClass(), "finalizer failed")); }
};

// A class whose statics are first touched by racing threads.
struct Tally : Object
{
    SCRIPTING_OBJECT(Tally, Object)
};
struct TallyStatics
{
    Mortal* s_Last;
};

// What finalizers did, by object id. Plain native state: finalizers only record ids.
std::mutex g_Mutex;
int g_Runs[kObjects];
int g_Total = 0;
bool g_OnOtherThread = false;
std::thread::id g_ExpectedThread;

void Mortal::Finalize()
{
    std::lock_guard lock(g_Mutex);
    if (m_Id >= 0 && m_Id < kObjects)
        ++g_Runs[m_Id];
    ++g_Total;
    if (std::this_thread::get_id() != g_ExpectedThread)
        g_OnOtherThread = true;
}

void Reset()
{
    std::lock_guard lock(g_Mutex);
    for (int& runs : g_Runs)
        runs = 0;
    g_Total = 0;
    g_OnOtherThread = false;
    g_ExpectedThread = std::this_thread::get_id();
}

int Total()
{
    std::lock_guard lock(g_Mutex);
    return g_Total;
}
} // namespace mortal

SCRIPTING_CLASS(mortal::Mortal, "Mortal", "Mortal", mortal::kImage)
{
    builder.Field<&mortal::Mortal::m_Id>("m_Id");
    builder.Method<&mortal::Mortal::Finalize>("Finalize", kMethodPrivate | kMethodVirtual);
}
SCRIPTING_CLASS(mortal::Child, "Mortal", "Child", mortal::kImage) {}
SCRIPTING_CLASS(mortal::Tally, "Mortal", "Tally", mortal::kImage)
{
    StaticField<&mortal::TallyStatics::s_Last>(builder, "s_Last");
}
SCRIPTING_CLASS(mortal::Thrower, "Mortal", "Thrower", mortal::kImage)
{
    builder.Method<&mortal::Thrower::Finalize>("Finalize", kMethodPrivate | kMethodVirtual);
}

namespace
{
// Objects become garbage once this frame returns; `suppressEven` withdraws the even ids.
__attribute__((noinline)) void MakeGarbage(bool suppressEven)
{
    for (int i = 0; i < mortal::kObjects; ++i)
    {
        auto* object = static_cast<mortal::Mortal*>(
            ObjectNew(i % 3 == 0 ? mortal::Child::ManagedClass() : mortal::Mortal::ManagedClass()));
        object->m_Id = i;
        if (suppressEven && i % 2 == 0)
            GCSuppressFinalize(object);
    }
}

__attribute__((noinline)) void MakeThrowers()
{
    for (int i = 0; i < 8; ++i)
        ObjectNew(mortal::Thrower::ManagedClass());
}
} // namespace

class Finalizers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!CollectionEnabled())
            GTEST_SKIP() << "collection is disabled in this build";
        // Leftovers of earlier tests go first, finalisers run, before the counts start. The dead stack
        // and every register are cleared for these collections: a copy of an earlier test's object
        // left in a register outlived plain ones, and its finaliser then ran inside this test.
        for (int i = 0; i < 2; ++i)
        {
            ClobberDeadStack();
            CallWithScrubbedRegisters(&CollectGarbage);
        }
        FinalizersRun();
        mortal::Reset();
    }
};

TEST_F(Finalizers, RunOnceOnTheCallAndOnTheCallingThread)
{
    MakeGarbage(false);
    // Collect from another attached thread: the queue still waits for the call.
    std::thread collector(
        []
        {
            ThreadAttach(DomainGet());
            ClobberStack();
            CollectGarbage();
        });
    collector.join();
    CollectWithCleanStack();
    EXPECT_EQ(mortal::Total(), 0) << "finalizers ran before FinalizersRun";
    ASSERT_TRUE(FinalizersPending());

    const std::size_t ran = FinalizersRun();
    EXPECT_GT(ran, 0u);
    EXPECT_EQ(static_cast<std::size_t>(mortal::Total()), ran);
    EXPECT_FALSE(mortal::g_OnOtherThread);
    EXPECT_FALSE(FinalizersPending());
    EXPECT_EQ(FinalizersRun(), 0u);

    CollectWithCleanStack();
    CollectWithCleanStack();
    FinalizersRun();
    bool childSeen = false;
    for (int i = 0; i < mortal::kObjects; ++i)
    {
        EXPECT_LE(mortal::g_Runs[i], 1) << "object " << i << " finalized twice";
        childSeen = childSeen || (i % 3 == 0 && mortal::g_Runs[i] == 1);
    }
    EXPECT_TRUE(childSeen) << "a class inheriting Finalize was not finalized";
}

TEST_F(Finalizers, SuppressedObjectsAreNotFinalized)
{
    MakeGarbage(true);
    CollectWithCleanStack();
    FinalizersRun();
    int oddRuns = 0;
    for (int i = 0; i < mortal::kObjects; ++i)
    {
        if (i % 2 == 0)
            EXPECT_EQ(mortal::g_Runs[i], 0) << i;
        else
            oddRuns += mortal::g_Runs[i];
    }
    EXPECT_GT(oddRuns, 0);
    EXPECT_EQ(ObjectGetClass(Caught([] { GCSuppressFinalize(nullptr); })),
              ArgumentNullException::ManagedClass());
}

TEST_F(Finalizers, ExceptionsAreLoggedAndTheRestStillRun)
{
    RuntimeLogCapture capture;
    MakeThrowers();
    MakeGarbage(false);
    CollectWithCleanStack();
    const std::size_t ran = FinalizersRun();
    EXPECT_GT(mortal::Total(), 0);
    EXPECT_GT(ran, static_cast<std::size_t>(mortal::Total()) - 1);
    EXPECT_TRUE(capture.Contains("Exception in the finalizer of Thrower: finalizer failed"));
}

TEST_F(Finalizers, UnattachedThreadsCannotRunThem)
{
    RuntimeLogCapture capture;
    std::size_t ran = 1;
    std::thread outsider([&ran] { ran = FinalizersRun(); });
    outsider.join();
    EXPECT_EQ(ran, 0u);
    EXPECT_TRUE(capture.Contains("not attached"));
}

// Threads race on the first finalizer lookup of a class and the first use of a static block; under
// ThreadSanitizer (where nothing is collected while several threads are attached) this checks the
// registries' locking.
TEST(FinalizerRegistration, ConcurrentFirstUseStress)
{
    constexpr int kThreads = 4;
    void* blocks[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t, &blocks]
            {
                ThreadAttach(DomainGet());
                blocks[t] = ClassGetStaticData(mortal::Tally::ManagedClass());
                for (int i = 0; i < 500; ++i)
                {
                    auto* object = static_cast<mortal::Mortal*>(ObjectNew(
                        i % 2 == 0 ? mortal::Child::ManagedClass() : mortal::Mortal::ManagedClass()));
                    object->m_Id = -1;
                    if (i % 3 == 0)
                        GCSuppressFinalize(object);
                    else if (i % 3 == 1)
                        GCReRegisterForFinalize(object);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(blocks[0], nullptr);
    for (void* block : blocks)
        EXPECT_EQ(block, blocks[0]);
    EXPECT_EQ(ClassGetStaticData(mortal::Tally::ManagedClass()), blocks[0]);
}

// FinalizersRunAll finalizes whatever the process still holds, so it runs in a child process of its
// own: a reachable object (held by a handle) is finalized once, a suppressed one not at all, and a
// second call finds nothing left.
TEST(FinalizersAtExit, EveryRegisteredObjectIsFinalizedOnceReachableOrNot)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            mortal::Reset();
            auto* kept = static_cast<mortal::Mortal*>(ObjectNew(mortal::Mortal::ManagedClass()));
            kept->m_Id = 1;
            const GCHandle keptHandle = GCHandleNew(kept, false);
            auto* child = static_cast<mortal::Mortal*>(ObjectNew(mortal::Child::ManagedClass()));
            child->m_Id = 2;
            const GCHandle childHandle = GCHandleNew(child, false);
            auto* suppressed = static_cast<mortal::Mortal*>(ObjectNew(mortal::Mortal::ManagedClass()));
            suppressed->m_Id = 3;
            GCSuppressFinalize(suppressed);
            const GCHandle suppressedHandle = GCHandleNew(suppressed, false);
            const std::size_t ran = FinalizersRunAll();
            const bool once = mortal::g_Runs[1] == 1 && mortal::g_Runs[2] == 1 && mortal::g_Runs[3] == 0;
            const bool counted = ran >= 2 && static_cast<std::size_t>(mortal::Total()) <= ran;
            const bool nothingLeft = FinalizersRunAll() == 0 && mortal::g_Runs[1] == 1;
            const bool stillHeld = GCHandleGetTarget(keptHandle) == kept && GCHandleGetTarget(childHandle) == child &&
                                   GCHandleGetTarget(suppressedHandle) == suppressed;
            // _exit: the child skips the exit-time checks of the parent's sanitizers.
            _exit(once && counted && nothingLeft && stillHeld && !mortal::g_OnOtherThread ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
