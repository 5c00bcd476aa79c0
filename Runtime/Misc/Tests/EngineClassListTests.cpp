#include "Runtime/Misc/EngineClassList.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
struct ListedClass
{
    const char* name;
    int32_t classID;
    const char* base; // null for a root
};

const ListedClass kListed[] = {
    {"Object", 0, nullptr},
    {"EditorExtension", 18, "Object"},
    {"GameObject", 1, "EditorExtension"},
    {"Component", 2, "EditorExtension"},
    {"Transform", 4, "Component"},
    {"GameManager", 9, "Object"},
    {"GlobalGameManager", 6, "GameManager"},
    {"LevelGameManager", 3, "GameManager"},
    {"NamedObject", 130, "EditorExtension"},
    {"TextAsset", 49, "NamedObject"},
    {"MonoManager", 116, "GlobalGameManager"},
    {"TagManager", 78, "GlobalGameManager"},
    {"TimeManager", 5, "GlobalGameManager"},
    {"InputManager", 13, "GlobalGameManager"},
    {"Behaviour", 8, "Component"},
    {"DelayedCallManager", 98, "GlobalGameManager"},
    {"int", 100000, nullptr},
    {"Vector3f", 100005, nullptr},
    {"void", 100011, nullptr},
};

void ExpectEveryListedClassNumbered()
{
    for (const ListedClass& c : kListed)
    {
        const RuntimeTypeRecord* type = FindRuntimeTypeByName(c.name);
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_EQ(type->persistentTypeID, c.classID) << c.name;
        EXPECT_EQ(FindRuntimeTypeByID(c.classID), type) << c.name;
        EXPECT_TRUE(type->HasAssignedIndex()) << c.name;
        EXPECT_EQ(GetRuntimeTypeByIndex(type->runtimeTypeIndex), type) << c.name;
        if (c.base != nullptr)
        {
            EXPECT_TRUE(type->IsDerivedFrom(FindRuntimeTypeByName(c.base))) << c.name;
            EXPECT_STREQ(type->moduleName, "Core") << c.name;
        }
        else
            EXPECT_EQ(type->base, nullptr) << c.name;
    }
}

// The start-up order: runtime statics (object tables, message list), then the class list.
class EngineClassListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runtime statics of other test files in this program record into standard containers.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        InitializeRuntimeStatics();
    }
    void TearDown() override
    {
        CleanupEngineClassList();
        ReleaseRuntimeStatics();
    }
};
} // namespace

TEST_F(EngineClassListTest, RegistersNumbersAndFillsTheManagerSlotsExpectations)
{
    LogCapture capture;
    ASSERT_TRUE(InitializeEngineClassList());
    EXPECT_TRUE(IsEngineClassListInitialized());
    ExpectEveryListedClassNumbered();

    // The listed messages are numbered, the module messages among them.
    const MessageHandler& messages = GetMessageHandler();
    EXPECT_EQ(messages.GetMessageCount(), GetMessageIdentifierList().size());
    for (const MessageIdentifier* id : {&kDidAddComponent, &kLayersChanged, &kOnTriggerStay, &kOnJointBreak})
    {
        ASSERT_GE(id->messageID, 0) << id->messageName;
        EXPECT_EQ(messages.GetIdentifierByID(id->messageID), id);
    }
    EXPECT_EQ(messages.GetBaseType(), Object::GetClassRuntimeType());

    EXPECT_EQ(GetManagerExpectedType(kManagerTagManager), TagManager::GetClassRuntimeType());
    EXPECT_EQ(GetManagerExpectedType(kManagerTimeManager), TimeManager::GetClassRuntimeType());
    EXPECT_EQ(GetManagerExpectedType(kManagerDelayedCallManager), DelayedCallManager::GetClassRuntimeType());
    EXPECT_EQ(GetManagerExpectedType(kManagerPhysicsManager), nullptr); // not in this build

    // Managers can be made from their classes now.
    for (const RuntimeTypeRecord* type :
         {TagManager::GetClassRuntimeType(), TimeManager::GetClassRuntimeType()})
    {
        Object* manager = ProduceObjectFromType(nullptr, type, 0, kMemManager, kCreateObjectDefault);
        ASSERT_NE(manager, nullptr) << type->className;
        EXPECT_EQ(manager->GetRuntimeType(), type);
        DeleteObjectInternal(manager);
    }
    EXPECT_EQ(capture.Count(""), 0u) << (capture.entries().empty() ? "" : capture.entries()[0].message);
}

TEST_F(EngineClassListTest, RunningItAgainChangesNothing)
{
    ASSERT_TRUE(InitializeEngineClassList());
    const uint32_t transformIndex = FindRuntimeTypeByName("Transform")->runtimeTypeIndex;
    const int32_t stayID = kOnTriggerStay.messageID;
    const size_t typeCount = GetRuntimeTypeArray().count;
    LogCapture capture;
    EXPECT_TRUE(InitializeEngineClassList());
    EXPECT_EQ(capture.Count(""), 0u);
    EXPECT_EQ(FindRuntimeTypeByName("Transform")->runtimeTypeIndex, transformIndex);
    EXPECT_EQ(kOnTriggerStay.messageID, stayID);
    EXPECT_EQ(GetRuntimeTypeArray().count, typeCount);

    // After clean-up it runs in full again.
    CleanupEngineClassList();
    EXPECT_FALSE(IsEngineClassListInitialized());
    EXPECT_EQ(GetMessageHandler().GetMessageCount(), 0u);
    ASSERT_TRUE(InitializeEngineClassList());
    ExpectEveryListedClassNumbered();
    EXPECT_EQ(GetManagerExpectedType(kManagerTimeManager), TimeManager::GetClassRuntimeType());
}

// Without the runtime statics the list makes the object tables itself and removes them again.
TEST(EngineClassList, CreatesAndRemovesTheObjectTablesWhenNoneExist)
{
    ASSERT_FALSE(AreObjectTablesCreated());
    ASSERT_TRUE(InitializeEngineClassList());
    EXPECT_TRUE(AreObjectTablesCreated());
    ExpectEveryListedClassNumbered();
    CleanupEngineClassList();
    EXPECT_FALSE(AreObjectTablesCreated());
    EXPECT_EQ(FindRuntimeTypeByName("TagManager"), nullptr);
    EXPECT_EQ(GetManagerExpectedType(kManagerTagManager), nullptr);
}
