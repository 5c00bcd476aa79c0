// Reference remapping of script instances: a table functor replaces references in fields, lists and
// nested classes; collecting sees every reference and changes none; dead wrappers become null; a
// remapped object of another class never lands in a typed field; callbacks follow the write-back.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Runtime/Mono/Serialization/Tests/CheckedReadFixtures.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

namespace
{
using namespace checkedreadfixture;

// Maps through a table of (old, new) pairs, other IDs unchanged; records what it was given.
class TableFunctor : public GenerateIDFunctor
{
public:
    // The ID is recorded before the lookup, so the log holds what the transfer passed in, not what
    // it got back. The first matching pair wins and its result is not looked up again: with (1, 2)
    // and (2, 3) in the table, 1 becomes 2.
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags) override
    {
        seen.push_back(oldInstanceID);
        flags.push_back(metaFlags);
        for (const auto& entry : table)
            if (entry.first == oldInstanceID)
                return entry.second;
        return oldInstanceID;
    }

    std::vector<std::pair<int32_t, int32_t>> table;
    std::vector<int32_t> seen;
    // Parallel to seen: entry i holds the flags that came with ID i.
    std::vector<uint32_t> flags;
};

ScriptingObjectPtr ElementOf(scripting::Array* array, size_t index)
{
    // The array holds references, so its elements are one pointer apart and each slot is read as a
    // pointer.
    return *static_cast<ScriptingObjectPtr*>(ManagedArrayElementAddress(array, index, sizeof(void*)));
}

// Builds one script whose references cover a plain field, an array and a nested class. Object a is
// referenced from all three, so one table entry must take effect in three places, while b is
// referenced nowhere and serves as the replacement.
class RemapConvertersTest : public ReferenceObjectsTest
{
protected:
    void SetUp() override
    {
        ReferenceObjectsTest::SetUp();
        ScriptingClassPtr gameObjectClass = RazezAraruz::GameObject::ManagedClass();
        a = MakeWrapped(gameObjectClass);
        b = MakeWrapped(gameObjectClass);
        c = MakeWrapped(gameObjectClass);
        t = MakeWrapped(RazezAraruz::Transform::ManagedClass());
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a missing
        // object.
        ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr && t != nullptr);
        script = reinterpret_cast<ReferenceScript*>(NewInstance("ReferenceScript"));
        script->target = reinterpret_cast<RazezAraruz::GameObject*>(WrapperOf(a));
        script->transform = reinterpret_cast<RazezAraruz::Transform*>(WrapperOf(t));
        script->targets = NewManagedArray(gameObjectClass, sizeof(void*), 2);
        ManagedArraySetReference(script->targets, 0, WrapperOf(a));
        ManagedArraySetReference(script->targets, 1, WrapperOf(c));
        script->linked = reinterpret_cast<Linked*>(NewInstance("Linked"));
        script->linked->inner = reinterpret_cast<RazezAraruz::GameObject*>(WrapperOf(a));
    }

    // Runs one pass over the whole script. With writeBack false the functor is still asked about
    // each reference, but its answers are not stored.
    void Remap(TableFunctor& functor, bool writeBack)
    {
        ReferenceRemapTransfer transfer(kNoTransferInstructionFlags, writeBack, &functor);
        TransferManagedObjectRemap(transfer, script, ClassOf("ReferenceScript"), nullptr);
        // One entry is the resting depth of the flag stack; a push without its pop would leave 2
        // or more.
        EXPECT_EQ(transfer.GetMetaFlagDepth(), 1u) << "every push is popped";
    }

    Object* a = nullptr;
    Object* b = nullptr;
    Object* c = nullptr;
    Object* t = nullptr;
    ReferenceScript* script = nullptr;
};

TEST_F(RemapConvertersTest, ATableReplacesReferencesInFieldsListsAndNestedClasses)
{
    TableFunctor functor;
    functor.table.push_back({a->GetInstanceID(), b->GetInstanceID()});
    Remap(functor, true);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(script->target), WrapperOf(b));
    // The functor returns t's ID unchanged, and writing that back resolves to the same wrapper.
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(script->transform), WrapperOf(t)) << "an ID not in the table";
    ASSERT_EQ(GetArrayLengthSafe(script->targets), 2u);
    EXPECT_EQ(ElementOf(script->targets, 0), WrapperOf(b));
    EXPECT_EQ(ElementOf(script->targets, 1), WrapperOf(c));
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(script->linked->inner), WrapperOf(b));
    EXPECT_EQ(Callbacks().before, 1);
    EXPECT_EQ(Callbacks().after, 1);
}

TEST_F(RemapConvertersTest, CollectingSeesEveryReferenceInFieldOrderAndChangesNone)
{
    TableFunctor functor;
    // The table does map a to b, so the functor answers with b in this pass too. The unchanged
    // fields below show that the answer is dropped.
    functor.table.push_back({a->GetInstanceID(), b->GetInstanceID()});
    Remap(functor, false);
    // The order is target, transform, the two elements of targets, then the reference inside
    // linked. Object a appears three times because repeated references are reported each time, not
    // merged.
    const std::vector<int32_t> expected = {a->GetInstanceID(), t->GetInstanceID(), a->GetInstanceID(),
                                           c->GetInstanceID(), a->GetInstanceID()};
    EXPECT_EQ(functor.seen, expected);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(script->target), WrapperOf(a));
    EXPECT_EQ(ElementOf(script->targets, 0), WrapperOf(a));
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(script->linked->inner), WrapperOf(a));
    EXPECT_EQ(Callbacks().before, 1) << "OnBeforeSerialize runs when collecting";
    EXPECT_EQ(Callbacks().after, 0) << "OnAfterDeserialize runs only when references are written back";
}

TEST_F(RemapConvertersTest, AWrapperWhoseObjectIsGoneBecomesNullInEveryPass)
{
    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack);
        // This wrapper is created without a native object behind it, which is the state of a
        // reference whose object has been destroyed.
        ScriptingObjectPtr dead = ObjectNewApiStub(RazezAraruz::GameObject::ManagedClass());
        // Both loop passes share one script and each pass nulls these references, so the dead
        // wrapper has to be planted again every time.
        script->target = reinterpret_cast<RazezAraruz::GameObject*>(dead);
        ManagedArraySetReference(script->targets, 1, dead);
        TableFunctor functor;
        Remap(functor, writeBack);
        EXPECT_EQ(script->target, nullptr);
        EXPECT_EQ(ElementOf(script->targets, 1), nullptr);
        // The target field is visited first, so seen[0] belongs to it. A dead reference reaches
        // the functor as ID 0, like a null one.
        EXPECT_EQ(functor.seen[0], 0);
    }
}

TEST_F(RemapConvertersTest, ARemappedObjectOfAnotherClassStoresNull)
{
    TableFunctor functor;
    // Sends the Transform's ID to a GameObject, so the field's declared type and the remapped
    // object disagree.
    functor.table.push_back({t->GetInstanceID(), a->GetInstanceID()});
    Remap(functor, true);
    // The mismatch stores null; the field does not fall back to its earlier Transform.
    EXPECT_EQ(script->transform, nullptr) << "a GameObject's wrapper never lands in a Transform field";
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(script->target), WrapperOf(a));
}

TEST_F(RemapConvertersTest, AFieldWithoutAListGetsAnEmptyOneOnlyWhenWritingBack)
{
    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack);
        // Reset in each round, so that the second pass also starts from a null field.
        script->targets = nullptr;
        TableFunctor functor;
        Remap(functor, writeBack);
        if (writeBack)
        {
            ASSERT_NE(script->targets, nullptr);
            EXPECT_EQ(GetArrayLengthSafe(script->targets), 0u);
        }
        else
            EXPECT_EQ(script->targets, nullptr);
    }
}

TEST_F(RemapConvertersTest, ANullSerializableClassFieldGetsAnInstance)
{
    script->linked = nullptr;
    TableFunctor functor;
    // Even a collecting pass fills in a null nested class, unlike a null array field, which stays
    // null in that mode. The instance is needed to reach the references inside it.
    Remap(functor, false);
    ASSERT_NE(script->linked, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(script->linked), ClassOf("Linked"));
    // The first four IDs are those of the untouched fields. The 0 at the end comes from the new
    // instance, so null references are reported as well.
    const std::vector<int32_t> expected = {a->GetInstanceID(), t->GetInstanceID(), a->GetInstanceID(),
                                           c->GetInstanceID(), 0};
    EXPECT_EQ(functor.seen, expected) << "the new object's reference is null";
}
} // namespace
