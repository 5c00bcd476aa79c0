/*
 * Checks the start-up sequence that registers the built-in classes, runs records added by higher
 * areas, numbers the types and messages, and fills the manager slots. The registry, the message
 * numbers and the record list are process-wide, so tests undo their set-up before the next one
 * starts. One fixture creates the runtime statics first, a second builds on it with four
 * registration records, and one plain test runs without the statics. The record functions write to
 * global vectors, from which the tests read the call order and whether numbering had already
 * happened.
 */
#include "Runtime/Misc/EngineClassList.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

#include <string>
#include <vector>

namespace
{
// One expected row: the name is the lookup key, and the ID and base are what the registry must
// report for it.
struct ListedClass
{
    const char* name;
    int32_t classID;
    const char* base; // null for a root
};

// A class stands after the row of its base. The check below stops at the first missing name, so by
// the time a row's base is looked up, that base has already been found.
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
    {"CGProgram", 109, "TextAsset"},
    {"MonoManager", 116, "GlobalGameManager"},
    {"TagManager", 78, "GlobalGameManager"},
    {"TimeManager", 5, "GlobalGameManager"},
    {"InputManager", 13, "GlobalGameManager"},
    {"Behaviour", 8, "Component"},
    {"DelayedCallManager", 98, "GlobalGameManager"},
    {"Texture", 27, "NamedObject"},
    {"LowerResBlitTexture", 1480428607, "Texture"},
    {"int", 100000, nullptr},
    {"Vector3f", 100005, nullptr},
    {"void", 100011, nullptr},
};

// Runs after a successful initialisation. The ASSERT inside leaves only this helper, so the
// calling test carries on after a missing class. Class names are streamed into the messages
// because the loop would otherwise hide which row failed.
void ExpectEveryListedClassNumbered()
{
    for (const ListedClass& c : kListed)
    {
        const RuntimeTypeRecord* type = FindRuntimeTypeByName(c.name);
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_EQ(type->persistentTypeID, c.classID) << c.name;
        // Compares record addresses, so lookup by ID and lookup by name must lead to the same
        // record, not just to equal ones.
        EXPECT_EQ(FindRuntimeTypeByID(c.classID), type) << c.name;
        EXPECT_TRUE(type->HasAssignedIndex()) << c.name;
        // Round trip: the index stored in the record must lead back to that record. A duplicate or
        // shifted index would return another type here.
        EXPECT_EQ(GetRuntimeTypeByIndex(type->runtimeTypeIndex), type) << c.name;
        if (c.base != nullptr)
        {
            // Roots such as Object and int skip this branch, so their module name is not compared;
            // they must have a null base instead.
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
    // The statics come first, so the object tables already exist when a test runs the class list.
    void SetUp() override
    {
        // Runtime statics of other test files in this program record into standard containers.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        InitializeRuntimeStatics();
    }
    // Undoes the set-up in reverse: the class list goes while the runtime statics it was built on
    // still exist.
    void TearDown() override
    {
        CleanupEngineClassList();
        ReleaseRuntimeStatics();
    }
};
} // namespace

TEST_F(EngineClassListTest, RegistersNumbersAndFillsTheManagerSlotsExpectations)
{
    // Starts before the initialisation so that anything logged during the sequence is recorded.
    LogCapture capture;
    ASSERT_TRUE(InitializeEngineClassList());
    EXPECT_TRUE(IsEngineClassListInitialized());
    ExpectEveryListedClassNumbered();

    // The listed messages are numbered, the module messages among them.
    const MessageHandler& messages = GetMessageHandler();
    EXPECT_EQ(messages.GetMessageCount(), GetMessageIdentifierList().size());
    // Takes addresses because the lookup must return these very identifier objects. The ID is
    // asserted non-negative first, since it is then used as the lookup key.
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
        // Each manager is deleted within its own pass, before the teardown removes the class list
        // and the tables.
        DeleteObjectInternal(manager);
    }
    EXPECT_EQ(capture.Count(""), 0u) << (capture.entries().empty() ? "" : capture.entries()[0].message);
}

TEST_F(EngineClassListTest, RunningItAgainChangesNothing)
{
    ASSERT_TRUE(InitializeEngineClassList());
    // The index, message ID and type count are saved after the first run; renumbering or
    // registering twice would change at least one of them.
    const uint32_t transformIndex = FindRuntimeTypeByName("Transform")->runtimeTypeIndex;
    const int32_t stayID = kOnTriggerStay.messageID;
    const size_t typeCount = GetRuntimeTypeArray().count;
    // Created after the first run, so it records only what the repeated call logs.
    LogCapture capture;
    EXPECT_TRUE(InitializeEngineClassList());
    EXPECT_EQ(capture.Count(""), 0u);
    EXPECT_EQ(FindRuntimeTypeByName("Transform")->runtimeTypeIndex, transformIndex);
    EXPECT_EQ(kOnTriggerStay.messageID, stayID);
    EXPECT_EQ(GetRuntimeTypeArray().count, typeCount);

    // After clean-up it runs in full again.
    CleanupEngineClassList();
    EXPECT_FALSE(IsEngineClassListInitialized());
    // Clean-up also empties the message numbering, so the next run has to number the messages
    // again.
    EXPECT_EQ(GetMessageHandler().GetMessageCount(), 0u);
    ASSERT_TRUE(InitializeEngineClassList());
    ExpectEveryListedClassNumbered();
    EXPECT_EQ(GetManagerExpectedType(kManagerTimeManager), TimeManager::GetClassRuntimeType());
}

// Without the runtime statics the list makes the object tables itself and removes them again.
TEST(EngineClassList, CreatesAndRemovesTheObjectTablesWhenNoneExist)
{
    // Precondition: fixture tests that ran earlier must have released their statics, or the list
    // would find existing tables and this case would not be exercised.
    ASSERT_FALSE(AreObjectTablesCreated());
    ASSERT_TRUE(InitializeEngineClassList());
    EXPECT_TRUE(AreObjectTablesCreated());
    ExpectEveryListedClassNumbered();
    // No fixture is in use here, so the test cleans up itself and can then check that types and
    // manager slots are gone.
    CleanupEngineClassList();
    EXPECT_FALSE(AreObjectTablesCreated());
    EXPECT_EQ(FindRuntimeTypeByName("TagManager"), nullptr);
    EXPECT_EQ(GetManagerExpectedType(kManagerTagManager), nullptr);
}

// ---- Classes of higher areas ----

namespace
{
// Stand for classes a higher area adds: they derive from built-in classes, so they must register
// after the table and before the registry is numbered.
class HookedBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(HookedBehaviour, Behaviour)
public:
    HookedBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

protected:
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}
};
// The IDs 90101 and 90102 do not occur in the table of listed classes, so a lookup by ID can only
// find the hooked class.
IMPLEMENT_OBJECT_CLASS(HookedBehaviour, 90101, "", kObjectClassNone)

class HookedAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(HookedAsset, NamedObject)
public:
    HookedAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(HookedAsset, 90102, "", kObjectClassNone)

std::vector<std::string> gHookCalls;
std::vector<bool> gNumberedWhenCalled; // whether Behaviour already had its index at each call

bool RegisterHookedBehaviour()
{
    gHookCalls.push_back("HookedBehaviour");
    // The lookup result is used without a null check, so this function relies on the built-in
    // table having registered Behaviour before any record runs.
    gNumberedWhenCalled.push_back(FindRuntimeTypeByName("Behaviour")->HasAssignedIndex());
    return HookedBehaviour::RegisterClass("Core");
}
bool RegisterHookedAsset()
{
    gHookCalls.push_back("HookedAsset");
    return HookedAsset::RegisterClass("Core");
}
// Always reports failure. It logs the fixed text "Refused" whichever record calls it, so two
// records sharing it look alike in the call list.
bool RefuseClass()
{
    gHookCalls.push_back("Refused");
    return false;
}

class EngineClassHookTest : public EngineClassListTest
{
protected:
    // The vectors are globals that outlive a test, so they are emptied before each one.
    void SetUp() override
    {
        EngineClassListTest::SetUp();
        gHookCalls.clear();
        gNumberedWhenCalled.clear();
    }
    // The records are members of the fixture and are added by reference, so they must leave the
    // process-wide list before the fixture is destroyed. All four are removed whether or not the
    // test added them, as removing an unlinked record does nothing.
    void TearDown() override
    {
        EngineClassListTest::TearDown();
        for (EngineClassRegistration* r : {&late, &early, &tie, &refused})
            RemoveEngineClassRegistration(*r);
    }
    // The values are name, order and function. With all four added, the run order is tie (10),
    // early (10), late (20), refused (30); "AAA refused" sorts before "HookedAsset" at the shared
    // order 10.
    EngineClassRegistration late{"HookedBehaviour", 20, &RegisterHookedBehaviour};
    EngineClassRegistration early{"HookedAsset", 10, &RegisterHookedAsset};
    EngineClassRegistration tie{"AAA refused", 10, &RefuseClass};
    EngineClassRegistration refused{"Refused", 30, &RefuseClass};
};
} // namespace

// Records added in any order run by their order value, then by name, after the built-in table.
TEST_F(EngineClassHookTest, RecordsRunByOrderThenNameBetweenTheTableAndTheNumbering)
{
    ASSERT_TRUE(AddEngineClassRegistration(late));
    ASSERT_TRUE(AddEngineClassRegistration(early));
    EXPECT_EQ(std::string(DescribeEngineClassRegistrations().c_str()), "HookedAsset, HookedBehaviour");

    LogCapture capture;
    ASSERT_TRUE(InitializeEngineClassList());
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"HookedAsset", "HookedBehaviour"}));
    // One entry although two records ran, because only the HookedBehaviour function writes to this
    // vector.
    EXPECT_EQ(gNumberedWhenCalled, std::vector<bool>{false}); // the registry was numbered after it
    for (const RuntimeTypeRecord* type : {HookedBehaviour::GetClassRuntimeType(), HookedAsset::GetClassRuntimeType()})
    {
        EXPECT_TRUE(type->HasAssignedIndex()) << type->className;
        EXPECT_EQ(GetRuntimeTypeByIndex(type->runtimeTypeIndex), type) << type->className;
    }
    EXPECT_TRUE(HookedBehaviour::GetClassRuntimeType()->IsDerivedFrom(Behaviour::GetClassRuntimeType()));
    EXPECT_EQ(FindRuntimeTypeByID(90101), HookedBehaviour::GetClassRuntimeType());
    ExpectEveryListedClassNumbered();
    EXPECT_EQ(capture.Count(""), 0u);

    // A second run changes nothing; after clean-up the records run again.
    EXPECT_TRUE(InitializeEngineClassList());
    // Still two calls: the repeated initialisation returns true without running the records.
    EXPECT_EQ(gHookCalls.size(), 2u);
    CleanupEngineClassList();
    ASSERT_TRUE(InitializeEngineClassList());
    // Clean-up keeps the records linked, so the third call runs both again and the list grows from
    // two entries to four.
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"HookedAsset", "HookedBehaviour", "HookedAsset", "HookedBehaviour"}));
}

// A refused class fails the sequence with a logged error naming it; the other records still run.
TEST_F(EngineClassHookTest, ARefusedRecordIsLoggedAndTheRestStillRegister)
{
    ASSERT_TRUE(AddEngineClassRegistration(refused));
    ASSERT_TRUE(AddEngineClassRegistration(late));
    ASSERT_TRUE(AddEngineClassRegistration(tie));
    ASSERT_TRUE(AddEngineClassRegistration(early));
    EXPECT_EQ(std::string(DescribeEngineClassRegistrations().c_str()),
              "AAA refused, HookedAsset, HookedBehaviour, Refused");
    LogCapture capture;
    EXPECT_FALSE(InitializeEngineClassList());
    // The first "Refused" comes from the record named "AAA refused", the last from the one named
    // "Refused"; both use the same function.
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"Refused", "HookedAsset", "HookedBehaviour", "Refused"}));
    // Neither searched text contains the other, so each count belongs to one record.
    EXPECT_EQ(capture.Count("could not register Refused"), 1u);
    EXPECT_EQ(capture.Count("could not register AAA refused"), 1u);
    // Numbering still takes place after a refusal, even though the sequence as a whole returns
    // false.
    EXPECT_TRUE(HookedBehaviour::GetClassRuntimeType()->HasAssignedIndex());
}

TEST_F(EngineClassHookTest, BadOrRepeatedRecordsAreRefusedAndRemovalUnlinks)
{
    LogCapture capture;
    // These two are locals and are expected to be refused, so they are never linked and need no
    // removal before they go out of scope.
    EngineClassRegistration unnamed{nullptr, 0, &RefuseClass};
    EngineClassRegistration noFunction{"NoFunction", 0, nullptr};
    EXPECT_FALSE(AddEngineClassRegistration(unnamed));
    EXPECT_FALSE(AddEngineClassRegistration(noFunction));
    ASSERT_TRUE(AddEngineClassRegistration(late));
    EXPECT_FALSE(AddEngineClassRegistration(late));
    EXPECT_EQ(capture.Count("needs a name and a function"), 2u);
    EXPECT_EQ(capture.Count("already in the list"), 1u);
    // The refused repeat leaves a single entry, so one removal is enough to empty the list.
    EXPECT_EQ(std::string(DescribeEngineClassRegistrations().c_str()), "HookedBehaviour");

    RemoveEngineClassRegistration(late);
    RemoveEngineClassRegistration(late); // not linked: nothing
    EXPECT_EQ(std::string(DescribeEngineClassRegistrations().c_str()), "");
    // With no records linked the sequence still succeeds on the built-in table alone, and the
    // hooked class stays unknown to the registry.
    ASSERT_TRUE(InitializeEngineClassList());
    EXPECT_TRUE(gHookCalls.empty());
    EXPECT_EQ(FindRuntimeTypeByName("HookedBehaviour"), nullptr);
}
