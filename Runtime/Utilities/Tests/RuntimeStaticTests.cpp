#include "Runtime/Utilities/RuntimeStatic.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/LazyStatic.h"
#include "Tests/LogCapture.h"

namespace
{
// Records the callbacks of this file's own records only: other units register statics in the same
// process, and the walks create and destroy those too.
struct CallLog
{
    std::vector<std::string> calls;
};

struct TrackedStatic
{
    RuntimeStaticRecord record;
    CallLog* log = nullptr;
    const char* name = "";
};

void TrackedCreate(void* userData)
{
    auto* self = static_cast<TrackedStatic*>(userData);
    self->log->calls.push_back(std::string("create ") + self->name);
}

void TrackedDestroy(void* userData)
{
    auto* self = static_cast<TrackedStatic*>(userData);
    self->log->calls.push_back(std::string("destroy ") + self->name);
}

class RuntimeStaticWalkTest : public ::testing::Test
{
protected:
    TrackedStatic& Add(const char* name, int32_t order, bool withCreate = true, bool withDestroy = true)
    {
        auto& s = m_Statics[m_Count++];
        s.log = &m_Log;
        s.name = name;
        RegisterRuntimeStatic(&s.record, withCreate ? TrackedCreate : nullptr,
                              withDestroy ? TrackedDestroy : nullptr, order, &s);
        return s;
    }

    void TearDown() override
    {
        ReleaseRuntimeStatics();
        for (size_t i = 0; i < m_Count; ++i)
            UnregisterRuntimeStatic(&m_Statics[i].record);
    }

    CallLog m_Log;
    TrackedStatic m_Statics[4];
    size_t m_Count = 0;
};

using Calls = std::vector<std::string>;
} // namespace

TEST_F(RuntimeStaticWalkTest, CreatesInAscendingOrderAndDestroysInReverse)
{
    Add("five", 5);
    Add("thread-local", kRuntimeStaticOrderThreadLocal);
    Add("zero", 0);

    InitializeRuntimeStatics();
    EXPECT_EQ(m_Log.calls, (Calls{"create thread-local", "create zero", "create five"}));

    m_Log.calls.clear();
    ReleaseRuntimeStatics();
    EXPECT_EQ(m_Log.calls, (Calls{"destroy five", "destroy zero", "destroy thread-local"}));
}

TEST_F(RuntimeStaticWalkTest, StaticWithoutCreateIsMarkedCreatedSoItsDestroyRuns)
{
    TrackedStatic& s = Add("destroy-only", 0, false, true);
    InitializeRuntimeStatics();
    EXPECT_TRUE(s.record.created);
    EXPECT_TRUE(m_Log.calls.empty());

    ReleaseRuntimeStatics();
    EXPECT_FALSE(s.record.created);
    EXPECT_EQ(m_Log.calls, (Calls{"destroy destroy-only"}));
}

TEST_F(RuntimeStaticWalkTest, SecondInitialiseCreatesNothingAndReleaseAllowsRecreation)
{
    Add("a", 0);
    InitializeRuntimeStatics();
    InitializeRuntimeStatics();
    EXPECT_EQ(m_Log.calls, (Calls{"create a"}));

    ReleaseRuntimeStatics();
    ReleaseRuntimeStatics(); // nothing is created any more: no second destroy
    InitializeRuntimeStatics();
    EXPECT_EQ(m_Log.calls, (Calls{"create a", "destroy a", "create a"}));
}

TEST_F(RuntimeStaticWalkTest, UnregisteredRecordsAreSkippedAndTheListStaysIntact)
{
    Add("head", 1);
    TrackedStatic& middle = Add("middle", 2);
    TrackedStatic& tail = Add("tail", 3);

    UnregisterRuntimeStatic(&middle.record);
    UnregisterRuntimeStatic(&middle.record); // already removed: nothing happens
    EXPECT_EQ(middle.record.next, nullptr);
    EXPECT_EQ(middle.record.previous, nullptr);

    RuntimeStaticRecord neverRegistered;
    UnregisterRuntimeStatic(&neverRegistered);
    UnregisterRuntimeStatic(nullptr);

    InitializeRuntimeStatics();
    EXPECT_EQ(m_Log.calls, (Calls{"create head", "create tail"}));

    // Removing the record at the head of the list (the one registered last) keeps the rest.
    UnregisterRuntimeStatic(&tail.record);
    m_Log.calls.clear();
    ReleaseRuntimeStatics();
    EXPECT_EQ(m_Log.calls, (Calls{"destroy head"}));
}

TEST_F(RuntimeStaticWalkTest, RegisteringALinkedRecordAgainDoesNotDuplicateIt)
{
    TrackedStatic& s = Add("again", 0);
    Add("other", 1);
    RegisterRuntimeStatic(&s.record, TrackedCreate, TrackedDestroy, 2, &s);

    InitializeRuntimeStatics();
    EXPECT_EQ(m_Log.calls, (Calls{"create other", "create again"}));

    UnregisterRuntimeStatic(&s.record);
    m_Log.calls.clear();
    ReleaseRuntimeStatics();
    EXPECT_EQ(m_Log.calls, (Calls{"destroy other"}));
}

namespace
{
// Counts its constructions and destructions; the racing type's constructor sleeps so that the
// other first uses arrive while it is being created.
template <int Tag>
struct Counted
{
    static inline std::atomic<int> constructed{0};
    static inline std::atomic<int> destroyed{0};
    int value = 42;

    Counted()
    {
        ThreadSleep(Tag == 0 ? 0.002 : 0.0);
        constructed.fetch_add(1);
    }
    ~Counted() { destroyed.fetch_add(1); }
};

using RaceObject = Counted<0>;
using ReleaseObject = Counted<1>;
using WalkObject = Counted<2>;
using EagerObject = Counted<3>;

struct alignas(64) WideObject
{
    char bytes[64];
};

RuntimeStatic<RaceObject> gRaceStatic(kMemDefault, "Tests", "Race");
RuntimeStatic<ReleaseObject> gReleaseStatic(kMemDefault);
RuntimeStatic<WalkObject> gWalkStatic(kMemDefault, "Tests", "Walk");
RuntimeStatic<WideObject> gWideStatic(kMemDefault);

struct SelfUser;
extern RuntimeStatic<SelfUser> gSelfStatic;
struct SelfUser
{
    SelfUser* inner = nullptr;
    SelfUser() { inner = gSelfStatic.Get(); }
};
RuntimeStatic<SelfUser> gSelfStatic(kMemDefault, "Tests", "Self");
} // namespace

TEST(LazyStaticTest, RacingFirstUsesCreateTheObjectExactlyOnce)
{
    constexpr int kThreads = 8;
    gRaceStatic.Release();
    const int constructedBefore = RaceObject::constructed.load();
    const int destroyedBefore = RaceObject::destroyed.load();
    std::atomic<bool> go{false};
    std::vector<RaceObject*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        threads.emplace_back(
            [&, i]
            {
                while (!go.load(std::memory_order_acquire))
                    ThreadSleep(0);
                RaceObject* object = gRaceStatic.Get();
                seen[i] = object;
                EXPECT_EQ(object->value, 42);
            });
    }
    go.store(true, std::memory_order_release);
    for (auto& t : threads)
        t.join();

    EXPECT_EQ(RaceObject::constructed.load() - constructedBefore, 1);
    ASSERT_NE(seen[0], nullptr);
    for (RaceObject* object : seen)
        EXPECT_EQ(object, seen[0]);
    gRaceStatic.Release();
    EXPECT_EQ(RaceObject::destroyed.load() - destroyedBefore, 1);
}

TEST(LazyStaticTest, NamesAreCopiedAndCutTo31Characters)
{
    const std::string forty(40, 'a');
    const std::string thirtyOne(31, 'a');
    struct Case
    {
        const char* area;
        const char* object;
        std::string expectedArea;
        std::string expectedObject;
    };
    const Case cases[] = {
        {forty.c_str(), "Name", thirtyOne, "Name"},
        {nullptr, nullptr, "", ""},
        {thirtyOne.c_str(), "", thirtyOne, ""},
    };
    for (const Case& c : cases)
    {
        StaticLazy record;
        std::memset(record.areaName, 'x', sizeof(record.areaName));
        InitializeLazyStatic(&record, c.area, c.object, true);
        EXPECT_EQ(std::string(record.areaName), c.expectedArea);
        EXPECT_EQ(std::string(record.objectName), c.expectedObject);
        EXPECT_EQ(record.object.load(), nullptr);
    }
    EXPECT_STREQ(gRaceStatic.GetAreaName(), "Tests");
    EXPECT_STREQ(gRaceStatic.GetObjectName(), "Race");
}

TEST(LazyStaticTest, ReleaseDestroysAndALaterUseCreatesAgain)
{
    gReleaseStatic.Release();
    const int constructedBefore = ReleaseObject::constructed.load();
    const int destroyedBefore = ReleaseObject::destroyed.load();
    auto constructed = [&] { return ReleaseObject::constructed.load() - constructedBefore; };
    auto destroyed = [&] { return ReleaseObject::destroyed.load() - destroyedBefore; };

    EXPECT_EQ(gReleaseStatic.GetIfCreated(), nullptr);
    EXPECT_EQ(ReleaseObject::constructed.load(), constructedBefore); // asking did not create it
    ReleaseObject* first = gReleaseStatic.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gReleaseStatic.Get(), first);
    EXPECT_EQ(gReleaseStatic.GetIfCreated(), first);
    EXPECT_EQ(constructed(), 1);

    gReleaseStatic.Release();
    EXPECT_EQ(gReleaseStatic.GetIfCreated(), nullptr);
    EXPECT_EQ(destroyed(), 1);
    gReleaseStatic.Release(); // nothing left to destroy
    EXPECT_EQ(destroyed(), 1);

    ASSERT_NE(gReleaseStatic.Get(), nullptr);
    EXPECT_EQ(constructed(), 2);
    gReleaseStatic.Release();
    EXPECT_EQ(destroyed(), 2);
}

TEST(LazyStaticTest, RuntimeStaticWalksCreateAndDestroyTheObject)
{
    ReleaseRuntimeStatics();
    const int constructedBefore = WalkObject::constructed.load();
    const int destroyedBefore = WalkObject::destroyed.load();

    InitializeRuntimeStatics();
    EXPECT_TRUE(gWalkStatic.IsCreated());
    EXPECT_EQ(WalkObject::constructed.load() - constructedBefore, 1);
    ReleaseRuntimeStatics();
    EXPECT_FALSE(gWalkStatic.IsCreated());
    EXPECT_EQ(WalkObject::destroyed.load() - destroyedBefore, 1);

    // Created by a use after the release: the next release walk still destroys it.
    ASSERT_NE(gWalkStatic.Get(), nullptr);
    ReleaseRuntimeStatics();
    EXPECT_EQ(WalkObject::destroyed.load() - destroyedBefore, 2);
    EXPECT_FALSE(gWalkStatic.IsCreated());
}

TEST(LazyStaticTest, CreateNowBuildsTheObjectAtConstruction)
{
    const int constructedBefore = EagerObject::constructed.load();
    RuntimeStatic<EagerObject> eager(kMemDefault, "Tests", "Eager", false);
    EXPECT_TRUE(eager.IsCreated());
    EXPECT_EQ(EagerObject::constructed.load() - constructedBefore, 1);
    eager.Release();
}

TEST(LazyStaticTest, ObjectHonoursItsAlignment)
{
    auto address = reinterpret_cast<uintptr_t>(gWideStatic.Get());
    ASSERT_NE(address, 0u);
    EXPECT_EQ(address % 64, 0u);
    gWideStatic.Release();
}

TEST(LazyStaticTest, ConstructorUsingItsOwnStaticGetsNullInsteadOfHanging)
{
    LogCapture capture;
    SelfUser* object = gSelfStatic.Get();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->inner, nullptr);
    EXPECT_EQ(gSelfStatic.Get(), object);
    EXPECT_TRUE(capture.Contains("was used by its own constructor"));
    gSelfStatic.Release();
}

TEST(LazyStaticTest, UnregisteredRecordLogsAndReturnsNull)
{
    LogCapture capture;
    StaticLazy record;
    EXPECT_EQ(CreateLazyStatic(&record), nullptr);
    EXPECT_EQ(CreateLazyStatic(nullptr), nullptr);
    ReleaseLazyStatic(&record);
    EXPECT_TRUE(capture.Contains("cannot be created"));
}
