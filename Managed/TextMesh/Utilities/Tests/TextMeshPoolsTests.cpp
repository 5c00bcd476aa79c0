// The text package's pools: reuse in last-released order, counts, callbacks, a refused second
// release of the object on top of the idle stack, and lists emptied on release.

#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/Utilities/TextMeshPools.h"
#include "ScriptingRuntime/List.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using IntList = scripting::List<std::int32_t>;
using ListObjectPool = TextMesh::TMP_ObjectPool<IntList>;
using TextMeshPoolsTest = UITest;

std::int32_t g_Gets;
std::int32_t g_Releases;
void CountGet(IntList*)
{
    ++g_Gets;
}
void CountRelease(IntList*)
{
    ++g_Releases;
}

TEST_F(TextMeshPoolsTest, ObjectsAreReusedLastReleasedFirst)
{
    g_Gets = g_Releases = 0;
    ListObjectPool* pool = ListObjectPool::New(&CountGet, &CountRelease);
    IntList* first = pool->Get();
    IntList* second = pool->Get();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, second);
    EXPECT_EQ(pool->get_countAll(), 2);
    EXPECT_EQ(pool->get_countActive(), 2);
    pool->Release(first);
    pool->Release(second);
    EXPECT_EQ(pool->get_countInactive(), 2);
    EXPECT_EQ(pool->Get(), second);
    EXPECT_EQ(pool->Get(), first);
    EXPECT_EQ(pool->get_countAll(), 2);
    EXPECT_EQ(g_Gets, 4);
    EXPECT_EQ(g_Releases, 2);
}

TEST_F(TextMeshPoolsTest, ASecondReleaseOfTheTopObjectIsRefused)
{
    g_Gets = g_Releases = 0;
    ListObjectPool* pool = ListObjectPool::New(nullptr, &CountRelease);
    IntList* list = pool->Get();
    pool->Release(list);
    LogCapture log;
    pool->Release(list);
    EXPECT_EQ(log.Count(RazezAraruz::UI::kDoubleReleaseMessage), 1u);
    EXPECT_EQ(pool->get_countInactive(), 1);
    EXPECT_EQ(g_Releases, 1);
    IntList* taken = pool->Get();
    IntList* next = pool->Get();
    EXPECT_EQ(taken, list);
    EXPECT_NE(next, list); // never handed to two users
    EXPECT_EQ(pool->get_countAll(), 2);
}

TEST_F(TextMeshPoolsTest, ListsComeBackEmpty)
{
    IntList* list = TextMesh::TMP_ListPool<std::int32_t>::Get();
    ASSERT_NE(list, nullptr);
    list->Add(4);
    list->Add(5);
    TextMesh::TMP_ListPool<std::int32_t>::Release(list);
    IntList* again = TextMesh::TMP_ListPool<std::int32_t>::Get();
    EXPECT_EQ(again, list);
    EXPECT_EQ(again->m_Size, 0);
    TextMesh::TMP_ListPool<std::int32_t>::Release(again);
}

// The pools' class records, the shared list pool and the first logged error stay for the process;
// made here, before the first test's memory baseline.
class PoolsWarmUp : public WarmUpRun<UITest>
{
protected:
    void Exercise() override
    {
        ListObjectPool* pool = ListObjectPool::New(nullptr, nullptr);
        IntList* list = pool->Get();
        pool->Release(list);
        {
            LogCapture log;
            pool->Release(list);
        }
        TextMesh::TMP_ListPool<std::int32_t>::Release(TextMesh::TMP_ListPool<std::int32_t>::Get());
    }
};
void RunPoolsWarmUp()
{
    PoolsWarmUp warm;
    warm.Run();
}
const bool g_PoolsWarmUpAdded = enginetests::AddTestWarmUp(&RunPoolsWarmUp);
} // namespace
} // namespace uitests
