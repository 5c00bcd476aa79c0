#include "Fixtures.h"
#include "TestSupport.h"

#include "ScriptingRuntime/GCHandle.h"

#include <gtest/gtest.h>

#include <vector>

using namespace scripting;
using fixture::Collar;

namespace
{
constexpr std::int32_t kMarker = 0x5EED;
constexpr std::size_t kObjectCount = 64;

// Each made in its own frame so the only reference left is the handle.
__attribute__((noinline)) GCHandle MakeCollarHandle(bool weak, std::int32_t marker)
{
    auto* collar = static_cast<Collar*>(ObjectNew(Collar::ManagedClass()));
    collar->m_Size = marker;
    return weak ? GCHandleNewWeak(collar, false) : GCHandleNew(collar, false);
}

// Allocates many objects of the same size so that reclaimed memory gets reused and overwritten.
__attribute__((noinline)) void ChurnCollars()
{
    for (int i = 0; i < 20000; ++i)
        static_cast<Collar*>(ObjectNew(Collar::ManagedClass()))->m_Size = -1;
}

class GCHandles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!CollectionEnabled())
            GTEST_SKIP() << "collection is disabled in this build";
    }
};
} // namespace

TEST_F(GCHandles, StrongHandleKeepsItsObjectAcrossCollections)
{
    std::vector<GCHandle> handles;
    for (std::size_t i = 0; i < kObjectCount; ++i)
        handles.push_back(MakeCollarHandle(false, kMarker + static_cast<std::int32_t>(i)));
    CollectWithCleanStack();
    ChurnCollars();
    CollectWithCleanStack();
    for (std::size_t i = 0; i < kObjectCount; ++i)
    {
        auto* collar = static_cast<Collar*>(GCHandleGetTarget(handles[i]));
        ASSERT_NE(collar, nullptr);
        EXPECT_EQ(ObjectGetClass(collar), Collar::ManagedClass());
        EXPECT_EQ(collar->m_Size, kMarker + static_cast<std::int32_t>(i));
        EXPECT_EQ(GCHandleGetKind(handles[i]), GCHandleKind::kStrong);
        GCHandleFree(handles[i]);
    }
}

TEST_F(GCHandles, WeakHandleClearsWhenItsObjectIsReclaimed)
{
    std::vector<GCHandle> handles;
    for (std::size_t i = 0; i < kObjectCount; ++i)
        handles.push_back(MakeCollarHandle(true, kMarker));
    CollectWithCleanStack();
    std::size_t cleared = 0;
    for (GCHandle handle : handles)
    {
        cleared += GCHandleGetTarget(handle) == nullptr ? 1 : 0;
        EXPECT_EQ(GCHandleGetKind(handle), GCHandleKind::kWeak) << "the handle itself stays valid";
        GCHandleFree(handle);
    }
    // The scan is conservative, so a stray word may keep an object or two; nearly all must go.
    EXPECT_GE(cleared, kObjectCount - 4);
}

TEST_F(GCHandles, WeakHandleFollowsAnObjectKeptAliveElsewhere)
{
    GCHandle strong = MakeCollarHandle(false, kMarker);
    GCHandle weak = GCHandleNewWeak(GCHandleGetTarget(strong), false);
    CollectWithCleanStack();
    EXPECT_EQ(GCHandleGetTarget(weak), GCHandleGetTarget(strong));
    GCHandleFree(strong);
    GCHandleFree(weak);
}

TEST_F(GCHandles, SlotReuseAfterFreeingAWeakHandle)
{
    // A weak handle on A, kept alive by a strong handle, is freed; its slot is then reused by a strong
    // handle on B. When A dies the collector must not clear B's slot.
    GCHandle keepA = MakeCollarHandle(false, 1);
    GCHandle weakA = GCHandleNewWeak(GCHandleGetTarget(keepA), false);
    GCHandleFree(weakA);
    GCHandle strongB = MakeCollarHandle(false, 2);
    constexpr GCHandle kSlotBits = 0x00FFFFFCu;
    ASSERT_EQ(strongB & kSlotBits, weakA & kSlotBits) << "freed slot is reused first";
    ASSERT_NE(strongB, weakA);
    GCHandleFree(keepA);
    CollectWithCleanStack();
    ChurnCollars();
    CollectWithCleanStack();
    auto* b = static_cast<Collar*>(GCHandleGetTarget(strongB));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_Size, 2);

    // The old value is stale: it reaches nothing, not B.
    RuntimeLogCapture log;
    EXPECT_EQ(GCHandleGetTarget(weakA), nullptr);
    EXPECT_FALSE(GCHandleIsValid(weakA));
    GCHandleFree(weakA); // a second free is ignored
    EXPECT_EQ(GCHandleGetTarget(strongB), b);
    EXPECT_TRUE(log.Contains("stale"));
    GCHandleFree(strongB);
}

TEST(GCHandleValues, NullTargetsInvalidValuesAndCounts)
{
    const std::size_t before = GCHandleCount();
    GCHandle strongNull = GCHandleNew(nullptr, true);
    GCHandle weakNull = GCHandleNewWeak(nullptr, false);
    EXPECT_NE(strongNull, kInvalidGCHandle);
    EXPECT_EQ(GCHandleGetTarget(strongNull), nullptr);
    EXPECT_EQ(GCHandleGetTarget(weakNull), nullptr);
    EXPECT_EQ(GCHandleCount(), before + 2);
    EXPECT_GT(static_cast<std::int32_t>(strongNull), 0) << "fits a positive int32";
    GCHandleFree(strongNull);
    GCHandleFree(weakNull);
    EXPECT_EQ(GCHandleCount(), before);

    RuntimeLogCapture log;
    EXPECT_EQ(GCHandleGetTarget(kInvalidGCHandle), nullptr);
    EXPECT_EQ(GCHandleGetTarget(0x7FFFFFFFu), nullptr);
    EXPECT_EQ(GCHandleGetTarget(0xFFFFFFFFu), nullptr);
    GCHandleFree(0x7FFFFFFFu);
    EXPECT_EQ(GCHandleGetKind(0x12345678u), GCHandleKind::kNone);
}

namespace
{
// References in the program's own static data: the collector scans it (only the system's libraries'
// data is left out of its roots).
fixture::Collar* g_StaticCollars[kObjectCount];

__attribute__((noinline)) void KeepCollarsInStaticData(std::vector<GCHandle>& weak)
{
    for (std::size_t i = 0; i < kObjectCount; ++i)
    {
        auto* collar = static_cast<Collar*>(ObjectNew(Collar::ManagedClass()));
        collar->m_Size = kMarker + static_cast<std::int32_t>(i);
        g_StaticCollars[i] = collar;
        weak.push_back(GCHandleNewWeak(collar, false));
    }
}
} // namespace

TEST_F(GCHandles, ObjectsHeldOnlyByTheProgramsStaticDataSurviveAndGoOnceDropped)
{
    std::vector<GCHandle> weak;
    KeepCollarsInStaticData(weak);
    CollectWithCleanStack();
    ChurnCollars();
    CollectWithCleanStack();
    for (std::size_t i = 0; i < kObjectCount; ++i)
    {
        auto* collar = static_cast<Collar*>(GCHandleGetTarget(weak[i]));
        ASSERT_EQ(collar, g_StaticCollars[i]) << "an object held by static data was reclaimed";
        EXPECT_EQ(collar->m_Size, kMarker + static_cast<std::int32_t>(i));
    }
    for (fixture::Collar*& collar : g_StaticCollars)
        collar = nullptr;
    CollectWithCleanStack();
    std::size_t cleared = 0;
    for (GCHandle handle : weak)
    {
        cleared += GCHandleGetTarget(handle) == nullptr ? 1 : 0;
        GCHandleFree(handle);
    }
    EXPECT_GE(cleared, kObjectCount - 4) << "the weak handles must show reclaiming (the check above could fail)";
}
