/*
 * Checks that an object's execution order comes from its script asset and that objects without one
 * count as zero. The fixture creates the asset, sets its order and only then adds the behaviour,
 * so the order is in place when the behaviour is bound. It keeps the assets' IDs in its own list
 * and deletes them before the base tear-down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ObjectExecutionOrder.h"
#include "Runtime/Mono/Tests/MonoScriptTestClasses.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptExecutionOrder.h"

using namespace monoscripttests;

namespace
{
class ExecutionOrderTest : public monotests::MonoTest
{
protected:
    void TearDown() override
    {
        // The base fixture does not know these assets, and its tear-down clears the engine class
        // list, so they have to go first.
        for (int32_t id : scripts)
            if (Object* object = InstanceIDMapFind(id))
                DeleteObjectInternal(object);
        MonoTest::TearDown();
    }
    // A behaviour of the class whose script asset has the order.
    MonoBehaviour* OrderedBehaviour(const char* className, int32_t order)
    {
        MonoScript* script = CreateMonoScriptForClass(ScriptClass(className));
        if (script == nullptr)
            return nullptr;
        scripts.push_back(script->GetInstanceID());
        // The rebuild follows the new order so that it can take it up.
        script->SetExecutionOrder(order);
        MonoScriptRebuild(*script);
        GameObject* gameObject = NewGameObject(className);
        return gameObject != nullptr ? AddScript(*gameObject, ScriptClass(className)) : nullptr;
    }
    std::vector<int32_t> scripts;
};

TEST_F(ExecutionOrderTest, ScriptOrdersSortAroundPlainObjects)
{
    MonoBehaviour* late = OrderedBehaviour("BaseUpdate", 100);
    MonoBehaviour* early = OrderedBehaviour("PlainStart", -100);
    GameObject* plain = NewGameObject("Plain");
    ASSERT_NE(late, nullptr);
    ASSERT_NE(early, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(GetObjectExecutionOrder(early->GetInstanceID()), -100);
    EXPECT_EQ(GetObjectExecutionOrder(late->GetInstanceID()), 100);
    EXPECT_EQ(GetObjectExecutionOrder(plain->GetInstanceID()), 0);
    EXPECT_EQ(ScriptExecutionOrderOf(early->GetInstanceID()), -100) << "the behaviour managers' key agrees";

    // Starts as 100, 0, -100, the exact reverse of the expected result, so an unsorted list cannot
    // pass.
    std::vector<int32_t> ids = {late->GetInstanceID(), plain->GetInstanceID(), early->GetInstanceID()};
    std::sort(ids.begin(), ids.end(), &CompareExecutionOrder);
    EXPECT_EQ(ids,
              (std::vector<int32_t>{early->GetInstanceID(), plain->GetInstanceID(), late->GetInstanceID()}));
    // std::sort requires a strict ordering, in which nothing comes before itself.
    EXPECT_FALSE(CompareExecutionOrder(plain->GetInstanceID(), plain->GetInstanceID()));
}

TEST_F(ExecutionOrderTest, ObjectsWithoutAnOrderGiveZero)
{
    GameObject* gameObject = NewGameObject("Holder");
    ASSERT_NE(gameObject, nullptr);
    // A behaviour whose class cannot be a script keeps no cache order.
    MonoBehaviour* broken = AddScript(*gameObject, ScriptClass("AbstractScript"));
    // Either outcome is accepted here: no behaviour at all, or one that reports zero.
    if (broken != nullptr)
    {
        EXPECT_EQ(GetObjectExecutionOrder(broken->GetInstanceID()), 0);
    }
    // Saved before the destruction, after which the pointer must not be used.
    const int32_t id = gameObject->GetInstanceID();
    Destroy(gameObject);
    EXPECT_EQ(GetObjectExecutionOrder(id), 0) << "a destroyed object";
    EXPECT_EQ(GetObjectExecutionOrder(kInstanceIDNone), 0);
    EXPECT_EQ(GetObjectExecutionOrderForType(kInstanceIDNone, nullptr), 0);
    EXPECT_EQ(ExecutionOrderTableGetAwakeQueue(0), kExecutionOrderAwakeQueueNotSet);
}
} // namespace
