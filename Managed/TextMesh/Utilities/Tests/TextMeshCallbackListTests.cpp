// The channels' callback lists: insertion order, one entry per callback, and a walk that follows
// the live list when callbacks add or remove callbacks of the same list while it runs.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/TextMesh/Utilities/TextMeshCallbackList.h"

namespace
{
using TextMesh::TMP_CallbackList;
using Plain = TMP_CallbackList<>;

// What ran, in order (fixed storage: the callbacks are plain functions).
struct Trace
{
    int ids[32];
    int count;
    void Note(int id)
    {
        // Ids past the 32nd are dropped, so a walk that fails to end cannot write beyond the
        // array.
        if (count < 32)
            ids[count++] = id;
    }
    std::vector<int> Ids() const { return std::vector<int>(ids, ids + count); }
};
Trace g_Trace;
Plain* g_List;

void First()
{
    g_Trace.Note(1);
}
void Second()
{
    g_Trace.Note(2);
}
void Third()
{
    g_Trace.Note(3);
}
// Adds Third on every run. From the second run on it is already in the list and the add changes
// nothing, which is why Third still runs only once per call.
void AddsThird()
{
    g_Trace.Note(10);
    g_List->Add(&Third);
}
void RemovesSecond()
{
    g_Trace.Note(20);
    g_List->Remove(&Second);
}
void RemovesItself()
{
    g_Trace.Note(30);
    g_List->Remove(&RemovesItself);
}
void CallsAgainOnce()
{
    g_Trace.Note(40);
    // Removed before the nested call; otherwise that call would reach this callback again and
    // never end.
    g_List->Remove(&CallsAgainOnce);
    g_List->Call();
}

class TextMeshCallbackListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Trace = Trace{};
        g_List = &m_List;
    }
    void TearDown() override { g_List = nullptr; }

    std::vector<int> CallAndTake()
    {
        g_Trace = Trace{};
        m_List.Call();
        return g_Trace.Ids();
    }

    Plain m_List;
};

TEST_F(TextMeshCallbackListTest, CallbacksRunOnceEachInInsertionOrder)
{
    EXPECT_TRUE(CallAndTake().empty());
    m_List.Remove(&First); // never added: harmless
    m_List.Add(&Second);
    m_List.Add(&First);
    m_List.Add(&Second);
    // Neither the repeated Second nor the null counts, which leaves two entries.
    m_List.Add(nullptr);
    EXPECT_EQ(m_List.Count(), 2);
    EXPECT_EQ(CallAndTake(), (std::vector<int>{2, 1}));
    m_List.Remove(&Second);
    // Adding again after a removal puts Second at the end, so the order turns from 2, 1 into 1, 2.
    m_List.Add(&Second);
    EXPECT_EQ(CallAndTake(), (std::vector<int>{1, 2}));
}

TEST_F(TextMeshCallbackListTest, TheWalkFollowsChangesMadeWhileItRuns)
{
    struct Case
    {
        const char* name;
        std::vector<Plain::Callback> callbacks;
        std::vector<int> firstCall;
        std::vector<int> secondCall;
    };
    // The results follow from a walk by position. In the third case RemovesItself runs at index 1
    // and Second moves down into that place; the walk goes on at index 2, which is now the end, so
    // Second first runs in the second call. In the nested case the inner call runs First, and the
    // outer walk then finds index 1 past the end, giving 40, 1.
    const std::vector<Case> cases = {
        {"added during the walk runs in it", {&First, &AddsThird}, {1, 10, 3}, {1, 10, 3}},
        {"removed before its turn does not run", {&RemovesSecond, &Second, &First}, {20, 1}, {20, 1}},
        {"removing itself ends the walk", {&First, &RemovesItself, &Second}, {1, 30}, {1, 2}},
        {"a removed last callback ends the walk", {&First, &RemovesItself}, {1, 30}, {1}},
        {"a nested call keeps the outer place", {&CallsAgainOnce, &First}, {40, 1}, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Plain list;
        // The callbacks change the list through g_List, so it must point at the list under test
        // and not at the fixture's.
        g_List = &list;
        for (Plain::Callback callback : c.callbacks)
            list.Add(callback);
        g_Trace = Trace{};
        list.Call();
        EXPECT_EQ(g_Trace.Ids(), c.firstCall);
        g_Trace = Trace{};
        list.Call();
        EXPECT_EQ(g_Trace.Ids(), c.secondCall);
    }
    // The last case's list is gone by now, so the pointer goes back to a list that still exists.
    g_List = &m_List;
}

std::int32_t g_Sum;
void AddValue(std::int32_t value, float scale)
{
    g_Sum += static_cast<std::int32_t>(static_cast<float>(value) * scale);
}
void AddTwice(std::int32_t value, float scale)
{
    g_Sum += 2 * static_cast<std::int32_t>(static_cast<float>(value) * scale);
}

TEST_F(TextMeshCallbackListTest, ArgumentsReachEveryCallback)
{
    TMP_CallbackList<std::int32_t, float> list;
    g_Sum = 0;
    list.Add(&AddValue);
    list.Add(&AddTwice);
    list.Call(5, 2.0f);
    // AddValue adds 5 * 2 = 10 and AddTwice adds 20. The sum is not reset, so the later call, with
    // AddTwice alone, adds 2 and gives 32.
    EXPECT_EQ(g_Sum, 30);
    list.Remove(&AddValue);
    list.Call(1, 1.0f);
    EXPECT_EQ(g_Sum, 32);
}
} // namespace
