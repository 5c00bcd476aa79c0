#include "Runtime/Misc/ManagedFinalizers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/PlayerLoopSystemTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace finalizertests
{
int g_Finalized = 0;

struct Finalizable : scripting::Object
{
    SCRIPTING_OBJECT(Finalizable, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Misc/Tests/Finalizable.members.inc"
};

inline void Finalizable::Finalize()
{
    ++g_Finalized;
}
} // namespace finalizertests

namespace finalizertests
{
#define SCRIPTING_MEMBERS_DEFINE Finalizable
#include "Runtime/Misc/Tests/Finalizable.members.inc"
} // namespace finalizertests

SCRIPTING_CLASS(finalizertests::Finalizable, "FinalizerFixture", "Finalizable", "FinalizerFixture.dll")
{
    using namespace finalizertests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Misc/Tests/Finalizable.members.inc"
}

namespace
{
using finalizertests::g_Finalized;

// Objects made in a frame of their own, so no reference to them is left on the test's stack.
__attribute__((noinline)) void MakeGarbage(int count)
{
    scripting::ClassRecord* klass = scripting::ClassFromName(scripting::ImageFind("FinalizerFixture.dll"),
                                                             "FinalizerFixture", "Finalizable");
    ASSERT_NE(klass, nullptr);
    for (int i = 0; i < count; ++i)
        ASSERT_NE(scripting::ObjectNew(klass), nullptr);
}

// The runtime, the fixture class's members and the collector's and finalizer queue's first-use state
// are made before any test, so they are in every test's memory baseline.
class FinalizerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
        MakeGarbage(64);
        scripting::CollectGarbage();
        scripting::FinalizersRun();
        g_Finalized = 0;
    }
};
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new FinalizerEnvironment);

class ManagedFinalizersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
        if (!scripting::CollectionEnabled())
            GTEST_SKIP()
                << "collection is disabled (SCRIPTING_RUNTIME_NO_COLLECTION): nothing is ever queued";
        // Anything an earlier test left is finalized before this one counts.
        scripting::CollectGarbage();
        scripting::FinalizersRun();
        Reset();
        g_Finalized = 0;
    }
    void TearDown() override
    {
        Reset();
        ClearPlayerLoopSystemTypes();
    }
    static void Reset()
    {
        FreePlayerLoopTables();
        std::memset(&GetPlayerLoopCallbacks(), 0, sizeof(PlayerLoopCallbacks));
    }
};
} // namespace

// Objects the collector found unreachable wait for the frame's end, and only the main thread runs
// them: a call from another thread runs nothing and says so.
TEST_F(ManagedFinalizersTest, FinalizersRunAtTheFrameEndOnTheMainThreadOnly)
{
    MakeGarbage(64);
    scripting::CollectGarbage();
    ASSERT_TRUE(scripting::FinalizersPending());
    EXPECT_EQ(g_Finalized, 0) << "the collector never runs finalizers itself";

    // The helper thread's first log line leaves per-thread state of the standard library behind.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    LogCapture capture;
    size_t ranElsewhere = 1;
    std::thread other([&ranElsewhere] { ranElsewhere = RunManagedFinalizers(); });
    other.join();
    EXPECT_EQ(ranElsewhere, 0u);
    EXPECT_EQ(g_Finalized, 0);
    EXPECT_EQ(capture.Count("only on the main thread"), 1u);
    EXPECT_TRUE(scripting::FinalizersPending());

    PlayerLoop();
    EXPECT_GT(g_Finalized, 0);
    EXPECT_FALSE(scripting::FinalizersPending());
}

TEST_F(ManagedFinalizersTest, ShutdownCollectsAndRunsWhatTheCollectionQueued)
{
    MakeGarbage(64);
    EXPECT_GT(RunManagedFinalizersAtShutdown(), 0u);
    EXPECT_GT(g_Finalized, 0);
    EXPECT_FALSE(scripting::FinalizersPending());
    // Nothing left: a frame's end runs none.
    const int before = g_Finalized;
    EXPECT_EQ(RunManagedFinalizers(), 0u);
    EXPECT_EQ(g_Finalized, before);
}
