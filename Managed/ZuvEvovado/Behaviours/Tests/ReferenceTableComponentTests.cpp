// The reference table component on the engine: a new one stores an empty table (two empty lists
// and an empty dictionary), references are set, read, cleared and copied by property name, and the
// table's stored lists are made from its dictionary before a write and the dictionary rebuilt from
// them after a read (a key without a value or a repeated key skipped with a warning).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/ZuvEvovado/Behaviours/ReferenceTableComponent.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace zuvevovadotests
{
namespace
{
namespace RA = RazezAraruz;
using ZuvEvovado::ReferenceTable;
using ZuvEvovado::ReferenceTableComponent;

// Builds a property name straight from a number, so the tests choose their keys freely and need no
// name text.
RA::PropertyName Id(std::int32_t value)
{
    RA::PropertyName name{};
    name.ConstructFromId(value);
    return name;
}

class ReferenceTableTest : public enginetests::ScriptedEngineTest
{
protected:
    // Adds the component's script to the object and returns the managed instance, or null when
    // that failed.
    ReferenceTableComponent* Add(::GameObject& object)
    {
        ::MonoBehaviour* behaviour = AddScript(object, ReferenceTableComponent::ManagedClass());
        Track(static_cast<::Object*>(FindMonoScriptByClass(ReferenceTableComponent::ManagedClass())));
        return behaviour != nullptr ? static_cast<ReferenceTableComponent*>(behaviour->GetInstance()) : nullptr;
    }
    // A managed engine object with no native half, to store.
    static RA::Object* Thing()
    {
        // ObjectNew allocates without running a constructor, so no native texture is made and
        // there is nothing to destroy afterwards. That is enough here, because the tests compare
        // stored references by pointer and do not use the texture.
        return static_cast<RA::Object*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
    }
};

// The first component's script, table classes and lookups, made before the first test.
class ReferenceTableWarmUp : public enginetests::WarmUpRun<ReferenceTableTest>
{
protected:
    // The reference is set before it is read, copied and cleared, so each call finds an entry to
    // work on. Entry 2 remains after the clear, which gives the two serialization callbacks one
    // pair to write and read back.
    void Exercise() override
    {
        ::GameObject* holder = NewGameObject("warm");
        if (ReferenceTableComponent* table = Add(*holder))
        {
            bool found = false;
            table->SetReference(Id(1), Thing());
            (void)table->GetReference(Id(1), found);
            table->CopyReference(Id(1), Id(2));
            table->ClearReference(Id(1));
            table->get_table()->OnBeforeSerialize();
            table->get_table()->OnAfterDeserialize();
        }
        // Removes the warm-up's object at once, so its component does not live on beside those of
        // the tests.
        DestroyObjectImmediately(holder, true);
    }
};
void WarmUpReferenceTable()
{
    ReferenceTableWarmUp warm;
    warm.Run();
}
// The static initialiser registers the warm-up before any test starts.
[[maybe_unused]] const bool g_ReferenceTableWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpReferenceTable);

TEST_F(ReferenceTableTest, ANewComponentStoresAnEmptyTable)
{
    // Looks the class up by assembly, namespace and name, then compares it with the class the C++
    // type reports, so a wrong registered name fails here.
    scripting::ClassRecord* klass =
        scripting::ClassFromName(scripting::ImageFind(ZuvEvovado::kZuvEvovadoFileName),
                                 ZuvEvovado::kZuvEvovadoNamespace, "ReferenceTableComponent");
    ASSERT_EQ(klass, ReferenceTableComponent::ManagedClass());
    // One field at least is required, not exactly one. What is fixed is that m_Table comes first.
    ASSERT_GE(scripting::ClassGetFieldCount(klass), 1u);
    scripting::FieldRecord* field = scripting::ClassGetField(klass, 0);
    EXPECT_STREQ(scripting::FieldGetName(field), "m_Table");
    // The engine stores a non-public field when it carries this attribute, so without it the table
    // could be left out of saved data.
    EXPECT_TRUE(scripting::FieldHasAttribute(field, RA::SerializeField::ManagedClass()));

    scripting::ClassRecord* table = ReferenceTable::ManagedClass();
    // The `2 is the managed naming for a generic type with two type parameters, here the key and
    // the value.
    EXPECT_STREQ(scripting::ClassGetName(table), "KeyValueListDictionary`2");
    // The last argument is true because the receiver is an interface, which is not found among a
    // class's parents.
    EXPECT_TRUE(scripting::ClassIsSubclassOf(table, RA::ISerializationCallbackReceiver::ManagedClass(), true));

    ::GameObject* object = NewGameObject("table");
    ReferenceTableComponent* component = Add(*object);
    ASSERT_NE(component, nullptr);
    ReferenceTable* made = component->get_table();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->m_Keys, nullptr);
    ASSERT_NE(made->m_Values, nullptr);
    ASSERT_NE(made->get_dictionary(), nullptr);
    EXPECT_EQ(made->m_Keys->GetCount(), 0);
    EXPECT_EQ(made->m_Values->GetCount(), 0);
    EXPECT_EQ(made->get_dictionary()->GetCount(), 0);
}

TEST_F(ReferenceTableTest, ReferencesAreSetReadClearedAndCopiedByName)
{
    ::GameObject* object = NewGameObject("table");
    ReferenceTableComponent* table = Add(*object);
    ASSERT_NE(table, nullptr);
    RA::Object* first = Thing();
    RA::Object* second = Thing();
    // Starts as true, so a lookup that fails to write its out value is caught by the first
    // EXPECT_FALSE.
    bool found = true;

    EXPECT_EQ(table->GetReference(Id(7), found), nullptr);
    EXPECT_FALSE(found) << "an unknown id";

    table->SetReference(Id(7), first);
    EXPECT_EQ(table->GetReference(Id(7), found), first);
    EXPECT_TRUE(found);
    table->SetReference(Id(7), second);
    EXPECT_EQ(table->GetReference(Id(7), found), second) << "replaced";
    // Still 1 after two writes under id 7: the second replaced the entry and did not add another.
    EXPECT_EQ(table->get_table()->get_dictionary()->GetCount(), 1);

    table->CopyReference(Id(99), Id(8));
    EXPECT_EQ(table->GetReference(Id(8), found), nullptr);
    // The last lookup had left found true, so the false read here was written by this call.
    EXPECT_FALSE(found) << "copying from an unknown id changes nothing";
    EXPECT_EQ(table->get_table()->get_dictionary()->GetCount(), 1);

    table->CopyReference(Id(7), Id(8));
    // Both ids now hold the same object: the reference is copied, not the object behind it.
    EXPECT_EQ(table->GetReference(Id(8), found), second);
    EXPECT_TRUE(found);
    EXPECT_EQ(table->GetReference(Id(7), found), second) << "the source entry stays";
    EXPECT_TRUE(found);

    table->ClearReference(Id(7));
    EXPECT_EQ(table->GetReference(Id(7), found), nullptr);
    EXPECT_FALSE(found);
    EXPECT_EQ(table->GetReference(Id(8), found), second);
    // Clearing an id that was never stored raises nothing. The one entry left is the copy under id
    // 8.
    table->ClearReference(Id(12345));
    EXPECT_EQ(table->get_table()->get_dictionary()->GetCount(), 1);

    // A null object is a stored reference like any other.
    table->SetReference(Id(9), nullptr);
    // The return value is null for an unknown id as well, so found is what tells a stored null
    // from a missing entry.
    EXPECT_EQ(table->GetReference(Id(9), found), nullptr);
    EXPECT_TRUE(found);
}

TEST_F(ReferenceTableTest, TheStoredListsFollowTheDictionaryAndRebuildIt)
{
    ::GameObject* object = NewGameObject("table");
    ReferenceTableComponent* component = Add(*object);
    ASSERT_NE(component, nullptr);
    RA::Object* first = Thing();
    RA::Object* second = Thing();
    // Key 3 goes in before key 1, so the order checked below cannot be mistaken for a sorted one.
    component->SetReference(Id(3), first);
    component->SetReference(Id(1), second);
    ReferenceTable* table = component->get_table();
    table->OnBeforeSerialize();
    // The counts are asserted first because GetItem is called with indexes 0 and 1 straight after.
    ASSERT_EQ(table->m_Keys->GetCount(), 2);
    ASSERT_EQ(table->m_Values->GetCount(), 2);
    EXPECT_EQ(table->m_Keys->GetItem(0).id, 3) << "the dictionary's order";
    EXPECT_EQ(table->m_Keys->GetItem(1).id, 1);
    // The two lists run in parallel: the value at index i belongs to the key at index i.
    EXPECT_EQ(table->m_Values->GetItem(0), first);
    EXPECT_EQ(table->m_Values->GetItem(1), second);

    // As read back: keys 3, 1, 3 (repeated) and 5 (no value), values first, second, second.
    table->m_Keys->Add(Id(3));
    // Now there are four keys and, after the next line, three values, so the key at index 3 has no
    // partner.
    table->m_Keys->Add(Id(5));
    table->m_Values->Add(second);
    LogCapture capture;
    table->OnAfterDeserialize();
    // The number in the warning is the pair's zero-based index: index 2 repeats key 3 and index 3
    // is the key without a value. Each is reported exactly once.
    EXPECT_EQ(capture.Count((std::string(ZuvEvovado::kSkippedStoredPairWarning) + "2 (a repeated key)").c_str()), 1u);
    EXPECT_EQ(capture.Count((std::string(ZuvEvovado::kSkippedStoredPairWarning) + "3 (no value)").c_str()), 1u);
    bool found = false;
    // Pair 0 gave key 3 the first object and pair 2 offered the second, so a rebuild in which
    // later pairs win would fail here.
    EXPECT_EQ(component->GetReference(Id(3), found), first) << "the first pair of a key holds";
    EXPECT_TRUE(found);
    EXPECT_EQ(component->GetReference(Id(1), found), second);
    EXPECT_EQ(component->GetReference(Id(5), found), nullptr);
    EXPECT_FALSE(found);
    // Four keys less the two skipped ones leave ids 3 and 1.
    EXPECT_EQ(table->get_dictionary()->GetCount(), 2);

    // Lists lost in a read give an empty dictionary, not a failure.
    table->m_Keys = nullptr;
    table->m_Values = nullptr;
    table->OnAfterDeserialize();
    // The dictionary held two entries before this call, so 0 also shows that a rebuild drops what
    // was there.
    EXPECT_EQ(table->get_dictionary()->GetCount(), 0);
}
} // namespace
} // namespace zuvevovadotests
