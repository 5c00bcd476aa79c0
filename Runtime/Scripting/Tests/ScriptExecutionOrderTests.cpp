/*
 * Checks how an instance ID is turned into an execution order: a registered provider is asked
 * first, then the entry of the object's type, and 0 is the fallback. The fixture builds the object
 * tables and type registry, then one live GameObject to query. Provider and order table are global
 * state set through free functions, so the tear-down resets both after each test.
 */
#include "Runtime/Scripting/ScriptExecutionOrder.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Tests/LogCapture.h"

namespace
{
class ScriptExecutionOrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here skips the test body but still runs TearDown, which is why that
        // method checks m_Object for null.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        m_Object = ProduceObjectFromType(Object::GetClassRuntimeType(), GameObject::GetClassRuntimeType(), 0,
                                         kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(m_Object, nullptr);
    }
    void TearDown() override
    {
        SetScriptExecutionOrderProvider(nullptr);
        DestroyExecutionOrderTable();
        // The object goes while the object tables still exist; they are destroyed last.
        if (m_Object != nullptr)
            DeleteObjectInternal(m_Object);
        DestroyObjectTablesAndTypeRegistry();
    }

    static bool ScriptOrder(int32_t instanceID, int32_t& order)
    {
        if (instanceID != s_ScriptInstanceID)
            return false;
        order = -50;
        return true;
    }

    Object* m_Object = nullptr;
    // Static because the provider is a plain function without a user pointer and cannot reach the
    // fixture instance.
    static inline int32_t s_ScriptInstanceID = 0;
};

TEST_F(ScriptExecutionOrderTest, ObjectsTakeTheirTypeEntryAndZeroByDefault)
{
    const int32_t id = m_Object->GetInstanceID();
    EXPECT_EQ(ScriptExecutionOrderOf(id), 0) << "no table: every order is 0";

    EXPECT_EQ(GetExecutionOrderTable(), nullptr);
    ASSERT_TRUE(CreateExecutionOrderTable());
    const int32_t* table = GetExecutionOrderTable();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(CreateExecutionOrderTable()) << "a second creation keeps the table";
    EXPECT_EQ(GetExecutionOrderTable(), table);
    EXPECT_EQ(ScriptExecutionOrderOf(id), 0);
    const uint32_t gameObjectIndex = GameObject::GetClassRuntimeType()->runtimeTypeIndex;
    ASSERT_TRUE(SetExecutionOrderForType(gameObjectIndex, 100));
    // Read through the pointer taken before the set, so the entry must be written in place.
    EXPECT_EQ(table[gameObjectIndex], 100);
    EXPECT_EQ(ExecutionOrderForType(gameObjectIndex), 100);
    EXPECT_EQ(ScriptExecutionOrderOf(id), 100);
    EXPECT_EQ(ScriptExecutionOrderOf(id + 1000), 0) << "no live object";

    s_ScriptInstanceID = id;
    SetScriptExecutionOrderProvider(&ScriptOrder);
    EXPECT_EQ(ScriptExecutionOrderOf(id), -50) << "a script's order wins";
    // No longer the object's ID, so ScriptOrder returns false and the type's 100 shows again.
    s_ScriptInstanceID = 0;
    EXPECT_EQ(ScriptExecutionOrderOf(id), 100) << "the provider declines other objects";

    DestroyExecutionOrderTable();
    EXPECT_EQ(GetExecutionOrderTable(), nullptr);
    SetScriptExecutionOrderProvider(nullptr);
    EXPECT_EQ(ScriptExecutionOrderOf(id), 0);
    EXPECT_EQ(ExecutionOrderForType(gameObjectIndex), 0);
}

TEST_F(ScriptExecutionOrderTest, BadEntriesAreRefused)
{
    LogCapture capture;
    // There is no table yet, so even index 0 is refused.
    EXPECT_FALSE(SetExecutionOrderForType(0, 1));
    ASSERT_TRUE(CreateExecutionOrderTable());
    // The count itself is one past the last valid index. Each of the two refusals logs one entry.
    EXPECT_FALSE(SetExecutionOrderForType(kMaxRuntimeTypeCount, 1));
    EXPECT_EQ(capture.entries().size(), 2u);
}
} // namespace
