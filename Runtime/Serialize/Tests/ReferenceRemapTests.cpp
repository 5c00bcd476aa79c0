/*
 * Runs ReferenceRemapTransfer over nested structures and checks which instance IDs and flags reach
 * the functor, and what is written back into the references. Outer::Transfer leads the walk into
 * Inner and the list elements, while the transfer keeps a stack of the flags of the enclosing
 * fields. The functor answers with one fixed ID, which is stored only if the transfer was
 * constructed with true as its second argument. Replacement also checks the class of the object
 * behind the new ID, so those tests need registered classes and live objects from the fixture.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

namespace
{
class RemapTarget : public EditorExtension
{
    DECLARE_OBJECT_CLASS(RemapTarget, EditorExtension)
public:
    RemapTarget(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
// Shares only the base class with RemapTarget, so a PPtr<RemapTarget> has to refuse an object of
// this class.
class RemapOther : public EditorExtension
{
    DECLARE_OBJECT_CLASS(RemapOther, EditorExtension)
public:
    RemapOther(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(RemapTarget, 9501, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(RemapOther, 9502, "", kObjectClassNone)

struct Inner
{
    PPtr<RemapTarget> m_Ref;
    int32_t m_Count = 0;
    static const char* GetTypeString() { return "Inner"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        // The flag given here is combined with those of the field that holds the Inner, so the
        // same line reports different flags under m_Inner and under m_List.
        transfer.Transfer(m_Ref, "m_Ref", kMetaSkipIndex);
    }
};

struct Outer
{
    PPtr<RemapTarget> m_Direct;
    Inner m_Inner;
    dynamic_array<Inner> m_List;
    dynamic_array<int32_t> m_Numbers;
    core::string m_Name;
    static const char* GetTypeString() { return "Outer"; }
    // The order of these calls is the order in which the functor sees the references, and the
    // expected list in the collecting test depends on it. The numbers and the name sit between
    // references to show that plain data produces no functor call.
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Direct, "m_Direct");
        transfer.Transfer(m_Inner, "m_Inner", kMetaStrongReference);
        transfer.Transfer(m_Numbers, "m_Numbers");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_List, "m_List", 0x2);
    }
};

// Records every reference with its flags; returns a mapped ID.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    // Records the ID the reference held before any replacement, then gives the same answer
    // whatever the input.
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags) override
    {
        seen.emplace_back(oldInstanceID, metaFlags);
        return mapTo;
    }
    std::vector<std::pair<int32_t, uint32_t>> seen;
    int32_t mapTo = 0;
};

class ReferenceRemapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(RemapTarget::RegisterClass("Core"));
        ASSERT_TRUE(RemapOther::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
    }
    void TearDown() override
    {
        // Objects go before the tables and the registry they were created under.
        for (Object* o : m_Created)
            DeleteObjectInternal(o);
        DestroyObjectTablesAndTypeRegistry();
    }
    // The fixture keeps ownership through m_Created, so a test must not delete the result itself.
    // The cast is valid because the object is produced from T's own runtime type.
    template <class T>
    T* Make()
    {
        Object* o = ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(), 0,
                                          kMemBaseObject, kCreateObjectDefault);
        m_Created.push_back(o);
        return static_cast<T*>(o);
    }
    std::vector<Object*> m_Created;
};

// The four IDs all differ, so a reference that is skipped, repeated or visited out of order shows
// up in the comparison.
Outer MakeOuter()
{
    Outer o;
    o.m_Direct = PPtr<RemapTarget>::FromInstanceID(-100);
    o.m_Inner.m_Ref = PPtr<RemapTarget>::FromInstanceID(-102);
    o.m_List.resize(2);
    o.m_List[0].m_Ref = PPtr<RemapTarget>::FromInstanceID(-104);
    o.m_List[1].m_Ref = PPtr<RemapTarget>::FromInstanceID(-106);
    o.m_Numbers = {1, 2, 3};
    o.m_Name = "name";
    return o;
}
} // namespace

TEST(ReferenceRemapTransfer, MetaFlagStack)
{
    ReferenceRemapTransfer transfer(0, false);
    EXPECT_EQ(transfer.GetMetaFlagDepth(), 1u);
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);
    transfer.PushMetaFlag(0x40);
    transfer.PushMetaFlag(0x1000);
    EXPECT_EQ(transfer.GetMetaFlags(), 0x1040u);
    // Pushing 0 adds an entry that repeats the current flags, so it needs its own pop. The first
    // pop below removes this entry and the second removes the one for 0x1000, which leaves 0x40.
    transfer.PushMetaFlag(0);
    EXPECT_EQ(transfer.GetMetaFlags(), 0x1040u);
    transfer.PopMetaFlag();
    transfer.PopMetaFlag();
    EXPECT_EQ(transfer.GetMetaFlags(), 0x40u);
    transfer.PopMetaFlag();
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);
    transfer.PopMetaFlag(); // unpaired: refused, the first entry stays
    EXPECT_EQ(transfer.GetMetaFlagDepth(), 1u);
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);
}

TEST_F(ReferenceRemapTest, CollectsEveryReferenceWithEnclosingFlags)
{
    Outer outer = MakeOuter();
    RecordingFunctor functor;
    // An ID used nowhere in the data, so an accidental write-back would be noticed.
    functor.mapTo = -999;
    ReferenceRemapTransfer transfer(0, false, &functor);
    outer.Transfer(transfer);
    // Flags are joined with OR along the path: m_Inner gives 0x40 and m_Ref adds 0x1000, making
    // 0x1040. The list's 0x2 with the same 0x1000 makes 0x1002, and m_Direct has no flags at all.
    const std::vector<std::pair<int32_t, uint32_t>> expected = {
        {-100, 0}, {-102, 0x1040}, {-104, 0x1002}, {-106, 0x1002}};
    EXPECT_EQ(functor.seen, expected);
    // Collect-only: nothing changes.
    EXPECT_EQ(outer.m_Direct.GetInstanceID(), -100);
    EXPECT_EQ(outer.m_List[1].m_Ref.GetInstanceID(), -106);
    // Back to the single starting entry, so pushes and pops were balanced over the nested walk.
    EXPECT_EQ(transfer.GetMetaFlagDepth(), 1u);
}

TEST_F(ReferenceRemapTest, ReadReferencesReplacesWithTheClassCheck)
{
    RemapTarget* target = Make<RemapTarget>();
    RemapOther* other = Make<RemapOther>();
    Outer outer = MakeOuter();
    RecordingFunctor functor;

    functor.mapTo = target->GetInstanceID();
    ReferenceRemapTransfer replace(0, true, &functor);
    outer.Transfer(replace);
    EXPECT_EQ(outer.m_Direct.Get(), target);
    EXPECT_EQ(outer.m_Inner.m_Ref.Get(), target);
    EXPECT_EQ(outer.m_List[0].m_Ref.Get(), target);

    // The references point to target from the first pass. An ID of the wrong class must leave them
    // null, not keep the earlier target.
    functor.mapTo = other->GetInstanceID();
    ReferenceRemapTransfer wrongClass(0, true, &functor);
    outer.Transfer(wrongClass);
    EXPECT_TRUE(outer.m_Direct.IsNull());
    EXPECT_TRUE(outer.m_List[1].m_Ref.IsNull());
    // Plain data is untouched by remapping.
    EXPECT_EQ(outer.m_Numbers.size(), 3u);
    EXPECT_EQ(outer.m_Name, "name");
}
