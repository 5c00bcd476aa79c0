// The recycle pool over engine game objects, and the value tuples' text forms.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/ZuvEvovado/Records/MeshEdge.h"
#include "Managed/ZuvEvovado/Records/RecyclePool.h"
#include "Managed/ZuvEvovado/Records/ValueTuples.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::GameObject;
using ZuvEvovado::RecyclePool;

bool Alive(GameObject* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

class RecyclePoolTest : public enginetests::EngineTest
{
};

TEST_F(RecyclePoolTest, StartsWithAtMostItsDesiredSizeAndDestroysWhatDoesNotFit)
{
    RecyclePool<GameObject> pool(5, 2);
    EXPECT_EQ(pool.Count(), 2);
    std::vector<GameObject*> extra;
    for (int i = 0; i < 3; ++i)
    {
        auto* object =
            static_cast<GameObject*>(scripting::ObjectNew(scripting::ManagedClassOf<GameObject>::Get()));
        object->Construct();
        extra.push_back(object);
    }
    for (GameObject* object : extra)
        pool.Return(object);
    EXPECT_EQ(pool.Count(), 2);
    for (GameObject* object : extra)
        EXPECT_FALSE(Alive(object)) << "a full pool destroys what comes back";
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0);
}

TEST_F(RecyclePoolTest, TakeReusesLiveObjectsAndReplacesDestroyedOnes)
{
    int made = 0;
    RecyclePool<GameObject> pool(0, 4,
                                 [&]
                                 {
                                     ++made;
                                     auto* object = static_cast<GameObject*>(
                                         scripting::ObjectNew(scripting::ManagedClassOf<GameObject>::Get()));
                                     object->Construct();
                                     return object;
                                 });
    EXPECT_EQ(pool.Count(), 0);
    GameObject* first = pool.Take();
    EXPECT_EQ(made, 1) << "an empty pool makes one";
    pool.Return(first);
    EXPECT_EQ(pool.Take(), first) << "reused";
    pool.Return(first);
    RazezAraruz::Object::DestroyImmediate(first);
    GameObject* replacement = pool.Take();
    EXPECT_NE(replacement, first);
    EXPECT_TRUE(Alive(replacement));
    EXPECT_EQ(made, 2);
    RazezAraruz::Object::DestroyImmediate(replacement);
}

TEST_F(RecyclePoolTest, ADefaultPoolConstructsAndDestroysByItself)
{
    RecyclePool<GameObject> pool(0, 1);
    GameObject* object = pool.Take();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(Alive(object));
    pool.Return(object);
    pool.Dispose();
    EXPECT_FALSE(Alive(object)) << "the default destructor destroys at once";
}

TEST_F(RecyclePoolTest, ClearHandlesOnlyWhatWasQueuedWhenItStarted)
{
    RecyclePool<GameObject>* self = nullptr;
    int handled = 0;
    bool handBack = true;
    RecyclePool<GameObject> pool(3, 3, {},
                                 [&](GameObject* object)
                                 {
                                     ++handled;
                                     if (handBack)
                                         self->Return(
                                             object); // a destructor that gives the object back to the pool
                                     else
                                         RazezAraruz::Object::DestroyImmediate(object);
                                 });
    self = &pool;
    pool.Clear();
    EXPECT_EQ(handled, 3);
    EXPECT_EQ(pool.Count(), 3) << "the returned objects stay for the next clear";
    handBack = false;
    pool.Clear();
    EXPECT_EQ(handled, 6);
    EXPECT_EQ(pool.Count(), 0);
    RecyclePool<GameObject>(0, 0).Clear();
}

TEST(ValueTuples, DefaultsAndTextForms)
{
    const ZuvEvovado::ValuePair<int, ZuvEvovado::MeshEdge> pair(3, ZuvEvovado::MeshEdge(1, 2));
    EXPECT_EQ(pair.ToText(), "(3, [1, 2])");
    const ZuvEvovado::ValueTriple<int, int, int> none;
    EXPECT_EQ(none.ToText(), "(0, 0, 0)");
    const ZuvEvovado::ValueQuad<std::int32_t, std::int32_t, std::int32_t, std::int32_t> quad(4, -3, 2, 1);
    EXPECT_EQ(quad.ToText(), "(4, -3, 2, 1)");
    EXPECT_EQ(quad.item2, -3);
}
} // namespace
} // namespace zuvevovadotests
